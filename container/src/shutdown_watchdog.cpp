#include "shutdown_watchdog.h"

#include <cstdio>
#include <system_error>
#include <unistd.h>

shutdown_watchdog::~shutdown_watchdog() {
    {
        std::lock_guard lock(mutex_);
        ended_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void shutdown_watchdog::arm(std::chrono::milliseconds limit, int status) {
    if (thread_.joinable())
        return;
    try {
        thread_ = std::thread([this, limit, status] { watch(limit, status); });
    } catch (const std::system_error&) {
        std::fprintf(stderr, "Durvel: no thread could be made to bound the program's end\n");
    }
}

void shutdown_watchdog::watch(std::chrono::milliseconds limit, int status) {
    std::unique_lock lock(mutex_);
    if (wake_.wait_for(lock, limit, [this] { return ended_; }))
        return;
    std::fprintf(stderr,
                 "Durvel: the modules did not stop within %lld ms of the window's end; the program ends "
                 "without waiting for them\n",
                 static_cast<long long>(limit.count()));
    std::fflush(stderr);
    ::_exit(status);
}
