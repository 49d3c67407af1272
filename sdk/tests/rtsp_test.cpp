#include "TIRVANLIB.h"
#include "device_table.h"
#include "dvrsession.h"
#include "sim_fixture.h"
#include "test_support/oracles.h"
#include "test_support/pump.h"

#include "win/message.h"
#include "win/trace.h"
#include "win/window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace {

const auto product = static_cast<ZRV_PRODUCT_CODE>(173);
const std::string agent = "User-Agent: Norvane Security \r\n";

std::string digest_line(const std::string& method, const std::string& uri, const sim::recorder_options& o) {
    return test_support::digest_authorization_line({o.user, o.realm, o.password, o.nonce, method, uri});
}

std::vector<std::string> methods_of(const std::vector<sim::rtsp_request>& reqs, std::size_t from = 0) {
    std::vector<std::string> out;
    for (std::size_t i = from; i < reqs.size(); ++i) {
        out.push_back(reqs[i].method);
    }
    return out;
}

// The last request of a method: a torn-down session's TEARDOWN comes on its own connection and can be
// logged after the next session's requests.
sim::rtsp_request last_of(const std::vector<sim::rtsp_request>& reqs, const std::string& method) {
    for (auto it = reqs.rbegin(); it != reqs.rend(); ++it)
        if (it->method == method)
            return *it;
    return {};
}

// Counts WM_DVR_LINKLOST messages reaching a message-only window of the test thread.
std::atomic<int> link_lost{0};
LRESULT notify_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_DVR_LINKLOST) {
        ++link_lost;
        return 0;
    }
    return DefWindowProc(hwnd, msg, wp, lp);
}

} // namespace

class Rtsp : public sim_fixture {
protected:
    void SetUp() override {
        sim_fixture::SetUp();
        tirvan::settings s = tirvan::get_settings();
        // No test of the fixture's settings waits a reply out: the bounds only have to hold for a
        // handshake with a recorder on loopback, on a loaded machine too.
        s.rtsp_reply_timeout_ms = 10000;
        s.rtsp_connect_timeout_ms = 10000;
        tirvan::set_settings(s);
        NORVANE_TIRVAN::instance().reset();
        ASSERT_EQ(tirvan_initialize(), 0);
    }
    void TearDown() override {
        tirvan_uninitialize();
        if (window != nullptr) {
            DestroyWindow(window);
        }
        sim_fixture::TearDown();
    }
    int connect(sim::recorder& r) {
        return tirvan_deviceConnect(window, "127.0.0.1", r.http_port(), 1, "admin", "1234", product, 0);
    }
    void make_window() {
        WNDCLASS wc{};
        wc.lpfnWndProc = notify_proc;
        wc.lpszClassName = u"sdk_test_notify";
        RegisterClass(&wc);
        window = CreateWindowEx(0, u"sdk_test_notify", u"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr,
                                nullptr);
        ASSERT_NE(window, nullptr);
        link_lost = 0;
    }
    // Pumps the test thread's queue until `count` link-lost messages arrived or a bound passed.
    void pump_until(int count, int bound_ms) {
        test_support::wait_pumping([&] { return link_lost >= count; }, std::chrono::milliseconds(bound_ms));
    }

    HWND window = nullptr;
};

