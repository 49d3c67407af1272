/*
 * Runs the agent against simulated recorders and checks both the value a call returns and, in
 * several tests, the command or request that arrived at the recorder. A test mostly sets the
 * simulated recorder's state first, connects with kind 0 for MPEG-4 or kind 1 for H.264, makes its
 * calls and closes the agent. The fixture holds the two recorders, the scripted live status and
 * the window that receives notifications, so the tests share these by name. The last test instead
 * starts a recorder and agents of its own, so that the rights come from real logins to accounts.
 */
#include "agent_fixture.h"
#include "test_support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

// A marker, not an expected result: the loop over the rows tests for it and then demands -1. It
// has to stay a number that no operation in the table can return.
constexpr int fixed = -1000; // a row's H.264 answer is given by the table, not by a recorder

// Fenrix commands of the framed protocol, as the simulated recorder records them.
constexpr int cmd_ptz = 16, cmd_upgrade = 20, cmd_reboot = 21, cmd_talk = 24, cmd_alarm_set = 15;

class agent_operations : public agent_fixture {
protected:
    // Counts over the whole list of recorded calls, not since the last check, so a total taken
    // after several connections covers all of them.
    int mpeg4_calls_of(int command) {
        int n = 0;
        for (const auto& c : mpeg4.calls()) {
            n += c.command == command;
        }
        return n;
    }
    // Joins path and body with a question mark, so a caller can find parameters with one text
    // search whichever request they belong to.
    std::vector<std::string> h264_apis() {
        std::vector<std::string> out;
        for (const auto& r : h264.requests()) {
            out.push_back(r.api + "?" + r.body);
        }
        return out;
    }
};

// One row per operation: what each kind of recorder answers.
struct op_row {
    const char* name;
    std::function<int(zuDVRAgent&)> call;
    // Expected return of call over MPEG-4; the next field is the same for H.264. A lambda that
    // fetches a value through a pointer returns that value, or -1 on failure, so one int can hold
    // either outcome.
    int mpeg4;
    int h264;
};

