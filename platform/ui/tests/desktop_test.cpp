// Conformance of the desktop pieces: WM_WINDOWPOSCHANGING from every position change, the caption
// move loop with WM_MOVING (driven by mouse events: from the press, only its own window's input, on the
// screen), monitors and their metrics, icons from files and WM_SETICON, the sizes a window manager may
// give a top-level window.
#include "ui/desktop.h"
#include "ui/window.h"

#include "test_support/temp_folder.h"
#include "test_support/wait.h"

#include <QApplication>
#include <QCoreApplication>
#include <QIcon>
#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

// What the test window saw, and how it answers.
struct seen {
    // The four message kinds test_proc notes, in the order they came. The move tests compare or
    // count this list, so a new kind noted there changes what they see.
    std::vector<UINT> messages;
    // Copies taken before on_changing runs: they hold what was asked of the window, not what it
    // answered.
    std::vector<WINDOWPOS> changing;
    std::vector<RECT> moving;
    // Edits the message's own structure in place, which is how a window answers. Left empty, the
    // request goes through as it came.
    std::function<void(WINDOWPOS&)> on_changing;
    std::function<void(RECT&)> on_moving;
};
// Points at the running fixture's seen_, and is null while SetUp creates the window and TearDown
// destroys it, so neither is noted. Every window of class desktop_test reports here, not just
// window_.
seen* g_seen = nullptr;

