/*
 * Checks which tool a tooltip picks for a mouse position, what text it then shows, and how changes
 * to its tools take effect. The fixture registers two tools: a button as a whole window, and a
 * rectangle of the dialog with id 1. Mouse input arrives either as messages handed to the tooltip
 * by relay() or as Qt mouse events sent to the views; current() then asks the tooltip for its
 * choice. That choice persists between calls, so the order of steps within a test matters.
 */
#include "test_support/pump.h"
#include "ui/afx/common_controls.h"
#include "ui/dialog.h"
#include "ui/testing/driver.h"
#include "ui/tooltip.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QToolTip>
#include <QTest>
#include <QWidget>

#include <string>

#include <gtest/gtest.h>

namespace {

constexpr UINT IDD_TIPS = 9190;
constexpr int B_TIP = 100;

const ui::dialog_template_registration tips_dialog{
    {IDD_TIPS,
     WS_POPUP | WS_VISIBLE,
     0,
     0,
     0,
     200,
     100,
     u"Tips",
     u"MS Shell Dlg",
     8,
     {
         {B_TIP, WC_BUTTON, WS_CHILD | WS_VISIBLE, 0, u"B", 5, 5, 40, 14},
     }}};

INT_PTR tips_proc(HWND, UINT m, WPARAM, LPARAM) {
    return m == WM_INITDIALOG;
}

class Tooltip : public ::testing::Test {
protected:
    void SetUp() override {
        dlg_ = CreateDialogParam(nullptr, MAKEINTRESOURCE(IDD_TIPS), nullptr, tips_proc, 0);
        ASSERT_TRUE(dlg_);
        owner_.Attach(dlg_);
        button_.Attach(GetDlgItem(dlg_, B_TIP));
        ASSERT_TRUE(tip_.Create(&owner_));
        ASSERT_TRUE(tip_.AddTool(&button_, u"Connect"));
        // The right edge is exclusive: x = 149 is inside, x = 150 is not.
        RECT area{100, 10, 150, 40};
        ASSERT_TRUE(tip_.AddTool(&owner_, u"Area", &area, 1));
        tip_.SetDelayTime(0);
    }
    // The tooltip goes first, while the windows its tools refer to still exist. The wrappers let
    // go of their handles before the dialog is destroyed with its button.
    void TearDown() override {
        tip_.DestroyWindow();
        button_.Detach();
        owner_.Detach();
        DestroyWindow(dlg_);
    }
    // The tool a relayed message picks: the window's text, or "" for none.
    std::u16string current() {
        // Two queries: the first fills in which tool is current, with no text buffer set, and the
        // second uses that identity to fetch the text into a buffer of 80 characters.
        TOOLINFO ti{};
        ti.cbSize = sizeof ti;
        if (!SendMessage(tip_.m_hWnd, TTM_GETCURRENTTOOL, 0, reinterpret_cast<LPARAM>(&ti)))
            return u"";
        WCHAR text[80] = {};
        ti.lpszText = text;
        SendMessage(tip_.m_hWnd, TTM_GETTEXT, 80, reinterpret_cast<LPARAM>(&ti));
        return text;
    }
    // Coordinates are relative to the client area of the window given, so (3, 3) means different
    // places for the button and the dialog.
    void relay(HWND h, UINT msg, int x, int y) {
        MSG m{h, msg, 0, MAKELPARAM(x, y), 0, {0, 0}};
        tip_.RelayEvent(&m);
    }

