#pragma once
// The core the waveform input and output share: their table of live handles, the open that makes a
// handle on the sound device in use, the queueing of a caller's header and the samples of the
// formats they accept.

#include "media/g711.h"
#include "media/mmsystem.h"
#include "media/sound_device.h"
#include "wave_format.h"

#include "win/trace.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <set>

namespace media::detail {

// Live handles of one direction, so a stale or foreign handle is refused instead of followed.
template <class Handle> class wave_handles {
public:
    bool known(Handle* h) const {
        std::lock_guard lock(m_mutex);
        return h != nullptr && m_handles.count(h) != 0;
    }
    void add(Handle* h) {
        std::lock_guard lock(m_mutex);
        m_handles.insert(h);
    }
    void remove(Handle* h) {
        std::lock_guard lock(m_mutex);
        m_handles.erase(h);
    }

private:
    mutable std::mutex m_mutex; // guards m_handles
    std::set<Handle*> m_handles;
};

// An open of either direction: the checks, a format query, then a handle with the caller's format
// and callback whose stream `open_stream(device, format, handle)` opens on the device in use.
// `opened(handle)` runs once the handle is out and known.
template <class Handle, class Callback, class OpenStream, class Opened>
MMRESULT open_wave(Handle** out, UINT device, LPCWAVEFORMATEX format, DWORD_PTR callback, DWORD_PTR instance,
                   DWORD flags, wave_handles<Handle>& handles, const char* verb, OpenStream open_stream,
                   Opened opened) {
    DWORD kind = 0;
    if (const MMRESULT r = check_wave_open(device, format, flags, kind); r != MMSYSERR_NOERROR)
        return r;
    if ((flags & WAVE_FORMAT_QUERY) != 0)
        return MMSYSERR_NOERROR;
    if (out == nullptr)
        return MMSYSERR_INVALPARAM;
    *out = nullptr;
    auto d = sound_device_in_use();
    if (!d)
        return MMSYSERR_NODRIVER;
    auto h = std::make_unique<Handle>();
    h->format = *format;
    h->callback = kind == CALLBACK_FUNCTION ? reinterpret_cast<Callback>(callback) : nullptr;
    h->instance = instance;
    Handle* self = h.get();
    // The device always runs 16-bit PCM; the handle converts from or to the caller's format.
    h->stream =
        open_stream(*d, sound_format{static_cast<int>(format->nSamplesPerSec), format->nChannels, 16}, self);
    if (!h->stream) {
        win::trace("media: the sound device '%s' refuses to %s", d->name(), verb);
        return MMSYSERR_ALLOCATED;
    }
    handles.add(self);
    *out = h.release();
    opened(self);
    return MMSYSERR_NOERROR;
}

// Queues a caller's header: checked, marked queued and handed to `queue` under the handle's lock;
// `queue` may refuse it with an error.
template <class Queue>
MMRESULT queue_wave_header(std::mutex& m, LPWAVEHDR header, UINT header_size, Queue queue) {
    if (header == nullptr || header_size < sizeof(WAVEHDR) || header->lpData == nullptr)
        return MMSYSERR_INVALPARAM;
    std::lock_guard lock(m);
    if (MMRESULT r = check_queued_header(header); r != MMSYSERR_NOERROR)
        return r;
    if (MMRESULT r = queue(header); r != MMSYSERR_NOERROR)
        return r;
    header->dwFlags = (header->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
    return MMSYSERR_NOERROR;
}

// A header the device is done with, for the caller to take back.
inline void mark_wave_header_done(WAVEHDR* h) {
    h->dwFlags = (h->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
}

// One sample of one channel in the caller's format, as 16-bit linear PCM.
inline int read_wave_sample(const WAVEFORMATEX& format, const std::uint8_t* p) {
    if (format.wFormatTag == WAVE_FORMAT_MULAW)
        return ulaw_to_linear(*p);
    if (format.wBitsPerSample == 8)
        return (static_cast<int>(*p) - 128) * 256;
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
}

// Writes a 16-bit linear sample in the caller's format; returns the bytes written.
inline std::size_t write_wave_sample(const WAVEFORMATEX& format, std::uint8_t* at, int s) {
    if (format.wFormatTag == WAVE_FORMAT_MULAW) {
        *at = linear_to_ulaw(s);
        return 1;
    }
    if (format.wBitsPerSample == 8) {
        *at = static_cast<std::uint8_t>((s >> 8) + 128);
        return 1;
    }
    at[0] = static_cast<std::uint8_t>(s & 0xFF);
    at[1] = static_cast<std::uint8_t>((s >> 8) & 0xFF);
    return 2;
}

} // namespace media::detail
