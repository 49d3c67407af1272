/*
 * Registers the templates of four modal dialogs and fills, limits and reads their controls.
 * OnInitDialog sets the captions from the language table, shows the values handed over earlier and
 * caps the password edits. OnOK then copies the typed text into a member or into the recorder
 * entry before it ends the dialog; cancelling skips that copy. The setters, the company code
 * included, must therefore be called before the dialog opens.
 */
#include "dialogs_input/input_dialogs.h"

#include "config/company.h"
#include "ui/dialog.h"
#include "viewer_settings/client_settings.h"
#include "viewer_settings/module_settings.h"

#include <string>

namespace {

// Ids need to be unique only within one dialog, and values do repeat: 290 is the password edit of
// two dialogs but the user id edit of the recorder-password dialog, whose password edit is 226.
// Using IDC_PASSWORD there would reach the user id.
enum : int {
    IDC_DVR_NAME = 219,
    IDC_USER_ID_VIEW = 220,
    IDC_PASSWORD = 290,
    IDC_NAME_LABEL = 64,
    IDC_USER_LABEL = 404,
    IDC_PASSWORD_LABEL = 221,
    // The recorder-password dialog.
    IDC_HOST = 223,
    IDC_PORT = 224,
    IDC_USER_ID = 290,
    IDC_DVR_PASSWORD = 226,
    IDC_HOST_LABEL = 381,
    IDC_PORT_LABEL = 403,
    // The group-name dialog.
    IDC_GROUP_NAME = 219,
    IDC_GROUP_LABEL = 203,
};

// DS_CENTER places the dialogs, so their templates need to give only a size.
constexpr DWORD dialog_style = DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU;
constexpr DWORD tab = WS_VISIBLE | WS_TABSTOP;
constexpr DWORD label = WS_VISIBLE | SS_LEFT;
// ES_AUTOHSCROLL lets typing run past the visible width; without it the edit would stop at its
// border, perhaps before the character limit.
constexpr DWORD edit = tab | ES_AUTOHSCROLL;

const ui::dialog_template_registration authority_template{
    {IDD_CHECK_AUTHORITY,
     dialog_style,
     0,
     0,
     0,
     186,
     86,
     u"",
     u"MS Shell Dlg",
     8,
     {
         {IDC_NAME_LABEL, WC_STATIC, label, 0, u"", 7, 9, 60, 8},
         {IDC_DVR_NAME, WC_EDIT, edit | ES_READONLY, WS_EX_CLIENTEDGE, u"", 70, 7, 109, 12},
         {IDC_USER_LABEL, WC_STATIC, label, 0, u"", 7, 26, 60, 8},
         {IDC_USER_ID_VIEW, WC_EDIT, edit | ES_READONLY, WS_EX_CLIENTEDGE, u"", 70, 24, 109, 12},
         {IDC_PASSWORD_LABEL, WC_STATIC, label, 0, u"", 7, 43, 60, 8},
         {IDC_PASSWORD, WC_EDIT, edit | ES_PASSWORD, WS_EX_CLIENTEDGE, u"", 70, 41, 109, 12},
         {IDOK, WC_BUTTON, tab | BS_DEFPUSHBUTTON, 0, u"", 75, 65, 50, 14},
         {IDCANCEL, WC_BUTTON, tab | BS_PUSHBUTTON, 0, u"", 129, 65, 50, 14},
     }}};

// The password edit keeps the id it has in the authority dialog, so its EN_CHANGE also reaches the
// inherited OnPasswordChange, which ignores it by checking the template id.
const ui::dialog_template_registration password_template{
    {IDD_INPUT_PASSWORD,
     dialog_style,
     0,
     0,
     0,
     186,
     52,
     u"",
     u"MS Shell Dlg",
     8,
     {
         {IDC_PASSWORD_LABEL, WC_STATIC, label, 0, u"", 7, 9, 60, 8},
         {IDC_PASSWORD, WC_EDIT, edit | ES_PASSWORD, WS_EX_CLIENTEDGE, u"", 70, 7, 109, 12},
         {IDOK, WC_BUTTON, tab | BS_DEFPUSHBUTTON, 0, u"", 75, 31, 50, 14},
         {IDCANCEL, WC_BUTTON, tab | BS_PUSHBUTTON, 0, u"", 129, 31, 50, 14},
     }}};

// Rows in these templates are 17 units apart, with each label 2 below the top of its edit. The
// buttons sit 24 below the last edit's top and the height is 21 more: five rows put the last edit
// at 75, the buttons at 99 and the height at 120. An added row moves the buttons and the height by
// 17.
const ui::dialog_template_registration dvr_password_template{
    {IDD_INPUT_DVR_PASSWORD,
     dialog_style,
     0,
     0,
     0,
     186,
     120,
     u"",
     u"MS Shell Dlg",
     8,
     {
         {IDC_NAME_LABEL, WC_STATIC, label, 0, u"", 7, 9, 60, 8},
         {IDC_DVR_NAME, WC_EDIT, edit | ES_READONLY, WS_EX_CLIENTEDGE, u"", 70, 7, 109, 12},
         {IDC_HOST_LABEL, WC_STATIC, label, 0, u"", 7, 26, 60, 8},
         {IDC_HOST, WC_EDIT, edit | ES_READONLY, WS_EX_CLIENTEDGE, u"", 70, 24, 109, 12},
         {IDC_PORT_LABEL, WC_STATIC, label, 0, u"", 7, 43, 60, 8},
         {IDC_PORT, WC_EDIT, edit | ES_READONLY | ES_NUMBER, WS_EX_CLIENTEDGE, u"", 70, 41, 109, 12},
         {IDC_USER_LABEL, WC_STATIC, label, 0, u"", 7, 60, 60, 8},
         {IDC_USER_ID, WC_EDIT, edit | ES_READONLY, WS_EX_CLIENTEDGE, u"", 70, 58, 109, 12},
         {IDC_PASSWORD_LABEL, WC_STATIC, label, 0, u"", 7, 77, 60, 8},
         {IDC_DVR_PASSWORD, WC_EDIT, edit | ES_PASSWORD, WS_EX_CLIENTEDGE, u"", 70, 75, 109, 12},
         {IDOK, WC_BUTTON, tab | BS_DEFPUSHBUTTON, 0, u"", 75, 99, 50, 14},
         {IDCANCEL, WC_BUTTON, tab | BS_PUSHBUTTON, 0, u"", 129, 99, 50, 14},
     }}};

const ui::dialog_template_registration groupname_template{
    {IDD_INPUT_GROUPNAME,
     dialog_style,
     0,
     0,
     0,
     186,
     52,
     u"",
     u"MS Shell Dlg",
     8,
     {
         {IDC_GROUP_LABEL, WC_STATIC, label, 0, u"", 7, 9, 60, 8},
         {IDC_GROUP_NAME, WC_EDIT, edit, WS_EX_CLIENTEDGE, u"", 70, 7, 109, 12},
         {IDOK, WC_BUTTON, tab | BS_DEFPUSHBUTTON, 0, u"", 75, 31, 50, 14},
         {IDCANCEL, WC_BUTTON, tab | BS_PUSHBUTTON, 0, u"", 129, 31, 50, 14},
     }}};

CString text_of(lang::text_id id) {
    return CString(viewer::language_text(id));
}

// An id that the dialog's template lacks is skipped.
void set_item_text(CWnd& dlg, int id, lang::text_id text) {
    if (CWnd* item = dlg.GetDlgItem(id))
        item->SetWindowText(text_of(text));
}

// EM_LIMITTEXT restricts what a person types or pastes, not text set by the program, so a value
// filled in by OnInitDialog is not cut.
void limit_edit(CWnd& dlg, int id, int chars) {
    dlg.SendDlgItemMessage(id, EM_LIMITTEXT, static_cast<WPARAM>(chars), 0);
}

void set_ok_cancel_texts(CWnd& dlg) {
    set_item_text(dlg, IDOK, 10002);
    set_item_text(dlg, IDCANCEL, 10003);
}

} // namespace

