// The operator's panels hosted as the container hosts them: the application control with the viewer
// module of the test build, whose main dialog is a script.
#include "pelsar_testing/scripted_dialog.h"
#include "pelsar_testing/viewer_module.h"

#include "button_checks.h"
#include "live_panel.h"
#include "module_values.h"
#include "panel_proxy.h"
#include "sarnex.h"

#include "test_support/host_window.h"
#include "test_support/pump.h"
#include "test_support/temp_folder.h"
#include "test_support/build_paths.h"

#include "com/registry.h"
#include "com/testing/recording_sink.h"
#include "ui/desktop.h"
#include "ui/show_state.h"
#include "ui/testing/driver.h"
#include "ui/window.h"
#include "win/strconv.h"

#include <QImage>

#include <fstream>

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace {

using namespace app;
using pelsar_testing::dialog_script;
using pelsar_testing::scripted_dialog;
using ui::testing::driver;

using register_fn = HRESULT (*)();
using factory_setter = pelsar_testing::set_main_dialog_factory_fn;

// The 800 x 600 size matches the control's window in start(), and the full-screen test expects the
// host to return to it.
HWND make_host(int x, int y) {
    test_support::host_options o;
    o.title = u"host";
    return test_support::host_window(x, y, 800, 600, o);
}

// Hosts a real control against a scripted viewer. SetUp registers the viewer module in a private
// registry and installs the dialog factory, start() creates and skins the control, and the tests
// then click buttons or send messages and read the outcome from two records: script_ for the calls
// that reached the viewer, where position() gives -1 for a call not made, and sink_ for the events
// the container received.
class panels_test : public ::testing::Test {
protected:
    void SetUp() override {
        // Has to come before DllRegisterServer, so that the registration lands in this test's own
        // folder.
        com::set_registry_path(folder_.path() + "/registry");
        // RTLD_LOCAL keeps the module's symbols out of the global scope, so its two entry points
        // are fetched by name.
        module_ = ::dlopen(PELSAR_TESTING_MODULE, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(module_, nullptr);
        auto reg = reinterpret_cast<register_fn>(::dlsym(module_, "DllRegisterServer"));
        set_factory_ = reinterpret_cast<factory_setter>(
            ::dlsym(module_, pelsar_testing::set_main_dialog_factory_export));
        ASSERT_TRUE(reg && set_factory_);
        ASSERT_EQ(reg(), S_OK);
        // The lambda captures this fixture and the module is given the address of factory_, so
        // both must live until TearDown takes the factory out again. Every dialog made shares the
        // one script_.
        factory_ = [this](const float*, HWND) { return std::make_unique<scripted_dialog>(script_); };
        set_factory_(&factory_);
        // These values and the web connection are shared by the whole process, so they are set
        // here and put back in TearDown; otherwise a web test would leak its recorder into the
        // next one.
        module_values v;
        v.module_folder = std::string(DURVEL_BIN_DIR) + "/";
        set_values(v);
        web_connection_data() = web_connection{};
    }
    // Takes things down in reverse: the control goes while its host window still exists, and the
    // factory is withdrawn only after the viewer has stopped. The null checks cover a SetUp or
    // start() that failed halfway.
    void TearDown() override {
        stop();
        if (host_)
            DestroyWindow(host_);
        ui::set_monitors({});
        if (set_factory_)
            set_factory_(nullptr);
        set_values(module_values{});
        web_connection_data() = web_connection{};
        com::set_registry_path({});
    }

    // The control in a host window, started with the default skin.
    // `in_site`: the control's window lies in a child window of the host, as a container's control
    // site holds it.
    void start(int x = 0, int y = 0, bool web = false, bool in_site = false) {
        // An ASSERT in here returns from start() alone, not from the test that called it. The
        // reference obtained is the one stop() releases.
        ASSERT_EQ(sarnex::create(IID_IDispatch, reinterpret_cast<void**>(&dispatch_)), S_OK);
        // The downcast works because the control lives in this process and is the sarnex class
        // itself; it lets the tests reach members that the interface does not offer.
        control_ = static_cast<sarnex*>(static_cast<Isarnex*>(dispatch_));
        host_ = make_host(x, y);
        HWND parent = host_;
        if (in_site) {
            test_support::host_options site;
            site.style = WS_CHILD | WS_VISIBLE;
            site.parent = host_;
            parent = test_support::host_window(0, 0, 800, 600, site);
            ASSERT_NE(parent, nullptr);
        }
        // The window comes first: the skin and the viewer started below need somewhere to live.
        ASSERT_NE(control_->create_window(parent, 800, 600), nullptr);
        IConnectionPointContainer* container = nullptr;
        ASSERT_EQ(
            dispatch_->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)),
            S_OK);
        ASSERT_EQ(container->FindConnectionPoint(DIID__IsarnexEvents, &point_), S_OK);
        // The connection point holds its own reference, which stop() gives up; the container was
        // needed just to find it.
        container->Release();
        ASSERT_EQ(point_->Advise(&sink_, &cookie_), S_OK);
        const std::u16string skin = win::utf8_to_u16(std::string(DURVEL_BIN_DIR) + "/durv.skn");
        BSTR path = SysAllocString(skin.c_str());
        control_->put_dvrApplySuit(path);
        SysFreeString(path);
        if (web) {
            BSTR a = SysAllocString(u"10.0.0.5"), u = SysAllocString(u"admin"), p = SysAllocString(u"pw");
            // Takes the place of dvrStart in the web case, so the recorder's address is known
            // before the viewer runs. The strings stay the caller's and are freed after the call.
            control_->dvrWebConnect(a, 9000, u, p, 16);
            SysFreeString(a);
            SysFreeString(u);
            SysFreeString(p);
        } else {
            control_->dvrStart(nullptr);
            BSTR again = SysAllocString(skin.c_str());
            control_->put_dvrApplySuit(again);
            SysFreeString(again);
        }
        proxy_ = dynamic_cast<panel_proxy*>(control_->proxy());
        ASSERT_NE(proxy_, nullptr);
        // Messages posted during start-up are delivered first, so that any events they raise are
        // dropped by the clear and a test sees just those it caused. The calls in script_ are
        // kept, since several tests check the start-up itself.
        test_support::pump_messages();
        sink_.calls.clear();
    }
    // May run twice, once from a test and again from TearDown: the pointers set to null make the
    // second run do nothing. Unadvising first keeps shutdown events out of sink_. control_ and
    // proxy_ are not reset and must not be used afterwards.
    void stop() {
        if (point_) {
            point_->Unadvise(cookie_);
            point_->Release();
            point_ = nullptr;
        }
        if (dispatch_) {
            control_->dvrStop(nullptr);
            dispatch_->Release();
            dispatch_ = nullptr;
        }
    }
    live_panel& live() { return proxy_->live(); }
    HWND button(int id) { return ::GetDlgItem(live().m_hWnd, id); }
    // The list has to be filled before an entry can be selected, and the Connect button acts on
    // the selected one, so this connects group 0. The pump lets posted follow-up work finish
    // before the test looks.
    void connect() {
        live().fill_groups(); // as the list's drop-down does
        live().group_list().SetCurSel(0);
        driver::click(button(2026));
        test_support::pump_messages();
    }
    // The event ids in the order they arrived, since start() or the last clear of sink_.calls.
    std::vector<DISPID> events() const {
        std::vector<DISPID> ids;
        for (const auto& c : sink_.calls)
            ids.push_back(c.id);
        return ids;
    }

    test_support::temp_folder folder_;
    void* module_ = nullptr;
    factory_setter set_factory_ = nullptr;
    pelsar::main_dialog_factory factory_;
    dialog_script script_;
    IDispatch* dispatch_ = nullptr;
    // The same object as dispatch_, seen as its class; it holds no reference of its own.
    sarnex* control_ = nullptr;
    // Borrowed from the control, so it is valid only between start() and stop().
    panel_proxy* proxy_ = nullptr;
    HWND host_ = nullptr;
    IConnectionPoint* point_ = nullptr;
    DWORD cookie_ = 0;
    recording_sink sink_;
};

