/*
 * Edits the FTP login, host and port held in a settings block, working directly on the caller's
 * memory. OnInitDialog reads the block's fields into the controls and remembers each text as it
 * was shown; OnSave passes those along with the edited texts and writes into the same block. The
 * caller must therefore keep the block alive until the dialog has closed. With a null block the
 * dialog opens with empty fields and OK only closes it.
 */
#include "setup/zuRSetupFtpInfoDlg.h"

#include "setup/CzuRemoteSetupApp.h"
#include "setup/record_text.h"

#include <cstdint>
#include <limits>
#include <string>

namespace {

constexpr int COMPANY_OWN_TEXTS = 65;
constexpr DWORD label = WS_CHILD | WS_VISIBLE | SS_LEFT;
constexpr DWORD edit = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
constexpr DWORD button = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;

const ui::dialog_template_registration ftp_template{
    {IDD_FTP_INFO,
     DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
     0,
     0,
     0,
     200,
     98,
     u"FTP Info",
     u"Microsoft Sans Serif",
     8,
     {{582, WC_STATIC, label, 0, u"User ID", 10, 12, 60, 8},
      {IDC_FTP_USER, WC_EDIT, edit, 0, u"", 76, 10, 114, 12},
      {405, WC_STATIC, label, 0, u"Password", 10, 28, 60, 8},
      {IDC_FTP_PASSWORD, WC_EDIT, edit | ES_PASSWORD, 0, u"", 76, 26, 114, 12},
      {580, WC_STATIC, label, 0, u"IP / Domain", 10, 44, 60, 8},
      {IDC_FTP_HOST, WC_EDIT, edit, 0, u"", 76, 42, 114, 12},
      {403, WC_STATIC, label, 0, u"Port", 10, 60, 60, 8},
      {IDC_FTP_PORT, WC_EDIT, edit, 0, u"", 76, 58, 50, 12},
      {IDC_FTP_OK, WC_BUTTON, button | BS_DEFPUSHBUTTON, 0, u"OK", 85, 78, 50, 14},
      {IDCANCEL, WC_BUTTON, button, 0, u"Cancel", 140, 78, 50, 14}}}};

// The leading digits of a text; none give 0, a number too large for the field stops at its limit.
std::int32_t leading_number(const std::u16string& text) {
    // The sum is 64 bits wide so that one more digit cannot overflow before the limit is applied:
    // the largest step is 2147483647 * 10 + 9. The text 21x gives 21, -5 gives 0, and 99999999999
    // stops at 2147483647.
    std::int64_t value = 0;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9')
            break;
        value = std::min<std::int64_t>(value * 10 + (c - u'0'), std::numeric_limits<std::int32_t>::max());
    }
    return static_cast<std::int32_t>(value);
}

} // namespace

BEGIN_MESSAGE_MAP(zuRSetupFtpInfoDlg, CDialog)
ON_BN_CLICKED(IDC_FTP_OK, &zuRSetupFtpInfoDlg::OnSave)
END_MESSAGE_MAP()

zuRSetupFtpInfoDlg::zuRSetupFtpInfoDlg(BYTE* block, CWnd* parent)
    : CDialog(IDD_FTP_INFO, parent), block_(reinterpret_cast<FtpBlock*>(block)) {}

BOOL zuRSetupFtpInfoDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    CzuRemoteSetupApp& app = theSetupApp();
    // One company code gets its own wording for the host and port labels; the other texts do not
    // depend on it.
    const bool own = app.companyCode == COMPANY_OWN_TEXTS;
    SetWindowText(app.GetText(20489));
    SetDlgItemText(582, app.GetText(20117));
    SetDlgItemText(405, app.GetText(10053));
    SetDlgItemText(580, app.GetText(own ? 41016 : 20422));
    SetDlgItemText(403, app.GetText(own ? 41017 : 10022));
    SetDlgItemText(IDC_FTP_OK, app.GetText(10002));
    SetDlgItemText(IDCANCEL, app.GetText(10003));
    if (block_ != nullptr) {
        // The field sizes are passed because a text may fill its whole field and leave no room for
        // a terminating zero. The shown texts must be kept unchanged until OnSave, which needs
        // them to tell an edit from an untouched field.
        shownUser_ = ReadRecordText(block_->userId, sizeof(block_->userId));
        shownPassword_ = ReadRecordText(block_->password, sizeof(block_->password));
        shownHost_ = ReadRecordText(block_->host, sizeof(block_->host));
        SetDlgItemText(IDC_FTP_USER, shownUser_);
        SetDlgItemText(IDC_FTP_PASSWORD, shownPassword_);
        SetDlgItemText(IDC_FTP_HOST, shownHost_);
        SetDlgItemText(IDC_FTP_PORT, CString(std::to_string(block_->port).c_str()));
    }
    return TRUE;
}

void zuRSetupFtpInfoDlg::OnSave() {
    if (block_ != nullptr) {
        // A text the operator left as it was keeps its bytes: a password that fills its field, or an
        // ID in an 8-bit code other than UTF-8, reaches the recorder as it came.
        const struct {
            int id;
            char* field;
            std::size_t size;
            const CString& shown;
        } texts[] = {{IDC_FTP_USER, block_->userId, sizeof(block_->userId), shownUser_},
                     {IDC_FTP_PASSWORD, block_->password, sizeof(block_->password), shownPassword_},
                     {IDC_FTP_HOST, block_->host, sizeof(block_->host), shownHost_}};
        CString text;
        for (const auto& t : texts) {
            GetDlgItemText(t.id, text);
            WriteRecordTextIfEdited(t.field, t.size, text, t.shown);
        }
        // The port has no such check for edits: it is written on each save, and an empty or
        // non-numeric text stores 0.
        GetDlgItemText(IDC_FTP_PORT, text);
        block_->port = leading_number(text.str());
    }
    EndDialog(IDOK);
}
