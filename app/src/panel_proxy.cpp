/*
 * Builds the operator's panels, gives them one shared skin, and turns the private messages sent to
 * its own window into actions on the panels, the viewer and the host window. create comes first,
 * because it supplies the control window and the panel windows that the rest works on; load_skin
 * then makes live or search the current panel once the viewer has started. The screen panel holds
 * the viewer wrapper that the others borrow, and it changes parent when the panels are switched or
 * full screen is entered and left.
 */
#include "panel_proxy.h"

#include "module_values.h"

#include "ui/desktop.h"
#include "ui/dialog.h"
#include "win/strconv.h"
#include "win/trace.h"

namespace app {

namespace {

constexpr const char16_t* proxy_class = u"sarnex_panel_proxy";

// The static initialiser registers the class once and keeps the result, so later calls repeat the
// first outcome, a failure included.
bool register_proxy_class() {
    static const bool registered = [] {
        WNDCLASS wc{};
        wc.lpfnWndProc = ::DefWindowProc;
        wc.lpszClassName = proxy_class;
        return RegisterClass(&wc) != 0;
    }();
    return registered;
}

// "\" in a persisted path is a separator.
std::string file_path(std::u16string_view path) {
    std::string p = win::u16_to_utf8(path);
    for (char& c : p)
        if (c == '\\')
            c = '/';
    return p;
}

constexpr LONG ptz_offset_x = 677;
constexpr LONG ptz_offset_y = 260;
constexpr int ptz_width = 118;
constexpr int ptz_height = 339;

} // namespace

panel_proxy::panel_proxy() = default;

// Any window still there after close_all is destroyed here, while the panel objects are alive. The
// PTZ and screen panels were created on the live panel, so they go before it.
panel_proxy::~panel_proxy() {
    close_all();
    for (panel* p : {static_cast<panel*>(&ptz_), static_cast<panel*>(&screen_), static_cast<panel*>(&search_),
                     static_cast<panel*>(&live_)})
        if (p->m_hWnd && ::IsWindow(p->m_hWnd))
            p->DestroyWindow();
}

HWND panel_proxy::host_window() const {
    return control_ ? host_window_of(::GetParent(control_)) : nullptr;
}

// False comes back only from the steps before the panels are made. A viewer that does not exist is
// no failure here: the live and search panels are disabled and the result is still true.
bool panel_proxy::create(HWND control_window, bool standalone) {
    if (!register_proxy_class() || !::IsWindow(control_window))
        return false;
    control_ = control_window;
    // With no size and no WS_VISIBLE the window serves to receive messages, not to display
    // anything.
    const RECT empty{0, 0, 0, 0};
    if (!CreateEx(0, proxy_class, u"", WS_CHILD, empty, CWnd::FromHandle(control_window), proxy_window_id))
        return false;
    for (panel* p : {static_cast<panel*>(&live_), static_cast<panel*>(&search_),
                     static_cast<panel*>(&screen_), static_cast<panel*>(&ptz_)})
        p->set_standalone(standalone ? 1 : 0);
    CWnd* control = CWnd::FromHandle(control_window);
    live_.Create(IDD_LIVE_PANEL, control);
    search_.Create(IDD_SEARCH_PANEL, control);
    // Created on the live panel, which must therefore have its window by now.
    screen_.Create(IDD_SCREEN_PANEL, &live_);
    if (!screen_.viewer_wrapper().exists()) {
        // One warning; the panels stay disabled and every viewer call reports "not started".
        const std::u16string text = language_text(30141);
        const std::u16string caption = language_text(10058);
        ::MessageBox(control_window, text.c_str(), caption.c_str(), MB_OK | MB_ICONWARNING);
        live_.EnableWindow(FALSE);
        search_.EnableWindow(FALSE);
    }
    screen_.set_proxy(this);
    // Borrowed from the screen panel. The PTZ panel gets its links later, when show_ptz creates
    // it.
    vkasvc* viewer = &screen_.viewer_wrapper();
    live_.set_links(this, viewer);
    search_.set_links(this, viewer);
    return true;
}

bool panel_proxy::attach_host(HWND window) {
    return attach(window);
}

// The destructor calls this again, so the steps that touch a window first test its handle. The
// host is released from subclassing before the skin and the proxy window go.
void panel_proxy::close_all() {
    for (panel* p :
         {static_cast<panel*>(&live_), static_cast<panel*>(&search_), static_cast<panel*>(&screen_)})
        if (p->m_hWnd)
            p->EndDialog(IDOK);
    if (ptz_.m_hWnd)
        ptz_.EndDialog(IDOK);
    detach();
    free_skin();
    if (m_hWnd && ::IsWindow(m_hWnd))
        DestroyWindow();
}

// The images go before the block, because the index was built over the block's bytes.
void panel_proxy::free_skin() {
    skin_.free_images();
    skin_block_.reset();
}

// The result tells only whether the new skin was taken. A file that was found but proved unusable
// returns 0, yet the panels are still shown to suit the viewer's play mode; only a file without a
// size ends the call with nothing changed.
int panel_proxy::load_skin(std::u16string_view path) {
    // The panels draw from the skin bytes until they are given new ones, so the old bytes go only
    // once a new skin has been read whole; a reload that fails keeps the skin in use.
    const std::string file = file_path(path);
    const long long size = skin_file::file_size(file);
    if (size < 0)
        return 0;
    // A separate reader checks the new bytes, so skin_ keeps its index into the old block until
    // the new one is accepted.
    skin_file reader;
    auto block = std::make_unique<skin_block>(static_cast<std::size_t>(size));
    // A skin without a layout table would give panels without buttons, and one with a damaged picture
    // panels without their faces (the fallback buttons' labels do not fit): neither is a usable skin.
    const bool usable =
        reader.read_into(file, *block) && reader.record_count() > 0 && reader.first_damaged_picture() < 0;
    if (usable) {
        if (skin_block_)
            free_skin();
        // The block moves into its member first, so the pointer handed to the indexes below is one
        // the proxy keeps alive.
        skin_block_ = std::move(block);
        skin_.index(skin_block_.get());
        screen_.set_skin(skin_block_.get());
        live_.set_skin(skin_block_.get());
        search_.set_skin(skin_block_.get());
        // A PTZ panel without a window is passed over here; show_ptz hands it the skin on
        // creation.
        if (ptz_.m_hWnd)
            ptz_.set_skin(skin_block_.get());
    }
    vkasvc& viewer = screen_.viewer_wrapper();
    VARIANT_BOOL started = VARIANT_FALSE;
    viewer.dvrIsStart(&started, nullptr);
    screen_.show(SW_SHOW);
    // Until the viewer has started, neither live nor search is shown from here and current_ keeps
    // its value.
    if (!started)
        return usable ? 1 : 0;
    // Play mode 0 means live and any other value search. Only the clock of the panel being shown
    // is left running, ticking once a second.
    if (viewer.get_dvrPLAYMODE() == 0) {
        live_.show(SW_SHOW);
        search_.show(SW_HIDE);
        search_.KillTimer(search_clock_timer);
        live_.SetTimer(live_clock_timer, 1000);
        current_ = &live_;
    } else {
        live_.show(SW_HIDE);
        search_.show(SW_SHOW);
        live_.KillTimer(live_clock_timer);
        search_.SetTimer(search_clock_timer, 1000);
        current_ = &search_;
    }
    return usable ? 1 : 0;
}

void panel_proxy::set_player_paths(std::u16string_view mpeg4, std::u16string_view h264) {
    search_.set_player_paths(mpeg4, h264);
}

void panel_proxy::show(int command) {
    if (m_hWnd)
        ShowWindow(command);
    if (current_)
        current_->show(command);
}

// The window is created on the first call, even if that call asks to hide it.
void panel_proxy::show_ptz(bool show) {
    if (!ptz_.m_hWnd) {
        ptz_.set_links(this, &screen_.viewer_wrapper());
        ptz_.set_standalone(live_.standalone());
        if (!ptz_.Create(IDD_PTZ_PANEL, &live_))
            return;
        // This has to follow Create, because set_skin triggers the layout only when the window
        // exists.
        ptz_.set_skin(skin_block_.get());
    }
    if (!show) {
        ptz_.set_anchor(nullptr);
        ptz_.set_shown(false);
        ptz_.ShowWindow(SW_HIDE);
        return;
    }
    skin_layout_record r{};
    // The record's x and y count from the live panel's top left corner on the screen: with that
    // corner at (100, 50), a record at (600, 200) puts the PTZ panel at (700, 250). Without such a
    // record the panel is shown where it already stands and gets no anchor.
    if (skin_.loaded() && skin_.record_count() > 0 && skin_.find_control(IDD_PTZ_PANEL, r) && live_.m_hWnd) {
        RECT live{};
        live_.GetWindowRect(&live);
        ptz_.MoveWindow(live.left + r.x, live.top + r.y, r.width, r.height, TRUE);
        ptz_.SetWindowPos(&live_, live.left + r.x, live.top + r.y, 0, 0, SWP_SHOWWINDOW | SWP_NOSIZE);
        ptz_.set_anchor(&live_);
        ptz_.set_shown(true);
    }
    ptz_.ShowWindow(SW_SHOW);
    // Takes the focus back from the PTZ panel, which claims it in its WM_SHOWWINDOW handler.
    SetFocus();
}

// Acts only for company code 46. The size is fixed, so right and bottom are ignored: left 100 and
// top 50 put the panel at (777, 310).
void panel_proxy::place_ptz(LONG left, LONG, LONG top, LONG) {
    if (values().company_code != 46 || !ptz_.m_hWnd)
        return;
    ::SetWindowPos(ptz_.m_hWnd, HWND_TOP, left + ptz_offset_x, top + ptz_offset_y, ptz_width, ptz_height,
                   SWP_NOACTIVATE);
}

void panel_proxy::relay_tooltip(const MSG& message) {
    // RelayEvent wants a pointer to a message it may change, and the caller's is const.
    MSG copy = message;
    if (current_ && current_->tooltip().m_hWnd)
        current_->tooltip().RelayEvent(&copy);
    if (ptz_.m_hWnd && ptz_.shown() && ptz_.tooltip().m_hWnd)
        ptz_.tooltip().RelayEvent(&copy);
}

// --- the proxy window's messages -------------------------------------------------------------------

LRESULT panel_proxy::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case pm_switch_panel:
        case pm_switch_panel_too:
            switch_panels(wp, lp);
            return 0;
        case pm_quit:
            quit(wp, lp);
            return 0;
        case pm_minimize:
            if (HWND host = host_window())
                ::ShowWindow(host, SW_MINIMIZE);
            return 0;
        case pm_focus_control:
            if (control_)
                ::SetFocus(control_);
            return 0;
        case pm_full_screen:
            enter_full_screen();
            return 0;
        case pm_leave_full_screen:
            leave_full_screen();
            return 0;
        case pm_group_disconnected:
            if (current_)
                current_->SendMessage(pm_group_disconnected, wp, lp);
            return 0;
        case pm_backward_enable:
            // Only the low byte of wParam counts: 1 enables, while 0x100 disables.
            search_.set_backward_enabled((wp & 0xFF) != 0 ? 1 : 0);
            return 0;
        case pm_alarm_popup:
            if (HWND host = host_window())
                ::ShowWindow(host, SW_RESTORE);
            return 0;
        case pm_auto_sequence_stop:
            // The flag comes in lParam here, not in wParam.
            live_.set_auto_switch(lp != 0 ? TRUE : FALSE);
            return 0;
        default:
            // Private messages without a case above, up to WM_USER + 99, end here and do not reach
            // the base class.
            if (msg >= WM_USER && msg < WM_USER + 100)
                return 0;
            return CWnd::WindowProc(msg, wp, lp);
    }
}

