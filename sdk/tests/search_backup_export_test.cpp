#include "TIRVANLIB.h"
#include "avi_backup/avi_writer.h"
#include "device_table.h"
#include "dvrsession.h"
#include "sim_fixture.h"
#include "sim/media.h"
#include "sim/test_clip.h"
#include "test_support/dtime.h"
#include "test_support/pump.h"
#include "test_support/recorder_zones.h"
#include "test_support/temp_folder.h"
#include "test_support/small_file_system.h"

#include "test_support/backup_file.h"

#include "win/message.h"
#include "win/window.h"
#include "xtime/zuXTime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <map>
#include <ostream>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

const auto product = static_cast<ZRV_PRODUCT_CODE>(173);

struct notice {
    WPARAM wparam;
    LPARAM lparam;
    std::chrono::steady_clock::time_point at;
};
std::vector<notice> notices;
LRESULT backup_notify_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_DVR_NOTIFY) {
        notices.push_back({wp, lp, std::chrono::steady_clock::now()});
        return 0;
    }
    return DefWindowProc(hwnd, msg, wp, lp);
}

_sZRV_DTIME dtime(int hour) {
    return test_support::dtime<_sZRV_DTIME>(2021, 3, 9, hour);
}

_sZRV_FRAME_HEADER header(int channel, BYTE kind, std::size_t size) {
    _sZRV_FRAME_HEADER h{};
    h.channel = static_cast<BYTE>(channel);
    h.stream_type = 1;
    h.payload_size = static_cast<DWORD>(size);
    h.frame_kind = kind;
    h.resolution = 4;
    h.rate = 30;
    h.gmt_time = 1615280000;
    return h;
}

} // namespace

class SearchBackupExport : public sim_fixture {
protected:
    void SetUp() override {
        sim_fixture::SetUp();
        tirvan::settings s = tirvan::get_settings();
        s.rtsp_reply_timeout_ms = 1000;
        s.rtsp_connect_timeout_ms = 1000;
        tirvan::set_settings(s);
        NORVANE_TIRVAN::instance().reset();
        ASSERT_EQ(tirvan_initialize(), 0);
        ASSERT_FALSE(temp.path().empty());
        WNDCLASS wc{};
        wc.lpfnWndProc = backup_notify_proc;
        wc.lpszClassName = u"sdk_backup_notify";
        RegisterClass(&wc);
        window = CreateWindowEx(0, u"sdk_backup_notify", u"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr,
                                nullptr);
        ASSERT_NE(window, nullptr);
        notices.clear();
    }
    void TearDown() override {
        tirvan_uninitialize();
        DestroyWindow(window);
        sim_fixture::TearDown();
    }
    void select(int channel, const char* name, int from, int to, bool audio) {
        _sZRV_BACKUP_CHANNEL& e = request.channel[channel];
        e.video_on = 1;
        e.audio_on = audio ? 1 : 0;
        e.start = dtime(from);
        e.end = dtime(to);
        std::string f = dir.string();
        std::memcpy(e.folder, f.data(), f.size());
        std::memcpy(e.file_name, name, std::strlen(name));
    }
    // Hands a frame to the session's writer as the backup receive path does.
    int deliver(int id, int channel, BYTE kind, std::size_t size) {
        auto entry = NORVANE_TIRVAN::instance().FindDevice(id);
        if (!entry) {
            return -1;
        }
        std::vector<BYTE> payload(size, 0x5A);
        return entry->session->backupWriter().writeFrame(payload.data(), payload.size(), 173,
                                                         header(channel, kind, size));
    }

    test_support::temp_folder temp{"backup_export"};
    const fs::path dir = temp.fs_path();
    HWND window = nullptr;
    _sZRV_SEARCHBACKUP request{};
};