// Drives one table of operations through both agents. The simulated states are given the same
// clock and the same alarm outputs, so these rows must return equal values although the agents get
// them in different ways. The remaining rows pin down where the two kinds differ, for example 0
// against 1032 for an upgrade.
TEST_F(agent_operations, every_operation_over_both_recorders) {
    sim::mpeg4_state s;
    s.clock = 1700000000;
    s.account_group = 2;
    s.alarm_bits = 0x6;
    mpeg4.set_state(s);
    sim::recorder_state hs = h264.state();
    hs.clock = 1700000000;
    h264.set_state(hs);
    // One character per output, counted from the left and starting at 0: outputs 1 and 2 are on,
    // which gives the bits 0x2 + 0x4 = 0x6 expected from getAlarmStatus.
    live.alarm_out = "0110";
    sim::set_live_status(h264, live);

    // Static storage lets the lambdas use the buffer without a capture. The setup write row sends
    // back what the setup read row left here, so the order of these rows matters.
    static unsigned char record[FENRIX_SETUP_VKA16];
    const op_row rows[] = {
        {"current time",
         [](zuDVRAgent& a) {
             std::int32_t t = 0;
             return a.getCurrentTime(&t) == 0 ? t : -1;
         },
         1700000000, 1700000000},
        {"alarm status",
         [](zuDVRAgent& a) {
             int b = -1;
             return a.getAlarmStatus(&b) == 0 ? b : -1;
         },
         0x6, 0x6},
        {"account group", [](zuDVRAgent& a) { return a.getAccountGroup(); }, 2, 1},
        {"upgrade", [](zuDVRAgent& a) { return a.upgradeFirmware(); }, 0, 1032},
        {"reboot", [](zuDVRAgent& a) { return a.reboot(); }, 0, 1032},
        {"talk switch", [](zuDVRAgent& a) { return a.enableAudioSend(1); }, 0, 1032},
        {"mute", [](zuDVRAgent& a) { return a.muteAudio(1); }, 0, 1},
        {"setup read", [](zuDVRAgent& a) { return a.getSetupVKA16Ex(record, "1234"); }, 0, 1032},
        {"setup write", [](zuDVRAgent& a) { return a.setSetupVKB8(record, "1234"); }, 0, 1032},
        {"setup release", [](zuDVRAgent& a) { return a.releaseSetup(); }, 0, 0},
        {"date format",
         [](zuDVRAgent& a) {
             dvr_datetime_format f{};
             return a.getDateTimeFormat(&f);
         },
         0, 1},
        {"disk size",
         [](zuDVRAgent& a) {
             dvr_hdd_size h{};
             return a.getHddSize(&h);
         },
         0, 1},
        {"no-video",
         [](zuDVRAgent& a) {
             unsigned char b[16];
             return a.getNoVideoStatus(b);
         },
         0, 1},
        {"firmware",
         [](zuDVRAgent& a) {
             char t[256];
             return a.getFirmwareVersion(t) ? 1 : 0;
         },
         1, 0},
        {"channels", [](zuDVRAgent& a) { return a.getChannelCount(); }, 16, 4},
        {"channel mask", [](zuDVRAgent& a) { return a.getChannelMask(); }, 0xFFFF, 0xF},
        {"to channel", [](zuDVRAgent& a) { return a.toChannel(a.getModel()); }, 16, 4},
        {"password expiry",
         [](zuDVRAgent& a) {
             // Starts at -1 so that a call which succeeds without filling it in cannot pass for
             // the expected 0.
             int e = -1;
             return a.checkPasswordExpired("x", &e) == 0 ? e : -1;
         },
         0, fixed},
        {"PTZ not in the table", [](zuDVRAgent& a) { return a.controlPtz(1, 11, 0, 0); }, 0, 1032},
        {"PTZ beyond the table without a command", [](zuDVRAgent& a) { return a.controlPtz(1, 30, -1, 0); },
         0, 1032},
        {"PTZ", [](zuDVRAgent& a) { return a.controlPtz(1, 7, 3, 0); }, 0, 0},
        {"model kind", [](zuDVRAgent& a) { return a.toModel(a.getModel()); }, 4, 143},
        {"family test", [](zuDVRAgent& a) { return a.compareModel(5, 4); }, 1, 1},
        {"zone text", [](zuDVRAgent& a) { return a.getTimezoneString() != nullptr ? 1 : 0; }, 1, 1},
        {"talk without a stream",
         [](zuDVRAgent& a) {
             const unsigned char voice[4] = {1, 2, 3, 4};
             return a.sendAudio(voice, 4, 1000);
         },
         0, 1},
        {"log page",
         [](zuDVRAgent& a) {
             _sDVR_DTIME f{}, t{};
             a.time().toTime(1699990000, f, 0);
             a.time().toTime(1700000000, t, 0);
             void* p = nullptr;
             const int r = a.getLogEx(&f, &t, 0xFFFF, 0xFFFF, 1, &p);
             // The page belongs to the caller after a successful call and is released with the
             // function the agent supplies, while the agent is still connected.
             if (r == 0) {
                 a.logPageFree()(p);
             }
             return r;
         },
         0, 0},
        {"log VKA",
         [](zuDVRAgent& a) {
             _sDVR_DTIME f{}, t{};
             void* p = nullptr;
             int r = a.getLogVKA16(&f, &t, 1, 0, 0, 0, 10, 0, nullptr, &p);
             dvrFreeMemory(p);
             return r;
         },
         0, 1032},
    };
    agent_settings settings;
    settings.novideo_enable = 1;
    for (int kind : {0, 1}) {
        // One connection serves the whole table, so the rows after upgrade and reboot also show
        // that those calls leave the session usable.
        zuDVRAgent& a = connect(kind, settings);
        for (const auto& r : rows) {
            SCOPED_TRACE(std::string(r.name) + (kind ? " (H.264)" : " (MPEG-4)"));
            const int expected = kind ? r.h264 : r.mpeg4;
            const int got = r.call(a);
            if (expected == fixed) {
                EXPECT_EQ(got, -1); // password expiry is not asked of H.264 recorders: result 1
            } else {
                EXPECT_EQ(got, expected);
            }
        }
        a.close();
    }
    // These totals are taken after both passes. One call each means the MPEG-4 pass sent the
    // command and the H.264 pass added none.
    EXPECT_EQ(mpeg4_calls_of(cmd_upgrade), 1) << "fenrix never sees the H.264 agent's request";
    EXPECT_EQ(mpeg4_calls_of(cmd_reboot), 1);
    EXPECT_EQ(mpeg4_calls_of(cmd_talk), 1);
    EXPECT_EQ(mpeg4_calls_of(cmd_ptz), 3) << "both PTZ rows outside the H.264 table still reach fenrix";
}

