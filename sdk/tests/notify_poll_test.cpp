/*
 * Runs the library's two polling threads, live status and event log, against a simulated recorder
 * and checks what they post to a window and queue for the caller. The fixture shortens the poll
 * pauses, fixes the recorder's clock and connects a device with a window. Tests start a thread,
 * pump the window until the awaited messages or requests are there, then compare. For the event
 * log the message is just a signal; the units are fetched with tirvan_getNotifyCount and
 * tirvan_getEvent. The last tests cover a full queue and the stopping of threads that sleep or
 * wait.
 */
#include "TIRVANLIB.h"
#include "device_table.h"
#include "dvrsession.h"
#include "test_support/notify_window.h"
#include "test_support/sequence.h"
#include "sim_fixture.h"

#include "sim/live_status_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <future>
#include <string>

namespace {

using test_support::notify_window;

const auto product = static_cast<ZRV_PRODUCT_CODE>(171);
constexpr UINT live_message = WM_DVR_NOTIFY;
// A summer day in the Berlin zone (index 14), whose rules have daylight saving.
constexpr std::int64_t now = 1689000000;

sim::log_entry event(std::int64_t gmt, int msec, int type, const std::string& text) {
    sim::log_entry e;
    e.gmt = gmt;
    e.msec = msec;
    e.type = type;
    e.text = text;
    e.category = sim::log_category::alarm;
    return e;
}

// Works on one copy of the list, so begin and end stay a pair while polling threads cause more
// requests.
std::size_t count_api(const sim::recorder& rec, const std::string& api) {
    auto reqs = rec.requests();
    return static_cast<std::size_t>(
        std::count_if(reqs.begin(), reqs.end(), [&](const sim::http_request& r) { return r.api == api; }));
}

} // namespace

class NotifyPoll : public sim_fixture {
protected:
    void SetUp() override {
        sim_fixture::SetUp();
        tirvan::settings s = tirvan::get_settings();
        s.live_status_poll_ms = 10;
        s.event_log_poll_ms = 10;
        tirvan::set_settings(s);
        NORVANE_TIRVAN::instance().reset();
        ASSERT_EQ(tirvan_initialize(), 0);
        ASSERT_NE(window.hwnd(), nullptr);
        sim::recorder_state state;
        state.timezone = 14;
        state.dst = 1;
        state.clock = now;
        rec.set_state(state);
        sim::set_live_status(rec, sim::live_status{});
        id =
            tirvan_deviceConnect(window.hwnd(), "127.0.0.1", rec.http_port(), 1, "admin", "1234", product, 0);
        ASSERT_GE(id, 1000);
    }
    // window is a member and outlives this call, so its handle is still valid while the library
    // shuts down.
    void TearDown() override {
        tirvan_uninitialize();
        sim_fixture::TearDown();
    }

    // Live status messages carry the channel's bits in the high word of wParam, event log messages
    // have 0 there. A live status with no bits set would pass too, so this suits tests in which
    // just the event log runs.
    std::vector<MSG> event_messages() const {
        std::vector<MSG> out;
        for (const auto& m : window.received) {
            if (m.message == WM_DVR_NOTIFY && (m.wParam >> 16) == 0) {
                out.push_back(m);
            }
        }
        return out;
    }
    // Takes the count first, fetches that many units, then expects an empty queue. A unit queued
    // in between would fail the last check, so call it when no new events are due.
    std::vector<_sZRV_LOG_UNIT> drain() {
        std::vector<_sZRV_LOG_UNIT> units;
        int count = -1;
        EXPECT_EQ(tirvan_getNotifyCount(id, &count), 0);
        for (int n = 0; n < count; ++n) {
            _sZRV_LOG_UNIT u{};
            EXPECT_EQ(tirvan_getEvent(id, &u), 0);
            units.push_back(u);
        }
        EXPECT_EQ(tirvan_getNotifyCount(id, &count), 0);
        EXPECT_EQ(count, 0);
        return units;
    }
    // Lets the event-log thread run `cycles` more complete searches.
    void run_event_cycles(std::size_t cycles) {
        // A recorded request shows that a search has begun, not that its reply was handled. One
        // request more than asked for proves that the cycles before it ran to their end.
        const std::size_t target = count_api(rec, "search.eventlog") + cycles + 1;
        ASSERT_TRUE(window.pump_until([&] { return count_api(rec, "search.eventlog") >= target; }));
    }

    notify_window window;
    int id = -1;
};

