// The picture of a paused player follows what a person does to the window, driven by clicks as a person
// clicks: after Max and a restore the picture is drawn again at the window's size, with its date and
// time; a jump while paused (the position slider, the first and last buttons), and Last while playing,
// show the picture of the time the window shows.
#include "ostrel_panel.h"
#include "ostrel_panel_fixture.h"
#include "ostrel_rig.h"
#include "display_setup.h"

#include "test_support/picture_measures.h"
#include "ui/testing/driver.h"
#include "xtime/zuXTime.h"

#include <QApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <string>

namespace {

using ui::testing::driver;

class OstrelStillPicture : public ostrel_panel_fixture {
protected:
    // A file as backup-gen makes it by default (the in-house codec, a key frame a second), opened as the
    // command line opens one; it plays.
    void open_file(int seconds) {
        ui::set_monitors({{RECT{0, 0, 1600, 900}, RECT{0, 0, 1600, 900}}});
        backup_gen::options o;
        o.seconds = seconds;
        o.start -= 12 * 3600;
        open_and_play(o);
        ASSERT_NE(video(), nullptr);
    }
    zuOverlayDDraw* video() { return window->controller().video_window(); }
    // What the screen shows of the picture (the video window with the texts drawn over it).
    QImage picture(const std::string& name) {
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        return QImage(QString::fromStdString(driver::grab(video()->m_hWnd, name).string()));
    }
    void click(int button) { driver::click(window->button(button)->m_hWnd); }
    // Paused by Pause, with the picture on the screen and the time fields at its time.
    void pause() {
        pump_until([&] { return window->controller().frames_shown() > 3; });
        click(1003);
        ASSERT_FALSE(window->controller().playing());
        pump_until([&] { return picker_time() == video()->clock_time(); });
    }
};

TEST_F(OstrelStillPicture, AfterMaxAndARestoreThePictureIsDrawnAgainAtTheWindowsSize) {
    open_file(10);
    pause();
    const QImage before = picture("ostrel_still_before_max");
    ASSERT_FALSE(before.isNull());
    ASSERT_TRUE(test_support::picture_in(before, before.rect()));

    click(1010);
    ASSERT_TRUE(window->maximized());
    const QImage maximised = picture("ostrel_still_maximised");
    RECT screen{};
    GetWindowRect(window->m_hWnd, &screen);
    EXPECT_EQ(maximised.size(), QSize(screen.right - screen.left, screen.bottom - screen.top));
    // The paused picture stretched over the whole screen, its far corner too (its time's outline is
    // drawn there at the bottom).
    EXPECT_TRUE(test_support::picture_in(maximised, QRect(maximised.width() / 2, maximised.height() / 2,
                                                          maximised.width() / 2, maximised.height() / 2)));

    // Restored as a person restores it: a double click on the picture.
    const RECT client = [&] {
        RECT c{};
        GetClientRect(video()->m_hWnd, &c);
        return c;
    }();
    driver::double_click_at(video()->m_hWnd, POINT{client.right / 2, client.bottom / 2});
    ASSERT_FALSE(window->maximized());
    const QImage after = picture("ostrel_still_restored");
    ASSERT_EQ(after.size(), before.size());
    // The same picture at the same size, its date and time at their places: not the top left of the
    // maximised one.
    EXPECT_LT(test_support::changed_share(before, after, before.rect()), 0.01);
}

TEST_F(OstrelStillPicture, APausedJumpShowsThePictureOfTheTimeShown) {
    open_file(120);
    pause();
    const auto first = static_cast<std::int32_t>(window->segments().first_start());
    const auto last = static_cast<std::int32_t>(window->segments().last_end());
    HWND slider = window->position_slider().m_hWnd;
    RECT track{};
    GetClientRect(slider, &track);
    const struct {
        const char* name;
        std::function<void()> act;
        std::int32_t from, to; // the time the window shows after it
    } jumps[] = {
        {"the middle of the position slider",
         [&] {
             driver::click_at(slider, POINT{track.right / 2, track.bottom / 2});
         },
         first + 50, last - 50},
        {"a quarter of the position slider",
         [&] {
             driver::click_at(slider, POINT{track.right / 4, track.bottom / 2});
         },
         first + 20, first + 40},
        {"last", [&] { click(1005); }, last, last},
        {"three quarters of the position slider",
         [&] {
             driver::click_at(slider, POINT{track.right * 3 / 4, track.bottom / 2});
         },
         first + 80, last - 20},
        {"first", [&] { click(1001); }, first, first},
    };
    for (const auto& j : jumps) {
        SCOPED_TRACE(j.name);
        const std::int32_t was = video()->clock_time();
        const int shown = window->controller().frames_shown();
        j.act();
        for (int i = 0; i < 20; ++i)
            QApplication::processEvents();
        EXPECT_FALSE(window->controller().playing());
        EXPECT_GE(picker_time(), j.from);
        EXPECT_LE(picker_time(), j.to);
        EXPECT_GT(window->controller().frames_shown(), shown) << "no picture shown for the jump";
        // One time on the screen: the picture's (its clock on it) is the one the time fields and the
        // slider show.
        EXPECT_NE(video()->clock_time(), was);
        EXPECT_EQ(video()->clock_time(), picker_time());
        EXPECT_EQ(window->position_slider().GetPos(), window->segments().time_to_position(picker_time()));
    }
    driver::grab(window->m_hWnd, "ostrel_panel_paused_jump");
}

// Last pressed while the file plays: it stops at the last picture, and the picture on the screen is that
// one, not the one playing when it was pressed.
TEST_F(OstrelStillPicture, LastWhilePlayingShowsTheLastPicture) {
    open_file(60);
    pump_until([&] { return window->controller().frames_shown() > 3; });
    ASSERT_TRUE(window->controller().playing());
    const std::int32_t playing_at = video()->clock_time();
    const auto last = static_cast<std::int32_t>(window->segments().last_end());
    ASSERT_LT(playing_at, last - 30);
    click(1005);
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
    EXPECT_FALSE(window->controller().playing());
    EXPECT_EQ(picker_time(), last);
    EXPECT_EQ(window->position_slider().GetPos(), window->segments().time_to_position(last));
    EXPECT_EQ(video()->clock_time(), last) << "the picture played when Last was pressed stays";
    driver::grab(window->m_hWnd, "ostrel_panel_last_while_playing");
}

} // namespace