TEST_F(SearchBackupExport, RefusesMissingRequestsUnknownDevicesAndEmptySelections) {
    int id = tirvan_deviceConnect(window, "127.0.0.1", rec.http_port(), 1, "admin", "1234", product, 0);
    ASSERT_GE(id, 1000);
    EXPECT_EQ(tirvan_startSearchBackup(id, nullptr), -1);
    EXPECT_EQ(tirvan_startSearchBackup(4242, &request), -1);
    EXPECT_EQ(tirvan_startSearchBackup(id, &request), -1); // nothing selected
    request.channel[1].audio_on = 1;
    EXPECT_EQ(tirvan_startSearchBackup(id, &request), -1); // audio alone selects no channel
    EXPECT_EQ(tirvan_stopBackup(4242), 1);
    EXPECT_TRUE(rec.rtsp_requests().empty());
}

// The playback covers the channels with video on and the range of the last of them; frames the
// receive path hands on land in the files, and a stop closes and signs them.
TEST_F(SearchBackupExport, PlaysTheSelectionForwardsAndStopSignsTheFiles) {
    int id = tirvan_deviceConnect(window, "127.0.0.1", rec.http_port(), 1, "admin", "1234", product, 0);
    ASSERT_GE(id, 1000);
    select(0, "cam1.avi", 1, 2, true);
    select(2, "cam3.avi", 5, 7, false);
    request.channel[3].audio_on = 1;
    ASSERT_EQ(tirvan_startSearchBackup(id, &request), 0);

    auto reqs = rec.rtsp_requests();
    ASSERT_FALSE(reqs.empty());
    auto q = reqs.back().query;
    EXPECT_EQ(reqs.back().method, "PLAY");
    EXPECT_EQ(q["Pb_video_channel_mask"], "0x00000005");
    EXPECT_EQ(q["Pb_audio_channel_mask"], "0x00000009");
    EXPECT_EQ(q["Pb_direction"], "Forward");
    EXPECT_EQ(q["Pb_speed"], "1");
    auto entry = NORVANE_TIRVAN::instance().FindDevice(id);
    ASSERT_TRUE(entry);
    zuXTime t;
    t.setTimezone(entry->session->timezone(), entry->session->dst());
    EXPECT_EQ(q["Pb_start_time"], std::to_string(t.toTime(dtime(5), zuXTime::TIME_EXACT)));
    EXPECT_EQ(q["Pb_end_time"], std::to_string(t.toTime(dtime(7), zuXTime::TIME_EXACT)));

    EXPECT_EQ(deliver(id, 0, 1, 500), 0);
    EXPECT_EQ(deliver(id, 0, 0, 300), 0);
    EXPECT_EQ(deliver(id, 2, 0, 300), 1); // channel 3 never gets a key frame
    EXPECT_EQ(tirvan_stopBackup(id), 0);
    EXPECT_EQ(deliver(id, 0, 1, 500), 1); // after the stop nothing is taken

    auto f = backup_test::read_file((dir / "cam1.avi").string());
    ASSERT_EQ(f.size() % 512, 64u);
    EXPECT_TRUE(backup_test::player_check(f));
    // Stopped before the recorder's end: the file holds less than was asked for and says so.
    EXPECT_EQ(avi_backup::read_state((dir / "cam1.avi").c_str()), avi_backup::file_state::ended_early);
    EXPECT_FALSE(fs::exists(dir / "cam3.avi"));
    long code = 0;
    unsigned short version = 0;
    EXPECT_EQ(tirvan_getDvrVersion(id, &code, &version), 0); // still connected
    EXPECT_TRUE(notices.empty());                            // a stop reports nothing
}

