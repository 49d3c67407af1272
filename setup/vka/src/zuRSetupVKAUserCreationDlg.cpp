/*
 * Lists the users of a record in a grid and adds, changes and deletes them, with a modal editor
 * for one user's data. Users live in slots linked by a chain: chain position k is grid row k + 1
 * and element k of m_ids, m_emails and m_descriptions, which hold the texts last read from or
 * written to the record. SaveVal compares the cells with those copies and writes the differences.
 * Groups and passwords bypass it and go straight to the record in OnAdd and OnEdit. Every change
 * to the chain must keep rows and copies in step.
 */
#include "vka/zuRSetupVKAUserCreationDlg.h"

#include "setup/CzuRemoteSetupApp.h"
#include "setup/control_helpers.h"
#include "vka/vka_frame_messages.h"
#include "vka/zuRSetupVKAUserGroupDlg.h"

#include <algorithm>

namespace {

using page = zuRSetupVKAUserCreationDlg;
using editor = zuRSetupVKAUserUserAddDlg;

constexpr setup::layout_block users = setup::block_named(vka::record_layout, "users");
// Holds the slot number of the user's group, not its position in the group chain or the combo box.
constexpr setup::layout_block user_gidx = setup::block_named(vka::record_layout, "users.gidx");
constexpr setup::layout_block user_name = setup::block_named(vka::record_layout, "users.name");
constexpr setup::layout_block user_password = setup::block_named(vka::record_layout, "users.password");
constexpr setup::layout_block user_email = setup::block_named(vka::record_layout, "users.email");
constexpr setup::layout_block user_desc = setup::block_named(vka::record_layout, "users.desc");
constexpr setup::layout_block group_name = setup::block_named(vka::record_layout, "groups.name");
constexpr setup::layout_block mail_head = setup::block_named(vka::record_layout, "mail_head");
constexpr setup::layout_block mail_actions = setup::block_named(vka::record_layout, "mail_actions");
constexpr setup::layout_block mail_user = setup::block_named(vka::record_layout, "mail_actions.user");
constexpr setup::layout_block remote_head = setup::block_named(vka::record_layout, "remote_head");
constexpr setup::layout_block remote_actions = setup::block_named(vka::record_layout, "remote_actions");
constexpr setup::layout_block remote_user = setup::block_named(vka::record_layout, "remote_actions.user");

constexpr int MAX_ROWS = 32;
constexpr int COL_ID = 1, COL_GROUP = 2, COL_EMAIL = 3, COL_DESCRIPTION = 4;
constexpr int TEXT_LIMIT = 32; // characters a 32-byte field cannot hold

// Limit and character rule of each edit.
struct input_rule {
    int id, limit, mode;
};
// The limit caps typing through EM_LIMITTEXT, and the mode is handed to IsValidNameText by
// onChange.
constexpr input_rule INPUT_RULES[] = {
    {editor::IDC_ID, 13, 1},    {editor::IDC_PASSWORD, 9, 3},     {editor::IDC_RETYPE, 9, 3},
    {editor::IDC_EMAIL, 31, 0}, {editor::IDC_DESCRIPTION, 17, 3},
};

// The order of this walk is also the order of the editor's combo box, so a combo position converts
// to a slot by indexing the result.
std::vector<int> group_slots(const setup::record_view& r) {
    return VkaGroupChain(r).walk();
}

// The slot is cast to an unsigned index, so callers must not pass -1 for a missing group.
std::u16string group_text(const setup::record_view& r, int slot) {
    return r.text(r.at(group_name, static_cast<std::size_t>(slot)), group_name.size).str();
}

constexpr DWORD visible = WS_CHILD | WS_VISIBLE;
constexpr DWORD push = visible | WS_TABSTOP | BS_PUSHBUTTON;
constexpr DWORD edit = visible | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;

// Users enter and change only through the editor, which judges IDs and keeps the first user's.
const ui::dialog_template_registration page_template{UserPageTemplate(
    IDD_VKA_USER_CREATION, 104, u"User", 541, u"USER",
    {{page::IDC_GRID, VKA_GRID_CLASS, visible | WS_TABSTOP, 0,
      u"67=4;68=0;10004=1;22=1;102=-1;97=1;22=2;102=-1;97=1;22=3;102=-1;97=1;22=4;102=-1;97=1", 78, 44, 367,
      50}})};

const ui::dialog_template_registration editor_template{
    {IDD_VKA_USER_ADD,
     DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
     0,
     0,
     0,
     195,
     183,
     u"User Creation",
     u"Microsoft Sans Serif",
     8,
     {
         {98, WC_STATIC, visible, 0, u"  New ID", 7, 10, 72, 10},
         {99, WC_STATIC, visible, 0, u"  New Password", 7, 32, 72, 10},
         {100, WC_STATIC, visible, 0, u"Retype Password", 7, 54, 72, 10},
         {101, WC_STATIC, visible, 0, u"  E-Mail", 7, 76, 72, 10},
         {102, WC_STATIC, visible, 0, u"  Group", 7, 98, 72, 10},
         {41, WC_STATIC, visible, 0, u"  Description", 7, 120, 72, 10},
         {editor::IDC_ID, WC_EDIT, edit, 0, u"", 82, 8, 106, 14},
         {editor::IDC_PASSWORD, WC_EDIT, edit | ES_PASSWORD, 0, u"", 82, 30, 106, 14},
         {editor::IDC_RETYPE, WC_EDIT, edit | ES_PASSWORD, 0, u"", 82, 52, 106, 14},
         {editor::IDC_EMAIL, WC_EDIT, edit, 0, u"", 82, 74, 106, 14},
         {editor::IDC_GROUP, WC_COMBOBOX, visible | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0, u"", 82, 96,
          106, 80},
         {editor::IDC_DESCRIPTION, WC_EDIT, edit, 0, u"", 82, 118, 106, 14},
         {IDOK, WC_BUTTON, visible | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, u"OK", 82, 160, 50, 14},
         {IDCANCEL, WC_BUTTON, push, 0, u"Cancel", 138, 160, 50, 14},
     }}};

} // namespace

