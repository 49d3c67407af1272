/*
 * Provides the dialog in which a user names a camera arrangement and picks a camera for each cell
 * of a square grid. One class serves all sizes; the template and the side length given to the
 * constructor make the difference. The caller fills the cells and the name before the dialog
 * opens, OnInitDialog copies them to the controls, and OnOK copies them back once the name is
 * accepted. Cameras count from 1 in setCell and getCell, but from 0 in m_cells and in the grid's
 * lists.
 */
#include "vka/zuRSetupVKADisplayScreenDivisionEditDlg.h"

#include "setup/CzuRemoteSetupApp.h"
#include "setup/control_helpers.h"
#include "ui/commctrl.h"

#include <string>

namespace {

using editor = vka_arrangement_editor;

constexpr int NAME_MODE = 3;

// The grid's persisted settings: side x side drop-down cells, each offering cameras 1 to 16.
const WCHAR* picture_settings(int side) {
    // Each text is built once and then kept for the life of the program, so the returned pointer
    // stays valid. The array is indexed by the side itself, which must therefore be at most 4.
    static std::u16string settings[5];
    std::u16string& s = settings[side];
    if (!s.empty())
        return s.c_str();
    const auto num = [](int v) {
        const std::string d = std::to_string(v);
        return std::u16string(d.begin(), d.end());
    };
    // For side 2 the text begins with 67=2;68=2, followed by one group per column and then one per
    // cell, row by row.
    s = u"67=" + num(side) + u";68=" + num(side);
    for (int c = 1; c <= side; ++c)
        s += u";22=" + num(c) + u";102=-1;10001=4";
    for (int r = 1; r <= side; ++r)
        for (int c = 1; c <= side; ++c) {
            s += u";22=" + num(c) + u";102=" + num(r);
            // The item position counts from 0 and its text from 1: position 0 reads '1'. This is
            // why m_cells can go into the grid unchanged.
            for (int camera = 0; camera < editor::CAMERAS; ++camera)
                s += u";147=" + num(camera) + u";149='" + num(camera + 1) + u"'";
        }
    return s.c_str();
}

// The sizes share one layout, so only the dialog ID and the grid settings vary.
ui::dialog_template editor_template(UINT id, int side) {
    constexpr DWORD visible = WS_CHILD | WS_VISIBLE;
    static constexpr WCHAR grid_class[] = u"{71146838-020D-4D16-80FD-6ACE384B66DF}";
    return ui::dialog_template{
        id,
        DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
        0,
        0,
        0,
        186,
        102,
        u"Camera Arrangement",
        u"Microsoft Sans Serif",
        8,
        {
            {editor::IDC_GRID, grid_class, visible | WS_TABSTOP, 0, picture_settings(side), 7, 7, 172, 62},
            {editor::IDC_NAME_LABEL, WC_STATIC, visible, 0, u"Name", 7, 76, 26, 8},
            {editor::IDC_NAME, WC_EDIT, visible | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0, u"", 36, 74,
             143, 12},
            {IDOK, WC_BUTTON, visible | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, u"OK", 73, 87, 50, 13},
            {IDCANCEL, WC_BUTTON, visible | WS_TABSTOP, 0, u"Cancel", 129, 87, 50, 13},
        }};
}

// The side is not always the square root of the number in the ID: the 8 division is laid out on
// the same 4 by 4 grid as the 16 division.
const ui::dialog_template_registration templates[] = {
    ui::dialog_template_registration{editor_template(IDD_VKA_DIVISION1_EDIT, 1)},
    ui::dialog_template_registration{editor_template(IDD_VKA_DIVISION4_EDIT, 2)},
    ui::dialog_template_registration{editor_template(IDD_VKA_DIVISION9_EDIT, 3)},
    ui::dialog_template_registration{editor_template(IDD_VKA_DIVISION8_EDIT, 4)},
    ui::dialog_template_registration{editor_template(IDD_VKA_DIVISION16_EDIT, 4)},
};

} // namespace

