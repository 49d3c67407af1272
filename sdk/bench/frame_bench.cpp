// Frames per second through the stream splitter, the frame assembler and the frame queue, for 16
// channels of D1 H.264 made by x264 and sent in 1,400-byte packets.

#include "frame_assembly.h"
#include "frame_delivery.h"
#include "test_support/x264_fixture.h"

#include "sim/media.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>

namespace {

// Encodes 15 pictures once and sends each on all 16 channels before the next, so the frames of
// different channels alternate as in a live stream. frame_count receives the number of frames, not
// packets.
std::string d1_stream(int& frame_count) {
    std::vector<int> pictures;
    for (int i = 0; i < 15; ++i) {
        pictures.push_back(i);
    }
    const auto coded = fixture::encode(704, 480, pictures);
    std::string stream;
    // One sequence variable serves the whole stream, not one per channel.
    std::uint16_t seq = 0;
    frame_count = 0;
    for (std::size_t i = 0; i < coded.size(); ++i) {
        for (int ch = 0; ch < 16; ++ch) {
            sim::media_frame f;
            f.channel = static_cast<std::uint8_t>(ch);
            f.stream_type = 4;
            f.kind = coded[i].key ? 1 : 0;
            f.resolution = 4;
            f.gmt_time = 1700000000;
            // Steps of 30 ms within one fixed second. The last of 15 pictures gets 84; from the
            // 44th on the value would no longer fit in eight bits.
            f.count_5ms = static_cast<std::uint8_t>(i * 6);
            f.payload.assign(coded[i].annexb.begin(), coded[i].annexb.end());
            stream += sim::packetize(f, 1400, seq);
            ++frame_count;
        }
    }
    return stream;
}

void BM_AssembleAndQueue16ChannelsD1(benchmark::State& state) {
    int frames = 0;
    // Built before the timed loop, so encoding and packetizing are not measured.
    const std::string stream = d1_stream(frames);
    std::vector<BYTE> packet(tirvan::max_interleaved_length);
    tirvan::frame_assembler assembler;
    tirvan::frame_delivery delivery;
    std::string head;
    for (auto _ : state) {
        std::size_t pos = 0;
        tirvan::stream_reader read = [&](int count, char* buffer) {
            // All or nothing: too few bytes left gives -1 and consumes none, which is how the loop
            // below comes to its end unit.
            if (stream.size() - pos < static_cast<std::size_t>(count)) {
                return -1;
            }
            std::memcpy(buffer, stream.data() + pos, static_cast<std::size_t>(count));
            pos += static_cast<std::size_t>(count);
            return count;
        };
        std::size_t length = 0;
        for (;;) {
            const auto unit = tirvan::read_stream_unit(read, packet.data(), length, head);
            if (unit == tirvan::stream_unit::end) {
                break;
            }
            // Most packets only add to a frame; the header and payload are queued when feed
            // reports one complete.
            if (unit == tirvan::stream_unit::media &&
                assembler.feed(packet.data(), length) == tirvan::frame_assembler::result::frame) {
                delivery.queueFrame(assembler.header(), assembler.payload(), 13, 0);
            }
        }
        benchmark::DoNotOptimize(delivery.queued());
        // Empties the queue so that each pass starts alike and memory does not grow; its cost is
        // part of the measured time.
        delivery.reset();
    }
    // Counts frames, so items per second reads as frames per second.
    state.SetItemsProcessed(state.iterations() * frames);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(stream.size()));
}
BENCHMARK(BM_AssembleAndQueue16ChannelsD1)->Unit(benchmark::kMillisecond);

// The floor: every byte of the same stream copied once, in packets of the size it was sent in, into
// one frame buffer, which is the least any assembly does.
void BM_CopyStream16ChannelsD1(benchmark::State& state) {
    int frames = 0;
    const std::string stream = d1_stream(frames);
    std::vector<char> frame(tirvan::max_interleaved_length * 16);
    for (auto _ : state) {
        std::size_t at = 0;
        for (std::size_t pos = 0; pos < stream.size(); pos += 1400) {
            const std::size_t n = std::min<std::size_t>(1400, stream.size() - pos);
            // Starts again at the front when the next piece would not fit, so the copy never runs
            // past the buffer.
            if (at + n > frame.size())
                at = 0;
            std::memcpy(frame.data() + at, stream.data() + pos, n);
            at += n;
        }
        benchmark::DoNotOptimize(frame.data());
        // Together with DoNotOptimize this makes the compiler keep copies whose result is never
        // read.
        benchmark::ClobberMemory();
    }
    // The same units as the assembly benchmark, so the two rates compare directly.
    state.SetItemsProcessed(state.iterations() * frames);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(stream.size()));
}
BENCHMARK(BM_CopyStream16ChannelsD1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
