/*
 * Checks the live status, user authority, alarm, PTZ and setup URL calls by what they send to a
 * simulated recorder, what they return and what they write to the caller's records. The fixture
 * connects a device and keeps its id; its tests shape the recorder through rec, make a call, then
 * look at the request count and the last body. The tests at the end need no device and hand reply
 * text straight to the dvrsession parsers. Records are often filled with a byte pattern first, so
 * that a field left alone can be told from one set to 0.
 */
#include "TIRVANLIB.h"
#include "device_table.h"
#include "dvrsession.h"
#include "sim_fixture.h"

#include "sim/live_status_state.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

const auto product = static_cast<ZRV_PRODUCT_CODE>(171);

std::string reply_of(const std::string& body) {
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

} // namespace

class LiveStatus : public sim_fixture {
protected:
    // The recorder gets a default live status so that a test which sets none still has a reply to
    // parse. A fatal failure here makes googletest skip the test body, so tests can rely on id
    // being 1000 or more.
    void SetUp() override {
        sim_fixture::SetUp();
        NORVANE_TIRVAN::instance().reset();
        ASSERT_EQ(tirvan_initialize(), 0);
        sim::set_live_status(rec, sim::live_status{});
        id = tirvan_deviceConnect(nullptr, "127.0.0.1", rec.http_port(), 1, "admin", "1234", product, 0);
        ASSERT_GE(id, 1000);
    }
    void TearDown() override {
        tirvan_uninitialize();
        sim_fixture::TearDown();
    }
    // Counts the requests recorded so far, so tests compare it with a value taken just before the
    // call.
    std::size_t sent() const { return rec.requests().size(); }
    std::string last_body() const { return rec.requests().back().body; }

    int id = -1;
};

TEST_F(LiveStatus, EveryRequestCarriesItsExactBody) {
    // The two masks are written in opposite directions. 0x8002 has bits 15 and 1 set, channels 16
    // and 2: the input call puts channel 16 leftmost and gives 1000000000000010, the output call
    // puts channel 1 leftmost and gives 0100000000000001. tirvan_setAlarmOut is overloaded on its
    // second argument: 1L is a mask, 15 a zero-based channel number, and dropping the L would test
    // the other overload.
    const struct {
        const char* name;
        std::function<int(int)> call;
        const char* body;
    } table[] = {
        {"alarm input on", [](int d) { return tirvan_alarmInput(d, 3, true); },
         "api=set_live.live.alarm&channel=3&on=1"},
        {"alarm input off", [](int d) { return tirvan_alarmInput(d, 0, false); },
         "api=set_live.live.alarm&channel=0&on=0"},
        // Alarm inputs: channel 16 first.
        {"input mask channel 1", [](int d) { return tirvan_alarmInputChannelMask(d, 1, true); },
         "api=set_live.live.alarm_mask&channel_mask=0000000000000001&on=1"},
        {"input mask channels 16 and 2", [](int d) { return tirvan_alarmInputChannelMask(d, 0x8002, false); },
         "api=set_live.live.alarm_mask&channel_mask=1000000000000010&on=0"},
        // Alarm outputs: channel 1 first.
        {"output mask channel 1", [](int d) { return tirvan_setAlarmOut(d, 1L, 1); },
         "api=set_live.live.alarm_mask&channel_mask=1000000000000000&on=1"},
        {"output mask channels 16 and 2", [](int d) { return tirvan_setAlarmOut(d, 0x8002L, 0); },
         "api=set_live.live.alarm_mask&channel_mask=0100000000000001&on=0"},
        {"output channel", [](int d) { return tirvan_setAlarmOut(d, 15, 1); },
         "api=set_live.live.alarm&channel=15&on=1"},
        {"ptz", [](int d) { return tirvan_ptzControl(d, 2, 33, -7, 0); },
         "api=set_live.live.ptz&channel=2&cmd=33&param1=-7&param2=0"},
        {"live status",
         [](int d) {
             _sLIVESTATUS s{};
             return tirvan_getLiveStatus(d, &s);
         },
         "api=get_live.live.status"},
        {"user authority",
         [](int d) {
             _sUSER_AUTHORITY a{};
             return tirvan_getUserAuthority(d, a);
         },
         "api=get_setup.usr.usrauthority"},
    };
    for (const auto& row : table) {
        // The count is asserted before the body is read; otherwise a call that sent nothing would
        // be compared with the body of the row before.
        std::size_t before = sent();
        EXPECT_EQ(row.call(id), 0) << row.name;
        ASSERT_EQ(sent(), before + 1) << row.name;
        EXPECT_EQ(last_body(), row.body) << row.name;
        EXPECT_TRUE(rec.requests().back().authorized) << row.name;
    }
}