// --- Recorder account password -------------------------------------------------------------------

BEGIN_MESSAGE_MAP(zuCheckAuthorityDlg, CDialog)
ON_EN_CHANGE(IDC_PASSWORD, &zuCheckAuthorityDlg::OnPasswordChange)
END_MESSAGE_MAP()

zuCheckAuthorityDlg::zuCheckAuthorityDlg(CWnd* pParent, UINT nIDTemplate) : CDialog(nIDTemplate, pParent) {}

void zuCheckAuthorityDlg::setDvrNames(const CString& name, const CString& user_id) {
    m_dvr_name = name;
    m_user_id = user_id;
}

BOOL zuCheckAuthorityDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetWindowText(text_of(20482));
    set_item_text(*this, IDC_NAME_LABEL, 20302);
    set_item_text(*this, IDC_USER_LABEL, 20117);
    set_item_text(*this, IDC_PASSWORD_LABEL, 10053);
    set_ok_cancel_texts(*this);
    SetDlgItemText(IDC_DVR_NAME, m_dvr_name);
    SetDlgItemText(IDC_USER_ID_VIEW, m_user_id);
    limit_edit(*this, IDC_PASSWORD, dvr_account_chars);
    // Sets the first state of OK, since nothing has changed the password edit yet.
    OnPasswordChange();
    return TRUE;
}

