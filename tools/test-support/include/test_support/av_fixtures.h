#pragma once

// Fixtures made by libavcodec's own encoders, and direct libavcodec decodes to compare with.

#include <cstdint>
#include <string>
#include <vector>

namespace av_test {

using bytes = std::vector<std::uint8_t>;

// A moving test picture, planar 4:2:0.
bytes test_picture(int width, int height, int index, unsigned seed);

// Encodes `count` pictures with the named encoder into one packet per picture. `pix_fmt` names
// the encoder's input format ("yuv420p", "yuvj420p", "yuvj422p"); `options` sets the encoder's
// options as "name=value" pairs joined by ':' ("mpeg_quant=1:flags=+qpel").
std::vector<bytes> encode(const std::string& encoder, int width, int height, int count, unsigned seed,
                          const std::string& pix_fmt, int gop, const std::string& options = "");

// The same for the given planar 4:2:0 pictures.
std::vector<bytes> encode_pictures(const std::string& encoder, int width, int height,
                                   const std::vector<bytes>& pictures, const std::string& pix_fmt, int gop,
                                   const std::string& options = "");

// Decodes one packet with a fresh decoder of the named codec; returns the planes of the picture,
// tightly packed, in the decoder's own pixel format, or nothing.
bytes decode_direct(const std::string& decoder, const bytes& packet);

} // namespace av_test
