// Live saving whose files cannot be made or kept, for each writer of live video: the recorder library's
// own live backup (MPEG-4 model 5) and the agent's own recorder (MPEG-4 model 132, H.264), against the
// simulated recorder as a process of its own, with the fault itself: a save folder on a read-only file
// system of the test's own, a second saving of the same camera into the same folder in the same second
// (another user's program), the save folder deleted or renamed while the saving goes on. What the agent
// tells its window and names after the stop is checked against what is on the disk.
#include "agent/zuDVRAgent.h"
#include "avi_backup/avi_writer.h"
#include "test_support/agent_owner.h"
#include "test_support/backup_file.h"
#include "test_support/build_paths.h"
#include "test_support/file_contents.h"
#include "test_support/notify_window.h"
#include "test_support/recorder_entry.h"
#include "test_support/recorder_process.h"
#include "test_support/small_file_system.h"
#include "test_support/temp_folder.h"
#include "test_support/wait.h"
#include "win/strconv.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct writer_case {
    const char* name;
    int kind;  // 0 MPEG-4 through fenrix, 1 H.264
    int model; // of the MPEG-4 recorder
    bool own;  // the agent's own recorder writes (else the library's live backup)
};

void PrintTo(const writer_case& c, std::ostream* out) {
    *out << c.name;
}

const writer_case writers[] = {
    {"mpeg4_model_5", 0, 5, false},
    {"mpeg4_model_132", 0, 132, true},
    {"h264", 1, 132, true},
};

std::vector<fs::path> avi_files(const fs::path& folder) {
    return test_support::files_ending(folder, ".avi");
}
bool holds_pictures(const fs::path& file) {
    std::error_code e;
    return fs::file_size(file, e) > 16 * 1024 && !e;
}

class agent_live_faults : public ::testing::TestWithParam<writer_case> {
protected:
    void SetUp() override {
        ASSERT_EQ(tirvan_initialize(), 0);
        owner_.window = window_.hwnd();
    }
    void TearDown() override {
        agents_.clear();
        tirvan_uninitialize();
    }
    // The simulated recorder of the case, as a process of its own.
    test_support::recorder_process& recorder() {
        if (!sim_)
            sim_ = std::make_unique<test_support::recorder_process>(
                RECORDER_SIM,
                std::vector<std::string>{"--model", std::to_string(GetParam().model), "--h264-loop", "2"});
        return *sim_;
    }
    // An agent connected to the recorder and live on its first camera: as one user's program has it.
    zuDVRAgent& live_agent() {
        auto agent = std::make_unique<zuDVRAgent>();
        zuDVRAgent& a = *agent;
        agents_.push_back(std::move(agent));
        a.setOwner(&owner_);
        const int port = recorder().port(GetParam().kind == 0 ? "mpeg4_port" : "http_port");
        EXPECT_GT(port, 0);
        a.setDvrInfo(test_support::recorder_entry(u"Gate", port, GetParam().kind));
        EXPECT_TRUE(a.connect(window_.hwnd()));
        EXPECT_TRUE(test_support::wait_until([&] { return a.connectRequest() == 0; }));
        EXPECT_TRUE(a.isConnected()) << a.getLastError();
        EXPECT_EQ(a.ownLiveRecorder(), GetParam().own);
        EXPECT_EQ(a.playLiveStream(1, 0, 0), 0);
        return a;
    }
    // An agent saving its first camera into `folder` until the file holds pictures.
    zuDVRAgent& saving_into(const fs::path& folder) {
        zuDVRAgent& a = live_agent();
        EXPECT_EQ(a.startLiveBackup(win::utf8_to_u16(folder.string() + "/"), 1), 0);
        EXPECT_TRUE(test_support::wait_until(
            [&] {
                const auto files = avi_files(folder);
                return !files.empty() && holds_pictures(files[0]);
            },
            30s));
        return a;
    }
    // Whether the agent told its window that what became of its files changed, within a bound a loaded
    // machine meets; how long it took is printed.
    bool told(const char* what, std::chrono::steady_clock::time_point since) {
        const bool came = window_.wait_for(WM_AGENT_LIVE_SAVE_ENDED, 20s);
        std::printf("[ told ] %s, %s: %s after %lld ms\n", GetParam().name, what, came ? "told" : "not told",
                    static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                               std::chrono::steady_clock::now() - since)
                                               .count()));
        std::fflush(stdout);
        return came;
    }

    test_support::notify_window window_;
    test_support::agent_owner owner_; // shows nothing: the frames go to saving only
    std::unique_ptr<test_support::recorder_process> sim_;
    std::vector<std::unique_ptr<zuDVRAgent>> agents_;
};

