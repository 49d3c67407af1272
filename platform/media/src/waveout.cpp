/*
 * Plays application buffers on a sound stream that asks for samples on its own thread.
 * waveOutWrite puts headers on a queue, pull turns the front one into 16-bit output, and
 * finish_front_locked takes a block off, either when it has played out or when waveOutReset
 * empties the queue. The queue, the play position and the pause flag are shared by both threads
 * under one mutex. Closing is refused while blocks are queued, so a caller lets them play out or
 * resets first.
 */
#include "media/waveout.h"

#include "wave_device.h"

#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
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
    // Stays a whole multiple of nBlockAlign, because pull advances by full frames and a new front
    // block starts at 0.
    std::size_t played = 0;      // bytes of the front block already played
    bool paused = false;
    // waveOutReset waits for this to reach zero, so that it does not return while a completion is
    // still being reported.
    int delivering = 0; // callbacks running on the device's thread

    void pull(std::uint8_t* out, std::size_t bytes);
    // The caller holds the mutex and has checked that queued is not empty.
    void finish_front_locked(std::vector<WAVEHDR*>& done);
    void deliver(UINT message, WAVEHDR* h) {
        if (callback != nullptr)
            callback(this, message, instance, reinterpret_cast<DWORD_PTR>(h), 0);
    }
};

namespace {

media::detail::wave_handles<HWAVEOUT__> g_handles;

bool known(HWAVEOUT h) {
    return g_handles.known(h);
}

} // namespace

void HWAVEOUT__::finish_front_locked(std::vector<WAVEHDR*>& done) {
    WAVEHDR* h = queued.front();
    queued.pop_front();
    played = 0;
    media::detail::mark_wave_header_done(h);
    done.push_back(h);
}

void HWAVEOUT__::pull(std::uint8_t* out, std::size_t bytes) {
    const std::size_t channels = format.nChannels;
    // With 16-bit stereo input nBlockAlign is 4, so step is 2.
    const std::size_t step = format.nBlockAlign / channels; // bytes per sample of one channel
    // Output samples are two bytes wide whatever the input width: 4096 bytes of stereo make 1024
    // frames.
    const std::size_t frames = bytes / (2 * channels);
    // Zero is silence in signed 16-bit PCM, so leaving the loop early, when paused or out of
    // blocks, needs no further filling.
    std::memset(out, 0, bytes);
    std::vector<WAVEHDR*> done;
    {
        std::lock_guard lock(mutex);
        for (std::size_t f = 0; f < frames && !paused; ++f) {
            // A loop, since several blocks in a row may be empty or shorter than a frame. A
            // trailing partial frame is dropped: with 10 bytes and nBlockAlign 4, frames start at
            // 0 and 4, then 8 + 4 > 10 ends the block.
            while (!queued.empty() && played + format.nBlockAlign > queued.front()->dwBufferLength)
                finish_front_locked(done);
            if (queued.empty())
                break;
            const auto* src = reinterpret_cast<const std::uint8_t*>(queued.front()->lpData) + played;
            for (std::size_t c = 0; c < channels; ++c) {
                const int s = media::detail::read_wave_sample(format, src + c * step);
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
        // Raised under the same lock that took the blocks off the queue, so a reset that finds the
        // queue empty still sees the callbacks yet to come.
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
    // The stream's callback keeps a bare pointer to the handle object, which therefore has to
    // outlive the stream.
    return media::detail::open_wave<HWAVEOUT__, LPWAVEOUTCALLBACK>(
        output, device, format, callback, instance, flags, g_handles, "play",
        [](media::sound_device& d, const media::sound_format& f, HWAVEOUT__* self) {
            return d.open_output(f, [self](std::uint8_t* out, std::size_t bytes) { self->pull(out, bytes); });
        },
        [](HWAVEOUT__* self) { self->deliver(WOM_OPEN, nullptr); });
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
    return media::detail::queue_wave_header(output->mutex, header, header_size, [output](LPWAVEHDR h) {
        output->queued.push_back(h);
        return MMSYSERR_NOERROR;
    });
}

MMRESULT waveOutPause(HWAVEOUT output) {
    if (!known(output))
        return MMSYSERR_INVALHANDLE;
    std::lock_guard lock(output->mutex);
    // The play position is kept, so waveOutRestart goes on at the very next frame.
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
        // A paused output runs again after a reset, so blocks written later play without
        // waveOutRestart.
        output->paused = false;
    }
    for (WAVEHDR* h : done)
        output->deliver(WOM_DONE, h);
    std::unique_lock lock(output->mutex);
    // Waits out completions that pull had already collected. The device's thread must not call
    // this from its own callback, where the count cannot drop until that callback returns.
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
    // Removed first, so later calls with this handle get MMSYSERR_INVALHANDLE; the object itself
    // must last until WOM_CLOSE is delivered, which still uses its callback and instance.
    g_handles.remove(output);
    output->stream.reset(); // no device callback from here on
    output->deliver(WOM_CLOSE, nullptr);
    delete output;
    return MMSYSERR_NOERROR;
}
