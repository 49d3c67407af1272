// Live saving whose files cannot be made or kept, at a real desktop, acted through X input alone: the
// save folder on a read-only disk, deleted or renamed while the person saves, in a home folder whose name
// is not valid UTF-8, and a second person of the machine saving the same camera into the same shared
// folder. The person is told in words within two seconds (a warning, or the Live Save box's own line),
// the list of saved files names no file that is not there, and no file that lost pictures is called
// whole. Pictures: desktop_live_fault_<case>_<step>.png.
#include "steps.h"

#include "avi_backup/avi_writer.h"
#include "dialogs_archive/avi_dialogs.h"
#include "test_support/backup_file.h"
#include "test_support/file_contents.h"
#include "test_support/machine_pace.h"
#include "test_support/other_user.h"
#include "test_support/small_file_system.h"
#include "test_support/wait.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace desktop_test {
namespace {

const char one_recorder[] = "One recorder";
const std::string warning = "^Warning$";
const std::string live_save = "^Live Save$";
const std::string saved_files = "^Saved AVI Files$";
// How soon a failure is told, on an idle machine; a busy one's pace stretches it, never to a watch
// that looks only every five seconds or more. The screen is read every 0.3 s, and a grab on a busy
// machine takes a while more (4.04 s seen at a load of 31 on eight cores).
constexpr std::chrono::milliseconds told_limit{2000};
constexpr std::chrono::milliseconds told_most{4500};
constexpr int IDC_SAVING_STALLED = 113;
constexpr int IDC_RESULT = 219;

// `count` files of the folder hold pictures.
bool files_hold_pictures(const fs::path& folder, std::size_t count) {
    return test_support::files_larger_than(folder, 64 * 1024) >= count;
}

// Columns of an area that hold dark ink: text shows in many, an empty field in none (a caret in one).
int inked_columns(const QImage& screen, const QRect& area) {
    int columns = 0;
    for (int x = area.left(); x <= area.right(); ++x) {
        bool ink = false;
        for (int y = area.top(); y <= area.bottom() && !ink; ++y)
            ink = qGray(screen.pixel(x, y)) < 80;
        columns += ink;
    }
    return columns;
}

// Every file whole (its writer closed it: complete, or ended early by a fault it told), signed, and named
// from its pictures; `why` says what is not.
bool whole_named_files(const std::vector<fs::path>& files, std::string& why) {
    for (const fs::path& f : files) {
        const std::string name = f.filename().string();
        if (!name.starts_with("LV_D00_C0")) {
            why = name + " keeps a working name";
            return false;
        }
        const backup_test::bytes b = backup_test::read_file(f.string());
        if (avi_backup::state_of_header(b.data(), b.size()) != avi_backup::file_state::complete ||
            !backup_test::player_check(b) || backup_test::picture_times(b).empty()) {
            why = name + " is not whole, signed and holding pictures";
            return false;
        }
    }
    return true;
}

// Waits for a window and says how long it took from `since`.
std::optional<std::chrono::milliseconds> shown_after(desktop::desk& person, const std::string& step,
                                                     const std::string& title,
                                                     std::chrono::steady_clock::time_point since) {
    if (!person.wait_window(step, title, answer_limit))
        return std::nullopt;
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since);
}

void print_told(const std::string& name, const char* what, std::optional<std::chrono::milliseconds> after) {
    std::printf("[ told ] %s: %s %s\n", name.c_str(), what,
                after ? ("after " + std::to_string(after->count()) + " ms").c_str() : "never");
    std::fflush(stdout);
}

enum class fault { read_only, deleted, renamed, home_not_utf8 };

struct fault_case {
    const char* name;
    recorder_kind kind;
    int model; // of an MPEG-4 recorder: 5 is saved by the recorder library, 132 by the viewer's own recorder
    fault what;
};

void PrintTo(const fault_case& c, std::ostream* out) {
    *out << c.name;
}

const fault_case fault_cases[] = {
    {"read_only", recorder_kind::mpeg4, 5, fault::read_only},
    {"deleted", recorder_kind::mpeg4, 132, fault::deleted},
    {"renamed", recorder_kind::mpeg4, 5, fault::renamed},
    {"home_not_utf8", recorder_kind::h264, 132, fault::home_not_utf8},
};

constexpr char own_mounts_variable[] = "DURVEL_DESKTOP_OWN_MOUNTS";

class live_save_fault : public testing::TestWithParam<fault_case> {
protected:
    void run();
};

TEST_P(live_save_fault, IsToldAtOnceAndNoFileGoneIsListed) {
    if (GetParam().what != fault::read_only) {
        run();
        return;
    }
    // The read-only disk is mounted for this run alone.
    if (const auto why = test_support::test_in_own_mounts(
            own_mounts_variable, [&] { run(); }, std::chrono::minutes(20)))
        GTEST_SKIP() << *why;
}

