/*
 * Shows the event settings of a record in grids, one page each for sensors, video loss, motion and
 * storage, and writes changed cells back. The shared base builds each template with the same
 * six-button sub-menu and captions it; each page adds its headings and combo items, then calls
 * Load. LoadVal puts record values into cells through showCell, which remembers what was shown,
 * and SaveVal asks changedCell, so a cell the user left alone does not touch its record bytes.
 * Channel n sits in row n + 1, as row 0 holds the headings.
 */
#include "vka/vka_event_pages.h"

#include "setup/CzuRemoteSetupApp.h"
#include "setup/control_helpers.h"
#include "setup/motion_area_editor.h"
#include "vka/vka_camera_page.h"
#include "vka/vka_frame_messages.h"

namespace {

// The record layout is searched by name at compile time; for the per-channel blocks r.at(block, i)
// then gives the offset of channel i.
constexpr setup::layout_block sensor_active = setup::block_named(vka::record_layout, "sensor_events.active");
constexpr setup::layout_block sensor_operation = setup::block_named(vka::record_layout, "sensor_events.operation");
constexpr setup::layout_block sensor_desc = setup::block_named(vka::record_layout, "sensor_events.desc");
constexpr setup::layout_block vloss = setup::block_named(vka::record_layout, "vloss_events");
constexpr setup::layout_block motion_active = setup::block_named(vka::record_layout, "motion_events.active");
constexpr setup::layout_block motion_sensitivity =
    setup::block_named(vka::record_layout, "motion_events.sensitivity");
constexpr setup::layout_block motion_areas = setup::block_named(vka::record_layout, "motion_areas");
constexpr setup::layout_block filesystem = setup::block_named(vka::record_layout, "storage_events.filesystem");
constexpr setup::layout_block smart = setup::block_named(vka::record_layout, "storage_events.smart");
constexpr setup::layout_block smart_period = setup::block_named(vka::record_layout, "storage_events.smart_period");

// Runs in step with SUB_MENU and with the labels in EventPageTemplate: entry i captions button i
// in each, so a reordering has to cover the three.
constexpr int SUB_MENU_TEXTS[] = {20165, 20166, 20167, 20168, 20077, 20169};
constexpr int DESCRIPTION_MODE = 3;
constexpr int ROWS_8 = 8;
constexpr int CHANNELS_8 = 8;

constexpr DWORD visible = WS_CHILD | WS_VISIBLE;
constexpr DWORD sub_button = visible | WS_TABSTOP | BS_OWNERDRAW | BS_MULTILINE;
constexpr DWORD grid_style = visible | WS_TABSTOP;

using sensor = zuRSetupVKAEventSensorDlg;
using vloss_page = zuRSetupVKAEventVlossDlg;
using motion = zuRSetupVKAEventMotionDlg;
using storage = zuRSetupVKAEventStorageDlg;

const ui::dialog_template_registration sensor_template{EventPageTemplate(
    IDD_VKA_EVENT_SENSOR, 1243,
    {{35, WC_BUTTON, visible | BS_GROUPBOX, 0, u"Sensor", 66, 7, 393, 260},
     {sensor::IDC_GRID, VKA_GRID_CLASS, grid_style, 0, u"67=3;68=16;22=1;102=-1;10001=2;22=2;102=-1;10001=4", 85,
      25, 349, 168}})};

const ui::dialog_template_registration vloss_template{EventPageTemplate(
    IDD_VKA_EVENT_VLOSS, 1243,
    {{46, WC_BUTTON, visible | BS_GROUPBOX, 0, u"Video Loss", 66, 7, 393, 260},
     {vloss_page::IDC_GRID, VKA_GRID_CLASS, grid_style, 0, u"67=1;68=16;22=1;102=-1;10001=2", 83, 23, 94, 168}})};

const ui::dialog_template_registration motion_template{EventPageTemplate(
    IDD_VKA_EVENT_MOTION, 1243,
    {{33, WC_BUTTON, visible | BS_GROUPBOX, 0, u"Motion", 66, 7, 393, 260},
     {motion::IDC_GRID, VKA_GRID_CLASS, grid_style, 0,
      u"67=4;68=16;22=1;102=-1;10001=2;22=2;102=-1;10001=4;22=3;102=-1;10001=3", 83, 23, 224, 168}})};

// Storage uses 36 for the sub-menu group where the other three pages use 1243; the constructor
// must pass the same number, or the group keeps its English caption.
const ui::dialog_template_registration storage_template{EventPageTemplate(
    IDD_VKA_EVENT_STORAGE, 36,
    {{37, WC_BUTTON, visible | BS_GROUPBOX, 0, u"Storage", 66, 7, 393, 260},
     {38, WC_STATIC, visible, 0, u"File System", 89, 50, 200, 10},
     {storage::IDC_FILESYSTEM, VKA_GRID_CLASS, grid_style, 0, u"67=1;68=1;22=1;102=-1;10001=2", 89, 62, 230, 26},
     {39, WC_STATIC, visible, 0, u"S.M.A.R.T.", 90, 130, 200, 10},
     {storage::IDC_SMART, VKA_GRID_CLASS, grid_style, 0, u"67=2;68=1;22=1;102=-1;10001=2;22=2;102=-1;10001=4", 90,
      142, 232, 26}})};

} // namespace

