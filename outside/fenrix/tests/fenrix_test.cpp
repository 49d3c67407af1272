/*
 * Drives the recorder SDK's C interface against a simulated recorder on the loopback address and
 * checks both ends: what a call returns and what the recorder received or holds. The fixture
 * starts a recorder for each test, open() logs in and keeps the handle, and TearDown closes it.
 * Tests that need particular recorder data set the state before they open, and pushed notes and
 * events are read back only after the window has got its message. The fenrix_library tests at the
 * end need no connection.
 */
#include "fenrix.h"
#include "test_support/notify_window.h"
#include "sim/mpeg4_recorder.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using test_support::notify_window;

// TearDown runs before the members are destroyed, so the connection is closed while the recorder
// and the window it was opened with still exist.
class fenrix_open : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(rec.start()); }
    void TearDown() override {
        // A failed open leaves -1 here, which must not be closed.
        if (handle >= 0) {
            dvrClose(handle);
        }
    }
    // Overwrites handle on each call, so TearDown closes only the latest one. A test that wants a
    // second connection calls dvrOpen itself and closes the result.
    int open(const char* user = "admin", const char* password = "1234") {
        handle = dvrOpen("127.0.0.1", rec.port(), user, password, window.hwnd(), 3000);
        return handle;
    }
    sim::mpeg4_recorder rec;
    notify_window window;
    int handle = -1;
};

TEST_F(fenrix_open, login_answers_give_their_codes) {
    struct row {
        const char* name;
        int pushed; // 0: the recorder checks the account itself
        const char* user;
        const char* password;
        int expected;
    } rows[] = {
        {"time-out reported", 1002, "admin", "1234", 1002},
        {"busy", 1003, "admin", "1234", 1003},
        {"full", 1007, "admin", "1234", 1007},
        {"refused", 1006, "admin", "1234", 1006},
        {"unknown user", 0, "nobody", "1234", 1004},
        {"wrong password", 0, "admin", "4321", 1005},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        if (r.pushed != 0) {
            rec.push_login_result(r.pushed);
        }
        EXPECT_EQ(open(r.user, r.password), -1);
        // A failed open yields no handle to ask about, so its error is read under -1.
        EXPECT_EQ(dvrGetLastError(-1), r.expected);
    }
    // The defaults log in after six failures, which shows that a pushed result does not stick to
    // later logins.
    EXPECT_GE(open(), 0x6000);
}

TEST_F(fenrix_open, unreachable_and_unknown_hosts) {
    // Starting and stopping a second recorder yields a port number that was valid a moment ago,
    // while rec keeps running for the password check below.
    sim::mpeg4_recorder gone;
    ASSERT_TRUE(gone.start());
    const unsigned short port = gone.port();
    gone.stop(); // nothing listens on the port any more
    EXPECT_EQ(dvrOpen("127.0.0.1", port, "admin", "1234", window.hwnd(), 1000), -1);
    EXPECT_EQ(dvrGetLastError(-1), FENRIX_ERR_UNREACHABLE);
    // The .invalid top-level domain is reserved and never resolves, so the failure comes from name
    // lookup and not from the connection.
    EXPECT_EQ(dvrOpen("no-such-host.invalid", port, "admin", "1234", window.hwnd(), 1000), -1);
    EXPECT_EQ(dvrGetLastError(-1), FENRIX_ERR_NOT_RESOLVED);
    // 32 characters leave no room for the terminator in the 32-byte password field. Sent anyway,
    // the text would be cut to 31 bytes and become a different password.
    const std::string long_password(32, 'p');
    EXPECT_EQ(dvrOpen("127.0.0.1", rec.port(), "admin", long_password.c_str(), window.hwnd(), 1000), -1);
    EXPECT_EQ(rec.logins(), 0) << "a password over 31 bytes never leaves the SDK";
}

TEST_F(fenrix_open, handles_lie_above_the_h264_ids_within_the_low_word) {
    ASSERT_GE(open(), 0);
    EXPECT_GE(handle, 0x6000);
    EXPECT_LE(handle, 0xFFFF);
    // Opened directly so that handle still names the first connection, which TearDown closes.
    int second = dvrOpen("127.0.0.1", rec.port(), "admin", "1234", window.hwnd(), 3000);
    EXPECT_NE(second, handle);
    EXPECT_EQ(dvrClose(second), 0);
    EXPECT_EQ(dvrClose(second), FENRIX_ERR_FAILED) << "a closed handle is dead";
}