// The rights of an H.264 login as its session began stand while the recorder does not answer: what
// the operator asks then fails for the recorder's silence, never as "no right".
TEST_F(agent_operations, h264_rights_stand_while_the_recorder_does_not_answer) {
    live.login_group = "MANAGER";
    sim::set_live_status(h264, live);
    zuDVRAgent& a = connect(1);
    const std::vector<std::pair<const char*, std::function<bool()>>> rights = {
        {"live", [&] { return a.canLive(); }},     {"search", [&] { return a.canSearch(); }},
        {"backup", [&] { return a.canBackup(); }}, {"ptz", [&] { return a.canControlPtz(); }},
        {"setup", [&] { return a.canSetup(); }},
    };
    // The answers are stored while the recorder still responds and compared again after it stops.
    // The refused setup right is part of the comparison, so silence may neither take a right away
    // nor grant one.
    std::vector<bool> answering;
    for (const auto& r : rights)
        answering.push_back(r.second());
    EXPECT_EQ(answering, (std::vector<bool>{true, true, true, true, false})) << "a manager's rights";
    h264.stop();
    for (std::size_t i = 0; i < rights.size(); ++i)
        EXPECT_EQ(rights[i].second(), answering[i]) << rights[i].first;
    a.close();
}

// Checks the translation of PTZ commands into the H.264 recorder's own numbers. Command 7 with
// parameter 3 goes out as cmd=13 and param1=3. Command 30 lies beyond the table: there the
// parameter itself becomes the command, so 30 with 5 goes out as cmd=5 and param1=0.
TEST_F(agent_operations, h264_ptz_commands_are_mapped) {
    zuDVRAgent& a = connect(1);
    struct row {
        int command, param, sdk_command, sdk_param;
    } rows[] = {{7, 3, 13, 3}, {1, 2, 0, 2}, {16, 1, 10, 1}, {23, 9, 9, 9}, {30, 5, 5, 0}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.command);
        EXPECT_EQ(a.controlPtz(2, r.command, r.param, 0), 0);
        const auto apis = h264_apis();
        ASSERT_FALSE(apis.empty());
        // The text begins with the channel and ends with param2, so a parameter that moved into
        // the wrong position fails the search too.
        const std::string expected = "channel=2&cmd=" + std::to_string(r.sdk_command) +
                                     "&param1=" + std::to_string(r.sdk_param) + "&param2=0";
        EXPECT_NE(apis.back().find(expected), std::string::npos) << apis.back();
    }
    a.close();
}

// The H.264 agent sends one output per call, the lowest set bit, with the opposite of its present
// state; no bits at all means output 0. With output 1 on, 0x6 has bits 1 and 2, so the request is
// channel=1&on=0. The MPEG-4 agent sends the whole mask in a single command instead.
TEST_F(agent_operations, alarm_output_toggles_the_asked_channel) {
    live.alarm_out = "0100"; // output 1 on
    sim::set_live_status(h264, live);
    zuDVRAgent& a = connect(1);
    struct row {
        int bits;
        const char* request;
    } rows[] = {
        {0, "channel=0&on=1"}, {0x2, "channel=1&on=0"}, {0x6, "channel=1&on=0"}, {0x8, "channel=3&on=1"}};
    // The scripted status stays as it is between rows: 0x6 still expects on=0 although the row
    // before it already asked for output 1 to go off.
    for (const auto& r : rows) {
        SCOPED_TRACE(r.bits);
        EXPECT_EQ(a.setAlarmOut(r.bits), 0);
        EXPECT_NE(h264_apis().back().find(r.request), std::string::npos) << h264_apis().back();
    }
    a.close();
    zuDVRAgent& m = connect(0);
    EXPECT_EQ(m.setAlarmOut(0x9), 0);
    EXPECT_EQ(mpeg4.state().alarm_bits, 0x9);
    EXPECT_EQ(mpeg4_calls_of(cmd_alarm_set), 1);
}

