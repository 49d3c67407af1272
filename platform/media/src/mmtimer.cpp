/*
 * Gives the multimedia timer calls a thread per timer. timeSetEvent files a shared record under a
 * fresh id and starts a thread that sleeps until each due time and runs the callback;
 * timeKillEvent takes the record out of the table, wakes the thread and waits for it. Whichever
 * side removes the record from the table also joins or detaches the thread.
 */
#include "media/mmtimer.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace {

struct mm_timer {
    std::mutex mutex; // guards stopping
    std::condition_variable wake;
    bool stopping = false;
    std::thread thread;
};

std::mutex g_timers_mutex; // guards g_timers and g_next_id
std::map<UINT, std::shared_ptr<mm_timer>> g_timers;
UINT g_next_id = 1;

void run(const std::shared_ptr<mm_timer>& t, UINT id, UINT delay, LPTIMECALLBACK callback, DWORD_PTR user,
         bool periodic) {
    auto due = std::chrono::steady_clock::now();
    do {
        due += std::chrono::milliseconds(delay);
        {
            std::unique_lock lock(t->mutex);
            if (t->wake.wait_until(lock, due, [&] { return t->stopping; }))
                return;
        }
        callback(id, 0, user, 0, 0);
        // A periodic timer that fell behind goes on from now rather than firing in a burst.
        const auto now = std::chrono::steady_clock::now();
        // With a 10 ms delay and a due time of 100, a callback ending at 108 leaves the next at
        // 110; one ending at 125 moves it to 135.
        if (now > due + std::chrono::milliseconds(delay))
            due = now;
    } while (periodic);
    // A finished one-shot timer leaves the table; its thread cannot join itself.
    std::lock_guard lock(g_timers_mutex);
    if (auto it = g_timers.find(id); it != g_timers.end()) {
        it->second->thread.detach();
        g_timers.erase(it);
    }
}

} // namespace

UINT timeSetEvent(UINT delay, UINT, LPTIMECALLBACK callback, DWORD_PTR user, UINT flags) {
    if (callback == nullptr || delay == 0)
        return 0;
    auto t = std::make_shared<mm_timer>();
    // Held until the thread is stored in the record, so that a callback or a one-shot's end cannot
    // look the id up too early.
    std::lock_guard lock(g_timers_mutex);
    UINT id = g_next_id++;
    // 0 means failure to the caller, so the counter skips it on wrapping.
    if (g_next_id == 0)
        g_next_id = 1;
    const bool periodic = (flags & TIME_PERIODIC) != 0;
    g_timers[id] = t;
    t->thread = std::thread(run, t, id, delay, callback, user, periodic);
    return id;
}

MMRESULT timeKillEvent(UINT id) {
    std::shared_ptr<mm_timer> t;
    {
        std::lock_guard lock(g_timers_mutex);
        auto it = g_timers.find(id);
        if (it == g_timers.end())
            return MMSYSERR_INVALPARAM;
        t = it->second;
        g_timers.erase(it);
    }
    {
        std::lock_guard lock(t->mutex);
        t->stopping = true;
    }
    t->wake.notify_all();
    if (t->thread.get_id() == std::this_thread::get_id())
        t->thread.detach(); // killed from its own callback: it ends when the callback returns
    else if (t->thread.joinable())
        t->thread.join();
    return TIMERR_NOERROR;
}

MMRESULT timeBeginPeriod(UINT period) {
    return period == 0 ? TIMERR_NOCANDO : TIMERR_NOERROR;
}

MMRESULT timeEndPeriod(UINT period) {
    return period == 0 ? TIMERR_NOCANDO : TIMERR_NOERROR;
}
