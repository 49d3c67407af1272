/*
 * Tests the skin controls on a real dialog whose skin is built in memory, then docking, radio
 * groups and subclassing without that dialog. The Kit fixture creates a kit_dialog, which lays
 * itself out from the skin and records what its controls report; the tests send input and compare
 * those records, the control state and the painted pixels. Most cases are table rows that share
 * one dialog within a test, so the loops reset what a row leaves behind.
 */
#include "skin/date_time_picker.h"
#include "skin/hover_button.h"
#include "skin/panel.h"
#include "skin/radio_group.h"
#include "skin/slider.h"
#include "skin/subclass_window.h"
#include "skin_fixtures.h"
#include "test_support/pump.h"
#include "ui/testing/driver.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QPainter>
#include <QTest>
#include <QWidget>

#include <functional>
#include <map>
#include <string>

#include <gtest/gtest.h>

using namespace skin_test;
using ui::testing::driver;

namespace {

constexpr UINT IDD_KIT = 9700;
enum : int {
    ID_TOGGLE = 1001,    // player button, side-by-side frames
    ID_STACKED = 1002,   // player button, frames stacked downwards
    ID_PANEL_BTN = 1003, // panel button options
    ID_SLIDER = 1102,
    ID_THUMB = 1103,
    ID_PICKER = 1301,
    ID_SCREEN = 1401,
};
// OnInitDialog gives the dialog the picture's size, so this is also the size the screenshot test
// expects.
constexpr int pic_w = 240;
constexpr int pic_h = 120;

// Frame colours: the button shows frame i in colour i.
QColor frame_color(int i) {
    // Valid for 0 to 4. The order has to follow the suit::frame_ values, because the frame test
    // uses those values as indexes here.
    static const QColor c[] = {Qt::darkGray, Qt::blue, Qt::green, Qt::red, Qt::magenta};
    return c[i];
}
const QColor backdrop(40, 60, 90);
const QColor track_color(200, 200, 120);
const QColor thumb_color(250, 120, 0);

// One picture holds the panel's backdrop and all the control parts. Its rectangles are repeated as
// records in kit_skin, so the two have to change together.
QImage background_picture() {
    QImage img(pic_w, pic_h, QImage::Format_RGB32);
    QPainter p(&img);
    p.fillRect(img.rect(), backdrop);
    for (int i = 0; i < 5; ++i) {
        // Frame i starts at x = 20 * i: frame 3 covers x 60 to 79 and y 100 to 111.
        p.fillRect(QRect(i * 20, 100, 20, 12), frame_color(i)); // side by side
        // Here the frames go downwards: frame 3 covers x 150 to 169 and y 30 to 39.
        p.fillRect(QRect(150, i * 10, 20, 10), frame_color(i)); // stacked
    }
    p.fillRect(QRect(10, 60, 150, 16), track_color);
    p.fillRect(QRect(200, 60, 10, 16), thumb_color);
    // The picker's place carries a pattern its frame must show.
    for (int x = 10; x < 110; ++x)
        p.fillRect(QRect(x, 80, 1, 18), (x % 2) ? QColor(255, 255, 255) : QColor(0, 128, 0));
    return img;
}

// The picture comes first, which makes it entry 0, the index OnInitDialog loads. Both side-by-side
// buttons take their 20x12 frames from (0, 100), while the stacked one takes 20x10 frames from
// (150, 0).
std::vector<std::uint8_t> kit_skin() {
    return skin_gen::build(
        {picture(background_picture()),
         layout({record(ID_TOGGLE, 0, 100, 20, 12, 0, 0, 10, 10),
                 record(ID_STACKED, 150, 0, 20, 10, 1, 0, 40, 10),
                 record(ID_PANEL_BTN, 0, 100, 20, 12, 0, 0, 70, 10), record(ID_SLIDER, 10, 60, 150, 16),
                 record(ID_THUMB, 200, 60, 10, 16), record(ID_PICKER, 10, 80, 100, 18)})});
}

const DWORD od = WS_CHILD | WS_VISIBLE | BS_OWNERDRAW;
// The template's places for the slider and picker are provisional, since OnInitDialog moves both
// to their skin rectangles. The static keeps its place and needs SS_NOTIFY, without which it
// reports no clicks to its parent.
const ui::dialog_template_registration kit_template{
    {IDD_KIT,
     WS_POPUP | WS_VISIBLE,
     0,
     0,
     0,
     160,
     80,
     u"Kit",
     u"MS Shell Dlg",
     8,
     {
         {ID_TOGGLE, WC_BUTTON, od, 0, u"", 0, 0, 10, 10},
         {ID_STACKED, WC_BUTTON, od, 0, u"", 0, 0, 10, 10},
         {ID_PANEL_BTN, WC_BUTTON, od, 0, u"", 0, 0, 10, 10},
         {ID_SLIDER, TRACKBAR_CLASS, WS_CHILD | WS_VISIBLE | TBS_NOTICKS, 0, u"", 0, 0, 10, 10},
         {ID_PICKER, DATETIMEPICK_CLASS, WS_CHILD | WS_VISIBLE | DTS_TIMEFORMAT, 0, u"", 0, 0, 10, 10},
         {ID_SCREEN, WC_STATIC, WS_CHILD | WS_VISIBLE | SS_NOTIFY, 0, u"", 130, 60, 30, 20},
     }}};

// A panel laid out from the skin, recording what its controls tell it.
class kit_dialog : public panel {
public:
    kit_dialog()
        : panel(IDD_KIT, nullptr), toggle(suit::player_buttons), stacked(suit::player_buttons),
          panel_btn(suit::panel_buttons) {}

