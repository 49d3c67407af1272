/*
 * Edits one user entry, a fixed block of bytes, in a modal dialog. The caller hands it in with
 * setEntry, runs the dialog and fetches the result with getEntry. OnInitDialog decodes the entry
 * into members and keeps a second copy of each as the stored value; the change handlers judge
 * typed text and switch the OK button. OnOkButton checks everything again, and buildEntry then
 * makes the new entry, copying the original bytes wherever a value equals its stored copy.
 */
#include "qx/zuRSetupQXSystemUserAddDlg.h"

#include "setup/CzuRemoteSetupApp.h"
#include "setup/control_helpers.h"
#include "setup/record_view.h"

#include <cstring>

namespace {

using editor = zuRSetupQXSystemUserAddDlg;
constexpr DWORD visible = WS_CHILD | WS_VISIBLE;
constexpr DWORD edit = visible | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
constexpr DWORD list = visible | WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL;
// Byte offsets inside the entry. The ID takes bytes 0 to 31, the password 32 to 63, the e-mail 64
// to 127, the notify number starts at 128 and the group name takes 196 to 227, so an entry needs
// at least 228 bytes.
constexpr std::size_t ID = 0, PASSWORD = 32, EMAIL = 64, NOTIFY = 128, GROUP = 196;
constexpr std::size_t ID_SIZE = 32, PASSWORD_SIZE = 32, EMAIL_SIZE = 64, GROUP_SIZE = 32;
// The position is the list index held in m_group, and the text is what the entry stores, so the
// order must match the tests in OnInitDialog.
const char16_t* const groups[] = {u"USER", u"MANAGER", u"ADMIN"};

const ui::dialog_template_registration editor_template{
    {IDD_QX_SYSTEM_USER_ADD,
     DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
     0,
     0,
     0,
     199,
     137,
     u"Add / Modify User ID",
     u"MS Shell Dlg",
     8,
     {{29, WC_STATIC, visible, 0, u"", 10, 12, 70, 10},
      {editor::IDC_USER_ID, WC_EDIT, edit, 0, u"", 84, 10, 105, 13},
      {102, WC_STATIC, visible, 0, u"", 10, 30, 70, 10},
      {editor::IDC_GROUP, WC_COMBOBOX, list, 0, u"", 84, 28, 105, 60},
      {405, WC_STATIC, visible, 0, u"", 10, 48, 70, 10},
      {editor::IDC_PASSWORD, WC_EDIT, edit | ES_PASSWORD, 0, u"", 84, 46, 105, 13},
      // The confirmation is never shown.
      {113, WC_STATIC, 0, 0, u"", 10, 48, 70, 10},
      {editor::IDC_CONFIRM, WC_EDIT, WS_CHILD | WS_BORDER | ES_PASSWORD, 0, u"", 84, 46, 105, 13},
      {101, WC_STATIC, visible, 0, u"", 10, 66, 70, 10},
      {editor::IDC_EMAIL, WC_EDIT, edit, 0, u"", 84, 64, 105, 13},
      {138, WC_STATIC, visible, 0, u"", 10, 84, 70, 10},
      {editor::IDC_NOTIFY, WC_COMBOBOX, list, 0, u"", 84, 82, 105, 60},
      {IDOK, WC_BUTTON, visible | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, u"OK", 84, 112, 50, 16},
      {IDCANCEL, WC_BUTTON, visible | WS_TABSTOP, 0, u"Cancel", 139, 112, 50, 16}}}};

} // namespace

// A null entry leaves the held bytes as they are; otherwise the caller must supply m_entry.size()
// bytes. Call it before the dialog opens, since OnInitDialog decodes the entry.
void zuRSetupQXSystemUserAddDlg::setEntry(const std::uint8_t* entry, bool newUser) {
    if (entry != nullptr)
        std::memcpy(m_entry.data(), entry, m_entry.size());
    m_newUser = newUser;
}

// Returns the bytes from setEntry until OnOkButton has accepted the input, so a cancelled dialog
// gives back the entry unchanged.
void zuRSetupQXSystemUserAddDlg::getEntry(std::uint8_t* entry) const {
    if (entry != nullptr)
        std::memcpy(entry, m_entry.data(), m_entry.size());
}

void zuRSetupQXSystemUserAddDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    // Lengths are the fields' less one; a stored text that fills its field stands as it is.
    DDX_Text(pDX, IDC_USER_ID, m_userId);
    // On reading, the length check is skipped for a text equal to the stored one. A stored ID of
    // ten characters therefore passes untouched, while a newly typed one of eight fails the limit
    // of 7.
    if (!pDX->m_bSaveAndValidate || m_userId != m_storedUserId)
        DDV_MaxChars(pDX, m_userId, 7);
    DDX_Text(pDX, IDC_PASSWORD, m_password);
    if (!pDX->m_bSaveAndValidate || m_password != m_storedPassword)
        DDV_MaxChars(pDX, m_password, 31);
    DDX_Text(pDX, IDC_EMAIL, m_email);
    if (!pDX->m_bSaveAndValidate || m_email != m_storedEmail)
        DDV_MaxChars(pDX, m_email, 63);
    DDX_Text(pDX, IDC_CONFIRM, m_confirm);
    DDV_MaxChars(pDX, m_confirm, 31);
    DDX_CBIndex(pDX, IDC_GROUP, m_group);
    DDX_CBIndex(pDX, IDC_NOTIFY, m_notify);
}

BOOL zuRSetupQXSystemUserAddDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    CzuRemoteSetupApp& app = theSetupApp();
    SetWindowText(app.GetText(m_newUser ? 20192 : 20140));
    for (auto [id, text] : {std::pair{29, 20117},
                            {102, 10029},
                            {101, 10032},
                            {138, 10096},
                            {405, 10053},
                            {113, 20049},
                            {IDOK, 10002},
                            {IDCANCEL, 10003}})
        SetDlgItemText(id, app.GetText(text));
    FillComboFromStrings(this, IDC_NOTIFY, {app.GetText(10050), app.GetText(10049)});
    FillComboFromStrings(this, IDC_GROUP, {CString(groups[0]), CString(groups[1]), CString(groups[2])});
    SendDlgItemMessage(IDC_USER_ID, EM_LIMITTEXT, 18, 0);
    SendDlgItemMessage(IDC_EMAIL, EM_LIMITTEXT, 64, 0);
    SendDlgItemMessage(IDC_PASSWORD, EM_LIMITTEXT, 18, 0);

    const setup::record_view view(m_entry.data(), m_entry.size());
    m_userId = view.text(ID, ID_SIZE);
    m_password = view.text(PASSWORD, PASSWORD_SIZE);
    m_email = view.text(EMAIL, EMAIL_SIZE);
    const CString group = view.text(GROUP, GROUP_SIZE);
    // A new user starts as MANAGER. For an existing user, a group text that is neither USER nor
    // MANAGER is shown as ADMIN, but its bytes are kept as long as the selection stays the same.
    m_group = m_newUser ? 1 : group == CString(u"USER") ? 0 : group == CString(u"MANAGER") ? 1 : 2;
    // A stored index the list lacks shows no item, and is kept unless the operator chooses.
    const std::int32_t notify = view.s32(NOTIFY);
    m_notify = notify == 0 || notify == 1 ? notify : -1;
    // These copies must be taken before the operator can type; DoDataExchange, OnOkButton and
    // buildEntry compare with them to tell typed text from stored text.
    m_storedUserId = m_userId;
    m_storedPassword = m_password;
    m_storedEmail = m_email;
    m_storedGroup = m_group;
    m_storedNotify = m_notify;

    // The ADMIN account can be neither renamed nor moved to another group; its password, e-mail
    // and notify choice stay open.
    if (m_userId == CString(u"ADMIN")) {
        GetDlgItem(IDC_GROUP)->EnableWindow(FALSE);
        GetDlgItem(IDC_USER_ID)->EnableWindow(FALSE);
    }
    // Filling the boxes raises EN_CHANGE, and without m_filling each one would start a handler
    // that reads half-filled boxes back into the members.
    m_filling = true;
    UpdateData(FALSE);
    m_filling = false;
    enableOk();
    return TRUE;
}

// Judges the members, not the boxes, so the boxes must have been read with UpdateData(TRUE) or the
// members set beforehand.
void zuRSetupQXSystemUserAddDlg::enableOk() {
    GetDlgItem(IDOK)->EnableWindow(!m_userId.IsEmpty() && !m_password.IsEmpty() ? TRUE : FALSE);
}

BOOL zuRSetupQXSystemUserAddDlg::OnCommand(WPARAM wp, LPARAM lp) {
    const int id = LOWORD(wp);
    const UINT code = HIWORD(wp);
    if (code == EN_CHANGE && !m_filling) {
        if (id == IDC_USER_ID)
            OnUserIdChange();
        else if (id == IDC_PASSWORD)
            OnPasswordChange();
        else if (id == IDC_EMAIL)
            OnEmailChange();
    } else if (code == BN_CLICKED && id == IDOK) {
        OnOkButton();
        // Returning here keeps the base class from closing the dialog on its own; only OnOkButton
        // decides that.
        return TRUE;
    }
    return CDialog::OnCommand(wp, lp);
}

