#pragma once
// The wall's geometry as pure functions: tile counts and rectangles of the 14 divisions, the zoom
// source window, outlines and the placement of the five text lines.

#include "win/windef.h"

namespace nZuLib::nZuDraw {

constexpr int wall_positions = 64;
constexpr int text_lines = 5;

// Division types (the main dialog's screen value).
enum division : int {
    div_single = 1,
    div_4 = 2,
    div_9 = 3,
    div_16 = 4,
    div_36 = 5,
    div_64 = 6,
    div_7 = 7,
    div_10 = 8,
    div_13 = 9,
    div_21 = 10,
    div_29 = 11,
    div_6 = 12,
    div_8 = 13,
    div_12 = 14,
};

bool is_division(int type);
// Tiles of a division; 64 for a type no division defines.
int tile_count_of(int type);
// Rectangle of a position, relative to the wall's top-left corner, for a wall of w x h pixels. A
// position at or beyond the tile count is taken modulo it. Undefined types give an empty rectangle.
RECT layout_tile(int type, int position, int w, int h);

// Source window of a picture of w x h shown zoomed by z in a dw x dh position, panned by (dx, dy)
// screen pixels; the offsets are clamped in place so the window stays inside the picture.
RECT zoom_source(int w, int h, int dw, int dh, float z, int& dx, int& dy);

// The outline of a position inside a composed picture of w x h: right and bottom pulled in by one
// where they reach the picture's edge, so the line stays visible.
RECT outline_of(const RECT& r, int w, int h);

// Where a text line goes inside a tile: reference point and the text alignment set before output.
struct text_place {
    POINT at;
    UINT align;
};
text_place place_text_line(int line, const RECT& r, int font_size);

} // namespace nZuLib::nZuDraw
