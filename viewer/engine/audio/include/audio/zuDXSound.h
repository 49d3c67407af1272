#pragma once
// Plays the selected recorder's audio: 8 kHz mu-law blocks, converted to 16-bit PCM, written at the
// write cursor of one 51-second DirectSound buffer. The live and the playback threads may both
// call play; calls are serialised.

#include "audio/CACMWrapper.h"
#include "media/dsound.h"

#include <mutex>
#include <vector>

namespace nZuLib::nZuVfw {

class zuDXSound {
public:
    static constexpr DWORD block_bytes = 8160;    // 1.02 s of mu-law
    static constexpr DWORD buffer_bytes = 816000; // 51 s of 16-bit PCM at 8 kHz
    static constexpr DWORD buffer_flags = DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPAN | DSBCAPS_CTRLVOLUME |
                                          DSBCAPS_GLOBALFOCUS | DSBCAPS_GETCURRENTPOSITION2;
    static constexpr int max_restores = 10;

    zuDXSound();
    virtual ~zuDXSound();
    zuDXSound(const zuDXSound&) = delete;
    zuDXSound& operator=(const zuDXSound&) = delete;

    // 0, or -1 when the sound device or its cooperative level is refused. The buffer is always
    // mono and the compressed side always mu-law; a buffer that cannot be made leaves play idle.
    int open(int channels, int samplesPerSec, int bitsPerSample, int formatTag);
    // Plays at most one block of the caller's bytes.
    void play(const BYTE* block, int length, int flag);
    // 0..100 onto -10,000..0 hundredths of a decibel (100 is full volume).
    void setVolume(int value);

    // The playback buffer, null before a successful open (for tests).
    LPDIRECTSOUNDBUFFER soundBuffer() const { return m_buffer; }

private:
    // Restores a lost buffer, at most max_restores times, 10 ms apart; false when it stays lost.
    bool restoreLost();
    void release();

    std::mutex m_playLock; // serialises play, setVolume and the buffer's life
    LPDIRECTSOUND8 m_ds = nullptr;
    LPDIRECTSOUNDBUFFER m_buffer = nullptr;
    CACMWrapper m_acm;
    std::vector<BYTE> m_converted; // 16,320 bytes of PCM
};

} // namespace nZuLib::nZuVfw
