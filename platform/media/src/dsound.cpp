/*
 * Plays PCM sound through the DirectSound interfaces on top of a sound device. DirectSoundCreate8
 * wraps the device in use, and after SetCooperativeLevel the object creates buffers, each with an
 * output stream of its own. The application writes samples into a buffer between Lock and Unlock
 * and starts it with Play, while the device's thread pulls bytes through fill. The two sides share
 * the data, the positions and the playing state under the buffer's mutex.
 */
#include "media/dsound.h"

#include "media/sound_device.h"
#include "win/trace.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

namespace {

// The reference count of the COM-like objects: Release deletes at zero.
template <typename Interface> class ref_counted : public Interface {
public:
    ULONG AddRef() override { return ++references_; }
    ULONG Release() override {
        // The result of the decrement is kept and tested instead of reading the count again, so of
        // several threads releasing at once just one sees zero and deletes.
        const ULONG left = --references_;
        if (left == 0)
            delete this;
        return left;
    }

private:
    // Starts at one for the creator, who needs no AddRef.
    std::atomic<ULONG> references_{1};
};

// A ring of bytes with one read position. Application calls change its state, and fill moves the
// position on as the device takes data.
class sound_buffer : public ref_counted<IDirectSoundBuffer> {
public:
    // Starts as silence, which is the midpoint 0x80 for unsigned 8-bit samples and 0 for signed
    // 16-bit ones.
    sound_buffer(const media::sound_format& format, DWORD size, DWORD flags)
        : format_(format), flags_(flags), data_(size, format.bits == 8 ? 0x80 : 0x00) {}

    // Opens the stream last: from then on the device's thread reads the buffer.
    bool open(media::sound_device& device) {
        stream_ =
            device.open_output(format_, [this](std::uint8_t* out, std::size_t bytes) { fill(out, bytes); });
        return stream_ != nullptr;
    }

    // Either pointer may be null. The play cursor trails the write cursor by the bytes the device
    // took last.
    HRESULT GetCurrentPosition(LPDWORD play_cursor, LPDWORD write_cursor) override {
        std::lock_guard lock(mutex_);
        if (play_cursor != nullptr)
            *play_cursor = play_cursor_locked();
        if (write_cursor != nullptr)
            *write_cursor = position_;
        return DS_OK;
    }

    HRESULT GetStatus(LPDWORD status) override {
        if (status == nullptr)
            return DSERR_INVALIDPARAM;
        std::lock_guard lock(mutex_);
        DWORD s = 0;
        if (stream_->lost())
            s |= DSBSTATUS_BUFFERLOST;
        // looping_ keeps its value after playback ends, so it is reported just while playing.
        if (playing_)
            s |= DSBSTATUS_PLAYING | (looping_ ? DSBSTATUS_LOOPING : 0);
        *status = s;
        return DS_OK;
    }

    HRESULT GetVolume(LONG* volume) override {
        if (volume == nullptr)
            return DSERR_INVALIDPARAM;
        if ((flags_ & DSBCAPS_CTRLVOLUME) == 0)
            return DSERR_CONTROLUNAVAIL;
        std::lock_guard lock(mutex_);
        *volume = volume_;
        return DS_OK;
    }

    // Hands out pointers straight into data_, as two parts when the range runs past the end. The
    // mutex is let go on return, so the device goes on reading while the application writes.
    HRESULT Lock(DWORD offset, DWORD bytes, LPVOID* part1, LPDWORD bytes1, LPVOID* part2, LPDWORD bytes2,
                 DWORD flags) override {
        if (part1 == nullptr || bytes1 == nullptr)
            return DSERR_INVALIDPARAM;
        std::lock_guard lock(mutex_);
        const auto size = static_cast<DWORD>(data_.size());
        // Replaces the given offset. Together with DSBLOCK_ENTIREBUFFER it yields the whole ring
        // starting at the write cursor.
        if ((flags & DSBLOCK_FROMWRITECURSOR) != 0)
            offset = position_;
        if ((flags & DSBLOCK_ENTIREBUFFER) != 0)
            bytes = size;
        if (offset >= size || bytes == 0 || bytes > size)
            return DSERR_INVALIDPARAM;
        if (locked_)
            return DSERR_INVALIDCALL;
        if (stream_->lost())
            return DSERR_BUFFERLOST;
        // The part up to the end of the buffer; the rest continues at its start. With size 1000,
        // offset 900 and 300 bytes, first is 100 and second is 200.
        const DWORD first = std::min(bytes, size - offset);
        const DWORD second = bytes - first;
        // A wrapped range cannot be described without the second pair of pointers. Checked before
        // any output is written or the lock is taken.
        if (second > 0 && (part2 == nullptr || bytes2 == nullptr))
            return DSERR_INVALIDPARAM;
        *part1 = data_.data() + offset;
        *bytes1 = first;
        if (part2 != nullptr)
            *part2 = second > 0 ? data_.data() : nullptr;
        if (bytes2 != nullptr)
            *bytes2 = second;
        locked_ = true;
        return DS_OK;
    }

