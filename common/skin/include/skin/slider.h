#pragma once
// The skinned trackbar: its track and thumb are copied from the window's background surface, and a
// click posts the clicked position to the parent (dragging moves nothing).

#include "skin/memory_dc.h"
#include "ui/afx/common_controls.h"

// Posted to the parent on a click: wParam the position, lParam the slider object.
constexpr UINT WM_SLIDER_CLICK = WM_USER + 200;

namespace suit {

class slider : public CSliderCtrl {
public:
    // Keeps the surface and makes the range 0 .. client width.
    void set_skin(const memory_dc* background);
    void set_track(int x, int y, int width, int height);
    void set_thumb(int x, int y, int width, int height);
    int last_position() const { return last_position_; }
    const RECT& track() const { return track_; } // x, y, width, height in the picture
    const RECT& thumb() const { return thumb_; }

    // The position of a click at x: the range's share of x over the width less 12, kept in the range
    // (a slider no wider than 12 gives the minimum).
    static int position_at(int x, int client_width, int range_min, int range_max);

    BOOL OnChildNotify(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) override;

protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    LRESULT custom_draw(NMCUSTOMDRAW* nm);
    int client_width() const;

    const memory_dc* background_ = nullptr;
    RECT track_{}; // left, top, right = width, bottom = height
    RECT thumb_{};
    int last_position_ = 0;
};

} // namespace suit