TEST_F(Rtsp, LiveHandshakeWithDigestChallengeSendsExactBytes) {
    int id = connect(rec);
    ASSERT_EQ(id, 1000);
    ASSERT_EQ(tirvan_playLiveStream(id, 0x3, 0x1), 0);
    auto reqs = rec.rtsp_requests();
    ASSERT_EQ(reqs.size(), 6u);
    const std::string uri = "rtsp://127.0.0.1/live";
    sim::recorder_options o;
    const std::string expected[] = {
        "OPTIONS " + uri + "  RTSP/1.0\r\nCSeq:10\r\n" + agent + "\r\n",
        "DESCRIBE " + uri + " RTSP/1.0\r\nCSeq: 11\r\nAccept: application/sdp\r\n" + agent + "\r\n",
        "DESCRIBE " + uri + " RTSP/1.0\r\nCSeq: 12\r\nAccept: application/sdp\r\n" +
            digest_line("DESCRIBE", uri, o) + agent + "\r\n",
        "GET_PARAMETER " + uri + " RTSP/1.0\r\nCSeq: 13\r\ntime_zone: \r\ndst_onoff: \r\n" + agent + "\r\n",
        "SETUP " + uri +
            "/trackID=1 RTSP/1.0\r\nCSeq: 14\r\nTransport: RTP/AVP/TCP;unicast;interleaved=0-1\r\n" +
            digest_line("SETUP", uri, o) + agent + "\r\n",
        "PLAY " + uri +
            "?Live_video_channel_mask=0x00000003&Live_audio_channel_mask=0x00000001/ RTSP/1.0\r\n" +
            "CSeq: 15\r\nSession: 31415926\r\nRange: npt=0.000-\r\n" + agent + "\r\n",
    };
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(reqs[i].raw, expected[i]) << i;
    }
    EXPECT_TRUE(reqs[2].digest_ok); // the recorder's own check of the response
    EXPECT_TRUE(reqs[4].digest_ok);
    EXPECT_TRUE(test_support::wait_until([&] { return rec.media_packets_sent() > 10; }));
    EXPECT_EQ(tirvan_deviceDisconnect(id), 0);
    EXPECT_TRUE(
        test_support::wait_until([&] { return methods_of(rec.rtsp_requests()).back() == "TEARDOWN"; }));
}

TEST_F(Rtsp, PlaybackHandshakeWithoutChallengeSendsExactBytes) {
    sim::recorder_options o;
    o.digest = false;
    o.track = "track1";
    sim::recorder open(o);
    ASSERT_TRUE(open.start());
    int id = connect(open);
    ASSERT_GE(id, 1000);
    ASSERT_EQ(tirvan_playSearchStream(id, 0x1L, 0x0L, 1700000000L, 1700003600L, 1, 100), 0);
    auto reqs = open.rtsp_requests();
    ASSERT_EQ(methods_of(reqs),
              (std::vector<std::string>{"OPTIONS", "DESCRIBE", "GET_PARAMETER", "SETUP", "PLAY"}));
    const std::string uri = "rtsp://127.0.0.1/playback";
    EXPECT_EQ(reqs[3].raw, "SETUP " + uri + "/track1 RTSP/1.0\r\nCSeq: 13\r\n" +
                               "Transport: RTP/AVP/TCP;unicast;interleaved=0-1\r\n" + agent + "\r\n");
    EXPECT_EQ(reqs[4].raw,
              "PLAY " + uri +
                  "?Pb_video_channel_mask=0x00000001&Pb_audio_channel_mask=0x00000000"
                  "&Pb_start_time=1700000000&Pb_end_time=1700003600&Pb_direction=Forward&Pb_speed=64"
                  "&Pb_is_start_end=0/ RTSP/1.0\r\nCSeq: 14\r\nSession: 31415926\r\n"
                  "Range: npt=0.000-\r\n" +
                  agent + "\r\n");
    // Speed below 1 plays at 1; a live start on a playback session tears it down first.
    ASSERT_EQ(tirvan_playSearchStream(id, 0x1L, 0x0L, 1700000000L, 1700003600L, 1, -3), 0);
    EXPECT_EQ(last_of(open.rtsp_requests(), "PLAY").query["Pb_speed"], "1");
    ASSERT_EQ(tirvan_playLiveStream(id, 0x1, 0), 0);
    EXPECT_TRUE(test_support::wait_until([&] {
        auto all = methods_of(open.rtsp_requests());
        return std::find(all.begin(), all.end(), "TEARDOWN") != all.end();
    }));
    EXPECT_EQ(last_of(open.rtsp_requests(), "PLAY").uri,
              "rtsp://127.0.0.1/live?Live_video_channel_mask=0x00000001&Live_audio_channel_mask=0x00000000/");
    open.stop();
}

