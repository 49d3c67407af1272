#pragma once

#include <cstddef>
#include <cstdint>

// The maker's own intra/inter video format: key frames coded on their own, delta frames coded
// against the channel's last key frame, decoded to planar 4:2:0 (Y, then Cb, then Cr, no padding).

// One decoding call.
struct inhouse_frame_call {
    const std::uint8_t* payload = nullptr;
    std::size_t length = 0;
    std::uint8_t* out = nullptr;
    std::uint8_t* ref = nullptr; // the channel's last key picture; rewritten by key frames
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint32_t flags = 0;
    std::size_t buffer_bytes = 0; // size of `out` and of `ref` each
};

inline constexpr std::uint8_t inhouse_key_magic[4] = {0x77, 0x19, 0x78, 0x19};
inline constexpr std::uint8_t inhouse_delta_magic[4] = {0x26, 0x09, 0x25, 0x12};
inline constexpr std::size_t inhouse_header_bytes = 8;

// 0 when the frame was decoded into `out` (and, for a key frame, copied to `ref`); -1 when the
// header is not one of this codec, the size is odd or does not fit the buffers, or the data ends
// before the last macroblock.
int decode_inhouse_frame(const inhouse_frame_call& call);

// The codec's inverse transform, in place, on 64 coefficients in raster order. Pictures match the
// recorder's only when this is reproduced bit for bit.
void inhouse_idct(std::int16_t block[64]);
// The same transform written value by value: what builds without SSE2 use, and what the vector
// form is held to.
void inhouse_idct_scalar(std::int16_t block[64]);