// The channel overload takes 0 to 15, the mask overload refuses values below 0 or above 65535
// (65536 is bit 16, one past the last channel), and the state must be 0 or 1. A refusal is -1,
// unlike the 1 given for an unknown device.
TEST_F(LiveStatus, OutOfRangeAlarmOutputsAreRefusedWithoutSending) {
    const std::size_t before = sent();
    EXPECT_EQ(tirvan_setAlarmOut(id, 16, 1), -1);
    EXPECT_EQ(tirvan_setAlarmOut(id, -1, 1), -1);
    EXPECT_EQ(tirvan_setAlarmOut(id, 0, 2), -1);
    EXPECT_EQ(tirvan_setAlarmOut(id, 0, -1), -1);
    EXPECT_EQ(tirvan_setAlarmOut(id, 65536L, 1), -1);
    EXPECT_EQ(tirvan_setAlarmOut(id, -1L, 0), -1);
    EXPECT_EQ(tirvan_setAlarmOut(id, 1L, 2), -1);
    EXPECT_EQ(sent(), before);
    EXPECT_EQ(tirvan_setAlarmOut(id, 65535L, 0), 0);
    EXPECT_EQ(last_body(), "api=set_live.live.alarm_mask&channel_mask=1111111111111111&on=0");
}

TEST_F(LiveStatus, UnknownDevicesAnswer1AndSendNothing) {
    const std::size_t before = sent();
    // id + 1 passes a mere check for 1000 or more, so it needs a real lookup to be refused.
    for (int bad : {-1, 0, 999, id + 1}) {
        _sLIVESTATUS s{};
        _sUSER_AUTHORITY a{};
        // 77 and the text in url are markers: an unknown device must leave the caller's output as
        // it was, not clear it.
        int count = 77;
        _sZRV_LOG_UNIT unit{};
        char url[TIRVAN_SETUP_URL_SIZE] = "untouched";
        EXPECT_EQ(tirvan_getLiveStatus(bad, &s), 1);
        EXPECT_EQ(tirvan_getUserAuthority(bad, a), 1);
        EXPECT_EQ(tirvan_ptzControl(bad, 0, 1, 0, 0), 1);
        EXPECT_EQ(tirvan_alarmInput(bad, 0, true), 1);
        EXPECT_EQ(tirvan_alarmInputChannelMask(bad, 1, true), 1);
        EXPECT_EQ(tirvan_setAlarmOut(bad, 1L, 1), 1);
        EXPECT_EQ(tirvan_setAlarmOut(bad, 1, 1), 1);
        EXPECT_EQ(tirvan_getNotifyCount(bad, &count), 1);
        EXPECT_EQ(count, 77);
        EXPECT_EQ(tirvan_getEvent(bad, &unit), 1);
        EXPECT_EQ(tirvan_StartLiveStatusNotify(bad, 2024), 1);
        EXPECT_EQ(tirvan_StartEventLogNotify(bad, 0), 1);
        EXPECT_EQ(tirvan_getSetupUrl(bad, url), 1);
        EXPECT_STREQ(url, "untouched");
    }
    EXPECT_EQ(sent(), before);
}

