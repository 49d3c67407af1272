// The player against files faults left, each made for real: a writer killed while saving (the file
// left unfinished), a file a fault ended early, a FIFO, a file of holes; and the player itself ended
// by a signal in the middle of its open flow. It never waits for ever, says what is wrong in plain
// words, completes a file its writer never finished and tells it from a whole one, and answers --help
// on any machine.
#include "ostrel_rig.h"

#include "avi_backup/channel_file.h"
#include "backup_gen/backup_gen.h"
#include "ostrel/avi_backup_reader.h"
#include "test_support/file_contents.h"
#include "test_support/killed_writer.h"
#include "test_support/backup_file.h"
#include "test_support/child_process.h"
#include "test_support/temp_folder.h"
#include "test_support/wait.h"
#include "test_support/build_paths.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using test_support::read_file;

// Ostrel as the tests start it: offscreen, answering its boxes on standard error, ended after `limit`.
int run_ostrel(const std::vector<std::string>& args, const std::string& err, std::string* out = nullptr,
               std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    std::vector<std::string> argv = {OSTREL_PROGRAM};
    argv.insert(argv.end(), args.begin(), args.end());
    int status = -1;
    const std::string said = test_support::run_program(
        argv, test_support::environment_options({"QT_QPA_PLATFORM=offscreen"}, {"XDG_RUNTIME_DIR"}, err),
        &status, limit);
    if (out)
        *out = said;
    return status;
}

// Samples of a recording the player decodes (the recorders' in-house codec), as a writer gets them.
std::vector<backup_gen::sample> recording(int seconds) {
    backup_gen::options o;
    o.seconds = seconds;
    o.audio = false;
    return backup_gen::plan(o);
}

// A child writes the recording's samples into `path` with the suite's writer, telling each, and is
// killed once it told `before_kill` of them; answers how many it told.
std::size_t write_and_get_killed(const std::string& path, std::size_t before_kill) {
    const std::vector<backup_gen::sample> samples = recording(6);
    const auto write = [&](const std::function<void()>& told) {
        avi_backup::channel_file file;
        const _sZRV_FRAME_HEADER& first = samples.front().header;
        if (file.open(path, first.resolution, false, {29, 0}))
            write_recording(file, samples, told);
    };
    return test_support::write_until_killed(before_kill, write).told;
}

// The pictures of a file as the player's reader indexes them.
LONG video_samples(const std::string& path) {
    backup_file_reader reader;
    const std::u16string wide(path.begin(), path.end());
    if (!reader.open_backup_avi(reinterpret_cast<LPCWSTR>(wide.c_str())))
        return -1;
    index_segment seg{};
    return reader.index_entry(0, seg) ? static_cast<LONG>(seg.last_sample - seg.first_sample + 1) : -1;
}

TEST(OstrelFaults, AFileWhoseWriterWasKilledIsCompletedPlaysAndIsNeverCalledUnchanged) {
    test_support::temp_folder dir("ostrel_killed");
    const std::string file = dir / "cam_1_2_killed.avi";
    const std::size_t written = write_and_get_killed(file, 40);
    ASSERT_GE(written, 40u);
    ASSERT_EQ(avi_backup::read_state(file.c_str()), avi_backup::file_state::writing);

    const std::string err = dir / "err.txt";
    EXPECT_EQ(run_ostrel({"--watermark", "--screenshot=" + dir / "shot.png", "--after=300", file}, err), 4)
        << read_file(err);
    const std::string said = read_file(err);
    EXPECT_NE(said.find("Ostrel: \"This file is incomplete: its saving was interrupted"), std::string::npos)
        << said;
    EXPECT_NE(said.find("Ostrel: \"The watermark cannot vouch for this file: it is incomplete"),
              std::string::npos)
        << said;
    EXPECT_EQ(said.find("found the file unchanged"), std::string::npos) << said;
    // Completed where it lies: its header says so, its index holds every picture the writer had written.
    EXPECT_EQ(avi_backup::read_state(file.c_str()), avi_backup::file_state::recovered);
    const avi_backup::file_summary s = avi_backup::summarize(file.c_str());
    EXPECT_GE(s.pictures, written);
    EXPECT_GT(video_samples(file), 0);
    std::printf("killed writer: %u pictures kept of the %zu written before the kill\n", s.pictures, written);
    // Its picture shows.
    EXPECT_TRUE(std::filesystem::exists(dir / "shot.png"));
}

TEST(OstrelFaults, AFileAFaultEndedEarlyIsMarkedButItsWatermarkStillJudgesIt) {
    const ostrel_folder folder("");
    const std::string file = folder.ended_early("cam_1_2_early.avi", 3);
    const test_support::temp_folder& dir = folder.dir;
    const std::string err = dir / "err.txt";
    EXPECT_EQ(run_ostrel({"--watermark", "--screenshot=" + dir / "shot.png", "--after=300", file}, err), 0);
    const std::string said = read_file(err);
    EXPECT_NE(said.find("Ostrel: \"This file is incomplete: its saving ended early"), std::string::npos)
        << said;
    EXPECT_NE(said.find("Ostrel: \"The watermark check found the file unchanged.\""), std::string::npos)
        << said;
}