// Direction 1 goes to search and 0 to live; anything larger is ignored. The value is passed on to
// the panel being entered.
void panel_proxy::switch_panels(WPARAM direction, LPARAM value) {
    if (direction > 1)
        return;
    const bool to_search = direction == 1;
    panel& from = to_search ? static_cast<panel&>(live_) : static_cast<panel&>(search_);
    panel& to = to_search ? static_cast<panel&>(search_) : static_cast<panel&>(live_);
    vkasvc& viewer = screen_.viewer_wrapper();
    // The setup button of the panel switched to: enabled while nothing is connected.
    CWnd* setup_button = to.GetDlgItem(to_search ? 3004 : 2024);
    VARIANT_BOOL connected = VARIANT_FALSE;
    viewer.dvrIsConnect(&connected, nullptr);
    // Without a connection there is nothing to switch, so only the setup button changes.
    if (!connected) {
        if (setup_button)
            setup_button->EnableWindow(TRUE);
        return;
    }
    const LONG mode = to_search ? 1 : 0;
    viewer.put_dvrPLAYMODE(mode);
    // The mode is read back because the viewer may not have taken it. In that case the panels stay
    // as they are, but the setup button is disabled all the same.
    if (viewer.get_dvrPLAYMODE() == mode) {
        if (to_search) {
            viewer.dvrLiveStop(nullptr);
            live_.KillTimer(live_clock_timer);
            search_.enter(static_cast<int>(value));
        } else {
            viewer.dvrSearchStop(nullptr);
            search_.KillTimer(search_clock_timer);
            live_.take_over(value);
        }
        // The old panel is hidden first and the screen panel moved before the new one is shown, so
        // the new one appears with the screen already in it.
        from.show(SW_HIDE);
        ::SetParent(screen_.m_hWnd, to.m_hWnd);
        to.show(SW_SHOW);
        current_ = &to;
        // The PTZ panel is anchored to the live panel, so it is put away when that one is left.
        if (to_search)
            show_ptz(false);
    }
    if (setup_button)
        setup_button->EnableWindow(FALSE);
}

