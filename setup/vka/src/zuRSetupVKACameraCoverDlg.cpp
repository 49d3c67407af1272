/*
 * Edits the covert setting of each camera channel in a grid, and the on-screen display settings of
 * the main and spot outputs in ordinary dialog controls. LoadVal puts the record's bytes into the
 * controls and keeps what each control then shows, or clears a flag that user input sets again.
 * SaveVal compares the controls with those kept values and writes only what changed, apart from
 * the main time box on one firmware level. Slider, lists and grid must be set up before Load,
 * since LoadVal selects positions in them.
 */
#include "vka/zuRSetupVKACameraCoverDlg.h"

#include "setup/CzuRemoteSetupApp.h"
#include "ui/commctrl.h"

#include <string>

namespace {

using cover = zuRSetupVKACameraCoverDlg;

// This block has one entry per channel and is addressed through r.at, while the blocks below are
// used as single bytes at a fixed offset. The names are looked up in constant expressions, so no
// lookup is left for run time.
constexpr setup::layout_block covert = setup::block_named(vka::record_layout, "osd.covert");
constexpr std::size_t MAIN_TITLE = setup::block_named(vka::record_layout, "osd.main_title").offset;
constexpr std::size_t MAIN_STATUS = setup::block_named(vka::record_layout, "osd.main_status").offset;
constexpr std::size_t MAIN_TIME = setup::block_named(vka::record_layout, "osd.main_time").offset;
constexpr std::size_t BORDER_COLOR = setup::block_named(vka::record_layout, "osd.border_color").offset;
constexpr std::size_t MOTION_DISPLAY = setup::block_named(vka::record_layout, "osd.motion_display").offset;
constexpr std::size_t MOTION_AREA = setup::block_named(vka::record_layout, "osd.motion_area").offset;
constexpr std::size_t GUI_ALPHA = setup::block_named(vka::record_layout, "osd.gui_alpha").offset;
constexpr std::size_t SPOT_TITLE = setup::block_named(vka::record_layout, "osd.spot_title").offset;
constexpr std::size_t SPOT_STATUS = setup::block_named(vka::record_layout, "osd.spot_status").offset;
constexpr std::size_t SPOT_TIME = setup::block_named(vka::record_layout, "osd.spot_time").offset;
constexpr std::size_t SPOT_COLOR = setup::block_named(vka::record_layout, "osd.spot_color").offset;
constexpr int COLOR_TEXTS[] = {10070, 10071, 10080, 10081, 10082, 10083, 10084, 10085};
constexpr int ALPHA_MIN = 1;
constexpr int ALPHA_MAX = 100;
// On this level the main time byte is handled as a plain off or on, both when loading and when
// saving.
constexpr int FIRMWARE_TYPE_4 = 4;

// Starts from the template shared by the camera pages and appends this page's own controls, so the
// shared items keep their place at the front of the tab order.
ui::dialog_template cover_template() {
    ui::dialog_template t =
        CameraPageTemplate(IDD_VKA_CAMERA_COVER, cover::IDC_SUB_MENU_GROUP, cover::IDC_CONTENT, u"Covert/OSD", 391,
                           cover::IDC_GRID, {83, 22, 87, 168}, u"67=1;68=16;22=1;102=-1;10001=2");
    constexpr DWORD visible = WS_CHILD | WS_VISIBLE;
    constexpr DWORD label = visible | SS_LEFT;
    constexpr DWORD box = visible | WS_TABSTOP | BS_AUTOCHECKBOX;
    constexpr DWORD list = visible | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
    const std::vector<ui::dialog_item> items{
        {49, WC_BUTTON, visible | BS_GROUPBOX, 0, u"Main Display OSD", 182, 17, 275, 122},
        {59, WC_STATIC, label, 0, u"Title", 193, 33, 70, 12},
        {50, WC_STATIC, label, 0, u"Status", 193, 47, 70, 12},
        {cover::IDC_TIME_LABEL, WC_STATIC, label, 0, u"Time", 193, 61, 70, 12},
        {cover::IDC_MAIN_TITLE, WC_BUTTON, box, 0, u"", 267, 33, 16, 12},
        {cover::IDC_MAIN_STATUS, WC_BUTTON, box, 0, u"", 267, 47, 16, 12},
        {cover::IDC_MAIN_TIME, WC_BUTTON, box, 0, u"", 267, 61, 16, 12},
        {51, WC_STATIC, label, 0, u"Border Line", 193, 75, 70, 12},
        {cover::IDC_BORDER_COLOR, WC_COMBOBOX, list, 0, u"", 265, 75, 98, 88},
        {cover::IDC_ALPHA_LABEL, WC_STATIC, label, 0, u"Gui Alpha", 193, 91, 70, 12},
        {cover::IDC_GUI_ALPHA, TRACKBAR_CLASS, visible | WS_TABSTOP | TBS_HORZ | TBS_NOTICKS, 0, u"", 265, 91, 98, 12},
        {cover::IDC_GUI_ALPHA_VALUE, WC_STATIC, label, 0, u"100", 365, 93, 13, 8},
        {53, WC_STATIC, label, 0, u"Motion\nSensor\nDisplay", 193, 105, 70, 28},
        {cover::IDC_MOTION_DISPLAY, WC_BUTTON, box, 0, u"Enable", 265, 106, 39, 10},
        {cover::IDC_ACTIVE_AREA, WC_BUTTON, visible | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 0, u"Active Area",
         305, 108, 73, 10},
        {cover::IDC_INACTIVE_AREA, WC_BUTTON, visible | BS_AUTORADIOBUTTON, 0, u"Inactive Area", 305, 121, 73, 10},
        {54, WC_BUTTON, visible | BS_GROUPBOX, 0, u"Spot OSD", 182, 143, 275, 100},
        {55, WC_STATIC, label, 0, u"Title", 193, 157, 70, 12},
        {56, WC_STATIC, label, 0, u"Status", 193, 171, 70, 12},
        {57, WC_STATIC, label, 0, u"Time", 193, 185, 70, 12},
        {cover::IDC_SPOT_TITLE, WC_BUTTON, box, 0, u"", 267, 157, 16, 12},
        {cover::IDC_SPOT_STATUS, WC_BUTTON, box, 0, u"", 267, 171, 16, 12},
        {cover::IDC_SPOT_TIME, WC_BUTTON, box, 0, u"", 267, 185, 16, 12},
        {58, WC_STATIC, label, 0, u"OSD Color", 193, 200, 70, 12},
        {cover::IDC_SPOT_COLOR, WC_COMBOBOX, list, 0, u"", 265, 200, 98, 88},
    };
    t.items.insert(t.items.end(), items.begin(), items.end());
    return t;
}

const ui::dialog_template_registration cover_registration{cover_template()};

} // namespace

