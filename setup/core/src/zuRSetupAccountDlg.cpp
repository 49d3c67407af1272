/*
 * Runs the dialog that adds or changes one user account held as a raw record. The caller hands in
 * the firmware text and the entry before the dialog opens; OnInitDialog fills the controls from
 * them and keeps a copy of each text as shown. While the operator types, the change handlers
 * switch OK on or off and roll back passwords that the model and company do not allow. OnOK checks
 * lengths and the confirmation and only then writes to m_entry, from where getAccountZEL copies it
 * out, so a cancelled dialog leaves the entry as it came.
 */
#include "setup/zuRSetupAccountDlg.h"

#include "setup/CzuRemoteSetupApp.h"
#include "setup/record_text.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>

namespace {

constexpr int COMPANY_OWN_TEXTS = 65;
constexpr int COMPANY_DIGITS_LOW = 32;
constexpr int TEXT_WARNING = 10058;
constexpr int TEXT_PASSWORD_RULE = 30001;
constexpr int TEXT_PASSWORD_MISMATCH = 30000;
constexpr int USER_ID_CHARS = 7;
constexpr int EMAIL_CHARS = 63;
constexpr int PASSWORD_CHARS = 8;
constexpr const char16_t* ADMIN = u"ADMIN";

constexpr DWORD label = WS_CHILD | WS_VISIBLE | SS_LEFT;
constexpr DWORD edit = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
// CBS_SORT must stay out: the selected position itself is stored as the group or notification
// number, so the lines have to keep the order in which they are added.
constexpr DWORD list = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
constexpr DWORD button = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;

// The plain numbers 29, 102, 138, 405 and 113 are labels whose texts OnInitDialog replaces by the
// same numbers, so both places must change together.
const ui::dialog_template_registration account_template{
    {IDD_ACCOUNT,
     DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
     0,
     0,
     0,
     210,
     134,
     u"Add / Modify User ID",
     u"Microsoft Sans Serif",
     8,
     {{29, WC_STATIC, label, 0, u"User ID", 10, 12, 70, 8},
      {IDC_ACCOUNT_USER, WC_EDIT, edit, 0, u"", 86, 10, 114, 12},
      {102, WC_STATIC, label, 0, u"Group", 10, 28, 70, 8},
      {IDC_ACCOUNT_GROUP, WC_COMBOBOX, list, 0, u"", 86, 26, 114, 60},
      {IDC_ACCOUNT_EMAIL_LABEL, WC_STATIC, label, 0, u"E-mail", 10, 44, 70, 8},
      {IDC_ACCOUNT_EMAIL, WC_EDIT, edit, 0, u"", 86, 42, 114, 12},
      {138, WC_STATIC, label, 0, u"Notification", 10, 60, 70, 8},
      {IDC_ACCOUNT_NOTIFY, WC_COMBOBOX, list, 0, u"", 86, 58, 114, 60},
      {405, WC_STATIC, label, 0, u"Password", 10, 76, 70, 8},
      {IDC_ACCOUNT_PASSWORD, WC_EDIT, edit | ES_PASSWORD, 0, u"", 86, 74, 114, 12},
      {113, WC_STATIC, label, 0, u"Confirm Password", 10, 92, 74, 8},
      {IDC_ACCOUNT_CONFIRM, WC_EDIT, edit | ES_PASSWORD, 0, u"", 86, 90, 114, 12},
      {IDOK, WC_BUTTON, button | BS_DEFPUSHBUTTON, 0, u"OK", 95, 113, 50, 14},
      {IDCANCEL, WC_BUTTON, button, 0, u"Cancel", 150, 113, 50, 14}}}};

bool in(int v, std::initializer_list<int> set) {
    return std::find(set.begin(), set.end(), v) != set.end();
}

// What a password may hold: up to `anyChars` characters of any kind, or (anyChars 0) only the digits
// `low` to `high`.
struct password_rule {
    // A nonzero count selects the length rule, and low and high are then ignored. The digit rule
    // sets no length of its own.
    std::size_t anyChars;
    char16_t low;
    char16_t high;
};

constexpr int COMPANY_VKD_FREE_23 = 71;
constexpr std::size_t VKD_FREE_CHARS = 14;

// Company 65 is tested first and so wins over family and model. After that, zel_vkb starts at 0
// for each company, while the other branch starts at 0 only for company 32: model 27 then allows 0
// to 8, and 1 to 8 for other companies.
password_rule rule_of(zuRSetupAccountDlg::rule_family family, int model, int company) {
    if (company == COMPANY_OWN_TEXTS)
        return {PASSWORD_CHARS, 0, 0};
    if (family == zuRSetupAccountDlg::rule_family::zel_vkb) {
        if (company != COMPANY_DIGITS_LOW)
            return {0, u'0', u'9'};
        if (in(model, {3, 13}))
            return {0, u'0', u'4'};
        if (in(model, {7, 8, 17}))
            return {0, u'0', u'8'};
        return {0, u'0', u'9'};
    }
    const char16_t low = company == COMPANY_DIGITS_LOW ? u'0' : u'1';
    if (model == 23)
        return company == COMPANY_VKD_FREE_23 ? password_rule{VKD_FREE_CHARS, 0, 0} : password_rule{0, low, u'4'};
    if (model == 27)
        return {0, low, u'8'};
    return {0, low, u'9'};
}

// How the rule text's "1" and "4" read for a model: the replacement of "1" (0: none) and of "4".
struct rule_text_row {
    zuRSetupAccountDlg::rule_family family;
    std::array<int, 4> models; // -1: no model
    int company; // -1: any other company
    char16_t one;
    char16_t four;
};

// The first fitting row wins, so the row for company 32 has to stand before the row for any
// company with the same models. Swapped, models 7, 8 and 17 would show 9 instead of 8.
const rule_text_row RULE_TEXT_ROWS[] = {
    {zuRSetupAccountDlg::rule_family::zel_vkb, {5, 9, 15, 19}, -1, u'0', u'9'},
    {zuRSetupAccountDlg::rule_family::zel_vkb, {7, 8, 17, -1}, COMPANY_DIGITS_LOW, u'0', u'8'},
    {zuRSetupAccountDlg::rule_family::zel_vkb, {7, 8, 17, -1}, -1, u'0', u'9'},
    {zuRSetupAccountDlg::rule_family::vkd, {25, -1, -1, -1}, COMPANY_DIGITS_LOW, u'0', u'9'},
    {zuRSetupAccountDlg::rule_family::vkd, {25, -1, -1, -1}, -1, 0, u'9'},
    {zuRSetupAccountDlg::rule_family::vkd, {27, -1, -1, -1}, COMPANY_DIGITS_LOW, u'0', u'8'},
};

std::u16string trimmed(const std::u16string& s) {
    // Only spaces are cut, not tabs. Without the npos test, substr would throw on a text that is
    // empty or all spaces.
    const auto first = s.find_first_not_of(u' ');
    if (first == std::u16string::npos)
        return {};
    return s.substr(first, s.find_last_not_of(u' ') - first + 1);
}

} // namespace

