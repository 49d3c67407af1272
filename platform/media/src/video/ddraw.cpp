/*
 * Carries out the DirectDraw 7 interfaces in software. DirectDrawCreateEx makes a device for one
 * monitor, and the device makes surfaces: off-screen ones have pixels, the primary has none and
 * passes each Blt on to the layer of its clipper's window, and overlays wait in g_overlays until
 * compose_overlays paints them into a window's layer. Conversion and scaling go through each
 * surface's scaler. Locks are taken in a fixed order, the overlay list before a surface's content,
 * and the screens are told of a change once those locks are free.
 */
#include "media/ddraw.h"

#include "display_format.h"
#include "pixel_convert.h"
#include "screen.h"

#include "ui/window.h"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

const GUID IID_IDirectDraw7 = {0x15e65ec0, 0x3b9c, 0x11d2, {0xb9, 0x2f, 0x00, 0x60, 0x97, 0x97, 0xea, 0x5b}};

namespace media::detail {
namespace {

// --- monitors ---

// The monitors' rectangles as the window layer sees them, the primary first; a device's index is
// its monitor's place in this list.
std::vector<RECT> monitors() {
    std::vector<RECT> out;
    for (const ui::monitor& m : ui::monitors())
        out.push_back(m.area);
    return out;
}

HMONITOR monitor_handle(const RECT& area) {
    return MonitorFromPoint(POINT{area.left, area.top}, MONITOR_DEFAULTTONULL);
}

// Device GUIDs: one per monitor, numbered.
GUID device_guid(size_t index) {
    // The number is the index plus one, so the first monitor carries 1. DirectDrawCreateEx
    // rebuilds these values to find a monitor, so a GUID means a place in the current list and not
    // a particular screen.
    return GUID{0x6d656469, 0x6144, static_cast<WORD>(index + 1), {'s', 'o', 'f', 't', 'd', 'r', 'a', 'w'}};
}

// --- surfaces ---

class surface;
// Guards g_surfaces, the surfaces alive now. The constructor adds and the destructor removes, so
// lose_all_surfaces does not meet a destroyed one.
std::mutex g_surfaces_mutex;
std::set<surface*> g_surfaces;

// --- overlays ---

// An overlay the screen shows. Guarded by g_overlay_mutex, which a surface takes before its own
// content lock; a surface leaves the list before it goes.
struct overlay_record {
    // Not counted as a reference: the surface's destructor takes the record out under
    // g_overlay_mutex, so while that lock is held the pointer is good.
    surface* s;
    RECT source;
    RECT dest; // monitor coordinates
    size_t monitor;
    bool keyed;
    DDCOLORKEY key;
};

std::mutex g_overlay_mutex;
std::vector<overlay_record> g_overlays;
// What the overlay hardware is said to do; read and changed under g_overlay_mutex too.
media::testing::overlay_caps g_overlay_caps;

// Call with g_overlay_mutex held, as GetCaps and place_overlay do; it does not lock by itself.
DWORD visible_overlays(size_t monitor) {
    DWORD n = 0;
    for (const auto& o : g_overlays)
        n += o.monitor == monitor;
    return n;
}

// Keys compare the colour bits only: the unused top byte of a 32-bit pixel means nothing.
bool keyed_value(DWORD value, const DDCOLORKEY& key) {
    // The range is tested on the whole number, not channel by channel: with a key from 0x010000 to
    // 0x020000, 0x01FFFF matches. Equal low and high values match one colour, so a key of 0xFF00FF
    // also takes the opaque pixel 0xFFFF00FF.
    constexpr DWORD colour = 0xFFFFFFu;
    value &= colour;
    return value >= (key.dwColorSpaceLowValue & colour) && value <= (key.dwColorSpaceHighValue & colour);
}

pixel_kind kind_of(const DDPIXELFORMAT& pf) {
    // A FOURCC decides by itself, before the RGB flag is looked at; one that is not listed gives
    // unknown, which callers refuse.
    if (pf.dwFlags & DDPF_FOURCC) {
        if (pf.dwFourCC == MAKEFOURCC('Y', 'V', '1', '2'))
            return pixel_kind::yv12;
        if (pf.dwFourCC == MAKEFOURCC('I', '4', '2', '0') || pf.dwFourCC == MAKEFOURCC('I', 'Y', 'U', 'V'))
            return pixel_kind::i420;
        if (pf.dwFourCC == MAKEFOURCC('Y', 'U', 'Y', '2'))
            return pixel_kind::yuy2;
        if (pf.dwFourCC == MAKEFOURCC('U', 'Y', 'V', 'Y'))
            return pixel_kind::uyvy;
        if (pf.dwFourCC == MAKEFOURCC('Y', 'V', 'Y', 'U'))
            return pixel_kind::yvyu;
        return pixel_kind::unknown;
    }
    if (pf.dwFlags & DDPF_RGB) {
        switch (pf.dwRGBBitCount) {
            case 32:
                return pixel_kind::rgb32;
            case 24:
                return pixel_kind::rgb24;
            case 16:
                // The green mask alone tells the two 16-bit layouts apart: six green bits mean
                // 565, and other masks are taken as 555.
                return pf.dwGBitMask == 0x07E0 ? pixel_kind::rgb565 : pixel_kind::rgb555;
            default:
                return pixel_kind::unknown;
        }
    }
    return pixel_kind::unknown;
}

// The reverse of kind_of, used to describe surfaces to callers. It is not exact for names: a
// surface asked for as IYUV is reported as I420, which has the same layout.
DDPIXELFORMAT format_of(pixel_kind k) {
    DDPIXELFORMAT pf{};
    pf.dwSize = sizeof pf;
    pf.dwRGBBitCount = static_cast<DWORD>(bits_per_pixel(k));
    auto fourcc = [&](DWORD code) {
        pf.dwFlags = DDPF_FOURCC;
        pf.dwFourCC = code;
    };
    switch (k) {
        case pixel_kind::rgb32:
        case pixel_kind::rgb24:
            pf.dwFlags = DDPF_RGB;
            pf.dwRBitMask = 0xFF0000;
            pf.dwGBitMask = 0xFF00;
            pf.dwBBitMask = 0xFF;
            break;
        case pixel_kind::rgb565:
            pf.dwFlags = DDPF_RGB;
            pf.dwRBitMask = 0xF800;
            pf.dwGBitMask = 0x07E0;
            pf.dwBBitMask = 0x001F;
            break;
        case pixel_kind::rgb555:
            pf.dwFlags = DDPF_RGB;
            pf.dwRBitMask = 0x7C00;
            pf.dwGBitMask = 0x03E0;
            pf.dwBBitMask = 0x001F;
            break;
        case pixel_kind::yv12:
            fourcc(MAKEFOURCC('Y', 'V', '1', '2'));
            break;
        case pixel_kind::i420:
            fourcc(MAKEFOURCC('I', '4', '2', '0'));
            break;
        case pixel_kind::yuy2:
            fourcc(MAKEFOURCC('Y', 'U', 'Y', '2'));
            break;
        case pixel_kind::uyvy:
            fourcc(MAKEFOURCC('U', 'Y', 'V', 'Y'));
            break;
        case pixel_kind::yvyu:
            fourcc(MAKEFOURCC('Y', 'V', 'Y', 'U'));
            break;
        default:
            break;
    }
    return pf;
}

// Holds the window a primary surface draws into. Callers and surfaces share it by reference count,
// starting at one for whoever created it.
class clipper final : public IDirectDrawClipper {
public:
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        ULONG r = --refs_;
        if (r == 0)
            delete this;
        return r;
    }
    HRESULT SetHWnd(DWORD, HWND hwnd) override {
        hwnd_.store(hwnd);
        return DD_OK;
    }
    HRESULT GetHWnd(HWND* hwnd) override {
        if (!hwnd)
            return DDERR_INVALIDPARAMS;
        *hwnd = hwnd_.load();
        // A clipper without a window gives DDERR_NOCLIPLIST, which makes Blt to the primary draw
        // nothing and still succeed.
        return *hwnd ? DD_OK : DDERR_NOCLIPLIST;
    }

private:
    std::atomic<ULONG> refs_{1};
    std::atomic<HWND> hwnd_{nullptr};
};

// Empty and reversed rectangles fail too, so place_overlay can divide by the source width.
bool inside(const RECT& r, int w, int h) {
    return r.left >= 0 && r.top >= 0 && r.right <= w && r.bottom <= h && r.right > r.left && r.bottom > r.top;
}

class surface final : public IDirectDrawSurface7 {
public:
    surface(size_t monitor, bool primary) : monitor_(monitor), primary_(primary) {
        std::lock_guard lk(g_surfaces_mutex);
        g_surfaces.insert(this);
    }
    // Order matters: the surface leaves the global set first, then the overlay list, so that
    // neither lose_all_surfaces nor the screen can reach it while its pixels go. The DC goes
    // before the bitmap, because GDI will not delete a bitmap that is selected into one.
    ~surface() {
        {
            std::lock_guard lk(g_surfaces_mutex);
            g_surfaces.erase(this);
        }
        if (overlay_)
            hide_overlay();
        if (clipper_)
            clipper_->Release();
        if (dc_)
            DeleteDC(dc_);
        if (dib_)
            DeleteObject(dib_);
    }