TEST_F(LiveStatus, CommandsTakeAnyReplyAndReportTransportFailures) {
    // The recorder's return code is not read by commands.
    rec.set_value("set_live.live.alarm", "return_code", "5");
    EXPECT_EQ(tirvan_alarmInput(id, 1, true), 0);
    EXPECT_EQ(tirvan_setAlarmOut(id, 1, 1), 0);

    // With connections refused, the alarm input calls and tirvan_getLiveStatus hand the transport
    // error on, while tirvan_setAlarmOut and tirvan_ptzControl turn it into 1, the same answer as
    // for an unknown device.
    rec.set_refusing(true);
    EXPECT_EQ(tirvan_alarmInput(id, 1, true), TIRVAN_ERR_HTTP_CONNECT);
    EXPECT_EQ(tirvan_alarmInputChannelMask(id, 1, true), TIRVAN_ERR_HTTP_CONNECT);
    EXPECT_EQ(tirvan_setAlarmOut(id, 1, 1), 1);
    EXPECT_EQ(tirvan_setAlarmOut(id, 1L, 1), 1);
    EXPECT_EQ(tirvan_ptzControl(id, 0, 1, 0, 0), 1);
    _sLIVESTATUS s{};
    EXPECT_EQ(tirvan_getLiveStatus(id, &s), TIRVAN_ERR_HTTP_CONNECT);
    rec.set_refusing(false);

    rec.push_fault(sim::fault::close_early);
    EXPECT_EQ(tirvan_alarmInput(id, 1, true), TIRVAN_ERR_HTTP_NO_REPLY);
}

TEST_F(LiveStatus, QueriesRefusedByTheRecorderLeaveTheRecordAlone) {
    rec.set_value("get_live.live.status", "return_code", "1");
    rec.set_value("get_setup.usr.usrauthority", "return_code", "3");
    _sLIVESTATUS s;
    // The return code must be checked before the first write to the record.
    // tirvan_getUserAuthority clears its record on success, so clearing it too early would show up
    // here as zero bytes in place of 0x5A.
    std::memset(&s, 0x5A, sizeof(s));
    _sUSER_AUTHORITY a;
    std::memset(&a, 0x5A, sizeof(a));
    EXPECT_EQ(tirvan_getLiveStatus(id, &s), 1);
    EXPECT_EQ(tirvan_getUserAuthority(id, a), 1);
    for (std::size_t i = 0; i < sizeof(s); ++i) {
        ASSERT_EQ(reinterpret_cast<unsigned char*>(&s)[i], 0x5A) << i;
    }
    for (std::size_t i = 0; i < sizeof(a); ++i) {
        ASSERT_EQ(reinterpret_cast<unsigned char*>(&a)[i], 0x5A) << i;
    }
}

TEST_F(LiveStatus, LiveStatusFromTheRecorderFillsEveryField) {
    // The four channel texts hold one character per channel, channel 0 first; their 8 characters
    // give the count of 8.
    sim::live_status st;
    st.alarm = "10000000";
    st.motion = "01000000";
    st.vloss = "00100000";
    st.alarm_out = "00011111";
    st.recording = "R%41N";
    st.login_user = "7";
    st.login_group = "MANAGER";
    st.values["sysdb_tzone"] = "13";
    st.values["curr_gmttime"] = "1700000000";
    st.values["ptzusr"] = "-4";
    sim::set_live_status(rec, st);

    _sLIVESTATUS s{};
    ASSERT_EQ(tirvan_getLiveStatus(id, &s), 0);
    EXPECT_EQ(s.channel_count, 8);
    // Alarm adds 8, motion 4, vloss 2 and alarm_out 1. Channels 0, 1 and 2 have one of the first
    // three set, channels 3 to 7 have alarm_out.
    const int words[8] = {8, 4, 2, 1, 1, 1, 1, 1};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(s.status[i], words[i]) << i;
    }
    EXPECT_EQ(std::string(s.recording, 3), "RAN");
    EXPECT_EQ(s.recording[3], '\0');
    EXPECT_EQ(s.login_group, 2);
    // Values not set in st come from the defaults of sim::live_status, so a change there has to be
    // followed here.
    EXPECT_EQ(s.record_fps, 30);
    EXPECT_EQ(s.disk_total, 500);
    EXPECT_EQ(s.fs_online, 1);
    EXPECT_EQ(s.sysdb_tzone, 13);
    EXPECT_EQ(s.curr_gmttime, 1700000000);
    EXPECT_EQ(s.login_user, 7);
    EXPECT_EQ(s.archman, 1);
    EXPECT_EQ(s.ptzusr, -4);
    EXPECT_EQ(s.searchusr, 1);
    EXPECT_EQ(s.sysdb_ptz, 0); // absent
}

