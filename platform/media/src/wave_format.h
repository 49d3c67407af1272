#pragma once
// The wave formats the waveform input and output accept: 8- or 16-bit PCM and 8-bit mu-law, mono
// or stereo, 1 to 192 kHz.

#include "media/mmsystem.h"

namespace media::detail {

inline MMRESULT check_wave_format(const WAVEFORMATEX* f) {
    if (f == nullptr)
        return MMSYSERR_INVALPARAM;
    const bool pcm = f->wFormatTag == WAVE_FORMAT_PCM && (f->wBitsPerSample == 8 || f->wBitsPerSample == 16);
    const bool mulaw = f->wFormatTag == WAVE_FORMAT_MULAW && f->wBitsPerSample == 8;
    if (!(pcm || mulaw) || (f->nChannels != 1 && f->nChannels != 2) || f->nSamplesPerSec < 1000 ||
        f->nSamplesPerSec > 192000 || f->nBlockAlign != f->nChannels * f->wBitsPerSample / 8)
        return WAVERR_BADFORMAT;
    return MMSYSERR_NOERROR;
}

} // namespace media::detail