TEST_F(agent_operations, h264_logs_come_as_common_records) {
    sim::recorder_state hs = h264.state();
    const std::int64_t t0 = 1700000000;
    // The two entries differ in time, in the fifth value (7 and 5) and in text. Value 7 has a
    // common record, value 5 has none.
    hs.logs.push_back({t0, 0, 13, 0, 7, "Disk", sim::log_category::system});
    hs.logs.push_back({t0 + 60, 0, 13, 0, 5, "Other", sim::log_category::system});
    h264.set_state(hs);
    zuDVRAgent& a = connect(1);
    _sDVR_DTIME from{}, to{};
    a.time().toTime(static_cast<std::int32_t>(t0 - 3600), from, 0);
    a.time().toTime(static_cast<std::int32_t>(t0 + 3600), to, 0);
    void* page = nullptr;
    ASSERT_EQ(a.getLog(&from, &to, 0xFFFF, 1, &page), 0);
    auto* bytes = static_cast<unsigned char*>(page);
    std::int32_t count = 0;
    // The page holds its record count at byte 8 and the records from byte 12 on, one directly
    // after the other. Copying with memcpy avoids reading through a pointer that may not be
    // aligned for the type.
    std::memcpy(&count, bytes + 8, 4);
    ASSERT_EQ(count, 2);
    dvr_log_record first{}, second{};
    std::memcpy(&first, bytes + 12, sizeof(first));
    std::memcpy(&second, bytes + 12 + sizeof(first), sizeof(second));
    EXPECT_EQ(first.category, 1);
    EXPECT_EQ(first.sub_category, 512);
    EXPECT_EQ(first.detail, 8192);
    const dvr_log_record zero{};
    // The unknown entry is still counted and keeps its place in the page, so the count stays 2 and
    // later records do not move up.
    EXPECT_EQ(std::memcmp(&second, &zero, sizeof(zero)), 0) << "an unknown sub-type gives the zero record";
    // The caller owns the page that getLog returned.
    delete[] bytes;
    a.close();
}

// A zone with daylight saving: the day it begins has 23 hours, the day it ends 25.
class agent_record_maps : public agent_operations {
protected:
    static constexpr int zone = 13;
    // Turns a wall-clock time in the test's zone, with daylight saving applied, into seconds, so a
    // test can name 10:00 without knowing the day's offset.
    std::int32_t local(int y, int mo, int d, int h, int mi) {
        return zuXTime(y, mo, d, h, mi, 0, zone, 1).getTime();
    }
};

