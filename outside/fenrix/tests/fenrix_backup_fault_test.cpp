// Backups under faults, each fault done for real: the simulated recorder (recorder-sim, a process of its
// own) killed in the middle of a search backup, and a disk that fills during one (a small file system
// the test mounts for a process of its own). What the backup got is kept: each file is whole and
// signed, and its header says it ended early, so the player and the viewer can tell it from a whole one.
#include "fenrix.h"
#include "sim/mpeg4_recorder.h"
#include "test_support/file_contents.h"
#include "test_support/backup_file.h"
#include "test_support/child_process.h"
#include "test_support/cut_writer.h"
#include "test_support/notify_window.h"
#include "test_support/recorder_process.h"
#include "test_support/small_file_system.h"
#include "test_support/temp_folder.h"
#include "test_support/wait.h"
#include "test_support/build_paths.h"
#include "avi_backup/avi_writer.h"
#include "xtime/zuXTime.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using test_support::read_file;

using test_support::notify_window;

// A search-backup request of `seconds` from `from` on the chosen channels, named CH%02d.avi.
std::vector<dvr_backup_entry> search_request(int mask, const std::string& folder, std::int64_t from,
                                             int seconds, int zone, int dst) {
    std::vector<dvr_backup_entry> r(16);
    zuXTime t(static_cast<std::int32_t>(from), zone, dst);
    for (int ch = 0; ch < 16; ++ch) {
        if (!(mask & (1 << ch)))
            continue;
        dvr_backup_item& item = r[ch].item;
        item.video = 1;
        std::snprintf(item.folder, sizeof item.folder, "%s", folder.c_str());
        std::snprintf(item.name, sizeof item.name, "CH%02d.avi", ch);
        t.toTime(static_cast<std::int32_t>(from), r[ch].start, 0);
        t.toTime(static_cast<std::int32_t>(from + seconds), r[ch].end, 0);
    }
    return r;
}

// A file a fault ended: whole (its index counts every chunk), signed by its writer, its header saying
// it ended early, with fewer seconds than asked for. Answers its summary.
avi_backup::file_summary expect_ended_early(const std::string& path, int asked_seconds) {
    const backup_test::bytes f = backup_test::read_file(path);
    EXPECT_GT(f.size(), 2048u) << path;
    if (f.size() <= 2048)
        return {};
    EXPECT_EQ(avi_backup::read_state(path.c_str()), avi_backup::file_state::ended_early) << path;
    EXPECT_TRUE(backup_test::player_check(f)) << "signed: its watermark says whether it changed since";
    std::size_t idx1 = 0;
    const auto chunks = backup_test::movi_chunks(f, idx1);
    EXPECT_EQ(backup_test::index_entries(f, idx1).size(), chunks.size());
    const avi_backup::file_summary s = avi_backup::summarize(path.c_str());
    EXPECT_GT(s.pictures, 0u);
    EXPECT_LT(s.seconds(), asked_seconds);
    return s;
}

TEST(fenrix_backup_faults, a_recorder_killed_mid_backup_leaves_a_whole_file_that_says_it_ended_early) {
    test_support::temp_folder dir("fenrix_killed");
    test_support::child_options output = test_support::environment_options({}, {}, dir / "sim.err");
    output.out_file = dir / "ports";
    test_support::child_process sim({RECORDER_SIM, "--recorded-hours", "1"}, output);
    int port = 0;
    ASSERT_TRUE(test_support::wait_until([&] {
        const std::string said = read_file(dir / "ports");
        const std::size_t at = said.find("mpeg4_port=");
        if (at != std::string::npos)
            port = std::atoi(said.c_str() + at + 11);
        return port > 0;
    })) << read_file(dir / "sim.err");
    notify_window window;
    const int handle = dvrOpen("127.0.0.1", static_cast<WORD>(port), "admin", "1234", window.hwnd(), 5000);
    ASSERT_GE(handle, 0);
    // Ten minutes of the last hour's recording on camera 1.
    const std::int64_t from = std::time(nullptr) - 40 * 60;
    auto request = search_request(0x1, dir.path(), from, 600, -1, -1);
    ASSERT_EQ(dvrStartSearchBackup(handle, request.data()), 0);
    const std::string file = dir / "CH00.avi";
    ASSERT_TRUE(test_support::wait_until([&] {
        std::error_code e;
        return std::filesystem::file_size(file, e) > 256 * 1024 && !e;
    })) << "the backup wrote nothing";
    ASSERT_EQ(::kill(sim.pid(), SIGKILL), 0);
    ASSERT_EQ(sim.wait_for_exit(std::chrono::seconds(20)), 128 + SIGKILL)
        << "the recorder is killed, not ended";
    // The backup's own notice; a notice that events wait (FENRIX_NOTIFY_WAITING) may come before it.
    const auto backup_notice = [&]() -> const MSG* {
        for (const MSG& m : window.received)
            if (m.message == FENRIX_WM_DVR_NOTIFY && m.wParam != FENRIX_NOTIFY_WAITING)
                return &m;
        return nullptr;
    };
    ASSERT_TRUE(window.pump_until([&] { return backup_notice() != nullptr; }));
    const MSG& told = *backup_notice();
    EXPECT_EQ(told.wParam, FENRIX_NOTIFY_BACKUP_FAILED);
    EXPECT_EQ(HIWORD(static_cast<DWORD_PTR>(told.lParam)), 0);
    const avi_backup::file_summary s = expect_ended_early(file, 600);
    std::printf("recorder killed: the file keeps %.1f s (%u pictures) of the 600 s asked for\n", s.seconds(),
                s.pictures);
    dvrStopSearchBackup(handle);
    dvrClose(handle);
}