TEST_F(panels_test, StartShowsTheLivePanelOnItsSkinWithTheViewerRunning) {
    start();
    EXPECT_EQ(script_.count("show"), 1);
    EXPECT_EQ(proxy_->current(), &proxy_->live());
    EXPECT_TRUE(live().IsWindowVisible());
    EXPECT_FALSE(proxy_->search().IsWindowVisible());
    // The video window is one window that moves between parents; at the start it belongs to the
    // live panel.
    EXPECT_EQ(::GetParent(proxy_->screen().m_hWnd), live().m_hWnd);
    // Skin record 1000 places the video; the viewer is told its new size.
    RECT r{};
    proxy_->screen().GetWindowRect(&r);
    EXPECT_EQ(r.right - r.left, 652);
    EXPECT_EQ(r.bottom - r.top, 487);
    EXPECT_NE(script_.position("resize 0,0,652,487"), -1);
    // Not connected yet: Connect and DV Setup enabled, Disconnect and the cameras not.
    EXPECT_TRUE(::IsWindowEnabled(button(2026)));
    EXPECT_TRUE(::IsWindowEnabled(button(2024)));
    EXPECT_FALSE(::IsWindowEnabled(button(2027)));
    EXPECT_FALSE(::IsWindowEnabled(button(2001)));
    driver::grab(host_, "live_panel");
}