BEGIN_MESSAGE_MAP(vka_arrangement_editor, CDialog)
ON_EN_CHANGE(vka_arrangement_editor::IDC_NAME, &vka_arrangement_editor::OnNameChange)
END_MESSAGE_MAP()

vka_arrangement_editor::vka_arrangement_editor(UINT templateId, int side)
    : CDialog(templateId), m_side(side), m_cells(static_cast<std::size_t>(side * side), 0) {}

vka_arrangement_editor::~vka_arrangement_editor() {
    // The wrapper lets go of the grid window before its own destructor runs.
    m_grid.Detach();
}

// Turns a column and row counted from 1 into a row-by-row position. With side 3, column 2 and row
// 3 give 2 * 3 + 1 = 7. Anything outside the grid gives -1, which setCell ignores and getCell
// reports as camera 0.
int vka_arrangement_editor::index(int col, int row) const {
    if (col < 1 || row < 1 || col > m_side || row > m_side)
        return -1;
    return (row - 1) * m_side + (col - 1);
}

// Changes only the stored cell, not the grid control, so it has to be called before the dialog
// opens to be seen there.
void vka_arrangement_editor::setCell(int col, int row, int camera) {
    if (const int i = index(col, row); i >= 0)
        m_cells[static_cast<std::size_t>(i)] = camera - 1;
}

int vka_arrangement_editor::getCell(int col, int row) const {
    const int i = index(col, row);
    return i >= 0 ? m_cells[static_cast<std::size_t>(i)] + 1 : 0;
}

BOOL vka_arrangement_editor::OnInitDialog() {
    CDialog::OnInitDialog();
    CzuRemoteSetupApp& app = theSetupApp();
    SetDlgItemText(IDC_NAME_LABEL, app.GetText(10035));
    SetDlgItemText(IDOK, app.GetText(10002));
    SetDlgItemText(IDCANCEL, app.GetText(10003));
    m_grid.Attach(::GetDlgItem(m_hWnd, IDC_GRID));
    for (int row = 1; row <= m_side; ++row)
        for (int col = 1; col <= m_side; ++col)
            m_grid.setCellValue(col, row, m_cells[static_cast<std::size_t>(index(col, row))]);
    // The name rule runs at once on the name put in.
    SetDlgItemText(IDC_NAME, CString(m_name));
    return TRUE;
}

void vka_arrangement_editor::OnNameChange() {
    // The limit holds for typing only: a longer stored name stays until someone edits it.
    SendDlgItemMessage(IDC_NAME, EM_LIMITTEXT, NAME_LIMIT, 0);
    CString text;
    GetDlgItemText(IDC_NAME, text);
    if (text.IsEmpty())
        return;
    // Emptying the field raises the change notification again; the check for empty text above ends
    // that second call.
    if (!IsValidNameText(text.str(), NAME_MODE))
        SetDlgItemText(IDC_NAME, u"");
}

// The name is checked before anything is stored, so a refused name leaves the dialog open with the
// name and all cells as they were. Canceling stores nothing either.
void vka_arrangement_editor::OnOK() {
    CString text;
    GetDlgItemText(IDC_NAME, text);
    const int length = text.GetLength();
    if (length < 1 || length > NAME_LONGEST) {
        MessageBox(u"Name Length Overflow", theSetupApp().m_pszAppName, MB_OK);
        return;
    }
    m_name = text.str();
    for (int row = 1; row <= m_side; ++row)
        for (int col = 1; col <= m_side; ++col) {
            // A cell without a chosen camera keeps the one it was given.
            int& cell = m_cells[static_cast<std::size_t>(index(col, row))];
            // Starts from the present camera, so the cell is kept if the grid gives no new value
            // or one outside the camera range.
            int chosen = cell;
            m_grid.getCellValue(col, row, &chosen);
            if (chosen >= 0 && chosen < CAMERAS)
                cell = chosen;
        }
    EndDialog(IDOK);
}

BOOL zuRSetupVKADisplayScreenDivision1EditDlg::OnInitDialog() {
    vka_arrangement_editor::OnInitDialog();
    // With a single picture the camera is fixed, so only the name can be edited.
    m_grid.EnableWindow(FALSE);
    return TRUE;
}