TEST_F(LiveStatus, UserAuthorityIsZeroedThenFilled) {
    sim::live_status st;
    // 80 characters are too long for the login_user text, which keeps 63 and a terminating zero.
    st.login_user = std::string(80, 'u');
    st.login_group = "USER";
    st.values["setupusr"] = "1";
    sim::set_live_status(rec, st);
    _sUSER_AUTHORITY a;
    std::memset(&a, 0x7F, sizeof(a));
    ASSERT_EQ(tirvan_getUserAuthority(id, a), 0);
    EXPECT_EQ(std::string(a.login_user), std::string(63, 'u'));
    EXPECT_EQ(a.login_group, 3);
    const std::int32_t rights[10] = {a.archman,   a.archusr,  a.ptzman,   a.ptzusr,    a.remoteman,
                                     a.remoteusr, a.setupman, a.setupusr, a.searchman, a.searchusr};
    const std::int32_t expected[10] = {1, 0, 1, 0, 1, 1, 0, 1, 1, 1};
    for (int n = 0; n < 10; ++n) {
        EXPECT_EQ(rights[n], expected[n]) << n;
    }
}

TEST_F(LiveStatus, SetupUrlUsesTheHostTextAndTheHttpPort) {
    char url[TIRVAN_SETUP_URL_SIZE] = {};
    // The call answers 1 on success as well as on failure, so the text in url is the proof of what
    // happened.
    EXPECT_EQ(tirvan_getSetupUrl(id, url), 1);
    EXPECT_EQ(std::string(url),
              "http://127.0.0.1:" + std::to_string(rec.http_port()) + "/html/setup_cam_cam.htm?no_frame");

    int named =
        tirvan_deviceConnect(nullptr, "recorder.test", rec.http_port(), 1, "admin", "1234", product, 0);
    ASSERT_GE(named, 1000);
    EXPECT_EQ(tirvan_getSetupUrl(named, url), 1);
    EXPECT_EQ(std::string(url),
              "http://recorder.test:" + std::to_string(rec.http_port()) + "/html/setup_cam_cam.htm?no_frame");

    // The name no longer resolves: nothing is written, still 1.
    win::set_resolver([](const std::string&) { return std::vector<std::uint32_t>{}; });
    // The marker is put back because url still holds the earlier result, which would look the same
    // as a URL built anew.
    std::strcpy(url, "untouched");
    EXPECT_EQ(tirvan_getSetupUrl(named, url), 1);
    EXPECT_STREQ(url, "untouched");
    EXPECT_EQ(tirvan_getSetupUrl(id, nullptr), 1);
}

// Decoding tables, straight on the reply parsers.

TEST(LiveStatusDecode, LoginGroupIsComparedAsAWholeText) {
    // Matching is exact: lower case, a trailing space or an extra letter gives 0. The digit 2 is
    // taken for MANAGER, but 1 and 3 are not taken for the other two.
    const struct {
        const char* text;
        std::int32_t group;
    } table[] = {{"ADMIN", 1},  {"2", 2}, {"MANAGER", 2}, {"USER", 3},  {"admin", 0},
                 {"ADMINX", 0}, {"1", 0}, {"", 0},        {"USER ", 0}, {"3", 0}};
    for (const auto& row : table) {
        EXPECT_EQ(dvrsession::loginGroup(row.text), row.group) << row.text;
    }
}

TEST(LiveStatusDecode, RecordingMarksDecodeOnlyCompletePercentEscapes) {
    // An escape needs a percent sign and two hex digits in either case; otherwise the sign is
    // copied and reading goes on with the next character. So in %%41 the first sign stays and the
    // rest gives A. %00 yields a real zero byte, which is why that expected string is built with
    // an explicit length of 2.
    const struct {
        std::string in;
        std::string out;
    } table[] = {
        {"%41", "A"},       {"R%41%42N", "RABN"}, {"%4", "%4"},
        {"%", "%"},         {"%zz1", "%zz1"},     {"%4g", "%4g"},
        {"%%41", "%A"},     {"%6a%6A", "jj"},     {"%00x", std::string("\0x", 2)},
        {"plain", "plain"},
    };
    for (const auto& row : table) {
        EXPECT_EQ(dvrsession::decodeRecording(row.in), row.out) << row.in;
    }
}

