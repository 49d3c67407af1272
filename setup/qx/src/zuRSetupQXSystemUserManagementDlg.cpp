/*
 * Shows the user entries of the setup record in a grid, one row per entry, and lets the operator
 * add, edit and delete them. Two ways lead back to the record: OnAdd, OnEdit and OnDelete write
 * whole entries at once, while changes made in the cells are only noted in m_touched by
 * cellChanged and written later by saveUsers. Grid row r stands for entry r - 1, as row 0 holds
 * the headings. Whatever moves or reloads rows must therefore keep the record, the grid and
 * m_touched in step.
 */
#include "qx/zuRSetupQXSystemUserManagementDlg.h"

#include "qx/qx_user_section.h"
#include "setup/CzuRemoteSetupApp.h"

#include <cstring>

namespace {

using page = zuRSetupQXSystemUserManagementDlg;
constexpr DWORD visible = WS_CHILD | WS_VISIBLE;
constexpr int USERS = 8;
constexpr setup::layout_block users = qx::block("users");
// Offsets are taken relative to the start of an entry, so the same constants serve an entry inside
// the record and the separate buffer that OnAdd gets from the editor.
constexpr std::size_t ID = qx::block("users.id").offset - users.offset;
constexpr std::size_t EMAIL = qx::block("users.email").offset - users.offset;
constexpr std::size_t NOTIFY = qx::block("users.notify").offset - users.offset;
constexpr std::size_t GROUP = qx::block("users.group").offset - users.offset;
constexpr std::size_t USER_COUNT = qx::block("user_count").offset;

// Grid column c shows this field of the entry.
struct text_column {
    int col;
    std::size_t at, size;
};
// The ID has to stay first: OnAdd takes the length of the ID field from text_columns[0].
constexpr text_column text_columns[] = {{1, ID, qx::block("users.id").size},
                                        {2, GROUP, qx::block("users.group").size},
                                        {3, EMAIL, qx::block("users.email").size}};
constexpr int NOTIFY_COLUMN = 4;

ui::dialog_template management_template() {
    ui::dialog_template t{
        IDD_QX_SYSTEM_USER_MANAGEMENT, WS_CHILD | DS_CONTROL, 0, 0, 0, 405, 280, u"User", u"MS Shell Dlg", 8,
        qx::UserSubMenuItems()};
    t.items.push_back({6283, WC_BUTTON, visible | BS_GROUPBOX, 0, u"", 86, 4, 312, 200});
    // User ID, group, e-mail as text; the notification as an integer.
    t.items.push_back({page::IDC_USERS, u"{71146838-020D-4D16-80FD-6ACE384B66DF}", visible | WS_TABSTOP, 0,
                       u"67=4;68=0;22=4;102=-1;10001=1", 96, 18, 292, 156});
    t.items.push_back({page::IDC_ADD, WC_BUTTON, visible | WS_TABSTOP, 0, u"", 200, 180, 58, 16});
    t.items.push_back({page::IDC_EDIT, WC_BUTTON, visible | WS_TABSTOP, 0, u"", 264, 180, 58, 16});
    t.items.push_back({page::IDC_DELETE, WC_BUTTON, visible | WS_TABSTOP, 0, u"", 328, 180, 58, 16});
    return t;
}
const ui::dialog_template_registration registration{management_template()};

} // namespace

// The window was only attached in OnInitDialog and belongs to the dialog, so m_grid lets go of it
// before it is destroyed itself.
zuRSetupQXSystemUserManagementDlg::~zuRSetupQXSystemUserManagementDlg() {
    m_grid.Detach();
}

BOOL zuRSetupQXSystemUserManagementDlg::OnInitDialog() {
    qx_system_page::OnInitDialog();
    m_grid.Attach(::GetDlgItem(m_hWnd, IDC_USERS));
    CzuRemoteSetupApp& app = theSetupApp();
    qx::SetUserSubMenuTexts(this);
    for (auto [id, text] : {std::pair{6283, 20636}, {IDC_ADD, 10055}, {IDC_DELETE, 10033}, {IDC_EDIT, 10024}})
        SetDlgItemText(id, app.GetText(text));
    // Row 0 is the heading row; setText writes to the current cell, so row and column are set
    // first.
    m_grid.setRow(0);
    for (auto [col, text] : {std::pair{1, 20117}, {2, 10029}, {3, 10032}, {4, 20029}}) {
        m_grid.setCol(col);
        m_grid.setText(app.GetText(text).str());
    }
    // A click on one of these changes nothing by itself. Their handlers call mark_edited() once
    // they have written something, so a cancelled editor leaves no mark.
    not_an_edit({IDC_ADD, IDC_EDIT, IDC_DELETE});
    load();
    // Added after load(), so the first filling of the grid is not taken for changes by the
    // operator; cellChanged tests loading() for the later ones.
    for (DISPID event : {grid::event_button_clicked, grid::event_cell_change, grid::event_change})
        m_sinks.add(IDC_USERS, event, [this](const std::vector<VARIANT>& args) { cellChanged(args); });
    listenToGrids();
    setSubMenu(WM_SETUP_SHOW_USER_PAGE,
               {qx::IDC_USER_LIST_BUTTON, qx::IDC_USER_RIGHTS_BUTTON, qx::IDC_USER_LOGOUT_BUTTON});
    return TRUE;
}

