// Built with DURVEL_WAIT_CHECK in the builds for tests only (CMakeLists.txt of the project).
#include "win/wait_check.h"

#include <cstdio>
#include <cstdlib>

#if defined(DURVEL_WAIT_CHECK) && defined(__has_include)
#if __has_include(<sanitizer/common_interface_defs.h>)
#include <sanitizer/common_interface_defs.h>
#define DURVEL_HAS_SANITIZER_STACK 1
#endif
#endif

namespace win {

#ifdef DURVEL_WAIT_CHECK

namespace {

thread_local int marks = 0; // the no_waits_here scopes this thread is in

} // namespace

no_waits_here::no_waits_here() {
    ++marks;
}

no_waits_here::~no_waits_here() {
    --marks;
}

bool wait_check_built() {
    return true;
}

void expect_may_wait(const char* what) {
    if (marks == 0)
        return;
    std::fprintf(stderr, "durvel: %s on the thread of a person's window, which must never wait on a peer\n",
                 what ? what : "a wait");
#ifdef DURVEL_HAS_SANITIZER_STACK
    __sanitizer_print_stack_trace();
#endif
    std::fflush(stderr);
    std::abort();
}

#else

no_waits_here::no_waits_here() = default;
no_waits_here::~no_waits_here() = default;

bool wait_check_built() {
    return false;
}

void expect_may_wait(const char*) {}

#endif

} // namespace win
