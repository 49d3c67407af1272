#pragma once
// The check that keeps a person's window from waiting on a peer, in the suite's builds for tests. The
// main dialog marks the thread its window runs on (no_waits_here); every request to a recorder, every
// wait for a recorder's answer and every name lookup is a peer_wait (or calls expect_may_wait first).
// On a marked thread that prints what was asked, with the stack, and aborts: the running test fails
// loudly. A marked thread that waits for the end of a worker (expect_may_join) while that worker waits
// on a peer, and goes on waiting once the worker was told to stop, is caught the same way. The program
// as shipped is built without the check (DURVEL_WAIT_CHECK off): all of it does nothing.

#include "win/windef.h"

namespace win {

void expect_may_wait(const char* what);

// A wait on a peer, for as long as it lives: checked as expect_may_wait, and known to the check so that
// a marked thread joining this one meanwhile is caught too. Made and ended on one thread; nests.
class [[nodiscard]] peer_wait {
public:
    explicit peer_wait(const char* what);
    ~peer_wait();
    peer_wait(const peer_wait&) = delete;
    peer_wait& operator=(const peer_wait&) = delete;
};

// Before a wait without bound for the end of thread `thread` (its GetCurrentThreadId): on a marked
// thread, when that thread is in a peer_wait and does not leave it within a moment (the time a wait
// that was cut takes to end), tells `what` and what the worker waits on, and aborts.
void expect_may_join(DWORD thread, const char* what);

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
