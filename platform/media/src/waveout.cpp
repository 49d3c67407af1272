#include "media/waveout.h"

#include "media/g711.h"
#include "media/sound_device.h"
#include "wave_format.h"

#include "win/trace.h"

#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

// One open waveform output. The device pulls 16-bit PCM; queued blocks are converted from the
// caller's format in order, silence fills the rest. Finished blocks are reported after the lock is
// let go, so the callback may unprepare headers.
struct HWAVEOUT__ {
    WAVEFORMATEX format{};
    LPWAVEOUTCALLBACK callback = nullptr;
    DWORD_PTR instance = 0;
    std::unique_ptr<media::sound_stream> stream; // opened and closed by the application's thread

    std::mutex mutex; // guards everything below and the flags of the headers it holds
    std::condition_variable changed;
    std::deque<WAVEHDR*> queued; // written, not yet finished; the front one is playing
    std::size_t played = 0;      // bytes of the front block already played
    bool paused = false;
    int delivering = 0; // callbacks running on the device's thread

    void pull(std::uint8_t* out, std::size_t bytes);
    int sample_at(const std::uint8_t* p) const;
    void finish_front_locked(std::vector<WAVEHDR*>& done);
    void deliver(UINT message, WAVEHDR* h) {
        if (callback != nullptr)
            callback(this, message, instance, reinterpret_cast<DWORD_PTR>(h), 0);
    }
};

namespace {

std::mutex g_handles_mutex; // guards g_handles
std::set<HWAVEOUT> g_handles;

bool known(HWAVEOUT h) {
    std::lock_guard lock(g_handles_mutex);
    return h != nullptr && g_handles.count(h) != 0;
}

} // namespace

int HWAVEOUT__::sample_at(const std::uint8_t* p) const {
    if (format.wFormatTag == WAVE_FORMAT_MULAW)
        return media::ulaw_to_linear(*p);
    if (format.wBitsPerSample == 8)
        return (static_cast<int>(*p) - 128) * 256;
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
}