    BOOL OnInitDialog() override {
        panel::OnInitDialog();
        // The index points into this block, so it is a member and not a local of this method.
        block = kit_skin();
        skin().index(&block);
        const ui::picture* pic = nullptr;
        if (skin().load_image(0, pic)) {
            MoveWindow(0, 0, pic->width(), pic->height());
            RECT rc{0, 0, pic->width(), pic->height()};
            // The memory context must exist, at the picture's size, before the picture can be
            // drawn into it.
            background().create(m_hWnd, &rc);
            skin_file::draw_image(pic, background().dc());
            skin().release_stream();
        }
        // The controls are tied to their windows first, because the calls below act on those
        // windows.
        toggle.SubclassDlgItem(ID_TOGGLE, this);
        stacked.SubclassDlgItem(ID_STACKED, this);
        panel_btn.SubclassDlgItem(ID_PANEL_BTN, this);
        slide.SubclassDlgItem(ID_SLIDER, this);
        picker.SubclassDlgItem(ID_PICKER, this);
        screen.SubclassDlgItem(ID_SCREEN, this);
        skin_layout_record r{};
        for (auto [id, b] :
             {std::pair{ID_TOGGLE, &toggle}, {ID_STACKED, &stacked}, {ID_PANEL_BTN, &panel_btn}}) {
            // A control without a record is left as the template made it.
            if (skin().find_control(static_cast<std::uint16_t>(id), r))
                b->set_skin(r, &background());
        }
        toggle.set_toggle_mode(1);
        panel_btn.set_toggle_mode(1);
        // The track goes first: set_skin takes the range from the width it finds, here 0 to 150.
        // The tests that need another range set it themselves.
        if (skin().find_control(ID_SLIDER, r))
            slide.set_track(r.x, r.y, r.width, r.height);
        slide.set_skin(&background());
        if (skin().find_control(ID_THUMB, r))
            slide.set_thumb(r.x, r.y, r.width, r.height);
        if (skin().find_control(ID_PICKER, r))
            picker.MoveWindow(r.x, r.y, r.width, r.height);
        picker.set_skin(&background());
        return TRUE;
    }

    // Control reports are recorded and answered here, before the panel sees them. Anything else
    // goes on to the base class.
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override {
        if (msg == suit::player_buttons.notify_message || msg == suit::panel_buttons.notify_message) {
            // The low word of wParam is the control id and a flag above it marks a release, so a
            // press on the toggle is kept as "press 1001".
            events.push_back(std::string((wp & suit::button_released) ? "release " : "press ") +
                             std::to_string(wp & 0xFFFF));
            return 0;
        }
        // This test has to come before the button test: STN_CLICKED and BN_CLICKED are both 0, so
        // a click on the static would otherwise be kept as "click 1401".
        if (msg == WM_COMMAND && LOWORD(wp) == ID_SCREEN) {
            events.push_back(HIWORD(wp) == STN_DBLCLK ? "screen dblclk" : "screen");
            return 0;
        }
        if (msg == WM_COMMAND && (HIWORD(wp) == BN_CLICKED || HIWORD(wp) == BN_DOUBLECLICKED)) {
            events.push_back(std::string(HIWORD(wp) == BN_CLICKED ? "click " : "dblclk ") +
                             std::to_string(LOWORD(wp)));
            return 0;
        }
        if (msg == WM_SLIDER_CLICK) {
            slider_clicks.push_back(static_cast<int>(wp));
            return 0;
        }
        // The picker puts its window handle in wParam. Other notices must pass through, because
        // the slider's custom drawing relies on the base class reflecting them back to it.
        if (msg == WM_NOTIFY && reinterpret_cast<HWND>(wp) == picker.m_hWnd) {
            spin_codes.push_back(reinterpret_cast<NMHDR*>(lp)->code);
            return 0;
        }
        // Returning 1 says the background is done, so it is not erased over the copied picture.
        if (msg == WM_ERASEBKGND) {
            background().blit_to(reinterpret_cast<HDC>(wp));
            return 1;
        }
        return panel::WindowProc(msg, wp, lp);
    }

