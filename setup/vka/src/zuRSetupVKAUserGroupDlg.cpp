/*
 * Runs the setup page for user groups and the small dialog that adds or edits one. The groups form
 * a linked chain of slots inside the setup record: the position in the chain gives the grid row,
 * and the slot found there gives the bytes to use. LoadVal fills the list and keeps the loaded
 * texts; SaveVal writes back the cells that differ from them. ClickSpread1 loads the selected
 * group's rights and sets m_selected, through which ChangeSpread2 and ButtonClickedAuthority find
 * the slot to change. Chain, grid rows and kept texts must therefore stay in step.
 */
#include "vka/zuRSetupVKAUserGroupDlg.h"

#include "setup/CzuRemoteSetupApp.h"
#include "setup/control_helpers.h"
#include "vka/vka_frame_messages.h"

#include <algorithm>

namespace {

using page = zuRSetupVKAUserGroupDlg;
using editor = zuRSetupVKAUserGroupAddDlg;

// A dotted name is a field inside one slot of the table named before the dot; at() takes such a
// block with a slot number and gives the field's position in the record.
constexpr setup::layout_block group_head = setup::block_named(vka::record_layout, "group_head");
constexpr setup::layout_block groups = setup::block_named(vka::record_layout, "groups");
constexpr setup::layout_block group_idx = setup::block_named(vka::record_layout, "groups.idx");
constexpr setup::layout_block group_uidx = setup::block_named(vka::record_layout, "groups.uidx");
constexpr setup::layout_block group_name = setup::block_named(vka::record_layout, "groups.name");
constexpr setup::layout_block group_desc = setup::block_named(vka::record_layout, "groups.desc");
constexpr setup::layout_block user_head = setup::block_named(vka::record_layout, "user_head");
constexpr setup::layout_block users = setup::block_named(vka::record_layout, "users");
constexpr setup::layout_block user_gidx = setup::block_named(vka::record_layout, "users.gidx");
constexpr setup::layout_block user_name = setup::block_named(vka::record_layout, "users.name");

constexpr int COMPANY_ARCHIVE = 32;
constexpr int MAX_ROWS = 32;
constexpr int COL_NAME = 1, COL_USER = 2, COL_DESCRIPTION = 3;
constexpr int NAME_LIMIT = 13, DESCRIPTION_LIMIT = 17;
constexpr int NAME_MODE = 1, DESCRIPTION_MODE = 3;
// Counts rows of the list, not slot numbers: the first three groups in chain order cannot be
// deleted, whatever slots they occupy.
constexpr int PROTECTED_ROWS = 3;

// One right: its value cell, its field and the label beside it.
struct right {
    // Position of the value cell. The label goes one column to the left, so a right at column 4,
    // row 7 has its label at column 3, row 7.
    int col, row;
    const char* field;
    // Text number of the label; 0 marks the right whose label depends on the company code and is
    // picked in OnInitDialog.
    int label;
};
// The last is shown only under the archive company code.
constexpr right RIGHT_TABLE[page::RIGHTS] = {
    {2, 1, "groups.sys_startup", 20210},   {2, 4, "groups.setup_alarm_evt_rec", 20199},
    {2, 7, "groups.setup_cam_dis_aud", 20202}, {4, 1, "groups.setup_user", 20205},
    {4, 4, "groups.setup_network", 20206}, {4, 7, "groups.setup_system", 20207},
    {6, 1, "groups.remote_logon", 20208},  {6, 4, "groups.sys_shutdown", 20209},
    {6, 7, "groups.search_archive", 0},    {2, 10, "groups.archive_auth", 10028},
};
// Positions in RIGHT_TABLE, so they must follow any reordering of it. ARCHIVE_AUTH also has to
// stay last, because shown_rights hides it by stopping one short.
constexpr std::size_t SEARCH_ARCHIVE = 8, ARCHIVE_AUTH = 9;

// Taking the start of the table from the field's offset leaves its distance into a slot, which
// callers add to the start of the slot they want. Each field name in RIGHT_TABLE must exist in the
// layout, since the lookup result is dereferenced at once.
std::size_t right_offset(std::size_t i) {
    return setup::find_block(vka::record_layout, RIGHT_TABLE[i].field)->offset - groups.offset;
}

bool archive_company() {
    return theSetupApp().companyCode == COMPANY_ARCHIVE;
}

// Bounds the loops over RIGHT_TABLE, so outside the archive company the last right is neither put
// in a cell nor written to the record.
std::size_t shown_rights() {
    return archive_company() ? page::RIGHTS : page::RIGHTS - 1;
}

constexpr DWORD visible = WS_CHILD | WS_VISIBLE;
constexpr DWORD push = visible | WS_TABSTOP | BS_PUSHBUTTON;

const ui::dialog_template_registration page_template{UserPageTemplate(
    IDD_VKA_USER_GROUP, 107, u"User Group", 108, u"USER GROUP",
    // Groups enter and change only through the editor, which judges their names.
    {{page::IDC_GROUPS, VKA_GRID_CLASS, visible | WS_TABSTOP, 0,
      u"67=3;68=0;10004=1;22=1;102=-1;97=1;22=2;102=-1;97=1;22=3;102=-1;97=1", 78, 44, 367, 50},
     {109, WC_STATIC, visible, 0, u"GROUP AUTHORITY", 88, 141, 200, 10},
     {page::IDC_AUTHORITY, VKA_GRID_CLASS, visible | WS_TABSTOP, 0,
      u"67=6;68=10;22=1;10003=96;22=3;10003=96;22=5;10003=96;22=2;10003=46;22=4;10003=46;22=6;10003=46;"
      u"22=2;102=1;10001=2;22=2;102=4;10001=2;22=2;102=7;10001=2;22=2;102=10;10001=2;"
      u"22=4;102=1;10001=2;22=4;102=4;10001=2;22=4;102=7;10001=2;22=6;102=1;10001=2;22=6;102=4;10001=2;"
      u"22=6;102=7;10001=2",
      88, 154, 311, 109}})};

// ES_WANTRETURN lets Enter start a new line in the description; without it Enter would press the
// default OK button.
const ui::dialog_template_registration editor_template{
    {IDD_VKA_USER_GROUP_ADD,
     DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
     0,
     0,
     0,
     186,
     100,
     u"Add Group",
     u"Microsoft Sans Serif",
     8,
     {
         {110, WC_STATIC, visible, 0, u"New Group ID", 7, 9, 72, 10},
         {41, WC_STATIC, visible, 0, u"Description", 7, 28, 72, 10},
         {editor::IDC_NAME, WC_EDIT, visible | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, u"", 82, 7, 97, 14},
         {editor::IDC_DESCRIPTION, WC_EDIT,
          visible | WS_TABSTOP | WS_BORDER | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN, 0, u"", 82, 26, 97,
          46},
         {IDOK, WC_BUTTON, visible | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, u"OK", 75, 79, 50, 14},
         {IDCANCEL, WC_BUTTON, push, 0, u"Cancel", 129, 79, 50, 14},
     }}};

} // namespace

