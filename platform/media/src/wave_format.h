#pragma once
// What the waveform input and output share: the formats they accept (8- or 16-bit PCM and 8-bit
// mu-law, mono or stereo, 1 to 192 kHz) and the checks on the headers a caller hands them.

#include "media/mmsystem.h"

#include <mutex>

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

// The checks of an open, in the order the system makes them: device, format, callback kind, then a
// format query answers without opening. Sets kind to the callback kind on success.
inline MMRESULT check_wave_open(UINT device, const WAVEFORMATEX* format, DWORD flags, DWORD& kind) {
    if (device != WAVE_MAPPER && device != 0)
        return MMSYSERR_BADDEVICEID;
    if (const MMRESULT r = check_wave_format(format); r != MMSYSERR_NOERROR)
        return r;
    kind = flags & 0x70000;
    if (kind != CALLBACK_NULL && kind != CALLBACK_FUNCTION)
        return MMSYSERR_INVALFLAG;
    return MMSYSERR_NOERROR;
}

// Prepare and unprepare only mark a header; a queued one stays prepared.
inline MMRESULT prepare_wave_header(std::mutex& m, LPWAVEHDR header, UINT header_size) {
    if (header == nullptr || header_size < sizeof(WAVEHDR) || header->lpData == nullptr)
        return MMSYSERR_INVALPARAM;
    std::lock_guard lock(m);
    header->dwFlags |= WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

inline MMRESULT unprepare_wave_header(std::mutex& m, LPWAVEHDR header, UINT header_size) {
    if (header == nullptr || header_size < sizeof(WAVEHDR))
        return MMSYSERR_INVALPARAM;
    std::lock_guard lock(m);
    if ((header->dwFlags & WHDR_INQUEUE) != 0)
        return WAVERR_STILLPLAYING;
    header->dwFlags &= ~WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

// A header may be queued once it is prepared and while it is not queued already (caller holds the
// device's lock).
inline MMRESULT check_queued_header(const WAVEHDR* header) {
    if ((header->dwFlags & WHDR_PREPARED) == 0)
        return WAVERR_UNPREPARED;
    if ((header->dwFlags & WHDR_INQUEUE) != 0)
        return WAVERR_STILLPLAYING;
    return MMSYSERR_NOERROR;
}

} // namespace media::detail