TEST(LiveStatusDecode, ChannelCountComesFromMotionAndLimitsWhatIsTouched) {
    // The length of act_motion gives the count, cut to 16, whatever its characters are: abc gives
    // 3. In the first row act_alarm=1 sets 8 on channel 0, the last motion character sets 4 on
    // channel 7, and twelve recording letters are cut to 8. In some rows act_alarm comes ahead of
    // act_motion, so the result must not depend on the order of the keys.
    const struct {
        const char* name;
        std::string lines;
        int count;
        std::vector<std::int32_t> words; // of the first channels; the rest keep their old value
        std::string recording;
    } table[] = {
        {"eight channels",
         "act_motion=00000001\r\nact_alarm=1\r\nact_recording=ABCDEFGHIJKL\r\n",
         8,
         {8, 0, 0, 0, 0, 0, 0, 4},
         "ABCDEFGH"},
        {"alarm on the second channel", "act_alarm=0100\r\nact_motion=0000\r\n", 4, {0, 8, 0, 0}, ""},
        {"every bit",
         "act_alarm=1000\r\nact_motion=1100\r\nact_vloss=1110\r\nact_alarm_out=1111\r\n",
         4,
         {15, 7, 3, 1},
         ""},
        {"only 1 counts", "act_alarm=2x1\r\nact_motion=abc\r\n", 3, {0, 0, 8}, ""},
        {"longer than 16 is cut", "act_motion=" + std::string(20, '1') + "\r\n", 16,
         std::vector<std::int32_t>(16, 4), ""},
        {"no motion key", "act_alarm=1111\r\n", 0, {}, ""},
        {"short recording text", "act_motion=0000\r\nact_recording=%41\r\n", 4, {0, 0, 0, 0}, "A"},
    };
    for (const auto& row : table) {
        _sLIVESTATUS s;
        std::memset(&s, 0x55, sizeof(s));
        dvrsession::parseLiveStatus(reply_of("return_code=0\r\n" + row.lines), s);
        EXPECT_EQ(s.channel_count, row.count) << row.name;
        for (int i = 0; i < 16; ++i) {
            // The expected value of an untouched channel is built from the same 0x55 bytes as the
            // record.
            std::int32_t old;
            std::memset(&old, 0x55, sizeof(old));
            std::int32_t want = i < static_cast<int>(row.words.size()) ? row.words[i] : old;
            EXPECT_EQ(s.status[i], want) << row.name << " channel " << i;
            char mark = i < static_cast<int>(row.recording.size()) ? row.recording[i] : 0x55;
            EXPECT_EQ(s.recording[i], mark) << row.name << " mark " << i;
        }
        // Missing numeric keys read 0; an unknown group gives no rights.
        EXPECT_EQ(s.login_group, 0) << row.name;
        EXPECT_EQ(s.record_fps, 0) << row.name;
        EXPECT_EQ(s.searchusr, 0) << row.name;
    }
}

TEST(LiveStatusDecode, NumbersAreReadAsTheyComeAndNamesReadZero) {
    _sLIVESTATUS s{};
    // Digits are read up to the first other character, so 25fps gives 25 and admin gives 0.
    // 99999999999 does not fit 32 bits and is held at INT32_MAX rather than wrapped.
    dvrsession::parseLiveStatus(reply_of("return_code=0\r\nlogin_user=admin\r\nrecord_fps=25fps\r\n"
                                         "disk_used=-3\r\ndvr_status=99999999999\r\nlogin_group=2\r\n"),
                                s);
    EXPECT_EQ(s.login_user, 0);
    EXPECT_EQ(s.record_fps, 25);
    EXPECT_EQ(s.disk_used, -3);
    EXPECT_EQ(s.dvr_status, INT32_MAX);
    EXPECT_EQ(s.login_group, 2);
}