// Puts the common frame ahead of a page's own controls: the sub-menu group, then its buttons, then
// the controls moved in from the by-value argument. The order of the items is also the tab order
// of the dialog.
ui::dialog_template EventPageTemplate(UINT id, int subMenuGroupId, std::vector<ui::dialog_item> controls) {
    static constexpr const WCHAR* labels[] = {u"Sensor", u"Video Loss", u"Motion", u"Storage", u"User Defined",
                                               u"Action"};
    ui::dialog_template t{id, WS_CHILD | DS_CONTROL, 0, 0, 0, 466, 274, u"", u"Microsoft Sans Serif", 8, {}};
    t.items.push_back({subMenuGroupId, WC_BUTTON, visible | BS_GROUPBOX, 0, u"Sub Menu", 3, 7, 58, 260});
    for (std::size_t i = 0; i < vka_event_page::SUB_MENU.size(); ++i)
        t.items.push_back({vka_event_page::SUB_MENU[i], WC_BUTTON, sub_button, 0, labels[i], 7,
                           static_cast<short>(20 + 33 * i), 51, 28});
    for (ui::dialog_item& item : controls)
        t.items.push_back(std::move(item));
    return t;
}

// ---- the section's base ---------------------------------------------------------------------------

vka_event_page::vka_event_page(UINT templateId, int subMenuGroupId)
    : vka_grid_page(templateId), m_subMenuGroupId(subMenuGroupId) {
    // A click on button i reaches vka_grid_page::OnCommand, which sends this message to the frame
    // with i + 1.
    setSubMenu({SUB_MENU.begin(), SUB_MENU.end()}, WM_SETUP_SHOW_EVENT_PAGE);
}

BOOL vka_event_page::OnInitDialog() {
    // The base subclasses the buttons and attaches the grids, so a derived page sets its cells
    // only after this call.
    vka_grid_page::OnInitDialog();
    CzuRemoteSetupApp& app = theSetupApp();
    SetDlgItemText(m_subMenuGroupId, app.GetText(20152));
    for (std::size_t i = 0; i < SUB_MENU.size(); ++i)
        SetDlgItemText(SUB_MENU[i], app.GetText(SUB_MENU_TEXTS[i]));
    return TRUE;
}

// Cuts a grid to eight rows on an eight-channel model and leaves it as the template made it on
// others. The pages call it after their headings and combo items and before Load, so the size is
// settled by the time values arrive.
void vka_event_page::sizeGridForModel(int gridId, int cols) {
    if (channels() != CHANNELS_8)
        return;
    zuSpread& g = grid(gridId);
    g.setMaxCols(cols);
    g.setMaxRows(ROWS_8);
    g.setRedraw(1);
    g.refreshGrid();
}

void vka_event_page::setHeader(int gridId, int col, int text) {
    setCellText(grid(gridId), col, 0, theSetupApp().GetText(text).str());
}

void vka_event_page::loadCheckCell(int gridId, int col, int row, std::size_t offset) {
    showCell(gridId, col, row, record().u8(offset));
}

