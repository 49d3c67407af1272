#include "wall/wall_layout.h"

#include "ui/gdi.h"

namespace nZuLib::nZuDraw {
namespace {

// A block of cells of an n x n grid: column, row, columns spanned, rows spanned.
struct block {
    int c, r, s, t;
};

RECT grid_block(int n, block b, int w, int h) {
    const int cw = w / n;
    const int ch = h / n;
    RECT r{b.c * cw, b.r * ch, (b.c + b.s) * cw, (b.r + b.t) * ch};
    // The last column and row take the remainder of the division.
    if (b.c + b.s >= n)
        r.right = w;
    if (b.r + b.t >= n)
        r.bottom = h;
    return r;
}

// An n x n grid with a k x k centre block: the centre, the top row, the side cells row by row (left
// before right), the bottom row.
block framed(int n, int p) {
    if (p == 0)
        return {1, 1, n - 2, n - 2};
    if (p <= n)
        return {p - 1, 0, 1, 1};
    const int sides = 2 * (n - 2);
    if (p <= n + sides) {
        const int i = p - n - 1;
        return {(i % 2) ? n - 1 : 0, 1 + i / 2, 1, 1};
    }
    return {p - n - sides - 1, n - 1, 1, 1};
}

// An n x n grid with an (n-1) x (n-1) block at the top left: the block, the right column top down,
// the bottom row.
block cornered(int n, int p) {
    if (p == 0)
        return {0, 0, n - 1, n - 1};
    if (p < n)
        return {n - 1, p - 1, 1, 1};
    return {p - n, n - 1, 1, 1};
}

int grid_size(int type) {
    switch (type) {
        case div_single:
            return 1;
        case div_4:
            return 2;
        case div_9:
        case div_6:
            return 3;
        case div_16:
        case div_13:
        case div_8:
        case div_7:
        case div_10:
            return 4;
        case div_36:
        case div_21:
        case div_12:
            return 6;
        default:
            return 8;
    }
}

} // namespace

bool is_division(int type) {
    return type >= div_single && type <= div_12;
}

int tile_count_of(int type) {
    static constexpr int counts[] = {1, 4, 9, 16, 36, 64, 7, 10, 13, 21, 29, 6, 8, 12};
    return is_division(type) ? counts[type - 1] : 64;
}

RECT layout_tile(int type, int position, int w, int h) {
    if (!is_division(type))
        return RECT{0, 0, 0, 0};
    const int count = tile_count_of(type);
    int p = position % count;
    if (p < 0)
        p += count;
    const int n = grid_size(type);
    // Types 7 and 8 split the wall in halves; the half width is one short of half. The half cells end
    // where the quarter rows below them begin (half of a height that is not a multiple of four would
    // reach one row into them, and a half cell's picture would stay in an empty quarter).
    const int hw = w / 2 - 1;
    const int hh = 2 * (h / 4);
    switch (type) {
        case div_7:
            if (p == 0)
                return {0, 0, hw, hh};
            if (p == 1)
                return {hw, 0, w, hh};
            if (p == 2)
                return {0, hh, hw, h};
            return grid_block(n, {2 + (p - 3) % 2, 2 + (p - 3) / 2, 1, 1}, w, h);
        case div_10:
            if (p == 0)
                return {0, 0, hw, hh};
            if (p == 1)
                return {hw, 0, w, hh};
            return grid_block(n, {(p - 2) % 4, 2 + (p - 2) / 4, 1, 1}, w, h);
        case div_13:
        case div_21:
        case div_29:
            return grid_block(n, framed(n, p), w, h);
        case div_6:
        case div_8:
        case div_12:
            return grid_block(n, cornered(n, p), w, h);
        default:
            return grid_block(n, {p % n, p / n, 1, 1}, w, h);
    }
}

RECT zoom_source(int w, int h, int dw, int dh, float z, int& dx, int& dy) {
    if (!(z > 1.0f) || w <= 0 || h <= 0)
        return RECT{0, 0, w, h};
    const int zw = static_cast<int>(static_cast<float>(w) / z);
    const int zh = static_cast<int>(static_cast<float>(h) / z);
    if (zw <= 0 || zh <= 0)
        return RECT{0, 0, w, h};
    const int ox = (w - zw) / 2;
    const int oy = (h - zh) / 2;
    const float sx = static_cast<float>(dw) / static_cast<float>(zw);
    const float sy = static_cast<float>(dh) / static_cast<float>(zh);
    if (!(sx > 0.0f) || !(sy > 0.0f))
        return RECT{0, 0, w, h};
    auto left = [&] { return static_cast<int>(static_cast<float>(dx) / sx) + ox; };
    auto top = [&] { return static_cast<int>(static_cast<float>(dy) / sy) + oy; };
    int x0 = left();
    int y0 = top();
    if (x0 < 0) {
        dx = -static_cast<int>(static_cast<float>(ox) * sx);
        x0 = left();
    }
    if (y0 < 0) {
        dy = -static_cast<int>(static_cast<float>(oy) * sy);
        y0 = top();
    }
    if (x0 + zw > w) {
        dx = static_cast<int>(static_cast<float>(ox) * sx);
        x0 = left();
    }
    if (y0 + zh > h) {
        dy = static_cast<int>(static_cast<float>(oy) * sy);
        y0 = top();
    }
    return RECT{x0, y0, x0 + zw, y0 + zh};
}

RECT outline_of(const RECT& r, int w, int h) {
    return RECT{r.left, r.top, r.right >= w ? r.right - 1 : r.right, r.bottom >= h ? r.bottom - 1 : r.bottom};
}

text_place place_text_line(int line, const RECT& r, int font_size) {
    switch (line) {
        case 0:
            return {{r.left + 3, r.top + 2}, TA_LEFT | TA_TOP};
        case 1:
            return {{r.left + 3, r.bottom - 2}, TA_LEFT | TA_BOTTOM};
        case 2:
            return {{r.right - 3, r.top + 2}, TA_RIGHT | TA_TOP};
        case 3:
            return {{r.right - 3, r.bottom - 2}, TA_RIGHT | TA_BOTTOM};
        default:
            return {{r.left + (r.right - r.left) / 2, r.top + (r.bottom - r.top) / 2 - font_size / 2},
                    TA_CENTER | TA_TOP};
    }
}

} // namespace nZuLib::nZuDraw
