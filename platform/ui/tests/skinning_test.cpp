// What skinned controls rely on: owner-drawn buttons hear the mouse as messages, the capture takes
// the mouse wherever it goes, trackbars run the custom-draw cycle, and date-time pickers paint
// their frame and background through the window and offer each spin step to it.
#include "ui/afx/common_controls.h"
#include "ui/commctrl.h"
#include "ui/dialog.h"
#include "ui/testing/driver.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QTest>
#include <QWidget>

#include <string>
#include <vector>

#include <gtest/gtest.h>

using ui::testing::driver;

namespace {

constexpr UINT IDD_SKINNING = 9180;
enum : int { B_DRAWN = 100, T_BAR, D_PICKER, W_PLAIN };

const ui::dialog_template_registration skinning_dialog{
    {IDD_SKINNING,
     WS_POPUP | WS_VISIBLE,
     0,
     0,
     0,
     200,
     100,
     u"Skinning",
     u"MS Shell Dlg",
     8,
     {
         {B_DRAWN, WC_BUTTON, WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 0, u"", 5, 5, 40, 20},
         {T_BAR, TRACKBAR_CLASS, WS_CHILD | WS_VISIBLE, 0, u"", 5, 40, 100, 16},
         {D_PICKER, DATETIMEPICK_CLASS, WS_CHILD | WS_VISIBLE | DTS_TIMEFORMAT, 0, u"", 5, 65, 80, 14},
     }}};

// The log keeps messages in the order they arrived. The two answers are what the dialog gives the
// trackbar at the whole-control and per-item drawing stages, and their default asks for nothing
// beyond ordinary drawing.
struct seen {
    std::vector<std::string> log;
    LRESULT prepaint_answer = CDRF_DODEFAULT;
    LRESULT item_answer = CDRF_DODEFAULT;
    std::vector<RECT> item_rects;
};
// Points into the running fixture and is null between tests, when the dialog procedure handles
// nothing but WM_INITDIALOG.
seen* g_seen = nullptr;

// Logs button and custom-draw notifications under short names, so a test can compare a whole
// exchange with one list of strings. Other messages get FALSE and go on to the dialog's default
// handling.
INT_PTR skinning_proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_INITDIALOG)
        return TRUE;
    if (!g_seen)
        return FALSE;
    if (m == WM_COMMAND) {
        g_seen->log.push_back(HIWORD(w) == BN_CLICKED         ? "clicked"
                              : HIWORD(w) == BN_DOUBLECLICKED ? "doubleclicked"
                                                              : "command");
        return TRUE;
    }
    if (m == WM_NOTIFY) {
        auto* nm = reinterpret_cast<NMCUSTOMDRAW*>(l);
        // Only the header may be read before this check, as other notifications carry a different
        // structure behind the same pointer.
        if (nm->hdr.code != NM_CUSTOMDRAW)
            return FALSE;
        LRESULT answer = CDRF_DODEFAULT;
        if (nm->dwDrawStage == CDDS_PREPAINT) {
            g_seen->log.push_back("prepaint");
            answer = g_seen->prepaint_answer;
        } else if (nm->dwDrawStage == CDDS_ITEMPREPAINT) {
            g_seen->log.push_back(nm->dwItemSpec == TBCD_CHANNEL ? "channel"
                                  : nm->dwItemSpec == TBCD_TICS  ? "tics"
                                                                 : "thumb");
            g_seen->item_rects.push_back(nm->rc);
            answer = g_seen->item_answer;
            // The channel is filled only when the control was told to skip its own drawing. Tics
            // and thumb are then left unpainted, so nothing covers the green that the test
            // samples.
            if (nm->dwItemSpec == TBCD_CHANNEL && (answer & CDRF_SKIPDEFAULT)) {
                HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
                FillRect(nm->hdc, &nm->rc, green);
                DeleteObject(green);
            }
        }
        // A dialog procedure's return value only says that the message was handled. The
        // custom-draw answer has to travel in DWLP_MSGRESULT, or the trackbar would not see flags
        // such as CDRF_NOTIFYITEMDRAW.
        SetWindowLongPtr(h, DWLP_MSGRESULT, answer);
        return TRUE;
    }
    return FALSE;
}