TEST_F(Rtsp, BackwardPlaybackAfterTheRecordersTodayAsksFromZero) {
    int id = connect(rec);
    ASSERT_GE(id, 1000);
    long start = static_cast<long>(std::time(nullptr)) + 3 * 86400;
    ASSERT_EQ(tirvan_playSearchStream(id, 0x1L, 0x0L, start, start + 60, 0, 2), 0);
    auto q = rec.rtsp_requests().back().query;
    EXPECT_EQ(q["Pb_start_time"], "0");
    EXPECT_EQ(q["Pb_end_time"], std::to_string(start));
    EXPECT_EQ(q["Pb_direction"], "Backward");
}

TEST_F(Rtsp, RefusalsMapToTheExportsCodes) {
    int id = connect(rec);
    ASSERT_GE(id, 1000);
    const struct {
        const char* method;
        sim::rtsp_fault fault;
        int live;
        int playback;
    } table[] = {
        {"DESCRIBE", sim::rtsp_fault::max_client, TIRVAN_ERR_MAX_CLIENT, -1},
        {"DESCRIBE", sim::rtsp_fault::not_play, TIRVAN_ERR_NOT_RESOLVED, -1},
        {"OPTIONS", sim::rtsp_fault::wrong_cseq, 1, -1},
        {"SETUP", sim::rtsp_fault::wrong_cseq, 1, -1},
        {"OPTIONS", sim::rtsp_fault::close_early, 1, -1},
    };
    for (const auto& row : table) {
        rec.push_rtsp_fault(row.method, row.fault);
        EXPECT_EQ(tirvan_playLiveStream(id, 1, 0), row.live) << row.method;
        rec.push_rtsp_fault(row.method, row.fault);
        EXPECT_EQ(tirvan_playSearchStream(id, 1L, 0L, 100L, 200L, 1, 1), row.playback) << row.method;
    }
    // The session is idle again after each refusal: the next start succeeds.
    EXPECT_EQ(tirvan_playLiveStream(id, 1, 0), 0);
}

TEST_F(Rtsp, UnresolvedAddressAndWrongCredentials) {
    win::set_resolver([](const std::string&) { return std::vector<std::uint32_t>{}; });
    dvrsession session;
    EXPECT_EQ(session.connectLive("nowhere.test", rec.rtsp_port(), 1, 1, 0), -2);
    EXPECT_EQ(session.connectPlayback("nowhere.test", rec.rtsp_port(), 1, 1, 0, 1, 1, 0, 10, 0), -2);
    EXPECT_TRUE(rec.rtsp_requests().empty());

    sim::recorder_options o;
    o.password = "other";
    sim::recorder strict(o);
    ASSERT_TRUE(strict.start());
    // The HTTP side accepts "1234" nowhere, so use the recorder only for its RTSP port.
    EXPECT_EQ(session.connectLive("127.0.0.1", strict.rtsp_port(), 1, 1, 0), -1);
    auto reqs = strict.rtsp_requests();
    ASSERT_EQ(reqs.size(), 3u);
    EXPECT_FALSE(reqs[2].digest_ok);
}

TEST_F(Rtsp, RefusedPortIsTriedTwelveTimes) {
    // A port that is bound but not listening refuses every connect.
    int holder = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0);
    socklen_t len = sizeof(a);
    ::getsockname(holder, reinterpret_cast<sockaddr*>(&a), &len);
    rec.set_value("get_setup.network.ipsetup", "rtspport", std::to_string(ntohs(a.sin_port)));
    int id = connect(rec);
    ASSERT_GE(id, 1000);

    std::string trace;
    std::mutex trace_lock;
    win::trace_hook previous = win::set_trace_hook([&](std::string_view text) {
        std::lock_guard guard(trace_lock);
        trace.append(text);
    });
    EXPECT_EQ(tirvan_playLiveStream(id, 1, 0), 1);
    win::set_trace_hook(previous);
    ::close(holder);
    std::size_t refused = 0;
    for (std::size_t pos = 0; (pos = trace.find("rtsp connect refused", pos)) != std::string::npos; ++pos) {
        ++refused;
    }
    EXPECT_EQ(refused, 11u);
    EXPECT_NE(trace.find("rtsp connect failed, attempt 12, error 10061"), std::string::npos);
    EXPECT_EQ(trace.find("1234"), std::string::npos); // no password in a trace
}

