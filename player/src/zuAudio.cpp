/*
 * Moves sound blocks from a shared ring to the waveform output on a feeder thread. The feeder
 * copies a block into one of two buffers, hands it to the device and sleeps when the ring is empty
 * or both places are taken; the device's callback frees a place and wakes it. Opening resets the
 * counters before the feeder starts, and pausing or closing stops the feeder before touching the
 * device. A paused output counts as not running but keeps its device until the next open or
 * destruction.
 */
#include "zuAudio.h"

#include <algorithm>
#include <cstring>

zuAudio::zuAudio(player_clock& clock) : m_clock(clock) {
    set_format(8000);
}

zuAudio::~zuAudio() {
    stop_feeding();
    release_device();
}

void zuAudio::set_format(int block_bytes) {
    m_format = media::wave_format_8khz();
    m_block_bytes = block_bytes > 0 ? static_cast<std::size_t>(block_bytes) : 0;
    for (auto& b : m_buffers)
        b.assign(m_block_bytes, 0x7F);
}

bool zuAudio::attach_ring(mutex_holder* ring) {
    if (is_running())
        close();
    m_ring = ring;
    return true;
}

void zuAudio::release_device() {
    if (m_device == nullptr)
        return;
    waveOutReset(m_device); // returns the blocks still held, so the close is not refused
    waveOutClose(m_device);
    m_device = nullptr;
    m_in_device = 0;
}

bool zuAudio::open() {
    if (is_running())
        return true;
    // A paused device still holds its blocks: it goes before a new one is opened.
    release_device();
    if (waveOutOpen(&m_device, WAVE_MAPPER, &m_format, reinterpret_cast<DWORD_PTR>(&done_proc),
                    reinterpret_cast<DWORD_PTR>(this), CALLBACK_FUNCTION) != MMSYSERR_NOERROR) {
        m_device = nullptr;
        return false;
    }
    m_in_device = 0;
    // Starts at -2 because two blocks are handed over ahead: after the second the count is 0, and
    // the clock then runs from the start of the first block.
    m_queued = -2;
    m_first_handover = 0;
    m_latest_handover = 0;
    m_handed_over = false;
    m_first_media = 0;
    m_latest_media = 0;
    return start(&feed_entry, this);
}

bool zuAudio::stop_feeding() {
    if (is_running() && !stop())
        return false;
    if (m_ring != nullptr) {
        // The feeder has ended by now, and the lock keeps the thread that fills the ring out while
        // the read position catches up.
        ring_lock lock(*m_ring);
        if (m_ring->ring != nullptr)
            m_ring->ring->read = m_ring->ring->write;
    }
    return true;
}

bool zuAudio::pause() {
    if (!is_running())
        return true;
    if (!stop_feeding())
        return false;
    return m_device != nullptr && waveOutPause(m_device) == MMSYSERR_NOERROR;
}

bool zuAudio::close() {
    if (!is_running())
        return true;
    if (!stop_feeding())
        return false;
    if (m_device == nullptr)
        return false;
    waveOutReset(m_device);
    const bool closed = waveOutClose(m_device) == MMSYSERR_NOERROR;
    if (closed)
        m_device = nullptr;
    return closed;
}

void zuAudio::set_media_time(std::int64_t ms) {
    if (m_latest_media == 0)
        m_first_media = ms;
    m_latest_media = ms;
}

int zuAudio::clock_ms() const {
    // The unsigned difference stays right when the tick wraps. With three blocks handed over, the
    // last 250 ms ago, the count is 1 and the clock reads 1250.
    const DWORD since = m_clock.tick() - m_latest_handover.load();
    return static_cast<int>(m_queued.load() * 1000 + static_cast<std::int32_t>(since));
}

int zuAudio::feed_entry(GThread*, void* data) {
    static_cast<zuAudio*>(data)->audio_feed_loop();
    return 0;
}

void zuAudio::audio_feed_loop() {
    for (;;) {
        checkCancel();
        bool took = false;
        // The same flip that hand_over makes, so the buffer filled here is the one its header will
        // send.
        const int next = m_header ^ 1;
        if (m_ring != nullptr && m_in_device < 2) {
            ring_lock lock(*m_ring);
            ring_buffer* r = m_ring->ring;
            if (r != nullptr && ring_buffer_count(r) > 0) {
                const std::size_t n = std::min<std::size_t>(m_block_bytes, r->record_size);
                std::memcpy(m_buffers[static_cast<std::size_t>(next)].data(), r->at(r->read), n);
                ring_buffer::read_advance(r, 1);
                took = true;
            }
        }
        if (!took) {
            // The ring lock is already released, so the ring can be filled during the wait. A wake
            // that came after the check above is kept by the event and ends this wait at once.
            gthread_wait(m_wake.handle()); // a stop ends the thread here
            continue;
        }
        ++m_queued;
        const DWORD now = m_clock.tick();
        if (!m_handed_over) {
            m_first_handover = now;
            m_handed_over = true;
        }
        m_latest_handover = now;
        hand_over(m_block_bytes);
    }
}

bool zuAudio::hand_over(std::size_t length) {
    m_header ^= 1;
    WAVEHDR& h = m_headers[static_cast<std::size_t>(m_header)];
    h = WAVEHDR{};
    h.lpData = reinterpret_cast<LPSTR>(m_buffers[static_cast<std::size_t>(m_header)].data());
    h.dwBufferLength = static_cast<DWORD>(length);
    // Counted before the write, since the callback may report the block done before waveOutWrite
    // returns.
    ++m_in_device;
    if (waveOutPrepareHeader(m_device, &h, sizeof h) != MMSYSERR_NOERROR ||
        waveOutWrite(m_device, &h, sizeof h) != MMSYSERR_NOERROR) {
        // A block the device never took never completes: it must not hold a place.
        waveOutUnprepareHeader(m_device, &h, sizeof h);
        --m_in_device;
        return false;
    }
    return true;
}

void CALLBACK zuAudio::done_proc(HWAVEOUT output, UINT message, DWORD_PTR instance, DWORD_PTR param1,
                                 DWORD_PTR) {
    if (message != WOM_DONE)
        return;
    auto* self = reinterpret_cast<zuAudio*>(instance);
    waveOutUnprepareHeader(output, reinterpret_cast<WAVEHDR*>(param1), sizeof(WAVEHDR));
    // The place is freed before the wake, so the feeder finds it when it looks again.
    --self->m_in_device;
    self->m_wake.set();
}
