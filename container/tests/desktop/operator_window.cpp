/*
 * Places the skin's layout records on the screen from where the operator's window stands, and
 * judges grabs of the screen at those places. start has to succeed first: it loads the skin and
 * the dialog templates and sets window_, from which panel_origin derives the corner that controls,
 * walls and clock areas count from. The wall checks build on one another: columns_shown reads the
 * grid lines, tiles_show the pictures between them, and live_wall adds movement across successive
 * grabs.
 */
#include "operator_window.h"

#include "desktop_support/screen_text.h"
#include "test_support/picture_measures.h"

#include <algorithm>
#include <memory>

namespace desktop_test {

using desktop::one_of;
using test_support::changed_share;
using test_support::grey_spread;
using test_support::picture_in;

namespace {

// A grid line of the wall: a column of light pixels (the white lines, and the selected tile's cyan).
// The panels' clock records: the time of day is drawn centred on the record's x, a line below its y, in
// the colour its record gives; the live panel's and the search panel's.
constexpr std::uint16_t live_clock_record = 10000, search_clock_record = 20000;

// Tries five neighbouring columns, so a line up to two pixels off the computed x is still found.
// The x passed in must lie at least two pixels inside the grab.
bool line_at(const QImage& screen, const QRect& wall_area, int x) {
    for (int dx = -2; dx <= 2; ++dx) {
        int light = 0, n = 0;
        for (int y = wall_area.top() + 2; y < wall_area.bottom() - 2; ++y, ++n) {
            const QRgb p = screen.pixel(x + dx, y);
            // Red is left out, so cyan (0, 255, 255) counts as light just as white does.
            light += qGreen(p) >= 200 && qBlue(p) >= 200;
        }
        // With 95 rows looked at, 95 * 85 / 100 gives 80 light ones as enough, which leaves room
        // for something covering part of the line. Without n > 0 an area too low to hold a row
        // would pass as 0 >= 0.
        if (n > 0 && light >= n * 85 / 100)
            return true;
    }
    return false;
}

} // namespace

// Positions run row by row from the top left. On a 720 x 480 wall of 4 columns tiles are 180 x
// 120, position 5 starts at (180, 120), and the insets of 18 on each side leave 144 x 84.
QRect tile_inside(const QRect& wall_area, int columns, int position) {
    const int w = wall_area.width() / columns, h = wall_area.height() / columns;
    const QRect tile(wall_area.x() + (position % columns) * w, wall_area.y() + (position / columns) * h, w,
                     h);
    return tile.adjusted(w / 10, std::max(18, h / 8), -w / 10, -std::max(18, h / 8));
}

int columns_shown(const QImage& screen, const QRect& wall_area) {
    // The wall's tiles are a whole number of pixels wide.
    const auto boundary = [&](int k, int n) {
        return line_at(screen, wall_area, wall_area.x() + k * (wall_area.width() / n));
    };
    // The finer divisions first: 8 columns have the lines of 4, 6 those of 3.
    if (boundary(1, 8) && boundary(3, 8) && boundary(5, 8))
        return 8;
    // The first and fifth sixths are lines that no division into 2, 3 or 4 has, so these two
    // settle it.
    if (boundary(1, 6) && boundary(5, 6))
        return 6;
    if (boundary(1, 4) && boundary(3, 4))
        return 4;
    if (boundary(1, 3) && boundary(2, 3))
        return 3;
    if (boundary(1, 2))
        return 2;
    // Also the answer when no wall is on the screen at all; the pictures have to be checked
    // separately.
    return 1;
}

operator_window::operator_window(desktop_machine& machine) : machine_(machine) {}

testing::AssertionResult operator_window::start(const std::string& step) {
    if (!skin_.load((machine_.programs() / "durv.skn").string(), 3))
        return testing::AssertionFailure() << "the default skin cannot be read";
    for (const char* module : {"libpelsar.so", "libmorvex.so"})
        if (!templates_.load((machine_.programs() / module).string()))
            return testing::AssertionFailure() << templates_.failure;
    // Another person's window may be on the desktop already: this program's is the one that comes.
    const std::size_t others = machine_.screen().windows("^Durvel$").size();
    durvel_ = machine_.start_program("Durvel", "durvel");
    const QRect size = skin_.rect(live_panel);
    std::optional<QRect> place;
    if (testing::AssertionResult shown = person().wait(
            step, "the operator's window",
            [&] {
                // place is filled inside the condition, and a window of another size keeps the
                // wait going.
                return machine_.screen().windows("^Durvel$").size() > others && (place = window_now()) &&
                       place->size() == size.size();
            },
            start_limit);
        !shown)
        return shown << "\n" << durvel_->err_tail();
    // Kept as first shown: clicks and areas count from here, so they would miss if the window
    // moved later.
    window_ = *place;
    return testing::AssertionSuccess();
}

std::optional<QRect> operator_window::window_now() const {
    return machine_.person().window("^Durvel$");
}

QPoint operator_window::panel_origin(std::uint16_t panel) const {
    // The PTZ panel stands at its record's place from the live panel's corner.
    if (panel == ptz_panel)
        return window_.topLeft() + skin_.rect(live_panel).topLeft() + skin_.rect(ptz_panel).topLeft();
    return window_.topLeft() + skin_.rect(panel).topLeft();
}

QRect operator_window::place(std::uint16_t panel, std::uint16_t id) const {
    return skin_.rect(id).translated(panel_origin(panel));
}

QRect operator_window::button(std::uint16_t panel, std::uint16_t id) const {
    return skin_.button(id).translated(panel_origin(panel));
}

int operator_window::face_of(const QImage& screen, std::uint16_t panel, std::uint16_t id) const {
    // Picks the skin picture to compare with: 0 for live, 1 for search, 2 for the PTZ panel.
    const int picture = panel == live_panel ? 0 : panel == search_panel ? 1 : 2;
    return skin_.face_at(screen, picture, button(panel, id), id);
}

bool operator_window::shows_face(const QImage& screen, std::uint16_t panel, std::uint16_t id,
                                 std::initializer_list<int> faces) const {
    return one_of(face_of(screen, panel, id), faces);
}

void operator_window::click(std::uint16_t panel, std::uint16_t id) const {
    machine_.person().click(button(panel, id).center());
}

QRect operator_window::wall_area(std::uint16_t panel) const {
    return skin_.rect(wall).translated(panel_origin(panel));
}

bool operator_window::tiles_show(const QImage& screen, const QRect& area, int columns, int count) {
    for (int p = 0; p < columns * columns; ++p) {
        const QRect tile = tile_inside(area, columns, p);
        // With 3 columns and a count of 4, tiles 0 to 3 must hold a picture and 4 to 8 must be
        // almost even in grey.
        if (p < count ? !picture_in(screen, tile) : grey_spread(screen, tile) > 4)
            return false;
    }
    return true;
}

testing::AssertionResult operator_window::live_wall(const std::string& step, const QRect& area, int columns,
                                                    int count,
                                                    const std::function<bool(const QImage&)>& also) {
    // These two outlive a single grab: the condition below runs once per grab and gathers movement
    // in them.
    QImage first;
    std::vector<bool> moved;
    return person().see(
        step,
        std::to_string(columns) + " x " + std::to_string(columns) + " tiles, " + std::to_string(count) +
            " of them with moving pictures",
        [&](const QImage& s) {
            if (columns_shown(s, area) != columns || !tiles_show(s, area, columns, count)) {
                // A grab with the wrong division or a missing picture drops the reference, so
                // movement has to be shown again from the start.
                first = QImage();
                return false;
            }
            if (first.isNull()) {
                first = s;
                moved.assign(static_cast<std::size_t>(count), false);
                return false;
            }
            bool all = true;
            for (int p = 0; p < count; ++p) {
                // Compared with the first grab, not the previous one, so slow changes add up.
                // Tiles may reach the 1% in different grabs, since a flag once set stays set.
                if (changed_share(first, s, tile_inside(area, columns, p)) >= 0.01)
                    moved[static_cast<std::size_t>(p)] = true;
                all = all && moved[static_cast<std::size_t>(p)];
            }
            // Asked only of a grab in which the movement is complete; if it fails, later grabs are
            // tried with the flags kept.
            return all && (!also || also(s));
        },
        picture_limit);
}

namespace {

QRect time_line_of_clock(const desktop::skin_view& skin, std::uint16_t record, QPoint origin) {
    // A record at (700, 10) gives columns 655 to 744 and rows 24 to 37.
    const skin_layout_record r = skin.record(record);
    // "hh:mm:ss" in a 12-pixel bold face, its top 14 points below the date's.
    return QRect(r.x - 45, r.y + 14, 90, 14).translated(origin);
}

QRgb ink_of_clock(const desktop::skin_view& skin, std::uint16_t record) {
    const skin_layout_record r = skin.record(record);
    // In a clock's record the low bytes of these three fields are the red, green and blue of its
    // text.
    return qRgb(r.direction & 0xFF, r.spare & 0xFF, r.window_x & 0xFF);
}

} // namespace

QRect operator_window::clock_area() const {
    // The bounding rectangle of both lines, so one grab serves whichever panel is showing.
    return time_line_of_clock(skin_, live_clock_record, panel_origin(live_panel))
        .united(time_line_of_clock(skin_, search_clock_record, panel_origin(search_panel)));
}

desktop::clock_watch::reader operator_window::clock_reader() const {
    // The glyphs are drawn here, on the test's thread; the reader only compares points.
    const QFont face = desktop::layer_face(12, QFont::Bold);
    const QString digits = QStringLiteral("0123456789:");
    std::vector<std::shared_ptr<const desktop::screen_text>> readers;
    for (const std::uint16_t record : {live_clock_record, search_clock_record})
        readers.push_back(
            std::make_shared<const desktop::screen_text>(face, ink_of_clock(skin_, record), digits));
    // Holds the readers by shared pointer and nothing of this object, so it can be copied and used
    // after the window object is gone. The live panel's colour is tried first; text that is no
    // time of day falls through to the next reader.
    return [readers](const QImage& area) -> std::optional<int> {
        for (const auto& reader : readers)
            if (const std::optional<QString> text = reader->read(area, area.rect()))
                if (const std::optional<int> seconds = desktop::seconds_of_day(*text))
                    return seconds;
        return std::nullopt;
    };
}

testing::AssertionResult operator_window::dialog(const std::string& step, const std::string& title,
                                                 const ui::dialog_template* from,
                                                 std::optional<desktop::dialog_layout>& out, seconds limit) {
    // Empties the result of an earlier dialog, so a failed wait leaves no old layout to click by.
    out.reset();
    if (!from)
        return testing::AssertionFailure()
               << "step " << step << ": the programs hold no template of " << title;
    QRect place;
    if (testing::AssertionResult shown = person().wait_dialog(step, title, window_, limit, &place); !shown)
        return shown;
    // Laid out before the size check, which needs the layout; a mismatch therefore fails with out
    // filled.
    out.emplace(*from, place);
    if (!out->shown_as_template())
        return testing::AssertionFailure()
               << "step " << step << ": " << title << " shows " << place.width() << " x " << place.height()
               << ", its template " << out->template_size().width() << " x " << out->template_size().height();
    return testing::AssertionSuccess();
}

} // namespace desktop_test