// Entry k of this chain is grid row k + 1. With head 5 and links 5 to 2 to 9, rows 1, 2 and 3 show
// slots 5, 2 and 9, so a row number must go through entry() or walk() before it can address the
// record.
vka::slot_chain VkaGroupChain(setup::record_view record) {
    return vka::slot_chain(record, group_head, groups);
}

vka::slot_chain VkaUserChain(setup::record_view record) {
    return vka::slot_chain(record, user_head, users);
}

// ---- Add Group -------------------------------------------------------------------------------------

BOOL zuRSetupVKAUserGroupAddDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    CzuRemoteSetupApp& app = theSetupApp();
    // The title depends on whether the caller filled m_name before DoModal: OnAdd leaves it empty,
    // OnEdit copies the stored name into it.
    SetWindowText(app.GetText(m_name.IsEmpty() ? 20503 : 20521));
    for (auto [id, text] : {std::pair{110, 20432}, {41, 20155}, {IDOK, 10002}, {IDCANCEL, 10003}})
        SetDlgItemText(id, app.GetText(text));
    // EM_LIMITTEXT restrains typing only; a longer text set by the program still appears whole.
    SendDlgItemMessage(IDC_NAME, EM_LIMITTEXT, NAME_LIMIT, 0);
    SendDlgItemMessage(IDC_DESCRIPTION, EM_LIMITTEXT, DESCRIPTION_LIMIT, 0);
    // Stored texts show as they are: only what is typed is judged.
    m_filling = true;
    SetDlgItemText(IDC_NAME, m_name);
    SetDlgItemText(IDC_DESCRIPTION, m_description);
    m_filling = false;
    // Only mode 1, adding, lets the name be typed. An existing group keeps its name and just its
    // description can change.
    GetDlgItem(IDC_NAME)->EnableWindow(m_mode == 1 ? TRUE : FALSE);
    // The change handlers were held off during the fill, so the OK button has to be brought up to
    // date here.
    enableOk();
    GetDlgItem(IDC_NAME)->SetFocus();
    // FALSE keeps the dialog manager from moving the focus to its own default control.
    return FALSE;
}