TEST_F(panels_test, WebConnectHandsTheViewerItsRecorderBeforeStarting) {
    start(0, 0, true);
    const int web = script_.position("set_web_connect_info 10.0.0.5:9000 admin 16");
    // This has to be checked first: a call never made gives -1, which would pass the order check
    // below.
    ASSERT_NE(web, -1);
    EXPECT_LT(web, script_.position("show"));
    EXPECT_EQ(live().standalone(), 0);
    EXPECT_FALSE(::IsWindowEnabled(button(2021)));
    EXPECT_FALSE(::IsWindowEnabled(button(2022)));
}

TEST_F(panels_test, ConnectingEnablesTheToolsAndEveryButtonReachesTheViewer) {
    start();
    connect();
    ASSERT_NE(script_.position("connect_group 0"), -1);
    EXPECT_NE(script_.position("live_start"), -1);
    EXPECT_FALSE(::IsWindowEnabled(button(2026)));
    EXPECT_TRUE(::IsWindowEnabled(button(2027)));
    EXPECT_TRUE(::IsWindowEnabled(button(2001)));
    // The id carries the number the viewer gets: camera button 2003 is 2003 - 2001 = 2, counted
    // from 0, and division button 2030 is 2030 - 2027 = 3. A null call marks a button that must
    // reach the viewer with nothing.
    const struct {
        int id;
        const char* call;
    } table[] = {
        {2003, "set_camera 2"},           {2017, "set_alarm_out 1"},
        {2018, "show_connection_status"}, {2024, nullptr},
        {2025, "show_remote_setup"},      {2030, "set_screen_division 3"},
        {2035, "screen_shift"},           {2037, "show_live_backup"},
        {2050, "show_event_viewer"},      {2034, "set_auto_sequence 1"},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.id);
        // Cleared for each row, so that a call left by an earlier button cannot satisfy this one.
        script_.calls.clear();
        driver::click(button(row.id));
        test_support::pump_messages();
        if (row.call)
            EXPECT_NE(script_.position(row.call), -1);
        else
            EXPECT_TRUE(script_.calls.empty()); // DV Setup is disabled while connected
    }
    driver::grab(host_, "live_panel_connected");
}

// The division buttons are a radio group of plain buttons: a click, also on the division in use,
// sets the division and makes the clicked one the group's checked one, and no button flips to a
// pressed look.
TEST_F(panels_test, TheDivisionButtonsSetTheDivisionAndNeverToggle) {
    start();
    connect();
    // The list begins with 2029 twice, so the second click falls on the division already in use.
    for (int clicked : {2029, 2029, 2031, 2028}) {
        SCOPED_TRACE(clicked);
        script_.calls.clear();
        driver::click(button(clicked));
        test_support::pump_messages();
        // Comparing the whole list also proves that the click made exactly one call: 2029 gives
        // division 2, 2031 gives 4 and 2028 gives 1.
        EXPECT_EQ(script_.calls,
                  (std::vector<std::string>{"set_screen_division " + std::to_string(clicked - 2027)}));
        app_test::expect_only_checked_none_drawn_pressed([&](int id) { return live().button(id); }, 2028,
                                                         2033, clicked);
    }
    driver::click(button(2030));
    test_support::pump_messages();
    driver::grab(host_, "live_panel_division");
}

