// Live saving through a stall of the H.264 recorder, at a real desktop: the operator connects the group,
// presses Save AVI and watches the files grow; the recorder stops (SIGSTOP: its connection stays open and
// nothing comes) and goes on (SIGCONT) and sends what it owes. Within 30 s the files grow again at no
// less than a third of the rate before, and after Stop each camera's file holds the pictures from before,
// during and after the stall, and is named from its first picture's time to its last. Alone and with an
// MPEG-4 recorder in the same group. Pictures: desktop_<case>_stall_<step>.png.
//
// DURVEL_STALL_SECONDS="before,stall,after" gives the seconds of saving before the stall, of the stall and
// of the watch after it (the defaults keep the walk short); each second's growth of the files is printed.
#include "saving_growth.h"
#include "steps.h"

#include "dialogs_archive/avi_dialogs.h"
#include "test_support/backup_file.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace desktop_test {
namespace {

struct stall_case {
    const char* name;
    bool mpeg4_beside; // an MPEG-4 recorder first in the group, the H.264 one second
};

void PrintTo(const stall_case& c, std::ostream* out) {
    *out << c.name;
}

// The stall is as long as a person's (beyond the live path's late bound and its pacing's jump step);
// the saving before it needs only the seconds that measure its rate.
struct durations {
    int before = 10;
    int stall = 20;
    int after = 12;
};

durations durations_asked() {
    durations d;
    if (const char* s = std::getenv("DURVEL_STALL_SECONDS"))
        std::sscanf(s, "%d,%d,%d", &d.before, &d.stall, &d.after);
    return d;
}

// Within this of the recorder going on, the files grow again as they did.
constexpr int recover_limit = 30;
constexpr std::size_t rate_window = saving_growth::rate_window;

// The bytes of the files saved from one recorder (agent index) so far.
std::uintmax_t saved_bytes(const fs::path& folder, int agent) {
    char head[32];
    std::snprintf(head, sizeof head, "LIVEBACKUP_D%02d_C", agent);
    std::uintmax_t total = 0;
    std::error_code e;
    for (const auto& f : fs::directory_iterator(folder, e))
        if (f.path().filename().string().starts_with(head))
            total += f.file_size(e);
    return total;
}

// The pictures of a finished file: each one's frame time (GMT seconds of its frame header).
std::vector<std::uint32_t> picture_times(const fs::path& file) {
    return backup_test::picture_times(backup_test::read_file(file.string()));
}

// The two times of a live-saved file's name (after "LV_Dnn_Cnn_"), yymmddhhmmss each, as seconds of a
// clock without zone: their difference, and where they fall within a quarter of an hour.
std::optional<std::pair<std::int64_t, std::int64_t>> name_times(const std::string& name, std::size_t at) {
    std::tm tm[2]{};
    for (int i = 0; i < 2; ++i) {
        const std::string part = name.substr(at + 13 * static_cast<std::size_t>(i), 12);
        if (part.size() != 12 ||
            std::sscanf(part.c_str(), "%2d%2d%2d%2d%2d%2d", &tm[i].tm_year, &tm[i].tm_mon, &tm[i].tm_mday,
                        &tm[i].tm_hour, &tm[i].tm_min, &tm[i].tm_sec) != 6)
            return std::nullopt;
        tm[i].tm_year += 100;
        tm[i].tm_mon -= 1;
    }
    return std::pair{static_cast<std::int64_t>(timegm(&tm[0])), static_cast<std::int64_t>(timegm(&tm[1]))};
}

// What a finished file of a camera holds, second by second of the recorder's time.
struct file_figures {
    std::size_t pictures = 0;
    std::uint32_t first = 0, last = 0;
    int seconds_without = 0; // seconds between the first and the last picture without one
    double first_rate = 0;   // pictures a second in its first `head` seconds
    double last_rate = 0;    // pictures a second in its last `tail` seconds
};

file_figures figures_of(const std::vector<std::uint32_t>& times, int head, int tail) {
    file_figures f;
    if (times.empty())
        return f;
    f.pictures = times.size();
    f.first = times.front();
    f.last = times.back();
    std::map<std::uint32_t, int> per_second;
    for (std::uint32_t t : times)
        ++per_second[t];
    for (std::uint32_t t = f.first; t <= f.last; ++t)
        f.seconds_without += per_second.count(t) == 0;
    const auto count = [&](std::uint32_t from, std::uint32_t to) {
        int n = 0;
        for (std::uint32_t t = from; t <= to; ++t)
            n += per_second.count(t) != 0 ? per_second[t] : 0;
        return n;
    };
    f.first_rate = static_cast<double>(count(f.first, f.first + static_cast<std::uint32_t>(head) - 1)) / head;
    f.last_rate = static_cast<double>(count(f.last - static_cast<std::uint32_t>(tail) + 1, f.last)) / tail;
    return f;
}

// The file of a recorder's camera in the save folder once saving stopped ("" when none).
fs::path final_file(const fs::path& folder, int agent, int camera) {
    char head[32];
    std::snprintf(head, sizeof head, "LV_D%02d_C%02d_", agent, camera);
    std::error_code e;
    for (const auto& f : fs::directory_iterator(folder, e))
        if (f.path().filename().string().starts_with(head))
            return f.path();
    return {};
}

constexpr std::size_t name_times_at = std::char_traits<char>::length("LV_D00_C00_");

class live_stall : public testing::TestWithParam<stall_case> {};

TEST_P(live_stall, SavingGoesOnAfterTheRecorderStalls) {
    const stall_case& c = GetParam();
    const durations d = durations_asked();
    desktop_machine machine(true, std::string(c.name) + "_stall");
    std::vector<recorder_spec> group;
    if (c.mpeg4_beside)
        group.push_back({mpeg4_name, recorder_kind::mpeg4, cameras_per_recorder});
    group.push_back({h264_name, recorder_kind::h264, cameras_per_recorder});
    const int h264 = c.mpeg4_beside ? 1 : 0;
    ASSERT_TRUE(machine.start(group_name, group));
    operator_window durvel(machine);
    desktop::desk& person = durvel.person();
    const fs::path folder = machine.save_folder();
    std::optional<desktop::dialog_layout> box;
    using namespace live_steps;
    take_steps({
        {"start", [&] { start_and_see_the_window(durvel); }},
        {"group", [&] { pick_the_group(durvel); }},
        {"connect", [&] { connect_and_watch(durvel); }},
        {"both on the wall",
         [&] {
             if (c.mpeg4_beside)
                 h264_steps::live_on_nine_tiles(durvel, "06_both_live");
         }},
        {"save",
         [&] {
             durvel.click(live_panel, save_avi_button);
             ASSERT_TRUE(durvel.dialog("07_saving", "^Live Save$",
                                       durvel.templates().find("libpelsar.so", IDD_SAVE_AVI), box));
         }},
    });
    if (HasFatalFailure())
        return;

    // Each second's growth of both recorders' files, printed as it is measured.
    saving_growth growth(c.name, {{"H.264", [&] { return saved_bytes(folder, h264); }},
                                  {"MPEG-4", [&] { return c.mpeg4_beside ? saved_bytes(folder, 0) : 0; }}});
    growth.watch(d.before, "before");
    ASSERT_GT(growth.seconds(), rate_window);
    const double before = growth.last_rate();
    ASSERT_GT(before, 0) << "nothing of the H.264 recorder is saved";

    ASSERT_EQ(::kill(machine.recorder(static_cast<std::size_t>(h264)).pid(), SIGSTOP), 0);
    growth.watch(d.stall, "stalled");
    person.keep("08_stalled");
    ASSERT_EQ(::kill(machine.recorder(static_cast<std::size_t>(h264)).pid(), SIGCONT), 0);
    // The first window after the recorder went on in which the files grew at a third of the rate before.
    const std::optional<int> recovered = growth.watch_recovery(d.after, "after", before, recover_limit);
    person.keep("09_going_on");
    std::printf(
        "[ figures ] %s: %.0f bytes/s before the stall, %.0f bytes/s in the last %d s; grew at a third "
        "of the rate again %s\n",
        c.name, before, growth.last_rate(), static_cast<int>(rate_window),
        recovered ? (std::to_string(*recovered) + " s after the recorder went on").c_str() : "never");
    std::fflush(stdout);
    EXPECT_TRUE(recovered && *recovered <= recover_limit)
        << "the H.264 recorder's files did not grow at a third of the rate before within " << recover_limit
        << " s of it going on";
    EXPECT_GE(growth.last_rate() * 3, before) << "the files grow slower than a third of the rate before";

    ASSERT_TRUE(close_by(person, "10_saving_stopped", "^Live Save$", *box, IDOK)); // Stop
    std::optional<desktop::dialog_layout> result;
    ASSERT_TRUE(durvel.dialog("11_saved_files", "^Saved AVI Files$",
                              durvel.templates().find("libpelsar.so", IDD_AVI_RESULT), result));
    const int tail =
        d.after - static_cast<int>(rate_window); // the seconds after the stall measured in the files
    for (int camera = 0; camera < cameras_per_recorder; ++camera) {
        SCOPED_TRACE("camera " + std::to_string(camera + 1));
        // The MPEG-4 recorder's files beside it, for the figures.
        if (c.mpeg4_beside) {
            const fs::path mpeg4 = final_file(folder, 0, camera);
            const file_figures m = figures_of(picture_times(mpeg4), d.before, tail);
            std::printf(
                "[ file ] %s: %zu pictures over %u s, %d s of them without a picture, %.1f pictures/s "
                "in its first %d s, %.1f in its last %d s\n",
                mpeg4.filename().c_str(), m.pictures, m.last - m.first + 1, m.seconds_without, m.first_rate,
                d.before, m.last_rate, tail);
            EXPECT_GE(m.last_rate * 3, m.first_rate) << mpeg4;
        }
        const fs::path file = final_file(folder, h264, camera);
        ASSERT_FALSE(file.empty()) << "no file of camera " << camera + 1 << " in " << folder;
        const file_figures f = figures_of(picture_times(file), d.before, tail);
        ASSERT_GT(f.pictures, 0u) << file << " holds no picture";
        std::printf("[ file ] %s: %zu pictures over %u s, %d s of them without a picture, %.1f pictures/s in "
                    "its first %d s, %.1f in its last %d s\n",
                    file.filename().c_str(), f.pictures, f.last - f.first + 1, f.seconds_without,
                    f.first_rate, d.before, f.last_rate, tail);
        std::fflush(stdout);
        // The recorder sent every second's pictures (those of the stall after it went on): all are saved.
        EXPECT_LE(f.seconds_without, 1) << file;
        EXPECT_GE(f.last - f.first + 2, static_cast<std::uint32_t>(d.before + d.stall + d.after - 5)) << file;
        // After the stall, at least a third of the pictures a second before it.
        EXPECT_GE(f.last_rate * 3, f.first_rate) << file;
        // Named in the recorder's zone: the times of its first and last picture, an offset of whole quarter
        // hours apart from their GMT seconds.
        const std::string name = file.filename().string();
        const auto named = name_times(name, name_times_at);
        ASSERT_TRUE(named) << name;
        EXPECT_EQ(named->second - named->first, static_cast<std::int64_t>(f.last) - f.first)
            << name << " does not span its pictures";
        EXPECT_EQ((named->first - f.first) % 900, 0) << name << " does not begin with its first picture";
    }
    ASSERT_TRUE(close_by(person, "11_saved_files_closed", "^Saved AVI Files$", *result, IDOK));
    take_steps({{"disconnect",
                 [&] {
                     durvel.click(live_panel, div4_button);
                     disconnect(durvel);
                 }},
                {"quit", [&] { quit_by_return(durvel); }}});
}

INSTANTIATE_TEST_SUITE_P(OperatorDesktop, live_stall,
                         testing::Values(stall_case{"h264", false}, stall_case{"h264_beside_mpeg4", true}),
                         [](const testing::TestParamInfo<stall_case>& info) { return info.param.name; });

} // namespace
} // namespace desktop_test