    skin_block block;
    suit::hover_button toggle;
    suit::hover_button stacked;
    suit::hover_button panel_btn;
    suit::slider slide;
    suit::date_time_picker picker;
    screen_panel screen;
    std::vector<std::string> events;
    std::vector<int> slider_clicks;
    std::vector<UINT> spin_codes;
};

class Kit : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dlg.Create(IDD_KIT, nullptr));
        ShowWindow(dlg.m_hWnd, SW_SHOW);
        QApplication::processEvents();
    }
    void TearDown() override {
        // A test that stops halfway may still hold the capture, which would draw the next test's
        // mouse messages.
        ReleaseCapture();
        dlg.DestroyWindow();
    }

    suit::hover_button& button(int id) {
        // Any id other than the first two gives the panel button.
        return id == ID_TOGGLE ? dlg.toggle : id == ID_STACKED ? dlg.stacked : dlg.panel_btn;
    }

    // The mouse as Windows delivers it: to the capture window wherever the pointer is, else to the
    // window under the pointer; `over` is a button id, 0 is a bare spot of the panel.
    void mouse(UINT msg, int over) {
        // The point is (5, 5) in the window under the pointer, turned into screen coordinates and
        // then into those of the receiver. With a capture the result can lie outside the receiver
        // and be negative; the WORD casts keep its low 16 bits, from which a receiver can read the
        // sign.
        HWND under = over ? button(over).m_hWnd : dlg.m_hWnd;
        POINT screen{5, 5};
        ClientToScreen(under, &screen);
        HWND target = GetCapture() ? GetCapture() : under;
        POINT p = screen;
        ScreenToClient(target, &p);
        // held_ carries the button's state from one step to the next, so a move after a press
        // arrives with MK_LBUTTON, as in a drag.
        WPARAM keys = (msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK || held_) ? MK_LBUTTON : 0;
        if (msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK)
            held_ = true;
        if (msg == WM_LBUTTONUP)
            held_ = false;
        SendMessage(target, msg, keys, MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y)));
    }

    // Paints the button and takes its middle pixel. The mask drops the alpha byte, so the value
    // can be compared with a plain colour.
    QRgb shown(int id) {
        QImage img = ui::view_of(button(id).m_hWnd)->grab().toImage();
        return img.pixel(img.width() / 2, img.height() / 2) & 0xFFFFFF;
    }

    kit_dialog dlg;
    bool held_ = false;
};

// Steps of a mouse sequence: where the pointer goes and what the button does.
struct step {
    UINT msg;
    // A button id, or 0 for a bare spot of the panel.
    int over;
};
constexpr step move_to(int id) {
    return {WM_MOUSEMOVE, id};
}
constexpr step away{WM_MOUSEMOVE, 0};
constexpr step down_on(int id) {
    return {WM_LBUTTONDOWN, id};
}
constexpr step up_on(int id) {
    return {WM_LBUTTONUP, id};
}
constexpr step dbl_on(int id) {
    return {WM_LBUTTONDBLCLK, id};
}

struct sequence {
    const char* name;
    int id;
    bool lock_checked; // the button is locked and checked before the sequence
    std::vector<step> steps;
    std::vector<std::string> events;
    // The checked state expected at the end, which shows whether a toggle flipped even where no
    // event is expected.
    int checked_after;
};