TEST_F(panels_test, HeldPtzButtonsMoveWhileHeldAndFollowFocusOrZoom) {
    start();
    // Not connected: nothing.
    ::SendMessage(live().m_hWnd, pm_button, 2042, 0);
    // The message went straight to the panel, past any disabled button, so it is the panel's own
    // check of the connection that holds the call back.
    EXPECT_EQ(script_.position("ptz_control 3 4 0"), -1);
    connect();
    // The first number of each call is the command, which differs by button; the 4 and the 0 after
    // it are the same throughout. Buttons 2044 and 2045 stand here with their commands 8 and 7
    // before Zoom is chosen.
    const struct {
        int id;
        const char* press;
    } table[] = {{2040, "ptz_control 1 4 0"},  {2041, "ptz_control 2 4 0"},  {2042, "ptz_control 3 4 0"},
                 {2043, "ptz_control 4 4 0"},  {2044, "ptz_control 8 4 0"},  {2045, "ptz_control 7 4 0"},
                 {2053, "ptz_control 20 4 0"}, {2054, "ptz_control 21 4 0"}, {2055, "ptz_control 22 4 0"},
                 {2056, "ptz_control 23 4 0"}};
    for (const auto& row : table) {
        SCOPED_TRACE(row.id);
        script_.calls.clear();
        ::SendMessage(live().m_hWnd, pm_button, static_cast<WPARAM>(row.id), 0);
        ::SendMessage(live().m_hWnd, pm_button, static_cast<WPARAM>(row.id) | 0x10000, 0);
        // The low word of wParam is the button's id and bit 0x10000 marks the release, so 2040 is
        // released by 67576. Every release sends command 0, whichever button was held.
        EXPECT_EQ(script_.calls, (std::vector<std::string>{row.press, "ptz_control 0 4 0"}));
    }
    // With Zoom chosen, + and - zoom.
    driver::click(button(2047));
    script_.calls.clear();
    ::SendMessage(live().m_hWnd, pm_button, 2044, 0);
    ::SendMessage(live().m_hWnd, pm_button, 2045, 0);
    // The same two buttons now give 6 and 5 in place of 8 and 7. No release is sent here, so no
    // command 0 follows.
    EXPECT_EQ(script_.calls, (std::vector<std::string>{"ptz_control 6 4 0", "ptz_control 5 4 0"}));
    // Talk runs while the button is held.
    script_.calls.clear();
    ::SendMessage(live().m_hWnd, pm_button, 2020, 0);
    ::SendMessage(live().m_hWnd, pm_button, 2020 | 0x10000, 0);
    // The press and the release of the talk button use the same 0x10000 bit as the PTZ buttons.
    EXPECT_EQ(script_.calls, (std::vector<std::string>{"set_speak 1", "set_speak 0"}));
}