BEGIN_MESSAGE_MAP(zuRSetupAccountDlg, CDialog)
ON_EN_CHANGE(IDC_ACCOUNT_USER, &zuRSetupAccountDlg::OnUserChanged)
ON_EN_CHANGE(IDC_ACCOUNT_PASSWORD, &zuRSetupAccountDlg::OnPasswordChanged)
ON_EN_CHANGE(IDC_ACCOUNT_CONFIRM, &zuRSetupAccountDlg::OnConfirmChanged)
END_MESSAGE_MAP()

zuRSetupAccountDlg::zuRSetupAccountDlg(CWnd* parent) : CDialog(IDD_ACCOUNT, parent) {}

void zuRSetupAccountDlg::setFirmwareText(const char* text) {
    // OnInitDialog reads these flags to choose the groups on offer, so this must run before the
    // dialog opens.
    m_flags = TakeFirmwareText(text, m_firmware);
}

void zuRSetupAccountDlg::setAccountZEL(const BYTE* entry, int editable) {
    // Copies the whole record, so entry must point to at least sizeof(m_entry) bytes. Null keeps
    // the present entry but still sets the mode. Nonzero editable means the user ID can be typed.
    if (entry != nullptr)
        std::memcpy(&m_entry, entry, sizeof(m_entry));
    m_editable = editable;
}

