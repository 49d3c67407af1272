#pragma once
// A person's step in the setup library's remote-setup dialogs (VKD, ZEL, VKB), for the tests that
// reach them from outside the library: the Sound tab chosen and live audio switched.

#include "ui/commctrl.h"
#include "ui/testing/driver.h"

#include <gtest/gtest.h>

namespace test_support {

// The tab controls of the remote-setup dialogs and where their records keep the live-audio byte.
constexpr int remote_setup_tabs = 1048;
constexpr int remote_setup_tabs_zel = 283;
constexpr int remote_setup_live_audio_list = 1174;

// Chooses the Sound tab (the third) and the other live-audio choice; answers the index chosen.
inline int switch_live_audio(HWND dlg, int tabs_id) {
    using ui::testing::driver;
    HWND tabs = driver::control(dlg, tabs_id);
    RECT r{};
    SendMessage(tabs, TCM_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&r));
    driver::click_at(tabs, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    HWND list = nullptr;
    for (HWND page = GetWindow(tabs, GW_CHILD); page != nullptr && list == nullptr;
         page = GetWindow(page, GW_HWNDNEXT))
        list = GetDlgItem(page, remote_setup_live_audio_list);
    EXPECT_NE(list, nullptr);
    if (list == nullptr)
        return -1;
    EXPECT_TRUE(IsWindowVisible(list));
    const int index = SendMessage(list, CB_GETCURSEL, 0, 0) == 1 ? 0 : 1;
    driver::pick(list, index);
    return index;
}

} // namespace test_support
