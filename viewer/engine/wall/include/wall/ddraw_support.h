#pragma once
// What the two DirectDraw back ends do alike: choosing the device of the window's monitor, the
// YUV picture surfaces that pictures are uploaded into, and clearing a surface to black.

#include "media/ddraw.h"

namespace nZuLib::nZuDraw {

// A picture surface: 704 x 576 at first, grown for larger pictures. Width and height 0 with a
// surface: the surface points at the caller's last picture (dd_point_picture) and is only read
// while that picture is drawn.
struct dd_picture {
    IDirectDrawSurface7* surface = nullptr;
    int width = 0;
    int height = 0;
};

constexpr int dd_picture_width = 704;
constexpr int dd_picture_height = 576;
constexpr int dd_pixel_format_count = 9;

// The pixel-format table the back ends' constructor argument indexes.
DDPIXELFORMAT dd_pixel_format(int index);

// The device whose monitor is the given one (the default device otherwise), at the normal
// cooperative level for the window; null when it cannot be made.
IDirectDraw7* dd_device_for(HMONITOR monitor, HWND window);

// The monitor's rectangle; empty when the handle is not a monitor.
RECT dd_monitor_rect(HMONITOR monitor);

// The full-screen size: the monitor that shows the window now, else the remembered one.
SIZE dd_full_screen_size(HWND window, const RECT& remembered);

// The primary surface, with a clipper bound to the window; false when either cannot be made.
bool dd_make_primary(IDirectDraw7* dd, HWND window, IDirectDrawSurface7*& primary,
                     IDirectDrawClipper*& clipper);

// Black: luminance 0 and chroma 128 for 12-bit YUV, a colour fill of 0 otherwise.
void dd_clear(IDirectDrawSurface7* s);

// Makes a picture surface of the size and format, cleared; false when it cannot be made.
bool dd_create_picture(IDirectDraw7* dd, const DDPIXELFORMAT& format, dd_picture& p, int width, int height);

// Grows the surface when the picture does not fit (pictures are bounded by the caller).
bool dd_fit_picture(IDirectDraw7* dd, const DDPIXELFORMAT& format, dd_picture& p, int width, int height);

// Copies an I420 picture (or packed rows for RGB surfaces) into the surface; false when it does not
// fit or the surface cannot be locked.
bool dd_upload(dd_picture& p, int width, int height, const BYTE* picture);

// Points the surface at the picture itself (I420, or packed rows of the format for the others), so
// that it is scaled from where it lies instead of being copied first; false when the surface
// cannot take it (odd sizes of a planar picture), and then dd_fit_picture and dd_upload serve.
bool dd_point_picture(dd_picture& p, int format_index, int width, int height, const BYTE* picture);

void dd_release(dd_picture& p);

// Releases a DirectDraw object the back end holds and forgets it.
template <class T> void dd_release(T*& object) {
    if (object)
        object->Release();
    object = nullptr;
}

// The wall's background colour on the window until the first present.
void dd_paint_background(HWND window, const RECT& wall);

} // namespace nZuLib::nZuDraw
