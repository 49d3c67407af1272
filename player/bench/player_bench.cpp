// Playback through the player's controller as the program runs it (the engine, the output ring,
// the display thread and the video window) on an offscreen window, in CPU seconds of the whole
// process for a stretch of a D1 MPEG-4 backup file:
// - step 16 forward through a 60-second file with a key frame a second, first on the real clock
//   (25 pictures a second), then on a clock that is always due (as many as it can);
// - x1 forward and backward through a 16-second file of 25 pictures a second with a key frame
//   every 50 pictures, on the real clock.
// Each file's floor is plain libavcodec decoding the samples the player decodes for the stretch
// (the decode-only pictures a step passes over and the key frames it enters included) and libswscale
// scaling each picture it shows to the window's size, once: a playback's ratio is its CPU over the floor's
// for the same stretch. Backward play is also held against forward play of the same file. Opening the
// 60-second file: with its index whole, and with the index cut after its header, when every chunk of the movi
// list is read instead.
#include "backup_gen/backup_gen.h"
#include "ostrel/avi_backup_reader.h"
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
#include <fstream>
#include <map>
#include <string>

namespace {

constexpr int window_w = 640;
constexpr int window_h = 480;
constexpr int fast_step = 16;

struct bench_file {
    std::string path;
    backup_gen::options options;
};

bench_file make_file(const char* name, int seconds, int key_every) {
    bench_file f;
    f.path = (std::filesystem::temp_directory_path() / name).string();
    f.options.video_type = 20; // D1, 25 a second
    f.options.payload = backup_gen::payload_kind::mpeg4;
    f.options.seconds = seconds;
    f.options.key_every = key_every;
    f.options.audio = false; // pictures only, as the floor decodes them
    std::string error;
    if (!backup_gen::write(f.path, f.options, backup_gen::plan(f.options), error))
        std::fprintf(stderr, "player_bench: %s\n", error.c_str());
    return f;
}

// 60 seconds, a key frame a second.
const bench_file& step_file() {
    static const bench_file f = make_file("player_bench_d1.avi", 60, 0);
    return f;
}

// 16 seconds, a key frame every 50 pictures (two seconds).
const bench_file& x1_file() {
    static const bench_file f = make_file("player_bench_d1_key50.avi", 16, 50);
    return f;
}

// The 60-second file with its index cut after the index's own header.
const bench_file& cut_index_file() {
    static const bench_file f = [] {
        bench_file c = step_file();
        c.path = (std::filesystem::temp_directory_path() / "player_bench_d1_cut_index.avi").string();
        std::filesystem::copy_file(step_file().path, c.path,
                                   std::filesystem::copy_options::overwrite_existing);
        // The movi list's size sits at byte 2040 of the backup layout; the index follows the list.
        unsigned char size[4] = {};
        std::ifstream(c.path, std::ios::binary).seekg(2040).read(reinterpret_cast<char*>(size), 4);
        const std::uintmax_t movi =
            size[0] | (size[1] << 8) | (size[2] << 16) | (std::uintmax_t{size[3]} << 24);
        std::filesystem::resize_file(c.path, 2036 + 8 + movi + 8);
        return c;
    }();
    return f;
}

std::u16string wide(const std::string& s) {
    return {s.begin(), s.end()};
}

// CPU seconds of the whole process (every thread) so far.
double cpu_seconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Ticks run 100 ms on at every reading, more than a frame interval, so every picture is due at
// once. Sleeps are real.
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
        g_paused = true; // the end (or start) of the file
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

// The floors' CPU seconds of this run, by file; a playback row reports its ratio once its floor ran.
std::map<std::string, double> g_floor_cpu;

// Plays `file` from its first second to its end (forward) or from its last to its start.
using file_fn = const bench_file& (*)();

void BM_Playback(benchmark::State& state, file_fn file_of, int step, bool forward, bool always_due) {
    const bench_file* file = &file_of();
    always_due_clock fast;
    for (auto _ : state) {
        video_area area;
        ostrel_impl player(always_due ? static_cast<player_clock&>(fast) : system_player_clock());
        player.create_video_window(area.area);
        player.attach(area.host);
        const std::u16string w = wide(file->path);
        player.open_file(reinterpret_cast<LPCWSTR>(w.c_str()));
        g_paused = false;
        const int shown0 = player.frames_shown();
        const std::uint64_t decodes0 = player.engine().decodes();
        const auto start = std::chrono::steady_clock::now();
        const double cpu0 = cpu_seconds();
        const auto first = static_cast<std::int32_t>(file->options.start);
        player.play_from_time(forward ? first : first + file->options.seconds - 1, forward ? 1 : 0, step);
        // Until the end of the file is told and the display thread has shown the last picture.
        ui::run_loop_until([&] { return g_paused.load() && !player.picture_waiting(); });
        player.pause(false);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double cpu = cpu_seconds() - cpu0;
        const auto shown = static_cast<double>(player.frames_shown() - shown0);
        state.counters["decodes"] = static_cast<double>(player.engine().decodes() - decodes0);
        player.detach();
        state.SetIterationTime(wall);
        state.counters["wall_s"] = wall;
        state.counters["pictures"] = shown;
        state.counters["pictures_per_s"] = shown / wall;
        state.counters["cpu_s"] = cpu;
        state.counters["cpu_s_per_s"] = cpu / wall;
        if (const auto floor = g_floor_cpu.find(file->path); floor != g_floor_cpu.end() && forward) {
            state.counters["floor_cpu_s"] = floor->second;
            state.counters["ratio"] = cpu / floor->second;
        }
    }
}

// The floor of forward play at `step`: the reader hands out the samples the engine decodes; each
// is decoded by a plain libavcodec decoder, and each the player shows (all but the decode-only ones)
// is scaled once by libswscale to the window's size.
void BM_Floor(benchmark::State& state, file_fn file_of, int step) {
    const bench_file* file = &file_of();
    for (auto _ : state) {
        backup_file_reader reader;
        const std::u16string w = wide(file->path);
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
        std::int64_t decoded = 0;
        std::int64_t scaled = 0;
        const auto start = std::chrono::steady_clock::now();
        const double cpu0 = cpu_seconds();
        LONG got = 0;
        while (reader.read_forward(sample.data(), static_cast<LONG>(sample.size()), &got)) {
            if (got <= 24)
                continue;
            const bool decode_only = (sample[backup_file_reader::header_flags] & 1) != 0;
            av_new_packet(packet, got - 24);
            std::memcpy(packet->data, sample.data() + 24, static_cast<std::size_t>(got - 24));
            if (avcodec_send_packet(ctx, packet) == 0 && avcodec_receive_frame(ctx, frame) == 0) {
                ++decoded;
                if (!decode_only) {
                    uint8_t* dst[4] = {out.data(), nullptr, nullptr, nullptr};
                    int stride[4] = {window_w * 4, 0, 0, 0};
                    sws_scale(sws, frame->data, frame->linesize, 0, frame->height, dst, stride);
                    ++scaled;
                }
            }
            av_packet_unref(packet);
        }
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double cpu = cpu_seconds() - cpu0;
        state.SetIterationTime(wall);
        state.counters["decodes"] = static_cast<double>(decoded);
        state.counters["pictures"] = static_cast<double>(scaled);
        state.counters["cpu_s"] = cpu;
        g_floor_cpu[file->path] = cpu;
        sws_freeContext(sws);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&ctx);
    }
}

void BM_Open(benchmark::State& state, file_fn file_of) {
    const bench_file* file = &file_of();
    const std::u16string w = wide(file->path);
    for (auto _ : state) {
        backup_file_reader reader;
        if (!reader.open_backup_avi(reinterpret_cast<LPCWSTR>(w.c_str()))) {
            state.SkipWithError("the file does not open");
            break;
        }
        index_segment seg{};
        reader.index_entry(0, seg);
        state.counters["pictures"] = static_cast<double>(seg.last_sample - seg.first_sample + 1);
    }
}

} // namespace

BENCHMARK_CAPTURE(BM_Open, index_whole, &step_file)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Open, index_cut, &cut_index_file)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Floor, step_16, &step_file, fast_step)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_Playback, real_clock, &step_file, fast_step, true, false)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_Playback, always_due, &step_file, fast_step, true, true)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_Floor, x1_key50, &x1_file, 1)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_Playback, x1_key50_forward, &x1_file, 1, true, false)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_Playback, x1_key50_backward, &x1_file, 1, false, false)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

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