// A reload that fails keeps the skin the panels draw from; a reload that works reaches the PTZ panel
// too once it exists. Each step ends with the panels' clock timer and a lookup in every panel's skin.
TEST_F(panels_test, AFailedSkinReloadKeepsTheSkinThePanelsDrawFrom) {
    start();
    // Shown up front so that the PTZ panel exists before the first reload and can be checked with
    // the other three.
    proxy_->show_ptz(true);
    ASSERT_NE(proxy_->ptz().m_hWnd, nullptr);
    const std::string good = std::string(DURVEL_BIN_DIR) + "/durv.skn";
    const std::string not_a_skin = folder_.path() + "/not_a_skin.skn";
    {
        std::ofstream out(not_a_skin, std::ios::binary);
        out << "these bytes are no skin file";
    }
    // The rows run in order on one proxy. Two different failures come first, then a reload that
    // works, and the last failure shows that the reloaded skin is kept just as the first one was.
    const struct {
        const char* name;
        std::string path;
        int result;
    } table[] = {
        {"a path that does not open", folder_.path() + "/missing.skn", 0},
        {"a file that is no skin", not_a_skin, 0},
        {"the skin again", good, 1},
        {"a path that does not open after a reload", folder_.path() + "/missing.skn", 0},
    };
    // The position of record 10000 before any reload. The good file is loaded again in the third
    // row, so the same numbers hold after every row.
    skin_layout_record before{};
    ASSERT_TRUE(live().skin().find_control(10000, before));
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(proxy_->load_skin(win::utf8_to_u16(row.path)), row.result);
        ::SendMessage(live().m_hWnd, WM_TIMER, live_clock_timer, 0);
        test_support::pump_messages();
        // The casts give the braced list a single element type, since the four panels are of
        // different classes.
        for (panel* p : {static_cast<panel*>(&live()), static_cast<panel*>(&proxy_->search()),
                         static_cast<panel*>(&proxy_->screen()), static_cast<panel*>(&proxy_->ptz())}) {
            skin_layout_record r{};
            ASSERT_TRUE(p->skin().find_control(10000, r));
            EXPECT_EQ(r.x, before.x);
            EXPECT_EQ(r.y, before.y);
        }
        EXPECT_TRUE(proxy_->skin().loaded());
    }
    driver::grab(host_, "live_panel_after_failed_skin_reload");
}

TEST_F(panels_test, DisconnectWhileTheViewerHasNoConnectionLeavesThePanelReadyToConnect) {
    start();
    connect();
    // Only the script's state changes, and no event tells the panel, so it still believes it is
    // connected when Disconnect is clicked.
    script_.connected = false; // the recorder went away behind the panel's back
    script_.calls.clear();
    driver::click(button(2027));
    test_support::pump_messages();
    // The viewer is not asked to drop a connection it no longer has, yet the buttons below must
    // still return to their unconnected state.
    EXPECT_EQ(script_.position("disconnect"), -1);
    EXPECT_TRUE(::IsWindowEnabled(button(2024)));
    EXPECT_TRUE(::IsWindowEnabled(button(2026)));
    EXPECT_FALSE(::IsWindowEnabled(button(2027)));
    EXPECT_FALSE(::IsWindowEnabled(button(2001)));
}

TEST_F(panels_test, ConnectAddressAddsAnUnknownRecorderAndAsksForItsPortWhenMissing) {
    start();
    // Port 0 stands for a missing port: the recorder is added and the setup dialog opened, but no
    // connection is made.
    proxy_->connect_recorder(u"10.1.1.1", 0, u"admin", u"pw", 16);
    EXPECT_NE(script_.position("add_local_setup  10.1.1.1:0 admin 16"), -1);
    EXPECT_NE(script_.position("show_local_setup"), -1);
    EXPECT_EQ(script_.position("connect_group 2"), -1);
    // The scripted viewer starts with two groups, 0 and 1, so the added recorder becomes group 2
    // and is selected. The next one, with a port, becomes group 3 and is connected at once.
    EXPECT_EQ(live().group_list().GetCurSel(), 2);
    script_.calls.clear();
    proxy_->connect_recorder(u"10.1.1.2", 9000, u"admin", u"pw", 16);
    EXPECT_NE(script_.position("connect_group 3"), -1);
    // Makes the viewer's lookup answer index 1, so connecting by name goes to an existing group.
    script_.found_index = 1;
    script_.calls.clear();
    proxy_->connect_group(u"Yard");
    EXPECT_NE(script_.position("connect_group 1"), -1);
}

// A recorder the viewer refuses to add (a password longer than a recorder takes) connects no other group.
TEST_F(panels_test, ConnectAddressConnectsNothingWhenTheViewerRefusesTheRecorder) {
    start();
    // Makes the scripted viewer answer the add with an error while still recording the call.
    script_.results["add_local_setup"] = pelsar::dvrERROR_CANCEL;
    proxy_->connect_recorder(u"10.1.1.3", 9000, u"admin", u"a password far longer than a recorder takes", 16);
    EXPECT_NE(script_.position("add_local_setup  10.1.1.3:9000 admin 16"), -1);
    for (const char* call : {"connect_group", "show_local_setup"}) {
        SCOPED_TRACE(call);
        // rfind at position 0 matches only at the start of the string, so a call is caught
        // whatever arguments follow, such as "connect_group 2" as well as "connect_group 0".
        for (const std::string& made : script_.calls)
            EXPECT_EQ(made.rfind(call, 0), std::string::npos) << made;
    }
    EXPECT_EQ(live().group_list().GetCount(), 2) << "no group stands for the refused recorder";
}