// A map has 96 slots of 15 minutes per channel, indexed as channel * 96 + slot. The slot must come
// from the wall clock: on a 23-hour day whose change came before 10:00, only 9 hours have passed
// by then, which would give slot 36, yet slot 40 is expected.
TEST_F(agent_record_maps, maps_from_logs_count_wall_clock_slots_on_every_kind_of_day) {
    sim::mpeg4_state s;
    s.timezone = zone;
    s.dst = 1;
    // Find this zone's change days in 2024 from the time class itself.
    zuXTime probe(0, zone, 1);
    std::int32_t begin_day = 0, end_day = 0;
    for (int d = 0; d < 366; ++d) {
        // Stepping from noon in fixed 86400-second strides is enough, because a one-hour shift
        // gives 11:00 or 13:00 and never leaves the calendar day. 2024 is a leap year, hence 366
        // steps.
        const std::int32_t noon = local(2024, 1, 1, 12, 0) + d * 86400;
        const auto pos = probe.getDstPos(noon);
        if (pos == zuXTime::DST_POS_BEGIN && begin_day == 0) {
            begin_day = noon;
        } else if (pos == zuXTime::DST_POS_END && end_day == 0) {
            end_day = noon;
        }
    }
    if (begin_day == 0 || end_day == 0) {
        GTEST_SKIP() << "zone " << zone << " keeps no daylight saving";
    }
    struct row {
        const char* name;
        std::int32_t day;
    } rows[] = {{"plain day", local(2024, 1, 10, 12, 0)}, {"DST begins", begin_day}, {"DST ends", end_day}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        _sDVR_DTIME d{};
        // Recovers the calendar date from the noon value, since the events below are built from
        // year, month and day.
        zuXTime(r.day, zone, 1).toTime(r.day, d, 0);
        // The state object is reused for each row, so events of the previous day have to go first.
        s.logs.clear();
        // Record events at 10:00 and 20:15 local on channel 3, and one on an impossible channel.
        for (auto [h, m, ch] : {std::tuple{10, 0, 3}, std::tuple{20, 15, 3}, std::tuple{11, 0, 17}}) {
            s.logs.push_back({local(d.year, d.month, d.day, h, m), 16, 0, 0, ch, "rec"});
        }
        // A full page of one second does not hold the reading up.
        for (int i = 0; i < 100; ++i) {
            s.logs.push_back({local(d.year, d.month, d.day, 15, 0), 16, 0, 0, 5, "rec"});
        }
        mpeg4.set_state(s);
        zuDVRAgent& a = connect(0);
        // The start passed is noon, yet the 10:00 event must be marked: the map covers the whole
        // local day that contains the start.
        const unsigned char* map = a.getRecordInfo(r.day, r.day + 86400);
        ASSERT_NE(map, nullptr);
        std::vector<int> marked;
        for (int i = 0; i < zuDVRAgent::RECORD_MAP_SIZE; ++i) {
            if (map[i]) {
                marked.push_back(i);
            }
        }
        // 10:00 is slot 10 * 4 = 40, 20:15 is 20 * 4 + 1 = 81 and 15:00 is 60. The hundred events
        // of one second collapse into a single mark, and the event on channel 17 leaves none.
        EXPECT_EQ(marked, (std::vector<int>{3 * 96 + 40, 3 * 96 + 81, 5 * 96 + 60}));
        a.close();
    }
}

TEST_F(agent_record_maps, maps_from_time_lines) {
    sim::mpeg4_state s;
    const std::int32_t day = zuXTime(2024, 3, 5, 0, 0, 0, 13, 0).getTime();
    // From 01:00 to 01:30 on channel 2. The end is exclusive: slots 4 and 5 are marked and slot 6
    // is not.
    s.recordings.push_back({2, day + 900 * 4, day + 900 * 6, 3});
    mpeg4.set_state(s);
    zuDVRAgent& a = connect(0);
    const unsigned char* map = a.getTimeline(day);
    ASSERT_NE(map, nullptr);
    for (int i = 0; i < zuDVRAgent::RECORD_MAP_SIZE; ++i) {
        ASSERT_EQ(map[i], (i == 2 * 96 + 4 || i == 2 * 96 + 5) ? 1 : 0) << i;
    }
    a.close();

    sim::recorder_state hs = h264.state();
    hs.channels = 4;
    hs.recordings.push_back({1, day + 900 * 10, day + 900 * 11, 2});
    h264.set_state(hs);
    zuDVRAgent& h = connect(1);
    EXPECT_EQ(h.getTimeline(day), nullptr) << "the fenrix time line is not asked of an H.264 recorder";
    map = h.getRecordInfo(day, day + 86400);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map[1 * 96 + 10], 1);
    // Together with the check above this proves that slot 10 of channel 1 is the only one marked,
    // although the recording ends exactly where slot 11 begins.
    EXPECT_EQ(std::count(map, map + zuDVRAgent::RECORD_MAP_SIZE, 1), 1);
    h.close();
}

