/*
 * Runs the playback screen: it lets the user connect to a recorder group, choose a day and time,
 * and play forwards or backwards. Button clicks enter through OnCommand and become calls on the
 * viewer; the viewer's answers come back later as private messages in WindowProc, which move the
 * time line cursor, the pickers and the button checks. play_state_ decides whether play must seek
 * first, map_read_ whether the day's recording map has to be read again, and group_index_ which
 * group is handed to the live panel. Times from the recorder are 32-bit counts, turned into dates
 * with the recorder's own time zone.
 */
#include "search_panel.h"

#include "backup_player.h"
#include "module_values.h"
#include "ostrel_select_dlg.h"
#include "vkasvc.h"

#include "pelsar/ids.h"
#include "ui/commctrl.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/window.h"
#include "win/clock.h"
#include "win/profile.h"
#include "win/thread.h"
#include "lang/text_format.h"
#include "xtime/zuXTime.h"

#include <QDate>
#include <QLocale>

#include <algorithm>
#include <vector>

namespace app {

namespace {

constexpr UINT_PTR clock_timer_ms = 1000;
constexpr DWORD ff_swiss = 0x20; // the Swiss (sans-serif) font family

std::vector<ui::dialog_item> search_items() {
    static const char16_t* const captions[] = {
        u"Minimize", u"Close",  u"Live",   u"DV Setup", u"DVR Setup", u"Connect",       u"Disconnect",
        u"1 Div",    u"4 Div",  u"9 Div",  u"16 Div",   u"Backup",    u"Save image",    u"Log",
        u"BK-Play",  u"Print",  u"Event",  u"Cam1",     u"Cam2",      u"Cam3",          u"Cam4",
        u"Cam5",     u"Cam6",   u"Cam7",   u"Cam8",     u"Cam9",      u"Cam10",         u"Cam11",
        u"Cam12",    u"Cam13",  u"Cam14",  u"Cam15",    u"Cam16",     u"Backward Play", u"Stop",
        u"Play",     u"Speed-", u"Speed+", u"Exit",     u"TL UP",     u"TL DOWN",       u"Refresh",
        u"Volume"};
    std::vector<ui::dialog_item> items;
    // Captions are found by distance from the first id, so the list needs one entry for each id
    // from IDC_S_MINIMIZE to IDC_S_VOLUME, in id order. A new button in between needs its caption
    // at the same place.
    for (int id = IDC_S_MINIMIZE; id <= IDC_S_VOLUME; ++id)
        items.push_back({id, WC_BUTTON, WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 0,
                         captions[id - IDC_S_MINIMIZE], 0, 0, 20, 10});
    // There is no CBS_SORT here, and that matters: the position in the list is used as the group
    // number when connecting. The coordinates of this box and of the pickers hold until layout()
    // moves them to their skin records.
    items.push_back({IDC_S_GROUPS, WC_COMBOBOX,
                     WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST, 0, u"", 0, 0, 60,
                     100});
    items.push_back({IDC_S_DATE, DATETIMEPICK_CLASS, WS_CHILD | WS_VISIBLE | WS_TABSTOP | DTS_SHORTDATEFORMAT,
                     0, u"", 0, 0, 60, 12});
    items.push_back({IDC_S_TIME, DATETIMEPICK_CLASS, WS_CHILD | WS_VISIBLE | WS_TABSTOP | DTS_TIMEFORMAT, 0,
                     u"", 0, 14, 60, 12});
    return items;
}

const ui::dialog_template_registration search_template{
    {IDD_SEARCH_PANEL, WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | DS_SETFONT, 0, 0, 0, 533, 400, u"",
     u"Microsoft Sans Serif", 8, search_items()}};

// Pairs a control id with the number of the text that add_tool gets for it.
struct tool {
    int id;
    unsigned text;
};
// Ids 3018 to 3033 are left out; OnInitDialog gives the sixteen camera buttons their texts in a
// loop of its own.
constexpr tool tools[] = {
    {3001, 10119}, {3002, 10147}, {3003, 10135}, {3004, 20300}, {3005, 20004}, {3006, 10120}, {3007, 10121},
    {3008, 20104}, {3009, 20105}, {3010, 20106}, {3011, 20107}, {3012, 10028}, {3013, 20402}, {3014, 20228},
    {3015, 20227}, {3016, 20404}, {3017, 20399}, {3034, 20222}, {3035, 10116}, {3036, 20223}, {3037, 20405},
    {3038, 20406}, {3039, 10151}, {3040, 20407}, {3041, 20408}, {3042, 20230}, {3043, 10145}};

// Gives an all-zero time while the picker has no window yet.
SYSTEMTIME picker_value(const CDateTimeCtrl& picker) {
    SYSTEMTIME st{};
    if (picker.m_hWnd)
        picker.GetTime(&st);
    return st;
}

} // namespace

// The button objects must exist before the division group takes pointers to them. Their windows
// are attached later, in OnInitDialog.
search_panel::search_panel() : panel(IDD_SEARCH_PANEL, nullptr) {
    buttons_.create(IDC_S_MINIMIZE, IDC_S_VOLUME);
    for (int id = IDC_S_DIV1; id <= IDC_S_DIV16; ++id)
        divisions_.add(&buttons_[id]);
}

search_panel::~search_panel() {
    // WM_SETFONT does not hand over ownership, so the font made in OnInitDialog is freed here.
    if (picker_font_)
        DeleteObject(picker_font_);
}

vkasvc& search_panel::dvr() const {
    // Without a viewer every call reports that nothing was started.
    static vkasvc none;
    return viewer_ ? *viewer_ : none;
}

// The result can be null, so callers test it before they post or send.
HWND search_panel::proxy_window() const {
    // The proxy is the control window's hidden child beside the panels.
    return proxy_ ? proxy_->window() : ::GetDlgItem(::GetParent(m_hWnd), proxy_window_id);
}

// The paths are copied, so the views need not outlive the call.
void search_panel::set_player_paths(std::u16string_view mpeg4, std::u16string_view h264) {
    mpeg4_player_ = mpeg4;
    h264_player_ = h264;
}

// The flag is kept as well as applied, because apply_state switches the button off on a disconnect
// and needs the value again at the next connect.
void search_panel::set_backward_enabled(int flag) {
    backward_enabled_ = flag;
    enable(IDC_S_BACKWARD, flag != 0);
}

BOOL search_panel::OnInitDialog() {
    panel::OnInitDialog();
    buttons_.bind(this);
    groups_.SubclassDlgItem(IDC_S_GROUPS, this);
    date_.SubclassDlgItem(IDC_S_DATE, this);
    time_.SubclassDlgItem(IDC_S_TIME, this);

    // The leading ./ makes the profile functions look in the current directory instead of the
    // Windows directory. Without the file or the key the default 0 applies and no logo is loaded.
    if (GetPrivateProfileIntA("LOGO", "LOGO_ENABLE", 0, "./config.ini") != 0) {
        char position[1024] = {};
        GetPrivateProfileStringA("LOGO", "LOGO_POSITION_SEARCH", "0", position, sizeof position,
                                 "./config.ini");
        logo_.load(1, position);
    }

    for (int id = IDC_S_CAM1; id <= IDC_S_CAM16; ++id) {
        buttons_[id].set_toggle_mode(1);
        buttons_[id].set_checked(0);
    }
    // Play, Stop and Backward behave as one group, but by hand: on_play and on_stop check one of
    // them and clear the other two.
    for (int id : {IDC_S_PLAY, IDC_S_STOP, IDC_S_BACKWARD}) {
        buttons_[id].set_toggle_mode(1);
        buttons_[id].set_lock_when_checked(1);
    }
    buttons_[IDC_S_VOLUME].set_toggle_mode(1);
    buttons_[IDC_S_STOP].set_checked(1);
    // A person can always leave, also while the window waits for a recorder.
    for (int id : {IDC_S_CLOSE, IDC_S_EXIT})
        ui::set_leave_control(buttons_[id].m_hWnd);
    // The division buttons are plain buttons: a click never flips one.
    for (int id = IDC_S_DIV1; id <= IDC_S_DIV16; ++id) {
        buttons_[id].set_toggle_mode(0);
        buttons_[id].set_checked(0);
    }

    picker_font_ =
        CreateFont(14, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Microsoft Sans Serif");
    for (CDateTimeCtrl* picker : {&date_, &time_})
        ::SendMessage(picker->m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(picker_font_), TRUE);
    time_.SetFormat(u"HH:mm:ss");

    // The panel starts as disconnected, with Connect as the way forward.
    apply_state(false, false);
    for (const tool& t : tools)
        add_tool(t.id, t.text);
    // The camera texts are numbered in a row: 20084 for the first camera up to 20099 for the
    // sixteenth.
    for (int id = IDC_S_CAM1; id <= IDC_S_CAM16; ++id)
        add_tool(id, static_cast<unsigned>(20084 + id - IDC_S_CAM1));

    if (values().company_code == 71) {
        // The third field of SYSTEMTIME is the day of the week, here 0, and the fourth is the day.
        // The limits are therefore 1 January 2008 and 31 December 2032.
        SYSTEMTIME range[2] = {{2008, 1, 0, 1, 0, 0, 0, 0}, {2032, 12, 0, 31, 23, 59, 59, 0}};
        date_.SendMessage(DTM_SETRANGE, GDTR_MIN | GDTR_MAX, reinterpret_cast<LPARAM>(range));
    }
    return TRUE;
}

// An id without a window is skipped, so this can also be called while the panel has no window.
void search_panel::enable(int id, bool on) {
    if (HWND control = ::GetDlgItem(m_hWnd, id))
        ::EnableWindow(control, on);
}

// The value starts as false, so a call that fails without writing it counts as not connected.
bool search_panel::is_connected() {
    VARIANT_BOOL connected = VARIANT_FALSE;
    dvr().dvrIsConnect(&connected, nullptr);
    return connected != VARIANT_FALSE;
}

// All checks are cleared first, so a number outside 0 to 15, such as -1, leaves no camera checked.
// With company code 28 a camera is marked only while the screen shows division 1.
void search_panel::check_camera(int camera) {
    for (int id = IDC_S_CAM1; id <= IDC_S_CAM16; ++id)
        buttons_[id].set_checked(0);
    if (camera < 0 || camera >= 16)
        return;
    if (values().company_code == 28 && dvr().get_dvrSCREEN() != 1)
        return;
    buttons_[IDC_S_CAM1 + camera].set_checked(1);
}

// Codes 1 to 4 stand for the four division buttons in id order, so 3 checks the "9 Div" button.
// Any other code leaves the checks as they were.
void search_panel::check_only_division(int code) {
    if (code < 1 || code > 4)
        return;
    const int chosen = IDC_S_DIV1 + code - 1;
    divisions_.select(&buttons_[chosen], false);
    for (int id = IDC_S_DIV1; id <= IDC_S_DIV16; ++id)
        buttons_[id].set_checked(id == chosen ? 1 : 0);
}

// Brings the buttons in line with the connection. `connected` decides between Connect and
// Disconnect and whether values are read from the viewer; `enabled` switches the playback
// controls. Minimize, Close, Exit and DV Setup are not touched, so callers that want DV Setup
// changed do it themselves.
void search_panel::apply_state(bool connected, bool enabled) {
    if (connected) {
        enable(IDC_S_CONNECT, false);
        enable(IDC_S_DISCONNECT, true);
        // Shows the stopped state on the three buttons, but does not stop the viewer or change
        // play_state_.
        buttons_[IDC_S_PLAY].set_checked(0);
        buttons_[IDC_S_BACKWARD].set_checked(0);
        buttons_[IDC_S_STOP].set_checked(1);
        // The Volume button follows the viewer's setting here; a click on it goes the other way.
        const BOOL mike = dvr().get_dvrMike();
        buttons_[IDC_S_VOLUME].set_checked(mike ? 1 : 0);
        dvr().put_dvrMike(mike);
    } else {
        enable(IDC_S_CONNECT, true);
        enable(IDC_S_DISCONNECT, false);
    }
    enable(IDC_S_LIVE, enabled);
    enable(IDC_S_DVR_SETUP, enabled);
    // This id range also contains Backward, so the lines below that decide about Backward must
    // stay after it.
    for (int id = IDC_S_DIV1; id <= IDC_S_FASTER; ++id)
        enable(id, enabled);
    for (int id : {IDC_S_TL_UP, IDC_S_TL_DOWN, IDC_S_REFRESH, IDC_S_VOLUME, IDC_S_DATE, IDC_S_TIME})
        enable(id, enabled);
    if (connected) {
        check_only_division(static_cast<int>(dvr().get_dvrSCREEN()));
        check_camera(dvr().get_dvrCAMERA());
        enable(IDC_S_BACKWARD, backward_enabled_ != 0);
    } else {
        enable(IDC_S_BACKWARD, false);
    }
}

// --- times -----------------------------------------------------------------------------------------

void search_panel::set_pickers(std::int32_t time, int zone, int dst) {
    // The zone must be set before the conversion, or the pickers would not show the recorder's
    // local time. Both pickers get the full date and time, although each one displays just its own
    // part.
    zuXTime clock;
    clock.setTimezone(zone, dst);
    SYSTEMTIME st{};
    clock.toTime(time, st, zuXTime::TIME_EXACT);
    date_.SetTime(&st);
    time_.SetTime(&st);
    date_.Invalidate();
    time_.Invalidate();
}

// Moves the pickers to the viewer's current time for the selected recorder. Nothing changes while
// there is no connection.
void search_panel::sync_pickers() {
    if (!is_connected())
        return;
    ULONG now = 0;
    LONG err = pelsar::dvrERROR_NO;
    dvr().dvrGetSelectDvrCurrentTime(&now, &err);
    // A recorder whose time is not known leaves the day shown.
    if (err != pelsar::dvrERROR_NO)
        return;
    LONG zone = 0, dst = 0;
    dvr().dvrGetTimezone(&zone, &dst, nullptr);
    set_pickers(static_cast<std::int32_t>(now), zone, dst);
}

std::int32_t search_panel::pickers_time() {
    // The day comes from one picker and the time of day from the other: 5 March 2012 in the first
    // and 14:30:15 in the second give the single moment 5 March 2012, 14:30:15. It is converted
    // with the recorder's zone, the reverse of set_pickers.
    const SYSTEMTIME date = picker_value(date_);
    const SYSTEMTIME time = picker_value(time_);
    SYSTEMTIME st{date.wYear, date.wMonth, 0, date.wDay, time.wHour, time.wMinute, time.wSecond, 0};
    LONG zone = 0, dst = 0;
    dvr().dvrGetTimezone(&zone, &dst, nullptr);
    zuXTime clock;
    clock.setTimezone(zone, dst);
    return clock.toTime(st, zuXTime::TIME_EXACT);
}

// Reads which parts of the day around `time` hold recordings and hands the result to the time
// line. The pickers and the cursor stay where they are, so callers move those themselves.
void search_panel::load_map(std::int32_t time) {
    LONG channels = 0, slot_count = 0;
    dvr().dvrGetRecInfoSize(&channels, &slot_count, nullptr);
    // The sizes come from the recorder: a map larger than sixteen days' worth of cameras is no map.
    if (channels <= 0 || slot_count <= 0 || channels > 64 || slot_count > 96 * 16) {
        map_read_ = false;
        return;
    }
    std::vector<std::uint8_t> map(static_cast<std::size_t>(channels) * static_cast<std::size_t>(slot_count),
                                  0);
    LONG zone = 0, dst = 0;
    dvr().dvrGetTimezone(&zone, &dst, nullptr);
    zuXTime clock;
    clock.setTimezone(zone, dst);
    std::tm day{};
    // The moment is reduced to the start of its day in the recorder's zone and converted back,
    // because the map is requested by the time at which the day begins.
    clock.toTime(time, day, zuXTime::TIME_DAY_START);
    const std::int32_t midnight = clock.toTime(day, zuXTime::TIME_EXACT);
    LONG err = 0;
    dvr().dvrGetRecInfo(map.data(), map.size(), midnight, &err);
    // A day the recorder did not tell is not a day without recordings: it is read again once the
    // viewer says the recorder is back.
    map_read_ = err == pelsar::dvrERROR_NO;
    // The buffer began as zeros, so slots that the call did not fill reach the time line as zero.
    clock_.load(map.data(), channels, slot_count);
}

void search_panel::move_cursor(std::int32_t time) {
    LONG zone = 0, dst = 0;
    dvr().dvrGetTimezone(&zone, &dst, nullptr);
    clock_.set_time(time, zone, dst);
}

void search_panel::refresh(bool wait_cursor) {
    // The wait cursor is begun and ended under the same condition; a return added between the two
    // would leave it on.
    if (wait_cursor)
        ui::begin_wait_cursor();
    // The pickers are the source here: the time they show is kept, and the map and the cursor are
    // brought to it.
    const std::int32_t time = pickers_time();
    LONG zone = 0, dst = 0;
    dvr().dvrGetTimezone(&zone, &dst, nullptr);
    load_map(time);
    move_cursor(time);
    if (wait_cursor)
        ui::end_wait_cursor();
}

void search_panel::start_timer() {
    // Setting a timer with an id already in use replaces the old one, so calling this from both
    // enter() and on_connect() does not add a second timer.
    SetTimer(search_clock_timer, clock_timer_ms);
}

// --- commands --------------------------------------------------------------------------------------

void search_panel::enter(int group_index) {
    // Playback is stopped in any case, even when the negative index then ends the call. This also
    // puts the speed and the play buttons back to their starting state.
    on_stop(true);
    if (group_index < 0)
        return;
    const bool connected = is_connected();
    apply_state(connected, connected);
    if (!connected)
        return;
    // The order matters: sync_pickers sets the pickers to the recorder's time, and pickers_time
    // then reads that value for the map and the cursor.
    sync_pickers();
    const std::int32_t time = pickers_time();
    load_map(time);
    move_cursor(time);
    // Filling the list drops its selection, so the group is selected afterwards.
    fill_groups();
    groups_.SetCurSel(group_index);
    start_timer();
    group_index_ = group_index;
}

void search_panel::on_connect() {
    const int index = groups_.GetCurSel();
    // A combo box without a selection reports a negative index, and then there is nothing to
    // connect to.
    if (index < 0)
        return;
    LONG err = 0;
    dvr().dvrConnection(static_cast<SHORT>(index), &err);
    // After a failed connection DV Setup is made available, while group_index_ keeps the previous
    // group.
    if (err != pelsar::dvrERROR_NO) {
        enable(IDC_S_DV_SETUP, true);
        return;
    }
    // Kept for the Live button, which passes it to the proxy when the panels are switched.
    group_index_ = index;
    apply_state(true, true);
    sync_pickers();
    const std::int32_t time = pickers_time();
    load_map(time);
    move_cursor(time);
    start_timer();
    // The proxy hears 1 after a connection and 0 after a disconnection.
    if (HWND proxy = proxy_window())
        ::SendMessage(proxy, pm_focus_control, 1, 0);
    enable(IDC_S_DV_SETUP, false);
}

void search_panel::on_disconnect() {
    if (!is_connected()) {
        enable(IDC_S_DV_SETUP, false);
        return;
    }
    dvr().dvrDisconnect(nullptr);
    apply_state(false, false);
    clock_.clear();
    if (HWND proxy = proxy_window())
        ::SendMessage(proxy, pm_focus_control, 0, 0);
    enable(IDC_S_DV_SETUP, true);
}

// Runs at each opening of the list as well as from enter(), so the names are current. Entry i is
// group i, which lets on_connect use the selected position as the group number.
void search_panel::fill_groups() {
    groups_.ResetContent();
    SHORT count = 0;
    dvr().dvrGetGroupSize(&count, nullptr);
    for (SHORT i = 0; i < count; ++i) {
        const std::u16string name = dvr().dvrGetGroupName(i, nullptr);
        groups_.AddString(name.c_str());
    }
}

void search_panel::on_division(int id) {
    // With company code 28 a camera mark belongs to division 1, so choosing a division clears the
    // marks first.
    if (values().company_code == 28)
        for (int cam = IDC_S_CAM1; cam <= IDC_S_CAM16; ++cam)
            buttons_[cam].set_checked(0);
    // Selected in the group without a check: the connected state's refresh checks the one in use.
    divisions_.select(&buttons_[id], false);
    // The four buttons become codes 1 to 4; the "16 Div" button gives 4.
    dvr().put_dvrSCREEN(id - IDC_S_DIV1 + 1);
}

void search_panel::on_camera(int id) {
    if (!is_connected())
        return;
    // Camera buttons are toggles, so a click on the one already checked could clear it. Setting
    // the check here keeps the chosen camera marked.
    buttons_[id].set_checked(1);
    dvr().put_dvrCAMERA(id - IDC_S_CAM1);
    for (int cam = IDC_S_CAM1; cam <= IDC_S_CAM16; ++cam)
        if (cam != id)
            buttons_[cam].set_checked(0);
    // With company code 28, picking a camera also switches the screen to division 1.
    if (values().company_code == 28 && dvr().get_dvrSCREEN() != 1)
        dvr().put_dvrSCREEN(1);
}

void search_panel::on_play(int id) {
    // on_stop holds this state while it is calling the viewer, so a play request that arrives in
    // the middle of a stop is ignored.
    if (play_state_ == play_stopping)
        return;
    // A click on the time line just before Play is where the person wants to play from: its seek may
    // still wait in the queue behind the click on Play.
    MSG waiting{};
    // This has to come before the pickers are read below, because on_timeline_seek writes the time
    // picker. Removing the message also keeps the same seek from running again once playback has
    // begun.
    while (PeekMessage(&waiting, m_hWnd, pm_timeline_seek, pm_timeline_seek, PM_REMOVE))
        on_timeline_seek(static_cast<int>(waiting.wParam), static_cast<int>(waiting.lParam));
    const SYSTEMTIME date = picker_value(date_);
    const SYSTEMTIME time = picker_value(time_);
    const bool forward = id == IDC_S_PLAY;
    // The viewer takes 1 for forward, 0 for backward and, in on_stop, 2 for stop.
    dvr().put_dvrSEARCH(forward ? 1 : 0);
    LONG err = pelsar::dvrERROR_NO;
    // Playback seeks to the pickers' time when it starts from a stop. A change of direction during
    // play skips this, so the position and the speed carry on.
    if (play_state_ == play_stopped) {
        dvr().dvrSeek(static_cast<SHORT>(date.wYear), static_cast<SHORT>(date.wMonth),
                      static_cast<SHORT>(date.wDay), static_cast<SHORT>(time.wHour),
                      static_cast<SHORT>(time.wMinute), static_cast<SHORT>(time.wSecond), &err);
        dvr().put_dvrSpeed(static_cast<SHORT>(speed()));
    }
    // err still holds "no error" when no seek was needed, so the start is then tried directly.
    if (err == pelsar::dvrERROR_NO) {
        err = 0;
        dvr().dvrSearchStart(&err);
    }
    // A failed seek or start goes through on_stop, which returns the buttons, the pickers and
    // play_state_ to the stopped state.
    if (err != pelsar::dvrERROR_NO) {
        on_stop(true);
        return;
    }
    play_state_ = forward ? play_forward : play_backward;
    buttons_[id].set_checked(1);
    for (int other : {IDC_S_PLAY, IDC_S_BACKWARD, IDC_S_STOP})
        if (other != id)
            buttons_[other].set_checked(0);
    // During play the pickers show the running time, written by on_play_time, so the user cannot
    // edit them until on_stop enables them.
    enable(IDC_S_DATE, false);
    enable(IDC_S_TIME, false);
}

// Pass true to stop the viewer as well, and false when the viewer itself has reported the end and
// just the panel has to follow.
void search_panel::on_stop(bool stop_viewer) {
    buttons_[IDC_S_PLAY].set_checked(0);
    buttons_[IDC_S_BACKWARD].set_checked(0);
    buttons_[IDC_S_STOP].set_checked(1);
    // Marks the time spent inside the viewer calls below; on_play refuses to start until
    // play_stopped is set after them.
    play_state_ = play_stopping;
    dvr().put_dvrSEARCH(2);
    if (stop_viewer)
        dvr().dvrSearchStop(nullptr);
    play_state_ = play_stopped;
    enable(IDC_S_DATE, true);
    enable(IDC_S_TIME, true);
    // The next playback begins at the lowest speed step, and the speed field is repainted to show
    // it.
    speed_index_ = 0;
    dvr().put_dvrSpeed(1);
    if (m_hWnd)
        InvalidateRect(&speed_rect_, TRUE);
}

void search_panel::on_speed(int step) {
    // Steps run from 0 to 6, or to 7 with company code 28. A step past either end is ignored:
    // Speed- at step 0 would give -1, so the speed stays.
    const int top = values().company_code == 28 ? 7 : 6;
    const int next = speed_index_ + step;
    if (m_hWnd)
        InvalidateRect(&speed_rect_, TRUE);
    if (next < 0 || next > top)
        return;
    speed_index_ = next;
    dvr().put_dvrSpeed(static_cast<SHORT>(speed()));
}

void search_panel::on_log() {
    // These buttons stay off until pm_log_viewer_enable arrives; that handler switches on the same
    // set without Connect.
    for (int id : {IDC_S_LIVE, IDC_S_DVR_SETUP, IDC_S_CONNECT, IDC_S_DISCONNECT, IDC_S_BACKUP, IDC_S_LOG})
        enable(id, false);
    dvr().dvrShowLog(nullptr);
}

void search_panel::on_backup_player() {
    const std::u16string* path = &mpeg4_player_;
    bool start = true;
    // With company code 32 the user picks the player: choice 1 takes the MPEG-4 path, any other
    // the H.264 path. Cancelling clears `start`, so no player is started and no warning appears.
    if (values().company_code == 32) {
        OstrelSelectDlg chooser(this);
        if (chooser.DoModal() == IDOK)
            path = chooser.choice() == 1 ? &mpeg4_player_ : &h264_player_;
        else
            start = false;
    }
    if (start && !start_backup_player(values().module_folder, *path)) {
        const std::u16string text = language_text(30016);
        const std::u16string caption = language_text(10058);
        MessageBox(text.c_str(), caption.c_str(), MB_OK | MB_ICONWARNING);
    }
    Sleep(50);
}

// The viewer has already lost the group, so unlike on_disconnect this does not ask it to
// disconnect; it updates the panel and the proxy.
void search_panel::on_group_disconnected() {
    apply_state(false, false);
    clock_.clear();
    if (HWND proxy = proxy_window())
        ::SendMessage(proxy, pm_focus_control, 0, 0);
    enable(IDC_S_CONNECT, true);
    enable(IDC_S_DISCONNECT, false);
}

void search_panel::on_cursor_event(std::int32_t time) {
    if (time == 0)
        return;
    LONG zone = 0, dst = 0;
    dvr().dvrGetTimezone(&zone, &dst, nullptr);
    zuXTime clock;
    clock.setTimezone(zone, dst);
    SYSTEMTIME st{};
    clock.toTime(time, st, zuXTime::TIME_EXACT);
    // The shown day must be read before set_pickers overwrites it. Moving from 23:50 on 4 March to
    // 00:10 on 5 March loads the map of the 5th, while a move within one day keeps the map unless
    // its last read failed.
    const SYSTEMTIME shown = picker_value(date_);
    if (st.wYear != shown.wYear || st.wMonth != shown.wMonth || st.wDay != shown.wDay || !map_read_)
        load_map(time);
    move_cursor(time);
    set_pickers(time, zone, dst);
}

void search_panel::on_play_time(std::int32_t time) {
    if (time <= 0)
        return;
    move_cursor(time);
    LONG zone = 0, dst = 0;
    dvr().dvrGetTimezone(&zone, &dst, nullptr);
    set_pickers(time, zone, dst);
    zuXTime clock;
    clock.setTimezone(zone, dst);
    SYSTEMTIME st{};
    clock.toTime(time, st, zuXTime::TIME_EXACT);
    // Playing forward enters a new day at 00:00:00, playing backward enters the previous one at
    // 23:59:59. Those two moments, paired with the matching direction, load another map.
    const bool day_start = play_state_ == play_forward && st.wHour == 0 && st.wMinute == 0 && st.wSecond == 0;
    const bool day_end =
        play_state_ == play_backward && st.wHour == 23 && st.wMinute == 59 && st.wSecond == 59;
    if (day_start || day_end) {
        // set_pickers has already run, so this is a time within the day just entered.
        const std::int32_t shown = pickers_time();
        load_map(shown);
        move_cursor(shown);
    }
}

// A number outside 0 to 15 leaves the marks alone, whereas check_camera would clear them.
void search_panel::on_tile_selected(int camera) {
    if (camera < 0 || camera >= 16)
        return;
    if (values().company_code == 28 && dvr().get_dvrSCREEN() != 1)
        return;
    for (int id = IDC_S_CAM1; id <= IDC_S_CAM16; ++id)
        buttons_[id].set_checked(id == IDC_S_CAM1 + camera ? 1 : 0);
}

void search_panel::on_timeline_seek(int second, int seek) {
    // `second` counts from the start of the day; values outside 1 to 86399 are ignored.
    if (second <= 0 || second >= 86400)
        return;
    SYSTEMTIME st = picker_value(time_);
    const SYSTEMTIME date = picker_value(date_);
    st.wYear = date.wYear;
    st.wMonth = date.wMonth;
    st.wDay = date.wDay;
    // For example, 45296 gives hour 12, minute 34 and second 56.
    st.wHour = static_cast<WORD>(second / 3600);
    st.wMinute = static_cast<WORD>(second / 60 % 60);
    st.wSecond = static_cast<WORD>(second % 60);
    time_.SetTime(&st);
    time_.Invalidate();
    // With `seek` zero just the time picker follows; otherwise the viewer jumps to the same moment
    // on the day in the date picker.
    if (seek)
        dvr().dvrSeek(static_cast<SHORT>(date.wYear), static_cast<SHORT>(date.wMonth),
                      static_cast<SHORT>(date.wDay), static_cast<SHORT>(st.wHour),
                      static_cast<SHORT>(st.wMinute), static_cast<SHORT>(st.wSecond), nullptr);
}

void search_panel::on_show(bool shown) {
    if (!shown)
        return;
    VARIANT_BOOL connected = VARIANT_FALSE;
    LONG err = 0;
    dvr().dvrIsConnect(&connected, &err);
    // If the viewer cannot tell its state, the buttons stay as they were.
    if (err != pelsar::dvrERROR_NO)
        return;
    if (connected != VARIANT_FALSE) {
        const LONG camera = dvr().get_dvrCAMERA();
        if (camera >= 0 && camera < 16)
            buttons_[IDC_S_CAM1 + camera].set_checked(1);
        apply_state(true, true);
    } else {
        dvr().dvrDisconnect(nullptr);
        apply_state(false, false);
    }
}

// --- skin and drawing ------------------------------------------------------------------------------

void search_panel::layout() {
    skin_file& s = skin();
    if (!s.loaded())
        return;
    skin_layout_record r{};
    if (s.find_control(IDD_SEARCH_PANEL, r))
        MoveWindow(r.x, r.y, r.width, r.height);

    // Two copies of the skin picture are kept. background() goes to the buttons, and second_ is
    // what erase() paints, with the video area blackened further down.
    background().release();
    second_.release();
    const ui::picture* picture = nullptr;
    if (s.load_image(1, picture) && picture) {
        const RECT size{0, 0, picture->width(), picture->height()};
        background().create(m_hWnd, &size);
        second_.create(m_hWnd, &size);
        s.release_stream();
        skin_file::draw_image(picture, background().dc());
        skin_file::draw_image(picture, second_.dc());
    }
    buttons_.set_skin(s, &background());

    if (s.find_control(IDC_S_GROUPS, r)) {
        // The height given to a drop-down box includes its open list, so a fixed 200 is used
        // instead of the record's height.
        groups_.MoveWindow(r.x, r.y, r.width, 200);
        groups_.ShowWindow(SW_SHOW);
    } else {
        groups_.ShowWindow(SW_HIDE);
    }
    // With company code 71 the pickers sit 3 pixels further left. A record at x 100 with width 80
    // then gives x 97 and width 82; the height is 18 whatever the record says.
    const int shift = values().company_code == 71 ? 3 : 0;
    for (auto [id, picker] : {std::pair{IDC_S_DATE, &date_}, std::pair{IDC_S_TIME, &time_}})
        if (s.find_control(static_cast<std::uint16_t>(id), r))
            picker->MoveWindow(r.x - shift, r.y, r.width + 2, 18);
    if (s.find_control(search_speed_record, r)) {
        speed_rect_ = RECT{r.x, r.y, r.x + r.width, r.y + r.height};
        speed_surface_.create(m_hWnd, &speed_rect_);
        speed_text_ = RGB(0, 0, 0);
        speed_field_ = RGB(0x80, 0x80, 0x80);
    }
    clock_.apply_skin(this, 1, s);

    if (HDC dc = second_.dc()) {
        // The video wall's place.
        HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
        // FillRect leaves out the right and bottom edges, so this blackens 652 x 487 pixels. It is
        // done on second_ alone, so the buttons' copy keeps the picture.
        const RECT wall{6, 6, 658, 493};
        FillRect(dc, &wall, black);
        DeleteObject(black);
    }
    Invalidate(TRUE);
}

void search_panel::draw_speed(HDC dc) const {
    // The rectangle is empty until layout() has found its skin record, and then nothing is drawn.
    if (speed_rect_.right <= speed_rect_.left)
        return;
    HBRUSH field = CreateSolidBrush(speed_field_);
    FillRect(dc, &speed_rect_, field);
    DeleteObject(field);
    // The buffer starts as zeros and takes 15 characters at most, so DrawText, called with length
    // -1, finds the end. Speed 4 is shown as "x  4".
    char16_t text[16] = {};
    const std::u16string figure = lang::format_text(u"x%3d", {speed()});
    std::copy_n(figure.begin(), std::min<std::size_t>(figure.size(), 15), text);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, speed_text_);
    RECT r = speed_rect_;
    DrawText(dc, text, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

void search_panel::draw_clock_text(HDC dc) {
    skin_layout_record r{};
    if (!skin().loaded() || !skin().find_control(search_clock_record, r))
        return;
    SYSTEMTIME now{};
    // This is the PC's own clock, not the recorder's time shown in the pickers.
    GetLocalTime(&now);
    const QString date =
        QLocale::system().toString(QDate(now.wYear, now.wMonth, now.wDay), QLocale::ShortFormat);
    const std::u16string date_text(reinterpret_cast<const char16_t*>(date.utf16()),
                                   static_cast<std::size_t>(date.size()));
    const std::u16string time_text =
        lang::format_text(u"%02d:%02d:%02d", {now.wHour, now.wMinute, now.wSecond});
    // r.x is the middle of the text, not its left edge; the timer's repaint rectangle counts on
    // that.
    SetTextAlign(dc, TA_CENTER);
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, values().company_code == 71 ? RGB(246, 247, 249) : RGB(0, 0, 0));
    // In this record three layout fields carry the text colour, one byte each: direction for red,
    // spare for green and window_x for blue.
    SetTextColor(dc, RGB(r.direction & 0xFF, r.spare & 0xFF, r.window_x & 0xFF));
    HFONT date_font = CreateFont(13, 9, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, ff_swiss, u"Arial");
    HFONT time_font = CreateFont(16, 10, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, ff_swiss, u"Arial");
    HGDIOBJ old = SelectObject(dc, date_font);
    TextOut(dc, r.x, r.y, date_text.c_str(), static_cast<int>(date_text.size()));
    SelectObject(dc, time_font);
    TextOut(dc, r.x, r.y + 14, time_text.c_str(), static_cast<int>(time_text.size()));
    // The old font goes back first, because a font still selected into a device context must not
    // be deleted.
    SelectObject(dc, old);
    DeleteObject(date_font);
    DeleteObject(time_font);
    // The device context belongs to the caller, so the usual alignment is put back for whatever is
    // drawn next.
    SetTextAlign(dc, TA_LEFT);
}

// The background copy comes first, since it would cover the speed, logo and clock drawn over it.
// Returning TRUE tells Windows that the erasing is done.
BOOL search_panel::erase(HDC dc) {
    second_.blit_to(dc);
    draw_speed(dc);
    logo_.draw(dc);
    draw_clock_text(dc);
    return TRUE;
}

// --- messages --------------------------------------------------------------------------------------

BOOL search_panel::PreTranslateMessage(MSG* msg) {
    // Swallows Enter, Escape and Space, which a dialog would otherwise turn into OK, Cancel or a
    // press of the focused button.
    if (msg->message == WM_KEYDOWN &&
        (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE || msg->wParam == VK_SPACE))
        return TRUE;
    return panel::PreTranslateMessage(msg);
}

BOOL search_panel::OnCommand(WPARAM wp, LPARAM lp) {
    const int id = LOWORD(wp);
    const WORD code = HIWORD(wp);
    if (id == IDC_S_GROUPS) {
        if (code == CBN_DROPDOWN)
            fill_groups();
        return TRUE;
    }
    // Past this point there are just clicks on the panel's own buttons; everything else goes to
    // the base class.
    if (code != BN_CLICKED || id < IDC_S_MINIMIZE || id > IDC_S_VOLUME)
        return panel::OnCommand(wp, lp);
    HWND proxy = proxy_window();
    switch (id) {
        case IDC_S_MINIMIZE:
            // Minimize and quit are posted, so this handler has returned before the proxy acts on
            // them. The switch to live is sent instead and is finished on return.
            if (proxy)
                ::PostMessage(proxy, pm_minimize, 0, 0);
            break;
        case IDC_S_CLOSE:
        case IDC_S_EXIT:
            if (proxy)
                ::PostMessage(proxy, pm_quit, 0, 0);
            break;
        case IDC_S_LIVE:
            if (proxy)
                ::SendMessage(proxy, pm_switch_panel, 0, group_index_);
            break;
        case IDC_S_DV_SETUP:
            dvr().dvrShowClient(nullptr);
            break;
        case IDC_S_DVR_SETUP:
            dvr().dvrShowRemote(nullptr);
            break;
        case IDC_S_CONNECT:
            on_connect();
            break;
        case IDC_S_DISCONNECT:
            on_disconnect();
            break;
        case IDC_S_BACKUP:
            dvr().dvrShowBackup(nullptr);
            break;
        case IDC_S_SNAPSHOT:
            dvr().dvrShowSnapshot(nullptr);
            break;
        case IDC_S_LOG:
            on_log();
            break;
        case IDC_S_BK_PLAY:
            on_backup_player();
            break;
        case IDC_S_PRINT:
            dvr().dvrShowPrint(nullptr);
            break;
        case IDC_S_EVENT:
            dvr().dvrShowEvent(nullptr);
            break;
        case IDC_S_BACKWARD:
        case IDC_S_PLAY:
            on_play(id);
            break;
        case IDC_S_STOP:
            on_stop(true);
            break;
        case IDC_S_SLOWER:
            on_speed(-1);
            break;
        case IDC_S_FASTER:
            on_speed(1);
            break;
        case IDC_S_TL_UP:
            clock_.scroll_up(4);
            break;
        case IDC_S_TL_DOWN:
            clock_.scroll_down(4);
            break;
        case IDC_S_REFRESH:
            refresh(true);
            break;
        case IDC_S_VOLUME:
            dvr().put_dvrMike(buttons_[IDC_S_VOLUME].get_checked() ? TRUE : FALSE);
            break;
        // Division and camera buttons are handled by range, since their number within the range is
        // all that tells them apart.
        default:
            if (id >= IDC_S_DIV1 && id <= IDC_S_DIV16)
                on_division(id);
            else if (id >= IDC_S_CAM1 && id <= IDC_S_CAM16)
                on_camera(id);
            break;
    }
    return TRUE;
}

BOOL search_panel::OnNotify(WPARAM wp, LPARAM lp, LRESULT* result) {
    const auto* header = reinterpret_cast<const NMHDR*>(lp);
    if (header && header->code == DTN_DATETIMECHANGE) {
        // Another date needs another day's map, so everything is refreshed. Another time stays
        // within the loaded day, so moving the cursor is enough.
        if (header->idFrom == IDC_S_DATE)
            refresh(false);
        else if (header->idFrom == IDC_S_TIME)
            move_cursor(pickers_time());
        return TRUE;
    }
    return panel::OnNotify(wp, lp, result);
}

// Private messages that are handled here end with 0. The window messages that break out of the
// switch also go on to the base class.
LRESULT search_panel::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case pm_cursor_moved:
        case pm_cursor_moved_too:
            on_cursor_event(static_cast<std::int32_t>(wp));
            return 0;
        case pm_play_time:
            on_play_time(static_cast<std::int32_t>(wp));
            return 0;
        case pm_tile_selected:
            on_tile_selected(static_cast<int>(wp));
            return 0;
        case pm_group_disconnected:
            on_group_disconnected();
            return 0;
        case pm_skin_set:
            layout();
            return 0;
        case pm_button:
            return 0;
        case pm_search_stopped:
            // The viewer has stopped by itself, so it is not told to stop again.
            on_stop(false);
            return 0;
        case pm_timezone_changed:
            refresh(true);
            return 0;
        case pm_viewer_event:
            // The stop puts play_state_ back to play_stopped, which makes on_play seek to the
            // pickers' time before it starts forward.
            on_stop(true);
            on_play(IDC_S_PLAY);
            return 0;
        case pm_log_viewer_enable:
            for (int id : {IDC_S_LIVE, IDC_S_DVR_SETUP, IDC_S_DISCONNECT, IDC_S_BACKUP, IDC_S_LOG})
                enable(id, true);
            return 0;
        case pm_timeline_seek:
            on_timeline_seek(static_cast<int>(wp), static_cast<int>(lp));
            return 0;
        case WM_TIMER: {
            // The clock text is drawn with the background.
            skin_layout_record r{};
            if (skin().loaded() && skin().find_control(search_clock_record, r)) {
                // An area of 140 x 32 pixels centred on r.x covers both lines of the clock.
                // Invalidating it with erase leads to erase(), which draws the new time.
                const RECT text{r.x - 70, r.y, r.x + 70, r.y + 32};
                InvalidateRect(&text, TRUE);
            }
            break;
        }
        case WM_SHOWWINDOW:
            on_show(wp != 0);
            break;
        case WM_ERASEBKGND:
            return erase(reinterpret_cast<HDC>(wp));
        case WM_DESTROY:
            // Ends the clock timer that start_timer set, before the window is gone.
            KillTimer(search_clock_timer);
            break;
        default:
            break;
    }
    return panel::WindowProc(msg, wp, lp);
}

} // namespace app
