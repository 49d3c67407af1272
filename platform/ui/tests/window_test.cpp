/*
 * Tests how the window layer, which backs each HWND with a Qt widget, turns input, painting and
 * window calls into messages. Each fixture test gets a fresh popup and a child in it; it acts
 * through QTest on the child's view or through window calls, then checks the state or the recorded
 * messages. The link between them is a pair of globals: view_proc appends to g_log only what
 * g_watch lists, so a test must fill g_watch before it acts.
 */
#include "ui/gdi.h"
#include "ui/window.h"

#include <QApplication>
#include <QCursor>
#include <QImage>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <vector>

namespace {

struct logged {
    UINT msg;
    WPARAM wp;
    LPARAM lp;
    // Compares all three fields, so a test can match a whole log against a list, parameters and
    // order included.
    bool operator==(const logged&) const = default;
};
std::vector<logged> g_log;
std::vector<UINT> g_watch;
COLORREF g_paint_color = RGB(0, 0, 255);

// Records before handling, so messages it answers itself are logged too. Both fixture windows use
// this procedure and an entry holds no HWND, so the log does not tell which window got a message.
LRESULT view_proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (std::find(g_watch.begin(), g_watch.end(), m) != g_watch.end())
        g_log.push_back({m, w, l});
    if (m == WM_ERASEBKGND)
        return 1; // the paint below covers everything
    if (m == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        HBRUSH b = CreateSolidBrush(g_paint_color);
        FillRect(dc, &ps.rcPaint, b);
        DeleteObject(b);
        EndPaint(h, &ps);
        return 0;
    }
    return DefWindowProc(h, m, w, l);
}

class Windows : public ::testing::Test {
protected:
    void SetUp() override {
        // Runs once per process, since a class name can be registered only once while SetUp runs
        // before each test; the kept result is checked every time.
        static const bool reg = [] {
            WNDCLASS wc{};
            wc.style = 0x0008; // double clicks
            wc.lpfnWndProc = view_proc;
            wc.lpszClassName = u"view_test";
            return RegisterClass(&wc) != 0;
        }();
        ASSERT_TRUE(reg);
        // Emptied before the windows exist, so messages from creating and first showing them are
        // not recorded.
        g_log.clear();
        g_watch.clear();
        top_ = CreateWindowEx(0, u"view_test", u"Top", WS_POPUP | WS_VISIBLE, 100, 100, 200, 150, nullptr,
                              nullptr, nullptr, nullptr);
        child_ = CreateWindowEx(0, u"view_test", u"", WS_CHILD | WS_VISIBLE, 10, 20, 80, 60, top_,
                                reinterpret_cast<HMENU>(7), nullptr, nullptr);
        ASSERT_TRUE(top_ && child_);
        QApplication::processEvents();
    }
    // Destroying the popup takes its child with it.
    void TearDown() override { DestroyWindow(top_); }
    HWND top_ = nullptr;
    HWND child_ = nullptr;
};

TEST_F(Windows, MouseMessagesCarryKeyStatesAndClientPoints) {
    g_watch = {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_RBUTTONDOWN, WM_MOUSEMOVE};
    QWidget* w = ui::view_of(child_);
    QTest::mousePress(w, Qt::LeftButton, Qt::ControlModifier, QPoint(5, 6));
    QTest::mouseRelease(w, Qt::LeftButton, Qt::ControlModifier, QPoint(5, 6));
    QTest::mousePress(w, Qt::RightButton, Qt::ShiftModifier, QPoint(1, 2));
    QTest::mouseRelease(w, Qt::RightButton, Qt::ShiftModifier, QPoint(1, 2));
    QTest::mouseDClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(7, 8));
    // The key state is the one after the event: a press includes its own button, a release no
    // longer does, so WM_LBUTTONUP carries MK_CONTROL alone.
    std::vector<logged> want{
        {WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, MAKELPARAM(5, 6)},
        {WM_LBUTTONUP, MK_CONTROL, MAKELPARAM(5, 6)},
        {WM_RBUTTONDOWN, MK_RBUTTON | MK_SHIFT, MAKELPARAM(1, 2)},
        {WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(7, 8)},
    };
    std::vector<logged> got;
    for (auto& l : g_log) {
        // Drops moves, and keeps a left release only straight after the first press, when got
        // holds one entry. Once that release makes it two, later ones are skipped.
        if (l.msg != WM_MOUSEMOVE && l.msg != WM_LBUTTONUP)
            got.push_back(l);
        else if (l.msg == WM_LBUTTONUP && got.size() == 1)
            got.push_back(l);
    }
    EXPECT_EQ(got, want);
}

