/*
 * Draws the wall with GDI alone: DrawDib stretches pictures into the pixels of a 32-bit bitmap as
 * large as the wall, and present_wall() copies that bitmap to the window. The bitmap stays
 * selected in memory_dc_, so texts and outlines reach it through GDI, while pictures are written
 * through composed_pixels_, a view of the same memory. Work on the bitmap as a whole takes
 * hold_pixels() first; a picture goes through draw_in_lane(), which names the lane whose DrawDib
 * handle to use.
 */
#include "wall/zuGdi.h"

#include "media/ddraw.h"

#include <algorithm>
#include <cstring>

namespace nZuLib::nZuDraw {
namespace {

using lock_t = std::lock_guard<std::recursive_mutex>;

constexpr COLORREF gdi_shadow = 0x000000;

// Rows of a DIB are padded to whole 32-bit words: 5 pixels at 24 bits are 120 bits, (120 + 31) /
// 32 = 4 words, so 16 bytes and not 15.
size_t dib_stride(int width, int bpp) {
    return static_cast<size_t>(((width * bpp + 31) / 32) * 4);
}

} // namespace

zuGdi::zuGdi(HWND window, int pixelFormat, int division, unsigned pictureBuffers)
    : zuDrawCore(window, pixelFormat, division, pictureBuffers,
                 traits{draw_gdi_not_ready, true, false, false, false, true}) {
    {
        lock_t lk(wall_lock_);
        // A failed rebuild leaves the error, but this back end is ready all the same.
        if (!rebuild_composition())
            set_error(draw_gdi_not_ready);
    }
    set_ready(true);
    lanes_[0] = DrawDibOpen();
    start(division);
}

zuGdi::~zuGdi() {
    finish();
    lock_t lk(wall_lock_);
    auto whole = hold_pixels();
    set_ready(false);
    if (memory_dc_) {
        // A bitmap cannot be deleted while it is selected in a device context, so the context's
        // own first one goes back before composed_ is deleted.
        if (first_bitmap_)
            SelectObject(memory_dc_, first_bitmap_);
        DeleteDC(memory_dc_);
    }
    if (composed_)
        DeleteObject(composed_);
    for (HDRAWDIB lane : lanes_) {
        if (lane)
            DrawDibClose(lane);
    }
}

// The new bitmap is made and selected before the old one is dropped, so a failure at any step
// leaves the former composition and its size in use.
bool zuGdi::rebuild_composition() {
    auto whole = hold_pixels();
    const int w = wall_.right - wall_.left;
    const int h = wall_.bottom - wall_.top;
    if (w <= 0 || h <= 0)
        return false;
    HBITMAP fresh = media::create_top_down_dib(w, h, 32, nullptr);
    if (!fresh)
        return false;
    if (!memory_dc_)
        memory_dc_ = CreateCompatibleDC(nullptr);
    HGDIOBJ old = memory_dc_ ? SelectObject(memory_dc_, fresh) : nullptr;
    if (!old) {
        DeleteObject(fresh);
        return false;
    }
    // Only the first swap hands back the context's own bitmap; later ones return the former
    // composed_, which must not be kept here as it is deleted next.
    if (!first_bitmap_)
        first_bitmap_ = old;
    if (composed_)
        DeleteObject(composed_);
    composed_ = fresh;
    // The whole wall, where the tiles lie: a composed area cut to fours would leave the last pixels
    // of the right and bottom tiles uncleared, and its stretch onto the window would move every
    // tile's picture by up to three pixels into its neighbour.
    composed_w_ = w;
    composed_h_ = h;
    // The view still points into the bitmap just deleted, so it is taken anew before hold_pixels()
    // ends.
    take_composed_pixels();
    layout_visible();
    return true;
}

void zuGdi::clear_composition() {
    auto whole = hold_pixels();
    if (!memory_dc_)
        return;
    RECT r{0, 0, composed_w_, composed_h_};
    FillRect(memory_dc_, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
}

SIZE zuGdi::full_screen_size() {
    // The primary screen's size, whatever monitor shows the window.
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    if (GetMonitorInfoW(MonitorFromWindow(nullptr, MONITOR_DEFAULTTOPRIMARY), &mi))
        return SIZE{mi.rcMonitor.right - mi.rcMonitor.left, mi.rcMonitor.bottom - mi.rcMonitor.top};
    return SIZE{wall_.right - wall_.left, wall_.bottom - wall_.top};
}

void zuGdi::after_flag_change(int which, bool on) {
    if (on)
        return;
    if (which == 32)
        clear_composition();
    else
        present();
}

// False means only that begin_op() refused; bad arguments and failed draws set an error and still
// return true.
bool zuGdi::drawPictureFor(const tile_info* info, int position, int width, int height, const BYTE* picture,
                           int bpp) {
    if (!begin_op())
        return false;
    if (position < 0 || position >= wall_positions || !picture || width <= 0 || height <= 0 ||
        (bpp != 24 && bpp != 32)) {
        set_error(draw_gdi_not_ready);
        return true;
    }
    // Larger pictures than the buffers grow them, up to the largest picture a recorder sends.
    if (width > picture_max_width || height > picture_max_height) {
        set_error(draw_not_drawn);
        return true;
    }
    BITMAPINFOHEADER bih{};
    bih.biSize = sizeof bih;
    bih.biWidth = width;
    // The picture's rows run top-down: a negative height says so, and the picture is drawn where it
    // lies, with no flipped copy.
    bih.biHeight = -height;
    bih.biPlanes = 1;
    bih.biBitCount = static_cast<WORD>(bpp);
    bih.biCompression = BI_RGB;
    bih.biSizeImage = static_cast<DWORD>(dib_stride(width, bpp) * height);
    const lane_draw result =
        draw_in_lane(info, position, width, height, [&](int lane, const RECT& dst, const RECT& src) {
            // Handles beyond lane 0 are opened at a lane's first picture and kept for the
            // destructor to close; if opening fails, the next picture in that lane tries again.
            HDRAWDIB& drawdib = lanes_[static_cast<size_t>(lane)];
            if (!drawdib)
                drawdib = DrawDibOpen();
            return media::draw_dib_to_pixels(drawdib, composed_pixels_, dst.left, dst.top,
                                             dst.right - dst.left, dst.bottom - dst.top, &bih, picture,
                                             src.left, src.top, src.right - src.left,
                                             src.bottom - src.top) != FALSE;
        });
    if (result != lane_draw::drawn)
        set_error(draw_gdi_not_ready);
    return true;
}

void zuGdi::take_composed_pixels() {
    composed_pixels_ = ui::gdi::dc_pixels_view{};
    if (memory_dc_)
        ui::gdi::dc_pixels(memory_dc_, composed_pixels_);
}

void zuGdi::present() {
    if (!begin_op())
        return;
    present_wall();
}

void zuGdi::present_wall() {
    lock_t lk(wall_lock_);
    auto whole = hold_pixels();
    if (!memory_dc_)
        return;
    // Texts and outlines are drawn into the composition itself, so they stay there after the copy
    // and captureInto() finds them.
    if (show_text_) {
        for (int p = first_position_; p <= last_position_ && p < wall_positions; ++p)
            draw_texts(memory_dc_, p, 0x1F, line0_cut::shown, gdi_shadow);
    }
    if (show_borders_)
        draw_outlines(memory_dc_, composed_w_, composed_h_);
    HDC screen = media::window_screen_dc(window_);
    if (!screen)
        return;
    // One to one as a rule; if a rebuild failed, the composition keeps its old size and is
    // stretched to the wall.
    StretchBlt(screen, wall_.left, wall_.top, wall_.right - wall_.left, wall_.bottom - wall_.top, memory_dc_,
               0, 0, composed_w_, composed_h_, SRCCOPY);
    media::release_window_screen_dc(window_, screen);
}

bool zuGdi::captureInto(int position, void* header, void* pixels, std::size_t capacity) {
    if (!begin_op() || position >= wall_positions)
        return false;
    lock_t lk(wall_lock_);
    auto whole = hold_pixels();
    RECT area;
    if (!memory_dc_ || !capture_rect(position, composed_w_, composed_h_, area))
        return false;
    return capture_area(memory_dc_, area, header, pixels, capacity);
}

} // namespace nZuLib::nZuDraw
