/*
 * Supplies the user sub menu in two steps: UserSubMenuItems gives the template items with empty
 * captions, and SetUserSubMenuTexts fills them in once the page's window exists.
 */
#include "qx/qx_user_section.h"

#include "setup/CzuRemoteSetupApp.h"

namespace qx {

std::vector<ui::dialog_item> UserSubMenuItems() {
    // An owner-drawn button does not paint itself, so its page or an attached button class has to
    // draw it.
    constexpr DWORD button = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW;
    return {{IDC_USER_SUB_MENU_BOX, WC_BUTTON, WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 0, u"", 4, 4, 76, 84},
            {IDC_USER_LIST_BUTTON, WC_BUTTON, button, 0, u"", 10, 18, 64, 18},
            {IDC_USER_RIGHTS_BUTTON, WC_BUTTON, button, 0, u"", 10, 40, 64, 18},
            {IDC_USER_LOGOUT_BUTTON, WC_BUTTON, button, 0, u"", 10, 62, 64, 18}};
}

void SetUserSubMenuTexts(CWnd* page) {
    CzuRemoteSetupApp& app = theSetupApp();
    page->SetDlgItemText(IDC_USER_SUB_MENU_BOX, app.GetText(20152));
    page->SetDlgItemText(IDC_USER_LIST_BUTTON, app.GetText(20636));
    page->SetDlgItemText(IDC_USER_RIGHTS_BUTTON, app.GetText(20431));
    page->SetDlgItemText(IDC_USER_LOGOUT_BUTTON, app.GetText(20637));
}

} // namespace qx
