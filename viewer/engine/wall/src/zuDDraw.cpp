#include "wall/zuDDraw.h"

#include <algorithm>
#include <cstring>

namespace nZuLib::nZuDraw {
namespace {

using lock_t = std::lock_guard<std::recursive_mutex>;

constexpr int picture_surface_width = 704;
constexpr int picture_surface_height = 576;
constexpr COLORREF ddraw_shadow = 0x0A0000;
constexpr int pixel_format_count = 9;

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

DDPIXELFORMAT zuDDraw::pixelFormatOf(int index) {
    DDPIXELFORMAT pf{};
    pf.dwSize = sizeof pf;
    auto rgb = [&](DWORD bits, DWORD r, DWORD g, DWORD b) {
        pf.dwFlags = DDPF_RGB;
        pf.dwRGBBitCount = bits;
        pf.dwRBitMask = r;
        pf.dwGBitMask = g;
        pf.dwBBitMask = b;
    };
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

zuDDraw::zuDDraw(HWND window, int pixelFormat, int division, unsigned pictureBuffers)
    : zuDrawCore(window, pixelFormat, division, pictureBuffers,
                 traits{draw_ddraw_not_ready, false, true, true, true}) {
    if (window_) {
        // The window shows the wall's background colour until the first present.
        HDC dc = media::window_screen_dc(window_);
        if (dc) {
            RECT rc{0, 0, wall_.right, wall_.bottom};
            HBRUSH b = CreateSolidBrush(0x14000A);
            FillRect(dc, &rc, b);
            DeleteObject(b);
            media::release_window_screen_dc(window_, dc);
        }
    }
    pictures_.resize(picture_buffers());
    monitor_ = MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST);
    MONITORINFOEXW mi{};
    mi.cbSize = sizeof mi;
    if (GetMonitorInfoW(monitor_, &mi))
        monitor_rect_ = mi.rcMonitor;
    if (initialise())
        set_ready(true);
    else
        set_error(draw_ddraw_not_ready);
    start(division);
}

zuDDraw::~zuDDraw() {
    finish();
    lock_t lk(wall_lock_);
    release_all();
    set_ready(false);
}

bool zuDDraw::initialise() {
    if (pixel_format_ < 0 || pixel_format_ >= pixel_format_count)
        return false;
    // The device is the one whose monitor holds the window; the default device otherwise.
    std::vector<device_record> devices;
    DirectDrawEnumerateExA(collect_device, &devices,
                           DDENUM_ATTACHEDSECONDARYDEVICES | DDENUM_DETACHEDSECONDARYDEVICES |
                               DDENUM_NONDISPLAYDEVICES);
    const GUID* guid = nullptr;
    for (const auto& d : devices) {
        if (d.has_guid && d.monitor == monitor_) {
            guid = &d.guid;
            break;
        }
    }
    void* object = nullptr;
    if (DirectDrawCreateEx(guid, &object, IID_IDirectDraw7, nullptr) != DD_OK)
        return false;
    dd_ = static_cast<IDirectDraw7*>(object);
    if (dd_->SetCooperativeLevel(window_, DDSCL_NORMAL) != DD_OK)
        return false;
    DDCAPS caps{};
    caps.dwSize = sizeof caps;
    dd_->GetCaps(&caps, nullptr);

    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    if (dd_->CreateSurface(&desc, &primary_, nullptr) != DD_OK)
        return false;
    if (dd_->CreateClipper(0, &clipper_, nullptr) != DD_OK || clipper_->SetHWnd(0, window_) != DD_OK ||
        primary_->SetClipper(clipper_) != DD_OK)
        return false;

    desc = DDSURFACEDESC2{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    desc.dwWidth = static_cast<DWORD>(std::max<LONG>(1, wall_.right - wall_.left));
    desc.dwHeight = static_cast<DWORD>(std::max<LONG>(1, wall_.bottom - wall_.top));
    if (dd_->CreateSurface(&desc, &composition_, nullptr) != DD_OK)
        return false;
    clear_surface(composition_);
    for (auto& p : pictures_) {
        if (!create_picture_surface(p, picture_surface_width, picture_surface_height))
            return false;
    }
    return true;
}

bool zuDDraw::create_picture_surface(picture_surface& p, int width, int height) {
    if (p.surface)
        p.surface->Release();
    p = picture_surface{};
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    desc.dwWidth = static_cast<DWORD>(width);
    desc.dwHeight = static_cast<DWORD>(height);
    desc.ddpfPixelFormat = pixelFormatOf(pixel_format_);
    if (!dd_ || dd_->CreateSurface(&desc, &p.surface, nullptr) != DD_OK)
        return false;
    p.width = width;
    p.height = height;
    clear_surface(p.surface);
    return true;
}

void zuDDraw::release_all() {
    for (auto& p : pictures_) {
        if (p.surface)
            p.surface->Release();
        p = picture_surface{};
    }
    for (IDirectDrawSurface7** s : {&composition_, &primary_}) {
        if (*s)
            (*s)->Release();
        *s = nullptr;
    }
    if (clipper_)
        clipper_->Release();
    clipper_ = nullptr;
    if (dd_)
        dd_->Release();
    dd_ = nullptr;
}

void zuDDraw::clear_surface(IDirectDrawSurface7* s) {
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

void zuDDraw::clear_composition() {
    clear_surface(composition_);
}

SIZE zuDDraw::full_screen_size() {
    // The monitor that shows the window now.
    MONITORINFOEXW mi{};
    mi.cbSize = sizeof mi;
    if (GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST), &mi))
        return SIZE{mi.rcMonitor.right - mi.rcMonitor.left, mi.rcMonitor.bottom - mi.rcMonitor.top};
    return SIZE{monitor_rect_.right - monitor_rect_.left, monitor_rect_.bottom - monitor_rect_.top};
}

bool zuDDraw::rebuild_composition() {
    if (composition_)
        composition_->Release();
    composition_ = nullptr;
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
    clear_surface(composition_);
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
    int cut0 = -1;
    switch (n) {
        case 4:
            cut0 = 22;
            break;
        case 9:
            cut0 = 16;
            break;
        case 16:
            cut0 = 12;
            break;
        case 36:
            cut0 = 0;
            break;
        default:
            break;
    }
    HDC dc = nullptr;
    if (s->GetDC(&dc) != DD_OK)
        return;
    for (int p = first_position_; p <= last_position_ && p < wall_positions; ++p)
        draw_texts(dc, p, mask, cut0, ddraw_shadow);
    s->ReleaseDC(dc);
}

bool zuDDraw::copy_picture(picture_surface& p, int width, int height, const BYTE* picture) {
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
    p.surface->Unlock(nullptr);
    return ok;
}

bool zuDDraw::drawPicture(int position, int width, int height, const BYTE* picture, int) {
    if (!begin_op())
        return false;
    picture_slot slot(*this);
    if (position < 0 || position >= wall_positions || !picture || width <= 0 || height <= 0 ||
        width > picture_max_width || height > picture_max_height) {
        set_error(draw_not_drawn);
        return true;
    }
    const int index = take_buffer();
    if (index < 0) {
        set_error(draw_not_drawn);
        return true;
    }
    bool drawn = false;
    {
        lock_t lk(wall_lock_);
        const int tile = table_.positions[position].tile;
        const int shown_at = table_.tiles[tile].position;
        auto& ps = pictures_[static_cast<size_t>(index)];
        if (ready() && shown_at >= first_position_ && shown_at <= last_position_) {
            // A picture larger than its surface grows the surface to the picture's size.
            bool fits = ps.surface && ps.width >= width && ps.height >= height;
            if (!fits)
                fits = create_picture_surface(ps, std::max(ps.width, (width + 1) & ~1),
                                              std::max(ps.height, (height + 1) & ~1));
            if (fits && copy_picture(ps, width, height, picture)) {
                auto& t = table_.tiles[tile];
                const RECT dst = table_.positions[position].rect;
                RECT src = zoom_source(width, height, dst.right - dst.left, dst.bottom - dst.top, t.zoom,
                                       t.zoom_dx, t.zoom_dy);
                RECT d = dst;
                drawn = !show_video_ ||
                        (composition_ &&
                         composition_->Blt(&d, ps.surface, &src, DDBLT_DONOTWAIT, nullptr) == DD_OK);
            }
        }
    }
    give_buffer(index);
    if (!drawn)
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
    POINT origin{0, 0};
    ClientToScreen(window_, &origin);
    HMONITOR now = MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST);
    if (now != monitor_) {
        // The window went to another monitor: everything is made again on that monitor's device.
        monitor_ = now;
        MONITORINFOEXW mi{};
        mi.cbSize = sizeof mi;
        if (GetMonitorInfoW(monitor_, &mi))
            monitor_rect_ = mi.rcMonitor;
        release_all();
        set_ready(false);
        pictures_.assign(picture_buffers(), picture_surface{});
        if (!initialise()) {
            set_error(draw_ddraw_not_ready);
            return;
        }
        set_ready(true);
        clear_surface(composition_);
    }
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
        composition_->ReleaseDC(dc);
        texts_onto(composition_);
        if (primary_->Blt(&dest, composition_, nullptr, DDBLT_WAIT, nullptr) == DD_OK)
            return;
    }
    // Lost surfaces: back they come, blank; the pictures return with the next frames.
    if (primary_)
        primary_->Restore();
    if (composition_ && composition_->Restore() == DD_OK)
        clear_surface(composition_);
    for (auto& p : pictures_) {
        if (p.surface)
            p.surface->Restore();
    }
}

bool zuDDraw::captureTile(int position, void* header, void* pixels) {
    if (!begin_op() || position >= wall_positions)
        return false;
    lock_t lk(wall_lock_);
    if (!composition_)
        return false;
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    composition_->GetSurfaceDesc(&desc);
    texts_onto(composition_);
    RECT area;
    if (!capture_rect(position, static_cast<int>(desc.dwWidth), static_cast<int>(desc.dwHeight), area))
        return false;
    HDC dc = nullptr;
    if (composition_->GetDC(&dc) != DD_OK)
        return false;
    const bool ok = capture_area(dc, area, header, pixels);
    composition_->ReleaseDC(dc);
    return ok;
}

} // namespace nZuLib::nZuDraw