TEST_F(fenrix_open, queries_answer_from_the_recorder_state) {
    sim::mpeg4_state s;
    s.timezone = 20;
    s.dst = 1;
    s.clock = 1700000000;
    s.account_group = 2;
    s.alarm_bits = 0x5;
    s.novideo[3] = 1;
    s.camera_titles[1] = "Gate";
    s.covert[1] = 1;
    s.time_format = 1;
    s.date_format = 2;
    s.firmware = "VKB16.1.2.0.1.1.0";
    // Set before open() because the login reply already carries the model and the version word.
    rec.set_state(s);
    ASSERT_GE(open(), 0);

    int model = 0, version = 0;
    EXPECT_EQ(dvrGetDvrVersion(handle, &model, &version), 0);
    // The test sets no model, so 5 is the simulated recorder's default; the model table gives it
    // 16 channels.
    EXPECT_EQ(model, 5);
    EXPECT_EQ(version, 0x0102);
    EXPECT_EQ(dvrToChannel(model), 16);
    _sDVR_TIMEZONE tz{};
    EXPECT_EQ(dvrGetTimezone(handle, &tz), 0);
    EXPECT_EQ(tz.timezone, 20);
    EXPECT_EQ(tz.dst, 1);
    std::int32_t now = 0;
    EXPECT_EQ(dvrGetCurrentTime(handle, &now), 0);
    EXPECT_EQ(now, 1700000000);
    int group = 0;
    EXPECT_EQ(dvrGetAccountGroup(handle, &group), 0);
    EXPECT_EQ(group, 2);
    int bits = 0;
    EXPECT_EQ(dvrGetAlarmStatus(handle, &bits), 0);
    EXPECT_EQ(bits, 5);
    EXPECT_EQ(dvrSetAlarmStatus(handle, 0x9), 0);
    // Read straight from the recorder, so the command must have been carried out by the time
    // dvrSetAlarmStatus returned.
    EXPECT_EQ(rec.state().alarm_bits, 0x9);
    unsigned char novideo[16] = {};
    EXPECT_EQ(dvrGetCameraNoVideoStatus(handle, novideo), 0);
    EXPECT_EQ(novideo[3], 1);
    dvr_hdd_size hdd{};
    EXPECT_EQ(dvrGetHddSize(handle, &hdd), 0);
    EXPECT_EQ(hdd.total_mb, s.hdd_total_mb);
    dvr_datetime_format format{};
    EXPECT_EQ(dvrGetDateTimeFormat(handle, &format), 0);
    EXPECT_EQ(format.date_format, 2);

    void* block = nullptr;
    // The SDK hands out the block and the caller gives it back with dvrFreeMemory, after the last
    // read through cams.
    ASSERT_EQ(dvrGetCameraInfo(handle, &block), 0);
    auto* cams = static_cast<dvr_camera_info*>(block);
    EXPECT_EQ(cams->magic, FENRIX_CAMERA_INFO_MAGIC);
    EXPECT_EQ(cams->size, 236);
    EXPECT_STREQ(cams->camera[1].title, "Gate");
    EXPECT_EQ(cams->camera[1].covert, 1);
    dvrFreeMemory(block);

    char firmware[256] = {};
    ASSERT_EQ(dvrGetFWVersion(handle, firmware), 0);
    EXPECT_STREQ(firmware, "VKB16.1.2.0.1.1.0");
    char field[512] = {};
    // Fields are split at the dots and counted from 0: VKB16 is field 0, so field 4 is "1" and
    // field 6, the last, is "0". Field 9 does not exist and is an error.
    EXPECT_EQ(dvrParsingFWVersion(firmware, field, 6), 0);
    EXPECT_STREQ(field, "0");
    EXPECT_EQ(dvrParsingFWVersion(firmware, field, 4), 0);
    EXPECT_STREQ(field, "1");
    EXPECT_NE(dvrParsingFWVersion(firmware, field, 9), 0);
}

