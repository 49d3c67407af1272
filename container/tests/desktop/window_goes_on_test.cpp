// The operator's window never waits: a person with one recorder of each kind, the window's clock (the
// time of day at the panel's top right) read from the screen every 100 ms while they act. With the
// recorder answering, playback's changes of direction and jumps on the time line; with the recorder
// stopped dead (SIGSTOP: its connections stay open and nothing answers), Search, Play, Back and DVR
// Setup, each told to the operator, and Exit; a named pipe and the largest image the transfer carries
// chosen for a firmware upgrade, each answered in words, and Exit after each; and a second start of
// Durvel while the first one's window is minimized. Pictures: desktop_<kind>_goes_on_<step>.png,
// desktop_<kind>_silent_<action>_<step>.png, desktop_firmware_<image>_<step>.png and
// desktop_second_start_<step>.png.
#include "steps.h"

#include "dialogs_connection/connection_dialogs.h"
#include "dialogs_firmware/firmware_dialogs.h"
#include "dialogs_input/input_dialogs.h"
#include "setup/system_page.h"
#include "test_support/picture_measures.h"
#include "test_support/temp_folder.h"
#include "test_support/unwritten_pipe.h"
#include "test_support/build_paths.h"
#include "test_support/machine_pace.h"
#include "ui/commctrl.h"
#include "ui/window.h"
#include "zel_orb/zuRSetupZELMainDlg.h"
#include "zel_orb/zuRSetupZELSystemDlg.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>
#include <thread>
#include <tuple>

namespace desktop_test {
namespace {

using desktop::clock_stand;
using desktop::clock_watch;
using desktop::face_down;
using desktop::face_down_hover;
using desktop::face_hover;
using desktop::face_normal;
using desktop::watch_clock;
using test_support::picture_in;

const char one_recorder[] = "One recorder";

// How long the window's clock may stand still at an action. A window that waits on its recorder there
// stands at least one of the recorder's time-outs (the MPEG-4 library's 5 s for a question, 30 s for an
// H.264 reply); one that goes on stands the clock's second and what a loaded machine adds to its paint
// (2.1 s seen at a load of 20 on eight cores). The bound lies between, below the shortest time-out.
constexpr std::chrono::milliseconds stand_limit{4000};
// Exit, answered Yes, takes the window away at once: one that waits on its recorder first stands its
// time-out, as at any action (stand_limit). The program then ends within its own bound (the stop limit,
// 4 s, past which it is ended by force) and what a loaded machine adds to a process's end (11.4 s from
// the Yes to the end seen at a load of 20, 24.9 s on two cores at a load of 14 each); a program that
// waits on its recorders without that bound never ends. Stretched at the machine's pace.
constexpr std::chrono::milliseconds end_limit{20000};
constexpr std::chrono::milliseconds end_most{60000};
// The wait box's Ok tells the person why within this. Whether the window came back at once is judged by
// its clock (stand_limit: a window that waits for its recorder's answer first stands its time-out); the
// box's showing on the screen is a loaded machine's pace (4.7 s seen with a busy loop on each core), which
// 2 s did not hold.
constexpr seconds give_back_limit{20};
// How long a window that waits on a silent recorder may take to paint again: the test waits for it, to
// tell how long it stood (one that asks a silent recorder one question after another on its own thread
// stands minutes).
constexpr seconds frozen_limit{240};

struct kind_case {
    const char* name;
    recorder_kind kind;
    // The recorder's library gives up on a question that gets no answer within its time-out (5 s for the
    // MPEG-4 library, 30 s for an H.264 reply): the operator is told within it, and what a loaded
    // machine adds.
    seconds told_limit;
    // The simulated recorder's options that stop it dead (SIGSTOP of its own process) at the start of
    // its second playback: Back's restart when Play started the first.
    std::vector<std::string> stop_at_second_playback;
};

void PrintTo(const kind_case& k, std::ostream* out) {
    *out << k.name;
}

std::string figure(std::chrono::milliseconds ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", static_cast<double>(ms.count()) / 1000.0);
    return text;
}

// Durvel connected to one recorder of a kind in a group of its own, its clock watched from the screen.
class operator_at_work : public testing::Test {
protected:
    operator_at_work(const kind_case& kind, const std::string& mode) : kind_(kind), machine_(true, mode) {}

    desktop::desk& person() { return machine_.person(); }
    test_support::child_process& recorder() { return machine_.recorder(0); }