// Writes the byte only when the cell differs from what loadCheckCell showed. changedCell answers
// -1 for an unchanged cell, so a stored byte that the check cell shows as some other value
// survives a save.
void vka_event_page::saveCheckCell(int gridId, int col, int row, std::size_t offset) {
    if (const int value = changedCell(gridId, col, row); value >= 0)
        record().set_u8(offset, static_cast<std::uint8_t>(value));
}

// ---- sensor ----------------------------------------------------------------------------------------

zuRSetupVKAEventSensorDlg::zuRSetupVKAEventSensorDlg() : vka_event_page(IDD_VKA_EVENT_SENSOR, 1243) {
    addGrid(IDC_GRID);
}

BOOL zuRSetupVKAEventSensorDlg::OnInitDialog() {
    vka_event_page::OnInitDialog();
    SetDlgItemText(35, theSetupApp().GetText(10051));
    setHeader(IDC_GRID, COL_ACTIVE, 10188);
    setHeader(IDC_GRID, COL_OPERATION, 20512);
    setHeader(IDC_GRID, COL_DESCRIPTION, 20155);
    zuSpread& g = grid(IDC_GRID);
    // Combo texts belong to single cells, so setCol and setRow have to select the cell before
    // setComboString adds to it. The loop runs over the full channel count because the grid is cut
    // down later.
    for (int ch = 0; ch < static_cast<int>(vka::CHANNELS); ++ch) {
        g.setCol(COL_OPERATION);
        g.setRow(ch + 1);
        // Each text goes ahead of the one before: item 0 10043, item 1 10042.
        g.setComboString(theSetupApp().GetText(10042).str());
        g.setComboString(theSetupApp().GetText(10043).str());
    }
    sizeGridForModel(IDC_GRID, 3);
    Load();
    g.setRedraw(1);
    return TRUE;
}

void zuRSetupVKAEventSensorDlg::LoadVal() {
    CWaitCursor wait;
    const setup::record_view r = record();
    zuSpread& g = grid(IDC_GRID);
    // One text per channel, as SaveVal compares the cells against these. Reassigning also drops
    // texts left from an earlier load.
    m_descriptions.assign(static_cast<std::size_t>(channels()), {});
    for (int ch = 0; ch < channels(); ++ch) {
        const auto i = static_cast<std::size_t>(ch);
        loadCheckCell(IDC_GRID, COL_ACTIVE, ch + 1, r.at(sensor_active, i));
        // Stored 1 shows item 0, 0 item 1; any other value no item.
        const int op = r.u8(r.at(sensor_operation, i));
        showCell(IDC_GRID, COL_OPERATION, ch + 1, op <= 1 ? op ^ 1 : -1);
        m_descriptions[i] = r.text(r.at(sensor_desc, i), sensor_desc.size).str();
        setCellText(g, COL_DESCRIPTION, ch + 1, m_descriptions[i]);
    }
}

// Writes only what changed. The loop also stops at the end of m_descriptions, so a save before the
// first load writes nothing. The operation item is turned back with the same exclusive-or as in
// LoadVal: item 0 stores 1, item 1 stores 0, and the -1 of an unchanged cell stores nothing.
void zuRSetupVKAEventSensorDlg::SaveVal() {
    setup::record_view r = record();
    zuSpread& g = grid(IDC_GRID);
    for (int ch = 0; ch < channels() && static_cast<std::size_t>(ch) < m_descriptions.size(); ++ch) {
        const auto i = static_cast<std::size_t>(ch);
        saveCheckCell(IDC_GRID, COL_ACTIVE, ch + 1, r.at(sensor_active, i));
        if (const int item = changedCell(IDC_GRID, COL_OPERATION, ch + 1); item == 0 || item == 1)
            r.set_u8(r.at(sensor_operation, i), static_cast<std::uint8_t>(item ^ 1));
        // A description may fill its whole field.
        if (const std::u16string text = cellText(g, COL_DESCRIPTION, ch + 1); text != m_descriptions[i])
            r.set_text_filling(r.at(sensor_desc, i), sensor_desc.size, CString(text));
    }
}

