// The player's time controls driven as a person would, as one table: the position slider while
// playing forward (play restarts at the clicked time) and backward (play goes on backward from
// there), the time picker's arrows past either end of the recording, the date picker while playing
// (playback stays where it is), and the first and last buttons.
#include "ostrel_panel.h"
#include "ostrel_panel_fixture.h"
#include "ostrel_rig.h"
#include "display_setup.h"

#include "test_support/wait.h"
#include "ui/testing/driver.h"
#include "xtime/zuXTime.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <tuple>

namespace {

using ui::testing::driver;

class OstrelTimeControls : public ostrel_panel_fixture {
protected:
    void SetUp() override {
        backup_gen::options o;
        o.seconds = 20;
        o.start -= 12 * 3600; // around noon in the file's zone: an hour either way stays in the day
        open_and_play(o);
        first = static_cast<std::int32_t>(window->segments().first_start());
        last = static_cast<std::int32_t>(window->segments().last_end());
    }

    ostrel_impl& controller() { return window->controller(); }
    DWORD playback_thread() { return controller().engine().playback_thread_id(); }

    std::int32_t first = 0;
    std::int32_t last = 0;
};

enum class start_as { forward, backward, paused };

TEST_F(OstrelTimeControls, EachControlMovesPlaybackAsItShould) {
    // Where the slider is clicked: 70 % of its width.
    HWND slider = window->position_slider().m_hWnd;
    RECT client{};
    ::GetClientRect(slider, &client);
    const int click_x = client.right * 7 / 10;
    const std::int32_t clicked = static_cast<std::int32_t>(window->segments().position_to_time(
        suit::slider::position_at(click_x, client.right, window->position_slider().GetRangeMin(),
                                  window->position_slider().GetRangeMax())));
    HWND time = window->time_picker().m_hWnd;
    HWND date = window->date_picker().m_hWnd;

    struct row {
        const char* name;
        start_as start;
        std::int32_t start_offset; // seconds after the first recorded one
        std::function<void()> act;
        int state;         // the engine's state afterwards, while it plays; -1: nothing plays
        int restarted;     // 1: a new playback thread, 0: the same one
        std::int32_t from; // where the picker ends, as a span of GMT seconds (after `relative`: seconds
        std::int32_t to;   // from where it was before the action)
        int selected;      // the transport button shown selected
        // A seek lands on a key frame up to a second before the asked time, so playing rows allow it.
        bool relative = false;
    };
    const row rows[] = {
        {"the slider while playing forward restarts forward play at the clicked time", start_as::forward, 2,
         [&] {
             driver::click_at(slider, POINT{click_x, client.bottom / 2});
         },
         playback_engine::forward, 1, clicked - 2, clicked + 2, 1004},
        {"the slider while playing backward goes on backward from the clicked time", start_as::backward, 18,
         [&] {
             driver::click_at(slider, POINT{click_x, client.bottom / 2});
         },
         playback_engine::backward, 0, clicked - 2, clicked + 1, 1002},
        {"the slider while playing backward from an earlier second goes on backward from the later clicked "
         "time at its own pace",
         start_as::backward, 4,
         [&] {
             driver::click_at(slider, POINT{click_x, client.bottom / 2});
         },
         playback_engine::backward, 0, clicked - 2, clicked + 1, 1002},
        {"the time picker's arrow up past the last second stops at that second", start_as::paused, 17,
         [&] { driver::press_key(time, Qt::Key_Up); }, -1, 0, last, last, 1003},
        {"a time before the first second with the arrow gone down goes to the first second", start_as::paused,
         1, [&] { driver::press_key(time, Qt::Key_Down); }, -1, 0, first, first, 1003},
        {"the date picker while playing forward does not move playback", start_as::forward, 5,
         [&] { driver::press_key(date, Qt::Key_Up); }, playback_engine::forward, 0, -1, 2, 1004, true},
        {"first while playing forward plays on from the first second", start_as::forward, 10,
         [&] { driver::click(window->button(1001)->m_hWnd); }, playback_engine::forward, 1, first, first + 2,
         1004},
        {"first while paused goes to the first second and stays", start_as::paused, 10,
         [&] { driver::click(window->button(1001)->m_hWnd); }, -1, 0, first, first, 1001},
        {"last while playing forward goes to the last second and pauses", start_as::forward, 10,
         [&] { driver::click(window->button(1005)->m_hWnd); }, -1, 0, last, last, 1003},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // Set up as the operator would have left it: paused, moved, then playing or not.
        driver::click(window->button(1003)->m_hWnd);
        ASSERT_EQ(controller().seek_to_time(first + r.start_offset), 1);
        pump_until([&] { return picker_time() == first + r.start_offset; });
        if (r.start != start_as::paused) {
            driver::click(window->button(r.start == start_as::forward ? 1004 : 1002)->m_hWnd);
            const int shown = controller().frames_shown();
            pump_until([&] { return controller().frames_shown() > shown + 2; });
        }
        const DWORD before = playback_thread();
        const std::int32_t was = r.relative ? picker_time() : 0;
        const std::int32_t from = was + r.from, to = was + r.to;

        // Playing forward the picture moves on with the time that passes (a loaded machine takes
        // seconds over the action and the pictures after it): by at most that many seconds.
        const auto acted = std::chrono::steady_clock::now();
        // Playing backward it moves back the same way.
        const auto passed = [&] {
            return static_cast<std::int32_t>(
                std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - acted +
                                                                 std::chrono::milliseconds(999))
                    .count());
        };
        const auto moved_on = [&] { return r.state == playback_engine::forward ? passed() : 0; };
        const auto moved_back = [&] { return r.state == playback_engine::backward ? passed() : 0; };
        r.act();
        pump_until([&] { return picker_time() >= from - moved_back() && picker_time() <= to + moved_on(); });
        if (r.state >= 0) {
            // A few more pictures, so that anything the action left pending has been shown.
            const int shown = controller().frames_shown();
            pump_until([&] { return controller().frames_shown() > shown + 5; });
        }
        if (r.state == playback_engine::backward) {
            // A second more at the recording's own pace: a clock the jump did not set again would
            // have every picture between the clicked time and the start due at once.
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
            while (std::chrono::steady_clock::now() < until)
                QApplication::processEvents(QEventLoop::AllEvents, 10);
        }

        if (r.state < 0) {
            EXPECT_FALSE(controller().playing());
            EXPECT_EQ(playback_thread(), 0u);
        } else {
            EXPECT_TRUE(controller().playing());
            EXPECT_EQ(controller().engine_state(), r.state);
            if (r.restarted == 1)
                EXPECT_NE(playback_thread(), before);
            else
                EXPECT_EQ(playback_thread(), before);
        }
        EXPECT_GE(picker_time(), from - moved_back());
        EXPECT_LE(picker_time(), to + moved_on());
        EXPECT_EQ(window->position_slider().GetPos(), window->segments().time_to_position(picker_time()));
        for (int id = 1001; id <= 1005; ++id)
            EXPECT_EQ(window->button(id)->get_checked() != 0, id == r.selected) << id;
        EXPECT_EQ(IsWindowEnabled(time) != FALSE, r.state < 0) << "the time picker waits for a pause";
    }
}

