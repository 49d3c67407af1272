// The wall under live load: 64 tiles of 704 x 480 pictures from 8 stream threads at 30 pictures per
// second per tile, into a 1920 x 1080 wall presented every 28 ms, on both back ends; beside it the
// floor, a plain libswscale scale of the same pictures to the same tile sizes on the same threads.
// Each run reports the process's CPU seconds per second of wall time; each wall also reports the
// floor of its picture kind from the same run and the ratio to it. BM_Present times a GDI present
// alone.
#include "bench_window.h"
#include "wall/zuDDraw.h"
#include "wall/zuGdi.h"

#include "ui/window.h"

#include <QApplication>

#include <benchmark/benchmark.h>

extern "C" {
#include <libswscale/swscale.h>
}

#include <atomic>
#include <chrono>
#include <ctime>
#include <memory>
#include <thread>
#include <vector>

using namespace nZuLib::nZuDraw;
using steady = std::chrono::steady_clock;

namespace {

constexpr int wall_w = 1920;
constexpr int wall_h = 1080;
constexpr int pic_w = 704;
constexpr int pic_h = 480;
constexpr int producers = 8;
constexpr int tiles_per_producer = 8;
constexpr auto picture_period = std::chrono::microseconds(33333);
constexpr auto present_period = std::chrono::milliseconds(28);
constexpr auto run_time = std::chrono::seconds(4);

// A moving gradient picture: I420 for DirectDraw, RGB24 rows for GDI.
std::vector<BYTE> make_picture(bool yuv, int seed) {
    if (yuv) {
        std::vector<BYTE> p(static_cast<size_t>(pic_w) * pic_h * 3 / 2);
        for (int y = 0; y < pic_h; ++y)
            for (int x = 0; x < pic_w; ++x)
                p[static_cast<size_t>(y) * pic_w + x] = static_cast<BYTE>(16 + (x + y + seed * 7) % 220);
        std::fill(p.begin() + pic_w * pic_h, p.end(), static_cast<BYTE>(100 + seed));
        return p;
    }
    const size_t stride = static_cast<size_t>(((pic_w * 24 + 31) / 32) * 4);
    std::vector<BYTE> p(stride * pic_h);
    for (size_t i = 0; i < p.size(); ++i)
        p[i] = static_cast<BYTE>((i / 3 + static_cast<size_t>(seed) * 13) % 251);
    return p;
}

// Runs producers (and the presenter on this thread when a wall is given) for the run time; returns
// CPU seconds per second.
template <class Produce> double run(Produce produce, zuIDraw* wall, int64_t& pictures) {
    std::atomic<bool> stop{false};
    std::atomic<int64_t> drawn{0};
    const double cpu0 = wall_bench::cpu_seconds();
    const auto start = steady::now();
    std::vector<std::thread> threads;
    for (int t = 0; t < producers; ++t) {
        threads.emplace_back([&, t] {
            auto next = start;
            while (!stop.load()) {
                for (int i = 0; i < tiles_per_producer; ++i)
                    produce(t, t * tiles_per_producer + i);
                drawn.fetch_add(tiles_per_producer);
                next += picture_period;
                std::this_thread::sleep_until(next);
            }
        });
    }
    auto next_present = start;
    while (steady::now() - start < run_time) {
        if (wall) {
            wall->present();
            QApplication::processEvents();
        }
        next_present += present_period;
        std::this_thread::sleep_until(next_present);
    }
    stop.store(true);
    for (auto& th : threads)
        th.join();
    const double wall_seconds = std::chrono::duration<double>(steady::now() - start).count();
    pictures = drawn.load();
    return (wall_bench::cpu_seconds() - cpu0) / wall_seconds;
}

// The floor's figures of this run, by picture kind (0 YV12, 1 RGB24), for the walls' ratios; 0 until
// the floor of that kind ran.
double floor_cpu[2] = {0, 0};

void report(benchmark::State& state, double cpu_per_s, int64_t pictures) {
    const double seconds = std::chrono::duration<double>(run_time).count();
    state.counters["cpu_s_per_s"] = cpu_per_s;
    state.counters["pictures_per_s"] = static_cast<double>(pictures) / seconds;
    state.SetIterationTime(seconds);
}

void BM_Wall(benchmark::State& state, bool ddraw) {
    HWND hwnd = wall_bench::make_window(wall_w, wall_h);
    std::unique_ptr<zuDrawCore> wall;
    if (ddraw)
        wall = std::make_unique<zuDDraw>(hwnd, 4, div_64, 1);
    else
        wall = std::make_unique<zuGdi>(hwnd, 2, div_64, 1);
    std::vector<std::vector<BYTE>> pics;
    for (int t = 0; t < producers; ++t)
        pics.push_back(make_picture(ddraw, t));
    for (auto _ : state) {
        int64_t pictures = 0;
        const double cpu = run(
            [&](int t, int tile) {
                wall->drawPicture(tile, pic_w, pic_h, pics[static_cast<size_t>(t)].data(), 24);
            },
            wall.get(), pictures);
        report(state, cpu, pictures);
        state.counters["last_error"] = wall->getLastError();
        if (const double floor = floor_cpu[ddraw ? 0 : 1]; floor > 0) {
            state.counters["floor_cpu_s_per_s"] = floor;
            state.counters["ratio"] = cpu / floor;
        }
    }
    wall.reset();
    DestroyWindow(hwnd);
}

// The floor: each picture scaled once by libswscale to its tile's size, nothing else.
void BM_Floor(benchmark::State& state, bool yuv) {
    const int tw = wall_w / 8;
    const int th = wall_h / 8;
    std::vector<std::vector<BYTE>> pics;
    for (int t = 0; t < producers; ++t)
        pics.push_back(make_picture(yuv, t));
    std::vector<std::vector<BYTE>> tiles(64, std::vector<BYTE>(static_cast<size_t>(tw) * th * 4));
    std::vector<SwsContext*> ctx(producers, nullptr);
    for (auto& c : ctx)
        c = sws_getContext(pic_w, pic_h, yuv ? AV_PIX_FMT_YUV420P : AV_PIX_FMT_BGR24, tw, th, AV_PIX_FMT_BGR0,
                           SWS_FAST_BILINEAR, nullptr, nullptr, nullptr);
    const int rgb_stride = ((pic_w * 24 + 31) / 32) * 4;
    for (auto _ : state) {
        int64_t pictures = 0;
        const double cpu = run(
            [&](int t, int tile) {
                BYTE* p = pics[static_cast<size_t>(t)].data();
                const uint8_t* src[4] = {p, p + pic_w * pic_h, p + pic_w * pic_h * 5 / 4, nullptr};
                int src_stride[4] = {pic_w, pic_w / 2, pic_w / 2, 0};
                if (!yuv) {
                    src[1] = src[2] = nullptr;
                    src_stride[0] = rgb_stride;
                    src_stride[1] = src_stride[2] = 0;
                }
                uint8_t* dst[4] = {tiles[static_cast<size_t>(tile)].data(), nullptr, nullptr, nullptr};
                int dst_stride[4] = {tw * 4, 0, 0, 0};
                sws_scale(ctx[static_cast<size_t>(t)], src, src_stride, 0, pic_h, dst, dst_stride);
            },
            nullptr, pictures);
        report(state, cpu, pictures);
        floor_cpu[yuv ? 0 : 1] = cpu;
    }
    for (auto* c : ctx)
        sws_freeContext(c);
}

// One GDI present with no pictures arriving, of a wall whose size is no multiple of four: composed a
// little smaller and stretched onto the window, as a dialog's wall usually is.
void BM_Present(benchmark::State& state) {
    HWND hwnd = wall_bench::make_window(wall_w - 2, wall_h - 2);
    {
        zuGdi wall(hwnd, 2, div_64, 1);
        for (auto _ : state)
            wall.present();
    }
    DestroyWindow(hwnd);
}

} // namespace

BENCHMARK(BM_Present)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Floor, yv12, true)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_Wall, ddraw, true)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_Floor, rgb24, false)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_Wall, gdi, false)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    ui::attach_ui_thread();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
