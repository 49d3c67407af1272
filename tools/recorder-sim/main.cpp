// Runs the simulated recorders until interrupted (or, with --console, until its input ends) and prints
// the ports they serve.
#include "sim/console.h"
#include "sim/default_setups.h"
#include "sim/ddns_server.h"
#include "sim/firmware_listener.h"
#include "sim/mpeg4_recorder.h"
#include "sim/recorder.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <string>

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

namespace {
volatile std::sig_atomic_t stop_asked = 0;
volatile std::sig_atomic_t count_asked = 0;
void on_signal(int) {
    stop_asked = 1;
}
void on_count_signal(int) {
    count_asked = 1;
}

// Names the server, the address and the port it could not listen on, and why.
void cannot_listen(const char* server, const std::string& address, unsigned port, int error,
                   const char* then) {
    std::fprintf(stderr, "recorder-sim: the %s cannot listen on %s port %u%s: %s%s\n", server,
                 address.c_str(), port, port == 0 ? " (a free port of the system's choice)" : "",
                 std::strerror(error), then);
}

const char usage[] =
    "usage: recorder-sim [options]\n"
    "Serves three personalities on 127.0.0.1 (ports picked by the system unless given):\n"
    "  H.264 recorder    the HTTP API (Basic) and RTSP with Digest and interleaved RTP\n"
    "  MPEG-4 recorder   the framed protocol of the fenrix SDK stand-in: login, streams of\n"
    "                    MPEG-4 part 2 pictures and mu-law sound, logs, time line, setup records\n"
    "  DDNS lookup server  MAC address to IPv4 address lookups (--ddns-entry MAC=ADDRESS)\n"
    "  firmware listener   the firmware upgrade, on the MPEG-4 recorder's port + 2\n"
    "options:\n"
    "  --user U --password P   account of both recorders (default admin / 1234), the H.264\n"
    "                          recorder's administrator\n"
    "  --user2 U --password2 P the H.264 recorder's second account (default user / 1111)\n"
    "  --group2 GROUP          its group: USER (default) or MANAGER\n"
    "  --rights2 LIST          what its group may do: live, search, backup, setup, ptz, comma\n"
    "                          separated, or none (default live); the other group keeps its\n"
    "                          default (managers everything, users live)\n"
    "  --bind ADDRESS          address to listen on (default 127.0.0.1)\n"
    "  --model CODE            MPEG-4 model code (default 5, 16 channels)\n"
    "  --ddns-port PORT        DDNS server port (default: one the system picks)\n"
    "  --ddns-key KEY          cipher key of the DDNS lookup (the [DDNS] KEY of config.ini)\n"
    "  --ddns-entry MAC=IP     a recorder the DDNS server knows (repeatable)\n"
    "  --h264-loop CHANNELS    the H.264 recorder loops a 704 x 480 clip (libx264) at 30 pictures\n"
    "                          a second on channels 0..CHANNELS-1 after each PLAY; the frames sent\n"
    "                          are printed as loop_frames_sent=N on SIGUSR1 and on exit\n"
    "  --recorded-hours H      both recorders recorded the last H hours (1..24) on cameras 1 to 4:\n"
    "                          a search of today finds them and a playback plays them\n"
    "  --titles A,B,...        camera titles, in camera order (default CAM 1, CAM 2, ...)\n"
    "  --setup-records KIND    the MPEG-4 recorder's setup records: default (a recorder's own\n"
    "                          settings, the cameras titled) or pattern (every byte a function of\n"
    "                          its offset, for tests of the setup dialogs' byte handling)\n"
    "  --console 1             read scripting commands from standard input (sim/console.h:\n"
    "                          notify, event, live, silent, resume, drop, and the hostile\n"
    "                          commands clock, trickle, keepopen, foreign, flood), one per line\n"
    "  --hostile LIST          the H.264 recorder misbehaves from the start (sim/hostile.h):\n"
    "                          clock=+S|-S, stand, trickle=MS, keepopen, foreign, flood=N[:BYTES]\n"
    "  --help                  this text\n";
} // namespace