TEST_F(NotifyPoll, LiveStatusPostsOneMessagePerChannelWithPackedParameters) {
    sim::live_status st;
    st.alarm = "1000";
    st.motion = "0100";
    st.vloss = "0110";
    st.alarm_out = "0001";
    sim::set_live_status(rec, st);

    ASSERT_EQ(tirvan_StartLiveStatusNotify(id, static_cast<int>(live_message)), 0);
    EXPECT_EQ(tirvan_StartLiveStatusNotify(id, static_cast<int>(live_message)), 1);
    ASSERT_TRUE(window.pump_until([&] { return window.received.size() >= 8; }));

    // Two rounds of the four channels: the channel's status bits, the channel and the device.
    const std::int64_t bits[4] = {8, 6, 2, 1};
    // wParam has the bits above 0x13, lParam the channel above the low 16 bits of the id. Channel
    // 1 has motion 4 and vloss 2, together 6, so its wParam is 0x60013 and its lParam 0x10000 plus
    // the id part.
    std::vector<test_support::step> expected;
    for (std::int64_t n = 0; n < 8; ++n)
        expected.push_back({live_message, {(bits[n % 4] << 16) | 0x13, ((n % 4) << 16) | (id & 0xFFFF)}});
    // More rounds may have arrived by now, so the comparison stops at eight.
    const std::vector<MSG> first_eight(window.received.begin(), window.received.begin() + 8);
    EXPECT_TRUE(test_support::same_steps(test_support::message_steps(first_eight), expected));
    EXPECT_EQ(tirvan_deviceDisconnect(id), 0);
}

TEST_F(NotifyPoll, LiveStatusUsesTheGivenMessageAndTheChannelCountOfTheReply) {
    sim::live_status st;
    // The alarm text has 8 characters but motion has 2, and motion sets the number of channels.
    // Both channels get 8 + 4 = 12.
    st.motion = "11";
    st.alarm = "11111111";
    sim::set_live_status(rec, st);
    const UINT chosen = WM_USER + 77;
    ASSERT_EQ(tirvan_StartLiveStatusNotify(id, static_cast<int>(chosen)), 0);
    ASSERT_TRUE(window.pump_until([&] { return window.received.size() >= 4; }));
    ASSERT_EQ(tirvan_deviceDisconnect(id), 0);
    // Channels 0 and 1 in turn, each with its motion and alarm bits.
    std::vector<test_support::step> expected;
    for (std::int64_t n = 0; n < static_cast<std::int64_t>(window.received.size()); ++n)
        expected.push_back({chosen, {(12 << 16) | 0x13, ((n % 2) << 16) | (id & 0xFFFF)}});
    EXPECT_TRUE(test_support::same_steps(test_support::message_steps(window.received), expected));
}

TEST_F(NotifyPoll, StartsWithoutAWindowAnswer1) {
    int bare = tirvan_deviceConnect(nullptr, "127.0.0.1", rec.http_port(), 1, "admin", "1234", product, 0);
    ASSERT_GE(bare, 1000);
    const std::size_t before = rec.requests().size();
    EXPECT_EQ(tirvan_StartLiveStatusNotify(bare, 2024), 1);
    EXPECT_EQ(tirvan_StartEventLogNotify(bare, 0), 1);
    EXPECT_EQ(rec.requests().size(), before);
    EXPECT_EQ(tirvan_deviceDisconnect(bare), 0);
}