BOOL zuRSetupQXSystemUserManagementDlg::OnCommand(WPARAM wp, LPARAM lp) {
    if (HIWORD(wp) == BN_CLICKED) {
        switch (LOWORD(wp)) {
            case IDC_ADD:
                OnAdd();
                return TRUE;
            case IDC_EDIT:
                OnEdit();
                return TRUE;
            case IDC_DELETE:
                OnDelete();
                return TRUE;
            default:
                break;
        }
    }
    return qx_system_page::OnCommand(wp, lp);
}

// Copies entry n, counted from 0, into grid row n + 1. The row has to exist already, so callers
// raise the row count first.
void zuRSetupQXSystemUserManagementDlg::fillRow(int n) {
    const setup::record_view entry = m_record.element(users, static_cast<std::size_t>(n));
    m_grid.setRow(n + 1);
    for (const text_column& c : text_columns) {
        m_grid.setCol(c.col);
        m_grid.setText(entry.text(c.at, c.size).str());
    }
    m_grid.setCellValue(NOTIFY_COLUMN, n + 1, entry.s32(NOTIFY));
}

void zuRSetupQXSystemUserManagementDlg::loadUsers() {
    m_touched.clear();
    // Dropping all rows first keeps old text out of the rows that the loop below skips.
    m_grid.setMaxRows(0);
    // The rows follow the entries with an ID; an entry without one between them is an empty row.
    for (int n = 0; n < USERS; ++n) {
        // A first ID byte of zero marks a free entry. With IDs in entries 0 and 2 only, the row
        // count goes to 1 and then to 3, and row 2 stays empty.
        if (m_record.element(users, static_cast<std::size_t>(n)).u8(ID) == 0)
            continue;
        m_grid.setMaxRows(n + 1);
        fillRow(n);
    }
}

// Notes which cell changed and leaves its content to saveUsers. Events without a cell, from the
// heading row or from outside the eight entries are ignored, so m_touched holds only cells that
// map to a field.
void zuRSetupQXSystemUserManagementDlg::cellChanged(const std::vector<VARIANT>& args) {
    int col = 0, row = 0;
    if (loading() || !cellOf(args, col, row) || col < 1 || col > NOTIFY_COLUMN || row < 1 || row > USERS)
        return;
    m_touched.insert({col, row});
    grid_changed();
}

void zuRSetupQXSystemUserManagementDlg::saveUsers() {
    // The rows the grid has; of them only the cells the operator changed (the others show the record).
    const int rows = std::min(m_grid.getMaxRows(), USERS);
    for (int row = 1; row <= rows; ++row) {
        const std::size_t at = m_record.at(users, static_cast<std::size_t>(row - 1));
        for (const text_column& c : text_columns)
            if (m_touched.contains({c.col, row})) {
                m_grid.setCol(c.col);
                m_grid.setRow(row);
                m_record.set_text(at + c.at, c.size, CString(m_grid.getText()));
            }
        int value = 0;
        // A cell that yields no integer leaves the stored notification as it is.
        if (m_touched.contains({NOTIFY_COLUMN, row}) && m_grid.getCellValue(NOTIFY_COLUMN, row, &value))
            m_record.set_le32(at + NOTIFY, static_cast<std::uint32_t>(value));
    }
    // The count is the number of rows, empty ones in between included: entries 0 and 2 alone give
    // 3.
    m_record.set_le32(USER_COUNT, static_cast<std::uint32_t>(m_grid.getMaxRows()));
}

