/*
 * Runs two polling loops against a session and turns the replies into window messages. Live status
 * travels inside the message parameters, while event-log units go through eventQueue_, where the
 * caller fetches them with popEvent after being told. run_lock_ covers the flags and thread
 * objects and event_lock_ only the queue, so fetching units does not contend with starting or
 * stopping. Once stop() has run, neither loop can be started again.
 */
#include "notify_poll.h"

#include "dvrsession.h"
#include "tirvan_settings.h"
#include "win/trace.h"

#include "win/message.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

struct free_block {
    void operator()(void* p) const { std::free(p); }
};

// The raw "GMT seconds.milliseconds" stamp of unit n of an event-log reply; 0.0 when unreadable.
void unit_stamp(std::string_view reply, std::size_t n, std::int32_t& seconds, std::int32_t& msec) {
    seconds = 0;
    msec = 0;
    std::string text = dvrsession::replyText(reply, "date" + std::to_string(n) + "=");
    // strtoll reports overflow only through errno and does not clear it on success, so an old
    // ERANGE would reject a good stamp.
    errno = 0;
    char* stop = nullptr;
    long long s = std::strtoll(text.c_str(), &stop, 10);
    if (stop == text.c_str() || errno == ERANGE || s < INT32_MIN || s > INT32_MAX) {
        return;
    }
    seconds = static_cast<std::int32_t>(s);
    // The digits after the point are read as a whole number of milliseconds: "1700000000.250"
    // gives 1700000000 and 250, and a fraction of 1500 is cut to 999.
    if (*stop == '.') {
        long long m = std::strtoll(stop + 1, nullptr, 10);
        msec = static_cast<std::int32_t>(std::clamp(m, 0LL, 999LL));
    }
}

// Compares all bytes, so two events that share a stamp but differ in content remain separate
// units.
bool same_unit(const _sZRV_LOG_UNIT& a, const _sZRV_LOG_UNIT& b) {
    return std::memcmp(&a, &b, sizeof(a)) == 0;
}

} // namespace

notify_poll::notify_poll(dvrsession& session) : session_(session) {}

notify_poll::~notify_poll() {
    stop();
}

int notify_poll::startLiveStatus(int message) {
    std::lock_guard<std::mutex> guard(run_lock_);
    // live_started_ is not reset, so the live-status thread starts at most once per object; the
    // event-log thread can be restarted after it has ended by itself.
    if (stopping_ || live_started_ || session_.window() == nullptr) {
        return 1;
    }
    live_message_ = message;
    live_thread_ = std::thread([this] { liveStatusNotifyThread(); });
    live_started_ = true;
    return 0;
}

int notify_poll::startEventLog(int value) {
    std::lock_guard<std::mutex> guard(run_lock_);
    if (stopping_ || (event_started_ && !event_ended_) || session_.window() == nullptr) {
        return 1;
    }
    if (event_thread_.joinable()) {
        // The last thread ended by itself; it no longer takes this lock.
        event_thread_.join();
    }
    event_value_ = value;
    event_ended_ = false;
    event_thread_ = std::thread([this] { eventLogNotifyThread(); });
    event_started_ = true;
    return 0;
}

void notify_poll::stop() {
    std::thread live;
    std::thread event;
    {
        // stopping_ changes under the lock that pause() waits with, so a thread about to sleep
        // cannot miss the wake-up. Moving the threads out lets the joins run without run_lock_,
        // which both loops need on their way out, and leaves a second stop() nothing to join.
        std::lock_guard<std::mutex> guard(run_lock_);
        stopping_ = true;
        live = std::move(live_thread_);
        event = std::move(event_thread_);
    }
    wake_.notify_all();
    live_cancel_.cancel();
    event_cancel_.cancel();
    if (live.joinable()) {
        live.join();
    }
    if (event.joinable()) {
        event.join();
    }
}

bool notify_poll::running() const {
    std::lock_guard<std::mutex> guard(run_lock_);
    return !stopping_;
}