void zuRSetupAccountDlg::getAccountZEL(BYTE* entry) const {
    if (entry != nullptr)
        std::memcpy(entry, &m_entry, sizeof(m_entry));
}

bool zuRSetupAccountDlg::passwordAllowed(const CString& text, int model, int company, rule_family family) {
    const std::u16string& s = text.str();
    const password_rule rule = rule_of(family, model, company);
    if (rule.anyChars != 0)
        return s.size() <= rule.anyChars;
    // An empty text passes, so a password can be cleared. The length of digit passwords is held by
    // the edit limit that OnInitDialog sets.
    return std::all_of(s.begin(), s.end(), [&](char16_t c) { return c >= rule.low && c <= rule.high; });
}

CString zuRSetupAccountDlg::passwordRuleText(const CString& text, int model, int company, rule_family family) {
    for (const rule_text_row& row : RULE_TEXT_ROWS) {
        if (row.family != family || std::find(row.models.begin(), row.models.end(), model) == row.models.end())
            continue;
        if (row.company >= 0 && row.company != company)
            continue;
        std::u16string s = text.str();
        // Replaces each 1 and 4 wherever it stands in the text, also inside longer numbers. For
        // model 7 and company 32, "1-4" becomes "0-8". A row whose first replacement is 0 leaves
        // the 1 alone.
        for (char16_t& c : s) {
            if (c == u'1' && row.one != 0)
                c = row.one;
            else if (c == u'4')
                c = row.four;
        }
        return CString(s.c_str());
    }
    return text;
}

void zuRSetupAccountDlg::DoDataExchange(CDataExchange* pDX) {
    // The length checks hold what the operator types: a stored text nobody edited (an ID longer than
    // the edit takes, an e-mail that fills its field) goes back as it came and never stops OK.
    const auto maxChars = [pDX](const CString& text, const CString& shown, int limit) {
        // When loading, the check runs as well, because DDV_MaxChars then sets the typing limit of
        // the edit control.
        if (!pDX->m_bSaveAndValidate || text.str() != shown.str())
            DDV_MaxChars(pDX, text, limit);
    };
    DDX_Text(pDX, IDC_ACCOUNT_USER, m_userId);
    // Has to follow its own DDX_Text directly: DDV_MaxChars works on the control that was
    // exchanged last.
    maxChars(m_userId, m_shownUserId, USER_ID_CHARS);
    DDX_CBIndex(pDX, IDC_ACCOUNT_GROUP, m_group);
    DDX_Text(pDX, IDC_ACCOUNT_EMAIL, m_email);
    maxChars(m_email, m_shownEmail, EMAIL_CHARS);
    DDX_CBIndex(pDX, IDC_ACCOUNT_NOTIFY, m_notification);
    DDX_Text(pDX, IDC_ACCOUNT_PASSWORD, m_password);
    DDX_Text(pDX, IDC_ACCOUNT_CONFIRM, m_confirm);
}

