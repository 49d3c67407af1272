// Conformance of SetParent (a window moved under another parent keeps its place in parent
// coordinates) and of window regions (unions of rectangles that clip both drawing and hits).
#include "ui/gdi.h"
#include "ui/window.h"

#include "test_support/pump.h"

#include <QImage>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Null except while a test is clicking. It points at a vector local to that test, so it must go
// back to null before the vector goes out of scope.
std::vector<HWND>* g_clicked = nullptr;

LRESULT paint_proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    switch (m) {
        case WM_ERASEBKGND: {
            RECT rc{};
            GetClientRect(h, &rc);
            // The colour lives in the window's user data, so one window class serves windows of
            // different colours.
            const COLORREF colour = static_cast<COLORREF>(GetWindowLongPtr(h, GWLP_USERDATA));
            HBRUSH b = CreateSolidBrush(colour);
            FillRect(reinterpret_cast<HDC>(w), &rc, b);
            DeleteObject(b);
            // Nonzero tells the system that the background is done, so no default erase follows.
            return 1;
        }
        case WM_LBUTTONDOWN:
            if (g_clicked)
                g_clicked->push_back(h);
            return 0;
        default:
            return DefWindowProc(h, m, w, l);
    }
}

HWND make(HWND parent, int x, int y, int w, int h, COLORREF colour) {
    // The static initialiser runs on the first call only, because registering the same class name
    // a second time would fail.
    static const bool registered = [] {
        WNDCLASS wc{};
        wc.lpfnWndProc = paint_proc;
        wc.lpszClassName = u"parent_region_test";
        return RegisterClass(&wc) != 0;
    }();
    if (!registered)
        return nullptr;
    // Without a parent the window is a popup placed in screen coordinates; with one it is a child
    // placed in the parent's client area.
    HWND hwnd = CreateWindowEx(0, u"parent_region_test", u"", (parent ? WS_CHILD : WS_POPUP) | WS_VISIBLE, x,
                               y, w, h, parent, nullptr, nullptr, nullptr);
    SetWindowLongPtr(hwnd, GWLP_USERDATA, static_cast<LONG_PTR>(colour));
    return hwnd;
}

QRgb pixel(HWND top, int x, int y) {
    // The grab includes child widgets. The mask drops alpha, leaving 0xRRGGBB, while a COLORREF is
    // 0xBBGGRR: RGB(255, 0, 0) is stored as 0x0000FF but read here as 0xFF0000.
    return ui::view_of(top)->grab().toImage().pixel(x, y) & 0xFFFFFF;
}

TEST(WindowParent, AChildMovesUnderItsNewParentAtTheSamePlace) {
    HWND a = make(nullptr, 0, 0, 200, 200, RGB(0, 0, 255));
    HWND b = make(nullptr, 300, 0, 200, 200, RGB(0, 255, 0));
    HWND c = make(a, 10, 20, 50, 40, RGB(255, 0, 0));
    ASSERT_TRUE(a && b && c);
    // SetParent answers with the former parent, or null when it fails.
    EXPECT_EQ(SetParent(c, b), a);
    EXPECT_EQ(GetParent(c), b);
    EXPECT_EQ(GetWindow(b, GW_CHILD), c);
    EXPECT_EQ(GetWindow(a, GW_CHILD), nullptr);
    EXPECT_EQ(ui::view_of(c)->parentWidget(), ui::view_of(b));
    EXPECT_EQ(ui::view_of(c)->geometry(), QRect(10, 20, 50, 40));
    EXPECT_TRUE(ui::view_of(c)->isVisible());
    test_support::pump_messages();
    // The child covers x 10 to 59 and y 20 to 59 of its parent, so (15, 25) shows its red in b,
    // and a's own blue where it used to be.
    EXPECT_EQ(pixel(b, 15, 25), 0xFF0000u);
    EXPECT_EQ(pixel(a, 15, 25), 0x0000FFu);
    // No such window, or a window under itself: nothing changes.
    EXPECT_EQ(SetParent(c, reinterpret_cast<HWND>(0x7FFFFFF0)), nullptr);
    EXPECT_EQ(SetParent(c, c), nullptr);
    EXPECT_EQ(GetParent(c), b);
    DestroyWindow(a);
    DestroyWindow(b);
}