bool notify_poll::pause(int ms) {
    std::unique_lock<std::mutex> guard(run_lock_);
    // The flag is tested before sleeping, so a stop that came earlier returns false at once; a
    // negative ms counts as 0.
    return !wake_.wait_for(guard, std::chrono::milliseconds(std::max(ms, 0)), [this] { return stopping_; });
}

bool notify_poll::eventLogEnded() const {
    std::lock_guard<std::mutex> guard(run_lock_);
    return event_ended_;
}

int notify_poll::count() {
    std::lock_guard<std::mutex> guard(event_lock_);
    return static_cast<int>(eventQueue_.size());
}

bool notify_poll::popEvent(_sZRV_LOG_UNIT* out) {
    std::lock_guard<std::mutex> guard(event_lock_);
    if (eventQueue_.empty()) {
        return false;
    }
    // A null out still removes the unit, which discards it.
    if (out != nullptr) {
        *out = eventQueue_.front();
    }
    eventQueue_.pop_front();
    return true;
}

int notify_poll::queueEvents(int count, const _sZRV_LOG_UNIT* units) {
    if (count <= 0 || units == nullptr) {
        return 0;
    }
    std::lock_guard<std::mutex> guard(event_lock_);
    for (int n = 0; n < count; ++n) {
        eventQueue_.push_back(units[n]);
    }
    // A caller that does not fetch loses the oldest units, never the new ones.
    while (eventQueue_.size() > max_queued) {
        // With 90 units waiting and 20 added, the 10 oldest are dropped to get back to 100.
        eventQueue_.pop_front();
    }
    // One message announces the whole batch and carries only the low 16 bits of the session id, so
    // the receiver should fetch until popEvent returns false.
    PostMessage(session_.window(), WM_DVR_NOTIFY, WM_DVR_NOTIFY_EVENTLOG,
                static_cast<LPARAM>(session_.id() & 0xFFFF));
    return 0;
}

void notify_poll::liveStatusNotifyThread() {
    // An exception leaving a thread's function would terminate the whole process, so it is caught
    // here and ends only this poll.
    try {
        http_cancel::scope cancel_scope(live_cancel_);
        const auto device = static_cast<std::uint32_t>(session_.id()) & 0xFFFFu;
        UINT message = 0;
        {
            std::lock_guard<std::mutex> guard(run_lock_);
            message = static_cast<UINT>(live_message_);
        }
        while (running()) {
            _sLIVESTATUS status{};
            if (session_.queryLiveStatus(&status) == 0) {
                // The count comes from the query, so it is bounded before it indexes
                // status.status.
                const int channels = std::clamp(status.channel_count, 0, 16);
                for (int i = 0; i < channels; ++i) {
                    const std::uint32_t bits = static_cast<std::uint32_t>(status.status[i]) & 0xFFFFu;
                    // Each parameter packs two 16-bit halves: status 3 on channel 2 of device 5
                    // puts 3 in the upper half of wparam and makes lparam 0x00020005.
                    const std::uint32_t wparam = (bits << 16) | WM_DVR_NOTIFY_LIVESTATUS;
                    const std::uint32_t lparam = (static_cast<std::uint32_t>(i) << 16) | device;
                    PostMessage(session_.window(), message, static_cast<WPARAM>(wparam),
                                static_cast<LPARAM>(lparam));
                }
            }
            // A failed query waits its turn as well, so a recorder in trouble is not flooded.
            if (!pause(tirvan::get_settings().live_status_poll_ms)) {
                break;
            }
        }
    } catch (...) {
        win::trace("[TIRVAN] live-status poll thread ended by an error\n");
    }
}

