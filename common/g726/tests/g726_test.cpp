/*
 * Checks the decoder against a reference decoding of the same synthetic signal, which must match
 * byte for byte whether the codes arrive whole or in small pieces. Sample counts per call are
 * checked separately, and a looser comparison with libavcodec measures only the signal-to-noise
 * ratio.
 */
#include "g726/g726.h"
#include "test_support/g726_fixture.h"
#include "media/g711.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <numeric>
#include <stdexcept>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

namespace {

using g726_fixture::bytes;
using g726_fixture::g726le_context;

class G726 : public ::testing::Test {
protected:
    // Runs once for the suite; the tests share these buffers and must leave them unchanged. The
    // codes have to be made before the reference, which is decoded from them.
    static void SetUpTestSuite() {
        pcm = g726_fixture::speech_like();
        codes = g726_fixture::encode_g726(pcm);
        reference = g726_fixture::spandsp_decode(codes);
    }
    static inline std::vector<std::int16_t> pcm;
    static inline bytes codes, reference;
};

TEST_F(G726, MatchesTheRecommendationsDecoderBitForBit) {
    ASSERT_GT(codes.size(), 5000u);
    ASSERT_EQ(reference.size(), codes.size() * 8 / 3);
    g726::decoder d;
    bytes out(g726::decoder::max_samples(codes.size()));
    ASSERT_EQ(d.decode(codes.data(), codes.size(), out.data()), reference.size());
    // max_samples rounds up, so the buffer can be longer than what was written.
    out.resize(reference.size());
    EXPECT_EQ(out, reference);
}

// Frames whose length is not a multiple of 3 carry bits over into the next call.
TEST_F(G726, OddFrameLengthsCarryBitsOver) {
    // Steps of 3 and 30 bytes end on a whole code word; the others leave 1 or 2 bits for the next
    // call.
    for (const std::size_t step : {1u, 2u, 4u, 5u, 7u, 30u, 3u}) {
        g726::decoder d;
        bytes out;
        for (std::size_t at = 0; at < codes.size(); at += step) {
            const std::size_t n = std::min(step, codes.size() - at);
            bytes part(g726::decoder::max_samples(n));
            const std::size_t written = d.decode(codes.data() + at, n, part.data());
            ASSERT_LE(written, part.size());
            out.insert(out.end(), part.begin(), part.begin() + static_cast<std::ptrdiff_t>(written));
        }
        EXPECT_EQ(out, reference) << "frames of " << step << " bytes";
    }
}

TEST(G726Counts, SamplesPerFrame) {
    g726::decoder d;
    bytes in(30, 0x5A), out(90);
    EXPECT_EQ(d.decode(in.data(), 30, out.data()), 80u);
    EXPECT_EQ(d.decode(in.data(), 3, out.data()), 8u);
    // One byte leaves 2 bits; with the next byte they make 10 bits, three code words.
    EXPECT_EQ(d.decode(in.data(), 1, out.data()), 2u);
    EXPECT_EQ(d.decode(in.data(), 1, out.data()), 3u);
    // One bit is still held from the call before, but without new input it makes no sample.
    EXPECT_EQ(d.decode(in.data(), 0, out.data()), 0u);
}

// libavcodec's decoder is not exact to the Recommendation, but it must sound the same.
TEST_F(G726, RoughlyAgreesWithLibavcodec) {
    auto c = g726le_context(false);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    std::vector<int> theirs;
    bytes padded = codes;
    // libavcodec may read past the end of a packet, so zeroed padding follows the data and is left
    // out of packet->size.
    padded.resize(codes.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    packet->data = padded.data();
    packet->size = static_cast<int>(codes.size());
    avcodec_send_packet(c.get(), packet);
    while (avcodec_receive_frame(c.get(), frame) == 0) {
        const auto* s = reinterpret_cast<const std::int16_t*>(frame->data[0]);
        theirs.insert(theirs.end(), s, s + frame->nb_samples);
        av_frame_unref(frame);
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    // Only the stretch that both decoders produced is compared.
    const std::size_t n = std::min(theirs.size(), reference.size());
    ASSERT_GT(n, 10000u);
    double signal = 0, error = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double ours = media::ulaw_to_linear(reference[i]);
        signal += ours * ours;
        error += (ours - theirs[i]) * (ours - theirs[i]);
    }
    // 15 dB means signal energy about 32 times the error energy. The floor of 1.0 avoids dividing
    // by zero if the outputs are identical.
    EXPECT_GT(10 * std::log10(signal / std::max(error, 1.0)), 15.0);
}

} // namespace
