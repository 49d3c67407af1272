#pragma once
// The player's fine timer: while the player plays it keeps the system timer at its finest
// resolution. It ticks at the moments the player's threads wait for (the next picture, and with
// it the window's time controls; the next sound block; the next look at the drift), which they
// tell it with due_in, and sleeps in between instead of ticking every millisecond: a kernel timer
// armed for the earliest moment wakes its thread, so asking for a moment wakes nobody.

#include "media/mmtimer.h"
#include "win/windef.h"

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

class multimedia_timer {
public:
    multimedia_timer() = default;
    // A running timer is stopped here too: its thread must not outlive it.
    ~multimedia_timer();
    multimedia_timer(const multimedia_timer&) = delete;
    multimedia_timer& operator=(const multimedia_timer&) = delete;

    // Starts the timer: `callback` runs on the timer's own thread at each moment asked for. The
    // timer's id (0 when refused: no callback, or one runs already), also kept for stop(-1).
    int start(UINT resolution, LPTIMECALLBACK callback, DWORD_PTR user);
    // Stops the timer `id`, or the kept one when id is -1; no tick runs once it returns. Start and
    // stop are called from one thread, never from the callback.
    MMRESULT stop(int id = -1);
    int id() const;
    // A tick `milliseconds` from now, besides those asked for before (moments that fall due
    // together give one tick). Any thread; nothing while the timer is stopped.
    void due_in(DWORD milliseconds);
    // Ticks since construction.
    int ticks() const;

private:
    using clock = std::chrono::steady_clock;
    void run(LPTIMECALLBACK callback, DWORD_PTR user, int id);

    mutable std::mutex m_mutex;        // guards every member below but the thread
    int m_fd = -1;                     // the kernel timer, armed for the earliest moment
    std::set<clock::time_point> m_due; // the moments asked for, not yet ticked
    bool m_stopping = false;
    int m_id = -1;
    int m_next_id = 1;
    int m_ticks = 0;
    std::thread m_thread; // started and joined by start and stop only
};
