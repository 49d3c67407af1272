/*
 * Edits a list of sequences in a grid: a row is one sequence with an active box, a name, a dwell
 * choice and its steps. LoadVal follows the record's chain of entries into rows, and SaveVal
 * writes the rows back as entries 0, 1, 2 and so on, linking them anew. A step cell holds an index
 * into one combo list that countTemplates builds, and baseOf converts between that index and a
 * type with its template, so the counts must match the list on screen. Add and Delete save at
 * once, while bCheckItem checks the rows before the page is left.
 */
#include "vka/vka_sequence_page.h"

#include "setup/CzuRemoteSetupApp.h"
#include "ui/commctrl.h"
#include "vka/vka_camera_page.h"

#include <algorithm>

namespace {

using page = vka_sequence_page;

constexpr int TEXT_NAME = 10035;
constexpr int TEXT_DWELL = 20185;
constexpr int TEXT_DWELL_ITEM = 10201;
constexpr int TEXT_ADD = 10055;
constexpr int TEXT_DELETE = 10033;
constexpr int TEXT_NO_STEP = 30089;
constexpr int TEXT_WARNING = 10058;
// The record stores the position in this table, not the seconds: a choice of 20 is saved as 3.
// Reordering or inserting values would change the meaning of stored records.
constexpr int DWELL_SECONDS[page::DWELL_ITEMS] = {5, 10, 15, 20, 30, 40, 60, 120, 180, 300};
constexpr std::size_t NAME_FIELD = 32;
// Serves both as item 0 of the step lists and as the text bCheckItem looks for, so both uses must
// share it.
constexpr const char16_t* NONE = u"None";

// The string is static, so the returned pointer stays valid after the call, and it is built on the
// first call alone. The loop appends one block per column from COL_DWELL on, with 80 for the dwell
// column and 130 for the step columns.
const WCHAR* table_settings() {
    static std::u16string s;
    if (s.empty()) {
        // Wide enough to read a step's template: the table scrolls sideways.
        s = u"67=19;68=0;22=1;102=-1;10001=2;10003=26;22=2;10003=110";
        for (int c = page::COL_DWELL; c <= page::COLUMNS; ++c)
            s += u";22=" + decimal_text(c) + u";102=-1;10001=4;10003=" +
                 (c == page::COL_DWELL ? u"80" : u"130");
    }
    return s.c_str();
}

// A step is stored as a type byte, counted from 1, followed by a template byte, counted from 0.
// Type 0 means there is no step.
std::uint8_t step_type(const setup::record_view& r, std::size_t steps, std::size_t k) {
    return r.u8(steps + vka::STEP_SIZE * k);
}
std::uint8_t step_template(const setup::record_view& r, std::size_t steps, std::size_t k) {
    return r.u8(steps + vka::STEP_SIZE * k + 1);
}

} // namespace

ui::dialog_template SequencePageTemplate(UINT id, int groupId, const WCHAR* groupText) {
    constexpr DWORD visible = WS_CHILD | WS_VISIBLE;
    static constexpr WCHAR grid_class[] = u"{71146838-020D-4D16-80FD-6ACE384B66DF}";
    ui::dialog_template t{id, WS_CHILD | DS_CONTROL, 0, 0, 0, 466, 274, u"", u"Microsoft Sans Serif",
                          8,  DisplaySubMenuItems()};
    t.items.push_back({groupId, WC_BUTTON, visible | BS_GROUPBOX, 0, groupText, 66, 7, 393, 260});
    t.items.push_back(
        {page::IDC_GRID, grid_class, visible | WS_TABSTOP, 0, table_settings(), 72, 20, 381, 218});
    t.items.push_back({page::IDC_ADD, WC_BUTTON, visible | WS_TABSTOP, 0, u"Add", 72, 245, 50, 15});
    t.items.push_back({page::IDC_DELETE, WC_BUTTON, visible | WS_TABSTOP, 0, u"Delete", 128, 245, 50, 15});
    return t;
}

BEGIN_MESSAGE_MAP(vka_sequence_page, vka_display_page)
ON_BN_CLICKED(vka_sequence_page::IDC_ADD, &vka_sequence_page::OnAdd)
ON_BN_CLICKED(vka_sequence_page::IDC_DELETE, &vka_sequence_page::OnDelete)
ON_WM_DESTROY()
END_MESSAGE_MAP()

vka_sequence_page::vka_sequence_page(UINT templateId, const vka::sequence_list& list, int types, int groupId,
                                     int groupText)
    : vka_display_page(templateId), m_list(list), m_types(types), m_groupId(groupId), m_groupText(groupText) {
}

vka_sequence_page::~vka_sequence_page() {
    m_grid.Detach();
}

