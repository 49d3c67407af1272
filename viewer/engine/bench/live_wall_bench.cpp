// The whole live road under load: 4 simulated H.264 recorders (recorder-sim processes looping a
// D1 clip at 30 pictures a second on 16 channels each), 4 agents fetching, decoding, de-interlacing
// and drawing into a 64-tile DirectDraw wall presented every 28 ms, for 20 s. Prints frames sent,
// frames shown, the cores this process used (CPU time / wall time; the recorders run in their own
// processes), the cores a plain single-thread libavcodec decode of the same frames takes (alone, and
// on one thread per recorder at once), and the cores of the wall alone fed with decoded pictures at
// the same rate.
#include "agent/zuDVRAgent.h"
#include "bench_window.h"
#include "live_bench.h"
#include "sim/test_clip.h"
#include "tirvan_settings.h"
#include "wall/zuDDraw.h"
#include "wall/zuDisplayEx.h"

#include "ui/window.h"

#include <QApplication>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace nZuLib::nZuDraw;
using live_bench::bench_owner;
using live_bench::present_for;
using live_bench::sim_process;
using counting_wall = live_bench::counting_wall<zuDDraw>;
using steady = std::chrono::steady_clock;

namespace {

constexpr int recorders = 4;
constexpr int channels = 16;
constexpr int rate = 30;
constexpr int wall_w = 1920;
constexpr int wall_h = 1080;
constexpr auto warm_up = std::chrono::seconds(2);
constexpr auto run_time = std::chrono::seconds(20);
constexpr auto wall_run_time = std::chrono::seconds(10);

// The clip decoded by plain libavcodec on one thread: CPU seconds per frame, with the decoder options
// the SDK's decoders use (low delay, one thread). With several decoders, as one recorder's thread
// must decode its channels: each decoder is given its next frame in turn, so every decoder's
// pictures have left the cache by its next frame. The first decoder's pictures of the first loop
// are kept when asked for (for the wall-only run); that loop is then not timed, so the copies do
// not count as decoding.
struct decode_time {
    double cpu_seconds = 0;
    long long frames = 0;
    double per_frame() const { return frames > 0 ? cpu_seconds / static_cast<double>(frames) : 0; }
};

decode_time plain_decode(int decoders, int loops, std::vector<std::vector<BYTE>>* pictures) {
    const sim::test_clip& clip = sim::h264_test_clip();
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    std::vector<AVCodecContext*> contexts;
    for (int d = 0; d < decoders; ++d) {
        AVCodecContext* c = avcodec_alloc_context3(codec);
        c->flags |= AV_CODEC_FLAG_LOW_DELAY;
        c->thread_count = 1;
        avcodec_open2(c, codec, nullptr);
        contexts.push_back(c);
    }
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    std::vector<std::vector<std::uint8_t>> padded;
    for (const auto& f : clip.frames) {
        padded.emplace_back(f.begin(), f.end());
        padded.back().resize(f.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    }
    long long frames = 0;
    timespec t0{}, t1{};
    const int first_timed = pictures != nullptr ? 1 : 0;
    for (int l = 0; l < loops + first_timed; ++l) {
        if (l == first_timed) {
            frames = 0;
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t0);
        }
        for (std::size_t i = 0; i < padded.size(); ++i) {
            for (AVCodecContext* c : contexts) {
                packet->data = padded[i].data();
                packet->size = static_cast<int>(clip.frames[i].size());
                avcodec_send_packet(c, packet);
                while (avcodec_receive_frame(c, frame) == 0) {
                    if (pictures != nullptr && l == 0 && c == contexts.front()) {
                        std::vector<BYTE> p;
                        for (int y = 0; y < frame->height; ++y)
                            p.insert(p.end(), frame->data[0] + y * frame->linesize[0],
                                     frame->data[0] + y * frame->linesize[0] + frame->width);
                        for (int plane = 1; plane <= 2; ++plane)
                            for (int y = 0; y < frame->height / 2; ++y)
                                p.insert(p.end(), frame->data[plane] + y * frame->linesize[plane],
                                         frame->data[plane] + y * frame->linesize[plane] + frame->width / 2);
                        pictures->push_back(std::move(p));
                    }
                    av_frame_unref(frame);
                    ++frames;
                }
            }
        }
    }
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t1);
    av_frame_free(&frame);
    av_packet_free(&packet);
    for (AVCodecContext* c : contexts)
        avcodec_free_context(&c);
    return {static_cast<double>(t1.tv_sec - t0.tv_sec) + static_cast<double>(t1.tv_nsec - t0.tv_nsec) * 1e-9,
            frames};
}

