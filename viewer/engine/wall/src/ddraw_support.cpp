/*
 * Wraps the DirectDraw 7 calls the wall's back ends need: finding the device for a monitor, making
 * the clipped primary surface, and filling picture surfaces. A picture surface is made or enlarged
 * by dd_fit_picture and then takes its pixels either by copy through dd_upload or by reference
 * through dd_point_picture. The format index given to dd_pixel_format decides the layout, and a
 * bit count of 12 marks planar YUV throughout.
 */
#include "wall/ddraw_support.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace nZuLib::nZuDraw {
namespace {

struct device_record {
    GUID guid{};
    bool has_guid = false;
    HMONITOR monitor = nullptr;
};

BOOL collect_device(GUID* guid, LPSTR, LPSTR, LPVOID context, HMONITOR monitor) {
    auto* list = static_cast<std::vector<device_record>*>(context);
    // Only the first 32 devices are kept, as the device list has room for.
    if (list->size() >= 32)
        return FALSE;
    device_record r;
    if (guid) {
        r.guid = *guid;
        r.has_guid = true;
    }
    r.monitor = monitor;
    list->push_back(r);
    return TRUE;
}

} // namespace

DDPIXELFORMAT dd_pixel_format(int index) {
    DDPIXELFORMAT pf{};
    pf.dwSize = sizeof pf;
    auto rgb = [&](DWORD bits, DWORD r, DWORD g, DWORD b) {
        pf.dwFlags = DDPF_RGB;
        pf.dwRGBBitCount = bits;
        pf.dwRBitMask = r;
        pf.dwGBitMask = g;
        pf.dwBBitMask = b;
    };
    // The bit count is set for FOURCC codes as well, because dd_point_picture tells planar from
    // packed formats by it and works out the pitch from it.
    auto fourcc = [&](DWORD code, DWORD bits) {
        pf.dwFlags = DDPF_FOURCC;
        pf.dwFourCC = code;
        pf.dwRGBBitCount = bits;
    };
    switch (index) {
        case 0:
            rgb(16, 0x7C00, 0x03E0, 0x001F);
            break;
        case 1:
            rgb(16, 0xF800, 0x07E0, 0x001F);
            break;
        case 2:
            rgb(24, 0xFF0000, 0xFF00, 0xFF);
            break;
        case 3:
            rgb(32, 0xFF0000, 0xFF00, 0xFF);
            break;
        case 4:
            fourcc(MAKEFOURCC('Y', 'V', '1', '2'), 12);
            break;
        case 5:
            fourcc(MAKEFOURCC('Y', 'U', 'Y', '2'), 16);
            break;
        case 6:
            fourcc(MAKEFOURCC('U', 'Y', 'V', 'Y'), 16);
            break;
        case 7:
            fourcc(MAKEFOURCC('Y', 'V', 'Y', 'U'), 16);
            break;
        case 8:
            fourcc(MAKEFOURCC('I', '4', '2', '0'), 12);
            break;
        default:
            break;
    }
    return pf;
}

// The caller owns the returned device reference. When no recorded GUID matches the monitor, guid
// stays null and DirectDrawCreateEx opens the primary display's driver; a device enumerated
// without a GUID ends up there too.
IDirectDraw7* dd_device_for(HMONITOR monitor, HWND window) {
    std::vector<device_record> devices;
    DirectDrawEnumerateExA(collect_device, &devices,
                           DDENUM_ATTACHEDSECONDARYDEVICES | DDENUM_DETACHEDSECONDARYDEVICES |
                               DDENUM_NONDISPLAYDEVICES);
    const GUID* guid = nullptr;
    for (const auto& d : devices) {
        if (d.has_guid && d.monitor == monitor) {
            guid = &d.guid;
            break;
        }
    }
    void* object = nullptr;
    if (DirectDrawCreateEx(guid, &object, IID_IDirectDraw7, nullptr) != DD_OK)
        return nullptr;
    auto* dd = static_cast<IDirectDraw7*>(object);
    if (dd->SetCooperativeLevel(window, DDSCL_NORMAL) != DD_OK) {
        dd->Release();
        return nullptr;
    }
    return dd;
}

