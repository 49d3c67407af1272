#pragma once
// The backup player (Ostrel) as a person sees it: its window with the skinned buttons where its skin
// puts them, the picture, and the clock it draws on the picture, read glyph by glyph.

#include "desktop_machine.h"

#include "desktop_support/screen_text.h"
#include "desktop_support/skin_view.h"

#include <QImage>
#include <QRect>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace desktop_test {

// The player's controls by their ids in its skin's layout records.
enum player_control : std::uint16_t {
    player_window_record = 1000, // the window's size
    player_first = 1001,
    player_reverse = 1002,
    player_pause = 1003,
    player_play = 1004,
    player_last = 1005,
    player_step_back = 1006,
    player_step_forward = 1007,
    player_file = 1008,
    player_minimize = 1009,
    player_maximize = 1010,
    player_close = 1011,
    player_watermark = 1012,
    player_print = 1013,
    player_shot = 1014,
    player_speed_track = 1102,
    player_position_track = 1202,
    player_video = 1401,
};

class player_window {
public:
    explicit player_window(desktop_machine& machine);

    desktop_machine& machine() { return machine_; }
    desktop::desk& person() { return machine_.person(); }
    // The player a person started (empty when another program started it).
    program* process() { return ostrel_.get(); }

    // Starts the installed Ostrel as a person does, and waits for its window.
    testing::AssertionResult start(const std::string& step);
    // Waits for a player's window another program started.
    testing::AssertionResult find(const std::string& step);
    const QRect& window() const { return window_; }
    std::optional<QRect> window_now() const;

    QRect video_area() const;
    QRect button(std::uint16_t id) const;
    // A slider's track on the screen.
    QRect track(std::uint16_t id) const;
    // Clicks the speed slider where it means the speed of index `index` (1: x 1 ... 8: x 60).
    void click_speed(int index) const;
    // The middle of the position slider's thumb on the screen (told by the thumb's colour), empty when
    // it shows none.
    std::optional<int> thumb_x(const QImage& screen) const;
    int face(const QImage& screen, std::uint16_t id) const;
    void click(std::uint16_t id) const;
    // The player shows a picture with this transport button held down.
    bool shows(const QImage& screen, std::uint16_t held) const;

    // The clock on the picture as the screen shows it now, and when (seconds on the test's steady clock,
    // halfway through the grab); empty when it cannot be read.
    struct clock_reading {
        int seconds = 0; // of the day
        double at = 0;
    };
    std::optional<clock_reading> read_clock() const;
    // The first reading the clock gives that `reached` accepts, timed halfway between it and the reading
    // before it (`within`: half that interval; unbounded when the first reading is accepted already).
    // `read`: that reading itself. `before`: the last reading of an earlier wait, as the reading before
    // this wait's first (on a busy machine the clock can move on between two waits).
    struct clock_change {
        int seconds = 0;
        double at = 0, within = 0;
        clock_reading read;
    };
    std::optional<clock_change> wait_clock(const std::function<bool(int)>& reached,
                                           std::chrono::milliseconds limit = std::chrono::seconds(20),
                                           std::optional<clock_reading> before = std::nullopt) const;

    // What the player plays now: the span the file's name gives, in seconds of the recorder's day.
    int saved_from = 0, saved_to = 0;
    // The clock of the file's last picture, once Last has shown it (-1 before).
    int last_picture = -1;

private:
    testing::AssertionResult wait_for_window(const std::string& step);

    desktop_machine& machine_;
    desktop::skin_view skin_;
    std::unique_ptr<program> ostrel_;
    QRect window_;
    const desktop::screen_text clock_text_;
};

// A clock's move from one time of the day to another, the shorter way round midnight.
int clock_move(int from, int to);

} // namespace desktop_test
