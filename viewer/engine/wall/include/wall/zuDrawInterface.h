#pragma once
// The picture source handed to the setup library: it only ever captures a tile.

// Not in a namespace: the setup library names it as it is.
class zuDrawInterface {
public:
    virtual ~zuDrawInterface() = default;
    // Copies the picture inside a tile's frame (negative position: the whole wall) as a DIB: a 44-byte
    // header (bitmap information header and first colour entry) and bottom-up rows.
    virtual bool captureTile(int position, void* header, void* pixels) = 0;
};