TEST_F(OstrelTimeControls, AGrabWhileTheUserInterfaceWasHeldShowsTheControlsAtThePicturesTime) {
    // The user-interface thread handles no time notice while the display thread draws on, so the
    // notices queue up; a grab then repaints the window, the video window with the picture shown
    // last. The controls show the time that picture carries (and prints).
    zuOverlayDDraw* video = controller().video_window();
    ASSERT_NE(video, nullptr);
    ASSERT_EQ(controller().engine_state(), playback_engine::forward);
    // Only the repaint's own release is handled: it lets the display thread go on.
    const auto release_only = [&] {
        MSG msg{};
        while (PeekMessage(&msg, window->m_hWnd, WM_RELEASE_PICTURES, WM_RELEASE_PICTURES, PM_REMOVE))
            DispatchMessage(&msg);
    };
    pump_until([&] { return picker_time() == video->clock_time(); });
    const std::int32_t told = picker_time();
    ASSERT_TRUE(test_support::wait_until([&] { return video->clock_time() >= told + 2; },
                                         test_support::default_wait_limit, release_only))
        << "the display thread draws on while the user-interface thread is held";
    driver::grab(window->m_hWnd, "ostrel_panel_playing_held");
    // The picture stays until the repaint is over: the time it carries is the one grabbed.
    const std::int32_t shown = video->clock_time();
    EXPECT_GE(shown, told + 2);
    EXPECT_EQ(picker_time(), shown);
    EXPECT_EQ(window->position_slider().GetPos(), window->segments().time_to_position(shown));
    SYSTEMTIME printed{}, date{};
    xtime.toTime(shown, printed, zuXTime::TIME_EXACT);
    window->date_picker().GetTime(&date);
    EXPECT_EQ(std::tuple(date.wYear, date.wMonth, date.wDay),
              std::tuple(printed.wYear, printed.wMonth, printed.wDay));
    // Handling the release lets the display thread go on.
    const std::int32_t held = controller().frames_shown();
    pump_until([&] { return controller().frames_shown() > held + 3; });
}

} // namespace