TEST_F(Windows, KeysBecomeKeyDownAndChar) {
    g_watch = {WM_KEYDOWN, WM_CHAR, WM_KEYUP};
    SetFocus(child_);
    QTest::keyClick(ui::view_of(child_), Qt::Key_A);
    QTest::keyClick(ui::view_of(child_), Qt::Key_Left);
    std::vector<UINT> msgs;
    std::vector<WPARAM> params;
    for (auto& l : g_log) {
        msgs.push_back(l.msg);
        params.push_back(l.wp);
    }
    // The arrow key yields no character, hence no WM_CHAR between its down and up.
    EXPECT_EQ(msgs, (std::vector<UINT>{WM_KEYDOWN, WM_CHAR, WM_KEYUP, WM_KEYDOWN, WM_KEYUP}));
    // Down and up carry the virtual key 'A', while WM_CHAR carries the character typed without
    // Shift, 'a'.
    EXPECT_EQ(params, (std::vector<WPARAM>{'A', 'a', 'A', VK_LEFT, VK_LEFT}));
}

TEST_F(Windows, PaintCycleErasesThenPaintsOnTheView) {
    g_watch = {WM_ERASEBKGND, WM_PAINT};
    g_paint_color = RGB(0, 0, 255);
    // grab() renders the widget at once, so the paint cycle runs inside this call.
    QImage shot = ui::view_of(child_)->grab().toImage();
    // Stops the test here if entries are lacking, as the lines below index the log.
    ASSERT_GE(g_log.size(), 2u);
    EXPECT_EQ(g_log[0].msg, WM_ERASEBKGND);
    EXPECT_NE(g_log[0].wp, 0u); // the context to erase with
    EXPECT_EQ(g_log[1].msg, WM_PAINT);
    EXPECT_EQ(shot.pixelColor(shot.width() / 2, shot.height() / 2), QColor(0, 0, 255));
}

TEST_F(Windows, PlacementVisibilityAndEnablingSendTheirMessages) {
    g_watch = {WM_MOVE, WM_SIZE, WM_SHOWWINDOW, WM_ENABLE, WM_CAPTURECHANGED};
    // The child starts at (10, 20) sized 80 by 60, so this changes both and gives WM_MOVE, then
    // WM_SIZE.
    SetWindowPos(child_, nullptr, 15, 25, 100, 70, SWP_NOZORDER);
    MoveWindow(child_, 15, 25, 90, 70, TRUE); // size only
    ShowWindow(child_, SW_HIDE);
    ShowWindow(child_, SW_HIDE); // already hidden: nothing
    EnableWindow(child_, FALSE);
    // An exact match, so it also proves what was not sent: no second WM_SHOWWINDOW, and no
    // WM_CAPTURECHANGED although it is watched.
    EXPECT_EQ(g_log, (std::vector<logged>{{WM_MOVE, 0, MAKELPARAM(15, 25)},
                                          {WM_SIZE, SIZE_RESTORED, MAKELPARAM(100, 70)},
                                          {WM_SIZE, SIZE_RESTORED, MAKELPARAM(90, 70)},
                                          {WM_SHOWWINDOW, FALSE, 0},
                                          {WM_ENABLE, FALSE, 0}}));
    EXPECT_FALSE(IsWindowVisible(child_));
    EXPECT_FALSE(IsWindowEnabled(child_));
    EXPECT_FALSE(ui::view_of(child_)->isVisible());
    // Shown again first, so that only the hidden parent can make the next check false.
    ShowWindow(child_, SW_SHOW);
    ShowWindow(top_, SW_HIDE);
    EXPECT_FALSE(IsWindowVisible(child_)); // hidden with its parent
    ShowWindow(top_, SW_SHOW);

    RECT wr, cr;
    GetWindowRect(child_, &wr);
    GetClientRect(child_, &cr);
    EXPECT_EQ(wr.left, 100 + 15);
    EXPECT_EQ(wr.top, 100 + 25);
    EXPECT_EQ(cr.right, 90);
    EXPECT_EQ(cr.bottom, 70);
    // Point (1, 2) in the child is (100 + 15 + 1, 100 + 25 + 2) = (116, 127) on the screen, and
    // (16, 27) in the popup at (100, 100).
    POINT p{1, 2};
    ClientToScreen(child_, &p);
    EXPECT_EQ(p.x, 116);
    ScreenToClient(top_, &p);
    EXPECT_EQ(p.x, 16);
    EXPECT_EQ(p.y, 27);

    // Discards what the show and hide calls above logged, leaving capture messages alone to
    // compare.
    g_log.clear();
    SetCapture(child_);
    EXPECT_EQ(GetCapture(), child_);
    ReleaseCapture();
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(g_log, (std::vector<logged>{{WM_CAPTURECHANGED, 0, 0}}));
}

} // namespace

