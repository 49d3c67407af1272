#pragma once
// The picture source a caller of the setup library hands to the show exports (as their pictureSource
// argument): the motion-area editors only ever capture a tile through it. The caller's video wall
// implements it.

// Not in a namespace: the setup library and its callers name it as it is.
class zuDrawInterface {
public:
    virtual ~zuDrawInterface() = default;
    // Copies the picture inside a tile's frame (negative position: the whole wall) as a DIB: a 44-byte
    // header (bitmap information header and first colour entry) and bottom-up rows.
    virtual bool captureTile(int position, void* header, void* pixels) = 0;
};
