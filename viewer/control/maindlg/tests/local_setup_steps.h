#pragma once
// What the main dialog's tests do in its Local Setup dialog, and what they read of its message boxes.

#include "ui/commctrl.h"
#include "ui/dialog.h"
#include "ui/testing/driver.h"

#include <string>
#include <vector>

// The Local Setup dialog, its tabs and pages.
constexpr UINT IDD_LOCAL_SETUP = 176;
constexpr UINT IDD_CONNECTION_PAGE = 178;
constexpr UINT IDD_DISPLAY_PAGE = 179;
constexpr int IDC_LOCAL_SETUP_TAB = 285;
// The display page's on-screen text switches.
constexpr int IDC_OSD_TITLE = 1038, IDC_OSD_NAME = 1039, IDC_OSD_RESOLUTION = 227;
// The display page's software version, shown by one edition.
constexpr int IDC_VERSION_LABEL = 432, IDC_VERSION = 433;

// The Local Setup page of a dialog, found among the tab control's children by its template.
inline HWND local_setup_page(HWND setup, UINT template_id) {
    for (HWND c = GetWindow(ui::testing::driver::control(setup, IDC_LOCAL_SETUP_TAB), GW_CHILD); c != nullptr;
         c = GetWindow(c, GW_HWNDNEXT))
        if (ui::dialog_template_id(c) == template_id)
            return c;
    return nullptr;
}

// A person's click on a tab of the dialog (0 the connection page, 1 the display page).
inline void click_local_setup_tab(HWND setup, int index) {
    HWND tabs = ui::testing::driver::control(setup, IDC_LOCAL_SETUP_TAB);
    RECT r{};
    SendMessage(tabs, TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
    ui::testing::driver::click_at(tabs, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
}

// The texts of the message boxes the driver answered, in their order.
inline std::vector<std::u16string> message_box_texts(const ui::testing::driver& d) {
    std::vector<std::u16string> texts;
    for (const auto& b : d.message_boxes())
        texts.push_back(b.text);
    return texts;
}
