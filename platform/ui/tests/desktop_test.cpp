// Conformance of the desktop pieces: WM_WINDOWPOSCHANGING from every position change, the caption
// move loop with WM_MOVING, monitors and their metrics, icons from files and WM_SETICON.
#include "ui/desktop.h"
#include "ui/window.h"

#include "test_support/temp_folder.h"

#include <QCoreApplication>
#include <QIcon>
#include <QImage>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <vector>

namespace {

// What the test window saw, and how it answers.
struct seen {
    std::vector<UINT> messages;
    std::vector<WINDOWPOS> changing;
    std::vector<RECT> moving;
    std::function<void(WINDOWPOS&)> on_changing;
    std::function<void(RECT&)> on_moving;
};
seen* g_seen = nullptr;

LRESULT test_proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (g_seen) {
        switch (m) {
            case WM_WINDOWPOSCHANGING: {
                auto* pos = reinterpret_cast<WINDOWPOS*>(l);
                g_seen->messages.push_back(m);
                g_seen->changing.push_back(*pos);
                if (g_seen->on_changing)
                    g_seen->on_changing(*pos);
                return 0;
            }
            case WM_MOVING: {
                auto* r = reinterpret_cast<RECT*>(l);
                g_seen->messages.push_back(m);
                g_seen->moving.push_back(*r);
                if (g_seen->on_moving)
                    g_seen->on_moving(*r);
                return TRUE;
            }
            case WM_ENTERSIZEMOVE:
            case WM_EXITSIZEMOVE:
                g_seen->messages.push_back(m);
                break;
            default:
                break;
        }
    }
    return DefWindowProc(h, m, w, l);
}

class desktop : public ::testing::Test {
protected:
    void SetUp() override {
        static const bool registered = [] {
            WNDCLASS wc{};
            wc.lpfnWndProc = test_proc;
            wc.lpszClassName = u"desktop_test";
            return RegisterClass(&wc) != 0;
        }();
        ASSERT_TRUE(registered);
        window_ = CreateWindowEx(0, u"desktop_test", u"t", WS_POPUP | WS_VISIBLE, 100, 100, 200, 150, nullptr,
                                 nullptr, nullptr, nullptr);
        ASSERT_NE(window_, nullptr);
        g_seen = &seen_;
    }
    void TearDown() override {
        g_seen = nullptr;
        DestroyWindow(window_);
        ui::set_monitors({});
    }
    RECT rect() const {
        RECT r{};
        GetWindowRect(window_, &r);
        return r;
    }
    HWND window_ = nullptr;
    seen seen_;
};

