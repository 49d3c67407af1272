#pragma once

// The pictures in-house frames must decode to, built straight from the format's rules (levels to
// coefficients, block placement, skip and residual macroblocks) around the golden-tested
// transform; the decoder's bit reading, tables and bookkeeping are not used.

#include "test_support/inhouse_encoder.h"

#include <cstdint>
#include <vector>

namespace inhouse_test {

struct quant_rule {
    int step;
    int offset;
    bool doubling;
};

quant_rule quant_rule_for(bool key, int value, int mode);

// The 16-bit coefficient of one level.
std::int16_t dequantise(const quant_rule& q, int level);

// Planar 4:2:0 picture of width x height that `f` decodes to against `ref`.
std::vector<std::uint8_t> expected_picture(const frame& f, const std::vector<std::uint8_t>& ref, int width,
                                           int height);

} // namespace inhouse_test