// ---- User Creation ---------------------------------------------------------------------------------

void zuRSetupVKAUserUserAddDlg::setEdit(const CString& id, const CString& password, const CString& email,
                                        const CString& description, int group, bool firstUser, int slot) {
    // Has to run before DoModal, because OnInitDialog fills the controls from these members. The
    // stored copies stay as they are while OnOK overwrites the others, which is how it tells a
    // changed ID or password from an untouched one. The group is a position in the combo box, -1
    // if the chain lacks it, while slot is the user's own slot.
    m_edit = true;
    m_id = m_storedId = id;
    m_password = m_storedPassword = password;
    m_email = email;
    m_description = description;
    m_group = m_storedGroup = group;
    m_firstUser = firstUser;
    m_slot = slot;
}

BOOL zuRSetupVKAUserUserAddDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    CzuRemoteSetupApp& app = theSetupApp();
    SetWindowText(app.GetText(m_id.IsEmpty() ? 20522 : 20523));
    for (auto [id, text] : {std::pair{98, 20193}, {99, 20194}, {100, 20195}, {101, 10032}, {102, 10029},
                            {41, 20155}, {IDOK, 10002}, {IDCANCEL, 10003}})
        SetDlgItemText(id, app.GetText(text));
    for (const input_rule& rule : INPUT_RULES)
        SendDlgItemMessage(rule.id, EM_LIMITTEXT, static_cast<WPARAM>(rule.limit), 0);
    // The entries carry no slot number; a position means something only together with the group
    // chain that was walked here.
    for (int slot : group_slots(m_record))
        SendDlgItemMessage(IDC_GROUP, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(group_text(m_record, slot).c_str()));
    // A new user starts with the first group. This also applies to an edited user whose group is
    // not in the chain, which is why OnEdit looks at m_groupChanged before it takes the position
    // over.
    SendDlgItemMessage(IDC_GROUP, CB_SETCURSEL, 0, 0);
    // Stored texts show as they are: only what is typed is judged.
    m_filling = true;
    // SetDlgItemText raises EN_CHANGE at once. Without m_filling, onChange would judge the stored
    // texts and empty those that break today's rules.
    if (m_edit) {
        SetDlgItemText(IDC_ID, m_id);
        SetDlgItemText(IDC_PASSWORD, m_password);
        SetDlgItemText(IDC_RETYPE, m_password);
        SetDlgItemText(IDC_EMAIL, m_email);
        SetDlgItemText(IDC_DESCRIPTION, m_description);
        // A position of -1 would clear the preselection, so it is left out.
        if (m_storedGroup >= 0)
            SendDlgItemMessage(IDC_GROUP, CB_SETCURSEL, static_cast<WPARAM>(m_storedGroup), 0);
    }
    m_filling = false;
    // The first user keeps both ID and group; the other fields stay open.
    GetDlgItem(IDC_GROUP)->EnableWindow(m_firstUser ? FALSE : TRUE);
    GetDlgItem(IDC_ID)->EnableWindow(m_firstUser ? FALSE : TRUE);
    // The changes made while m_filling was set did not reach enableOk, so the button gets its
    // first state here.
    enableOk();
    return TRUE;
}