    HRESULT create(DWORD w, DWORD h, pixel_kind k, bool overlay) {
        overlay_ = overlay;
        if (w == 0 || h == 0 || w > 8192 || h > 8192 || k == pixel_kind::unknown)
            return DDERR_INVALIDPARAMS;
        width_ = static_cast<int>(w);
        height_ = static_cast<int>(h);
        kind_ = k;
        if (k == pixel_kind::rgb32 || k == pixel_kind::rgb24) {
            // RGB surfaces are DIB sections, so GetDC can draw on them.
            dib_ = media::create_top_down_dib(width_, height_, bits_per_pixel(k), &bits_);
            if (!dib_)
                return DDERR_OUTOFMEMORY;
            // DIB rows are padded to four bytes: 5 pixels of 24 bits are 120 bits, which make 4
            // words or 16 bytes.
            pitch_ = ((width_ * bits_per_pixel(k) + 31) / 32) * 4;
        } else {
            // Planar YUV: luminance rows at the pitch, then two chroma planes at half the pitch.
            pitch_ = is_planar_yuv(k) ? (width_ + 15) & ~15 : ((width_ * 2 + 15) & ~15);
            // At pitch 112 and height 50 the planes take 5600 + 1400 + 1400 = 8400 bytes, and a
            // spare row of 112 follows.
            const size_t bytes = is_planar_yuv(k) ? static_cast<size_t>(pitch_) * height_ * 3 / 2 + pitch_
                                                  : static_cast<size_t>(pitch_) * height_;
            memory_.assign(bytes, 0);
            bits_ = memory_.data();
        }
        return DD_OK;
    }

    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        ULONG r = --refs_;
        if (r == 0)
            delete this;
        return r;
    }