TEST_F(Rtsp, LiveStopPausesAndTheNextStartOnlyPlays) {
    int id = connect(rec);
    ASSERT_EQ(tirvan_playLiveStream(id, 0x3, 0x0), 0);
    std::size_t after_play = rec.rtsp_requests().size();
    EXPECT_EQ(tirvan_playStop(id), 0);
    ASSERT_TRUE(test_support::wait_until([&] { return rec.rtsp_requests().size() >= after_play + 3; }));
    auto reqs = rec.rtsp_requests();
    EXPECT_EQ(methods_of(reqs, after_play), (std::vector<std::string>{"PAUSE", "PLAY", "PAUSE"}));
    EXPECT_EQ(reqs[after_play + 1].query["Live_video_channel_mask"], "0x00000000");
    EXPECT_EQ(reqs[after_play + 1].query["Live_audio_channel_mask"], "0x00000000");

    std::size_t before = reqs.size();
    EXPECT_EQ(tirvan_playLiveStream(id, 0x5, 0x2), 0);
    ASSERT_TRUE(test_support::wait_until([&] { return rec.rtsp_requests().size() >= before + 1; }));
    reqs = rec.rtsp_requests();
    ASSERT_EQ(methods_of(reqs, before), (std::vector<std::string>{"PLAY"}));
    EXPECT_EQ(reqs.back().query["Live_video_channel_mask"], "0x00000005");
    EXPECT_EQ(reqs.back().query["Live_audio_channel_mask"], "0x00000002");
    EXPECT_EQ(rec.rtsp_connections(), 1); // the same RTSP session resumed
}

TEST_F(Rtsp, MaskChangeWaitsForThePauseReplyBeforePlaying) {
    int id = connect(rec);
    ASSERT_EQ(tirvan_playLiveStream(id, 0x1, 0x0), 0);
    std::size_t before = rec.rtsp_requests().size();
    EXPECT_EQ(tirvan_setChangeChannelMask(id, 0x6, 0x4), 0);
    ASSERT_TRUE(test_support::wait_until([&] { return rec.rtsp_requests().size() >= before + 2; }));
    auto reqs = rec.rtsp_requests();
    EXPECT_EQ(methods_of(reqs, before), (std::vector<std::string>{"PAUSE", "PLAY"}));
    EXPECT_EQ(reqs.back().query["Live_video_channel_mask"], "0x00000006");

    // A PAUSE that is never answered: no PLAY follows and the change fails, once a shorter reply
    // time-out than the fixture's runs out.
    tirvan::settings s = tirvan::get_settings();
    s.rtsp_reply_timeout_ms = 1000;
    tirvan::set_settings(s);
    rec.push_rtsp_fault("PAUSE", sim::rtsp_fault::stall);
    before = rec.rtsp_requests().size();
    EXPECT_EQ(tirvan_setChangeChannelMask(id, 0x1, 0x0), 1);
    EXPECT_EQ(methods_of(rec.rtsp_requests(), before), (std::vector<std::string>{"PAUSE"}));
    EXPECT_EQ(tirvan_setChangeChannelMask(4242, 1, 0), 1);
}

TEST_F(Rtsp, SecondStopFormTearsDownAndCloses) {
    int id = connect(rec);
    ASSERT_EQ(tirvan_playLiveStream(id, 0x1, 0x0), 0);
    EXPECT_EQ(tirvan_playStop(id, 0), 0);
    // The stop does not wait for the recorder beyond its grace, so the recorder may log it later.
    EXPECT_TRUE(test_support::wait_until([&] {
        auto reqs = rec.rtsp_requests();
        return !reqs.empty() && reqs.back().method == "TEARDOWN";
    }));
    char byte = 1;
    EXPECT_EQ(tirvan_sendAudio(id, &byte, 1), -1); // no socket any more
    // A new start connects afresh from OPTIONS.
    ASSERT_EQ(tirvan_playLiveStream(id, 0x1, 0x0), 0);
    EXPECT_EQ(rec.rtsp_connections(), 2);
}

