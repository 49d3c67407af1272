#pragma once
// What the live benchmarks share: an agent owner that draws into a wall, a wall that counts what it
// drew and its presenting, and recorder-sim processes looping the H.264 clip. Benchmarks that include it
// define RECORDER_SIM.

#include "agent/zuDVRAgent.h"
#include "test_support/agent_owner.h"
#include "wall/zuDisplayEx.h"
#include "wall/zuIDraw.h"

#include <QApplication>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace live_bench {

using nZuLib::nZuDraw::zuIDraw;

// A wall back end counting the pictures it drew.
template <class Wall> class counting_wall : public Wall {
public:
    using Wall::Wall;
    bool drawPictureFor(const nZuLib::nZuDraw::tile_info* info, int position, int width, int height,
                        const BYTE* picture, int bpp) override {
        const bool drawn = Wall::drawPictureFor(info, position, width, height, picture, bpp);
        shown += drawn ? 1 : 0;
        return drawn;
    }
    std::atomic<long long> shown{0};
};

// Runs the UI thread's part (presenting the wall every 28 ms, as its window's timer does) for a time.
inline void present_for(zuIDraw& wall, std::chrono::steady_clock::duration time) {
    const auto start = std::chrono::steady_clock::now();
    auto next = start;
    while (std::chrono::steady_clock::now() - start < time) {
        wall.present();
        QApplication::processEvents();
        next += std::chrono::milliseconds(28);
        std::this_thread::sleep_until(next);
    }
}

// The owner of a live view that draws into the benchmark's wall with every on-screen text.
class bench_owner : public test_support::agent_owner {
public:
    bench_owner() { osd = osd_name | osd_title | osd_date | osd_time | osd_resolution; }
};

// One recorder-sim process looping the clip; its HTTP port from its first line.
struct sim_process {
    pid_t pid = -1;
    FILE* out = nullptr;
    int http_port = 0;

    bool start(int loop_channels) {
        int fds[2];
        if (::pipe(fds) != 0)
            return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        const std::string channels_text = std::to_string(loop_channels);
        const char* argv[] = {RECORDER_SIM,  "--h264-loop", channels_text.c_str(),
                              "--ddns-port", "0",           nullptr};
        const int r =
            posix_spawn(&pid, RECORDER_SIM, &actions, nullptr, const_cast<char* const*>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        out = ::fdopen(fds[0], "r");
        if (r != 0 || out == nullptr)
            return false;
        char line[256];
        if (std::fgets(line, sizeof line, out) == nullptr)
            return false;
        return std::sscanf(line, "http_port=%d", &http_port) == 1;
    }
    // Frames sent so far, asked of the running recorder.
    long long sent_now() {
        long long sent = -1;
        char line[256];
        if (pid > 0 && ::kill(pid, SIGUSR1) == 0 && out != nullptr &&
            std::fgets(line, sizeof line, out) != nullptr)
            std::sscanf(line, "loop_frames_sent=%lld", &sent);
        return sent;
    }
    long long stop() {
        long long sent = -1;
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            char line[256];
            while (out != nullptr && std::fgets(line, sizeof line, out) != nullptr)
                std::sscanf(line, "loop_frames_sent=%lld", &sent);
            ::waitpid(pid, nullptr, 0);
        }
        if (out != nullptr)
            std::fclose(out);
        return sent;
    }
};

} // namespace live_bench
