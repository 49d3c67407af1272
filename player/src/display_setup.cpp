#include "display_setup.h"

#include "ostrel_settings.h"
#include "ui/dialog.h"

namespace {

const ui::dialog_template_registration display_setup_template{
    {IDD_DISPLAY_SETUP,
     WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
     0,
     0,
     0,
     150,
     70,
     u"Display Setup",
     u"MS Shell Dlg",
     8,
     {
         {IDC_INTERLACE, u"BUTTON", WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON | WS_GROUP, 0, u"Interlace",
          14, 10, 120, 12},
         {IDC_DEINTERLACE, u"BUTTON", WS_VISIBLE | BS_AUTORADIOBUTTON, 0, u"De-Interlace", 14, 26, 120, 12},
         {IDOK, u"BUTTON", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, u"OK", 50, 48, 50, 14},
     }}};

// The dialog's own caption text: the shared table's 20203 names a kind of setup change in the
// recorder's log.
constexpr lang::text_id caption_text = 30100;

void set_text(HWND dlg, int id, lang::text_id text) {
    const std::u16string t = ostrel_program().text(text);
    if (!t.empty())
        SetDlgItemText(dlg, id, reinterpret_cast<LPCWSTR>(t.c_str()));
}

} // namespace

BOOL DisplaySetup::OnInitDialog() {
    CDialog::OnInitDialog();
    const std::u16string caption = ostrel_program().text(caption_text);
    if (!caption.empty())
        SetWindowText(reinterpret_cast<LPCWSTR>(caption.c_str()));
    set_text(m_hWnd, IDC_INTERLACE, 10217);
    set_text(m_hWnd, IDC_DEINTERLACE, 10218);
    set_text(m_hWnd, IDOK, 10002);
    CheckDlgButton(IDC_INTERLACE, BST_CHECKED);
    CheckDlgButton(IDC_DEINTERLACE, BST_UNCHECKED);
    return TRUE;
}

BOOL DisplaySetup::PreTranslateMessage(MSG* msg) {
    // Enter and Escape do not end the dialog: only OK and the close box do.
    if (msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE))
        return TRUE;
    return CDialog::PreTranslateMessage(msg);
}

void DisplaySetup::OnOK() {
    const bool interlace = IsDlgButtonChecked(IDC_INTERLACE) == BST_CHECKED;
    const bool deinterlace = IsDlgButtonChecked(IDC_DEINTERLACE) == BST_CHECKED;
    result = interlace && !deinterlace ? 1 : (deinterlace && !interlace ? 0 : -1);
    EndDialog(IDOK);
}

void DisplaySetup::OnCancel() {
    // The close box: the choice stays as it was.
    EndDialog(IDCANCEL);
}
