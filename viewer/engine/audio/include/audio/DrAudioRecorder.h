#pragma once
// Records the microphone for talk: 8 kHz mono 8-bit samples (mu-law or PCM by format tag) through
// the wave mapper, in two alternating buffers of 800 bytes (100 ms), and hands every recorded
// block to the owner on the driver's callback thread.

#include "gthread/GThread.h"
#include "media/mmsystem.h"

#include <array>
#include <atomic>
#include <memory>

// What the recorder needs of its owner, the main viewer dialog.
class DrAudioOwner {
public:
    // Set once the owner is initialised, cleared when it goes away; blocks are dropped while clear.
    virtual bool audioOwnerReady() const = 0;
    // On the driver's callback thread.
    virtual void send_mic_audio(const BYTE* block, DWORD length) = 0;

protected:
    ~DrAudioOwner() = default;
};

class DrAudioRecorder {
public:
    static constexpr DWORD buffer_bytes = 800;

    // Pauses with their designed values; tests shorten them.
    struct timing {
        DWORD requeue_poll_ms = 10;  // the re-queue loop's round
        DWORD stop_settle_ms = 1000; // after the last callback, before the device stops
    };
    static timing getTiming();
    static void setTiming(const timing& t);

    DrAudioRecorder();
    // Stops a running capture first, so the driver has returned both buffers before they go.
    virtual ~DrAudioRecorder();
    DrAudioRecorder(const DrAudioRecorder&) = delete;
    DrAudioRecorder& operator=(const DrAudioRecorder&) = delete;

    void setFormat(WORD tag);
    // One owner for every recorder of the module.
    void setOwner(DrAudioOwner* owner);
    // True when capture runs afterwards (also when it ran already).
    bool start();
    // True when capture is stopped afterwards (also when it was not running).
    bool stop();

    // Buffers in the driver now (for tests).
    static LONG queuedBuffers() { return s_queued.load(); }

private:
    static void CALLBACK waveInProc(HWAVEIN input, UINT message, DWORD_PTR instance, DWORD_PTR param1,
                                    DWORD_PTR param2);
    static int requeueLoop(GThread* thread, void* data);
    void queueNext();
    bool running() const { return m_thread.threadId() != 0; }

    GThread m_thread;
    HWAVEIN m_waveIn = nullptr;
    WAVEFORMATEX m_format{};
    std::array<WAVEHDR, 2> m_headers{};
    std::unique_ptr<std::array<std::array<BYTE, buffer_bytes>, 2>> m_buffers;

    // Shared by every recorder of the module.
    static std::atomic<DrAudioOwner*> s_owner;
    static std::atomic<LONG> s_queued;     // buffers in the driver, changed by the loop and the callback
    static std::atomic<bool> s_inCallback; // set while the capture callback runs
    static std::atomic<int> s_lastQueued;  // the buffer queued last; the first queued is 0
};
