// Conformance of maximising, minimising and restoring windows: the rectangles of top-level windows
// (with and without a caption) and of child windows, the WM_SIZE kinds each change reports,
// IsZoomed and IsIconic, and the system commands.
#include "ui/desktop.h"
#include "ui/show_state.h"
#include "ui/window.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <vector>

namespace {

struct size_seen {
    WPARAM kind;
    int cx;
    int cy;
};
std::vector<size_seen>* g_sizes = nullptr;
std::vector<WPARAM>* g_commands = nullptr;

LRESULT sizes_proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_SIZE && g_sizes)
        g_sizes->push_back({w, LOWORD(l), HIWORD(l)});
    if (m == WM_SYSCOMMAND && g_commands)
        g_commands->push_back(w & 0xFFF0);
    return DefWindowProc(h, m, w, l);
}

class show_state : public ::testing::Test {
protected:
    void SetUp() override {
        static const bool registered = [] {
            WNDCLASS wc{};
            wc.lpfnWndProc = sizes_proc;
            wc.lpszClassName = u"show_state_test";
            return RegisterClass(&wc) != 0;
        }();
        ASSERT_TRUE(registered);
        ui::set_monitors({{RECT{0, 0, 1600, 900}, RECT{0, 0, 1600, 860}},
                          {RECT{1600, 0, 2880, 1024}, RECT{1600, 0, 2880, 1000}}});
        window_ = CreateWindowEx(0, u"show_state_test", u"t", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 80, 300,
                                 200, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window_, nullptr);
        g_sizes = &sizes_;
        g_commands = &commands_;
    }
    void TearDown() override {
        g_sizes = nullptr;
        g_commands = nullptr;
        DestroyWindow(window_);
        ui::set_monitors({});
    }
    // The window's rectangle on the screen, or with `in_parent` in its parent's client area.
    static void expect_rect(HWND h, RECT want, bool in_parent = false) {
        RECT r{};
        GetWindowRect(h, &r);
        if (in_parent) {
            POINT origin{r.left, r.top};
            ScreenToClient(GetParent(h), &origin);
            r = RECT{origin.x, origin.y, origin.x + r.right - r.left, origin.y + r.bottom - r.top};
        }
        EXPECT_EQ(r.left, want.left);
        EXPECT_EQ(r.top, want.top);
        EXPECT_EQ(r.right, want.right);
        EXPECT_EQ(r.bottom, want.bottom);
    }
    void expect_rect(RECT want) const { expect_rect(window_, want); }
    void expect_last_size(WPARAM kind, int cx, int cy) const {
        ASSERT_FALSE(sizes_.empty());
        EXPECT_EQ(sizes_.back().kind, kind);
        EXPECT_EQ(sizes_.back().cx, cx);
        EXPECT_EQ(sizes_.back().cy, cy);
    }
    HWND window_ = nullptr;
    std::vector<size_seen> sizes_;
    std::vector<WPARAM> commands_;
};

TEST_F(show_state, MaximiseFillsTheWorkAreaAndRestoreGoesBack) {
    EXPECT_EQ(GetSystemMetrics(SM_CXMAXIMIZED), 1600);
    EXPECT_EQ(GetSystemMetrics(SM_CYMAXIMIZED), 860);
    struct step {
        const char* what;
        int cmd;
        BOOL zoomed;
        BOOL iconic;
        RECT after;
        bool reports; // a WM_SIZE is sent
        WPARAM kind;  // the last WM_SIZE
        int cx;
        int cy;
    };
    const step steps[] = {
        {"maximise", SW_MAXIMIZE, TRUE, FALSE, {0, 0, 1600, 860}, true, SIZE_MAXIMIZED, 1600, 860},
        {"maximise again changes nothing", SW_SHOWMAXIMIZED, TRUE, FALSE, {0, 0, 1600, 860}, false, 0, 0, 0},
        {"minimise the maximised", SW_MINIMIZE, FALSE, TRUE, {0, 0, 1600, 860}, true, SIZE_MINIMIZED, 0, 0},
        {"restore the minimised: maximised again",
         SW_RESTORE,
         TRUE,
         FALSE,
         {0, 0, 1600, 860},
         true,
         SIZE_MAXIMIZED,
         1600,
         860},
        {"restore the maximised: its own rectangle",
         SW_RESTORE,
         FALSE,
         FALSE,
         {100, 80, 400, 280},
         true,
         SIZE_RESTORED,
         300,
         200},
        {"minimise the normal",
         SW_SHOWMINIMIZED,
         FALSE,
         TRUE,
         {100, 80, 400, 280},
         true,
         SIZE_MINIMIZED,
         0,
         0},
        {"showing normal restores",
         SW_SHOWNORMAL,
         FALSE,
         FALSE,
         {100, 80, 400, 280},
         true,
         SIZE_RESTORED,
         300,
         200},
    };
    for (const step& s : steps) {
        SCOPED_TRACE(s.what);
        const size_t before = sizes_.size();
        ShowWindow(window_, s.cmd);
        EXPECT_EQ(IsZoomed(window_), s.zoomed);
        EXPECT_EQ(IsIconic(window_), s.iconic);
        EXPECT_TRUE(IsWindowVisible(window_));
        expect_rect(s.after);
        if (!s.reports) {
            EXPECT_EQ(sizes_.size(), before) << "no change, no WM_SIZE";
            continue;
        }
        ASSERT_GT(sizes_.size(), before);
        expect_last_size(s.kind, s.cx, s.cy);
    }
    // A restore of a normal window leaves it as it is.
    const size_t before = sizes_.size();
    ShowWindow(window_, SW_RESTORE);
    EXPECT_EQ(sizes_.size(), before);
    expect_rect({100, 80, 400, 280});
}