// The recorder stops sending mid-backup (recorder-sim stopped with SIGSTOP: its connection stays open,
// nothing more comes) and the operator stops the backup: the file keeps what came, whole and signed,
// its header saying it ended early, as after a lost recorder; the stop itself posts nothing.
TEST(fenrix_backup_faults, a_backup_stopped_while_the_recorder_stalls_says_it_ended_early) {
    test_support::temp_folder dir("fenrix_stalled");
    test_support::recorder_process sim(RECORDER_SIM, {"--recorded-hours", "1"});
    const int port = sim.port("mpeg4_port");
    ASSERT_GT(port, 0);
    notify_window window;
    const int handle = dvrOpen("127.0.0.1", static_cast<WORD>(port), "admin", "1234", window.hwnd(), 5000);
    ASSERT_GE(handle, 0);
    // A minute of the last hour's recording on camera 1.
    const std::int64_t from = std::time(nullptr) - 40 * 60;
    auto request = search_request(0x1, dir.path(), from, 60, -1, -1);
    ASSERT_EQ(dvrStartSearchBackup(handle, request.data()), 0);
    const std::string file = dir / "CH00.avi";
    ASSERT_TRUE(test_support::wait_until([&] { return avi_backup::summarize(file.c_str()).pictures >= 20; }))
        << "the backup wrote nothing";
    ASSERT_TRUE(sim.pause());
    EXPECT_EQ(dvrStopSearchBackup(handle), 0);
    const avi_backup::file_summary s = expect_ended_early(file, 60);
    std::printf(
        "recorder stalled, backup stopped: the file keeps %.1f s (%u pictures) of the 60 s asked for\n",
        s.seconds(), s.pictures);
    window.drain(); // a notice of the stop would be queued by now: the worker is joined
    EXPECT_EQ(window.count(FENRIX_WM_DVR_NOTIFY), 0);
    EXPECT_TRUE(sim.resume());
    dvrClose(handle);
}

// A backup's end cut off at every step of its file's completion, for real: the process killed just
// before each change it makes to the file (the pictures still to come, index, padding, header, signed
// trailer, syncs), one run per step, for an end the recorder sent and for a stop. The file is then
// either whole and signed, or still marked as being written; never marked whole without its signature,
// which the player calls changed after it was written. The recorder runs in the killed process too: it
// holds the range's end back until the step's count has begun.
TEST(fenrix_backup_faults, an_end_cut_at_any_step_leaves_no_file_the_player_calls_changed) {
    test_support::temp_folder dir("fenrix_cut");
    const std::string file = dir / "CH00.avi";
    ASSERT_FALSE(sim::mpeg4_test_clip(0).frames.empty()) << "encoded once, here: every killed process has it";
    for (const bool stopped : {false, true}) {
        for (std::size_t step = 1;; ++step) {
            SCOPED_TRACE(std::string(stopped ? "stopped" : "ended by the recorder") +
                         ", killed before change " + std::to_string(step));
            std::filesystem::remove(file);
            const test_support::cut_writer cut =
                test_support::cut_before_change(step, [&](const std::function<void()>& begin) {
                    sim::mpeg4_options o;
                    o.frame_interval_ms = 2;
                    o.channels = 1; // the pictures of camera 1 alone, encoded before the process was made
                    sim::mpeg4_recorder rec(o);
                    const std::int64_t from = std::time(nullptr) - 3600;
                    sim::mpeg4_state st = rec.state();
                    st.recordings = {{0, from - 60, from + 60, 1}};
                    rec.set_state(st);
                    // The begin marker and a second of pictures (ten), then the recorder
                    // goes silent before the range's end.
                    constexpr int before_the_end = 11;
                    rec.set_stream_fault(sim::stream_fault::stall, before_the_end);
                    if (!rec.start())
                        return;
                    const int handle = dvrOpen("127.0.0.1", rec.port(), "admin", "1234", nullptr, 5000);
                    auto request = search_request(0x1, dir.path(), from, 0, st.timezone, st.dst);
                    if (handle < 0 || dvrStartSearchBackup(handle, request.data()) != 0)
                        return;
                    // Each look at the file is many system calls the tracer stops at: the recorder's count
                    // first (of its sends: the first carries the begin marker with the first picture).
                    if (!test_support::wait_until([&] { return rec.frames_sent() >= before_the_end - 1; }) ||
                        !test_support::wait_until(
                            [&] { return avi_backup::summarize(file.c_str()).pictures >= 10; }))
                        return;
                    begin();
                    if (stopped) {
                        dvrStopSearchBackup(handle);
                    } else {
                        rec.set_stream_fault(sim::stream_fault::none);
                        test_support::wait_until([&] {
                            return avi_backup::read_state(file.c_str()) != avi_backup::file_state::writing;
                        });
                    }
                    dvrClose(handle);
                });
            ASSERT_EQ(cut.failure, "");
            const avi_backup::file_state state = avi_backup::read_state(file.c_str());
            if (state != avi_backup::file_state::writing && state != avi_backup::file_state::not_backup) {
                EXPECT_TRUE(backup_test::player_check(backup_test::read_file(file)))
                    << "marked " << static_cast<int>(state) << " but not signed";
            }
            if (!cut.cut) {
                EXPECT_EQ(state,
                          stopped ? avi_backup::file_state::ended_early : avi_backup::file_state::complete);
                EXPECT_EQ(avi_backup::summarize(file.c_str()).pictures, 10u);
                std::printf("%s: its file's completion makes %zu changes, each cut in turn\n",
                            stopped ? "a stop" : "the recorder's end", step - 1);
                break;
            }
            ASSERT_LT(step, 500u) << "the end never finished";
        }
    }
}