    // The arguments are ignored: the application wrote into data_ directly, so there is nothing to
    // copy back.
    HRESULT Unlock(LPVOID, DWORD, LPVOID, DWORD) override {
        std::lock_guard lock(mutex_);
        if (!locked_)
            return DSERR_INVALIDCALL;
        locked_ = false;
        return DS_OK;
    }

    HRESULT Play(DWORD, DWORD, DWORD flags) override {
        std::lock_guard lock(mutex_);
        if (stream_->lost())
            return DSERR_BUFFERLOST;
        // Playback goes on from position_ and does not rewind; SetCurrentPosition does that.
        playing_ = true;
        looping_ = (flags & DSBPLAY_LOOPING) != 0;
        last_read_ = 0;
        return DS_OK;
    }

    HRESULT Stop() override {
        std::lock_guard lock(mutex_);
        playing_ = false;
        // Nothing is being heard any more, so the play cursor falls in with the write cursor.
        // position_ stays, and a later Play resumes there.
        last_read_ = 0;
        return DS_OK;
    }

    HRESULT Restore() override {
        std::lock_guard lock(mutex_);
        // Just the stream is brought back; data, position and playing state stay as they were.
        if (!stream_->restore())
            return DSERR_BUFFERLOST;
        return DS_OK;
    }

    HRESULT SetVolume(LONG volume) override {
        if ((flags_ & DSBCAPS_CTRLVOLUME) == 0)
            return DSERR_CONTROLUNAVAIL;
        if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX)
            return DSERR_INVALIDPARAM;
        std::lock_guard lock(mutex_);
        // Stored under the mutex together with gain_, so the device's thread sees a matching pair.
        // A volume of -2000 gives a gain of 0.1, and -600 gives about 0.5.
        volume_ = volume;
        // Hundredths of a decibel to an amplitude factor; the minimum is silence.
        gain_ = volume == DSBVOLUME_MIN ? 0.0 : std::pow(10.0, static_cast<double>(volume) / 2000.0);
        return DS_OK;
    }

    HRESULT SetCurrentPosition(DWORD position) override {
        std::lock_guard lock(mutex_);
        if (position >= data_.size())
            return DSERR_INVALIDPARAM;
        // Rounded down to a whole frame, since starting inside one would mix up channels or sample
        // bytes: with 4-byte frames, 10 becomes 8.
        position_ = position - position % static_cast<DWORD>(format_.frame_bytes());
        last_read_ = 0;
        return DS_OK;
    }

private:
    ~sound_buffer() override {
        // Must be explicit: stream_ is declared before the mutex and the data, so by default it
        // would be destroyed after them, while the device could still be calling fill.
        stream_.reset(); // no device callback after this
    }

    DWORD play_cursor_locked() const {
        const auto size = static_cast<DWORD>(data_.size());
        // Adding size first keeps the unsigned difference from wrapping: with size 1000, position
        // 100 and 300 bytes last read, the cursor is 1100 - 300 = 800.
        return (position_ + size - last_read_) % size;
    }

    // On the device's thread: hands out the next bytes, silence while stopped. It never touches
    // stream_, which is set after the device may already call and reset while it still may.
    void fill(std::uint8_t* out, std::size_t bytes) {
        std::lock_guard lock(mutex_);
        const std::uint8_t silence = format_.bits == 8 ? 0x80 : 0x00;
        std::size_t done = 0;
        if (playing_) {
            const std::size_t size = data_.size();
            // Goes round again at the end of the ring, several times if the device asks for more
            // than the buffer holds. playing_ is tested because the body clears it when a one-shot
            // sound ends.
            while (done < bytes && playing_) {
                const std::size_t n = std::min(bytes - done, size - position_);
                copy_with_volume(out + done, data_.data() + position_, n);
                done += n;
                position_ = static_cast<DWORD>((position_ + n) % size);
                // Position 0 after a copy means the end was reached. A sound that does not loop
                // stops there, already rewound for the next Play.
                if (position_ == 0 && !looping_)
                    playing_ = false;
            }
            // Capped at size - 1, because a full size would put the play cursor on the write
            // cursor, as if nothing were still being heard.
            last_read_ = playing_ ? static_cast<DWORD>(std::min(done, size - 1)) : 0;
        }
        // Fills the whole block when stopped, as done is then 0, and otherwise whatever follows
        // the end of a one-shot sound.
        std::memset(out + done, silence, bytes - done);
    }

