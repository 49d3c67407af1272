#pragma once
// Pictures of known colour for the player's tests: planar 4:2:0 pictures of four flat quadrants
// and the RGB the display shows for a YUV colour.
#include "win/windef.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

struct yuv {
    BYTE y, u, v;
};

// A 4:2:0 picture of four flat quadrants: top left, top right, bottom left, bottom right.
inline std::vector<BYTE> quadrants(int w, int h, const yuv (&q)[4]) {
    std::vector<BYTE> p(static_cast<std::size_t>(w * h * 3 / 2));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p[static_cast<std::size_t>(y * w + x)] = q[(y >= h / 2) * 2 + (x >= w / 2)].y;
    BYTE* u = p.data() + w * h;
    BYTE* v = u + w * h / 4;
    for (int y = 0; y < h / 2; ++y)
        for (int x = 0; x < w / 2; ++x) {
            const yuv& c = q[(y >= h / 4) * 2 + (x >= w / 4)];
            u[y * w / 2 + x] = c.u;
            v[y * w / 2 + x] = c.v;
        }
    return p;
}

// BT.601 limited range, as the display's converters use: 0x00RRGGBB.
inline DWORD rgb_of(const yuv& c) {
    const double y = 1.164 * (c.y - 16);
    auto clamp = [](double v) { return static_cast<DWORD>(std::lround(std::min(255.0, std::max(0.0, v)))); };
    const DWORD r = clamp(y + 1.596 * (c.v - 128));
    const DWORD g = clamp(y - 0.813 * (c.v - 128) - 0.391 * (c.u - 128));
    const DWORD b = clamp(y + 2.018 * (c.u - 128));
    return r << 16 | g << 8 | b;
}

// Every channel of two 0x00RRGGBB colours within `tolerance`.
inline bool near_colour(DWORD got, DWORD want, int tolerance) {
    for (int shift : {0, 8, 16})
        if (std::abs(static_cast<int>((got >> shift) & 0xFF) - static_cast<int>((want >> shift) & 0xFF)) >
            tolerance)
            return false;
    return true;
}
