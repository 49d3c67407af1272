// The owner-drawn menu as its users meet it: built item by item, tracked at a point, the choice
// answered or posted to the owner, gone with the object.
#include "BCMenu.h"
#include "ui/testing/driver.h"

#include <gtest/gtest.h>

using ui::testing::driver;

namespace {

LRESULT plain_proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    return DefWindowProc(h, m, w, l);
}

struct owner_window : CWnd {
    owner_window() {
        // The static runs the registration once per process, since registering the same class name
        // again would fail.
        static const bool reg = [] {
            WNDCLASS wc{};
            wc.lpfnWndProc = plain_proc;
            wc.lpszClassName = u"bcmenu_owner";
            return RegisterClass(&wc) != 0;
        }();
        EXPECT_TRUE(reg);
        Attach(CreateWindowEx(0, u"bcmenu_owner", u"", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr,
                              nullptr));
    }
    // Detach hands back the handle and empties the CWnd first, so the base destructor no longer
    // holds the window.
    ~owner_window() override { ::DestroyWindow(Detach()); }
};

TEST(BCMenu, BuildsTracksAndAnswersAtThePoint) {
    driver d;
    owner_window owner;
    BCMenu menu;
    EXPECT_FALSE(menu.AppendMenu(MF_STRING, 1, u"none yet")); // no menu before CreatePopupMenu
    ASSERT_TRUE(menu.CreatePopupMenu());
    EXPECT_FALSE(menu.CreatePopupMenu()); // one menu per object
    EXPECT_TRUE(menu.AppendMenu(MF_STRING, 32772, u"Select"));
    EXPECT_TRUE(menu.AppendMenu(MF_STRING, 32774, u"Deselect"));
    EXPECT_TRUE(menu.AppendMenu(MF_STRING, 32776, u"Cancel"));
    EXPECT_EQ(menu.GetMenuItemCount(), 3);
    EXPECT_EQ(menu.GetMenuItemID(1), 32774u);

    // One queued choice is used by each of the three trackings below, with 0 standing for a
    // dismissed menu.
    d.choose_menu_commands({32774, 0, 32776});
    EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD | TPM_RIGHTBUTTON, 120, 80, &owner), 32774);
    EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD, 7, 9, &owner), 0); // dismissed
    // Without TPM_RETURNCMD the answer only says the menu was shown; the choice has to be read
    // from the owner's queue.
    EXPECT_TRUE(menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, 3, 4, &owner));
    MSG m;
    UINT posted = 0;
    // Drains the owner's queue, skipping other messages; the command id is in the low word of
    // wParam.
    while (PeekMessage(&m, owner.m_hWnd, 0, 0, PM_REMOVE))
        if (m.message == WM_COMMAND)
            posted = LOWORD(m.wParam);
    EXPECT_EQ(posted, 32776u);

    ASSERT_EQ(d.menu_points().size(), 3u);
    EXPECT_EQ(d.menu_points()[0].x, 120);
    EXPECT_EQ(d.menu_points()[0].y, 80);
    ASSERT_EQ(d.menus_shown()[0].size(), 3u);
    EXPECT_EQ(d.menus_shown()[0][0].text, u"Select");
    EXPECT_EQ(d.menus_shown()[0][2].text, u"Cancel");

    // Saved because DestroyMenu clears the member; the count of -1 then shows that the menu itself
    // is gone, not just the wrapper's handle.
    HMENU handle = menu.GetSafeHmenu();
    EXPECT_TRUE(menu.DestroyMenu());
    EXPECT_EQ(::GetMenuItemCount(handle), -1);
    // The wrapper refuses this without a handle, so no fourth choice is queued.
    EXPECT_FALSE(menu.TrackPopupMenu(TPM_RETURNCMD, 0, 0, &owner));
}

} // namespace
