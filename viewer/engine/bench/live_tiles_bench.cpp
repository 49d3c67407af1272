// One H.264 recorder live on 1, 4 and 16 tiles: a recorder-sim process loops the D1 clip at 30
// pictures a second on 4 channels, one agent fetches, decodes and draws them into a wall whose first
// four positions show the four channels, with the live stream held back three seconds as the viewer
// runs it. For each back end a person can choose (DirectDraw, GDI) and each division, prints the
// cores this process used (CPU time / wall time; the recorder runs in its own process) and the
// pictures drawn a second.
#include "bench_window.h"
#include "live_bench.h"
#include "wall/zuDDraw.h"
#include "wall/zuGdi.h"

#include "ui/window.h"

#include <QApplication>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

using namespace nZuLib::nZuDraw;
using live_bench::bench_owner;
using live_bench::counting_wall;
using live_bench::present_for;
using live_bench::sim_process;
using steady = std::chrono::steady_clock;

namespace {

constexpr int channels = 4;
constexpr int wall_w = 1280;
constexpr int wall_h = 960;
constexpr auto warm_up = std::chrono::seconds(5); // the live buffer fills, the decoders settle
constexpr auto settle = std::chrono::seconds(2);
constexpr auto run_time = std::chrono::seconds(10);

struct division_row {
    const char* name;
    int division;
};
constexpr division_row divisions[] = {{"1 tile", div_single}, {"4 tiles", div_4}, {"16 tiles", div_16}};

// The recorder live on the wall of one back end, measured at each division; false when it cannot run.
template <class Wall> bool measure(const char* back_end, int output, int colour, int http_port, HWND window) {
    // A back end that cannot be derived from draws uncounted.
    using measured = std::conditional_t<std::is_final_v<Wall>, Wall, counting_wall<Wall>>;
    auto wall = std::make_unique<measured>(window, colour, div_4, 1);
    const auto drawn = [&]() -> long long {
        if constexpr (std::is_final_v<Wall>)
            return -1;
        else
            return wall->shown.load();
    };
    zuDisplayEx display;
    display.setDraw(wall.get());
    bench_owner owner;
    owner.draw = wall.get();
    owner.display = &display;
    owner.window = window;
    owner.output = output;
    std::vector<tile_info> records(channels);
    for (int ch = 0; ch < channels; ++ch) {
        tile_info& t = records[static_cast<std::size_t>(ch)];
        t.dvr_key = 0;
        t.channel = static_cast<std::int16_t>(ch);
        t.recorder_name = u"North";
        t.camera_title = u"Camera " + std::u16string(1, static_cast<char16_t>(u'1' + ch));
        wall->setTileInfo(ch, &t);
    }
    zuDVRAgent agent;
    agent.setIndex(0);
    agent.setOwner(&owner);
    _DVR_INFO entry;
    entry.host = u"127.0.0.1";
    entry.port = http_port;
    entry.name = u"North";
    entry.user_id = u"admin";
    entry.password = u"1234";
    entry.retry_count = 1;
    entry.stream_kind = 1;
    agent.setDvrInfo(entry);
    if (!agent.connect(window)) {
        std::fprintf(stderr, "live_tiles_bench: the agent does not connect\n");
        return false;
    }
    agent.waitConnect();
    if (!agent.isConnected() || agent.playLiveStream(0xF, 0, 0) != 0) {
        std::fprintf(stderr, "live_tiles_bench: no live stream (%d)\n", agent.getLastError());
        return false;
    }
    present_for(*wall, warm_up);
    for (const division_row& d : divisions) {
        wall->setDivision(d.division, 0, 1, 1);
        present_for(*wall, settle);
        const long long shown0 = drawn();
        const double cpu0 = wall_bench::cpu_seconds();
        const auto t0 = steady::now();
        present_for(*wall, run_time);
        const double seconds = std::chrono::duration<double>(steady::now() - t0).count();
        const double cores = (wall_bench::cpu_seconds() - cpu0) / seconds;
        if (shown0 >= 0)
            std::printf("%-10s %-9s %5.1f %% of a core   %5.1f pictures drawn a second\n", back_end, d.name,
                        cores * 100, static_cast<double>(drawn() - shown0) / seconds);
        else
            std::printf("%-10s %-9s %5.1f %% of a core\n", back_end, d.name, cores * 100);
        std::fflush(stdout);
    }
    agent.stopLiveStream();
    agent.close();
    return true;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    ui::attach_ui_thread();
    sim_process sim;
    if (!sim.start(channels)) {
        std::fprintf(stderr, "live_tiles_bench: recorder-sim did not start\n");
        return 1;
    }
    tirvan_initialize();
    HWND window = wall_bench::make_window(wall_w, wall_h);
    std::printf("1 H.264 recorder, %d channels of 704x480 at 30/s, live (3 s buffered), wall %dx%d;\n"
                "each figure over %d s after %d s at that division\n",
                channels, wall_w, wall_h, static_cast<int>(run_time.count()),
                static_cast<int>(settle.count()));
    const bool ok = measure<zuDDraw>("DirectDraw", 1, 4, sim.http_port, window) &&
                    measure<zuGdi>("GDI", 2, 2, sim.http_port, window);
    tirvan_uninitialize();
    DestroyWindow(window);
    sim.stop();
    return ok ? 0 : 1;
}
