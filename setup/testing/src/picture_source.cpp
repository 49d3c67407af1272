/*
 * Fills a caller's header and pixel buffer with a predictable picture, so a test can tell which
 * buffer row a drawn pixel came from. The test sets the header, colours and flags first;
 * captureTile then notes the request and writes from them.
 */
#include "setup_testing/picture_source.h"

#include "setup/motion_area_editor.h"

#include <algorithm>
#include <cstring>

namespace setup_testing {

BITMAPINFOHEADER dib_header(int width, int height, int bits, DWORD imageSize) {
    BITMAPINFOHEADER b{};
    b.biSize = sizeof(BITMAPINFOHEADER);
    b.biWidth = width;
    b.biHeight = height;
    b.biPlanes = 1;
    b.biBitCount = static_cast<WORD>(bits);
    b.biSizeImage = imageSize;
    return b;
}

COLORREF fake_source::row_colour(int row, int rows) {
    // With 480 rows, row 240 gives 240 * 255 / 479 = 127. A single row gives 0 and avoids dividing
    // by zero.
    const int red = rows > 1 ? row * 255 / (rows - 1) : 0;
    return RGB(static_cast<BYTE>(red), 0xC0, 0x20);
}

bool fake_source::captureTile(int position, void* info, void* pixels) {
    tile = position;
    ++captures;
    // The request is already counted, but neither buffer is touched.
    if (!ready)
        return false;
    std::memcpy(info, &header, sizeof(header));
    auto* px = static_cast<BYTE*>(pixels);
    const std::size_t n = std::min<std::size_t>(header.biSizeImage, MOTION_PICTURE_BYTES);
    // 24 bits give 3 bytes; depths below 8 would give 0 and the loop would never advance.
    const std::size_t step = std::max<std::size_t>(header.biBitCount / 8, 1);
    const int height = header.biHeight < 0 ? -header.biHeight : header.biHeight;
    // Rows are padded to 4 bytes: 703 pixels of 24 bits take 2109 bytes, so the stride is 2112.
    const std::size_t stride =
        header.biWidth > 0 ? ((static_cast<std::size_t>(header.biWidth) * header.biBitCount + 31) / 32) * 4
                           : 0;
    for (std::size_t i = 0; i + 2 < n; i += step) {
        BYTE b = blue, g = green, r = red;
        if (rowCoded && stride != 0) {
            const COLORREF c = row_colour(static_cast<int>(i / stride), height);
            r = GetRValue(c);
            g = GetGValue(c);
            b = GetBValue(c);
        }
        px[i] = b;
        px[i + 1] = g;
        px[i + 2] = r;
    }
    return !failsAfterWriting;
}

fake_source row_coded_source() {
    fake_source s;
    s.header = dib_header(704, 480, 24, 704 * 480 * 3);
    s.rowCoded = true;
    return s;
}

} // namespace setup_testing