BOOL vka_sequence_page::OnInitDialog() {
    vka_display_page::OnInitDialog();
    // Add and Delete store at once; a Delete that removes nothing is no edit.
    not_an_edit({IDC_ADD, IDC_DELETE});
    // The template's English captions are replaced here with the application's own texts.
    CzuRemoteSetupApp& app = theSetupApp();
    SetDlgItemText(m_groupId, app.GetText(m_groupText));
    SetDlgItemText(IDC_ADD, app.GetText(TEXT_ADD));
    SetDlgItemText(IDC_DELETE, app.GetText(TEXT_DELETE));
    m_grid.Attach(::GetDlgItem(m_hWnd, IDC_GRID));
    const auto header = [this](int col, const std::u16string& text) {
        m_grid.setCol(col);
        m_grid.setRow(0);
        m_grid.setText(text);
    };
    header(COL_NAME, app.GetText(TEXT_NAME).str());
    header(COL_DWELL, app.GetText(TEXT_DWELL).str());
    for (int k = 0; k < static_cast<int>(vka::SEQUENCE_STEPS); ++k)
        header(COL_STEP1 + k, decimal_text(k + 1));
    if (narrow()) {
        m_grid.setMaxCols(COLUMNS_8);
        m_grid.refreshGrid();
        GetDlgItem(IDC_SPOT3)->ShowWindow(SW_HIDE);
        GetDlgItem(IDC_SPOT4)->ShowWindow(SW_HIDE);
    }
    GetDlgItem(IDC_SCREEN)->ShowWindow(screenButtonShown() ? SW_SHOW : SW_HIDE);
    m_sinks.add(IDC_GRID, grid::event_click, [this](const std::vector<VARIANT>& args) {
        if (args.size() >= 2 && args[0].vt == VT_I4 && args[1].vt == VT_I4)
            onClick(args[0].lVal, args[1].lVal);
    });
    m_sinks.add(IDC_GRID, grid::event_cell_change, [this](const std::vector<VARIANT>&) { grid_changed(); });
    com::set_event_sink_map(m_hWnd, &m_sinks);
    Load();
    return TRUE;
}

void vka_sequence_page::OnDestroy() {
    // The sink map goes before the default handling, so later grid events no longer reach handlers
    // that use this page.
    com::set_event_sink_map(m_hWnd, nullptr);
    Default();
}

// Adds up the template counts of the types before this one. With counts 3, 2 and 4, type 1 starts
// at 0, type 2 at 3 and type 3 at 5.
int vka_sequence_page::baseOf(int type) const {
    int base = 0;
    for (int t = 1; t < type && t <= m_types; ++t)
        base += m_counts[static_cast<std::size_t>(t - 1)];
    return base;
}

// Rebuilds the counts and the combo texts together, in type order, because baseOf relies on both
// having the same layout. With counts 2 and 1, the list is "None", two items of type 1, then one
// of type 2 at index 3.
void vka_sequence_page::countTemplates() {
    m_counts.fill(0);
    m_stepItems.assign(1, NONE);
    const setup::record_view r = record();
    for (int t = 0; t < m_types; ++t) {
        const vka::screen_type& type = vka::screen_types[static_cast<std::size_t>(t)];
        const std::vector<std::size_t> chain = vka::TemplateChain(r, type, templateLimit());
        m_counts[static_cast<std::size_t>(t)] = static_cast<int>(chain.size());
        const std::u16string prefix = std::u16string(u"Type ") + static_cast<char16_t>(type.letter) + u" -> ";
        for (std::size_t entry : chain)
            m_stepItems.push_back(prefix + r.text(r.at(type.name, entry), NAME_FIELD).str());
    }
}

// Fills the combo lists of a row and resets its choices to the first dwell time and "None". Stored
// values must be set after this call, or they would be overwritten.
void vka_sequence_page::fillRow(int row) {
    CzuRemoteSetupApp& app = theSetupApp();
    m_grid.setCol(COL_DWELL);
    m_grid.setRow(row);
    for (int i = 0; i < DWELL_ITEMS; ++i) {
        m_grid.setComboIndex(static_cast<short>(i));
        m_grid.setComboString(app.FormatText(TEXT_DWELL_ITEM, DWELL_SECONDS[i]).str());
    }
    m_grid.setCellValue(COL_DWELL, row, 0);
    for (int col = COL_STEP1; col <= columns(); ++col) {
        m_grid.setCol(col);
        m_grid.setRow(row);
        for (std::size_t i = 0; i < m_stepItems.size(); ++i) {
            m_grid.setComboIndex(static_cast<short>(i));
            m_grid.setComboString(m_stepItems[i]);
        }
        m_grid.setCellValue(col, row, 0);
    }
}