BOOL zuRSetupVKAUserGroupAddDlg::OnCommand(WPARAM wp, LPARAM lp) {
    // Setting the name box from code raises EN_CHANGE as well, before SetDlgItemText returns. The
    // flag keeps the handlers from judging stored texts or running again inside their own
    // clearing.
    if (HIWORD(wp) == EN_CHANGE && !m_filling) {
        if (LOWORD(wp) == IDC_NAME)
            onNameChange();
        else if (LOWORD(wp) == IDC_DESCRIPTION)
            onDescriptionChange();
    }
    return CDialog::OnCommand(wp, lp);
}

// One unacceptable character empties the whole box, not just that character. An empty text is not
// judged, as there is nothing in it to reject.
void zuRSetupVKAUserGroupAddDlg::onNameChange() {
    CString text;
    GetDlgItemText(IDC_NAME, text);
    if (!text.IsEmpty() && !IsValidNameText(text.str(), NAME_MODE)) {
        m_filling = true;
        SetDlgItemText(IDC_NAME, CString());
        m_filling = false;
    }
    // Runs after the possible clearing, so a rejected name also disables OK.
    enableOk();
}

// Works like onNameChange under another text mode, but leaves OK alone because a group may have an
// empty description.
void zuRSetupVKAUserGroupAddDlg::onDescriptionChange() {
    CString text;
    GetDlgItemText(IDC_DESCRIPTION, text);
    if (!text.IsEmpty() && !IsValidNameText(text.str(), DESCRIPTION_MODE)) {
        m_filling = true;
        SetDlgItemText(IDC_DESCRIPTION, CString());
        m_filling = false;
    }
}

void zuRSetupVKAUserGroupAddDlg::enableOk() {
    CString text;
    GetDlgItemText(IDC_NAME, text);
    GetDlgItem(IDOK)->EnableWindow(text.IsEmpty() ? FALSE : TRUE);
}

void zuRSetupVKAUserGroupAddDlg::OnOK() {
    GetDlgItemText(IDC_NAME, m_name);
    GetDlgItemText(IDC_DESCRIPTION, m_description);
    // Duplicates are looked for only when adding; in an edit the group's own stored name would
    // match itself. The walk visits linked slots only, so a name left behind in a deleted slot
    // does not block its reuse.
    if (m_mode == 1) {
        const vka::slot_chain chain = VkaGroupChain(m_names);
        for (int slot : chain.walk())
            if (m_names.text(m_names.at(group_name, static_cast<std::size_t>(slot)), group_name.size) == m_name) {
                CzuRemoteSetupApp& app = theSetupApp();
                MessageBox(app.GetText(30130), app.GetText(10058), MB_OK);
                // Returning without EndDialog keeps the editor open with the typed texts, so
                // another name can be tried.
                return;
            }
    }
    EndDialog(IDOK);
}

// ---- the page --------------------------------------------------------------------------------------

zuRSetupVKAUserGroupDlg::zuRSetupVKAUserGroupDlg() : vka_user_page(IDD_VKA_USER_GROUP) {
    addGrid(IDC_GROUPS);
    addGrid(IDC_AUTHORITY);
}