constexpr char own_mounts_variable[] = "DURVEL_AGENT_LIVE_SAVE_MOUNTS";

// A save folder on a read-only disk: the saving does not begin (its refusal is the person's word), and
// nothing is written or named.
TEST_P(agent_live_faults, a_read_only_save_folder_is_refused_before_anything_is_saved) {
    const auto why = test_support::test_in_own_mounts(own_mounts_variable, [&] {
        test_support::temp_folder dir("agent_live_read_only");
        std::string refused;
        ASSERT_TRUE(test_support::mount_read_only(dir.path(), &refused)) << refused;
        zuDVRAgent& a = live_agent();
        EXPECT_EQ(a.startLiveBackup(win::utf8_to_u16(dir.path() + "/"), 1), -1)
            << "a saving that can write nothing is not begun";
        EXPECT_FALSE(a.liveSaving());
        a.stopLiveBackup();
        EXPECT_STREQ(a.savedFileName(0), "");
    });
    if (why)
        GTEST_SKIP() << *why;
}

// Two programs (two users of one machine) save the same camera into one shared folder, started in the
// same second: each keeps a file of its own holding its pictures, and each names its own.
TEST_P(agent_live_faults, two_savings_of_one_camera_into_one_folder_each_keep_their_own_file) {
    test_support::temp_folder dir("agent_live_two");
    const std::string folder = dir.path() + "/";
    zuDVRAgent& first = live_agent();
    zuDVRAgent& second = live_agent();
    ASSERT_EQ(first.startLiveBackup(win::utf8_to_u16(folder), 1), 0);
    ASSERT_EQ(second.startLiveBackup(win::utf8_to_u16(folder), 1), 0);
    const auto both_saving = [&] {
        int growing = 0;
        for (const fs::path& f : avi_files(dir.path()))
            growing += holds_pictures(f);
        return growing >= 2;
    };
    EXPECT_TRUE(test_support::wait_until(both_saving, 30s)) << "both savings' files hold pictures";
    first.stopLiveBackup();
    second.stopLiveBackup();
    const std::string names[] = {first.savedFileName(0), second.savedFileName(0)};
    EXPECT_NE(names[0], names[1]);
    std::vector<std::uint32_t> first_pictures;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        ASSERT_FALSE(name.empty()) << "each saving names its file";
        ASSERT_TRUE(fs::exists(name)) << "a file named is there";
        EXPECT_EQ(fs::path(name).filename().string().rfind("LV_D00_C00_", 0), 0u);
        const backup_test::bytes f = backup_test::read_file(name);
        EXPECT_TRUE(backup_test::player_check(f));
        const std::vector<std::uint32_t> times = backup_test::picture_times(f);
        ASSERT_FALSE(times.empty()) << "it holds its saving's pictures";
        first_pictures.push_back(times.front());
    }
    // The same pictures, saved by both at once.
    EXPECT_LE(first_pictures[0] > first_pictures[1] ? first_pictures[0] - first_pictures[1]
                                                    : first_pictures[1] - first_pictures[0],
              2u);
    EXPECT_EQ(avi_files(dir.path()).size(), 2u) << "the two savings' files, and nothing else";
}

