/*
 * Bounds how long the process may take to end. A thread sleeps in poll on a pipe until arm() sets
 * a flag and writes a byte, then waits out the limit. If the watch is destroyed first, the thread
 * leaves and is joined; otherwise it completes the pending file work and exits the process. Pipe
 * bytes only wake the thread: what to do is read from the flags on each pass.
 */
#include "shutdown_watchdog.h"

#include "win/forced_end.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <string>
#include <system_error>
#include <unistd.h>

namespace shutdown_watchdog {
namespace {

// Wakes the watch's thread: written by arm() (a signal handler may call it) and by the watch's end.
// Made once and never closed, so a handler that still writes to it meets no other file.
std::atomic<int> g_wake_write{-1};
int g_wake_read = -1;
std::atomic<bool> g_armed{false};
std::atomic<bool> g_ending{false};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "a signal handler needs lock-free flags");

void wake() noexcept {
    const int fd = g_wake_write.load();
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = fd >= 0 ? ::write(fd, &byte, 1) : 0; // a full pipe wakes it as well
}

[[noreturn]] void end_by_limit(std::chrono::milliseconds limit) {
    std::fprintf(stderr,
                 "Durvel: the program did not end within %lld ms of being asked to; it completes the files "
                 "it saves and ends without waiting for its modules (exit status %d)\n",
                 static_cast<long long>(limit.count()), forced_end_status);
    for (const std::string& line : win::complete_forced_end_work())
        std::fprintf(stderr, "Durvel: %s\n", line.c_str());
    ::_exit(forced_end_status);
}

} // namespace

watch::watch(std::chrono::milliseconds limit) : limit_(std::max(limit, std::chrono::milliseconds(1))) {
    if (g_wake_read < 0) {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
            return;
        g_wake_read = ends[0];
        g_wake_write = ends[1];
    }
    // Cleared before the thread starts, or a watch made after an earlier one would find the old
    // flag and leave at once.
    g_ending = false;
    try {
        thread_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
    }
}

watch::~watch() {
    if (!thread_.joinable())
        return;
    g_ending = true;
    wake();
    thread_.join();
}

void watch::run() {
    using clock = std::chrono::steady_clock;
    std::optional<clock::time_point> deadline;
    for (;;) {
        if (g_ending.load())
            return;
        // Armed before this thread began, too.
        if (!deadline && g_armed.load())
            deadline = clock::now() + limit_;
        int timeout = -1;
        if (deadline) {
            // Rounded up: 0.4 ms left sleeps 1 ms, where rounding down would give 0 and force the
            // end early.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - clock::now());
            if (left.count() <= 0)
                end_by_limit(limit_);
            timeout = static_cast<int>(left.count());
        }
        pollfd woken{g_wake_read, POLLIN, 0};
        if (::poll(&woken, 1, timeout) > 0) {
            char drained[16];
            // The read end does not block, so this stops once the pipe is empty; bytes left behind
            // would make the next poll return at once.
            while (::read(g_wake_read, drained, sizeof drained) > 0) {
            }
        }
    }
}

void arm() noexcept {
    // The flag is set before the byte is written: in the other order the thread could drain the
    // byte, find the flag still clear and sleep without a timeout.
    if (!g_armed.exchange(true))
        wake();
}

} // namespace shutdown_watchdog
