#pragma once
// The operator's program (Durvel) as a person sees it: its window, the live and search panels and the
// PTZ panel with their skinned buttons where the default skin puts them, the video wall and its tiles,
// and the viewer's dialogs with their controls where their templates put them.

#include "desktop_machine.h"

#include "desktop_support/clock_watch.h"
#include "desktop_support/dialog_places.h"
#include "desktop_support/skin_view.h"

#include <QImage>
#include <QRect>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace desktop_test {

using namespace std::chrono_literals;
using desktop::seconds;

// How long a person waits, by what they wait for: a loaded machine running the sanitizer build needs far
// more than a desktop; a working build meets each long before.
constexpr seconds answer_limit{20};  // a window's answer to a click or key: a list, a face, a dialog
constexpr seconds start_limit{120};  // a program's window after its start, a modal loop's first paint
constexpr seconds picture_limit{90}; // moving pictures from the recorders on the tiles
constexpr seconds backup_limit{240}; // a minute of recordings fetched and written

// Controls by their ids in the default skin's layout records.
enum panel : std::uint16_t { live_panel = 2000, search_panel = 3000, ptz_panel = 5000 };
enum control : std::uint16_t {
    wall = 1000,
    // live panel
    group_list = 2052,
    cam1_button = 2001,
    alarm_button = 2017,
    network_button = 2018,
    volume_button = 2019,
    send_audio_button = 2020,
    minimize_button = 2021,
    close_button = 2022,
    search_button = 2023,
    dv_setup_button = 2024,
    dvr_setup_button = 2025,
    connect_button = 2026,
    disconnect_button = 2027,
    div1_button = 2028,
    div4_button = 2029,
    div9_button = 2030,
    div16_button = 2031,
    div36_button = 2032,
    div64_button = 2033,
    auto_switch_button = 2034,
    manual_switch_button = 2035,
    full_button = 2036,
    save_avi_button = 2037,
    ptz_button = 2039,
    ptz_left = 2040,
    ptz_right = 2041,
    ptz_up = 2042,
    ptz_down = 2043,
    ptz_plus = 2044,
    ptz_minus = 2045,
    focus_button = 2046,
    zoom_button = 2047,
    exit_button = 2048,
    event_viewer_button = 2050,
    fw_upgrade_button = 2051, // not shown in this edition
    ptz_left_up = 2053,
    ptz_left_down = 2054,
    ptz_right_up = 2055,
    ptz_right_down = 2056,
    // search panel
    s_minimize = 3001,
    s_close = 3002,
    s_live = 3003,
    s_dv_setup = 3004,
    s_dvr_setup = 3005,
    s_connect = 3006,
    s_disconnect = 3007,
    s_div1 = 3008,
    s_div4 = 3009,
    s_div9 = 3010,
    s_div16 = 3011,
    s_backup = 3012,
    s_save_image = 3013,
    s_log = 3014,
    s_bk_play = 3015,
    s_print = 3016,
    s_event = 3017,
    s_cam1 = 3018,
    s_back = 3034,
    s_stop = 3035,
    s_play = 3036,
    s_slower = 3037,
    s_faster = 3038,
    s_exit = 3039,
    s_tl_up = 3040,
    s_tl_down = 3041,
    s_refresh = 3042,
    s_volume = 3043,
    s_groups = 3044,
    s_date = 3045,
    s_time = 3046,
    speed_figure = 3047,
    clock_window = 20100,
    clock_grid = 20104,
    block_colour = 20106,
    // PTZ panel
    p_up = 5001,
    p_down = 5002,
    p_left = 5003,
    p_right = 5004,
    p_hide = 5005,
    p_focus = 5006,
    p_zoom = 5007,
    p_plus = 5008,
    p_minus = 5009,
    p_swing = 5010,
    p_run = 5011,
    p_set = 5012,
    p_swing_from = 5013,
    p_swing_to = 5014,
    p_preset = 5015,
    p_speed = 5016,
    p_speed_figure = 5017,
    p_auto_pan = 5018, // with Sequence, shown in place of Swing in one edition only
    p_sequence = 5019,
    p_left_up = 5020,
    p_left_down = 5021,
    p_right_up = 5022,
    p_right_down = 5023,
};

class operator_window {
public:
    explicit operator_window(desktop_machine& machine);

    desktop_machine& machine() { return machine_; }
    desktop::desk& person() { return machine_.person(); }
    program& process() { return *durvel_; }
    bool started() const { return durvel_ != nullptr; }

    // Starts the installed Durvel and waits for its window of the skin's size.
    testing::AssertionResult start(const std::string& step);
    // The window as it first showed, and where it is now (empty when not shown).
    const QRect& window() const { return window_; }
    std::optional<QRect> window_now() const;

    // --- The panels ---
    QPoint panel_origin(std::uint16_t panel) const;
    QRect place(std::uint16_t panel, std::uint16_t id) const; // a plain control's rectangle
    QRect button(std::uint16_t panel, std::uint16_t id) const;
    int face_of(const QImage& screen, std::uint16_t panel, std::uint16_t id) const;
    bool shows_face(const QImage& screen, std::uint16_t panel, std::uint16_t id,
                    std::initializer_list<int> faces) const;
    void click(std::uint16_t panel, std::uint16_t id) const;
    const desktop::skin_view& skin() const { return skin_; }

    // --- The wall ---
    QRect wall_area(std::uint16_t panel = live_panel) const;
    // Tiles 0 .. count-1 of a columns x columns wall show pictures, and the rest of the tiles none.
    static bool tiles_show(const QImage& screen, const QRect& area, int columns, int count);
    // The live wall as the operator watches it: the division, pictures on the cameras' tiles that each
    // change at least once while the wall keeps showing; and what else the screen must show then.
    testing::AssertionResult live_wall(const std::string& step, const QRect& area, int columns, int count,
                                       const std::function<bool(const QImage&)>& also = {});

    // --- The window's clock: the time of day each panel shows at its top right ---
    // Where it shows on the screen (the live and the search panel's in one), and what reads the time
    // from a grab of that area (on any thread).
    QRect clock_area() const;
    desktop::clock_watch::reader clock_reader() const;

    // --- The viewer's dialogs ---
    // Waits for a dialog by its title, shown over the operator's window in its template's size, and lays
    // it out from the template (of libpelsar.so, the viewer, or another installed module).
    testing::AssertionResult dialog(const std::string& step, const std::string& title,
                                    const ui::dialog_template* from,
                                    std::optional<desktop::dialog_layout>& out, seconds limit = answer_limit);
    const desktop::template_library& templates() const { return templates_; }

private:
    desktop_machine& machine_;
    desktop::skin_view skin_;
    desktop::template_library templates_;
    std::unique_ptr<program> durvel_;
    QRect window_;
};

// The inner part of a tile of a columns x columns wall over a rectangle, away from the grid lines and
// the text lines at a tile's top and bottom.
QRect tile_inside(const QRect& wall_area, int columns, int position);
// The division the wall shows, told by its grid lines: 1, 2, 3, 4, 6 or 8 columns.
int columns_shown(const QImage& screen, const QRect& wall_area);

} // namespace desktop_test
