// Archives whose files cannot be saved whole, at a real desktop (X input only): the person backs up a
// minute of camera 1 in the search panel, and while it runs the save folder's disk is made read-only (a
// small tmpfs remounted), filled by another writer, or the H.264 recorder is stopped (SIGSTOP). The
// person is told in a Warning box within 2 s (the stopped recorder: once the library's reply time-out of
// 30 s ran out, within 6 s more, before the recorder comes back), the progress box goes with it, and no
// file keeps a name
// that says whole for a file that is not. What the box says word by word is checked offscreen (the main
// dialog's archive_faults). Pictures: desktop_archive_<case>_<step>.png.
//
// By default one case of each fault; DURVEL_ARCHIVE_FAULTS=all runs both recorder kinds for the
// read-only disk and the disk that fills too.
#include "steps.h"

#include "avi_backup/avi_writer.h"
#include "test_support/machine_pace.h"
#include "test_support/small_file_system.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace desktop_test {
namespace {

enum class fault { read_only, fills, stalls };

struct archive_case {
    const char* name;
    recorder_kind kind;
    fault what;
    bool by_default;
};

void PrintTo(const archive_case& c, std::ostream* out) {
    *out << c.name;
}

const char one_recorder[] = "One recorder";
constexpr char small_disk_variable[] = "DURVEL_DESKTOP_ARCHIVE_DISK";
// Room for the archive to start (it asks for 11 MiB free) and its first seconds.
constexpr std::size_t disk_bytes = 24 << 20;
constexpr auto told_within = std::chrono::seconds(2);
// A busy machine's pace stretches it (2.08 s seen beside eight busy loops), never to a check that looks
// only every five seconds or more.
constexpr auto told_most = std::chrono::milliseconds(4500);
// The network library's reply time-out as the installed programs have it.
constexpr auto reply_timeout = std::chrono::seconds(30);

using watch_clock = std::chrono::steady_clock;

// The files of the save folder that hold less than they were asked for but are named as whole.
std::vector<std::string> named_whole_but_not(const fs::path& folder) {
    std::vector<std::string> out;
    std::error_code e;
    for (const auto& f : fs::directory_iterator(folder, e)) {
        const std::string name = f.path().filename().string();
        if (name == "filler")
            continue;
        if (avi_backup::read_state(f.path().c_str()) != avi_backup::file_state::complete &&
            name.find("_incomplete") == std::string::npos)
            out.push_back(name);
    }
    return out;
}

bool grown(const fs::path& folder, const std::string& prefix) {
    std::error_code e;
    for (const auto& f : fs::directory_iterator(folder, e))
        if (f.path().filename().string().starts_with(prefix) && f.file_size(e) >= (64u << 10) && !e)
            return true;
    return false;
}

class archive_fault : public testing::TestWithParam<archive_case> {
protected:
    // The whole walk; `disk` is the small file system the save folder lies on (none for the stopped
    // recorder).
    void walk(const archive_case& c, const std::optional<test_support::small_disk_folders>& disk);
};

void archive_fault::walk(const archive_case& c, const std::optional<test_support::small_disk_folders>& disk) {
    desktop_machine machine(true, std::string("archive_") + c.name);
    ASSERT_TRUE(machine.start(one_recorder, {{c.kind == recorder_kind::h264 ? h264_name : mpeg4_name, c.kind,
                                              cameras_per_recorder}}));
    const fs::path folder = machine.save_folder();
    if (disk) {
        // The user's save folder is the small disk.
        std::error_code e;
        fs::remove_all(folder, e);
        fs::create_directory_symlink(disk->disk, folder);
    }
    operator_window durvel(machine);
    desktop::desk& person = durvel.person();
    live_steps::start_and_connect(durvel);
    if (HasFatalFailure())
        return;
    durvel.click(live_panel, search_button);
    person.look();
    const search_steps::time_line t = search_steps::time_line_of(durvel);
    ASSERT_TRUE(person.see(
        "30_search", "a recorded block on today's time line",
        [&](const QImage& s) { return search_steps::first_block(s, t) >= 0; }, picture_limit));
    if (c.what == fault::read_only) {
        // The disk goes read-only under the running program, as a disk the system remounts after errors.
        ASSERT_EQ(std::system(("mount -o remount,ro '" + disk->disk + "'").c_str()), 0);
    }
    saved_files saved;
    std::string prefix;
    search_steps::start_backup_of_a_minute(durvel, saved, prefix);
    if (HasFatalFailure())
        return;
    watch_clock::time_point fault_at = watch_clock::now();
    if (c.what != fault::read_only) {
        ASSERT_TRUE(person.wait(
            "39_backup_growing", "the backup file growing",
            [&] { return grown(folder, prefix) || person.window("^Warning$"); }, picture_limit));
        if (c.what == fault::fills) {
            // Another writer takes the rest of the disk; the archive's next writes find it full.
            std::FILE* filler = std::fopen((folder / "filler").c_str(), "wb");
            ASSERT_NE(filler, nullptr);
            static const char block[65536] = {};
            while (std::fwrite(block, 1, sizeof block, filler) == sizeof block && std::fflush(filler) == 0) {
            }
            std::fclose(filler);
        } else {
            ASSERT_TRUE(test_support::stop_dead(machine.recorder(0).pid()));
        }
        fault_at = watch_clock::now();
    }
    // The stopped recorder: its loss, the box and the desktop's showing of it take seconds of their own
    // on a loaded machine beside the time-out (offscreen, a shortened time-out is told within 0.4 s of
    // running out).
    const std::chrono::milliseconds limit = c.what == fault::stalls
                                                ? std::chrono::milliseconds(reply_timeout + 3 * told_within)
                                                : test_support::paced(told_within, told_most);
    const testing::AssertionResult told =
        person.wait_window("40_told", "^Warning$", std::chrono::duration_cast<seconds>(limit) + answer_limit);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(watch_clock::now() - fault_at);
    const std::vector<std::string> misnamed = named_whole_but_not(folder);
    std::printf("[ told ] %s: %s\n", c.name,
                told ? ("after " + std::to_string(took.count()) + " ms").c_str() : "not told");
    std::fflush(stdout);
    EXPECT_TRUE(told) << "the person is not told";
    EXPECT_LE(took, limit) << "told " << took.count() << " ms after the fault";
    EXPECT_EQ(misnamed, std::vector<std::string>{}) << "files not whole, named as whole when told";
    if (told) {
        person.keep("40_told");
        person.key("Return");
        EXPECT_TRUE(person.window_gone("41_answered", "^Warning$", answer_limit));
    }
    if (c.what == fault::stalls) {
        // The recorder is lost: the retry box, which takes it back once it goes on.
        EXPECT_TRUE(person.wait_window("42_retry", "^Connection retries", answer_limit));
        EXPECT_EQ(::kill(machine.recorder(0).pid(), SIGCONT), 0);
        EXPECT_TRUE(person.window_gone("43_back", "^Connection retries", picture_limit));
    }
    EXPECT_TRUE(person.window_gone("44_archive_ended", "^Archiving$", answer_limit)) << "the archive goes on";
    EXPECT_EQ(named_whole_but_not(folder), std::vector<std::string>{}) << "files not whole, named as whole";
    if (c.what == fault::read_only) {
        std::error_code e;
        EXPECT_TRUE(fs::is_empty(folder, e));
    }
}

TEST_P(archive_fault, ThePersonIsToldAtOnce) {
    const archive_case& c = GetParam();
    const char* all = std::getenv("DURVEL_ARCHIVE_FAULTS");
    if (!c.by_default && !(all && std::string(all) == "all"))
        GTEST_SKIP() << "DURVEL_ARCHIVE_FAULTS=all runs it";
    if (c.what == fault::stalls) {
        walk(c, std::nullopt);
        return;
    }
    if (const auto why = test_support::test_on_small_disk(
            small_disk_variable, disk_bytes, [&](const test_support::small_disk_folders& f) { walk(c, f); },
            false, std::chrono::minutes(10)))
        GTEST_SKIP() << *why;
}

INSTANTIATE_TEST_SUITE_P(
    OperatorDesktop, archive_fault,
    testing::Values(archive_case{"h264_read_only", recorder_kind::h264, fault::read_only, true},
                    archive_case{"mpeg4_read_only", recorder_kind::mpeg4, fault::read_only, false},
                    archive_case{"h264_disk_fills", recorder_kind::h264, fault::fills, false},
                    archive_case{"mpeg4_disk_fills", recorder_kind::mpeg4, fault::fills, true},
                    archive_case{"h264_recorder_stopped", recorder_kind::h264, fault::stalls, true}),
    [](const testing::TestParamInfo<archive_case>& info) { return info.param.name; });

} // namespace
} // namespace desktop_test