// Appends an entry at index n, the first one after the rows shown. The editor works on its own
// buffer, so Cancel leaves the record untouched; a refused ID starts again with an empty entry.
void zuRSetupQXSystemUserManagementDlg::OnAdd() {
    const int n = m_grid.getMaxRows();
    if (n >= USERS || m_record.null())
        return;
    zuRSetupQXSystemUserAddDlg editor;
    m_editor = &editor;
    for (;;) {
        const zuRSetupQXSystemUserAddDlg::entry empty{};
        editor.setEntry(empty.data(), true);
        if (editor.DoModal() != IDOK)
            break;
        zuRSetupQXSystemUserAddDlg::entry added{};
        editor.getEntry(added.data());
        const setup::record_view view(added.data(), added.size());
        const std::string id = view.text_bytes(ID, text_columns[0].size);
        // A second user of that ID is refused before anything is written; the editor opens again.
        bool duplicate = false;
        // Searches all eight places and not just the rows shown, leaving out place n, which is
        // about to be overwritten.
        for (int i = 0; i < USERS; ++i)
            if (i != n &&
                m_record.element(users, static_cast<std::size_t>(i)).text_bytes(ID, text_columns[0].size) ==
                    id)
                duplicate = true;
        if (duplicate)
            continue;
        std::span<std::uint8_t> slot =
            m_record.bytes(m_record.at(users, static_cast<std::size_t>(n)), users.size);
        // Copies as many bytes as the slot has, so the editor's entry type must be at least
        // users.size long.
        std::memcpy(slot.data(), added.data(), slot.size());
        m_grid.setMaxRows(n + 1);
        fillRow(n);
        m_record.set_le32(USER_COUNT, static_cast<std::uint32_t>(n + 1));
        mark_edited();
        break;
    }
    m_editor = nullptr;
    // The page's window can be destroyed while the modal editor runs, so the grid is used again
    // only if it still exists.
    if (::IsWindow(m_grid.m_hWnd)) {
        m_grid.selectBlock(1, n + 1, 1, n + 1);
        m_grid.SetFocus();
    }
}

// Gives the first row of the first selected block, or 0 if the grid reports no integer there. The
// callers treat 0 as no selection.
int zuRSetupQXSystemUserManagementDlg::selectedRow() {
    VARIANT c1, r1, c2, r2;
    VariantInit(&c1);
    VariantInit(&r1);
    VariantInit(&c2);
    VariantInit(&r2);
    m_grid.getSelectionBlock(0, &c1, &r1, &c2, &r2);
    const int row = r1.vt == VT_I4 ? static_cast<int>(r1.lVal) : 0;
    for (VARIANT* v : {&c1, &r1, &c2, &r2})
        VariantClear(v);
    return row;
}

void zuRSetupQXSystemUserManagementDlg::OnEdit() {
    const int r = selectedRow();
    if (r < 1 || r > USERS || m_record.null())
        return;
    std::span<std::uint8_t> slot =
        m_record.bytes(m_record.at(users, static_cast<std::size_t>(r - 1)), users.size);
    zuRSetupQXSystemUserAddDlg editor;
    m_editor = &editor;
    // The editor is filled straight from the record's bytes, and they are written again only after
    // OK.
    editor.setEntry(slot.data(), false);
    if (editor.DoModal() == IDOK) {
        editor.getEntry(slot.data());
        fillRow(r - 1);
        mark_edited();
    }
    m_editor = nullptr;
    if (::IsWindow(m_grid.m_hWnd)) {
        m_grid.selectBlock(1, r, 1, r);
        m_grid.SetFocus();
    }
}

void zuRSetupQXSystemUserManagementDlg::OnDelete() {
    const int r = selectedRow();
    const int n = m_grid.getMaxRows();
    // The first row cannot be deleted, hence r <= 1 and not r < 1 as in OnEdit.
    if (r <= 1 || r > n || r > USERS || m_record.null())
        return;
    // Entries below move up; the last place is left empty.
    std::span<std::uint8_t> all = m_record.bytes(users.offset, users.stride * USERS);
    // Start of the entry after the deleted one. For r = 3 it is 3 * stride, and entries 3 to 7
    // move to places 2 to 6. For r = 8 it equals the size of the whole block, so nothing moves and
    // only the last place is cleared.
    const std::size_t from = static_cast<std::size_t>(r) * users.stride;
    std::memmove(all.data() + from - users.stride, all.data() + from, all.size() - from);
    std::memset(all.data() + (USERS - 1) * users.stride, 0, users.size);
    m_grid.deleteRows(r, 1);
    m_grid.setMaxRows(n - 1);
    m_record.set_le32(USER_COUNT, static_cast<std::uint32_t>(n - 1));
    // What the operator changed in the rows below moves up with them.
    std::set<std::pair<int, int>> moved;
    // After deleting row 3, a change noted for row 5 belongs to row 4 and one for row 3 is
    // dropped. With the old numbers saveUsers would write the wrong entries.
    for (auto [col, row] : m_touched)
        if (row != r)
            moved.insert({col, row > r ? row - 1 : row});
    m_touched = std::move(moved);
    mark_edited();
    m_grid.selectBlock(1, n - 1, 1, n - 1);
    m_grid.SetFocus();
}