// Checks a typed description once the cell is edited. Text that IsValidNameText turns down is
// cleared as a whole, not trimmed; an empty cell passes without the check. setText needs no cell
// address here because cellText has just made this cell the current one.
void zuRSetupVKAEventSensorDlg::OnGridEdited(int, LONG col, LONG row) {
    // Only the description cells hold typed text.
    if (col != COL_DESCRIPTION || row < 1)
        return;
    zuSpread& g = grid(IDC_GRID);
    const std::u16string text = cellText(g, col, row);
    if (!text.empty() && !IsValidNameText(text, DESCRIPTION_MODE))
        g.setText(u"");
    mark_edited();
}

// ---- video loss ------------------------------------------------------------------------------------

zuRSetupVKAEventVlossDlg::zuRSetupVKAEventVlossDlg() : vka_event_page(IDD_VKA_EVENT_VLOSS, 1243) {
    addGrid(IDC_GRID);
}

BOOL zuRSetupVKAEventVlossDlg::OnInitDialog() {
    vka_event_page::OnInitDialog();
    SetDlgItemText(46, theSetupApp().GetText(20180));
    setHeader(IDC_GRID, 1, 10188);
    sizeGridForModel(IDC_GRID, 1);
    Load();
    return TRUE;
}

void zuRSetupVKAEventVlossDlg::LoadVal() {
    CWaitCursor wait;
    for (int ch = 0; ch < channels(); ++ch)
        loadCheckCell(IDC_GRID, 1, ch + 1, record().at(vloss, static_cast<std::size_t>(ch)));
}

void zuRSetupVKAEventVlossDlg::SaveVal() {
    for (int ch = 0; ch < channels(); ++ch)
        saveCheckCell(IDC_GRID, 1, ch + 1, record().at(vloss, static_cast<std::size_t>(ch)));
}

// ---- motion ----------------------------------------------------------------------------------------

zuRSetupVKAEventMotionDlg::zuRSetupVKAEventMotionDlg() : vka_event_page(IDD_VKA_EVENT_MOTION, 1243) {
    addGrid(IDC_GRID);
}

BOOL zuRSetupVKAEventMotionDlg::OnInitDialog() {
    vka_event_page::OnInitDialog();
    CzuRemoteSetupApp& app = theSetupApp();
    SetDlgItemText(33, app.GetText(20444));
    setHeader(IDC_GRID, COL_ACTIVE, 10188);
    setHeader(IDC_GRID, COL_SENSITIVITY, 10018);
    setHeader(IDC_GRID, COL_AREA, 10019);
    setCellText(grid(IDC_GRID), 4, 0, u" ");
    zuSpread& g = grid(IDC_GRID);
    for (int ch = 0; ch < static_cast<int>(vka::CHANNELS); ++ch) {
        g.setCol(COL_SENSITIVITY);
        g.setRow(ch + 1);
        // Counting down leaves the list in rising order, since each new text goes in ahead of the
        // earlier ones: 1 is item 0, which the minus one in LoadVal and the plus one in SaveVal
        // rely on.
        for (int v = SENSITIVITIES; v >= 1; --v)
            g.setComboString(decimal_text(v));
        g.setCol(COL_AREA);
        g.SetButtonText(app.GetText(10019).str());
    }
    sizeGridForModel(IDC_GRID, 3);
    Load();
    return TRUE;
}

void zuRSetupVKAEventMotionDlg::LoadVal() {
    CWaitCursor wait;
    const setup::record_view r = record();
    for (int ch = 0; ch < channels(); ++ch) {
        const auto i = static_cast<std::size_t>(ch);
        loadCheckCell(IDC_GRID, COL_ACTIVE, ch + 1, r.at(motion_active, i));
        // A stored 0 shows no item.
        showCell(IDC_GRID, COL_SENSITIVITY, ch + 1, r.u8(r.at(motion_sensitivity, i)) - 1);
    }
}

void zuRSetupVKAEventMotionDlg::SaveVal() {
    setup::record_view r = record();
    for (int ch = 0; ch < channels(); ++ch) {
        const auto i = static_cast<std::size_t>(ch);
        saveCheckCell(IDC_GRID, COL_ACTIVE, ch + 1, r.at(motion_active, i));
        // Item 0 stores 1 and item 4 stores 5. A channel whose sensitivity was 0 shows no item, so
        // changedCell gives -1 and the 0 stays until the user picks one.
        if (const int item = changedCell(IDC_GRID, COL_SENSITIVITY, ch + 1); item >= 0)
            r.set_u8(r.at(motion_sensitivity, i), static_cast<std::uint8_t>(item + 1));
    }
}

