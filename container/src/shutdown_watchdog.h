#pragma once
// The end of the program, bounded: once its window is gone, or a signal asked it to end, a person
// expects it gone, and its single-instance lock with it, whatever a module it stops waits for (a
// recorder that stopped answering, a UI thread held by one). Once armed, the process ends when the
// orderly end overruns its limit: a timer of the system, armed without a lock or an allocation, so a
// signal handler may arm it too.

#include <chrono>

namespace shutdown_watchdog {

// Made once, at the program's start: the limit and the status the process ends with when it passes.
// False when the system gave no timer (the end is then unbounded).
bool prepare(std::chrono::milliseconds limit, int status);
// The status the process ends with when the limit passes, from now on.
void set_status(int status) noexcept;
// Starts the countdown; later calls change nothing. Safe in a signal handler.
void arm() noexcept;

} // namespace shutdown_watchdog
