/*
 * Shows two buttons and remembers which was pressed. The template is registered when the module
 * loads, the captions are replaced by the application's texts on opening, and each button sets its
 * flag before ending the dialog with IDOK, so the caller can read the choice after DoModal.
 */
#include "setup_module/zuRSetupSelectDlg.h"

#include "setup/CzuRemoteSetupApp.h"

namespace {

constexpr int TEXT_CAPTION = 20141;
constexpr int TEXT_SYSTEM = 10056;
constexpr int TEXT_RECORD = 10059;
constexpr DWORD button = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;

// In dialog units: 7 + 116 + 7 gives the width 130, and 31 + 20 + 7 the height 58.
const ui::dialog_template_registration select_template{
    {IDD_SETUP_SELECT,
     DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
     0,
     0,
     0,
     130,
     58,
     u"Setup Select",
     u"Microsoft Sans Serif",
     8,
     {{IDC_SELECT_SYSTEM, WC_BUTTON, button, 0, u"System", 7, 7, 116, 20},
      {IDC_SELECT_RECORD, WC_BUTTON, button, 0, u"Record", 7, 31, 116, 20}}}};

} // namespace

BEGIN_MESSAGE_MAP(zuRSetupSelectDlg, CDialog)
ON_BN_CLICKED(IDC_SELECT_SYSTEM, &zuRSetupSelectDlg::OnSystem)
ON_BN_CLICKED(IDC_SELECT_RECORD, &zuRSetupSelectDlg::OnRecord)
END_MESSAGE_MAP()

zuRSetupSelectDlg::zuRSetupSelectDlg() : CDialog(IDD_SETUP_SELECT) {}

BOOL zuRSetupSelectDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    CzuRemoteSetupApp& app = theSetupApp();
    SetWindowText(app.GetText(TEXT_CAPTION));
    SetDlgItemText(IDC_SELECT_RECORD, app.GetText(TEXT_RECORD));
    SetDlgItemText(IDC_SELECT_SYSTEM, app.GetText(TEXT_SYSTEM));
    return TRUE;
}

void zuRSetupSelectDlg::OnSystem() {
    m_system = true;
    m_record = false;
    EndDialog(IDOK);
}

void zuRSetupSelectDlg::OnRecord() {
    // Sets both flags, so they can never both be true.
    m_system = false;
    m_record = true;
    EndDialog(IDOK);
}
