/*
 * Lets an operator edit two rights masks, one for the manager and one for the user, as two rows of
 * five check boxes. The constructor takes both masks, OnInitDialog turns their bits into ticks,
 * and OnOK turns the ticks back into masks. The results stay in manager_ and user_; a cancel
 * leaves them as they were passed in.
 */
#include "setup/zuRSetupAuthorityDlg.h"

#include "setup/CzuRemoteSetupApp.h"

namespace {

constexpr DWORD label = WS_CHILD | WS_VISIBLE | SS_CENTER;
constexpr DWORD row_label = WS_CHILD | WS_VISIBLE | SS_LEFT;
constexpr DWORD check = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;
constexpr DWORD button = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;

// OnInitDialog replaces these captions with the application's texts, so a new label also needs an
// id of its own and a row in the table there.
const ui::dialog_template_registration authority_template{
    {IDD_USER_AUTHORITY,
     DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
     0,
     0,
     0,
     262,
     82,
     u"User authority",
     u"Microsoft Sans Serif",
     8,
     {{IDC_STATIC, WC_STATIC, label, 0, u"Live", 60, 10, 38, 8},
      {146, WC_STATIC, label, 0, u"Archive", 100, 10, 38, 8},
      {148, WC_STATIC, label, 0, u"Recording", 140, 10, 38, 8},
      {147, WC_STATIC, label, 0, u"Setup", 180, 10, 38, 8},
      {150, WC_STATIC, label, 0, u"Search", 220, 10, 38, 8},
      {149, WC_STATIC, row_label, 0, u"Manager", 8, 26, 50, 8},
      {544, WC_BUTTON, check, 0, u"", 75, 25, 10, 10},
      {551, WC_BUTTON, check, 0, u"", 115, 25, 10, 10},
      {550, WC_BUTTON, check, 0, u"", 155, 25, 10, 10},
      {549, WC_BUTTON, check, 0, u"", 195, 25, 10, 10},
      {235, WC_BUTTON, check, 0, u"", 235, 25, 10, 10},
      {541, WC_STATIC, row_label, 0, u"User", 8, 42, 50, 8},
      {545, WC_BUTTON, check, 0, u"", 75, 41, 10, 10},
      {546, WC_BUTTON, check, 0, u"", 115, 41, 10, 10},
      {547, WC_BUTTON, check, 0, u"", 155, 41, 10, 10},
      {548, WC_BUTTON, check, 0, u"", 195, 41, 10, 10},
      {236, WC_BUTTON, check, 0, u"", 235, 41, 10, 10},
      {IDOK, WC_BUTTON, button | BS_DEFPUSHBUTTON, 0, u"OK", 150, 62, 50, 14},
      {IDCANCEL, WC_BUTTON, button, 0, u"Cancel", 205, 62, 50, 14}}}};

// Bit n of the mask belongs to boxes[n], so the order of the id array decides what a tick means,
// not the id values. A mask of 9 (binary 01001) ticks boxes[0] and boxes[3].
void show_mask(CWnd* dlg, const int (&boxes)[5], BYTE mask) {
    for (int bit = 0; bit < 5; ++bit)
        dlg->CheckDlgButton(boxes[bit], (mask >> bit) & 1 ? BST_CHECKED : BST_UNCHECKED);
}

// Inverse of show_mask and dependent on the same id order: ticks on boxes[1] and boxes[4] give 2 +
// 16 = 18. It starts from zero, so the result lies in 0 to 31.
BYTE read_mask(const CWnd* dlg, const int (&boxes)[5]) {
    BYTE mask = 0;
    for (int bit = 0; bit < 5; ++bit)
        if (dlg->IsDlgButtonChecked(boxes[bit]) == BST_CHECKED)
            mask = static_cast<BYTE>(mask | (1 << bit));
    return mask;
}

} // namespace

zuRSetupAuthorityDlg::zuRSetupAuthorityDlg(BYTE managerRights, BYTE userRights, CWnd* parent)
    : CDialog(IDD_USER_AUTHORITY, parent), manager_(managerRights), user_(userRights) {}

BOOL zuRSetupAuthorityDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    CzuRemoteSetupApp& app = theSetupApp();
    static constexpr struct {
        int id;
        int text;
    } texts[] = {{IDC_STATIC, 10135}, {146, 10028}, {148, 10059},  {147, 10113},     {150, 10027},
                 {149, 10138},        {541, 10044}, {IDOK, 10002}, {IDCANCEL, 10003}};
    SetWindowText(app.GetText(20431));
    for (const auto& t : texts)
        SetDlgItemText(t.id, app.GetText(t.text));
    show_mask(this, IDC_MANAGER_RIGHTS, manager_);
    show_mask(this, IDC_USER_RIGHTS, user_);
    return TRUE;
}

// The masks are read while the check boxes still exist; once the dialog has closed, only the two
// members carry the result.
void zuRSetupAuthorityDlg::OnOK() {
    manager_ = read_mask(this, IDC_MANAGER_RIGHTS);
    user_ = read_mask(this, IDC_USER_RIGHTS);
    EndDialog(IDOK);
}
