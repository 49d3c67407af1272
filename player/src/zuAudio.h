#pragma once
// The player's sound: a feeder thread takes one-second mu-law blocks from the engine's audio ring
// and keeps at most two of them in the waveform output; with nothing to do it waits until a block
// is put into the ring (wake) or the device is done with one. It also keeps the audio clock (the length
// of sound handed over so far) and the first and latest media times the engine reports, from which
// the engine sees drift between picture and sound.

#include "gthread/GThread.h"
#include "gthread/ring_buffer.h"
#include "media/waveout.h"
#include "player_clock.h"
#include "wake_event.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

class zuAudio : public GThread {
public:
    explicit zuAudio(player_clock& clock = system_player_clock());
    ~zuAudio() override;

    void set_format(int block_bytes);
    bool attach_ring(mutex_holder* ring);
    bool open();
    bool pause();
    bool close();
    bool is_running() const { return threadId() != 0; }
    // A block was put into the ring.
    void wake() { m_wake.set(); }
    void set_media_time(std::int64_t ms);
    std::int64_t first_media_time() const { return m_first_media; }
    std::int64_t latest_media_time() const { return m_latest_media; }
    int clock_ms() const;

    // What the device holds, and whether a device is open (for the controller and tests).
    int blocks_in_device() const { return m_in_device; }
    bool has_device() const { return m_device != nullptr; }

private:
    static int feed_entry(GThread* thread, void* data);
    void audio_feed_loop();
    bool hand_over(std::size_t length);
    // Stops the feeder and empties the ring; false when the feeder would not stop.
    bool stop_feeding();
    void release_device();
    static void CALLBACK done_proc(HWAVEOUT output, UINT message, DWORD_PTR instance, DWORD_PTR param1,
                                   DWORD_PTR param2);

    player_clock& m_clock;
    wake_event m_wake; // set by wake() and by the device's completions
    mutex_holder* m_ring = nullptr;
    std::size_t m_block_bytes = 8000;
    WAVEFORMATEX m_format{};
    HWAVEOUT m_device = nullptr;
    // Each header plays from a buffer of its own, so the ring may be refilled while it plays.
    std::array<WAVEHDR, 2> m_headers{};
    std::array<std::vector<std::uint8_t>, 2> m_buffers;
    int m_header = 1; // the header used last; the first block goes out with the first header
    std::atomic<int> m_in_device{0};
    std::atomic<std::int32_t> m_queued{-2};
    std::atomic<DWORD> m_first_handover{0};
    std::atomic<DWORD> m_latest_handover{0};
    bool m_handed_over = false; // feeder thread only
    std::atomic<std::int64_t> m_first_media{0};
    std::atomic<std::int64_t> m_latest_media{0};
};