// With g_seen null each message takes the default path. Otherwise the two messages that carry an
// answer are noted, offered to the callback and returned from here, and the enter and exit
// messages are noted but still reach DefWindowProc.
LRESULT test_proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (g_seen) {
        switch (m) {
            case WM_WINDOWPOSCHANGING: {
                auto* pos = reinterpret_cast<WINDOWPOS*>(l);
                g_seen->messages.push_back(m);
                g_seen->changing.push_back(*pos);
                if (g_seen->on_changing)
                    g_seen->on_changing(*pos);
                // Returning without DefWindowProc leaves on_changing as the only thing in this
                // procedure that can alter the position.
                return 0;
            }
            case WM_MOVING: {
                auto* r = reinterpret_cast<RECT*>(l);
                g_seen->messages.push_back(m);
                g_seen->moving.push_back(*r);
                if (g_seen->on_moving)
                    g_seen->on_moving(*r);
                // TRUE is the Win32 reply for a WM_MOVING that was handled; the rectangle itself
                // is answered through the pointer.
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
        // A static local runs the registration once for the whole process and keeps its result.
        // The class outlives each test, and registering the same name again would fail.
        static const bool registered = [] {
            WNDCLASS wc{};
            wc.lpfnWndProc = test_proc;
            wc.lpszClassName = u"desktop_test";
            return RegisterClass(&wc) != 0;
        }();
        ASSERT_TRUE(registered);
        // Gives the rectangle {100, 100, 300, 250}. A WS_POPUP window has no caption of its own,
        // so the tests send the caption hit themselves.
        window_ = CreateWindowEx(0, u"desktop_test", u"t", WS_POPUP | WS_VISIBLE, 100, 100, 200, 150, nullptr,
                                 nullptr, nullptr, nullptr);
        ASSERT_NE(window_, nullptr);
        // Set only after creation, so the position messages that creating a window may send are
        // not counted in a test.
        g_seen = &seen_;
    }
    // g_seen goes first, since destroying the window can still call test_proc. The empty monitor
    // list brings back the default desktop, so a test's monitors do not leak into the next.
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

// Each row makes one change, lets the window answer, and checks both how often it was asked and
// where it ended up.
TEST_F(desktop, EveryPositionChangeAsksTheWindowFirst) {
    struct row {
        const char* what;
        std::function<void()> change;
        std::function<void(WINDOWPOS&)> answer;
        int asked; // WM_WINDOWPOSCHANGING count
        // In screen coordinates, with right and bottom as the place plus the size: 10, 20 with 300
        // by 200 ends at 310, 220.
        RECT after;
    };
    // The rows share one window and build on each other, so their order matters. The third asks
    // for a width of 50, is answered 80 and leaves {5, 5, 85, 55}; the fourth expects just that,
    // and the fifth keeps the 80 by 50 size while moving to 9, 9.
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
        // Cleared for each row, so the count below covers only this row's change.
        seen_.changing.clear();
        seen_.on_changing = r.answer;
        r.change();
        ASSERT_EQ(static_cast<int>(seen_.changing.size()), r.asked);
        // A row with SWP_NOSENDCHANGING leaves the list empty, and then there is no first element
        // to read.
        if (r.asked) {
            EXPECT_EQ(seen_.changing[0].hwnd, window_);
        }
        const RECT now = rect();
        EXPECT_EQ(now.left, r.after.left);
        EXPECT_EQ(now.top, r.after.top);
        EXPECT_EQ(now.right, r.after.right);
        EXPECT_EQ(now.bottom, r.after.bottom);
    }
    // With no answer in the way, the last part checks that place, size and flags arrive in
    // WINDOWPOS exactly as the caller gave them.
    seen_.changing.clear();
    seen_.on_changing = nullptr;
    SetWindowPos(window_, nullptr, 1, 2, 3, 4, SWP_NOZORDER | SWP_NOACTIVATE);
    ASSERT_EQ(seen_.changing.size(), 1u);
    // A reference into the vector: another position change here would append to it and could leave
    // the reference dangling.
    const WINDOWPOS& p = seen_.changing[0];
    EXPECT_EQ(p.x, 1);
    EXPECT_EQ(p.y, 2);
    EXPECT_EQ(p.cx, 3);
    EXPECT_EQ(p.cy, 4);
    EXPECT_EQ(p.flags, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Runs the move loop through one SendMessage and checks the exact order of messages, the
// rectangles offered, and that the window goes where its answer says.
TEST_F(desktop, ACaptionPressMovesTheWindowWithThePointerUntilRelease) {
    QWindow* w = ui::view_of(window_)->windowHandle();
    ASSERT_NE(w, nullptr);
    SetWindowPos(window_, nullptr, 100, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    seen_.messages.clear();
    // The window is at 100, 100, so the press is at 120, 110 on the screen; the moves below are
    // offsets from this point.
    const QPoint start = w->mapToGlobal(QPoint(20, 10));
    // QTest takes places relative to the window, and the window moves during the drag. Its
    // position is therefore read at each call, to keep the pointer at the wanted screen point.
    auto move_to = [w](QPoint global) { QTest::mouseMove(w, global - w->position()); };

    // Without the button held nothing starts; a client hit starts nothing either.
    SendMessage(window_, WM_NCLBUTTONDOWN, HTCAPTION, 0);
    // From here the left button is held, so the client hit that follows is turned down for its hit
    // code and not for a missing button.
    QTest::mousePress(w, Qt::LeftButton, {}, QPoint(20, 10));
    SendMessage(window_, WM_NCLBUTTONDOWN, HTCLIENT, 0);
    EXPECT_TRUE(seen_.messages.empty());

    seen_.changing.clear();
    // Shifts top and bottom by the same amount, which keeps the height: 30 to 180 becomes 60 to
    // 210.
    seen_.on_moving = [](RECT& r) {
        // The window keeps its top at 60 or below: its answer moves it.
        if (r.top < 60) {
            r.bottom += 60 - r.top;
            r.top = 60;
        }
    };
    // The SendMessage below does not return until the drag ends, so the mouse events must be
    // queued before it. The timer fires inside the move loop, and the captured locals are still
    // alive then.
    QTimer::singleShot(0, [&] {
        move_to(start + QPoint(15, 5));
        move_to(start + QPoint(-30, -70));
        QTest::mouseRelease(w, Qt::LeftButton, {}, start + QPoint(-30, -70) - w->position());
    });
    SendMessage(window_, WM_NCLBUTTONDOWN, HTCAPTION, 0); // returns when the button is up
    // Each pointer move gives one WM_MOVING followed by one WM_WINDOWPOSCHANGING, and the release
    // adds no further move.
    EXPECT_EQ(seen_.messages, (std::vector<UINT>{WM_ENTERSIZEMOVE, WM_MOVING, WM_WINDOWPOSCHANGING, WM_MOVING,
                                                 WM_WINDOWPOSCHANGING, WM_EXITSIZEMOVE}));
    ASSERT_EQ(seen_.moving.size(), 2u);
    // The start rectangle {100, 100, 300, 250} moved by 15, 5.
    EXPECT_EQ(seen_.moving[0].left, 115);
    EXPECT_EQ(seen_.moving[0].top, 105);
    EXPECT_EQ(seen_.moving[0].right, 315);
    EXPECT_EQ(seen_.moving[0].bottom, 255);
    // The start place moved by -30, -70. The top of 30 is the one offered, copied before on_moving
    // raised it to 60.
    EXPECT_EQ(seen_.moving[1].left, 70);
    EXPECT_EQ(seen_.moving[1].top, 30);
    const RECT now = rect();
    EXPECT_EQ(now.left, 70);
    EXPECT_EQ(now.top, 60) << "the rectangle WM_MOVING answers is where the window goes";
    EXPECT_EQ(now.right - now.left, 200);
}

// Another window: a box over the first, noting the left button's messages it gets.
std::vector<UINT> g_box_buttons;
// Only notes the buttons and passes them on, so the box treats its mouse input as any default
// window does.
LRESULT box_proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_LBUTTONDOWN || m == WM_LBUTTONUP)
        g_box_buttons.push_back(m);
    return DefWindowProc(h, m, w, l);
}

// A person's mouse over the windows, one action a tick of a timer, so that the actions after a caption
// press's message go on inside the move loop it runs.
struct pointer_script {
    // The same window as hwnd: mouse input goes in through the QWindow, posted messages through
    // the handle.
    QWindow* window;
    QWindow* box;
    HWND hwnd;
    // Taken once before the drag and never updated, so each offset given to the actions counts
    // from the press and not from where the window has got to.
    QPoint press; // the press's place on the window, in the display's coordinates

    // Runs the actions, then waits for the move loop to end.
    void run(const std::vector<std::function<void()>>& actions, const seen& s) const {
        // The next action to run. It is raised before the action is called, and equals the list's
        // size once all have been started.
        std::size_t next = 0;
        bool hung = false;
        // Shorter than the 30 seconds of the wait below, so a stuck loop is ended from the tick
        // with time left for the wait to see it finish.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            if (!hung && std::chrono::steady_clock::now() > deadline) {
                // A loop that does not end on its own: the button let go on the window ends it.
                hung = true;
                // Skips the actions left over; without this the wait below could not be met.
                next = actions.size();
                QTest::mouseRelease(window, Qt::LeftButton);
                return;
            }
            // A caption press asked for comes through first, as the system's posted messages come
            // before later input.
            MSG asked{};
            // PM_NOREMOVE only looks, leaving the message for the move loop to be started by it.
            // Without this check a quick release could run before the drag had begun.
            if (PeekMessage(&asked, hwnd, WM_NCLBUTTONDOWN, WM_NCLBUTTONDOWN, PM_NOREMOVE))
                return;
            if (next < actions.size())
                actions[next++]();
        });
        tick.start(5);
        // Counts are compared because a row may start no loop at all: 0 and 0 also means that none
        // is running. The check on next is needed too, as both counts are 0 before the first
        // action.
        const auto count = [&](UINT m) { return std::count(s.messages.begin(), s.messages.end(), m); };
        EXPECT_TRUE(test_support::wait_until(
            [&] { return next == actions.size() && count(WM_ENTERSIZEMOVE) == count(WM_EXITSIZEMOVE); },
            std::chrono::seconds(30), [] { QCoreApplication::processEvents(); }));
        EXPECT_FALSE(hung) << "the move loop did not end";
    }
    // Builds an action to run later. The offset is copied, but the window's position is read when
    // the action runs, since the window may have moved by then. The action keeps a pointer to this
    // script, which must outlive it.
    std::function<void()> press_at(QPoint by = {}) const {
        return [=, this] { QTest::mousePress(window, Qt::LeftButton, {}, press + by - window->position()); };
    }
    std::function<void()> move_to(QPoint by) const {
        return [=, this] { QTest::mouseMove(window, press + by - window->position()); };
    }
    std::function<void()> release_at(QPoint by) const {
        return
            [=, this] { QTest::mouseRelease(window, Qt::LeftButton, {}, press + by - window->position()); };
    }
    // What the program does on the press: it asks for the move loop by a posted message.
    std::function<void()> ask_to_drag() const {
        // Posting returns at once, so the tick that asks is over before the move loop starts and
        // later ticks can feed it.
        return [this] { PostMessage(hwnd, WM_NCLBUTTONDOWN, HTCAPTION, 0); };
    }
    // A move whose event shows no button held: the release went where the window did not see it.
    std::function<void()> move_without_button(QPoint by) const {
        return [=, this] {
            QWidget* view = ui::view_of(hwnd);
            const QPoint global = press + by;
            // Built by hand so that it states no button, either as the cause or as held. The local
            // and the global place come from the same point and so agree.
            QMouseEvent e(QEvent::MouseMove, view->mapFromGlobal(global), global, Qt::NoButton, Qt::NoButton,
                          Qt::NoModifier);
            QApplication::sendEvent(view, &e);
        };
    }
    std::function<void()> click_box() const {
        return [this] {
            QTest::mousePress(box, Qt::LeftButton, {}, QPoint(20, 20));
            PostMessage(hwnd, WM_NCLBUTTONDOWN, HTCAPTION, 0); // a request made before, come through now
        };
    }
    std::function<void()> release_on_box() const {
        return [this] { QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(20, 20)); };
    }
};

