#pragma once
// The search panel (template 3000): recorded video searched and played. Every action is a call of
// the viewer or a private message to the proxy; the time-line clock shows the day's recordings.

#include "module_buttons.h"
#include "panel.h"
#include "timeclock.h"

#include "skin/logo.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace app {

inline constexpr UINT IDD_SEARCH_PANEL = 3000;

// Controls of the search panel.
enum search_control : int {
    IDC_S_MINIMIZE = 3001,
    IDC_S_CLOSE = 3002,
    IDC_S_LIVE = 3003,
    IDC_S_DV_SETUP = 3004,
    IDC_S_DVR_SETUP = 3005,
    IDC_S_CONNECT = 3006,
    IDC_S_DISCONNECT = 3007,
    IDC_S_DIV1 = 3008,
    IDC_S_DIV16 = 3011,
    IDC_S_BACKUP = 3012,
    IDC_S_SNAPSHOT = 3013,
    IDC_S_LOG = 3014,
    IDC_S_BK_PLAY = 3015,
    IDC_S_PRINT = 3016,
    IDC_S_EVENT = 3017,
    IDC_S_CAM1 = 3018,
    IDC_S_CAM16 = 3033,
    IDC_S_BACKWARD = 3034,
    IDC_S_STOP = 3035,
    IDC_S_PLAY = 3036,
    IDC_S_SLOWER = 3037,
    IDC_S_FASTER = 3038,
    IDC_S_EXIT = 3039,
    IDC_S_TL_UP = 3040,
    IDC_S_TL_DOWN = 3041,
    IDC_S_REFRESH = 3042,
    IDC_S_VOLUME = 3043,
    IDC_S_GROUPS = 3044,
    IDC_S_DATE = 3045,
    IDC_S_TIME = 3046,
};
// Skin records without a control: the speed figure and the clock text's anchor.
inline constexpr std::uint16_t search_speed_record = 3047;
inline constexpr std::uint16_t search_clock_record = 20000;
// The viewer's events as the screen panel forwards them.
inline constexpr UINT pm_cursor_moved_too = WM_USER + 50;

enum search_play_state : int { play_forward = 0, play_backward = 1, play_stopped = 2, play_stopping = 3 };

class search_panel : public panel {
public:
    search_panel();
    ~search_panel() override;

    // The backup players' command lines, copied from the control at the start.
    void set_player_paths(std::u16string_view mpeg4, std::u16string_view h264);
    // The switch from live: stops, then takes the connected group's index (negative: nothing more).
    void enter(int group_index);
    // The viewer's permission to play backwards.
    void set_backward_enabled(int flag);

    const std::u16string& mpeg4_player() const { return mpeg4_player_; }
    const std::u16string& h264_player() const { return h264_player_; }
    int backward_enabled() const { return backward_enabled_; }
    int play_state() const { return play_state_; }
    int speed_index() const { return speed_index_; }
    int speed() const { return speeds[static_cast<std::size_t>(speed_index_)]; }
    int group_index() const { return group_index_; }
    hover_button* button(int id) const { return buttons_.find(id); }
    timeclock& clock() { return clock_; }
    const RECT& speed_rect() const { return speed_rect_; }
    // The pickers' date and time of day as GMT seconds in the recorder's zone.
    std::int32_t pickers_time();

    static constexpr std::array<int, 8> speeds{1, 2, 4, 8, 16, 32, 64, 128};

protected:
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;
    BOOL OnNotify(WPARAM wp, LPARAM lp, LRESULT* result) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    vkasvc& dvr() const;
    HWND proxy_window() const;
    bool is_connected();
    void apply_state(bool connected, bool enabled);
    void enable(int id, bool on);
    void set_pickers(std::int32_t time, int zone, int dst);
    void sync_pickers();
    void load_map(std::int32_t time);
    void move_cursor(std::int32_t time);
    void refresh(bool wait_cursor);
    void start_timer();

    void on_connect();
    void on_disconnect();
    void fill_groups();
    void on_division(int id);
    void on_camera(int id);
    void on_play(int id);
    void on_stop(bool stop_viewer);
    void on_speed(int step);
    void on_log();
    void on_backup_player();
    void on_group_disconnected();
    void on_cursor_event(std::int32_t time);
    void on_play_time(std::int32_t time);
    void on_tile_selected(int camera);
    void on_timeline_seek(int second, int seek);
    void on_show(bool shown);
    void layout();
    void draw_speed(HDC dc) const;
    void draw_clock_text(HDC dc);
    BOOL erase(HDC dc);
    void check_camera(int camera);
    // Division code 1..4 becomes the group's selection and the only division button checked.
    void check_only_division(int code);

    button_map buttons_;
    button_group divisions_{0};
    CComboBox groups_;
    CDateTimeCtrl date_;
    CDateTimeCtrl time_;
    timeclock clock_;
    RECT speed_rect_{};
    COLORREF speed_text_ = RGB(0, 0, 0);
    COLORREF speed_field_ = RGB(255, 255, 255);
    memory_dc speed_surface_;
    std::u16string mpeg4_player_ = u" ";
    std::u16string h264_player_;
    HFONT picker_font_ = nullptr;
    logo logo_;
    int speed_index_ = 0;
    int group_index_ = -1;
    int play_state_ = play_stopped;
    int backward_enabled_ = 1;
    bool map_read_ = false; // the time line shows what the recorder told of the day
    memory_dc second_;
};

} // namespace app
