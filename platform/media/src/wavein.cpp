#include "wave_device.h"

#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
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

media::detail::wave_handles<HWAVEIN__> g_handles;

bool known(HWAVEIN h) {
    return g_handles.known(h);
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
            h->dwBytesRecorded += static_cast<DWORD>(
                media::detail::write_wave_sample(format, out + h->dwBytesRecorded, pcm[used * channels + c]));
        }
        ++used;
    }
}

void HWAVEIN__::return_front_locked() {
    WAVEHDR* h = queued.front();
    queued.pop_front();
    media::detail::mark_wave_header_done(h);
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
    return media::detail::open_wave<HWAVEIN__, LPDRVCALLBACK>(
        input, device, format, callback, instance, flags, g_handles, "record",
        [](media::sound_device& d, const media::sound_format& f, HWAVEIN__* self) {
            auto stream = d.open_input(
                f, [self](const std::uint8_t* data, std::size_t bytes) { self->take(data, bytes); });
            if (stream) {
                self->messages.push_back(WIM_OPEN);
                self->driver = std::thread([self] { self->run(); });
            }
            return stream;
        },
        [](HWAVEIN__*) {});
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
    return media::detail::queue_wave_header(input->mutex, header, header_size, [input](LPWAVEHDR h) {
        if (h->dwBufferLength < input->format.nBlockAlign)
            return MMSYSERR_INVALPARAM;
        h->dwBytesRecorded = 0;
        input->queued.push_back(h);
        return MMSYSERR_NOERROR;
    });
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
    g_handles.remove(input);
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
