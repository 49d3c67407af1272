/*
 * Base for the user and user group pages: it sets up their shared sub menu, captions and Add, Edit
 * and Delete buttons. OnCommand turns clicks on those three buttons into calls to OnAdd, OnEdit
 * and OnBnClickedBtnDelete, and UserPageTemplate builds the matching dialog around the grids it is
 * given.
 */
#include "vka/vka_user_page.h"

#include "setup/CzuRemoteSetupApp.h"
#include "vka/vka_frame_messages.h"

vka_user_page::vka_user_page(UINT templateId) : vka_grid_page(templateId) {
    setSubMenu({IDC_SUB_GROUP, IDC_SUB_USER}, WM_SETUP_SHOW_USER_PAGE);
}

BOOL vka_user_page::OnInitDialog() {
    vka_grid_page::OnInitDialog();
    // Clicks on these buttons alone do not count as changes to the page.
    not_an_edit({IDC_ADD, IDC_EDIT, IDC_DELETE});
    CzuRemoteSetupApp& app = theSetupApp();
    // The first element names std::pair so the list's type can be deduced; the rest convert to it.
    // These texts replace the template's English captions.
    for (auto [id, text] : {std::pair{103, 20152}, {IDC_SUB_GROUP, 20196}, {IDC_SUB_USER, 10044}, {IDC_ADD, 10055},
                            {IDC_EDIT, 10024}, {IDC_DELETE, 10033}})
        SetDlgItemText(id, app.GetText(text));
    return TRUE;
}

BOOL vka_user_page::OnCommand(WPARAM wp, LPARAM lp) {
    // The three buttons return TRUE and end here; all other commands and notifications go on to
    // the grid page.
    if (HIWORD(wp) == BN_CLICKED) {
        switch (LOWORD(wp)) {
            case IDC_ADD:
                OnAdd();
                return TRUE;
            case IDC_EDIT:
                OnEdit();
                return TRUE;
            case IDC_DELETE:
                OnBnClickedBtnDelete();
                return TRUE;
            default:
                break;
        }
    }
    return vka_grid_page::OnCommand(wp, lp);
}

ui::dialog_template UserPageTemplate(UINT id, int groupId, const WCHAR* groupText, int titleId,
                                     const WCHAR* titleText, std::vector<ui::dialog_item> grids) {
    constexpr DWORD visible = WS_CHILD | WS_VISIBLE;
    constexpr DWORD sub_button = visible | WS_TABSTOP | BS_OWNERDRAW | BS_MULTILINE;
    constexpr DWORD push = visible | WS_TABSTOP | BS_PUSHBUTTON;
    ui::dialog_template t{id, WS_CHILD | DS_CONTROL, 0, 0, 0, 466, 274, u"", u"Microsoft Sans Serif", 8,
                          {{103, WC_BUTTON, visible | BS_GROUPBOX, 0, u"Sub Menu", 3, 7, 58, 260},
                           {vka_user_page::IDC_SUB_GROUP, WC_BUTTON, sub_button, 0, u"User Group", 7, 20, 51, 28},
                           {vka_user_page::IDC_SUB_USER, WC_BUTTON, sub_button, 0, u"User", 7, 53, 51, 28},
                           {groupId, WC_BUTTON, visible | BS_GROUPBOX, 0, groupText, 66, 7, 393, 260},
                           {titleId, WC_STATIC, visible, 0, titleText, 78, 31, 200, 10}}};
    // The grids go in ahead of the buttons, which puts them first in the dialog's item order. They
    // were passed by value, so they can be moved from.
    for (ui::dialog_item& g : grids)
        t.items.push_back(std::move(g));
    t.items.push_back({vka_user_page::IDC_ADD, WC_BUTTON, push, 0, u"Add", 285, 98, 50, 14});
    t.items.push_back({vka_user_page::IDC_EDIT, WC_BUTTON, push, 0, u"Edit", 340, 98, 50, 14});
    t.items.push_back({vka_user_page::IDC_DELETE, WC_BUTTON, push, 0, u"Delete", 395, 98, 50, 14});
    return t;
}