void vka_sequence_page::LoadVal() {
    CWaitCursor wait;
    // Dropping the rows and kept names first leaves an empty table when there is no record.
    m_grid.setMaxRows(0);
    m_rowNames.clear();
    m_counts.fill(0);
    if (m_record != nullptr) {
        const setup::record_view r = record();
        // Must run before the rows are filled: fillRow copies m_stepItems, and the step cells
        // below need the counts.
        countTemplates();
        const std::vector<std::size_t> chain =
            vka::ListChain(r, m_list.head, m_list.entries, static_cast<std::size_t>(ROWS_MAX));
        m_grid.setMaxRows(static_cast<int>(chain.size()));
        // Compared with the position in the chain, not with the entry number. SaveVal makes the
        // two equal by storing row 1 as entry 0, row 2 as entry 1 and so on.
        const std::uint32_t active = r.le32(m_list.active.offset);
        for (std::size_t i = 0; i < chain.size(); ++i) {
            const std::size_t entry = chain[i];
            const int row = static_cast<int>(i) + 1;
            if (active == i)
                m_grid.setCellValue(COL_ACTIVE, row, 1);
            const std::size_t name = r.at(m_list.name, entry);
            m_grid.setCol(COL_NAME);
            m_grid.setRow(row);
            m_grid.setText(r.text(name, NAME_FIELD).str());
            // One element per row, in row order, holding the stored name next to the text the grid
            // gives back for it. SaveVal looks it up by row, so OnAdd and OnDelete must keep the
            // two in step.
            m_rowNames.emplace_back().take(r, name, m_grid.getText());
            fillRow(row);
            m_grid.setCellValue(COL_DWELL, row, static_cast<int>(r.le32(r.at(m_list.dwell, entry))));
            const std::size_t steps = r.at(m_list.steps, entry);
            int base = 0;
            for (std::size_t k = 0; k < vka::SEQUENCE_STEPS; ++k) {
                const int type = step_type(r, steps, k);
                const int col = COL_STEP1 + static_cast<int>(k);
                if (type == 0) {
                    m_grid.setCellValue(col, row, 0);
                    continue;
                }
                // A type this page does not know shows with the base of the step before it.
                if (type <= m_types)
                    base = baseOf(type);
                // The extra 1 skips "None". With 3 templates of type 1, template 0 of type 2
                // becomes 3 + 0 + 1 = 4.
                m_grid.setCellValue(col, row, base + step_template(r, steps, k) + 1);
            }
        }
    }
    m_grid.selectBlock(0, 0, 0, 0);
}

void vka_sequence_page::SaveVal() {
    if (m_record == nullptr)
        return;
    CWaitCursor wait;
    setup::record_view r = record();
    // Stays LIST_END if the table has no rows, which stores an empty list. The active number then
    // stays 0, as it does when no row is checked.
    std::uint8_t head = vka::LIST_END;
    std::uint32_t active = 0;
    // Rows beyond the record's entry array are not written.
    const int rows = std::min(m_grid.getMaxRows(), static_cast<int>(m_list.entries.count));
    for (int row = 1; row <= rows; ++row) {
        const auto entry = static_cast<std::size_t>(row - 1);
        if (head == vka::LIST_END)
            head = static_cast<std::uint8_t>(entry);
        int checked = 0;
        m_grid.getCellValue(COL_ACTIVE, row, &checked);
        if (checked == 1)
            active = static_cast<std::uint32_t>(entry);
        m_grid.setCol(COL_NAME);
        m_grid.setRow(row);
        const std::u16string name = m_grid.getText();
        const std::size_t name_at = r.at(m_list.name, entry);
        // The name is written as new text only if the row has no kept name or put_back declines
        // it.
        if (entry >= m_rowNames.size() || !m_rowNames[entry].put_back(r, name_at, name))
            r.set_text(name_at, NAME_FIELD, CString(name));
        int dwell = 0;
        m_grid.getCellValue(COL_DWELL, row, &dwell);
        r.set_le32(r.at(m_list.dwell, entry), static_cast<std::uint32_t>(dwell));
        const std::size_t steps = r.at(m_list.steps, entry);
        // Counts the steps written so far, so gaps close up: "None", 4, "None", 2 is stored as two
        // steps, 4 and then 2.
        std::size_t used = 0;
        for (int col = COL_STEP1; col < COL_STEP1 + static_cast<int>(vka::SEQUENCE_STEPS); ++col) {
            // A column the table does not have reads as "None".
            int value = 0;
            m_grid.getCellValue(col, row, &value);
            if (value <= 0)
                continue;
            // Finds the first type whose last index is not below the value, falling back to the
            // last type. With counts 3 and 2, value 4 exceeds baseOf(2) = 3, so it is type 2,
            // template 4 - 3 - 1 = 0, the reverse of LoadVal.
            int type = m_types;
            for (int t = 1; t < m_types; ++t)
                if (value <= baseOf(t + 1)) {
                    type = t;
                    break;
                }
            r.set_u8(steps + vka::STEP_SIZE * used, static_cast<std::uint8_t>(type));
            r.set_u8(steps + vka::STEP_SIZE * used + 1, static_cast<std::uint8_t>(value - baseOf(type) - 1));
            ++used;
        }
        // Clears the unused pairs, so steps from an earlier, longer sequence do not come back on
        // the next load.
        for (std::size_t k = used; k < vka::SEQUENCE_STEPS; ++k) {
            r.set_u8(steps + vka::STEP_SIZE * k, 0);
            r.set_u8(steps + vka::STEP_SIZE * k + 1, 0);
        }
        r.set_u8(r.at(m_list.steps_used, entry), static_cast<std::uint8_t>(used));
        // Links each entry to the one after it; the last link is replaced by LIST_END after the
        // loop. Three rows give 0, 1, 2, end.
        r.set_u8(r.at(m_list.next, entry), static_cast<std::uint8_t>(entry + 1));
    }
    if (rows > 0)
        r.set_u8(r.at(m_list.next, static_cast<std::size_t>(rows - 1)), vka::LIST_END);
    r.set_u8(m_list.head.offset, head);
    r.set_le32(m_list.active.offset, active);
}