void HWAVEOUT__::finish_front_locked(std::vector<WAVEHDR*>& done) {
    WAVEHDR* h = queued.front();
    queued.pop_front();
    played = 0;
    h->dwFlags = (h->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
    done.push_back(h);
}

void HWAVEOUT__::pull(std::uint8_t* out, std::size_t bytes) {
    const std::size_t channels = format.nChannels;
    const std::size_t step = format.nBlockAlign / channels; // bytes per sample of one channel
    const std::size_t frames = bytes / (2 * channels);
    std::memset(out, 0, bytes);
    std::vector<WAVEHDR*> done;
    {
        std::lock_guard lock(mutex);
        for (std::size_t f = 0; f < frames && !paused; ++f) {
            while (!queued.empty() && played + format.nBlockAlign > queued.front()->dwBufferLength)
                finish_front_locked(done);
            if (queued.empty())
                break;
            const auto* src = reinterpret_cast<const std::uint8_t*>(queued.front()->lpData) + played;
            for (std::size_t c = 0; c < channels; ++c) {
                const int s = sample_at(src + c * step);
                out[(f * channels + c) * 2] = static_cast<std::uint8_t>(s & 0xFF);
                out[(f * channels + c) * 2 + 1] = static_cast<std::uint8_t>((s >> 8) & 0xFF);
            }
            played += format.nBlockAlign;
        }
        // A block ends as soon as its last sample went out.
        while (!queued.empty() && played + format.nBlockAlign > queued.front()->dwBufferLength)
            finish_front_locked(done);
        if (done.empty())
            return;
        ++delivering;
    }
    for (WAVEHDR* h : done)
        deliver(WOM_DONE, h);
    std::lock_guard lock(mutex);
    --delivering;
    changed.notify_all();
}

MMRESULT waveOutOpen(LPHWAVEOUT output, UINT device, LPCWAVEFORMATEX format, DWORD_PTR callback,
                     DWORD_PTR instance, DWORD flags) {
    DWORD kind = 0;
    if (const MMRESULT r = media::detail::check_wave_open(device, format, flags, kind); r != MMSYSERR_NOERROR)
        return r;
    if ((flags & WAVE_FORMAT_QUERY) != 0)
        return MMSYSERR_NOERROR;
    if (output == nullptr)
        return MMSYSERR_INVALPARAM;
    *output = nullptr;
    auto d = media::sound_device_in_use();
    if (!d)
        return MMSYSERR_NODRIVER;
    auto h = std::make_unique<HWAVEOUT__>();
    h->format = *format;
    h->callback = kind == CALLBACK_FUNCTION ? reinterpret_cast<LPWAVEOUTCALLBACK>(callback) : nullptr;
    h->instance = instance;
    HWAVEOUT__* self = h.get();
    h->stream =
        d->open_output(media::sound_format{static_cast<int>(format->nSamplesPerSec), format->nChannels, 16},
                       [self](std::uint8_t* out, std::size_t bytes) { self->pull(out, bytes); });
    if (!h->stream) {
        win::trace("media: the sound device '%s' refuses to play", d->name());
        return MMSYSERR_ALLOCATED;
    }
    {
        std::lock_guard lock(g_handles_mutex);
        g_handles.insert(self);
    }
    *output = h.release();
    self->deliver(WOM_OPEN, nullptr);
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutPrepareHeader(HWAVEOUT output, LPWAVEHDR header, UINT header_size) {
    if (!known(output))
        return MMSYSERR_INVALHANDLE;
    return media::detail::prepare_wave_header(output->mutex, header, header_size);
}

MMRESULT waveOutUnprepareHeader(HWAVEOUT output, LPWAVEHDR header, UINT header_size) {
    if (!known(output))
        return MMSYSERR_INVALHANDLE;
    return media::detail::unprepare_wave_header(output->mutex, header, header_size);
}

MMRESULT waveOutWrite(HWAVEOUT output, LPWAVEHDR header, UINT header_size) {
    if (!known(output))
        return MMSYSERR_INVALHANDLE;
    if (header == nullptr || header_size < sizeof(WAVEHDR) || header->lpData == nullptr)
        return MMSYSERR_INVALPARAM;
    std::lock_guard lock(output->mutex);
    if (MMRESULT r = media::detail::check_queued_header(header); r != MMSYSERR_NOERROR)
        return r;
    header->dwFlags = (header->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
    output->queued.push_back(header);
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutPause(HWAVEOUT output) {
    if (!known(output))
        return MMSYSERR_INVALHANDLE;
    std::lock_guard lock(output->mutex);
    output->paused = true;
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutRestart(HWAVEOUT output) {
    if (!known(output))
        return MMSYSERR_INVALHANDLE;
    std::lock_guard lock(output->mutex);
    output->paused = false;
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutReset(HWAVEOUT output) {
    if (!known(output))
        return MMSYSERR_INVALHANDLE;
    std::vector<WAVEHDR*> done;
    {
        std::lock_guard lock(output->mutex);
        while (!output->queued.empty())
            output->finish_front_locked(done);
        output->paused = false;
    }
    for (WAVEHDR* h : done)
        output->deliver(WOM_DONE, h);
    std::unique_lock lock(output->mutex);
    output->changed.wait(lock, [output] { return output->delivering == 0; });
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutClose(HWAVEOUT output) {
    if (!known(output))
        return MMSYSERR_INVALHANDLE;
    {
        std::lock_guard lock(output->mutex);
        if (!output->queued.empty())
            return WAVERR_STILLPLAYING;
    }
    {
        std::lock_guard lock(g_handles_mutex);
        g_handles.erase(output);
    }
    output->stream.reset(); // no device callback from here on
    output->deliver(WOM_CLOSE, nullptr);
    delete output;
    return MMSYSERR_NOERROR;
}