// A copy that stopped a third into the file's index: the program plays the file (its window grabbed
// playing, into the build's screenshots) and its watermark check finds it changed.
TEST(OstrelFaults, AFileWhoseIndexWasCutPlaysAndItsWatermarkFindsItChanged) {
    const ostrel_folder folder("");
    const std::string file = folder.backup_with_cut_index("cam_1_2_cut.avi");
    EXPECT_EQ(video_samples(file), 610) << "every picture the file holds";
    const std::filesystem::path shots = std::filesystem::path(DURVEL_BIN_DIR) / ".." / "screenshots";
    std::filesystem::create_directories(shots);
    const std::string png = (shots / "Ostrel_cut_index.png").string();
    std::filesystem::remove(png);
    const std::string err = folder.dir / "err.txt";
    EXPECT_EQ(run_ostrel({"--watermark", "--screenshot=" + png, "--after=1500", file}, err), 2)
        << read_file(err);
    const std::string said = read_file(err);
    // Its index is what was cut, not its saving.
    EXPECT_NE(
        said.find("Ostrel: \"This file's index is cut short or damaged (a copy that stopped short, or a "
                  "damaged disk). Every whole picture it holds plays.\""),
        std::string::npos)
        << said;
    EXPECT_EQ(said.find("ended early"), std::string::npos) << said;
    EXPECT_NE(
        said.find("Ostrel: \"The watermark check found that the file was changed after it was written.\""),
        std::string::npos)
        << said;
    EXPECT_EQ(said.find("could not be opened"), std::string::npos) << said;
    EXPECT_TRUE(std::filesystem::exists(png));
}

// A file a fault ended early whose index a copy then cut: both are told, and every picture still plays.
TEST(OstrelFaults, AFileThatEndedEarlyAndWhoseIndexWasCutTellsBoth) {
    const ostrel_folder folder("");
    const std::string file = folder.ended_early("cam_1_2_early_cut.avi", 3);
    const LONG pictures = video_samples(file);
    ostrel_folder::cut_index(file);
    EXPECT_EQ(video_samples(file), pictures) << "every picture the file holds";
    const std::string err = folder.dir / "err.txt";
    EXPECT_EQ(run_ostrel({"--screenshot=" + folder.dir / "shot.png", "--after=300", file}, err), 0)
        << read_file(err);
    const std::string said = read_file(err);
    EXPECT_NE(
        said.find("Ostrel: \"This file is incomplete: its saving ended early (it was stopped before its "
                  "end, the disk was full or the recorder was lost), and its index is cut short or "
                  "damaged. Every whole picture it holds plays.\""),
        std::string::npos)
        << said;
}

TEST(OstrelFaults, WhatIsNoBackupFileIsRefusedAtOnceInPlainWords) {
    test_support::temp_folder dir("ostrel_refuse");
    const std::string fifo = dir / "pipe.avi";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Mostly holes: a backup file's header followed by 2 GB the disk never stored.
    const std::string holes = dir / "holes.avi";
    {
        backup_gen::options o;
        o.seconds = 1;
        std::string error;
        ASSERT_TRUE(backup_gen::write(holes, o, backup_gen::plan(o), error)) << error;
        std::filesystem::resize_file(holes, 2ull << 30);
    }
    const struct {
        const char* name;
        std::string file;
        const char* says;
    } rows[] = {
        {"a FIFO", fifo, "is not a file of recorded video"},
        {"a folder", dir.path(), "is not a file of recorded video"},
        {"a file of holes", holes, "The file could not be opened as a backup file."},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const std::string err = dir / "err.txt";
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(run_ostrel({"--screenshot=" + dir / "shot.png", "--after=200", r.file}, err, nullptr,
                             std::chrono::seconds(60)),
                  1)
            << "ends, and says it did not open";
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20))
            << "without reading it";
        EXPECT_NE(read_file(err).find(r.says), std::string::npos) << read_file(err);
    }
}

TEST(OstrelFaults, HelpAnswersWithoutADisplayAndNoDisplayIsSaidNotAborted) {
    test_support::temp_folder dir("ostrel_help");
    int status = -1;
    const std::string said = test_support::run_program(
        {OSTREL_PROGRAM, "--help"},
        test_support::environment_options({}, {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}), &status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(said.find("usage: Ostrel [FILE]"), std::string::npos) << said;
    EXPECT_NE(said.find("--screenshot=PATH"), std::string::npos) << said;
    const std::string err = dir / "err.txt";
    test_support::run_program(
        {OSTREL_PROGRAM},
        test_support::environment_options({}, {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}, err),
        &status);
    EXPECT_EQ(status, 1) << read_file(err);
    EXPECT_NE(read_file(err).find("no display"), std::string::npos) << read_file(err);
}

// SIGTERM, SIGINT and SIGHUP in the middle of the open flow (its boxes and its Display Setup dialog,
// run modally over the main window): the player closes the file and ends as its Close does.
TEST(OstrelFaults, ASignalInTheOpenFlowEndsThePlayerCleanly) {
    test_support::temp_folder dir("ostrel_signal");
    const std::string file = dir / "cam_1_2_signal.avi";
    backup_gen::options o;
    o.seconds = 2;
    std::string error;
    ASSERT_TRUE(backup_gen::write(file, o, backup_gen::plan(o), error)) << error;
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sig);
        const std::string shown = dir / "shown.png", err = dir / "err.txt";
        std::filesystem::remove(shown);
        test_support::child_process player(
            {OSTREL_PROGRAM, file},
            test_support::environment_options({"QT_QPA_PLATFORM=offscreen", "DURVEL_SCREENSHOT=" + shown}, {},
                                              err));
        // Its window shows, and the open flow's Display Setup dialog waits for a person.
        ASSERT_TRUE(test_support::wait_until([&] { return std::filesystem::exists(shown); },
                                             std::chrono::seconds(60)))
            << read_file(err);
        EXPECT_TRUE(player.running()) << "the dialog waits for a person";
        ASSERT_EQ(::kill(player.pid(), sig), 0);
        EXPECT_EQ(player.wait_for_exit(std::chrono::seconds(30)), 0) << read_file(err);
    }
}

} // namespace