void zuRSetupVKAEventMotionDlg::OnGridButton(int, LONG col, LONG row, LONG) {
    if (col == COL_AREA)
        ButtonClickedSpread1(col, row);
}

// Opens the area editor for one channel and, on OK, writes the area straight into the record
// rather than waiting for SaveVal. Row 0 is the heading, and rows past channels() have no channel.
void zuRSetupVKAEventMotionDlg::ButtonClickedSpread1(LONG, LONG row) {
    if (row < 1 || row > channels())
        return;
    const auto i = static_cast<std::size_t>(row - 1);
    setup::record_view r = record();
    // The span points into the record itself. Its length is checked because the editor gets a bare
    // pointer and cannot tell a short area from a full one.
    const std::span<std::uint8_t> area = r.bytes(r.at(motion_areas, i), motion_areas.size);
    if (area.size() != motion_areas.size)
        return;
    // Declared before the editor so that the pixels, passed as a pointer, live until the dialog
    // object is gone.
    const motion_picture picture = CaptureMotionPicture(m_source, static_cast<int>(row - 1));
    zuRSetupMotionArea2Dlg editor;
    editor.setPicture(picture.header(), picture.pixels.data());
    editor.setAuxFlag(0);
    editor.setArea(area.data());
    // m_editor points at a local object, so it is set just around the modal loop and cleared
    // before the editor goes out of scope.
    m_editor = &editor;
    // The area changes at once, whatever the frame's end.
    if (editor.DoModal() == IDOK)
        editor.getArea(area.data());
    m_editor = nullptr;
}

// ---- storage ---------------------------------------------------------------------------------------

zuRSetupVKAEventStorageDlg::zuRSetupVKAEventStorageDlg() : vka_event_page(IDD_VKA_EVENT_STORAGE, 36) {
    addGrid(IDC_FILESYSTEM);
    addGrid(IDC_SMART);
}

BOOL zuRSetupVKAEventStorageDlg::OnInitDialog() {
    vka_event_page::OnInitDialog();
    CzuRemoteSetupApp& app = theSetupApp();
    SetDlgItemText(37, app.GetText(10189));
    SetDlgItemText(38, app.GetText(20513));
    SetDlgItemText(39, app.GetText(20171));
    setHeader(IDC_FILESYSTEM, 1, 10188);
    setCellText(grid(IDC_FILESYSTEM), 0, 1, app.GetText(20173).str());
    setHeader(IDC_SMART, 1, 20172);
    setHeader(IDC_SMART, 2, 20527);
    zuSpread& g = grid(IDC_SMART);
    setCellText(g, 0, 1, app.GetText(20176).str());
    g.setCol(2);
    g.setRow(1);
    // Items are added from the highest count down so that item 0 stands for 1 and item k for k +
    // 1.
    for (int k = PERIODS - 1; k >= 0; --k)
        g.setComboString(app.FormatText(10200, k + 1).str());
    Load();
    return TRUE;
}

void zuRSetupVKAEventStorageDlg::LoadVal() {
    CWaitCursor wait;
    // These blocks hold one value for the whole unit, so their offsets are used directly, without
    // a channel index.
    loadCheckCell(IDC_FILESYSTEM, 1, 1, filesystem.offset);
    loadCheckCell(IDC_SMART, 1, 1, smart.offset);
    // A stored 0 shows no item and stays.
    showCell(IDC_SMART, 2, 1, record().le16(smart_period.offset) - 1);
}

// The period is a 16-bit value one above its item: item 2 is stored as 3 and shown again as 3 - 1
// = 2. With no item selected changedCell returns -1 and both bytes stay.
void zuRSetupVKAEventStorageDlg::SaveVal() {
    saveCheckCell(IDC_FILESYSTEM, 1, 1, filesystem.offset);
    saveCheckCell(IDC_SMART, 1, 1, smart.offset);
    if (const int item = changedCell(IDC_SMART, 2, 1); item >= 0)
        record().set_le16(smart_period.offset, static_cast<std::uint16_t>(item + 1));
}
