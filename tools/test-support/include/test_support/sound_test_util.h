#pragma once
// Puts a scripted sound device in place for one test and the previous one back afterwards.

#include "media/mmsystem.h"
#include "media/sound_device.h"

#include <cstdint>
#include <memory>
#include <vector>

struct scripted_sound_scope {
    scripted_sound_scope()
        : device(std::make_shared<media::scripted_sound_device>()),
          previous(media::use_sound_device(device)) {}
    ~scripted_sound_scope() { media::use_sound_device(previous); }
    std::shared_ptr<media::scripted_sound_device> device;
    std::shared_ptr<media::sound_device> previous;
};

inline std::vector<std::uint8_t> pcm16_bytes(const std::vector<std::int16_t>& samples) {
    std::vector<std::uint8_t> b;
    for (const std::int16_t s : samples) {
        b.push_back(static_cast<std::uint8_t>(s & 0xFF));
        b.push_back(static_cast<std::uint8_t>((s >> 8) & 0xFF));
    }
    return b;
}

// 8 kHz mono in the given tag and sample size.
inline WAVEFORMATEX wave_format(WORD tag, WORD bits) {
    WAVEFORMATEX f{};
    f.wFormatTag = tag;
    f.nChannels = 1;
    f.nSamplesPerSec = 8000;
    f.wBitsPerSample = bits;
    f.nBlockAlign = static_cast<WORD>(bits / 8);
    f.nAvgBytesPerSec = 8000u * f.nBlockAlign;
    return f;
}