// The save folder deleted while its files are written: the agent tells at once, and after the stop names
// no file that is not there.
TEST_P(agent_live_faults, a_save_folder_deleted_while_saving_is_told_and_no_file_gone_is_named) {
    test_support::temp_folder dir("agent_live_deleted");
    const fs::path folder = dir / "saves";
    fs::create_directory(folder);
    zuDVRAgent& a = saving_into(folder);
    window_.received.clear();
    const auto deleted = std::chrono::steady_clock::now();
    fs::remove_all(folder);
    EXPECT_TRUE(told("folder deleted", deleted)) << "the deleted folder is told";
    a.stopLiveBackup();
    const std::string name = a.savedFileName(0);
    EXPECT_TRUE(name.empty() || fs::exists(name)) << name << " is named, and is not there";
    EXPECT_FALSE(fs::exists(folder)) << "the folder the person deleted stays deleted";
}

// The save folder renamed while its files are written: the agent tells at once, the saving goes on into
// the files where they are now, and the stop gives them their final names there.
TEST_P(agent_live_faults, a_save_folder_renamed_while_saving_keeps_its_files_where_they_are) {
    test_support::temp_folder dir("agent_live_renamed");
    const fs::path folder = dir / "saves";
    const fs::path moved = dir / "moved";
    fs::create_directory(folder);
    zuDVRAgent& a = saving_into(folder);
    window_.received.clear();
    const auto renamed = std::chrono::steady_clock::now();
    fs::rename(folder, moved);
    EXPECT_TRUE(told("folder renamed", renamed)) << "the renamed folder is told";
    const std::uintmax_t before = fs::file_size(avi_files(moved).at(0));
    ASSERT_TRUE(
        test_support::wait_until([&] { return fs::file_size(avi_files(moved).at(0)) > before + 8192; }, 30s))
        << "the saving goes on where the file is now";
    a.stopLiveBackup();
    const std::string name = a.savedFileName(0);
    ASSERT_FALSE(name.empty());
    EXPECT_EQ(fs::path(name).parent_path(), moved) << name;
    EXPECT_EQ(fs::path(name).filename().string().rfind("LV_D00_C00_", 0), 0u) << name;
    ASSERT_TRUE(fs::exists(name)) << name;
    EXPECT_TRUE(backup_test::player_check(backup_test::read_file(name)));
    EXPECT_EQ(avi_files(moved).size(), 1u);
}

// A save folder whose name is not valid UTF-8, on a disk with room: a saving whose files the lost recorder
// ended early is not said to have ended on a full disk. (The agent's own recorder says itself when its
// disk filled; the library's live backup is judged by the folder's room.)
TEST_P(agent_live_faults, a_saving_ended_early_in_a_folder_not_named_in_utf8_is_not_called_full) {
    if (GetParam().own)
        GTEST_SKIP() << "the agent's own recorder tells a full disk itself";
    test_support::temp_folder dir("agent_live_bytes");
    const fs::path folder = dir.path() + "/saves\xff\xfe";
    fs::create_directory(folder);
    zuDVRAgent& a = live_agent();
    ASSERT_EQ(a.startLiveBackup(win::file_name_to_u16(folder.string() + "/"), 1), 0);
    ASSERT_TRUE(test_support::wait_until(
        [&] {
            const auto files = avi_files(folder);
            return !files.empty() && holds_pictures(files[0]);
        },
        30s));
    ASSERT_TRUE(recorder().kill());
    const bool ended = test_support::wait_until(
        [&] {
            const auto files = avi_files(folder);
            return !files.empty() &&
                   avi_backup::read_state(files[0].c_str()) == avi_backup::file_state::ended_early;
        },
        30s);
    ASSERT_TRUE(ended) << "the lost recorder's file ended early";
    a.stopLiveBackup();
    EXPECT_FALSE(a.liveDiskFull()) << "the disk has room";
}

INSTANTIATE_TEST_SUITE_P(writers, agent_live_faults, ::testing::ValuesIn(writers),
                         [](const ::testing::TestParamInfo<writer_case>& i) {
                             return std::string(i.param.name);
                         });

} // namespace
