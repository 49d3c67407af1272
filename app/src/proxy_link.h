#pragma once
// What a panel asks of the proxy that holds it. The proxy implements it; the panels know only this,
// so they do not include the proxy that includes them.

#include "win/windef.h"

namespace app {

// The proxy window's id under the control window.
inline constexpr int proxy_window_id = 9999;

class proxy_link {
public:
    // The proxy window: the panels' private messages (switch, quit, minimise, full screen, focus) go there.
    virtual HWND window() const = 0;
    virtual void show_ptz(bool show) = 0;

protected:
    ~proxy_link() = default;
};

} // namespace app
