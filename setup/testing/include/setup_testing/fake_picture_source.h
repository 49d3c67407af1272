#pragma once
// A picture source for the motion pages' tests: it hands out one known picture (a header and pixels
// of one colour, or rows coded by their place in the buffer) and remembers which tile it was asked
// for. It never writes past the pages' 704 x 576 x 4-byte buffer, whatever its header claims.

#include "setup/motion_area_editor.h"
#include "zuDrawInterface.h"

#include <algorithm>
#include <cstring>

namespace setup_testing {

struct fake_source : zuDrawInterface {
    BITMAPINFOHEADER header{};
    BYTE blue = 0, green = 0, red = 0;
    int tile = -99;
    int calls = 0;
    bool ready = true;
    // Writes the picture, then reports a failure (a capture that broke off part way).
    bool fails_after_writing = false;
    // Rows coded by row_colour rather than one colour.
    bool row_coded = false;

    // The colour of buffer row `row` of a row-coded picture of `rows` rows: red rises from 0 at row 0
    // to 255 at the last row, green and blue stay.
    static COLORREF row_colour(int row, int rows) {
        return RGB(static_cast<BYTE>(rows > 1 ? row * 255 / (rows - 1) : 0), 0xC0, 0x20);
    }
    bool captureTile(int position, void* info, void* pixels) override {
        tile = position;
        ++calls;
        if (!ready)
            return false;
        std::memcpy(info, &header, sizeof(header));
        auto* px = static_cast<BYTE*>(pixels);
        const std::size_t n = std::min<std::size_t>(header.biSizeImage, MOTION_PICTURE_BYTES);
        const std::size_t step = std::max<std::size_t>(header.biBitCount / 8, 1);
        const int rows = header.biHeight < 0 ? -header.biHeight : header.biHeight;
        const std::size_t stride =
            header.biWidth > 0
                ? ((static_cast<std::size_t>(header.biWidth) * header.biBitCount + 31) / 32) * 4
                : 0;
        for (std::size_t i = 0; i + 2 < n; i += step) {
            COLORREF c = RGB(red, green, blue);
            if (row_coded && stride != 0)
                c = row_colour(static_cast<int>(i / stride), rows);
            px[i] = GetBValue(c);
            px[i + 1] = GetGValue(c);
            px[i + 2] = GetRValue(c);
        }
        return !fails_after_writing;
    }
};

// A bottom-up bitmap header of that size and depth.
inline BITMAPINFOHEADER dib(int w, int h, int bits, DWORD size) {
    BITMAPINFOHEADER b{};
    b.biSize = 40;
    b.biWidth = w;
    b.biHeight = h;
    b.biPlanes = 1;
    b.biBitCount = static_cast<WORD>(bits);
    b.biSizeImage = size;
    return b;
}

// 704 x 480 pixels of 24 bits whose rows are coded by their place in the buffer.
inline fake_source row_coded_source() {
    fake_source s;
    s.header = dib(704, 480, 24, 704 * 480 * 3);
    s.row_coded = true;
    return s;
}

} // namespace setup_testing
