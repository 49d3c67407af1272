/*
 * Checks zuDXSound, the G.726 decoder and the codec wrapper against a scripted sound device.
 * Expected PCM is computed here from the mu-law input and compared with the raw buffer contents or
 * with what the device plays. The device's play position moves when a test plays it, so the place
 * where each block lands can be predicted. Lost buffers and refused opens are scripted the same
 * way.
 */
#include "audio/g723_decoder.h"
#include "audio/zuDXSound.h"
#include "test_support/g726_fixture.h"
#include "media/g711.h"
#include "test_support/sound_test_util.h"

#include "win/trace.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

namespace {

using nZuLib::nZuVfw::zuDXSound;
using bytes = std::vector<std::uint8_t>;

constexpr std::size_t pcm_block = 2 * zuDXSound::block_bytes; // 16,320

// Each code becomes two bytes, low byte first: 0x80 decodes to 32124, or 0x7D7C, and is stored as
// 7C 7D.
bytes pcm_of(const bytes& mulaw) {
    bytes out;
    for (const std::uint8_t c : mulaw) {
        const int s = media::ulaw_to_linear(c);
        out.push_back(static_cast<std::uint8_t>(s & 0xFF));
        out.push_back(static_cast<std::uint8_t>((s >> 8) & 0xFF));
    }
    return out;
}

// Steps of 11 modulo 256 repeat only after 256 bytes, so a shifted copy shows up. Seed 3 gives 3,
// 14, 25.
bytes mulaw_block(std::size_t n, std::uint8_t seed) {
    bytes b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = static_cast<std::uint8_t>(seed + i * 11);
    return b;
}

// The whole buffer as it is now.
bytes contents(zuDXSound& sound) {
    LPVOID p = nullptr;
    DWORD n = 0;
    EXPECT_EQ(sound.soundBuffer()->Lock(0, 0, &p, &n, nullptr, nullptr, DSBLOCK_ENTIREBUFFER), DS_OK);
    // Copied before the unlock, since the pointer is valid only while the lock is held.
    bytes b(static_cast<std::uint8_t*>(p), static_cast<std::uint8_t*>(p) + n);
    sound.soundBuffer()->Unlock(p, n, nullptr, 0);
    return b;
}

// Compares n bytes of the buffer from at with n bytes of want from from. Neither range is checked,
// so callers must keep both inside their vectors.
bool slice_is(const bytes& all, std::size_t at, const bytes& want, std::size_t from, std::size_t n) {
    return std::equal(want.begin() + static_cast<std::ptrdiff_t>(from),
                      want.begin() + static_cast<std::ptrdiff_t>(from + n),
                      all.begin() + static_cast<std::ptrdiff_t>(at));
}

class DXSound : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(sound.open(1, 8000, 16, 7), 0); }
    DWORD status() {
        DWORD s = 0;
        sound.soundBuffer()->GetStatus(&s);
        return s;
    }
    // Declared before the sound object, so it is there when that opens and is still there when it
    // is destroyed.
    scripted_sound_scope device;
    zuDXSound sound;
};

TEST_F(DXSound, OpensOneMonoBufferOf51Seconds) {
    ASSERT_NE(sound.soundBuffer(), nullptr);
    EXPECT_EQ(device.device->open_outputs(), 1u);
    const auto f = device.device->output_format();
    EXPECT_EQ(f.rate, 8000);
    EXPECT_EQ(f.channels, 1);
    EXPECT_EQ(f.bits, 16);
    EXPECT_EQ(contents(sound).size(), zuDXSound::buffer_bytes);
    EXPECT_EQ(zuDXSound::buffer_flags, 0x180E0u);
}

// 3,060 bytes of G.726 from a recorder of a G.726 model decode into one block of 8,160 mu-law
// bytes, exactly the Recommendation's, and are heard as their 16-bit PCM.
TEST_F(DXSound, G726BlockIsDecodedAndPlayedBitExact) {
    const auto codes = g726_fixture::encode_g726(g726_fixture::speech_like());
    ASSERT_GE(codes.size(), 3060u);
    const bytes frame(codes.begin(), codes.begin() + 3060);
    const bytes reference = g726_fixture::spandsp_decode(frame);
    // Codes are 3 bits wide: 3,060 * 8 / 3 = 8,160 of them, each giving one mu-law byte.
    ASSERT_EQ(reference.size(), 8160u);

    ASSERT_TRUE(g723_decoder::decodesModel(162));
    g723_decoder decoder;
    bytes decoded(static_cast<std::size_t>(g723_decoder::maxOutput(3060)));
    ASSERT_EQ(decoder.decode(decoded.data(), frame.data(), 3060), 8160);
    // The vector was sized for the largest possible output, so it is cut to the real count before
    // the comparison.
    decoded.resize(8160);
    EXPECT_EQ(decoded, reference);

    sound.play(decoded.data(), 8160, 1);
    // An exact match, so a lost or looping flag would fail here too.
    EXPECT_EQ(status(), DSBSTATUS_PLAYING);
    EXPECT_EQ(device.device->play(pcm_block), pcm_of(reference));
}

