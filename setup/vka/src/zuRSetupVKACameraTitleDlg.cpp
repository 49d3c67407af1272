/*
 * Edits a title and a description for each camera channel in a two-column text grid. LoadVal shows
 * the texts and keeps a copy of each; SaveVal writes back only those that differ from their copy.
 * OnGridEdited checks a cell's text after an edit and empties the cell if the text is not allowed.
 * The grid reads and writes text at its current cell, so each access first sets the row and
 * column.
 */
#include "vka/zuRSetupVKACameraTitleDlg.h"

#include "setup/CzuRemoteSetupApp.h"
#include "setup/control_helpers.h"

namespace {

constexpr setup::layout_block titles = setup::block_named(vka::record_layout, "titles.name");
constexpr setup::layout_block descriptions = setup::block_named(vka::record_layout, "titles.desc");
constexpr int COL_TITLE = 1;
constexpr int COL_DESCRIPTION = 2;
// The two columns are checked under different modes of IsValidNameText.
constexpr int NAME_MODE_TITLE = 2;
constexpr int NAME_MODE_DESCRIPTION = 3;

const ui::dialog_template_registration title_template{
    CameraPageTemplate(IDD_VKA_CAMERA_TITLE, vka_camera_page::IDC_SUB_MENU, zuRSetupVKACameraTitleDlg::IDC_CONTENT,
                       u"Title", 393, zuRSetupVKACameraTitleDlg::IDC_GRID, {80, 24, 365, 168}, u"67=2;68=16")};

} // namespace

zuRSetupVKACameraTitleDlg::zuRSetupVKACameraTitleDlg()
    : vka_camera_page(IDD_VKA_CAMERA_TITLE, IDC_GRID, 2) {}

BOOL zuRSetupVKACameraTitleDlg::OnInitDialog() {
    vka_camera_page::OnInitDialog();
    CzuRemoteSetupApp& app = theSetupApp();
    setSubMenuTexts(IDC_SUB_MENU);
    SetDlgItemText(IDC_CONTENT, app.GetText(10011));
    setHeader(COL_TITLE, app.GetText(10011));
    setHeader(COL_DESCRIPTION, app.GetText(20155));
    Load();
    sizeGridForModel(false);
    m_grid.setRedraw(1);
    return TRUE;
}

void zuRSetupVKACameraTitleDlg::LoadVal() {
    CWaitCursor wait;
    const setup::record_view r = record();
    for (int ch = 0; ch < channels(); ++ch) {
        const auto i = static_cast<std::size_t>(ch);
        // The copies are taken from the record as text, cut to the field size, and are the same
        // strings the cells receive.
        m_titles[i] = r.text(r.at(titles, i), titles.size).str();
        m_descriptions[i] = r.text(r.at(descriptions, i), descriptions.size).str();
        m_grid.setRow(ch + 1);
        m_grid.setCol(COL_TITLE);
        m_grid.setText(m_titles[i]);
        m_grid.setCol(COL_DESCRIPTION);
        m_grid.setText(m_descriptions[i]);
    }
}

// Leaving unchanged texts alone keeps the bytes of their fields exactly as they were, including
// any that do not show up as text.
void zuRSetupVKACameraTitleDlg::SaveVal() {
    setup::record_view r = record();
    for (int ch = 0; ch < channels(); ++ch) {
        const auto i = static_cast<std::size_t>(ch);
        m_grid.setRow(ch + 1);
        m_grid.setCol(COL_TITLE);
        const std::u16string title = m_grid.getText();
        m_grid.setCol(COL_DESCRIPTION);
        const std::u16string description = m_grid.getText();
        // A title is stored with set_text, in contrast to the filling variant used for the
        // description below.
        if (title != m_titles[i])
            r.set_text(r.at(titles, i), titles.size, CString(title));
        // A description may fill its whole field.
        if (description != m_descriptions[i])
            r.set_text_filling(r.at(descriptions, i), descriptions.size, CString(description));
    }
}

void zuRSetupVKACameraTitleDlg::OnGridEdited(LONG col, LONG row) {
    if (col < 1 && row < 1)
        return;
    m_grid.setCol(col);
    m_grid.setRow(row);
    const std::u16string text = m_grid.getText();
    // A text that fails the check is dropped as a whole; the cell becomes empty and does not
    // return to its former text.
    if (!IsValidNameText(text, col == COL_TITLE ? NAME_MODE_TITLE : NAME_MODE_DESCRIPTION))
        m_grid.setText(u"");
    // The page counts as edited even when the text was refused, since the cell has then been
    // emptied.
    mark_edited();
}
