#include "multimedia_timer.h"

multimedia_timer::~multimedia_timer() {
    stop();
}

int multimedia_timer::start(UINT, LPTIMECALLBACK callback, DWORD_PTR user) {
    std::lock_guard lock(m_mutex);
    if (callback == nullptr || m_thread.joinable())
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
    }
    m_wake.notify_all();
    m_thread.join();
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
    {
        std::lock_guard lock(m_mutex);
        if (m_id == -1)
            return;
        const bool earliest = m_due.empty() || when < *m_due.begin();
        m_due.insert(when);
        if (!earliest)
            return; // the timer sleeps until an earlier moment anyway
    }
    m_wake.notify_one();
}

void multimedia_timer::run(LPTIMECALLBACK callback, DWORD_PTR user, int id) {
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (m_stopping)
            return;
        if (m_due.empty()) {
            m_wake.wait(lock);
            continue;
        }
        const clock::time_point now = clock::now();
        if (now < *m_due.begin()) {
            m_wake.wait_until(lock, *m_due.begin());
            continue; // woken early, or an earlier moment was asked for
        }
        // Every moment due by now: one tick.
        m_due.erase(m_due.begin(), m_due.upper_bound(now));
        ++m_ticks;
        lock.unlock();
        callback(static_cast<UINT>(id), 0, user, 0, 0);
        lock.lock();
    }
}