TEST_F(desktop, EveryPositionChangeAsksTheWindowFirst) {
    struct row {
        const char* what;
        std::function<void()> change;
        std::function<void(WINDOWPOS&)> answer;
        int asked; // WM_WINDOWPOSCHANGING count
        RECT after;
    };
    const row rows[] = {
        {"a move passes what it asks",
         [&] { MoveWindow(window_, 10, 20, 300, 200, TRUE); },
         nullptr,
         1,
         {10, 20, 310, 220}},
        {"the window changes the place",
         [&] { MoveWindow(window_, -40, 20, 300, 200, TRUE); },
         [](WINDOWPOS& p) { p.x = std::max(p.x, 0); },
         1,
         {0, 20, 300, 220}},
        {"the window changes the size",
         [&] { SetWindowPos(window_, nullptr, 5, 5, 50, 50, SWP_NOZORDER); },
         [](WINDOWPOS& p) { p.cx = 80; },
         1,
         {5, 5, 85, 55}},
        {"the window forbids the move",
         [&] { SetWindowPos(window_, nullptr, 70, 70, 0, 0, SWP_NOSIZE); },
         [](WINDOWPOS& p) { p.flags |= SWP_NOMOVE; },
         1,
         {5, 5, 85, 55}},
        {"no asking when told so",
         [&] { SetWindowPos(window_, nullptr, 9, 9, 0, 0, SWP_NOSIZE | SWP_NOSENDCHANGING); },
         [](WINDOWPOS& p) { p.x = 500; },
         0,
         {9, 9, 89, 59}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        seen_.changing.clear();
        seen_.on_changing = r.answer;
        r.change();
        ASSERT_EQ(static_cast<int>(seen_.changing.size()), r.asked);
        if (r.asked) {
            EXPECT_EQ(seen_.changing[0].hwnd, window_);
        }
        const RECT now = rect();
        EXPECT_EQ(now.left, r.after.left);
        EXPECT_EQ(now.top, r.after.top);
        EXPECT_EQ(now.right, r.after.right);
        EXPECT_EQ(now.bottom, r.after.bottom);
    }
    seen_.changing.clear();
    seen_.on_changing = nullptr;
    SetWindowPos(window_, nullptr, 1, 2, 3, 4, SWP_NOZORDER | SWP_NOACTIVATE);
    ASSERT_EQ(seen_.changing.size(), 1u);
    const WINDOWPOS& p = seen_.changing[0];
    EXPECT_EQ(p.x, 1);
    EXPECT_EQ(p.y, 2);
    EXPECT_EQ(p.cx, 3);
    EXPECT_EQ(p.cy, 4);
    EXPECT_EQ(p.flags, SWP_NOZORDER | SWP_NOACTIVATE);
}

TEST_F(desktop, ACaptionPressMovesTheWindowWithThePointerUntilRelease) {
    QWindow* w = ui::view_of(window_)->windowHandle();
    ASSERT_NE(w, nullptr);
    SetWindowPos(window_, nullptr, 100, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    seen_.messages.clear();
    const QPoint start = w->mapToGlobal(QPoint(20, 10));
    auto move_to = [w](QPoint global) { QTest::mouseMove(w, global - w->position()); };

    // Without the button held nothing starts; a client hit starts nothing either.
    SendMessage(window_, WM_NCLBUTTONDOWN, HTCAPTION, 0);
    QTest::mousePress(w, Qt::LeftButton, {}, QPoint(20, 10));
    SendMessage(window_, WM_NCLBUTTONDOWN, HTCLIENT, 0);
    EXPECT_TRUE(seen_.messages.empty());

    seen_.changing.clear();
    seen_.on_moving = [](RECT& r) {
        // The window keeps its top at 60 or below: its answer moves it.
        if (r.top < 60) {
            r.bottom += 60 - r.top;
            r.top = 60;
        }
    };
    QTimer::singleShot(0, [&] {
        move_to(start + QPoint(15, 5));
        move_to(start + QPoint(-30, -70));
        QTest::mouseRelease(w, Qt::LeftButton, {}, start + QPoint(-30, -70) - w->position());
    });
    SendMessage(window_, WM_NCLBUTTONDOWN, HTCAPTION, 0); // returns when the button is up
    EXPECT_EQ(seen_.messages, (std::vector<UINT>{WM_ENTERSIZEMOVE, WM_MOVING, WM_WINDOWPOSCHANGING, WM_MOVING,
                                                 WM_WINDOWPOSCHANGING, WM_EXITSIZEMOVE}));
    ASSERT_EQ(seen_.moving.size(), 2u);
    EXPECT_EQ(seen_.moving[0].left, 115);
    EXPECT_EQ(seen_.moving[0].top, 105);
    EXPECT_EQ(seen_.moving[0].right, 315);
    EXPECT_EQ(seen_.moving[0].bottom, 255);
    EXPECT_EQ(seen_.moving[1].left, 70);
    EXPECT_EQ(seen_.moving[1].top, 30);
    const RECT now = rect();
    EXPECT_EQ(now.left, 70);
    EXPECT_EQ(now.top, 60) << "the rectangle WM_MOVING answers is where the window goes";
    EXPECT_EQ(now.right - now.left, 200);
}

TEST_F(desktop, MonitorsAndTheirMetrics) {
    ui::set_monitors({{RECT{0, 0, 1920, 1080}, RECT{0, 0, 1920, 1040}},
                      {RECT{1920, -200, 3200, 824}, RECT{1920, -200, 3200, 824}}});
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1080);
    EXPECT_EQ(GetSystemMetrics(SM_CXMAXIMIZED), 1920);
    EXPECT_EQ(GetSystemMetrics(SM_CYMAXIMIZED), 1040);
    EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), 2);
    EXPECT_EQ(GetSystemMetrics(SM_CXVSCROLL), 17) << "other metrics are as they were";

    struct row {
        const char* what;
        RECT window;
        DWORD flags;
        int monitor; // 0: none, else 1-based
    };
    const row rows[] = {
        {"inside the first", {100, 100, 300, 200}, MONITOR_DEFAULTTONULL, 1},
        {"mostly on the second", {1800, 100, 2200, 200}, MONITOR_DEFAULTTONULL, 2},
        {"mostly on the first", {1700, 100, 2000, 200}, MONITOR_DEFAULTTONULL, 1},
        {"off every monitor, none asked", {4000, 100, 4100, 200}, MONITOR_DEFAULTTONULL, 0},
        {"off every monitor, the nearest", {4000, 100, 4100, 200}, MONITOR_DEFAULTTONEAREST, 2},
        {"off every monitor, the primary", {4000, 100, 4100, 200}, MONITOR_DEFAULTTOPRIMARY, 1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        MoveWindow(window_, r.window.left, r.window.top, r.window.right - r.window.left,
                   r.window.bottom - r.window.top, TRUE);
        HMONITOR m = MonitorFromWindow(window_, r.flags);
        if (r.monitor == 0) {
            EXPECT_EQ(m, nullptr);
            continue;
        }
        MONITORINFO info{};
        info.cbSize = sizeof info;
        ASSERT_TRUE(GetMonitorInfoW(m, &info));
        EXPECT_EQ(info.rcMonitor.left, r.monitor == 1 ? 0 : 1920);
        EXPECT_EQ(info.rcWork.bottom, r.monitor == 1 ? 1040 : 824);
        EXPECT_EQ(info.dwFlags, r.monitor == 1 ? MONITORINFOF_PRIMARY : 0u);
    }
    MONITORINFO small{};
    small.cbSize = sizeof small - 1;
    EXPECT_FALSE(GetMonitorInfoW(MonitorFromPoint(POINT{5, 5}, MONITOR_DEFAULTTONULL), &small));
    MONITORINFO info{};
    info.cbSize = sizeof info;
    EXPECT_FALSE(GetMonitorInfoW(reinterpret_cast<HMONITOR>(std::uintptr_t{7}), &info));

    ui::set_monitors({});
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920) << "the offscreen desktop";
    EXPECT_EQ(GetSystemMetrics(SM_CYMAXIMIZED), 1080);
    EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), 1);
}

