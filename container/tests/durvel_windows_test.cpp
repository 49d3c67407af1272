// Every window a person opens from the operator's panels, opened as the person opens it: the
// program's own dialog hosting the real application and viewer controls, a button pressed, the window
// waited for, its picture taken and the window closed by its own button. Once for each kind of recorder
// whose windows differ: the MPEG-4 recorder as scripts/run starts it (model 132), a VKA recorder with
// and without a version word, and an H.264 recorder; each window's picture is named after its class,
// with the recorder's kind after it.
#include "address_entry.h"
#include "container_dlg.h"
#include "suite_window.h"
#include "demo_run.h"

#include "sim/default_setups.h"
#include "sim/live_status_state.h"
#include "sim/mpeg4_recorder.h"
#include "sim/recorder.h"
#include "sim/recorder_state.h"
#include "test_support/picture_measures.h"
#include "test_support/folder_lock.h"
#include "test_support/pump.h"
#include "test_support/recorder_entry.h"
#include "test_support/temp_folder.h"
#include "test_support/build_paths.h"
#include "viewer_settings/client_settings.h"
#include "viewer_settings/setup_file.h"

#include "com/registry.h"
#include "ui/commctrl.h"
#include "ui/dialog.h"
#include "ui/testing/driver.h"
#include "ui/window.h"
#include "win/strconv.h"
#include "win/window.h"

#include <QApplication>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

namespace {

using ui::testing::driver;

// Templates and controls a person finds on the screen.
constexpr UINT live_template = 2000, search_template = 3000, screen_template = 1000, ptz_template = 5000;
constexpr UINT connection_status = 217, busy_box = 15, event_viewer = 114, save_avi = 222, avi_result = 223;
constexpr UINT check_authority = 227, setup_select = 309, archiving = 216, local_setup = 176;
constexpr int status_list = 275, status_close = 253;
constexpr int group_list = 2052, network_button = 2018, dv_setup = 2024, dvr_setup = 2025,
              connect_button = 2026, disconnect_button = 2027, search_button = 2023, save_avi_button = 2037,
              ptz_button = 2039, event_button = 2050, ptz_hide = 5005;
constexpr int live_button = 3003, backup_button = 3012, snapshot_button = 3013, log_button = 3014,
              print_button = 3016, search_event_button = 3017;
constexpr int password_edit = 290, select_system = 298;
constexpr UINT connection_page = 178, display_page = 179, group_name = 221, archiving_progress = 226;
constexpr int local_setup_tabs = 285, local_setup_tree = 215;
constexpr UINT add_group_command = 32768;
constexpr UINT dvr_password = 330, select_dvr = 225, retry_wait = 257, countdown = 282;
constexpr int dvr_password_edit = 226, select_dvr_list = 235;
constexpr int archive_channel1 = 1024, archive_start_time = 1048, archive_end_time = 1049;

const std::string module_folder = std::filesystem::path(PELSAR_MODULE).parent_path().string() + "/";

struct recorder_kind {
    const char* name;
    bool h264;
    int model;
    int version;
    UINT log_template;    // the log search window's template for this recorder
    UINT setup_template;  // the first window of its remote setup after the password (0: its web page)
    UINT system_template; // the family's system setup, chosen in that window
    const char* system_class;
};

const recorder_kind kinds[] = {
    {"mpeg4_132", false, 132, 0x0102, 334, setup_select, 692, "zuRSetupQXSystemMainDlg"},
    {"vka", false, 10, 0x0102, 332, setup_select, 102, "zuRSetupVKAMainDlg"},
    {"vka_version0", false, 10, 0, 334, setup_select, 102, "zuRSetupVKAMainDlg"},
    {"h264", true, 0, 0, 113, 0, 0, ""},
};

// The top-level window made from a template that is shown, if any.
HWND shown_top_level(UINT id) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        HWND h = ui::window_of(w);
        if (h && ui::dialog_template_id(h) == id && IsWindowVisible(h))
            return h;
    }
    return nullptr;
}