RECT dd_monitor_rect(HMONITOR monitor) {
    MONITORINFOEXW mi{};
    mi.cbSize = sizeof mi;
    return GetMonitorInfoW(monitor, &mi) ? mi.rcMonitor : RECT{0, 0, 0, 0};
}

SIZE dd_full_screen_size(HWND window, const RECT& remembered) {
    RECT r = dd_monitor_rect(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST));
    // A failed query comes back as an all-zero rectangle and is caught here. Otherwise the size is
    // a difference of edges, so a monitor spanning 1920 to 3840 gives a width of 1920.
    if (r.right <= r.left)
        r = remembered;
    return SIZE{r.right - r.left, r.bottom - r.top};
}

bool dd_make_primary(IDirectDraw7* dd, HWND window, IDirectDrawSurface7*& primary,
                     IDirectDrawClipper*& clipper) {
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    if (!dd || dd->CreateSurface(&desc, &primary, nullptr) != DD_OK)
        return false;
    // The clipper is tied to the window so that blits to the primary stay inside its visible part.
    // Each step runs only if the one before succeeded, and a false return can leave primary or
    // clipper already set for the caller to release.
    return dd->CreateClipper(0, &clipper, nullptr) == DD_OK && clipper->SetHWnd(0, window) == DD_OK &&
           primary->SetClipper(clipper) == DD_OK;
}

void dd_clear(IDirectDrawSurface7* s) {
    if (!s)
        return;
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    if (s->GetSurfaceDesc(&desc) != DD_OK)
        return;
    if (desc.ddpfPixelFormat.dwRGBBitCount == 12) {
        // Black in YUV: luminance 0, both chroma planes 128.
        if (s->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr) != DD_OK)
            return;
        auto* base = static_cast<BYTE*>(desc.lpSurface);
        // Counted in pitch, not width, so row padding is included. With a pitch of 704 and 576
        // rows, luma is 405504 bytes and the two quarter-size chroma planes behind it take 202752.
        const size_t luma = static_cast<size_t>(desc.lPitch) * desc.dwHeight;
        std::memset(base, 0, luma);
        std::memset(base + luma, 128, luma / 2);
        s->Unlock(nullptr);
        return;
    }
    DDBLTFX fx{};
    fx.dwSize = sizeof fx;
    fx.dwFillColor = 0;
    s->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
}

void dd_paint_background(HWND window, const RECT& wall) {
    if (!window)
        return;
    HDC dc = media::window_screen_dc(window);
    if (!dc)
        return;
    RECT rc{0, 0, wall.right, wall.bottom};
    HBRUSH b = CreateSolidBrush(0x14000A);
    FillRect(dc, &rc, b);
    DeleteObject(b);
    media::release_window_screen_dc(window, dc);
}

void dd_release(dd_picture& p) {
    if (p.surface)
        p.surface->Release();
    // Resetting the whole record drops the pointer and the sizes together, so a second release
    // does nothing and dd_fit_picture sees that a new surface is needed.
    p = dd_picture{};
}

bool dd_create_picture(IDirectDraw7* dd, const DDPIXELFORMAT& format, dd_picture& p, int width, int height) {
    dd_release(p);
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    desc.dwWidth = static_cast<DWORD>(width);
    desc.dwHeight = static_cast<DWORD>(height);
    desc.ddpfPixelFormat = format;
    if (!dd || dd->CreateSurface(&desc, &p.surface, nullptr) != DD_OK)
        return false;
    p.width = width;
    p.height = height;
    dd_clear(p.surface);
    return true;
}

