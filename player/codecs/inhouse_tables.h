#pragma once

#include <array>
#include <cstdint>

// Variable-length code tables of the in-house codec. They are the H.263 tables for macroblock
// type and chroma pattern (MCBPC), luma pattern (CBPY) and transform coefficients (TCOEF).
namespace codecs {

struct vlc_code {
    std::uint16_t code;
    std::uint8_t length;
};

struct tcoef_code {
    std::uint16_t code;
    std::uint8_t length; // without the sign bit that follows
    std::uint8_t last;
    std::uint8_t run;
    std::uint8_t level;
};

// Key frames: index (type - 3) * 4 + cbpc, types 3 and 4.
extern const std::array<vlc_code, 8> mcbpc_key_codes;
// Delta frames: index type * 4 + cbpc, types 0 to 4.
extern const std::array<vlc_code, 20> mcbpc_delta_codes;
// Index: the four-bit luma pattern in its intra meaning (bit 3 = block 0).
extern const std::array<vlc_code, 16> cbpy_codes;
extern const std::array<tcoef_code, 102> tcoef_codes;

inline constexpr vlc_code tcoef_escape{0x03, 7};
inline constexpr int tcoef_max_length = 12;
inline constexpr int mcbpc_max_length = 9;
inline constexpr int cbpy_max_length = 6;

} // namespace codecs
