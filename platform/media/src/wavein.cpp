#include "media/g711.h"
#include "media/mmsystem.h"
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

// One open waveform input. The device records 16-bit PCM at the asked rate; the samples are
// converted into the caller's format and fill the queued buffers in order. Full buffers go to the
// driver thread, which hands them to the callback outside every lock, so that the callback may
// unprepare headers.
struct HWAVEIN__ {
    WAVEFORMATEX format{};
    LPDRVCALLBACK callback = nullptr;
    DWORD_PTR instance = 0;
    std::unique_ptr<media::sound_stream> stream; // opened and closed by the application's thread

    std::mutex mutex; // guards everything below and the flags of the headers it holds
    std::condition_variable changed;
    std::deque<WAVEHDR*> queued;   // added, not yet returned; the front one is being filled
    std::deque<WAVEHDR*> returned; // full or flushed, waiting for the driver thread
    std::deque<UINT> messages;     // open and close notices, in order with the buffers
    bool started = false;
    bool closing = false;
    int delivering = 0; // callbacks running on the driver thread
    std::thread driver;

    void convert_into(WAVEHDR* h, const std::int16_t* pcm, std::size_t frames_in, std::size_t& used);
    void take(const std::uint8_t* data, std::size_t bytes);
    void run();
    void return_front_locked();
};

namespace {

std::mutex g_handles_mutex; // guards g_handles
std::set<HWAVEIN> g_handles;

bool known(HWAVEIN h) {
    std::lock_guard lock(g_handles_mutex);
    return h != nullptr && g_handles.count(h) != 0;
}

} // namespace

void HWAVEIN__::take(const std::uint8_t* data, std::size_t bytes) {
    const std::size_t frame_in = 2u * format.nChannels;
    const std::size_t frames = bytes / frame_in;
    std::vector<std::int16_t> pcm(frames * format.nChannels);
    std::memcpy(pcm.data(), data, pcm.size() * 2);
    std::lock_guard lock(mutex);
    if (!started)
        return;
    std::size_t used = 0;
    while (used < frames && !queued.empty()) {
        WAVEHDR* h = queued.front();
        convert_into(h, pcm.data(), frames, used);
        if (h->dwBytesRecorded + format.nBlockAlign > h->dwBufferLength)
            return_front_locked();
    }
    // Without a queued buffer the rest is lost, as on a real device.
}

void HWAVEIN__::convert_into(WAVEHDR* h, const std::int16_t* pcm, std::size_t frames_in, std::size_t& used) {
    auto* out = reinterpret_cast<std::uint8_t*>(h->lpData);
    const std::size_t channels = format.nChannels;
    while (used < frames_in && h->dwBytesRecorded + format.nBlockAlign <= h->dwBufferLength) {
        for (std::size_t c = 0; c < channels; ++c) {
            const int s = pcm[used * channels + c];
            std::uint8_t* at = out + h->dwBytesRecorded;
            if (format.wFormatTag == WAVE_FORMAT_MULAW) {
                *at = media::linear_to_ulaw(s);
                h->dwBytesRecorded += 1;
            } else if (format.wBitsPerSample == 8) {
                *at = static_cast<std::uint8_t>((s >> 8) + 128);
                h->dwBytesRecorded += 1;
            } else {
                at[0] = static_cast<std::uint8_t>(s & 0xFF);
                at[1] = static_cast<std::uint8_t>((s >> 8) & 0xFF);
                h->dwBytesRecorded += 2;
            }
        }
        ++used;
    }
}