TEST_F(Rtsp, TalkAudioArrivesUnchanged) {
    int id = connect(rec);
    ASSERT_EQ(tirvan_playLiveStream(id, 0x1, 0x1), 0);
    std::string block;
    for (int i = 0; i < 600; ++i) {
        block += static_cast<char>((i * 37 + 11) & 0xFF);
    }
    block[0] = '\x7f'; // not the start of a request
    EXPECT_EQ(tirvan_sendAudio(id, block.data(), static_cast<int>(block.size())),
              static_cast<int>(block.size()));
    EXPECT_TRUE(test_support::wait_until([&] { return rec.talk_bytes().size() >= block.size(); }));
    EXPECT_EQ(rec.talk_bytes(), block);
    EXPECT_EQ(tirvan_sendAudio(id, nullptr, 4), -1);
    EXPECT_EQ(tirvan_sendAudio(4242, block.data(), 4), 1);
}

TEST_F(Rtsp, SilentOrClosingRecorderPostsOneLinkLost) {
    make_window();
    tirvan::settings s = tirvan::get_settings();
    s.rtsp_reply_timeout_ms = 700; // also the handshake's reply time-out: not too short on a loaded machine
    tirvan::set_settings(s);
    int id = connect(rec);
    ASSERT_EQ(id, 1000);
    ASSERT_EQ(tirvan_playLiveStream(id, 0x1, 0x0), 0);
    rec.set_streaming(false);
    pump_until(1, 20000);
    EXPECT_EQ(link_lost.load(), 1);
    pump_until(2, 1000); // the receive thread has ended: no second message
    EXPECT_EQ(link_lost.load(), 1);

    // A fresh start; this time the recorder closes the connection.
    rec.set_streaming(true);
    ASSERT_EQ(tirvan_playStop(id, 0), 0);
    ASSERT_EQ(tirvan_playLiveStream(id, 0x1, 0x0), 0);
    rec.close_rtsp_connections();
    pump_until(2, 20000);
    EXPECT_EQ(link_lost.load(), 2);

    // A stop under way is no loss.
    ASSERT_EQ(tirvan_playStop(id, 0), 0);
    ASSERT_EQ(tirvan_playLiveStream(id, 0x1, 0x0), 0);
    ASSERT_EQ(tirvan_playStop(id, 0), 0);
    pump_until(3, 400);
    EXPECT_EQ(link_lost.load(), 2);
    EXPECT_EQ(tirvan_deviceDisconnect(id), 0);
}

TEST_F(Rtsp, DisconnectWhileStreamingJoinsEverything) {
    int a = connect(rec);
    int b = connect(rec);
    ASSERT_EQ(tirvan_playLiveStream(a, 0x1, 0x0), 0);
    ASSERT_EQ(tirvan_playSearchStream(b, 0x1L, 0x0L, 100L, 200L, 1, 1), 0);
    EXPECT_EQ(tirvan_deviceDisconnect(a), 0);
    EXPECT_EQ(tirvan_deviceDisconnect(b), 0);
    // The recorder logs a request on its own thread, possibly after the client has moved on.
    auto teardowns = [&] {
        auto methods = methods_of(rec.rtsp_requests());
        return std::count(methods.begin(), methods.end(), "TEARDOWN");
    };
    test_support::wait_until([&] { return teardowns() >= 2; });
    EXPECT_EQ(teardowns(), 2);
}

