#include "agent/ddns_lookup.h"
#include "agent_fixture.h"
#include "cobrix.h"
#include "sim/ddns_server.h"
#include "test_support/name_service.h"
#include "test_support/wait.h"
#include "win/message.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string_view>
#include <thread>

namespace {

TEST_F(agent_fixture, retries_follow_the_recorder_codes) {
    struct row {
        const char* name;
        int retries;
        std::vector<int> codes; // answers of the successive logins
        int logins;
        std::vector<int> states;
        int final_state;
        int last_error;
    } rows[] = {
        {"busy three times", 3, {1002, 1002, 1002}, 3, {3, 3, 3}, 0, 1002},
        {"wrong password once", 3, {1005}, 1, {0}, 0, 1005},
        {"no retries", 0, {}, 0, {}, 0, 0},
        {"busy then in", 3, {1003}, 2, {3, 2}, 2, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        traces.clear();
        const int before = mpeg4.logins();
        for (int code : r.codes) {
            mpeg4.push_login_result(code);
        }
        zuDVRAgent& a = make(0, {}, r.retries);
        ASSERT_TRUE(a.connect(window.hwnd()));
        a.waitConnect();
        EXPECT_EQ(mpeg4.logins() - before, r.logins);
        EXPECT_EQ(attempt_states(), r.states);
        EXPECT_EQ(a.state(), r.final_state);
        EXPECT_EQ(a.getLastError(), r.last_error);
        EXPECT_EQ(a.connectRequest(), 0);
        if (r.final_state == zuDVRAgent::STATE_CONNECTED) {
            EXPECT_FALSE(a.connect(window.hwnd())) << "a connected agent refuses a connect";
        }
        a.close();
    }
}

// A wrong password on an H.264 recorder ends the attempts at once, as a wrong MPEG-4 password does,
// whatever retries the entry allows: the agent is idle with the recorder's code, never retrying.
TEST_F(agent_fixture, a_wrong_h264_password_is_tried_once) {
    zuDVRAgent& a = make(1, {}, 3);
    _DVR_INFO entry = test_support::recorder_entry(u"", h264.http_port(), 1);
    entry.retry_count = 3;
    entry.password = u"wrong";
    a.setDvrInfo(entry);
    traces.clear();
    ASSERT_TRUE(a.connect(window.hwnd()));
    a.waitConnect();
    EXPECT_EQ(attempt_states(), std::vector<int>{0});
    EXPECT_EQ(a.state(), zuDVRAgent::STATE_IDLE);
    EXPECT_EQ(a.getLastError(), TIRVAN_ERR_PASSWORD);
    a.close();
}

// An H.264 recorder that cannot be reached: each attempt fails, and the agent tries as often as the
// entry says, whatever code the library gives, and keeps a reason for the connection-state window.
TEST_F(agent_fixture, a_failed_h264_connect_is_retried_as_the_entry_says_and_gives_a_reason) {
    h264.set_refusing(true);
    for (int retries : {1, 3}) {
        SCOPED_TRACE(retries);
        traces.clear();
        zuDVRAgent& a = make(1, {}, retries);
        ASSERT_TRUE(a.connect(window.hwnd()));
        a.waitConnect();
        EXPECT_EQ(attempt_states(), std::vector<int>(static_cast<std::size_t>(retries), 3));
        EXPECT_EQ(a.state(), zuDVRAgent::STATE_IDLE);
        EXPECT_NE(a.getLastError(), 0) << "a reason for the window";
        EXPECT_EQ(a.connectRequest(), 0);
    }
    h264.set_refusing(false);
    zuDVRAgent& a = make(1, {}, 3);
    ASSERT_TRUE(a.connect(window.hwnd()));
    a.waitConnect();
    EXPECT_TRUE(a.isConnected());
    EXPECT_EQ(a.getLastError(), 0) << "a connect that succeeds clears the reason";
    a.close();
}

// A connect asked for while the thread of a failed attempt still ends makes its own attempt: the old
// thread's end must not take the new request with it.
TEST_F(agent_fixture, a_connect_right_after_a_failed_attempt_is_not_swallowed) {
    const int before = mpeg4.logins();
    mpeg4.push_login_result(FENRIX_ERR_PASSWORD); // not retried: the thread ends after one attempt
    std::atomic<bool> failed{false};
    // The failed attempt's thread is slow to end, as on a loaded machine: its trace takes a while.
    win::trace_hook fixture_hook = win::set_trace_hook([&](std::string_view text) {
        {
            std::lock_guard<std::mutex> hold(trace_lock);
            traces.emplace_back(text);
        }
        if (text.find("attempt 1 failed") != std::string_view::npos) {
            failed = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
    });
    zuDVRAgent& a = make(0);
    ASSERT_TRUE(a.connect(window.hwnd()));
    ASSERT_TRUE(test_support::wait_until([&] { return failed.load(); }));
    ASSERT_EQ(a.state(), zuDVRAgent::STATE_IDLE) << "the failed attempt left the agent idle";
    EXPECT_TRUE(a.connect(window.hwnd())) << "the operator connects again at once";
    a.waitConnect();
    win::set_trace_hook(fixture_hook);
    EXPECT_EQ(mpeg4.logins() - before, 2) << "the second connect made its own attempt";
    EXPECT_TRUE(a.isConnected());
    a.close();
}

TEST_F(agent_fixture, connected_agent_reads_model_and_zone) {
    sim::mpeg4_state s;
    s.timezone = 21;
    s.dst = 1;
    mpeg4.set_state(s);
    zuDVRAgent& a = connect(0);
    EXPECT_EQ(a.getModel(), 5);
    EXPECT_EQ(a.getVersion(), 0x0102);
    _sDVR_TIMEZONE tz{};
    a.time().getTimezone(tz);
    EXPECT_EQ(tz.timezone, 21);
    EXPECT_EQ(tz.dst, 1);
    EXPECT_EQ(a.notifyKey(), 2) << "MPEG-4 agents are found by their index";
    EXPECT_EQ(a.close(), 0);
    EXPECT_FALSE(a.isConnected());
    EXPECT_TRUE(a.inUse());
}

TEST_F(agent_fixture, zone_stays_unknown_before_a_connect) {
    zuDVRAgent& a = make(0);
    _sDVR_TIMEZONE tz{};
    a.time().getTimezone(tz);
    EXPECT_EQ(tz.timezone, -1);
    EXPECT_EQ(tz.dst, -1);
}

TEST_F(agent_fixture, keep_alive_posts_kind_8_with_the_handle_until_close) {
    zuDVRAgent& a = connect(0);
    const int due = win::milliseconds_to_next_timer();
    EXPECT_GT(due, 39000);
    EXPECT_LE(due, 40000);
    // Three ticks of the 40-second clock.
    for (int tick = 0; tick < 3; ++tick) {
        SendMessage(a.window(), WM_TIMER, zuDVRAgent::KEEP_ALIVE_TIMER, 0);
    }
    window.drain();
    ASSERT_EQ(window.count(FENRIX_WM_DVR_NOTIFY), 3);
    EXPECT_EQ(window.received.back().wParam, zuDVRAgent::NOTIFY_KEEP_ALIVE);
    EXPECT_EQ(window.received.back().lParam, a.handle());
    a.close();
    EXPECT_EQ(win::milliseconds_to_next_timer(), -1) << "the timer is gone";
    SendMessage(a.window(), WM_TIMER, zuDVRAgent::KEEP_ALIVE_TIMER, 0);
    window.drain();
    EXPECT_EQ(window.count(FENRIX_WM_DVR_NOTIFY), 3);
}

// The keep-alive query runs on a thread of the agent's: a recorder that answers it posts nothing; a
// close while a trickling reply holds it ends it at once and posts nothing; a recorder that went
// posts WM_AGENT_ALIVE_LOST with the agent's index and its session's count of closes.
TEST_F(agent_fixture, the_keep_alive_query_runs_on_its_own_thread_and_a_close_ends_it) {
    zuDVRAgent& a = connect(1);
    const auto checked = [&] { return test_support::wait_until([&] { return !a.aliveCheckRunning(); }); };
    a.startAliveCheck();
    ASSERT_TRUE(checked());
    window.drain();
    EXPECT_EQ(window.count(WM_AGENT_ALIVE_LOST), 0);

    sim::hostile_modes slow;
    slow.trickle_ms = 1000;
    h264.set_hostile(slow);
    a.startAliveCheck();
    EXPECT_TRUE(a.aliveCheckRunning());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto closing = std::chrono::steady_clock::now();
    a.close();
    EXPECT_LT(std::chrono::steady_clock::now() - closing, std::chrono::seconds(5))
        << "the close waited for the trickled reply";
    EXPECT_FALSE(a.aliveCheckRunning());
    window.drain();
    EXPECT_EQ(window.count(WM_AGENT_ALIVE_LOST), 0) << "a query the close ended is no loss";

    h264.set_hostile({});
    ASSERT_TRUE(a.connect(window.hwnd()));
    a.waitConnect();
    ASSERT_TRUE(a.isConnected());
    const unsigned serial = a.sessionSerial();
    h264.stop();
    a.startAliveCheck();
    ASSERT_TRUE(checked());
    window.drain();
    ASSERT_EQ(window.count(WM_AGENT_ALIVE_LOST), 1);
    EXPECT_EQ(window.received.back().wParam, 2u);
    EXPECT_EQ(static_cast<unsigned>(window.received.back().lParam), serial);
    a.close();
}

TEST_F(agent_fixture, host_fix_up_per_edition) {
    struct row {
        int company;
        const char16_t* host;
        const char16_t* expected;
    } rows[] = {
        {33, u"frontdoor", u"frontdoor.ddns33.test"},
        {133, u"frontdoor", u"frontdoor.ddns133.test"},
        {233, u"frontdoor", u"frontdoor.ddns233.test"},
        {33, u"127.0.0.1", u"127.0.0.1"},
        {0, u"frontdoor", u"frontdoor"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.company);
        agent_settings s;
        s.company_code = static_cast<WORD>(r.company);
        s.ddns_domains = {{33, ".ddns33.test"}, {133, ".ddns133.test"}, {233, ".ddns233.test"}};
        zuDVRAgent& a = make(0, s);
        _DVR_INFO e = a.dvrInfo();
        e.host = r.host;
        a.setDvrInfo(e);
        ASSERT_TRUE(a.connect(window.hwnd()));
        a.waitConnect();
        EXPECT_EQ(a.dvrInfo().host, r.expected);
        a.close();
    }
}

TEST_F(agent_fixture, company_30_refuses_the_factory_account_and_long_credentials) {
    agent_settings s;
    s.company_code = 30;
    struct row {
        const char16_t* user;
        std::u16string password;
        int error;
    } rows[] = {{u"ADMIN", u"8061", 1006}, {u"admin", std::u16string(32, u'p'), 1005}};
    for (const auto& r : rows) {
        zuDVRAgent& a = make(0, s, 3);
        _DVR_INFO e = a.dvrInfo();
        e.user_id = r.user;
        e.password = r.password;
        a.setDvrInfo(e);
        ASSERT_TRUE(a.connect(window.hwnd()));
        a.waitConnect();
        EXPECT_EQ(a.getLastError(), r.error);
        EXPECT_EQ(a.state(), 0);
    }
    EXPECT_EQ(mpeg4.logins(), 0);
    std::lock_guard<std::mutex> hold(trace_lock);
    for (const auto& t : traces) {
        EXPECT_EQ(t.find("8061"), std::string::npos) << t;
    }
}

TEST_F(agent_fixture, company_32_asks_the_main_dialog_for_the_expiry_check) {
    agent_settings s;
    s.company_code = 32;
    connect(0, s);
    ASSERT_TRUE(window.wait_for(WM_AGENT_PASSWORD_CHECK));
    EXPECT_EQ(window.received.back().wParam, 2u);
}

TEST_F(agent_fixture, password_expiry_asks_only_the_recorders_that_keep_a_password_age) {
    struct row {
        const char* name;
        int model;
        int version;
        int answer; // the recorder's days left
        int result;
        int days;
    };
    const row rows[] = {
        {"family 5 from version 8", 10, 8, 30, 0, 30},
        {"family 5 below version 8", 10, 7, 30, -2, -1},
        {"family 6 any version", 23, 1, 0xFFFF, 0, 0xFFFF},
        {"family 6, expired", 25, 1, 0, 0, 0},
        {"family 4", 5, 9, 30, -2, -1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        sim::mpeg4_options o;
        o.model = r.model;
        o.version = r.version;
        sim::mpeg4_recorder rec(o);
        ASSERT_TRUE(rec.start());
        sim::mpeg4_state st = rec.state();
        st.expired = r.answer;
        rec.set_state(st);
        zuDVRAgent& a = make(0);
        _DVR_INFO e = a.dvrInfo();
        e.port = rec.port();
        a.setDvrInfo(e);
        ASSERT_TRUE(a.connect(window.hwnd()));
        a.waitConnect();
        ASSERT_TRUE(a.isConnected());
        int days = -1;
        EXPECT_EQ(a.checkPasswordExpiry(&days), r.result);
        EXPECT_EQ(days, r.days);
        agent.reset();
    }
    // Not connected, and an H.264 recorder.
    EXPECT_EQ(make(0).checkPasswordExpiry(nullptr), -1);
    EXPECT_EQ(connect(1).checkPasswordExpiry(nullptr), -2);
}

TEST_F(agent_fixture, h264_login_without_the_live_right_leaves_no_session) {
    sim::recorder_state hs = h264.state();
    hs.swver = "NVR16299.1.0.3"; // product 162: no model that always passes
    h264.set_state(hs);
    live.login_group = "USER";
    live.values["remoteusr"] = "0";
    live.values["remoteman"] = "1";
    sim::set_live_status(h264, live);
    zuDVRAgent& a = make(1);
    ASSERT_TRUE(a.connect(window.hwnd()));
    a.waitConnect();
    EXPECT_EQ(a.state(), 0);
    EXPECT_FALSE(a.isConnected());
    int refused = -1;
    {
        std::lock_guard<std::mutex> hold(trace_lock);
        for (const auto& t : traces) {
            if (sscanf(t.c_str(), "zuDVRAgent 2: device %d lacks the live right", &refused) == 1) {
                break;
            }
        }
    }
    ASSERT_GE(refused, 0);
    EXPECT_EQ(tirvan_deviceDisconnect(refused), 1) << "the refused session is gone from the SDK";

    live.values["remoteusr"] = "1";
    sim::set_live_status(h264, live);
    ASSERT_TRUE(a.connect(window.hwnd()));
    a.waitConnect();
    EXPECT_TRUE(a.isConnected());
    EXPECT_EQ(a.notifyKey(), a.handle());
    a.close();
}

class agent_ddns : public agent_fixture {
protected:
    void SetUp() override {
        agent_fixture::SetUp();
        ASSERT_TRUE(server.start(0));
        server.add("001A2B3C4D5E", "127.0.0.1");
        settings.company_code = 30;
        settings.ddns_host = "127.0.0.1";
        settings.ddns_port = server.port();
        settings.ddns_key = key;
    }
    void TearDown() override {
        agent_fixture::TearDown();
        server.stop();
    }
    zuDVRAgent& by_mac(const char16_t* mac) {
        zuDVRAgent& a = make(0, settings, 1);
        _DVR_INFO e = a.dvrInfo();
        e.host = mac;
        a.setDvrInfo(e);
        return a;
    }
    const std::string key = "ddns-test-key";
    sim::ddns_server server{key};
    agent_settings settings;
};

TEST_F(agent_ddns, lookup_replaces_the_mac_once) {
    zuDVRAgent& a = by_mac(u"001A2B3C4D5E");
    ASSERT_TRUE(a.connect(window.hwnd()));
    a.waitConnect();
    EXPECT_TRUE(a.isConnected());
    EXPECT_EQ(a.dvrInfo().host, u"127.0.0.1");
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    setCryptKey(reinterpret_cast<const unsigned char*>(key.data()), static_cast<int>(key.size()));
    EXPECT_EQ(requests[0], ddns::build_request("001A2B3C4D5E"));

    a.close();
    ASSERT_TRUE(a.connect(window.hwnd()));
    a.waitConnect();
    EXPECT_TRUE(a.isConnected());
    EXPECT_EQ(server.requests().size(), 1u) << "the second connect skips the lookup";
    a.close();
}

TEST_F(agent_ddns, bad_answers_lose_their_round) {
    for (auto f : {sim::ddns_fault::bad_check, sim::ddns_fault::bad_status, sim::ddns_fault::length_small,
                   sim::ddns_fault::length_long}) {
        server.push_fault(f);
    }
    server.push_fault(sim::ddns_fault::select_second);
    zuDVRAgent& a = by_mac(u"001A2B3C4D5E");
    ASSERT_TRUE(a.connect(window.hwnd()));
    a.waitConnect();
    EXPECT_EQ(server.requests().size(), 5u);
    EXPECT_EQ(a.dvrInfo().host, u"127.0.0.1") << "the fifth answer, from the second place, counts";
    a.close();
}

TEST_F(agent_ddns, five_silent_rounds_leave_the_host) {
    zuDVRAgent& a = by_mac(u"00AABBCCDDEE"); // unknown to the server
    ASSERT_TRUE(a.connect(window.hwnd()));
    a.waitConnect();
    EXPECT_EQ(server.requests().size(), 5u);
    EXPECT_EQ(a.dvrInfo().host, u"00AABBCCDDEE");
    EXPECT_FALSE(a.isConnected());
    EXPECT_EQ(a.getLastError(), FENRIX_ERR_NOT_RESOLVED);
}

// The lookup server's name is looked up on the connect thread: a name service slow to answer holds
// neither the caller of connect (the window's thread) nor a close meanwhile, which gives the name up.
TEST_F(agent_ddns, a_lookup_server_whose_name_answers_slowly_holds_neither_the_connect_nor_the_close) {
    test_support::name_service names;
    names.add("lookup.address-service.test", "127.0.0.1", std::chrono::seconds(8));
    settings.ddns_host = "lookup.address-service.test";
    zuDVRAgent& a = by_mac(u"001A2B3C4D5E");
    auto begun = std::chrono::steady_clock::now();
    ASSERT_TRUE(a.connect(window.hwnd()));
    EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(1))
        << "the connect waited for the name";
    EXPECT_EQ(a.state(), 1);
    ASSERT_TRUE(
        test_support::wait_until([&] { return names.questions("lookup.address-service.test") == 1; }));
    begun = std::chrono::steady_clock::now();
    a.close();
    EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(2))
        << "the close waited for the name";
    EXPECT_EQ(a.state(), 0);
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(agent_ddns, no_server_configured_means_no_lookup) {
    settings.ddns_host.clear();
    zuDVRAgent& a = by_mac(u"001A2B3C4D5E");
    ASSERT_TRUE(a.connect(window.hwnd()));
    a.waitConnect();
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(a.dvrInfo().host, u"001A2B3C4D5E");
}

} // namespace

namespace {

// The network SDK hands a freed device id to the next session it opens. An agent that kept the id
// of its closed session would, on a failed connect and the disconnect that follows it, close the
// session that now holds the id: another recorder's.
TEST_F(agent_fixture, a_closed_agent_holds_no_device_id) {
    sim::recorder second;
    ASSERT_TRUE(second.start());
    auto agent_for = [&](int index, std::uint16_t port) {
        auto a = std::make_unique<zuDVRAgent>();
        a->setIndex(index);
        a->setDvrInfo(test_support::recorder_entry(u"", port, 1));
        return a;
    };
    auto connect_now = [&](zuDVRAgent& a) {
        EXPECT_TRUE(a.connect(window.hwnd()));
        a.waitConnect();
        return a.isConnected();
    };
    auto first = agent_for(0, h264.http_port());
    auto other = agent_for(1, second.http_port());
    ASSERT_TRUE(connect_now(*first));
    const int first_id = first->handle();
    first->close();
    EXPECT_EQ(first->handle(), -1);

    // The other recorder's session is given the id the first agent had (the SDK's free ids are
    // handed out in turn: at most one round of them).
    bool reused = false;
    for (int round = 0; round < 256 && !reused; ++round) {
        ASSERT_TRUE(connect_now(*other));
        reused = other->handle() == first_id;
        if (!reused)
            other->close();
    }
    ASSERT_TRUE(reused);

    // The first recorder is gone now: its connect fails and the agent is disconnected, as the main
    // dialog does with every recorder that did not connect.
    h264.set_refusing(true);
    EXPECT_FALSE(connect_now(*first));
    EXPECT_EQ(first->handle(), -1);
    first->disconnect();
    first->close();

    std::int32_t now = 0;
    EXPECT_EQ(other->getCurrentTime(&now), 0) << "the other recorder's session is still open";
    EXPECT_TRUE(other->isConnected());
    other->close();
    second.stop();
}

} // namespace
