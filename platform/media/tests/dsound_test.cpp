/*
 * Drives DirectSound buffers against a scripted output device, where a test decides how many bytes
 * are played and gets those bytes back to compare. The fixture makes the DirectSound object and
 * sets its cooperative level; a test then creates its buffer, fills it between Lock and Unlock,
 * starts it and pulls bytes with the device's play. Cursors advance by the bytes pulled rather
 * than by the clock, so positions can be checked exactly. The tests outside the fixture cover the
 * null device and the choice of a device, and put back the shared device or trace hook they
 * replace.
 */
#include "media/dsound.h"
#include "test_support/sound_test_util.h"
#include "test_support/wait.h"

#include "win/trace.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

namespace {

constexpr DWORD playback_flags = DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPAN | DSBCAPS_CTRLVOLUME |
                                 DSBCAPS_GLOBALFOCUS | DSBCAPS_GETCURRENTPOSITION2;

WAVEFORMATEX pcm_format(WORD bits = 16) {
    return wave_format(WAVE_FORMAT_PCM, bits);
}

class DirectSound : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(DirectSoundCreate8(nullptr, &ds, nullptr), DS_OK);
        ASSERT_EQ(ds->SetCooperativeLevel(nullptr, DSSCL_NORMAL), DS_OK);
    }
    void TearDown() override {
        // The buffer is null when a test created none or each creation was refused. Once buffer
        // and object are released, no output may stay open on the device.
        if (buffer != nullptr)
            buffer->Release();
        ds->Release();
        EXPECT_EQ(sound.device->open_outputs(), 0u);
    }
    // The new buffer goes into the fixture's one pointer, which TearDown releases. A second
    // successful call in the same test would overwrite that pointer and leak the first buffer.
    HRESULT create(DWORD bytes, DWORD flags = playback_flags, WORD bits = 16) {
        WAVEFORMATEX f = pcm_format(bits);
        DSBUFFERDESC d{};
        d.dwSize = sizeof d;
        d.dwFlags = flags;
        d.dwBufferBytes = bytes;
        d.lpwfxFormat = &f;
        return ds->CreateSoundBuffer(&d, &buffer, nullptr);
    }
    // Writes the bytes at the write cursor and returns the two parts' sizes.
    std::pair<DWORD, DWORD> write(const std::vector<std::uint8_t>& bytes) {
        LPVOID p1 = nullptr, p2 = nullptr;
        DWORD n1 = 0, n2 = 0;
        // With DSBLOCK_FROMWRITECURSOR the offset 0 is ignored. The checks are EXPECT because
        // ASSERT can't be used in a function that returns a value.
        EXPECT_EQ(
            buffer->Lock(0, static_cast<DWORD>(bytes.size()), &p1, &n1, &p2, &n2, DSBLOCK_FROMWRITECURSOR),
            DS_OK);
        std::memcpy(p1, bytes.data(), n1);
        // The second part exists only when the region wraps; without one, p2 may be null and must
        // not reach memcpy.
        if (n2 > 0)
            std::memcpy(p2, bytes.data() + n1, n2);
        EXPECT_EQ(buffer->Unlock(p1, n1, p2, n2), DS_OK);
        return {n1, n2};
    }
    std::pair<DWORD, DWORD> cursors() {
        // No test expects position 99, so a call that succeeds without filling in the cursors is
        // noticed.
        DWORD play = 99, write = 99;
        EXPECT_EQ(buffer->GetCurrentPosition(&play, &write), DS_OK);
        return {play, write};
    }
    DWORD status() {
        DWORD s = 0;
        EXPECT_EQ(buffer->GetStatus(&s), DS_OK);
        return s;
    }

    // Constructed before SetUp runs and destroyed after TearDown, so the scripted device outlasts
    // the DirectSound object and its buffer.
    scripted_sound_scope sound;
    LPDIRECTSOUND8 ds = nullptr;
    LPDIRECTSOUNDBUFFER buffer = nullptr;
};

// Steps of 7 modulo 256 repeat only after 256 bytes, so data played from a slightly wrong offset
// doesn't match. Seed 1 gives 1, 8, 15 and so on, wrapping from 253 to 4.
std::vector<std::uint8_t> pattern(std::size_t n, std::uint8_t seed) {
    std::vector<std::uint8_t> b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = static_cast<std::uint8_t>(seed + i * 7);
    return b;
}