    // `sim_arguments`: more options of the simulated recorder.
    void start_connected(const std::vector<std::string>& sim_arguments = {}) {
        ASSERT_TRUE(machine_.start(
            one_recorder, {{mpeg4_name, kind_.kind, cameras_per_recorder, true, 132, sim_arguments}}));
        live_steps::start_and_connect(durvel_);
        if (HasFatalFailure())
            return;
        watch_ = std::make_unique<clock_watch>(machine_.screen().display(), durvel_.clock_area(),
                                               durvel_.clock_reader());
        ASSERT_TRUE(watch_->watching());
        ASSERT_TRUE(clock_goes_on("06_clock_read", answer_limit)) << "the window's clock is not read";
    }

    // Search from the live panel, and a click in the middle of the day's recordings (where playback
    // starts); `t` the time line's clock for the steps after.
    testing::AssertionResult search_from_the_middle(search_steps::time_line& t) {
        durvel_.click(live_panel, search_button);
        person().look();
        if (testing::AssertionResult shown = search_shown("07_search"); !shown)
            return shown;
        t = search_steps::time_line_of(durvel_);
        const int middle = search_steps::inside_blocks(person().grab(), t);
        if (middle < 0)
            return testing::AssertionFailure() << "no recordings on the time line";
        person().click(QPoint(middle, t.row0));
        // The search panel starts its clock's timer anew as it opens, which shifts the second it shows
        // by: the actions after are timed from a clock that has gone on since.
        return clock_goes_on("07_search_clock_going_on", answer_limit);
    }

    // Exit of this panel, answered Yes (it has the focus): the program ends within its bound. Its exit
    // status, or none when it did not end.
    std::optional<int> exit_ends_the_program(const std::string& step, const std::string& what,
                                             std::uint16_t panel, std::uint16_t exit) {
        durvel_.click(panel, exit);
        // Exit is never held back: the usual question comes.
        EXPECT_TRUE(person().wait_dialog(step, "^Confirm$", durvel_.window(), answer_limit))
            << "no quit question";
        person().watch({});
        person().key("Return");
        const watch_clock::time_point answered = watch_clock::now();
        // When the window went and when the program ended: a window that waits on its recorder stays.
        std::optional<watch_clock::time_point> window_went;
        std::optional<int> status;
        while (!status && watch_clock::now() - answered < frozen_limit) {
            if (!window_went && !person().window("^Durvel$"))
                window_went = watch_clock::now();
            status = durvel_.process().wait_for_exit(std::chrono::milliseconds(50));
        }
        const auto since_yes = [&](watch_clock::time_point t) {
            return std::chrono::duration_cast<std::chrono::milliseconds>(t - answered);
        };
        const auto took = since_yes(watch_clock::now());
        const auto went = since_yes(window_went.value_or(watch_clock::now()));
        std::printf(
            "[ end ] %s: Exit took the window away after %s and ended the program after %s (status %s)\n",
            what.c_str(), figure(went).c_str(), status ? figure(took).c_str() : "never",
            status ? std::to_string(*status).c_str() : "none");
        std::fflush(stdout);
        EXPECT_TRUE(status.has_value()) << "Exit does not end the program";
        EXPECT_LE(went, stand_limit) << "the window stayed " << figure(went) << " after the Yes";
        if (status) {
            EXPECT_LE(took, test_support::paced(end_limit, end_most))
                << "Exit ended the program after " << figure(took);
        }
        return status;
    }

    // The clock shows two more times of day than it shows now.
    testing::AssertionResult clock_goes_on(const std::string& step, seconds limit) {
        std::optional<int> shown = watch_->last();
        int ticks = 0;
        return person().wait(
            step, "the window's clock going on",
            [&] {
                const std::optional<int> now = watch_->last();
                if (now && now != shown) {
                    shown = now;
                    ++ticks;
                }
                return ticks >= 2;
            },
            limit);
    }

    // How long the clock stood from `from` until it went on after the action's answer showed; printed as
    // the action's freeze figure, and checked against `limit`.
    void judge_stand(const std::string& step, const std::string& action, watch_clock::time_point from,
                     std::chrono::milliseconds limit) {
        EXPECT_TRUE(clock_goes_on(step + "_clock_going_on", frozen_limit));
        const clock_stand s = watch_->stand(from, watch_clock::now());
        const auto stood_from = std::chrono::duration_cast<std::chrono::milliseconds>(s.began - from);
        std::printf("[ freeze ] %s, %s: the clock stood %s from %s after the action (%d looks, %d unread)\n",
                    kind_.name, action.c_str(), figure(s.longest).c_str(), figure(stood_from).c_str(),
                    s.readings, s.unread);
        std::fflush(stdout);
        EXPECT_LE(s.longest, limit) << "the clock stood " << figure(s.longest) << " at " << action;
    }

