#pragma once
// The border-less skinned date-time picker: its frame and background come from the window's
// background surface, and each step of its spin arrows is told to the parent.

#include "skin/memory_dc.h"
#include "ui/afx/common_controls.h"

namespace suit {

// Codes of the parent's WM_NOTIFY header for a spin step.
inline constexpr UINT picker_step_up = 0;
inline constexpr UINT picker_step_down = 1; // a step of zero or downwards

class date_time_picker : public CDateTimeCtrl {
public:
    void set_skin(const memory_dc* background) { background_ = background; }
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    // The picker's place in the parent's client area.
    POINT origin() const;
    BOOL erase(HDC dc);
    void paint_frame();

    const memory_dc* background_ = nullptr;
};

} // namespace suit
