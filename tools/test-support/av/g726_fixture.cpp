/*
 * Makes a sound signal, encodes it as G.726 at 24 kbit/s through libavcodec, and decodes such
 * codes with spandsp as a second, independent implementation. The signal is computed from fixed
 * constants and the codes are packed low bits first on both sides, so the two libraries can work
 * on the same bytes. Samples are mono at 8000 per second, and each becomes a 3-bit code.
 */
#include "test_support/g726_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <spandsp/telephony.h>
#include <spandsp/g726.h>
}

namespace g726_fixture {

// Two seconds of voiced speech-like sound: a gliding pitch with harmonics under a syllable
// envelope, some noise, and a pause.
std::vector<std::int16_t> speech_like() {
    std::vector<std::int16_t> s(16000);
    // A fixed start value makes the noise the same on every run.
    std::uint32_t noise = 12345;
    double phase = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = static_cast<double>(i) / 8000.0;
        const double pitch = 120.0 + 60.0 * std::sin(2 * M_PI * 1.3 * t);
        // The phase is summed step by step because the pitch moves between 60 and 180 Hz.
        // Computing it from t and the current pitch would not follow the glide.
        phase += 2 * M_PI * pitch / 8000.0;
        // Cutting off the negative half gives 0.2 s of sound and 0.2 s without voice in turn.
        const double envelope = std::max(0.0, std::sin(2 * M_PI * 2.5 * t));
        double v = 0;
        for (int h = 1; h <= 8; ++h)
            v += std::sin(h * phase) / h;
        noise = noise * 1103515245u + 12345u;
        const double n = (static_cast<double>((noise >> 16) & 0x7FFF) / 32768.0 - 0.5) * 600.0;
        const bool pause = i > 9000 && i < 10500;
        // The eight harmonics add up to less than 2.72, so the peak stays below 2.72 * 7000 + 300
        // = 19340 and fits 16 bits. In the pause only noise of at most 15 remains.
        s[i] = static_cast<std::int16_t>(pause ? n / 20 : v * 7000.0 * envelope + n);
    }
    return s;
}

// The rate and the code size must agree: 24000 bits over 8000 samples are 3 bits. The caller owns
// the context, and a codec that is missing or does not open throws.
std::unique_ptr<AVCodecContext, ctx_free> g726le_context(bool encoder) {
    const AVCodec* codec =
        encoder ? avcodec_find_encoder_by_name("g726le") : avcodec_find_decoder_by_name("g726le");
    if (codec == nullptr)
        throw std::runtime_error("g726le missing");
    std::unique_ptr<AVCodecContext, ctx_free> c(avcodec_alloc_context3(codec));
    c->sample_rate = 8000;
    c->sample_fmt = AV_SAMPLE_FMT_S16;
    av_channel_layout_default(&c->ch_layout, 1);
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
    // Only whole chunks are encoded. With chunks of 960, 16000 samples make 16 chunks and the last
    // 640 are dropped.
    for (std::size_t at = 0; at + static_cast<std::size_t>(chunk) <= pcm.size();
         at += static_cast<std::size_t>(chunk)) {
        frame->nb_samples = chunk;
        frame->format = AV_SAMPLE_FMT_S16;
        av_channel_layout_copy(&frame->ch_layout, &c->ch_layout);
        av_frame_get_buffer(frame, 0);
        std::memcpy(frame->data[0], pcm.data() + at, static_cast<std::size_t>(chunk) * 2);
        avcodec_send_frame(c.get(), frame);
        // This also resets the frame's fields, which is why count, format and channel layout are
        // set again for each chunk.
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
    // Eight bits hold 8/3 codes, so 360 bytes give 960 samples. The 8 more leave room for
    // rounding.
    std::vector<std::int16_t> buffer(codes.size() * 8 / 3 + 8);
    const int n = g726_decode(s, buffer.data(), codes.data(), static_cast<int>(codes.size()));
    g726_free(s);
    // Mu-law samples are one byte each, so n counts bytes here, not the buffer's 16-bit elements.
    const auto* b = reinterpret_cast<const std::uint8_t*>(buffer.data());
    return bytes(b, b + n);
}

} // namespace g726_fixture