// The same plain decode on one thread per recorder at once, as the live road runs it: the threads
// then share the cores (and their sibling hyperthreads and caches) the way the agents' threads do,
// which a lone thread on an idle machine does not.
double plain_decode_concurrent_seconds_per_frame(int threads, int decoders, int loops) {
    std::vector<decode_time> times(static_cast<std::size_t>(threads));
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back(
            [&, t] { times[static_cast<std::size_t>(t)] = plain_decode(decoders, loops, nullptr); });
    for (auto& w : workers)
        w.join();
    decode_time all;
    for (const auto& t : times) {
        all.cpu_seconds += t.cpu_seconds;
        all.frames += t.frames;
    }
    return all.per_frame();
}

// The wall alone: 4 threads draw the decoded pictures into their 16 tiles each at the recorders'
// rate while the wall is presented. Cores used.
double wall_only_cores(HWND window, const std::vector<std::vector<BYTE>>& pictures) {
    counting_wall wall(window, 4, div_64, 1);
    std::atomic<bool> stop{false};
    const double cpu0 = wall_bench::cpu_seconds();
    const auto start = steady::now();
    std::vector<std::thread> threads;
    for (int r = 0; r < recorders; ++r) {
        threads.emplace_back([&, r] {
            auto next = start;
            for (std::size_t round = 0; !stop.load(); ++round) {
                const auto& p = pictures[round % pictures.size()];
                for (int ch = 0; ch < channels; ++ch)
                    wall.drawPicture(r * channels + ch, 704, 480, p.data(), 24);
                next += std::chrono::microseconds(1000000 / rate);
                std::this_thread::sleep_until(next);
            }
        });
    }
    present_for(wall, wall_run_time);
    stop = true;
    for (auto& t : threads)
        t.join();
    const double seconds = std::chrono::duration<double>(steady::now() - start).count();
    return (wall_bench::cpu_seconds() - cpu0) / seconds;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    ui::attach_ui_thread();

    // Measured before and after the live run; the mean is used, the two are printed.
    const double per_frame_4x16_before = plain_decode_concurrent_seconds_per_frame(recorders, channels, 4);

    std::vector<sim_process> sims(recorders);
    for (auto& s : sims) {
        if (!s.start(channels)) {
            std::fprintf(stderr, "live_wall_bench: recorder-sim did not start\n");
            return 1;
        }
    }
    // Live frames are handed out as soon as they are queued, so that frames sent and frames shown
    // cover the same span; the SDK still paces each channel by its frame times.
    tirvan::settings quick = tirvan::get_settings();
    quick.live_buffer_ms = 0;
    tirvan::set_settings(quick);
    tirvan_initialize();

    HWND window = wall_bench::make_window(wall_w, wall_h);
    auto wall = std::make_unique<counting_wall>(window, 4, div_64, 1);
    zuDisplayEx display;
    display.setDraw(wall.get());
    bench_owner owner;
    owner.draw = wall.get();
    owner.display = &display;
    owner.window = window;

    std::vector<tile_info> records(recorders * channels);
    std::vector<std::unique_ptr<zuDVRAgent>> agents;
    for (int r = 0; r < recorders; ++r) {
        auto a = std::make_unique<zuDVRAgent>();
        a->setIndex(r);
        a->setOwner(&owner);
        _DVR_INFO entry;
        entry.host = u"127.0.0.1";
        entry.port = sims[static_cast<std::size_t>(r)].http_port;
        entry.name = u"Recorder " + std::u16string(1, static_cast<char16_t>(u'1' + r));
        entry.user_id = u"admin";
        entry.password = u"1234";
        entry.retry_count = 1;
        entry.stream_kind = 1;
        a->setDvrInfo(entry);
        if (!a->connect(window)) {
            std::fprintf(stderr, "live_wall_bench: agent %d does not connect\n", r);
            return 1;
        }
        a->waitConnect();
        if (!a->isConnected()) {
            std::fprintf(stderr, "live_wall_bench: agent %d not connected (%d)\n", r, a->getLastError());
            return 1;
        }
        for (int ch = 0; ch < channels; ++ch) {
            tile_info& t = records[static_cast<std::size_t>(r * channels + ch)];
            t.dvr_key = static_cast<std::int16_t>(r);
            t.channel = static_cast<std::int16_t>(ch);
            t.recorder_name = entry.name;
            t.camera_title = u"Camera " + std::u16string(1, static_cast<char16_t>(u'A' + ch));
            wall->setTileInfo(r * channels + ch, &t);
        }
        agents.push_back(std::move(a));
    }
    for (auto& a : agents) {
        if (a->playLiveStream(0xFFFF, 0, 0) != 0) {
            std::fprintf(stderr, "live_wall_bench: live start refused\n");
            return 1;
        }
    }

    auto sent_now = [&] {
        long long n = 0;
        for (auto& s : sims)
            n += s.sent_now();
        return n;
    };
    present_for(*wall, warm_up);
    const long long shown_before = wall->shown.load();
    const long long sent_before = sent_now();
    const double cpu0 = wall_bench::cpu_seconds();
    const auto t0 = steady::now();
    present_for(*wall, run_time);
    const double seconds = std::chrono::duration<double>(steady::now() - t0).count();
    const double cores = (wall_bench::cpu_seconds() - cpu0) / seconds;
    const long long shown_in_run = wall->shown.load() - shown_before;
    const long long sent_in_run = sent_now() - sent_before;

    for (auto& a : agents)
        a->stopLiveStream();
    present_for(*wall, std::chrono::milliseconds(200));
    const long long shown = wall->shown.load();
    long long sent = 0;
    for (auto& s : sims)
        sent += s.stop();
    for (auto& a : agents)
        a->close();
    agents.clear();
    tirvan_uninitialize();
    wall.reset();

    std::vector<std::vector<BYTE>> pictures;
    const double per_frame = plain_decode(1, 40, &pictures).per_frame();
    const double plain_cores = per_frame * static_cast<double>(sent_in_run) / seconds;
    const double per_frame_16 = plain_decode(channels, 10, nullptr).per_frame();
    const double plain_16_cores = per_frame_16 * static_cast<double>(sent_in_run) / seconds;
    const double per_frame_4x16_after = plain_decode_concurrent_seconds_per_frame(recorders, channels, 4);
    const double per_frame_4x16 = (per_frame_4x16_before + per_frame_4x16_after) / 2;
    const double plain_4x16_cores = per_frame_4x16 * static_cast<double>(sent_in_run) / seconds;
    const double wall_cores = pictures.empty() ? 0 : wall_only_cores(window, pictures);
    DestroyWindow(window);

    std::printf("recorders %d x channels %d, 704x480 at %d/s, 64-tile DirectDraw wall %dx%d\n", recorders,
                channels, rate, wall_w, wall_h);
    std::printf("measured %.1f s after %d s of warm-up\n", seconds, static_cast<int>(warm_up.count()));
    std::printf("frames sent             %lld (%.1f a second)\n", sent_in_run,
                static_cast<double>(sent_in_run) / seconds);
    std::printf("frames shown            %lld (%.1f%%)\n", shown_in_run,
                sent_in_run > 0 ? 100.0 * static_cast<double>(shown_in_run) / static_cast<double>(sent_in_run)
                                : 0.0);
    std::printf("whole run, start to stop: sent %lld, shown %lld\n", sent, shown);
    std::printf("cores, whole process    %.2f\n", cores);
    std::printf("cores, plain decode     %.2f (%.2f ms a frame, one thread)\n", plain_cores, per_frame * 1e3);
    std::printf("cores, wall alone       %.2f (drawing and presenting the same pictures)\n", wall_cores);
    std::printf("cores, plain decode x16 %.2f (%.2f ms a frame, 16 decoders in turn on one thread)\n",
                plain_16_cores, per_frame_16 * 1e3);
    std::printf("cores, plain decode 4 x16 %.2f (%.2f ms a frame: 4 threads at once, one per recorder, each "
                "16 decoders in turn; %.2f ms before the live run, %.2f after)\n",
                plain_4x16_cores, per_frame_4x16 * 1e3, per_frame_4x16_before * 1e3,
                per_frame_4x16_after * 1e3);
    std::printf("ratio (process - wall) / plain decode  %.2f\n",
                plain_cores > 0 ? (cores - wall_cores) / plain_cores : 0.0);
    std::printf("ratio (process - wall) / plain decode x16  %.2f\n",
                plain_16_cores > 0 ? (cores - wall_cores) / plain_16_cores : 0.0);
    std::printf("ratio (process - wall) / plain decode 4 x16  %.2f\n",
                plain_4x16_cores > 0 ? (cores - wall_cores) / plain_4x16_cores : 0.0);
    return 0;
}