TEST_F(fenrix_open, commands_reach_the_recorder) {
    ASSERT_GE(open(), 0);
    EXPECT_EQ(dvrControlPTZ(handle, 2, 7, 3, 0), 0);
    EXPECT_EQ(dvrUpgradeDVR(handle), 0);
    EXPECT_EQ(dvrRebootDVR(handle), 0);
    EXPECT_EQ(dvrMuteAudio(handle, 1), 0);
    EXPECT_EQ(dvrDoSendAudio(handle, 1), 0);
    const unsigned char voice[] = {0xFF, 0x7F, 0x00, 0x80};
    EXPECT_EQ(dvrSendAudio(handle, voice, sizeof(voice), 1000), 0);
    // Built with an explicit size because the third byte is zero and would end a C string early.
    EXPECT_EQ(rec.talk_bytes(), std::string(reinterpret_cast<const char*>(voice), sizeof(voice)));

    auto calls = rec.calls();
    std::vector<int> commands;
    for (const auto& c : calls) {
        commands.push_back(c.command);
    }
    // Command numbers in the order of the calls above: PTZ, upgrade, reboot, mute, talk, audio.
    const std::vector<int> expected = {16, 20, 21, 23, 24, 22};
    // Must hold before the next lines step back six entries from the end. Only that tail is
    // compared, so commands recorded earlier do not matter.
    ASSERT_GE(commands.size(), expected.size());
    EXPECT_EQ(std::vector<int>(commands.end() - static_cast<long>(expected.size()), commands.end()),
              expected);
    const auto& ptz = calls[calls.size() - expected.size()];
    EXPECT_EQ(ptz.args, (std::vector<std::int32_t>{2, 7, 3, 0}));
}

TEST_F(fenrix_open, setup_records_round_trip_for_every_family) {
    ASSERT_GE(open(), 0);
    // A null get or set marks a family that the lambdas below call by name because its function
    // takes an extra argument, or, for ORB4, one that has no setter.
    struct row {
        const char* name;
        int family;
        std::size_t size;
        int (*get)(int, void*, const char*);
        int (*set)(int, void*, const char*);
    };
    const row rows[] = {
        {"ORB4", 0, FENRIX_SETUP_ORB4, dvrGetSetupORB4, nullptr},
        {"ZEL4", 1, FENRIX_SETUP_ZEL4, dvrGetSetupZEL4, dvrSetSetupZEL4},
        {"VKB8", 2, FENRIX_SETUP_VKB8, dvrGetSetupVKB8, dvrSetSetupVKB8},
        {"VKB16", 3, FENRIX_SETUP_VKB16, dvrGetSetupVKB16, dvrSetSetupVKB16},
        {"VKA16", 4, FENRIX_SETUP_VKA16, nullptr, nullptr},
        {"VKD", 5, FENRIX_SETUP_VKD, dvrGetSetupVKD, dvrSetSetupVKD},
        {"QX", 6, FENRIX_SETUP_QX, nullptr, nullptr},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        std::vector<unsigned char> record(r.size + 16, 0xEE); // guard bytes behind the record
        auto get = [&](const char* password) {
            if (r.family == 4) {
                return dvrGetSetupVKA16Ex(handle, 0, record.data(), password);
            }
            if (r.family == 6) {
                return dvrGetSetupQX(handle, 0, record.data(), password);
            }
            return r.get(handle, record.data(), password);
        };
        // Not to be called for family 0, whose set pointer is null; the loop moves on to the next
        // row before it gets there.
        auto set = [&] {
            if (r.family == 4) {
                return dvrSetSetupVKA16Ex(handle, 0, record.data(), "1234");
            }
            if (r.family == 6) {
                return dvrSetSetupQX(handle, 0, record.data(), "1234");
            }
            return r.set(handle, record.data(), "1234");
        };
        EXPECT_EQ(get("wrong"), FENRIX_ERR_REFUSED);
        ASSERT_EQ(get("1234"), 0);
        EXPECT_EQ(std::string(record.begin(), record.begin() + static_cast<long>(r.size)),
                  rec.setup_record(r.family));
        EXPECT_EQ(record[r.size], 0xEE) << "nothing written past the record";
        if (r.family == 0) {
            continue; // the 4-channel ORB record is only read
        }
        // XOR with a non-zero value changes every byte it touches, so the new record is sure to
        // differ from the stored one. For the 12312 bytes of ZEL4 this alters 127 bytes, at 0, 97
        // and so on up to 12222.
        for (std::size_t i = 0; i < r.size; i += 97) {
            record[i] = static_cast<unsigned char>(record[i] ^ 0xA5);
        }
        ASSERT_EQ(set(), 0);
        EXPECT_EQ(rec.setup_record(r.family),
                  std::string(record.begin(), record.begin() + static_cast<long>(r.size)));
        std::vector<unsigned char> again = record;
        // Cleared so that the second read has to fill the record again; leftover bytes would
        // otherwise pass the comparison.
        std::fill(record.begin(), record.end(), 0);
        ASSERT_EQ(get("1234"), 0);
        // Compares r.size bytes only, since the guard bytes are now 0 in record but still 0xEE in
        // again.
        EXPECT_TRUE(std::equal(again.begin(), again.begin() + static_cast<long>(r.size), record.begin()));
    }
    EXPECT_EQ(dvrReleaseSetup(handle), 0);
}