TEST_F(panels_test, HddUsageIsRoundedAndReachesTheHolderOfTheVideo) {
    // 1 of 3 is 33.3 and gives 33, while 2 of 3 is 66.7 and gives 67. A total of 0 gives 0 instead
    // of a division by zero, and the last row would overflow if used were multiplied by 100 in 32
    // bits.
    const struct {
        ULONG used, total;
        int percent;
    } table[] = {{0, 100, 0}, {100, 100, 100}, {1, 3, 33},
                 {2, 3, 67},  {5, 0, 0},       {0xFFFFFFFF, 0xFFFFFFFF, 100}};
    for (const auto& row : table) {
        SCOPED_TRACE(row.used);
        EXPECT_EQ(live_panel::hdd_percent(row.used, row.total), row.percent);
    }
    start();
    ASSERT_NE(script_.control, nullptr);
    script_.control->fire_dvrOnHddSizeEvent(1, 3);
    // The event is posted on to the panel, so the value appears only after messages are pumped,
    // hence the wait.
    EXPECT_TRUE(test_support::wait_pumping([&] { return live().last_hdd_percent() == 33; })); // posted
}

TEST_F(panels_test, ViewerEventsBecomeMessagesAndMouseEventsStopInFullScreen) {
    start();
    ASSERT_NE(script_.control, nullptr);
    script_.control->fire_dvrOnMouse(WM_LBUTTONDOWN, 1, 0x00050005);
    EXPECT_EQ(events(), (std::vector<DISPID>{dispid_dvrOnMouseEvent}));
    script_.control->onTileSelected(2);
    // Tiles count from 0 and camera buttons from 2001, so tile 2 checks button 2003.
    EXPECT_EQ(live().button(2003)->get_checked(), 1);
    ::SendMessage(proxy_->window(), pm_full_screen, 2, 1);
    // Drops the earlier mouse event and whatever entering full screen raised, so an empty list
    // below speaks for the second mouse press alone.
    sink_.calls.clear();
    script_.control->fire_dvrOnMouse(WM_LBUTTONDOWN, 1, 0);
    EXPECT_TRUE(events().empty());
}

TEST_F(panels_test, SwitchingMovesTheVideoOnlyWhileConnected) {
    start();
    ::SendMessage(proxy_->window(), pm_switch_panel, 1, 0);
    // Without a connection the request to show the search panel is ignored.
    EXPECT_EQ(proxy_->current(), &proxy_->live());
    connect();
    ::SendMessage(proxy_->window(), pm_switch_panel, 1, 0);
    // Going to the search panel sets the play mode and stops live video, and the video window is
    // handed to the new panel; going back stops the search and returns the window.
    EXPECT_NE(script_.position("set_play_mode 1"), -1);
    EXPECT_NE(script_.position("live_stop"), -1);
    EXPECT_EQ(proxy_->current(), &proxy_->search());
    EXPECT_EQ(::GetParent(proxy_->screen().m_hWnd), proxy_->search().m_hWnd);
    EXPECT_FALSE(live().IsWindowVisible());
    ::SendMessage(proxy_->window(), pm_switch_panel, 0, 0);
    EXPECT_NE(script_.position("search_stop"), -1);
    EXPECT_EQ(proxy_->current(), &proxy_->live());
    EXPECT_EQ(::GetParent(proxy_->screen().m_hWnd), live().m_hWnd);
    // A mode that does not read back leaves the panels as they were.
    script_.results["connect_group"] = pelsar::dvr_result(pelsar::dvrERROR_NO);
    ::SendMessage(proxy_->window(), pm_switch_panel, 7, 0);
    EXPECT_EQ(proxy_->current(), &proxy_->live());
}

// The parameter is passed on as in_site: false puts the control directly in the host, true in a
// child window of it.
class panels_full_screen : public panels_test, public ::testing::WithParamInterface<bool> {};

