/*
 * Hosts the viewer control in a child dialog and relays what it reports. The constructor fills the
 * event table, OnInitDialog connects that table to the window and starts the viewer, and OnDestroy
 * stops the viewer and disconnects the table again. Each event goes one of three ways: to the
 * window that is the panel's parent at that moment, to the proxy window, or out through the
 * control as its own mouse event. The skin message sets the panel's place, which is remembered in
 * skin_rect_ for the return from full screen.
 */
#include "screen_panel.h"

#include "module_values.h"
#include "sarnex.h"

#include "pelsar/ids.h"

#include "ui/dialog.h"

namespace app {

namespace {

// The viewer keeps its persisted properties in this order: extent, then screen division, size,
// background picture, camera, talk, sound, connected, auto sequence, full screen, focus, zoom,
// speed, play mode, search direction.
const ui::dialog_template_registration screen_template{
    {IDD_SCREEN_PANEL,
     WS_CHILD | WS_SYSMENU | DS_SETFONT | DS_FIXEDSYS,
     0,
     0,
     0,
     266,
     153,
     u"",
     u"MS Shell Dlg",
     8,
     {
         {IDC_VIEWER, u"{D6780A99-DAD7-4960-9259-61933A67E6AD}", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0,
          u"extent=9763,5794;1000=2;1001=5;1002='';1003=0;1004=0;1005=-1;1006=0;1007=0;1008=0;1009=0;"
          u"1010=0;1011=1;1012=0;1013=1",
          6, 9, 246, 135},
     }}};

// The panel and the viewer take this size until the skin message puts them on their skin
// rectangle.
constexpr int initial_width = 660;
constexpr int initial_height = 495;

// Going through ULONG keeps a negative value from being sign-extended on 64-bit: -1 travels as
// 0xFFFFFFFF, and a receiver that casts back to 32 bits gets -1 again.
WPARAM w(LONG v) {
    return static_cast<WPARAM>(static_cast<ULONG>(v));
}
LPARAM l(LONG v) {
    return static_cast<LPARAM>(v);
}

} // namespace

BEGIN_MESSAGE_MAP(screen_panel, panel)
ON_WM_ERASEBKGND()
ON_WM_DESTROY()
ON_WM_SIZE()
ON_MESSAGE(pm_skin_set, &screen_panel::OnSkinSet)
END_MESSAGE_MAP()

screen_panel::screen_panel() : panel(IDD_SCREEN_PANEL, nullptr) {
    add_events();
}

// Null until set_proxy has been called, so callers must test the result.
HWND screen_panel::proxy_window() const {
    return proxy_ ? proxy_->window() : nullptr;
}

void screen_panel::add_events() {
    using args = const std::vector<VARIANT>&;
    using namespace pelsar;
    // holder() is called inside the lambda, when the event fires, so the message follows the panel
    // to whichever parent it has by then. Posting lets the viewer's event return at once; sending
    // makes it wait until the receiver has finished.
    auto post_holder = [this](UINT msg, WPARAM wp, LPARAM lp) { ::PostMessage(holder(), msg, wp, lp); };
    auto send_holder = [this](UINT msg, WPARAM wp, LPARAM lp) { ::SendMessage(holder(), msg, wp, lp); };
    // Without a proxy window the event is dropped.
    auto send_proxy = [this](UINT msg, WPARAM wp, LPARAM lp) {
        if (HWND p = proxy_window())
            ::SendMessage(p, msg, wp, lp);
    };
    events_.add(IDC_VIEWER, dispid_dvrOnStart, [](args) {});
    events_.add(IDC_VIEWER, dispid_dvrOnStop, [](args) {});
    events_.add(IDC_VIEWER, dispid_dvrOnError,
                [=](args a) { send_proxy(pm_viewer_error, w(com::arg_i4(a, 0)), 0); });
    // Mouse events are held back in full screen, and they go to the host through the control
    // rather than to a panel.
    events_.add(IDC_VIEWER, dispid_dvrOnMouse, [this](args a) {
        if (full_screen_)
            return;
        if (sarnex* control = current_control())
            control->fire(dispid_dvrOnMouseEvent, {com::arg_i4(a, 0), com::arg_i4(a, 1), com::arg_i4(a, 2)});
    });
    events_.add(IDC_VIEWER, dispid_dvrOnMoveTlCursor,
                [=](args a) { post_holder(pm_cursor_moved, w(com::arg_i4(a, 0)), l(com::arg_i4(a, 1))); });
    events_.add(IDC_VIEWER, dispid_dvrOnPlayTime,
                [=](args a) { post_holder(pm_play_time, w(com::arg_i4(a, 0)), l(com::arg_i4(a, 1))); });
    events_.add(IDC_VIEWER, dispid_dvrOnScreenSelect,
                [=](args a) { send_holder(pm_tile_selected, w(com::arg_i4(a, 0)), 0); });
    events_.add(IDC_VIEWER, dispid_dvrOnScreenDivisionChange, [=](args a) {
        post_holder(pm_division_changed, w(com::arg_i4(a, 0)), l(com::arg_i4(a, 1)));
    });
    events_.add(IDC_VIEWER, dispid_dvrOnGroupDisconnect,
                [=](args a) { send_proxy(pm_group_disconnected, w(com::arg_i4(a, 0)), 0); });
    events_.add(IDC_VIEWER, dispid_dvrOnSearchStop, [=](args) { post_holder(pm_search_stopped, 0, 0); });
    events_.add(IDC_VIEWER, dispid_dvrOnHddSizeEvent,
                [=](args a) { post_holder(pm_hdd_usage, w(com::arg_i4(a, 0)), l(com::arg_i4(a, 1))); });
    // Just the low byte is passed on, so a -1 from the viewer arrives as 255, which still counts
    // as non-zero.
    events_.add(IDC_VIEWER, dispid_dvrOnBackwardEnable,
                [=](args a) { send_proxy(pm_backward_enable, w(com::arg_i4(a, 0) & 0xFF), 0); });
    // Whatever the viewer sends, the holder hears the change with both values zero.
    events_.add(IDC_VIEWER, dispid_dvrOnTimezoneChanged,
                [=](args) { post_holder(pm_timezone_changed, 0, 0); });
    events_.add(IDC_VIEWER, dispid_dvrOnAlarmPopup, [=](args) { send_proxy(pm_alarm_popup, 0, 0); });
    // Arguments 1 and 2 are forwarded; argument 0 is left out.
    events_.add(IDC_VIEWER, dispid_dvrOnEvent,
                [=](args a) { post_holder(pm_viewer_event, w(com::arg_i4(a, 1)), l(com::arg_i4(a, 2))); });
    events_.add(IDC_VIEWER, dispid_dvrOnLogViewerEnable, [=](args a) {
        send_holder(pm_log_viewer_enable, w(com::arg_i4(a, 0)), l(com::arg_i4(a, 1)));
    });
    events_.add(IDC_VIEWER, dispid_dvrOnAutoSequenceStop, [=](args a) {
        send_proxy(pm_auto_sequence_stop, w(com::arg_i4(a, 0)), l(com::arg_i4(a, 1)));
    });
}

void screen_panel::DoDataExchange(CDataExchange* dx) {
    panel::DoDataExchange(dx);
    DDX_Control(dx, IDC_VIEWER, viewer_control_);
}

BOOL screen_panel::OnInitDialog() {
    // The event table is connected before dvrStart below, so events raised during the start
    // already find their handlers.
    com::set_event_sink_map(m_hWnd, &events_);
    panel::OnInitDialog();
    MoveWindow(0, 0, initial_width, initial_height, TRUE);
    viewer_control_.MoveWindow(0, 0, initial_width, initial_height, TRUE);
    // In web mode the viewer gets the address and login before it is started.
    const web_connection& web = web_connection_data();
    if (web.web)
        viewer_control_.dvrSetWebConnectInfo(web.address.c_str(), web.port, web.user_id.c_str(),
                                             web.password.c_str(), web.channels);
    viewer_control_.dvrStart(nullptr);
    SetTimer(idle_timer, 500);
    return TRUE;
}

BOOL screen_panel::OnEraseBkgnd(CDC*) {
    return TRUE; // the viewer covers the panel
}

LRESULT screen_panel::OnSkinSet(WPARAM, LPARAM) {
    skin_layout_record r{};
    // A skin without a record for this panel leaves the panel and skin_rect_ as they are.
    if (!skin().find_control(static_cast<std::uint16_t>(IDD_SCREEN_PANEL), r))
        return 0;
    // The record holds a position and a size, the RECT holds edges: 6,6 with 652 x 487 becomes
    // 6,6,658,493.
    skin_rect_ = RECT{r.x, r.y, r.x + r.width, r.y + r.height};
    MoveWindow(&skin_rect_, TRUE);
    RECT client{};
    GetClientRect(&client);
    // The viewer fills the client area from its origin. Its window is moved first, then dvrResize
    // tells it the same size.
    viewer_control_.MoveWindow(0, 0, client.right, client.bottom, TRUE);
    viewer_control_.dvrResize(0, 0, client.right, client.bottom);
    return 0;
}

void screen_panel::OnSize(UINT, int cx, int cy) {
    // The viewer covers the whole panel, in full screen too.
    if (viewer_control_.m_hWnd)
        viewer_control_.MoveWindow(0, 0, cx, cy, TRUE);
}

// Relies on skin_rect_, so OnSkinSet must have found its record before. The full_screen_ flag is
// not changed here; that is left to set_full_screen.
void screen_panel::leave_full_screen() {
    MoveWindow(&skin_rect_, TRUE);
    RECT client{};
    GetClientRect(&client);
    viewer_control_.MoveWindow(0, 0, client.right, client.bottom, TRUE);
    viewer_control_.put_dvrFull(FALSE);
}

void screen_panel::OnDestroy() {
    KillTimer(idle_timer);
    // A call that fails counts as started, so a running viewer is never left behind.
    VARIANT_BOOL started = VARIANT_TRUE;
    viewer_control_.dvrIsStart(&started, nullptr);
    if (started)
        viewer_control_.dvrStop(nullptr);
    // Disconnected after dvrStop, so events raised while the viewer stops are still handled, and
    // before the base class handles the destruction.
    com::set_event_sink_map(m_hWnd, nullptr);
    panel::OnDestroy();
}

} // namespace app