TEST_F(fenrix_open, notifications_reach_the_window_with_the_handle_in_the_low_word) {
    ASSERT_GE(open(), 0);
    rec.push_notify(FENRIX_NOTE_TIMEZONE, 7, 1);
    ASSERT_TRUE(window.wait_for(FENRIX_WM_DVR_NOTIFY));
    // Refers to an element the window holds, so it is checked before the next wait brings in more
    // messages.
    const MSG& m = window.received.back();
    EXPECT_EQ(m.wParam, FENRIX_NOTIFY_WAITING);
    // The handle fits because handles do not exceed 0xFFFF.
    EXPECT_EQ(LOWORD(static_cast<DWORD_PTR>(m.lParam)), handle);
    int count = 0;
    // Counting leaves the note in the queue; dvrGetNotify takes it out, which is why the second
    // call further down fails.
    ASSERT_EQ(dvrGetNotifyCount(handle, &count), 0);
    EXPECT_EQ(count, 1);
    dvr_notify note{};
    ASSERT_EQ(dvrGetNotify(handle, &note), 0);
    EXPECT_EQ(note.code, FENRIX_NOTE_TIMEZONE);
    EXPECT_EQ(note.value1, 7);
    EXPECT_EQ(note.value2, 1);
    EXPECT_NE(dvrGetNotify(handle, &note), 0) << "the queue is empty";

    // An event shows up twice: as a note that events are waiting, and as a record in a queue of
    // its own, read with dvrGetEvent.
    sim::mpeg4_log event;
    event.gmt = 1700000000;
    event.category = 4;
    event.sub_category = 4;
    event.value = 2;
    event.text = "Alarm 3";
    rec.push_event(event);
    ASSERT_TRUE(window.wait_for(FENRIX_WM_DVR_NOTIFY));
    ASSERT_EQ(dvrGetNotify(handle, &note), 0);
    EXPECT_EQ(note.code, FENRIX_NOTE_EVENTS);
    ASSERT_EQ(dvrGetEventCount(handle, &count), 0);
    EXPECT_EQ(count, 1);
    dvr_log_record e{};
    ASSERT_EQ(dvrGetEvent(handle, &e), 0);
    EXPECT_EQ(e.category, 4);
    EXPECT_EQ(e.value, 2);
    EXPECT_EQ(e.detail3, 5) << "events carry the model code";
    EXPECT_STREQ(e.text, "Alarm 3");
}

