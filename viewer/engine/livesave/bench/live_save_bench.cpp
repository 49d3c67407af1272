// What live saving costs the threads that feed and stop it, on real files in a temporary folder:
//  - clock_jump: the write of the first picture after the recorder's clock was set forward, on the
//    live thread with the recorder locked; its counter `bytes` is what that one write added to the file.
//  - stop_blocking: request_stop of a saving of 8 channels, the whole close and hashing on the caller.
//  - stop_begun: begin_stop of the same, what the caller (the UI thread) waits for; the closing
//    thread's own time is in the counter `closing_ms`.
#include "livesave/live_avi_recorder.h"

#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t base_gmt = 1235902830;

struct folder {
    folder() {
        char name[] = "/tmp/live_save_bench-XXXXXX";
        path = ::mkdtemp(name) ? name : "/tmp";
    }
    ~folder() {
        std::error_code e;
        std::filesystem::remove_all(path, e);
    }
    std::string path;
};

void request(live_backup_item (&items)[16], const std::string& path, int channels) {
    std::memset(items, 0, sizeof items);
    for (int c = 0; c < channels; ++c) {
        std::snprintf(items[c].folder, sizeof items[c].folder, "%s/", path.c_str());
        std::snprintf(items[c].file_name, sizeof items[c].file_name, "LIVEBACKUP_D00_C%02d.avi", c);
        items[c].video_on = 1;
    }
}

int write(live_avi_recorder& r, int channel, BYTE kind, std::uint32_t gmt, BYTE units,
          const std::vector<BYTE>& payload) {
    dvr_frame_info info{};
    info.channel = static_cast<std::uint8_t>(channel);
    info.kind = kind;
    info.rate = 30;
    info.width = 704;
    info.height = 480;
    info.size = static_cast<std::uint32_t>(payload.size());
    info.gmt = gmt;
    info.subsecond = units;
    return r.write_frame(info, payload.data(), live_avi_recorder::format_h264, 143);
}

std::uint64_t size_of(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}

void clock_jump(benchmark::State& state) {
    const auto jump = static_cast<std::uint32_t>(state.range(0));
    const std::vector<BYTE> payload(2000, 0x5A);
    double added = 0;
    for (auto _ : state) {
        state.PauseTiming();
        folder dir;
        live_backup_item items[16];
        live_avi_recorder r;
        request(items, dir.path, 1);
        r.start(1, items);
        write(r, 0, 1, base_gmt, 0, payload);
        const std::string path = dir.path + "/" + items[0].file_name;
        const std::uint64_t before = size_of(path);
        state.ResumeTiming();
        write(r, 0, 0, base_gmt + jump, 0, payload);
        state.PauseTiming();
        added = static_cast<double>(size_of(path) - before);
        r.request_stop();
        state.ResumeTiming();
    }
    state.counters["bytes"] = added;
}
BENCHMARK(clock_jump)->Arg(3600)->Arg(86400)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// 8 channels of `megabytes` in all, in pictures of 400 KB.
void save(live_avi_recorder& r, const std::string& path, int megabytes) {
    live_backup_item items[16];
    request(items, path, 8);
    r.start(1, items);
    const std::vector<BYTE> payload(400 * 1024, 0x5A);
    const int pictures = megabytes * 1024 / 400;
    for (int i = 0; i < pictures; ++i) {
        const int c = i % 8;
        const int n = i / 8;
        write(r, c, n % 10 == 0 ? 1 : 0, base_gmt + static_cast<std::uint32_t>(n / 10),
              static_cast<BYTE>(n % 10 * 20), payload);
    }
}

void stop_blocking(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        folder dir;
        live_avi_recorder r;
        save(r, dir.path, static_cast<int>(state.range(0)));
        state.ResumeTiming();
        r.request_stop();
    }
}
BENCHMARK(stop_blocking)->Arg(244)->Arg(977)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void stop_begun(benchmark::State& state) {
    double closing_ms = 0;
    for (auto _ : state) {
        state.PauseTiming();
        folder dir;
        live_avi_recorder r;
        save(r, dir.path, static_cast<int>(state.range(0)));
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