    // The search panel with the day's recordings, Stop held down.
    testing::AssertionResult search_shown(const std::string& step) {
        const search_steps::time_line t = search_steps::time_line_of(durvel_);
        return person().see(
            step, "the day's recordings on the time line, Stop held down",
            [&](const QImage& s) {
                return search_steps::first_block(s, t) >= 0 &&
                       durvel_.shows_face(s, search_panel, s_stop, {face_down, face_down_hover});
            },
            picture_limit);
    }

    // A recorded picture on the search wall's first tile, with the button of its direction held down.
    testing::AssertionResult playing(const std::string& step, std::uint16_t held) {
        return person().see(
            step, "a recorded picture on the first tile, " + std::to_string(held) + " held down",
            [&](const QImage& s) {
                return picture_in(s, tile_inside(durvel_.wall_area(search_panel), 4, 0)) &&
                       durvel_.shows_face(s, search_panel, held, {face_down, face_down_hover});
            },
            picture_limit);
    }

    // The recorder stopped dead: its connections stay open and nothing answers on them.
    testing::AssertionResult stop_recorder(const std::string& step) {
        if (::kill(recorder().pid(), SIGSTOP) != 0)
            return testing::AssertionFailure() << "the recorder cannot be stopped";
        return person().wait(
            step, "the recorder stopped", [&] { return process_stopped(recorder().pid()); }, answer_limit);
    }

    const kind_case kind_;
    desktop_machine machine_;
    operator_window durvel_{machine_};
    std::unique_ptr<clock_watch> watch_;
};

const kind_case mpeg4_recorder{"mpeg4", recorder_kind::mpeg4, seconds(10), {"--stop-at", "6:2"}};
const kind_case h264_recorder{
    "h264", recorder_kind::h264, seconds(40), {"--rtsp-stop-at", "PLAY/playback:2"}};

class window_goes_on : public operator_at_work, public testing::WithParamInterface<kind_case> {
protected:
    window_goes_on() : operator_at_work(GetParam(), std::string(GetParam().name) + "_goes_on") {}
};

// Search mode, playing from the middle of the day's recordings: Back, Play again and three clicks on the
// time line 0.7 s apart each restart the playback, and the window's clock goes on through every one.
TEST_P(window_goes_on, WhilePlaybackChangesDirectionAndJumps) {
    start_connected();
    if (HasFatalFailure())
        return;
    search_steps::time_line t;
    ASSERT_TRUE(search_from_the_middle(t));
    const QImage day = person().grab();
    const int first = search_steps::first_block(day, t), last = search_steps::last_block(day, t);
    ASSERT_GE(last - first, 12) << "the day's recordings are too short a stretch of the time line";
    const struct {
        const char* step;
        const char* action;
        std::function<void()> act;
        std::uint16_t held;
    } presses[] = {
        {"08_play", "Play", [&] { durvel_.click(search_panel, s_play); }, s_play},
        {"09_back", "Back", [&] { durvel_.click(search_panel, s_back); }, s_back},
        {"10_play_again", "Play again", [&] { durvel_.click(search_panel, s_play); }, s_play},
        {"11_time_line", "three time-line clicks 0.7 s apart",
         [&] {
             // A person's rhythm, not a wait: each click lands while the last one's restart runs.
             const watch_clock::time_point begun = watch_clock::now();
             const int points[] = {first + (last - first) / 4, (first + last) / 2, last - (last - first) / 4};
             for (int i = 0; i < 3; ++i) {
                 std::this_thread::sleep_until(begun + i * std::chrono::milliseconds(700));
                 person().click(QPoint(points[i], t.row0));
             }
         },
         s_play},
    };
    for (const auto& p : presses) {
        SCOPED_TRACE(p.action);
        const watch_clock::time_point from = watch_clock::now();
        p.act();
        person().look();
        ASSERT_TRUE(playing(p.step, p.held));
        judge_stand(p.step, p.action, from, stand_limit);
    }
    durvel_.click(search_panel, s_stop);
    person().look();
    ASSERT_TRUE(search_shown("12_stopped"));
}

INSTANTIATE_TEST_SUITE_P(OperatorDesktop, window_goes_on, testing::Values(mpeg4_recorder, h264_recorder),
                         [](const testing::TestParamInfo<kind_case>& info) { return info.param.name; });

// What the person does while the recorder does not answer: Search from live, Play, Back and DVR Setup in
// search mode, each from where the last stop left the playback; or Exit while playing; or, while Back
// waits for the recorder, Exit or the wait box's Ok.
enum class silent_step { search, play, back, setup, exit, back_then_exit, back_then_give_up };

struct silent_case {
    kind_case kind;
    silent_step step;
    const char* action;
    const char* name;
};

void PrintTo(const silent_case& c, std::ostream* out) {
    *out << c.kind.name << " " << c.action;
}

class silent_recorder : public operator_at_work, public testing::WithParamInterface<silent_case> {
protected:
    silent_recorder()
        : operator_at_work(GetParam().kind,
                           std::string(GetParam().kind.name) + "_silent_" + GetParam().name) {}

