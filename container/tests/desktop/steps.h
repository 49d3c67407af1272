#pragma once
// The steps a person takes, grouped by the window they act in. Each step acts only through the X pointer
// and keyboard, waits for what it needs with a limit of its own, checks that the program still runs and
// saves its pictures (desktop_<mode>_<step>.png). A step needs what the ones before it left.

#include "operator_window.h"
#include "test_support/child_process.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace desktop_test {

class player_window;

// What the operator saved, for the player to play.
struct saved_files {
    fs::path backup;     // the backed-up minute of the first camera
    int backup_from = 0; // its first second, in seconds of the recorder's day
    fs::path live;       // the live-saved file of the first recorder's first camera
};

struct step {
    std::string name;
    std::function<void()> take;
};
// Takes the steps in order up to the first that fails, and says how long each took.
void take_steps(const std::vector<step>& steps);
// Whether every thread of a process is stopped (by SIGSTOP).
using test_support::process_stopped;
// The AVI files of a folder, by name.
std::vector<fs::path> avi_files(const fs::path& folder);

// The group and cameras the machine's recorders make.
inline const char group_name[] = "Two recorders";
inline constexpr int cameras_per_recorder = 4;
inline constexpr int recorder_count = 2;
std::vector<recorder_spec> two_mpeg4_recorders();
// The group of the MPEG-4 recorder the installer entered, and the H.264 recorder the person adds.
inline const char mpeg4_name[] = "North";
inline const char h264_name[] = "East";

// A dialog's controls drawn where its template puts them: each given control's rectangle not flat.
testing::AssertionResult controls_drawn(const QImage& screen, const desktop::dialog_layout& layout,
                                        std::initializer_list<int> ids);
// The push buttons of a dialog's template that the screen shows drawn (the program hides some of them
// for some editions), in template order.
std::vector<QRect> drawn_push_buttons(const QImage& screen, const desktop::dialog_layout& layout);
// The rows a report list with grid lines shows, told by its lines: from the header's bottom edge, between
// one line and the next.
std::vector<QRect> list_rows(const QImage& screen, const QRect& list);
// Presses a dialog's control and waits for the dialog to go.
testing::AssertionResult close_by(desktop::desk& person, const std::string& step, const std::string& title,
                                  const desktop::dialog_layout& layout, int id);

// --- The live panel (live_panel_steps.cpp) ---
namespace live_steps {
// A row of a dialog's list (its first list control) clicked as a person does: row 0 the first, -1 the
// last.
testing::AssertionResult choose_in_list(desktop::desk& person, const desktop::dialog_layout& dialog, int row);
// A skinned switch pressed twice: each press turns it over (held down or up), and it ends as it was.
testing::AssertionResult switch_twice(operator_window& durvel, std::uint16_t panel, std::uint16_t id,
                                      const std::string& step);
void start_and_see_the_window(operator_window& durvel);
// Durvel started, the group picked and connected with live pictures on the wall: a step each.
void start_and_connect(operator_window& durvel);
// A warning box over the window, answered with Return.
testing::AssertionResult warning_answered(operator_window& durvel, const std::string& step);
// Connect, where the stored password is not this person's to read (an administrator's): they are told,
// asked for it and type it; the group's first four cameras on the wall.
void connect_asked_for_the_password(operator_window& durvel);
void local_setup_and_cancel(operator_window& durvel);
void pick_the_group(operator_window& durvel);
void connect_and_watch(operator_window& durvel);
void connection_state(operator_window& durvel);
void event_viewer(operator_window& durvel, std::uint16_t panel, const std::string& step);
void divisions_and_cameras(operator_window& durvel);
void switching(operator_window& durvel);
void alarm_volume_and_audio(operator_window& durvel);
void camera_movement(operator_window& durvel);
void full_screen_and_back(operator_window& durvel);
void save_live_video(operator_window& durvel, saved_files& saved);
void remote_setup(operator_window& durvel, std::uint16_t panel, const std::string& step);
void minimize_and_restore(operator_window& durvel, std::uint16_t panel, const std::string& step);
void close_answered_no(operator_window& durvel, std::uint16_t panel, std::uint16_t id,
                       const std::string& step);
void disconnect(operator_window& durvel);
void quit_by_return(operator_window& durvel);
} // namespace live_steps

// --- The PTZ panel (ptz_panel_steps.cpp) ---
namespace ptz_steps {
void every_button(operator_window& durvel);
} // namespace ptz_steps