TEST_F(Kit, MouseSequencesGiveTheNotificationsAndClicks) {
    // In the rows that release without a press, down_on(0) lands on the bare panel, so the button
    // meets just the move and the release. The two toggle styles differ there: the player button
    // ends checked, the panel button stays unchecked, and neither reports anything.
    const std::vector<sequence> table = {
        {"click on a toggle button",
         ID_TOGGLE,
         false,
         {move_to(ID_TOGGLE), down_on(ID_TOGGLE), up_on(ID_TOGGLE), away},
         {"press 1001", "release 1001", "click 1001"},
         1},
        {"leaving while held releases at once, the later release says nothing",
         ID_STACKED,
         false,
         {move_to(ID_STACKED), down_on(ID_STACKED), away, up_on(0)},
         {"press 1002", "release 1002"},
         0},
        {"player toggle flips on a release without a press, silently",
         ID_TOGGLE,
         false,
         {away, down_on(0), move_to(ID_TOGGLE), up_on(ID_TOGGLE), away},
         {},
         1},
        {"panel toggle ignores a release without a press",
         ID_PANEL_BTN,
         false,
         {away, down_on(0), move_to(ID_PANEL_BTN), up_on(ID_PANEL_BTN), away},
         {},
         0},
        {"a locked, checked button ignores press and release",
         ID_TOGGLE,
         true,
         {move_to(ID_TOGGLE), down_on(ID_TOGGLE), up_on(ID_TOGGLE), away},
         {},
         1},
        {"player double click presses again",
         ID_STACKED,
         false,
         {move_to(ID_STACKED), down_on(ID_STACKED), up_on(ID_STACKED), dbl_on(ID_STACKED), up_on(ID_STACKED),
          away},
         {"press 1002", "release 1002", "click 1002", "press 1002", "dblclk 1002", "release 1002"},
         0},
        {"panel double click gives the first click only",
         ID_PANEL_BTN,
         false,
         {move_to(ID_PANEL_BTN), down_on(ID_PANEL_BTN), up_on(ID_PANEL_BTN), dbl_on(ID_PANEL_BTN),
          up_on(ID_PANEL_BTN), away},
         {"press 1003", "release 1003", "click 1003"},
         1},
    };
    for (const sequence& s : table) {
        SCOPED_TRACE(s.name);
        // The rows share the three buttons, so the lock and the check mark of the row before are
        // taken off all of them.
        for (int id : {ID_TOGGLE, ID_STACKED, ID_PANEL_BTN}) {
            button(id).set_lock_when_checked(0);
            button(id).set_checked(0);
        }
        if (s.lock_checked) {
            button(s.id).set_lock_when_checked(1);
            button(s.id).set_checked(1);
        }
        // Cleared after the setup, so that the comparison covers the sequence alone.
        dlg.events.clear();
        for (const step& st : s.steps)
            mouse(st.msg, st.over);
        EXPECT_EQ(dlg.events, s.events);
        EXPECT_EQ(button(s.id).get_checked(), s.checked_after);
        // Each sequence ends with the button up, so no window may still hold the capture.
        EXPECT_EQ(GetCapture(), nullptr);
    }
}