BOOL zuRSetupVKAUserUserAddDlg::PreTranslateMessage(MSG* msg) {
    // Neither Enter nor Escape ends the editor.
    if (msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE))
        return TRUE;
    return CDialog::PreTranslateMessage(msg);
}

BOOL zuRSetupVKAUserUserAddDlg::OnCommand(WPARAM wp, LPARAM lp) {
    // The high word carries the notification and the low word the control. CB_SETCURSEL sends no
    // CBN_SELCHANGE, so m_groupChanged records only a choice made by the operator, not the
    // preselection from OnInitDialog.
    if (HIWORD(wp) == EN_CHANGE && !m_filling)
        onChange(LOWORD(wp));
    else if (HIWORD(wp) == CBN_SELCHANGE && LOWORD(wp) == IDC_GROUP)
        m_groupChanged = true;
    return CDialog::OnCommand(wp, lp);
}

void zuRSetupVKAUserUserAddDlg::onChange(int id) {
    for (const input_rule& rule : INPUT_RULES) {
        if (rule.id != id)
            continue;
        CString text;
        GetDlgItemText(id, text);
        // One unacceptable character empties the whole field, not just that character. Empty text
        // is let through, so clearing a field is not judged.
        if (!text.IsEmpty() && !IsValidNameText(text.str(), rule.mode)) {
            // Clearing the field raises EN_CHANGE again; the flag keeps that from calling onChange
            // a second time.
            m_filling = true;
            SetDlgItemText(id, CString());
            m_filling = false;
        }
    }
    enableOk();
}

void zuRSetupVKAUserUserAddDlg::enableOk() {
    CString id, password;
    GetDlgItemText(IDC_ID, id);
    GetDlgItemText(IDC_PASSWORD, password);
    // Deliberately stricter than the ID alone: a new account wants a password too, so that no account
    // is made that anyone knowing its ID could log on with.
    const bool ok = !id.IsEmpty() && (m_edit || !password.IsEmpty());
    GetDlgItem(IDOK)->EnableWindow(ok ? TRUE : FALSE);
}

bool zuRSetupVKAUserUserAddDlg::duplicate(const CString& id) const {
    // Only slots in the chain count, so an ID left behind in a freed slot does not block a new
    // user. The user's own slot is passed over, or an edited user would clash with itself.
    for (int slot : VkaUserChain(m_record).walk())
        if (slot != m_slot &&
            m_record.text(m_record.at(user_name, static_cast<std::size_t>(slot)), user_name.size) == id)
            return true;
    return false;
}

void zuRSetupVKAUserUserAddDlg::warn(int text, UINT icon) {
    CzuRemoteSetupApp& app = theSetupApp();
    MessageBox(app.GetText(text), app.GetText(10058), MB_OK | icon);
}