// --- The search panel (search_panel_steps.cpp) ---
namespace search_steps {
// The time line's clock: the first camera's row, and the colour of its blocks of recordings.
struct time_line {
    QRect clock;
    int row0 = 0;
    QRgb block = 0;
};
time_line time_line_of(const operator_window& durvel);
// The first point of the row's first block, and the last point of its last one; -1 when the row shows
// none.
int first_block(const QImage& s, const time_line& t);
int last_block(const QImage& s, const time_line& t);
// A point well inside the row's recordings, between its first and last block points: near either end a
// playback may reach the end of the recording (or of the day) within a second, and a point of the line
// stands for minutes, so a few points past the first one may still be before the recording began.
int inside_blocks(const QImage& s, const time_line& t);
// The recorder to search chosen in its box: a row of its list, then Select.
testing::AssertionResult choose_recorder(operator_window& durvel, const std::string& step, int row);
void choose_the_recorder(operator_window& durvel);
void play_and_speeds(operator_window& durvel);
void cameras_divisions_and_time_line(operator_window& durvel);
// A minute of the first camera of the chosen recorder (its place in the group, from 0).
void backup_a_minute(operator_window& durvel, saved_files& saved, int recorder = 0);
// Its start: the span and the camera chosen and OK pressed; `prefix` the name its file begins with.
void start_backup_of_a_minute(operator_window& durvel, saved_files& saved, std::string& prefix,
                              int recorder = 0);
void print_and_save_image(operator_window& durvel);
void search_log(operator_window& durvel);
void backup_player(operator_window& durvel);
void disconnect_and_connect(operator_window& durvel);
void back_to_live(operator_window& durvel);
} // namespace search_steps

// --- The H.264 recorder beside the MPEG-4 one (h264_steps.cpp) ---
namespace h264_steps {
// In Local Setup, opened by DV Setup while nothing is connected: the H.264 recorder added to the group,
// its cameras 1 to 4 on the wall's positions 5 to 8, and OK.
void add_the_h264_recorder(operator_window& durvel);
// Nine tiles: both recorders' pictures on positions 1 to 8, each H.264 camera's tile with its own text
// line.
void live_on_nine_tiles(operator_window& durvel, const std::string& step);
} // namespace h264_steps

// Local Setup's connection page where its frame shows it (h264_steps.cpp).
std::optional<desktop::dialog_layout> connection_page(operator_window& durvel,
                                                      const desktop::dialog_layout& setup);

// --- What the viewer answers to a person's steps (control_steps.cpp) ---
namespace control_steps {
// In the search panel at 16 tiles: a camera's button, a click on another tile, the first camera's button
// again: its tile is the selected one again.
void camera_after_a_click_on_the_wall(operator_window& durvel);
// Every recorder of the group given a wrong password in Local Setup (MODIFY keeping each one chosen):
// the connection state names the wrong user id or password on each row; then the right ones again.
void wrong_passwords_named(operator_window& durvel);
// Connected again, every recorder killed and given up: the window back to disconnected by itself.
void every_recorder_given_up(operator_window& durvel);
} // namespace control_steps

// --- The operator's window itself (window_steps.cpp) ---
namespace window_steps {
// Dragged by the panel it moves by the pointer's travel; a click on the wall and on the panel after that
// moves nothing; dragged back.
void drag_and_click(operator_window& durvel);
// The window manager's resize (Alt and the right button) is refused.
void resize_refused(operator_window& durvel);
// Dragged elsewhere by its panel, and then moved by the window manager, the window's boxes open centred
// over it where it is: the live-save box and the list of the files saved. Dragged back.
void boxes_over_the_moved_window(operator_window& durvel);
// The second recorder killed while connected: Cancel of the recovery countdown, clicked, ends it.
void recovery_cancelled(operator_window& durvel);
} // namespace window_steps

// --- The backup player (player_steps.cpp) ---
namespace player_steps {
void start(player_window& ostrel);
void play_the_live_save(player_window& ostrel, const saved_files& saved);
void fast_play(player_window& ostrel, const saved_files& saved);
void reverse_and_step_back(player_window& ostrel);
void step_forward_first_and_last(player_window& ostrel);
void pause_at_the_end(player_window& ostrel);
void print_and_shot(player_window& ostrel);
void window_buttons(player_window& ostrel);
void play_the_backup(player_window& ostrel, const saved_files& saved);
void close(player_window& ostrel);
} // namespace player_steps

} // namespace desktop_test
