/*
 * Makes DirectDraw devices, surfaces and host windows for the tests and reads back what was drawn,
 * either from a surface's own memory or from what a window presented. Interface pointers come back
 * in an owning handle that is null when creation failed, so a test checks it before use. Surfaces
 * are made from a device, and the pixel helpers lock a surface only while they touch its memory.
 */
#pragma once
// Shared by the software DirectDraw tests: devices, surfaces, windows and pixel checks.
#include "media/ddraw.h"
#include "test_support/host_window.h"

#include "ui/window.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace ddraw_test {

struct releaser {
    template <class T> void operator()(T* p) const {
        if (p)
            p->Release();
    }
};
// Takes over the one reference a create call hands out, without an AddRef; wrapping a borrowed
// pointer would release it once too often.
template <class T> using ref = std::unique_ptr<T, releaser>;

inline ref<IDirectDraw7> make_device(const GUID* guid = nullptr) {
    void* obj = nullptr;
    if (DirectDrawCreateEx(guid, &obj, IID_IDirectDraw7, nullptr) != DD_OK)
        return nullptr;
    return ref<IDirectDraw7>(static_cast<IDirectDraw7*>(obj));
}

inline ref<IDirectDrawSurface7> make_surface(IDirectDraw7* dd, int w, int h, const DDPIXELFORMAT* pf) {
    DDSURFACEDESC2 d{};
    d.dwSize = sizeof d;
    // With no format given, the flag stays off and DirectDraw picks the surface's format itself.
    d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | (pf ? DDSD_PIXELFORMAT : 0);
    d.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    d.dwWidth = static_cast<DWORD>(w);
    d.dwHeight = static_cast<DWORD>(h);
    if (pf)
        d.ddpfPixelFormat = *pf;
    IDirectDrawSurface7* s = nullptr;
    if (dd->CreateSurface(&d, &s, nullptr) != DD_OK)
        return nullptr;
    return ref<IDirectDrawSurface7>(s);
}

// The primary surface of the device; null when it cannot be made.
inline ref<IDirectDrawSurface7> make_primary(IDirectDraw7* dd) {
    DDSURFACEDESC2 d{};
    d.dwSize = sizeof d;
    d.dwFlags = DDSD_CAPS;
    d.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    IDirectDrawSurface7* s = nullptr;
    if (dd->CreateSurface(&d, &s, nullptr) != DD_OK)
        return nullptr;
    return ref<IDirectDrawSurface7>(s);
}

// A primary surface shown through the window (the surface keeps the clipper); null on failure.
inline ref<IDirectDrawSurface7> make_primary(IDirectDraw7* dd, HWND hwnd) {
    ref<IDirectDrawSurface7> s = make_primary(dd);
    IDirectDrawClipper* c = nullptr;
    if (!s || dd->CreateClipper(0, &c, nullptr) != DD_OK)
        return s;
    c->SetHWnd(0, hwnd);
    s->SetClipper(c);
    // SetClipper holds its own reference, so dropping this one leaves the clipper alive as long as
    // the surface uses it.
    c->Release();
    return s;
}

inline DDPIXELFORMAT fourcc(DWORD code) {
    DDPIXELFORMAT pf{};
    pf.dwSize = sizeof pf;
    pf.dwFlags = DDPF_FOURCC;
    pf.dwFourCC = code;
    return pf;
}

// Reads four bytes, so it suits 32-bit surfaces, and x and y must lie inside. The top byte is
// masked off a real pixel, so the failure value 0xDEADBEEF can't equal one.
inline DWORD pixel(IDirectDrawSurface7* s, int x, int y) {
    DDSURFACEDESC2 d{};
    d.dwSize = sizeof d;
    if (s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr) != DD_OK)
        return 0xDEADBEEF;
    DWORD v;
    std::memcpy(&v, static_cast<BYTE*>(d.lpSurface) + y * d.lPitch + x * 4, 4);
    s->Unlock(nullptr);
    return v & 0xFFFFFF;
}

// What a window shows: its presented rows (0xFFRRGGBB, top-down); no rows when nothing was presented.
struct shown_rows {
    std::vector<DWORD> rows;
    int width = 0;
    int height = 0;
    // No bounds check: with no rows, or a point outside width and height, the index is invalid.
    DWORD at(int x, int y) const { return rows[static_cast<size_t>(y) * width + x]; }
};
inline shown_rows presented(HWND hwnd) {
    shown_rows s;
    if (!media::presented_pixels(hwnd, s.rows, s.width, s.height))
        s.rows.clear();
    return s;
}

// A YV12 surface filled with one colour (Y, then V, then U planes).
inline void fill_yv12(IDirectDrawSurface7* s, BYTE y, BYTE u, BYTE v) {
    DDSURFACEDESC2 d{};
    d.dwSize = sizeof d;
    ASSERT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
    auto* base = static_cast<BYTE*>(d.lpSurface);
    // Planes follow one another by pitch, not width: a pitch of 200 and height of 100 put V at
    // 20000 and U at 25000, each 5000 bytes long.
    const size_t luma = static_cast<size_t>(d.lPitch) * d.dwHeight;
    std::memset(base, y, luma);
    std::memset(base + luma, v, luma / 4);
    std::memset(base + luma * 5 / 4, u, luma / 4);
    s->Unlock(nullptr);
}

// Compares each colour channel separately and ignores the top byte: 0xFA0302 against 0xFF0000
// differs by 5, 3 and 2, within 6. The casts to int keep a negative difference from wrapping.
inline bool near(DWORD got, DWORD want, int tol = 6) {
    for (int shift : {0, 8, 16}) {
        if (std::abs(static_cast<int>((got >> shift) & 0xFF) - static_cast<int>((want >> shift) & 0xFF)) >
            tol)
            return false;
    }
    return true;
}

inline HWND make_window(int x, int y, int w, int h) {
    test_support::host_options o;
    o.show_now = true;
    return test_support::host_window(x, y, w, h, o);
}

} // namespace ddraw_test
