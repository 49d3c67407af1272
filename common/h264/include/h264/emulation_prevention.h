#pragma once

#include <cstddef>
#include <cstdint>

namespace h264 {

// Largest size a NAL unit body of `length` bytes can grow to once emulation prevention bytes are
// inserted: at most one 03 for every two bytes.
constexpr std::size_t emulation_prevention_bound(std::size_t length) {
    return length + length / 2;
}

// Copies `length` bytes of a raw NAL unit body to `out`, inserting 03 wherever a byte below 4
// would follow two zero bytes, so the result holds no start code. Returns the number of bytes
// written, or 0 when `out_capacity` is too small (nothing beyond `out_capacity` is written).
std::size_t add_emulation_prevention(const std::uint8_t* in, std::size_t length, std::uint8_t* out,
                                     std::size_t out_capacity);

} // namespace h264
