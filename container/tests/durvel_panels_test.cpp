// The operator's panels in the program's own window, with the real application and viewer controls,
// against two simulated recorders in two groups: what a person sees lit after going from one group to
// the other. A connect lays the wall out afresh with its first tile selected, so the camera button lit
// is the first one, on the live panel and on the search panel alike, whatever camera was chosen in the
// group before.
#include "container_dlg.h"
#include "suite_window.h"
#include "demo_run.h"

#include "sim/mpeg4_recorder.h"
#include "test_support/folder_lock.h"
#include "test_support/pump.h"
#include "test_support/recorder_entry.h"
#include "test_support/temp_folder.h"
#include "test_support/build_paths.h"
#include "viewer_settings/client_settings.h"
#include "viewer_settings/setup_file.h"

#include "com/registry.h"
#include "ui/dialog.h"
#include "ui/testing/driver.h"
#include "ui/window.h"
#include "win/strconv.h"
#include "win/window.h"

#include <QImage>

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using ui::testing::driver;

constexpr UINT live_template = 2000, search_template = 3000, connection_status = 217;
constexpr int status_list = 275;
constexpr int group_list = 2052, connect_button = 2026, disconnect_button = 2027, search_button = 2023,
              first_camera = 2001;
constexpr int search_groups = 3044, search_connect = 3006, search_disconnect = 3007,
              search_first_camera = 3018;

const std::string module_folder = std::filesystem::path(PELSAR_MODULE).parent_path().string() + "/";

// A button as the person sees it now.
QImage look(HWND button) {
    return QImage(QString::fromStdString(driver::grab(button, "durvel_panels_button").string()));
}


class durvel_panels : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(settle_in(home_.path(), REGSVR));
        for (auto* r : {&north_, &south_})
            ASSERT_TRUE(r->start());
        std::vector<_GROUP_INFO> groups{
            test_support::group_of(u"North site", {test_support::recorder_entry(u"North", north_.port(), 0)}),
            test_support::group_of(u"South site",
                                   {test_support::recorder_entry(u"South", south_.port(), 0)})};
        client_settings settings{};
        viewer::set_client_defaults(settings, 0);
        settings.video_output = 2; // the wall draws through the window system: a grab holds it
        viewer::store_text(settings.save_folder, viewer::save_folder_units,
                           win::utf8_to_u16(home_.path() + "/"));
        ASSERT_TRUE(viewer::save_setup_file(viewer::setup_file_path(module_folder), settings, &groups));
        // The connection windows close themselves once the recorder is connected.
        for (int i = 0; i < 8; ++i)
            driver_.on_dialog(connection_status, [](HWND dlg) {
                HWND list = driver::control(dlg, status_list);
                test_support::wait_pumping([&] { return !IsWindow(list); });
            });
    }
    void TearDown() override {
        north_.stop();
        south_.stop();
        com::set_registry_path({});
    }

    // Picks the group in a panel's list and presses the panel's Connect, then waits for its Disconnect.
    static void connect(HWND panel, int list, int group, int connect, int disconnect) {
        driver::pick(driver::control(panel, list), group);
        driver::click(driver::control(panel, connect));
        ASSERT_TRUE(test_support::wait_pumping([&] {
            return IsWindowEnabled(driver::control(panel, disconnect)) != FALSE;
        })) << "connected to group "
            << group;
    }

    // On a connected panel: the camera buttons 1 and 3 as a person sees them with the first lit, then
    // with the third lit after a click on it; a disconnect and a connect of `other`; then the first
    // button must look lit again and the third as it did unlit.
    void lit_camera_follows_the_new_group(HWND panel, int list, int connect_id, int disconnect_id, int first,
                                          int other, const std::string& name) {
        HWND one = driver::control(panel, first), three = driver::control(panel, first + 2);
        const QImage one_lit = look(one), three_unlit = look(three);
        driver::click(three);
        test_support::pump_messages();
        const QImage one_unlit = look(one), three_lit = look(three);
        ASSERT_TRUE(one_lit != one_unlit) << "a lit button looks lit";
        ASSERT_TRUE(three_lit != three_unlit);

        driver::click(driver::control(panel, disconnect_id));
        ASSERT_TRUE(test_support::wait_pumping(
            [&] { return IsWindowEnabled(driver::control(panel, connect_id)) != FALSE; }));
        ASSERT_NO_FATAL_FAILURE(connect(panel, list, other, connect_id, disconnect_id));
        test_support::pump_messages();
        EXPECT_TRUE(look(one) == one_lit) << "the first camera, which the new group's wall selects, is lit";
        EXPECT_TRUE(look(three) == three_unlit) << "the camera chosen in the group before is no longer lit";
        driver::grab(panel, name);
    }

    // The viewer reads setup.bin of its module folder: the viewer's own tests write it there too.
    test_support::folder_lock lock_{module_folder + "main_dialog_test.lock",
                                    {viewer::setup_file_path(module_folder)}};
    test_support::temp_folder home_{"durvel_panels"};
    sim::mpeg4_recorder north_{[] {
        sim::mpeg4_options o;
        o.model = 10;
        return o;
    }()};
    sim::mpeg4_recorder south_{[] {
        sim::mpeg4_options o;
        o.model = 10;
        return o;
    }()};
    driver driver_;
};

TEST_F(durvel_panels, TheLitCameraButtonFollowsTheWallAfterAnotherGroupConnects) {
    driver_.answer_message_boxes({IDYES}); // the quit question
    bool ran = false;
    CContainerDlg dlg(module_folder);
    driver_.on_dialog(IDD_CONTAINER_DIALOG, [&](HWND window) {
        ran = true;
        const window_ender end_anyway{dlg};
        HWND live = find_shown_template(window, live_template);
        ASSERT_NE(live, nullptr);
        ASSERT_NO_FATAL_FAILURE(connect(live, group_list, 0, connect_button, disconnect_button));
        ASSERT_NO_FATAL_FAILURE(lit_camera_follows_the_new_group(
            live, group_list, connect_button, disconnect_button, first_camera, 1, "live_panel_other_group"));

        driver::click(driver::control(live, search_button));
        HWND search = nullptr;
        ASSERT_TRUE(test_support::wait_pumping(
            [&] { return (search = find_shown_template(window, search_template)) != nullptr; }));
        ASSERT_TRUE(IsWindowEnabled(driver::control(search, search_disconnect))) << "still connected";
        ASSERT_NO_FATAL_FAILURE(lit_camera_follows_the_new_group(search, search_groups, search_connect,
                                                                 search_disconnect, search_first_camera, 0,
                                                                 "search_panel_other_group"));
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(ran);
}

} // namespace