constexpr char full_disk_variable[] = "DURVEL_BACKUP_FULL_DISK";

// In the child on the small disk: a search backup of two channels until the disk is full. The
// channels are written one after the other, so the disk fills in the first one's file: both are
// told failed, the second is never begun, and what was written is copied out.
void back_up_until_the_disk_is_full(const std::string& disk, const std::string& out) {
    sim::mpeg4_options o;
    o.frame_interval_ms = 2;
    sim::mpeg4_recorder rec(o);
    ASSERT_TRUE(rec.start());
    const std::int64_t from = std::time(nullptr) - 3600;
    sim::mpeg4_state st = rec.state();
    st.recordings = {{0, from - 60, from + 3600, 1}, {1, from - 60, from + 3600, 1}};
    rec.set_state(st);
    notify_window window;
    const int handle = dvrOpen("127.0.0.1", rec.port(), "admin", "1234", window.hwnd(), 5000);
    ASSERT_GE(handle, 0);
    auto request = search_request(0x3, disk, from, 3000, st.timezone, st.dst);
    ASSERT_EQ(dvrStartSearchBackup(handle, request.data()), 0);
    bool failed[2] = {};
    ASSERT_TRUE(window.pump_until(
        [&] {
            for (const MSG& m : window.received)
                if (m.message == FENRIX_WM_DVR_NOTIFY && m.wParam == FENRIX_NOTIFY_BACKUP_FAILED &&
                    HIWORD(static_cast<DWORD_PTR>(m.lParam)) < 2)
                    failed[HIWORD(static_cast<DWORD_PTR>(m.lParam))] = true;
            return failed[0] && failed[1];
        },
        std::chrono::minutes(2)))
        << "both channels are told their backup failed";
    EXPECT_EQ(dvrStopSearchBackup(handle), 0);
    dvrClose(handle);
    for (const char* name : {"CH00.avi", "CH01.avi"})
        if (std::filesystem::exists(disk + "/" + name))
            std::filesystem::copy_file(disk + "/" + name, out + "/" + name);
}

TEST(fenrix_backup_faults, a_full_disk_ends_the_backup_with_whole_files) {
    if (const auto run = test_support::small_disk_run(full_disk_variable)) {
        back_up_until_the_disk_is_full(run->disk, run->out);
        return;
    }
    test_support::temp_folder dir("fenrix_full");
    const std::string out = dir / "out";
    std::string why;
    const auto status = test_support::rerun_on_small_disk(
        full_disk_variable, "fenrix_backup_faults.a_full_disk_*", dir.path(), 2 << 20, &why);
    if (!status)
        GTEST_SKIP() << why;
    ASSERT_EQ(*status, 0) << "the backup on the small disk failed its checks";
    const avi_backup::file_summary s = expect_ended_early(out + "/CH00.avi", 3000);
    std::printf("full disk: CH00.avi keeps %.1f s (%u pictures)\n", s.seconds(), s.pictures);
    EXPECT_FALSE(std::filesystem::exists(out + "/CH01.avi")) << "the backup ended at the full disk";
}

} // namespace
