/*
 * Checks the 24 kbit/s G.726 decoder against two independent implementations. A synthesised signal
 * is encoded once by libavcodec, and spandsp turns the code words into the mu-law reference;
 * static fields of the suite keep all three, and the tests only read them. Decoding must equal
 * that reference byte for byte, whole or cut into odd-sized frames, while libavcodec's own decoder
 * need only come close. Two smaller tests cover the sample counts per call and the mu-law
 * conversion.
 */
#include "tirvan/g726.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <numeric>
#include <stdexcept>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <spandsp/telephony.h>
#include <spandsp/g726.h>
}

namespace {

using bytes = std::vector<std::uint8_t>;

// Two seconds of voiced speech-like sound: a gliding pitch with harmonics under a syllable
// envelope, some noise, and a pause.
std::vector<std::int16_t> speech_like() {
    std::vector<std::int16_t> s(16000);
    std::uint32_t noise = 12345;
    double phase = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = static_cast<double>(i) / 8000.0;
        const double pitch = 120.0 + 60.0 * std::sin(2 * M_PI * 1.3 * t);
        // Summing the phase step by step keeps the wave continuous while the pitch glides between
        // 60 and 180 Hz.
        phase += 2 * M_PI * pitch / 8000.0;
        const double envelope = std::max(0.0, std::sin(2 * M_PI * 2.5 * t));
        double v = 0;
        for (int h = 1; h <= 8; ++h)
            v += std::sin(h * phase) / h;
        // A fixed seed and unsigned wrap-around give the same noise on every run; bits 16 to 30
        // are scaled to -300 up to just under 300.
        noise = noise * 1103515245u + 12345u;
        const double n = (static_cast<double>((noise >> 16) & 0x7FFF) / 32768.0 - 0.5) * 600.0;
        const bool pause = i > 9000 && i < 10500;
        // No clipping is needed: the eight harmonics sum to at most 2.72, so 2.72 x 7000 + 300 is
        // about 19,340, within 16 bits.
        s[i] = static_cast<std::int16_t>(pause ? n / 20 : v * 7000.0 * envelope + n);
    }
    return s;
}

struct ctx_free {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};

std::unique_ptr<AVCodecContext, ctx_free> g726le_context(bool encoder) {
    const AVCodec* codec =
        encoder ? avcodec_find_encoder_by_name("g726le") : avcodec_find_decoder_by_name("g726le");
    if (codec == nullptr)
        throw std::runtime_error("g726le missing");
    std::unique_ptr<AVCodecContext, ctx_free> c(avcodec_alloc_context3(codec));
    c->sample_rate = 8000;
    c->sample_fmt = AV_SAMPLE_FMT_S16;
    av_channel_layout_default(&c->ch_layout, 1);
    // 24000 bit/s over 8000 samples/s is 3 bits per code word; the settings must be in place
    // before avcodec_open2 reads them.
    c->bit_rate = 24000;
    c->bits_per_coded_sample = 3;
    if (avcodec_open2(c.get(), codec, nullptr) < 0)
        throw std::runtime_error("g726le does not open");
    return c;
}

// 24 kbit/s code words packed least significant bits first, made by libavcodec's encoder.
bytes encode_g726(const std::vector<std::int16_t>& pcm) {
    auto c = g726le_context(true);
    bytes out;
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    const int chunk = c->frame_size > 0 ? c->frame_size : 960;
    // A last partial chunk is dropped: with chunks of 960, 16000 samples give 16 chunks, so 15360
    // samples and 5760 bytes.
    for (std::size_t at = 0; at + static_cast<std::size_t>(chunk) <= pcm.size();
         at += static_cast<std::size_t>(chunk)) {
        // av_frame_unref below clears these fields, so each round sets them again before
        // av_frame_get_buffer sizes the buffer from them.
        frame->nb_samples = chunk;
        frame->format = AV_SAMPLE_FMT_S16;
        av_channel_layout_copy(&frame->ch_layout, &c->ch_layout);
        av_frame_get_buffer(frame, 0);
        std::memcpy(frame->data[0], pcm.data() + at, static_cast<std::size_t>(chunk) * 2);
        avcodec_send_frame(c.get(), frame);
        av_frame_unref(frame);
        while (avcodec_receive_packet(c.get(), packet) == 0) {
            out.insert(out.end(), packet->data, packet->data + packet->size);
            av_packet_unref(packet);
        }
    }
    av_packet_free(&packet);
    av_frame_free(&frame);
    return out;
}

