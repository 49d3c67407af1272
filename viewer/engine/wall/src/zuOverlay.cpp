/*
 * Shows the wall through a DirectDraw hardware overlay: pictures are blitted to overlay_, which
 * the hardware shows where the primary surface holds the colour key. Texts go from scratch_ to
 * text_, and compose_primary() lays them with the outlines over a key-coloured compose_ and copies
 * that to the primary, so they lie on the primary and not in the overlay. compute_rectangles()
 * places both for the window's present position and can drop the whole device, so callers go on
 * only if it returns true. The surfaces and rectangles are shared under wall_lock_, which is
 * recursive because these methods call each other while holding it.
 */
#include "wall/zuOverlay.h"

#include <algorithm>
#include <cstring>

namespace nZuLib::nZuDraw {
namespace {

using lock_t = std::lock_guard<std::recursive_mutex>;

// Not quite black: black is the see-through colour of text_, so a shadow of 0 would vanish when
// the texts are blitted over the key.
constexpr COLORREF overlay_shadow = 0x0A0000;
// The width of a sizing border at the system's default metrics: a stretched overlay reaches this far
// past the wall on both sides, where the primary holds no key and so shows nothing of it.
constexpr int sizing_frame = 4;

bool visible_in(const RECT& r) {
    return r.right > r.left && r.bottom > r.top;
}

// The clamp comes before the cast because a converted colour can leave the byte range: luminance
// 255 with V at 100 gives 395.3, which must become 255.
BYTE clamp_byte(double v) {
    return static_cast<BYTE>(std::clamp(v, 0.0, 255.0));
}

} // namespace

zuOverlay::zuOverlay(HWND window, int pixelFormat, int division, COLORREF colourKey, unsigned pictureBuffers)
    : dd_backend(window, pixelFormat, division, pictureBuffers,
                 traits{draw_overlay_not_ready, true, false, true, true}),
      colour_key_(colourKey) {
    {
        lock_t lk(wall_lock_);
        if (initialise()) {
            set_ready(true);
        } else {
            // No overlay hardware, or none free: the main dialog falls back to another back end.
            release_all();
            set_error(draw_overlay_not_ready);
        }
    }
    start(division);
}

zuOverlay::~zuOverlay() {
    finish();
    lock_t lk(wall_lock_);
    release_all();
    set_ready(false);
}

// --- device resources ---

IDirectDrawSurface7* zuOverlay::make_plain(int width, int height) {
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    // No pixel format is asked for, so DirectDraw gives the surface that of the display, and it
    // can be blitted to the primary without conversion.
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    desc.dwWidth = static_cast<DWORD>(width);
    desc.dwHeight = static_cast<DWORD>(height);
    IDirectDrawSurface7* s = nullptr;
    if (!dd_ || dd_->CreateSurface(&desc, &s, nullptr) != DD_OK)
        return nullptr;
    return s;
}

// Any step may fail and leave the earlier resources in place; the constructor then calls
// release_all().
bool zuOverlay::initialise() {
    if (pixel_format_ < 0 || pixel_format_ >= dd_pixel_format_count)
        return false;
    dd_ = dd_device_for(monitor_, window_);
    if (!dd_)
        return false;
    caps_ = DDCAPS{};
    caps_.dwSize = sizeof caps_;
    dd_->GetCaps(&caps_, nullptr);

    if (!dd_make_primary(dd_, window_, primary_, clipper_))
        return false;
    if (!create_wall_surfaces())
        return false;
    for (auto& p : pictures_) {
        if (!dd_create_picture(dd_, dd_pixel_format(pixel_format_), p, dd_picture_width, dd_picture_height))
            return false;
    }
    if (!create_overlay())
        return false;
    // DDOVER_KEYDESTOVERRIDE with DDOVER_DDFX makes the hardware take the destination key from fx_
    // and not from the primary surface.
    overlay_flags_ = DDOVER_SHOW | DDOVER_KEYDESTOVERRIDE | DDOVER_DDFX;
    fx_ = DDOVERLAYFX{};
    fx_.dwSize = sizeof fx_;
    if (caps_.dwCKeyCaps & DDCKEYCAPS_DESTOVERLAY) {
        // The key must be the raw pixel value in the primary's own format, not a COLORREF. Low and
        // high are equal because the range holds one colour.
        const DWORD key = match_colour(primary_, colour_key_);
        fx_.dckDestColorkey = DDCOLORKEY{key, key};
    }
    dd_clear(overlay_);
    return true;
}

bool zuOverlay::create_wall_surfaces() {
    // A wall of no width or height still gets surfaces; its overlay is hidden.
    const int w = std::max<int>(1, wall_.right - wall_.left);
    const int h = std::max<int>(1, wall_.bottom - wall_.top);
    compose_ = make_plain(w, h);
    text_ = make_plain(w, h);
    scratch_ = make_plain(w, h);
    if (!compose_ || !text_ || !scratch_)
        return false;
    // Black marks the places without text: the keyed BltFast in compose_primary() skips such
    // pixels and leaves the key colour below them.
    const DWORD black = match_colour(text_, 0);
    DDCOLORKEY key{black, black};
    if (text_->SetColorKey(DDCKEY_SRCBLT, &key) != DD_OK)
        return false;
    for (IDirectDrawSurface7* s : {compose_, text_, scratch_})
        dd_clear(s);
    return true;
}

bool zuOverlay::create_overlay() {
    // The visible count changes as overlays come and go: read it now.
    caps_ = DDCAPS{};
    caps_.dwSize = sizeof caps_;
    if (!dd_ || dd_->GetCaps(&caps_, nullptr) != DD_OK)
        return false;
    // The hardware must offer overlays that stretch and have one free: with a maximum of 1 and 1
    // already visible, this fails.
    if (!(caps_.dwCaps & DDCAPS_OVERLAY) || !(caps_.dwCaps & DDCAPS_OVERLAYSTRETCH) ||
        caps_.dwCurrVisibleOverlays >= caps_.dwMaxVisibleOverlays)
        return false;
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    desc.ddsCaps.dwCaps = DDSCAPS_OVERLAY | DDSCAPS_VIDEOMEMORY;
    desc.dwWidth = static_cast<DWORD>(std::max<int>(1, wall_.right - wall_.left));
    desc.dwHeight = static_cast<DWORD>(std::max<int>(1, wall_.bottom - wall_.top));
    desc.ddpfPixelFormat = dd_pixel_format(pixel_format_);
    if (dd_->CreateSurface(&desc, &overlay_, nullptr) != DD_OK) {
        overlay_ = nullptr;
        return false;
    }
    // Its description as one lock reports it (the pitch the driver chose).
    overlay_desc_ = DDSURFACEDESC2{};
    overlay_desc_.dwSize = sizeof overlay_desc_;
    if (overlay_->Lock(nullptr, &overlay_desc_, DDLOCK_WAIT, nullptr) != DD_OK)
        return false;
    overlay_->Unlock(nullptr);
    // The pointer is valid only while the surface is locked, so it is not kept.
    overlay_desc_.lpSurface = nullptr;
    // The size is read back from the surface, and the ratios and source_ are worked out from it
    // rather than from the size asked for.
    overlay_w_ = static_cast<int>(overlay_desc_.dwWidth);
    overlay_h_ = static_cast<int>(overlay_desc_.dwHeight);
    return overlay_w_ > 0 && overlay_h_ > 0;
}

void zuOverlay::release_wall_surfaces() {
    dd_release(overlay_);
    dd_release(compose_);
    dd_release(text_);
    dd_release(scratch_);
}

// Surfaces go before the device that made them, so dd_ is last. This also runs after a
// half-finished initialise(), when some members are still null.
void zuOverlay::release_all() {
    for (auto& p : pictures_) {
        dd_clear(p.surface);
        dd_release(p);
    }
    release_wall_surfaces();
    dd_release(primary_);
    dd_release(clipper_);
    dd_release(dd_);
}

void zuOverlay::mark_not_ready() {
    set_ready(false);
    set_error(draw_overlay_not_ready);
}

// Finds the raw pixel value of a colour by letting GDI convert it: one pixel is set through a
// device context, read back through a lock, and then given its old colour again. 0xFFFFFFFF stands
// for failure.
DWORD zuOverlay::match_colour(IDirectDrawSurface7* s, COLORREF colour) {
    if (!s)
        return 0xFFFFFFFFu;
    IDirectDrawSurface7* target = s;
    IDirectDrawSurface7* twin = nullptr;
    HDC dc = nullptr;
    if (s->GetDC(&dc) != DD_OK) {
        // The primary gives no context of its own here: a one-pixel surface of its format stands in.
        DDSURFACEDESC2 d{};
        d.dwSize = sizeof d;
        if (!dd_ || s->GetSurfaceDesc(&d) != DD_OK)
            return 0xFFFFFFFFu;
        DDSURFACEDESC2 t{};
        t.dwSize = sizeof t;
        t.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        t.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
        t.dwWidth = 1;
        t.dwHeight = 1;
        t.ddpfPixelFormat = d.ddpfPixelFormat;
        if (dd_->CreateSurface(&t, &twin, nullptr) != DD_OK)
            return 0xFFFFFFFFu;
        target = twin;
        if (twin->GetDC(&dc) != DD_OK) {
            twin->Release();
            return 0xFFFFFFFFu;
        }
    }
    const COLORREF old = GetPixel(dc, 0, 0);
    SetPixel(dc, 0, 0, colour);
    // The context has to be released before the lock, as a surface cannot be locked while its
    // context is out.
    target->ReleaseDC(dc);
    DWORD value = 0xFFFFFFFFu;
    DDSURFACEDESC2 d{};
    d.dwSize = sizeof d;
    if (target->Lock(nullptr, &d, DDLOCK_WAIT, nullptr) == DD_OK) {
        std::memcpy(&value, d.lpSurface, sizeof value);
        const DWORD bits = d.ddpfPixelFormat.dwRGBBitCount;
        // Four bytes were copied, so a narrower pixel brings its neighbour's bits along: at 16
        // bits the mask is 0xFFFF. At 32 bits the shift would be undefined, hence the test.
        if (bits < 32)
            value &= (1u << bits) - 1;
        target->Unlock(nullptr);
    }
    if (target->GetDC(&dc) == DD_OK) {
        SetPixel(dc, 0, 0, old);
        target->ReleaseDC(dc);
    }
    if (twin)
        twin->Release();
    return value;
}

// This wipes the key and the outlines from compose_ as well, but not from the primary, which keeps
// its contents until the next compose_primary().
void zuOverlay::clear_overlay() {
    dd_clear(compose_);
    dd_clear(overlay_);
}

void zuOverlay::clear_composition() {
    clear_overlay();
}

SIZE zuOverlay::full_screen_size() {
    return dd_full_screen_size(window_, monitor_rect_);
}

bool zuOverlay::rebuild_composition() {
    // The old overlay must go first: while visible it counts against the limit that
    // create_overlay() checks, and on hardware with a single overlay the new one would be refused.
    release_wall_surfaces();
    if (!create_wall_surfaces() || !create_overlay()) {
        mark_not_ready();
        return false;
    }
    layout_visible();
    clear_overlay();
    redraw_all_texts();
    // The primary is composed before the windows show the new size.
    if (compute_rectangles())
        compose_primary();
    return true;
}

// --- texts ---

void zuOverlay::texts_of(int position) {
    // Positions that are not visible are skipped here, which lets redraw_all_texts() simply run
    // through every position.
    if (!show_text_ || !scratch_ || !text_ || position < first_position_ || position > last_position_ ||
        position >= wall_positions)
        return;
    // The whole scratch surface is cleared so that the copy below carries this tile's text alone,
    // and its empty parts erase the old text.
    dd_clear(scratch_);
    HDC dc = nullptr;
    if (scratch_->GetDC(&dc) != DD_OK)
        return;
    SetBkMode(dc, TRANSPARENT);
    // Every line at every tile count, line 0 whole.
    draw_texts(dc, position, 0x1F, line0_cut::shown, overlay_shadow);
    scratch_->ReleaseDC(dc);
    DDSURFACEDESC2 d{};
    d.dwSize = sizeof d;
    scratch_->GetSurfaceDesc(&d);
    const RECT r = table_.positions[position].rect;
    const LONG w = static_cast<LONG>(d.dwWidth);
    const LONG h = static_cast<LONG>(d.dwHeight);
    // The copy lands one pixel further right and down, so the far edges are trimmed to keep it in
    // the tile and on the surface. On a surface 800 wide, a tile ending at 400 is copied up to 399
    // and lands up to 400; one ending at 800 is copied up to 798 and lands up to 799.
    RECT from{std::max<LONG>(0, r.left), std::max<LONG>(0, r.top),
              std::min(w, r.right - (r.right >= w ? 2 : 1)), std::min(h, r.bottom - (r.bottom >= h ? 2 : 1))};
    if (!visible_in(from))
        return;
    // One pixel right and down, replacing what the text surface held there.
    text_->BltFast(static_cast<DWORD>(from.left + 1), static_cast<DWORD>(from.top + 1), scratch_, &from,
                   DDBLTFAST_NOCOLORKEY | DDBLTFAST_WAIT);
}

void zuOverlay::redraw_all_texts() {
    lock_t lk(wall_lock_);
    dd_clear(text_);
    for (int p = 0; p < wall_positions; ++p)
        texts_of(p);
}

void zuOverlay::after_text_change(int position) {
    texts_of(position);
}

// --- rectangles and composition ---

bool zuOverlay::compute_rectangles() {
    const LONG ww = wall_.right - wall_.left;
    const LONG wh = wall_.bottom - wall_.top;
    // Both start as the wall in client coordinates. primary_dest_ is only moved with the window,
    // while dest_ is also stretched, clipped and aligned to what the overlay hardware accepts.
    dest_ = wall_;
    primary_dest_ = wall_;
    source_ = RECT{0, 0, overlay_w_, overlay_h_};
    // Ratios are in thousandths, the unit of the driver's stretch limits: a destination 1000 wide
    // for an overlay 800 wide gives 1250. An empty overlay gives 0, which clip() below takes as a
    // sign to do nothing.
    auto ratios = [&] {
        ratio_x_ = overlay_w_ > 0 ? static_cast<int>((dest_.right - dest_.left) * 1000 / overlay_w_) : 0;
        ratio_y_ = overlay_h_ > 0 ? static_cast<int>((dest_.bottom - dest_.top) * 1000 / overlay_h_) : 0;
    };
    ratios();

    const monitor_move move = follow_monitor();
    if (move == monitor_move::failed) {
        // Everything is gone after this, the device included, so a caller that gets false must not
        // touch the surfaces without testing them.
        release_all();
        mark_not_ready();
        return false;
    }
    if (move == monitor_move::moved) {
        clear_overlay();
        redraw_all_texts();
        // The overlay's size is read again after the move, in case its surface is no longer the
        // same one.
        source_ = RECT{0, 0, overlay_w_, overlay_h_};
        ratios();
    }

    POINT origin{0, 0};
    ClientToScreen(window_, &origin);
    // From client to monitor coordinates: a client area at x = 2100 on a monitor that starts at
    // 1920 moves the rectangles by 180.
    const LONG dx = origin.x - monitor_rect_.left;
    const LONG dy = origin.y - monitor_rect_.top;
    for (RECT* r : {&dest_, &primary_dest_})
        *r = RECT{r->left + dx, r->top + dy, r->right + dx, r->bottom + dy};

    if (caps_.dwCaps & DDCAPS_OVERLAYSTRETCH) {
        const auto min = static_cast<LONG>(caps_.dwMinOverlayStretch);
        const auto max = static_cast<LONG>(caps_.dwMaxOverlayStretch);
        // Below the least stretch the destination is widened. With a minimum of 2000 and a wall
        // 400 wide it becomes 8 + 400 * 2001 / 1000 = 808; the extra thousandth makes up for
        // integer division. Only the width is adjusted, not the height.
        if (min != 0 && ratio_x_ < min)
            dest_.right = dest_.left + 2 * sizing_frame + ww * (min + 1) / 1000;
        // Shrunk to the largest stretch the hardware takes; widened, it would be refused again.
        if (max != 0 && ratio_x_ > max)
            dest_.right = dest_.left + ww * max / 1000;
        ratios();
    }

    // The overlay shows inside its monitor only: what lies beyond is cut from both rectangles.
    const LONG mw = monitor_rect_.right - monitor_rect_.left;
    const LONG mh = monitor_rect_.bottom - monitor_rect_.top;
    // Cuts one axis, turning screen pixels into overlay pixels through the ratio. At 1250, a left
    // edge of -100 becomes 0 and the source starts at 80. At 1000, a right edge of 2000 on a
    // monitor 1920 wide takes 80 off the end of the source. A wall wholly beyond the right edge
    // ends up with its right before its left, and present_wall() then hides the overlay.
    auto clip = [](LONG& d0, LONG& d1, LONG& s0, LONG& s1, LONG extent, LONG wall, int ratio) {
        if (ratio <= 0)
            return;
        if (d0 < 0) {
            s0 = -d0 * 1000 / ratio;
            d0 = 0;
        }
        if (d1 > extent) {
            s1 = wall - (d1 - extent) * 1000 / ratio;
            d1 = extent;
        }
    };
    clip(dest_.left, dest_.right, source_.left, source_.right, mw, ww, ratio_x_);
    clip(dest_.top, dest_.bottom, source_.top, source_.bottom, mh, wh, ratio_y_);

    // Alignment the hardware asks for. Boundaries round to the nearest multiple; sizes are widths,
    // rounded so that the rectangle stays inside the overlay and the monitor.
    auto nearest = [](LONG v, LONG a) { return (v + a / 2) / a * a; };
    const LONG abs = static_cast<LONG>(caps_.dwAlignBoundarySrc);
    const LONG ass = static_cast<LONG>(caps_.dwAlignSizeSrc);
    const LONG abd = static_cast<LONG>(caps_.dwAlignBoundaryDest);
    const LONG asd = static_cast<LONG>(caps_.dwAlignSizeDest);
    if ((caps_.dwCaps & DDCAPS_ALIGNBOUNDARYSRC) && abs > 0)
        source_.left = nearest(source_.left, abs);
    if ((caps_.dwCaps & DDCAPS_ALIGNSIZESRC) && ass > 0) {
        LONG w = nearest(source_.right - source_.left, ass);
        // Rounding up may pass the overlay's edge: 638 at a multiple of 16 gives 640, so for an
        // overlay 638 wide it is rounded down to 624.
        if (source_.left + w > overlay_w_)
            w = (source_.right - source_.left) / ass * ass;
        source_.right = source_.left + std::max<LONG>(0, w);
    }
    if ((caps_.dwCaps & DDCAPS_ALIGNBOUNDARYDEST) && abd > 0)
        dest_.left = nearest(dest_.left, abd);
    // Rounded down only, because the right edge may already lie on the monitor's border.
    if ((caps_.dwCaps & DDCAPS_ALIGNSIZEDEST) && asd > 0)
        dest_.right = dest_.left + std::max<LONG>(0, (dest_.right - dest_.left) / asd * asd);
    return true;
}

void zuOverlay::compose_primary() {
    if (!compose_ || !text_ || !primary_)
        return;
    bool ok = false;
    HDC dc = nullptr;
    if (compose_->GetDC(&dc) == DD_OK) {
        DDSURFACEDESC2 d{};
        d.dwSize = sizeof d;
        compose_->GetSurfaceDesc(&d);
        const RECT all{0, 0, static_cast<LONG>(d.dwWidth), static_cast<LONG>(d.dwHeight)};
        // GDI converts this colour for the surface just as it did in match_colour(), so the filled
        // pixels equal the key in fx_.
        HBRUSH key = CreateSolidBrush(colour_key_);
        FillRect(dc, &all, key);
        DeleteObject(key);
        SetBkMode(dc, TRANSPARENT);
        if (show_borders_)
            draw_outlines(dc, all.right, all.bottom);
        // The context must be released before the blit. The texts come last and so lie over the
        // outlines.
        compose_->ReleaseDC(dc);
        ok = compose_->BltFast(0, 0, text_, nullptr, DDBLTFAST_SRCCOLORKEY | DDBLTFAST_WAIT) == DD_OK;
        // A wall of no height has nothing to show on the primary.
        if (ok && visible_in(primary_dest_))
            ok = primary_->Blt(&primary_dest_, compose_, nullptr, DDBLT_WAIT, nullptr) == DD_OK;
    }
    // Any failure is treated as lost surfaces. They are restored but not composed again here, so
    // the primary is repainted at the next call.
    if (!ok)
        restore_surfaces();
}

// Restore() gives a surface its memory back but not its contents, so compose_ is cleared and text_
// redrawn. scratch_ has to be restored before text_, because the texts are drawn through it; it
// needs no clearing, as texts_of() does that at each use.
void zuOverlay::restore_surfaces() {
    if (primary_)
        primary_->Restore();
    if (scratch_)
        scratch_->Restore();
    if (compose_ && compose_->Restore() == DD_OK)
        dd_clear(compose_);
    if (text_ && text_->Restore() == DD_OK)
        redraw_all_texts();
    for (auto& p : pictures_) {
        if (p.surface)
            p.surface->Restore();
    }
}

// Repaints the key, outlines and texts on the primary at the current window position; the overlay
// itself is moved only by present_wall().
void zuOverlay::updateOverlay() {
    if (!begin_op())
        return;
    lock_t lk(wall_lock_);
    if (ready() && compute_rectangles())
        compose_primary();
}

void zuOverlay::present() {
    if (!begin_op())
        return;
    present_wall();
}

void zuOverlay::present_wall() {
    lock_t lk(wall_lock_);
    // overlay_ is tested last because compute_rectangles() may release it.
    if (!ready() || !compute_rectangles() || !overlay_)
        return;
    HRESULT hr;
    if (!visible_in(dest_))
        hr = overlay_->UpdateOverlay(nullptr, primary_, nullptr, DDOVER_HIDE, nullptr);
    else
        hr = overlay_->UpdateOverlay(&source_, primary_, &dest_, overlay_flags_, &fx_);
    // A failed update may mean that the surface was lost. Once restored its contents are
    // undefined, so it is cleared, and the next present shows it.
    if (hr != DD_OK && overlay_->Restore() == DD_OK)
        dd_clear(overlay_);
}

zuOverlay::rectangles zuOverlay::overlayRectangles() {
    lock_t lk(wall_lock_);
    return rectangles{source_, dest_, primary_dest_, ratio_x_, ratio_y_};
}

DWORD zuOverlay::destinationKey() {
    lock_t lk(wall_lock_);
    return fx_.dckDestColorkey.dwColorSpaceLowValue;
}

// --- what the shared operations do here ---

void zuOverlay::redraw() {
    lock_t lk(wall_lock_);
    if (!ready())
        return;
    clear_overlay();
    redraw_all_texts();
    // The key is painted at the new place before present_wall() moves the overlay there.
    if (compute_rectangles())
        compose_primary();
    present_wall();
}

void zuOverlay::after_reset() {
    lock_t lk(wall_lock_);
    if (!ready())
        return;
    clear_overlay();
    redraw_all_texts();
    if (compute_rectangles())
        compose_primary();
}

void zuOverlay::after_swap(int a, int b) {
    lock_t lk(wall_lock_);
    // The whole overlay is cleared, not just the two tiles, so the other tiles stay empty until
    // their next pictures arrive.
    clear_overlay();
    texts_of(a);
    texts_of(b);
    if (ready() && compute_rectangles())
        compose_primary();
}

void zuOverlay::after_select() {
    updateOverlay();
}

void zuOverlay::after_font_change() {
    lock_t lk(wall_lock_);
    redraw_all_texts();
    if (ready() && compute_rectangles())
        compose_primary();
}

void zuOverlay::after_flag_change(int which, bool) {
    lock_t lk(wall_lock_);
    // With texts switched off, texts_of() returns at once, so this leaves text_ cleared; switched
    // on, it fills it again.
    if (which == 31)
        redraw_all_texts();
    else if (which == 32)
        clear_overlay();
    if (ready() && compute_rectangles())
        compose_primary();
}

void zuOverlay::clearWall() {
    if (!begin_op())
        return;
    lock_t lk(wall_lock_);
    clear_overlay();
    present_wall();
}

int zuOverlay::selectAt(int x, int y, int value, int keep) {
    const int hit = zuDrawCore::selectAt(x, y, value, keep);
    lock_t lk(wall_lock_);
    // The frames move with the selection; the rectangles stay as the timers left them.
    if (ready())
        compose_primary();
    return hit;
}

// --- pictures ---

bool zuOverlay::drawPictureFor(const tile_info* info, int position, int width, int height,
                               const BYTE* picture, int) {
    // The bit depth is ignored: the picture is taken to be in the pixel format chosen at
    // construction.
    if (!begin_op())
        return false;
    return draw_in_slot(info, position, width, height, picture,
                        [&](int index, const RECT& dst, const RECT& src) {
                            auto& ps = pictures_[static_cast<size_t>(index)];
                            if (!dd_fit_picture(dd_, dd_pixel_format(pixel_format_), ps, width, height) ||
                                !dd_upload(ps, width, height, picture))
                                return false;
                            // Uploaded but not shown while video is hidden.
                            if (!show_video_ || !overlay_)
                                return true;
                            // Blt() takes pointers to non-const rectangles, hence the copies.
                            RECT d = dst;
                            RECT s = src;
                            // Without waiting, a busy blitter makes the call fail, and this
                            // picture is dropped rather than holding up the thread.
                            return overlay_->Blt(&d, ps.surface, &s, DDBLT_DONOTWAIT, nullptr) == DD_OK;
                        });
}

// The picture is read from the overlay and not from the screen, so outlines and texts, which lie
// on the primary, are drawn again onto the converted copy.
bool zuOverlay::captureInto(int position, void* header, void* pixels, std::size_t capacity) {
    if (!begin_op() || position >= wall_positions)
        return false;
    lock_t lk(wall_lock_);
    if (!overlay_)
        return false;
    DDSURFACEDESC2 d{};
    d.dwSize = sizeof d;
    if (overlay_->Lock(nullptr, &d, DDLOCK_WAIT, nullptr) != DD_OK)
        return false;
    const int w = static_cast<int>(d.dwWidth);
    const int h = static_cast<int>(d.dwHeight);
    BYTE* bits = nullptr;
    HBITMAP image = d.lPitch > 0 ? media::create_top_down_dib(w, h, 32, &bits) : nullptr;
    if (image && bits) {
        // YV12: luminance, then V and U at half size and half pitch.
        const auto* base = static_cast<const BYTE*>(d.lpSurface);
        const size_t pitch = static_cast<size_t>(d.lPitch);
        // With a pitch of 640 and 480 rows, luminance takes 307200 bytes; V starts there and U a
        // quarter further on, at 384000.
        const BYTE* vp = base + pitch * h;
        const BYTE* up = base + pitch * h * 5 / 4;
        for (int y = 0; y < h; ++y) {
            auto* row = reinterpret_cast<DWORD*>(bits + static_cast<size_t>(y) * w * 4);
            for (int x = 0; x < w; ++x) {
                const double Y = base[y * pitch + x];
                // Each 2 x 2 block of pixels shares one U and one V, hence the halved indices. 128
                // means no colour: with both at 128 and a luminance of 100, the pixel is grey 100.
                const double U = up[(y / 2) * (pitch / 2) + x / 2] - 128.0;
                const double V = vp[(y / 2) * (pitch / 2) + x / 2] - 128.0;
                const BYTE r = clamp_byte(Y + 1.403 * V);
                const BYTE g = clamp_byte(Y - 0.344 * U - 0.714 * V);
                const BYTE b = clamp_byte(Y + 1.77 * U);
                row[x] = static_cast<DWORD>(b) | (static_cast<DWORD>(g) << 8) | (static_cast<DWORD>(r) << 16);
            }
        }
    }
    // Unlocked before the GDI work and before the failure return, so neither path leaves the
    // overlay locked.
    overlay_->Unlock(nullptr);
    if (!image)
        return false;
    HDC mem = CreateCompatibleDC(nullptr);
    HGDIOBJ old = mem ? SelectObject(mem, image) : nullptr;
    bool ok = old != nullptr;
    if (ok) {
        SetBkMode(mem, TRANSPARENT);
        // Grid lines and texts as the screen shows them; the selection is not part of a picture.
        if (show_borders_)
            draw_outlines(mem, w, h, false);
        for (int p = first_position_; show_text_ && p <= last_position_ && p < wall_positions; ++p)
            draw_texts(mem, p, 0x1F, line0_cut::shown, overlay_shadow);
        RECT area;
        ok = capture_rect(position, w, h, area) && capture_area(mem, area, header, pixels, capacity);
        // The bitmap is deselected first, or DeleteObject() below could not free it.
        SelectObject(mem, old);
    }
    if (mem)
        DeleteDC(mem);
    DeleteObject(image);
    return ok;
}

} // namespace nZuLib::nZuDraw
