#pragma once
// G.726 ADPCM decoder at 24 kbit/s (3-bit code words) with G.711 mu-law output: the one decoder of
// the suite, used by the network library's backup writer and by the viewer's audio playback.

#include <array>
#include <cstddef>
#include <cstdint>

namespace g726 {

class decoder {
public:
    decoder() { reset(); }
    void reset();

    // Decodes the code words packed least significant bits first in the input and writes one
    // mu-law byte per code word. Bits left over stay for the next call, so one call may produce
    // one sample more than 8 x length / 3; returns the number of samples written.
    std::size_t decode(const std::uint8_t* input, std::size_t length, std::uint8_t* output);

    // The most samples decode() can write for an input length.
    static std::size_t max_samples(std::size_t length) { return (8 * length + 2) / 3; }

    // One code word to one mu-law sample.
    std::uint8_t decode_code(int code);

private:
    // The floating-point format of the stored differences and signals: sign, 4-bit exponent,
    // 6-bit mantissa.
    struct fl {
        bool negative = false;
        int exponent = 0;
        int mantissa = 32;
    };

    int yl_ = 0, yu_ = 0, dms_ = 0, dml_ = 0, ap_ = 0;
    std::array<int, 2> a_{};
    std::array<int, 6> b_{};
    std::array<int, 2> pk_{};
    std::array<fl, 6> dq_{};
    std::array<fl, 2> sr_{};
    int td_ = 0;
    std::uint32_t bits_ = 0;
    int bit_count_ = 0;
};

} // namespace g726
