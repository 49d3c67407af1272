// Built with DURVEL_WAIT_CHECK in the builds for tests only (CMakeLists.txt of the project).
#include "win/wait_check.h"

#include "win/immortal.h"
#include "win/thread.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <unordered_map>

#ifdef DURVEL_WAIT_CHECK
// The sanitizers' runtime prints the stack with its symbols; it is linked only into a build that has
// one, so any other build (a plain Debug one) prints it through the C library.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define DURVEL_SANITIZER_STACK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define DURVEL_SANITIZER_STACK 1
#endif
#endif
#ifdef DURVEL_SANITIZER_STACK
#include <sanitizer/common_interface_defs.h>
#else
#include <execinfo.h>
#endif
#endif

namespace win {

#ifdef DURVEL_WAIT_CHECK

namespace {

// A worker told to stop leaves a wait that was cut within this; one that is still in it has not
// been cut, and whoever joins it waits for the peer.
constexpr std::chrono::milliseconds cut_wait_ends{2000};

thread_local int marks = 0;      // the no_waits_here scopes this thread is in
thread_local int peer_waits = 0; // the peer_wait scopes this thread is in

struct peer_waiters {
    std::mutex lock; // guards waiting
    std::condition_variable left;
    std::unordered_map<DWORD, const char*> waiting; // thread -> its outermost peer wait
};

// Never destroyed: threads may still leave their waits while the process ends.
peer_waiters& waiters() {
    return immortal<peer_waiters>();
}

[[noreturn]] void fail() {
#ifdef DURVEL_SANITIZER_STACK
    __sanitizer_print_stack_trace();
#else
    void* frames[64];
    backtrace_symbols_fd(frames, backtrace(frames, 64), 2);
#endif
    std::fflush(stderr);
    std::abort();
}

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
    fail();
}

peer_wait::peer_wait(const char* what) {
    expect_may_wait(what);
    if (peer_waits++ > 0)
        return;
    peer_waiters& all = waiters();
    const std::lock_guard<std::mutex> guard(all.lock);
    all.waiting[GetCurrentThreadId()] = what ? what : "a wait";
}

peer_wait::~peer_wait() {
    if (--peer_waits > 0)
        return;
    peer_waiters& all = waiters();
    {
        const std::lock_guard<std::mutex> guard(all.lock);
        all.waiting.erase(GetCurrentThreadId());
    }
    all.left.notify_all();
}

void expect_may_join(DWORD thread, const char* what) {
    if (marks == 0 || thread == 0 || thread == GetCurrentThreadId())
        return;
    peer_waiters& all = waiters();
    std::unique_lock<std::mutex> guard(all.lock);
    const char* waits_on = nullptr;
    const bool left = all.left.wait_for(guard, cut_wait_ends, [&] {
        const auto it = all.waiting.find(thread);
        waits_on = it == all.waiting.end() ? nullptr : it->second;
        return waits_on == nullptr;
    });
    if (left)
        return;
    std::fprintf(stderr,
                 "durvel: %s while that worker is in %s, on the thread of a person's window, which must "
                 "never wait on a peer\n",
                 what ? what : "a join", waits_on);
    guard.unlock();
    fail();
}

#else

no_waits_here::no_waits_here() = default;
no_waits_here::~no_waits_here() = default;
peer_wait::peer_wait(const char*) {}
peer_wait::~peer_wait() = default;

bool wait_check_built() {
    return false;
}

void expect_may_wait(const char*) {}
void expect_may_join(DWORD, const char*) {}

#endif

} // namespace win