TEST_F(SearchBackupExport, EndOfBackupPostsTheEndNoticeAndSigns) {
    int id = tirvan_deviceConnect(window, "127.0.0.1", rec.http_port(), 1, "admin", "1234", product, 0);
    ASSERT_GE(id, 1000);
    select(4, "end.avi", 1, 2, false);
    ASSERT_EQ(tirvan_startSearchBackup(id, &request), 0);
    ASSERT_EQ(deliver(id, 4, 1, 100), 0);
    auto entry = NORVANE_TIRVAN::instance().FindDevice(id);
    ASSERT_TRUE(entry);
    entry->session->backupWriter().backupEnded(window, id);
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        DispatchMessage(&msg);
    }
    // The simulated recorder's key frames are announced as they arrive; only the end counts here.
    std::erase_if(notices, [](const notice& n) { return n.wparam == WM_DVR_NOTIFY_BACKUP_KEYFRAME; });
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].wparam, WM_DVR_NOTIFY_BACKUP_END);
    EXPECT_EQ(notices[0].lparam, static_cast<LPARAM>(id));
    EXPECT_TRUE(backup_test::player_check(backup_test::read_file((dir / "end.avi").string())));
    EXPECT_EQ(tirvan_stopBackup(id), 0);
    // A stop after the recorder's end leaves the whole file whole.
    EXPECT_EQ(avi_backup::read_state((dir / "end.avi").c_str()), avi_backup::file_state::complete);
}

// A whole backup from a recorder west of GMT in summer time, through the session's own receive path:
// the file records the zone the recorder reported and each key frame's text shows the frame's local
// date and time there (the C library under the same zone says which).
TEST_F(SearchBackupExport, TheFileRecordsTheRecordersZoneAndLocalTime) {
    const sim::test_clip& clip = sim::h264_test_clip();
    ASSERT_FALSE(clip.frames.empty()) << "no H.264 encoder";
    const test_support::recorder_zone_case& z = test_support::recorder_zone_cases().at(4);
    const auto first = static_cast<std::uint32_t>(test_support::first_frame_gmt(z));
    sim::recorder_state st = rec.state();
    st.timezone = z.zone;
    st.dst = z.dst;
    rec.set_state(st);
    rec.set_media_script(sim::h264_playback_script(first));

    int id = tirvan_deviceConnect(window, "127.0.0.1", rec.http_port(), 1, "admin", "1234", product, 0);
    ASSERT_GE(id, 1000);
    _sZRV_BACKUP_CHANNEL& e = request.channel[0];
    e.video_on = 1;
    zuXTime t(static_cast<std::int32_t>(first), z.zone, z.dst);
    t.toTime(static_cast<std::int32_t>(first), e.start, zuXTime::TIME_EXACT);
    t.toTime(static_cast<std::int32_t>(first + 60), e.end, zuXTime::TIME_EXACT);
    std::snprintf(e.folder, sizeof e.folder, "%s", dir.string().c_str());
    std::snprintf(e.file_name, sizeof e.file_name, "west.avi");
    ASSERT_EQ(tirvan_startSearchBackup(id, &request), 0);
    ASSERT_TRUE(test_support::wait_pumping([] {
        return std::any_of(notices.begin(), notices.end(),
                           [](const notice& n) { return n.wparam == WM_DVR_NOTIFY_BACKUP_END; });
    }));
    EXPECT_EQ(tirvan_stopBackup(id), 0);

    const auto f = backup_test::read_file((dir / "west.avi").string());
    ASSERT_GT(f.size(), 2048u);
    EXPECT_TRUE(backup_test::player_check(f));
    EXPECT_EQ(test_support::zone_mismatch(f, z, "CH1, 704x480, "), "");
}

