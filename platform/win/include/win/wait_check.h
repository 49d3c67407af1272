#pragma once
// The check that keeps a person's window from waiting on a peer, in the suite's builds for tests. The
// main dialog marks the thread its window runs on (no_waits_here); every request to a recorder and
// every wait for a recorder's answer calls expect_may_wait first. On a marked thread that prints what
// was asked, with the stack where the sanitizers can tell it, and aborts: the running test fails
// loudly. The program as shipped is built without the check (DURVEL_WAIT_CHECK off): both do nothing.

namespace win {

void expect_may_wait(const char* what);
// Marks the thread that makes it for as long as it lives. Marks nest; made and ended on one thread.
class [[nodiscard]] no_waits_here {
public:
    no_waits_here();
    ~no_waits_here();
    no_waits_here(const no_waits_here&) = delete;
    no_waits_here& operator=(const no_waits_here&) = delete;
};
// Whether this build checks (tests of the check itself need it).
bool wait_check_built();

} // namespace win