BOOL zuRSetupVKAUserGroupDlg::OnInitDialog() {
    vka_user_page::OnInitDialog();
    CzuRemoteSetupApp& app = theSetupApp();
    for (auto [id, text] : {std::pair{107, 20196}, {108, 20196}, {109, 20198}})
        SetDlgItemText(id, app.GetText(text));
    zuSpread& g = grid(IDC_GROUPS);
    setCellText(g, COL_NAME, 0, app.GetText(20136).str());
    setCellText(g, COL_USER, 0, app.GetText(20137).str());
    setCellText(g, COL_DESCRIPTION, 0, app.GetText(20155).str());
    zuSpread& a = grid(IDC_AUTHORITY);
    for (int col : {1, 3, 5})
        setCellText(a, col, 0, app.GetText(10192).str());
    for (int col : {2, 4, 6})
        setCellText(a, col, 0, app.GetText(10026).str());
    for (std::size_t i = 0; i < shown_rights(); ++i) {
        const right& rt = RIGHT_TABLE[i];
        // The archive search right carries different wording under the archive company code, hence
        // the 0 in its table row.
        const int label = i == SEARCH_ARCHIVE ? (archive_company() ? 10027 : 20528) : rt.label;
        setCellText(a, rt.col - 1, rt.row, app.GetText(label).str());
    }
    for (auto [row, text] : {std::pair{5, 20200}, {6, 20201}, {8, 20203}, {9, 20204}})
        setCellText(a, 1, row, app.GetText(text).str());
    // Row 10 holds nothing but the archive authority right, so nine rows are enough elsewhere.
    a.setMaxRows(archive_company() ? 10 : 9);
    a.setRedraw(1);
    Load();
    return TRUE;
}

int zuRSetupVKAUserGroupDlg::groupRows() {
    return grid(IDC_GROUPS).getMaxRows();
}

void zuRSetupVKAUserGroupDlg::LoadVal() {
    CWaitCursor wait;
    const setup::record_view r = record();
    zuSpread& g = grid(IDC_GROUPS);
    g.setMaxRows(0);
    // Both lists run parallel to the grid: index k belongs to row k + 1 and to chain entry k.
    m_names.clear();
    m_descriptions.clear();
    // No group is selected until ClickSpread1 accepts a row. With an empty chain the call below
    // passes row 0, this stays -1, and ChangeSpread2 finds no slot to write.
    m_selected = -1;
    const std::vector<int> chain = VkaGroupChain(r).walk();
    for (std::size_t k = 0; k < chain.size(); ++k) {
        const auto s = static_cast<std::size_t>(chain[k]);
        const int row = static_cast<int>(k) + 1;
        g.setMaxRows(row);
        m_names.push_back(r.text(r.at(group_name, s), group_name.size).str());
        m_descriptions.push_back(r.text(r.at(group_desc, s), group_desc.size).str());
        // The group stores a slot number of the user table, not a name, so the user column is
        // looked up through it.
        const std::uint8_t uidx = r.u8(r.at(group_uidx, s));
        setCellText(g, COL_NAME, row, m_names.back());
        setCellText(g, COL_USER, row, r.text(r.at(user_name, uidx), user_name.size).str());
        setCellText(g, COL_DESCRIPTION, row, m_descriptions.back());
    }
    selectGroup(static_cast<int>(chain.size()));
}

void zuRSetupVKAUserGroupDlg::SaveVal() {
    setup::record_view r = record();
    zuSpread& g = grid(IDC_GROUPS);
    const std::vector<int> chain = VkaGroupChain(r).walk();
    // The shortest of the three bounds the loop, so no index runs past the chain, the kept texts
    // or the grid.
    const std::size_t rows = std::min({chain.size(), m_names.size(), static_cast<std::size_t>(groupRows())});
    for (std::size_t k = 0; k < rows; ++k) {
        const auto s = static_cast<std::size_t>(chain[k]);
        const int row = static_cast<int>(k) + 1;
        // A text nobody changed keeps its stored bytes.
        if (const std::u16string name = cellText(g, COL_NAME, row); name != m_names[k]) {
            r.set_text(r.at(group_name, s), group_name.size, CString(name));
            // The kept text moves along with the record, so the next save compares against what is
            // now stored.
            m_names[k] = name;
        }
        if (const std::u16string desc = cellText(g, COL_DESCRIPTION, row); desc != m_descriptions[k]) {
            r.set_text(r.at(group_desc, s), group_desc.size, CString(desc));
            m_descriptions[k] = desc;
        }
    }
}

void zuRSetupVKAUserGroupDlg::selectGroup(int row) {
    grid(IDC_GROUPS).selectBlock(1, row, 1, row);
    // Called directly so that a selection made by code also loads the rights and moves m_selected.
    ClickSpread1(row);
}

