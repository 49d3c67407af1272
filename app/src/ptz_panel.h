#pragma once
// The PTZ panel (template 5000): the floating panel that steers a pan-tilt-zoom camera.

#include "panel.h"

namespace app {

inline constexpr UINT IDD_PTZ_PANEL = 5000;

class ptz_panel : public panel {
public:
    ptz_panel();

    // The window the panel is shown beside (the live panel) while shown; null while hidden.
    void set_anchor(CWnd* anchor) { anchor_ = anchor; }
    CWnd* anchor() const { return anchor_; }
    void set_shown(bool shown) { shown_ = shown; }
    bool shown() const { return shown_; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}

private:
    CWnd* anchor_ = nullptr;
    bool shown_ = false;
};

} // namespace app