// A person's click and a press dragged off the button, through the window layer's own input.
TEST_F(Kit, PersonsMouseReachesTheButtonsThroughTheLayer) {
    QWidget* top = ui::view_of(dlg.m_hWnd);
    QWidget* b = ui::view_of(dlg.stacked.m_hWnd);
    // The same spot in two systems: geometry is relative to the dialog and serves the moves, rect
    // is relative to the button and serves the press and release.
    QPoint on = b->geometry().center();
    QPoint inside = b->rect().center();
    QPoint off(230, 50); // a bare spot of the panel
    // Qt's test presses and releases go to the widget named, moves to the widget under the pointer.
    QTest::mouseMove(top, on);
    QTest::mousePress(b, Qt::LeftButton, Qt::NoModifier, inside);
    QTest::mouseRelease(b, Qt::LeftButton, Qt::NoModifier, inside);
    QTest::mouseMove(top, off);
    EXPECT_EQ(dlg.events, (std::vector<std::string>{"press 1002", "release 1002", "click 1002"}));
    dlg.events.clear();
    QTest::mouseMove(top, on);
    QTest::mousePress(b, Qt::LeftButton, Qt::NoModifier, inside);
    QTest::mouseMove(top, off);
    // The release is sent to the button although the pointer is elsewhere, so the spot is given in
    // the button's own coordinates. The events below hold no click, because the pointer had left
    // before the release.
    QTest::mouseRelease(b, Qt::LeftButton, Qt::NoModifier, b->mapFrom(top, off));
    EXPECT_EQ(dlg.events, (std::vector<std::string>{"press 1002", "release 1002"}));
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(Kit, FramesFollowTheStateIndex) {
    struct row {
        const char* name;
        int id;
        int toggle;
        int checked;
        bool enabled;
        std::vector<step> steps;
        int frame;
    };
    // Each row sets up a button, plays its steps and names the frame expected. The last row shows
    // that a check mark has no effect on the frame outside toggle mode.
    const std::vector<row> rows = {
        {"normal", ID_STACKED, 0, 0, true, {}, suit::frame_normal},
        {"hover", ID_STACKED, 0, 0, true, {move_to(ID_STACKED)}, suit::frame_hover},
        {"pressed under the pointer",
         ID_STACKED,
         0,
         0,
         true,
         {move_to(ID_STACKED), down_on(ID_STACKED)},
         suit::frame_down_hover},
        {"disabled", ID_STACKED, 0, 0, false, {}, suit::frame_disabled},
        {"checked toggle", ID_TOGGLE, 1, 1, true, {}, suit::frame_down},
        {"checked toggle under the pointer",
         ID_TOGGLE,
         1,
         1,
         true,
         {move_to(ID_TOGGLE)},
         suit::frame_down_hover},
        {"unchecked toggle under the pointer",
         ID_TOGGLE,
         1,
         0,
         true,
         {move_to(ID_TOGGLE)},
         suit::frame_hover},
        {"checked button out of toggle mode", ID_TOGGLE, 0, 1, true, {}, suit::frame_normal},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        suit::hover_button& b = button(r.id);
        b.set_toggle_mode(r.toggle);
        b.set_checked(r.checked);
        b.EnableWindow(r.enabled);
        for (const step& st : r.steps)
            mouse(st.msg, st.over);
        // The index and the painted colour are checked apart, so a right state drawn from the
        // wrong part of the picture still fails.
        EXPECT_EQ(b.state_index(), r.frame);
        EXPECT_EQ(shown(r.id), frame_color(r.frame).rgb() & 0xFFFFFF);
        // A row may end with the button pressed; it is let go, the pointer leaves and the button
        // is enabled again, so that the next row starts from rest.
        if (held_)
            mouse(WM_LBUTTONUP, r.id);
        mouse(WM_MOUSEMOVE, 0);
        b.EnableWindow(TRUE);
    }
    dlg.events.clear();
}

TEST_F(Kit, SliderClicksPostClampedPositionsAndDragsNothing) {
    struct row {
        const char* name;
        int width;
        int min;
        int max;
        int x;
        int posted;
    };
    // The divisor is the width less 12. Range 0 to 88 at x 44 gives 88 * 44 / 88 = 44, and 1 to 8
    // at x 99 gives 7 * 99 / 88 = 7. With width 20, 7 * 19 / 8 = 16 is cut to 8, and width 12
    // gives the minimum without dividing.
    const row rows[] = {
        {"left end gives at least the minimum", 100, 1, 8, 0, 1},
        {"middle", 100, 0, 88, 44, 44},
        {"right end of a wide slider", 100, 1, 8, 99, 7},
        {"right end of a narrow slider is kept at the maximum", 20, 1, 8, 19, 8},
        {"a slider of 12 pixels gives the minimum", 12, 3, 9, 11, 3},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // Moving the track leaves the range as it was, so the row's own range is set afterwards.
        dlg.slide.set_track(10, 60, r.width, 16);
        dlg.slide.SetRange(r.min, r.max, TRUE);
        dlg.slider_clicks.clear();
        SendMessage(dlg.slide.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(r.x, 8));
        EXPECT_EQ(GetCapture(), dlg.slide.m_hWnd);
        // Read before the drag: the press alone has already set the position.
        int before = dlg.slide.GetPos();
        SendMessage(dlg.slide.m_hWnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(r.width / 2, 8));
        SendMessage(dlg.slide.m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(r.width / 2, 8));
        // The click is posted, not sent, so the dialog gets it when the queue is pumped.
        test_support::pump_messages();
        EXPECT_EQ(dlg.slider_clicks, std::vector<int>{r.posted});
        EXPECT_EQ(before, r.posted);
        EXPECT_EQ(dlg.slide.GetPos(), r.posted); // the drag moved nothing
        EXPECT_EQ(GetCapture(), nullptr);
    }
    // A negative width takes the same way out as a narrow one and gives the minimum.
    EXPECT_EQ(suit::slider::position_at(5, -3, 2, 9), 2);
}

TEST_F(Kit, APersonsClickOnTheSliderPostsOnePosition) {
    dlg.slide.set_track(10, 60, 150, 16);
    // The range of 138 equals 150 - 12, which makes one step per pixel: x 69 gives 138 * 69 / 138
    // = 69.
    dlg.slide.SetRange(0, 138, TRUE);
    driver::click_at(dlg.slide.m_hWnd, POINT{69, 8});
    test_support::pump_messages();
    EXPECT_EQ(dlg.slider_clicks, std::vector<int>{69});
}

// The skin's track shows behind the slider and the thumb picture at the thumb's place.
TEST_F(Kit, SliderPaintsTrackAndThumbFromTheSkin) {
    dlg.slide.set_track(10, 60, 150, 16);
    dlg.slide.SetRange(0, 100, TRUE);
    // Position 0 puts the 10 pixel wide thumb at the left end, so x 5 falls on it while x 100
    // shows bare track.
    dlg.slide.SetPos(0);
    QImage img = ui::view_of(dlg.slide.m_hWnd)->grab().toImage();
    EXPECT_EQ(img.pixel(5, 8) & 0xFFFFFF, thumb_color.rgb() & 0xFFFFFF);
    EXPECT_EQ(img.pixel(100, 8) & 0xFFFFFF, track_color.rgb() & 0xFFFFFF);
}

TEST_F(Kit, PickerSpinsSendZeroUpAndOneOtherwise) {
    auto* box = qobject_cast<QAbstractSpinBox*>(ui::view_of(dlg.picker.m_hWnd));
    ASSERT_NE(box, nullptr);
    box->stepBy(1);
    box->stepBy(-1);
    // A step of 0 counts as a step down, since a positive step is what gives picker_step_up.
    box->stepBy(0);
    EXPECT_EQ(dlg.spin_codes,
              (std::vector<UINT>{suit::picker_step_up, suit::picker_step_down, suit::picker_step_down}));
}

TEST_F(Kit, PickerFrameShowsTheSkin) {
    QImage img = ui::view_of(dlg.picker.m_hWnd)->grab().toImage();
    // The picker sits at (10, 80): its frame pixels are the background's at the same place.
    QImage bg = background_picture();
    // The pattern changes colour with each column: picture x 10 is green and 11 is white. A frame
    // copied one pixel too far to the side would therefore show the wrong colour at these points.
    for (QPoint p : {QPoint(0, 0), QPoint(1, 9), QPoint(50, 17), QPoint(3, 1)}) {
        // Packs the point into one number for the failure message: (50, 17) reads 5017.
        SCOPED_TRACE(p.x() * 100 + p.y());
        EXPECT_EQ(img.pixel(p) & 0xFFFFFF, bg.pixel(p + QPoint(10, 80)) & 0xFFFFFF);
    }
}

TEST_F(Kit, Screenshot) {
    dlg.toggle.set_checked(1);
    dlg.slide.SetRange(0, 100, TRUE);
    dlg.slide.SetPos(40);
    // Puts one button in its hover state, so the saved picture shows that beside a checked toggle
    // and a slider moved off its start.
    mouse(WM_MOUSEMOVE, ID_STACKED);
    auto file = driver::grab(dlg.m_hWnd, "panel");
    mouse(WM_MOUSEMOVE, 0);
    // Reading the file back proves that it was written and is an image as wide as the panel.
    EXPECT_TRUE(QImage(QString::fromStdString(file.string())).width() == pic_w);
}

TEST_F(Kit, PanelKeepsItsPlaceKeysAndChildren) {
    // Esc and Enter never reach the dialog manager.
    for (UINT key : {VK_ESCAPE, VK_RETURN}) {
        MSG m{dlg.m_hWnd, WM_KEYDOWN, key, 0, 0, {0, 0}};
        EXPECT_TRUE(dlg.PreTranslateMessage(&m));
    }
    // The key's release is not held back, since the panel stops key presses alone.
    MSG up{dlg.m_hWnd, WM_KEYUP, VK_ESCAPE, 0, 0, {0, 0}};
    EXPECT_FALSE(dlg.PreTranslateMessage(&up));
    EXPECT_TRUE(IsWindow(dlg.m_hWnd));

    // The rectangle holds edges, so its size is 200x100 and the bottom edge lands at 140.
    dlg.saved_rect = RECT{30, 40, 30 + 200, 40 + 100};
    SendMessage(dlg.m_hWnd, WM_PANEL_RESTORE, 0, 0);
    RECT rc;
    GetWindowRect(dlg.m_hWnd, &rc);
    EXPECT_EQ(rc.left, 30);
    EXPECT_EQ(rc.bottom, 140);
    // The dialog is a popup, so the step applies to screen coordinates: 30 + 5 = 35 and 40 - 7 =
    // 33, with the size kept.
    dlg.move_by(5, -7);
    GetWindowRect(dlg.m_hWnd, &rc);
    EXPECT_EQ(rc.left, 35);
    EXPECT_EQ(rc.top, 33);
    EXPECT_EQ(rc.right - rc.left, 200);

    struct row {
        const char* name;
        int focus_flag;
        POINT at;
        int hit;
    };
    // The window now covers x 35 to 234 and y 33 to 132, so (40, 40) is inside and (400, 40) is
    // not. The first row has the pointer inside too, yet counts as a miss because the flag is off.
    for (const row& r : {row{"hit without the flag", 0, {40, 40}, 0}, row{"hit", 1, {40, 40}, 1},
                         row{"miss", 1, {400, 40}, 0}}) {
        SCOPED_TRACE(r.name);
        dlg.focus_flag = r.focus_flag;
        EXPECT_EQ(dlg.focus_if_hit(r.at), r.hit);
    }

    // Children are kept under the attaching panel's key, once.
    panel other(IDD_KIT, nullptr);
    CWnd first, second;
    dlg.child_key = 3;
    dlg.attach_child(&first);
    // Key 3 is taken, so the first window stays and the count remains 1.
    dlg.attach_child(&second);
    ASSERT_EQ(dlg.children().size(), 1u);
    EXPECT_EQ(dlg.children().at(3), &first);
    // Nothing is stored under key 4, so nothing is removed.
    other.child_key = 4;
    dlg.detach_child(&other);
    EXPECT_EQ(dlg.children().size(), 1u);
    other.child_key = 3;
    // Removal goes by key alone: this panel was not attached, yet its key 3 takes out the stored
    // window.
    dlg.detach_child(&other);
    EXPECT_TRUE(dlg.children().empty());
}

TEST_F(Kit, ScreenPanelReportsDoubleClicks) {
    driver::double_click_at(dlg.screen.m_hWnd, POINT{5, 5});
    ASSERT_FALSE(dlg.events.empty());
    // Just the last event is compared, as single clicks may be recorded before the double click.
    EXPECT_EQ(dlg.events.back(), "screen dblclk");
}

TEST(Snap, DocksToTheOtherWindowsEdges) {
    // The other window is 200 wide and 100 high; the one being moved is 50x40.
    const RECT other{100, 100, 300, 200};
    struct row {
        const char* name;
        int x;
        int y;
        int result;
        int snapped_x;
        int snapped_y;
    };
    // For "left of", the right edge 45 + 50 = 95 is 5 short of 100, so x becomes 50. For "above",
    // 55 + 40 = 95 moves y to 60. "Off the corner" is 5 away on both axes, but it overlaps the
    // other window's span on neither, so it stays.
    const row rows[] = {
        {"right of, 5 away", 305, 120, panel::snap_right_of, 300, 120},
        {"right of, exactly 10 away", 310, 120, panel::snap_right_of, 300, 120},
        {"11 away stays", 311, 120, panel::snap_none, 311, 120},
        {"left of", 45, 120, panel::snap_left_of, 50, 120},
        {"above", 150, 55, panel::snap_above, 150, 60},
        {"below", 150, 208, panel::snap_below, 150, 200},
        {"right of and below", 305, 195, panel::snap_below, 300, 200},
        {"off the corner", 305, 205, panel::snap_none, 305, 205},
        {"far away", 500, 500, panel::snap_none, 500, 500},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // Made anew for each row, because the call changes x and y in place.
        WINDOWPOS pos{nullptr, nullptr, r.x, r.y, 50, 40, 0};
        EXPECT_EQ(panel::snap_to_rect(other, &pos, 50, 40), r.result);
        EXPECT_EQ(pos.x, r.snapped_x);
        EXPECT_EQ(pos.y, r.snapped_y);
    }
}

TEST(RadioGroup, SelectClearsThePreviousAndChecksOnRequest) {
    // Stands in for a button: the group is used here with a type that offers nothing but
    // set_checked.
    struct fake {
        int checked = 0;
        void set_checked(int c) { checked = c; }
    };
    struct row {
        const char* name;
        int mode;
        bool check;
        int first_after;
        int second_after;
    };
    for (const row& r : {row{"mode 0 checks", 0, true, 0, 1}, row{"mode 0 without check", 0, false, 0, 0},
                         row{"tracking mode leaves states", 1, true, 1, 0}}) {
        SCOPED_TRACE(r.name);
        fake a, b, outsider;
        radio_group<fake> g(r.mode);
        g.add(&a);
        g.add(&b);
        EXPECT_EQ(g.selected(), -1);
        // Set by hand, as the first select is told not to check. Selecting b then clears a in mode
        // 0, while mode 1 moves the index and leaves a at 1 and b at 0.
        a.checked = 1;
        g.select(&a, false);
        g.select(&b, r.check);
        EXPECT_EQ(g.selected(), 1);
        EXPECT_EQ(a.checked, r.first_after);
        EXPECT_EQ(b.checked, r.second_after);
        // Gives the selected member a mark to lose: selecting an unknown object takes it away in
        // mode 0 and leaves it in mode 1.
        b.checked = 1;
        g.select(&outsider, true); // unknown: the index stays, the selected one is still cleared
        EXPECT_EQ(g.selected(), 1);
        EXPECT_EQ(b.checked, r.mode == 0 ? 0 : 1);
    }
}

// Subclassing: who hears a window's messages, step by step.
std::vector<std::string>* g_heard = nullptr;

LRESULT plain_proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    // Window and hooks write to the same list, so its order shows who heard the message first. A
    // null g_heard turns the recording off.
    if (m == WM_USER + 1 && g_heard)
        g_heard->push_back("window");
    if (m == WM_USER + 1)
        return 7;
    return DefWindowProc(h, m, w, l);
}