void notify_poll::eventLogNotifyThread() {
    try {
        http_cancel::scope cancel_scope(event_cancel_);
        session_.refreshTimezone();
        log_position position;
        bool leave = false;
        // The pause comes first, so the first search runs one interval after the start, and a stop
        // during the pause ends the loop without another request.
        while (!leave && pause(tirvan::get_settings().event_log_poll_ms)) {
            eventLogCycle(position, leave);
        }
    } catch (...) {
        win::trace("[TIRVAN] event-log poll thread ended by an error\n");
    }
    // Reached after a stop, a lost connection or an exception alike. Setting the flag is the last
    // use of run_lock_ here, which lets startEventLog join this thread while holding that lock.
    std::lock_guard<std::mutex> guard(run_lock_);
    event_ended_ = true;
}

// Runs one search and moves position forward only when units were parsed; after an earlier return
// the next poll asks from the same place again. Of the failures, only a failed connection sets
// leave and ends the thread.
void notify_poll::eventLogCycle(log_position& position, bool& leave) {
    std::int32_t now = 0;
    int rc = session_.queryCurrentGmtTime(&now);
    if (rc == 1) {
        return;
    }
    if (rc == TIRVAN_ERR_HTTP_CONNECT) {
        leave = true;
        return;
    }
    // From the newest unit seen (inclusive: units delivered there are dropped below), or the last
    // minute at first.
    const std::int32_t from = position.known ? position.seconds
                                             : static_cast<std::int32_t>(std::max<std::int64_t>(
                                                   static_cast<std::int64_t>(now) - 60, INT32_MIN));
    const std::int32_t from_msec = position.known ? position.msec : 0;
    std::string reply;
    rc = session_.request(dvrsession::eventLogBody(0x7f, from, now, 0, from_msec), reply);
    if (rc == TIRVAN_ERR_HTTP_CONNECT) {
        leave = true;
        return;
    }
    if (rc != 0 || !dvrsession::replyAccepted(reply)) {
        return;
    }
    // Refreshed before parsing because the parser takes the zone and daylight-saving values, which
    // may have changed since the last poll.
    session_.refreshTimezone();
    std::unique_ptr<_sZRV_LOG, free_block> block(
        dvrsession::parseEventLog(reply, max_units, session_.timezone(), session_.dst()));
    if (!block || block->count <= 0) {
        return;
    }
    const auto count = static_cast<std::size_t>(std::min(block->count, max_units));
    const auto* at = reinterpret_cast<const unsigned char*>(block.get()) + offsetof(_sZRV_LOG, unit);
    std::vector<_sZRV_LOG_UNIT> fresh;
    // Units are compared with the old position while next collects the new one, so identical units
    // within one reply are not mistaken for repeats.
    log_position next = position;
    for (std::size_t n = 0; n < count; ++n) {
        _sZRV_LOG_UNIT unit;
        std::memcpy(&unit, at + n * sizeof(_sZRV_LOG_UNIT), sizeof(unit));
        std::int32_t seconds = 0;
        std::int32_t msec = 0;
        unit_stamp(reply, n, seconds, msec);
        const auto stamp = std::make_pair(seconds, msec);
        const auto old = std::make_pair(position.seconds, position.msec);
        // With a position of 100 s 500 ms, a unit at 100.400 is dropped, one at 100.501 is kept,
        // and one at 100.500 is dropped only if it is already in at_newest.
        if (position.known &&
            (stamp < old ||
             (stamp == old && std::any_of(position.at_newest.begin(), position.at_newest.end(),
                                          [&](const auto& u) { return same_unit(u, unit); })))) {
            continue; // delivered by an earlier poll
        }
        fresh.push_back(unit);
        const auto newest = std::make_pair(next.seconds, next.msec);
        // A later stamp restarts the list at that instant. An equal one extends it, and since next
        // began as a copy of position, units delivered there by earlier polls stay remembered.
        if (!next.known || stamp > newest) {
            next.known = true;
            next.seconds = seconds;
            next.msec = msec;
            next.at_newest.assign(1, unit);
        } else if (stamp == newest) {
            next.at_newest.push_back(unit);
        }
    }
    position = std::move(next);
    if (!fresh.empty()) {
        queueEvents(static_cast<int>(fresh.size()), fresh.data());
    }
}