TEST_F(NotifyPoll, FailedLiveStatusQueriesWaitTheirTurn) {
    tirvan::settings s = tirvan::get_settings();
    // With ten minutes between polls, a second request within the 200 ms below could come just
    // from a retry that skips the pause.
    s.live_status_poll_ms = 10 * 60 * 1000;
    tirvan::set_settings(s);
    rec.set_value("get_live.live.status", "return_code", "1");
    ASSERT_EQ(tirvan_StartLiveStatusNotify(id, 2024), 0);
    ASSERT_TRUE(window.pump_until([&] { return count_api(rec, "get_live.live.status") >= 1; }));
    // A retry storm would show within this time; a sound build never asks again before the pause.
    window.pump_until([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(count_api(rec, "get_live.live.status"), 1u);
    EXPECT_TRUE(window.received.empty());
}

// The parameter is the recorder's dst value; the expected units and request times are the same for
// 0 and 1.
class EventLog : public NotifyPoll, public ::testing::WithParamInterface<int> {};

TEST_P(EventLog, BatchesAreQueuedOnceAndDrainedInOrder) {
    sim::recorder_state state = rec.state();
    state.dst = GetParam();
    // The first search covers the last 60 seconds, so the unit 100 seconds back stays out. The two
    // at now - 10 share their time to the millisecond, and both have to be delivered.
    state.logs = {event(now - 100, 0, 1, "too old"), event(now - 30, 100, 2, "first"),
                  event(now - 10, 5, 3, "second"), event(now - 10, 5, 4, "second twin")};
    rec.set_state(state);

    ASSERT_EQ(tirvan_StartEventLogNotify(id, 5), 0);
    EXPECT_EQ(tirvan_StartEventLogNotify(id, 5), 1);
    ASSERT_TRUE(window.pump_until([&] { return !event_messages().empty(); }));
    ASSERT_EQ(event_messages().size(), 1u);
    EXPECT_EQ(event_messages()[0].wParam, WM_DVR_NOTIFY_EVENTLOG);
    EXPECT_EQ(event_messages()[0].lParam, static_cast<LPARAM>(id & 0xFFFF));

    // Newest first, as the recorder sorts them.
    auto units = drain();
    ASSERT_EQ(units.size(), 3u);
    EXPECT_STREQ(units[0].text, "second");
    EXPECT_STREQ(units[1].text, "second twin");
    EXPECT_STREQ(units[2].text, "first");
    EXPECT_EQ(units[2].time.subsecond, 100);

    // Later polls ask from the newest unit on and queue nothing again.
    run_event_cycles(3);
    // Searches start at the newest unit's own instant, so units already delivered match again and
    // have to be dropped.
    EXPECT_TRUE(drain().empty());
    EXPECT_EQ(event_messages().size(), 1u);

    // New units, one of them at the very instant of the newest delivered one, come once each.
    state.logs.push_back(event(now - 10, 5, 5, "late twin"));
    state.logs.push_back(event(now, 500, 6, "newest"));
    rec.set_state(state);
    ASSERT_TRUE(window.pump_until([&] { return event_messages().size() >= 2; }));
    units = drain();
    ASSERT_EQ(units.size(), 2u);
    EXPECT_STREQ(units[0].text, "newest");
    EXPECT_STREQ(units[1].text, "late twin");
    run_event_cycles(3);
    EXPECT_TRUE(drain().empty());
    EXPECT_EQ(event_messages().size(), 2u);

    // The request bodies: the last minute first, then from the newest unit's seconds and milliseconds.
    std::vector<std::string> bodies;
    for (const auto& r : rec.requests()) {
        if (r.api == "search.eventlog") {
            bodies.push_back(r.body);
        }
    }
    // Bodies are compared character by character, so the parameter names must stay spelled as they
    // are sent.
    const std::string flags = "api=search.eventlog&systemevent=1&smartevent=1&alarmvent=1&vlossevent=1"
                              "&recordevent=1&motionevent=1&setupevent=1";
    const std::string end = "&end_time=" + std::to_string(now) + "&end_time_msec=0&logsort=1";
    // The start moves from now - 60 with 0 ms, through now - 10 with 5 ms, to now with 500 ms as
    // the newest delivered unit changes; the end stays at now, the recorder's fixed clock.
    EXPECT_EQ(bodies.front(), flags + "&start_time=" + std::to_string(now - 60) + "&start_time_msec=0" + end);
    EXPECT_EQ(bodies.back(), flags + "&start_time=" + std::to_string(now) + "&start_time_msec=500" + end);
    EXPECT_NE(std::find(bodies.begin(), bodies.end(),
                        flags + "&start_time=" + std::to_string(now - 10) + "&start_time_msec=5" + end),
              bodies.end());
}

INSTANTIATE_TEST_SUITE_P(DstOffAndOn, EventLog, ::testing::Values(0, 1));

TEST_F(NotifyPoll, ConnectFailureEndsTheEventLogThread) {
    // Holding the session keeps it alive for the eventLogEnded checks below.
    std::shared_ptr<dvrsession> session = NORVANE_TIRVAN::instance().FindDevice(id)->session;
    ASSERT_EQ(tirvan_StartEventLogNotify(id, 0), 0);
    run_event_cycles(1);
    EXPECT_FALSE(session->notify().eventLogEnded());
    rec.set_refusing(true);
    // A refused connection ends the thread, whereas a non-zero return code, as in the next test,
    // just costs it a cycle.
    ASSERT_TRUE(window.pump_until([&] { return session->notify().eventLogEnded(); }));
    rec.set_refusing(false);
    // Ended by itself, it may be started again.
    EXPECT_EQ(tirvan_StartEventLogNotify(id, 0), 0);
    run_event_cycles(1);
    EXPECT_EQ(tirvan_deviceDisconnect(id), 0);
}

TEST_F(NotifyPoll, RefusedQueriesOnlySkipACycle) {
    rec.set_value("search.eventlog", "return_code", "1");
    ASSERT_EQ(tirvan_StartEventLogNotify(id, 0), 0);
    run_event_cycles(2);
    std::shared_ptr<dvrsession> session = NORVANE_TIRVAN::instance().FindDevice(id)->session;
    EXPECT_FALSE(session->notify().eventLogEnded());
    EXPECT_TRUE(event_messages().empty());
}

TEST_F(NotifyPoll, AFullQueueDropsOnlyItsOldestUnits) {
    std::shared_ptr<dvrsession> session = NORVANE_TIRVAN::instance().FindDevice(id)->session;
    // 90 and then 20 units go into a queue that holds 100, so the first ten are dropped and the
    // values 10 to 109 remain. value serves as a serial number to show which ones went.
    std::vector<_sZRV_LOG_UNIT> units(110);
    for (std::size_t n = 0; n < units.size(); ++n) {
        units[n].value = static_cast<std::int32_t>(n);
    }
    session->notify().queueEvents(90, units.data());
    session->notify().queueEvents(20, units.data() + 90);
    int count = 0;
    ASSERT_EQ(tirvan_getNotifyCount(id, &count), 0);
    EXPECT_EQ(count, 100);
    auto drained = drain();
    ASSERT_EQ(drained.size(), 100u);
    for (std::size_t n = 0; n < drained.size(); ++n) {
        EXPECT_EQ(drained[n].value, static_cast<std::int32_t>(n + 10)) << n;
    }
    // One message per batch.
    ASSERT_TRUE(window.pump_until([&] { return event_messages().size() >= 2; }));
    // Asked beyond the queue, the record is left alone and the answer is still 0.
    _sZRV_LOG_UNIT left;
    // Four bytes of 0x3C make an untouched 32-bit value read 0x3C3C3C3C.
    std::memset(&left, 0x3C, sizeof(left));
    EXPECT_EQ(tirvan_getEvent(id, &left), 0);
    EXPECT_EQ(left.value, 0x3C3C3C3C);
}

// With every wait of the library far beyond the test's bound, and the bound below the 10 seconds
// after which the simulated recorder drops a silent client, only an interrupted sleep and a
// cancelled request let disconnect and unload return.
TEST_F(NotifyPoll, DisconnectAndUnloadStopThreadsThatSleepOrWaitForAReply) {
    tirvan::settings s = tirvan::get_settings();
    s.http_reply_timeout_ms = 10 * 60 * 1000;
    s.live_status_poll_ms = 10 * 60 * 1000;
    s.event_log_poll_ms = 10 * 60 * 1000;
    tirvan::set_settings(s);
    int second =
        tirvan_deviceConnect(window.hwnd(), "127.0.0.1", rec.http_port(), 1, "admin", "1234", product, 0);
    ASSERT_GE(second, 1000);

    // Both live-status threads hang in a request the recorder never answers; both event-log threads
    // sleep.
    rec.set_standing_fault(sim::fault::stall);
    for (int device : {id, second}) {
        ASSERT_EQ(tirvan_StartLiveStatusNotify(device, 2024), 0);
        ASSERT_EQ(tirvan_StartEventLogNotify(device, 0), 0);
    }
    // A thread that hangs in its request can't ask twice, so two requests mean that both threads
    // are waiting.
    ASSERT_TRUE(window.pump_until([&] { return count_api(rec, "get_live.live.status") >= 2; }));

    // Runs on another thread so that the wait can be bounded. If the 8 seconds are missed, the
    // test still lasts until the call returns, because the destructor of a future from std::async
    // waits for it.
    auto disconnect = std::async(std::launch::async, [&] { return tirvan_deviceDisconnect(id); });
    ASSERT_EQ(disconnect.wait_for(std::chrono::seconds(8)), std::future_status::ready);
    EXPECT_EQ(disconnect.get(), 0);

    // No disconnect was made for the second device, so removeAll itself has to stop its threads
    // and take it out of the table.
    auto unload = std::async(std::launch::async, [] { NORVANE_TIRVAN::instance().removeAll(); });
    ASSERT_EQ(unload.wait_for(std::chrono::seconds(8)), std::future_status::ready);
    EXPECT_EQ(tirvan_StartLiveStatusNotify(second, 2024), 1); // gone with the table
}
