#include "tirvan/decode_slots.h"
#include "x264_fixture.h"

#include <benchmark/benchmark.h>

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

} // namespace

BENCHMARK_MAIN();
