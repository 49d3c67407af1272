/*
 * Plays mu-law blocks through a single DirectSound buffer. Opening creates the device, the buffer
 * and the codec; each block is then converted to PCM, copied in at the write cursor, and the
 * buffer is started if it is not running. One mutex covers opening, playing, volume and
 * destruction, so the private helpers run with it already held. Without a buffer, playing and
 * volume changes return quietly.
 */
#include "audio/zuDXSound.h"

#include "win/thread.h"
#include "win/trace.h"

#include <algorithm>
#include <cstring>

namespace nZuLib::nZuVfw {

// Each mu-law byte becomes one 16-bit sample, so a full block of 8,160 bytes needs 16,320 here.
zuDXSound::zuDXSound() : m_converted(2 * block_bytes) {}

zuDXSound::~zuDXSound() {
    std::lock_guard lock(m_playLock);
    release();
    m_acm.close();
}

// The buffer goes before the device that made it. Both pointers are nulled, so a repeated call or
// one after a half-finished open does nothing.
void zuDXSound::release() {
    if (m_buffer != nullptr) {
        DWORD status = 0;
        if (m_buffer->GetStatus(&status) == DS_OK && (status & DSBSTATUS_PLAYING) != 0)
            m_buffer->Stop();
        m_buffer->Release();
        m_buffer = nullptr;
    }
    if (m_ds != nullptr) {
        m_ds->Release();
        m_ds = nullptr;
    }
}

// Fails only when the device cannot be set up. A missing buffer or codec is traced and still
// returns 0, and play then drops its blocks.
int zuDXSound::open(int, int samplesPerSec, int bitsPerSample, int) {
    std::lock_guard lock(m_playLock);
    release();
    if (DirectSoundCreate8(nullptr, &m_ds, nullptr) != DS_OK) {
        m_ds = nullptr;
        return -1;
    }
    // The cooperative level's window is the desktop: the buffer plays whichever window has focus.
    if (m_ds->SetCooperativeLevel(nullptr, DSSCL_NORMAL) != DS_OK) {
        release();
        return -1;
    }
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 1;
    format.nSamplesPerSec = static_cast<DWORD>(samplesPerSec);
    format.wBitsPerSample = static_cast<WORD>(bitsPerSample);
    // For 16 bits this is 1 * 16 / 8 = 2 bytes a sample, hence 16,000 bytes a second at 8,000 Hz.
    format.nBlockAlign = static_cast<WORD>(format.nChannels * format.wBitsPerSample / 8);
    format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
    DSBUFFERDESC description{};
    description.dwSize = sizeof description;
    description.dwFlags = buffer_flags;
    description.dwBufferBytes = buffer_bytes;
    description.lpwfxFormat = &format;
    if (m_ds->CreateSoundBuffer(&description, &m_buffer, nullptr) != DS_OK) {
        m_buffer = nullptr;
        win::trace("zuDXSound: no playback buffer, audio stays silent");
    }
    m_acm.setFormatTag(WAVE_FORMAT_MULAW);
    if (!m_acm.open(TRUE))
        win::trace("zuDXSound: no codec driver for mu-law, audio stays silent");
    return 0;
}

// Needs a non-null buffer. The play lock stays held through the pauses, so other callers wait as
// well.
bool zuDXSound::restoreLost() {
    for (int attempt = 0; attempt < max_restores; ++attempt) {
        if (m_buffer->Restore() == DS_OK)
            return true;
        Sleep(10);
    }
    win::trace("zuDXSound: the buffer stays lost after %d restores, a block is dropped", max_restores);
    return false;
}

void zuDXSound::play(const BYTE* block, int length, int) {
    std::lock_guard lock(m_playLock);
    if (m_buffer == nullptr || block == nullptr || length <= 0)
        return;
    // The conversion buffer has room for one full block, so a longer input is cut: 9,000 bytes
    // become 8,160.
    const DWORD take = std::min(static_cast<DWORD>(length), block_bytes);
    const DWORD produced = m_acm.convert(block, m_converted.data(), take);
    if (produced == 0)
        return;

    LPVOID part1 = nullptr, part2 = nullptr;
    DWORD bytes1 = 0, bytes2 = 0;
    // With this flag the offset 0 is ignored and the region starts at the write cursor. A region
    // that passes the buffer's end comes back in two parts.
    HRESULT hr = m_buffer->Lock(0, produced, &part1, &bytes1, &part2, &bytes2, DSBLOCK_FROMWRITECURSOR);
    // A lost buffer refuses locks, so it is restored here and not only after the write.
    if (hr == DSERR_BUFFERLOST) {
        if (!restoreLost())
            return;
        hr = m_buffer->Lock(0, produced, &part1, &bytes1, &part2, &bytes2, DSBLOCK_FROMWRITECURSOR);
    }
    if (hr != DS_OK)
        return;
    DWORD playCursor = 0, writeCursor = 0;
    if (m_buffer->GetCurrentPosition(&playCursor, &writeCursor) != DS_OK) {
        m_buffer->Unlock(part1, bytes1, part2, bytes2);
        return;
    }
    if (playCursor == 0 && writeCursor == 0) {
        // Not played yet (or run to its end): nothing stale may be heard after this block.
        m_buffer->Unlock(part1, bytes1, part2, bytes2);
        LPVOID all = nullptr;
        DWORD allBytes = 0;
        if (m_buffer->Lock(0, 0, &all, &allBytes, nullptr, nullptr, DSBLOCK_ENTIREBUFFER) == DS_OK) {
            std::memset(all, 0, allBytes);
            m_buffer->Unlock(all, allBytes, nullptr, 0);
        }
        // The first region was unlocked for the clearing, so its pointers are stale and the write
        // needs a new lock.
        if (m_buffer->Lock(0, produced, &part1, &bytes1, &part2, &bytes2, DSBLOCK_FROMWRITECURSOR) != DS_OK)
            return;
    }
    std::memcpy(part1, m_converted.data(), bytes1);
    if (part2 != nullptr && bytes2 > 0)
        std::memcpy(part2, m_converted.data() + bytes1, bytes2);
    m_buffer->Unlock(part1, bytes1, part2, bytes2);

    DWORD status = 0;
    if (m_buffer->GetStatus(&status) != DS_OK)
        return;
    if ((status & DSBSTATUS_BUFFERLOST) != 0) {
        if (!restoreLost())
            return;
        // Flags read while the buffer was lost do not describe the restored one; clearing them
        // makes the Play below run.
        status = 0;
    }
    // Played without looping, the buffer stops at its end, and the next block has to start it
    // again.
    if ((status & DSBSTATUS_PLAYING) == 0)
        m_buffer->Play(0, 0, 0);
}

void zuDXSound::setVolume(int value) {
    std::lock_guard lock(m_playLock);
    if (m_buffer == nullptr)
        return;
    const int v = std::clamp(value, 0, 100);
    // DSBVOLUME_MIN is -10,000, so 80 gives 8,000 - 10,000 = -2,000.
    m_buffer->SetVolume(static_cast<LONG>(v * 100 + DSBVOLUME_MIN));
}

} // namespace nZuLib::nZuVfw
