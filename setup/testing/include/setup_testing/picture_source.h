#pragma once
// A picture source for the setup tests in place of the viewer's video wall: it hands out one known
// picture for any tile (one colour, or rows coded by their place in the buffer), can report a failure
// after writing, or be not ready. It never writes past the pages' 704 x 576 x 4-byte buffer, whatever
// its header claims.

#include "ui/gdi.h"
#include "zuDrawInterface.h"

namespace setup_testing {

// A bitmap information header as a capture writes it.
BITMAPINFOHEADER dib_header(int width, int height, int bits, DWORD imageSize);

class fake_source : public zuDrawInterface {
public:
    bool captureTile(int position, void* info, void* pixels) override;

    // The colour of a buffer row of a row-coded picture: red rises from 0 at row 0 to 255 at the
    // last row, green and blue stay.
    static COLORREF row_colour(int row, int rows);

    BITMAPINFOHEADER header{};
    BYTE blue = 0, green = 0, red = 0;
    // Rows coded by row_colour rather than one colour.
    bool rowCoded = false;
    // The last tile asked for, and how many captures were asked for.
    int tile = -99;
    int captures = 0;
    bool ready = true;
    // Writes the picture, then reports a failure (a capture that broke off part way).
    bool failsAfterWriting = false;
};

// 704 x 480 pixels of 24 bits whose rows are coded by their place in the buffer.
fake_source row_coded_source();

} // namespace setup_testing