struct named_hook : window_hook {
    explicit named_hook(std::string n) : name(std::move(n)) {}
    void on_message(HWND, UINT m, WPARAM, LPARAM) override {
        if (m == WM_USER + 1 && g_heard)
            g_heard->push_back(name);
    }
    std::string name;
};

struct hooked : subclass_window {
    // The object brings its own hook, so attaching it is enough to have its name recorded.
    explicit hooked(const std::string& n) : hook(n) { add_hook(&hook); }
    named_hook hook;
};

TEST(Subclass, RegistryAndDispatch) {
    WNDCLASS wc{};
    wc.lpfnWndProc = plain_proc;
    wc.lpszClassName = u"SkinSubclassTest";
    RegisterClass(&wc);
    HWND w1 = CreateWindowEx(0, u"SkinSubclassTest", u"one", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                             nullptr, nullptr);
    // The title's three letters are the 3 that the default procedure reports for WM_GETTEXTLENGTH
    // below.
    HWND w2 = CreateWindowEx(0, u"SkinSubclassTest", u"abc", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                             nullptr, nullptr);
    ASSERT_TRUE(w1 && w2);
    std::vector<std::string> heard;
    g_heard = &heard;
    hooked a("a"), b("b"), c("c");

    struct row {
        const char* name;
        std::function<bool()> act;
        bool result;
        std::vector<subclass_window*> registry;
        std::vector<std::string> heard; // on WM_USER+1 to w1
    };
    // The rows build on each other: each starts from the registry and hooks the one before left,
    // so their order matters.
    const std::vector<row> rows = {
        {"attach a", [&] { return a.attach(w1); }, true, {&a}, {"a", "window"}},
        {"attach a again", [&] { return a.attach(w2); }, false, {&a}, {"a", "window"}},
        {"no window", [&] { return c.attach(nullptr); }, false, {&a}, {"a", "window"}},
        {"second object on the same window never hears it",
         [&] { return b.attach(w1); },
         true,
         {&a, &b},
         {"a", "window"}},
        {"a hook added twice is refused",
         [&] { return a.add_hook(&a.hook); },
         false,
         {&a, &b},
         {"a", "window"}},
        {"removing a's hook silences it",
         [&] {
             // remove_hook returns nothing, so the row supplies the expected true itself. The
             // object stays registered and still passes the message on to the window.
             a.remove_hook(&a.hook);
             return true;
         },
         true,
         {&a, &b},
         {"window"}},
        {"detaching a puts the window's own procedure back",
         [&] {
             // After this b is still registered, but w1 no longer goes through the shared
             // procedure, so the window alone hears the message.
             a.detach();
             return true;
         },
         true,
         {&b},
         {"window"}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(r.act(), r.result);
        EXPECT_EQ(subclass_window::registry(), r.registry);
        // Each row checks one message, so what the row before recorded is dropped first.
        heard.clear();
        EXPECT_EQ(SendMessage(w1, WM_USER + 1, 0, 0), 7);
        EXPECT_EQ(heard, r.heard);
    }
    // A window without a registered object gets the default procedure.
    EXPECT_EQ(subclass_dispatch_proc(w2, WM_GETTEXTLENGTH, 0, 0), 3);
    EXPECT_EQ(a.hookProc(WM_USER + 1, 0, 0), 0); // not attached
    // A destroyed window lets go of its object.
    ASSERT_TRUE(c.attach(w2));
    // WM_NCDESTROY reaches c through hookProc, which takes it out of the registry and clears its
    // handle; b, on the other window, stays.
    DestroyWindow(w2);
    EXPECT_EQ(subclass_window::registry(), (std::vector<subclass_window*>{&b}));
    EXPECT_EQ(c.hwnd(), nullptr);
    b.detach();
    DestroyWindow(w1);
    // The list is local to this test, so the pointer to it must not outlive it.
    g_heard = nullptr;
}

} // namespace
