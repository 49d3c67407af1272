#pragma once
// The PTZ panel (template 5000): the floating panel that steers a pan-tilt-zoom camera. Direction,
// zoom and focus run while their button is held; swing and presets are clicks.

#include "module_buttons.h"
#include "panel.h"

namespace app {

inline constexpr UINT IDD_PTZ_PANEL = 5000;

enum ptz_control : int {
    IDC_PTZ_UP = 5001,
    IDC_PTZ_DOWN = 5002,
    IDC_PTZ_LEFT = 5003,
    IDC_PTZ_RIGHT = 5004,
    IDC_PTZ_HIDE = 5005,
    IDC_PTZ_FOCUS = 5006,
    IDC_PTZ_ZOOM = 5007,
    IDC_PTZ_PLUS = 5008,
    IDC_PTZ_MINUS = 5009,
    IDC_PTZ_SWING = 5010,
    IDC_PTZ_PRESET_RUN = 5011,
    IDC_PTZ_PRESET_SET = 5012,
    IDC_PTZ_SWING_FROM = 5013,
    IDC_PTZ_SWING_TO = 5014,
    IDC_PTZ_PRESET = 5015,
    IDC_PTZ_SPEED = 5016,
    IDC_PTZ_AUTO_PEN = 5018,
    IDC_PTZ_SEQUENCE = 5019,
    IDC_PTZ_LEFT_UP = 5020,
    IDC_PTZ_LEFT_DOWN = 5021,
    IDC_PTZ_RIGHT_UP = 5022,
    IDC_PTZ_RIGHT_DOWN = 5023,
};
// The speed figure's skin record.
inline constexpr std::uint16_t ptz_figure_record = 5017;

// The viewer's PTZ commands.
enum ptz_code : LONG {
    ptz_stop = 0,
    ptz_left = 1,
    ptz_right = 2,
    ptz_up = 3,
    ptz_down = 4,
    ptz_zoom_wide = 5,
    ptz_zoom_tele = 6,
    ptz_focus_far = 7,
    ptz_focus_near = 8,
    ptz_preset_set = 9,
    ptz_preset_run = 10,
    ptz_swing_run = 11,
    ptz_swing_stop = 12,
    ptz_auto_pen = 18,
    ptz_sequence = 19,
    ptz_left_up = 20,
    ptz_left_down = 21,
    ptz_right_up = 22,
    ptz_right_down = 23,
};

class ptz_panel : public panel {
public:
    ptz_panel();

    // The window the panel is shown beside (the live panel) while shown; null while hidden.
    void set_anchor(CWnd* anchor) { anchor_ = anchor; }
    CWnd* anchor() const { return anchor_; }
    void set_shown(bool shown) { shown_ = shown; }
    bool shown() const { return shown_; }

    int speed() const { return speed_; }
    bool visible() const { return visible_; }
    hover_button* button(int id) const { return buttons_.find(id); }
    const RECT& figure_rect() const { return figure_rect_; }
    COLORREF figure_colour() const { return figure_colour_; }
    const RECT& surface_rect() const { return background_rect_; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    vkasvc& dvr() const;
    void ptz(LONG command, ULONG p1, ULONG p2);
    void read_lists();
    void layout();
    void fill_lists();
    void on_button(WPARAM wp);
    void hide_panel();
    // Clears a running swing and stops it; true when it was running.
    bool stop_swing();
    BOOL erase(HDC dc);

    button_map buttons_;
    CSliderCtrl trackbar_;
    CComboBox swing_from_;
    CComboBox swing_to_;
    CComboBox preset_;
    button_group lens_{0};
    int preset_index_ = -1;
    int swing_from_index_ = -1;
    int swing_to_index_ = -1;
    int speed_ = 4;
    RECT figure_rect_{};
    COLORREF figure_colour_ = RGB(255, 255, 255);
    RECT background_rect_{};
    bool visible_ = false;
    CWnd* anchor_ = nullptr;
    bool shown_ = false;
};

} // namespace app