    void copy_with_volume(std::uint8_t* out, const std::uint8_t* in, std::size_t n) const {
        // Full volume is a gain of 1, so the samples go through unchanged and the arithmetic is
        // skipped.
        if (volume_ == DSBVOLUME_MAX) {
            std::memcpy(out, in, n);
            return;
        }
        // 8-bit samples are unsigned around 128, so the gain applies to the distance from it: 228
        // at gain 0.5 becomes 100 * 0.5 + 128 = 178.
        if (format_.bits == 8) {
            for (std::size_t i = 0; i < n; ++i)
                out[i] = static_cast<std::uint8_t>(std::lround((in[i] - 128) * gain_) + 128);
            return;
        }
        // Samples are put together and taken apart low byte first. The gain is at most 1, so the
        // result fits 16 bits without clipping.
        for (std::size_t i = 0; i + 1 < n; i += 2) {
            const auto s = static_cast<std::int16_t>(in[i] | (in[i + 1] << 8));
            const auto v = static_cast<std::int16_t>(std::lround(s * gain_));
            out[i] = static_cast<std::uint8_t>(v & 0xFF);
            out[i + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
        }
        if (n % 2 != 0)
            out[n - 1] = in[n - 1];
    }

    const media::sound_format format_;
    const DWORD flags_;
    std::unique_ptr<media::sound_stream> stream_; // used on the application's side only
    std::mutex mutex_;                            // guards everything below, shared with the device's thread
    std::vector<std::uint8_t> data_;
    DWORD position_ = 0;  // next byte the device reads: the write cursor
    DWORD last_read_ = 0; // bytes the device took last, still being heard
    bool playing_ = false;
    bool looping_ = false;
    bool locked_ = false;
    LONG volume_ = DSBVOLUME_MAX;
    double gain_ = 1.0;
};

class direct_sound : public ref_counted<IDirectSound8> {
public:
    explicit direct_sound(std::shared_ptr<media::sound_device> device) : device_(std::move(device)) {}

    // Checks the level's range and remembers just that one was set, which CreateSoundBuffer
    // requires.
    HRESULT SetCooperativeLevel(HWND, DWORD level) override {
        if (level < DSSCL_NORMAL || level > 3)
            return DSERR_INVALIDPARAM;
        cooperative_ = true;
        return DS_OK;
    }

    HRESULT CreateSoundBuffer(LPCDSBUFFERDESC description, LPDIRECTSOUNDBUFFER* buffer,
                              LPUNKNOWN outer) override {
        if (buffer == nullptr || description == nullptr)
            return DSERR_INVALIDPARAM;
        *buffer = nullptr;
        if (outer != nullptr)
            return DSERR_NOAGGREGATION;
        if (!cooperative_)
            return DSERR_INVALIDCALL; // DirectSound wants a cooperative level first
        const WAVEFORMATEX* f = description->lpwfxFormat;
        // Primary buffers are refused; this object creates secondary PCM buffers.
        if (f == nullptr || (description->dwFlags & DSBCAPS_PRIMARYBUFFER) != 0 ||
            f->wFormatTag != WAVE_FORMAT_PCM)
            return DSERR_INVALIDPARAM;
        const media::sound_format format{static_cast<int>(f->nSamplesPerSec), f->nChannels,
                                         f->wBitsPerSample};
        // The caller's block size must equal the frame size worked out from the format, as sizes
        // and positions are rounded by it.
        if (!format.valid() || f->nBlockAlign != format.frame_bytes() ||
            description->dwBufferBytes < DSBSIZE_MIN || description->dwBufferBytes > DSBSIZE_MAX)
            return DSERR_INVALIDPARAM;
        // Cut down to whole frames, so that wrapping round the ring cannot split one: 1003 bytes
        // with 4-byte frames become 1000.
        const DWORD size = description->dwBufferBytes - description->dwBufferBytes % f->nBlockAlign;
        auto* b = new (std::nothrow) sound_buffer(format, size, description->dwFlags);
        if (b == nullptr)
            return DSERR_OUTOFMEMORY;
        if (!b->open(*device_)) {
            // Drops the creator's reference, the single one, which deletes the buffer; *buffer is
            // still null for the caller.
            b->Release();
            win::trace("media: the sound device '%s' refuses a playback buffer", device_->name());
            return DSERR_NODRIVER;
        }
        *buffer = b;
        return DS_OK;
    }

private:
    ~direct_sound() override = default;

    std::shared_ptr<media::sound_device> device_;
    bool cooperative_ = false;
};

} // namespace

HRESULT DirectSoundCreate8(LPCGUID device, LPDIRECTSOUND8* sound, LPUNKNOWN outer) {
    if (sound == nullptr)
        return DSERR_INVALIDPARAM;
    *sound = nullptr;
    // Devices cannot be picked by GUID; null stands for the one in use.
    if (device != nullptr)
        return DSERR_NODRIVER;
    if (outer != nullptr)
        return DSERR_NOAGGREGATION;
    auto d = media::sound_device_in_use();
    if (!d)
        return DSERR_NODRIVER;
    *sound = new (std::nothrow) direct_sound(std::move(d));
    // The allocation does not throw, so a null pointer here means that memory ran out.
    return *sound != nullptr ? DS_OK : DSERR_OUTOFMEMORY;
}
