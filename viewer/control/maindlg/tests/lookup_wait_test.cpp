// The window against a name service that takes long to answer (8 s here): a recorder entered by its name
// and the address service's lookup server, each looked up while a person uses the main dialog. The
// window keeps taking its messages throughout: a wait given up gives it back at once, and the group's
// connect looks the lookup server up on its connect thread, never on the window's.
#include "maindlg/zumain_dlg.h"

#include "direct_dialog_fixture.h"

#include "dialogs_connection/connection_dialogs.h"
#include "dialogs_firmware/firmware_dialogs.h"
#include "dialogs_input/input_dialogs.h"
#include "dialogs_logs/resizable_list_dialog.h"
#include "sim/ddns_server.h"
#include "sim/mpeg4_recorder.h"
#include "test_support/answer_watch.h"
#include "test_support/build_paths.h"
#include "test_support/host_window.h"
#include "test_support/name_service.h"
#include "test_support/pump.h"
#include "test_support/recorder_entry.h"
#include "test_support/temp_folder.h"
#include "ui/commctrl.h"
#include "ui/testing/driver.h"
#include "ui/window.h"
#include "viewer_settings/module_settings.h"
#include "viewer_settings/setup_file.h"
#include "win/strconv.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>

namespace {

using namespace std::chrono_literals;
using ui::testing::driver;

// How long the name service takes for the slow names: far longer than a person waits for a window.
constexpr auto slow_answer = 8s;
// The longest the window may stop taking its messages.
constexpr auto window_stand_limit = 1s;

const std::string address_server_name = "lookup.address-service.durvel.test";
const std::string address_service_key = "lookup-key";

constexpr int IDC_PASSWORD = 290;
constexpr int IDC_WAIT_TEXT = 262;

// Clicks of the Exit button the test's panel holds: a press given back to it.
int exit_clicks = 0;
LRESULT exit_panel_proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_COMMAND && HIWORD(w) == BN_CLICKED)
        ++exit_clicks;
    return DefWindowProc(h, m, w, l);
}

class slow_lookups : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("XDG_CONFIG_HOME", folder_.path().c_str(), 1);
        module_ = viewer::read_module_settings(std::string(DURVEL_BIN_DIR) + "/");
        module_.module_folder = folder_.path() + "/";
        std::filesystem::copy_file(std::string(DURVEL_BIN_DIR) + "/LANG_ENG.ini", folder_ / "LANG_ENG.ini");
        control_ = direct_dialog_support::make_control_window();
        ASSERT_NE(control_, nullptr);
    }
    void TearDown() override {
        dialog_.reset();
        DestroyWindow(control_);
        names_.reset();
    }

    // Runs the test again in a namespace of its own where one can be made, and answers true once its
    // result is reported; otherwise the name service of this run is made, and the test goes on here.
    bool ran_with_own_name_service() {
        if (test_support::run_with_own_name_service())
            return true;
        names_.emplace();
        std::cout << "name service: "
                  << (names_->real() ? "the C library's resolver" : "the resolver replaced") << std::endl;
        return false;
    }

    // The dialog of the edition, made as the control makes it, for one group of the recorder.
    void open(const _DVR_INFO& recorder, WORD company) {
        std::vector<_GROUP_INFO> groups{test_support::group_of(u"Site", {recorder})};
        client_settings settings{};
        viewer::set_client_defaults(settings, company);
        ASSERT_TRUE(viewer::save_user_setup_file(settings, &groups));
        module_.company_code = company;
        const float placement[4] = {0, 0, 640, 480};
        dialog_ = std::make_unique<maindlg::zumain_dlg>(placement, control_, module_);
    }
    // Edition 30's dialog for a recorder entered by its MAC address, found through the address service
    // whose lookup server config.ini names; the name service takes `lookup` to answer that name.
    void open_through_the_address_service(sim::ddns_server& server, sim::mpeg4_recorder& recorder,
                                          std::chrono::milliseconds lookup) {
        names_->add(address_server_name, "127.0.0.1", lookup);
        ASSERT_TRUE(server.start(0));
        ASSERT_TRUE(recorder.start());
        server.add("001A2B3C4D5E", "127.0.0.1");
        std::ofstream(folder_ / "config.ini")
            << "[DDNS]\nHOST=" << address_server_name << "\nPORT=" << server.port()
            << "\nKEY=" << address_service_key << "\n";
        _DVR_INFO entry = test_support::recorder_entry(u"Gate", recorder.port(), 0);
        entry.host = u"001A2B3C4D5E";
        open(entry, 30);
    }
    // Connects the group; a person closes the connection dialog once its row has settled, and reads
    // what the row says of the recorder.
    LONG connect(std::u16string* told = nullptr) {
        d_.on_dialog(IDD_CONNECTION_STATUS, [told](HWND dlg) {
            HWND list = driver::control(dlg, 275);
            const std::u16string connecting = viewer::language_text(10127);
            EXPECT_TRUE(test_support::wait_pumping(
                [&] {
                    const std::u16string state = list_view::text(list, 0, 2);
                    return !state.empty() && state != connecting;
                },
                60s));
            if (told)
                *told = list_view::text(list, 0, 3);
            if (IsWindow(dlg))
                driver::click(driver::control(dlg, 253));
        });
        return dialog_->connect_group(0).value_or(0);
    }

    std::optional<test_support::name_service> names_;
    test_support::temp_folder folder_{"slow_lookups"};
    viewer::module_settings module_;
    HWND control_ = nullptr;
    driver d_;
    std::unique_ptr<maindlg::zumain_dlg> dialog_;
};