TEST(WindowRegion, RegionsCombineAsRectangleSets) {
    HRGN a = CreateRectRgn(0, 0, 20, 20);
    HRGN b = CreateRectRgn(10, 10, 30, 30);
    // CombineRgn writes into an existing region, so an empty one is made first; each call replaces
    // its contents.
    HRGN out = CreateRectRgn(0, 0, 0, 0);
    // Right and bottom edges are exclusive: a covers 0 to 19 both ways, b 10 to 29, and they share
    // 10 to 19. The shared part, or a copy of a, is one rectangle and so simple; the other results
    // need several. For RGN_OR, (25, 25) lies in b, while (25, 5) lies in neither.
    const struct {
        int mode, type;
        POINT in, out;
    } table[] = {
        {RGN_OR, COMPLEXREGION, {25, 25}, {25, 5}},  {RGN_AND, SIMPLEREGION, {15, 15}, {5, 5}},
        {RGN_DIFF, COMPLEXREGION, {5, 5}, {15, 15}}, {RGN_XOR, COMPLEXREGION, {25, 25}, {15, 15}},
        {RGN_COPY, SIMPLEREGION, {5, 5}, {25, 25}},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.mode);
        EXPECT_EQ(CombineRgn(out, a, b, row.mode), row.type);
        EXPECT_TRUE(PtInRegion(out, row.in.x, row.in.y));
        EXPECT_FALSE(PtInRegion(out, row.out.x, row.out.y));
    }
    RECT box{};
    CombineRgn(out, a, b, RGN_OR);
    EXPECT_EQ(GetRgnBox(out, &box), COMPLEXREGION);
    EXPECT_EQ(box.right, 30);
    EXPECT_EQ(CombineRgn(out, a, reinterpret_cast<HRGN>(0x1234), RGN_OR), RGN_ERROR);
    EXPECT_EQ(CombineRgn(out, a, b, 99), RGN_ERROR);
    // Left equals right, so the region has no width and counts as empty despite its height.
    HRGN empty = CreateRectRgn(5, 5, 5, 9);
    EXPECT_EQ(GetRgnBox(empty, &box), NULLREGION);
    DeleteObject(empty);
    DeleteObject(a);
    DeleteObject(b);
    DeleteObject(out);
}

TEST(WindowRegion, AWindowDrawsAndIsHitOnlyInsideItsRegion) {
    HWND top = make(nullptr, 0, 0, 200, 200, RGB(0, 0, 255));
    HWND shaped = make(top, 0, 0, 100, 100, RGB(255, 0, 0));
    HRGN region = CreateRectRgn(0, 0, 20, 20);
    HRGN second = CreateRectRgn(60, 60, 100, 100);
    CombineRgn(region, region, second, RGN_OR);
    DeleteObject(second);
    // On success the system owns the region, so the test doesn't delete this handle, unlike second
    // and copy.
    EXPECT_EQ(SetWindowRgn(shaped, region, TRUE), 1);
    test_support::pump_messages();
    EXPECT_EQ(pixel(top, 10, 10), 0xFF0000u);
    EXPECT_EQ(pixel(top, 70, 70), 0xFF0000u);
    EXPECT_EQ(pixel(top, 40, 40), 0x0000FFu); // inside the window, outside its region
    std::vector<HWND> clicked;
    g_clicked = &clicked;
    // Through the top-level window, so the pointer finds the window under it.
    QWindow* screen_window = ui::view_of(top)->windowHandle();
    ASSERT_NE(screen_window, nullptr);
    QTest::mouseClick(screen_window, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseClick(screen_window, Qt::LeftButton, {}, QPoint(40, 40));
    g_clicked = nullptr;
    // (10, 10) falls in the first square and reaches the child; (40, 40) lies between the squares,
    // which end at 20 and start at 60, so the click goes to the parent beneath.
    EXPECT_EQ(clicked, (std::vector<HWND>{shaped, top}));
    HRGN copy = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetWindowRgn(shaped, copy), COMPLEXREGION);
    EXPECT_TRUE(PtInRegion(copy, 70, 70));
    // Without a region the whole window draws again.
    EXPECT_EQ(SetWindowRgn(shaped, nullptr, TRUE), 1);
    // A window without a region answers RGN_ERROR, which here means that none is set.
    EXPECT_EQ(GetWindowRgn(shaped, copy), RGN_ERROR);
    test_support::pump_messages();
    EXPECT_EQ(pixel(top, 40, 40), 0xFF0000u);
    DeleteObject(copy);
    DestroyWindow(top);
}

} // namespace
