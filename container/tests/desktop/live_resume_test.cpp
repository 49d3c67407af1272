// Live saving through a recorder that dies and comes back, at a real desktop: the operator saves the live
// video of the recorder's four cameras (an MPEG-4 recorder of model 4, whose files the recorder library's
// own live backup writes; one of model 132 and an H.264 recorder, whose files the viewer's own recorder
// writes), the recorder is killed (kill -9), its countdown to the next try shows, the recorder is started
// again on the same ports and the person presses OK there. Within 30 s of that the files grow again at no
// less than a third of the rate before; after Stop they hold pictures up to the end of the watch after the
// restart, the person is warned, and the files are listed. Pictures: desktop_resume_<case>_<step>.png.
//
// DURVEL_RESUME_SECONDS="before,after" gives the seconds of saving before the kill and of the watch after
// OK (the defaults keep the walk short); each second's growth of the files is printed.
#include "saving_growth.h"
#include "steps.h"

#include "dialogs_archive/avi_dialogs.h"
#include "dialogs_connection/connection_dialogs.h"
#include "test_support/backup_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace desktop_test {
namespace {

struct resume_case {
    const char* name;
    recorder_kind kind;
    int model; // of an MPEG-4 recorder
};

void PrintTo(const resume_case& c, std::ostream* out) {
    *out << c.name;
}

struct durations {
    int before = 10;
    int after = 20;
};

durations durations_asked() {
    durations d;
    if (const char* s = std::getenv("DURVEL_RESUME_SECONDS"))
        std::sscanf(s, "%d,%d", &d.before, &d.after);
    return d;
}

// Within this of OK in the countdown, the files grow again as they did.
constexpr int recover_limit = 30;
// After Stop the files hold pictures up to this long after the restart (less for a shorter watch).
constexpr int held_after_restart = 30;

// The bytes of every saved file so far (the ones of a connection before, named already, too).
std::uintmax_t saved_bytes(const fs::path& folder) {
    std::uintmax_t total = 0;
    std::error_code e;
    for (const auto& f : fs::directory_iterator(folder, e))
        if (f.path().extension() == ".avi")
            total += f.file_size(e);
    return total;
}

// The pictures' times (GMT seconds of the recorder) of a camera's every file once saving stopped, in
// order, and how many files hold them.
std::vector<std::uint32_t> camera_pictures(const fs::path& folder, int camera, int& files) {
    char head[32];
    std::snprintf(head, sizeof head, "LV_D00_C%02d_", camera);
    std::vector<std::uint32_t> times;
    files = 0;
    std::error_code e;
    for (const auto& f : fs::directory_iterator(folder, e)) {
        if (!f.path().filename().string().starts_with(head))
            continue;
        ++files;
        const std::vector<std::uint32_t> t =
            backup_test::picture_times(backup_test::read_file(f.path().string()));
        times.insert(times.end(), t.begin(), t.end());
    }
    std::sort(times.begin(), times.end());
    return times;
}

class live_resume : public testing::TestWithParam<resume_case> {};

TEST_P(live_resume, SavingGoesOnAfterTheRecorderIsKilledAndStartedAgain) {
    const resume_case& c = GetParam();
    const durations d = durations_asked();
    desktop_machine machine(true, std::string("resume_") + c.name);
    recorder_spec recorder{c.kind == recorder_kind::h264 ? h264_name : mpeg4_name, c.kind,
                           cameras_per_recorder};
    recorder.mpeg4_model = c.model;
    ASSERT_TRUE(machine.start("One recorder", {recorder}));
    operator_window durvel(machine);
    desktop::desk& person = durvel.person();
    const fs::path folder = machine.save_folder();
    std::optional<desktop::dialog_layout> box;
    using namespace live_steps;
    take_steps({
        {"start", [&] { start_and_see_the_window(durvel); }},
        {"group", [&] { pick_the_group(durvel); }},
        {"connect", [&] { connect_and_watch(durvel); }},
        {"save",
         [&] {
             durvel.click(live_panel, save_avi_button);
             ASSERT_TRUE(durvel.dialog("07_saving", "^Live Save$",
                                       durvel.templates().find("libpelsar.so", IDD_SAVE_AVI), box));
         }},
    });
    if (HasFatalFailure())
        return;

    // Each second's growth of the files, printed as it is measured.
    saving_growth growth(c.name, {{"saved", [&] { return saved_bytes(folder); }}});
    growth.watch(d.before, "before");
    ASSERT_GT(growth.seconds(), saving_growth::rate_window);
    const double before = growth.last_rate();
    ASSERT_GT(before, 0) << "nothing is saved";

    // The recorder dies; after its retries the countdown to the next try shows. It is started again on its
    // ports, and the person presses OK there.
    const std::time_t killed = std::time(nullptr);
    ASSERT_TRUE(machine.kill_recorder(0));
    std::optional<desktop::dialog_layout> recovery;
    ASSERT_TRUE(durvel.dialog("08_recovery", "^Connection Recovery$",
                              durvel.templates().find("libpelsar.so", IDD_RECONNECTION), recovery,
                              picture_limit));
    ASSERT_TRUE(machine.start_recorder_again(0));
    const std::time_t restarted = std::time(nullptr);
    person.click(recovery->control(IDOK).center());
    ASSERT_TRUE(person.window_gone("09_recovery_ok", "^Connection Recovery$", picture_limit));
    const std::optional<int> recovered = growth.watch_recovery(d.after, "after", before, recover_limit);
    person.keep("10_going_on");
    std::printf(
        "[ figures ] %s: %.0f bytes/s before the kill, %.0f bytes/s in the last %d s; grew at a third "
        "of the rate again %s\n",
        c.name, before, growth.last_rate(), static_cast<int>(saving_growth::rate_window),
        recovered ? (std::to_string(*recovered) + " s after OK").c_str() : "never");
    std::fflush(stdout);
    EXPECT_TRUE(recovered && *recovered <= recover_limit)
        << "the files did not grow at a third of the rate before within " << recover_limit << " s of OK";

    ASSERT_TRUE(close_by(person, "11_saving_stopped", "^Live Save$", *box, IDOK)); // Stop
    // The pictures missing while the recorder was gone are told, when the files show them missing (a
    // recorder back within two seconds leaves no hole to tell): checked against the files below.
    const testing::AssertionResult warned = person.wait_window("12_told", "^Warning$", answer_limit);
    if (warned) {
        person.keep("12_told");
        person.key("Return");
        EXPECT_TRUE(person.window_gone("12_told_answered", "^Warning$", answer_limit));
    }
    std::optional<desktop::dialog_layout> result;
    ASSERT_TRUE(durvel.dialog("13_saved_files", "^Saved AVI Files$",
                              durvel.templates().find("libpelsar.so", IDD_AVI_RESULT), result));
    ASSERT_TRUE(close_by(person, "13_saved_files_closed", "^Saved AVI Files$", *result, IDOK));

    // The recorder's own clock, by which its pictures are stamped.
    const std::int64_t offset = static_cast<std::int64_t>(machine.recorder_clock_offset());
    const std::int64_t held =
        std::min(held_after_restart, d.after - static_cast<int>(saving_growth::rate_window));
    for (int camera = 0; camera < cameras_per_recorder; ++camera) {
        SCOPED_TRACE("camera " + std::to_string(camera + 1));
        int files = 0;
        const std::vector<std::uint32_t> times = camera_pictures(folder, camera, files);
        ASSERT_FALSE(times.empty()) << "no file of the camera in " << folder;
        std::printf("[ file ] %s camera %d: %zu pictures in %d files, from %lld s before the kill to %lld s "
                    "after the restart\n",
                    c.name, camera + 1, times.size(), files,
                    static_cast<long long>(killed + offset - times.front()),
                    static_cast<long long>(times.back() - (restarted + offset)));
        std::fflush(stdout);
        std::uint32_t widest = 0; // the widest gap between two pictures, in the recorder's seconds
        for (std::size_t i = 1; i < times.size(); ++i)
            widest = std::max(widest, times[i] - times[i - 1]);
        // Whole seconds: a gap of 4 s or more is more than two seconds, one of 1 s or less is not.
        if (widest >= 4) {
            EXPECT_TRUE(warned) << "nothing is told of the " << widest << " s of pictures missing";
        } else if (widest <= 1) {
            EXPECT_FALSE(warned) << "a hole is told that the files do not hold";
        }
        EXPECT_LT(times.front(), killed + offset) << "pictures from before the kill";
        EXPECT_GE(static_cast<std::int64_t>(times.back()), restarted + offset + held)
            << "pictures up to " << held << " s after the restart";
    }
    take_steps({{"disconnect", [&] { disconnect(durvel); }}, {"quit", [&] { quit_by_return(durvel); }}});
}

INSTANTIATE_TEST_SUITE_P(OperatorDesktop, live_resume,
                         testing::Values(resume_case{"mpeg4_model_4", recorder_kind::mpeg4, 4},
                                         resume_case{"mpeg4_model_132", recorder_kind::mpeg4, 132},
                                         resume_case{"h264", recorder_kind::h264, 0}),
                         [](const testing::TestParamInfo<resume_case>& info) { return info.param.name; });

} // namespace
} // namespace desktop_test