    // Copies, converts or scales a rectangle into this surface. Off-screen targets are written
    // directly; the primary first turns its rectangle into window coordinates and writes the
    // window's layer. The steps are shared after that: clip both rectangles, lock, convert, then
    // announce the change.
    HRESULT Blt(RECT* dest, IDirectDrawSurface7* source, RECT* sourceRect, DWORD flags,
                DDBLTFX* fx) override {
        if (lost_.load())
            return DDERR_SURFACELOST;
        if (flags & DDBLT_COLORFILL)
            return fill(dest, fx);
        auto* src = static_cast<surface*>(source);
        // The primary keeps no pixels of its own, so nothing can be read from it.
        if (!src || src->primary_)
            return DDERR_INVALIDPARAMS;
        if (src->lost_.load())
            return DDERR_SURFACELOST;
        RECT sr = sourceRect ? *sourceRect : RECT{0, 0, src->width_, src->height_};
        if (!inside(sr, src->width_, src->height_))
            return DDERR_INVALIDRECT;
        picture_view target;
        RECT dr;
        HWND shown = nullptr;
        std::unique_lock<std::recursive_mutex> screens; // a window's layer, while it is written
        if (primary_) {
            // The primary shows only inside the clipper's window: the rectangle is in monitor
            // coordinates, the window's layer in its client coordinates.
            HWND hwnd = nullptr;
            // Without a clipper or a window there is no place to draw, which counts as success.
            if (!clipper_ || clipper_->GetHWnd(&hwnd) != DD_OK)
                return DD_OK;
            // Held until the pixels are written, so that the layer st.bits points to stays in
            // place meanwhile.
            screens = lock_screens();
            screen_target st;
            if (!screen_of(hwnd, st))
                return DD_OK;
            POINT origin{0, 0};
            ClientToScreen(hwnd, &origin);
            const auto mons = monitors();
            const RECT mon = monitor_ < mons.size() ? mons[monitor_] : RECT{0, 0, 0, 0};
            dr = dest ? *dest : RECT{0, 0, mon.right - mon.left, mon.bottom - mon.top};
            // With the monitor at x 1920 and the client area at x 2000, ox is -80, so a rectangle
            // starting at 100 on the monitor starts at 20 in the window.
            const LONG ox = mon.left - origin.x;
            const LONG oy = mon.top - origin.y;
            dr = RECT{dr.left + ox, dr.top + oy, dr.right + ox, dr.bottom + oy};
            target.kind = pixel_kind::rgb32;
            target.width = st.width;
            target.height = st.height;
            target.plane[0] = st.bits;
            target.pitch[0] = st.stride;
            shown = hwnd;
        } else {
            dr = dest ? *dest : RECT{0, 0, width_, height_};
            target = view();
        }
        if (dr.right <= dr.left || dr.bottom <= dr.top)
            return DDERR_INVALIDRECT;
        if (!clip_pair(dr, sr, target.width, target.height))
            return DD_OK; // nothing of it is visible
        {
            // An overlay is read by the screen while pictures go into it.
            std::unique_lock content(content_mutex_, std::defer_lock);
            if (overlay_)
                content.lock();
            // Keeps the source's scaler to one blit at a time and stops SetSurfaceDesc from
            // replacing the source's memory during the copy.
            std::lock_guard lk(src->blit_mutex_);
            const picture_view from = src->view();
            // Equal sizes and the same pixel kind need no scaler, so rows are copied one by one.
            // Off-screen targets go through the scaler even at equal size.
            if (shown && from.kind == pixel_kind::rgb32 && sr.right - sr.left == dr.right - dr.left &&
                sr.bottom - sr.top == dr.bottom - dr.top) {
                // The screen's layer takes its pixels opaque, in the same pass as the copy.
                for (LONG y = 0; y < dr.bottom - dr.top; ++y)
                    copy_opaque(reinterpret_cast<DWORD*>(
                                    target.plane[0] + static_cast<ptrdiff_t>(dr.top + y) * target.pitch[0]) +
                                    dr.left,
                                reinterpret_cast<const DWORD*>(
                                    from.plane[0] + static_cast<ptrdiff_t>(sr.top + y) * from.pitch[0]) +
                                    sr.left,
                                static_cast<int>(dr.right - dr.left));
            } else {
                if (!src->scaler_.scale(from, sr, target, dr))
                    return DDERR_UNSUPPORTED;
                if (shown)
                    make_opaque(target.plane[0], target.pitch[0], dr);
            }
            // A blit over the whole layer leaves it all opaque; a smaller one keeps what it was.
            if (shown && dr.left == 0 && dr.top == 0 && dr.right == target.width &&
                dr.bottom == target.height)
                set_layer_opaque(shown, true);
        }
        if (screens.owns_lock())
            screens.unlock();
        if (shown)
            screen_changed(shown);
        // is_shown takes g_overlay_mutex, so the content lock has to be gone by now:
        // compose_overlays takes the two the other way round, and holding both here could
        // deadlock.
        if (overlay_ && is_shown())
            all_screens_changed();
        return DD_OK;
    }

    HRESULT Lock(RECT* rect, DDSURFACEDESC2* desc, DWORD, HANDLE) override {
        if (!desc)
            return DDERR_INVALIDPARAMS;
        if (lost_.load())
            return DDERR_SURFACELOST;
        // bits_ is null on the primary, so there is no memory to hand out.
        if (primary_)
            return DDERR_UNSUPPORTED;
        if (rect)
            return DDERR_UNSUPPORTED; // the wall locks whole surfaces only
        describe(desc);
        desc->dwFlags |= DDSD_LPSURFACE;
        desc->lpSurface = bits_;
        // A flag and not a count: after two Locks the first Unlock succeeds and the second gives
        // DDERR_NOTLOCKED.
        locked_.store(true);
        return DD_OK;
    }

    HRESULT Unlock(RECT*) override { return locked_.exchange(false) ? DD_OK : DDERR_NOTLOCKED; }