void HWAVEIN__::return_front_locked() {
    WAVEHDR* h = queued.front();
    queued.pop_front();
    h->dwFlags = (h->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
    returned.push_back(h);
    changed.notify_all();
}

void HWAVEIN__::run() {
    std::unique_lock lock(mutex);
    for (;;) {
        changed.wait(lock, [this] { return closing || !returned.empty() || !messages.empty(); });
        UINT message = 0;
        WAVEHDR* h = nullptr;
        if (!messages.empty() && (messages.front() == WIM_OPEN || returned.empty())) {
            message = messages.front();
            messages.pop_front();
        } else if (!returned.empty()) {
            message = WIM_DATA;
            h = returned.front();
            returned.pop_front();
        } else {
            return; // closing, nothing left
        }
        ++delivering;
        lock.unlock();
        if (callback != nullptr)
            callback(this, message, instance, reinterpret_cast<DWORD_PTR>(h), 0);
        lock.lock();
        --delivering;
        changed.notify_all();
        if (message == WIM_CLOSE)
            return;
    }
}

MMRESULT waveInOpen(LPHWAVEIN input, UINT device, LPCWAVEFORMATEX format, DWORD_PTR callback,
                    DWORD_PTR instance, DWORD flags) {
    DWORD kind = 0;
    if (const MMRESULT r = media::detail::check_wave_open(device, format, flags, kind); r != MMSYSERR_NOERROR)
        return r;
    if ((flags & WAVE_FORMAT_QUERY) != 0)
        return MMSYSERR_NOERROR;
    if (input == nullptr)
        return MMSYSERR_INVALPARAM;
    *input = nullptr;
    auto d = media::sound_device_in_use();
    if (!d)
        return MMSYSERR_NODRIVER;
    auto h = std::make_unique<HWAVEIN__>();
    h->format = *format;
    h->callback = kind == CALLBACK_FUNCTION ? reinterpret_cast<LPDRVCALLBACK>(callback) : nullptr;
    h->instance = instance;
    HWAVEIN__* self = h.get();
    h->stream =
        d->open_input(media::sound_format{static_cast<int>(format->nSamplesPerSec), format->nChannels, 16},
                      [self](const std::uint8_t* data, std::size_t bytes) { self->take(data, bytes); });
    if (!h->stream) {
        win::trace("media: the sound device '%s' refuses to record", d->name());
        return MMSYSERR_ALLOCATED;
    }
    h->messages.push_back(WIM_OPEN);
    h->driver = std::thread([self] { self->run(); });
    {
        std::lock_guard lock(g_handles_mutex);
        g_handles.insert(self);
    }
    *input = h.release();
    return MMSYSERR_NOERROR;
}

MMRESULT waveInPrepareHeader(HWAVEIN input, LPWAVEHDR header, UINT header_size) {
    if (!known(input))
        return MMSYSERR_INVALHANDLE;
    return media::detail::prepare_wave_header(input->mutex, header, header_size);
}

MMRESULT waveInUnprepareHeader(HWAVEIN input, LPWAVEHDR header, UINT header_size) {
    if (!known(input))
        return MMSYSERR_INVALHANDLE;
    return media::detail::unprepare_wave_header(input->mutex, header, header_size);
}

MMRESULT waveInAddBuffer(HWAVEIN input, LPWAVEHDR header, UINT header_size) {
    if (!known(input))
        return MMSYSERR_INVALHANDLE;
    if (header == nullptr || header_size < sizeof(WAVEHDR) || header->lpData == nullptr)
        return MMSYSERR_INVALPARAM;
    std::lock_guard lock(input->mutex);
    if (MMRESULT r = media::detail::check_queued_header(header); r != MMSYSERR_NOERROR)
        return r;
    if (header->dwBufferLength < input->format.nBlockAlign)
        return MMSYSERR_INVALPARAM;
    header->dwFlags = (header->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
    header->dwBytesRecorded = 0;
    input->queued.push_back(header);
    return MMSYSERR_NOERROR;
}

MMRESULT waveInStart(HWAVEIN input) {
    if (!known(input))
        return MMSYSERR_INVALHANDLE;
    std::lock_guard lock(input->mutex);
    input->started = true;
    return MMSYSERR_NOERROR;
}

MMRESULT waveInStop(HWAVEIN input) {
    if (!known(input))
        return MMSYSERR_INVALHANDLE;
    std::lock_guard lock(input->mutex);
    input->started = false;
    if (!input->queued.empty() && input->queued.front()->dwBytesRecorded > 0)
        input->return_front_locked();
    return MMSYSERR_NOERROR;
}

MMRESULT waveInReset(HWAVEIN input) {
    if (!known(input))
        return MMSYSERR_INVALHANDLE;
    std::unique_lock lock(input->mutex);
    input->started = false;
    while (!input->queued.empty())
        input->return_front_locked();
    // The driver thread itself cannot wait for its own callbacks.
    if (std::this_thread::get_id() != input->driver.get_id())
        input->changed.wait(lock, [input] { return input->returned.empty() && input->delivering == 0; });
    return MMSYSERR_NOERROR;
}

MMRESULT waveInClose(HWAVEIN input) {
    if (!known(input))
        return MMSYSERR_INVALHANDLE;
    if (std::this_thread::get_id() == input->driver.get_id())
        return MMSYSERR_ERROR; // not from the callback
    {
        std::lock_guard lock(input->mutex);
        if (!input->queued.empty() || !input->returned.empty())
            return WAVERR_STILLPLAYING;
        input->started = false;
    }
    {
        std::lock_guard lock(g_handles_mutex);
        g_handles.erase(input);
    }
    input->stream.reset(); // no more recorded bytes from here on
    {
        std::lock_guard lock(input->mutex);
        input->messages.push_back(WIM_CLOSE);
        input->closing = true;
        input->changed.notify_all();
    }
    input->driver.join();
    delete input;
    return MMSYSERR_NOERROR;
}
