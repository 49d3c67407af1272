#pragma once
// What the screen shows inside a window: a 32-bit layer over the window's view, written by blits to
// the primary surface and by the GDI path, shown at the view's next paint. Drawing threads write a
// layer and the user-interface thread paints it: both only while they hold the screens' lock.

#include "ui/gdi.h"

#include <mutex>

namespace media::detail {

struct screen_target {
    BYTE* bits = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
    HBITMAP dib = nullptr;
    // Every pixel's unused top byte is 0xFF, as the toolkit's 32-bit RGB wants it: the view then
    // shows the layer as it is, without an opaque copy.
    bool opaque = false;
};

// The lock every layer is written and read under. Recursive: a context on a layer keeps it from
// window_screen_dc to release_window_screen_dc, and its thread may blit to a primary meanwhile.
std::unique_lock<std::recursive_mutex> lock_screens();

// The window's layer at its client size (made or resized on demand); false for a window without
// view. The caller holds lock_screens() for as long as it uses the layer's pixels.
bool screen_of(HWND hwnd, screen_target& out);
// Records whether the window's layer is wholly opaque now (a blit to the primary covered it with
// opaque pixels) or may not be. The caller holds lock_screens().
void set_layer_opaque(HWND hwnd, bool opaque);
// Copies n pixels with their unused top byte set, so that the toolkit shows them opaque.
void copy_opaque(DWORD* to, const DWORD* from, int n);
// Sets the unused top byte of a rectangle of a 32-bit layer.
void make_opaque(BYTE* bits, int stride, const RECT& r);
// Shows what was written: the view repaints on the user-interface thread (posted from others).
void screen_changed(HWND hwnd);
// Shows every window's layer again (an overlay moved, came or went).
void all_screens_changed();
// Puts the overlays the screen shows over a copy of a window's layer (the overlay part of the device).
void compose_overlays(HWND hwnd, BYTE* bits, int width, int height, int stride);
bool any_overlay_shown();

} // namespace media::detail
