// Live saving from an MPEG-4 recorder that stops answering, at a real desktop: the person saves the live
// video of a recorder's four cameras (model 5, whose files the recorder library writes itself, and model
// 132, whose files the viewer's own live recorder writes), the recorder is stopped dead (SIGSTOP: its
// connections stay open and nothing answers on them), its loss shows (the retry box over the window),
// and the person presses Stop in the Live Save box. Within two seconds of the click every file is whole,
// signed (the backup player's watermark check passes) and named from its first picture's time to its
// last, while the recorder is still stopped. Pictures: desktop_live_save_stop_<model>_<step>.png. And the
// display taken away while it saves (desktop_display_lost_<step>.png).
#include "steps.h"

#include "avi_backup/avi_writer.h"
#include "dialogs_archive/avi_dialogs.h"
#include "test_support/backup_file.h"
#include "test_support/child_process.h"
#include "test_support/file_contents.h"
#include "test_support/live_file_names.h"
#include "test_support/machine_pace.h"
#include "test_support/wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>

namespace desktop_test {
namespace {

const char one_recorder[] = "One recorder";
// How soon after Stop every file is whole, signed and named, on an idle machine; a busy one's pace
// stretches it, never to the MPEG-4 library's 5 s time-out, which a Stop that waits on the stopped
// recorder would stand.
constexpr std::chrono::milliseconds stop_limit{2000};
constexpr std::chrono::milliseconds stop_most{4000};

// Whether a saved file is named from its first picture's local time to its last one's, read from the file
// itself: each key picture's text tells its local time beside its frame header's GMT seconds, which gives
// the recorder's offset; the last picture's time is its frame header's.
testing::AssertionResult named_by_its_pictures(const fs::path& path) {
    const std::string name = path.filename().string();
    const auto named = test_support::named_times(name);
    if (!named)
        return testing::AssertionFailure() << name << " is no final name";
    const backup_test::bytes f = backup_test::read_file(path.string());
    const std::vector<backup_test::key_text> keys = backup_test::key_texts(f);
    if (keys.empty())
        return testing::AssertionFailure() << name << " holds no key picture";
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    const std::size_t at = keys.front().text.rfind(", ");
    if (at == std::string::npos ||
        std::sscanf(keys.front().text.c_str() + at + 2, "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s) != 6)
        return testing::AssertionFailure()
               << name << ": its first key text is \"" << keys.front().text << "\"";
    char first_text[16];
    std::snprintf(first_text, sizeof first_text, "%02d%02d%02d%02d%02d%02d", y % 100, mo, d, h, mi, s);
    const std::int64_t first_local = *test_support::stamp_seconds(first_text);
    const std::int64_t offset = first_local - keys.front().gmt;
    std::uint32_t last_gmt = 0;
    std::size_t idx1 = 0;
    for (const backup_test::chunk& c : backup_test::movi_chunks(f, idx1))
        if ((c.id == "00db" || c.id == "00dc") && c.size >= 24)
            last_gmt = backup_test::u32(f, c.data + 12);
    if (named->first != first_local || named->second != last_gmt + offset)
        return testing::AssertionFailure() << name << ": its pictures go from " << first_text << " for "
                                           << (last_gmt - keys.front().gmt) << " s";
    return testing::AssertionSuccess();
}

// Every file of the folder whole (complete, or ended early by the recorder's loss, and signed) and named
// by its pictures; `why` says what is not yet.
bool every_file_done(const fs::path& folder, std::size_t files, std::string& why) {
    const std::vector<fs::path> saved = avi_files(folder);
    if (saved.size() != files) {
        why = std::to_string(saved.size()) + " files";
        return false;
    }
    for (const fs::path& f : saved) {
        const avi_backup::file_state state = avi_backup::read_state(f.c_str());
        if (state != avi_backup::file_state::complete && state != avi_backup::file_state::ended_early) {
            why = f.filename().string() + " is not whole";
            return false;
        }
        if (!backup_test::player_check(backup_test::read_file(f.string()))) {
            why = f.filename().string() + " is not signed";
            return false;
        }
        if (testing::AssertionResult named = named_by_its_pictures(f); !named) {
            why = named.message();
            return false;
        }
    }
    return true;
}

// Durvel connected to the machine's one recorder, saving its four cameras' live video until every file
// holds pictures; the Live Save box as laid out.
void saving_four_cameras(operator_window& durvel, std::optional<desktop::dialog_layout>& box) {
    live_steps::start_and_connect(durvel);
    if (testing::Test::HasFatalFailure())
        return;
    const fs::path folder = durvel.machine().save_folder();
    durvel.click(live_panel, save_avi_button);
    ASSERT_TRUE(durvel.dialog("10_saving", "^Live Save$",
                              durvel.templates().find("libpelsar.so", IDD_SAVE_AVI), box));
    ASSERT_TRUE(durvel.person().wait(
        "11_saved_a_while", "four files of live pictures",
        [&] {
            const std::vector<fs::path> saved = avi_files(folder);
            std::error_code e;
            return saved.size() == 4 && std::all_of(saved.begin(), saved.end(), [&](const fs::path& f) {
                       return fs::file_size(f, e) > 64 * 1024 && !e;
                   });
        },
        picture_limit));
}

// The same, and then the recorder stopped dead (SIGSTOP: its connections stay open and nothing answers).
void saving_from_a_stopped_recorder(operator_window& durvel, std::optional<desktop::dialog_layout>& box) {
    saving_four_cameras(durvel, box);
    if (testing::Test::HasFatalFailure())
        return;
    const pid_t sim = durvel.machine().recorder(0).pid();
    ASSERT_EQ(::kill(sim, SIGSTOP), 0);
    ASSERT_TRUE(durvel.person().wait(
        "12_recorder_stopped", "the recorder stopped", [&] { return process_stopped(sim); }, answer_limit));
}

class live_save_stop : public testing::TestWithParam<int> {};

TEST_P(live_save_stop, StopCompletesTheFilesOfAStoppedRecorderAtOnce) {
    const int model = GetParam();
    desktop_machine machine(true, "live_save_stop_" + std::to_string(model));
    recorder_spec recorder{mpeg4_name, recorder_kind::mpeg4, cameras_per_recorder};
    recorder.mpeg4_model = model;
    ASSERT_TRUE(machine.start(one_recorder, {recorder}));
    operator_window durvel(machine);
    desktop::desk& person = machine.person();
    std::optional<desktop::dialog_layout> box;
    saving_from_a_stopped_recorder(durvel, box);
    if (HasFatalFailure())
        return;
    const fs::path folder = machine.save_folder();
    test_support::child_process& sim = machine.recorder(0);
    // The loss shows: the library gives a recorder that stopped answering up within its time-out.
    ASSERT_TRUE(person.wait_window("13_loss_shown", "^Connection retries :$", answer_limit));
    person.keep("13_loss_shown");
    person.click(box->control(IDOK).center()); // Stop
    const auto clicked = std::chrono::steady_clock::now();
    std::string why;
    const bool done = test_support::wait_until([&] { return every_file_done(folder, 4, why); }, 30s,
                                               [] { std::this_thread::sleep_for(20ms); });
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - clicked);
    const bool still_stopped = process_stopped(sim.pid());
    person.keep("14_stopped");
    std::printf("[ stop ] model %d: the files were %s %lld ms after Stop\n", model,
                done ? "whole, signed and named" : "not done", static_cast<long long>(took.count()));
    std::fflush(stdout);
    EXPECT_TRUE(done) << "30 s after Stop: " << why;
    EXPECT_LE(took, test_support::paced(stop_limit, stop_most)) << why;
    EXPECT_TRUE(still_stopped) << "the recorder was let go meanwhile";
    // The player's own check of every file, as a person runs it.
    for (const fs::path& f : avi_files(folder)) {
        SCOPED_TRACE(f.filename().string());
        test_support::child_options o;
        o.set_env = machine.screen().environment();
        o.set_env.push_back("QT_QPA_PLATFORM=offscreen");
        o.err_file = (folder.parent_path() / "ostrel.err").string();
        int checked = -1;
        test_support::run_program({(machine.programs() / "Ostrel").string(),
                                   "--screenshot=" + (folder.parent_path() / "checked.png").string(),
                                   "--after=0", "--watermark", f.string()},
                                  o, &checked, std::chrono::minutes(3));
        EXPECT_EQ(checked, 0) << "the player's watermark check\n" << test_support::read_file(o.err_file);
    }
    EXPECT_EQ(::kill(sim.pid(), SIGCONT), 0);
}

INSTANTIATE_TEST_SUITE_P(OperatorDesktop, live_save_stop, testing::Values(5, 132),
                         [](const testing::TestParamInfo<int>& info) {
                             return "model_" + std::to_string(info.param);
                         });

// Exit at the same desktop, its recorder stopped dead while the person saves: Exit pressed a few seconds
// into the silence while the saving is still under way, or Stop pressed once the loss shows and Exit at
// the recovery countdown that follows. Every question on the way out answered Yes (Return): the program
// ends within five seconds of the quit question's answer with status 0, its end never forced, and every
// file whole, signed and named by its pictures while the recorder is still stopped.
// The parameter: Stop during the retries and Exit at the recovery; else Exit while saving.
class exit_while_saving : public testing::TestWithParam<bool> {};

std::string exit_way_name(bool stop_first) {
    return stop_first ? "after_stop" : "saving";
}

TEST_P(exit_while_saving, ExitEndsTheProgramInTimeWithItsFilesNamed) {
    const bool stop_first = GetParam();
    const std::string way = exit_way_name(stop_first);
    desktop_machine machine(true, "exit_while_saving_" + way);
    recorder_spec recorder{mpeg4_name, recorder_kind::mpeg4, cameras_per_recorder};
    recorder.mpeg4_model = 132;
    ASSERT_TRUE(machine.start(one_recorder, {recorder}));
    operator_window durvel(machine);
    desktop::desk& person = machine.person();
    std::optional<desktop::dialog_layout> box;
    saving_from_a_stopped_recorder(durvel, box);
    if (HasFatalFailure())
        return;
    const fs::path folder = machine.save_folder();
    test_support::child_process& sim = machine.recorder(0);
    if (stop_first) {
        ASSERT_TRUE(person.wait_window("13_loss_shown", "^Connection retries :$", answer_limit));
        person.click(box->control(IDOK).center()); // Stop
        ASSERT_TRUE(person.wait_window("14_recovery", "^Connection Recovery$", answer_limit));
    } else {
        // The person's pause, the saving still under way.
        std::this_thread::sleep_for(5s);
    }
    person.keep("15_before_exit");
    durvel.click(live_panel, exit_button);
    // The program is meant to end now.
    person.watch({});
    // Each question on the way out (stop saving?, quit?) and the saved files' list answered by Return, until
    // the program ends; its bound counts from the last answer.
    std::optional<int> status;
    auto answered = std::chrono::steady_clock::now();
    int answers = 0;
    const auto until = answered + 60s;
    while (!(status = durvel.process().wait_for_exit(200ms)) && std::chrono::steady_clock::now() < until) {
        if (person.window("^Confirm$") || person.window("^Saved AVI Files$")) {
            person.keep("16_answer_" + std::to_string(++answers));
            person.key("Return");
            answered = std::chrono::steady_clock::now();
            // The program ended, or the box gone before the next look, so one box is answered once.
            test_support::wait_until(
                [&] {
                    return !durvel.process().running() ||
                           (!person.window("^Confirm$") && !person.window("^Saved AVI Files$"));
                },
                5s, [] { std::this_thread::sleep_for(50ms); });
        }
    }
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - answered);
    std::string why;
    const bool done = every_file_done(folder, 4, why);
    const bool still_stopped = process_stopped(sim.pid());
    std::printf("[ exit ] %s: %s %lld ms after the last of %d answers\n", way.c_str(),
                status ? ("exit status " + std::to_string(*status)).c_str() : "still running",
                static_cast<long long>(took.count()), answers);
    std::fflush(stdout);
    ASSERT_TRUE(status.has_value()) << "the program did not end\n" << durvel.process().err_tail();
    // 0: the end came within the program's own bound (a forced end says 3).
    EXPECT_EQ(*status, 0) << durvel.process().err_tail();
    // The status says whether the program kept its own bound; this bound only catches an end that hangs
    // on, and holds on a busy machine, where a process's last steps can take seconds.
    EXPECT_LE(took, test_support::paced(20s, 60s)) << durvel.process().err_tail();
    EXPECT_TRUE(done) << why << "\n" << durvel.process().err_tail();
    EXPECT_TRUE(still_stopped) << "the recorder was let go meanwhile";
    EXPECT_EQ(::kill(sim.pid(), SIGCONT), 0);
}

INSTANTIATE_TEST_SUITE_P(OperatorDesktop, exit_while_saving, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return exit_way_name(info.param); });

// The display goes away under Durvel while it saves live video (the X server killed, as a logout ends
// it): the program ends by itself, every file it saved whole and signed, and nothing in its end touches
// memory that is gone (under the sanitizers' build, a report on its standard error): its threads still
// call the recorder library while exit() runs, and its windows are still open then.
TEST(OperatorDesktop, ADisplayLostWhileSavingEndsWithWholeFiles) {
    desktop_machine machine(true, "display_lost");
    ASSERT_TRUE(machine.start(one_recorder, {{mpeg4_name, recorder_kind::mpeg4, cameras_per_recorder}}));
    operator_window durvel(machine);
    std::optional<desktop::dialog_layout> box;
    saving_four_cameras(durvel, box);
    if (HasFatalFailure())
        return;
    const fs::path folder = machine.save_folder();
    machine.person().watch({}); // the program is to end now
    machine.end_display();
    const std::optional<int> status = durvel.process().wait_for_exit(std::chrono::minutes(2));
    ASSERT_TRUE(status.has_value()) << "Durvel does not end when its display goes";
    const std::string said = machine.log_tail("durvel", 1 << 16); // a sanitizer's report whole
    std::printf("[ display lost ] Durvel ended with status %d\n", *status);
    // A memory fault of its end, under the sanitizers' build. (What a process ended from under its windows
    // did not free is no fault: the process is gone.)
    EXPECT_EQ(said.find("ERROR: AddressSanitizer"), std::string::npos) << said;
    EXPECT_EQ(said.find("runtime error"), std::string::npos) << said;
    const std::vector<fs::path> saved = avi_files(folder);
    EXPECT_EQ(saved.size(), 4u);
    for (const fs::path& f : saved) {
        SCOPED_TRACE(f.filename().string());
        EXPECT_EQ(avi_backup::read_state(f.c_str()), avi_backup::file_state::complete);
        EXPECT_TRUE(backup_test::player_check(backup_test::read_file(f.string())));
    }
}

} // namespace
} // namespace desktop_test