// Runs on each change of the password edit and once at opening. For company 71 an empty edit
// disables OK and a single character enables it; for other codes OK is left alone, so an empty
// password can be confirmed. The template check keeps the derived dialogs out of this rule.
void zuCheckAuthorityDlg::OnPasswordChange() {
    // Like the recorder-password dialog, this edition allows OK only once a password is typed.
    if (m_nIDTemplate != IDD_CHECK_AUTHORITY || m_company_code != config::company_71)
        return;
    if (CWnd* ok = GetDlgItem(IDOK))
        ok->EnableWindow(GetDlgItem(IDC_PASSWORD)->GetWindowTextLength() > 0 ? TRUE : FALSE);
}

// The text has to be copied here, because the edit no longer exists when DoModal returns and the
// caller asks for the password.
void zuCheckAuthorityDlg::OnOK() {
    GetDlgItemText(IDC_PASSWORD, m_password);
    EndDialog(IDOK);
}

// --- Local login ---------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(zuinput_password_dlg, zuCheckAuthorityDlg)
END_MESSAGE_MAP()

zuinput_password_dlg::zuinput_password_dlg(CWnd* pParent)
    : zuCheckAuthorityDlg(pParent, IDD_INPUT_PASSWORD) {}

BOOL zuinput_password_dlg::OnInitDialog() {
    // Goes past the direct base on purpose: zuCheckAuthorityDlg's version addresses the recorder
    // name and user id controls, which this template does not have.
    CDialog::OnInitDialog();
    // Companies 33 and 233 get caption 10144, the others 20493.
    const bool own_caption = m_company_code == config::company_33 || m_company_code == config::company_233;
    SetWindowText(text_of(own_caption ? 10144 : 20493));
    set_item_text(*this, IDC_PASSWORD_LABEL, 10053);
    set_ok_cancel_texts(*this);
    // The local password is kept in the settings block's field.
    limit_edit(*this, IDC_PASSWORD, static_cast<int>(viewer::client_password_units));
    return TRUE;
}

void zuinput_password_dlg::OnOK() {
    GetDlgItemText(IDC_PASSWORD, m_password);
    EndDialog(IDOK);
}

// --- Group name ----------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(zuinput_groupname_dlg, zuCheckAuthorityDlg)
END_MESSAGE_MAP()

zuinput_groupname_dlg::zuinput_groupname_dlg(CWnd* pParent)
    : zuCheckAuthorityDlg(pParent, IDD_INPUT_GROUPNAME) {}