TEST(G723Decoder, ModelsAndCounts) {
    for (const int model : {162, 163, 182, 183})
        EXPECT_TRUE(g723_decoder::decodesModel(model)) << model;
    for (const int model : {0, 141, 161, 164, 181, 184, 191})
        EXPECT_FALSE(g723_decoder::decodesModel(model)) << model;
    g723_decoder d;
    bytes in(31, 0x5A), out(static_cast<std::size_t>(g723_decoder::maxOutput(31)));
    // 30 bytes are 240 bits, exactly 80 code words, so nothing is carried into the next call.
    EXPECT_EQ(d.decode(out.data(), in.data(), 30), 80);
    // One byte leaves 2 bits over, which complete a code word with the next byte.
    EXPECT_EQ(d.decode(out.data(), in.data(), 1), 2);
    // The 2 bits left plus 8 new ones make 10: three code words and 1 bit over. This is why
    // maxOutput(1) has to be 3.
    EXPECT_EQ(d.decode(out.data(), in.data(), 1), 3);
    // Lengths of zero or less are turned away before the decoder is reached.
    EXPECT_EQ(d.decode(out.data(), in.data(), 0), 0);
    EXPECT_EQ(d.decode(out.data(), in.data(), -4), 0);
    EXPECT_EQ(g723_decoder::maxOutput(1), 3);
}

TEST_F(DXSound, MuLawToPcmDoublesTheSize) {
    CACMWrapper acm;
    acm.setFormatTag(WAVE_FORMAT_MULAW);
    ASSERT_TRUE(acm.open(TRUE));
    EXPECT_EQ(acm.sizeRatio(), 2u);
    EXPECT_EQ(acm.pcmFormat()->nSamplesPerSec, 8000u);
    EXPECT_EQ(acm.pcmFormat()->wBitsPerSample, 16);
    const bytes in = mulaw_block(8160, 1);
    bytes out(16320);
    ASSERT_EQ(acm.convert(in.data(), out.data(), 8160), 16320u);
    EXPECT_EQ(out, pcm_of(in));
    CACMWrapper none;
    none.setFormatTag(2); // no driver lists it
    EXPECT_FALSE(none.open(TRUE));
    // Converting without an open codec yields 0, which play takes as nothing to write.
    EXPECT_EQ(none.convert(in.data(), out.data(), 8160), 0u);
}

// The first block clears whatever the buffer held; a block near the end is split between the end
// and the start.
TEST_F(DXSound, BlocksLandAtTheWriteCursor) {
    {
        LPVOID p = nullptr;
        DWORD n = 0;
        ASSERT_EQ(sound.soundBuffer()->Lock(0, 0, &p, &n, nullptr, nullptr, DSBLOCK_ENTIREBUFFER), DS_OK);
        // Filled with a non-zero value so that the zeros found after the first block prove the
        // clearing.
        std::memset(p, 0x5A, n); // stale sound
        sound.soundBuffer()->Unlock(p, n, nullptr, 0);
    }
    const bytes first = mulaw_block(8160, 3);
    sound.play(first.data(), 8160, 1);
    bytes all = contents(sound);
    EXPECT_TRUE(slice_is(all, 0, pcm_of(first), 0, pcm_block));
    EXPECT_TRUE(std::all_of(all.begin() + pcm_block, all.end(), [](std::uint8_t b) { return b == 0; }));

    // Play up to 8,000 bytes before the end; the next block's first 8,000 bytes fill the end.
    device.device->play(zuDXSound::buffer_bytes - 8000);
    DWORD play = 0, write = 0;
    sound.soundBuffer()->GetCurrentPosition(&play, &write);
    ASSERT_EQ(write, zuDXSound::buffer_bytes - 8000);
    const bytes second = mulaw_block(8160, 7);
    const bytes second_pcm = pcm_of(second);
    // The cursors are no longer at 0, so play does not clear the buffer this time. The 16,320
    // bytes split into 8,000 at the end and 8,320 at the start.
    sound.play(second.data(), 8160, 1);
    all = contents(sound);
    EXPECT_TRUE(slice_is(all, zuDXSound::buffer_bytes - 8000, second_pcm, 0, 8000));
    EXPECT_TRUE(slice_is(all, 0, second_pcm, 8000, pcm_block - 8000));
    // The second block's tail covers only the first 8,320 bytes, so the last 8,000 bytes of the
    // first block must still be there.
    EXPECT_TRUE(slice_is(all, pcm_block - 8000, pcm_of(first), pcm_block - 8000, 8000));
    EXPECT_EQ(device.device->play(8000), bytes(second_pcm.begin(), second_pcm.begin() + 8000));
}

