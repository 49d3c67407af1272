#pragma once
// The decoders of the sixteen channels of a backup file: per channel an output and a reference
// buffer (each holding the largest decoding size) and the size of its next picture, and one slot
// of the H.264 decoder pool for whole H.264 frames.

#include "frame_decoder.h"
#include "win/windef.h"

#include <array>
#include <cstdint>
#include <vector>

struct decoder_slot {
    std::vector<std::uint8_t> output;
    std::vector<std::uint8_t> reference;
    int video_type = 1;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    bool decode_only = false;
};

class channel_decoder_set {
public:
    channel_decoder_set();
    ~channel_decoder_set();
    channel_decoder_set(const channel_decoder_set&) = delete;
    channel_decoder_set& operator=(const channel_decoder_set&) = delete;

    void prepare_slot(int channel, int video_type, std::uint16_t width, std::uint16_t height);
    // `sample` is a frame header and `payload` bytes. An empty payload keeps the last picture.
    bool decode(int channel, const BYTE* sample, std::uint32_t payload);
    // Bytes of the picture written; 0 on failure.
    int decode_h264_pool(int channel, const BYTE* sample, std::uint32_t payload);
    const decoder_slot& slot(int channel) const { return m_slots[static_cast<std::size_t>(channel)]; }

private:
    std::array<decoder_slot, decoder_channels> m_slots;
    int m_pool_slot = -1;
};