    HRESULT GetDC(HDC* out) override {
        if (!out)
            return DDERR_INVALIDPARAMS;
        if (lost_.load())
            return DDERR_SURFACELOST;
        // Needs a DIB section, so only RGB surfaces of 24 or 32 bits qualify, and not once
        // SetSurfaceDesc has replaced the memory. One DC may be out at a time.
        if (!dib_ || dc_)
            return DDERR_CANTCREATEDC;
        dc_ = CreateCompatibleDC(nullptr);
        if (!dc_ || !SelectObject(dc_, dib_)) {
            if (dc_)
                DeleteDC(dc_);
            dc_ = nullptr;
            return DDERR_CANTCREATEDC;
        }
        *out = dc_;
        return DD_OK;
    }

    HRESULT ReleaseDC(HDC dc) override {
        if (!dc || dc != dc_)
            return DDERR_INVALIDPARAMS;
        DeleteDC(dc_);
        dc_ = nullptr;
        return DD_OK;
    }

    HRESULT GetSurfaceDesc(DDSURFACEDESC2* desc) override {
        if (!desc)
            return DDERR_INVALIDPARAMS;
        describe(desc);
        return DD_OK;
    }

    HRESULT IsLost() override { return lost_.load() ? DDERR_SURFACELOST : DD_OK; }

    // Points the surface at memory of the caller's; a size, format or pitch not named in the flags
    // stays as it was. Checks come before the first change, so a refusal leaves the surface
    // untouched. The caller's memory must last as long as the surface uses it; the surface does
    // not free it.
    HRESULT SetSurfaceDesc(DDSURFACEDESC2* desc, DWORD flags) override {
        if (!desc || flags != 0 || !(desc->dwFlags & DDSD_LPSURFACE) || !desc->lpSurface)
            return DDERR_INVALIDPARAMS;
        // The memory cannot be swapped while a lock or a DC has handed it out, and the primary and
        // overlays may not use foreign memory at all.
        if (primary_ || overlay_ || dc_ || locked_.load())
            return DDERR_SURFACEBUSY;
        const int w = (desc->dwFlags & DDSD_WIDTH) ? static_cast<int>(desc->dwWidth) : width_;
        const int h = (desc->dwFlags & DDSD_HEIGHT) ? static_cast<int>(desc->dwHeight) : height_;
        const pixel_kind k = (desc->dwFlags & DDSD_PIXELFORMAT) ? kind_of(desc->ddpfPixelFormat) : kind_;
        const int pitch = (desc->dwFlags & DDSD_PITCH) ? static_cast<int>(desc->lPitch) : pitch_;
        if (k == pixel_kind::unknown)
            return DDERR_INVALIDPIXELFORMAT;
        // Planar pictures keep their chroma planes at half the pitch below the luminance.
        const int row = is_planar_yuv(k) ? w : w * bits_per_pixel(k) / 8;
        // A 320-pixel row of 32 bits needs a pitch of at least 1280. Planar sizes must be even,
        // because the chroma planes have half the width, height and pitch.
        if (w <= 0 || h <= 0 || w > 8192 || h > 8192 || pitch < row ||
            (is_planar_yuv(k) && (pitch % 2 != 0 || w % 2 != 0 || h % 2 != 0)))
            return DDERR_INVALIDPARAMS;
        // Waits for a blit reading the old memory before that is freed.
        std::lock_guard lk(blit_mutex_);
        if (dib_) {
            DeleteObject(dib_);
            dib_ = nullptr;
        }
        memory_ = {};
        client_ = true;
        width_ = w;
        height_ = h;
        pitch_ = pitch;
        kind_ = k;
        bits_ = static_cast<BYTE*>(desc->lpSurface);
        return DD_OK;
    }

    HRESULT Restore() override {
        if (client_) {
            lost_.store(false); // the caller's memory is the caller's to clear
            return DD_OK;
        }
        // exchange clears the flag whichever branch follows; the primary has no pixels, so for it
        // nothing more happens.
        if (lost_.exchange(false) && !memory_.empty())
            std::fill(memory_.begin(), memory_.end(), 0);
        else if (bits_ && dib_)
            std::memset(bits_, 0, static_cast<size_t>(pitch_) * height_);
        return DD_OK;
    }

    HRESULT SetClipper(IDirectDrawClipper* c) override {
        // The new one is counted first, so that setting the clipper already in use does not
        // destroy it. Null just removes the old one.
        if (c)
            c->AddRef();
        if (clipper_)
            clipper_->Release();
        clipper_ = static_cast<clipper*>(c);
        return DD_OK;
    }

    // A plain copy without scaling or conversion, so both surfaces must be of the same 24- or
    // 32-bit kind. Unlike Blt it refuses the primary as a target and rectangles that stick out.
    HRESULT BltFast(DWORD x, DWORD y, IDirectDrawSurface7* source, RECT* sourceRect, DWORD trans) override {
        if (lost_.load())
            return DDERR_SURFACELOST;
        auto* src = static_cast<surface*>(source);
        if (!src || src->primary_ || primary_ || src == this)
            return DDERR_INVALIDPARAMS;
        if (src->lost_.load())
            return DDERR_SURFACELOST;
        if (src->kind_ != kind_ || (kind_ != pixel_kind::rgb32 && kind_ != pixel_kind::rgb24))
            return DDERR_UNSUPPORTED;
        const RECT sr = sourceRect ? *sourceRect : RECT{0, 0, src->width_, src->height_};
        if (!inside(sr, src->width_, src->height_))
            return DDERR_INVALIDRECT;
        // No clipping here: the whole copy lands inside this surface or nothing does.
        const LONG w = sr.right - sr.left;
        const LONG h = sr.bottom - sr.top;
        // The unsigned test comes first: x = 0xFFFFFFFF would turn into -1 in the signed sum and
        // pass.
        if (x > static_cast<DWORD>(width_) || y > static_cast<DWORD>(height_) ||
            static_cast<LONG>(x) + w > width_ || static_cast<LONG>(y) + h > height_)
            return DDERR_INVALIDRECT;
        const bool keyed = (trans & DDBLTFAST_SRCCOLORKEY) != 0;
        if (keyed && !src->has_src_key_)
            return DDERR_INVALIDPARAMS;
        const int bytes = bits_per_pixel(kind_) / 8;
        std::lock_guard lk(src->blit_mutex_);
        for (LONG row = 0; row < h; ++row) {
            const BYTE* from = src->bits_ + static_cast<ptrdiff_t>(sr.top + row) * src->pitch_ +
                               static_cast<ptrdiff_t>(sr.left) * bytes;
            BYTE* to = bits_ + static_cast<ptrdiff_t>(y + row) * pitch_ + static_cast<ptrdiff_t>(x) * bytes;
            if (!keyed) {
                std::memmove(to, from, static_cast<size_t>(w) * bytes);
                continue;
            }
            for (LONG col = 0; col < w; ++col) {
                // Starts at 0, so the fourth byte is 0 for a 24-bit pixel. Pixels within the key
                // range are left out, and the target shows through there.
                DWORD value = 0;
                std::memcpy(&value, from + static_cast<ptrdiff_t>(col) * bytes, static_cast<size_t>(bytes));
                if (!keyed_value(value, src->src_key_))
                    std::memcpy(to + static_cast<ptrdiff_t>(col) * bytes, &value, static_cast<size_t>(bytes));
            }
        }
        return DD_OK;
    }

