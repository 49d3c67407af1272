#pragma once
// The end of the program, bounded: once its window is gone, or a signal asked it to end, a person
// expects it gone, and its single-instance lock with it, whatever a module it stops waits for (a
// recorder that stopped answering, a UI thread held by one). Once armed, the process ends when the
// orderly end overruns its limit, but not before the files it saves are complete: that waits on no
// peer (win/forced_end.h). It then ends with forced_end_status, so a session manager or a script
// tells it from a clean end, and says on standard error what became of those files.

#include <chrono>
#include <thread>

namespace shutdown_watchdog {

// The exit status of a process whose end the limit forced.
inline constexpr int forced_end_status = 3;

// While it lives, the process may be armed; made once, at the program's start. Its thread waits to be
// armed, then for the limit, and is joined when it goes.
class watch {
public:
    explicit watch(std::chrono::milliseconds limit);
    ~watch();
    watch(const watch&) = delete;
    watch& operator=(const watch&) = delete;
    // False when the system gave no thread (the end is then unbounded).
    bool running() const { return thread_.joinable(); }

private:
    void run();

    std::chrono::milliseconds limit_;
    std::thread thread_;
};

// Starts the countdown; later calls change nothing. Safe in a signal handler.
void arm() noexcept;

} // namespace shutdown_watchdog