// Each change reads every box (the framework's length check with it) and judges the typed text.
void zuRSetupQXSystemUserAddDlg::OnUserIdChange() {
    UpdateData(TRUE);
    // A refused text empties the whole ID, and the write-back below shows the empty box.
    if (!IsValidHostText(m_userId.str()))
        m_userId = CString();
    enableOk();
    m_filling = true;
    UpdateData(FALSE);
    m_filling = false;
}

void zuRSetupQXSystemUserAddDlg::OnPasswordChange() {
    UpdateData(TRUE);
    // Only the member is emptied, with no write-back to the box; the OK button then turns grey
    // through enableOk.
    if (!IsValidHostText(m_password.str()))
        m_password = CString();
    enableOk();
}

void zuRSetupQXSystemUserAddDlg::OnEmailChange() {
    UpdateData(TRUE);
    if (!IsValidHostText(m_email.str()))
        m_email = CString();
    m_filling = true;
    UpdateData(FALSE);
    m_filling = false;
}

void zuRSetupQXSystemUserAddDlg::OnOkButton() {
    if (!UpdateData(TRUE))
        return; // a box holds more than its field takes; the framework told why
    // Typed texts are judged again; stored ones stand as they are.
    if (m_userId != m_storedUserId && !IsValidHostText(m_userId.str()))
        m_userId = CString();
    if (m_password != m_storedPassword && !IsValidHostText(m_password.str()))
        m_password = CString();
    if (m_email != m_storedEmail && !m_email.IsEmpty() && !IsValidHostText(m_email.str()))
        m_email = CString();
    // A text refused just above has left its member empty, so the boxes are refilled to show that
    // before the dialog waits for new input.
    if (m_userId.IsEmpty() || m_password.IsEmpty()) {
        m_filling = true;
        UpdateData(FALSE);
        m_filling = false;
        enableOk();
        return;
    }
    // The e-mail may be left empty, but if given it needs an '@', whether typed or stored.
    if (!m_email.IsEmpty() && m_email.str().find(u'@') == std::u16string::npos) {
        CzuRemoteSetupApp& app = theSetupApp();
        MessageBox(app.FormatText(30134, u"@"), app.GetText(10058), MB_OK | MB_ICONWARNING);
        return;
    }
    // The entry has to be complete before EndDialog, because the caller fetches it with getEntry
    // afterwards.
    buildEntry();
    EndDialog(IDOK);
}

void zuRSetupQXSystemUserAddDlg::buildEntry() {
    // Starts as zeros, so bytes outside the five fields end up zero in the result.
    entry built{};
    setup::record_view out(built.data(), built.size());
    const setup::record_view in(m_entry.data(), m_entry.size());
    // A text the operator left as it was goes back byte for byte.
    auto put = [&](std::size_t at, std::size_t size, const CString& value, const CString& stored) {
        // Copying the whole field also keeps any bytes after the text's end. A new user has no
        // original worth keeping, so its texts are always written afresh.
        if (value == stored && !m_newUser)
            std::memcpy(built.data() + at, m_entry.data() + at, size);
        else
            out.set_text(at, size, value);
    };
    put(ID, ID_SIZE, m_userId, m_storedUserId);
    put(PASSWORD, PASSWORD_SIZE, m_password, m_storedPassword);
    put(EMAIL, EMAIL_SIZE, m_email, m_storedEmail);
    // Comparing indexes keeps an unknown group name: it was shown as index 2, and an index still
    // at 2 copies the old bytes back.
    if (m_group == m_storedGroup && !m_newUser)
        std::memcpy(built.data() + GROUP, m_entry.data() + GROUP, GROUP_SIZE);
    else
        out.set_text(GROUP, GROUP_SIZE, CString(groups[m_group >= 0 && m_group <= 2 ? m_group : 2]));
    // With no item selected the old number is written back: a stored 5 became -1 in OnInitDialog
    // and returns here as 5.
    out.set_le32(NOTIFY, static_cast<std::uint32_t>(m_notify < 0 ? in.s32(NOTIFY) : m_notify));
    // Assigned last, because the copies above and the view in still read the old bytes.
    m_entry = built;
}
