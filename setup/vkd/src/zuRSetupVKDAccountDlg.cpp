/*
 * Edits one user slot in a private copy: setEntry fills it, the dialog shows it, OnOK puts the
 * changes into it and getEntry hands it back, so a cancelled dialog leaves the copy as it was
 * given. The texts are checked at each change, and a change of the user ID or password also
 * decides anew whether OK is enabled. Because setting a field's text raises the same change
 * message as typing, m_settingText marks the dialog's own writes and the handlers then do nothing.
 */
#include "vkd/zuRSetupVKDAccountDlg.h"

#include "setup/CzuRemoteSetupApp.h"
#include "setup/control_helpers.h"
#include "setup/record_text.h"
#include "setup/zuRSetupAccountDlg.h"

#include <cstring>
#include <utility>

namespace {

constexpr int COMPANY_OWN_TEXTS = 65;
constexpr int COMPANY_WITHOUT_RULE_WARNING = 71;
constexpr int TEXT_WARNING = 10058;
constexpr int TEXT_PASSWORD_RULE = 30001;
constexpr int TEXT_EMAIL_48 = 40017;
constexpr int USER_ID_CHARS = 10;
constexpr int PASSWORD_CHARS = 14;
constexpr int EMAIL_CHARS = 36;
constexpr const char16_t* ADMIN = u"ADMIN";

constexpr char GROUPS[3][30] = {"USER", "MANAGER", "ADMIN"};

constexpr DWORD label = WS_CHILD | WS_VISIBLE | SS_LEFT;
constexpr DWORD edit = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
constexpr DWORD list = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
constexpr DWORD button = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;

const ui::dialog_template_registration account_template{
    {IDD_VKD_ACCOUNT,
     DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
     0,
     0,
     0,
     210,
     118,
     u"Add / Modify User ID",
     u"Microsoft Sans Serif",
     8,
     {{29, WC_STATIC, label, 0, u"User ID", 10, 12, 70, 8},
      {IDC_VKD_ACCOUNT_USER, WC_EDIT, edit, 0, u"", 86, 10, 114, 12},
      {405, WC_STATIC, label, 0, u"Password", 10, 28, 70, 8},
      {IDC_VKD_ACCOUNT_PASSWORD, WC_EDIT, edit | ES_PASSWORD, 0, u"", 86, 26, 114, 12},
      {102, WC_STATIC, label, 0, u"Group", 10, 44, 70, 8},
      {IDC_VKD_ACCOUNT_GROUP, WC_COMBOBOX, list, 0, u"", 86, 42, 114, 60},
      {IDC_VKD_ACCOUNT_EMAIL_LABEL, WC_STATIC, label, 0, u"E-mail", 10, 60, 70, 8},
      {IDC_VKD_ACCOUNT_EMAIL, WC_EDIT, edit, 0, u"", 86, 58, 114, 12},
      {138, WC_STATIC, label, 0, u"Notification", 10, 76, 70, 8},
      {IDC_VKD_ACCOUNT_NOTIFY, WC_COMBOBOX, list, 0, u"", 86, 74, 114, 60},
      {IDOK, WC_BUTTON, button | BS_DEFPUSHBUTTON, 0, u"OK", 95, 97, 50, 14},
      {IDCANCEL, WC_BUTTON, button, 0, u"Cancel", 150, 97, 50, 14}}}};

} // namespace

BEGIN_MESSAGE_MAP(zuRSetupVKDAccountDlg, CDialog)
ON_EN_CHANGE(IDC_VKD_ACCOUNT_USER, &zuRSetupVKDAccountDlg::OnUserChanged)
ON_EN_CHANGE(IDC_VKD_ACCOUNT_PASSWORD, &zuRSetupVKDAccountDlg::OnPasswordChanged)
ON_EN_CHANGE(IDC_VKD_ACCOUNT_EMAIL, &zuRSetupVKDAccountDlg::OnEmailChanged)
END_MESSAGE_MAP()

zuRSetupVKDAccountDlg::zuRSetupVKDAccountDlg() : CDialog(IDD_VKD_ACCOUNT, nullptr) {}

