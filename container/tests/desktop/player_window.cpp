/*
 * Finds the backup player's window, clicks its skinned controls, and reads its state back from
 * screen pixels. start or find has to succeed first: they load the skin and store where the window
 * stands, and the control rectangles are the skin's own, shifted by that stored corner. The corner
 * is not refreshed afterwards, so a window moved later needs another find. Clock readings are
 * stamped with steady-clock times, which lets wait_clock bracket a change between two of them.
 */
#include "player_window.h"

#include "operator_window.h"

#include "test_support/picture_measures.h"
#include "test_support/wait.h"

#include <thread>

namespace desktop_test {

int clock_move(int from, int to) {
    // The remainder keeps the difference's sign, so both sides need folding: 86390 to 10 gives
    // -86380, then +20. Exactly half a day comes out as +43200 from either side.
    int d = (to - from) % 86400;
    if (d > 43200)
        d -= 86400;
    else if (d <= -43200)
        d += 86400;
    return d;
}

player_window::player_window(desktop_machine& machine)
    // The player draws its clock on the picture in white, 19 pixels high and bold, ringed in its
    // outline colour.
    : machine_(machine), clock_text_(desktop::layer_face(19, QFont::Bold), qRgb(255, 255, 255),
                                     QStringLiteral("0123456789:"), qRgb(1, 0, 10)) {}

testing::AssertionResult player_window::start(const std::string& step) {
    ostrel_ = machine_.start_program("Ostrel", "ostrel");
    return wait_for_window(step);
}

testing::AssertionResult player_window::find(const std::string& step) {
    return wait_for_window(step);
}

testing::AssertionResult player_window::wait_for_window(const std::string& step) {
    if (!skin_.load((machine_.programs() / "ostrel.skn").string(), 1))
        return testing::AssertionFailure() << "the player's skin cannot be read";
    const QSize size = skin_.rect(player_window_record).size();
    std::optional<QRect> place;
    // A window whose size differs from the skin's record keeps the wait going, so window_ is set
    // only from one that matches. After find there may be no process of ours, hence the test
    // before err_tail.
    if (testing::AssertionResult shown = person().wait(
            step, "the player's window", [&] { return (place = window_now()) && place->size() == size; },
            start_limit);
        !shown)
        return shown << "\n" << (ostrel_ ? ostrel_->err_tail() : std::string());
    window_ = *place;
    return testing::AssertionSuccess();
}

std::optional<QRect> player_window::window_now() const {
    return machine_.person().window("^Ostrel$");
}

QRect player_window::video_area() const {
    return skin_.rect(player_video).translated(window_.topLeft());
}

QRect player_window::button(std::uint16_t id) const {
    return skin_.button(id).translated(window_.topLeft());
}

int player_window::face(const QImage& screen, std::uint16_t id) const {
    return skin_.face_at(screen, 0, button(id), id);
}

QRect player_window::track(std::uint16_t id) const {
    return skin_.rect(id).translated(window_.topLeft());
}

void player_window::click_speed(int index) const {
    // The slider takes x (from its left edge) to the index 7 x / (width - 12), whole: the first x of the
    // index's stretch.
    const QRect t = track(player_speed_track);
    // Adding 6 before dividing by 7 rounds up. With a track 112 wide, index 3 gives 306 / 7 = 43,
    // and 7 * 43 / 100 is 3 again, while x 42 would still give 2.
    const int x = (index * (t.width() - 12) + 6) / 7;
    machine_.person().click(QPoint(t.left() + x, t.center().y()));
}

// Averages the x of every pixel near the accent colour. Clipping the track to the grab keeps
// pixel() within the image; a track wholly outside it gives no thumb.
std::optional<int> player_window::thumb_x(const QImage& screen) const {
    // The thumb is drawn in the skin's accent colour (230, 160, 40); the track has none of it.
    const QRect t = track(player_position_track).intersected(screen.rect());
    long sum = 0, n = 0;
    for (int y = t.top(); y <= t.bottom(); ++y)
        for (int x = t.left(); x <= t.right(); ++x) {
            const QRgb c = screen.pixel(x, y);
            if (std::abs(qRed(c) - 230) < 30 && std::abs(qGreen(c) - 160) < 30 &&
                std::abs(qBlue(c) - 40) < 40) {
                sum += x;
                ++n;
            }
        }
    if (n == 0)
        return std::nullopt;
    // Half the count is added to round to the nearest pixel: columns 10 and 11 give (21 + 1) / 2 =
    // 11.
    return static_cast<int>((sum + n / 2) / n);
}

void player_window::click(std::uint16_t id) const {
    machine_.person().click(button(id).center());
}

bool player_window::shows(const QImage& screen, std::uint16_t held) const {
    return test_support::picture_in(screen, video_area()) &&
           desktop::one_of(face(screen, held), {desktop::face_down});
}

std::optional<player_window::clock_reading> player_window::read_clock() const {
    // Where the player draws its clock: the bottom left of its picture, below the date.
    const QRect video = video_area();
    // QRect's bottom() is the last row inside, so 29 above it with a height of 30 ends exactly on
    // the picture's last row.
    const QRect strip(video.left(), video.bottom() - 29, 240, 30);
    const auto before = std::chrono::steady_clock::now();
    const QImage grabbed = machine_.person().grab(strip);
    const auto after = std::chrono::steady_clock::now();
    const std::optional<QString> text = clock_text_.read(grabbed, grabbed.rect());
    const std::optional<int> seconds = text ? desktop::seconds_of_day(*text) : std::nullopt;
    if (!seconds)
        return std::nullopt;
    // The grab happened somewhere between the two stamps, so their midpoint is off by at most half
    // the grab's duration.
    const std::chrono::duration<double> middle = before.time_since_epoch() + (after - before) / 2;
    return clock_reading{*seconds, middle.count()};
}

std::optional<player_window::clock_change>
player_window::wait_clock(const std::function<bool(int)>& reached, std::chrono::milliseconds limit,
                          std::optional<clock_reading> before) const {
    std::optional<clock_reading> last = before;
    std::optional<clock_change> change;
    test_support::wait_until(
        [&] {
            // An unreadable clock leaves `last` alone, so the interval then stretches back over
            // the gap to the last good reading.
            const std::optional<clock_reading> now = read_clock();
            if (!now)
                return false;
            if (reached(now->seconds)) {
                // Readings at 10.0 and 10.2 put the change at 10.1, within 0.1. With no earlier
                // reading, 1e9 stands for unbounded.
                change = last ? clock_change{now->seconds, (last->at + now->at) / 2, (now->at - last->at) / 2,
                                             *now}
                              : clock_change{now->seconds, now->at, 1e9, *now};
                return true;
            }
            last = now;
            return false;
        },
        limit, [] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); });
    return change;
}

} // namespace desktop_test