// The Recommendation's decoder as spandsp implements it, mu-law out.
bytes spandsp_decode(const bytes& codes) {
    g726_state_t* s = g726_init(nullptr, 24000, G726_ENCODING_ULAW, G726_PACKING_RIGHT);
    std::vector<std::int16_t> buffer(codes.size() * 8 / 3 + 8);
    const int n = g726_decode(s, buffer.data(), codes.data(), static_cast<int>(codes.size()));
    g726_free(s);
    // With mu-law output each sample is one byte, so the 16-bit buffer is read as bytes and n
    // counts both.
    const auto* b = reinterpret_cast<const std::uint8_t*>(buffer.data());
    return bytes(b, b + n);
}

class G726 : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        pcm = speech_like();
        codes = encode_g726(pcm);
        reference = spandsp_decode(codes);
    }
    static inline std::vector<std::int16_t> pcm;
    static inline bytes codes, reference;
};

TEST_F(G726, MatchesTheRecommendationsDecoderBitForBit) {
    ASSERT_GT(codes.size(), 5000u);
    ASSERT_EQ(reference.size(), codes.size() * 8 / 3);
    tirvan::g726_decoder d;
    bytes out(tirvan::g726_decoder::max_samples(codes.size()));
    ASSERT_EQ(d.decode(codes.data(), codes.size(), out.data()), reference.size());
    out.resize(reference.size());
    EXPECT_EQ(out, reference);
}

// Frames whose length is not a multiple of 3 carry bits over into the next call.
TEST_F(G726, OddFrameLengthsCarryBitsOver) {
    for (const std::size_t step : {1u, 2u, 4u, 5u, 7u, 30u, 3u}) {
        // A new decoder for each step, since left-over bits and the adaptive state would otherwise
        // carry into the next run.
        tirvan::g726_decoder d;
        bytes out;
        for (std::size_t at = 0; at < codes.size(); at += step) {
            const std::size_t n = std::min(step, codes.size() - at);
            bytes part(tirvan::g726_decoder::max_samples(n));
            const std::size_t written = d.decode(codes.data() + at, n, part.data());
            // The bound has to count carried bits: one byte alone gives 2 samples, but 3 when 2
            // bits are waiting.
            ASSERT_LE(written, part.size());
            out.insert(out.end(), part.begin(), part.begin() + static_cast<std::ptrdiff_t>(written));
        }
        EXPECT_EQ(out, reference) << "frames of " << step << " bytes";
    }
}

TEST(G726Counts, SamplesPerFrame) {
    tirvan::g726_decoder d;
    bytes in(30, 0x5A), out(90);
    EXPECT_EQ(d.decode(in.data(), 30, out.data()), 80u);
    EXPECT_EQ(d.decode(in.data(), 3, out.data()), 8u);
    // One byte leaves 2 bits; with the next byte they make 10 bits, three code words.
    EXPECT_EQ(d.decode(in.data(), 1, out.data()), 2u);
    EXPECT_EQ(d.decode(in.data(), 1, out.data()), 3u);
    // The single bit still held is no whole code word, so an empty call yields nothing.
    EXPECT_EQ(d.decode(in.data(), 0, out.data()), 0u);
}

// libavcodec's decoder is not exact to the Recommendation, but it must sound the same.
TEST_F(G726, RoughlyAgreesWithLibavcodec) {
    auto c = g726le_context(false);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    std::vector<int> theirs;
    bytes padded = codes;
    // libavcodec may read past the end of a packet, so the zeroed padding is required but left out
    // of packet->size.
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
    const std::size_t n = std::min(theirs.size(), reference.size());
    ASSERT_GT(n, 10000u);
    double signal = 0, error = 0;
    for (std::size_t i = 0; i < n; ++i) {
        // The reference serves as this decoder's output, since the exact-match test requires the
        // two to be equal.
        const double ours = tirvan::ulaw_to_linear(reference[i]);
        signal += ours * ours;
        error += (ours - theirs[i]) * (ours - theirs[i]);
    }
    // 15 dB means a signal energy about 32 times the error's; the floor of 1.0 avoids dividing by
    // zero.
    EXPECT_GT(10 * std::log10(signal / std::max(error, 1.0)), 15.0);
}

TEST(Ulaw, RoundTripsEveryCode) {
    for (int code = 0; code < 256; ++code) {
        if (code == 0x7F)
            continue; // negative zero comes back as positive zero
        EXPECT_EQ(tirvan::linear_to_ulaw(tirvan::ulaw_to_linear(static_cast<std::uint8_t>(code))), code)
            << code;
    }
    EXPECT_EQ(tirvan::linear_to_ulaw(0), 0xFF);
    // Both extremes land on the largest magnitude, whose bits are stored inverted: 0x80 positive,
    // 0x00 negative.
    EXPECT_EQ(tirvan::linear_to_ulaw(32767), 0x80);
    EXPECT_EQ(tirvan::linear_to_ulaw(-32768), 0x00);
}

} // namespace