    // The action itself, as the person takes it.
    void act(silent_step step) {
        switch (step) {
            case silent_step::search:
                durvel_.click(live_panel, search_button);
                break;
            case silent_step::play:
                durvel_.click(search_panel, s_play);
                break;
            case silent_step::back:
                durvel_.click(search_panel, s_back);
                break;
            case silent_step::setup: {
                durvel_.click(search_panel, s_dvr_setup);
                if (kind_.kind != recorder_kind::mpeg4)
                    break;
                // An MPEG-4 recorder's setup asks its password first; the recorder is asked once it is given.
                std::optional<desktop::dialog_layout> authority;
                ASSERT_TRUE(durvel_.dialog("11_password", "^Check Authority$",
                                           durvel_.templates().find("libpelsar.so", IDD_CHECK_AUTHORITY),
                                           authority));
                person().click(
                    authority
                        ->nth(0,
                              [](const ui::dialog_item& i) { return desktop::is_edit_with(i, ES_PASSWORD); })
                        .center());
                person().type("1234");
                person().click(authority->control(IDOK).center());
                break;
            }
            case silent_step::exit:
            case silent_step::back_then_exit:
            case silent_step::back_then_give_up:
                break;
        }
    }

    // The buttons say what plays while the person reads why nothing does: Play and Back let go.
    void expect_the_buttons_show_nothing_plays(const std::string& step) {
        const QImage s = person().grab();
        person().keep(step + "_buttons");
        EXPECT_FALSE(durvel_.shows_face(s, search_panel, s_play, {face_down, face_down_hover}))
            << "Play stays lit";
        EXPECT_FALSE(durvel_.shows_face(s, search_panel, s_back, {face_down, face_down_hover}))
            << "Back stays lit";
    }

    // Playing from the middle of the day, Back pressed.
    testing::AssertionResult back_pressed(search_steps::time_line& t) {
        if (testing::AssertionResult searched = search_from_the_middle(t); !searched)
            return searched;
        durvel_.click(search_panel, s_play);
        person().look();
        if (testing::AssertionResult played = playing("10_playing", s_play); !played)
            return played;
        if (process_stopped(recorder().pid()))
            return testing::AssertionFailure() << "the recorder stopped before Back";
        durvel_.click(search_panel, s_back);
        return testing::AssertionSuccess();
    }

    // Back pressed, and the recorder stopped dead at Back's own start of its playback: the library waits
    // on it from then on, and gives up after its time-out. Watched from the recorder's process, not from
    // the screen, so that the next press lands well within that time-out on a loaded machine too.
    testing::AssertionResult back_stopped_the_recorder(search_steps::time_line& t) {
        if (testing::AssertionResult pressed = back_pressed(t); !pressed)
            return pressed;
        return stopped_at_back();
    }