// The viewer is asked before the operator is. On Yes the control window receives pm_quit with the
// same parameters; the proxy closes nothing itself.
void panel_proxy::quit(WPARAM wp, LPARAM lp) {
    if (screen_.viewer_wrapper().get_dvrZoom() == 0)
        return; // the viewer refused (its local password)
    const std::u16string text = language_text(30043);
    const std::u16string caption = language_text(10144);
    if (::MessageBox(m_hWnd, text.c_str(), caption.c_str(), MB_ICONQUESTION | MB_YESNO) != IDYES)
        return;
    if (control_)
        ::SendMessage(control_, pm_quit, wp, lp);
}

void panel_proxy::enter_full_screen() {
    HWND host = host_window();
    if (!host)
        return;
    ::GetWindowRect(host, &saved_host_rect_);
    // rcMonitor is the whole monitor, taskbar area included. Its edges are desktop coordinates, so
    // the size is a difference: a second monitor from 1920 to 3840 is 1920 wide.
    MONITORINFO info{};
    info.cbSize = sizeof info;
    GetMonitorInfo(MonitorFromWindow(m_hWnd, MONITOR_DEFAULTTONEAREST), &info);
    ::ShowWindow(host, SW_SHOWMAXIMIZED);
    ::MoveWindow(control_, 0, 0, info.rcMonitor.right - info.rcMonitor.left,
                 info.rcMonitor.bottom - info.rcMonitor.top, TRUE);
    if (current_)
        current_->show(SW_HIDE);
    // Read after the host is maximised, so the screen panel gets the enlarged client area.
    RECT client{};
    ::GetClientRect(host, &client);
    // leave_full_screen tests this flag and does nothing when it is off.
    screen_.set_full_screen(1);
    ::SetParent(screen_.m_hWnd, host);
    screen_.MoveWindow(0, 0, client.right - client.left, client.bottom - client.top, TRUE);
    screen_.viewer_wrapper().put_dvrFull(TRUE);
}

void panel_proxy::leave_full_screen() {
    if (!screen_.full_screen())
        return;
    HWND host = host_window();
    // A missing host skips only the restore; the control window and the panels are still put back.
    if (host)
        ::ShowWindow(host, SW_RESTORE);
    ::MoveWindow(control_, 0, 0, saved_host_rect_.right - saved_host_rect_.left,
                 saved_host_rect_.bottom - saved_host_rect_.top, TRUE);
    screen_.set_full_screen(0);
    // The screen panel returns to the current panel before that panel is shown again below.
    if (current_)
        ::SetParent(screen_.m_hWnd, current_->m_hWnd);
    screen_.leave_full_screen();
    if (current_)
        current_->show(SW_SHOW);
    if (control_)
        ::SetFocus(control_);
}

std::unique_ptr<panel_proxy_interface> make_panel_proxy_with_panels() {
    return std::make_unique<panel_proxy>();
}

} // namespace app
