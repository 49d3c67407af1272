#pragma once
// What the two user pages share: the sub-menu (group page, user page), Add, Edit and Delete, and the
// template that places them around the page's own grids.

#include "vka/vka_grid_page.h"

#include <vector>

class vka_user_page : public vka_grid_page {
public:
    static constexpr int IDC_SUB_GROUP = 1050;
    static constexpr int IDC_SUB_USER = 1051;
    static constexpr int IDC_ADD = 203;
    static constexpr int IDC_EDIT = 204;
    static constexpr int IDC_DELETE = 205;

    explicit vka_user_page(UINT templateId);

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;
    virtual void OnAdd() = 0;
    virtual void OnEdit() = 0;
    virtual void OnBnClickedBtnDelete() = 0;
};

// The sub-menu, the content group box with its title static, the page's grids, then the buttons.
ui::dialog_template UserPageTemplate(UINT id, int groupId, const WCHAR* groupText, int titleId,
                                     const WCHAR* titleText, std::vector<ui::dialog_item> grids);
