// A person can always leave: the program's Exit (a leave control) pressed while the UI thread waits
// under an input hold is not lost with the other presses: what waits is told at once and the press
// comes back as Exit's click once the thread is back in the window's loop; pressed under a modal box
// that takes leave requests, the box is asked to close and the click follows once it is gone. A box
// that takes none keeps the window's Exit as it does every press.
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/testing/driver.h"
#include "ui/window.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <vector>

namespace {

using ui::testing::driver;

constexpr UINT IDD_LEAVE_WINDOW = 9211;
constexpr UINT IDD_LEAVE_BOX = 9212;
constexpr int IDC_EXIT = 1001, IDC_OTHER = 1002, IDC_WORK = 1003;

const ui::dialog_template_registration window_template{
    {IDD_LEAVE_WINDOW,
     WS_POPUP | WS_CAPTION,
     0,
     0,
     0,
     200,
     80,
     u"Window",
     u"MS Shell Dlg",
     8,
     {{IDC_EXIT, WC_BUTTON, WS_VISIBLE | BS_PUSHBUTTON, 0, u"Exit", 10, 10, 50, 14},
      {IDC_OTHER, WC_BUTTON, WS_VISIBLE | BS_PUSHBUTTON, 0, u"Other", 70, 10, 50, 14},
      {IDC_WORK, WC_BUTTON, WS_VISIBLE | BS_PUSHBUTTON, 0, u"Work", 130, 10, 50, 14}}}};
const ui::dialog_template_registration box_template{
    {IDD_LEAVE_BOX,
     WS_POPUP | WS_CAPTION | DS_MODALFRAME,
     0,
     0,
     0,
     120,
     60,
     u"Box",
     u"MS Shell Dlg",
     8,
     {{IDOK, WC_BUTTON, WS_VISIBLE | BS_PUSHBUTTON, 0, u"OK", 10, 30, 50, 14}}}};

// What the window saw, in order: its buttons' clicks and what its work saw.
struct seen {
    std::vector<std::string> events;
    // What the work does with the window's loop running under it.
    std::function<void(HWND window)> work;
    bool box_takes_leave = false;
    int box_closes = 0;
};
seen* g_seen = nullptr;

INT_PTR box_proc(HWND h, UINT m, WPARAM w, LPARAM) {
    if (m == WM_INITDIALOG) {
        if (g_seen->box_takes_leave)
            ui::take_leave_requests(h);
        return TRUE;
    }
    if (m == WM_CLOSE) {
        ++g_seen->box_closes;
        g_seen->events.push_back("box closed");
        EndDialog(h, IDCANCEL);
        return TRUE;
    }
    if (m == WM_COMMAND && LOWORD(w) == IDOK) {
        EndDialog(h, IDOK);
        return TRUE;
    }
    return FALSE;
}

INT_PTR window_proc(HWND h, UINT m, WPARAM w, LPARAM) {
    if (m == WM_INITDIALOG) {
        ui::set_leave_control(GetDlgItem(h, IDC_EXIT));
        return TRUE;
    }
    if (m != WM_COMMAND || HIWORD(w) != BN_CLICKED)
        return FALSE;
    switch (LOWORD(w)) {
        case IDC_EXIT:
            g_seen->events.push_back("exit");
            EndDialog(h, IDOK);
            return TRUE;
        case IDC_OTHER:
            g_seen->events.push_back("other");
            return TRUE;
        case IDC_WORK:
            g_seen->work(h);
            g_seen->events.push_back("work done");
            return TRUE;
        default:
            return FALSE;
    }
}

// How long the work waits to be told, and the window for its Exit: far beyond what a loaded machine
// takes, so that a press that is lost fails the test instead of holding it until its time-out.
constexpr std::chrono::seconds patience{10};
// What the window ends with when nothing ended it within its patience.
constexpr INT_PTR never_ended = -2;

// Runs the window modally; its Work button is pressed once it shows, and `during` runs from the loop
// while the work waits. A window (and a box over it) still open after twice the patience is ended with
// `never_ended`.
INT_PTR run_window(seen& s, std::function<void(HWND)> during) {
    g_seen = &s;
    driver d;
    QTimer bound;
    bound.setSingleShot(true);
    d.on_dialog(IDD_LEAVE_WINDOW, [&](HWND window) {
        QObject::connect(&bound, &QTimer::timeout, [window] {
            if (HWND box = driver::find_dialog(IDD_LEAVE_BOX))
                EndDialog(box, never_ended);
            EndDialog(window, never_ended);
        });
        bound.start(2 * patience);
        QTimer::singleShot(0, [window, during] { during(window); });
        driver::click(GetDlgItem(window, IDC_WORK));
    });
    const INT_PTR result =
        DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_LEAVE_WINDOW), nullptr, window_proc, 0);
    g_seen = nullptr;
    return result;
}

TEST(Leave, ExitPressedUnderAHoldEndsTheWaitAndComesBackAsItsClick) {
    seen s;
    bool told = false;
    s.work = [&](HWND window) {
        const ui::input_hold hold([&] {
            told = true;
            PostMessage(window, WM_NULL, 0, 0);
        });
        const auto limit = std::chrono::steady_clock::now() + patience;
        ui::run_loop_until([&] { return told || std::chrono::steady_clock::now() > limit; });
        s.events.push_back(told ? "told" : "never told");
        EXPECT_TRUE(ui::leave_kept());
    };
    const INT_PTR result = run_window(s, [](HWND window) {
        driver::click(GetDlgItem(window, IDC_OTHER));
        driver::click(GetDlgItem(window, IDC_EXIT));
    });
    EXPECT_EQ(result, IDOK) << "Exit ended the window";
    // The other press waited with the work and went; Exit's click came after the work, not inside it.
    EXPECT_EQ(s.events, (std::vector<std::string>{"told", "work done", "exit"}));
    EXPECT_FALSE(ui::leave_kept());
}

TEST(Leave, ExitUnderABoxThatTakesLeaveRequestsClosesItAndThenLeaves) {
    for (const bool takes : {true, false}) {
        SCOPED_TRACE(takes ? "the box takes leave requests" : "the box takes none");
        seen s;
        s.box_takes_leave = takes;
        s.work = [&](HWND window) {
            const INT_PTR box = DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_LEAVE_BOX), window, box_proc, 0);
            s.events.push_back(box == IDCANCEL ? "box cancelled" : "box answered");
            if (!takes)
                EndDialog(window, IDCANCEL); // no Exit comes back to end it
        };
        const INT_PTR result = run_window(s, [takes](HWND window) {
            HWND box = driver::find_dialog(IDD_LEAVE_BOX);
            ASSERT_NE(box, nullptr);
            // The window under the box takes no press, Exit but for a box that takes leave requests.
            ASSERT_FALSE(IsWindowEnabled(window));
            driver::click(GetDlgItem(window, IDC_EXIT));
            driver::click(GetDlgItem(window, IDC_OTHER));
            // A box that takes leave requests closes by itself; the person answers one that takes none.
            if (!takes)
                driver::click(GetDlgItem(box, IDOK));
        });
        if (takes) {
            EXPECT_EQ(result, IDOK) << "Exit ended the window";
            EXPECT_EQ(s.events,
                      (std::vector<std::string>{"box closed", "box cancelled", "work done", "exit"}));
        } else {
            EXPECT_EQ(result, IDCANCEL);
            EXPECT_EQ(s.box_closes, 0);
            EXPECT_EQ(s.events, (std::vector<std::string>{"box answered", "work done"}));
            EXPECT_FALSE(ui::leave_kept());
        }
    }
}

} // namespace