// Refuses with a message if a row has "None" in all the columns for the device's channels, or if
// there are rows but none is active. An empty table passes. Without a record it returns false and
// shows nothing.
bool vka_sequence_page::bCheckItem() {
    if (m_record == nullptr)
        return false;
    CzuRemoteSetupApp& app = theSetupApp();
    const auto refuse = [&] {
        MessageBox(app.GetText(TEXT_NO_STEP), app.GetText(TEXT_WARNING), MB_OK);
        return false;
    };
    const int rows = m_grid.getMaxRows();
    bool any_active = false;
    for (int row = 1; row <= rows; ++row) {
        int none = 0;
        for (int col = COL_STEP1; col < COL_STEP1 + channels(); ++col) {
            m_grid.setCol(col);
            m_grid.setRow(row);
            if (m_grid.getText() == NONE)
                ++none;
        }
        if (none == channels())
            return refuse();
        int checked = 0;
        m_grid.getCellValue(COL_ACTIVE, row, &checked);
        any_active |= checked == 1;
    }
    if (rows > 0 && !any_active)
        return refuse();
    Save();
    return true;
}

// The check, which also saves, runs only for target pages that checksBefore names; the others can
// be opened freely.
bool vka_sequence_page::mayLeaveFor(int page) {
    return !checksBefore(page) || bCheckItem();
}

void vka_sequence_page::onClick(LONG col, LONG row) {
    if (col != COL_ACTIVE)
        return;
    // At most one sequence is active.
    const int rows = m_grid.getMaxRows();
    for (int r = 1; r <= rows; ++r)
        if (r != row)
            m_grid.setCellValue(COL_ACTIVE, r, 0);
    grid_changed();
}

void vka_sequence_page::OnAdd() {
    const int rows = m_grid.getMaxRows();
    // On a full table no row is added, but the selection below still moves to rows + 1.
    if (rows < ROWS_MAX) {
        m_grid.setMaxRows(rows + 1);
        fillRow(rows + 1);
        // The new row gets an empty name element, keeping m_rowNames as long as the table.
        m_rowNames.resize(static_cast<std::size_t>(rows + 1));
    }
    m_grid.selectBlock(COL_ACTIVE, rows + 1, COL_ACTIVE, rows + 1);
    m_grid.refresh();
    // Must come before Save, which writes nothing unless edited() holds. The new row is stored
    // without steps, and bCheckItem catches it later if it is still empty.
    mark_edited();
    Save();
}

void vka_sequence_page::OnDelete() {
    const int rows = m_grid.getMaxRows();
    VARIANT corners[4];
    for (VARIANT& v : corners)
        VariantInit(&v);
    m_grid.getSelectionBlock(0, &corners[0], &corners[1], &corners[2], &corners[3]);
    // The second corner is the block's first row. Without a long value there it counts as 0, and
    // nothing is deleted.
    const int row = corners[1].vt == VT_I4 ? static_cast<int>(corners[1].lVal) : 0;
    for (VARIANT& v : corners)
        VariantClear(&v);
    // A block past the last row (Add on a full table selects one) removes nothing.
    if (row <= 0 || rows <= 1 || row > rows)
        return;
    m_grid.deleteRows(row, 1);
    // SaveVal takes its row count from the grid, so the count must shrink along with the deleted
    // row.
    m_grid.setMaxRows(rows - 1);
    if (static_cast<std::size_t>(row - 1) < m_rowNames.size())
        m_rowNames.erase(m_rowNames.begin() + (row - 1));
    m_grid.selectBlock(COL_ACTIVE, rows - 1, COL_ACTIVE, rows - 1);
    mark_edited();
    Save();
}