// Takes the fields into the members and runs the checks one after another. The first failure warns
// and returns without EndDialog, so the editor stays open with everything as typed. The caller
// reads the members only after IDOK.
void zuRSetupVKAUserUserAddDlg::OnOK() {
    CString retype;
    GetDlgItemText(IDC_ID, m_id);
    GetDlgItemText(IDC_PASSWORD, m_password);
    GetDlgItemText(IDC_RETYPE, retype);
    GetDlgItemText(IDC_EMAIL, m_email);
    GetDlgItemText(IDC_DESCRIPTION, m_description);
    const auto chosen = static_cast<int>(SendDlgItemMessage(IDC_GROUP, CB_GETCURSEL, 0, 0));
    // This is a combo position, or -1 when nothing is selected; OnAdd and OnEdit check the range
    // and turn it into a slot.
    m_group = chosen;
    // An unchanged ID is not compared with the others, so a user whose ID already occurs twice in
    // the record can still have other fields edited.
    const bool idChanged = !m_edit || m_id != m_storedId;
    const bool passwordChanged = !m_edit || m_password != m_storedPassword;
    if (idChanged && duplicate(m_id)) {
        warn(30130, 0);
        return;
    }
    if (!m_edit && m_id.GetLength() >= TEXT_LIMIT) {
        warn(30064, MB_ICONWARNING);
        return;
    }
    if (!m_edit && m_password.GetLength() >= TEXT_LIMIT) {
        warn(30065, MB_ICONWARNING);
        return;
    }
    // With an unchanged password the retype field does not matter.
    if (passwordChanged && m_password != retype) {
        warn(30066, MB_ICONWARNING);
        return;
    }
    EndDialog(IDOK);
}

// ---- the page --------------------------------------------------------------------------------------

zuRSetupVKAUserCreationDlg::zuRSetupVKAUserCreationDlg() : vka_user_page(IDD_VKA_USER_CREATION) {
    addGrid(IDC_GRID);
}

BOOL zuRSetupVKAUserCreationDlg::OnInitDialog() {
    vka_user_page::OnInitDialog();
    CzuRemoteSetupApp& app = theSetupApp();
    for (auto [id, text] : {std::pair{104, 10044}, {541, 10044}})
        SetDlgItemText(id, app.GetText(text));
    zuSpread& g = grid(IDC_GRID);
    // Row 0 is the heading row, so user rows start at 1.
    for (auto [col, text] : {std::pair{COL_ID, 20117}, {COL_GROUP, 10029}, {COL_EMAIL, 10032}, {COL_DESCRIPTION, 20155}})
        setCellText(g, col, 0, app.GetText(text).str());
    Load();
    return TRUE;
}

int zuRSetupVKAUserCreationDlg::userRows() {
    return grid(IDC_GRID).getMaxRows();
}

void zuRSetupVKAUserCreationDlg::setRow(int row, const std::u16string& id, const std::u16string& group,
                                        const std::u16string& email, const std::u16string& desc) {
    zuSpread& g = grid(IDC_GRID);
    setCellText(g, COL_ID, row, id);
    setCellText(g, COL_GROUP, row, group);
    setCellText(g, COL_EMAIL, row, email);
    setCellText(g, COL_DESCRIPTION, row, desc);
}

void zuRSetupVKAUserCreationDlg::LoadVal() {
    CWaitCursor wait;
    const setup::record_view r = record();
    zuSpread& g = grid(IDC_GRID);
    // Rows and copies are emptied together, as both are rebuilt from the chain.
    g.setMaxRows(0);
    m_ids.clear();
    m_emails.clear();
    m_descriptions.clear();
    const std::vector<int> chain = VkaUserChain(r).walk();
    const std::vector<int> groups = group_slots(r);
    for (std::size_t k = 0; k < chain.size(); ++k) {
        const auto t = static_cast<std::size_t>(chain[k]);
        // The chain counts from 0 and the grid from 1: the third user in the chain has k = 2 and
        // goes to row 3, whatever its slot number is.
        const int row = static_cast<int>(k) + 1;
        // The row has to exist before setRow writes its cells.
        g.setMaxRows(row);
        m_ids.push_back(r.text(r.at(user_name, t), user_name.size).str());
        m_emails.push_back(r.text(r.at(user_email, t), user_email.size).str());
        m_descriptions.push_back(r.text(r.at(user_desc, t), user_desc.size).str());
        const int gidx = r.u8(r.at(user_gidx, t));
        // A user may name a group slot that is no longer linked. The cell is then blank instead of
        // showing the text left in that slot, and the stored number stays untouched.
        const bool found = std::find(groups.begin(), groups.end(), gidx) != groups.end();
        setRow(row, m_ids.back(), found ? group_text(r, gidx) : std::u16string(), m_emails.back(),
               m_descriptions.back());
    }
}