// Each row plays a list of actions from the same starting place and checks how far the window went
// and whether the box got its button's release.
TEST_F(desktop, TheMoveLoopFollowsThePressOfItsOwnWindowOnTheScreen) {
    static const bool registered = [] {
        WNDCLASS wc{};
        wc.lpfnWndProc = box_proc;
        wc.lpszClassName = u"desktop_test_box";
        return RegisterClass(&wc) != 0;
    }();
    ASSERT_TRUE(registered);
    // Covers 600, 400 to 700, 460, clear of the first window at its starting place, so the two do
    // not compete for the same press.
    HWND box = CreateWindowEx(0, u"desktop_test_box", u"box", WS_POPUP | WS_VISIBLE, 600, 400, 100, 60,
                              nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(box, nullptr);
    ui::set_monitors({{RECT{0, 0, 1280, 1024}, RECT{0, 0, 1280, 1000}}});
    QWindow* window = ui::view_of(window_)->windowHandle();
    QWindow* box_window = ui::view_of(box)->windowHandle();
    ASSERT_TRUE(window && box_window);
    using steps = std::vector<std::function<void()>>;
    struct row {
        const char* what;
        // Takes the script because the actions are bound to its windows and press point, which are
        // made anew for each row.
        std::function<steps(const pointer_script&)> actions;
        POINT moved_by;    // from where the window was
        bool box_released; // the box got its button's release
    };
    const row rows[] = {
        {"a click moves nothing",
         [](const pointer_script& p) {
             return steps{p.press_at(), p.ask_to_drag(), p.release_at({})};
         },
         {0, 0},
         false},
        {"a drag moves by the pointer's travel from the press, also before the loop began",
         [](const pointer_script& p) {
             // The pointer has gone 30, 5 when the loop is asked for and ends at 80, 40. The
             // window must move the full 80, 40, not the 50, 35 travelled since the request.
             return steps{p.press_at(), p.move_to({30, 5}), p.ask_to_drag(), p.move_to({80, 40}),
                          p.release_at({80, 40})};
         },
         {80, 40},
         false},
        {"a press held on another window is that window's, and so is its release",
         [](const pointer_script& p) {
             // The button is down when the caption message arrives, but it was pressed on the box.
             // No loop may start, or it would take the release the box waits for.
             return steps{p.click_box(), p.release_on_box()};
         },
         {0, 0},
         true},
        {"the window stays on the screen",
         [](const pointer_script& p) {
             // The pointer's travel would put the window at -400, -300. It stops at the monitor's
             // corner 0, 0, which is -100, -100 from its start.
             return steps{p.press_at(), p.ask_to_drag(), p.move_to({-500, -400}), p.release_at({-500, -400})};
         },
         {-100, -100},
         false},
        {"a drag asked again while it runs is one drag, and ends with the button",
         [](const pointer_script& p) {
             // The second request must neither nest a loop nor reset the origin, so the result is
             // 40. The move to 200 comes after the release and must not count.
             return steps{p.press_at(),       p.ask_to_drag(),       p.move_to({10, 0}), p.ask_to_drag(),
                          p.move_to({40, 0}), p.release_at({40, 0}), p.move_to({200, 0})};
         },
         {40, 0},
         false},
        {"a move without the button ends the loop",
         [](const pointer_script& p) {
             // The window stays at 10: the buttonless move to 100 ends the loop without being
             // followed, and the move to 150 finds no loop.
             return steps{p.press_at(), p.ask_to_drag(), p.move_to({10, 0}), p.move_without_button({100, 0}),
                          p.move_to({150, 0})};
         },
         {10, 0},
         false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        SetWindowPos(window_, nullptr, 100, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        const RECT before = rect();
        seen_.messages.clear();
        g_box_buttons.clear();
        // Made after the window is put back, because the press point is worked out from its
        // current position: 120, 110 on the screen.
        const pointer_script p{window, box_window, window_, window->mapToGlobal(QPoint(20, 10))};
        p.run(r.actions(p), seen_);
        EXPECT_EQ(std::count(g_box_buttons.begin(), g_box_buttons.end(), UINT{WM_LBUTTONUP}),
                  r.box_released ? 1 : 0);
        QTest::mouseRelease(window, Qt::LeftButton); // whatever the row left held
        QCoreApplication::processEvents();
        const RECT now = rect();
        EXPECT_EQ(now.left - before.left, r.moved_by.x);
        EXPECT_EQ(now.top - before.top, r.moved_by.y);
        EXPECT_EQ(now.right - now.left, 200);
    }
    // The fixture destroys only window_, so the box has to go here.
    DestroyWindow(box);
}

// A top-level window without a sizing border keeps the size its program gives it: the least and largest
// sizes its view tells the window manager are that size. One with the border, or a child, takes any.
TEST_F(desktop, OnlyAWindowWithASizingBorderCanBeResizedByTheWindowManager) {
    // Reads the limits from the top-level QWindow, the one a window manager deals with. Without a
    // native window it gives invalid sizes, so the comparison fails instead of reading through
    // null.
    const auto limits = [](HWND h) {
        QWindow* w = ui::view_of(h)->window()->windowHandle();
        return std::pair{w ? w->minimumSize() : QSize(), w ? w->maximumSize() : QSize()};
    };
    // Qt's value for a widget with no maximum size set.
    const QSize any(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    EXPECT_EQ(limits(window_), std::pair(QSize(200, 150), QSize(200, 150))) << "as made";
    // The limits must follow the program's own resize; if they stayed at 200 by 150 they would
    // hold the window back.
    MoveWindow(window_, 0, 0, 800, 600, TRUE);
    EXPECT_EQ(limits(window_), std::pair(QSize(800, 600), QSize(800, 600))) << "as the program sized it";
    EXPECT_EQ(ui::view_of(window_)->size(), QSize(800, 600));

    HWND framed =
        CreateWindowEx(0, u"desktop_test", u"framed", WS_POPUP | WS_CAPTION | WS_THICKFRAME | WS_VISIBLE, 10,
                       10, 300, 200, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(framed, nullptr);
    EXPECT_EQ(limits(framed).second, any) << "a sizing border lets the window manager resize";

    // A window made a child takes whatever size its parent's program gives it.
    HWND moved = CreateWindowEx(0, u"desktop_test", u"moved", WS_POPUP | WS_VISIBLE, 10, 10, 120, 90, nullptr,
                                nullptr, nullptr, nullptr);
    ASSERT_NE(moved, nullptr);
    // The style is changed first because in Win32 SetParent does not set WS_CHILD itself.
    SetWindowLongPtr(moved, GWL_STYLE, WS_CHILD | WS_VISIBLE);
    SetParent(moved, framed);
    MoveWindow(moved, 0, 0, 50, 40, TRUE);
    // Smaller than the 120 by 90 it was made with, so a least size kept from its time as a
    // top-level window would show here.
    EXPECT_EQ(ui::view_of(moved)->size(), QSize(50, 40));
    EXPECT_EQ(ui::view_of(moved)->maximumSize(), any);
    // Destroying the parent destroys its child too, so moved needs no call of its own.
    DestroyWindow(framed);
}

TEST_F(desktop, MonitorsAndTheirMetrics) {
    // The first monitor is the primary, with 40 rows kept out of its work area. The second stands
    // to its right and starts 200 higher, which gives it negative coordinates.
    ui::set_monitors({{RECT{0, 0, 1920, 1080}, RECT{0, 0, 1920, 1040}},
                      {RECT{1920, -200, 3200, 824}, RECT{1920, -200, 3200, 824}}});
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1080);
    // The maximized size follows the primary's work area, 1040 high, while the screen size above
    // is the full 1080.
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
    // The monitor with the larger share wins: 1800 to 2200 has 120 columns on the first and 280 on
    // the second, while 1700 to 2000 has 220 and 80. The flag matters only when no monitor is
    // touched.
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
        // The caller must fill in the size before the call; the check after the loop shows a wrong
        // one refused.
        info.cbSize = sizeof info;
        ASSERT_TRUE(GetMonitorInfoW(m, &info));
        EXPECT_EQ(info.rcMonitor.left, r.monitor == 1 ? 0 : 1920);
        EXPECT_EQ(info.rcWork.bottom, r.monitor == 1 ? 1040 : 824);
        EXPECT_EQ(info.dwFlags, r.monitor == 1 ? MONITORINFOF_PRIMARY : 0u);
    }
    // The point 5, 5 is on the first monitor, so the handle is good and the short size is the only
    // reason to fail.
    MONITORINFO small{};
    small.cbSize = sizeof small - 1;
    EXPECT_FALSE(GetMonitorInfoW(MonitorFromPoint(POINT{5, 5}, MONITOR_DEFAULTTONULL), &small));
    MONITORINFO info{};
    info.cbSize = sizeof info;
    // The reverse case: the size is right and the handle is made up.
    EXPECT_FALSE(GetMonitorInfoW(reinterpret_cast<HMONITOR>(std::uintptr_t{7}), &info));

    // An empty list stands for one 1920 by 1080 monitor with nothing kept out of its work area, so
    // the maximized height is the full 1080.
    ui::set_monitors({});
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920) << "the offscreen desktop";
    EXPECT_EQ(GetSystemMetrics(SM_CYMAXIMIZED), 1080);
    EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), 1);
}

