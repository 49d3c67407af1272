#pragma once
// The end of the program, bounded: once its window is gone, a person expects it gone, and its
// single-instance lock with it, whatever a module it stops waits for (a recorder that stopped
// answering). Armed when the window goes, the watchdog ends the process when the orderly end overruns.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

class shutdown_watchdog {
public:
    shutdown_watchdog() = default;
    // The end came in time: the watchdog stops and its thread is joined.
    ~shutdown_watchdog();
    shutdown_watchdog(const shutdown_watchdog&) = delete;
    shutdown_watchdog& operator=(const shutdown_watchdog&) = delete;

    // From now on the process ends with `status` once `limit` passed, saying so on standard error. The
    // first call counts; later ones change nothing.
    void arm(std::chrono::milliseconds limit, int status);
    bool armed() const { return thread_.joinable(); }

private:
    void watch(std::chrono::milliseconds limit, int status);

    std::mutex mutex_;
    std::condition_variable wake_;
    bool ended_ = false; // guarded by mutex_: the orderly end came
    std::thread thread_;
};