void zuRSetupVKAUserGroupDlg::OnGridClick(int id, LONG, LONG row) {
    if (id == IDC_GROUPS)
        ClickSpread1(static_cast<int>(row));
}

void zuRSetupVKAUserGroupDlg::OnGridValueChanged(int id, LONG, LONG) {
    if (id == IDC_AUTHORITY)
        ChangeSpread2();
}

void zuRSetupVKAUserGroupDlg::OnGridButton(int id, LONG col, LONG row, LONG state) {
    if (id == IDC_AUTHORITY)
        ButtonClickedAuthority(col, row, state);
}

void zuRSetupVKAUserGroupDlg::ClickSpread1(int row) {
    zuSpread& a = grid(IDC_AUTHORITY);
    const setup::record_view r = record();
    // entry() answers -1 for a position outside the chain, so row 0 is harmless here and is turned
    // away by the test below.
    const int slot = VkaGroupChain(r).entry(row - 1);
    if (row >= 1 && row <= std::min(groupRows(), MAX_ROWS) && slot >= 0) {
        const std::size_t at = r.at(groups, static_cast<std::size_t>(slot));
        for (std::size_t i = 0; i < shown_rights(); ++i) {
            a.setCellValue(RIGHT_TABLE[i].col, RIGHT_TABLE[i].row, r.u8(at + right_offset(i)));
            // Keeps what the cell reads back, not the byte. If a stored 5 reads back as 1, 1 is
            // kept, and ChangeSpread2 leaves the 5 alone until the cell reads something else.
            m_shownRights[i] = cellInt(a, RIGHT_TABLE[i].col, RIGHT_TABLE[i].row);
        }
        m_selected = row - 1;
        a.setBool64(row == 1);
    }
    // The first group's rights cannot be changed.
    a.EnableWindow(row == 1 ? FALSE : TRUE);
}

// Goes through all shown rights rather than the one cell that changed, and writes those whose cell
// differs from m_shownRights to the slot of the selected group.
void zuRSetupVKAUserGroupDlg::ChangeSpread2() {
    setup::record_view r = record();
    const int slot = VkaGroupChain(r).entry(m_selected);
    if (slot < 0)
        return;
    zuSpread& a = grid(IDC_AUTHORITY);
    const std::size_t at = r.at(groups, static_cast<std::size_t>(slot));
    // A right whose cell shows what the load put there keeps its byte (a value other than 0 or 1 too).
    for (std::size_t i = 0; i < shown_rights(); ++i) {
        const int value = cellInt(a, RIGHT_TABLE[i].col, RIGHT_TABLE[i].row, m_shownRights[i]);
        if (value != m_shownRights[i]) {
            r.set_u8(at + right_offset(i), static_cast<std::uint8_t>(value));
            m_shownRights[i] = value;
        }
    }
}

void zuRSetupVKAUserGroupDlg::ButtonClickedAuthority(LONG col, LONG row, LONG state) {
    if (!archive_company())
        return;
    setup::record_view r = record();
    const int slot = VkaGroupChain(r).entry(m_selected);
    if (slot < 0)
        return;
    zuSpread& a = grid(IDC_AUTHORITY);
    const right& search = RIGHT_TABLE[SEARCH_ARCHIVE];
    const right& archive = RIGHT_TABLE[ARCHIVE_AUTH];
    // With state 1, archive authority is dropped if archive search reads 0, as when column 2, row
    // 10 is ticked while column 6, row 7 is clear. With another state it is dropped only if the
    // button was archive search itself; clearing column 2, row 1 changes nothing here.
    const bool clear = state == 1 ? cellInt(a, search.col, search.row, 1) == 0
                                  : col == search.col && row == search.row;
    if (!clear)
        return;
    // Archive authority cannot stay set while archive search is clear.
    a.setCellValue(archive.col, archive.row, 0);
    // Cell, kept value and record byte go to 0 together, so a later ChangeSpread2 sees no
    // difference.
    m_shownRights[ARCHIVE_AUTH] = 0;
    r.set_u8(r.at(groups, static_cast<std::size_t>(slot)) + right_offset(ARCHIVE_AUTH), 0);
}

