#include "shutdown_watchdog.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace shutdown_watchdog {
namespace {

timer_t g_timer{};
std::atomic<bool> g_prepared{false};
std::atomic<bool> g_armed{false};
std::atomic<int> g_status{0};
timespec g_limit{};
// Said when the limit passed; made at prepare, as the handler may only write it.
char g_said[160] = {};
std::atomic<int> g_said_length{0};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "a signal handler needs lock-free flags");

void on_limit(int) {
    [[maybe_unused]] const ssize_t n =
        ::write(STDERR_FILENO, g_said, static_cast<size_t>(g_said_length.load()));
    ::_exit(g_status.load());
}

} // namespace

bool prepare(std::chrono::milliseconds limit, int status) {
    if (g_prepared.load())
        return true;
    g_status = status;
    const auto ms = std::max<long long>(limit.count(), 1);
    g_limit.tv_sec = static_cast<time_t>(ms / 1000);
    g_limit.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
    const int n = std::snprintf(g_said, sizeof g_said,
                                "Durvel: the program did not end within %lld ms of being asked to; it ends "
                                "without waiting for its modules\n",
                                ms);
    g_said_length = n > 0 ? std::min<int>(n, static_cast<int>(sizeof g_said) - 1) : 0;
    struct sigaction action {};
    action.sa_handler = on_limit;
    sigemptyset(&action.sa_mask);
    if (::sigaction(SIGALRM, &action, nullptr) != 0)
        return false;
    sigevent event{};
    event.sigev_notify = SIGEV_SIGNAL;
    event.sigev_signo = SIGALRM;
    if (::timer_create(CLOCK_MONOTONIC, &event, &g_timer) != 0)
        return false;
    g_prepared = true;
    return true;
}

void set_status(int status) noexcept {
    g_status = status;
}

void arm() noexcept {
    if (!g_prepared.load() || g_armed.exchange(true))
        return;
    itimerspec once{};
    once.it_value = g_limit;
    ::timer_settime(g_timer, 0, &once, nullptr);
}

} // namespace shutdown_watchdog