    HWND dlg_ = nullptr;
    CWnd owner_;
    CWnd button_;
    CToolTipCtrl tip_;
};

TEST_F(Tooltip, RelayedMessagesPickTheTool) {
    EXPECT_EQ(tip_.GetToolCount(), 2);
    struct row {
        const char* name;
        bool on_button;
        UINT msg;
        int x;
        int y;
        std::u16string tool;
    };
    // Rows share one tooltip and run in order: the press is expected to clear the "Connect" chosen
    // by the row before it.
    const row rows[] = {
        {"over the button", true, WM_MOUSEMOVE, 3, 3, u"Connect"},
        {"a press hides it", true, WM_LBUTTONDOWN, 3, 3, u""},
        {"in the rectangle", false, WM_MOUSEMOVE, 120, 20, u"Area"},
        {"right edge is outside", false, WM_MOUSEMOVE, 150, 20, u""},
        {"elsewhere on the dialog", false, WM_MOUSEMOVE, 60, 80, u""},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        relay(r.on_button ? button_.m_hWnd : dlg_, r.msg, r.x, r.y);
        EXPECT_EQ(current(), r.tool);
    }
}

TEST_F(Tooltip, ShowsTheTextAfterItsWaitAndMovesWithItsRectangle) {
    relay(dlg_, WM_MOUSEMOVE, 120, 20);
    EXPECT_TRUE(test_support::wait_pumping([&] { return ui::tooltip_shown_text(tip_.m_hWnd) == u"Area"; }));
    // The tip a person reads: its text on the tip's own face.
    const QImage tip(QString::fromStdString(ui::testing::driver::grab(tip_.m_hWnd, "CToolTipCtrl").string()));
    ASSERT_FALSE(tip.isNull());
    EXPECT_GT(tip.width(), QFontMetrics(QToolTip::font()).horizontalAdvance("Area"));
    // Owner and id together name the tool. The new text must show up in the current tool without
    // another mouse message.
    tip_.UpdateTipText(u"Area two", &owner_, 1);
    EXPECT_EQ(current(), u"Area two");
    // The panels move their tool to the pointer.
    RECT moved{0, 60, 10, 70};
    tip_.SetToolRect(&owner_, 1, &moved);
    // The point that matched before now lies outside 0..10 by 60..70, so both the choice and the
    // shown text must go; (5, 65) lies inside.
    relay(dlg_, WM_MOUSEMOVE, 120, 20);
    EXPECT_EQ(current(), u"");
    EXPECT_EQ(ui::tooltip_shown_text(tip_.m_hWnd), u"");
    relay(dlg_, WM_MOUSEMOVE, 5, 65);
    EXPECT_EQ(current(), u"Area two");
    // An inactive tooltip picks nothing.
    tip_.Activate(FALSE);
    relay(button_.m_hWnd, WM_MOUSEMOVE, 3, 3);
    EXPECT_EQ(current(), u"");
    tip_.Activate(TRUE);
    tip_.DelTool(&button_);
    // The tooltip is active again by now, so the empty choice below comes from the removed tool
    // alone.
    EXPECT_EQ(tip_.GetToolCount(), 1);
    relay(button_.m_hWnd, WM_MOUSEMOVE, 3, 3);
    EXPECT_EQ(current(), u"");
}

// A tool over a whole window hears a person's mouse over that window without any relay.
TEST_F(Tooltip, WholeWindowToolsHearTheMouseThemselves) {
    QWidget* top = ui::view_of(dlg_);
    // The geometry is in the parent view's coordinates, which suits moves sent to the dialog's
    // view; the press below uses the button's own rect instead.
    QPoint on = ui::view_of(button_.m_hWnd)->geometry().center();
    QTest::mouseMove(top, on);
    EXPECT_EQ(current(), u"Connect");
    QTest::mouseMove(top, QPoint(on.x() + 150, on.y() + 80));
    QTest::mouseMove(top, on);
    // Qt's test presses go to the widget named, where the pointer is.
    QWidget* b = ui::view_of(button_.m_hWnd);
    QTest::mousePress(b, Qt::LeftButton, Qt::NoModifier, b->rect().center());
    EXPECT_EQ(current(), u"");
    QTest::mouseRelease(b, Qt::LeftButton, Qt::NoModifier, b->rect().center());
}

} // namespace