void zuRSetupVKAUserGroupDlg::OnAdd() {
    zuRSetupVKAUserGroupAddDlg dlg;
    dlg.setMode(1);
    dlg.setNameList(record());
    // Points at a local object, so it must be reset as soon as DoModal returns and before any
    // early return.
    m_editor = &dlg;
    const INT_PTR result = dlg.DoModal();
    m_editor = nullptr;
    if (result != IDOK || dlg.m_name.IsEmpty())
        return;
    setup::record_view r = record();
    // Takes the lowest free slot, zeroes it and links it at the end of the chain. When no slot is
    // free it answers -1 and writes nothing.
    const int slot = VkaGroupChain(r).append();
    if (slot < 0)
        return;
    zuSpread& g = grid(IDC_GROUPS);
    const int n = groupRows();
    if (n < MAX_ROWS) {
        const auto s = static_cast<std::size_t>(slot);
        g.setMaxRows(n + 1);
        setCellText(g, COL_NAME, n + 1, dlg.m_name.str());
        // The new slot was zeroed by append, so its user number is 0 and the row shows the name in
        // user slot 0, as LoadVal would.
        setCellText(g, COL_USER, n + 1, r.text(r.at(user_name, 0), user_name.size).str());
        setCellText(g, COL_DESCRIPTION, n + 1, dlg.m_description.str());
        r.set_text(r.at(group_name, s), group_name.size, dlg.m_name);
        r.set_text(r.at(group_desc, s), group_desc.size, dlg.m_description);
        m_names.push_back(dlg.m_name.str());
        m_descriptions.push_back(dlg.m_description.str());
    }
    selectGroup(n + 1);
    g.SetFocus();
}

void zuRSetupVKAUserGroupDlg::OnEdit() {
    const int row = selectedRow(grid(IDC_GROUPS));
    const setup::record_view r = record();
    // A row outside the list counts as no slot, so the editor does not open.
    const int slot = row >= 1 && row <= groupRows() ? VkaGroupChain(r).entry(row - 1) : -1;
    if (slot < 0)
        return;
    const auto s = static_cast<std::size_t>(slot);
    zuRSetupVKAUserGroupAddDlg dlg;
    dlg.setMode(0);
    dlg.m_name = r.text(r.at(group_name, s), group_name.size);
    dlg.m_description = r.text(r.at(group_desc, s), group_desc.size);
    m_editor = &dlg;
    if (dlg.DoModal() == IDOK) {
        zuSpread& g = grid(IDC_GROUPS);
        setCellText(g, COL_NAME, row, dlg.m_name.str());
        setCellText(g, COL_DESCRIPTION, row, dlg.m_description.str());
    }
    m_editor = nullptr;
    // The edited cells reach the record here, because they now differ from the kept texts. After
    // Cancel the cells are untouched and the editor adds nothing to save.
    SaveVal();
    Load();
}

void zuRSetupVKAUserGroupDlg::OnBnClickedBtnDelete() {
    zuSpread& g = grid(IDC_GROUPS);
    const int n = groupRows();
    const int row = selectedRow(g);
    // Also catches a missing selection, since any row below 1 is within the protected range.
    if (row <= PROTECTED_ROWS || row > n)
        return;
    setup::record_view r = record();
    vka::slot_chain chain = VkaGroupChain(r);
    const int slot = chain.entry(row - 1);
    if (slot < 0)
        return;
    // In use: a user of the user chain names the very slot this row would unlink.
    for (int u : VkaUserChain(r).walk())
        if (r.u8(r.at(user_gidx, static_cast<std::size_t>(u))) == slot)
            return;
    // The predecessor, or the head, takes over this slot's link, and the slot becomes free for a
    // later append. Its other bytes stay until then, apart from the one cleared next.
    chain.unlink(row - 1);
    r.set_u8(r.at(group_idx, static_cast<std::size_t>(slot)), 0);
    g.deleteRows(row, 1);
    g.setMaxRows(n - 1);
    // SaveVal pairs texts with chain entries by position, so both lists must lose the same entry.
    // After deleting row 5 of 6, the former sixth group is entry 4 and needs its text at index 4.
    m_names.erase(m_names.begin() + (row - 1));
    m_descriptions.erase(m_descriptions.begin() + (row - 1));
    // At least three rows remain here, because only a row beyond the protected ones can be
    // deleted.
    selectGroup(n - 1);
    g.SetFocus();
    SaveVal();
    Load();
}