TEST_F(DirectSound, TheBufferPlaysItsFormatOnTheDevice) {
    ASSERT_EQ(create(1000), DS_OK);
    EXPECT_EQ(sound.device->open_outputs(), 1u);
    EXPECT_EQ(sound.device->output_format().rate, 8000);
    EXPECT_EQ(sound.device->output_format().bits, 16);
    EXPECT_EQ(sound.device->output_format().channels, 1);
    EXPECT_EQ(status(), 0u);
    // Stopped, the device hears silence and the cursors stay.
    EXPECT_EQ(sound.device->play(10), std::vector<std::uint8_t>(10, 0));
    EXPECT_EQ(cursors(), std::make_pair(DWORD{0}, DWORD{0}));
}

TEST_F(DirectSound, BadDescriptionsAreRefused) {
    EXPECT_EQ(create(0), DSERR_INVALIDPARAM);
    EXPECT_EQ(create(1000, DSBCAPS_PRIMARYBUFFER), DSERR_INVALIDPARAM);
    EXPECT_EQ(ds->CreateSoundBuffer(nullptr, &buffer, nullptr), DSERR_INVALIDPARAM);
    // The description is valid this time, so the different error comes from the device refusing to
    // open.
    sound.device->refuse_opens(true);
    EXPECT_EQ(create(1000), DSERR_NODRIVER);
    EXPECT_EQ(buffer, nullptr);
}

// A region that runs past the end continues at the start; the non-looping buffer stops at its
// end and its cursors go back to 0.
TEST_F(DirectSound, LockAtTheWriteCursorSplitsAtTheEnd) {
    ASSERT_EQ(create(1000), DS_OK);
    const auto first = pattern(1000, 1);
    EXPECT_EQ(write(first), std::make_pair(DWORD{1000}, DWORD{0}));
    ASSERT_EQ(buffer->Play(0, 0, 0), DS_OK);
    EXPECT_EQ(status(), DSBSTATUS_PLAYING);
    const auto heard = sound.device->play(900);
    EXPECT_TRUE(std::equal(heard.begin(), heard.end(), first.begin()));
    // The write cursor is past the 900 bytes taken, while the play cursor still stands where that
    // request began.
    EXPECT_EQ(cursors(), std::make_pair(DWORD{0}, DWORD{900}));

    const auto second = pattern(300, 50);
    // From 900, 100 bytes fit before the end at 1000 and the other 200 go to the start.
    EXPECT_EQ(write(second), std::make_pair(DWORD{100}, DWORD{200}));
    // Only 100 bytes are left, so the last 50 of the 150 are silence.
    auto tail = sound.device->play(150);
    EXPECT_TRUE(std::equal(second.begin(), second.begin() + 100, tail.begin()));
    EXPECT_EQ(std::vector<std::uint8_t>(tail.begin() + 100, tail.end()), std::vector<std::uint8_t>(50, 0));
    EXPECT_EQ(status(), 0u);
    EXPECT_EQ(cursors(), std::make_pair(DWORD{0}, DWORD{0}));

    // Playing again starts at 0, where the wrapped part of the second pattern now lies.
    ASSERT_EQ(buffer->Play(0, 0, 0), DS_OK);
    const auto wrapped = sound.device->play(200);
    EXPECT_TRUE(std::equal(second.begin() + 100, second.end(), wrapped.begin()));
}

