#pragma once
// The two notification poll threads of a session and its event queue. H.264 recorders do not push
// events: the live-status thread asks for the live status and posts one message per channel, the
// event-log thread asks for new event-log units, queues them and tells the caller's window.

#include "TIRVANLIB.h"
#include "http_cancel.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

class dvrsession;

class notify_poll {
public:
    // The queue keeps at most this many units; the oldest give way to new ones.
    static constexpr std::size_t max_queued = 100;
    // Units asked for in one event-log search.
    static constexpr int max_units = 100;

    explicit notify_poll(dvrsession& session);
    ~notify_poll();
    notify_poll(const notify_poll&) = delete;
    notify_poll& operator=(const notify_poll&) = delete;

    // 1 when the thread already runs, the session has no window or is closing; else starts it, 0.
    int startLiveStatus(int message);
    int startEventLog(int value);
    // Clears both run flags, wakes the sleeping threads, cuts their requests short and joins them.
    // Later starts answer 1.
    void stop();

    int count();
    // Copies and removes the oldest unit; false when the queue is empty.
    bool popEvent(_sZRV_LOG_UNIT* out);
    // Appends the units (dropping the oldest beyond max_queued) and posts the event message.
    int queueEvents(int count, const _sZRV_LOG_UNIT* units);
    // True once the event-log thread has left its loop.
    bool eventLogEnded() const;

private:
    // The event-log thread's place in the log: the newest unit's raw GMT seconds and milliseconds,
    // and the units delivered at exactly that instant, so none is queued twice.
    struct log_position {
        bool known = false;
        std::int32_t seconds = 0;
        std::int32_t msec = 0;
        std::vector<_sZRV_LOG_UNIT> at_newest;
    };

    void liveStatusNotifyThread();
    void eventLogNotifyThread();
    void eventLogCycle(log_position& position, bool& leave);
    // Sleeps interruptibly; false when the session is closing.
    bool pause(int ms);
    bool running() const;

    dvrsession& session_;

    mutable std::mutex run_lock_; // guards the flags and values below and the thread objects
    std::condition_variable wake_;
    bool stopping_ = false;
    bool live_started_ = false;
    bool event_started_ = false;
    bool event_ended_ = false;
    int live_message_ = 0;
    int event_value_ = 0; // stored, not used
    std::thread live_thread_;
    std::thread event_thread_;
    http_cancel live_cancel_;
    http_cancel event_cancel_;

    std::mutex event_lock_; // guards eventQueue_
    std::deque<_sZRV_LOG_UNIT> eventQueue_;
};