    testing::AssertionResult stopped_at_back() {
        const watch_clock::time_point from = watch_clock::now();
        while (!process_stopped(recorder().pid()) && watch_clock::now() - from < answer_limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (!process_stopped(recorder().pid()))
            return testing::AssertionFailure() << "the recorder did not stop at Back's playback";
        return testing::AssertionSuccess();
    }

    // Playing from the middle of the day, Back pressed: the recorder stops dead at Back's own start of
    // its playback (started with the kind's stop_at_second_playback), and the wait box shows. Stopped
    // before Back instead, a recorder whose stream falls silent is lost once the library's time-out
    // passes (5 s for the MPEG-4 library), which a loaded machine can reach before Back is handled.
    testing::AssertionResult back_waits(search_steps::time_line& t,
                                        std::optional<desktop::dialog_layout>& box) {
        if (testing::AssertionResult pressed = back_pressed(t); !pressed)
            return pressed;
        person().look();
        // Looked for at once: an MPEG-4 recorder's wait ends with its library's time-out (5 s).
        if (testing::AssertionResult shown =
                durvel_.dialog("12_waiting", "^Please wait$",
                               durvel_.templates().find("libpelsar.so", IDD_MESSAGE), box, answer_limit);
            !shown)
            return shown;
        // The box may first be the stop's, which the recorder still answers.
        return stopped_at_back();
    }
};

// With the recorder stopped dead (SIGSTOP), each action tells the operator within the recorder's
// time-out that it does not answer, while the window's clock goes on; and Exit, answered Yes while
// playback waits on the stopped recorder, ends the program within its bound.
TEST_P(silent_recorder, WhileTheRecorderDoesNotAnswer) {
    const silent_case& c = GetParam();
    const bool back_first = c.step == silent_step::back_then_exit || c.step == silent_step::back_then_give_up;
    start_connected(back_first ? kind_.stop_at_second_playback : std::vector<std::string>{});
    if (HasFatalFailure())
        return;
    search_steps::time_line t;
    if (c.step != silent_step::search) {
        ASSERT_TRUE(search_from_the_middle(t));
    }
    if (c.step == silent_step::exit) {
        durvel_.click(search_panel, s_play);
        person().look();
        ASSERT_TRUE(playing("10_playing", s_play));
        ASSERT_TRUE(stop_recorder("11_recorder_stopped"));
        exit_ends_the_program("12_exit", kind_.name, search_panel, s_exit);
        EXPECT_EQ(::kill(recorder().pid(), SIGCONT), 0);
        return;
    }
    if (c.step == silent_step::back_then_exit) {
        ASSERT_TRUE(back_stopped_the_recorder(t));
        // Exit is never held back: the wait ends and the usual question comes.
        exit_ends_the_program("13_exit", std::string(kind_.name) + ", Exit while Back waited", search_panel,
                              s_exit);
        EXPECT_EQ(::kill(recorder().pid(), SIGCONT), 0);
        return;
    }
    if (c.step == silent_step::back_then_give_up) {
        std::optional<desktop::dialog_layout> box;
        ASSERT_TRUE(back_waits(t, box));
        // The wait box's Ok gives the wait up: the window is back at once, the person told why.
        const watch_clock::time_point pressed = watch_clock::now();
        person().click(box->control(IDOK).center());
        const testing::AssertionResult told = person().wait_window("14_told", "^Warning$", give_back_limit);
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(watch_clock::now() - pressed);
        std::printf("[ given up ] %s: told %s after the wait box's Ok\n", kind_.name,
                    told ? figure(took).c_str() : "not");
        EXPECT_TRUE(told) << "the window is not back within " << give_back_limit.count() << " s of the Ok";
        judge_stand("14", "the wait box's Ok", pressed, stand_limit);
        if (!told)
            return;
        expect_the_buttons_show_nothing_plays("14_told");
        person().key("Return");
        // The recorder is then handled as lost: the retry box, which brings it back once it answers.
        EXPECT_TRUE(person().wait_window("15_retry", "^Connection retries", answer_limit))
            << "the recorder is not handled as lost";
        EXPECT_EQ(::kill(recorder().pid(), SIGCONT), 0);
        EXPECT_TRUE(person().window_gone("16_back", "^Connection retries", kind_.told_limit));
        return;
    }
    ASSERT_TRUE(stop_recorder("10_recorder_stopped"));
    const watch_clock::time_point from = watch_clock::now();
    act(c.step);
    const testing::AssertionResult told = person().wait_window("12_told", "^Warning$", kind_.told_limit);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(watch_clock::now() - from);
    std::printf("[ told ] %s, %s: %s\n", kind_.name, c.action,
                told ? ("after " + figure(took)).c_str() : "not told");
    EXPECT_TRUE(told) << c.action << ": the operator is not told within " << kind_.told_limit.count() << " s";
    judge_stand("12", c.action, from, stand_limit);
    if (told && (c.step == silent_step::play || c.step == silent_step::back))
        expect_the_buttons_show_nothing_plays("12_told");
    EXPECT_EQ(::kill(recorder().pid(), SIGCONT), 0);
    if (told) {
        person().keep("12_told");
        person().key("Return");
        EXPECT_TRUE(person().window_gone("13_answered", "^Warning$", answer_limit));
    }
}

std::vector<silent_case> silent_cases() {
    std::vector<silent_case> cases;
    for (const kind_case& kind : {mpeg4_recorder, h264_recorder})
        for (const auto& [step, action, name] :
             {std::tuple{silent_step::search, "Search", "search"},
              std::tuple{silent_step::play, "Play", "play"}, std::tuple{silent_step::back, "Back", "back"},
              std::tuple{silent_step::setup, "DVR Setup", "dvr_setup"},
              std::tuple{silent_step::exit, "Exit", "exit"},
              std::tuple{silent_step::back_then_exit, "Exit while Back waits", "back_exit"},
              std::tuple{silent_step::back_then_give_up, "the wait box's Ok while Back waits",
                         "back_give_up"}})
            cases.push_back({kind, step, action, name});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(OperatorDesktop, silent_recorder, testing::ValuesIn(silent_cases()),
                         [](const testing::TestParamInfo<silent_case>& info) {
                             return std::string(info.param.kind.name) + "_" + info.param.name;
                         });

// The edition that checks how old the recorder's password is, after every connect: its MPEG-4 recorder
// stops dead as it is asked (its process stops itself at the question). The window's clock goes on
// while the check waits, and the program still ends at Exit.
TEST(OperatorDesktop, ThePasswordAgeCheckOfAStoppedRecorderLeavesTheWindowGoingOn) {
    desktop_machine machine(true, "password_age");
    recorder_spec north{mpeg4_name, recorder_kind::mpeg4, cameras_per_recorder};
    north.sim_arguments = {"--model", "23", "--stop-at", "27"};
    ASSERT_TRUE(machine.start(one_recorder, {north}));
    {
        const fs::path config = machine.programs() / "config.ini";
        std::string text = read_file(config);
        const std::size_t at = text.find("COMPANY_CODE=0");
        ASSERT_NE(at, std::string::npos) << "the installed config.ini names no edition";
        text.replace(at, 14, "COMPANY_CODE=32");
        // The installed file is a link to the build's: a file of its own takes its place.
        fs::remove(config);
        std::ofstream(config) << text;
    }
    operator_window durvel(machine);
    desktop::desk& person = machine.person();
    live_steps::start_and_see_the_window(durvel);
    if (testing::Test::HasFatalFailure())
        return;
    live_steps::pick_the_group(durvel);
    if (testing::Test::HasFatalFailure())
        return;
    clock_watch watch(machine.screen().display(), durvel.clock_area(), durvel.clock_reader());
    ASSERT_TRUE(watch.watching());
    const auto clock_ticks = [&](const std::string& step, seconds limit) {
        std::optional<int> shown = watch.last();
        int ticks = 0;
        return person.wait(
            step, "the window's clock going on",
            [&] {
                const std::optional<int> now = watch.last();
                if (now && now != shown) {
                    shown = now;
                    ++ticks;
                }
                return ticks >= 2;
            },
            limit);
    };
    ASSERT_TRUE(clock_ticks("05_clock_read", answer_limit));
    const watch_clock::time_point from = watch_clock::now();
    durvel.click(live_panel, connect_button);
    person.look();
    test_support::child_process& recorder = machine.recorder(0);
    ASSERT_TRUE(person.wait(
        "06_asked", "the recorder stopped at the question", [&] { return process_stopped(recorder.pid()); },
        answer_limit))
        << "the password's age was not asked";
    // The check's wait runs out with the MPEG-4 library's time-out, and the window goes on after it.
    ASSERT_TRUE(person.wait(
        "07_waited", "the check's time-out", [&] { return watch_clock::now() - from > seconds(8); },
        seconds(20)));
    EXPECT_TRUE(clock_ticks("07_clock_going_on", seconds(240)));
    const clock_stand stand = watch.stand(from, watch_clock::now());
    std::printf("[ freeze ] password age: the clock stood %s (%d looks, %d unread)\n",
                figure(stand.longest).c_str(), stand.readings, stand.unread);
    std::fflush(stdout);
    EXPECT_LE(stand.longest, stand_limit) << "the clock stood " << figure(stand.longest);
    EXPECT_EQ(::kill(recorder.pid(), SIGCONT), 0);
}

// --- The firmware upgrade's image ---------------------------------------------------------------------

// What a person may pick as the image of a firmware upgrade: a named pipe nobody writes to, and the
// largest image the transfer can carry (4 GiB less a byte, most of it a hole of its file).
enum class image_kind { pipe, huge };

struct image_case {
    image_kind kind;
    const char* name;
};

void PrintTo(const image_case& c, std::ostream* out) {
    *out << c.name;
}

const kind_case upgradable_recorder{"mpeg4_upgradable", recorder_kind::mpeg4_upgradable, seconds(10), {}};

class firmware_image : public operator_at_work, public testing::WithParamInterface<image_case> {
protected:
    firmware_image() : operator_at_work(upgradable_recorder, std::string("firmware_") + GetParam().name) {}

    // The tab of a tab control with these tabs, in the font of the dialog it lies in, as the window layer
    // lays it out: a tab control of the layer made here, off the screen, with the same font and texts.
    static QRect tab_of(const ui::dialog_template& dialog, const std::vector<std::u16string>& texts,
                        int index) {
        HWND tabs = CreateWindowEx(0, WC_TABCONTROL, u"", WS_POPUP, 0, 0, 600, 40, nullptr, nullptr, nullptr,
                                   nullptr);
        if (!tabs)
            return {};
        const int pixels = (dialog.font_points * 96 + 36) / 72;
        HFONT font =
            CreateFont(-pixels, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, dialog.font_face);
        SendMessage(tabs, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        for (std::size_t i = 0; i < texts.size(); ++i) {
            TCITEM item{};
            item.mask = TCIF_TEXT;
            item.pszText = const_cast<LPWSTR>(texts[i].c_str());
            SendMessage(tabs, TCM_INSERTITEM, i, reinterpret_cast<LPARAM>(&item));
        }
        RECT r{};
        SendMessage(tabs, TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
        DestroyWindow(tabs);
        DeleteObject(font);
        return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
    }

    // DVR Setup, the recorder's password given; on its setup's system page, FW Upgrade: the
    // Firmware Upgrade dialog.
    void open_the_upgrade(std::optional<desktop::dialog_layout>& upgrade) {
        // The group's one recorder is the one set up: no choice is asked.
        durvel_.click(live_panel, dvr_setup_button);
        std::optional<desktop::dialog_layout> authority;
        ASSERT_TRUE(durvel_.dialog("11_password", "^Check Authority$",
                                   durvel_.templates().find("libpelsar.so", IDD_CHECK_AUTHORITY), authority));
        person().click(
            authority->nth(0, [](const ui::dialog_item& i) { return desktop::is_edit_with(i, ES_PASSWORD); })
                .center());
        person().type("1234");
        person().click(authority->control(IDOK).center());
        // The setup: larger than the operator's window, so it is looked for by its title alone.
        const ui::dialog_template* main = durvel_.templates().find("libmorvex.so", IDD_ZEL_MAIN);
        const ui::dialog_template* system = durvel_.templates().find("libmorvex.so", IDD_ZEL_SYSTEM);
        ASSERT_TRUE(main && system) << "the programs hold no template of the recorder's setup";
        QRect place;
        ASSERT_TRUE(person().wait_window("12_setup", "^Remote Setup$", start_limit, &place));
        const desktop::dialog_layout setup(*main, place);
        const QRect tabs = setup.control(IDC_ZEL_TABS);
        const QRect system_tab = tab_of(*main, {u"Record", u"Camera", u"Sound", u"Event", u"System"}, 4);
        ASSERT_FALSE(system_tab.isEmpty());
        // The system page lies in the tab control below its tabs (the setup's own placement).
        const desktop::dialog_layout page(*system, QRect(tabs.topLeft() + QPoint(1, 21), tabs.size()));
        const QRect fw_upgrade = page.control(system_page::IDC_FW_UPGRADE);
        person().look();
        ASSERT_TRUE(person().see(
            "12_setup", "the setup painted",
            [&](const QImage& s) { return controls_drawn(s, setup, {IDOK}); }, start_limit));
        person().click(system_tab.translated(tabs.topLeft()).center());
        person().look();
        ASSERT_TRUE(person().see(
            "13_system_page", "FW Upgrade on the system page",
            [&](const QImage& s) { return controls_drawn(s, page, {system_page::IDC_FW_UPGRADE}); },
            answer_limit));
        person().click(fw_upgrade.center());
        ASSERT_TRUE(durvel_.dialog("14_upgrade", "^Firmware Upgrade$",
                                   durvel_.templates().find("libpelsar.so", IDD_ETH_DOWNLOADER), upgrade));
    }
};

// The image is typed into the Firmware Upgrade dialog and OK pressed: a named pipe is refused in words at
// once, the huge image is read behind the wait box and its confirmation asked; the window's clock goes on
// meanwhile. The person cancels, and Exit ends the program within its bound.
TEST_P(firmware_image, NeverHoldsTheWindowAndExitEndsTheProgram) {
    const image_case& c = GetParam();
    test_support::temp_folder images("desktop_firmware");
    // From the root: an earlier machine's folder, where the test's process stands, may be gone.
    ASSERT_EQ(std::system((std::string("cd / && python3 '") + FW_FIXTURE_SCRIPT + "' '" + images.path() +
                           "' > /dev/null")
                              .c_str()),
              0);
    // A program held in its open() of the pipe is let go in the end, so the test ends.
    std::optional<test_support::unwritten_pipe> pipe;
    std::string image;
    if (c.kind == image_kind::pipe) {
        pipe.emplace(images / "pipe.img", frozen_limit / 4);
        ASSERT_TRUE(pipe->made());
        image = pipe->path();
    } else {
        image = images / "huge.img";
        fs::copy_file(images / "upgrade.img", image);
#if defined(__SANITIZE_ADDRESS__)
        // The sanitizers' build reads the image many times slower: a gigabyte holds the window as long.
        const off_t huge_size = off_t{1} << 30;
#else
        const off_t huge_size = 0xFFFFFFFFll;
#endif
        ASSERT_EQ(::truncate(image.c_str(), huge_size), 0);
    }
    start_connected();
    if (HasFatalFailure())
        return;
    std::optional<desktop::dialog_layout> upgrade;
    open_the_upgrade(upgrade);
    if (HasFatalFailure())
        return;
    person().click(upgrade->control(1000).center());
    person().type(image);
    const watch_clock::time_point from = watch_clock::now();
    person().click(upgrade->control(1001).center());
    if (c.kind == image_kind::pipe) {
        ASSERT_TRUE(person().wait_window("15_refused", "^Error$", frozen_limit)) << "the pipe is not refused";
        judge_stand("15_refused", "a pipe as the image", from, stand_limit);
        person().keep("15_refused");
        person().key("Return");
        ASSERT_TRUE(person().window_gone("16_refusal_read", "^Error$", answer_limit));
        person().click(upgrade->control(IDCANCEL).center());
    } else {
        // Hashing 4 GiB takes a while; the wait box says so meanwhile.
        ASSERT_TRUE(person().wait_window("15_confirm", "^Confirm$", frozen_limit)) << "no confirmation";
        judge_stand("15_confirm", "the huge image", from, stand_limit);
        person().keep("15_confirm");
        // No: the focus goes from Yes to No, which a space presses.
        person().key("Tab");
        person().key("space");
        ASSERT_TRUE(person().window_gone("16_answered_no", "^Confirm$", answer_limit));
    }
    ASSERT_TRUE(person().window_gone("17_upgrade_closed", "^Firmware Upgrade$", answer_limit));
    const std::optional<int> status =
        exit_ends_the_program("18_exit", std::string("firmware ") + c.name, live_panel, exit_button);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 0) << durvel_.process().err_tail();
}

INSTANTIATE_TEST_SUITE_P(OperatorDesktop, firmware_image,
                         testing::Values(image_case{image_kind::pipe, "pipe"},
                                         image_case{image_kind::huge, "huge"}),
                         [](const testing::TestParamInfo<image_case>& info) {
                             return std::string(info.param.name);
                         });

// Durvel runs with its window minimized and another window where it was; a second Durvel of the same
// person ends, says on standard error that one runs, and the first one's window is shown again, on top.
TEST(OperatorDesktop, ASecondStartBringsTheMinimizedWindowBack) {
    desktop_machine machine(true, "second_start");
    ASSERT_TRUE(machine.start(one_recorder, {{mpeg4_name, recorder_kind::mpeg4, cameras_per_recorder}}));
    operator_window durvel(machine);
    desktop::desk& person = machine.person();
    live_steps::start_and_see_the_window(durvel);
    if (HasFatalFailure())
        return;
    const desktop::x_desktop& x = machine.screen();
    const std::vector<unsigned long> found = x.windows("^Durvel$");
    ASSERT_EQ(found.size(), 1u) << "the operator's window is not one window";
    const unsigned long window = found.front();
    x.minimize(window);
    ASSERT_TRUE(person.wait(
        "10_minimized", "the window minimized", [&] { return !x.shown(window); }, answer_limit));
    // Another program's window over the place where the operator's was.
    test_support::child_options o;
    o.set_env = x.environment();
    o.unset_env = {"XAUTHORITY"};
    const QRect place = durvel.window();
    test_support::child_process other({"xmessage", "-title", "Other", "-geometry",
                                       std::to_string(place.width()) + "x" + std::to_string(place.height()) +
                                           "+" + std::to_string(place.x()) + "+" + std::to_string(place.y()),
                                       "Another program"},
                                      o);
    ASSERT_TRUE(person.wait_window("11_other_window", "^Other$", answer_limit));
    person.keep("11_other_window");

    const std::unique_ptr<program> second = machine.start_program("Durvel", "durvel_second");
    const std::optional<int> status = second->wait_for_exit(start_limit);
    ASSERT_TRUE(status.has_value()) << "the second Durvel does not end";
    EXPECT_NE(second->err_tail().find("already runs"), std::string::npos)
        << "the second Durvel does not say that one runs; it said: " << second->err_tail();
    std::string why;
    EXPECT_TRUE(person.wait(
        "12_brought_back", "the first window shown again", [&] { return x.shown(window, &why); },
        answer_limit))
        << "the first window is " << why;
    EXPECT_TRUE(person.wait(
        "12_raised", "the first window on top of the other",
        [&] {
            const std::vector<unsigned long> order = x.stacking();
            return !order.empty() && order.back() == window;
        },
        answer_limit));
    // What the screen shows there: the operator's panel, not the other window.
    person.look();
    EXPECT_TRUE(person.see(
        "12_brought_back", "the operator's panel drawn at its place",
        [&](const QImage& s) {
            return durvel.shows_face(s, live_panel, exit_button, {face_normal, face_hover}) &&
                   durvel.shows_face(s, live_panel, connect_button, {face_normal, face_hover});
        },
        answer_limit));
    EXPECT_EQ(durvel.process().ended(), "") << "the first Durvel ended";
    live_steps::quit_by_return(durvel);
}

} // namespace
} // namespace desktop_test
