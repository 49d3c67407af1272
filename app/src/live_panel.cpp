/*
 * The live-view panel: it turns button clicks into calls on viewer_ and reads the viewer's state
 * back to decide which buttons are enabled and checked. Requests about the window itself, such as
 * minimize, quit or switch panel, go to the proxy as messages. The ways of connecting fill the
 * group list, select an entry and end in connect(), and update_buttons then brings the buttons in
 * line. Painting works from two surfaces that OnSkinSet prepares. Both viewer_ and proxy_ may be
 * null, so test them before use.
 */
#include "live_panel.h"

#include "module_values.h"
#include "sarnex.h"
#include "vkasvc.h"

#include "config/config_file.h"
#include "lang/text_format.h"
#include "pelsar/ids.h"
#include "ui/dialog.h"
#include "ui/window.h"
#include "win/clock.h"
#include "win/strconv.h"

#include <QDate>
#include <QLocale>

namespace app {

namespace {

// "The group does not exist.": what Connect says when no group of the address book is chosen.
constexpr lang::text_id text_no_group = 20308;

struct caption {
    int id;
    const char16_t* text;
};
// The place in this array decides the grid cell, and its ids must match the ranges the constructor
// creates: 2001 to 2051 and 2053 to 2056, with no 2052.
const caption captions[] = {
    {2001, u"Cam1"},
    {2002, u"Cam2"},
    {2003, u"Cam3"},
    {2004, u"Cam4"},
    {2005, u"Cam5"},
    {2006, u"Cam6"},
    {2007, u"Cam7"},
    {2008, u"Cam8"},
    {2009, u"Cam9"},
    {2010, u"Cam10"},
    {2011, u"Cam11"},
    {2012, u"Cam12"},
    {2013, u"Cam13"},
    {2014, u"Cam14"},
    {2015, u"Cam15"},
    {2016, u"Cam16"},
    {2017, u"Alarm Control"},
    {2018, u"Network"},
    {2019, u"Volume"},
    {2020, u"Send audio"},
    {2021, u"Minimize"},
    {2022, u"Close"},
    {2023, u"Search"},
    {2024, u"DV Setup"},
    {2025, u"DVR Setup"},
    {2026, u"Connect"},
    {2027, u"Disconnect"},
    {2028, u"1 Div"},
    {2029, u"4 Div"},
    {2030, u"9 Div"},
    {2031, u"16 Div"},
    {2032, u"36 Div"},
    {2033, u"64 Div"},
    {2034, u"Auto switching"},
    {2035, u"Manual switch"},
    {2036, u"Full"},
    {2037, u"Save AVI"},
    {2038, u"Adjust color"},
    {2039, u"PTZ"},
    {2040, u"Left"},
    {2041, u"Right"},
    {2042, u"Up"},
    {2043, u"Down"},
    {2044, u"+"},
    {2045, u"-"},
    {2046, u"Focus"},
    {2047, u"Zoom"},
    {2048, u"Exit"},
    {2049, u"ConState"},
    {2050, u"Event Viewer"},
    {2051, u"FW Upgrade"},
    {2053, u"L UP"},
    {2054, u"l DO"},
    {2055, u"R UP"},
    {2056, u"R DO"},
};

// Without a skin the buttons stand in a grid right of the video.
ui::dialog_template live_template() {
    ui::dialog_template t{IDD_LIVE_PANEL,
                          WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | DS_SETFONT,
                          0,
                          0,
                          0,
                          583,
                          306,
                          u"",
                          u"MS Shell Dlg",
                          8,
                          {}};
    short i = 0;
    for (const caption& c : captions) {
        DWORD style = WS_CHILD | WS_VISIBLE | BS_OWNERDRAW | WS_TABSTOP;
        // These two start hidden as well as disabled: WS_VISIBLE is left out.
        if (c.id == 2038 || c.id == 2049)
            style = WS_CHILD | BS_OWNERDRAW | WS_DISABLED;
        // Four buttons to a row, in dialog units: entry 5 (Cam6) lands at x 450 + 1 * 33 = 483 and
        // y 20 + 1 * 14 = 34.
        t.items.push_back({c.id, WC_BUTTON, style, 0, c.text, static_cast<short>(450 + (i % 4) * 33),
                           static_cast<short>(20 + (i / 4) * 14), 31, 12});
        ++i;
    }
    std::vector<std::u16string> initial;
    // Placeholder entries "1" to "50"; OnInitDialog empties the list before group names go in.
    for (int n = 1; n <= 50; ++n)
        initial.push_back(win::utf8_to_u16(std::to_string(n)));
    // There is no CBS_SORT here, and there must not be: the code takes a list position as the
    // viewer's group index.
    t.items.push_back({IDC_GROUP_LIST, WC_COMBOBOX, WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | WS_VSCROLL, 0,
                       u"", 450, 5, 130, 100, initial});
    return t;
}
// A namespace-scope object, so the template is registered during static initialisation rather than
// when a panel opens.
const ui::dialog_template_registration live_registration{live_template()};

struct tool {
    int id;
    unsigned text;
};
// Tooltip texts by id. The cameras, the divisions and 2017 are absent because OnInitDialog
// computes theirs.
const tool tools[] = {
    {2018, 20390}, {2019, 10145}, {2020, 10146}, {2021, 10119}, {2022, 10147}, {2023, 10027}, {2024, 20300},
    {2025, 20004}, {2026, 10120}, {2027, 10121}, {2034, 10148}, {2035, 20392}, {2036, 20242}, {2037, 20245},
    {2038, 20393}, {2039, 20394}, {2040, 20395}, {2041, 20396}, {2042, 20397}, {2043, 20398}, {2044, 10149},
    {2045, 10150}, {2046, 20216}, {2047, 20217}, {2048, 10151}, {2049, 20244}, {2050, 20399}, {2051, 20400},
    {2053, 20695}, {2054, 20694}, {2055, 20697}, {2056, 20696},
};

// What a held PTZ button sends.
LONG ptz_command(int id, bool focus) {
    // Plus and minus serve both lens groups: 2044 gives 8 with Focus checked and 6 otherwise.
    // Other ids give -1, since 0 is already what OnButton sends to stop.
    switch (id) {
        case 2040:
            return 1;
        case 2041:
            return 2;
        case 2042:
            return 3;
        case 2043:
            return 4;
        case 2044:
            return focus ? 8 : 6;
        case 2045:
            return focus ? 7 : 5;
        case 2053:
            return 20;
        case 2054:
            return 21;
        case 2055:
            return 22;
        case 2056:
            return 23;
        default:
            return -1;
    }
}

// Panel pixels: the area repainted when the disk figure changes, and its top-left corner is where
// the text starts.
constexpr RECT hdd_rect{345, 518, 445, 538};
// OnSkinSet paints this part of video_surface_ black; background() keeps the skin there.
constexpr RECT video_rect{6, 6, 658, 493};

WORD company() {
    return values().company_code;
}

} // namespace

BEGIN_MESSAGE_MAP(live_panel, panel)
ON_WM_ERASEBKGND()
ON_WM_TIMER()
ON_WM_DESTROY()
ON_WM_SHOWWINDOW()
ON_MESSAGE(pm_tile_selected, &live_panel::OnTileSelected)
ON_MESSAGE(pm_group_disconnected, &live_panel::OnGroupDisconnected)
ON_MESSAGE(pm_skin_set, &live_panel::OnSkinSet)
ON_MESSAGE(pm_button, &live_panel::OnButton)
ON_MESSAGE(pm_hdd_usage, &live_panel::OnHddUsage)
ON_MESSAGE(pm_web_connect, &live_panel::OnWebConnect)
ON_MESSAGE(pm_first_connect, &live_panel::OnFirstConnect)
END_MESSAGE_MAP()

live_panel::live_panel() : panel(IDD_LIVE_PANEL, nullptr) {
    // Two ranges because 2052 does not exist; do not index buttons_ with it.
    buttons_.create(2001, 2051);
    buttons_.create(2053, 2056);
}

// Ties the wrappers to the dialog's windows; code that uses their window handles has to run after
// this.
void live_panel::DoDataExchange(CDataExchange* dx) {
    panel::DoDataExchange(dx);
    buttons_.bind(this);
    DDX_Control(dx, IDC_GROUP_LIST, groups_);
}

// Rounds to the nearest percent: 2 of 3 gives (200 + 1) / 3 = 67. The product is 64-bit because
// used * 100 would overflow 32 bits above 42,949,672. There is no upper limit, so used above total
// gives more than 100.
int live_panel::hdd_percent(ULONG used, ULONG total) {
    if (used == 0 || total == 0)
        return 0;
    const unsigned long long scaled = static_cast<unsigned long long>(used) * 100ULL;
    return static_cast<int>((scaled + total / 2) / total);
}

BOOL live_panel::OnInitDialog() {
    // First, because as in MFC the base call runs the data exchange that binds buttons_ and
    // groups_, which the code below uses.
    panel::OnInitDialog();
    const config::config_file cfg(values().module_folder + "config.ini");
    // A non-zero value turns the logo on and is itself passed to load; the disk and version
    // settings count as on just for the value 1.
    const int logo_enable = static_cast<int>(cfg.read_int("LOGO", "LOGO_ENABLE", 0));
    if (logo_enable)
        logo_.load(logo_enable, win::u16_to_utf8(cfg.read_text("LOGO", "LOGO_POSITION_LIVE", u"0")),
                   values().module_folder + "durv_logo.jpg");
    hdd_enabled_ = cfg.read_int("HDDSIZE", "HDDSIZE_ENABLE", 0) == 1;
    if (cfg.read_int("VERSION", "VERSION_ENABLE", 0) == 1) {
        version_enabled_ = 1;
        version_text_ = cfg.read_text("VERSION", "VERSION_DURV", u"");
    }
    if (proxy_)
        proxy_->show_ptz(false);
    // The division buttons are plain buttons: the group keeps which one is in use, and a click never
    // flips one.
    for (int id = 2028; id <= 2033; ++id) {
        buttons_[id].set_toggle_mode(0);
        buttons_[id].set_checked(0);
    }
    for (int id = 2001; id <= 2016; ++id) {
        buttons_[id].set_toggle_mode(1);
        buttons_[id].set_checked(0);
    }
    if (CWnd* fw = GetDlgItem(2051))
        fw->ShowWindow(SW_HIDE);
    // Close and Exit: a person can always leave, also while the window waits for a recorder.
    for (int id : {2022, 2048})
        ui::set_leave_control(buttons_[id].m_hWnd);
    for (int id : {2046, 2047}) {
        buttons_[id].set_toggle_mode(1);
        buttons_[id].set_lock_when_checked(1);
    }
    buttons_[2034].set_toggle_mode(1);
    buttons_[2017].set_toggle_mode(0);
    buttons_[2019].set_toggle_mode(1);
    focus_zoom_.add(&buttons_[2046]);
    focus_zoom_.add(&buttons_[2047]);
    // Focus is the starting choice, so plus and minus send the focus commands until Zoom is
    // clicked.
    focus_zoom_.select(&buttons_[2046], true);
    for (int id = 2028; id <= 2033; ++id)
        divisions_.add(&buttons_[id]);

    // The texts follow the ids: 2001 takes 20084 and 2016 takes 20099. The divisions run the same
    // way from 20104 to 20109.
    for (int id = 2001; id <= 2016; ++id)
        add_tool(id, static_cast<unsigned>(20084 + id - 2001));
    add_tool(2017, company() == 65 ? 20027 : 10095);
    for (int id = 2028; id <= 2033; ++id)
        add_tool(id, static_cast<unsigned>(20104 + id - 2028));
    for (const tool& t : tools)
        add_tool(t.id, t.text);

    // The panel opens in the disconnected state, with Connect available and the viewing buttons
    // off.
    update_buttons(false, false);
    groups_.ResetContent();
    // A one-shot of one second: OnTimer kills it and posts pm_web_connect.
    SetTimer(4, 1000);
    return TRUE;
}

// --- states --------------------------------------------------------------------------------------

void live_panel::enable(int id, bool on) {
    // An id without a control is passed over, so callers may name ranges with gaps such as 2052.
    if (CWnd* w = GetDlgItem(id))
        w->EnableWindow(on);
}

void live_panel::enable_range(int first, int last, bool on) {
    for (int id = first; id <= last; ++id)
        enable(id, on);
}

// A camera outside 0 to 15 leaves the whole row clear; callers pass -1 for that.
void live_panel::check_only_camera(int camera) {
    for (int id = 2001; id <= 2016; ++id)
        buttons_[id].set_checked(0);
    if (camera >= 0 && camera < 16)
        buttons_[2001 + camera].set_checked(1);
}

// Codes are the viewer's dvrSCREEN values 1 to 6. Code 4 gives button 2031, "16 Div"; a code
// outside the range leaves the buttons as they are.
void live_panel::check_only_division(int code) {
    if (code < 1 || code > 6)
        return;
    hover_button& b = buttons_[2027 + code];
    divisions_.select(&b, false);
    for (int id = 2028; id <= 2033; ++id)
        buttons_[id].set_checked(id == 2027 + code ? 1 : 0);
}

bool live_panel::is_connected() {
    if (!viewer_)
        return false;
    // Starts false, so a call that fails without writing counts as not connected.
    VARIANT_BOOL connected = VARIANT_FALSE;
    viewer_->dvrIsConnect(&connected, nullptr);
    return connected != VARIANT_FALSE;
}

// connected picks between Connect and Disconnect and sets the audio or switching state; enabled
// governs the viewing buttons. The order matters: the ranges are set first and the exceptions by
// company code after them, otherwise a range would switch a barred button on again.
void live_panel::update_buttons(bool connected, bool enabled) {
    if (connected) {
        enable(2024, false);
        enable(2026, false);
        enable(2027, true);
        if (viewer_) {
            // Company code 46 has dvrMike switched off here; for the others the value just read is
            // written back. Button 2019 then shows what the viewer reports.
            if (company() == 46)
                viewer_->put_dvrMike(FALSE);
            else
                viewer_->put_dvrMike(viewer_->get_dvrMike());
            buttons_[2019].set_checked(viewer_->get_dvrMike() ? 1 : 0);
        }
    } else {
        enable(2024, true);
        enable(2026, true);
        enable(2027, false);
        if (proxy_)
            proxy_->show_ptz(false);
        // Without a connection automatic switching ends, both on the button and in the viewer.
        buttons_[2034].set_checked(0);
        if (viewer_)
            viewer_->put_dvrSwitch(FALSE);
    }
    for (int id : {2051, 2023, 2025})
        enable(id, enabled);
    // When not standalone, the buttons that minimize, close, fill the screen or exit are barred;
    // codes 33 and 233 keep Exit.
    if (!standalone()) {
        for (int id : {2021, 2022, 2036, 2048})
            enable(id, false);
        if (company() == 33 || company() == 233)
            enable(2048, true);
    }
    enable_range(2001, 2020, enabled);
    // 2036 lies inside this range, so it is skipped when not standalone to keep the bar set above.
    for (int id = 2028; id <= 2047; ++id)
        if (id != 2036 || standalone())
            enable(id, enabled);
    enable_range(2053, 2056, enabled);
    if (company() == 79)
        enable(2037, false);
    enable(2050, enabled);
    if (connected && viewer_) {
        const LONG screen = viewer_->get_dvrSCREEN();
        check_only_division(static_cast<int>(screen));
        const LONG camera = viewer_->get_dvrCAMERA();
        // With code 28 a camera is marked just in the one-picture division; in the other divisions
        // the row stays clear.
        check_only_camera(-1);
        if (camera >= 0 && camera < 16 && (company() != 28 || viewer_->get_dvrSCREEN() == 1))
            buttons_[2001 + camera].set_checked(1);
    }
    if (company() == 65)
        enable(2035, false);
}

// --- group list and connecting ---------------------------------------------------------------------

void live_panel::fill_groups() {
    if (!viewer_ || !groups_.m_hWnd)
        return;
    VARIANT_BOOL started = VARIANT_FALSE;
    // Until the viewer has started, the list is left as it was.
    viewer_->dvrIsStart(&started, nullptr);
    if (!started)
        return;
    // This also drops the selection, so callers that need one set it after filling.
    groups_.ResetContent();
    SHORT size = 0;
    viewer_->dvrGetGroupSize(&size, nullptr);
    // Names go in by viewer index, so list position i is group i. If the size call writes nothing,
    // the list stays empty.
    for (SHORT i = 0; i < size; ++i) {
        const std::u16string name = viewer_->dvrGetGroupName(i, nullptr);
        groups_.AddString(name.c_str());
    }
}

void live_panel::connect() {
    const int index = groups_.GetCurSel();
    // The viewer numbers groups in 16 bits.
    if (index < 0 || index > 32767)
        return;
    // Kept before the attempt, so after a failed connection it still names the chosen group, which
    // the Search button passes on.
    connected_group_ = index;
    if (!viewer_)
        return;
    LONG result = 0;
    viewer_->dvrConnection(static_cast<SHORT>(index), &result);
    if (result == pelsar::dvrERROR_NO) {
        update_buttons(true, true);
        enable(2024, false);
        enable(2026, false);
        enable(2027, true);
        // Tells the proxy which group is in use, with 1 for connected; disconnect sends 0 and 0.
        if (proxy_)
            ::SendMessage(proxy_->window(), pm_focus_control, static_cast<WPARAM>(index), 1);
        LONG started = 0;
        viewer_->dvrLiveStart(&started);
    } else {
        enable(2024, true);
    }
}

void live_panel::disconnect() {
    // True implies that viewer_ is not null, so the calls below need no test of their own. The
    // live picture is stopped before the connection is dropped.
    if (is_connected()) {
        viewer_->dvrLiveStop(nullptr);
        viewer_->dvrDisconnect(nullptr);
        update_buttons(false, false);
        enable(2024, true);
        enable(2026, true);
        enable(2027, false);
    } else {
        // The viewer already lost the group: leave the panel ready to connect again.
        update_buttons(false, false);
        enable(2024, true);
        enable(2026, true);
        enable(2027, false);
    }
    if (proxy_)
        ::SendMessage(proxy_->window(), pm_focus_control, 0, 0);
}

void live_panel::connect_item(std::u16string_view item_id) {
    // Filled first, so that the index the viewer returns has a matching list position to select.
    fill_groups();
    if (!viewer_)
        return;
    SHORT index = -1;
    // A string_view need not end in a null character, so a string of its own is made for c_str().
    const std::u16string id(item_id);
    viewer_->dvrGetIndex(id.c_str(), &index, nullptr);
    // Still -1 when the viewer does not know the item; the connection in use is then left alone.
    if (index < 0)
        return;
    groups_.SetCurSel(index);
    connect();
}

void live_panel::connect_address(std::u16string_view address, USHORT port, std::u16string_view user_id,
                                 std::u16string_view password, USHORT channels) {
    fill_groups();
    if (!viewer_)
        return;
    const std::u16string a(address), u(user_id), p(password);
    // Stays negative when no group matches all five values; the recorder is then added to the
    // book.
    SHORT index = -1;
    viewer_->dvrGetIndexs(a.c_str(), port, u.c_str(), p.c_str(), channels, &index, nullptr);
    if (index >= 0) {
        groups_.SetCurSel(index);
        connect();
        return;
    }
    // A recorder the viewer refuses (it told the operator why) is not in the book: no group of the
    // list stands for it.
    LONG added = pelsar::dvrERROR_NO;
    viewer_->dvrAddLocalSetup(u"", a.c_str(), port, u.c_str(), p.c_str(), channels, &added);
    if (added != pelsar::dvrERROR_NO)
        return;
    fill_groups();
    // The refilled list's last entry is taken as the recorder just added.
    groups_.SetCurSel(groups_.GetCount() - 1);
    // Incomplete data goes to dvrShowClient instead of a connection attempt. An empty password is
    // not counted as incomplete.
    if (a.empty() || u.empty() || port == 0 || channels == 0)
        viewer_->dvrShowClient(nullptr);
    else
        connect();
}

// value is the index of the group to carry on with; a negative one changes nothing.
void live_panel::take_over(LPARAM value) {
    if (value < 0)
        return;
    // Live view needs play mode 0, and it is written just when a connected viewer is in another
    // mode.
    if (viewer_ && is_connected() && viewer_->get_dvrPLAYMODE() != 0)
        viewer_->put_dvrPLAYMODE(0);
    SetTimer(live_clock_timer, 1000);
    connected_group_ = static_cast<int>(value);
    buttons_[2034].set_checked(0);
}

void live_panel::set_auto_switch(BOOL checked) {
    buttons_[2034].set_checked(checked ? 1 : 0);
    if (viewer_)
        viewer_->put_dvrSwitch(FALSE);
}

// --- commands --------------------------------------------------------------------------------------

BOOL live_panel::OnCommand(WPARAM wp, LPARAM lp) {
    const int id = LOWORD(wp);
    const int code = HIWORD(wp);
    if (id == IDC_GROUP_LIST) {
        // Refilled at each opening, so the list shows the groups a started viewer has at that
        // moment.
        if (code == CBN_DROPDOWN)
            fill_groups();
        return panel::OnCommand(wp, lp);
    }
    // find keeps ids outside the button ranges, such as the dialog's own commands, on the base
    // class path.
    if (code == BN_CLICKED && buttons_.find(id)) {
        click(id);
        return TRUE;
    }
    return panel::OnCommand(wp, lp);
}

void live_panel::click(int id) {
    // Null without a proxy or its window; the commands addressed to it are then dropped.
    HWND proxy = proxy_ ? proxy_->window() : nullptr;
    if (id >= 2001 && id <= 2016) {
        check_only_camera(id - 2001);
        if (!viewer_)
            return;
        // Cameras count from 0: button 2001 is camera 0 and 2016 is camera 15.
        viewer_->put_dvrCAMERA(id - 2001);
        // With codes 28 and 71 choosing a camera also changes to the one-picture division.
        if ((company() == 28 || company() == 71) && viewer_->get_dvrSCREEN() != 1)
            viewer_->put_dvrSCREEN(1);
        return;
    }
    if (id >= 2028 && id <= 2033) {
        // Selected before checking: the group clears its previous button, which may be this one.
        divisions_.select(&buttons_[id], false);
        for (int d = 2028; d <= 2033; ++d)
            buttons_[d].set_checked(d == id ? 1 : 0);
        // With these codes no camera is marked after a change of division, as the mark stands for
        // the single picture.
        if (company() == 28 || company() == 71)
            check_only_camera(-1);
        // Buttons 2028 to 2033 become codes 1 to 6, the numbering check_only_division reads back.
        if (viewer_)
            viewer_->put_dvrSCREEN(id - 2027);
        return;
    }
    switch (id) {
        case 2017:
            if (viewer_)
                viewer_->put_dvrAlarm(TRUE);
            break;
        case 2018:
            if (viewer_)
                viewer_->dvrShowConnectionStatus(nullptr);
            break;
        case 2019:
            // The button is in toggle mode, so its checked state after the click is what the
            // viewer gets; 2034 works the same way.
            if (viewer_)
                viewer_->put_dvrMike(buttons_[2019].get_checked() ? TRUE : FALSE);
            break;
        case 2021:
            if (proxy)
                ::SendMessage(proxy, pm_minimize, 0, 0);
            break;
        case 2022:
        case 2048:
            if (proxy)
                ::SendMessage(proxy, pm_quit, 0, 0);
            break;
        case 2023:
            // Asks for panel 1 and hands over the group index, so that the other panel can stay
            // with the same group.
            if (proxy)
                ::SendMessage(proxy, pm_switch_panel, 1, connected_group_);
            break;
        case 2024:
            if (viewer_)
                viewer_->dvrShowClient(nullptr);
            break;
        case 2025:
            if (viewer_)
                viewer_->dvrShowRemote(nullptr);
            break;
        case 2026:
            if (groups_.GetCurSel() < 0) {
                // No group chosen (or none in the address book): say so rather than do nothing.
                const std::u16string text = language_text(text_no_group);
                const std::u16string caption = language_text(10058);
                ::MessageBox(m_hWnd, text.c_str(), caption.c_str(), MB_OK | MB_ICONWARNING);
                break;
            }
            connect();
            break;
        case 2027:
            disconnect();
            break;
        case 2034:
            if (viewer_)
                viewer_->put_dvrSwitch(buttons_[2034].get_checked() ? TRUE : FALSE);
            break;
        case 2035:
            // A manual step ends automatic switching on the button.
            buttons_[2034].set_checked(0);
            if (viewer_)
                viewer_->dvrScreenShift(nullptr);
            break;
        case 2036:
            if (proxy)
                ::SendMessage(proxy, pm_full_screen, 2, 1);
            break;
        case 2037:
            if (viewer_)
                viewer_->dvrShowRecord(nullptr);
            break;
        case 2039:
            if (proxy_)
                proxy_->show_ptz(true);
            break;
        case 2046:
        case 2047:
            focus_zoom_.select(&buttons_[id], true);
            break;
        case 2050:
            if (viewer_)
                viewer_->dvrShowEvent(nullptr);
            break;
        case 2051:
            if (viewer_ && viewer_->exists())
                viewer_->dvrShowFWUpgrade(nullptr);
            break;
        // 2020, 2040 to 2045 and 2053 to 2056 end here: they act while held down, through
        // OnButton.
        default:
            break;
    }
}

LRESULT live_panel::OnButton(WPARAM wp, LPARAM) {
    // Also guards viewer_: is_connected is false when it is null.
    if (!is_connected())
        return 0;
    const int id = LOWORD(wp);
    // The low word is the button and the high word is 1 on release. Holding 2044 with Focus
    // checked sends 8 on the press and 0 on the release.
    const bool released = HIWORD(wp) == 1;
    if (id == 2020) {
        // Sound is sent for as long as the button is held.
        viewer_->put_dvrSpeek(released ? FALSE : TRUE);
        return 0;
    }
    const LONG command = ptz_command(id, buttons_[2046].get_checked() != 0);
    if (command < 0)
        return 0;
    // A release stops the move with the same speed argument the press gave.
    viewer_->dvrPtzCtrl(released ? 0 : command, 4, 0, nullptr);
    return 0;
}

// --- viewer messages -------------------------------------------------------------------------------

LRESULT live_panel::OnTileSelected(WPARAM tile, LPARAM) {
    // WPARAM is unsigned, so a -1 sent as "no tile" is refused here as well.
    if (tile > 15)
        return 0;
    // With these codes click would change to one picture, so a tile counts just when that division
    // is already in use.
    if ((company() == 28 || company() == 71) && (!viewer_ || viewer_->get_dvrSCREEN() != 1))
        return 0;
    // Takes the same path as the camera button: tile 3 acts like 2004.
    click(2001 + static_cast<int>(tile));
    return 0;
}

LRESULT live_panel::OnGroupDisconnected(WPARAM, LPARAM) {
    // Just the buttons change; the viewer reported the loss itself and is not asked to disconnect.
    update_buttons(false, false);
    enable(2024, true);
    enable(2026, true);
    enable(2027, false);
    return 0;
}

LRESULT live_panel::OnHddUsage(WPARAM used, LPARAM total) {
    hdd_percent_ = hdd_percent(static_cast<ULONG>(used), static_cast<ULONG>(total));
    InvalidateRect(&hdd_rect, TRUE);
    HDC dc = ::GetDC(m_hWnd);
    // Drawn at once as well as invalidated, so the figure shows without waiting for the next
    // erase.
    draw_hdd(dc);
    ::ReleaseDC(m_hWnd, dc);
    return 0;
}

// Reached through the start-up timer; it does nothing unless the module was started for a web
// connection.
LRESULT live_panel::OnWebConnect(WPARAM, LPARAM) {
    const web_connection& web = web_connection_data();
    if (!web.web)
        return 0;
    fill_groups();
    // On an empty list this selects nothing, and connect() then returns without doing anything.
    groups_.SetCurSel(0);
    check_only_camera(0);
    if (viewer_) {
        viewer_->put_dvrCAMERA(0);
        if (viewer_->get_dvrSCREEN() != 1)
            viewer_->put_dvrSCREEN(1);
    }
    if (!web.address.empty() && !web.user_id.empty() && web.port != 0 && web.channels != 0)
        connect();
    else if (viewer_)
        viewer_->dvrShowClient(nullptr);
    return 0;
}

LRESULT live_panel::OnFirstConnect(WPARAM, LPARAM) {
    // Web starts connect through OnWebConnect, so this avoids connecting twice.
    if (web_connection_data().web)
        return 0;
    fill_groups();
    groups_.SetCurSel(0);
    check_only_camera(0);
    // The first camera is the one checked.
    if (viewer_)
        viewer_->put_dvrCAMERA(0);
    groups_.SetCurSel(0);
    connect();
    return 0;
}

void live_panel::OnShowWindow(BOOL show, UINT) {
    Default();
    if (!show || !viewer_)
        return;
    LONG result = 0;
    VARIANT_BOOL connected = VARIANT_FALSE;
    // The connection may have changed while the panel was hidden, so it is asked for again on each
    // showing.
    viewer_->dvrIsConnect(&connected, &result);
    // If the viewer cannot answer, the buttons keep their state.
    if (result != pelsar::dvrERROR_NO)
        return;
    if (connected) {
        const LONG camera = viewer_->get_dvrCAMERA();
        if (camera >= 0 && camera < 16)
            buttons_[2001 + camera].set_checked(1);
        update_buttons(true, true);
    } else {
        viewer_->dvrDisconnect(nullptr);
        update_buttons(false, false);
    }
}

void live_panel::OnTimer(UINT_PTR id) {
    if (id == 4) {
        // Windows timers repeat until killed; without this the web connection would be made every
        // second.
        KillTimer(4);
        PostMessage(pm_web_connect);
        return;
    }
    // Drawn straight onto the window; the clock's opaque text background covers the previous
    // digits, so no erase is needed.
    if (id == live_clock_timer) {
        HDC dc = ::GetDC(m_hWnd);
        draw_clock(dc);
        ::ReleaseDC(m_hWnd, dc);
    }
}

void live_panel::OnDestroy() {
    panel::OnDestroy();
    KillTimer(live_clock_timer);
}

BOOL live_panel::PreTranslateMessage(MSG* msg) {
    // The host drags its window by the panel's own surface; a press on a button stays the button's.
    if (msg->message >= WM_MOUSEMOVE && msg->message <= WM_LBUTTONDBLCLK && proxy_ && msg->hwnd == m_hWnd) {
        // The range is move, left press, left release and left double click. The host is told, and
        // the message still goes on to the base class.
        if (sarnex* control = current_control())
            control->fire(dispid_dvrOnMouseEvent,
                          {static_cast<LONG>(msg->message), static_cast<LONG>(msg->wParam),
                           static_cast<LONG>(msg->lParam)});
    }
    // Swallowed because a dialog turns Escape into a cancel command, which would close the panel.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE)
        return TRUE;
    return panel::PreTranslateMessage(msg);
}

// --- skin and painting -----------------------------------------------------------------------------

LRESULT live_panel::OnSkinSet(WPARAM, LPARAM) {
    if (!skin().loaded() || skin().record_count() == 0)
        return 0;
    skin_layout_record r{};
    if (skin().find_control(static_cast<std::uint16_t>(IDD_LIVE_PANEL), r))
        MoveWindow(r.x, r.y, r.width, r.height, TRUE);
    // Released before being made again, since a reloaded skin may have a picture of another size.
    background().release();
    video_surface_.release();
    const ui::picture* picture = nullptr;
    if (!skin().load_image(0, picture) || !picture)
        return 0;
    const RECT size{0, 0, picture->width(), picture->height()};
    background().create(m_hWnd, &size);
    video_surface_.create(m_hWnd, &size);
    // Two copies: background() stays as the skin drew it and backs the buttons, while
    // video_surface_ gets the black video area and is what paint_background copies.
    skin_file::draw_image(picture, background().dc());
    skin_file::draw_image(picture, video_surface_.dc());
    buttons_.set_skin(skin(), &background());
    if (skin().find_control(IDC_GROUP_LIST, r) && groups_.m_hWnd) {
        // The height of a drop-down list includes its opened part, so 200 is used and not the
        // record's height.
        groups_.MoveWindow(r.x, r.y, r.width, 200, TRUE);
        groups_.ShowWindow(SW_SHOW);
    }
    if (viewer_) {
        // The one division in use shows checked, also when a later skin load follows a change.
        check_only_division(static_cast<int>(viewer_->get_dvrSCREEN()));
        const LONG camera = viewer_->get_dvrCAMERA();
        if (camera >= 0 && camera < 16)
            buttons_[2001 + camera].set_checked(1);
    }
    const bool connected = is_connected();
    update_buttons(connected, connected);
    if (video_surface_.dc()) {
        HBRUSH black = ::CreateSolidBrush(RGB(0, 0, 0));
        ::FillRect(video_surface_.dc(), &video_rect, black);
        ::DeleteObject(black);
    }
    Invalidate(TRUE);
    return 0;
}

// The surface covers everything, so it comes first; the logo and texts are drawn over it.
void live_panel::paint_background(HDC dc) {
    video_surface_.blit_to(dc);
    logo_.draw(dc);
    draw_hdd(dc);
    draw_clock(dc);
    draw_version(dc);
}

BOOL live_panel::OnEraseBkgnd(CDC* dc) {
    paint_background(dc ? dc->m_hDC : nullptr);
    // Says that erasing is done; otherwise the default brush would paint over the skin.
    return TRUE;
}

void live_panel::draw_outlined(HDC dc, int x, int y, const std::u16string& text) {
    if (!dc)
        return;
    const int n = static_cast<int>(text.size());
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextAlign(dc, TA_LEFT | TA_TOP);
    ::SetTextColor(dc, RGB(0, 0, 0));
    // Nine black copies shifted by -1 to 1 each way, then one white copy in the middle, make a
    // one-pixel outline that reads on light and dark skins.
    for (int i = -1; i <= 1; ++i)
        for (int j = -1; j <= 1; ++j)
            ::TextOut(dc, x + i, y + j, text.c_str(), n);
    ::SetTextColor(dc, RGB(255, 255, 255));
    ::TextOut(dc, x, y, text.c_str(), n);
}

void live_panel::draw_hdd(HDC dc) {
    if (!hdd_enabled_)
        return;
    // The number is padded to three places, so 7 and 100 give texts of equal length.
    draw_outlined(dc, hdd_rect.left, hdd_rect.top, lang::format_text(u"HDD : %3d%% ", {hdd_percent_}));
}

void live_panel::draw_version(HDC dc) {
    if (version_enabled_)
        draw_outlined(dc, 320, 518, version_text_);
}

void live_panel::draw_clock(HDC dc) {
    skin_layout_record r{};
    if (!dc || !skin().find_control(10000, r))
        return;
    // The clock's record carries its colour in fields that mean something else for buttons:
    // direction is red, spare green and window_x blue, each cut to one byte. A skin without record
    // 10000 shows no clock.
    const COLORREF colour = RGB(r.direction & 0xFF, r.spare & 0xFF, r.window_x & 0xFF);
    SYSTEMTIME now{};
    GetLocalTime(&now);
    const QDate today(now.wYear, now.wMonth, now.wDay);
    // The date follows the system's locale; the time below is 24-hour with leading zeros.
    const std::u16string date = QLocale::system().toString(today, QLocale::ShortFormat).toStdU16String();
    const std::u16string time = lang::format_text(u"%02d:%02d:%02d", {now.wHour, now.wMinute, now.wSecond});
    HFONT date_font = ::CreateFont(13, 9, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, FF_SWISS, u"Arial");
    HFONT time_font = ::CreateFont(16, 10, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, FF_SWISS, u"Arial");
    ::SetTextAlign(dc, TA_CENTER | TA_TOP);
    ::SetBkMode(dc, OPAQUE);
    ::SetBkColor(dc, company() == 71 ? RGB(246, 247, 249) : RGB(0, 0, 0));
    ::SetTextColor(dc, colour);
    // The previous font is kept and selected again at the end, because a font must not be deleted
    // while a device context holds it.
    HGDIOBJ old = ::SelectObject(dc, date_font);
    ::TextOut(dc, r.x, r.y, date.c_str(), static_cast<int>(date.size()));
    ::SelectObject(dc, time_font);
    ::TextOut(dc, r.x, r.y + 14, time.c_str(), static_cast<int>(time.size()));
    ::SelectObject(dc, old);
    ::DeleteObject(date_font);
    ::DeleteObject(time_font);
}

} // namespace app
