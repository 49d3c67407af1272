#pragma once

// Hand-built H.264 slices as a recorder sends them: bare NAL units (no start code, no emulation
// prevention) that fit the decoder's canned Baseline parameter sets. Macroblocks are either
// I_PCM (raw samples) or P_Skip, so the decoded picture is known exactly.

#include <cstdint>
#include <vector>

namespace h264_test {

struct picture {
    int width;
    int height;
    std::vector<std::uint8_t> planes; // planar 4:2:0
};

// A picture whose samples depend on `seed`, with runs of zero bytes that need emulation prevention.
picture make_picture(int width, int height, unsigned seed);

// IDR slice (first byte 0x65) with every macroblock I_PCM from `pic`.
std::vector<std::uint8_t> idr_slice(const picture& pic);

// Non-reference P slice (first byte 0x01): macroblocks whose `coded` entry is set are I_PCM from
// `pic`, the others are skipped and show the IDR picture.
std::vector<std::uint8_t> non_reference_slice(const picture& pic, const std::vector<bool>& coded);

// What the P slice decodes to over `reference`.
picture apply_slice(const picture& reference, const picture& pic, const std::vector<bool>& coded);

} // namespace h264_test
