#pragma once
// What the two DirectDraw back ends hold alike: their picture surfaces and the monitor whose device
// they are made on, followed as the wall window moves to another monitor.

#include "wall/ddraw_support.h"
#include "wall/zuDrawCore.h"

#include <vector>

namespace nZuLib::nZuDraw {

class dd_backend : public zuDrawCore {
protected:
    // Paints the wall's background and takes the window's monitor; the back end's constructor
    // makes its device.
    dd_backend(HWND window, int pixelFormat, int division, unsigned pictureBuffers, const traits& t);

    // The device and the back end's surfaces on the monitor's device; false when one is missing.
    virtual bool initialise() = 0;
    virtual void release_all() = 0;

    enum class monitor_move { same, moved, failed };
    // Under the wall lock: when the window went to another monitor, everything is made again on
    // that monitor's device, with empty picture surfaces; failed leaves the back end not ready.
    monitor_move follow_monitor();

    std::vector<dd_picture> pictures_;
    HMONITOR monitor_ = nullptr;
    RECT monitor_rect_{0, 0, 0, 0};
};

} // namespace nZuLib::nZuDraw
