// Speed of the in-house codec at the largest common recorder size: the playback thread decodes
// every frame of up to 16 channels. The floor beside the delta frame: libavcodec's H.263 decoder
// on a P picture of like content (the same size, a third of the macroblocks skipped, the rest
// coded as residuals at a like number of bytes), measured in the same run.

#include "frame_decoder.h"
#include "inhouse_codec.h"
#include "test_support/inhouse_encoder.h"

#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <chrono>
#include <cstdio>

#include <random>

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

// How far the texture changes in the coded macroblocks of the P picture: chosen so that the P
// picture takes about as many bytes as the in-house delta frame.
constexpr unsigned change_amplitude = 30;

// A textured picture; `seed` moves the texture in the macroblocks that are not skipped.
void fill_picture(AVFrame* f, int seed) {
    std::mt19937 rng(7);
    std::mt19937 change(static_cast<unsigned>(seed) + 11);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int mb = (y / 16) * (width / 16) + x / 16;
            const int noise = static_cast<int>(rng() % 24);
            const int moved = mb % 3 == 0 || seed == 0 ? 0 : static_cast<int>(change() % change_amplitude);
            f->data[0][y * f->linesize[0] + x] = static_cast<std::uint8_t>(60 + (x + y) % 80 + noise + moved);
        }
    for (int p = 1; p < 3; ++p)
        for (int y = 0; y < height / 2; ++y)
            for (int x = 0; x < width / 2; ++x)
                f->data[p][y * f->linesize[p] + x] =
                    static_cast<std::uint8_t>(110 + (x + 2 * y + p * 9) % 30);
}

// The floor's stream: an I picture, then the P picture that the loop decodes over and over.
struct h263_stream {
    std::vector<std::uint8_t> key;
    std::vector<std::uint8_t> delta;
};

const h263_stream& floor_stream() {
    static const h263_stream stream = [] {
        h263_stream s;
        const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_H263P);
        AVCodecContext* ctx = codec ? avcodec_alloc_context3(codec) : nullptr;
        if (!ctx)
            return s;
        ctx->width = width;
        ctx->height = height;
        ctx->pix_fmt = AV_PIX_FMT_YUV420P;
        ctx->time_base = AVRational{1, 30};
        ctx->gop_size = 30;
        ctx->max_b_frames = 0;
        ctx->qmin = ctx->qmax = 4;
        ctx->thread_count = 1;
        AVFrame* f = av_frame_alloc();
        AVPacket* pkt = av_packet_alloc();
        f->format = ctx->pix_fmt;
        f->width = width;
        f->height = height;
        if (avcodec_open2(ctx, codec, nullptr) == 0 && av_frame_get_buffer(f, 0) == 0) {
            for (int n = 0; n < 2; ++n) {
                av_frame_make_writable(f);
                fill_picture(f, n);
                f->pts = n;
                if (avcodec_send_frame(ctx, f) == 0 && avcodec_receive_packet(ctx, pkt) == 0) {
                    (n == 0 ? s.key : s.delta).assign(pkt->data, pkt->data + pkt->size);
                    av_packet_unref(pkt);
                }
            }
        }
        av_packet_free(&pkt);
        av_frame_free(&f);
        avcodec_free_context(&ctx);
        return s;
    }();
    return stream;
}

// Decodes the floor's P picture `count` times after its I picture; wall time per picture
// in ms (the loop is single-threaded), 0 when the stream cannot be made or decoded.
double floor_ms_per_frame(int count) {
    const h263_stream& s = floor_stream();
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H263);
    AVCodecContext* ctx = codec && !s.delta.empty() ? avcodec_alloc_context3(codec) : nullptr;
    if (!ctx)
        return 0;
    ctx->thread_count = 1;
    AVFrame* f = av_frame_alloc();
    AVPacket* pkt = av_packet_alloc();
    double ms = 0;
    const auto decode = [&](const std::vector<std::uint8_t>& data) {
        av_new_packet(pkt, static_cast<int>(data.size()));
        std::copy(data.begin(), data.end(), pkt->data);
        const bool ok = avcodec_send_packet(ctx, pkt) == 0 && avcodec_receive_frame(ctx, f) == 0;
        av_packet_unref(pkt);
        return ok;
    };
    if (avcodec_open2(ctx, codec, nullptr) == 0 && decode(s.key) && decode(s.delta)) {
        const auto start = std::chrono::steady_clock::now();
        bool ok = true;
        for (int i = 0; i < count && ok; ++i)
            ok = decode(s.delta);
        if (ok)
            ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() /
                 count;
    }
    av_packet_free(&pkt);
    av_frame_free(&f);
    avcodec_free_context(&ctx);
    return ms;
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
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        benchmark::DoNotOptimize(decode_inhouse_frame(call));
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() /
        static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.SetItemsProcessed(state.iterations());
    state.counters["ms_per_frame"] = ms;
    state.counters["payload_bytes"] = static_cast<double>(payload.size());
    if (!key) {
        // The floor right after the figure, on the same machine load.
        const double floor = floor_ms_per_frame(
            static_cast<int>(std::clamp<benchmark::IterationCount>(state.iterations(), 50, 2000)));
        state.counters["floor_ms_per_frame"] = floor;
        state.counters["floor_payload_bytes"] = static_cast<double>(floor_stream().delta.size());
        if (floor > 0)
            state.counters["ratio"] = ms / floor;
    }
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

// The floor alone: libavcodec's H.263 decoder on the P picture of like content.
void h263_delta_frame(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(floor_ms_per_frame(20));
    state.counters["floor_payload_bytes"] = static_cast<double>(floor_stream().delta.size());
}

BENCHMARK(inhouse_key_frame);
BENCHMARK(inhouse_delta_frame);
BENCHMARK(inhouse_transform);
BENCHMARK(h263_delta_frame)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
