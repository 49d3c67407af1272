/*
 * Draws the video wall through DirectDraw. Pictures from stream threads are stretched tile by tile
 * from a lane's picture surface into one off-screen composition; present_wall then draws outlines
 * and texts over it and copies it to the primary surface. Because outlines and texts land in the
 * composition itself, hiding them takes a clear and fresh frames. The tile table, division and
 * lane bookkeeping come from the shared core. Code that needs both locks takes wall_lock_ before
 * the pixels.
 */
#include "wall/zuDDraw.h"

#include <algorithm>
#include <cstring>

namespace nZuLib::nZuDraw {
namespace {

using lock_t = std::lock_guard<std::recursive_mutex>;

constexpr COLORREF ddraw_shadow = 0x0A0000;

} // namespace

zuDDraw::zuDDraw(HWND window, int pixelFormat, int division, unsigned pictureBuffers)
    : dd_backend(window, pixelFormat, division, pictureBuffers,
                 traits{draw_ddraw_not_ready, false, true, true, true, true}) {
    if (initialise())
        set_ready(true);
    else
        set_error(draw_ddraw_not_ready);
    // Runs here because a base constructor cannot reach this class's overrides, and after
    // set_ready because resetTiles and setDivision turn back at begin_op while the back end is not
    // ready.
    start(division);
}

zuDDraw::~zuDDraw() {
    // The closing reset goes through begin_op, so it has to come before set_ready(false).
    finish();
    lock_t lk(wall_lock_);
    auto whole = hold_pixels();
    // Still under wall_lock_: a draw waiting for that lock finds the back end not ready and hands
    // its lane back instead of using released surfaces.
    release_all();
    set_ready(false);
}

bool zuDDraw::initialise() {
    if (pixel_format_ < 0 || pixel_format_ >= dd_pixel_format_count)
        return false;
    // The device is the one whose monitor holds the window; the default device otherwise.
    dd_ = dd_device_for(monitor_, window_);
    if (!dd_)
        return false;
    DDCAPS caps{};
    caps.dwSize = sizeof caps;
    dd_->GetCaps(&caps, nullptr);

    if (!dd_make_primary(dd_, window_, primary_, clipper_))
        return false;

    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    // An empty client area still gets a 1 x 1 composition, since a surface cannot have a size of
    // zero.
    desc.dwWidth = static_cast<DWORD>(std::max<LONG>(1, wall_.right - wall_.left));
    desc.dwHeight = static_cast<DWORD>(std::max<LONG>(1, wall_.bottom - wall_.top));
    if (dd_->CreateSurface(&desc, &composition_, nullptr) != DD_OK)
        return false;
    dd_clear(composition_);
    // The first lane's picture surface tells whether the format can be made; the other lanes make
    // theirs when a stream thread first draws in them.
    return dd_create_picture(dd_, dd_pixel_format(pixel_format_), pictures_.front(), dd_picture_width,
                             dd_picture_height);
}

void zuDDraw::release_all() {
    for (auto& p : pictures_)
        dd_release(p);
    dd_release(composition_);
    dd_release(primary_);
    dd_release(clipper_);
    dd_release(dd_);
}

void zuDDraw::clear_composition() {
    auto whole = hold_pixels();
    dd_clear(composition_);
}

SIZE zuDDraw::full_screen_size() {
    return dd_full_screen_size(window_, monitor_rect_);
}

// Replaces the composition by one of wall_'s present size; callers hold wall_lock_ and set wall_
// first. On failure the back end stops being ready, so begin_op refuses the calls that follow. The
// lanes' picture surfaces stay, as their size does not depend on the wall.
bool zuDDraw::rebuild_composition() {
    auto whole = hold_pixels();
    dd_release(composition_);
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    desc.dwWidth = static_cast<DWORD>(wall_.right - wall_.left);
    desc.dwHeight = static_cast<DWORD>(wall_.bottom - wall_.top);
    if (!dd_ || dd_->CreateSurface(&desc, &composition_, nullptr) != DD_OK) {
        set_ready(false);
        set_error(draw_ddraw_not_ready);
        return false;
    }
    layout_visible();
    dd_clear(composition_);
    return true;
}

void zuDDraw::after_flag_change(int, bool) {
    redraw();
}

void zuDDraw::texts_onto(IDirectDrawSurface7* s) {
    const int n = tile_count_of(division_);
    if (!show_text_ || n == 64 || !s)
        return;
    unsigned mask = 0;
    if (n <= 9)
        mask = 0x1F;
    else if (n <= 16)
        mask = 0x17 | (full_screen_ ? 0x08 : 0);
    else if (n <= 36)
        mask = 0x10 | (full_screen_ ? 0x0F : 0);
    // Line 0 shows as much as the tile's width holds in the wall's font; at 36 tiles none of it.
    const line0_cut cut0 = n == 36 ? line0_cut::none : line0_cut::shown;
    HDC dc = nullptr;
    if (s->GetDC(&dc) != DD_OK)
        return;
    for (int p = first_position_; p <= last_position_ && p < wall_positions; ++p)
        draw_texts(dc, p, mask, cut0, ddraw_shadow);
    s->ReleaseDC(dc);
}

bool zuDDraw::drawPictureFor(const tile_info* info, int position, int width, int height, const BYTE* picture,
                             int) {
    if (!begin_op())
        return false;
    // Not drawn is told by the last error only: the answer stays true.
    if (position < 0 || position >= wall_positions || !picture || width <= 0 || height <= 0 ||
        width > picture_max_width || height > picture_max_height) {
        set_error(draw_not_drawn);
        return true;
    }
    // draw_in_lane indexes the table without a check, so the position has to be tested above. The
    // lane belongs to this call while the lambda runs, which is why its surface needs no lock.
    const lane_draw result =
        draw_in_lane(info, position, width, height, [&](int lane, const RECT& dst, const RECT& src) {
            auto& ps = pictures_[static_cast<size_t>(lane)];
            const DDPIXELFORMAT format = dd_pixel_format(pixel_format_);
            if (!ps.surface && !dd_create_picture(dd_, format, ps, dd_picture_width, dd_picture_height))
                return false;
            // Scaled straight from the caller's picture; a picture the surface cannot point at is
            // copied in, the surface grown to the picture's size when it is larger.
            if (!dd_point_picture(ps, pixel_format_, width, height, picture) &&
                (!dd_fit_picture(dd_, format, ps, width, height) || !dd_upload(ps, width, height, picture)))
                return false;
            RECT d = dst;
            RECT s = src;
            // A busy blitter makes this fail at once, and the frame is dropped rather than holding
            // up the stream thread.
            return composition_ && composition_->Blt(&d, ps.surface, &s, DDBLT_DONOTWAIT, nullptr) == DD_OK;
        });
    if (result != lane_draw::drawn)
        set_error(draw_not_drawn);
    return true;
}

void zuDDraw::present() {
    if (!begin_op())
        return;
    present_wall();
}

void zuDDraw::present_wall() {
    lock_t lk(wall_lock_);
    auto whole = hold_pixels();
    POINT origin{0, 0};
    ClientToScreen(window_, &origin);
    switch (follow_monitor()) {
        case monitor_move::failed:
            set_error(draw_ddraw_not_ready);
            return;
        case monitor_move::moved:
            dd_clear(composition_);
            break;
        case monitor_move::same:
            break;
    }
    // Counts from the monitor's corner: a client origin at x 2020 on a monitor that begins at 1920
    // puts a wall with left 0 at 100.
    RECT dest{wall_.left + origin.x - monitor_rect_.left, wall_.top + origin.y - monitor_rect_.top,
              wall_.right + origin.x - monitor_rect_.left, wall_.bottom + origin.y - monitor_rect_.top};
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    HDC dc = nullptr;
    const bool got_dc = composition_ && composition_->GetDC(&dc) == DD_OK;
    if (got_dc) {
        composition_->GetSurfaceDesc(&desc);
        SetBkMode(dc, TRANSPARENT);
        if (show_borders_)
            draw_outlines(dc, static_cast<int>(desc.dwWidth), static_cast<int>(desc.dwHeight));
        // The DC locks the surface, so it goes back before texts_onto asks for its own and before
        // the Blt.
        composition_->ReleaseDC(dc);
        texts_onto(composition_);
        if (primary_->Blt(&dest, composition_, nullptr, DDBLT_WAIT, nullptr) == DD_OK)
            return;
    }
    // Lost surfaces: back they come, blank; the pictures return with the next frames.
    if (primary_)
        primary_->Restore();
    if (composition_ && composition_->Restore() == DD_OK)
        dd_clear(composition_);
    for (auto& p : pictures_) {
        if (p.surface)
            p.surface->Restore();
    }
}

bool zuDDraw::captureInto(int position, void* header, void* pixels, std::size_t capacity) {
    if (!begin_op() || position >= wall_positions)
        return false;
    lock_t lk(wall_lock_);
    auto whole = hold_pixels();
    if (!composition_)
        return false;
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    composition_->GetSurfaceDesc(&desc);
    // Frames drawn since the last present may have covered the texts, so they go on again before
    // the picture is read.
    texts_onto(composition_);
    RECT area;
    if (!capture_rect(position, static_cast<int>(desc.dwWidth), static_cast<int>(desc.dwHeight), area))
        return false;
    HDC dc = nullptr;
    if (composition_->GetDC(&dc) != DD_OK)
        return false;
    const bool ok = capture_area(dc, area, header, pixels, capacity);
    composition_->ReleaseDC(dc);
    return ok;
}

} // namespace nZuLib::nZuDraw
