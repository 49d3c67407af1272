#pragma once
// The owner-drawn skinned button: five state frames copied from the window's background surface,
// hover and press tracking, and press/release notifications to the parent.

#include "skin/memory_dc.h"
#include "skin/skin_file.h"
#include "ui/afx/wnd.h"

#include <cstdint>

// Where a button's frames lie in its source surface.
struct state_strip_header {
    std::uint16_t x; // destination in the button
    std::uint16_t y;
    std::uint16_t frame_width;
    std::uint16_t frame_height;
    std::uint32_t count;
};
struct state_strip_entry {
    const memory_dc* source;
    std::uint16_t x; // frame 0
    std::uint16_t y;
    std::uint16_t step_x;
    std::uint16_t step_y;
    std::uint16_t vertical;
    std::uint16_t spare;
};
struct state_strip {
    state_strip_header header;
    state_strip_entry entry;
};

namespace suit {

// What differs between the player's buttons and the panels' buttons.
struct button_options {
    UINT notify_message = WM_USER + 100;
    // A release that follows no accepted press is ignored entirely (no flip, no redraw, no click).
    bool release_needs_press = false;
    // A double click counts as a press; otherwise it does nothing at all.
    bool double_click_presses = true;
};
inline constexpr button_options player_buttons{WM_USER + 100, false, true};
inline constexpr button_options panel_buttons{WM_USER + 26, true, false};

// wParam bit of the release notification.
inline constexpr WPARAM button_released = 0x10000;

// Frames in the strip, in this order.
enum button_frame : int { frame_disabled = 0, frame_normal, frame_hover, frame_down, frame_down_hover };

class hover_button : public CButton {
public:
    explicit hover_button(const button_options& options = player_buttons);
    ~hover_button() override = default;

    // Places the button at the record's window position with the frame size, its frames from the surface.
    void set_skin(const skin_layout_record& record, const memory_dc* background);
    void set_checked(int checked);
    int get_checked() const { return checked_; }
    void set_toggle_mode(int on) { toggle_mode_ = on; }
    int toggle_mode() const { return toggle_mode_; }
    void set_lock_when_checked(int on) { lock_when_checked_ = on; }
    bool hover() const { return hover_; }
    bool pressed() const { return pressed_; }
    const state_strip& strip() const { return strip_; }
    bool strip_ready() const { return strip_ready_; }

    // The frame the button shows now.
    int state_index() const;
    void DrawItem(LPDRAWITEMSTRUCT dis) override;

protected:
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    DECLARE_MESSAGE_MAP()

private:
    void notify(WPARAM flag);
    void redraw();
    bool press(); // false when the press is ignored

    button_options options_;
    int toggle_mode_ = 0;
    int checked_ = 0;
    bool strip_ready_ = false;
    bool hover_ = false;
    bool pressed_ = false;
    int lock_when_checked_ = 0;
    state_strip strip_{};
};

} // namespace suit