void zuRSetupVKAUserCreationDlg::SaveVal() {
    setup::record_view r = record();
    zuSpread& g = grid(IDC_GRID);
    const std::vector<int> chain = VkaUserChain(r).walk();
    // Chain, copies and rows can differ in length; the shortest one bounds the loop, so none of
    // them is read past its end.
    const std::size_t rows = std::min({chain.size(), m_ids.size(), static_cast<std::size_t>(userRows())});
    // A text nobody changed keeps its stored bytes.
    const auto store = [&](std::u16string& shown, int col, int row, std::size_t offset, std::size_t size) {
        const std::u16string text = cellText(g, col, row);
        if (text == shown)
            return;
        r.set_text(offset, size, CString(text));
        // The copy follows the record, so the next save does not write this text again.
        shown = text;
    };
    // Group and password are left out on purpose of this loop's data: the grid has no password
    // column, and a group cell holds a name where the record needs a slot number.
    for (std::size_t k = 0; k < rows; ++k) {
        const auto t = static_cast<std::size_t>(chain[k]);
        const int row = static_cast<int>(k) + 1;
        store(m_ids[k], COL_ID, row, r.at(user_name, t), user_name.size);
        store(m_emails[k], COL_EMAIL, row, r.at(user_email, t), user_email.size);
        store(m_descriptions[k], COL_DESCRIPTION, row, r.at(user_desc, t), user_desc.size);
    }
}

void zuRSetupVKAUserCreationDlg::OnAdd() {
    zuRSetupVKAUserUserAddDlg dlg;
    // The editor reads the groups and the existing IDs from this record, so it must be set before
    // DoModal.
    dlg.setRecord(record());
    m_editor = &dlg;
    const INT_PTR result = dlg.DoModal();
    // The editor is a local object, so the pointer is cleared before any return can leave it
    // dangling.
    m_editor = nullptr;
    if (result != IDOK)
        return;
    setup::record_view r = record();
    // A negative result means that no slot could be linked, and nothing is written.
    const int slot = VkaUserChain(r).append();
    if (slot < 0)
        return;
    zuSpread& g = grid(IDC_GRID);
    const int n = userRows();
    if (n < MAX_ROWS) {
        const auto t = static_cast<std::size_t>(slot);
        const std::vector<int> groups = group_slots(r);
        // The combo position becomes a slot through the chain: with groups in slots 0, 3 and 5,
        // position 1 stands for slot 3. Without a valid position the group cell stays blank and
        // the group byte is not written here.
        const bool listed = dlg.m_group >= 0 && static_cast<std::size_t>(dlg.m_group) < groups.size();
        const int group = listed ? groups[static_cast<std::size_t>(dlg.m_group)] : -1;
        g.setMaxRows(n + 1);
        setRow(n + 1, dlg.m_id.str(), listed ? group_text(r, group) : std::u16string(), dlg.m_email.str(),
               dlg.m_description.str());
        r.set_text(r.at(user_password, t), user_password.size, dlg.m_password);
        r.set_text(r.at(user_email, t), user_email.size, dlg.m_email);
        r.set_text(r.at(user_desc, t), user_desc.size, dlg.m_description);
        if (listed)
            r.set_u8(r.at(user_gidx, t), static_cast<std::uint8_t>(group));
        // The ID goes in with the save below.
        m_ids.emplace_back();
        // These texts are already in the record, so the copies equal the cells and SaveVal passes
        // over them. The ID copy is empty while the cell is not, and that difference makes SaveVal
        // store the ID.
        m_emails.push_back(dlg.m_email.str());
        m_descriptions.push_back(dlg.m_description.str());
    }
    g.selectBlock(1, n + 1, 1, n + 1);
    g.SetFocus();
    // The save must come before the reload: until then the new ID exists only in its cell, and
    // rebuilding the rows from the record would lose it.
    SaveVal();
    Load();
}

