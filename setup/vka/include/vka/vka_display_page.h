#pragma once
// What the six pages of the VKA display section share: the sub-menu of six buttons that asks the
// frame for a display page (screen templates, main display, spot monitors 1 to 4).

#include "CShadeButtonST.h"
#include "vka/vka_page.h"

#include <array>
#include <vector>

class vka_display_page : public vka_page {
public:
    static constexpr int IDC_SCREEN = 291;
    static constexpr int IDC_MAIN = 292;
    static constexpr int IDC_SPOT1 = 293;
    static constexpr int IDC_SPOT2 = 294;
    static constexpr int IDC_SPOT3 = 295;
    static constexpr int IDC_SPOT4 = 296;
    static constexpr int IDC_SUB_MENU = 1243;
    static constexpr int DISPLAY_PAGES = 6;

    explicit vka_display_page(UINT templateId) : vka_page(templateId) {}

    // Screen templates, main display, spot 1 to 4.
    const CShadeButtonST& subMenuButton(int i) const { return m_subMenu[static_cast<std::size_t>(i)]; }

protected:
    // Base set-up, the sub-menu buttons bound, their look and texts.
    BOOL OnInitDialog() override;
    // Whether the page lets the frame switch to display page `page` (1 to 6); the sequence pages
    // check their table and store it first.
    virtual bool mayLeaveFor(int /*page*/) { return true; }

    afx_msg void OnSubMenu(UINT id);

    std::array<CShadeButtonST, DISPLAY_PAGES> m_subMenu;

    DECLARE_MESSAGE_MAP()
};

// The sub-menu group box and its six buttons, as every display page's template places them.
std::vector<ui::dialog_item> DisplaySubMenuItems();
