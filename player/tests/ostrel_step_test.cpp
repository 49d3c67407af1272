// The step buttons of the player's window, clicked as a person clicks them on a file opened the way
// the program opens one: paused, each click on |> shows the picture after the one on the screen and
// <| the one before it, and the time fields follow the picture; a file of a video type without a picture
// size plays backward and steps back without a picture.
#include "ostrel_panel.h"
#include "ostrel_panel_fixture.h"
#include "ostrel_rig.h"
#include "display_setup.h"

#include "test_support/wait.h"
#include "ui/testing/driver.h"
#include "xtime/zuXTime.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using ui::testing::driver;

class OstrelSteps : public ostrel_panel_fixture {
protected:
    // One picture a second, a key frame every five: a step moves the time by one second, and most
    // pictures are decoded onto the ones before them.
    void SetUp() override { open_file(1, 5, 20); }
    // An MPEG-4 file without sound; `padding` empty samples follow each picture.
    void open_file(int fps, int key_every, int seconds, int padding = 0) {
        backup_gen::options o;
        o.fps = fps;
        o.key_every = key_every;
        o.seconds = seconds;
        o.padding = padding;
        o.payload = backup_gen::payload_kind::mpeg4;
        o.audio = false;
        o.start -= 12 * 3600;
        open_and_play(o);
        ASSERT_NE(window->controller().video_window(), nullptr);
    }
    // The GMT second of the picture on the screen.
    std::int32_t picture_time() { return window->controller().video_window()->clock_time(); }
    void click(int button) { driver::click(window->button(button)->m_hWnd); }
};

TEST_F(OstrelSteps, EachStepShowsThePictureBesideTheOneOnTheScreen) {
    // Played on into the file's third group, then paused there.
    pump_until(
        [&] { return picture_time() >= static_cast<std::int32_t>(window->segments().first_start()) + 7; });
    click(1003);
    ASSERT_FALSE(window->controller().playing());
    const std::int32_t paused = picture_time();
    pump_until([&] { return picker_time() == paused; });

    struct press {
        int button;
        int second; // after the pause
    };
    const press presses[] = {{1007, 1}, {1007, 2}, {1007, 3}, {1007, 4}, {1007, 5},
                             {1007, 6}, {1006, 5}, {1006, 4}, {1006, 3}, {1007, 4}};
    for (const press& p : presses) {
        SCOPED_TRACE(testing::Message() << (p.button == 1007 ? "|> to +" : "<| to +") << p.second);
        const int shown = window->controller().frames_shown();
        click(p.button);
        EXPECT_EQ(window->controller().frames_shown(), shown + 1) << "one picture a click";
        EXPECT_EQ(picture_time(), paused + p.second);
        pump_until([&] { return picker_time() == paused + p.second; });
    }
    driver::grab(window->m_hWnd, "ostrel_panel_stepped");

    // From stepping, the last and first buttons show the file's last and first pictures, paused.
    const struct {
        int button;
        std::int32_t second;
    } ends[] = {{1005, static_cast<std::int32_t>(window->segments().last_end())},
                {1007, static_cast<std::int32_t>(window->segments().last_end())},
                {1006, static_cast<std::int32_t>(window->segments().last_end()) - 1},
                {1001, static_cast<std::int32_t>(window->segments().first_start())}};
    for (const auto& e : ends) {
        SCOPED_TRACE(testing::Message() << "button " << e.button);
        click(e.button);
        EXPECT_EQ(picture_time(), e.second);
        pump_until([&] { return picker_time() == e.second; });
        EXPECT_FALSE(window->controller().playing());
    }
}

// A live-saved file pads the time between pictures with empty samples after each one, so it ends
// with them: from stepping, Last shows the last picture before them, and First the first picture.
class OstrelStepsInAPaddedFile : public OstrelSteps {
protected:
    void SetUp() override { open_file(10, 10, 6, 2); }
};

TEST_F(OstrelStepsInAPaddedFile, LastAndFirstFromSteppingShowTheEndPictures) {
    const auto first = static_cast<std::int32_t>(window->segments().first_start());
    const auto last = static_cast<std::int32_t>(window->segments().last_end());
    pump_until([&] { return picture_time() >= first + 2; });
    click(1003);
    for (int button : {1006, 1006, 1006, 1007, 1007})
        click(button);
    const std::int32_t stepped = picture_time();
    ASSERT_LT(stepped, last);
    click(1005);
    EXPECT_EQ(picture_time(), last) << "Last from stepping at " << stepped;
    pump_until([&] { return picker_time() == last; });
    click(1001);
    EXPECT_EQ(picture_time(), first);
    EXPECT_FALSE(window->controller().playing());
}

} // namespace

namespace {

// A file of a video type the player has no picture size for (99; 146, a size the suite's writer knows
// and the player's table not) is skipped whichever way it plays: reverse play and steps back end
// without a picture, and the player goes on.
class OstrelUnknownVideoType : public ostrel_panel_fixture {};

TEST_F(OstrelUnknownVideoType, PlaysBackwardAndStepsBackWithoutAPicture) {
    for (int type : {99, 146}) {
        SCOPED_TRACE(type);
        backup_gen::options o;
        o.video_type = type;
        o.seconds = 3;
        open_command_line(o);
        // Forward play finds nothing to show and ends at the end of the file.
        pump_until([&] { return !window->controller().engine().is_playing(); });
        for (int button : {1002, 1006, 1006, 1002, 1006}) {
            SCOPED_TRACE(button);
            driver::click(window->button(button)->m_hWnd);
            pump_until([&] {
                return !window->controller().engine().is_playing() ||
                       window->controller().engine_state() == playback_engine::step_backward;
            });
        }
        EXPECT_EQ(window->controller().frames_shown(), 0);
        EXPECT_TRUE(window->GetSafeHwnd());
        window->DestroyWindow();
    }
}

} // namespace