TEST_F(DXSound, PlayConvertsAtMostTheBytesPassed) {
    const bytes block = mulaw_block(9000, 9);
    const struct {
        int length;
        std::size_t written;
    } rows[] = {{100, 200}, {8160, pcm_block}, {9000, pcm_block}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.length);
        // Stopping and rewinding puts the cursors at 0, so play clears the buffer for each row and
        // the bytes after the written part can be expected to be zero.
        sound.soundBuffer()->Stop();
        sound.soundBuffer()->SetCurrentPosition(0);
        sound.play(block.data(), row.length, 1);
        const bytes all = contents(sound);
        EXPECT_TRUE(slice_is(all, 0, pcm_of(block), 0, row.written));
        EXPECT_TRUE(std::all_of(all.begin() + static_cast<std::ptrdiff_t>(row.written), all.end(),
                                [](std::uint8_t b) { return b == 0; }));
    }
    // Empty and null blocks return before the buffer is touched; the check is that neither call
    // crashes.
    sound.play(block.data(), 0, 1);
    sound.play(nullptr, 100, 1);
}

// 0..100 onto -10,000..0 hundredths of a decibel.
TEST_F(DXSound, VolumeMapping) {
    const struct {
        int value;
        // The values 150 and -5 lie outside the range and must be clamped to its ends.
        LONG volume;
    } rows[] = {{100, 0}, {0, -10000}, {50, -5000}, {80, -2000}, {1, -9900}, {150, 0}, {-5, -10000}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.value);
        sound.setVolume(row.value);
        // Starts at 1, which no row expects, so a call that leaves it unset is noticed.
        LONG v = 1;
        ASSERT_EQ(sound.soundBuffer()->GetVolume(&v), DS_OK);
        EXPECT_EQ(v, row.volume);
    }
    // At 80 the samples are heard at a tenth of their amplitude.
    sound.setVolume(80);
    const bytes loud(8160, 0x80); // +32124
    sound.play(loud.data(), 8160, 1);
    const bytes heard = device.device->play(2);
    EXPECT_EQ(static_cast<std::int16_t>(heard[0] | (heard[1] << 8)), 3212);
}

// A lost buffer is restored before the block is written, at most ten times; then the block is
// dropped and traced.
TEST_F(DXSound, RestoreIsBounded) {
    std::vector<std::string> traces;
    // The hook refers to the local vector, so the old one must be put back before this test ends.
    auto old = win::set_trace_hook([&](std::string_view t) { traces.emplace_back(t); });
    const bytes block = mulaw_block(8160, 5);

    // Three restores fail and the fourth succeeds, within the limit, so the block is played and
    // nothing is traced.
    device.device->lose_output(3);
    sound.play(block.data(), 8160, 1);
    EXPECT_EQ(device.device->restore_calls(), 4);
    EXPECT_EQ(status(), DSBSTATUS_PLAYING);
    EXPECT_TRUE(traces.empty());
    // Stopped so that a playing flag seen after the next block could only come from that block.
    sound.soundBuffer()->Stop();

    // Far more failures than the limit allows, so the retries run out. The device's restore count
    // carries on from the 4 above.
    device.device->lose_output(1000);
    sound.play(block.data(), 8160, 1);
    EXPECT_EQ(device.device->restore_calls(), 4 + zuDXSound::max_restores);
    EXPECT_EQ(status() & DSBSTATUS_PLAYING, 0u);
    win::set_trace_hook(old);
    ASSERT_EQ(traces.size(), 1u);
    EXPECT_NE(traces[0].find("dropped"), std::string::npos);
}

// The live and the playback thread may both play; each block is written whole. The device does
// not advance here, so every block lands at the start.
TEST_F(DXSound, PlayIsSerialised) {
    // Each block repeats a single code, and the two codes decode differently, so a mixture of both
    // would match neither.
    const bytes a(8160, 0x10), b(8160, 0x90);
    auto run = [this](const bytes* block) {
        for (int i = 0; i < 20; ++i)
            sound.play(block->data(), 8160, 1);
    };
    std::thread t1(run, &a), t2(run, &b);
    t1.join();
    t2.join();
    const bytes all = contents(sound);
    const bytes last(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(pcm_block));
    EXPECT_TRUE(last == pcm_of(a) || last == pcm_of(b));
}

TEST(DXSoundWithoutBuffer, PlayDoesNothing) {
    scripted_sound_scope device;
    device.device->refuse_opens(true);
    zuDXSound sound;
    // Opening reports success even though the device refuses, so callers cannot tell from the
    // result that there is no buffer.
    EXPECT_EQ(sound.open(1, 8000, 16, 7), 0);
    EXPECT_EQ(sound.soundBuffer(), nullptr);
    const bytes block(8160, 0x80);
    // Both calls return at their null check, without opening an output.
    sound.play(block.data(), 8160, 1);
    sound.setVolume(100);
    EXPECT_EQ(device.device->open_outputs(), 0u);
}

} // namespace