// The host is the top-level window whether the control's window is its child or lies in a site.
TEST_P(panels_full_screen, FillsTheSecondMonitorAndLeavingRestoresTheHostSize) {
    // Two monitors side by side, each given as its full area and its work area. The second begins
    // at x 1280, and its work area ends 40 above its bottom edge.
    ui::set_monitors({{RECT{0, 0, 1280, 1024}, RECT{0, 0, 1280, 1000}},
                      {RECT{1280, 0, 3200, 1080}, RECT{1280, 0, 3200, 1040}}});
    // At x 1400 the host lies on the second monitor, which is therefore the one it has to fill.
    start(1400, 100, false, GetParam());
    const auto expect_rect = [](HWND h, RECT want) {
        RECT r{};
        ::GetWindowRect(h, &r);
        EXPECT_EQ(r.left, want.left);
        EXPECT_EQ(r.top, want.top);
        EXPECT_EQ(r.right, want.right);
        EXPECT_EQ(r.bottom, want.bottom);
    };
    // Leaving without entering does nothing.
    ::SendMessage(proxy_->window(), pm_leave_full_screen, 2, 0);
    // A leave request must not reach the viewer unless full screen was entered before.
    EXPECT_EQ(script_.position("set_full_screen 0"), -1);
    ::SendMessage(proxy_->window(), pm_full_screen, 2, 1);
    // The caption-less host covers the whole monitor, and the video all of it.
    EXPECT_TRUE(IsZoomed(host_));
    // The bottom is 1080 and not the 1040 of the work area, so the strip outside the work area is
    // covered too.
    expect_rect(host_, {1280, 0, 3200, 1080});
    RECT r{};
    ::GetWindowRect(control_->window(), &r);
    // The control's window has grown with the host: 3200 - 1280 = 1920 wide and 1080 high.
    EXPECT_EQ(r.right - r.left, 1920);
    EXPECT_EQ(r.bottom - r.top, 1080);
    // The video leaves the panel and becomes a child of the top-level host, in a site as well,
    // where the control's own parent is another window.
    EXPECT_EQ(::GetParent(proxy_->screen().m_hWnd), host_);
    expect_rect(proxy_->screen().m_hWnd, {1280, 0, 3200, 1080});
    EXPECT_FALSE(live().IsWindowVisible());
    EXPECT_NE(script_.position("set_full_screen 1"), -1);
    // Both variants would write a picture of the same name, so just one of them does.
    if (!GetParam())
        driver::grab(host_, "live_panel_full_screen");
    // A resize of all zeros takes the control out of full screen.
    control_->dvrResize(0, 0, 0, 0);
    EXPECT_FALSE(IsZoomed(host_));
    // The place from before: 1400 + 800 = 2200 and 100 + 600 = 700.
    expect_rect(host_, {1400, 100, 2200, 700});
    ::GetWindowRect(control_->window(), &r);
    EXPECT_EQ(r.right - r.left, 800);
    EXPECT_EQ(r.bottom - r.top, 600);
    EXPECT_EQ(::GetParent(proxy_->screen().m_hWnd), live().m_hWnd);
    EXPECT_TRUE(live().IsWindowVisible());
    EXPECT_NE(script_.position("set_full_screen 0"), -1);
}

INSTANTIATE_TEST_SUITE_P(hosts, panels_full_screen, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "in_a_site" : "in_the_host"; });

TEST_F(panels_test, QuitAsksTheViewerThenThePersonAndOnlyYesFinishes) {
    start();
    driver d;
    // The viewer's login comes first; when it fails, the person is not even asked.
    script_.login_passes = false;
    driver::click(button(2022));
    EXPECT_TRUE(d.message_boxes().empty());
    script_.login_passes = true;
    // The answer is set before the click, because the box is modal and the click does not return
    // until it is answered.
    d.answer_message_boxes({IDNO});
    driver::click(button(2022));
    ASSERT_EQ(d.message_boxes().size(), 1u);
    EXPECT_EQ(d.message_boxes()[0].icon(), static_cast<UINT>(MB_ICONQUESTION));
    EXPECT_TRUE(events().empty());
    d.answer_message_boxes({IDYES});
    driver::click(button(2022));
    // Answering No left the list empty, so the one event here comes from Yes.
    EXPECT_EQ(events(), (std::vector<DISPID>{dispid_dvrOnFinish}));
}