namespace {

LRESULT min_track_proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_GETMINMAXINFO) {
        auto* info = reinterpret_cast<MINMAXINFO*>(l);
        // Sets this one field and leaves the rest of the structure as the caller filled it.
        info->ptMinTrackSize = POINT{150, 90};
        return 0;
    }
    return DefWindowProc(h, m, w, l);
}

} // namespace

TEST_F(Windows, ResizableWindowsKeepTheirMinimumTrackingSize) {
    static const bool reg = [] {
        WNDCLASS wc{};
        wc.lpfnWndProc = min_track_proc;
        wc.lpszClassName = u"min_track_test";
        return RegisterClass(&wc) != 0;
    }();
    ASSERT_TRUE(reg);
    struct sizing {
        DWORD style;
        int cx, cy;
        LONG expected_cx, expected_cy;
    };
    // With a sizing border, 100 by 50 is raised to 150 by 90 and 300 by 200 stays, being above the
    // minimum.
    const sizing cases[] = {
        {WS_POPUP | WS_THICKFRAME, 100, 50, 150, 90},
        {WS_POPUP | WS_THICKFRAME, 300, 200, 300, 200},
        {WS_POPUP, 100, 50, 100, 50}, // no sizing border: no minimum
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        // Created larger than any size asked for below, so a resize that did nothing would fail
        // every case.
        HWND h = CreateWindowEx(0, u"min_track_test", u"", c.style | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                                nullptr, nullptr, nullptr);
        SetWindowPos(h, nullptr, 0, 0, c.cx, c.cy, SWP_NOMOVE | SWP_NOZORDER);
        RECT rc{};
        GetWindowRect(h, &rc);
        EXPECT_EQ(rc.right - rc.left, c.expected_cx);
        EXPECT_EQ(rc.bottom - rc.top, c.expected_cy);
        DestroyWindow(h);
    }
}

// Qt shows a parent's children along with it unless they were hidden explicitly, so a child made
// without WS_VISIBLE must be kept hidden on the Qt side as well.
TEST_F(Windows, ChildrenWithoutVisibleStyleStayHiddenWithTheirParent) {
    HWND top =
        CreateWindowEx(0, u"view_test", u"", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    HWND hidden =
        CreateWindowEx(0, u"view_test", u"", WS_CHILD, 0, 0, 10, 10, top, nullptr, nullptr, nullptr);
    ShowWindow(top, SW_SHOW);
    QApplication::processEvents();
    EXPECT_FALSE(IsWindowVisible(hidden));
    EXPECT_FALSE(ui::view_of(hidden)->isVisible());
    ShowWindow(hidden, SW_SHOW);
    EXPECT_TRUE(ui::view_of(hidden)->isVisible());
    DestroyWindow(top);
}

// The depth must stop at 0 rather than go negative, or a later begin would be cancelled out. Qt
// stacks override cursors, so the null at the end shows that none was left behind.
TEST_F(Windows, WaitCursorRequestsNest) {
    EXPECT_EQ(ui::wait_cursor_depth(), 0);
    ui::begin_wait_cursor();
    ui::begin_wait_cursor();
    EXPECT_EQ(ui::wait_cursor_depth(), 2);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    ui::end_wait_cursor();
    ui::end_wait_cursor();
    ui::end_wait_cursor(); // one too many is harmless
    EXPECT_EQ(ui::wait_cursor_depth(), 0);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}