TEST_F(DirectSound, LockChecksItsArguments) {
    ASSERT_EQ(create(1000), DS_OK);
    LPVOID p1 = nullptr, p2 = nullptr;
    DWORD n1 = 0, n2 = 0;
    // Offset 1000 is already one past the last byte; the next call fails on its length instead.
    EXPECT_EQ(buffer->Lock(1000, 10, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
    EXPECT_EQ(buffer->Lock(0, 1001, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
    EXPECT_EQ(buffer->Lock(990, 20, &p1, &n1, nullptr, nullptr, 0), DSERR_INVALIDPARAM); // no room for part 2
    // DSBLOCK_ENTIREBUFFER overrides the byte count, so 0 still locks all 1000 bytes.
    ASSERT_EQ(buffer->Lock(0, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER), DS_OK);
    EXPECT_EQ(n1, 1000u);
    EXPECT_EQ(n2, 0u);
    EXPECT_EQ(buffer->Lock(0, 10, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDCALL); // still locked
    EXPECT_EQ(buffer->Unlock(p1, n1, p2, n2), DS_OK);
    EXPECT_EQ(buffer->Unlock(p1, n1, p2, n2), DSERR_INVALIDCALL);
}

TEST_F(DirectSound, LoopingPlaysOnFromTheStart) {
    ASSERT_EQ(create(100), DS_OK);
    const auto p = pattern(100, 3);
    write(p);
    ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    EXPECT_EQ(status(), DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
    // 250 bytes are two and a half passes over the buffer, which leaves the write cursor at 250
    // mod 100 = 50.
    const auto heard = sound.device->play(250);
    for (std::size_t i = 0; i < heard.size(); ++i)
        ASSERT_EQ(heard[i], p[i % 100]) << i;
    EXPECT_EQ(cursors().second, 50u);
    ASSERT_EQ(buffer->Stop(), DS_OK);
    EXPECT_EQ(status(), 0u);
    // Stop brings the play cursor up to the write cursor and keeps both there, unlike a one-shot
    // buffer's end, which returns them to 0.
    EXPECT_EQ(cursors(), std::make_pair(DWORD{50}, DWORD{50}));
}

// Volume in hundredths of a decibel: amplitude x 10^(volume / 2000).
TEST_F(DirectSound, VolumeScalesTheSamples) {
    ASSERT_EQ(create(200), DS_OK);
    write(pcm16_bytes(std::vector<std::int16_t>(100, 10000)));
    // For -600 the factor is 10^-0.3, about 0.50119, so 10000 becomes 5011.9 and is rounded to
    // 5012. At -10000 the result is 0.1, which rounds to silence.
    const struct {
        LONG volume;
        HRESULT result;
        std::int16_t heard;
    } rows[] = {
        {0, DS_OK, 10000},
        {-2000, DS_OK, 1000},
        {-600, DS_OK, 5012},
        {-10000, DS_OK, 0},
        {1, DSERR_INVALIDPARAM, 0},
        {10000, DSERR_INVALIDPARAM, 0},
        {-10001, DSERR_INVALIDPARAM, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.volume);
        // A refused volume must leave the earlier one in force: the last three rows still read
        // back -10000.
        LONG before = 1;
        ASSERT_EQ(buffer->GetVolume(&before), DS_OK);
        ASSERT_EQ(buffer->SetVolume(row.volume), row.result);
        LONG now = 1;
        ASSERT_EQ(buffer->GetVolume(&now), DS_OK);
        EXPECT_EQ(now, row.result == DS_OK ? row.volume : before);
        if (row.result != DS_OK)
            continue;
        // Stop keeps the position, so each accepted row rewinds before it plays.
        ASSERT_EQ(buffer->SetCurrentPosition(0), DS_OK);
        ASSERT_EQ(buffer->Play(0, 0, 0), DS_OK);
        // Two bytes are one 16-bit mono sample, low byte first.
        const auto b = sound.device->play(2);
        EXPECT_EQ(static_cast<std::int16_t>(b[0] | (b[1] << 8)), row.heard);
        buffer->Stop();
    }
}

TEST_F(DirectSound, VolumeNeedsItsControl) {
    // DSBCAPS_CTRLVOLUME is missing here. As -100 is within range, the refusal comes from the flag
    // and not from the value.
    ASSERT_EQ(create(200, DSBCAPS_GETCURRENTPOSITION2), DS_OK);
    EXPECT_EQ(buffer->SetVolume(-100), DSERR_CONTROLUNAVAIL);
    LONG v = 0;
    EXPECT_EQ(buffer->GetVolume(&v), DSERR_CONTROLUNAVAIL);
}

TEST_F(DirectSound, ALostBufferRefusesLocksUntilRestored) {
    ASSERT_EQ(create(200), DS_OK);
    // The argument is the number of Restore calls that still fail: two are refused below and the
    // third succeeds, leaving the buffer stopped.
    sound.device->lose_output(2);
    EXPECT_EQ(status(), DSBSTATUS_BUFFERLOST);
    LPVOID p1 = nullptr, p2 = nullptr;
    DWORD n1 = 0, n2 = 0;
    EXPECT_EQ(buffer->Lock(0, 10, &p1, &n1, &p2, &n2, 0), DSERR_BUFFERLOST);
    EXPECT_EQ(buffer->Play(0, 0, 0), DSERR_BUFFERLOST);
    EXPECT_EQ(buffer->Restore(), DSERR_BUFFERLOST);
    EXPECT_EQ(buffer->Restore(), DSERR_BUFFERLOST);
    EXPECT_EQ(buffer->Restore(), DS_OK);
    EXPECT_EQ(status(), 0u);
    EXPECT_EQ(buffer->Lock(0, 10, &p1, &n1, &p2, &n2, 0), DS_OK);
    EXPECT_EQ(buffer->Unlock(p1, n1, p2, n2), DS_OK);
}

TEST_F(DirectSound, CooperativeLevelComesFirst) {
    // SetUp has already given ds its level, so this needs a fresh object. The test releases it
    // itself, because TearDown knows only ds.
    LPDIRECTSOUND8 other = nullptr;
    ASSERT_EQ(DirectSoundCreate8(nullptr, &other, nullptr), DS_OK);
    WAVEFORMATEX f = pcm_format();
    DSBUFFERDESC d{sizeof(DSBUFFERDESC), playback_flags, 1000, 0, &f, nullptr};
    LPDIRECTSOUNDBUFFER b = nullptr;
    EXPECT_EQ(other->CreateSoundBuffer(&d, &b, nullptr), DSERR_INVALIDCALL);
    other->Release();
}

// Without a scripted device in place, a null device plays at the real rate: a short one-shot
// buffer runs to its end and stops by itself.
TEST(NullSoundDevice, PlaysThroughAOneShotBuffer) {
    auto previous = media::use_sound_device(media::make_null_sound_device());
    LPDIRECTSOUND8 ds = nullptr;
    ASSERT_EQ(DirectSoundCreate8(nullptr, &ds, nullptr), DS_OK);
    ASSERT_EQ(ds->SetCooperativeLevel(nullptr, DSSCL_NORMAL), DS_OK);
    WAVEFORMATEX f = pcm_format();
    // 1600 bytes at 8000 samples a second and 2 bytes a sample last 0.1 s.
    DSBUFFERDESC d{sizeof(DSBUFFERDESC), playback_flags, 1600, 0, &f, nullptr}; // 0.1 s
    LPDIRECTSOUNDBUFFER b = nullptr;
    ASSERT_EQ(ds->CreateSoundBuffer(&d, &b, nullptr), DS_OK);
    ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
    bool moved = false;
    DWORD s = DSBSTATUS_PLAYING;
    EXPECT_TRUE(test_support::wait_until([&] {
        DWORD play = 0, write = 0;
        b->GetCurrentPosition(&play, &write);
        // Remembered across polls, because the cursors are back at 0 once the buffer has ended.
        moved = moved || write != 0;
        b->GetStatus(&s);
        return (s & DSBSTATUS_PLAYING) == 0;
    })) << "the one-shot buffer stops at its end";
    EXPECT_EQ(s & DSBSTATUS_PLAYING, 0u);
    EXPECT_TRUE(moved);
    // Buffer and object go before the earlier device is put back, so they never outlive the device
    // they were made on.
    b->Release();
    ds->Release();
    media::use_sound_device(previous);
}

TEST(SoundDeviceChoice, TheNullDeviceIsTracedOnce) {
    int said = 0;
    auto old = win::set_trace_hook([&](std::string_view text) {
        if (text.find("null device") != std::string_view::npos)
            ++said;
    });
    testing::internal::CaptureStderr();
    // Two choices without hardware both give a null device, but only one message may reach the
    // trace and stderr.
    auto a = media::choose_sound_device(nullptr);
    auto b = media::choose_sound_device(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "No sound device: sound goes to a silent device\n")
        << "one line for the user";
    EXPECT_STREQ(a->name(), "null");
    EXPECT_STREQ(b->name(), "null");
    auto hardware = std::make_shared<media::scripted_sound_device>();
    EXPECT_EQ(media::choose_sound_device(hardware), hardware);
    // The hook holds a reference to said, so it must be replaced before this function returns.
    win::set_trace_hook(old);
    EXPECT_EQ(said, 1);
}

// On this machine: PortAudio's default devices when it has a sound card, else the null device.
TEST(SoundDeviceChoice, TheDeviceInUseFollowsTheMachine) {
    auto previous = media::use_sound_device(nullptr);
    // Null means no usable card, which lets the test pass on machines with and without one.
    const bool card = media::make_portaudio_sound_device() != nullptr;
    EXPECT_STREQ(media::sound_device_in_use()->name(), card ? "portaudio" : "null");
    // Both calls must give the same object: the choice is kept, not made anew each time.
    EXPECT_EQ(media::sound_device_in_use(), media::sound_device_in_use());
    media::use_sound_device(previous);
}

} // namespace