    HRESULT SetColorKey(DWORD flags, DDCOLORKEY* key) override {
        if (flags & DDCKEY_SRCBLT) {
            // A null key takes the source key away. The overlay destination key is accepted below
            // but not stored, since the key in use comes with UpdateOverlay's fx.
            has_src_key_ = key != nullptr;
            if (key)
                src_key_ = *key;
            return DD_OK;
        }
        return (flags & DDCKEY_DESTOVERLAY) ? DD_OK : DDERR_INVALIDPARAMS;
    }

    // Shows, moves or hides this overlay. The target has to be a primary surface and serves only
    // to name the monitor; destRect counts from that monitor's top left corner.
    HRESULT UpdateOverlay(RECT* sourceRect, IDirectDrawSurface7* dest, RECT* destRect, DWORD flags,
                          DDOVERLAYFX* fx) override {
        if (!overlay_)
            return DDERR_NOTAOVERLAYSURFACE;
        if (lost_.load())
            return DDERR_SURFACELOST;
        if (flags & DDOVER_HIDE) {
            hide_overlay();
            return DD_OK;
        }
        auto* target = static_cast<surface*>(dest);
        if (!target || !target->primary_ || !destRect)
            return DDERR_INVALIDPARAMS;
        const RECT sr = sourceRect ? *sourceRect : RECT{0, 0, width_, height_};
        const RECT dr = *destRect;
        const auto mons = monitors();
        if (target->monitor_ >= mons.size())
            return DDERR_GENERIC;
        const RECT& mon = mons[target->monitor_];
        // The overlay hardware scans out inside its monitor only.
        if (!inside(sr, width_, height_) || !inside(dr, mon.right - mon.left, mon.bottom - mon.top))
            return DDERR_INVALIDRECT;
        const bool keyed_request = (flags & DDOVER_KEYDESTOVERRIDE) != 0;
        if (keyed_request && !fx)
            return DDERR_INVALIDPARAMS;
        const HRESULT hr = place_overlay(sr, dr, target->monitor_, flags, keyed_request ? fx : nullptr);
        if (hr == DD_OK)
            all_screens_changed(); // outside the overlay lock: the views take their own
        return hr;
    }

    HRESULT place_overlay(const RECT& sr, const RECT& dr, size_t monitor, DWORD flags,
                          const DDOVERLAYFX* fx) {
        // One lock covers the caps, the count and the list, so two surfaces cannot both take the
        // last free place. The checks come before any change, and a refused move leaves the
        // overlay where it was.
        std::lock_guard lk(g_overlay_mutex);
        const auto& caps = g_overlay_caps;
        const LONG sw = sr.right - sr.left;
        const LONG dw = dr.right - dr.left;
        const LONG dh = dr.bottom - dr.top;
        // In thousandths: 320 pixels shown 640 wide give 2000. The width is not 0, as
        // UpdateOverlay has passed the rectangle through inside.
        const long ratio = static_cast<long>(dw) * 1000 / sw;
        if (!caps.stretch && (dw != sw || dh != sr.bottom - sr.top))
            return DDERR_UNSUPPORTED;
        // The limits apply to the width, the direction the scaler's line buffer is made for.
        if ((caps.min_stretch && ratio < static_cast<long>(caps.min_stretch)) ||
            (caps.max_stretch && ratio > static_cast<long>(caps.max_stretch)))
            return DDERR_INVALIDPARAMS;
        // 0 means no rule; with 8, a left edge of 12 leaves 4 and is refused.
        auto misaligned = [](LONG value, DWORD a) { return a != 0 && value % static_cast<LONG>(a) != 0; };
        if (misaligned(sr.left, caps.align_boundary_src) || misaligned(sw, caps.align_size_src) ||
            misaligned(dr.left, caps.align_boundary_dest) || misaligned(dw, caps.align_size_dest))
            return DDERR_XALIGN;
        auto it = std::find_if(g_overlays.begin(), g_overlays.end(),
                               [this](const overlay_record& o) { return o.s == this; });
        if (it == g_overlays.end()) {
            if (!(flags & DDOVER_SHOW))
                return DD_OK; // moving a hidden overlay keeps it hidden
            // The limit is for overlays being newly shown; one already in the list is not tested
            // again when it moves.
            if (visible_overlays(monitor) >= caps.max_visible)
                return DDERR_OUTOFCAPS;
            g_overlays.push_back(overlay_record{this, sr, dr, monitor, false, {}});
            it = std::prev(g_overlays.end());
        }
        it->source = sr;
        it->dest = dr;
        it->monitor = monitor;
        // Without destination keying in hardware the overlay covers its whole rectangle.
        it->keyed = fx != nullptr && caps.dest_colour_key;
        it->key = fx ? fx->dckDestColorkey : DDCOLORKEY{};
        return DD_OK;
    }