TEST_F(fenrix_open, logs_and_time_line_come_in_pages_and_slots) {
    sim::mpeg4_state s;
    s.timezone = 13;
    s.dst = 0;
    const std::int32_t day = zuXTime(2024, 3, 5, 0, 0, 0, 13, 0).getTime();
    // One entry a minute from 00:00 to 02:29. Odd minutes get category 16 and even ones category
    // 1, 75 of each.
    for (int i = 0; i < 150; ++i) {
        s.logs.push_back({day + i * 60, static_cast<std::uint16_t>(i % 2 ? 16 : 1), 0, 0, i % 4, "entry"});
    }
    // Channel 2 from 01:00 to 01:30. With 900-second slots that covers slots 4 and 5; the end
    // falls on the start of slot 6, which stays empty.
    s.recordings.push_back({2, day + 900 * 4, day + 900 * 6, 3});
    rec.set_state(s);
    ASSERT_GE(open(), 0);

    _sDVR_DTIME from{}, to{};
    zuXTime t(day, 13, 0);
    t.toTime(day, from, 0);
    // 86399 seconds after midnight is 23:59:59, the last second of the same day.
    t.toTime(day + 86399, to, 0);
    void* page = nullptr;
    ASSERT_EQ(dvrGetLog(handle, &from, &to, 16, 1, &page, 100), 0);
    auto* p = static_cast<dvr_log_page*>(page);
    EXPECT_EQ(p->count, 75) << "only record events";
    // With even minutes filtered out, the oldest entries left are those of minutes 1 and 3.
    EXPECT_EQ(p->record[0].category, 16);
    EXPECT_EQ(p->record[0].time.minute, 1);
    EXPECT_EQ(p->record[1].time.minute, 3) << "oldest first";
    dvrFreeMemory(page);
    // More than 75 records can only come back if both categories pass the filter. The newest is
    // entry 149, at 02:29, hence hour 2 below.
    ASSERT_EQ(dvrGetLog(handle, &from, &to, 0xFFFF, 0, &page, 100), 0);
    p = static_cast<dvr_log_page*>(page);
    EXPECT_EQ(p->count, 100) << "a page holds at most the asked count";
    EXPECT_EQ(p->record[0].time.hour, 2) << "newest first";
    dvrFreeMemory(page);

    void* block = nullptr;
    // 96 slots of 900 seconds make up one day.
    ASSERT_EQ(dvrGetTimeline(handle, &from, 0xFFFF, 900, 96, &block), 0);
    auto* line = static_cast<dvr_timeline*>(block);
    // Has to be fatal, since the loops index up to entry 1535.
    ASSERT_EQ(line->count, 16 * 96);
    for (int c = 0; c < 16; ++c) {
        for (int slot = 0; slot < 96; ++slot) {
            // Entries lie channel by channel, so channel 2, slot 4 is entry 196.
            const auto& e = line->entry[c * 96 + slot];
            const bool recorded = c == 2 && (slot == 4 || slot == 5);
            ASSERT_EQ(e.record_type != 0, recorded) << "channel " << c << " slot " << slot;
        }
    }
    dvrFreeMemory(block);
}

TEST(fenrix_library, exports_the_time_class) {
    // RTLD_NOLOAD succeeds only for a library that is already loaded, so no other copy can be
    // picked up from the search path.
    void* lib = dlopen("libfenrix.so", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(lib, nullptr) << "the test links the library";
    // The mangled names encode the parameter types, so changing a signature of zuXTime breaks
    // these lookups even if the method name stays.
    EXPECT_NE(dlsym(lib, "_ZN7zuXTime11setTimezoneEii"), nullptr);
    EXPECT_NE(dlsym(lib, "_ZN7zuXTime6toTimeEiR11_sDVR_DTIMEi"), nullptr);
    EXPECT_NE(dlsym(lib, "dvrOpen"), nullptr);
    dlclose(lib);
}

TEST(fenrix_library, interlace_weaves_the_fields) {
    const int w = 4, h = 4;
    // A planar 4:2:0 picture: 16 luma bytes and 8 chroma bytes. Each luma row is filled with its
    // own row number so that its new place can be told.
    std::vector<unsigned char> src(w * h * 3 / 2), dst(src.size(), 0);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            src[static_cast<std::size_t>(y * w + x)] = static_cast<unsigned char>(y);
        }
    }
    ASSERT_EQ(dvrInterlace(0, src.data(), w, h, dst.data()), 0);
    // Top field rows 0, 1 become lines 0, 2; bottom field rows 2, 3 become lines 1, 3.
    const unsigned char expected_lines[] = {0, 2, 1, 3};
    for (int y = 0; y < h; ++y) {
        EXPECT_EQ(dst[static_cast<std::size_t>(y * w)], expected_lines[y]) << "line " << y;
    }
    // An odd height cannot be split into two equal fields and is refused.
    EXPECT_NE(dvrInterlace(0, src.data(), w, 3, dst.data()), 0);
}

TEST(fenrix_library, model_tables) {
    struct row {
        int model, channels, kind;
    } rows[] = {{3, 4, 3},   {4, 4, 2},   {7, 8, 4},   {5, 16, 4},   {10, 16, 5},  {11, 8, 5},
                {23, 16, 6}, {122, 8, 7}, {123, 8, 7}, {132, 16, 8}, {133, 16, 8}, {99, 0, 0}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.model);
        EXPECT_EQ(dvrToChannel(r.model), r.channels);
        EXPECT_EQ(dvrToModel(r.model), r.kind);
        // Model 99 is unknown and has kind 0, yet comparing it with kind 0 must still answer 0.
        EXPECT_EQ(dvrCompareModel(r.model, r.kind), r.kind != 0 ? 1 : 0);
    }
}

} // namespace
