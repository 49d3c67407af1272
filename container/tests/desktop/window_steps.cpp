// The operator's window itself: dragged by its panel it moves by the pointer's travel and no more, clicks
// after a drag leave it where it is, the window manager cannot resize it, and a modal box over it takes
// its clicks (Cancel of the recovery countdown of a recorder that went away).
#include "steps.h"

#include "dialogs_archive/avi_dialogs.h"
#include "dialogs_connection/connection_dialogs.h"

#include <csignal>
#include <thread>

namespace desktop_test::window_steps {

namespace {

// A point of the live panel's own surface: on none of its controls, its wall or its group list.
std::optional<QPoint> panel_background(const operator_window& durvel) {
    const QRect panel(durvel.panel_origin(live_panel), durvel.skin().rect(live_panel).size());
    std::vector<QRect> taken{durvel.wall_area()};
    for (std::uint16_t id = 2001; id <= 2060; ++id)
        for (const QRect& r : {durvel.place(live_panel, id), durvel.button(live_panel, id)})
            if (!r.isEmpty())
                taken.push_back(r.adjusted(-8, -8, 8, 8));
    for (int y = panel.top() + 12; y < panel.bottom() - 12; y += 6)
        for (int x = panel.left() + 12; x < panel.right() - 12; x += 6)
            if (std::none_of(taken.begin(), taken.end(), [&](const QRect& r) { return r.contains(x, y); }))
                return QPoint(x, y);
    return std::nullopt;
}

// The window stays where it is for a while after what the person did (a window that moves shows at once).
testing::AssertionResult stays(operator_window& durvel, const QRect& place, const std::string& step) {
    for (const auto until = std::chrono::steady_clock::now() + 2s;
         std::chrono::steady_clock::now() < until;) {
        const std::optional<QRect> now = durvel.window_now();
        if (now != place) {
            durvel.person().keep(step + "_moved");
            const auto text = [](const QRect& r) {
                return std::to_string(r.width()) + " x " + std::to_string(r.height()) + " at (" +
                       std::to_string(r.x()) + "," + std::to_string(r.y()) + ")";
            };
            return testing::AssertionFailure() << "step " << step << ": the window went from " << text(place)
                                               << " to " << (now ? text(*now) : "nowhere");
        }
        std::this_thread::sleep_for(100ms);
    }
    durvel.person().keep(step);
    return testing::AssertionSuccess();
}

// The window dragged by its panel from one place to another, the left button held on the way.
testing::AssertionResult drag(operator_window& durvel, QPoint from, QPoint by, const QRect& to,
                              const std::string& step) {
    desktop::desk& person = durvel.person();
    person.drag(from, from + by);
    person.look();
    return person.wait(
        step, "the window moved by the pointer's travel", [&] { return durvel.window_now() == to; },
        answer_limit);
}

} // namespace

void drag_and_click(operator_window& durvel) {
    const QRect home = durvel.window();
    ASSERT_EQ(durvel.window_now(), home) << "the window is not where it showed";
    const std::optional<QPoint> grip = panel_background(durvel);
    ASSERT_TRUE(grip) << "the live panel shows no surface of its own";
    const QPoint travel(120, 80);
    ASSERT_TRUE(drag(durvel, *grip, travel, home.translated(travel), "63_dragged"));
    // Clicks after the drag leave it where it is: on a tile of the wall and on the panel's own surface.
    const QRect moved = home.translated(travel);
    durvel.person().click(tile_inside(durvel.wall_area().translated(travel), 2, 3).center());
    durvel.person().look();
    ASSERT_TRUE(stays(durvel, moved, "63_dragged_wall_clicked"));
    durvel.person().click(*grip + travel);
    durvel.person().look();
    ASSERT_TRUE(stays(durvel, moved, "63_dragged_panel_clicked"));
    // Dragged back, for the steps after.
    ASSERT_TRUE(drag(durvel, *grip + travel, -travel, home, "63_dragged_back"));
}

void boxes_over_the_moved_window(operator_window& durvel) {
    desktop::desk& person = durvel.person();
    const QRect home = durvel.window();
    const std::optional<QPoint> grip = panel_background(durvel);
    ASSERT_TRUE(grip) << "the live panel shows no surface of its own";
    // A box centred over the window where it is now: its middle within a few points of the window's.
    const auto centred = [&](const QRect& window, const std::string& step, const std::string& title, UINT id,
                             std::optional<desktop::dialog_layout>& out) -> testing::AssertionResult {
        QRect place;
        if (testing::AssertionResult shown = person.wait_dialog(step, title, window, answer_limit, &place);
            !shown)
            return shown;
        out.emplace(*durvel.templates().find("libpelsar.so", id), place);
        const QPoint off = place.center() - window.center();
        if (off.manhattanLength() > 24)
            return testing::AssertionFailure()
                   << "step " << step << ": " << title << " opens at " << place.x() << "," << place.y()
                   << ", its middle " << off.x() << "," << off.y() << " from the middle of the window at "
                   << window.x() << "," << window.y();
        return testing::AssertionSuccess();
    };
    // Live saving started and stopped over the window where it is: both boxes over it.
    const auto boxes_over = [&](const QRect& window, const std::string& step) {
        const QPoint by = window.topLeft() - home.topLeft();
        person.click(durvel.button(live_panel, save_avi_button).translated(by).center());
        std::optional<desktop::dialog_layout> box;
        EXPECT_TRUE(centred(window, step + "_live_save", "^Live Save$", IDD_SAVE_AVI, box));
        ASSERT_TRUE(box);
        ASSERT_TRUE(close_by(person, step + "_live_save_stopped", "^Live Save$", *box, IDOK)); // Stop
        std::optional<desktop::dialog_layout> result;
        EXPECT_TRUE(centred(window, step + "_saved_files", "^Saved AVI Files$", IDD_AVI_RESULT, result));
        ASSERT_TRUE(result);
        ASSERT_TRUE(close_by(person, step + "_saved_files_closed", "^Saved AVI Files$", *result, IDOK));
    };
    // Dragged by its panel.
    const QPoint travel(300, 260);
    const QRect dragged = home.translated(travel);
    ASSERT_TRUE(drag(durvel, *grip, travel, dragged, "70_dragged"));
    boxes_over(dragged, "71");
    if (testing::Test::HasFatalFailure())
        return;
    // Moved by the window manager (Alt and the left button), elsewhere.
    const QPoint wm_travel(-200, -180);
    const QRect moved = dragged.translated(wm_travel);
    ASSERT_TRUE(person.move_with_alt_to(
        "72_moved", *grip + travel,
        [&]() -> std::optional<QPoint> {
            const std::optional<QRect> now = durvel.window_now();
            return now && now->size() == moved.size() ? std::optional<QPoint>(now->topLeft()) : std::nullopt;
        },
        moved.topLeft(), answer_limit));
    boxes_over(moved, "73");
    if (testing::Test::HasFatalFailure())
        return;
    // Dragged back by its panel, for the steps after: from where it is, by the pointer's travel.
    ASSERT_TRUE(drag(durvel, *grip + travel + wm_travel, -(travel + wm_travel), home, "74_dragged_back"));
}

void resize_refused(operator_window& durvel) {
    // Alt and the right button dragged from inside the window: the window manager's resize, refused.
    const QRect home = durvel.window();
    durvel.person().resize_with_alt(home.bottomRight() - QPoint(20, 20),
                                    home.bottomRight() + QPoint(180, 140));
    durvel.person().look();
    EXPECT_TRUE(stays(durvel, home, "64_resize_refused"));
}

void recovery_cancelled(operator_window& durvel) {
    desktop::desk& person = durvel.person();
    // The second recorder goes away while connected: after the retries the countdown to the next try shows.
    test_support::child_process& south = durvel.machine().recorder(1);
    ASSERT_EQ(::kill(south.pid(), SIGKILL), 0);
    ASSERT_TRUE(south.wait_for_exit(30s).has_value());
    std::optional<desktop::dialog_layout> box;
    ASSERT_TRUE(durvel.dialog("65_recovery", "^Connection Recovery$",
                              durvel.templates().find("libpelsar.so", IDD_RECONNECTION), box, picture_limit));
    // Its Cancel, clicked as a person clicks it, ends it: the recorder is given up.
    person.click(box->control(IDCANCEL).center());
    person.look();
    ASSERT_TRUE(person.window_gone("65_recovery_cancelled", "^Connection Recovery$", answer_limit))
        << "a click on Cancel does not end the box";
    EXPECT_TRUE(stays(durvel, durvel.window(), "65_recovery_cancelled"));
}

} // namespace desktop_test::window_steps