TEST_F(panels_test, WithoutAViewerOneWarningAndThePanelsStayDisabled) {
    test_support::temp_folder empty("panels_noreg");
    // SetUp registered the viewer in the other folder; pointing to an empty registry before
    // start() means the control cannot be found when the panels are made.
    com::set_registry_path(empty.path() + "/registry"); // the viewer is registered nowhere
    driver d;
    // Set before start(), which shows the warning and would otherwise wait on it.
    d.answer_message_boxes({IDOK});
    start();
    ASSERT_EQ(d.message_boxes().size(), 1u);
    EXPECT_EQ(d.message_boxes()[0].caption, language_text(10058));
    EXPECT_FALSE(live().IsWindowEnabled());
    LONG code = 0;
    // Given a value other than the 0 a failed query might suggest, so that any write to it would
    // show.
    VARIANT_BOOL connected = VARIANT_TRUE;
    proxy_->screen().viewer_wrapper().dvrIsConnect(&connected, &code);
    EXPECT_EQ(code, vkasvc::not_started);
    EXPECT_EQ(connected, VARIANT_TRUE) << "nothing is written but the code";
    EXPECT_EQ(proxy_->viewer(), nullptr);
    EXPECT_TRUE(script_.calls.empty());
}

TEST_F(panels_test, StoppingStopsTheViewerOnce) {
    start();
    stop();
    // TearDown calls stop() once more, but by then the pointers are null, so the count cannot
    // change after this check.
    EXPECT_EQ(script_.count("stop"), 1);
}

} // namespace

namespace {

// The skin the build makes: every record the live panel looks up, and five distinct state frames
// of each button in picture 0.
TEST(default_skin, HoldsTheLivePanelsRecordsAndButtonFrames) {
    skin_file skin;
    const std::unique_ptr<skin_block> block = skin.load(std::string(DURVEL_BIN_DIR) + "/durv.skn");
    ASSERT_NE(block, nullptr);
    const ui::picture* picture = nullptr;
    ASSERT_TRUE(skin.load_image(0, picture));
    ASSERT_TRUE(picture && picture->ok());
    const QImage& image = picture->image();
    EXPECT_GE(image.width(), 800);
    EXPECT_GE(image.height(), 600);
    skin_layout_record r{};
    // Records looked up apart from the buttons, 1000 being the one that places the video.
    for (std::uint16_t id : {2000, 1000, 10000, 2052})
        EXPECT_TRUE(skin.find_control(id, r)) << id;
    for (int id = 2001; id <= 2056; ++id) {
        if (id == 2038 || id == 2049 || id == 2052)
            continue; // hidden in the template, or the group list
        SCOPED_TRACE(id);
        // In a button's record x and y locate its first frame in the picture, width and height
        // give the size of one frame, and window_x and window_y are its place in the panel.
        ASSERT_TRUE(skin.find_control(static_cast<std::uint16_t>(id), r));
        // All five frames must fit in the picture: a button 40 wide at x 100 needs it to reach 100
        // + 5 * 40 = 300.
        ASSERT_LE(r.x + 5 * r.width, image.width());
        ASSERT_LE(r.y + r.height, image.height());
        // Frames side by side: disabled, normal, hover, down, down with hover, each its own face.
        std::vector<QRgb> edges;
        // Samples the left edge of each frame at half its height; with x 100 and width 40, frame 2
        // is read at x 180.
        for (int frame = 0; frame < 5; ++frame)
            edges.push_back(image.pixel(r.x + frame * r.width, r.y + r.height / 2)); // the face's border
        // Compares each of the ten pairs once, so two equal frames are named by their numbers.
        for (int a = 0; a < 5; ++a)
            for (int b = a + 1; b < 5; ++b)
                EXPECT_NE(edges[a], edges[b]) << a << " " << b;
        // The button's place lies inside the panel, right of or below the video.
        EXPECT_LE(r.window_x + r.width, 800);
        EXPECT_LE(r.window_y + r.height, 600);
        EXPECT_TRUE(r.window_x >= 660 || r.window_y >= 495);
    }
}

} // namespace