TEST_F(show_state, AMaximisedWindowFillsItsOwnMonitorAndReportsMaximisedOnMoves) {
    MoveWindow(window_, 1700, 100, 300, 200, TRUE);
    ShowWindow(window_, SW_MAXIMIZE);
    expect_rect({1600, 0, 2880, 1000});
    ASSERT_FALSE(sizes_.empty());
    EXPECT_EQ(sizes_.back().kind, SIZE_MAXIMIZED);
    QWidget* v = ui::view_of(window_);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->geometry(), QRect(1600, 0, 1280, 1000)) << "the view shows the record's rectangle";
    ShowWindow(window_, SW_RESTORE);
    expect_rect({1700, 100, 2000, 300});
    EXPECT_EQ(v->geometry(), QRect(1700, 100, 300, 200));
}

TEST_F(show_state, SystemCommandsAndHiddenWindows) {
    ShowWindow(window_, SW_HIDE);
    SendMessage(window_, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    EXPECT_TRUE(IsZoomed(window_));
    EXPECT_TRUE(IsWindowVisible(window_)) << "maximising shows a hidden window";
    SendMessage(window_, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_TRUE(IsIconic(window_));
    EXPECT_FALSE(IsZoomed(window_));
    SendMessage(window_, WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_TRUE(IsZoomed(window_));
    SendMessage(window_, WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_FALSE(IsZoomed(window_));
    EXPECT_FALSE(IsIconic(window_));
    expect_rect({100, 80, 400, 280});

    // A child window is not minimised: the command only shows it.
    HWND child = CreateWindowEx(0, u"show_state_test", u"c", WS_CHILD, 5, 5, 20, 20, window_, nullptr,
                                nullptr, nullptr);
    ASSERT_NE(child, nullptr);
    ShowWindow(child, SW_MINIMIZE);
    EXPECT_FALSE(IsIconic(child));
    EXPECT_TRUE(IsWindowVisible(child));
    EXPECT_FALSE(IsZoomed(nullptr));
    EXPECT_FALSE(IsIconic(nullptr));
}

// A person brings back a minimised window, or minimises one, through the window manager (its task
// list, its keys, its frame's button): the window hears it as the system's command, as from the task
// bar, and its state follows, so IsIconic tells the truth and dialogs centre over it again.
TEST_F(show_state, TheWindowManagersMinimiseAndRestoreAreTheSystemsCommands) {
    QWidget* view = ui::view_of(window_);
    ASSERT_NE(view, nullptr);
    ShowWindow(window_, SW_MINIMIZE);
    ASSERT_TRUE(IsIconic(window_));
    commands_.clear();
    // The window manager restores it.
    view->setWindowState(view->windowState() & ~Qt::WindowMinimized);
    EXPECT_FALSE(IsIconic(window_));
    EXPECT_EQ(commands_, std::vector<WPARAM>{SC_RESTORE});
    expect_last_size(SIZE_RESTORED, 300, 200);
    expect_rect({100, 80, 400, 280});
    // The window manager minimises it.
    commands_.clear();
    view->setWindowState(view->windowState() | Qt::WindowMinimized);
    EXPECT_TRUE(IsIconic(window_));
    EXPECT_EQ(commands_, std::vector<WPARAM>{SC_MINIMIZE});
    // The program's own changes are no command of the system's.
    commands_.clear();
    ShowWindow(window_, SW_RESTORE);
    ShowWindow(window_, SW_MINIMIZE);
    ShowWindow(window_, SW_RESTORE);
    EXPECT_TRUE(commands_.empty());
    EXPECT_FALSE(IsIconic(window_));
}

TEST_F(show_state, WhatAMaximisedTopLevelWindowCovers) {
    // A caption and a maximise box leave the desktop's panels free; a caption-less pop-up, as the
    // operator's window is, covers the whole monitor.
    const struct {
        const char* what;
        DWORD style;
        RECT after;
    } rows[] = {
        {"overlapped window", WS_OVERLAPPEDWINDOW, {1600, 0, 2880, 1000}},
        {"pop-up with caption and maximise box",
         WS_POPUP | WS_CAPTION | WS_MAXIMIZEBOX,
         {1600, 0, 2880, 1000}},
        {"pop-up with caption, no maximise box", WS_POPUP | WS_CAPTION, {1600, 0, 2880, 1024}},
        {"caption-less pop-up", WS_POPUP | WS_SYSMENU, {1600, 0, 2880, 1024}},
        {"caption-less pop-up with maximise box", WS_POPUP | WS_MAXIMIZEBOX, {1600, 0, 2880, 1024}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        HWND w = CreateWindowEx(0, u"show_state_test", u"m", row.style | WS_VISIBLE, 1700, 100, 300, 200,
                                nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(w, nullptr);
        ShowWindow(w, SW_SHOWMAXIMIZED);
        expect_rect(w, row.after);
        ShowWindow(w, SW_RESTORE);
        expect_rect(w, {1700, 100, 2000, 300});
        DestroyWindow(w);
    }
}

TEST_F(show_state, AMaximisedChildFillsItsParentAndRestoreGoesBack) {
    HWND child = CreateWindowEx(0, u"show_state_test", u"c", WS_CHILD | WS_VISIBLE, 10, 20, 120, 90, window_,
                                nullptr, nullptr, nullptr);
    ASSERT_NE(child, nullptr);
    HWND grandchild = CreateWindowEx(0, u"show_state_test", u"g", WS_CHILD | WS_VISIBLE, 3, 4, 30, 40, child,
                                     nullptr, nullptr, nullptr);
    ASSERT_NE(grandchild, nullptr);
    const auto expect_placed = [](HWND h, RECT want) { expect_rect(h, want, true); };
    sizes_.clear();
    EXPECT_TRUE(ShowWindow(child, SW_SHOWMAXIMIZED)) << "it was visible";
    EXPECT_TRUE(IsZoomed(child));
    expect_placed(child, {0, 0, 300, 200});
    expect_last_size(SIZE_MAXIMIZED, 300, 200);
    QWidget* v = ui::view_of(child);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->geometry(), QRect(0, 0, 300, 200)) << "the view follows the record";

    // A maximised grandchild fills its own parent, which now fills the window.
    ShowWindow(grandchild, SW_MAXIMIZE);
    expect_placed(grandchild, {0, 0, 300, 200});

    // Maximising again after the parent grew fills the parent as it is now.
    MoveWindow(window_, 100, 80, 500, 400, TRUE);
    ShowWindow(child, SW_SHOWMAXIMIZED);
    expect_placed(child, {0, 0, 500, 400});
    EXPECT_TRUE(IsZoomed(child));

    // Restoring puts each back where it was before it was maximised, in its parent's coordinates.
    sizes_.clear();
    ShowWindow(child, SW_RESTORE);
    EXPECT_FALSE(IsZoomed(child));
    expect_placed(child, {10, 20, 130, 110});
    expect_last_size(SIZE_RESTORED, 120, 90);
    ShowWindow(grandchild, SW_SHOWNORMAL);
    EXPECT_FALSE(IsZoomed(grandchild));
    expect_placed(grandchild, {3, 4, 33, 44});

    // A restore of a child that is not maximised only shows it.
    ShowWindow(child, SW_HIDE);
    ShowWindow(child, SW_RESTORE);
    EXPECT_TRUE(IsWindowVisible(child));
    expect_placed(child, {10, 20, 130, 110});

    // A hidden child that is maximised is shown filling its parent.
    ShowWindow(child, SW_HIDE);
    EXPECT_FALSE(ShowWindow(child, SW_SHOWMAXIMIZED)) << "it was hidden";
    EXPECT_TRUE(IsWindowVisible(child));
    expect_placed(child, {0, 0, 500, 400});
}

} // namespace
