/*
 * Registers a small captioned popup with one button, titles window and button alike from language
 * text 20004, and passes clicks to the owner given at construction.
 */
#include "dialogs_input/input_dialogs.h"

#include "ui/dialog.h"
#include "viewer_settings/module_settings.h"

namespace {

constexpr int IDC_REMOTE_SETUP = 251;

// The window style lacks WS_VISIBLE, so creation leaves it hidden until ShowWindow; the button has
// the style and appears with it.
const ui::dialog_template_registration full_screen_template{
    {IDD_IN_FULL_SCREEN,
     WS_POPUP | WS_CAPTION | WS_SYSMENU,
     0,
     0,
     0,
     90,
     30,
     u"",
     u"MS Shell Dlg",
     8,
     {
         {IDC_REMOTE_SETUP, WC_BUTTON, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, u"", 7, 7, 76, 16},
     }}};

} // namespace

BEGIN_MESSAGE_MAP(zuInFullScreen, CDialog)
ON_BN_CLICKED(IDC_REMOTE_SETUP, &zuInFullScreen::OnRemoteSetup)
END_MESSAGE_MAP()

zuInFullScreen::zuInFullScreen(CWnd* pParent, remote_setup_owner* owner)
    : CDialog(IDD_IN_FULL_SCREEN, pParent), m_owner(owner) {}

BOOL zuInFullScreen::OnInitDialog() {
    CDialog::OnInitDialog();
    const CString text(viewer::language_text(20004));
    SetWindowText(text);
    SetDlgItemText(IDC_REMOTE_SETUP, text);
    return TRUE;
}

// With a null owner a click does nothing.
void zuInFullScreen::OnRemoteSetup() {
    if (m_owner)
        m_owner->show_remote_setup();
}