// A null entry keeps the copy held so far but still sets the mode. It must run before DoModal,
// since OnInitDialog reads both.
void zuRSetupVKDAccountDlg::setEntry(const UserEntryVKD* entry, int mode) {
    if (entry != nullptr)
        std::memcpy(&m_entry, entry, sizeof(m_entry));
    m_mode = mode;
}

void zuRSetupVKDAccountDlg::getEntry(UserEntryVKD* entry) const {
    if (entry != nullptr)
        std::memcpy(entry, &m_entry, sizeof(m_entry));
}

void zuRSetupVKDAccountDlg::DoDataExchange(CDataExchange* pDX) {
    // What the exchange puts into the fields is no typing.
    const bool wasSetting = m_settingText;
    // The OR keeps the mark set when an exchange runs inside another of the dialog's own writes,
    // and the old value is put back at the end for the same reason.
    m_settingText = m_settingText || !pDX->m_bSaveAndValidate;
    DDX_CBIndex(pDX, IDC_VKD_ACCOUNT_GROUP, m_group);
    DDX_CBIndex(pDX, IDC_VKD_ACCOUNT_NOTIFY, m_notification);
    DDX_Text(pDX, IDC_VKD_ACCOUNT_EMAIL, m_email);
    DDX_Text(pDX, IDC_VKD_ACCOUNT_PASSWORD, m_password);
    DDX_Text(pDX, IDC_VKD_ACCOUNT_USER, m_userId);
    m_settingText = wasSetting;
}

BOOL zuRSetupVKDAccountDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    CzuRemoteSetupApp& app = theSetupApp();
    const int company = app.companyCode;
    SetWindowText(app.GetText(company == COMPANY_OWN_TEXTS ? 41009 : m_mode != 0 ? 10055 : 10063));
    const std::pair<int, int> texts[] = {{29, 20117},  {102, 10029},   {IDC_VKD_ACCOUNT_EMAIL_LABEL, 10032},
                                         {138, 10096}, {405, 10053},   {IDOK, 10002},
                                         {IDCANCEL, 10003}};
    for (const auto& [id, text] : texts)
        SetDlgItemText(id, app.GetText(text));
    // The label is replaced only when the text table has words for it, so a missing text does not
    // blank it.
    if (company == 48 || company == 1048) {
        const CString text = app.GetText(TEXT_EMAIL_48);
        if (!text.IsEmpty())
            SetDlgItemText(IDC_VKD_ACCOUNT_EMAIL_LABEL, text);
    }

    // The sign matters: a byte of 0xFF becomes -1, which selects nothing, and OnOK then keeps the
    // byte.
    m_group = static_cast<signed char>(m_entry.group);
    m_notification = static_cast<signed char>(m_entry.notification);
    // The texts as first shown are kept beside the edited ones, so that OnOK can pass both and an
    // unedited field can be told from a changed one.
    m_password = m_shownPassword = ReadRecordText(m_entry.password, sizeof(m_entry.password));
    m_email = m_shownEmail = ReadRecordText(m_entry.email, sizeof(m_entry.email));
    m_userId = m_shownUserId = ReadRecordText(m_entry.userId, sizeof(m_entry.userId));

    FillComboFromStrings(this, IDC_VKD_ACCOUNT_NOTIFY, {app.GetText(10050), app.GetText(10049)});
    // Only the user named ADMIN can be in the ADMIN group.
    const bool admin = m_userId.str() == ADMIN;
    // A slot with group 2 whose user is not ADMIN gets no selection in the two-entry list, so its
    // byte survives OK unless the operator picks a group.
    FillComboFromTable30(this, IDC_VKD_ACCOUNT_GROUP, GROUPS, admin ? 3 : 2);
    if (admin)
        GetDlgItem(IDC_VKD_ACCOUNT_GROUP)->EnableWindow(FALSE);
    // With a nonzero mode nothing has been changed yet, so OK waits for the first edit of the user
    // ID or password.
    if (m_mode != 0)
        GetDlgItem(IDOK)->EnableWindow(FALSE);
    GetDlgItem(IDC_VKD_ACCOUNT_USER)->EnableWindow(!admin);
    SendDlgItemMessage(IDC_VKD_ACCOUNT_USER, EM_LIMITTEXT, USER_ID_CHARS);
    SendDlgItemMessage(IDC_VKD_ACCOUNT_PASSWORD, EM_LIMITTEXT, PASSWORD_CHARS);
    SendDlgItemMessage(IDC_VKD_ACCOUNT_EMAIL, EM_LIMITTEXT, EMAIL_CHARS);
    UpdateData(FALSE);
    // The first refused password falls back to the stored one.
    m_passwordBefore = m_password;
    return TRUE;
}