void zuRSetupVKAUserCreationDlg::OnEdit() {
    // Pending cell texts go into the record first, because the editor gets e-mail and description
    // from there.
    SaveVal();
    zuSpread& g = grid(IDC_GRID);
    const int n = userRows();
    const int row = selectedRow(g);
    setup::record_view r = record();
    // Rows count from 1 and chain entries from 0. The heading row or a row outside the list gives
    // -1 and ends the edit.
    const int slot = row >= 1 && row <= n ? VkaUserChain(r).entry(row - 1) : -1;
    if (slot < 0)
        return;
    const auto t = static_cast<std::size_t>(slot);
    const std::vector<int> groups = group_slots(r);
    const int gidx = r.u8(r.at(user_gidx, t));
    const auto found = std::find(groups.begin(), groups.end(), gidx);
    // The reverse of the lookup in OnAdd: with groups in slots 0, 3 and 5, a stored 5 gives
    // position 2. A group outside the chain gives -1.
    const int position = found == groups.end() ? -1 : static_cast<int>(found - groups.begin());
    const CString password = r.text(r.at(user_password, t), user_password.size);
    zuRSetupVKAUserUserAddDlg dlg;
    dlg.setRecord(r);
    // Row 1 is the first user, for whom the editor locks ID and group.
    dlg.setEdit(CString(cellText(g, COL_ID, row)), password, r.text(r.at(user_email, t), user_email.size),
                r.text(r.at(user_desc, t), user_desc.size), position, row == 1, slot);
    m_editor = &dlg;
    const INT_PTR result = dlg.DoModal();
    m_editor = nullptr;
    if (result != IDOK)
        return;
    // ID, e-mail and description go only into the cells. They now differ from the copies, so the
    // next SaveVal writes them to the record.
    setCellText(g, COL_ID, row, dlg.m_id.str());
    // A user whose group the chain lacks keeps it unless the operator chose one.
    const bool chosen = dlg.m_group >= 0 && static_cast<std::size_t>(dlg.m_group) < groups.size();
    // For a user without a listed group the combo box shows the first group anyway. Without the
    // m_groupChanged test, a plain OK would move that user into it.
    if (chosen && (position >= 0 || dlg.m_groupChanged)) {
        const int group = groups[static_cast<std::size_t>(dlg.m_group)];
        setCellText(g, COL_GROUP, row, group_text(r, group));
        r.set_u8(r.at(user_gidx, t), static_cast<std::uint8_t>(group));
    }
    setCellText(g, COL_EMAIL, row, dlg.m_email.str());
    setCellText(g, COL_DESCRIPTION, row, dlg.m_description.str());
    // The grid does not show the password, so SaveVal could not pick it up. An unchanged one keeps
    // its stored bytes.
    if (dlg.m_password != password)
        r.set_text(r.at(user_password, t), user_password.size, dlg.m_password);
    mark_edited();
}

void zuRSetupVKAUserCreationDlg::OnBnClickedBtnDelete() {
    zuSpread& g = grid(IDC_GRID);
    const int n = userRows();
    const int row = selectedRow(g);
    // The first user cannot be deleted, and neither can a row outside the list.
    if (row <= 1 || n <= 1 || row > n)
        return;
    setup::record_view r = record();
    vka::slot_chain chain = VkaUserChain(r);
    // The slot is read before the unlink, because afterwards the same position names the next
    // user.
    const int slot = chain.entry(row - 1);
    if (slot < 0)
        return;
    // In use: an e-mail or remote notification names the very slot this row would unlink.
    const auto names = [&](const setup::layout_block& head, const setup::layout_block& slots,
                           const setup::layout_block& user) {
        // Only linked actions are looked at; an entry left in an unlinked slot does not hold the
        // user back.
        for (int e : vka::slot_chain(r, head, slots).walk())
            if (r.u8(r.at(user, static_cast<std::size_t>(e))) == slot)
                return true;
        return false;
    };
    if (names(mail_head, mail_actions, mail_user) || names(remote_head, remote_actions, remote_user))
        return;
    chain.unlink(row - 1);
    // A freed slot keeps no password.
    for (std::uint8_t& b : r.bytes(r.at(user_password, static_cast<std::size_t>(slot)), user_password.size))
        b = 0;
    g.deleteRows(row, 1);
    g.setMaxRows(n - 1);
    // The copies lose the same position as the grid and the chain. After row 3 is deleted, the
    // former row 4 is row 3 and its texts are at index 2; otherwise SaveVal would compare each
    // later row with another user's text.
    m_ids.erase(m_ids.begin() + (row - 1));
    m_emails.erase(m_emails.begin() + (row - 1));
    m_descriptions.erase(m_descriptions.begin() + (row - 1));
    // The selection moves to the last remaining row, which exists because n was at least 2.
    g.selectBlock(1, n - 1, 1, n - 1);
    g.SetFocus();
    SaveVal();
    Load();
}