    // Puts the overlay's picture of the source rectangle over the keyed pixels of a window's layer
    // inside the destination rectangle (layer coordinates). Called with g_overlay_mutex held.
    void show_over(RECT sr, RECT dr, bool keyed, const DDCOLORKEY& key, const picture_view& layer) {
        if (lost_.load() || !clip_pair(dr, sr, layer.width, layer.height))
            return;
        const int w = dr.right - dr.left;
        const int h = dr.bottom - dr.top;
        // libswscale's converters write whole blocks of 16 pixels: rows padded to them, and a spare row.
        const int pitch = (w + 15) & ~15;
        std::vector<DWORD> scaled(static_cast<size_t>(pitch) * (h + 1));
        picture_view out;
        out.kind = pixel_kind::rgb32;
        out.width = w;
        out.height = h;
        out.plane[0] = reinterpret_cast<BYTE*>(scaled.data());
        out.pitch[0] = pitch * 4;
        {
            // Held only while the overlay's picture is read, so a Blt into it waits no longer than
            // the scaling.
            std::lock_guard content(content_mutex_);
            if (!scaler_.scale(view(), sr, out, RECT{0, 0, w, h}))
                return;
        }
        for (int y = 0; y < h; ++y) {
            auto* row = reinterpret_cast<DWORD*>(layer.plane[0] +
                                                 static_cast<ptrdiff_t>(dr.top + y) * layer.pitch[0]) +
                        dr.left;
            const DWORD* from = scaled.data() + static_cast<size_t>(y) * pitch;
            for (int x = 0; x < w; ++x) {
                // The key is compared with what the layer holds now, so a keyed overlay appears
                // only where the window painted the key colour. The top byte is set so the result
                // is opaque.
                if (!keyed || keyed_value(row[x], key))
                    row[x] = from[x] | 0xFF000000u;
            }
        }
    }

    void lose() { lost_.store(true); }
    // Gives the primary the monitor's size and a 32-bit format for describe to report; bits_ stays
    // null.
    void make_primary_size(const RECT& mon) {
        width_ = mon.right - mon.left;
        height_ = mon.bottom - mon.top;
        kind_ = pixel_kind::rgb32;
    }

private:
    // Writes the low bytes of dwFillColor to each pixel, so the colour has to be in the surface's
    // own format. The rectangle is trimmed to the surface; one wholly outside fills nothing and
    // still succeeds.
    HRESULT fill(RECT* dest, DDBLTFX* fx) {
        if (!fx || primary_ ||
            (kind_ != pixel_kind::rgb32 && kind_ != pixel_kind::rgb24 && kind_ != pixel_kind::rgb565 &&
             kind_ != pixel_kind::rgb555))
            return DDERR_INVALIDPARAMS;
        RECT r = dest ? *dest : RECT{0, 0, width_, height_};
        r.left = std::max<LONG>(r.left, 0);
        r.top = std::max<LONG>(r.top, 0);
        r.right = std::min<LONG>(r.right, width_);
        r.bottom = std::min<LONG>(r.bottom, height_);
        const int bytes = bits_per_pixel(kind_) / 8;
        for (LONG y = r.top; y < r.bottom; ++y) {
            BYTE* row = bits_ + static_cast<ptrdiff_t>(y) * pitch_;
            for (LONG x = r.left; x < r.right; ++x)
                std::memcpy(row + static_cast<ptrdiff_t>(x) * bytes, &fx->dwFillColor,
                            static_cast<size_t>(bytes));
        }
        return DD_OK;
    }

    picture_view view() const {
        picture_view v;
        v.kind = kind_;
        v.width = width_;
        v.height = height_;
        v.plane[0] = bits_;
        v.pitch[0] = pitch_;
        // The chroma planes follow the luminance at half its pitch, each a quarter of its size:
        // pitch 112 and height 50 put them at 5600 and 7000. yv12 has V first and i420 has U, so
        // the planes are only meaningful together with the kind.
        if (is_planar_yuv(kind_)) {
            v.plane[1] = bits_ + static_cast<ptrdiff_t>(pitch_) * height_;
            v.plane[2] = bits_ + static_cast<ptrdiff_t>(pitch_) * height_ * 5 / 4;
            v.pitch[1] = v.pitch[2] = pitch_ / 2;
        }
        return v;
    }

    bool is_shown() {
        std::lock_guard lk(g_overlay_mutex);
        return std::any_of(g_overlays.begin(), g_overlays.end(),
                           [this](const overlay_record& o) { return o.s == this; });
    }

    void hide_overlay() {
        bool was_shown = false;
        {
            std::lock_guard lk(g_overlay_mutex);
            const auto before = g_overlays.size();
            std::erase_if(g_overlays, [this](const overlay_record& o) { return o.s == this; });
            was_shown = g_overlays.size() != before;
        }
        // Outside the lock, since compose_overlays takes g_overlay_mutex itself, and only when
        // something really left the screen.
        if (was_shown)
            all_screens_changed();
    }

    void describe(DDSURFACEDESC2* d) const {
        const DWORD size = d->dwSize;
        *d = DDSURFACEDESC2{};
        d->dwSize = size;
        d->dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
        d->dwWidth = static_cast<DWORD>(width_);
        d->dwHeight = static_cast<DWORD>(height_);
        // The primary has no pitch of its own, so its 32-bit row length is reported.
        d->lPitch = primary_ ? width_ * 4 : pitch_;
        d->ddpfPixelFormat = format_of(kind_);
        d->ddsCaps.dwCaps = primary_   ? DDSCAPS_PRIMARYSURFACE
                            : overlay_ ? DDSCAPS_OVERLAY | DDSCAPS_VIDEOMEMORY
                                       : DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    }

