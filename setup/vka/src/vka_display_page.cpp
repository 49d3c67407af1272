/*
 * Drives a column of six sub-menu buttons and supplies the template items for it. OnInitDialog
 * replaces the template's English captions with the app's texts, and a click goes through
 * OnSubMenu, which asks the frame for the page of that number. The button index ties the captions,
 * the text ids and the control ids together, so the ids from IDC_SCREEN to IDC_SPOT4 must stay
 * consecutive.
 */
#include "vka/vka_display_page.h"

#include "setup/CzuRemoteSetupApp.h"
#include "setup/setup_looks.h"
#include "vka/vka_frame_messages.h"

namespace {

constexpr int TEXT_SUB_MENU = 20152;
constexpr int SUB_MENU_TEXTS[vka_display_page::DISPLAY_PAGES] = {20189, 20190, 20424, 20425, 20426, 20427};

} // namespace

BEGIN_MESSAGE_MAP(vka_display_page, vka_page)
ON_CONTROL_RANGE(BN_CLICKED, vka_display_page::IDC_SCREEN, vka_display_page::IDC_SPOT4,
                 &vka_display_page::OnSubMenu)
END_MESSAGE_MAP()

BOOL vka_display_page::OnInitDialog() {
    vka_page::OnInitDialog();
    not_an_edit({IDC_SCREEN, IDC_MAIN, IDC_SPOT1, IDC_SPOT2, IDC_SPOT3, IDC_SPOT4});
    CzuRemoteSetupApp& app = theSetupApp();
    SetDlgItemText(IDC_SUB_MENU, app.GetText(TEXT_SUB_MENU));
    for (int i = 0; i < DISPLAY_PAGES; ++i) {
        auto& button = m_subMenu[static_cast<std::size_t>(i)];
        button.SubclassDlgItem(IDC_SCREEN + i, this);
        SetSubMenuButtonLook(button);
        SetDlgItemText(IDC_SCREEN + i, app.GetText(SUB_MENU_TEXTS[i]));
    }
    return TRUE;
}

void vka_display_page::OnSubMenu(UINT id) {
    // Pages count from 1: IDC_SCREEN asks for page 1 and IDC_SCREEN + 5 for page 6.
    const int page = static_cast<int>(id) - IDC_SCREEN + 1;
    if (mayLeaveFor(page))
        ::SendMessage(m_frame, WM_SETUP_SHOW_DISPLAY_PAGE, static_cast<WPARAM>(page), 0);
}

std::vector<ui::dialog_item> DisplaySubMenuItems() {
    constexpr DWORD sub_button = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW | BS_MULTILINE;
    static constexpr const WCHAR* texts[vka_display_page::DISPLAY_PAGES] = {
        u"Screen Template", u"Main Display Setup", u"SPOT #1", u"SPOT #2", u"SPOT #3", u"SPOT #4"};
    std::vector<ui::dialog_item> items{{vka_display_page::IDC_SUB_MENU, WC_BUTTON,
                                        WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 0, u"Sub Menu", 3, 7, 58, 260}};
    // The tops run 20, 53 and so on to 185, inside the 260-unit group box.
    for (int i = 0; i < vka_display_page::DISPLAY_PAGES; ++i)
        items.push_back({vka_display_page::IDC_SCREEN + i, WC_BUTTON, sub_button, 0, texts[i], 7,
                         static_cast<short>(20 + 33 * i), 51, 28});
    return items;
}
