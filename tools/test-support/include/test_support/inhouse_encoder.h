#pragma once

// Test-only encoder for the in-house format: it writes exactly the codes a test asks for (levels,
// runs, escapes, macroblock kinds and types), so fixtures can reach every path of the decoder.

#include <array>
#include <cstdint>
#include <vector>

namespace inhouse_test {

struct coef_event {
    bool last = false;
    int run = 0;
    int level = 1; // signed; 0 and |level| beyond the table need the escape
    bool escape = false;
};

using block_events = std::vector<coef_event>;

enum class mb_kind { intra, inter, skip };

struct macroblock {
    mb_kind kind = mb_kind::intra;
    int type = -1; // MCBPC type; -1: 3 for intra, 0 for inter
    bool flag = false;
    std::array<int, 6> dc{128, 128, 128, 128, 128, 128}; // intra only: the 8-bit DC codes
    std::array<block_events, 6> blocks;                  // a block is coded when it has events
};

struct frame {
    bool key = true;
    std::uint16_t quant_value = 2;
    std::uint16_t quant_mode = 0;
    std::vector<macroblock> macroblocks; // raster order
};

// Events for the given (raster position, level) pairs of one block, positions ascending and
// at or after `first`.
block_events events_for(const std::vector<std::pair<int, int>>& coefficients, int first);

std::vector<std::uint8_t> encode(const frame& f);

} // namespace inhouse_test