// How many controls of a window show: a window that came with its controls has some.
int shown_controls(HWND window) {
    int n = 0;
    for (HWND c = GetWindow(window, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        n += IsWindowVisible(c) != FALSE;
    return n;
}

bool drawn(const std::filesystem::path& picture) {
    return test_support::drawn(picture.string());
}


class durvel_windows : public ::testing::TestWithParam<recorder_kind> {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(settle_in(home_.path(), REGSVR));

        const recorder_kind& k = GetParam();
        container::recorder_entry entry;
        if (k.h264) {
            h264_ = std::make_unique<sim::recorder>();
            sim::set_live_status(*h264_, sim::live_status{}); // an administrator's account
            ASSERT_TRUE(h264_->start());
            entry.port = h264_->http_port();
            entry.stream_kind = 1;
        } else {
            sim::mpeg4_options o;
            o.model = k.model;
            o.version = k.version;
            // A recorder's own setup records, its cameras titled in them, as scripts/run starts it.
            o.setup_records = sim::default_setup_records(sim::camera_titles());
            o.titles = sim::camera_titles_of(k.model);
            mpeg4_ = std::make_unique<sim::mpeg4_recorder>(o);
            ASSERT_TRUE(mpeg4_->start());
            entry.port = mpeg4_->port();
        }
        std::remove(viewer::setup_file_path(module_folder).c_str());
        entry.module_folder = module_folder;
        entry.name = u"Simulated recorder";
        entry.host = u"127.0.0.1";
        entry.user = u"admin";
        entry.password = u"1234";
        entry.cameras = 16;
        std::string error;
        ASSERT_EQ(container::ensure_recorder_entry(entry, error), container::entry_outcome::added) << error;
        client_settings settings{};
        std::vector<_GROUP_INFO> groups;
        ASSERT_EQ(viewer::load_setup_file(viewer::setup_file_path(module_folder), settings, &groups),
                  viewer::setup_read::whole);
        settings.video_output = 2; // the wall draws through the window system: a grab holds it
        viewer::store_text(settings.save_folder, viewer::save_folder_units,
                           win::utf8_to_u16(home_.path() + "/"));
        ASSERT_TRUE(viewer::save_setup_file(viewer::setup_file_path(module_folder), settings, &groups));
    }
    void TearDown() override {
        if (mpeg4_)
            mpeg4_->stop();
        if (h264_)
            h264_->stop();
        com::set_registry_path({});
    }

    // The picture of a window as the person saw it: named after the class with the recorder's kind,
    // a window with its controls.
    void take(HWND window, const std::string& cls) {
        SCOPED_TRACE(cls);
        ASSERT_TRUE(IsWindow(window) && IsWindowVisible(window)) << "the window shows";
        EXPECT_GT(shown_controls(window), 0) << "the window came with its controls";
        const auto picture = driver::grab(window, cls + "_" + GetParam().name);
        EXPECT_TRUE(drawn(picture)) << picture;
        taken_.push_back(cls);
    }
    // A window the press opens by itself (a modal one runs a script of the driver instead).
    HWND wait_for_top_level(UINT id) {
        HWND found = nullptr;
        test_support::wait_pumping([&] { return (found = shown_top_level(id)) != nullptr; });
        return found;
    }
    // The connection windows of a connect close themselves once the recorder is connected; their
    // picture is taken while they show.
    void watch_connection_window(const std::string& cls, bool close_it) {
        driver_.on_dialog(connection_status, [this, cls, close_it](HWND dlg) {
            HWND list = driver::control(dlg, status_list);
            test_support::wait_pumping([&] { return !IsWindow(list) || reads_connected(list); });
            if (!IsWindow(dlg))
                return;
            take(dlg, cls);
            if (close_it && IsWindow(dlg) && IsWindowVisible(dlg))
                driver::click(driver::control(dlg, status_close));
        });
    }

    // The viewer reads setup.bin of its module folder: the viewer's own tests write it there too.
    test_support::folder_lock lock_{module_folder + "main_dialog_test.lock",
                                    {viewer::setup_file_path(module_folder)}};
    test_support::temp_folder home_{"durvel_windows"};
    std::unique_ptr<sim::mpeg4_recorder> mpeg4_;
    std::unique_ptr<sim::recorder> h264_;
    driver driver_;
    std::vector<std::string> taken_;
};

TEST_P(durvel_windows, EveryWindowOfThePanelsOpensWithItsControls) {
    const recorder_kind& k = GetParam();
    driver_.answer_message_boxes({IDYES}); // the quit question
    bool ran = false;
    CContainerDlg dlg(module_folder);
    driver_.on_dialog(IDD_CONTAINER_DIALOG, [&](HWND window) {
        ran = true;
        const window_ender end_anyway{dlg};
        HWND live = find_shown_template(window, live_template);
        ASSERT_NE(live, nullptr);
        take(live, "live_panel");
        take(find_shown_template(window, screen_template), "screen_panel");

        // Local Setup while nothing is connected: its two pages, and the name asked for a new group.
        driver_.on_dialog(local_setup, [this](HWND h) {
            take(h, "zusetup_main_dlg");
            HWND tabs = driver::control(h, local_setup_tabs);
            HWND connection = nullptr, display = nullptr;
            for (HWND c = GetWindow(tabs, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
                if (ui::dialog_template_id(c) == connection_page)
                    connection = c;
                if (ui::dialog_template_id(c) == display_page)
                    display = c;
            }
            ASSERT_NE(connection, nullptr);
            ASSERT_NE(display, nullptr);
            take(connection, "zusetup_connection");
            HWND tree = driver::control(connection, local_setup_tree);
            auto root = reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
            RECT item{};
            std::memcpy(&item, &root, sizeof root);
            SendMessage(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&item));
            driver_.on_dialog(group_name, [this](HWND name) {
                take(name, "zuinput_groupname_dlg");
                driver::click(driver::control(name, IDCANCEL));
            });
            driver_.choose_menu_commands({add_group_command});
            driver::click_at(tree, POINT{(item.left + item.right) / 2, (item.top + item.bottom) / 2}, true);
            test_support::pump_messages();
            RECT second{};
            SendMessage(tabs, TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&second));
            driver::click_at(tabs, POINT{(second.left + second.right) / 2, (second.top + second.bottom) / 2});
            EXPECT_TRUE(IsWindowVisible(display)) << "the second tab shows the display page";
            take(display, "zusetup_config");
            driver::click(driver::control(h, IDCANCEL));
        });
        driver::click(driver::control(live, dv_setup));

        // Connect: the connection window, then the wait box while live video starts.
        watch_connection_window("zuconnection_status_dlg", false);
        driver_.on_dialog(busy_box, [this](HWND h) {
            if (IsWindowVisible(h))
                take(h, "CMessageDlg");
        });
        HWND groups = driver::control(live, group_list);
        driver::pick(groups, 0);
        driver::click(driver::control(live, connect_button));
        ASSERT_TRUE(test_support::wait_pumping([&] {
            return IsWindowEnabled(driver::control(live, disconnect_button)) != FALSE;
        })) << "connected";

        // The live panel's windows.
        watch_connection_window("zuconnection_status_dlg_network", true);
        driver::click(driver::control(live, network_button));

        driver::click(driver::control(live, event_button));
        if (HWND events = wait_for_top_level(event_viewer)) {
            take(events, "zuevent_viewer_dlg");
            driver::click(driver::control(events, IDOK));
        } else {
            ADD_FAILURE() << "the event viewer did not open";
        }

        driver::click(driver::control(live, ptz_button));
        if (HWND ptz = wait_for_top_level(ptz_template)) {
            take(ptz, "ptz_panel");
            driver::click(driver::control(ptz, ptz_hide));
        } else {
            ADD_FAILURE() << "the PTZ panel did not show";
        }

        driver_.on_dialog(save_avi, [this](HWND h) {
            take(h, "zuSaveAviDlg");
            driver::click(driver::control(h, IDOK)); // Stop
        });
        driver_.on_dialog(avi_result, [this](HWND h) {
            take(h, "zuAVIResultDlg");
            driver::click(driver::control(h, IDOK));
        });
        driver::click(driver::control(live, save_avi_button));

        if (k.setup_template != 0) {
            driver_.on_dialog(check_authority, [this](HWND h) {
                take(h, "zuCheckAuthorityDlg");
                driver::replace_text(driver::control(h, password_edit), u"1234");
                driver::click(driver::control(h, IDOK));
            });
            driver_.on_dialog(k.setup_template, [this](HWND h) {
                take(h, "zuRSetupSelectDlg");
                driver::click(driver::control(h, select_system));
            });
            driver_.on_dialog(k.system_template, [this, &k](HWND h) {
                take(h, k.system_class);
                driver::click(driver::control(h, IDCANCEL));
            });
            driver::click(driver::control(live, dvr_setup));
        }

        // The search panel and its windows.
        driver::click(driver::control(live, search_button));
        HWND search = nullptr;
        ASSERT_TRUE(test_support::wait_pumping(
            [&] { return (search = find_shown_template(window, search_template)); }));
        ASSERT_TRUE(test_support::wait_pumping(
            [&] { return IsWindowEnabled(driver::control(search, log_button)) != FALSE; }));
        take(search, "search_panel");

        driver::click(driver::control(search, log_button));
        HWND log = wait_for_top_level(k.log_template);
        ASSERT_NE(log, nullptr) << "the log search opens from template " << k.log_template;
        EXPECT_TRUE(IsWindowVisible(GetDlgItem(log, 1050))) << "its list";
        take(log, "zulog_search_dlg");
        driver::click(driver::control(log, IDOK));
        EXPECT_TRUE(test_support::wait_pumping([&] { return !IsWindow(log) || !IsWindowVisible(log); }));

        driver::click(driver::control(search, search_event_button));
        if (HWND events = wait_for_top_level(event_viewer)) {
            take(events, "zuevent_viewer_dlg_search");
            driver::click(driver::control(events, IDOK));
        } else {
            ADD_FAILURE() << "the event viewer did not open from the search panel";
        }

        // The archive of camera 1's last minute: the span and channel, then the progress box.
        driver_.on_dialog(archiving, [this](HWND h) {
            take(h, "zuarchving_dlg");
            driver::click(driver::control(h, archive_channel1));
            SYSTEMTIME start{}, end{};
            SendMessage(driver::control(h, archive_start_time), DTM_GETSYSTEMTIME, 0,
                        reinterpret_cast<LPARAM>(&start));
            end = start;
            if (start.wHour == 0 && start.wMinute == 0) {
                end.wMinute = 1;
            } else {
                start.wHour = start.wMinute == 0 ? static_cast<WORD>(start.wHour - 1) : start.wHour;
                start.wMinute = start.wMinute == 0 ? 59 : static_cast<WORD>(start.wMinute - 1);
                SendMessage(driver::control(h, archive_start_time), DTM_SETSYSTEMTIME, GDT_VALID,
                            reinterpret_cast<LPARAM>(&start));
            }
            SendMessage(driver::control(h, archive_end_time), DTM_SETSYSTEMTIME, GDT_VALID,
                        reinterpret_cast<LPARAM>(&end));
            driver::click(driver::control(h, IDOK));
        });
        driver_.on_dialog(archiving_progress, [this](HWND h) {
            take(h, "zuArchivingProgressDlg");
            if (IsWindow(h) && IsWindowVisible(h))
                driver::click(driver::control(h, IDOK)); // its Cancel
        });
        driver::click(driver::control(search, backup_button));

        driver_.answer_file_dialogs({u"", u""}); // Save image and Print, cancelled
        driver::click(driver::control(search, snapshot_button));
        driver::click(driver::control(search, print_button));
        EXPECT_EQ(driver_.file_dialogs().size(), 2u) << "Save image and Print ask for their files";

        driver::click(driver::control(search, live_button));
        EXPECT_TRUE(test_support::wait_pumping([&] { return find_shown_template(window, live_template); }));
        driver::click(driver::control(live, disconnect_button));
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(ran);
    std::string seen;
    for (const std::string& cls : taken_)
        seen += cls + " ";
    SCOPED_TRACE(seen);
    std::vector<std::string> expected = {"live_panel",
                                         "screen_panel",
                                         "zusetup_main_dlg",
                                         "zusetup_connection",
                                         "zuinput_groupname_dlg",
                                         "zusetup_config",
                                         "zuconnection_status_dlg",
                                         "zuconnection_status_dlg_network",
                                         "zuevent_viewer_dlg",
                                         "ptz_panel",
                                         "zuSaveAviDlg",
                                         "zuAVIResultDlg",
                                         "search_panel",
                                         "zulog_search_dlg",
                                         "zuevent_viewer_dlg_search",
                                         "zuarchving_dlg",
                                         "zuArchivingProgressDlg"};
    if (k.setup_template != 0)
        expected.insert(expected.end(), {"zuCheckAuthorityDlg", "zuRSetupSelectDlg", k.system_class});
    for (const std::string& cls : expected)
        EXPECT_NE(std::find(taken_.begin(), taken_.end(), cls), taken_.end()) << cls << " was not seen";
}

// The windows of a group of two recorders, one without a stored password, and of a recorder that
// goes away: the password asked before connecting, the choice of a recorder for its setup, and the
// wait for its return with the countdown to the next attempt.
TEST(durvel_group_windows, ThePasswordTheRecorderChoiceAndTheWaitForALostRecorder) {
    test_support::folder_lock lock{module_folder + "main_dialog_test.lock",
                                   {viewer::setup_file_path(module_folder)}};
    test_support::temp_folder home{"durvel_group_windows"};
    ASSERT_NO_FATAL_FAILURE(settle_in(home.path(), REGSVR));
    sim::mpeg4_options first_options, second_options;
    first_options.model = 132;
    second_options.model = 5;
    sim::mpeg4_recorder first(first_options), second(second_options);
    ASSERT_TRUE(first.start());
    ASSERT_TRUE(second.start());
    std::remove(viewer::setup_file_path(module_folder).c_str());
    _DVR_INFO south = test_support::recorder_entry(u"South", second.port(), 0);
    south.password.clear(); // asked for before connecting
    std::vector<_GROUP_INFO> groups{
        test_support::group_of(u"Site", {test_support::recorder_entry(u"North", first.port(), 0), south})};
    client_settings settings{};
    viewer::set_client_defaults(settings, 0);
    settings.video_output = 2;
    viewer::store_text(settings.save_folder, viewer::save_folder_units, win::utf8_to_u16(home.path() + "/"));
    ASSERT_TRUE(viewer::save_setup_file(viewer::setup_file_path(module_folder), settings, &groups));

    driver d;
    std::vector<std::string> taken;
    const auto take = [&](HWND window, const std::string& cls) {
        SCOPED_TRACE(cls);
        ASSERT_TRUE(IsWindow(window) && IsWindowVisible(window));
        EXPECT_GT(shown_controls(window), 0);
        EXPECT_TRUE(drawn(driver::grab(window, cls + "_group")));
        taken.push_back(cls);
    };
    d.answer_message_boxes({IDYES});
    d.on_dialog(dvr_password, [&](HWND h) {
        take(h, "zuInputDvrPassword");
        driver::replace_text(driver::control(h, dvr_password_edit), u"1234");
        driver::click(driver::control(h, IDOK));
    });
    d.on_dialog(connection_status, [&](HWND h) {
        HWND list = driver::control(h, status_list);
        test_support::wait_pumping([&] { return !IsWindow(list); }); // it closes itself once connected
    });
    bool ran = false;
    CContainerDlg dlg(module_folder);
    d.on_dialog(IDD_CONTAINER_DIALOG, [&](HWND window) {
        ran = true;
        const window_ender end_anyway{dlg};
        HWND live = find_shown_template(window, live_template);
        ASSERT_NE(live, nullptr);
        driver::pick(driver::control(live, group_list), 0);
        driver::click(driver::control(live, connect_button));
        ASSERT_TRUE(test_support::wait_pumping(
            [&] { return IsWindowEnabled(driver::control(live, disconnect_button)) != FALSE; }));

        // Setup asks which recorder when two are connected.
        d.on_dialog(select_dvr, [&](HWND h) {
            take(h, "zuSelectDvrDlg");
            driver::press_key(driver::control(h, select_dvr_list), Qt::Key_Escape); // it has no Cancel
        });
        driver::click(driver::control(live, dvr_setup));

        // The second recorder goes: the wait for it, then the countdown, which the person ends.
        d.on_dialog(retry_wait, [&](HWND h) {
            if (IsWindowVisible(h))
                take(h, "zuRetryToConnectDlg");
        });
        d.on_dialog(countdown, [&](HWND h) {
            take(h, "zuReconnectionDlg");
            driver::click(driver::control(h, IDCANCEL));
        });
        second.stop();
        EXPECT_TRUE(test_support::wait_pumping([&] {
            return std::find(taken.begin(), taken.end(), "zuReconnectionDlg") != taken.end();
        })) << "the lost recorder's windows showed";
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(ran);
    for (const char* cls : {"zuInputDvrPassword", "zuSelectDvrDlg", "zuReconnectionDlg"})
        EXPECT_NE(std::find(taken.begin(), taken.end(), cls), taken.end()) << cls << " was not seen";
    first.stop();
    com::set_registry_path({});
}

INSTANTIATE_TEST_SUITE_P(RecorderKinds, durvel_windows, ::testing::ValuesIn(kinds),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
