// The operator's steps in the search panel: the recorder to search chosen, today's recordings on the
// time line, play forward and back at other speeds, the cameras, divisions and the time line's rows, a
// minute backed up, a picture saved and printed, the event viewer and the recorder's log, the backup
// player started, a recorder's setup left, minimizing, the quit question answered No, disconnecting and
// connecting again, and back to live.
#include "player_window.h"
#include "steps.h"

#include "dialogs_archive/archive_dialogs.h"
#include "dialogs_connection/connection_dialogs.h"
#include "dialogs_logs/zulog_search_dlg.h"
#include "ui/commctrl.h"
#include "xtime/zuXTime.h"

#include "desktop_support/screen_text.h"
#include "test_support/picture_measures.h"

#include <cstdio>

namespace desktop_test::search_steps {

using desktop::face_disabled;
using desktop::face_down;
using desktop::face_down_hover;
using desktop::face_hover;
using desktop::face_normal;
using test_support::changed_share;
using test_support::colourful_share;
using test_support::dark_share;
using test_support::grey_spread;
using test_support::picture_in;

namespace {

// The wall of the search panel, four by four while it plays.
QRect search_wall(const operator_window& durvel) {
    return durvel.wall_area(search_panel);
}

// A file the person names in a save dialog: the path typed into its name field and one Return.
testing::AssertionResult save_as(operator_window& durvel, const std::string& step, const std::string& title,
                                 const fs::path& typed, const fs::path& written) {
    desktop::desk& person = durvel.person();
    if (testing::AssertionResult shown = person.wait_dialog(step, title, durvel.window(), answer_limit);
        !shown)
        return shown;
    person.type(typed.string());
    person.key("Return");
    if (testing::AssertionResult gone = person.window_gone(step + "_saved", title, answer_limit); !gone)
        return gone << " (one Return does not take the name)";
    std::error_code e;
    if (testing::AssertionResult there = person.wait(
            step + "_saved", written.string() + " written",
            [&] { return fs::file_size(written, e) > 0 && !e; }, answer_limit);
        !there)
        return there;
    return testing::AssertionSuccess();
}

// The recorded time of the picture on the first tile of the search wall, in seconds of the day: the
// tile's second text line, "yyyy:mm:dd-hh:mm:ss" in white at its bottom left, whatever the division.
std::optional<int> first_tile_clock(const operator_window& durvel, const QImage& s) {
    // The wall's font: the system's sans serif in a 14-pixel cell, 11 pixels high, normal weight.
    static const desktop::screen_text reader(desktop::layer_face(11, QFont::Normal), qRgb(255, 255, 255),
                                             QStringLiteral("0123456789:-"));
    const QRect wall = search_wall(durvel);
    const int columns = columns_shown(s, wall);
    const int w = wall.width() / columns, h = wall.height() / columns;
    const QRect strip(wall.left() + 1, wall.top() + h - 20, std::min(170, w - 2), 18);
    const std::optional<QString> text = reader.read(s, strip);
    const qsizetype dash = text ? text->indexOf(u'-') : -1;
    if (dash < 0)
        return std::nullopt;
    return desktop::seconds_of_day(text->mid(dash + 1));
}

// Waits until the first tile's clock has gone at least `seconds` on (backward when negative) from its
// first reading.
testing::AssertionResult tile_clock_moves(operator_window& durvel, const std::string& step, int seconds) {
    std::optional<int> first, last;
    testing::AssertionResult moved = durvel.person().see(
        step, std::string("the first tile's clock going ") + (seconds > 0 ? "forward" : "backward"),
        [&](const QImage& s) {
            const std::optional<int> now = first_tile_clock(durvel, s);
            if (!now)
                return false;
            last = now;
            if (!first)
                first = now;
            const int d = clock_move(*first, *now);
            return seconds > 0 ? d >= seconds : d <= seconds;
        },
        picture_limit);
    if (!moved)
        moved << " (read " << (first ? std::to_string(*first) : "nothing") << " then "
              << (last ? std::to_string(*last) : "nothing") << ")";
    return moved;
}

} // namespace

time_line time_line_of(const operator_window& durvel) {
    const skin_layout_record colour = durvel.skin().record(block_colour);
    const skin_layout_record r = durvel.skin().record(clock_window);
    const skin_layout_record grid = durvel.skin().record(clock_grid);
    time_line t;
    t.clock = QRect(QPoint(r.x, r.y), QPoint(r.width - 1, r.height - 1))
                  .translated(durvel.panel_origin(search_panel));
    t.row0 = t.clock.top() + grid.y + grid.height / 2;
    t.block = qRgb(colour.x, colour.y, colour.width);
    return t;
}

int first_block(const QImage& s, const time_line& t) {
    for (int x = t.clock.left(); x <= t.clock.right(); ++x)
        if (s.pixel(x, t.row0) == t.block)
            return x;
    return -1;
}

int last_block(const QImage& s, const time_line& t) {
    for (int x = t.clock.right(); x >= t.clock.left(); --x)
        if (s.pixel(x, t.row0) == t.block)
            return x;
    return -1;
}

int inside_blocks(const QImage& s, const time_line& t) {
    const int first = first_block(s, t);
    return first < 0 ? -1 : (first + last_block(s, t)) / 2;
}

testing::AssertionResult choose_recorder(operator_window& durvel, const std::string& step, int row) {
    desktop::desk& person = durvel.person();
    const std::string choice = std::string("^Select a DVR of ") + group_name + "$";
    std::optional<desktop::dialog_layout> chooser;
    if (testing::AssertionResult shown =
            durvel.dialog(step, choice, durvel.templates().find("libpelsar.so", IDD_SELECT_DVR), chooser);
        !shown)
        return shown;
    if (testing::AssertionResult drawn = controls_drawn(person.grab(), *chooser, {IDOK}); !drawn)
        return drawn;
    if (testing::AssertionResult chosen = live_steps::choose_in_list(person, *chooser, row); !chosen)
        return chosen;
    person.click(chooser->control(IDOK).center());
    return person.window_gone(step + "_chosen", choice, answer_limit);
}

void choose_the_recorder(operator_window& durvel) {
    desktop::desk& person = durvel.person();
    durvel.click(live_panel, search_button);
    // Two recorders: the person chooses which one to search, the list's first row, then Select.
    ASSERT_TRUE(choose_recorder(durvel, "30_search_which_recorder", 0)); // North
    person.look();
    // Today on the time-line clock: the first camera's recorded hours as blocks of the skin's colour.
    const time_line t = time_line_of(durvel);
    ASSERT_TRUE(person.see(
        "31_search_today", "a recorded block on today's time line, Stop held down",
        [&](const QImage& s) {
            return first_block(s, t) >= 0 &&
                   durvel.shows_face(s, search_panel, s_stop, {face_down, face_down_hover}) &&
                   durvel.shows_face(s, search_panel, s_play, {face_normal, face_hover});
        },
        picture_limit));
}

void play_and_speeds(operator_window& durvel) {
    desktop::desk& person = durvel.person();
    const time_line t = time_line_of(durvel);
    const int block_x = inside_blocks(person.grab(), t);
    ASSERT_GE(block_x, 0);
    // A click on the block seeks there; Play draws the recording on the tiles.
    person.click(QPoint(block_x, t.row0));
    durvel.click(search_panel, s_play);
    person.look();
    ASSERT_TRUE(person.see(
        "33_playing", "a recorded picture on the first tile, Play held down",
        [&](const QImage& s) {
            return picture_in(s, tile_inside(search_wall(durvel), 4, 0)) &&
                   durvel.shows_face(s, search_panel, s_play, {face_down});
        },
        picture_limit));
    ASSERT_TRUE(tile_clock_moves(durvel, "33_playing_forward", 2));
    // Faster, then slower again: the speed figure changes and comes back.
    const QRect figure = durvel.place(search_panel, speed_figure);
    const QImage before = person.grab();
    durvel.click(search_panel, s_faster);
    person.look();
    // A figure's digit is a few points of its field.
    ASSERT_TRUE(person.see(
        "33_speed_up", "the speed figure changed",
        [&](const QImage& s) { return changed_share(before, s, figure, 1) > 0.005; }, answer_limit));
    durvel.click(search_panel, s_slower);
    person.look();
    ASSERT_TRUE(person.see(
        "33_speed_down", "the speed figure back at x 1",
        [&](const QImage& s) { return changed_share(before, s, figure, 1) < 0.005; }, answer_limit));
    // Backward play: pictures on the tiles with Back held down.
    durvel.click(search_panel, s_back);
    person.look();
    ASSERT_TRUE(person.see(
        "33_backward", "a recorded picture while playing backward, Back held down",
        [&](const QImage& s) {
            return picture_in(s, tile_inside(search_wall(durvel), 4, 0)) &&
                   durvel.shows_face(s, search_panel, s_back, {face_down}) &&
                   durvel.shows_face(s, search_panel, s_play, {face_normal});
        },
        picture_limit));
    ASSERT_TRUE(tile_clock_moves(durvel, "33_playing_backward", -2));
    durvel.click(search_panel, s_stop);
    person.look();
    ASSERT_TRUE(person.see(
        "34_stopped", "Stop held down, Play ready",
        [&](const QImage& s) {
            return durvel.shows_face(s, search_panel, s_stop, {face_down, face_down_hover}) &&
                   durvel.shows_face(s, search_panel, s_play, {face_normal, face_hover}) &&
                   changed_share(before, s, figure, 1) < 0.005;
        },
        answer_limit));
}

void cameras_divisions_and_time_line(operator_window& durvel) {
    desktop::desk& person = durvel.person();
    const time_line t = time_line_of(durvel);
    // The time line's rows: down shows the cameras below the first four (nothing recorded), up the
    // first camera's blocks again; Refresh reads the day again.
    durvel.click(search_panel, s_tl_down);
    person.look();
    ASSERT_TRUE(person.see(
        "35_time_line_down", "the rows of the cameras below, without blocks",
        [&](const QImage& s) { return first_block(s, t) < 0; }, answer_limit));
    durvel.click(search_panel, s_tl_up);
    person.look();
    ASSERT_TRUE(person.see(
        "35_time_line_up", "the first camera's row with its blocks again",
        [&](const QImage& s) { return first_block(s, t) >= 0; }, answer_limit));
    durvel.click(search_panel, s_refresh);
    person.look();
    ASSERT_TRUE(person.see(
        "35_refreshed", "the day's blocks read again",
        [&](const QImage& s) { return first_block(s, t) >= 0; }, picture_limit));
    // Volume is a switch.
    ASSERT_TRUE(live_steps::switch_twice(durvel, search_panel, s_volume, "35_volume"));
    // Played again, each division shows its grid and the first tile's picture; each camera button, held
    // down, chooses its camera.
    const int block_x = inside_blocks(person.grab(), t);
    ASSERT_GE(block_x, 0);
    person.click(QPoint(block_x, t.row0));
    durvel.click(search_panel, s_play);
    const std::pair<std::uint16_t, int> divisions[] = {{s_div1, 1}, {s_div4, 2}, {s_div9, 3}, {s_div16, 4}};
    for (const auto& [id, columns] : divisions) {
        const std::string step = "36_search_div" + std::to_string(columns * columns);
        durvel.click(search_panel, id);
        person.look();
        ASSERT_TRUE(person.see(
            step, std::to_string(columns) + " columns with the first tile's picture",
            [&](const QImage& s) {
                return columns_shown(s, search_wall(durvel)) == columns &&
                       picture_in(s, tile_inside(search_wall(durvel), columns, 0));
            },
            picture_limit));
    }
    for (int camera = 0; camera < 16; ++camera) {
        const auto id = static_cast<std::uint16_t>(s_cam1 + camera);
        const std::string step = "36_search_camera" + std::to_string(camera + 1);
        durvel.click(search_panel, id);
        person.look();
        ASSERT_TRUE(person.see(
            step, "the camera's button held down, the others up",
            [&](const QImage& s) {
                return durvel.shows_face(s, search_panel, id, {face_down, face_down_hover}) &&
                       durvel.shows_face(s, search_panel, camera == 0 ? s_cam1 + 1 : s_cam1,
                                         {face_normal, face_hover});
            },
            answer_limit));
    }
    durvel.click(search_panel, s_stop);
    person.look();
    ASSERT_TRUE(person.see(
        "36_search_stopped", "Stop held down",
        [&](const QImage& s) {
            return durvel.shows_face(s, search_panel, s_stop, {face_down, face_down_hover});
        },
        answer_limit));
}

void backup_a_minute(operator_window& durvel, saved_files& saved, int recorder) {
    desktop::desk& person = durvel.person();
    std::string prefix;
    start_backup_of_a_minute(durvel, saved, prefix, recorder);
    if (testing::Test::HasFatalFailure())
        return;
    fs::path written;
    // Where the progress box stands while it shows; a box gone too soon to be seen stood, as the job's
    // dialogs do, over the middle of the window.
    const QRect w = durvel.window();
    QRect progress = w.adjusted(w.width() / 3, w.height() / 3, -w.width() / 3, -w.height() / 3);
    ASSERT_TRUE(person.wait(
        "39_backup_written", "the backup file " + prefix + "* and the progress box gone",
        [&] {
            std::error_code e;
            for (const auto& f : fs::directory_iterator(durvel.machine().save_folder(), e))
                if (f.path().filename().string().starts_with(prefix) && f.file_size(e) > 0)
                    written = f.path();
            if (const std::optional<QRect> box = person.window("^Archiving$")) {
                progress = *box;
                return false;
            }
            return !written.empty();
        },
        backup_limit));
    saved.backup = written;
    // The progress box gone from the screen: where it stood, the wall shows again, recorded pictures or
    // the dark tiles of cameras that recorded nothing, not a light dialog face.
    ASSERT_TRUE(person.see(
        "39_backup_done", "the wall where the progress box stood, Backup ready",
        [&](const QImage& s) {
            const bool wall = (colourful_share(s, progress) > 0.25 && grey_spread(s, progress) > 20) ||
                              dark_share(s, progress) > 0.6;
            return wall && durvel.shows_face(s, search_panel, s_backup, {face_normal, face_hover});
        },
        answer_limit));
}

void start_backup_of_a_minute(operator_window& durvel, saved_files& saved, std::string& prefix,
                              int recorder) {
    desktop::desk& person = durvel.person();
    // Backup of a recorded minute of the first camera, ninety minutes before the recorders started, in the
    // recorders' zone (the clock of their local time the dialog shows).
    durvel.click(search_panel, s_backup);
    std::optional<desktop::dialog_layout> archive;
    ASSERT_TRUE(durvel.dialog("37_backup", "^Archive$",
                              durvel.templates().find("libpelsar.so", IDD_ARCHIVING), archive));
    ASSERT_TRUE(controls_drawn(person.grab(), *archive, {IDOK, IDCANCEL}));
    zuXTime zone(static_cast<std::int32_t>(durvel.machine().recorders_started() - 90 * 60), 13, 0);
    saved.backup_from = zone.getHour() * 3600 + zone.getMinute() * 60;
    char start_date[16], start_time[8], end_date[16], end_time[8], start_name[16], end_name[16];
    std::snprintf(start_date, sizeof start_date, "%04d%02d%02d", zone.getYear(), zone.getMonth(),
                  zone.getDay());
    std::snprintf(start_time, sizeof start_time, "%02d%02d", zone.getHour(), zone.getMinute());
    std::snprintf(start_name, sizeof start_name, "%02d%02d%02d%02d%02d", zone.getYear() % 100,
                  zone.getMonth(), zone.getDay(), zone.getHour(), zone.getMinute());
    zone.setTime(zone.getTime() + 60);
    std::snprintf(end_date, sizeof end_date, "%04d%02d%02d", zone.getYear(), zone.getMonth(), zone.getDay());
    std::snprintf(end_time, sizeof end_time, "%02d%02d", zone.getHour(), zone.getMinute());
    std::snprintf(end_name, sizeof end_name, "%02d%02d%02d%02d%02d", zone.getYear() % 100, zone.getMonth(),
                  zone.getDay(), zone.getHour(), zone.getMinute());
    // The four pickers in the template's order: start date and time, end date and time. Each: a click on
    // its first part (at its left), Up and Down to select that part unchanged, then the digits.
    const auto picker = [&](int n) {
        return archive->nth(
            n, [](const ui::dialog_item& i) { return desktop::is_class(i, DATETIMEPICK_CLASS); });
    };
    const char* const digits[] = {start_date, start_time, end_date, end_time};
    for (int n = 0; n < 4; ++n) {
        const QRect field = picker(n);
        ASSERT_FALSE(field.isEmpty()) << "the archive dialog has no picker " << n;
        person.click(QPoint(field.left() + field.height() / 2, field.center().y()));
        person.key("Up");
        person.key("Down");
        person.type(digits[n]);
    }
    // Camera 1: the template's first check box.
    const QRect first_channel = archive->nth(0, desktop::is_check_box);
    ASSERT_FALSE(first_channel.isEmpty());
    person.click(QPoint(first_channel.left() + first_channel.height() / 2, first_channel.center().y()));
    person.look();
    // The dialog as the person sees it once it took every key: the same in two grabs running.
    QImage previous;
    ASSERT_TRUE(person.see(
        "38_backup_minute", "the archive dialog settled",
        [&](const QImage& s) {
            const bool same = !previous.isNull() && changed_share(previous, s, archive->client(), 1) == 0;
            previous = s;
            return same;
        },
        answer_limit));
    // The recorder writes the minute into the user's save folder, its files named after this prefix.
    char head[32];
    std::snprintf(head, sizeof head, "NB_D%02d_C01_", recorder + 1);
    prefix = head + std::string(start_name) + "_" + end_name + "_";
    ASSERT_TRUE(close_by(durvel.person(), "38_backup_started", "^Archive$", *archive, IDOK));
}

void print_and_save_image(operator_window& durvel) {
    const fs::path folder = durvel.machine().save_folder();
    // Print asks where to print to: a PDF file.
    durvel.click(search_panel, s_print);
    ASSERT_TRUE(save_as(durvel, "40_print", "^Print$", folder / "print1", folder / "print1.pdf"));
    // Save image asks for a name; the person gives one without its extension, the BMP kind chosen.
    durvel.click(search_panel, s_save_image);
    ASSERT_TRUE(save_as(durvel, "41_save_image", "^Save As$", folder / "snap1", folder / "snap1.bmp"));
}

void search_log(operator_window& durvel) {
    desktop::desk& person = durvel.person();
    // Log opens the search of the recorder's log beside the panel; OK closes it.
    durvel.click(search_panel, s_log);
    std::optional<desktop::dialog_layout> log;
    ASSERT_TRUE(durvel.dialog("32_search_log", "^Search Log$",
                              durvel.templates().find("libpelsar.so", IDD_LOG_SEARCH), log));
    ASSERT_TRUE(controls_drawn(person.grab(), *log, {IDOK}));
    const QRect list =
        log->nth(0, [](const ui::dialog_item& i) { return desktop::is_class(i, WC_LISTVIEW); });
    ASSERT_GT(grey_spread(person.grab(), list), 3) << "the log's list is not drawn";
    ASSERT_TRUE(close_by(durvel.person(), "32_search_log_closed", "^Search Log$", *log, IDOK));
    person.look();
    // The panel's buttons the open log held back are ready again.
    ASSERT_TRUE(person.see(
        "32_search_log_closed", "Live, Backup and Log ready again",
        [&](const QImage& s) {
            for (const std::uint16_t id : {s_live, s_backup, s_log})
                if (!durvel.shows_face(s, search_panel, id, {face_normal, face_hover}))
                    return false;
            return true;
        },
        answer_limit));
}

void backup_player(operator_window& durvel) {
    // BK-Play starts the backup player beside the operator's window; its close button ends it.
    durvel.click(search_panel, s_bk_play);
    player_window ostrel(durvel.machine());
    ASSERT_TRUE(ostrel.find("46_backup_player"));
    durvel.person().look();
    ASSERT_TRUE(durvel.person().see(
        "46_backup_player", "the player's window with File ready",
        [&](const QImage& s) {
            return desktop::one_of(ostrel.face(s, player_file), {face_normal, face_hover});
        },
        answer_limit));
    ostrel.click(player_close);
    ASSERT_TRUE(durvel.person().window_gone("46_backup_player_closed", "^Ostrel$", answer_limit));
}

void disconnect_and_connect(operator_window& durvel) {
    desktop::desk& person = durvel.person();
    // Disconnect leaves the panel ready to connect, with Local Setup at hand.
    durvel.click(search_panel, s_disconnect);
    person.look();
    ASSERT_TRUE(person.see(
        "50_search_disconnected", "Connect and DV Setup ready, Disconnect not",
        [&](const QImage& s) {
            return durvel.shows_face(s, search_panel, s_connect, {face_normal, face_hover}) &&
                   durvel.shows_face(s, search_panel, s_dv_setup, {face_normal, face_hover}) &&
                   durvel.shows_face(s, search_panel, s_disconnect, {face_disabled});
        },
        answer_limit));
    durvel.click(search_panel, s_dv_setup);
    std::optional<desktop::dialog_layout> setup;
    ASSERT_TRUE(durvel.dialog("51_search_local_setup", "^Local Setup$",
                              durvel.templates().find("libpelsar.so", u"Local Setup"), setup, start_limit));
    ASSERT_TRUE(
        close_by(durvel.person(), "51_search_local_setup_cancelled", "^Local Setup$", *setup, IDCANCEL));
    // Connect joins the group again; the person chooses the recorder to search again, and the day's blocks
    // come back.
    durvel.click(search_panel, s_connect);
    ASSERT_TRUE(choose_recorder(durvel, "52_search_which_recorder", 0)); // North
    person.look();
    const time_line t = time_line_of(durvel);
    ASSERT_TRUE(person.see(
        "52_search_connected", "Disconnect ready and the day's blocks back",
        [&](const QImage& s) {
            return durvel.shows_face(s, search_panel, s_disconnect, {face_normal, face_hover}) &&
                   first_block(s, t) >= 0;
        },
        picture_limit));
}

void back_to_live(operator_window& durvel) {
    durvel.click(search_panel, s_live);
    durvel.person().look();
    ASSERT_TRUE(durvel.live_wall("53_live_again", durvel.wall_area(), 2, 4));
}

} // namespace desktop_test::search_steps
