#pragma once
// The bounded wait for tests that wait on what runs on Qt's own events as well as on the window layer's
// messages: a program's helper driven by a QTimer or a queued call runs while the condition is checked,
// as it runs in the program's own loop (a script the test driver runs from a window-layer timer would
// otherwise wait for it in vain). Header only, for programs that link the window layer and Qt.

#include "test_support/pump.h"

#include <QCoreApplication>

namespace test_support {

// Delivers Qt's pending events (its timers and queued calls), then the thread's window messages.
inline void pump_events() {
    QCoreApplication::processEvents();
    pump_messages();
}

template <class Done>
bool wait_pumping_events(Done done, std::chrono::milliseconds limit = default_wait_limit) {
    return wait_until(done, limit, pump_events);
}

} // namespace test_support
