/*
 * Camera page with a title and two choices for each channel. OnInitDialog prepares the lists and
 * the title cells before loading, LoadVal copies the record into the grid, and SaveVal writes back
 * the cells that changed. Both choices are stored as list indices. A title is checked when its
 * edit ends, so a text that fails the check is emptied before a save can read it.
 */
#include "qx/zuRSetupQXSystemCameraTitleDlg.h"

#include "setup/CzuRemoteSetupApp.h"
#include "setup/control_helpers.h"

namespace {

using page = zuRSetupQXSystemCameraTitleDlg;
constexpr setup::layout_block title = qx::block("cameras.title");
constexpr setup::layout_block choice1 = qx::block("cameras.choice1");
constexpr setup::layout_block choice2 = qx::block("cameras.choice2");
constexpr int COL_TITLE = 1, COL_CHOICE1 = 2, COL_CHOICE2 = 3;

ui::dialog_template title_template() {
    ui::dialog_template t = qx::CameraPageTemplate(IDD_QX_CAMERA_TITLE, page::IDC_GROUP, u"Camera Setup");
    // The title as text, the two choices as drop-downs.
    t.items.push_back(qx::GridItem(page::IDC_GRID, 104, 18, 282, 242,
                                   u"67=3;68=16;22=2;102=-1;10001=4;22=3;102=-1;10001=4"));
    return t;
}
const ui::dialog_template_registration registration{title_template()};

} // namespace

BOOL zuRSetupQXSystemCameraTitleDlg::OnInitDialog() {
    qx_grid_page::OnInitDialog();
    CzuRemoteSetupApp& app = theSetupApp();
    SetDlgItemText(IDC_GROUP, app.GetText(20202));
    const int n = channels();
    for (int row = 0; row < n; ++row) {
        m_grid.setCol(COL_TITLE);
        m_grid.setRow(row);
        m_grid.setCellShort275(8);
    }
    setHeader(COL_TITLE, app.GetText(10011));
    setHeader(COL_CHOICE1, app.GetText(10010));
    setHeader(COL_CHOICE2, app.GetText(10007));
    const std::vector<std::u16string> first{app.GetText(10040).str(), app.GetText(10041).str()};
    // Item 0 is a fixed text and items 1 to 4 carry their own number, so a stored 3 shows the text
    // made with 3.
    std::vector<std::u16string> second{app.GetText(10040).str()};
    for (int k = 1; k <= 4; ++k)
        second.push_back(app.FormatText(20565, k).str());
    for (int row = 1; row <= n; ++row) {
        // The same lists are given to every channel row; their order defines the meaning of the
        // stored index and must not be changed.
        fillCellList(COL_CHOICE1, row, first);
        fillCellList(COL_CHOICE2, row, second);
        m_grid.setCol(COL_TITLE);
        m_grid.setRow(row);
        m_grid.setCellShort275(8);
    }
    m_grid.setMaxRows(n);
    m_grid.setRedraw(1);
    load();
    m_grid.setRedraw(1);
    setCameraSubMenu(true);
    return TRUE;
}

void zuRSetupQXSystemCameraTitleDlg::LoadVal() {
    // Without a record the grid keeps its empty cells, and SaveVal returns early for the same
    // reason.
    if (m_record.null())
        return;
    CWaitCursor wait;
    for (int c = 0; c < channels(); ++c) {
        const auto ch = static_cast<std::size_t>(c);
        // The field size is passed along because it bounds the text; SaveVal passes the same limit
        // when writing.
        showText(COL_TITLE, c + 1, m_record.text(m_record.at(title, ch), title.size));
        showValue(COL_CHOICE1, c + 1, m_record.s32(m_record.at(choice1, ch)));
        showValue(COL_CHOICE2, c + 1, m_record.s32(m_record.at(choice2, ch)));
    }
}

// Each field is tested by itself, so editing a title leaves the two choices of that channel
// untouched.
void zuRSetupQXSystemCameraTitleDlg::SaveVal() {
    if (m_record.null())
        return;
    CWaitCursor wait;
    for (int c = 0; c < channels(); ++c) {
        const auto ch = static_cast<std::size_t>(c);
        CString text;
        if (changedText(COL_TITLE, c + 1, text))
            m_record.set_text(m_record.at(title, ch), title.size, text);
        // Shared by both choices, which works because it is read only after changedValue has
        // reported a change.
        int value = 0;
        if (changedValue(COL_CHOICE1, c + 1, value))
            m_record.set_le32(m_record.at(choice1, ch), static_cast<std::uint32_t>(value));
        if (changedValue(COL_CHOICE2, c + 1, value))
            m_record.set_le32(m_record.at(choice2, ch), static_cast<std::uint32_t>(value));
    }
}

// Runs after a cell was edited. The grid reads and writes text at its current cell, so column and
// row are set before the check.
void zuRSetupQXSystemCameraTitleDlg::OnGridEdited(int col, int row) {
    if (col < 1 && row < 1)
        return;
    m_grid.setCol(col);
    m_grid.setRow(row);
    // Only the title column is checked, and a refused title is emptied as a whole, not trimmed to
    // its valid part.
    if (col == COL_TITLE && !IsValidHostText(m_grid.getText()))
        m_grid.setText(u"");
}