class Skinning : public ::testing::Test {
protected:
    // The record is installed before the dialog exists, so creation and the first paint may
    // already write to the log. Tests that compare the log therefore clear it first.
    void SetUp() override {
        g_seen = &seen_;
        dlg_ = CreateDialogParam(nullptr, MAKEINTRESOURCE(IDD_SKINNING), nullptr, skinning_proc, 0);
        ASSERT_TRUE(dlg_);
        QApplication::processEvents();
    }
    // Capture is global state and must not leak into the next test. The record goes last because
    // destroying the dialog can still send messages to its procedure.
    void TearDown() override {
        ReleaseCapture();
        DestroyWindow(dlg_);
        g_seen = nullptr;
    }
    HWND item(int id) const { return GetDlgItem(dlg_, id); }
    seen seen_;
    HWND dlg_ = nullptr;
};

TEST_F(Skinning, OwnerDrawnButtonMessages) {
    HWND b = item(B_DRAWN);
    struct step {
        UINT msg;
        int x;
    };
    struct row {
        const char* name;
        std::vector<step> steps;
        std::vector<std::string> log;
    };
    const LPARAM y = 5;
    // The place of the release decides, not the path to it: down at 5, out to 500, back to 5 and
    // up gives one "clicked", while up at 500 gives an empty log. After a double click the release
    // adds no second entry.
    const std::vector<row> rows = {
        {"press and release inside clicks", {{WM_LBUTTONDOWN, 5}, {WM_LBUTTONUP, 6}}, {"clicked"}},
        {"release outside does not", {{WM_LBUTTONDOWN, 5}, {WM_MOUSEMOVE, 500}, {WM_LBUTTONUP, 500}}, {}},
        {"back inside before the release clicks",
         {{WM_LBUTTONDOWN, 5}, {WM_MOUSEMOVE, 500}, {WM_MOUSEMOVE, 5}, {WM_LBUTTONUP, 5}},
         {"clicked"}},
        {"a release without a press does nothing", {{WM_LBUTTONUP, 5}}, {}},
        {"a double click is announced", {{WM_LBUTTONDBLCLK, 5}, {WM_LBUTTONUP, 5}}, {"doubleclicked"}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        seen_.log.clear();
        for (const step& s : r.steps) {
            // The key state describes the moment after the event, so the left button counts as
            // held for presses, double clicks and moves, but no longer for the release.
            WPARAM keys = (s.msg == WM_LBUTTONUP) ? 0 : MK_LBUTTON;
            SendMessage(b, s.msg, keys, MAKELPARAM(static_cast<WORD>(s.x), static_cast<WORD>(y)));
            if (s.msg == WM_LBUTTONDOWN) {
                EXPECT_EQ(GetCapture(), b);
            }
        }
        EXPECT_EQ(seen_.log, r.log);
        // Checked after every row, so a release outside the button must give up the capture just
        // as one inside does.
        EXPECT_EQ(GetCapture(), nullptr);
    }
    // A person's click takes the same road.
    seen_.log.clear();
    driver::click(b);
    EXPECT_EQ(seen_.log, std::vector<std::string>{"clicked"});
}

// The window holding the capture hears a person's mouse over any other window, in its own coordinates.
TEST_F(Skinning, CaptureTakesTheMouseWherever) {
    // Static because the window procedure below is a lambda turned into a plain function pointer,
    // which cannot capture locals. It outlives the test body, hence the clear before use.
    static std::vector<std::pair<UINT, POINT>> heard;
    heard.clear();
    WNDCLASS wc{};
    wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        // The signed macros matter here: under capture the pointer can lie left of or above the
        // window. An x of -220 read with LOWORD would come out as 65316.
        if (m == WM_MOUSEMOVE || m == WM_LBUTTONDOWN || m == WM_LBUTTONUP)
            heard.push_back({m, POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)}});
        return DefWindowProc(h, m, w, l);
    };
    wc.lpszClassName = u"SkinningCapture";
    RegisterClass(&wc);
    HWND child = CreateWindowEx(0, u"SkinningCapture", u"", WS_CHILD | WS_VISIBLE, 250, 10, 20, 20, dlg_,
                                nullptr, nullptr, nullptr);
    ASSERT_TRUE(child);
    QWidget* top = ui::view_of(dlg_);
    SetCapture(child);
    // The move is sent to the dialog's view at a point outside the child, which covers 250 to 270
    // across and 10 to 30 down. With the capture set the child must still hear it, as (-220, 130).
    QTest::mouseMove(top, QPoint(30, 140));
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.back().first, static_cast<UINT>(WM_MOUSEMOVE));
    EXPECT_EQ(heard.back().second.x, 30 - 250);
    EXPECT_EQ(heard.back().second.y, 140 - 10);
    ReleaseCapture();
    heard.clear();
    // Without the capture the same kind of move belongs to the dialog, so the child's list stays
    // empty.
    QTest::mouseMove(top, QPoint(31, 141));
    EXPECT_TRUE(heard.empty());
    DestroyWindow(child);
}