// A minute of two cameras of a recorder that recorded at a rate code, backed up through the library:
// every picture is kept, and each file's header spans its pictures' own times, so a player that goes by
// the header's rate (ffprobe's reading too) shows them at their pace: a slow stream is padded with
// empty samples for the time between its pictures, no more than that time takes, and the full rate is
// not padded at all. The recorder sends the minute sixty times faster than it recorded it, as a
// recorder may send a backup (the backup path takes any pace).
TEST_F(SearchBackupExport, EveryFilesHeaderSpansItsPicturesTimes) {
    constexpr int cameras = 2;
    // Each camera's pictures are encoded before the recorder plays them: a recorder sends at once.
    sim::encode_h264_clips(cameras);
    ASSERT_FALSE(sim::h264_test_clip(cameras - 1).frames.empty()) << "no H.264 encoder";
    constexpr std::uint32_t from = 1615280400;
    constexpr int seconds = 60; // the range ends with its last whole second: 61 seconds of pictures
    const struct {
        std::uint8_t code;
        int pictures_a_second; // what a recorder of the code sends
    } rows[] = {{1, 30}, {2, 15}, {30, 1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << "rate code " << int{row.code});
        sim::recorder_state st = rec.state();
        st.channels = cameras;
        st.recordings.clear();
        for (int ch = 0; ch < cameras; ++ch)
            st.recordings.push_back({ch, from - 60, from + 120, 1});
        st.record_rate_code = row.code;
        st.playback_pace = 60;
        rec.set_state(st);
        const int id =
            tirvan_deviceConnect(window, "127.0.0.1", rec.http_port(), 1, "admin", "1234", product, 0);
        ASSERT_GE(id, 1000);
        request = {};
        zuXTime t(static_cast<std::int32_t>(from), st.timezone, st.dst);
        for (int ch = 0; ch < cameras; ++ch) {
            _sZRV_BACKUP_CHANNEL& e = request.channel[ch];
            e.video_on = 1;
            t.toTime(static_cast<std::int32_t>(from), e.start, zuXTime::TIME_EXACT);
            t.toTime(static_cast<std::int32_t>(from + seconds), e.end, zuXTime::TIME_EXACT);
            std::snprintf(e.folder, sizeof e.folder, "%s", dir.string().c_str());
            std::snprintf(e.file_name, sizeof e.file_name, "code%d_cam%d.avi", row.code, ch + 1);
        }
        notices.clear();
        ASSERT_EQ(tirvan_startSearchBackup(id, &request), 0);
        ASSERT_TRUE(test_support::wait_pumping(
            [] {
                return std::any_of(notices.begin(), notices.end(),
                                   [](const notice& n) { return n.wparam == WM_DVR_NOTIFY_BACKUP_END; });
            },
            std::chrono::seconds(120)));
        EXPECT_EQ(tirvan_stopBackup(id), 0);
        EXPECT_EQ(tirvan_deviceDisconnect(id), 0);

        // At the full rate a picture needs no empty sample after it; at 15 a second one, at 1 twenty-nine.
        const std::uint32_t needed = static_cast<std::uint32_t>(30 / row.pictures_a_second - 1);
        for (int ch = 0; ch < cameras; ++ch) {
            const std::string path =
                (dir / ("code" + std::to_string(row.code) + "_cam" + std::to_string(ch + 1) + ".avi"))
                    .string();
            SCOPED_TRACE(path);
            const backup_test::video_timing timing = backup_test::timing_of(backup_test::read_file(path));
            ASSERT_GT(timing.pictures, 0u);
            EXPECT_EQ(timing.pictures, static_cast<std::uint32_t>((seconds + 1) * row.pictures_a_second))
                << "every picture of the range is kept";
            EXPECT_NEAR(timing.header_seconds(), timing.picture_seconds(), 1.0)
                << timing.header_frames << " samples in the header for " << timing.pictures << " pictures";
            EXPECT_LE(*std::max_element(timing.empty_after.begin(), timing.empty_after.end()), needed + 1);
            if (needed == 0) {
                EXPECT_EQ(timing.empty(), 0u) << "the full rate is not padded";
            }
            EXPECT_NEAR(backup_test::ffprobe_duration(path), timing.picture_seconds(), 1.0);
        }
    }
}

// --- Backups whose files cannot be saved whole ---------------------------------------------------------
// Each fault done for real: a read-only folder (a read-only mount, which keeps root out too), a folder that
// does not exist, the folder deleted while the files grow, and a disk that fills (a small tmpfs). The client
// hears of every chosen camera at once, with the system's reason, long before the range would have ended;
// no end notice calls the backup whole; and what reached the disk says the same.

