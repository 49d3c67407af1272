#pragma once
// A picture source for the motion pages' tests: it hands out one known picture (a header and pixels
// of one colour) and remembers which tile it was asked for and into which buffers.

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
    bool captureTile(int position, void* info, void* pixels) override {
        tile = position;
        ++calls;
        if (!ready)
            return false;
        std::memcpy(info, &header, sizeof(header));
        auto* px = static_cast<BYTE*>(pixels);
        const std::size_t n = std::min<std::size_t>(header.biSizeImage, MOTION_PICTURE_BYTES);
        for (std::size_t i = 0; i + 2 < n; i += header.biBitCount / 8) {
            px[i] = blue;
            px[i + 1] = green;
            px[i + 2] = red;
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

} // namespace setup_testing
