#pragma once
// The bounded wait for tests whose thread owns windows: the thread's messages are dispatched
// while the condition is checked. Header only, for programs that link the window layer.

#include "test_support/wait.h"
#include "win/message.h"

namespace test_support {

// Dispatches the messages waiting in the calling thread's queue, at most a bounded number, so a
// timer whose handling outlasts its period cannot keep the caller from checking its deadline.
inline void pump_messages() {
    MSG m;
    for (int n = 0; n < 256 && PeekMessage(&m, nullptr, 0, 0, PM_REMOVE); ++n)
        DispatchMessage(&m);
}

template <class Done> bool wait_pumping(Done done, std::chrono::milliseconds limit = default_wait_limit) {
    return wait_until(done, limit, pump_messages);
}

} // namespace test_support