    std::atomic<ULONG> refs_{1};
    // An index into monitors(); it is checked against the list at each use, as that may have grown
    // shorter.
    size_t monitor_;
    bool primary_;
    int width_ = 0;
    int height_ = 0;
    int pitch_ = 0;
    pixel_kind kind_ = pixel_kind::unknown;
    HBITMAP dib_ = nullptr;
    // Points into the DIB, memory_ or the caller's memory; null on the primary.
    BYTE* bits_ = nullptr;
    std::vector<BYTE> memory_;
    HDC dc_ = nullptr;
    clipper* clipper_ = nullptr;
    std::atomic<bool> lost_{false};
    std::atomic<bool> locked_{false};
    std::mutex blit_mutex_; // one conversion at a time out of this surface
    scaler scaler_;
    bool overlay_ = false;
    std::mutex content_mutex_; // an overlay's pixels, between the blits into it and the screen
    bool client_ = false;      // bits_ is the caller's memory (SetSurfaceDesc)
    bool has_src_key_ = false;
    DDCOLORKEY src_key_{};
};

// Stores just its monitor and a reference count; the surfaces it makes keep no pointer to it, so
// they may outlive it.
class device final : public IDirectDraw7 {
public:
    explicit device(size_t monitor) : monitor_(monitor) {}
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        ULONG r = --refs_;
        if (r == 0)
            delete this;
        return r;
    }
    HRESULT SetCooperativeLevel(HWND hwnd, DWORD flags) override {
        // Only the normal level is taken; a null window is accepted, a dead one is not.
        return (flags & DDSCL_NORMAL) && (!hwnd || IsWindow(hwnd)) ? DD_OK : DDERR_INVALIDPARAMS;
    }
    HRESULT GetCaps(DDCAPS* driver, DDCAPS* emulation) override {
        for (DDCAPS* c : {driver, emulation}) {
            if (c) {
                // The caller's dwSize is kept across the wipe in both structures.
                const DWORD size = c->dwSize;
                *c = DDCAPS{};
                c->dwSize = size;
            }
        }
        if (driver) {
            // Only the hardware has an overlay; the emulation layer reports none.
            std::lock_guard lk(g_overlay_mutex);
            const auto& o = g_overlay_caps;
            if (o.overlay) {
                driver->dwCaps |= DDCAPS_OVERLAY | DDCAPS_OVERLAYFOURCC | DDCAPS_COLORKEY;
                driver->dwMaxVisibleOverlays = o.max_visible;
                driver->dwCurrVisibleOverlays = visible_overlays(monitor_);
            }
            if (o.overlay && o.stretch) {
                driver->dwCaps |= DDCAPS_OVERLAYSTRETCH;
                driver->dwMinOverlayStretch = o.min_stretch;
                driver->dwMaxOverlayStretch = o.max_stretch;
            }
            if (o.overlay && o.dest_colour_key)
                driver->dwCKeyCaps |= DDCKEYCAPS_DESTOVERLAY;
            auto align = [&](DWORD value, DWORD bit, DWORD& field) {
                if (o.overlay && value) {
                    driver->dwCaps |= bit;
                    field = value;
                }
            };
            // 0 means no limit and sets neither the bit nor the field. place_overlay applies the
            // same four values.
            align(o.align_boundary_src, DDCAPS_ALIGNBOUNDARYSRC, driver->dwAlignBoundarySrc);
            align(o.align_size_src, DDCAPS_ALIGNSIZESRC, driver->dwAlignSizeSrc);
            align(o.align_boundary_dest, DDCAPS_ALIGNBOUNDARYDEST, driver->dwAlignBoundaryDest);
            align(o.align_size_dest, DDCAPS_ALIGNSIZEDEST, driver->dwAlignSizeDest);
        }
        return DD_OK;
    }
    HRESULT CreateSurface(DDSURFACEDESC2* desc, IDirectDrawSurface7** out, void*) override {
        if (!desc || !out || !(desc->dwFlags & DDSD_CAPS))
            return DDERR_INVALIDPARAMS;
        *out = nullptr;
        if (desc->ddsCaps.dwCaps & DDSCAPS_PRIMARYSURFACE) {
            const auto mons = monitors();
            if (monitor_ >= mons.size())
                return DDERR_GENERIC;
            auto* s = new surface(monitor_, true);
            s->make_primary_size(mons[monitor_]);
            *out = s;
            return DD_OK;
        }
        if (!(desc->dwFlags & DDSD_WIDTH) || !(desc->dwFlags & DDSD_HEIGHT))
            return DDERR_INVALIDPARAMS;
        // Without a format, off-screen surfaces take the primary's (32-bit RGB).
        pixel_kind k =
            (desc->dwFlags & DDSD_PIXELFORMAT) ? kind_of(desc->ddpfPixelFormat) : pixel_kind::rgb32;
        if (k == pixel_kind::unknown || ((desc->dwFlags & DDSD_PIXELFORMAT) && display_refuses(k)))
            return DDERR_INVALIDPIXELFORMAT;
        const bool overlay = (desc->ddsCaps.dwCaps & DDSCAPS_OVERLAY) != 0;
        if (overlay) {
            std::lock_guard lk(g_overlay_mutex);
            if (!g_overlay_caps.overlay)
                return DDERR_NOOVERLAYHW;
            if (!(desc->dwFlags & DDSD_PIXELFORMAT) || !(desc->ddpfPixelFormat.dwFlags & DDPF_FOURCC))
                return DDERR_INVALIDPIXELFORMAT; // the overlay scans out YUV only
        }
        auto* s = new surface(monitor_, false);
        HRESULT hr = s->create(desc->dwWidth, desc->dwHeight, k, overlay);
        if (hr != DD_OK) {
            // Drops the single reference and so destroys the half-made surface.
            s->Release();
            return hr;
        }
        *out = s;
        return DD_OK;
    }
    HRESULT CreateClipper(DWORD, IDirectDrawClipper** out, void*) override {
        if (!out)
            return DDERR_INVALIDPARAMS;
        *out = new clipper;
        return DD_OK;
    }

