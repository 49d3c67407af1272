// Live saving through a recorder that dies and comes back: the simulated recorder (a process of its own)
// is killed as kill -9 kills it while the agent saves two of its cameras, and started again on the same
// ports; the agent is then closed, connected again and its live pictures asked again, as the main dialog
// does with a lost recorder. Whatever the recorder and whoever writes its files (the recorder library's
// own live backup for most MPEG-4 models, the agent's own recorder for model 132 and H.264 recorders),
// the saving goes on: after Stop the camera's files hold pictures from before the kill and from after the
// restart, each file whole, signed and named by its pictures, every one listed, and the pictures missing
// between them told.
#include "agent/zuDVRAgent.h"
#include "avi_backup/avi_writer.h"
#include "test_support/agent_owner.h"
#include "test_support/backup_file.h"
#include "test_support/build_paths.h"
#include "test_support/live_file_names.h"
#include "test_support/notify_window.h"
#include "test_support/recorder_entry.h"
#include "test_support/recorder_process.h"
#include "test_support/temp_folder.h"
#include "test_support/wait.h"
#include "win/strconv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct resume_case {
    const char* name;
    int kind; // 0 MPEG-4 through fenrix, 1 H.264
    std::vector<std::string> sim_arguments;
};

void PrintTo(const resume_case& c, std::ostream* out) {
    *out << c.name;
}

constexpr int saved_mask = 0x3; // cameras 1 and 2
constexpr int saved_cameras = 2;
// A loaded machine connects, starts live video and encodes the first key picture slowly.
constexpr auto picture_limit = 90s;