TEST_F(Skinning, TrackbarCustomDrawCycle) {
    HWND t = item(T_BAR);
    SendMessage(t, TBM_SETRANGE, FALSE, MAKELPARAM(0, 100));
    struct row {
        const char* name;
        LRESULT prepaint;
        LRESULT item;
        std::vector<std::string> log;
    };
    const row rows[] = {
        {"default drawing asks nothing more", CDRF_DODEFAULT, CDRF_DODEFAULT, {"prepaint"}},
        {"item notifications in drawing order",
         CDRF_NOTIFYITEMDRAW,
         CDRF_DODEFAULT,
         {"prepaint", "channel", "tics", "thumb"}},
        {"the parent draws every item",
         CDRF_NOTIFYITEMDRAW,
         CDRF_SKIPDEFAULT,
         {"prepaint", "channel", "tics", "thumb"}},
        {"the parent draws everything", CDRF_SKIPDEFAULT, CDRF_DODEFAULT, {"prepaint"}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // Assigning a fresh value resets log, rectangles and answers together, while the object
        // stays where it is and g_seen remains valid.
        seen_ = seen{};
        seen_.prepaint_answer = r.prepaint;
        seen_.item_answer = r.item;
        // Grabbing renders the control at once, so the whole custom-draw exchange is in the log
        // when the next line reads it.
        QImage img = ui::view_of(t)->grab().toImage();
        EXPECT_EQ(seen_.log, r.log);
        if (r.item == CDRF_SKIPDEFAULT) {
            // Only what the parent drew: its green channel everywhere.
            EXPECT_EQ(img.pixel(img.width() / 2, img.height() / 2) & 0xFFFFFF, 0x00FF00u);
            EXPECT_EQ(img.pixel(2, 2) & 0xFFFFFF, 0x00FF00u);
        }
    }
    // The thumb's place follows the position along the channel.
    RECT channel{}, thumb{};
    // The thumb's edges, not its centre, meet the channel's ends: left edges agree at position 0
    // and right edges at 100. Its travel is thus the channel's width less its own.
    SendMessage(t, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
    SendMessage(t, TBM_SETPOS, TRUE, 0);
    SendMessage(t, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    EXPECT_EQ(thumb.left, channel.left);
    SendMessage(t, TBM_SETPOS, TRUE, 100);
    SendMessage(t, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    EXPECT_EQ(thumb.right, channel.right);
}

// A picker subclassed to paint its frame red and its background green, refusing downward steps.
WNDPROC g_picker_super = nullptr;
// Each offered step's iDelta, refused ones included, since it is recorded before the answer is
// given.
std::vector<int> g_steps;
// Frame, background and spin steps are answered here and never reach the picker's own procedure;
// everything else is passed on to it, so the control keeps working.
LRESULT picker_subclass(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_NCPAINT) {
        HDC dc = GetWindowDC(h);
        RECT rc;
        // The client rectangle starts at 0,0 and the window DC at the window's corner. The red
        // frame therefore reaches the outer edges only while the client area is as large as the
        // window, which the pixel checks rely on.
        GetClientRect(h, &rc);
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        FrameRect(dc, &rc, red);
        DeleteObject(red);
        ReleaseDC(h, dc);
        return 0;
    }
    if (m == WM_ERASEBKGND) {
        RECT rc{0, 0, 200, 200};
        HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
        FillRect(reinterpret_cast<HDC>(w), &rc, green);
        DeleteObject(green);
        return 1;
    }
    if (m == WM_NOTIFY && reinterpret_cast<NMHDR*>(l)->code == UDN_DELTAPOS) {
        auto* nm = reinterpret_cast<NMUPDOWN*>(l);
        g_steps.push_back(nm->iDelta);
        EXPECT_EQ(nm->hdr.hwndFrom, h);
        // A nonzero answer refuses the step: -1 gives 1 and the time stays, +1 gives 0 and the
        // step goes ahead.
        return nm->iDelta < 0 ? 1 : 0;
    }
    return CallWindowProc(g_picker_super, h, m, w, l);
}

TEST_F(Skinning, PickerFrameEraseAndSpin) {
    HWND p = item(D_PICKER);
    // The former procedure is kept for forwarding and put back at the end, so the dialog's
    // destruction no longer runs through the subclass.
    g_picker_super = reinterpret_cast<WNDPROC>(
        SetWindowLongPtr(p, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(picker_subclass)));
    QImage img = ui::view_of(p)->grab().toImage();
    EXPECT_EQ(img.pixel(0, 0) & 0xFFFFFF, 0xFF0000u);                // the frame
    EXPECT_EQ(img.pixel(img.width() - 1, 5) & 0xFFFFFF, 0xFF0000u);  // right edge of the frame
    EXPECT_EQ(img.pixel(2, img.height() - 3) & 0xFFFFFF, 0x00FF00u); // the client's background

    g_steps.clear();
    SYSTEMTIME before{}, after{};
    CDateTimeCtrl picker;
    picker.Attach(p);
    // A time in mid-day: at the wall clock's 23:xx the hour could not step forward.
    SYSTEMTIME noon{};
    noon.wYear = 2024;
    noon.wMonth = 6;
    noon.wDay = 15;
    noon.wHour = 12;
    noon.wMinute = 30;
    ASSERT_TRUE(picker.SetTime(&noon));
    picker.GetTime(&before);
    auto* box = qobject_cast<QAbstractSpinBox*>(ui::view_of(p));
    ASSERT_NE(box, nullptr);
    box->stepBy(-1); // refused
    picker.GetTime(&after);
    // Times are compared as seconds of the day, 45000 for 12:30:00, so the check holds whichever
    // of hour, minute or second the step acts on.
    EXPECT_EQ(after.wHour * 3600 + after.wMinute * 60 + after.wSecond,
              before.wHour * 3600 + before.wMinute * 60 + before.wSecond);
    box->stepBy(1);
    picker.GetTime(&after);
    EXPECT_NE(after.wHour * 3600 + after.wMinute * 60 + after.wSecond,
              before.wHour * 3600 + before.wMinute * 60 + before.wSecond);
    EXPECT_EQ(g_steps, (std::vector<int>{-1, 1}));
    // Detaching leaves the window to the dialog, which destroys it in TearDown.
    picker.Detach();
    SetWindowLongPtr(p, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_picker_super));
}

} // namespace
