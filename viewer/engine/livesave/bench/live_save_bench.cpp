// What live saving costs the threads that feed and stop it, on real files in a temporary folder:
//  - clock_jump: the write of the first picture after the recorder's clock was set forward, on the
//    live thread with the recorder locked; its counter `bytes` is what that one write added to the file.
//  - stop_blocking: request_stop of a saving of 8 channels, the whole close and hashing on the caller.
//  - stop_begun: begin_stop of the same, what the caller (the UI thread) waits for; the closing
//    thread's own time is in the counter `closing_ms`.
#include "livesave/live_avi_recorder.h"
#include "test_support/live_frames.h"
#include "test_support/temp_folder.h"

#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

using namespace live_frames;

std::uint64_t size_of(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}

void clock_jump(benchmark::State& state) {
    const auto jump = static_cast<std::uint32_t>(state.range(0));
    const frame first = video(0, 1, 704, 480, base_gmt, 0, 2000);
    const frame after_jump = video(0, 0, 704, 480, base_gmt + jump, 0, 2000);
    double added = 0;
    for (auto _ : state) {
        state.PauseTiming();
        test_support::temp_folder dir("live_save_bench");
        live_avi_recorder r;
        const items_t items = request(dir.path(), {0});
        r.start(1, items.item);
        write(r, first, live_avi_recorder::format_h264, 143);
        const std::string path = dir.path() + "/" + items.item[0].file_name;
        const std::uint64_t before = size_of(path);
        state.ResumeTiming();
        write(r, after_jump, live_avi_recorder::format_h264, 143);
        state.PauseTiming();
        added = static_cast<double>(size_of(path) - before);
        r.request_stop();
        state.ResumeTiming();
    }
    state.counters["bytes"] = added;
}
BENCHMARK(clock_jump)->Arg(3600)->Arg(86400)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// 8 channels of `megabytes` in all.
void save(live_avi_recorder& r, const std::string& path, int megabytes) {
    r.start(1, request(path, {0, 1, 2, 3, 4, 5, 6, 7}).item);
    write_large_saving(r, 8, megabytes);
}

void stop_blocking(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        test_support::temp_folder dir("live_save_bench");
        live_avi_recorder r;
        save(r, dir.path(), static_cast<int>(state.range(0)));
        state.ResumeTiming();
        r.request_stop();
    }
}
BENCHMARK(stop_blocking)->Arg(244)->Arg(977)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void stop_begun(benchmark::State& state) {
    double closing_ms = 0;
    for (auto _ : state) {
        state.PauseTiming();
        test_support::temp_folder dir("live_save_bench");
        live_avi_recorder r;
        save(r, dir.path(), static_cast<int>(state.range(0)));
        std::mutex m;
        std::condition_variable cv;
        bool closed = false;
        const auto begun = std::chrono::steady_clock::now();
        state.ResumeTiming();
        r.begin_stop([&] {
            std::lock_guard<std::mutex> guard(m);
            closed = true;
            cv.notify_all();
        });
        state.PauseTiming();
        std::unique_lock<std::mutex> guard(m);
        cv.wait(guard, [&] { return closed; });
        closing_ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begun).count();
        guard.unlock();
        r.request_stop();
        state.ResumeTiming();
    }
    state.counters["closing_ms"] = closing_ms;
}
BENCHMARK(stop_begun)->Arg(244)->Arg(977)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
