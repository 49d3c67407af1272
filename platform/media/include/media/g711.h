#pragma once
// G.711 mu-law and 16-bit linear PCM, as the codec driver converts them and the G.726 decoder's
// output stage uses them. One code per sample; 0xFF is silence.

#include <cstdint>

namespace media {

constexpr std::uint8_t linear_to_ulaw(int pcm) {
    int mask = 0xFF;
    if (pcm < 0) {
        pcm = 0x84 - pcm;
        mask = 0x7F;
    } else {
        pcm += 0x84;
    }
    int segment = 0;
    while (segment < 8 && pcm > (0xFF << segment | ((1 << segment) - 1)))
        ++segment;
    if (segment >= 8)
        return static_cast<std::uint8_t>(0x7F ^ mask);
    return static_cast<std::uint8_t>(((segment << 4) | ((pcm >> (segment + 3)) & 0xF)) ^ mask);
}

constexpr int ulaw_to_linear(std::uint8_t code) {
    const int u = ~code & 0xFF;
    int t = ((u & 0x0F) << 3) + 0x84;
    t <<= (u & 0x70) >> 4;
    return (u & 0x80) != 0 ? 0x84 - t : t - 0x84;
}

constexpr std::uint8_t ulaw_silence = 0xFF;

} // namespace media
