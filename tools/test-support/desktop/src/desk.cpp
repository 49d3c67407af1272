/*
 * Gives a desktop test its hands and eyes: pointer and key actions passed on to the x_desktop, and
 * waits that end in a gtest result. Most checks come down to see(), which polls grabbed pictures,
 * or wait(), which polls any condition. Both stop early once ended() has something to tell, keep a
 * picture named after the step when they fail, and leave the wording of the failure to hung(). The
 * window and dialog waits are built on these two.
 */
#include "desktop_support/desk.h"

#include "test_support/picture_measures.h"
#include "test_support/wait.h"

#include <thread>

namespace desktop {

namespace {

using namespace std::chrono_literals;

// A dialog's face: light and grey, where the wall's colourful pictures or its black lay before.
bool dialog_painted(const QImage& screen, const QRect& place) {
    long long grey = 0;
    int n = 0;
    const QRect inside = place.intersected(screen.rect());
    for (int y = inside.top(); y <= inside.bottom(); y += 4)
        for (int x = inside.left(); x <= inside.right(); x += 4, ++n)
            grey += qGray(screen.pixel(x, y));
    // Every fourth point in each direction is enough for the mean; n is 0 when the place lies
    // wholly off the screen, and the check on it also guards the division.
    return n > 0 && grey / n > 150 && test_support::colourful_share(screen, inside) < 0.1;
}

} // namespace

desk::desk(const x_desktop& x, std::string folder, std::string mode)
    : x_(x), folder_(std::move(folder)), mode_(std::move(mode)) {}

void desk::click(QPoint at, int count) const {
    x_.click(at.x(), at.y(), count);
}

void desk::press(QPoint at) const {
    x_.move_to(at.x(), at.y());
    x_.button_down();
}

void desk::release() const {
    x_.button_up();
}

void desk::drag(QPoint from, QPoint to) const {
    x_.drag({}, 1, from.x(), from.y(), to.x(), to.y());
}

void desk::resize_with_alt(QPoint from, QPoint to) const {
    x_.drag("alt", 3, from.x(), from.y(), to.x(), to.y());
}

void desk::move_with_alt(QPoint from, QPoint to) const {
    x_.drag("alt", 1, from.x(), from.y(), to.x(), to.y());
}

// Drags until the window stands exactly at the wanted place, at most three times, each time by
// what is still missing. Every attempt has the full limit to itself, so the whole may take three
// times as long.
testing::AssertionResult desk::move_with_alt_to(const std::string& step, QPoint grip,
                                                const std::function<std::optional<QPoint>()>& top_left,
                                                QPoint wanted, seconds limit) const {
    const std::optional<QPoint> first = top_left();
    if (!first)
        return testing::AssertionFailure() << "step " << step << ": the window to move is not found";
    std::optional<QPoint> at = first;
    for (int attempt = 0; attempt < 3; ++attempt) {
        // The grip travels with the window. With the window at 100,100, the grip at 150,110 and
        // 300,200 wanted, the first drag ends at 350,210; if the window stops at 290,200, the next
        // one takes it at 340,210 and again ends at 350,210.
        const QPoint from = grip + (*at - *first);
        move_with_alt(from, from + (wanted - *at));
        look();
        if (testing::AssertionResult moved = wait(
                step, "the window moved by the pointer's travel", [&] { return top_left() == wanted; },
                limit))
            return moved;
        // Read afresh, since the next drag starts from where the window really came to rest.
        at = top_left();
        if (!at)
            return testing::AssertionFailure() << "step " << step << ": the moved window is gone";
    }
    return hung(step, "the window moved by the pointer's travel, dragged three times", limit);
}

void desk::key(const std::string& name) const {
    x_.key(name);
}

void desk::type(const std::string& text) const {
    x_.type(text);
}

// Parks the pointer near the lower right corner, 20 points in from both edges, away from what was
// just clicked or dragged.
void desk::look() const {
    x_.move_to(x_desktop::width - 20, x_desktop::height - 20);
}

std::string desk::picture_path(const std::string& step) const {
    return folder_ + "/desktop_" + mode_ + "_" + step + ".png";
}

void desk::keep(const std::string& step) const {
    grab().save(QString::fromStdString(picture_path(step)), "PNG");
}

testing::AssertionResult desk::hung(const std::string& step, const std::string& what, seconds limit) const {
    // An end reported by ended() is named as the cause, ahead of the time limit, because the waits
    // also stop for it.
    const std::string gone = ended();
    if (!gone.empty())
        return testing::AssertionFailure()
               << "step " << step << ": " << gone << " while waiting for " << what;
    return testing::AssertionFailure()
           << "step " << step << " hung: " << what << " not seen within " << limit.count() << " s";
}

// Polls the screen until the predicate accepts a picture. The predicate may keep state between
// calls, as wait_dialog's does, since it is called once for each picture that could be grabbed.
testing::AssertionResult desk::see(const std::string& step, const std::string& what,
                                   const std::function<bool(const QImage&)>& seen, seconds limit) const {
    QImage last;
    bool held = false;
    test_support::wait_until(
        [&] {
            last = grab();
            held = !last.isNull() && seen(last);
            return held || !ended().empty();
        },
        limit, [] { std::this_thread::sleep_for(300ms); });
    // The picture saved is the very one judged last, not a new grab, so it shows what the
    // predicate saw. A step that succeeds leaves its picture too.
    last.save(QString::fromStdString(picture_path(held ? step : step + "_failed")), "PNG");
    return held ? testing::AssertionSuccess() : hung(step, what, limit);
}

// Like see(), for conditions that need no picture: only a failure grabs and keeps one, taken after
// the wait is over.
testing::AssertionResult desk::wait(const std::string& step, const std::string& what,
                                    const std::function<bool()>& done, seconds limit) const {
    bool held = false;
    test_support::wait_until(
        [&] {
            held = done();
            return held || !ended().empty();
        },
        limit, [] { std::this_thread::sleep_for(200ms); });
    if (held)
        return testing::AssertionSuccess();
    keep(step + "_failed");
    return hung(step, what, limit);
}

// Of several windows with the title the last one listed counts. One that vanishes between the
// search and the query, or is at most a point wide, counts as not there.
std::optional<QRect> desk::window(const std::string& title) const {
    const auto found = x_.windows(title);
    if (found.empty())
        return std::nullopt;
    const std::optional<QRect> place = x_.geometry(found.back());
    if (!place || place->width() <= 1)
        return std::nullopt;
    return place;
}

testing::AssertionResult desk::wait_window(const std::string& step, const std::string& title, seconds limit,
                                           QRect* place) const {
    std::optional<QRect> found;
    const testing::AssertionResult shown = wait(
        step, "a window \"" + title + "\"", [&] { return (found = window(title)).has_value(); }, limit);
    // Written only on success; otherwise the caller's rectangle keeps its old value.
    if (shown && place)
        *place = *found;
    return shown;
}

testing::AssertionResult desk::window_gone(const std::string& step, const std::string& title,
                                           seconds limit) const {
    // Asks for the titles directly and not through window(), which would also call a window gone
    // that is merely a point wide or cannot be measured.
    return wait(
        step, "the window \"" + title + "\" gone", [&] { return x_.windows(title).empty(); }, limit);
}

// Waits for the dialog's window first and for its painted face second, each with the full limit.
testing::AssertionResult desk::wait_dialog(const std::string& step, const std::string& title,
                                           const QRect& over, seconds limit, QRect* place) const {
    QRect found;
    if (testing::AssertionResult shown = wait_window(step, title, limit, &found); !shown)
        return shown;
    // The middle third each way: for a 900 x 600 window at 0,0 the dialog's centre must lie within
    // 300 to 599 across and 200 to 399 down.
    const QRect middle =
        over.adjusted(over.width() / 3, over.height() / 3, -over.width() / 3, -over.height() / 3);
    // A wrong place is recorded as a test failure, but the wait goes on and its result does not
    // tell of it.
    EXPECT_TRUE(middle.contains(found.center()))
        << "step " << step << ": " << title << " opens at " << found.x() << "," << found.y() << " ("
        << found.width() << " x " << found.height() << "), not over the middle of its program's window";
    QImage previous;
    testing::AssertionResult painted = see(
        step, "the dialog \"" + title + "\" painted and settled",
        [&](const QImage& s) {
            // Settled means that two successive pictures agree within the dialog to less than a
            // thousandth of its points. The first picture has nothing to be compared with and
            // therefore never passes.
            const bool settled =
                !previous.isNull() && test_support::changed_share(previous, s, found, 1) < 0.001;
            previous = s;
            return settled && dialog_painted(s, found);
        },
        limit);
    if (painted && place)
        *place = found;
    return painted;
}

} // namespace desktop