namespace {

using clock_type = std::chrono::steady_clock;

std::vector<notice> of_kind(WPARAM kind) {
    std::vector<notice> out;
    for (const notice& n : notices)
        if ((n.wparam & 0xFFFF) == kind)
            out.push_back(n);
    return out;
}

enum class fault { read_only, missing, deleted, full };

struct fault_case {
    const char* name;
    fault what;
    int error; // the reason the client is given
};

void PrintTo(const fault_case& c, std::ostream* out) {
    *out << c.name;
}

constexpr int cameras = 2;
constexpr std::uint32_t from = 1615280400;
constexpr int range_seconds = 300;
// The recorder sends its recording ten times faster than it recorded it: the range would end after
// 30 s, a small disk fills within a few.
constexpr int pace = 10;
// "At once", on a loaded machine: far less than the range takes.
constexpr auto told_within = std::chrono::seconds(10);
constexpr char small_disk_variable[] = "DURVEL_SDK_BACKUP_SMALL_DISK";

class search_backup_fault : public SearchBackupExport, public testing::WithParamInterface<fault_case> {
protected:
    // The backup of both cameras into `folder`, its fault done as the case says; checked against the
    // notices and the disk.
    void back_up_into(const fs::path& folder, const fault_case& c);
};

void search_backup_fault::back_up_into(const fs::path& folder, const fault_case& c) {
    sim::encode_h264_clips(cameras);
    ASSERT_FALSE(sim::h264_test_clip(cameras - 1).frames.empty()) << "no H.264 encoder";
    sim::recorder_state st = rec.state();
    st.channels = cameras;
    st.recordings.clear();
    for (int ch = 0; ch < cameras; ++ch)
        st.recordings.push_back({ch, from - 60, from + range_seconds + 60, 1});
    st.record_rate_code = 1;
    st.playback_pace = pace;
    rec.set_state(st);

    const int id = tirvan_deviceConnect(window, "127.0.0.1", rec.http_port(), 1, "admin", "1234", product, 0);
    ASSERT_GE(id, 1000);
    _sZRV_SEARCHBACKUP request{};
    zuXTime t(static_cast<std::int32_t>(from), st.timezone, st.dst);
    for (int ch = 0; ch < cameras; ++ch) {
        _sZRV_BACKUP_CHANNEL& e = request.channel[ch];
        e.video_on = 1;
        t.toTime(static_cast<std::int32_t>(from), e.start, zuXTime::TIME_EXACT);
        t.toTime(static_cast<std::int32_t>(from + range_seconds), e.end, zuXTime::TIME_EXACT);
        std::snprintf(e.folder, sizeof e.folder, "%s", folder.c_str());
        std::snprintf(e.file_name, sizeof e.file_name, "cam%d.avi", ch + 1);
    }
    const auto file = [&](int ch) { return folder / ("cam" + std::to_string(ch + 1) + ".avi"); };

    ASSERT_EQ(tirvan_startSearchBackup(id, &request), 0);
    clock_type::time_point fault_at = clock_type::now();
    // The last moment each file was seen to grow: a full disk ends them there.
    std::map<int, std::uintmax_t> size;
    const auto failed_everywhere = [&] { return of_kind(WM_DVR_NOTIFY_BACKUP_FAILED).size() >= cameras; };
    if (c.what == fault::deleted) {
        // The folder goes once both files hold pictures.
        ASSERT_TRUE(test_support::wait_pumping([&] {
            std::error_code e;
            for (int ch = 0; ch < cameras; ++ch)
                if (fs::file_size(file(ch), e) < 16384 || e)
                    return false;
            return true;
        })) << "the files never grew";
        fs::remove_all(folder);
        fault_at = clock_type::now();
    }
    if (c.what == fault::full) {
        ASSERT_TRUE(test_support::wait_pumping(
            [&] {
                for (int ch = 0; ch < cameras; ++ch) {
                    std::error_code e;
                    const std::uintmax_t now = fs::file_size(file(ch), e);
                    if (!e && now != size[ch]) {
                        size[ch] = now;
                        fault_at = clock_type::now();
                    }
                }
                return failed_everywhere() || !of_kind(WM_DVR_NOTIFY_BACKUP_END).empty();
            },
            std::chrono::seconds(range_seconds / pace * 2)));
    }
    EXPECT_TRUE(test_support::wait_pumping(failed_everywhere, std::chrono::seconds(range_seconds / pace * 2)))
        << "the client was not told that the cameras are not saved";
    EXPECT_TRUE(of_kind(WM_DVR_NOTIFY_BACKUP_END).empty()) << "an end notice calls the backup whole";

    const std::vector<notice> failed = of_kind(WM_DVR_NOTIFY_BACKUP_FAILED);
    std::vector<int> told;
    for (const notice& n : failed) {
        const int ch = static_cast<int>((static_cast<std::uint64_t>(n.lparam) >> 16) & 0xFFFF);
        told.push_back(ch);
        SCOPED_TRACE("camera " + std::to_string(ch + 1));
        EXPECT_EQ(n.lparam & 0xFFFF, id & 0xFFFF);
        EXPECT_EQ(static_cast<int>((n.wparam >> 16) & 0xFFFF), c.error);
        const auto after = std::chrono::duration_cast<std::chrono::milliseconds>(n.at - fault_at);
        std::printf("[ told ] %s: camera %d, error %d, %lld ms after the fault\n", c.name, ch + 1,
                    static_cast<int>((n.wparam >> 16) & 0xFFFF), static_cast<long long>(after.count()));
        EXPECT_LT(after, told_within) << "told long after the fault";
    }
    std::sort(told.begin(), told.end());
    EXPECT_EQ(told, (std::vector<int>{0, 1})) << "each camera is told once";

    EXPECT_EQ(tirvan_stopBackup(id), 0);
    test_support::wait_pumping([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_TRUE(of_kind(WM_DVR_NOTIFY_BACKUP_END).empty()) << "an end notice calls the backup whole";
    EXPECT_EQ(of_kind(WM_DVR_NOTIFY_BACKUP_FAILED).size(), failed.size()) << "a camera was told twice";

    // What reached the disk.
    switch (c.what) {
        case fault::read_only:
            EXPECT_TRUE(fs::is_empty(folder)) << "a file was written into the read-only folder";
            break;
        case fault::missing:
        case fault::deleted:
            EXPECT_FALSE(fs::exists(folder)) << "the folder was made again";
            break;
        case fault::full:
            for (int ch = 0; ch < cameras; ++ch) {
                SCOPED_TRACE(file(ch).string());
                if (!fs::exists(file(ch)))
                    continue;
                // What it holds is whole and signed, and it says it ended early; or it is left unfinished
                // (no room even for its index), never called whole.
                const avi_backup::file_state state = avi_backup::read_state(file(ch).c_str());
                EXPECT_NE(state, avi_backup::file_state::complete);
                if (state == avi_backup::file_state::ended_early) {
                    EXPECT_TRUE(backup_test::player_check(backup_test::read_file(file(ch).string())));
                }
            }
            break;
    }
    EXPECT_EQ(tirvan_deviceDisconnect(id), 0);
}

TEST_P(search_backup_fault, EveryCameraIsToldAtOnceAndNothingIsCalledWhole) {
    const fault_case& c = GetParam();
    switch (c.what) {
        case fault::read_only:
        case fault::full:
            if (const auto why = test_support::test_on_small_disk(
                    small_disk_variable, 1 << 20,
                    [&](const test_support::small_disk_folders& f) { back_up_into(f.disk, c); },
                    c.what == fault::read_only))
                GTEST_SKIP() << *why;
            break;
        case fault::missing:
            back_up_into(temp.fs_path() / "never_made", c);
            break;
        case fault::deleted:
            fs::create_directory(temp.fs_path() / "deleted");
            back_up_into(temp.fs_path() / "deleted", c);
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, search_backup_fault,
                         testing::Values(fault_case{"read_only_folder", fault::read_only, EROFS},
                                         fault_case{"missing_folder", fault::missing, ENOENT},
                                         fault_case{"folder_deleted_mid_way", fault::deleted, ENOENT},
                                         fault_case{"full_disk", fault::full, ENOSPC}),
                         [](const testing::TestParamInfo<fault_case>& info) { return info.param.name; });

} // namespace
