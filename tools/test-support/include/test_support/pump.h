#pragma once
// The bounded wait for tests whose thread owns windows: the thread's messages are dispatched
// while the condition is checked. Header only, for programs that link the window layer.

#include "test_support/wait.h"
#include "win/message.h"

namespace test_support {

// Dispatches every message waiting in the calling thread's queue.
inline void pump_messages() {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&m);
}

template <class Done> bool wait_pumping(Done done, std::chrono::milliseconds limit = default_wait_limit) {
    return wait_until(done, limit, pump_messages);
}

} // namespace test_support