// Reads the controls themselves, since the members are only refreshed by UpdateData.
bool zuRSetupVKDAccountDlg::bothGiven() const {
    CString user, password;
    GetDlgItemText(IDC_VKD_ACCOUNT_USER, user);
    GetDlgItemText(IDC_VKD_ACCOUNT_PASSWORD, password);
    return !user.IsEmpty() && !password.IsEmpty();
}

// True means the text failed the check, not that it was cleared: a field already empty is not set
// again. The user ID and password handlers use the result to disable OK.
bool zuRSetupVKDAccountDlg::emptyUnprintable(int id) {
    CString text;
    GetDlgItemText(id, text);
    if (IsValidPrintableText(text.str()))
        return false;
    if (!text.IsEmpty()) {
        m_settingText = true;
        SetDlgItemText(id, u"");
        m_settingText = false;
    }
    return true;
}

void zuRSetupVKDAccountDlg::OnUserChanged() {
    if (m_settingText)
        return;
    // bothGiven looks at the text before it may be emptied, so the printable check has to come
    // second and can take OK away again.
    GetDlgItem(IDOK)->EnableWindow(bothGiven());
    if (emptyUnprintable(IDC_VKD_ACCOUNT_USER))
        GetDlgItem(IDOK)->EnableWindow(FALSE);
}

void zuRSetupVKDAccountDlg::OnPasswordChanged() {
    if (m_settingText)
        return;
    CString typed;
    GetDlgItemText(IDC_VKD_ACCOUNT_PASSWORD, typed);
    const int company = theSetupApp().companyCode;
    if (!zuRSetupAccountDlg::passwordAllowed(typed, m_model, company, zuRSetupAccountDlg::rule_family::vkd)) {
        if (company != COMPANY_WITHOUT_RULE_WARNING) {
            CzuRemoteSetupApp& app = theSetupApp();
            MessageBox(zuRSetupAccountDlg::passwordRuleText(app.GetText(TEXT_PASSWORD_RULE), m_model, company,
                                                            zuRSetupAccountDlg::rule_family::vkd),
                       app.GetText(TEXT_WARNING), MB_ICONWARNING);
        }
        // The refused text is replaced by the last accepted one before OK is decided, so bothGiven
        // judges what the field really holds.
        m_settingText = true;
        SetDlgItemText(IDC_VKD_ACCOUNT_PASSWORD, m_passwordBefore);
        m_settingText = false;
    }
    GetDlgItem(IDOK)->EnableWindow(bothGiven());
    if (emptyUnprintable(IDC_VKD_ACCOUNT_PASSWORD))
        GetDlgItem(IDOK)->EnableWindow(FALSE);
    // Whatever is left in the field, even nothing, is the text to go back to at the next refusal.
    GetDlgItemText(IDC_VKD_ACCOUNT_PASSWORD, m_passwordBefore);
}

void zuRSetupVKDAccountDlg::OnEmailChanged() {
    if (!m_settingText)
        emptyUnprintable(IDC_VKD_ACCOUNT_EMAIL);
}

void zuRSetupVKDAccountDlg::OnOK() {
    if (!UpdateData(TRUE))
        return;
    // A list without a selection keeps the slot's byte.
    if (m_group >= 0)
        m_entry.group = static_cast<std::uint8_t>(m_group);
    if (m_notification >= 0)
        m_entry.notification = static_cast<std::uint8_t>(m_notification);
    WriteRecordTextIfEdited(m_entry.password, sizeof(m_entry.password), m_password, m_shownPassword);
    WriteRecordTextIfEdited(m_entry.email, sizeof(m_entry.email), m_email, m_shownEmail);
    WriteRecordTextIfEdited(m_entry.userId, sizeof(m_entry.userId), m_userId, m_shownUserId);
    EndDialog(IDOK);
}
