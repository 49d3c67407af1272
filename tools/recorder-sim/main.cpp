// Runs the simulated recorder until interrupted and prints the port it serves.
#include "sim/recorder.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include <unistd.h>

namespace {
volatile std::sig_atomic_t stop_asked = 0;
void on_signal(int) {
    stop_asked = 1;
}
} // namespace

int main(int argc, char** argv) {
    sim::recorder_options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string flag = argv[i];
        if (flag == "--user") {
            options.user = argv[i + 1];
        } else if (flag == "--password") {
            options.password = argv[i + 1];
        } else if (flag == "--bind") {
            options.bind_address = argv[i + 1];
        } else {
            std::fprintf(stderr, "usage: recorder-sim [--user U] [--password P] [--bind 127.0.0.1]\n");
            return 2;
        }
    }
    sim::recorder rec(options);
    if (!rec.start()) {
        std::fprintf(stderr, "recorder-sim: cannot listen on %s\n", options.bind_address.c_str());
        return 1;
    }
    std::signal(SIGINT, on_signal);
    std::signal(SIGTERM, on_signal);
    std::printf("http_port=%u rtsp_port=%u\n", rec.http_port(), rec.rtsp_port());
    std::fflush(stdout);
    while (!stop_asked) {
        ::pause();
    }
    rec.stop();
    return 0;
}