TEST_F(Rtsp, StalledHandshakeOnOneDeviceDoesNotHoldUpAnother) {
    tirvan::settings s = tirvan::get_settings();
    s.rtsp_reply_timeout_ms = 4000;
    tirvan::set_settings(s);
    sim::recorder second;
    ASSERT_TRUE(second.start());
    int stalled = connect(rec);
    int other = connect(second);
    ASSERT_GE(stalled, 1000);
    ASSERT_GE(other, 1000);
    rec.push_rtsp_fault("DESCRIBE", sim::rtsp_fault::stall);
    std::atomic<bool> stalled_done{false};
    std::thread t([&] {
        EXPECT_EQ(tirvan_playLiveStream(stalled, 0x1, 0x0), 1);
        stalled_done = true;
    });
    ASSERT_TRUE(
        test_support::wait_until([&] { return rec.rtsp_requests().size() >= 2; })); // DESCRIBE is waiting
    EXPECT_GE(tirvan_deviceConnect(nullptr, "127.0.0.1", second.http_port(), 1, "admin", "1234", product, 0),
              1000);
    EXPECT_EQ(tirvan_playLiveStream(other, 0x1, 0x0), 0);
    EXPECT_FALSE(stalled_done.load()); // the other device finished while the first still waited
    t.join();
    second.stop();
}

TEST_F(Rtsp, LongDescriptionsAreReadAndOverlongOnesFail) {
    const struct {
        std::size_t padding;
        int result;
    } table[] = {{0, 0}, {5000, 0}, {60000, 0}, {70000, 1}};
    // No row waits out a reply: the bound only has to hold for a handshake on a loaded machine.
    tirvan::settings s = tirvan::get_settings();
    s.rtsp_reply_timeout_ms = 20000;
    tirvan::set_settings(s);
    for (const auto& row : table) {
        sim::recorder_options o;
        o.description_padding = row.padding;
        sim::recorder peer(o);
        ASSERT_TRUE(peer.start());
        int id = connect(peer);
        ASSERT_GE(id, 1000);
        EXPECT_EQ(tirvan_playLiveStream(id, 0x1, 0x0), row.result) << row.padding;
        if (row.result == 0) {
            // The track still comes from the tenth line, and nothing of the description is left
            // to be taken for the next reply.
            const auto requests = peer.rtsp_requests();
            ASSERT_GT(requests.size(), 4u) << row.padding;
            EXPECT_EQ(requests[4].uri, "rtsp://127.0.0.1/live/trackID=1") << row.padding;
        }
        EXPECT_EQ(tirvan_deviceDisconnect(id), 0);
        peer.stop();
    }
}

TEST_F(Rtsp, OverlongReplyHeadFailsTheHandshakeAndLaterLosesTheLink) {
    make_window();
    int id = connect(rec);
    ASSERT_EQ(id, 1000);
    rec.push_rtsp_fault("OPTIONS", sim::rtsp_fault::long_head);
    EXPECT_EQ(tirvan_playLiveStream(id, 0x1, 0x0), 1);
    ASSERT_EQ(tirvan_playLiveStream(id, 0x1, 0x0), 0);
    // The PLAY that a stop sends is answered with an overlong head, read on the receive thread.
    rec.push_rtsp_fault("PLAY", sim::rtsp_fault::long_head);
    EXPECT_EQ(tirvan_playStop(id), 0);
    pump_until(1, 20000);
    EXPECT_EQ(link_lost.load(), 1);
}

TEST_F(Rtsp, PlaybackByDateTimeUsesTheRecordersZone) {
    int id = connect(rec); // zone 13 from the recorder
    ASSERT_GE(id, 1000);
    _sZRV_DTIME from{};
    from.year = 2020;
    from.month = 6;
    from.day = 1;
    from.hour = 12;
    _sZRV_DTIME to = from;
    to.hour = 13;
    ASSERT_EQ(tirvan_playSearchStream(id, 0x1L, 0x0L, from, to, 1, 1), 0);
    auto q = rec.rtsp_requests().back().query;
    EXPECT_EQ(q["Pb_start_time"], "1591012800"); // 12:00 in zone 13 without DST is 12:00 GMT
    EXPECT_EQ(std::stol(q["Pb_end_time"]) - std::stol(q["Pb_start_time"]), 3600);
    EXPECT_EQ(tirvan_playSearchStream(4242, 0x1L, 0x0L, from, to, 1, 1), -1);
}