BOOL zuinput_groupname_dlg::OnInitDialog() {
    // As in the local login, the direct base's version is skipped, because its controls are not in
    // this template.
    CDialog::OnInitDialog();
    SetWindowText(text_of(20494));
    set_item_text(*this, IDC_GROUP_LABEL, 20455);
    set_ok_cancel_texts(*this);
    return TRUE;
}

// Only a zero-length name is refused; one made of blanks passes. A refusal returns before
// EndDialog, so the dialog stays open and m_password keeps its value.
void zuinput_groupname_dlg::OnOK() {
    CString name;
    GetDlgItemText(IDC_GROUP_NAME, name);
    if (name.IsEmpty()) {
        MessageBox(text_of(30073), text_of(10058), MB_ICONWARNING);
        return;
    }
    // The name goes into the inherited member so that the caller can read it with getPassword.
    m_password = name;
    EndDialog(IDOK);
}

// --- Recorder entry password ---------------------------------------------------------------------

BEGIN_MESSAGE_MAP(zuInputDvrPassword, CDialog)
ON_EN_CHANGE(IDC_USER_ID, &zuInputDvrPassword::OnFieldChange)
ON_EN_CHANGE(IDC_DVR_PASSWORD, &zuInputDvrPassword::OnFieldChange)
END_MESSAGE_MAP()

zuInputDvrPassword::zuInputDvrPassword(CWnd* pParent) : CDialog(IDD_INPUT_DVR_PASSWORD, pParent) {}

BOOL zuInputDvrPassword::OnInitDialog() {
    CDialog::OnInitDialog();
    SetWindowText(text_of(20493));
    set_item_text(*this, IDC_NAME_LABEL, 10035);
    set_item_text(*this, IDC_HOST_LABEL, 20422);
    set_item_text(*this, IDC_PORT_LABEL, 10022);
    set_item_text(*this, IDC_USER_LABEL, 20117);
    set_item_text(*this, IDC_PASSWORD_LABEL, 10053);
    set_ok_cancel_texts(*this);
    // Without an entry the fields stay blank and OK merely closes the dialog.
    if (m_dvr) {
        CString port;
        // Format takes variable arguments and %d expects an int, hence the cast.
        port.Format(u"%d", static_cast<int>(m_dvr->port));
        SetDlgItemText(IDC_PORT, port);
        SetDlgItemText(IDC_DVR_NAME, CString(m_dvr->name));
        SetDlgItemText(IDC_HOST, CString(m_dvr->host));
        SetDlgItemText(IDC_USER_ID, CString(m_dvr->user_id));
    }
    limit_edit(*this, IDC_USER_ID, dvr_account_chars);
    limit_edit(*this, IDC_DVR_PASSWORD, dvr_account_chars);
    // Comes after the entry is filled in, so the user id counts. The password edit is left empty,
    // so for company 71 OK starts disabled.
    OnFieldChange();
    return TRUE;
}

// For company 71 OK needs text in both edits: "ADMIN" with no password keeps it disabled. A
// missing control counts as empty.
void zuInputDvrPassword::OnFieldChange() {
    if (m_company_code != config::company_71)
        return;
    const bool filled = GetDlgItem(IDC_USER_ID) && GetDlgItem(IDC_USER_ID)->GetWindowTextLength() > 0 &&
                        GetDlgItem(IDC_DVR_PASSWORD) &&
                        GetDlgItem(IDC_DVR_PASSWORD)->GetWindowTextLength() > 0;
    if (CWnd* ok = GetDlgItem(IDOK))
        ok->EnableWindow(filled ? TRUE : FALSE);
}

// Writes straight into the caller's entry, so the entry must outlive the dialog. No other field of
// it is changed, and whatever password it held is replaced, even by an empty one.
void zuInputDvrPassword::OnOK() {
    if (m_dvr) {
        CString password;
        GetDlgItemText(IDC_DVR_PASSWORD, password);
        m_dvr->password = password.str();
    }
    EndDialog(IDOK);
}
