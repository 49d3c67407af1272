// What a hostile recorder costs the library, against the simulated recorder's hostile personality:
// the longest tirvan_getFrame call after its clock jumps ahead, the time a query takes while it
// trickles its replies a byte a second, and the bytes queued and the time spent delivering while it
// floods large damaged key frames. Each runs once with the library's designed settings; a call
// still running after its cap is ended (the recorder stopped, or the stream torn down) and counted
// as the cap.

#include "TIRVANLIB.h"
#include "device_table.h"
#include "dvrsession.h"
#include "tirvan_settings.h"

#include "sim/hostile.h"
#include "sim/recorder.h"
#include "sim/test_clip.h"
#include "win/winsock.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace {

using steady = std::chrono::steady_clock;
const auto product = static_cast<ZRV_PRODUCT_CODE>(173);

double seconds_since(steady::time_point start) {
    return std::chrono::duration<double>(steady::now() - start).count();
}

// A recorder looping the H.264 clip on two channels, connected and playing live.
struct live_rig {
    sim::recorder rec;
    int id = -1;
    std::vector<char> raw = std::vector<char>(TIRVAN_RAW_BUFFER_SIZE);
    std::vector<char> out = std::vector<char>(TIRVAN_PICTURE_BUFFER_SIZE);

    bool start() {
        NORVANE_TIRVAN::instance().reset();
        tirvan::set_settings(tirvan::settings{});
        sim::media_loop loop = sim::h264_channel_loop(2);
        if (loop.clip.empty() || !rec.start() || tirvan_initialize() != 0) {
            return false;
        }
        rec.set_media_loop(std::move(loop));
        id = tirvan_deviceConnect(nullptr, "127.0.0.1", rec.http_port(), 1, "admin", "1234", product, 0);
        return id >= 1000 && tirvan_playLiveStream(id, 0x3, 0) == 0;
    }
    // Started, with a second of pictures taken: the time of the last in `last`. Else the state
    // says why not.
    bool playing(benchmark::State& state, std::int64_t* last) {
        if (!start()) {
            state.SkipWithError("no live stream (or no H.264 encoder)");
            return false;
        }
        pictures(30, 30, last);
        return true;
    }
    ~live_rig() {
        tirvan_uninitialize();
        rec.stop();
    }
    void command(const std::string& line) {
        sim::hostile_modes m = rec.hostile();
        sim::hostile_command(line, m);
        rec.set_hostile(m);
    }
    // One tirvan_getFrame call; answers whether it gave a picture of channel 0, and its time.
    bool frame(std::int64_t* ms) {
        _sZRV_FRAME_INFO rawInfo{};
        _sZRV_FRAME_INFO info{};
        if (tirvan_getFrame(id, &rawInfo, raw.data(), &info, out.data(), 0) != 0) {
            return false;
        }
        *ms = static_cast<std::int64_t>(info.gmt_time) * 1000 + info.count_5ms * 5;
        return info.channel == 0 && info.frame_kind <= 1 && info.width == 704;
    }
    // Pictures of channel 0 until `count` of them, or `limit`; answers the longest call in seconds.
    double pictures(int count, double limit, std::int64_t* last_ms) {
        double longest = 0;
        const auto start = steady::now();
        while (count > 0 && seconds_since(start) < limit) {
            const auto call = steady::now();
            std::int64_t ms = 0;
            const bool picture = frame(&ms);
            longest = std::max(longest, seconds_since(call));
            if (picture) {
                --count;
                *last_ms = ms;
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        }
        return longest;
    }
};

// The longest tirvan_getFrame call over the two seconds of pictures after the recorder's clock
// jumps ahead by the argument in seconds (capped at 120 s).
void BM_GetFrameAfterClockJump(benchmark::State& state) {
    for (auto _ : state) {
        live_rig rig;
        std::int64_t last = 0;
        if (!rig.playing(state, &last)) {
            return;
        }
        rig.command("clock +" + std::to_string(state.range(0)));
        // A stop that tears the stream down ends a call that never would.
        std::atomic<bool> done{false};
        auto cap = std::async(std::launch::async, [&] {
            const auto start = steady::now();
            while (!done && seconds_since(start) < 120) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            if (!done) {
                tirvan_playStop(rig.id, 1);
            }
        });
        const double longest = rig.pictures(60, 130, &last);
        done = true;
        cap.wait();
        state.SetIterationTime(longest);
        state.counters["longest_call_s"] = longest;
    }
}
BENCHMARK(BM_GetFrameAfterClockJump)
    ->Arg(60)
    ->Arg(3600)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

// tirvan_getCameraInfo while the recorder sends its replies one byte a second (capped at 400 s).
void BM_CameraInfoTrickledAByteASecond(benchmark::State& state) {
    for (auto _ : state) {
        live_rig rig;
        if (!rig.start()) {
            state.SkipWithError("no recorder");
            return;
        }
        rig.command("trickle 1000");
        const auto start = steady::now();
        auto query = std::async(std::launch::async, [&] {
            _sZRV_CAMERA_INFO info{};
            return tirvan_getCameraInfo(rig.id, &info);
        });
        if (query.wait_for(std::chrono::seconds(400)) != std::future_status::ready) {
            rig.rec.stop();
        }
        const int result = query.get();
        const double took = seconds_since(start);
        state.SetIterationTime(took);
        state.counters["query_s"] = took;
        state.counters["result"] = result;
    }
}
BENCHMARK(BM_CameraInfoTrickledAByteASecond)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// A flood of 200 damaged key frames of 400,000 bytes with one time on channel 0: the most bytes
// queued at once, the time spent in tirvan_getFrame until channel 0's pictures go on (capped at
// 120 s), and the flood's frames that reached the decoder.
void BM_KeyFrameFlood(benchmark::State& state) {
    for (auto _ : state) {
        live_rig rig;
        std::int64_t last = 0;
        if (!rig.playing(state, &last)) {
            return;
        }
        auto session = NORVANE_TIRVAN::instance().FindDevice(rig.id)->session;
        const long long keys_before = session->delivery().keyDecodes();
        const long long sent_before = rig.rec.loop_frames_sent();
        const std::int64_t before = last;
        rig.command("flood 200 400000");
        double in_calls = 0;
        int after = 0;
        const auto start = steady::now();
        while (after < 30 && seconds_since(start) < 120) {
            const auto call = steady::now();
            std::int64_t ms = 0;
            const bool picture = rig.frame(&ms);
            in_calls += seconds_since(call);
            if (picture && ms > before + 4500) {
                ++after;
            } else if (!picture) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        state.SetIterationTime(in_calls);
        state.counters["peak_queued_MB"] = static_cast<double>(session->delivery().peakBytes()) / (1 << 20);
        state.counters["getframe_s"] = in_calls;
        // Key frames decoded less the clip's own (one a second on each of its two channels).
        const long long clip_keys = (rig.rec.loop_frames_sent() - sent_before) / 30;
        state.counters["flood_decoded"] =
            static_cast<double>(session->delivery().keyDecodes() - keys_before - clip_keys);
    }
}
BENCHMARK(BM_KeyFrameFlood)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