private:
    std::atomic<ULONG> refs_{1};
    size_t monitor_;
};

} // namespace

bool any_overlay_shown() {
    std::lock_guard lk(g_overlay_mutex);
    return !g_overlays.empty();
}

// Paints the shown overlays into a window's layer of 32-bit pixels, stride bytes a row. The lock
// is held throughout, so no overlay's surface can be destroyed while it is drawn: its destructor
// needs the same lock to leave the list. Overlays are drawn in list order, the newest shown last.
void compose_overlays(HWND hwnd, BYTE* bits, int width, int height, int stride) {
    if (!bits || width <= 0 || height <= 0)
        return;
    std::lock_guard lk(g_overlay_mutex);
    if (g_overlays.empty())
        return;
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    const auto mons = monitors();
    picture_view layer;
    layer.kind = pixel_kind::rgb32;
    layer.width = width;
    layer.height = height;
    layer.plane[0] = bits;
    layer.pitch[0] = stride;
    for (const auto& o : g_overlays) {
        if (o.monitor >= mons.size())
            continue;
        const RECT& mon = mons[o.monitor];
        // From monitor to window coordinates, as in Blt; parts outside the layer are cut by
        // show_over.
        const LONG dx = mon.left - origin.x;
        const LONG dy = mon.top - origin.y;
        const RECT dr{o.dest.left + dx, o.dest.top + dy, o.dest.right + dx, o.dest.bottom + dy};
        o.s->show_over(o.source, dr, o.keyed, o.key, layer);
    }
}

} // namespace media::detail

using namespace media::detail;

// Reports the primary with a null GUID, then, if asked, each monitor with its own GUID, so the
// primary's monitor comes twice. A callback that returns 0 ends the listing, which still counts as
// success.
HRESULT DirectDrawEnumerateExA(LPDDENUMCALLBACKEXA callback, LPVOID context, DWORD flags) {
    if (!callback)
        return DDERR_INVALIDPARAMS;
    char primary_desc[] = "Primary Display Driver";
    char primary_name[] = "display";
    if (!callback(nullptr, primary_desc, primary_name, context, nullptr))
        return DD_OK;
    if (!(flags & DDENUM_ATTACHEDSECONDARYDEVICES))
        return DD_OK;
    const auto mons = monitors();
    for (size_t i = 0; i < mons.size(); ++i) {
        GUID g = device_guid(i);
        std::string desc = "Software display " + std::to_string(i + 1);
        const HMONITOR monitor = monitor_handle(mons[i]);
        MONITORINFOEXW info{};
        info.cbSize = sizeof info;
        GetMonitorInfoW(monitor, &info);
        // Device names are cut at the first zero and narrowed unit by unit, which suits ASCII
        // names.
        std::string name(std::begin(info.szDevice),
                         std::find(std::begin(info.szDevice), std::end(info.szDevice), u'\0'));
        if (!callback(&g, desc.data(), name.data(), context, monitor))
            break;
    }
    return DD_OK;
}

// A null GUID means monitor 0, the primary. Others are matched against the current monitors, and
// one past the end of the list is refused. The new device starts with one reference, the caller's.
HRESULT DirectDrawCreateEx(const GUID* guid, void** object, REFIID iid, void*) {
    if (!object || !(iid == IID_IDirectDraw7))
        return DDERR_INVALIDPARAMS;
    *object = nullptr;
    size_t monitor = 0;
    if (guid) {
        const auto mons = monitors();
        bool found = false;
        for (size_t i = 0; i < mons.size() && !found; ++i) {
            if (device_guid(i) == *guid) {
                monitor = i;
                found = true;
            }
        }
        if (!found)
            return DDERR_INVALIDPARAMS;
    }
    *object = static_cast<IDirectDraw7*>(new device(monitor));
    return DD_OK;
}

HBITMAP media::create_top_down_dib(int width, int height, int bits_per_pixel, BYTE** bits) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = width;
    // A negative height puts the top row first in memory, which the row arithmetic of the surfaces
    // relies on.
    bi.bmiHeader.biHeight = -height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = static_cast<WORD>(bits_per_pixel);
    void* out = nullptr;
    HBITMAP dib = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &out, nullptr, 0);
    if (bits)
        *bits = static_cast<BYTE*>(out);
    return dib;
}

namespace media::testing {

void lose_all_surfaces() {
    // Sets only the flag; the pixels stay. Blits and locks then answer DDERR_SURFACELOST until
    // Restore is called.
    std::lock_guard lk(g_surfaces_mutex);
    for (surface* s : g_surfaces)
        s->lose();
}

// Applies to later placements and queries; overlays already shown stay as they are.
void set_overlay_caps(const overlay_caps& caps) {
    std::lock_guard lk(g_overlay_mutex);
    g_overlay_caps = caps;
}

void reset_overlay_caps() {
    set_overlay_caps(overlay_caps{});
}

std::vector<overlay_state> shown_overlays() {
    std::lock_guard lk(g_overlay_mutex);
    std::vector<overlay_state> out;
    for (const auto& o : g_overlays)
        out.push_back(overlay_state{o.source, o.dest, o.monitor, o.keyed, o.key});
    return out;
}

} // namespace media::testing