// Only input that needs an immediate reaction is routed here. The other check boxes and the two
// lists are simply read when SaveVal runs.
BEGIN_MESSAGE_MAP(zuRSetupVKACameraCoverDlg, vka_camera_page)
ON_NOTIFY(NM_CUSTOMDRAW, zuRSetupVKACameraCoverDlg::IDC_GUI_ALPHA, &zuRSetupVKACameraCoverDlg::OnSliderDraw)
ON_WM_HSCROLL()
ON_BN_CLICKED(zuRSetupVKACameraCoverDlg::IDC_MOTION_DISPLAY, &zuRSetupVKACameraCoverDlg::OnMotionDisplayCheck)
ON_BN_CLICKED(zuRSetupVKACameraCoverDlg::IDC_ACTIVE_AREA, &zuRSetupVKACameraCoverDlg::OnAreaClicked)
ON_BN_CLICKED(zuRSetupVKACameraCoverDlg::IDC_INACTIVE_AREA, &zuRSetupVKACameraCoverDlg::OnAreaClicked)
END_MESSAGE_MAP()

zuRSetupVKACameraCoverDlg::zuRSetupVKACameraCoverDlg() : vka_camera_page(IDD_VKA_CAMERA_COVER, IDC_GRID, 1) {}

BOOL zuRSetupVKACameraCoverDlg::OnInitDialog() {
    vka_camera_page::OnInitDialog();
    // The slider wrapper needs its window before SetRange below and before LoadVal sets a
    // position.
    m_slider.Attach(::GetDlgItem(m_hWnd, IDC_GUI_ALPHA));
    CzuRemoteSetupApp& app = theSetupApp();
    setSubMenuTexts(IDC_SUB_MENU_GROUP);
    // The level picks the text of the main time label: 10107 for level 0 and 20638 for any other.
    const int type = m_flags.f7Level;
    const struct {
        int id;
        int text;
    } texts[] = {{IDC_CONTENT, 20154},
                 {49, 20157},
                 {59, 10011},
                 {50, 10106},
                 {IDC_TIME_LABEL, type == 0 ? 10107 : 20638},
                 {51, 20158},
                 {IDC_ALPHA_LABEL, app.companyCode == 32 ? 10187 : 20159},
                 {53, 20160},
                 {IDC_MOTION_DISPLAY, 10062},
                 {IDC_ACTIVE_AREA, 20161},
                 {IDC_INACTIVE_AREA, 20162},
                 {54, 20163},
                 {55, 10011},
                 {56, 10106},
                 {57, 10107},
                 {58, 20164}};
    for (const auto& t : texts)
        SetDlgItemText(t.id, app.GetText(t.text));
    setHeader(1, app.GetText(10010));
    // A trackbar holds its position within its range. A stored 0 therefore puts the slider at 1,
    // yet the byte stays 0 until the slider is moved.
    m_slider.SetRange(ALPHA_MIN, ALPHA_MAX, FALSE);
    // Both lists get the same eight texts in table order, so the item position is the number
    // stored in the record. They must be filled before Load, because an empty list has nothing to
    // select.
    for (int id : {IDC_BORDER_COLOR, IDC_SPOT_COLOR})
        for (int text : COLOR_TEXTS)
            SendDlgItemMessage(id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(app.GetText(text).str().c_str()));
    Load();
    sizeGridForModel(true);
    // Setting a check box from code sends no click, so the handler is called once by hand to bring
    // the area buttons in line with the loaded box.
    OnMotionDisplayCheck();
    return TRUE;
}

