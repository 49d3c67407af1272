#include "tirvan/decode_slots.h"
#include "test_support/x264_fixture.h"

#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace {

// Decoding one D1 frame of a recorder stream: the key frame once, then inter frames in turn, on
// host type 3 (plain) and host type 1 (inter frames made non-reference pictures).
void decode_d1(benchmark::State& state) {
    const int host = static_cast<int>(state.range(0));
    std::vector<int> pictures(25);
    for (int i = 0; i < 25; ++i)
        pictures[i] = i;
    const auto frames = fixture::encode(704, 480, pictures);
    tirvan::session_decoders d;
    d.allocDecoderSlots();
    std::vector<std::uint8_t> out(tirvan::max_picture_bytes);
    auto run = [&](std::size_t i) {
        tirvan::decode_option o;
        o.width = 704;
        o.height = 480;
        o.size = static_cast<std::uint32_t>(frames[i].annexb.size());
        o.frame_type = frames[i].key ? 1 : 0;
        o.host_type = static_cast<std::uint8_t>(host);
        return d.decode(0, o, frames[i].annexb.data(), out.data(), out.size());
    };
    run(0);
    std::size_t next = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(run(next));
        next = next + 1 < frames.size() ? next + 1 : 1;
        if (next == 1 && host == 3)
            run(0);
    }
}
BENCHMARK(decode_d1)->Arg(3)->Arg(1)->Unit(benchmark::kMicrosecond);

// What one live thread does: 16 channels of the same D1 stream on host type 1, decoded in turn
// (frame n of every channel, then frame n + 1), so each decoder's pictures leave the cache
// before it decodes again. An iteration is one pass, a frame on each channel: its time is that of
// 16 frames (scripts/bench divides it), and items_per_second counts frames.
void decode_d1_16_channels(benchmark::State& state) {
    constexpr int channels = 16;
    std::vector<int> pictures(30);
    for (int i = 0; i < 30; ++i)
        pictures[i] = i;
    const auto frames = fixture::encode(704, 480, pictures);
    tirvan::session_decoders d;
    d.allocDecoderSlots();
    std::vector<std::uint8_t> out(tirvan::max_picture_bytes);
    auto run = [&](int channel, std::size_t i) {
        tirvan::decode_option o;
        o.width = 704;
        o.height = 480;
        o.size = static_cast<std::uint32_t>(frames[i].annexb.size());
        o.frame_type = frames[i].key ? 1 : 0;
        o.host_type = 1;
        return d.decode(channel, o, frames[i].annexb.data(), out.data(), out.size());
    };
    std::size_t next = 0;
    for (auto _ : state) {
        for (int ch = 0; ch < channels; ++ch)
            benchmark::DoNotOptimize(run(ch, next));
        next = (next + 1) % frames.size();
    }
    state.SetItemsProcessed(state.iterations() * channels);
}
BENCHMARK(decode_d1_16_channels)->Unit(benchmark::kMicrosecond);

// The same frames through a bare libavcodec context, for comparison.
void plain_libavcodec_d1(benchmark::State& state) {
    std::vector<int> pictures(25);
    for (int i = 0; i < 25; ++i)
        pictures[i] = i;
    auto frames = fixture::encode(704, 480, pictures);
    for (auto& f : frames)
        f.annexb.resize(f.annexb.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    AVCodecContext* c = avcodec_alloc_context3(codec);
    c->flags |= AV_CODEC_FLAG_LOW_DELAY;
    c->thread_count = 1;
    avcodec_open2(c, codec, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    auto run = [&](std::size_t i) {
        packet->data = frames[i].annexb.data();
        packet->size = static_cast<int>(frames[i].annexb.size() - AV_INPUT_BUFFER_PADDING_SIZE);
        avcodec_send_packet(c, packet);
        while (avcodec_receive_frame(c, frame) == 0)
            av_frame_unref(frame);
    };
    run(0);
    std::size_t next = 1;
    for (auto _ : state) {
        run(next);
        next = next + 1 < frames.size() ? next + 1 : 1;
        if (next == 1)
            run(0);
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&c);
}
BENCHMARK(plain_libavcodec_d1)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