// A firmware upgrade of a recorder entered by its name: the image is read, then the name looked up, behind
// the wait box; a second after the box shows the person gives the wait up with its button, or leaves
// it with Exit. The window takes its messages all the while and the upgrade dialog is back at once, not
// once the name service answers.
TEST_F(slow_lookups, a_firmware_wait_left_gives_the_window_back_while_the_name_is_looked_up) {
    if (ran_with_own_name_service())
        return;
    test_support::name_service& names = *names_;
    const std::string recorder_name = "south.recorders.durvel.test";
    names.add(recorder_name, "127.0.0.1");
    test_support::temp_folder images("slow_lookups_fw");
    ASSERT_EQ(
        std::system((std::string("python3 '") + FW_FIXTURE_SCRIPT + "' '" + images.path() + "'").c_str()), 0);
    module_.wait_box_delay_ms = 0;
    sim::mpeg4_options options;
    options.model = 23;
    sim::mpeg4_recorder recorder(options);
    ASSERT_TRUE(recorder.start());
    _DVR_INFO entry = test_support::recorder_entry(u"South", recorder.port(), 0);
    entry.host = win::utf8_to_u16(recorder_name);
    open(entry, 0);
    ASSERT_EQ(connect(), 4096);
    driver::click_at(dialog_->wall().m_hWnd, POINT{20, 20});
    test_support::pump_messages();

    // From now on the recorder's name takes the name service long to answer.
    names.add(recorder_name, "127.0.0.1", slow_answer);
    const int asked_at_connect = names.questions(recorder_name);
    // The program's Exit, a button of a window of its own that counts the button's clicks.
    WNDCLASS panel_class{};
    panel_class.lpfnWndProc = exit_panel_proc;
    panel_class.lpszClassName = u"lookup_wait_exit_panel";
    RegisterClass(&panel_class);
    HWND panel = CreateWindowEx(0, u"lookup_wait_exit_panel", u"", WS_POPUP | WS_VISIBLE, 700, 0, 120, 60,
                                nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(panel, nullptr);
    HWND exit = CreateWindowEx(0, WC_BUTTON, u"Exit", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 10, 10, 60, 24,
                               panel, nullptr, nullptr, nullptr);
    ASSERT_NE(exit, nullptr);
    ui::set_leave_control(exit);
    struct end_case {
        const char* name;
        bool by_exit;
    };
    for (const end_case& e : {end_case{"the wait box's Ok", false}, end_case{"Exit", true}}) {
        SCOPED_TRACE(e.name);
        const int clicks_before = exit_clicks;
        d_.on_dialog(IDD_CHECK_AUTHORITY, [](HWND h) {
            driver::replace_text(driver::control(h, IDC_PASSWORD), u"1234");
            driver::click(driver::control(h, IDOK));
        });
        test_support::answer_watch watch;
        ASSERT_TRUE(watch.watching());
        std::optional<std::chrono::steady_clock::time_point> given_up;
        // The password's check may show its box too: only the wait for the image and the address is
        // left. The scripts no box took are forgotten at the case's end, or the next case's box (its
        // password's check answered before its box showed) would go to this case's script.
        for (int box = 0; box < 3; ++box)
            d_.on_dialog(IDD_MESSAGE, [&](HWND h) {
                if (given_up ||
                    driver::text(driver::control(h, IDC_WAIT_TEXT)) != viewer::language_text(30230))
                    return;
                // A second after it shows, the name asked and not yet answered, the person leaves the wait.
                const auto shown = std::chrono::steady_clock::now();
                EXPECT_TRUE(test_support::wait_pumping([&] {
                    return names.questions(recorder_name) > asked_at_connect;
                })) << "the recorder's name was not looked up";
                test_support::wait_pumping([&] { return std::chrono::steady_clock::now() - shown >= 1s; });
                watch.restart();
                given_up = std::chrono::steady_clock::now();
                driver::click(e.by_exit ? exit : driver::control(h, IDOK));
            });
        bool back_in_the_dialog = false;
        d_.on_dialog(IDD_ETH_DOWNLOADER, [&](HWND h) {
            driver::replace_text(driver::control(h, 1000), win::utf8_to_u16(images / "upgrade.img"));
            driver::click(driver::control(h, 1001));
            // The wait left leaves the upgrade dialog open, nothing asked of the recorder.
            back_in_the_dialog = IsWindow(h) && driver::find_dialog(IDD_ETH_DOWNLOADER) == h;
            if (back_in_the_dialog)
                driver::click(driver::control(h, IDCANCEL));
        });
        EXPECT_EQ(dialog_->show_firmware_upgrade().value_or(0), 4096);
        const auto back = std::chrono::steady_clock::now();
        ASSERT_TRUE(given_up.has_value()) << "no wait box while the image was read and the name looked up";
        const auto stood = watch.longest();
        EXPECT_LT(stood, window_stand_limit)
            << "the window stood " << stood.count() << " ms after the wait was left";
        EXPECT_LT(back - *given_up, window_stand_limit) << "the upgrade went on after the wait was left";
        EXPECT_TRUE(back_in_the_dialog);
        EXPECT_TRUE(d_.message_boxes().empty()) << "the upgrade was asked for although its wait was left";
        if (e.by_exit) {
            // Kept while the wait ran, the press is given back once the loop it was pressed over runs
            // again: the upgrade dialog's own (its quit question then comes over the dialog), or the
            // window's once the dialog closed. Either way it is not lost.
            EXPECT_TRUE(ui::leave_kept() || exit_clicks > clicks_before) << "Exit's press was lost";
            // The person answers No: the program goes on.
            ui::drop_leave();
        }
        d_.forget_dialog_scripts(IDD_MESSAGE);
    }
    DestroyWindow(panel);
    dialog_.reset();
    recorder.stop();
}

// Edition 30 finds a recorder entered by its MAC address through the address service, whose lookup server
// is named in config.ini. With that name slow to answer, the group's connect shows its connection dialog
// at once and the window takes its messages all the while; the lookup gives the name up in the connect's
// time, and the recorder is told as not connected.
TEST_F(slow_lookups, the_groups_connect_through_the_address_service_never_holds_the_window) {
    if (ran_with_own_name_service())
        return;
    test_support::name_service& names = *names_;
    sim::ddns_server server{address_service_key};
    sim::mpeg4_recorder recorder(sim::mpeg4_options{});
    ASSERT_NO_FATAL_FAILURE(open_through_the_address_service(server, recorder, slow_answer));

    test_support::answer_watch watch;
    ASSERT_TRUE(watch.watching());
    std::u16string told;
    const LONG result = connect(&told);
    const auto stood = watch.longest();
    EXPECT_LT(stood, window_stand_limit) << "the window stood " << stood.count() << " ms while connecting";
    EXPECT_GE(names.questions(address_server_name), 1) << "the lookup server's name was looked up";
    EXPECT_TRUE(server.requests().empty()) << "the lookup server was reached before its name was known";
    EXPECT_EQ(result, 4100);
    EXPECT_FALSE(told.empty()) << "the connection dialog says why the recorder is not connected";
    dialog_.reset();
    recorder.stop();
    server.stop();
}

// The same recorder found through the address service and connected, then lost (the recorder ends) while
// its lookup server's name has become slow to answer: the reconnect goes to the address found before, and
// whatever it looks up, the retry box shows at once and the window takes its messages all the while,
// until the person gives the recorder up in the recovery countdown.
TEST_F(slow_lookups, a_reconnect_through_the_address_service_never_holds_the_window) {
    if (ran_with_own_name_service())
        return;
    test_support::name_service& names = *names_;
    sim::ddns_server server{address_service_key};
    sim::mpeg4_recorder recorder(sim::mpeg4_options{});
    ASSERT_NO_FATAL_FAILURE(open_through_the_address_service(server, recorder, 0s));
    ASSERT_EQ(connect(), 4096) << "the recorder is found through the address service";

    // From now on the lookup server's name takes the name service long to answer.
    names.add(address_server_name, "127.0.0.1", slow_answer);
    test_support::answer_watch watch;
    ASSERT_TRUE(watch.watching());
    int retries = 0;
    bool given_up = false;
    d_.on_dialog(IDD_RETRY_TO_CONNECT, [&](HWND) { ++retries; });
    d_.on_dialog(IDD_RECONNECTION, [&](HWND dlg) {
        given_up = true;
        driver::click(driver::control(dlg, IDCANCEL));
    });
    recorder.stop();
    EXPECT_TRUE(test_support::wait_pumping([&] { return given_up; }, 60s)) << "no recovery countdown came";
    const auto stood = watch.longest();
    EXPECT_LT(stood, window_stand_limit) << "the window stood " << stood.count() << " ms while reconnecting";
    EXPECT_EQ(retries, 1);
    dialog_.reset();
    server.stop();
}

} // namespace
