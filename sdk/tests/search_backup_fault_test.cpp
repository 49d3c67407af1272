// A library client's search backups whose files cannot be saved whole, against the simulated recorder,
// each fault done for real: a read-only folder (a read-only mount, which keeps root out too), a folder
// that does not exist, the folder deleted while the files grow, and a disk that fills (a small tmpfs).
// The client hears of every chosen channel at once, with the system's reason, long before the range
// would have ended; no end notice calls the backup whole; and what reached the disk says the same.
#include "TIRVANLIB.h"
#include "avi_backup/avi_writer.h"
#include "device_table.h"
#include "sim_fixture.h"
#include "sim/test_clip.h"
#include "test_support/backup_file.h"
#include "test_support/pump.h"
#include "test_support/small_file_system.h"
#include "test_support/temp_folder.h"

#include "win/message.h"
#include "win/window.h"
#include "xtime/zuXTime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

const auto product = static_cast<ZRV_PRODUCT_CODE>(173);

struct notice {
    WPARAM wparam;
    LPARAM lparam;
    clock_type::time_point at;
};
std::vector<notice> notices;
LRESULT fault_notify_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_DVR_NOTIFY) {
        notices.push_back({wp, lp, clock_type::now()});
        return 0;
    }
    return DefWindowProc(hwnd, msg, wp, lp);
}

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

class search_backup_fault : public sim_fixture, public testing::WithParamInterface<fault_case> {
protected:
    void SetUp() override {
        sim_fixture::SetUp();
        NORVANE_TIRVAN::instance().reset();
        ASSERT_EQ(tirvan_initialize(), 0);
        WNDCLASS wc{};
        wc.lpfnWndProc = fault_notify_proc;
        wc.lpszClassName = u"sdk_backup_fault_notify";
        RegisterClass(&wc);
        window = CreateWindowEx(0, u"sdk_backup_fault_notify", u"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        notices.clear();
    }
    void TearDown() override {
        tirvan_uninitialize();
        DestroyWindow(window);
        sim_fixture::TearDown();
    }

    // The backup of both cameras into `folder`, its fault done as the case says; checked against the
    // notices and the disk.
    void back_up_into(const fs::path& folder, const fault_case& c);

    test_support::temp_folder temp{"backup_fault"};
    HWND window = nullptr;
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
