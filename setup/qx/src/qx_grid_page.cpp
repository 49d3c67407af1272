/*
 * Builds the dialog templates of the QX grid pages and moves values between the record and their
 * lists and grid cells. Loading writes a cell, reads it back and remembers the result; saving
 * compares the cell with that remembered state, so bytes behind untouched cells are not rewritten.
 * A cell therefore has to go through showValue or showText before changedValue or changedText can
 * tell an edit from a stored value. Grid events reach the derived pages through virtual handlers,
 * which OnInitDialog connects once the grid is attached.
 */
#include "qx/qx_grid_page.h"

#include "fenrix.h"
#include "setup/CzuRemoteSetupApp.h"
#include "setup/control_helpers.h"
#include "setup/value_tables.h"

#include <algorithm>
#include <climits>
#include <string>

namespace qx {

namespace {

constexpr DWORD visible = WS_CHILD | WS_VISIBLE;
constexpr DWORD sub_button = visible | WS_TABSTOP | BS_OWNERDRAW | BS_MULTILINE;
constexpr int DIGIT_COLUMNS = 3;

// Buttons are stacked in list order, 30 units apart and 26 high. Five of them start at 17, 47, 77,
// 107 and 137, so the last ends at 163, inside the sub menu box that ends at 170; a sixth would
// run past it.
ui::dialog_template page_template(UINT id, int groupId, const WCHAR* groupText,
                                  std::initializer_list<std::pair<int, const WCHAR*>> buttons) {
    ui::dialog_template t{id, WS_CHILD | DS_CONTROL, 0, 0, 0, 398, 274, u"", u"Microsoft Sans Serif", 8, {}};
    t.items.push_back({IDC_SUB_MENU_BOX, WC_BUTTON, visible | BS_GROUPBOX, 0, u"Sub Menu", 4, 4, 86, 166});
    short y = 17;
    for (auto [button, text] : buttons) {
        t.items.push_back({button, WC_BUTTON, sub_button, 0, text, 9, y, 76, 26});
        y = static_cast<short>(y + 30);
    }
    t.items.push_back({groupId, WC_BUTTON, visible | BS_GROUPBOX, 0, groupText, 96, 4, 298, 266});
    return t;
}

} // namespace

// The button ids here are the ones setCameraSubMenu hands to setSubMenu, so both lists have to
// change together. The event template and setEventSubMenu are tied in the same way.
ui::dialog_template CameraPageTemplate(UINT id, int groupId, const WCHAR* groupText) {
    return page_template(id, groupId, groupText,
                         {{6250, u"Camera Setup"},
                          {6251, u"Color Setup"},
                          {6252, u"PTZ Setup"},
                          {6253, u"Motion Sensor"},
                          {6254, u"IP Camera Setup"}});
}

ui::dialog_template EventPageTemplate(UINT id, int groupId, const WCHAR* groupText) {
    return page_template(id, groupId, groupText,
                         {{6261, u"HDD Event"},
                          {6262, u"Alarm Input"},
                          {6263, u"Alarm Output"},
                          {6264, u"Buzzer Out"},
                          {6265, u"E-Mail Notification"}});
}

void AddLabelledCombo(ui::dialog_template& t, int labelId, const WCHAR* label, int comboId, short y,
                      short listHeight) {
    constexpr DWORD list = visible | WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL;
    // The label sits 2 units below the top of its list so that the two texts line up.
    t.items.push_back({labelId, WC_STATIC, visible, 0, label, 108, static_cast<short>(y + 2), 96, 10});
    t.items.push_back({comboId, WC_COMBOBOX, list, 0, u"", 208, y, 110, listHeight});
}

ui::dialog_item DigitGridItem(int id, short y, short cy) {
    return GridItem(id, 108, y, 278, cy,
                    u"67=3;68=16;22=1;102=-1;10001=1;22=2;102=-1;10001=1;22=3;102=-1;10001=1");
}

// The settings string travels in the template's text field, the place where other controls carry
// their caption.
ui::dialog_item GridItem(int id, short x, short y, short cx, short cy, const WCHAR* settings) {
    return {id, GRID_CLASS, visible | WS_TABSTOP, 0, settings, x, y, cx, cy};
}

// Widening char by char is enough because digits and a minus sign are plain ASCII.
std::u16string decimal(int value) {
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

// The order of the items matters more than their text, since loadCombo and saveCombo work with
// list positions. Inserting or moving an item changes which stored value a position stands for.
void FillEventList(CWnd* page, int id, event_list list) {
    CzuRemoteSetupApp& app = theSetupApp();
    const auto pair = [&](int first, int second) {
        FillComboFromStrings(page, id, {app.GetText(first), app.GetText(second)});
    };
    // With firstOwn, an item without a number takes position 0 and shifts the rest: in the
    // duration list 5 is at position 1 and 300 at position 10. Without it the first number is at
    // position 0.
    const auto append = [&](int text, std::initializer_list<int> values, bool firstOwn) {
        if (firstOwn)
            page->SendDlgItemMessage(id, CB_ADDSTRING, 0,
                                     reinterpret_cast<LPARAM>(app.GetText(20062).GetString()));
        for (int v : values)
            page->SendDlgItemMessage(id, CB_ADDSTRING, 0,
                                     reinterpret_cast<LPARAM>(app.FormatText(text, v).GetString()));
    };
    switch (list) {
        case event_list::off_on:
            pair(10040, 10041);
            break;
        case event_list::operation:
            pair(10195, 10196);
            break;
        case event_list::mode:
            pair(10039, 10038);
            break;
        case event_list::type:
            pair(10042, 10043);
            break;
        case event_list::duration:
            append(10201, {5, 10, 15, 20, 30, 40, 60, 120, 180, 300}, true);
            break;
        case event_list::frequency:
            append(10199, {0, 1, 5, 10, 15, 30, 60}, false);
            break;
        case event_list::check_interval:
            append(10200, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, false);
            break;
    }
}

} // namespace qx

// A negative kind means the record holds the list position itself; otherwise kind picks the
// conversion from stored value to position. saveCombo needs the same kind to reverse it.
void qx_grid_page::loadCombo(int id, std::size_t offset, int kind) {
    const std::int32_t stored = m_record.s32(offset);
    SelectStoredIndex(this, id, kind < 0 ? stored : ValueToComboIndexQX(kind, stored));
}

void qx_grid_page::saveCombo(int id, std::size_t offset, int kind) {
    if (kind < 0)
        StoreComboSelection32(this, id, m_record, offset);
    else
        StoreComboSelection32(this, id, m_record, offset, ComboIndexToValueQX, kind);
}

void qx_grid_page::loadCombos(std::span<const combo_field> fields) {
    for (const combo_field& f : fields)
        loadCombo(f.control, f.offset, f.kind);
}

void qx_grid_page::saveCombos(std::span<const combo_field> fields) {
    for (const combo_field& f : fields)
        saveCombo(f.control, f.offset, f.kind);
}

void qx_grid_page::setDigitHeaders() {
    CzuRemoteSetupApp& app = theSetupApp();
    setHeader(1, app.GetText(10095));
    setHeader(2, app.GetText(20180));
    setHeader(3, app.GetText(10102));
}

qx_grid_page::~qx_grid_page() {
    m_grid.Detach();
}

// The clamp keeps channel loops inside the record's per-channel arrays whatever the model yields;
// a negative count becomes 0 and the loops do nothing.
int qx_grid_page::channels() const {
    return std::clamp(dvrToChannel(m_model), 0, qx::CHANNELS);
}

BOOL qx_grid_page::OnInitDialog() {
    qx_system_page::OnInitDialog();
    if (HWND grid = ::GetDlgItem(m_hWnd, m_gridId))
        m_grid.Attach(grid);
    // The handlers are pointers to virtual methods, so the call lands in the derived page's
    // override. An event whose arguments give no cell is dropped.
    const auto route = [this](DISPID event, void (qx_grid_page::*handler)(int, int)) {
        m_sinks.add(m_gridId, event, [this, handler](const std::vector<VARIANT>& args) {
            int col = 0, row = 0;
            if (cellOf(args, col, row))
                (this->*handler)(col, row);
        });
    };
    route(grid::event_change, &qx_grid_page::OnGridEdited);
    route(grid::event_button_clicked, &qx_grid_page::OnGridButton);
    route(grid::event_double_click, &qx_grid_page::OnGridDoubleClick);
    m_sinks.add(m_gridId, grid::event_cell_change, [this](const std::vector<VARIANT>&) { grid_changed(); });
    // Comes after the sinks are added, so that they are in place when listening starts.
    listenToGrids();
    return TRUE;
}

// Four captions are replaced while five buttons go to setSubMenu, so one keeps its template text.
// Hiding the IP camera button leaves it in that list.
void qx_grid_page::setCameraSubMenu(bool hideIpCamera) {
    CzuRemoteSetupApp& app = theSetupApp();
    SetDlgItemText(qx::IDC_SUB_MENU_BOX, app.GetText(20152));
    const int texts[] = {20202, 20531, 20538, 20160};
    for (std::size_t i = 0; i < std::size(texts); ++i)
        SetDlgItemText(qx::IDC_CAMERA_SUB_BUTTONS[i], app.GetText(texts[i]));
    setSubMenu(WM_SETUP_SHOW_CAMERA_PAGE, {6250, 6251, 6252, 6253, 6254});
    if (hideIpCamera)
        ::ShowWindow(::GetDlgItem(m_hWnd, qx::IDC_IP_CAMERA_BUTTON), SW_HIDE);
}

void qx_grid_page::setEventSubMenu() {
    CzuRemoteSetupApp& app = theSetupApp();
    SetDlgItemText(qx::IDC_SUB_MENU_BOX, app.GetText(20152));
    const int texts[] = {20000, 20002, 20027, 20028, 20029};
    for (std::size_t i = 0; i < std::size(texts); ++i)
        SetDlgItemText(qx::IDC_EVENT_SUB_BUTTONS[i], app.GetText(texts[i]));
    setSubMenu(WM_SETUP_SHOW_EVENT_PAGE, {6261, 6262, 6263, 6264, 6265});
}

// Row 0 holds the headers, which is why channel c, counted from 0, is shown in row c + 1.
void qx_grid_page::setHeader(int col, const CString& text) {
    m_grid.setCol(col);
    m_grid.setRow(0);
    m_grid.setText(text.str());
}

// The calls act on the grid's current cell and current list entry, so column and row are set
// first, and each index before its string. An item's position is the number showValue later
// selects it by.
void qx_grid_page::fillCellList(int col, int row, const std::vector<std::u16string>& items) {
    m_grid.setCol(col);
    m_grid.setRow(row);
    for (std::size_t i = 0; i < items.size(); ++i) {
        m_grid.setComboIndex(static_cast<short>(i));
        m_grid.setComboString(items[i]);
    }
}

void qx_grid_page::showValue(int col, int row, int value) {
    // A list refuses an index beyond it: the cell then shows nothing, also after an earlier load.
    if (!m_grid.setCellValue(col, row, value))
        m_grid.setCellValue(col, row, -1);
    // Remembers what the cell really holds, not what was asked for. If a list of 0 to 100 refuses
    // a stored 150 and reads back -1, then -1 is the remembered state, and a save leaves the 150
    // in the record.
    int shown = INT_MIN;
    m_grid.getCellValue(col, row, &shown);
    m_shownValues.take({col, row}, shown);
}

// Leaves value untouched when it returns false. INT_MIN marks a cell that gave no number; other
// negative numbers count as no selection unless anyValue is set.
bool qx_grid_page::changedValue(int col, int row, int& value, bool anyValue) {
    int now = INT_MIN;
    if (!m_grid.getCellValue(col, row, &now) || now == INT_MIN || (!anyValue && now < 0))
        return false;
    if (!m_shownValues.changed({col, row}, now))
        return false;
    value = now;
    return true;
}

void qx_grid_page::showText(int col, int row, const CString& text) {
    m_grid.setCol(col);
    m_grid.setRow(row);
    m_grid.setText(text.str());
    // Reads the text back so that changedText later compares two strings in the grid's own form;
    // any adjustment by the grid would otherwise look like an edit.
    m_shownTexts.take({col, row}, m_grid.getText());
}

bool qx_grid_page::changedText(int col, int row, CString& text) {
    m_grid.setCol(col);
    m_grid.setRow(row);
    const std::u16string now = m_grid.getText();
    if (!m_shownTexts.changed({col, row}, now))
        return false;
    text = CString(now);
    return true;
}

void qx_grid_page::showDigits(std::size_t offset) {
    for (int c = 0; c < channels(); ++c)
        for (int j = 1; j <= qx::DIGIT_COLUMNS; ++j) {
            // Each column has its own block of 16 bytes, one per channel, even when fewer channels
            // are shown: column 2 of channel index 3 is at offset + 19 and appears in row 4. The
            // byte is an ASCII digit, so '5' (53) shows as 5; read as signed, 0xFF gives -49
            // instead of 207.
            const auto byte = static_cast<std::int8_t>(m_record.u8(offset + 16 * (j - 1) + c));
            showValue(j, c + 1, byte - '0');
        }
}

void qx_grid_page::saveDigits(std::size_t offset) {
    for (int c = 0; c < channels(); ++c)
        for (int j = 1; j <= qx::DIGIT_COLUMNS; ++j) {
            int value = 0;
            // Reverses showDigits: a cell changed to 7 stores '7' (55) at the same position.
            // anyValue is set because bytes below '0' give negative numbers here, which are not a
            // missing selection.
            if (changedValue(j, c + 1, value, true))
                m_record.set_u8(offset + 16 * (j - 1) + c, static_cast<std::uint8_t>('0' + value));
        }
}
