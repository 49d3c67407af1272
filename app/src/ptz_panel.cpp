/*
 * Steers a camera from skinned buttons, three lists and a speed trackbar, sending each command to
 * the viewer through ptz. Movement buttons work through on_button, with the command on the press
 * and a stop on the release, while presets act on the click in OnCommand and the swing button is
 * handled in both. A pm_skin_set message runs layout, which places the controls, fills the lists
 * and resets the speed. The company code selects the variant: 65 has auto pen and sequence instead
 * of swing, 46 has no second swing list, and 30 and 46 have their own list ranges.
 */
#include "ptz_panel.h"

#include "module_values.h"
#include "vkasvc.h"

#include "lang/text_format.h"
#include "ui/commctrl.h"
#include "ui/desktop.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "win/thread.h"

#include <algorithm>
#include <vector>

namespace app {

namespace {

// Everything starts at (0, 0) with a nominal size; layout later moves the lists and the trackbar
// to the places given by the skin.
std::vector<ui::dialog_item> ptz_items() {
    struct item {
        int id;
        const char16_t* text;
    };
    static const item buttons[] = {{5001, u"up"},        {5002, u"down"},       {5003, u"left"},
                                   {5004, u"right"},     {5005, u"hide ptz"},   {5006, u"focus"},
                                   {5007, u"zoom"},      {5008, u"+"},          {5009, u"-"},
                                   {5010, u"swing run"}, {5011, u"preset run"}, {5012, u"preset set"},
                                   {5018, u"auto pen"},  {5019, u"auto pen"},   {5020, u"left up"},
                                   {5021, u"left down"}, {5022, u"right up"},   {5023, u"right down"}};
    std::vector<ui::dialog_item> items;
    for (const item& b : buttons)
        items.push_back({b.id, WC_BUTTON, WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 0, b.text, 0, 0, 20, 10});
    for (int id : {IDC_PTZ_SWING_FROM, IDC_PTZ_SWING_TO, IDC_PTZ_PRESET})
        items.push_back({id, WC_COMBOBOX, WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST,
                         0, u"", 0, 0, 30, 100});
    items.push_back(
        {IDC_PTZ_SPEED, TRACKBAR_CLASS, WS_CHILD | WS_VISIBLE | TBS_NOTICKS, 0, u"", 0, 0, 50, 12});
    return items;
}

// Registered during static initialisation, so the template is known before a panel is created from
// it. The panel is a popup, not a child, so it is positioned in screen coordinates.
const ui::dialog_template_registration ptz_template{
    {IDD_PTZ_PANEL, WS_POPUP | DS_SETFONT, 0, 0, 0, 79, 208, u"", u"MS Shell Dlg", 8, ptz_items()}};

struct tool {
    int id;
    unsigned text;
};
// Only the tips that do not depend on the company code; OnInitDialog adds those for swing, or for
// auto pen and sequence.
constexpr tool tools[] = {{5001, 20397}, {5002, 20398}, {5003, 20395}, {5004, 20396}, {5020, 20695},
                          {5021, 20694}, {5022, 20697}, {5023, 20696}, {5005, 20212}, {5006, 20216},
                          {5007, 20217}, {5008, 10149}, {5009, 10150}, {5011, 20215}, {5012, 20409}};

// The command a held button moves with; focus_selected chooses what + and - act on.
LONG movement(int id, bool focus_selected) {
    switch (id) {
        case IDC_PTZ_UP:
            return ptz_up;
        case IDC_PTZ_DOWN:
            return ptz_down;
        case IDC_PTZ_LEFT:
            return ptz_left;
        case IDC_PTZ_RIGHT:
            return ptz_right;
        case IDC_PTZ_PLUS:
            return focus_selected ? ptz_focus_near : ptz_zoom_tele;
        case IDC_PTZ_MINUS:
            return focus_selected ? ptz_focus_far : ptz_zoom_wide;
        case IDC_PTZ_AUTO_PEN:
            return ptz_auto_pen;
        case IDC_PTZ_SEQUENCE:
            return ptz_sequence;
        case IDC_PTZ_LEFT_UP:
            return ptz_left_up;
        case IDC_PTZ_LEFT_DOWN:
            return ptz_left_down;
        case IDC_PTZ_RIGHT_UP:
            return ptz_right_up;
        case IDC_PTZ_RIGHT_DOWN:
            return ptz_right_down;
        default:
            // on_button sends nothing for a negative command.
            return -1;
    }
}

bool company(int code) {
    return values().company_code == code;
}

} // namespace

// With code 65 no swing button is created, and with other codes no auto pen or sequence button.
// That is why stop_swing looks its button up with find and accepts getting none.
ptz_panel::ptz_panel() : panel(IDD_PTZ_PANEL, nullptr) {
    buttons_.create(IDC_PTZ_UP, IDC_PTZ_MINUS);
    buttons_.create(IDC_PTZ_PRESET_RUN, IDC_PTZ_PRESET_SET);
    buttons_.create(IDC_PTZ_LEFT_UP, IDC_PTZ_RIGHT_DOWN);
    if (company(65))
        buttons_.create(IDC_PTZ_AUTO_PEN, IDC_PTZ_SEQUENCE);
    else
        buttons_.create(IDC_PTZ_SWING, IDC_PTZ_SWING);
}

vkasvc& ptz_panel::dvr() const {
    static vkasvc none; // without a viewer every call reports that nothing was started
    return viewer_ ? *viewer_ : none;
}

void ptz_panel::ptz(LONG command, ULONG p1, ULONG p2) {
    dvr().dvrPtzCtrl(command, p1, p2, nullptr);
}

BOOL ptz_panel::OnInitDialog() {
    panel::OnInitDialog();
    buttons_.bind(this);
    trackbar_.SubclassDlgItem(IDC_PTZ_SPEED, this);
    swing_from_.SubclassDlgItem(IDC_PTZ_SWING_FROM, this);
    swing_to_.SubclassDlgItem(IDC_PTZ_SWING_TO, this);
    preset_.SubclassDlgItem(IDC_PTZ_PRESET, this);

    const bool pen = company(65);
    // The template holds the controls of both variants, so the set that does not apply is hidden
    // here.
    for (int id : {IDC_PTZ_SWING_FROM, IDC_PTZ_SWING_TO, IDC_PTZ_SWING})
        ::ShowWindow(::GetDlgItem(m_hWnd, id), pen ? SW_HIDE : SW_SHOW);
    for (int id : {IDC_PTZ_AUTO_PEN, IDC_PTZ_SEQUENCE})
        ::ShowWindow(::GetDlgItem(m_hWnd, id), pen ? SW_SHOW : SW_HIDE);
    // fill_lists leaves this list empty for code 46, so there is nothing to choose from.
    if (company(46))
        swing_to_.EnableWindow(FALSE);

    if (!tooltip().m_hWnd)
        tooltip().Create(this, 0);
    for (const tool& t : tools)
        add_tool(t.id, t.text);
    if (pen) {
        add_tool(IDC_PTZ_AUTO_PEN, 20589);
        add_tool(IDC_PTZ_SEQUENCE, 10148);
    } else {
        add_tool(IDC_PTZ_SWING, 20213);
    }
    // The panel stays out of sight until the proxy's show_ptz shows it.
    ShowWindow(SW_HIDE);
    return TRUE;
}

// Runs each time a skin is set on the existing window. Without a loaded skin or a record for the
// panel it returns early, and then the lists are not filled either, since this is the only place
// that fills them.
void ptz_panel::layout() {
    skin_file& s = skin();
    if (!s.loaded())
        return;
    skin_layout_record r{};
    if (!s.find_control(IDD_PTZ_PANEL, r))
        return;
    MoveWindow(0, 0, r.width, r.height);

    background().release();
    const ui::picture* picture = nullptr;
    if (s.load_image(2, picture) && picture) {
        // The picture's origin lands at (-x, y) of the panel.
        background_rect_ = RECT{-static_cast<LONG>(r.x), r.y, picture->width(), picture->height()};
        background().create(m_hWnd, &background_rect_);
        s.release_stream();
        skin_file::draw_image(picture, background().dc());
    }
    // The buttons take their frames from the background, so it has to be drawn by now.
    buttons_.set_skin(s, &background());

    for (int id : {IDC_PTZ_FOCUS, IDC_PTZ_ZOOM}) {
        buttons_[id].set_toggle_mode(1);
        buttons_[id].set_lock_when_checked(1);
    }
    // Layout runs again with every new skin, but the pair must be entered into the group only
    // once.
    if (lens_.buttons().empty()) {
        lens_.add(&buttons_[IDC_PTZ_FOCUS]);
        lens_.add(&buttons_[IDC_PTZ_ZOOM]);
    }
    // Each layout starts with focus chosen, so + and - act on focus until zoom is picked.
    lens_.select(&buttons_[IDC_PTZ_FOCUS], true);

    if (s.find_control(IDC_PTZ_SPEED, r))
        trackbar_.MoveWindow(r.x, r.y, r.width, r.height);
    // Speeds run from 0 to 9 and are sent as they are, but erase shows them one higher: the
    // starting 4 reads as 5.
    trackbar_.SetRange(0, 9, TRUE);
    trackbar_.SetPos(4);
    speed_ = 4;
    // The height given to a drop-down list includes its opened part, so a fixed 200 is used
    // instead of the record's height.
    for (auto [id, list] : {std::pair{IDC_PTZ_PRESET, &preset_}, std::pair{IDC_PTZ_SWING_TO, &swing_to_},
                            std::pair{IDC_PTZ_SWING_FROM, &swing_from_}})
        if (s.find_control(static_cast<std::uint16_t>(id), r))
            list->MoveWindow(r.x, r.y, r.width, 200);
    // This record also carries the text colour: direction, spare and window_x hold red, green and
    // blue. Only the low byte of each counts, so 0x1FF gives 255.
    if (s.find_control(ptz_figure_record, r)) {
        figure_rect_ = RECT{r.x, r.y, r.x + r.width, r.y + r.height};
        figure_colour_ = RGB(r.direction & 0xFF, r.spare & 0xFF, r.window_x & 0xFF);
    }
    if (!company(65))
        buttons_[IDC_PTZ_SWING].set_toggle_mode(1);
    fill_lists();
    Invalidate(TRUE);
}

// Entries are added in rising order, so an entry's index is its number minus the first number. The
// first entry is selected again after each fill.
void ptz_panel::fill_lists() {
    auto fill = [](CComboBox& list, int first, int last) {
        list.ResetContent();
        for (int n = first; n <= last; ++n)
            list.AddString(lang::format_text(u"%d", {n}).c_str());
        if (list.GetCount() > 0)
            list.SetCurSel(0);
    };
    if (company(30)) {
        fill(swing_from_, 1, 128);
        fill(swing_to_, 1, 128);
        fill(preset_, 1, 128);
    } else if (company(46)) {
        fill(swing_from_, 1, 4);
        swing_to_.ResetContent();
        fill(preset_, 1, 240);
    } else {
        fill(swing_from_, 0, 255);
        fill(swing_to_, 0, 255);
        fill(preset_, 0, 255);
    }
}

// These are list indexes, not the numbers on display, and they are what the commands carry. With
// code 30 the lists begin at 1, so preset 5 is sent as 4; where a list begins at 0 the two agree.
// An empty list gives -1.
void ptz_panel::read_lists() {
    preset_index_ = preset_.GetCurSel();
    swing_from_index_ = swing_from_.GetCurSel();
    swing_to_index_ = swing_to_.GetCurSel();
}

// True means a swing was marked as running and a stop was sent, which tells the preset code that
// it has to wait.
bool ptz_panel::stop_swing() {
    hover_button* swing = buttons_.find(IDC_PTZ_SWING);
    if (!swing || !swing->get_checked())
        return false;
    swing->set_checked(0);
    ptz(ptz_swing_stop, 0, 0);
    return true;
}

// A running swing is stopped first, because its button disappears with the panel. Press and click
// both lead here; a second call finds the swing already unchecked and sends no further stop.
void ptz_panel::hide_panel() {
    if (!company(65))
        stop_swing();
    anchor_ = nullptr;
    shown_ = false;
    ShowWindow(SW_HIDE);
}

// The low word of wp is the button's id, and a flag above it marks the release. Nothing is sent,
// not even a stop, while the viewer is not connected.
void ptz_panel::on_button(WPARAM wp) {
    VARIANT_BOOL connected = VARIANT_FALSE;
    dvr().dvrIsConnect(&connected, nullptr);
    if (connected == VARIANT_FALSE)
        return;
    const int id = static_cast<int>(wp & 0xFFFF);
    if (wp & suit::button_released) {
        // Swing and the presets are not held down to move the camera, so letting go of them sends
        // no stop.
        if (id != IDC_PTZ_SWING && id != IDC_PTZ_PRESET_RUN && id != IDC_PTZ_PRESET_SET)
            ptz(ptz_stop, 0, 0);
        return;
    }
    switch (id) {
        case IDC_PTZ_HIDE:
            hide_panel();
            return;
        case IDC_PTZ_SWING: {
            // The toggle flips on the release: this is the state before the click.
            if (buttons_[IDC_PTZ_SWING].get_checked()) {
                ptz(ptz_swing_stop, 0, 0);
            } else {
                // Read at the moment of use, so the command carries the entries selected now.
                read_lists();
                // Company 46 has no second swing list: its parameter is 0, never the empty list's -1.
                const ULONG to = company(46) ? 0 : static_cast<ULONG>(swing_to_index_);
                ptz(ptz_swing_run, static_cast<ULONG>(swing_from_index_), to);
            }
            return;
        }
        // These do their work on the click, in OnCommand.
        case IDC_PTZ_FOCUS:
        case IDC_PTZ_ZOOM:
        case IDC_PTZ_PRESET_RUN:
        case IDC_PTZ_PRESET_SET:
            return;
        default:
            break;
    }
    const LONG command = movement(id, buttons_[IDC_PTZ_FOCUS].get_checked() != 0);
    if (command < 0)
        return;
    // Only the toggle is cleared, with no swing stop sent; the movement command follows at once. A
    // later stop_swing then finds nothing to stop.
    if (!company(65))
        if (hover_button* swing = buttons_.find(IDC_PTZ_SWING))
            swing->set_checked(0);
    ptz(command, static_cast<ULONG>(speed_), 0);
}

// Takes only clicks from the panel's own buttons. Movement buttons did their work on the press, so
// they fall through to the default case and merely count as handled.
BOOL ptz_panel::OnCommand(WPARAM wp, LPARAM lp) {
    const int id = LOWORD(wp);
    if (HIWORD(wp) != BN_CLICKED || !buttons_.find(id))
        return panel::OnCommand(wp, lp);
    switch (id) {
        case IDC_PTZ_FOCUS:
        case IDC_PTZ_ZOOM:
            lens_.select(&buttons_[id], false);
            break;
        case IDC_PTZ_HIDE:
            hide_panel();
            break;
        case IDC_PTZ_SWING: {
            read_lists();
            if (company(65))
                break;
            // By the time of the click the toggle has flipped, so checked now means run, the
            // reverse of the test in on_button.
            hover_button& swing = buttons_[IDC_PTZ_SWING];
            if (company(46)) {
                // With code 46 the button is released again straight away, so it does not stay
                // down as a sign of a running swing.
                if (swing.get_checked()) {
                    swing.set_checked(0);
                    ptz(ptz_swing_run, static_cast<ULONG>(swing_from_index_), 0);
                }
            } else if (swing.get_checked()) {
                ptz(ptz_swing_run, static_cast<ULONG>(swing_from_index_),
                    static_cast<ULONG>(swing_to_index_));
            } else {
                ptz(ptz_swing_stop, 0, 0);
            }
            break;
        }
        case IDC_PTZ_PRESET_RUN:
        case IDC_PTZ_PRESET_SET:
            if (!company(65) && stop_swing())
                Sleep(200); // the camera finishes the swing's stop before it takes the preset
            read_lists();
            ptz(id == IDC_PTZ_PRESET_RUN ? ptz_preset_run : ptz_preset_set, static_cast<ULONG>(preset_index_),
                0);
            break;
        case IDC_PTZ_AUTO_PEN:
        case IDC_PTZ_SEQUENCE:
            if (company(65)) {
                // On the press on_button sent this same command with the speed; the click sends it
                // with the index of the chosen preset.
                read_lists();
                ptz(id == IDC_PTZ_AUTO_PEN ? ptz_auto_pen : ptz_sequence, static_cast<ULONG>(preset_index_),
                    0);
            }
            break;
        default:
            break;
    }
    return TRUE;
}

// The speed figure is drawn as part of the background, so it changes only when its area is erased.
BOOL ptz_panel::erase(HDC dc) {
    background().blit_to(dc);
    if (figure_rect_.right > figure_rect_.left) {
        const std::u16string figure = lang::format_text(u"%d", {speed_ + 1});
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, figure_colour_);
        RECT r = figure_rect_;
        DrawText(dc, figure.c_str(), static_cast<int>(figure.size()), &r,
                 DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    // TRUE tells Windows that the background is done, so it does not fill it again.
    return TRUE;
}

LRESULT ptz_panel::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case pm_skin_set:
            layout();
            return 0;
        case pm_button:
            on_button(wp);
            return 0;
        case WM_HSCROLL:
            // A window's own scroll bar sends a null lParam, which would equal the handle of a
            // trackbar not yet attached; the second test rules that out.
            if (reinterpret_cast<HWND>(lp) == trackbar_.m_hWnd && trackbar_.m_hWnd) {
                speed_ = std::clamp(trackbar_.GetPos(), 0, 9);
                // The TRUE asks for an erase, and without it the old figure would stay.
                InvalidateRect(&figure_rect_, TRUE);
                return 0;
            }
            break;
        case WM_ERASEBKGND:
            return erase(reinterpret_cast<HDC>(wp));
        // Code 46 is excepted, since the proxy places that panel at a fixed offset. The caption
        // message is posted, not sent, so the drag begins after this click has been handled.
        case WM_LBUTTONDOWN:
            // The body drags the panel like a caption.
            if (!company(46))
                PostMessage(WM_NCLBUTTONDOWN, HTCAPTION, lp);
            break;
        case WM_SHOWWINDOW:
            visible_ = wp != 0;
            if (visible_)
                SetFocus();
            break;
        default:
            break;
    }
    // Cases that end in break still get the base class's handling.
    return panel::WindowProc(msg, wp, lp);
}

} // namespace app