// Gives 0 for the active area, 1 for the inactive area and -1 when neither button is checked,
// which SaveVal takes as nothing to store.
int zuRSetupVKACameraCoverDlg::radioValue() const {
    if (IsDlgButtonChecked(IDC_ACTIVE_AREA) == BST_CHECKED)
        return 0;
    if (IsDlgButtonChecked(IDC_INACTIVE_AREA) == BST_CHECKED)
        return 1;
    return -1;
}

// Sets each control from the record and then reads it back, so the kept value is what the control
// shows and not the raw byte. For example, a color byte of 9 selects nothing in a list of eight,
// the kept position is -1, and SaveVal leaves the 9 alone unless a color is chosen.
void zuRSetupVKACameraCoverDlg::LoadVal() {
    CWaitCursor wait;
    const setup::record_view r = record();
    for (int ch = 0; ch < channels(); ++ch) {
        const auto i = static_cast<std::size_t>(ch);
        m_grid.setCellValue(1, ch + 1, r.u8(r.at(covert, i)));
        m_shownCovert[i] = m_grid.cellValue(1, ch + 1);
    }
    // Each entry ties a check box to its byte; the last member is filled in by the loop below with
    // the state the box really took.
    m_shownBoxes = {{{IDC_MAIN_TITLE, MAIN_TITLE, 0},
                     {IDC_MAIN_STATUS, MAIN_STATUS, 0},
                     {IDC_MAIN_TIME, MAIN_TIME, 0},
                     {IDC_MOTION_DISPLAY, MOTION_DISPLAY, 0},
                     {IDC_SPOT_TITLE, SPOT_TITLE, 0},
                     {IDC_SPOT_STATUS, SPOT_STATUS, 0},
                     {IDC_SPOT_TIME, SPOT_TIME, 0}}};
    for (shown_box& b : m_shownBoxes) {
        UINT state = r.u8(b.offset);
        // Here any nonzero byte checks the box. In the other cases the byte itself is passed on as
        // the check state.
        if (b.id == IDC_MAIN_TIME && m_flags.f7Level == FIRMWARE_TYPE_4)
            state = state != 0 ? BST_CHECKED : BST_UNCHECKED;
        CheckDlgButton(b.id, state);
        b.state = IsDlgButtonChecked(b.id);
    }
    SendDlgItemMessage(IDC_BORDER_COLOR, CB_SETCURSEL, r.u8(BORDER_COLOR));
    m_shownBorder = static_cast<int>(SendDlgItemMessage(IDC_BORDER_COLOR, CB_GETCURSEL));
    const int alpha = r.u8(GUI_ALPHA);
    // The flag is cleared after the position is set, so that loading does not count as a move.
    m_slider.SetPos(alpha);
    SetDlgItemText(IDC_GUI_ALPHA_VALUE, decimal_text(alpha).c_str());
    m_sliderMoved = false;
    // The radio value is the byte with its low bit inverted: 1 selects Active Area, 0 Inactive.
    const int radio = r.u8(MOTION_AREA) ^ 1;
    // A byte of 1 gives 0 and checks the active area, a byte of 0 gives 1 and checks the inactive
    // one. A byte of 5 gives 4, so neither is checked and radioValue returns -1.
    CheckDlgButton(IDC_ACTIVE_AREA, radio == 0 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_INACTIVE_AREA, radio == 1 ? BST_CHECKED : BST_UNCHECKED);
    m_areaClicked = false;
    SendDlgItemMessage(IDC_SPOT_COLOR, CB_SETCURSEL, r.u8(SPOT_COLOR));
    m_shownSpotColor = static_cast<int>(SendDlgItemMessage(IDC_SPOT_COLOR, CB_GETCURSEL));
}

