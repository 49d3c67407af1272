/*
 * Holds the state the DirectDraw back ends share and, through their own release_all and
 * initialise, rebuilds one whose window has moved to another monitor.
 */
#include "wall/dd_backend.h"

namespace nZuLib::nZuDraw {

dd_backend::dd_backend(HWND window, int pixelFormat, int division, unsigned pictureBuffers, const traits& t)
    : zuDrawCore(window, pixelFormat, division, pictureBuffers, t) {
    dd_paint_background(window_, wall_);
    pictures_.resize(picture_buffers());
    monitor_ = MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST);
    monitor_rect_ = dd_monitor_rect(monitor_);
}

dd_backend::monitor_move dd_backend::follow_monitor() {
    HMONITOR now = MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST);
    if (now == monitor_)
        return monitor_move::same;
    monitor_ = now;
    monitor_rect_ = dd_monitor_rect(monitor_);
    release_all();
    // Ready is dropped before initialise and set again only when it succeeds, so a failed move
    // leaves the back end not ready.
    set_ready(false);
    pictures_.assign(picture_buffers(), dd_picture{});
    if (!initialise())
        return monitor_move::failed;
    set_ready(true);
    return monitor_move::moved;
}

} // namespace nZuLib::nZuDraw
