// The installed suite met by people who did not install it, on a real desktop: root installs the
// build with cmake --install into a prefix of its own and writes the group of the MPEG-4 recorder into
// the address book beside the programs (durvel-address-entry --folder); the programs then run as other
// accounts (setpriv). The first person sees the administrator's group, is asked once for the recorder's
// password (the administrator's is not theirs to read), connects, adds the H.264 recorder in Local Setup
// and finds it after a restart; a settings folder they cannot write makes Local Setup's OK say so. A
// second person sees the administrator's group without the first one's recorder. Pictures are
// desktop_installed_<step>.png.
#include "steps.h"

#include "dialogs_input/input_dialogs.h"
#include "ui/commctrl.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

namespace desktop_test {
namespace {

using desktop::face_normal;

const std::string warning = "^Warning$";

// Connect with the password this person typed before: no question, the pictures come.
void connect_without_a_question(operator_window& durvel) {
    durvel.click(live_panel, connect_button);
    durvel.person().look();
    ASSERT_TRUE(durvel.live_wall("05_connected_live", durvel.wall_area(), 2, 4));
    EXPECT_FALSE(durvel.person().window(warning)) << "the password is asked again";
}

// Nine tiles: the administrator's recorder alone, on positions 1 to 4.
void only_the_administrators_recorder(operator_window& durvel) {
    durvel.click(live_panel, div9_button);
    durvel.person().look();
    ASSERT_TRUE(durvel.live_wall("07_nine_tiles", durvel.wall_area(), 3, 4));
}

// Local Setup's OK with the person's settings folder closed to them: a message says the settings were
// not saved.
void unwritable_settings_told(operator_window& durvel, const fs::path& settings) {
    struct closed_folder {
        fs::path path;
        ~closed_folder() {
            std::error_code e;
            fs::permissions(path, fs::perms::owner_all, e);
        }
    } closed{settings};
    fs::permissions(settings, fs::perms::owner_read | fs::perms::owner_exec);
    durvel.click(live_panel, dv_setup_button);
    std::optional<desktop::dialog_layout> setup;
    ASSERT_TRUE(durvel.dialog("70_local_setup", "^Local Setup$",
                              durvel.templates().find("libpelsar.so", u"Local Setup"), setup, start_limit));
    durvel.person().click(setup->control(IDOK).center());
    ASSERT_TRUE(live_steps::warning_answered(durvel, "70_settings_not_saved"));
    ASSERT_TRUE(durvel.person().window_gone("70_local_setup_closed", "^Local Setup$", answer_limit));
}

// An account without a name on this system, other than `taken`: a person who owns nothing here.
std::optional<test_support::other_user> unnamed_account(uid_t taken) {
    for (uid_t uid = 64000; uid < 65000; ++uid)
        if (uid != taken && ::getpwuid(uid) == nullptr)
            return test_support::other_user{uid, static_cast<gid_t>(uid), true};
    return std::nullopt;
}

TEST(InstalledDesktop, EachPersonKeepsTheirOwnRecorders) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "the installed programs are run by other accounts than their installer's, which "
                        "needs the test to run as root";
    std::string why;
    const std::optional<test_support::other_user> first = test_support::find_other_user(why);
    if (!first)
        GTEST_SKIP() << why;
    const std::optional<test_support::other_user> second = unnamed_account(first->uid);
    if (!second)
        GTEST_SKIP() << "no free account number for a second person";

    desktop_machine machine(true, "installed");
    machine.install_with_cmake();
    ASSERT_TRUE(machine.run_as(*first, "first"));
    ASSERT_TRUE(machine.start(group_name, {{mpeg4_name, recorder_kind::mpeg4, cameras_per_recorder},
                                           {h264_name, recorder_kind::h264, cameras_per_recorder, false}}));
    using namespace live_steps;
    {
        operator_window durvel(machine);
        take_steps({
            {"first start", [&] { start_and_see_the_window(durvel); }},
            {"first group", [&] { pick_the_group(durvel); }},
            {"first connect", [&] { live_steps::connect_asked_for_the_password(durvel); }},
            {"first disconnect", [&] { disconnect(durvel); }},
            {"first adds", [&] { h264_steps::add_the_h264_recorder(durvel); }},
            {"first quits", [&] { quit_by_return(durvel); }},
        });
    }
    if (HasFatalFailure())
        return;
    {
        operator_window durvel(machine);
        take_steps({
            {"first restart", [&] { start_and_see_the_window(durvel); }},
            {"first group again", [&] { pick_the_group(durvel); }},
            {"first connect again", [&] { connect_without_a_question(durvel); }},
            {"first finds it", [&] { h264_steps::live_on_nine_tiles(durvel, "07_nine_tiles"); }},
            {"first disconnect again",
             [&] {
                 durvel.click(live_panel, div4_button);
                 disconnect(durvel);
             }},
            {"unwritable", [&] { unwritable_settings_told(durvel, machine.home() / ".config" / "durvel"); }},
            {"first quits again", [&] { quit_by_return(durvel); }},
        });
    }
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(machine.run_as(*second, "second"));
    operator_window durvel(machine);
    take_steps({
        {"second start", [&] { start_and_see_the_window(durvel); }},
        {"second group", [&] { pick_the_group(durvel); }},
        {"second connect", [&] { live_steps::connect_asked_for_the_password(durvel); }},
        {"second sees", [&] { only_the_administrators_recorder(durvel); }},
        {"second disconnect",
         [&] {
             durvel.click(live_panel, div4_button);
             disconnect(durvel);
         }},
        {"second quits", [&] { quit_by_return(durvel); }},
    });
}

} // namespace
} // namespace desktop_test
