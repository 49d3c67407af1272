// Speed of the in-house codec at the largest common recorder size: the playback thread decodes
// every frame of up to 16 channels.

#include "frame_decoder.h"
#include "inhouse_codec.h"
#include "test_support/av_fixtures.h"
#include "test_support/inhouse_encoder.h"

#include <benchmark/benchmark.h>

#include <random>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace {

constexpr int width = 704;
constexpr int height = 480;

inhouse_test::block_events some_events(std::mt19937& rng, int first) {
    std::vector<std::pair<int, int>> coefficients;
    for (int pos = first + static_cast<int>(rng() % 3); pos < 40; pos += 1 + static_cast<int>(rng() % 6))
        coefficients.emplace_back(pos,
                                  static_cast<int>(rng() % 9) - 4 == 0 ? 2 : static_cast<int>(rng() % 9) - 4);
    for (auto& c : coefficients)
        if (c.second == 0)
            c.second = 1;
    return inhouse_test::events_for(coefficients, first);
}

std::vector<std::uint8_t> frame(bool key) {
    std::mt19937 rng(key ? 1 : 2);
    inhouse_test::frame f;
    f.key = key;
    f.quant_value = 4;
    f.quant_mode = 1;
    for (int n = 0; n < (width / 16) * (height / 16); ++n) {
        inhouse_test::macroblock mb;
        if (!key)
            mb.kind = n % 3 == 0 ? inhouse_test::mb_kind::skip : inhouse_test::mb_kind::inter;
        for (int i = 0; i < 6; ++i) {
            mb.dc[static_cast<std::size_t>(i)] = static_cast<int>(rng() % 250);
            if (mb.kind != inhouse_test::mb_kind::skip)
                mb.blocks[static_cast<std::size_t>(i)] = some_events(rng, key ? 1 : 0);
        }
        f.macroblocks.push_back(mb);
    }
    return inhouse_test::encode(f);
}

void run(benchmark::State& state, bool key) {
    const auto payload = frame(key);
    std::vector<std::uint8_t> out(decoder_buffer_bytes), ref(decoder_buffer_bytes);
    inhouse_frame_call call;
    call.payload = payload.data();
    call.length = payload.size();
    call.out = out.data();
    call.ref = ref.data();
    call.width = width;
    call.height = height;
    call.buffer_bytes = decoder_buffer_bytes;
    for (auto _ : state)
        benchmark::DoNotOptimize(decode_inhouse_frame(call));
    state.SetItemsProcessed(state.iterations());
    state.counters["bytes"] = static_cast<double>(payload.size());
}

void inhouse_key_frame(benchmark::State& state) {
    run(state, true);
}

void inhouse_delta_frame(benchmark::State& state) {
    run(state, false);
}

void inhouse_transform(benchmark::State& state) {
    std::int16_t block[64] = {800, -120, 33, 0, 12, 0, 0, 0, 96, 40};
    for (auto _ : state) {
        std::int16_t work[64];
        std::copy(block, block + 64, work);
        inhouse_idct(work);
        benchmark::DoNotOptimize(work);
    }
}

BENCHMARK(inhouse_key_frame);
BENCHMARK(inhouse_delta_frame);
BENCHMARK(inhouse_transform);

// The floor: libavcodec's H.263 decoder (the in-house codec's near relative: 8 x 8 DCT, VLC
// coefficients, half-pel motion) on pictures of the same size from libavcodec's own encoder, one
// thread, the same frame decoded again each time.
void h263_run(benchmark::State& state, bool key) {
    auto packets = av_test::encode("h263p", width, height, 2, 3, "yuv420p", 25);
    for (auto& p : packets)
        p.resize(p.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H263);
    AVCodecContext* c = avcodec_alloc_context3(codec);
    c->thread_count = 1;
    avcodec_open2(c, codec, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* picture = av_frame_alloc();
    auto decode = [&](const av_test::bytes& p) {
        packet->data = const_cast<std::uint8_t*>(p.data());
        packet->size = static_cast<int>(p.size() - AV_INPUT_BUFFER_PADDING_SIZE);
        int got = 0;
        if (avcodec_send_packet(c, packet) == 0)
            while (avcodec_receive_frame(c, picture) == 0) {
                ++got;
                av_frame_unref(picture);
            }
        return got;
    };
    decode(packets[0]);
    const auto& timed = packets[key ? 0 : 1];
    for (auto _ : state)
        benchmark::DoNotOptimize(decode(timed));
    state.counters["bytes"] = static_cast<double>(timed.size() - AV_INPUT_BUFFER_PADDING_SIZE);
    av_frame_free(&picture);
    av_packet_free(&packet);
    avcodec_free_context(&c);
}

void h263_key_frame(benchmark::State& state) {
    h263_run(state, true);
}

void h263_delta_frame(benchmark::State& state) {
    h263_run(state, false);
}

BENCHMARK(h263_key_frame);
BENCHMARK(h263_delta_frame);

} // namespace

BENCHMARK_MAIN();