// The files of a camera in the folder (working or final names).
std::vector<fs::path> camera_files(const std::string& folder, int camera) {
    char working[32], named[32];
    std::snprintf(working, sizeof working, "LIVEBACKUP_D00_C%02d", camera);
    std::snprintf(named, sizeof named, "LV_D00_C%02d_", camera);
    std::vector<fs::path> out;
    std::error_code e;
    for (const auto& f : fs::directory_iterator(folder, e)) {
        const std::string name = f.path().filename().string();
        if (name.starts_with(working) || name.starts_with(named))
            out.push_back(f.path());
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The GMT seconds of the latest picture the camera's files hold so far (0: none).
std::uint32_t latest_picture(const std::string& folder, int camera) {
    std::uint64_t latest = 0;
    for (const fs::path& f : camera_files(folder, camera)) {
        const avi_backup::file_summary s = avi_backup::summarize(f.c_str());
        if (s.pictures > 0)
            latest = std::max(latest, s.latest_ms);
    }
    return static_cast<std::uint32_t>(latest / 1000);
}

std::uint32_t now_seconds() {
    return static_cast<std::uint32_t>(std::time(nullptr));
}

class agent_live_resume : public testing::TestWithParam<resume_case> {
protected:
    void SetUp() override { ASSERT_EQ(tirvan_initialize(), 0); }
    void TearDown() override { tirvan_uninitialize(); }
};

TEST_P(agent_live_resume, saving_goes_on_after_the_recorder_is_killed_and_started_again) {
    const resume_case& c = GetParam();
    std::vector<std::string> arguments = c.sim_arguments;
    arguments.insert(arguments.end(), {"--ddns-port", "0"});
    test_support::recorder_process sim(RECORDER_SIM, arguments);
    const int port = sim.port(c.kind == 0 ? "mpeg4_port" : "http_port");
    ASSERT_GT(port, 0);
    test_support::temp_folder folder("live_resume");
    test_support::notify_window window;
    test_support::agent_owner owner; // shows nothing: the frames go to saving only
    auto agent = std::make_unique<zuDVRAgent>();
    zuDVRAgent& a = *agent;
    a.setOwner(&owner);
    a.setDvrInfo(test_support::recorder_entry(u"North", port, c.kind));
    const auto connect = [&] {
        ASSERT_TRUE(a.connect(window.hwnd()));
        a.waitConnect();
        ASSERT_TRUE(a.isConnected()) << a.getLastError();
        ASSERT_EQ(a.playLiveStream(saved_mask, 0, 0), 0);
    };
    connect();
    ASSERT_EQ(a.startLiveBackup(win::utf8_to_u16(folder.path() + "/"), saved_mask), 0);
    const auto saved_since = [&](std::uint32_t since) {
        for (int camera = 0; camera < saved_cameras; ++camera)
            if (latest_picture(folder.path(), camera) < since)
                return false;
        return true;
    };
    // A few seconds of both cameras saved.
    const std::uint32_t started = now_seconds();
    ASSERT_TRUE(test_support::wait_until([&] { return saved_since(started + 3); }, picture_limit))
        << "the cameras' pictures are not saved";

    ASSERT_TRUE(sim.kill());
    const std::uint32_t killed = now_seconds();
    // The main dialog's way with a lost recorder: closed at once, connected again once it answers, its live
    // pictures asked again. The recorder comes back on its ports after a while.
    a.close();
    std::this_thread::sleep_for(3s); // the recorder is gone a while: its pictures of that time are never sent
    ASSERT_TRUE(sim.start_again());
    const std::uint32_t restarted = now_seconds();
    connect();
    if (HasFatalFailure())
        return;
    // Saving again: pictures of some seconds after the restart reach the files.
    EXPECT_TRUE(test_support::wait_until([&] { return saved_since(restarted + 5); }, picture_limit))
        << "nothing is saved after the recorder came back";
    a.stopLiveBackup();
    a.stopLiveStream();

    for (int camera = 0; camera < saved_cameras; ++camera) {
        SCOPED_TRACE("camera " + std::to_string(camera + 1));
        const std::vector<fs::path> files = camera_files(folder.path(), camera);
        ASSERT_FALSE(files.empty());
        std::vector<std::uint32_t> times;
        for (const fs::path& f : files) {
            SCOPED_TRACE(f.filename().string());
            const backup_test::bytes bytes = backup_test::read_file(f.string());
            EXPECT_TRUE(backup_test::player_check(bytes)) << "whole and signed";
            const std::vector<std::uint32_t> pictures = backup_test::picture_times(bytes);
            ASSERT_FALSE(pictures.empty());
            const auto named = test_support::named_times(f.filename().string());
            ASSERT_TRUE(named) << "no final name";
            EXPECT_EQ(named->second - named->first,
                      static_cast<std::int64_t>(*std::max_element(pictures.begin(), pictures.end())) -
                          *std::min_element(pictures.begin(), pictures.end()))
                << "the name does not span its pictures";
            times.insert(times.end(), pictures.begin(), pictures.end());
        }
        std::sort(times.begin(), times.end());
        EXPECT_LE(times.front(), killed - 2) << "pictures from before the kill";
        EXPECT_GE(times.back(), restarted + 5) << "pictures from after the restart";
        // Nothing the recorder never sent: no picture of the time it was gone.
        EXPECT_TRUE(std::none_of(times.begin(), times.end(),
                                 [&](std::uint32_t t) { return t > killed && t + 1 < restarted; }));
        // Every file is listed, in the order saved, and the time the recorder was gone is told as a hole
        // between the last picture before the kill and the first one after the restart.
        std::vector<fs::path> listed;
        for (const std::string& f : a.savedFiles(camera))
            listed.push_back(f);
        std::sort(listed.begin(), listed.end());
        EXPECT_EQ(listed, files);
        EXPECT_EQ(a.savedFileName(camera), a.savedFiles(camera).back());
        const std::vector<live_save::picture_hole>& holes = a.liveHoles();
        EXPECT_TRUE(std::any_of(holes.begin(), holes.end(),
                                [&](const live_save::picture_hole& h) {
                                    return h.channel == camera && h.from_ms / 1000 <= killed &&
                                           h.to_ms / 1000 + 1 >= restarted;
                                }))
            << holes.size() << " holes told";
    }
}

const resume_case resume_cases[] = {
    // The recorder library saves these models' pictures itself, on a connection of its own.
    {"mpeg4_model_4", 0, {"--model", "4"}},
    {"mpeg4_model_5", 0, {"--model", "5"}},
    // The agent's own recorder saves these.
    {"mpeg4_model_132", 0, {"--model", "132"}},
    {"h264", 1, {"--h264-loop", "2"}},
};

INSTANTIATE_TEST_SUITE_P(recorders, agent_live_resume, testing::ValuesIn(resume_cases),
                         [](const testing::TestParamInfo<resume_case>& i) {
                             return std::string(i.param.name);
                         });

} // namespace
