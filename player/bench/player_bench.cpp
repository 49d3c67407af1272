// Playback of a 60-second D1 MPEG-4 backup file (a key frame a second) forward at step 16 through
// the player's controller as the program runs it (the engine, the output ring, the display thread
// and the video window) on an offscreen window: pictures shown a second and CPU seconds per second
// of playback, first on the real clock, then on a clock that is always due (the most pictures a
// second). The floor decodes the same samples with plain libavcodec and scales them with libswscale
// to the window's size; each playback reports it from the same run, for the same samples, with the
// ratio of the two CPU times.
#include "backup_gen/backup_gen.h"
#include "ostrel_impl.h"
#include "playback_engine.h"

#include "ui/window.h"

#include <QApplication>
#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libswscale/swscale.h>
}

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>

namespace {

constexpr int window_w = 640;
constexpr int window_h = 480;
constexpr int step = 16;

const std::string& backup_file() {
    static const std::string path = [] {
        const std::string p = (std::filesystem::temp_directory_path() / "player_bench_d1.avi").string();
        backup_gen::options o;
        o.video_type = 20;
        o.payload = backup_gen::payload_kind::mpeg4;
        o.seconds = 60;
        std::string error;
        if (!backup_gen::write(p, o, backup_gen::plan(o), error))
            std::fprintf(stderr, "player_bench: %s\n", error.c_str());
        return p;
    }();
    return path;
}

// CPU seconds of the whole process (every thread) so far.
double cpu_seconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Ticks run 100 ms on at every reading, more than a frame interval, so every picture is due at
// once. Sleeps are real: the playback thread's 2 ms wait per sample stays as the player has it
// (a clock that skipped it too would have the thread spin on the full one-item ring instead).
class always_due_clock final : public player_clock {
public:
    DWORD tick() override { return now += 100; }
    void sleep(DWORD milliseconds) override { gthread_sleep(milliseconds); }

private:
    std::atomic<DWORD> now{0};
};

std::atomic<bool> g_paused{false};

LRESULT host_proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_PLAYER_PAUSED)
        g_paused = true; // the end of the file
    return m == WM_ERASEBKGND ? 1 : DefWindowProc(h, m, w, l);
}

// The main window's video area: a static the controller puts its video window into.
struct video_area {
    video_area() {
        WNDCLASS wc{};
        wc.lpfnWndProc = host_proc;
        wc.lpszClassName = reinterpret_cast<LPCWSTR>(u"player_bench_host");
        RegisterClass(&wc);
        host =
            CreateWindowEx(0, wc.lpszClassName, reinterpret_cast<LPCWSTR>(u"Ostrel"), WS_POPUP | WS_VISIBLE,
                           0, 0, window_w, window_h, nullptr, nullptr, nullptr, nullptr);
        area = CreateWindowEx(0, WC_STATIC, reinterpret_cast<LPCWSTR>(u""), WS_CHILD | WS_VISIBLE, 0, 0,
                              window_w, window_h, host, nullptr, nullptr, nullptr);
    }
    ~video_area() { DestroyWindow(host); }
    HWND host = nullptr;
    HWND area = nullptr;
};

// The floor's total CPU seconds for the file, from BM_Floor of this run; 0 until it ran.
double g_floor_cpu = 0;

void BM_Playback(benchmark::State& state, bool always_due) {
    const std::string& path = backup_file();
    always_due_clock fast;
    for (auto _ : state) {
        video_area area;
        ostrel_impl player(always_due ? static_cast<player_clock&>(fast) : system_player_clock());
        player.create_video_window(area.area);
        player.attach(area.host);
        const std::u16string w(path.begin(), path.end());
        player.open_file(reinterpret_cast<LPCWSTR>(w.c_str()));
        g_paused = false;
        const int shown0 = player.frames_shown();
        const auto start = std::chrono::steady_clock::now();
        const double cpu0 = cpu_seconds();
        player.play_from_time(1272895329, 1, step);
        // Until the end of the file is told and the display thread has shown the last picture.
        ui::run_loop_until([&] { return g_paused.load() && !player.picture_waiting(); });
        player.pause(false);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double cpu = cpu_seconds() - cpu0;
        const auto shown = static_cast<double>(player.frames_shown() - shown0);
        player.detach();
        state.SetIterationTime(wall);
        state.counters["pictures_per_s"] = shown / wall;
        state.counters["cpu_s_per_s"] = cpu / wall;
        state.counters["pictures"] = shown;
        state.counters["cpu_s"] = cpu;
        if (g_floor_cpu > 0) {
            state.counters["floor_cpu_s"] = g_floor_cpu;
            state.counters["ratio"] = cpu / g_floor_cpu;
        }
    }
}

// The floor: the same samples (the reader at step 16, decode-only keys included) through a plain
// libavcodec decoder and one libswscale scale each to the window's size.
void BM_Floor(benchmark::State& state) {
    const std::string& path = backup_file();
    for (auto _ : state) {
        backup_file_reader reader;
        const std::u16string w(path.begin(), path.end());
        reader.open_backup_avi(reinterpret_cast<LPCWSTR>(w.c_str()));
        reader.set_step(step);
        const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MPEG4);
        AVCodecContext* ctx = avcodec_alloc_context3(codec);
        ctx->thread_count = 1;
        avcodec_open2(ctx, codec, nullptr);
        AVPacket* packet = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        SwsContext* sws = sws_getContext(704, 576, AV_PIX_FMT_YUV420P, window_w, window_h, AV_PIX_FMT_BGR0,
                                         SWS_FAST_BILINEAR, nullptr, nullptr, nullptr);
        std::vector<BYTE> sample(playback_engine::sample_buffer_bytes);
        std::vector<uint8_t> out(static_cast<std::size_t>(window_w) * window_h * 4);
        std::int64_t pictures = 0;
        const auto start = std::chrono::steady_clock::now();
        const double cpu0 = cpu_seconds();
        LONG got = 0;
        while (reader.read_forward(sample.data(), static_cast<LONG>(sample.size()), &got)) {
            if (got <= 24)
                continue;
            av_new_packet(packet, got - 24);
            std::memcpy(packet->data, sample.data() + 24, static_cast<std::size_t>(got - 24));
            if (avcodec_send_packet(ctx, packet) == 0 && avcodec_receive_frame(ctx, frame) == 0) {
                uint8_t* dst[4] = {out.data(), nullptr, nullptr, nullptr};
                int stride[4] = {window_w * 4, 0, 0, 0};
                sws_scale(sws, frame->data, frame->linesize, 0, frame->height, dst, stride);
                ++pictures;
            }
            av_packet_unref(packet);
        }
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double cpu = cpu_seconds() - cpu0;
        state.SetIterationTime(wall);
        state.counters["pictures"] = static_cast<double>(pictures);
        state.counters["cpu_s_per_picture_ms"] = 1000.0 * cpu / static_cast<double>(pictures);
        state.counters["cpu_s_per_s_at_25"] = 25.0 * cpu / static_cast<double>(pictures);
        state.counters["cpu_s"] = cpu;
        g_floor_cpu = cpu;
        sws_freeContext(sws);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&ctx);
    }
}

} // namespace

BENCHMARK(BM_Floor)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_Playback, real_clock, false)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_Playback, always_due, true)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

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
