#include "multimedia_timer.h"

#include <ctime>

#include <poll.h>
#include <sys/timerfd.h>
#include <unistd.h>

namespace {

// The descriptor armed for `when` (steady time), or disarmed.
void arm(int fd, std::optional<std::chrono::steady_clock::time_point> when) {
    itimerspec spec{};
    if (when) {
        const auto ns =
            std::chrono::duration_cast<std::chrono::nanoseconds>(when->time_since_epoch()).count();
        // Zero would disarm: a moment at the clock's origin is long past anyway.
        spec.it_value.tv_sec = static_cast<time_t>(ns / 1000000000);
        spec.it_value.tv_nsec = static_cast<long>(ns % 1000000000);
        if (spec.it_value.tv_sec == 0 && spec.it_value.tv_nsec == 0)
            spec.it_value.tv_nsec = 1;
    }
    ::timerfd_settime(fd, TFD_TIMER_ABSTIME, &spec, nullptr);
}

} // namespace

multimedia_timer::~multimedia_timer() {
    stop();
}

int multimedia_timer::start(UINT, LPTIMECALLBACK callback, DWORD_PTR user) {
    std::lock_guard lock(m_mutex);
    if (callback == nullptr || m_thread.joinable())
        return 0;
    // The steady clock and CLOCK_MONOTONIC are one clock here.
    m_fd = ::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
    if (m_fd < 0)
        return 0;
    m_id = m_next_id++;
    m_stopping = false;
    m_due.clear();
    m_thread = std::thread(&multimedia_timer::run, this, callback, user, m_id);
    return m_id;
}

MMRESULT multimedia_timer::stop(int id) {
    {
        std::lock_guard lock(m_mutex);
        if (!m_thread.joinable() || (id != -1 && id != m_id))
            return MMSYSERR_INVALPARAM;
        m_stopping = true;
        m_id = -1;
        arm(m_fd, clock::time_point{}); // at once: the thread sees the stop
    }
    m_thread.join();
    ::close(m_fd);
    m_fd = -1;
    return TIMERR_NOERROR;
}

int multimedia_timer::id() const {
    std::lock_guard lock(m_mutex);
    return m_id;
}

int multimedia_timer::ticks() const {
    std::lock_guard lock(m_mutex);
    return m_ticks;
}

void multimedia_timer::due_in(DWORD milliseconds) {
    const clock::time_point when = clock::now() + std::chrono::milliseconds(milliseconds);
    std::lock_guard lock(m_mutex);
    if (m_id == -1)
        return;
    const bool earliest = m_due.empty() || when < *m_due.begin();
    m_due.insert(when);
    // The kernel's timer wakes the thread at the earliest moment; nothing wakes it before.
    if (earliest)
        arm(m_fd, when);
}

void multimedia_timer::run(LPTIMECALLBACK callback, DWORD_PTR user, int id) {
    for (;;) {
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, -1) < 0)
            continue; // a signal
        std::uint64_t expirations = 0;
        if (::read(m_fd, &expirations, sizeof expirations) < 0)
            expirations = 0; // re-armed meanwhile
        std::unique_lock lock(m_mutex);
        if (m_stopping)
            return;
        const clock::time_point now = clock::now();
        if (m_due.empty() || now < *m_due.begin())
            continue; // re-armed for a later moment meanwhile
        // Every moment due by now: one tick; then the next moment.
        m_due.erase(m_due.begin(), m_due.upper_bound(now));
        if (!m_due.empty())
            arm(m_fd, *m_due.begin());
        ++m_ticks;
        lock.unlock();
        callback(static_cast<UINT>(id), 0, user, 0, 0);
    }
}