void live_save_fault::run() {
    const fault_case& c = GetParam();
    desktop_machine machine(true, std::string("live_fault_") + c.name);
    if (c.what == fault::home_not_utf8) {
        ASSERT_TRUE(machine.run_as({::getuid(), ::getgid(), false}, "home_\xC3\x28_\xFF"));
    }
    recorder_spec recorder{c.kind == recorder_kind::h264 ? h264_name : mpeg4_name, c.kind,
                           cameras_per_recorder};
    recorder.mpeg4_model = c.model;
    ASSERT_TRUE(machine.start(one_recorder, {recorder}));
    operator_window durvel(machine);
    desktop::desk& person = machine.person();
    live_steps::start_and_connect(durvel);
    if (HasFatalFailure())
        return;
    const fs::path folder = machine.save_folder();
    ASSERT_TRUE(fs::is_directory(folder)) << "the program makes the user's save folder";
    const fs::path moved = folder.parent_path().parent_path() / "moved";

    if (c.what == fault::read_only) {
        // The disk of the save folder goes read-only under the running program.
        std::string refused;
        ASSERT_TRUE(test_support::mount_read_only(folder.string(), &refused)) << refused;
        const auto clicked = std::chrono::steady_clock::now();
        durvel.click(live_panel, save_avi_button);
        const auto after = shown_after(person, "10_refused", warning, clicked);
        print_told(c.name, "refused", after);
        person.keep("10_refused");
        ASSERT_TRUE(after) << "Save AVI into a read-only folder says nothing";
        EXPECT_LE(*after, test_support::paced(told_limit, told_most));
        EXPECT_FALSE(person.window(live_save)) << "a box says it saves";
        person.key("Return");
        EXPECT_TRUE(person.window_gone("11_answered", warning, answer_limit));
        EXPECT_FALSE(person.window(live_save)) << "a box says it saves";
        EXPECT_TRUE(avi_files(folder).empty());
        live_steps::quit_by_return(durvel);
        return;
    }

    durvel.click(live_panel, save_avi_button);
    std::optional<desktop::dialog_layout> box;
    ASSERT_TRUE(
        durvel.dialog("10_saving", live_save, durvel.templates().find("libpelsar.so", IDD_SAVE_AVI), box));
    EXPECT_FALSE(person.window(warning)) << "the saving began with a warning";
    ASSERT_TRUE(person.wait(
        "11_saved_a_while", "four files of live pictures", [&] { return files_hold_pictures(folder, 4); },
        picture_limit));
    std::vector<fs::path> listed_folder{folder};
    if (c.what == fault::deleted || c.what == fault::renamed) {
        const auto at = std::chrono::steady_clock::now();
        if (c.what == fault::deleted) {
            fs::remove_all(folder);
        } else {
            fs::rename(folder, moved);
            listed_folder = {moved};
        }
        // The box's own line says what became of the files.
        const QRect line = box->control(IDC_SAVING_STALLED);
        std::optional<std::chrono::milliseconds> after;
        if (person.see(
                "12_told", "the box's line", [&](const QImage& s) { return inked_columns(s, line) > 40; },
                answer_limit))
            after =
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - at);
        print_told(c.name, c.what == fault::deleted ? "the folder deleted, told" : "the folder renamed, told",
                   after);
        ASSERT_TRUE(after) << "the box says nothing of it";
        EXPECT_LE(*after, test_support::paced(told_limit, told_most));
        EXPECT_FALSE(person.window(warning));
        if (c.what == fault::renamed) {
            const std::uintmax_t before = fs::file_size(avi_files(moved).at(0));
            EXPECT_TRUE(person.wait(
                "13_goes_on", "the files growing where they are",
                [&] { return fs::file_size(avi_files(moved).at(0)) > before + 64 * 1024; }, answer_limit));
        }
        // Stop, the box's default button (its line moved it down).
        person.key("Return");
        if (c.what == fault::deleted) {
            EXPECT_TRUE(live_steps::warning_answered(durvel, "13_stop_told")) << "Stop says nothing was kept";
        }
    } else {
        ASSERT_TRUE(close_by(person, "12_stopped", live_save, *box, IDOK));
    }

    std::optional<desktop::dialog_layout> result;
    ASSERT_TRUE(durvel.dialog("14_saved_files", saved_files,
                              durvel.templates().find("libpelsar.so", IDD_AVI_RESULT), result));
    const int ink = inked_columns(person.grab(), result->control(IDC_RESULT));
    if (c.what == fault::deleted) {
        EXPECT_LE(ink, 2) << "the list names files that are gone";
        EXPECT_FALSE(fs::exists(folder)) << "the folder the person deleted stays deleted";
    } else {
        EXPECT_GT(ink, 40) << "the list names no file";
        const std::vector<fs::path> files = avi_files(listed_folder.front());
        EXPECT_EQ(files.size(), 4u);
        std::string why;
        EXPECT_TRUE(whole_named_files(files, why)) << why;
        if (c.what == fault::renamed) {
            EXPECT_FALSE(fs::exists(folder)) << "nothing is saved into the folder's old name";
        }
    }
    ASSERT_TRUE(close_by(person, "15_saved_files_closed", saved_files, *result, IDOK));
    live_steps::quit_by_return(durvel);
}