// Writes back by comparison with the values LoadVal kept, so LoadVal must have run first. Bytes
// that a control cannot show exactly survive a save in which that control was not touched.
void zuRSetupVKACameraCoverDlg::SaveVal() {
    setup::record_view r = record();
    for (int ch = 0; ch < channels(); ++ch) {
        const auto i = static_cast<std::size_t>(ch);
        const int value = m_grid.cellValue(1, ch + 1);
        if (value != m_shownCovert[i])
            r.set_u8(r.at(covert, i), static_cast<std::uint8_t>(value));
    }
    for (const shown_box& b : m_shownBoxes) {
        const UINT state = IsDlgButtonChecked(b.id);
        // This byte is written on every save and ends up as 0 or 1: a stored 7 shows as checked
        // and is saved as 1.
        if (b.id == IDC_MAIN_TIME && m_flags.f7Level == FIRMWARE_TYPE_4)
            r.set_u8(b.offset, state != BST_UNCHECKED ? 1 : 0);
        else if (state != b.state)
            r.set_u8(b.offset, static_cast<std::uint8_t>(state));
    }
    // Stores the position chosen in a list, unless nothing is selected or the selection is still
    // the one LoadVal left.
    const auto store_list = [&](int id, int shown, std::size_t offset) {
        const int chosen = static_cast<int>(SendDlgItemMessage(id, CB_GETCURSEL));
        if (chosen >= 0 && chosen != shown)
            r.set_u8(offset, static_cast<std::uint8_t>(chosen));
    };
    store_list(IDC_BORDER_COLOR, m_shownBorder, BORDER_COLOR);
    store_list(IDC_SPOT_COLOR, m_shownSpotColor, SPOT_COLOR);
    // The position lies between 1 and 100, so it fits the byte. Without the flag, a stored value
    // outside that range would be replaced by the position the slider was held to.
    if (m_sliderMoved)
        r.set_u8(GUI_ALPHA, static_cast<std::uint8_t>(m_slider.GetPos()));
    // Undoes the inversion made in LoadVal: the active area, 0, is stored as 1 and the inactive
    // area, 1, as 0. Without a click the byte keeps its other bits too.
    if (const int radio = radioValue(); m_areaClicked && radio >= 0)
        r.set_u8(MOTION_AREA, static_cast<std::uint8_t>(radio ^ 1));
}

// The slider asks for custom drawing whenever it repaints, so the number beside it follows the
// thumb during a drag. A result of 0 leaves the drawing itself to the control.
void zuRSetupVKACameraCoverDlg::OnSliderDraw(NMHDR*, LRESULT* result) {
    SetDlgItemText(IDC_GUI_ALPHA_VALUE, decimal_text(m_slider.GetPos()).c_str());
    *result = 0;
}

// Horizontal scroll messages of all child controls arrive here, so the window handle is compared
// to pick out the slider. Positions set during loading are not counted as edits.
void zuRSetupVKACameraCoverDlg::OnHScroll(UINT, UINT, CScrollBar* bar) {
    if (bar != nullptr && bar->m_hWnd == m_slider.m_hWnd && !loading()) {
        m_sliderMoved = true;
        mark_edited();
    }
}

// The choice of area matters only while motion display is on, so both buttons are grayed
// otherwise. Their checked state is kept and comes back with them.
void zuRSetupVKACameraCoverDlg::OnMotionDisplayCheck() {
    const BOOL enable = IsDlgButtonChecked(IDC_MOTION_DISPLAY) == BST_CHECKED;
    GetDlgItem(IDC_ACTIVE_AREA)->EnableWindow(enable);
    GetDlgItem(IDC_INACTIVE_AREA)->EnableWindow(enable);
}

// Records that the user picked an area, which SaveVal requires before it writes that byte.
void zuRSetupVKACameraCoverDlg::OnAreaClicked() {
    if (!loading())
        m_areaClicked = true;
}
