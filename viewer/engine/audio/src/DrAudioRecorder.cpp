/*
 * Keeps two buffers circulating between a polling thread and the wave input driver. start opens
 * the device and starts the thread, which queues a buffer whenever the driver holds fewer than
 * two; the driver fills it and calls waveInProc, which passes the block to the owner and lowers
 * the count, so the thread queues again. The count, the last index and the owner are static, so
 * they serve one capture at a time. stop ends the thread before it touches the device.
 */
#include "audio/DrAudioRecorder.h"

#include "win/thread.h"
#include "win/trace.h"

#include <mutex>

std::atomic<DrAudioOwner*> DrAudioRecorder::s_owner{nullptr};
std::atomic<LONG> DrAudioRecorder::s_queued{0};
std::atomic<bool> DrAudioRecorder::s_inCallback{false};
std::atomic<int> DrAudioRecorder::s_lastQueued{1};

namespace {
std::mutex g_timing_mutex; // guards g_timing
DrAudioRecorder::timing g_timing;
} // namespace

DrAudioRecorder::timing DrAudioRecorder::getTiming() {
    std::lock_guard lock(g_timing_mutex);
    return g_timing;
}

void DrAudioRecorder::setTiming(const timing& t) {
    std::lock_guard lock(g_timing_mutex);
    g_timing = t;
}

DrAudioRecorder::DrAudioRecorder()
    : m_buffers(std::make_unique<std::array<std::array<BYTE, buffer_bytes>, 2>>()) {
    // The owner is shared, so building any recorder clears it; setOwner has to come afterwards.
    s_owner = nullptr;
    setFormat(WAVE_FORMAT_PCM);
}

DrAudioRecorder::~DrAudioRecorder() {
    if (running() && !stop())
        win::trace("DrAudioRecorder: capture did not stop cleanly");
    s_owner = nullptr;
}

void DrAudioRecorder::setFormat(WORD tag) {
    m_format = media::wave_format_8khz(tag);
}

void DrAudioRecorder::setOwner(DrAudioOwner* owner) {
    s_owner = owner;
}

bool DrAudioRecorder::start() {
    if (running())
        return true;
    if (waveInOpen(&m_waveIn, WAVE_MAPPER, &m_format,
                   reinterpret_cast<DWORD_PTR>(&DrAudioRecorder::waveInProc),
                   reinterpret_cast<DWORD_PTR>(this), CALLBACK_FUNCTION) != MMSYSERR_NOERROR) {
        m_waveIn = nullptr;
        return false;
    }
    waveInStart(m_waveIn);
    s_queued = 0;
    if (m_thread.start(&DrAudioRecorder::requeueLoop, this))
        return true;
    // No thread to feed the driver: close the device again rather than leave it open idle.
    waveInReset(m_waveIn);
    waveInClose(m_waveIn);
    m_waveIn = nullptr;
    return false;
}

int DrAudioRecorder::requeueLoop(GThread* thread, void* data) {
    auto* self = static_cast<DrAudioRecorder*>(data);
    for (;;) {
        thread->checkCancel();
        gthread_sleep(getTiming().requeue_poll_ms);
        if (s_queued.load() < 2)
            self->queueNext();
    }
}

void DrAudioRecorder::queueNext() {
    // Counted before the hand-over, so a callback that returns the buffer at once can't take the
    // count below zero.
    ++s_queued;
    // Flips between the two buffers: from the initial 1 to 0, then back to 1.
    const int index = s_lastQueued.load() ^ 1;
    s_lastQueued = index;
    WAVEHDR& h = m_headers[static_cast<std::size_t>(index)];
    h.lpData = reinterpret_cast<LPSTR>((*m_buffers)[static_cast<std::size_t>(index)].data());
    h.dwBufferLength = buffer_bytes;
    h.dwBytesRecorded = 0;
    h.dwUser = 0;
    h.dwFlags = 0;
    h.dwLoops = 1;
    h.lpNext = nullptr;
    if (waveInPrepareHeader(m_waveIn, &h, sizeof h) != MMSYSERR_NOERROR ||
        waveInAddBuffer(m_waveIn, &h, sizeof h) != MMSYSERR_NOERROR) {
        // Not in the driver: it will not come back through the callback.
        waveInUnprepareHeader(m_waveIn, &h, sizeof h);
        --s_queued;
    }
}

void CALLBACK DrAudioRecorder::waveInProc(HWAVEIN input, UINT message, DWORD_PTR, DWORD_PTR param1,
                                          DWORD_PTR) {
    s_inCallback = true;
    if (message == MM_WIM_DATA) {
        auto* h = reinterpret_cast<WAVEHDR*>(param1);
        waveInUnprepareHeader(input, h, sizeof *h);
        DrAudioOwner* owner = s_owner.load();
        if (owner != nullptr && owner->audioOwnerReady())
            owner->send_mic_audio(reinterpret_cast<const BYTE*>(h->lpData), h->dwBytesRecorded);
        // Lowered only after the owner has had the block, as the loop may refill a buffer once the
        // count is below 2. A dropped block lowers it too, so capture goes on without an owner.
        --s_queued;
    }
    s_inCallback = false;
}

bool DrAudioRecorder::stop() {
    if (!running())
        return true;
    // If the thread did not stop, the device stays open, since the loop could still be queuing
    // into it.
    if (!m_thread.stop())
        return false;
    while (s_inCallback.load())
        Sleep(10);
    // Two buffers take 200 ms to fill, so the default 1,000 ms leaves time for both to come back
    // before the device stops.
    Sleep(getTiming().stop_settle_ms);
    const bool stopped = waveInStop(m_waveIn) == MMSYSERR_NOERROR;
    // Buffers still in the driver come back through the callback here, to the owner as any other.
    const bool reset = waveInReset(m_waveIn) == MMSYSERR_NOERROR;
    const bool closed = waveInClose(m_waveIn) == MMSYSERR_NOERROR;
    if (closed)
        m_waveIn = nullptr;
    // Each of the three steps runs even if an earlier one failed; the result is true only when all
    // of them worked.
    return stopped && reset && closed;
}
