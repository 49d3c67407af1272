#pragma once
// The QX system frame's page messages, and what the three pages of its User section share: the
// "Sub Menu" column.

#include "ui/afx.h"

#include <vector>

constexpr UINT WM_SETUP_SHOW_SOUND_PAGE = 11035;
constexpr UINT WM_SETUP_SHOW_MAIL_PAGE = 11036;
constexpr UINT WM_SETUP_SHOW_CAMERA_PAGE = 11040;
constexpr UINT WM_SETUP_SHOW_EVENT_PAGE = 11041;
constexpr UINT WM_SETUP_SHOW_USER_PAGE = 11042;

namespace qx {

constexpr int IDC_USER_SUB_MENU_BOX = 1243;
constexpr int IDC_USER_LIST_BUTTON = 6279;
constexpr int IDC_USER_RIGHTS_BUTTON = 6280;
constexpr int IDC_USER_LOGOUT_BUTTON = 6281;

// The column's template items, at the page's left edge.
std::vector<ui::dialog_item> UserSubMenuItems();
// The column's texts.
void SetUserSubMenuTexts(CWnd* page);

} // namespace qx
