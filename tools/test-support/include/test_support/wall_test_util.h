#pragma once
// Shared by the wall tests: a host window for a wall, known pictures in both back ends' formats, and
// the colour of a presented pixel.

#include "wall/zuDDraw.h"
#include "wall/zuGdi.h"
#include "wall/zuOverlay.h"

#include "media/ddraw.h"
#include "test_support/host_window.h"
#include "ui/window.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace wall_test {

// A top-level window of the given client size, at a screen position.
inline HWND make_host(int w, int h, int x = 0, int y = 0) {
    test_support::host_options o;
    o.title = u"Wall";
    o.keep_background = true;
    o.double_clicks = true;
    o.show_now = true;
    return test_support::host_window(x, y, w, h, o);
}

enum class kind { ddraw, gdi, overlay };

// The overlay's key as the main dialog gives it: red 10, green 0, blue 1.
constexpr COLORREF overlay_key = 0x1000A;

inline std::unique_ptr<nZuLib::nZuDraw::zuDrawCore> make_wall(kind k, HWND hwnd, int division = 4) {
    if (k == kind::ddraw)
        return std::make_unique<nZuLib::nZuDraw::zuDDraw>(hwnd, 4, division, 1);
    if (k == kind::overlay)
        return std::make_unique<nZuLib::nZuDraw::zuOverlay>(hwnd, 4, division, overlay_key, 1);
    return std::make_unique<nZuLib::nZuDraw::zuGdi>(hwnd, 2, division, 1);
}

// What the wall window's two timers do: compose (the overlay's primary), then present.
inline void show(nZuLib::nZuDraw::zuIDraw& wall) {
    wall.updateOverlay();
    wall.present();
}

struct rgb {
    BYTE r, g, b;
};

// A w x h picture of one colour in the back end's format: I420 for DirectDraw, bottom-padded RGB24
// rows (B, G, R) for GDI.
inline std::vector<BYTE> picture(kind k, int w, int h, rgb c) {
    if (k != kind::gdi) {
        // BT.601 limited range, as the converter reads it.
        const double y = 16 + (65.738 * c.r + 129.057 * c.g + 25.064 * c.b) / 256;
        const double u = 128 + (-37.945 * c.r - 74.494 * c.g + 112.439 * c.b) / 256;
        const double v = 128 + (112.439 * c.r - 94.154 * c.g - 18.285 * c.b) / 256;
        std::vector<BYTE> p(static_cast<size_t>(w) * h + 2 * static_cast<size_t>(w / 2) * (h / 2));
        const size_t ys = static_cast<size_t>(w) * h;
        const size_t cs = static_cast<size_t>(w / 2) * (h / 2);
        std::fill(p.begin(), p.begin() + static_cast<ptrdiff_t>(ys), static_cast<BYTE>(y + 0.5));
        std::fill(p.begin() + static_cast<ptrdiff_t>(ys), p.begin() + static_cast<ptrdiff_t>(ys + cs),
                  static_cast<BYTE>(u + 0.5));
        std::fill(p.begin() + static_cast<ptrdiff_t>(ys + cs), p.end(), static_cast<BYTE>(v + 0.5));
        return p;
    }
    const size_t stride = static_cast<size_t>(((w * 24 + 31) / 32) * 4);
    std::vector<BYTE> p(stride * h, 0);
    for (int row = 0; row < h; ++row)
        for (int x = 0; x < w; ++x) {
            BYTE* px = &p[row * stride + static_cast<size_t>(x) * 3];
            px[0] = c.b;
            px[1] = c.g;
            px[2] = c.r;
        }
    return p;
}

inline bool draw(nZuLib::nZuDraw::zuDrawCore& wall, kind k, int position, int w, int h, rgb c) {
    auto p = picture(k, w, h, c);
    return wall.drawPicture(position, w, h, p.data(), 24);
}

// What the window shows at a client point (0x00RRGGBB), after the wall presented.
inline DWORD shown(HWND hwnd, int x, int y) {
    std::vector<DWORD> rows;
    int w = 0;
    int h = 0;
    if (!media::presented_pixels(hwnd, rows, w, h) || x < 0 || y < 0 || x >= w || y >= h)
        return 0xFFFFFFFFu;
    return rows[static_cast<size_t>(y) * w + x] & 0xFFFFFFu;
}

inline bool near(DWORD got, rgb want, int tolerance = 12) {
    const int r = static_cast<int>((got >> 16) & 0xFF);
    const int g = static_cast<int>((got >> 8) & 0xFF);
    const int b = static_cast<int>(got & 0xFF);
    return std::abs(r - want.r) <= tolerance && std::abs(g - want.g) <= tolerance &&
           std::abs(b - want.b) <= tolerance;
}

inline const char* name_of(kind k) {
    return k == kind::ddraw ? "ddraw" : k == kind::gdi ? "gdi" : "overlay";
}

inline const auto all_back_ends = ::testing::Values(kind::ddraw, kind::gdi, kind::overlay);

} // namespace wall_test