INSTANTIATE_TEST_SUITE_P(OperatorDesktop, live_save_fault, testing::ValuesIn(fault_cases),
                         [](const testing::TestParamInfo<fault_case>& info) {
                             return std::string(info.param.name);
                         });

// Two people of one machine, each at their own window, save the same camera into the one folder their
// administrator shares among them, a moment apart: each saving keeps files of its own, whole and holding
// their pictures, and no one is told of a failure.
TEST(LiveSaveFaultDesktop, TwoPeopleSavingOneCameraIntoOneFolderKeepTheirOwnFiles) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "the second person is another account, which needs the test to run as root";
    std::string why;
    const std::optional<test_support::other_user> second = test_support::find_other_user(why);
    if (!second)
        GTEST_SKIP() << why;
    desktop_machine machine(true, "live_fault_two_people");
    const fs::path shared = machine.home().parent_path() / "shared";
    fs::create_directories(shared);
    // The administrator's folder for everyone, as /tmp is.
    fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
    machine.share_save_folder(shared);
    recorder_spec recorder{mpeg4_name, recorder_kind::mpeg4, cameras_per_recorder};
    recorder.mpeg4_model = 5;
    ASSERT_TRUE(machine.start(one_recorder, {recorder}));
    operator_window first(machine);
    live_steps::start_and_connect(first);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(machine.run_as(*second, "second"));
    operator_window other(machine);
    take_steps({
        {"second start", [&] { live_steps::start_and_see_the_window(other); }},
        {"second group", [&] { live_steps::pick_the_group(other); }},
        {"second connect", [&] { live_steps::connect_asked_for_the_password(other); }},
    });
    if (HasFatalFailure())
        return;
    desktop::desk& person = machine.person();
    const desktop::x_desktop& screen = machine.screen();
    // The second window opens where the first one is: the second person moves theirs to the screen's far
    // corner (the window manager's move, Alt and the left button), so both Save AVI buttons show.
    const QPoint corner(desktop::x_desktop::width - other.window().width(),
                        desktop::x_desktop::height - other.window().height());
    const QPoint by = corner - other.window().topLeft();
    ASSERT_TRUE(person.move_with_alt_to(
        "20_windows_apart", other.window().center(),
        [&]() -> std::optional<QPoint> {
            // The second window: the one that is not where the first one stays, or both there still.
            for (unsigned long id : screen.windows("^Durvel$"))
                if (const auto at = screen.geometry(id); at && at->topLeft() != first.window().topLeft())
                    return at->topLeft();
            return first.window().topLeft();
        },
        corner, answer_limit));
    // Save AVI in one window, then in the other, a moment apart.
    first.click(live_panel, save_avi_button);
    person.click(other.button(live_panel, save_avi_button).translated(by).center());
    ASSERT_TRUE(person.wait(
        "21_both_saving", "eight files of live pictures", [&] { return files_hold_pictures(shared, 8); },
        picture_limit))
        << avi_files(shared).size() << " files";
    person.keep("21_both_saving");
    ASSERT_EQ(screen.windows(live_save).size(), 2u) << "each person's Live Save box";
    EXPECT_FALSE(person.window(warning)) << "a saving that keeps its files is told as failed";
    // Each box's Stop (its default button): a click on the box's text and Return, each answered by its
    // list of saved files.
    for (int box = 0; box < 2; ++box) {
        const std::string step = "22_stop_" + std::to_string(box + 1);
        const std::vector<unsigned long> boxes = screen.windows(live_save);
        ASSERT_FALSE(boxes.empty()) << "a Live Save box is gone by itself";
        const std::optional<QRect> shown = screen.geometry(boxes.front());
        ASSERT_TRUE(shown);
        person.click(QPoint(shown->center().x(), shown->top() + 12));
        person.key("Return");
        ASSERT_TRUE(person.wait_window(step, saved_files, answer_limit));
        person.key("Return");
        ASSERT_TRUE(person.window_gone(step + "_closed", saved_files, answer_limit));
    }
    const std::vector<fs::path> files = avi_files(shared);
    EXPECT_EQ(files.size(), 8u) << "four cameras' files of each person";
    EXPECT_TRUE(whole_named_files(files, why)) << why;
    std::set<std::string> names;
    for (const fs::path& f : files)
        names.insert(f.filename().string());
    EXPECT_EQ(names.size(), files.size());
    // Both programs end with the machine.
}

} // namespace
} // namespace desktop_test
