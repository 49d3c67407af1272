/*
 * A dialog offering two radio buttons, with the answer kept in choice_: 1 for MPEG4, 0 for H264.
 * The registered template carries placeholder captions, which OnInitDialog replaces before it
 * preselects MPEG4. OnCommand then keeps the radios opposite and choice_ in step with each click,
 * and passes other commands, OK and Cancel among them, to CDialog.
 */
#include "ostrel_select_dlg.h"

#include "module_values.h"

#include "ui/controls.h"
#include "ui/dialog.h"

namespace app {

namespace {

const ui::dialog_template_registration select_template{
    {IDD_OSTREL_SELECT,
     WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
     0,
     0,
     0,
     150,
     74,
     u"Dialog",
     u"MS Shell Dlg",
     8,
     {
         {IDC_OSTREL_MPEG4, WC_BUTTON, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON, 0, u"Radio1",
          14, 10, 120, 12},
         {IDC_OSTREL_H264, WC_BUTTON, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON, 0, u"Radio2",
          14, 28, 120, 12},
         {IDOK, WC_BUTTON, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, u"OK", 22, 52, 50, 14},
         {IDCANCEL, WC_BUTTON, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, u"Cancel", 80, 52, 50, 14},
     }}};

} // namespace

OstrelSelectDlg::OstrelSelectDlg(CWnd* parent) : CDialog(IDD_OSTREL_SELECT, parent) {}

BOOL OstrelSelectDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetWindowText(u"Select Ostrel");
    SetDlgItemText(IDC_OSTREL_MPEG4, u"Mpeg4 Ostrel");
    SetDlgItemText(IDC_OSTREL_H264, u"H.264 Ostrel");
    SetDlgItemText(IDOK, language_text(10002).c_str());
    SetDlgItemText(IDCANCEL, language_text(10003).c_str());
    // Both radios are set explicitly so that they agree with the starting choice_ of 1, which
    // holds if the user never clicks either.
    CheckDlgButton(IDC_OSTREL_MPEG4, BST_CHECKED);
    CheckDlgButton(IDC_OSTREL_H264, BST_UNCHECKED);
    choice_ = 1;
    return TRUE;
}

BOOL OstrelSelectDlg::OnCommand(WPARAM wp, LPARAM lp) {
    const int id = LOWORD(wp);
    if (HIWORD(wp) == BN_CLICKED && (id == IDC_OSTREL_MPEG4 || id == IDC_OSTREL_H264)) {
        // The radios are not grouped: each click sets the other one to the opposite state.
        const UINT checked = IsDlgButtonChecked(id);
        const int other = id == IDC_OSTREL_MPEG4 ? IDC_OSTREL_H264 : IDC_OSTREL_MPEG4;
        // An auto radio button has already checked itself when BN_CLICKED arrives. Clicking H264
        // thus reads as checked, MPEG4 is cleared here, and choice_ becomes 0 below.
        CheckDlgButton(other, checked == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
        choice_ = IsDlgButtonChecked(IDC_OSTREL_MPEG4) == BST_CHECKED ? 1 : 0;
        return TRUE;
    }
    return CDialog::OnCommand(wp, lp);
}

} // namespace app