// Surfaces only grow here: one of 352 x 288 asked for 704 x 240 becomes 704 x 288, so alternating
// sizes do not recreate it each time. Both maxima are worked out before dd_create_picture releases
// the old surface and resets its sizes.
bool dd_fit_picture(IDirectDraw7* dd, const DDPIXELFORMAT& format, dd_picture& p, int width, int height) {
    if (p.surface && p.width >= width && p.height >= height)
        return true;
    // Even sizes keep the chroma planes whole.
    return dd_create_picture(dd, format, p, std::max(p.width, (width + 1) & ~1),
                             std::max(p.height, (height + 1) & ~1));
}

bool dd_point_picture(dd_picture& p, int format_index, int width, int height, const BYTE* picture) {
    if (!p.surface || !picture || width <= 0 || height <= 0)
        return false;
    DDPIXELFORMAT format = dd_pixel_format(format_index);
    const bool planar = (format.dwFlags & DDPF_FOURCC) != 0 && format.dwRGBBitCount == 12;
    if (planar) {
        // The pictures come in I420 order whatever the surfaces keep.
        format.dwFourCC = MAKEFOURCC('I', '4', '2', '0');
    }
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_LPSURFACE | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
    desc.dwWidth = static_cast<DWORD>(width);
    desc.dwHeight = static_cast<DWORD>(height);
    // A planar pitch is that of the luma plane alone, hence the plain width; a packed 24-bit
    // picture 352 wide has 1056 bytes a row.
    desc.lPitch = planar ? width : width * static_cast<LONG>(format.dwRGBBitCount / 8);
    desc.ddpfPixelFormat = format;
    // Only read from: the surface is the source of the blit that follows.
    desc.lpSurface = const_cast<BYTE*>(picture);
    // The surface keeps the pointer instead of copying the pixels, so picture must stay valid
    // until the blit has finished.
    if (p.surface->SetSurfaceDesc(&desc, 0) != DD_OK)
        return false;
    // Zero sizes make the next dd_fit_picture build a surface with memory of its own, as this one
    // now refers to the caller's buffer and dd_upload would write into that.
    p.width = 0;
    p.height = 0;
    return true;
}

bool dd_upload(dd_picture& p, int width, int height, const BYTE* picture) {
    if (!p.surface)
        return false;
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    if (p.surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr) != DD_OK)
        return false;
    bool ok = desc.dwWidth != 0 && desc.dwHeight != 0 && desc.lPitch >= 0 &&
              static_cast<int>(desc.dwWidth) >= width && static_cast<int>(desc.dwHeight) >= height;
    if (ok) {
        auto* base = static_cast<BYTE*>(desc.lpSurface);
        const size_t pitch = static_cast<size_t>(desc.lPitch);
        if (desc.ddpfPixelFormat.dwRGBBitCount == 12) {
            const BYTE* y = picture;
            const BYTE* u = y + static_cast<size_t>(width) * height;
            const BYTE* v = u + static_cast<size_t>(width / 2) * (height / 2);
            for (int r = 0; r < height; ++r)
                std::memcpy(base + r * pitch, y + static_cast<size_t>(r) * width, static_cast<size_t>(width));
            // The picture is in I420 order; the surface keeps V before U.
            BYTE* sv = base + pitch * desc.dwHeight;
            // With a pitch of 704 and 576 rows, V starts at byte 405504 and U a quarter plane
            // later, at 506880. Both offsets use the surface's pitch and height, not the
            // picture's, because the surface may be larger.
            BYTE* su = base + pitch * desc.dwHeight * 5 / 4;
            const size_t cw = static_cast<size_t>(width / 2);
            for (int r = 0; r < height / 2; ++r) {
                std::memcpy(su + r * (pitch / 2), u + r * cw, cw);
                std::memcpy(sv + r * (pitch / 2), v + r * cw, cw);
            }
        } else {
            const size_t row = static_cast<size_t>(width) * (desc.ddpfPixelFormat.dwRGBBitCount / 8);
            for (int r = 0; r < height; ++r)
                std::memcpy(base + r * pitch, picture + r * row, row);
        }
    }
    // A refused size comes through here as well, since the lock was taken before the check and has
    // to be given back.
    p.surface->Unlock(nullptr);
    return ok;
}

} // namespace nZuLib::nZuDraw