BOOL zuRSetupAccountDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    CzuRemoteSetupApp& app = theSetupApp();
    const int company = app.companyCode;
    SetWindowText(app.GetText(company == COMPANY_OWN_TEXTS ? 41009 : 20048));
    SetDlgItemText(102, app.GetText(company == COMPANY_OWN_TEXTS ? 41019 : 10029));
    static constexpr struct {
        int id;
        int text;
    } texts[] = {{29, 20117},      {IDC_ACCOUNT_EMAIL_LABEL, 10032},
                 {138, 10096},     {405, 10053},
                 {113, 20049},     {IDOK, 10002},
                 {IDCANCEL, 10003}};
    for (const auto& t : texts)
        SetDlgItemText(t.id, app.GetText(t.text));

    m_group = m_entry.group;
    m_notification = m_entry.notification;
    // The shown copy is what later tells an edited text from an untouched one, so it must be taken
    // from the same read.
    m_password = m_shownPassword = ReadRecordText(m_entry.password, sizeof(m_entry.password));
    m_confirm = m_password;
    m_email = m_shownEmail = ReadRecordText(m_entry.email, sizeof(m_entry.email));
    m_userId = m_shownUserId = ReadRecordText(m_entry.userId, sizeof(m_entry.userId));

    GetDlgItem(IDC_ACCOUNT_USER)->EnableWindow(m_editable != 0);
    // The order fixes the stored number: text 10050 is notification 0 and text 10049 is 1.
    for (int text : {10050, 10049})
        SendDlgItemMessage(IDC_ACCOUNT_NOTIFY, CB_ADDSTRING, 0,
                           reinterpret_cast<LPARAM>(app.GetText(text).GetString()));
    const bool admin = m_userId.str() == ADMIN;
    const bool restricted = in(company, {33, 133, 233, 1000, 1031, 1048, 1056}) || m_flags.f4 || m_flags.f6;
    // The ADMIN account sees all groups even where they are restricted. For company 65, f6
    // restricts and lifts the restriction at once, while f4 alone leaves only USER and MANAGER.
    const bool allGroups = admin || !restricted || (company == COMPANY_OWN_TEXTS && m_flags.f6);
    for (const char16_t* name : {u"USER", u"MANAGER", u"ADMIN"}) {
        // The string_view makes this compare characters instead of pointers. Breaking off is
        // enough because ADMIN is the last name, and the names before it keep their numbers 0 and
        // 1.
        if (!allGroups && std::u16string_view(name) == ADMIN)
            break;
        SendDlgItemMessage(IDC_ACCOUNT_GROUP, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    }
    if (admin)
        GetDlgItem(IDC_ACCOUNT_GROUP)->EnableWindow(FALSE);
    // A new account starts with OK off; OnUserChanged turns it on once an ID is typed.
    if (m_editable != 0)
        GetDlgItem(IDOK)->EnableWindow(FALSE);
    // Must come after the loop over the label texts, which would otherwise overwrite this label.
    // An empty text keeps the usual one.
    if (company == 48 || company == 1048) {
        const CString text = app.GetText(40017);
        if (!text.IsEmpty())
            SetDlgItemText(IDC_ACCOUNT_EMAIL_LABEL, text);
    }
    SendDlgItemMessage(IDC_ACCOUNT_PASSWORD, EM_LIMITTEXT, PASSWORD_CHARS);
    SendDlgItemMessage(IDC_ACCOUNT_CONFIRM, EM_LIMITTEXT, PASSWORD_CHARS);
    // What the record holds is shown as it is; only typing is checked.
    loading_ = true;
    // Runs after the lists are filled, since a combo box cannot select a line it does not have
    // yet. Setting the edits sends EN_CHANGE, and loading_ makes the handlers ignore it.
    UpdateData(FALSE);
    loading_ = false;
    passwordBefore_ = m_password;
    confirmBefore_ = m_confirm;
    return TRUE;
}

void zuRSetupAccountDlg::OnUserChanged() {
    // Only a person's typing counts, and in modify mode the ID cannot be typed.
    if (loading_ || m_editable == 0)
        return;
    CString text;
    GetDlgItemText(IDC_ACCOUNT_USER, text);
    const std::u16string t = trimmed(text.str());
    // Trimming serves this test only; the ID is saved as typed. An ID of spaces, or ADMIN with
    // spaces around it, keeps OK off, but "admin" passes because case counts.
    GetDlgItem(IDOK)->EnableWindow(!t.empty() && t != ADMIN);
}