TEST_F(desktop, IconsFromFilesAndWmSetIcon) {
    test_support::temp_folder folder("desktop_icon");
    QImage picture(32, 32, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(QString::fromStdString(folder / "a.ico"), "ICO"));
    const std::u16string file = QString::fromStdString(folder / "a.ico").toStdU16String();
    const std::u16string missing = QString::fromStdString(folder / "none.ico").toStdU16String();

    EXPECT_EQ(LoadImage(nullptr, missing.c_str(), IMAGE_ICON, 16, 16, LR_LOADFROMFILE), nullptr);
    EXPECT_EQ(LoadImage(nullptr, file.c_str(), IMAGE_ICON, 16, 16, LR_DEFAULTCOLOR), nullptr)
        << "only files are loaded this way";
    auto* small = static_cast<HICON>(LoadImage(nullptr, file.c_str(), IMAGE_ICON, 16, 16,
                                               LR_LOADFROMFILE | LR_LOADTRANSPARENT | LR_DEFAULTSIZE));
    auto* natural = static_cast<HICON>(LoadImage(nullptr, file.c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE));
    ASSERT_NE(small, nullptr);
    ASSERT_NE(natural, nullptr);

    EXPECT_EQ(SendMessage(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small)), 0);
    EXPECT_EQ(SendMessage(window_, WM_GETICON, ICON_SMALL, 0), reinterpret_cast<LRESULT>(small));
    EXPECT_EQ(SendMessage(window_, WM_GETICON, ICON_BIG, 0), 0);
    QWidget* view = ui::view_of(window_);
    EXPECT_EQ(view->windowIcon().availableSizes(), QList<QSize>{QSize(16, 16)}) << "scaled to the size asked";
    EXPECT_EQ(SendMessage(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(natural)), 0);
    EXPECT_EQ(view->windowIcon().availableSizes(), QList<QSize>{QSize(32, 32)}) << "the big icon shows";
    EXPECT_EQ(SendMessage(window_, WM_SETICON, ICON_BIG, 0), reinterpret_cast<LRESULT>(natural));
    EXPECT_EQ(view->windowIcon().availableSizes(), QList<QSize>{QSize(16, 16)});

    EXPECT_TRUE(DestroyIcon(small));
    EXPECT_FALSE(DestroyIcon(small));
    EXPECT_TRUE(DestroyIcon(natural));
}

TEST_F(desktop, TheFirstTopLevelWindowShownIsSavedWhereTheEnvironmentSays) {
    test_support::temp_folder folder("desktop_grab");
    const std::string file = folder / "first.png";
    ASSERT_EQ(::setenv(ui::screenshot_variable, file.c_str(), 1), 0);
    HWND first = CreateWindowEx(0, u"desktop_test", u"first", WS_POPUP, 0, 0, 120, 80, nullptr, nullptr,
                                nullptr, nullptr);
    HWND child = CreateWindowEx(0, u"desktop_test", u"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, first, nullptr,
                                nullptr, nullptr);
    HWND second = CreateWindowEx(0, u"desktop_test", u"second", WS_POPUP, 0, 0, 60, 40, nullptr, nullptr,
                                 nullptr, nullptr);
    ShowWindow(first, SW_SHOW);
    ShowWindow(second, SW_SHOW);
    QCoreApplication::processEvents(); // the grab waits for what the showing queued
    ::unsetenv(ui::screenshot_variable);
    const QImage saved(QString::fromStdString(file));
    EXPECT_EQ(saved.size(), QSize(120, 80)) << "the first window, not a later one";
    DestroyWindow(second);
    DestroyWindow(child);
    DestroyWindow(first);
}

} // namespace
