#pragma once
// The recorder's video types (frame header byte 10): the size a picture is described with, the
// size it is decoded at and its frame rate. Types 138 and 139 are described but not decoded.

#include <cstdint>

struct video_type_info {
    std::uint16_t shown_width;
    std::uint16_t shown_height;
    std::uint16_t decode_width;
    std::uint16_t decode_height;
    int rate_x100; // frames per second x 100; 0 when the type has no rate of its own
};

// Every type outside the table gives all zeros.
video_type_info video_type_lookup(int video_type);