void zuRSetupAccountDlg::checkPassword(int id, CString& before) {
    if (loading_)
        return;
    CString text;
    GetDlgItemText(id, text);
    // Also ends the second call that the restoring SetDlgItemText below sets off: by then the
    // control holds the earlier text again.
    if (text.str() == before.str())
        return;
    const int model = m_model;
    const int company = theSetupApp().companyCode;
    if (passwordAllowed(text, model, company)) {
        before = text;
        return;
    }
    CzuRemoteSetupApp& app = theSetupApp();
    MessageBox(passwordRuleText(app.GetText(TEXT_PASSWORD_RULE), model, company), app.GetText(TEXT_WARNING),
               MB_ICONWARNING);
    // Takes back the whole change, not just the wrong character: pasting "12x" over "12" leaves
    // "12".
    SetDlgItemText(id, before);
}

void zuRSetupAccountDlg::OnPasswordChanged() {
    checkPassword(IDC_ACCOUNT_PASSWORD, passwordBefore_);
}

void zuRSetupAccountDlg::OnConfirmChanged() {
    checkPassword(IDC_ACCOUNT_CONFIRM, confirmBefore_);
}

void zuRSetupAccountDlg::OnOK() {
    // A failed length check has already told the operator, so the dialog simply stays open.
    if (!UpdateData(TRUE))
        return;
    // Edited texts that do not fit their fields are refused rather than cut.
    const struct {
        const CString& text;
        const CString& shown;
        std::size_t field;
        int id;
    } fits[] = {{m_userId, m_shownUserId, sizeof(m_entry.userId), IDC_ACCOUNT_USER},
                {m_password, m_shownPassword, sizeof(m_entry.password), IDC_ACCOUNT_PASSWORD},
                {m_email, m_shownEmail, sizeof(m_entry.email), IDC_ACCOUNT_EMAIL}};
    for (const auto& f : fits) {
        // The size is that of the bytes to be stored, not the count of characters, and one byte of
        // the field is kept back: a field of 16 would take 15.
        if (f.text.str() != f.shown.str() && RecordTextBytes(f.text).size() > f.field - 1) {
            // Says how much of this text the recorder's field takes, then leads to it.
            CString prompt(ui::afx::prompt_max_chars);
            prompt.Replace(u"%1", CString(std::to_string(RecordTextFit(f.text, f.field)).c_str()));
            MessageBox(prompt, theSetupApp().GetText(TEXT_WARNING), MB_ICONWARNING);
            GetDlgItem(f.id)->SetFocus();
            return;
        }
    }
    // An untouched password passes, because OnInitDialog filled the confirmation with the same
    // text.
    if (m_password.str() != m_confirm.str()) {
        CzuRemoteSetupApp& app = theSetupApp();
        MessageBox(app.GetText(TEXT_PASSWORD_MISMATCH), app.GetText(TEXT_WARNING), MB_ICONWARNING);
        return;
    }
    // No selection keeps what the entry holds.
    if (m_group >= 0)
        m_entry.group = static_cast<BYTE>(m_group);
    if (m_notification >= 0)
        m_entry.notification = static_cast<BYTE>(m_notification);
    WriteRecordTextIfEdited(m_entry.password, sizeof(m_entry.password), m_password, m_shownPassword);
    WriteRecordTextIfEdited(m_entry.email, sizeof(m_entry.email), m_email, m_shownEmail);
    WriteRecordTextIfEdited(m_entry.userId, sizeof(m_entry.userId), m_userId, m_shownUserId);
    // Closes directly, because CDialog::OnOK would run UpdateData(TRUE) a second time.
    EndDialog(IDOK);
}