TEST_F(desktop, IconsFromFilesAndWmSetIcon) {
    test_support::temp_folder folder("desktop_icon");
    QImage picture(32, 32, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    // An assertion, since everything after it needs the file, and Qt writes ICO through an image
    // plugin that has to be present.
    ASSERT_TRUE(picture.save(QString::fromStdString(folder / "a.ico"), "ICO"));
    const std::u16string file = QString::fromStdString(folder / "a.ico").toStdU16String();
    const std::u16string missing = QString::fromStdString(folder / "none.ico").toStdU16String();

    EXPECT_EQ(LoadImage(nullptr, missing.c_str(), IMAGE_ICON, 16, 16, LR_LOADFROMFILE), nullptr);
    EXPECT_EQ(LoadImage(nullptr, file.c_str(), IMAGE_ICON, 16, 16, LR_DEFAULTCOLOR), nullptr)
        << "only files are loaded this way";
    // The explicit 16 by 16 counts even with LR_DEFAULTSIZE, which in Win32 applies only to sizes
    // given as zero.
    auto* small = static_cast<HICON>(LoadImage(nullptr, file.c_str(), IMAGE_ICON, 16, 16,
                                               LR_LOADFROMFILE | LR_LOADTRANSPARENT | LR_DEFAULTSIZE));
    // Zero sizes without LR_DEFAULTSIZE keep the picture's own 32 by 32.
    auto* natural = static_cast<HICON>(LoadImage(nullptr, file.c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE));
    ASSERT_NE(small, nullptr);
    ASSERT_NE(natural, nullptr);

    // WM_SETICON returns the icon it replaces, here none. The small and the big icon are kept
    // apart, so the big one still reads as 0 below.
    EXPECT_EQ(SendMessage(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small)), 0);
    EXPECT_EQ(SendMessage(window_, WM_GETICON, ICON_SMALL, 0), reinterpret_cast<LRESULT>(small));
    EXPECT_EQ(SendMessage(window_, WM_GETICON, ICON_BIG, 0), 0);
    QWidget* view = ui::view_of(window_);
    EXPECT_EQ(view->windowIcon().availableSizes(), QList<QSize>{QSize(16, 16)}) << "scaled to the size asked";
    EXPECT_EQ(SendMessage(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(natural)), 0);
    EXPECT_EQ(view->windowIcon().availableSizes(), QList<QSize>{QSize(32, 32)}) << "the big icon shows";
    // Setting 0 takes the big icon away and hands it back, and the view falls back to the small
    // one.
    EXPECT_EQ(SendMessage(window_, WM_SETICON, ICON_BIG, 0), reinterpret_cast<LRESULT>(natural));
    EXPECT_EQ(view->windowIcon().availableSizes(), QList<QSize>{QSize(16, 16)});

    EXPECT_TRUE(DestroyIcon(small));
    // A handle can be destroyed once; the second call must report failure.
    EXPECT_FALSE(DestroyIcon(small));
    EXPECT_TRUE(DestroyIcon(natural));
}

// The three windows differ in size, so the size of the saved picture tells which one was grabbed.
TEST_F(desktop, TheFirstTopLevelWindowShownIsSavedWhereTheEnvironmentSays) {
    test_support::temp_folder folder("desktop_grab");
    const std::string file = folder / "first.png";
    // The fixture's window was shown before this, while the test had not yet set the variable, so
    // it does not count as the first.
    ASSERT_EQ(::setenv(ui::screenshot_variable, file.c_str(), 1), 0);
    // Made without WS_VISIBLE, so that the ShowWindow calls decide which window is shown first.
    HWND first = CreateWindowEx(0, u"desktop_test", u"first", WS_POPUP, 0, 0, 120, 80, nullptr, nullptr,
                                nullptr, nullptr);
    // Visible from the start but not top-level, so it must not be taken for the first window.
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
    // Goes before its parent, whose destruction would take it along and leave this handle dead.
    DestroyWindow(child);
    DestroyWindow(first);
}

} // namespace
