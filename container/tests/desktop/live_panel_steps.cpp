// The operator's steps in the live panel: the program's start, Local Setup, the group, live pictures,
// the connection state and the event viewer, the wall's divisions and cameras, switching, the alarm,
// sound and camera-movement buttons, full screen, live saving, a recorder's setup, minimizing, the quit
// question answered both ways, and disconnecting.
#include "steps.h"

#include "dialogs_archive/avi_dialogs.h"
#include "dialogs_connection/connection_dialogs.h"
#include "dialogs_input/input_dialogs.h"
#include "dialogs_logs/zuevent_viewer_dlg.h"
#include "qx/zuRSetupQXSystemMainDlg.h"
#include "setup_module/zuRSetupSelectDlg.h"

#include "test_support/picture_measures.h"
#include "ui/commctrl.h"

#include <thread>

namespace desktop_test::live_steps {

using desktop::face_disabled;
using desktop::face_down;
using desktop::face_down_hover;
using desktop::face_hover;
using desktop::face_normal;
using test_support::changed_share;
using test_support::grey_spread;
using test_support::picture_in;

namespace {

const std::string quit_question = "^Confirm$";

// Each tile's first text line (its recorder and camera) on a 2 x 2 wall: the strip at the tile's top left.
QRect label_strip(const QRect& area, int position) {
    return QRect(area.x() + (position % 2) * area.width() / 2 + 2,
                 area.y() + (position / 2) * area.height() / 2 + 2, 90, 14);
}

// The white points of a strip: a text line the wall draws in white.
std::vector<QPoint> white_points(const QImage& s, const QRect& strip) {
    std::vector<QPoint> points;
    for (int y = strip.top(); y <= strip.bottom(); ++y)
        for (int x = strip.left(); x <= strip.right(); ++x)
            if (s.pixel(x, y) == qRgb(255, 255, 255))
                points.push_back(QPoint(x, y));
    return points;
}

// Holds a skinned button down for a moment, seen held, and lets it go: the buttons that act while held
// (camera movement, speaking).
testing::AssertionResult hold(operator_window& durvel, std::uint16_t panel, std::uint16_t id,
                              const std::string& step) {
    desktop::desk& person = durvel.person();
    person.press(durvel.button(panel, id).center());
    const testing::AssertionResult held = person.see(
        step, "the button " + std::to_string(id) + " held down",
        [&](const QImage& s) {
            return durvel.shows_face(s, panel, id, {face_down_hover, face_down});
        },
        answer_limit);
    person.release();
    person.look();
    if (!held)
        return held;
    return person.see(
        step + "_let_go", "the button " + std::to_string(id) + " up again",
        [&](const QImage& s) {
            return durvel.shows_face(s, panel, id, {face_normal, face_hover});
        },
        answer_limit);
}

} // namespace

testing::AssertionResult switch_twice(operator_window& durvel, std::uint16_t panel, std::uint16_t id,
                                      const std::string& step) {
    desktop::desk& person = durvel.person();
    person.look();
    const int before = durvel.face_of(person.grab(), panel, id);
    if (before != face_normal && before != face_down)
        return testing::AssertionFailure() << "step " << step << ": the switch " << id << " is not ready";
    const int other = before == face_normal ? face_down : face_normal;
    for (const auto& [face, name] : {std::pair{other, "_turned"}, std::pair{before, "_back"}}) {
        durvel.click(panel, id);
        person.look();
        if (testing::AssertionResult turned = person.see(
                step + name, "the switch " + std::to_string(id) + " turned over",
                [&](const QImage& s) { return durvel.face_of(s, panel, id) == face; }, answer_limit);
            !turned)
            return turned;
    }
    return testing::AssertionSuccess();
}

testing::AssertionResult choose_in_list(desktop::desk& person, const desktop::dialog_layout& dialog,
                                        int row) {
    const QRect list =
        dialog.nth(0, [](const ui::dialog_item& i) { return desktop::is_class(i, WC_LISTVIEW); });
    if (list.isEmpty())
        return testing::AssertionFailure() << "the dialog has no list";
    const std::vector<QRect> rows = list_rows(person.grab(), list);
    if (rows.empty() || (row >= 0 && row >= static_cast<int>(rows.size())))
        return testing::AssertionFailure() << "the list shows " << rows.size() << " rows, not row " << row;
    person.click((row < 0 ? rows.back() : rows[static_cast<std::size_t>(row)]).center());
    return testing::AssertionSuccess();
}

void start_and_see_the_window(operator_window& durvel) {
    desktop::desk& person = durvel.person();
    ASSERT_TRUE(durvel.start("01_started"));
    person.watch([&] { return durvel.process().ended(); });
    EXPECT_EQ(durvel.window().size(), QSize(800, 600));
    person.look();
    // The live panel with its buttons as the skin draws them: Connect ready, Disconnect not yet.
    ASSERT_TRUE(person.see(
        "01_started", "the live panel ready to connect",
        [&](const QImage& s) {
            return durvel.shows_face(s, live_panel, connect_button, {face_normal, face_hover}) &&
                   durvel.shows_face(s, live_panel, disconnect_button, {face_disabled}) &&
                   durvel.shows_face(s, live_panel, full_button, {face_disabled}) &&
                   durvel.shows_face(s, live_panel, exit_button, {face_normal, face_hover}) &&
                   operator_window::tiles_show(s, durvel.wall_area(), 2, 0);
        },
        start_limit));
    // FW Upgrade is not shown in this edition: nothing for a person to press.
    EXPECT_EQ(durvel.face_of(person.grab(), live_panel, fw_upgrade_button), -1) << "FW Upgrade shows";
}

void local_setup_and_cancel(operator_window& durvel) {
    // DV Setup, ready while nothing is connected, opens Local Setup with its pages and buttons.
    durvel.click(live_panel, dv_setup_button);
    std::optional<desktop::dialog_layout> setup;
    ASSERT_TRUE(durvel.dialog("02_local_setup", "^Local Setup$",
                              durvel.templates().find("libpelsar.so", u"Local Setup"), setup, start_limit));
    ASSERT_TRUE(controls_drawn(durvel.person().grab(), *setup, {IDOK, IDCANCEL}));
    ASSERT_TRUE(close_by(durvel.person(), "02_local_setup_cancelled", "^Local Setup$", *setup, IDCANCEL));
}

void pick_the_group(operator_window& durvel) {
    desktop::desk& person = durvel.person();
    const QRect list = durvel.place(live_panel, group_list);
    // The box's parts as a person sees them: its text on the left, its arrow on the right.
    const QRect text = list.adjusted(4, 4, -24, -4);
    const QRect arrow(list.right() - 20, list.top() + 3, 18, list.height() - 6);
    const QRect below(list.left(), list.bottom() + 1, list.width(), 60);
    const QImage closed = person.grab();
    ASSERT_GT(grey_spread(closed, arrow), 20) << "the group box shows no arrow";
    // A click opens the list over the box (its one row where the box's text was, the arrow covered by the
    // row): the address book's group in it.
    person.click(list.center());
    ASSERT_TRUE(person.see(
        "03_group_list_open", "the group list open over the box with the group in it",
        [&](const QImage& s) { return grey_spread(s, arrow) < 5 && changed_share(closed, s, text) > 0.02; },
        answer_limit));
    // The person clicks the row: the list closes, the box shows the group beside its arrow again.
    person.click(list.center());
    person.look();
    ASSERT_TRUE(person.see(
        "04_group_picked", "the group in the box after the pick",
        [&](const QImage& s) {
            return changed_share(closed, s, text) > 0.02 && changed_share(closed, s, arrow) < 0.01 &&
                   changed_share(closed, s, below) < 0.01;
        },
        answer_limit));
}

void connect_and_watch(operator_window& durvel) {
    durvel.click(live_panel, connect_button);
    durvel.person().look();
    // The connection-state box closes by itself once both recorders answered; then the pictures come.
    ASSERT_TRUE(durvel.live_wall("05_connected_live", durvel.wall_area(), 2, 4, [&](const QImage& s) {
        return durvel.shows_face(s, live_panel, connect_button, {face_disabled}) &&
               durvel.shows_face(s, live_panel, disconnect_button, {face_normal, face_hover});
    }));
}

testing::AssertionResult warning_answered(operator_window& durvel, const std::string& step) {
    desktop::desk& person = durvel.person();
    const std::string warning = "^Warning$";
    if (testing::AssertionResult shown = person.wait_dialog(step, warning, durvel.window(), answer_limit);
        !shown)
        return shown;
    person.key("Return");
    return person.window_gone(step + "_answered", warning, answer_limit);
}

void connect_asked_for_the_password(operator_window& durvel) {
    desktop::desk& person = durvel.person();
    durvel.click(live_panel, connect_button);
    ASSERT_TRUE(warning_answered(durvel, "05_password_unreadable"));
    std::optional<desktop::dialog_layout> input;
    ASSERT_TRUE(durvel.dialog("05_password_question", "^Input Password$",
                              durvel.templates().find("libpelsar.so", IDD_INPUT_DVR_PASSWORD), input));
    const QRect password =
        input->nth(0, [](const ui::dialog_item& i) { return desktop::is_edit_with(i, ES_PASSWORD); });
    ASSERT_FALSE(password.isEmpty());
    person.click(password.center());
    person.type("1234");
    ASSERT_TRUE(close_by(person, "05_password_typed", "^Input Password$", *input, IDOK));
    person.look();
    ASSERT_TRUE(durvel.live_wall("05_connected_live", durvel.wall_area(), 2, 4));
}

void start_and_connect(operator_window& durvel) {
    take_steps({
        {"start", [&] { start_and_see_the_window(durvel); }},
        {"group", [&] { pick_the_group(durvel); }},
        {"connect", [&] { connect_and_watch(durvel); }},
    });
}

void connection_state(operator_window& durvel) {
    // Network shows the state of each recorder of the group; its close button ends it.
    durvel.click(live_panel, network_button);
    std::optional<desktop::dialog_layout> state;
    ASSERT_TRUE(durvel.dialog("06_connection_state", "^Connection State$",
                              durvel.templates().find("libpelsar.so", IDD_CONNECTION_STATUS), state));
    // Its one button (Cancel, or OK in one edition) ends it.
    const std::vector<QRect> buttons = drawn_push_buttons(durvel.person().grab(), *state);
    ASSERT_EQ(buttons.size(), 1u) << "the connection state shows " << buttons.size() << " buttons";
    durvel.person().click(buttons.front().center());
    ASSERT_TRUE(
        durvel.person().window_gone("06_connection_state_closed", "^Connection State$", answer_limit));
    ASSERT_TRUE(durvel.live_wall("06_connection_state_closed", durvel.wall_area(), 2, 4));
}

void event_viewer(operator_window& durvel, std::uint16_t panel, const std::string& step) {
    // The event viewer opens beside the wall (it stays open while the operator works on); OK closes it.
    durvel.click(panel, panel == live_panel ? event_viewer_button : s_event);
    std::optional<desktop::dialog_layout> viewer;
    ASSERT_TRUE(durvel.dialog(step, "^Event Viewer$",
                              durvel.templates().find("libpelsar.so", IDD_EVENT_VIEWER), viewer));
    ASSERT_TRUE(controls_drawn(durvel.person().grab(), *viewer, {IDOK}));
    ASSERT_TRUE(close_by(durvel.person(), step + "_closed", "^Event Viewer$", *viewer, IDOK));
}

void divisions_and_cameras(operator_window& durvel) {
    desktop::desk& person = durvel.person();
    struct division {
        std::uint16_t button;
        int columns;
        const char* step;
    };
    // Both recorders' cameras fill positions 0 to 7: a ninth tile and more stay empty.
    const division divisions[] = {{div1_button, 1, "08_div1"},   {div9_button, 3, "08_div9"},
                                  {div16_button, 4, "08_div16"}, {div36_button, 6, "08_div36"},
                                  {div64_button, 8, "08_div64"}, {div4_button, 2, "08_div4"}};
    for (const division& d : divisions) {
        SCOPED_TRACE(d.step);
        durvel.click(live_panel, d.button);
        person.look();
        ASSERT_TRUE(durvel.live_wall(d.step, durvel.wall_area(), d.columns,
                                     std::min(d.columns * d.columns, recorder_count * cameras_per_recorder)));
    }
    // Each camera button alone on the wall, held down: the eight cameras with their pictures, the
    // buttons beyond them with an empty tile.
    durvel.click(live_panel, div1_button);
    for (int camera = 0; camera < 16; ++camera) {
        const auto id = static_cast<std::uint16_t>(cam1_button + camera);
        const std::string step = "09_camera" + std::to_string(camera + 1);
        SCOPED_TRACE(step);
        durvel.click(live_panel, id);
        person.look();
        const bool recorded = camera < recorder_count * cameras_per_recorder;
        ASSERT_TRUE(person.see(
            step, recorded ? "the camera's picture alone on the wall" : "an empty tile alone on the wall",
            [&](const QImage& s) {
                const QRect tile = tile_inside(durvel.wall_area(), 1, 0);
                return durvel.shows_face(s, live_panel, id, {face_down, face_down_hover}) &&
                       durvel.shows_face(s, live_panel, camera == 0 ? cam1_button + 1 : cam1_button,
                                         {face_normal, face_hover}) &&
                       columns_shown(s, durvel.wall_area()) == 1 &&
                       (recorded ? picture_in(s, tile) : grey_spread(s, tile) <= 4);
            },
            picture_limit));
    }
    durvel.click(live_panel, div4_button);
    person.look();
    ASSERT_TRUE(durvel.live_wall("09_div4_again", durvel.wall_area(), 2, 4));
}

void switching(operator_window& durvel) {
    desktop::desk& person = durvel.person();
    const QRect area = durvel.wall_area();
    const QRect strip = label_strip(area, 0);
    // The first tile's text line as a set of white points; two lines differ in a digit or more.
    const auto label_of = [&](const QImage& s) {
        std::vector<bool> white;
        for (int y = strip.top(); y <= strip.bottom(); ++y)
            for (int x = strip.left(); x <= strip.right(); ++x)
                white.push_back(s.pixel(x, y) == qRgb(255, 255, 255));
        return white;
    };
    const auto differ = [](const std::vector<bool>& a, const std::vector<bool>& b) {
        int n = 0;
        for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
            n += a[i] != b[i];
        return n;
    };
    const std::vector<bool> first = label_of(person.grab());
    ASSERT_GE(std::count(first.begin(), first.end(), true), 15) << "the first tile shows no text line";
    // A line of a camera the wall shows on the first tile once it settled (the same in two grabs), other
    // than `before`.
    std::vector<bool> shown = first;
    const auto next_camera = [&](const std::string& step, const std::string& what,
                                 const std::function<bool(const QImage&)>& also) {
        const std::vector<bool> before = shown;
        std::vector<bool> previous;
        return person.see(
            step, what,
            [&](const QImage& s) {
                const std::vector<bool> now = label_of(s);
                const bool settled = !previous.empty() && differ(previous, now) == 0;
                previous = now;
                if (!settled || differ(before, now) < 8 || std::count(now.begin(), now.end(), true) < 15 ||
                    !picture_in(s, tile_inside(area, 2, 0)) || !also(s))
                    return false;
                shown = now;
                return true;
            },
            picture_limit);
    };
    // Manual switch: the tiles move on to the next cameras.
    durvel.click(live_panel, manual_switch_button);
    person.look();
    // From the first cameras the next four fill the tiles.
    const auto four = [&](const QImage& s) { return operator_window::tiles_show(s, area, 2, 4); };
    ASSERT_TRUE(next_camera("10_manual_switch", "the next cameras on the tiles", four));
    // Auto switching: held down while the wall goes on through the cameras by itself; a second press stops
    // it.
    durvel.click(live_panel, auto_switch_button);
    person.look();
    ASSERT_TRUE(next_camera(
        "10_auto_switching", "the wall switching by itself with the button held",
        [&](const QImage& s) { return durvel.shows_face(s, live_panel, auto_switch_button, {face_down}); }));
    durvel.click(live_panel, auto_switch_button);
    person.look();
    ASSERT_TRUE(person.see(
        "10_auto_switching_off", "the button up again",
        [&](const QImage& s) { return durvel.shows_face(s, live_panel, auto_switch_button, {face_normal}); },
        answer_limit));
    // The sequence stopped: the first tile's line settled.
    std::vector<bool> previous;
    ASSERT_TRUE(person.see(
        "10_auto_switching_stopped", "the first tile's line settled",
        [&](const QImage& s) {
            const std::vector<bool> now = label_of(s);
            const bool settled = !previous.empty() && differ(previous, now) == 0;
            previous = now;
            return settled && std::count(now.begin(), now.end(), true) >= 15;
        },
        picture_limit));
    // Back to the first cameras as a person does (manual switching moves the wall by one of its 64
    // places): another division, then 4 Div starts the wall at its first place again.
    durvel.click(live_panel, div1_button);
    person.look();
    ASSERT_TRUE(person.see(
        "10_one_tile", "one tile on the wall", [&](const QImage& s) { return columns_shown(s, area) == 1; },
        answer_limit));
    durvel.click(live_panel, div4_button);
    person.look();
    ASSERT_TRUE(person.see(
        "10_first_cameras_line", "the first camera's line on the first tile",
        [&](const QImage& s) { return differ(label_of(s), first) <= 2; }, picture_limit));
    ASSERT_TRUE(durvel.live_wall("10_first_cameras", area, 2, 4));
}

void alarm_volume_and_audio(operator_window& durvel) {
    desktop::desk& person = durvel.person();
    // Alarm Control switches the selected camera's alarm output; the wall goes on.
    durvel.click(live_panel, alarm_button);
    person.look();
    ASSERT_TRUE(durvel.live_wall("11_alarm_control", durvel.wall_area(), 2, 4));
    // Volume is a switch: each press turns it over.
    ASSERT_TRUE(switch_twice(durvel, live_panel, volume_button, "11_volume"));
    // Send audio speaks while held.
    ASSERT_TRUE(hold(durvel, live_panel, send_audio_button, "11_send_audio"));
}

void camera_movement(operator_window& durvel) {
    // Each movement button moves the selected camera while held, and stops it when let go.
    const std::pair<std::uint16_t, const char*> moves[] = {
        {ptz_left_up, "lu"},  {ptz_up, "up"},        {ptz_right_up, "ru"}, {ptz_left, "left"},
        {ptz_right, "right"}, {ptz_left_down, "ld"}, {ptz_down, "down"},   {ptz_right_down, "rd"},
        {ptz_plus, "plus"},   {ptz_minus, "minus"}};
    for (const auto& [id, name] : moves)
        ASSERT_TRUE(hold(durvel, live_panel, id, std::string("12_move_") + name));
    // Focus and Zoom choose what + and - act on: one of them held down.
    desktop::desk& person = durvel.person();
    for (const auto& [chosen, other, step] : {std::tuple{zoom_button, focus_button, "12_zoom"},
                                              std::tuple{focus_button, zoom_button, "12_focus"}}) {
        durvel.click(live_panel, chosen);
        person.look();
        ASSERT_TRUE(person.see(
            step, "one of Focus and Zoom held down",
            [&](const QImage& s) {
                return durvel.shows_face(s, live_panel, chosen, {face_down}) &&
                       durvel.shows_face(s, live_panel, other, {face_normal});
            },
            answer_limit));
    }
    ASSERT_TRUE(durvel.live_wall("12_moved", durvel.wall_area(), 2, 4));
}

void full_screen_and_back(operator_window& durvel) {
    desktop::desk& person = durvel.person();
    const QRect screen(0, 0, desktop::x_desktop::width, desktop::x_desktop::height);
    const QImage labelled = person.grab();
    std::vector<std::vector<QPoint>> labels(4);
    for (int p = 0; p < 4; ++p) {
        labels[static_cast<std::size_t>(p)] = white_points(labelled, label_strip(durvel.wall_area(), p));
        ASSERT_GE(labels[static_cast<std::size_t>(p)].size(), 15u) << "tile " << p << " shows no text line";
    }
    // The same lines back on the tiles (the wall numbers its tiles until the streams write their lines
    // again): most of their white points white again.
    const auto labels_back = [&](const QImage& s, int tiles) {
        for (int p = 0; p < tiles; ++p) {
            const auto& points = labels[static_cast<std::size_t>(p)];
            const auto white = std::count_if(points.begin(), points.end(),
                                             [&](QPoint q) { return s.pixel(q) == qRgb(255, 255, 255); });
            if (white * 10 < static_cast<long>(points.size()) * 8)
                return false;
        }
        return true;
    };
    struct way {
        const char* name;
        const char* key;
        bool click_wall_first;
        bool double_click;
    };
    // Enter, Escape and Space each leave full screen; a double click on a tile shows that tile alone and
    // stays in full screen.
    const way ways[] = {
        {"escape", "Escape", true, false},
        {"return", "Return", false, false},
        {"space", "space", true, false},
        {"double_click", "Escape", false, true},
    };
    for (const way& w : ways) {
        SCOPED_TRACE(w.name);
        const std::string step = std::string("14_full_screen_") + w.name;
        durvel.click(live_panel, full_button);
        person.look();
        ASSERT_TRUE(person.wait(
            step, "the window covering the screen", [&] { return durvel.window_now() == screen; },
            answer_limit));
        ASSERT_TRUE(durvel.live_wall(step, screen, 2, 4)) << "the four tiles do not share the screen";
        if (w.double_click) {
            person.click(tile_inside(screen, 2, 0).center(), 2);
            person.look();
            ASSERT_TRUE(person.see(
                step + "_one_tile", "the tile alone after a double click",
                [&](const QImage& s) {
                    return columns_shown(s, screen) == 1 && picture_in(s, screen.adjusted(40, 40, -40, -40));
                },
                picture_limit));
            EXPECT_EQ(durvel.window_now(), screen) << "and stays in full screen";
        } else if (w.click_wall_first) {
            person.click(tile_inside(screen, 2, 3).center()); // the wall takes the focus
            person.look();
        }
        person.key(w.key);
        ASSERT_TRUE(person.wait(
            step + "_back", std::string("the window back at its size after ") + w.key,
            [&] { return durvel.window_now() == durvel.window(); }, answer_limit));
        // The wall back in its place in the live panel, its buttons beside it.
        const int columns = w.double_click ? 1 : 2;
        ASSERT_TRUE(person.see(
            step + "_back", "the wall back in its place",
            [&](const QImage& s) {
                return columns_shown(s, durvel.wall_area()) == columns &&
                       picture_in(s, tile_inside(durvel.wall_area(), columns, 0)) &&
                       durvel.shows_face(s, live_panel, full_button, {face_normal, face_hover}) &&
                       durvel.shows_face(s, live_panel, disconnect_button, {face_normal, face_hover}) &&
                       durvel.shows_face(s, live_panel, exit_button, {face_normal, face_hover});
            },
            picture_limit));
        // The tiles' text lines as before full screen (the recorder's name, not only the tile's number).
        EXPECT_TRUE(person.see(
            step + "_back_labels", "the tiles' first text lines back",
            [&](const QImage& s) { return labels_back(s, columns * columns); }, answer_limit));
        if (w.double_click) {
            durvel.click(live_panel, div4_button);
            person.look();
            ASSERT_TRUE(durvel.live_wall(step + "_four_again", durvel.wall_area(), 2, 4));
        }
    }
}

void save_live_video(operator_window& durvel, saved_files& saved) {
    desktop::desk& person = durvel.person();
    const fs::path folder = durvel.machine().save_folder();
    const auto saved_count = [&] {
        std::error_code e;
        int n = 0;
        for (const auto& f : fs::directory_iterator(folder, e))
            n += f.path().filename().string().starts_with("LV_");
        return n;
    };
    ASSERT_EQ(saved_count(), 0);
    durvel.click(live_panel, save_avi_button);
    std::optional<desktop::dialog_layout> box;
    ASSERT_TRUE(durvel.dialog("54_saving", "^Live Save$",
                              durvel.templates().find("libpelsar.so", IDD_SAVE_AVI), box));
    ASSERT_TRUE(controls_drawn(person.grab(), *box, {IDOK}));
    // Ten seconds of video: time for the player to play five seconds of it, go back and reach its end.
    std::this_thread::sleep_for(10s);
    ASSERT_TRUE(close_by(durvel.person(), "54_saving_stopped", "^Live Save$", *box, IDOK)); // Stop
    std::optional<desktop::dialog_layout> result;
    ASSERT_TRUE(durvel.dialog("55_saved_files", "^Saved AVI Files$",
                              durvel.templates().find("libpelsar.so", IDD_AVI_RESULT), result));
    EXPECT_EQ(saved_count(), 4) << "one file per camera of the four tiles";
    std::error_code e;
    for (const auto& f : fs::directory_iterator(folder, e))
        if (f.path().filename().string().starts_with("LV_D00_C00_")) // the first recorder's first camera
            saved.live = f.path();
    ASSERT_TRUE(close_by(durvel.person(), "55_saved_files_closed", "^Saved AVI Files$", *result, IDOK));
}

void remote_setup(operator_window& durvel, std::uint16_t panel, const std::string& step) {
    desktop::desk& person = durvel.person();
    durvel.click(panel, panel == live_panel ? dvr_setup_button : s_dvr_setup);
    const std::string choice = std::string("^Select a DVR of ") + group_name + "$";
    std::optional<desktop::dialog_layout> chooser;
    ASSERT_TRUE(durvel.dialog(step + "_which_recorder", choice,
                              durvel.templates().find("libpelsar.so", IDD_SELECT_DVR), chooser));
    ASSERT_TRUE(controls_drawn(person.grab(), *chooser, {IDOK}));
    if (panel != live_panel) {
        // From the search panel the person changes their mind: Escape leaves the choice.
        person.key("Escape");
        ASSERT_TRUE(person.window_gone(step + "_left", choice, answer_limit))
            << "Escape does not leave the choice";
        return;
    }
    // A click on the list's last row (South), then Select.
    ASSERT_TRUE(choose_in_list(person, *chooser, -1));
    person.click(chooser->control(IDOK).center());
    std::optional<desktop::dialog_layout> authority;
    ASSERT_TRUE(durvel.dialog(step + "_password", "^Check Authority$",
                              durvel.templates().find("libpelsar.so", IDD_CHECK_AUTHORITY), authority));
    const QRect password =
        authority->nth(0, [](const ui::dialog_item& i) { return desktop::is_edit_with(i, ES_PASSWORD); });
    ASSERT_FALSE(password.isEmpty()) << "Check Authority has no password field";
    person.click(password.center());
    person.type("1234");
    person.click(authority->control(IDOK).center());
    ASSERT_TRUE(person.window_gone(step + "_password_taken", "^Check Authority$", answer_limit))
        << "the password question stays after OK";
    std::optional<desktop::dialog_layout> select;
    ASSERT_TRUE(durvel.dialog(step + "_setup_select", "^Setup Select$",
                              durvel.templates().find("libmorvex.so", IDD_SETUP_SELECT), select,
                              start_limit));
    ASSERT_TRUE(controls_drawn(person.grab(), *select, {IDC_SELECT_SYSTEM, IDC_SELECT_RECORD}));
    person.click(select->control(IDC_SELECT_SYSTEM).center());
    std::optional<desktop::dialog_layout> setup;
    ASSERT_TRUE(durvel.dialog(step + "_system_setup", "^System Setup$",
                              durvel.templates().find("libmorvex.so", IDD_QX_SYSTEM_MAIN), setup,
                              start_limit));
    ASSERT_TRUE(
        controls_drawn(person.grab(), *setup, {zuRSetupQXSystemMainDlg::IDC_SOUND_SECTION, IDOK, IDCANCEL}));
    // Another page: the sound section of the main menu.
    const QImage first = person.grab();
    const QRect page = setup->control(zuRSetupQXSystemMainDlg::IDC_PAGE_AREA);
    person.click(setup->control(zuRSetupQXSystemMainDlg::IDC_SOUND_SECTION).center());
    person.look();
    ASSERT_TRUE(person.see(
        step + "_setup_page", "another page of the system setup",
        [&](const QImage& s) { return changed_share(first, s, page) > 0.05; }, answer_limit));
    ASSERT_TRUE(close_by(durvel.person(), step + "_setup_cancelled", "^System Setup$", *setup, IDCANCEL));
    ASSERT_TRUE(person.window_gone(step + "_setup_cancelled", "^Setup Select$", answer_limit));
    person.look();
    ASSERT_TRUE(durvel.live_wall(step + "_setup_closed", durvel.wall_area(), 2, 4));
}

void minimize_and_restore(operator_window& durvel, std::uint16_t panel, const std::string& step) {
    desktop::desk& person = durvel.person();
    durvel.click(panel, panel == live_panel ? minimize_button : s_minimize);
    person.look();
    ASSERT_TRUE(person.wait(
        step, "the window minimized", [&] { return !durvel.window_now().has_value(); }, answer_limit));
    person.keep(step);
    // The window manager brings it back with the key that goes to the next window.
    person.key("alt+Tab");
    ASSERT_TRUE(person.wait(
        step + "_restored", "the window back in its place",
        [&] { return durvel.window_now() == durvel.window(); }, answer_limit));
    person.look();
    const QRect area = panel == live_panel ? durvel.wall_area() : durvel.wall_area(search_panel);
    ASSERT_TRUE(person.see(
        step + "_restored", "the panel drawn again",
        [&](const QImage& s) {
            return durvel.shows_face(s, panel, panel == live_panel ? exit_button : s_exit,
                                     {face_normal, face_hover}) &&
                   (panel != live_panel || operator_window::tiles_show(s, area, 2, 4));
        },
        picture_limit));
}

void close_answered_no(operator_window& durvel, std::uint16_t panel, std::uint16_t id,
                       const std::string& step) {
    desktop::desk& person = durvel.person();
    durvel.click(panel, id);
    ASSERT_TRUE(person.wait_dialog(step, quit_question, durvel.window(), answer_limit)) << "no quit question";
    // Yes has the focus: Tab goes to No, and Return answers with it.
    person.key("Tab");
    person.key("Return");
    ASSERT_TRUE(person.window_gone(step + "_answered", quit_question, answer_limit))
        << "Tab and Return do not answer the quit question";
    person.look();
    ASSERT_TRUE(person.see(
        step + "_answered", "the window still there",
        [&](const QImage& s) {
            return durvel.shows_face(s, panel, id, {face_normal, face_hover});
        },
        answer_limit));
    ASSERT_EQ(durvel.process().ended(), "") << "No ends the program";
}

void disconnect(operator_window& durvel) {
    durvel.click(live_panel, disconnect_button);
    durvel.person().look();
    // The tiles empty, Connect ready again and the tools that need a recorder disabled.
    ASSERT_TRUE(durvel.person().see(
        "60_disconnected", "the group disconnected",
        [&](const QImage& s) {
            if (!operator_window::tiles_show(s, durvel.wall_area(), 2, 0) ||
                !durvel.shows_face(s, live_panel, connect_button, {face_normal, face_hover}))
                return false;
            for (const std::uint16_t id : {disconnect_button, dvr_setup_button, cam1_button, div4_button,
                                           full_button, save_avi_button, search_button})
                if (!durvel.shows_face(s, live_panel, id, {face_disabled}))
                    return false;
            return true;
        },
        answer_limit));
}

void quit_by_return(operator_window& durvel) {
    desktop::desk& person = durvel.person();
    durvel.click(live_panel, exit_button);
    ASSERT_TRUE(person.wait_dialog("61_quit_question", quit_question, durvel.window(), answer_limit))
        << "no quit question";
    // The program is meant to end now.
    person.watch({});
    // Yes has the focus: Return answers it.
    person.key("Return");
    ASSERT_TRUE(person.window_gone("61_quit_question_answered", quit_question, answer_limit))
        << "Return does not answer the quit question";
    const std::optional<int> status = durvel.process().wait_for_exit(start_limit);
    ASSERT_TRUE(status.has_value()) << "Return does not end the program";
    EXPECT_EQ(*status, 0) << durvel.process().err_tail();
    EXPECT_FALSE(person.window("^Durvel$"));
    person.keep("62_ended");
}

} // namespace desktop_test::live_steps