TEST_F(agent_fixture, mpeg4_archive_download_reaches_fenrix_and_reports_each_channel) {
    test_support::temp_folder folder("agent_backup");
    zuDVRAgent& a = connect(0);
    EXPECT_EQ(a.stopSearchBackup(), FENRIX_ERR_NO_DATA) << "none runs";
    // Zero initialisation leaves video_on clear for the other channels, so only 1 and 3 are
    // requested. The array index is the channel number.
    _sZRV_SEARCHBACKUP request{};
    for (int ch : {1, 3}) {
        _sZRV_BACKUP_CHANNEL& c = request.channel[ch];
        a.time().toTime(1700000000, c.start, zuXTime::TIME_EXACT);
        a.time().toTime(1700003600, c.end, zuXTime::TIME_EXACT);
        c.video_on = 1;
        std::snprintf(c.folder, sizeof c.folder, "%s", folder.path().c_str());
        std::snprintf(c.file_name, sizeof c.file_name, "C%d.avi", ch);
    }
    ASSERT_EQ(a.startSearchBackup(&request), 0);
    for (int ch : {1, 3}) {
        // The download runs on after startSearchBackup returns, so the test waits for a message
        // per channel before it looks at the file. The message carries the channel in the high
        // word of lParam and the agent's handle in the low word.
        ASSERT_TRUE(window.wait_for(FENRIX_WM_DVR_NOTIFY));
        EXPECT_EQ(window.received.back().wParam, FENRIX_NOTIFY_BACKUP_DONE);
        EXPECT_EQ(HIWORD(static_cast<DWORD_PTR>(window.received.back().lParam)), ch);
        EXPECT_EQ(LOWORD(static_cast<DWORD_PTR>(window.received.back().lParam)), a.handle());
        EXPECT_FALSE(folder.contents("C" + std::to_string(ch) + ".avi").empty());
    }
    // A backup whose channels have all reported still counts as present until it is stopped, so
    // this returns 0 where the call before the start returned FENRIX_ERR_NO_DATA.
    EXPECT_EQ(a.stopSearchBackup(), 0);
}

} // namespace

// The rights rules against the H.264 recorder's own accounts, with nothing scripted over its answers:
// its administrator may do everything; a manager and a user what their group may do; a login
// without the live right is refused at connect (by a model that does not always let it in).
TEST_F(agent_fixture, the_rights_of_each_of_the_recorders_accounts) {
    sim::recorder_options options;
    options.accounts = {{"user", "1111", "USER"}, {"boss", "5678", "MANAGER"}, {"guest", "0000", "USER"}};
    // A recorder separate from the fixture's, so no scripted live status takes the place of its
    // own answers.
    sim::recorder rec(options);
    sim::recorder_state state = rec.state();
    state.swver = "NVR16299.1.0.3"; // product 162: the live right counts
    // Replaces the manager group's rights. Backup and PTZ are left out, and the boss row expects
    // exactly these two to be refused.
    state.manager_rights = *sim::parse_rights("live,search,setup");
    rec.set_state(state);
    ASSERT_TRUE(rec.start());
    const struct {
        const char* user;
        const char* password;
        bool live, search, backup, setup, ptz;
        int group;
    } rows[] = {
        {"admin", "1234", true, true, true, true, true, 1},
        {"boss", "5678", true, true, false, true, false, 2},
        {"user", "1111", true, false, false, false, false, 3},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.user);
        zuDVRAgent a;
        a.setIndex(2);
        _DVR_INFO entry = test_support::recorder_entry(u"", rec.http_port(), 1);
        entry.user_id = win::utf8_to_u16(r.user);
        entry.password = win::utf8_to_u16(r.password);
        a.setDvrInfo(entry);
        ASSERT_TRUE(a.connect(window.hwnd()));
        // connect only starts the login and its result says nothing about the outcome. The wait
        // must come before isConnected or the rights are read.
        a.waitConnect();
        ASSERT_TRUE(a.isConnected()) << a.getLastError();
        EXPECT_EQ(a.granted(agent_right::live), r.live);
        EXPECT_EQ(a.granted(agent_right::search), r.search);
        EXPECT_EQ(a.granted(agent_right::backup), r.backup);
        EXPECT_EQ(a.granted(agent_right::setup), r.setup);
        EXPECT_EQ(a.granted(agent_right::ptz), r.ptz);
        EXPECT_EQ(a.getAccountGroup(), r.group);
        a.close();
    }

    // The user group may not even watch now: its login is refused.
    state.user_rights = *sim::parse_rights("none");
    rec.set_state(state);
    zuDVRAgent guest;
    guest.setIndex(2);
    _DVR_INFO entry = test_support::recorder_entry(u"", rec.http_port(), 1);
    entry.user_id = u"guest";
    entry.password = u"0000";
    guest.setDvrInfo(entry);
    // Still true for a login that will be refused; the refusal shows only after the wait, as
    // isConnected being false.
    ASSERT_TRUE(guest.connect(window.hwnd()));
    guest.waitConnect();
    EXPECT_FALSE(guest.isConnected());
    guest.close();
    rec.stop();
}