int main(int argc, char** argv) {
    // The stop and count signals are blocked in every thread (the servers' threads inherit the
    // mask) and taken by the main thread alone, so none is lost to a server thread or to the
    // moment between checking a flag and waiting.
    sigset_t handled, unblocked;
    sigemptyset(&handled);
    sigaddset(&handled, SIGINT);
    sigaddset(&handled, SIGTERM);
    sigaddset(&handled, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &handled, &unblocked);
    sim::recorder_options options;
    sim::mpeg4_options mpeg4;
    int ddns_port = 0;
    std::string ddns_key;
    std::vector<std::pair<std::string, std::string>> entries;
    int loop_channels = 0;
    int recorded_hours = 0;
    std::vector<std::string> titles = sim::camera_titles();
    sim::group_rights second_rights = sim::recorder_state{}.user_rights;
    bool console_input = false;
    bool pattern_setups = false;
    sim::hostile_modes hostile;
    for (int i = 1; i < argc; ++i) {
        std::string flag = argv[i];
        if (flag == "--help" || flag == "-h") {
            std::fputs(usage, stdout);
            return 0;
        }
        if (i + 1 >= argc) {
            std::fputs(usage, stderr);
            return 2;
        }
        std::string value = argv[++i];
        if (flag == "--user") {
            options.user = mpeg4.user = value;
        } else if (flag == "--password") {
            options.password = mpeg4.password = value;
        } else if (flag == "--user2") {
            options.accounts.front().user = value;
        } else if (flag == "--password2") {
            options.accounts.front().password = value;
        } else if (flag == "--group2" && (value == "USER" || value == "MANAGER")) {
            options.accounts.front().group = value;
        } else if (flag == "--rights2" && sim::parse_rights(value)) {
            second_rights = *sim::parse_rights(value);
        } else if (flag == "--bind") {
            options.bind_address = mpeg4.bind_address = value;
        } else if (flag == "--model") {
            mpeg4.model = std::atoi(value.c_str());
        } else if (flag == "--ddns-port") {
            // A port out of range would be bound as another one, and named wrongly when it is taken.
            char* end = nullptr;
            const long port = std::strtol(value.c_str(), &end, 10);
            if (value.empty() || *end != '\0' || port < 0 || port > 65535) {
                std::fputs(usage, stderr);
                return 2;
            }
            ddns_port = static_cast<int>(port);
        } else if (flag == "--ddns-key") {
            ddns_key = value;
        } else if (flag == "--h264-loop") {
            loop_channels = std::atoi(value.c_str());
            if (loop_channels < 1 || loop_channels > 16) {
                std::fputs(usage, stderr);
                return 2;
            }
        } else if (flag == "--recorded-hours") {
            recorded_hours = std::atoi(value.c_str());
            if (recorded_hours < 1 || recorded_hours > 24) {
                std::fputs(usage, stderr);
                return 2;
            }
        } else if (flag == "--titles") {
            titles = sim::camera_titles(value);
        } else if (flag == "--setup-records" && (value == "default" || value == "pattern")) {
            pattern_setups = value == "pattern";
        } else if (flag == "--hostile") {
            sim::hostile_modes modes;
            if (!sim::parse_hostile(value, modes)) {
                std::fputs(usage, stderr);
                return 2;
            }
            hostile = modes;
        } else if (flag == "--console") {
            console_input = value == "1";
        } else if (flag == "--ddns-entry" && value.find('=') != std::string::npos) {
            entries.emplace_back(value.substr(0, value.find('=')), value.substr(value.find('=') + 1));
        } else {
            std::fputs(usage, stderr);
            return 2;
        }
    }
    sim::recorder rec(options);
    rec.set_hostile(hostile);
    const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
    {
        sim::recorder_state state = rec.state();
        if (loop_channels > 0) {
            state.channels = loop_channels;
        }
        for (std::size_t n = 0; n < state.cameras.size() && n < titles.size(); ++n) {
            state.cameras[n].title = sim::camera_title(titles[n]);
        }
        (options.accounts.front().group == "MANAGER" ? state.manager_rights : state.user_rights) =
            second_rights;
        if (recorded_hours > 0) {
            state.recordings = sim::last_hours(recorded_hours, std::min(state.channels, 4), now);
        }
        rec.set_state(state);
    }
    if (loop_channels > 0) {
        sim::media_loop loop = sim::h264_channel_loop(loop_channels);
        if (loop.clip.empty()) {
            std::fputs("recorder-sim: no H.264 encoder (libx264)\n", stderr);
            return 1;
        }
        rec.set_media_loop(std::move(loop));
    }
    if (!pattern_setups) {
        mpeg4.setup_records = sim::default_setup_records(titles);
        mpeg4.titles = sim::camera_titles_of(mpeg4.model);
    }
    sim::mpeg4_recorder mpeg4_rec(mpeg4);
    {
        sim::mpeg4_state state = mpeg4_rec.state();
        for (std::size_t n = 0; n < state.camera_titles.size() && n < titles.size(); ++n) {
            state.camera_titles[n] = titles[n];
        }
        if (recorded_hours > 0) {
            state.recordings = sim::last_hours(recorded_hours, 4, now);
            state.logs = sim::record_log(state.recordings);
        }
        mpeg4_rec.set_state(state);
    }
    sim::ddns_server ddns(ddns_key, options.bind_address);
    for (const auto& [mac, address] : entries) {
        ddns.add(mac, address);
    }
    if (!rec.start()) {
        cannot_listen("H.264 recorder", options.bind_address, 0, errno, "");
        return 1;
    }
    if (!mpeg4_rec.start()) {
        cannot_listen("MPEG-4 recorder", options.bind_address, 0, errno, "");
        return 1;
    }
    if (!ddns.start(static_cast<std::uint16_t>(ddns_port))) {
        cannot_listen("DDNS server", options.bind_address, static_cast<unsigned>(ddns_port), errno, "");
        return 1;
    }
    // The firmware upgrade reaches a recorder on its port + 2; a port taken there only loses it.
    sim::firmware_listener firmware({options.bind_address});
    if (!firmware.start(static_cast<std::uint16_t>(mpeg4_rec.port() + 2))) {
        cannot_listen("firmware listener", options.bind_address, mpeg4_rec.port() + 2u, errno,
                      "; the firmware upgrade cannot reach this recorder");
    }
    std::signal(SIGINT, on_signal);
    std::signal(SIGTERM, on_signal);
    std::signal(SIGUSR1, on_count_signal);
    std::printf("http_port=%u rtsp_port=%u mpeg4_port=%u ddns_port=%u firmware_port=%u\n", rec.http_port(),
                rec.rtsp_port(), mpeg4_rec.port(), ddns.port(), firmware.port());
    std::fflush(stdout);
    if (console_input) {
        pthread_sigmask(SIG_SETMASK, &unblocked, nullptr);
        sim::console console(rec, mpeg4_rec);
        std::string line;
        while (!stop_asked && std::getline(std::cin, line)) {
            std::puts(console.run(line) ? "ok" : "?");
            std::fflush(stdout);
        }
    } else {
        while (!stop_asked) {
            if (!count_asked)
                sigsuspend(&unblocked);
            if (count_asked) {
                count_asked = 0;
                std::printf("loop_frames_sent=%lld\n", rec.loop_frames_sent());
                std::fflush(stdout);
            }
        }
    }
    firmware.stop();
    ddns.stop();
    mpeg4_rec.stop();
    rec.stop();
    if (loop_channels > 0) {
        std::printf("loop_frames_sent=%lld\n", rec.loop_frames_sent());
    }
    return 0;
}
