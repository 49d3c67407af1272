/*
 * Edits five user rights for two levels in a grid control. LoadVal fills the cells from the
 * record, grid events go to cellChanged, which collects the touched cells in m_touched, and
 * SaveVal writes only those. The rights table gives both the row texts and the record fields, and
 * field_offset turns a grid cell into its place in the record.
 */
#include "qx/zuRSetupQXSystemUserAuthorityDlg.h"

#include "qx/qx_user_section.h"
#include "setup/CzuRemoteSetupApp.h"

namespace {

using page = zuRSetupQXSystemUserAuthorityDlg;
constexpr DWORD visible = WS_CHILD | WS_VISIBLE;

// Grid row r holds right r of both levels; column 2 is the first level, column 3 the second.
struct right_row {
    int text;
    std::string_view field;
};
constexpr right_row rights[] = {{10113, "rights.right1"},
                                {10016, "rights.right2"},
                                {10027, "rights.right3"},
                                {10028, "rights.right4"},
                                {20619, "rights.right5"}};

// Rows count from 1 and value columns from 2: column 3, row 4 is element 1 of "rights.right4".
// Other cells must not be passed, and each name in the table must exist in the layout.
std::size_t field_offset(int col, int row) {
    const setup::layout_block* b = setup::find_block(qx::record_layout, rights[row - 1].field);
    return b->element(static_cast<std::size_t>(col - 2));
}

// Built by a function because the sub menu's items come first and the page's own are appended. It
// runs during static initialisation, so it must not depend on globals of other source files being
// ready.
ui::dialog_template authority_template() {
    ui::dialog_template t{IDD_QX_SYSTEM_USER_AUTHORITY,
                          WS_CHILD | DS_CONTROL,
                          0,
                          0,
                          0,
                          405,
                          280,
                          u"User Authority",
                          u"MS Shell Dlg",
                          8,
                          qx::UserSubMenuItems()};
    t.items.push_back({105, WC_BUTTON, visible | BS_GROUPBOX, 0, u"User Authority", 86, 4, 312, 130});
    // Three columns, five rows; the level columns are check cells.
    t.items.push_back({page::IDC_RIGHTS, u"{71146838-020D-4D16-80FD-6ACE384B66DF}", visible | WS_TABSTOP, 0,
                       u"67=3;68=5;22=2;102=-1;10001=2;22=3;102=-1;10001=2", 96, 18, 292, 108});
    return t;
}
const ui::dialog_template_registration registration{authority_template()};

} // namespace

// The grid window was created from the dialog template and is only borrowed by m_grid, so the tie
// is dropped before the members are destroyed.
zuRSetupQXSystemUserAuthorityDlg::~zuRSetupQXSystemUserAuthorityDlg() {
    m_grid.Detach();
}

BOOL zuRSetupQXSystemUserAuthorityDlg::OnInitDialog() {
    qx_system_page::OnInitDialog();
    m_grid.Attach(::GetDlgItem(m_hWnd, IDC_RIGHTS));
    CzuRemoteSetupApp& app = theSetupApp();
    qx::SetUserSubMenuTexts(this);
    const std::pair<int, int> headers[] = {{1, 10026}, {2, 10138}, {3, 10044}};
    // Text goes to the current cell, so row and column have to be set before each setText; row 0
    // holds the headers.
    m_grid.setRow(0);
    for (auto [col, text] : headers) {
        m_grid.setCol(col);
        m_grid.setText(app.GetText(text).str());
    }
    m_grid.setCol(1);
    for (int row = 1; row <= 5; ++row) {
        m_grid.setRow(row);
        m_grid.setText(app.GetText(rights[row - 1].text).str());
    }
    m_grid.setRow(6);
    load();
    // The handlers are added after load(), so filling the grid is not reported as editing. All
    // three events lead to the same method, and a cell reported twice still has one place in
    // m_touched.
    for (DISPID event : {grid::event_button_clicked, grid::event_cell_change, grid::event_change})
        m_sinks.add(IDC_RIGHTS, event, [this](const std::vector<VARIANT>& args) { cellChanged(args); });
    listenToGrids();
    setSubMenu(WM_SETUP_SHOW_USER_PAGE,
               {qx::IDC_USER_LIST_BUTTON, qx::IDC_USER_RIGHTS_BUTTON, qx::IDC_USER_LOGOUT_BUTTON});
    return TRUE;
}

void zuRSetupQXSystemUserAuthorityDlg::LoadVal() {
    // After a load the cells equal the record again, so earlier edits no longer count.
    m_touched.clear();
    for (int col = 2; col <= 3; ++col)
        for (int row = 1; row <= 5; ++row)
            m_grid.setCellValue(col, row, m_record.s32(field_offset(col, row)));
    m_grid.setRedraw(1);
}

void zuRSetupQXSystemUserAuthorityDlg::cellChanged(const std::vector<VARIANT>& args) {
    int col = 0, row = 0;
    // Drops events raised during a load, events without a readable cell, and those from the header
    // row or the text column, for which field_offset has no valid answer.
    if (loading() || !cellOf(args, col, row) || col < 2 || col > 3 || row < 1 || row > 5)
        return;
    m_touched.insert({col, row});
    grid_changed();
}

void zuRSetupQXSystemUserAuthorityDlg::SaveVal() {
    // Only the cells the operator changed; a cell that cannot be read leaves its field alone.
    for (int col = 2; col <= 3; ++col)
        for (int row = 1; row <= 5; ++row) {
            int value = 0;
            if (m_touched.contains({col, row}) && m_grid.getCellValue(col, row, &value))
                m_record.set_le32(field_offset(col, row), static_cast<std::uint32_t>(value));
        }
}
