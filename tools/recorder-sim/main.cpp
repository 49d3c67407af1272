// Runs the simulated recorders until interrupted (or, with --console, until its input ends) and prints
// the ports they serve.
#include "fenrix/wire.h"
#include "sim/console.h"
#include "sim/default_setups.h"
#include "sim/ddns_server.h"
#include "sim/firmware_listener.h"
#include "sim/mpeg4_recorder.h"
#include "sim/recorder.h"
#include "sim/service_log.h"
#include "sim/test_clip.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <thread>

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

namespace {
// Written by the handlers and read by main's waiting loop; volatile sig_atomic_t is the type a
// signal handler may store to while the thread it interrupts reads it.
volatile std::sig_atomic_t stop_asked = 0;
// Unlike stop_asked, which stays set once raised, this one goes back to 0 in the waiting loop, so
// a later SIGUSR1 asks for another count.
volatile std::sig_atomic_t count_asked = 0;
// Only sets the flag: stopping servers or printing isn't allowed inside a signal handler, so
// main's loop does that work once its wait returns.
void on_signal(int) {
    stop_asked = 1;
}
void on_count_signal(int) {
    count_asked = 1;
}

// Runs the commands of what standard input holds now, a line each, answering "ok" or "?"; false once
// the input ended (its last line, without a line end, run too).
bool read_commands(sim::console& console, std::string& pending) {
    // One call makes one read of at most 4096 bytes. Longer input stays in the descriptor, where
    // the next ppoll reports it again, and `pending` joins a line split between two reads.
    char buffer[4096];
    const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
    // A read cut short by a signal isn't the end of the input, so the caller keeps it open and
    // comes back.
    if (got < 0 && errno == EINTR)
        return true;
    if (got > 0)
        pending.append(buffer, static_cast<std::size_t>(got));
    // Both 0 (end of file) and an error other than EINTR count as the end, so a broken input can't
    // keep the caller polling it forever.
    const bool ended = got <= 0;
    // The loop below takes only lines that have their line end, so a last line without one would
    // be dropped if it weren't added here.
    if (ended && !pending.empty())
        pending += '\n';
    // Takes complete lines from the front and leaves the rest for the next call:
    // "live\nsilent\nre" runs "live" and "silent" and keeps "re". Erasing end + 1 characters
    // removes the line end too; without that the loop would find the same one again as an empty
    // command.
    for (std::size_t end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
        std::puts(console.run(pending.substr(0, end)) ? "ok" : "?");
        pending.erase(0, end + 1);
    }
    // Standard output into a pipe is buffered in blocks, so without the flush a script waiting for
    // "ok" before its next command would wait without end.
    std::fflush(stdout);
    return !ended;
}

// A port number of an option: 0 to 65535, nothing else.
std::optional<std::uint16_t> port_of(const std::string& value) {
    // strtol tells of a bad number only through `end` and errno, and it never clears errno, hence
    // the reset before the call.
    char* end = nullptr;
    errno = 0;
    const long port = std::strtol(value.c_str(), &end, 10);
    // The empty string needs its own test: strtol returns 0 for it with `end` on the terminator,
    // which would otherwise pass as port 0. "80x" fails on the 'x' left over, "70000" on the
    // range.
    if (value.empty() || *end != '\0' || errno != 0 || port < 0 || port > 65535)
        return std::nullopt;
    return static_cast<std::uint16_t>(port);
}

// Names the server, the address and the port it could not listen on, and why.
void cannot_listen(const char* server, const std::string& address, unsigned port, int error,
                   const char* then) {
    // The error number comes in as an argument because calls made between the failure and this
    // message may change errno. `then` is put straight after the reason, so it brings its own
    // punctuation or is empty.
    std::fprintf(stderr, "recorder-sim: the %s cannot listen on %s port %u%s: %s%s\n", server,
                 address.c_str(), port, port == 0 ? " (a free port of the system's choice)" : "",
                 std::strerror(error), then);
}

// Goes to standard output with status 0 when asked for, and to standard error with status 2 after
// a wrong option. The ranges and defaults it names are kept separately in main's checks and in the
// option structs, so a change there has to be made here too.
const char usage[] =
    "usage: recorder-sim [options]\n"
    "Serves three personalities on 127.0.0.1 (ports picked by the system unless given) and prints\n"
    "the ports: http_port= rtsp_port= mpeg4_port= ddns_port= firmware_port=. An address book\n"
    "entry reaches the H.264 recorder at its HTTP port and the MPEG-4 recorder at its port.\n"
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
    "  --http-port PORT        the H.264 recorder's HTTP port (its address-book port)\n"
    "  --rtsp-port PORT        the H.264 recorder's RTSP port\n"
    "  --mpeg4-port PORT       the MPEG-4 recorder's port; the firmware listener takes PORT + 2\n"
    "                          (each port: 0, the default, is one the system picks; a recorder\n"
    "                          started again on its ports is where the address book found it)\n"
    "  --model CODE            MPEG-4 model code (default 5): 3, 13 ZEL 4 channels; 4, 14 ORB\n"
    "                          4 channels; 7, 8, 17, 18 VKB 8 channels; 5, 9, 15, 19 VKB 16\n"
    "                          channels; 10 VKA 16 channels; 11 VKA 8 channels; 23, 25, 27 VKD\n"
    "                          16, 8, 4 channels; 122, 123 QX 8 channels; 132, 133 QX 16 channels\n"
    "  --ddns-port PORT        DDNS server port (default: one the system picks)\n"
    "  --ddns-key KEY          cipher key of the DDNS lookup (the [DDNS] KEY of config.ini)\n"
    "  --ddns-entry MAC=IP     a recorder the DDNS server knows (repeatable)\n"
    "  --h264-loop CHANNELS    the H.264 recorder loops a 704 x 480 clip (libx264) at 30 pictures\n"
    "                          a second on channels 0..CHANNELS-1 after each PLAY; the frames sent\n"
    "                          are printed as loop_frames_sent=N on SIGUSR1 and on exit\n"
    "  --recorded-hours H      both recorders recorded the last H hours (1..24) on cameras 1 to 4:\n"
    "                          a search of today finds them and a playback plays them\n"
    "  --rate-code C           the H.264 recorder recorded at rate code C of its frame header\n"
    "                          (default 1): its playbacks and backups send the pictures a second\n"
    "                          the code gives (1: 30, 2: 15, 3: 10, 4: 7, 10: 3, 15: 2, 30: 1)\n"
    "  --titles A,B,...        camera titles, in camera order (default CAM 1, CAM 2, ...)\n"
    "  --setup-records KIND    the MPEG-4 recorder's setup records: default (a recorder's own\n"
    "                          settings, the cameras titled) or pattern (every byte a function of\n"
    "                          its offset, for tests of the setup dialogs' byte handling)\n"
    "  --console 1             read scripting commands from standard input (sim/console.h:\n"
    "                          notify, event, live, silent, resume, drop, and the hostile\n"
    "                          commands clock, trickle, keepopen, foreign, flood, thin), one per\n"
    "                          line, until the input ends or a stop signal comes\n"
    "  --clock-offset S        both recorders' clocks run S seconds ahead of this machine's\n"
    "                          (behind when negative)\n"
    "  --flash-ms MS           the firmware listener writes an image into its flash for MS\n"
    "                          milliseconds (default 0) between its two acknowledgements; a\n"
    "                          process stopped meanwhile confirms once it goes on and the time\n"
    "                          has passed\n"
    "  --stop-at COMMAND[:N]   the MPEG-4 recorder stops this whole process (SIGSTOP) at the Nth\n"
    "                          (first) request of COMMAND (the protocol's number: 27 the password's\n"
    "                          age, 6 a playback), before it answers: a recorder that stops dead then\n"
    "  --rtsp-stop-at METHOD[/PATH][:N]  the H.264 recorder stops this whole process (SIGSTOP)\n"
    "                          at the Nth (first) RTSP request of METHOD whose URI's path ends in\n"
    "                          /PATH (any path without it), before it answers: PLAY/playback:2 the\n"
    "                          second playback's start\n"
    "  --hostile LIST          the H.264 recorder misbehaves from the start (sim/hostile.h):\n"
    "                          clock=+S|-S, stand, trickle=MS, keepopen, foreign, flood=N[:BYTES],\n"
    "                          thin=N\n"
    "  --help                  this text\n";
} // namespace

// Works in a fixed order: read all options, fill the state of both recorders, start the servers
// one by one, print their ports, wait, then stop everything. Returns 0 after a normal stop or
// --help, 1 when a server can't listen or the H.264 encoder is lacking, and 2 for a wrong option.
int main(int argc, char** argv) {
    // The stop and count signals are blocked in every thread (the servers' threads inherit the
    // mask) and taken by the main thread alone, so none is lost to a server thread or to the
    // moment between checking a flag and waiting.
    sigset_t handled, unblocked;
    sigemptyset(&handled);
    sigaddset(&handled, SIGINT);
    sigaddset(&handled, SIGTERM);
    sigaddset(&handled, SIGUSR1);
    // Has to come before anything that may start a thread, the encoding thread included.
    // `unblocked` receives the mask as it was before, which the waits at the end put back for just
    // as long as they last.
    pthread_sigmask(SIG_BLOCK, &handled, &unblocked);
    sim::recorder_options options;
    sim::mpeg4_options mpeg4;
    std::uint16_t ddns_port = 0;
    std::string ddns_key;
    std::vector<std::pair<std::string, std::string>> entries;
    int loop_channels = 0;
    int recorded_hours = 0;
    int rate_code = 1;
    std::vector<std::string> titles = sim::camera_titles();
    // Starts as the user group's default, live only. It is later given to whichever group the
    // second account is in, so --group2 MANAGER without --rights2 cuts the managers down from
    // everything to live.
    sim::group_rights second_rights = sim::recorder_state{}.user_rights;
    bool console_input = false;
    std::int64_t clock_offset = 0;
    // Lets the four port options share one check and one store: the flag finds the variable its
    // value goes to. The pointers refer to locals of main, so the map must not outlive them.
    const std::map<std::string, std::uint16_t*> ports = {{"--http-port", &options.http_port},
                                                         {"--rtsp-port", &options.rtsp_port},
                                                         {"--mpeg4-port", &mpeg4.port},
                                                         {"--ddns-port", &ddns_port}};
    bool pattern_setups = false;
    sim::hostile_modes hostile;
    sim::firmware_options firmware_options;
    for (int i = 1; i < argc; ++i) {
        std::string flag = argv[i];
        // Tested before a value is required, since this is the one option that takes none.
        if (flag == "--help" || flag == "-h") {
            std::fputs(usage, stdout);
            return 0;
        }
        if (i + 1 >= argc) {
            std::fputs(usage, stderr);
            return 2;
        }
        // Moves past the value as well, so the loop's own ++i lands on the next flag.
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
            // A group of any other name doesn't meet this branch's condition and runs on to the
            // last branch, which prints the usage and returns 2. --rights2, --setup-records and
            // --ddns-entry refuse a bad value the same way.
            options.accounts.front().group = value;
        } else if (flag == "--rights2" && sim::parse_rights(value)) {
            second_rights = *sim::parse_rights(value);
        } else if (flag == "--bind") {
            options.bind_address = mpeg4.bind_address = value;
        } else if (flag == "--model") {
            mpeg4.model = std::atoi(value.c_str());
            // An unknown code has to stop here: main later dereferences the result of find_model
            // for this model, without another test, to get its number of channels.
            if (!fenrix_wire::find_model(mpeg4.model)) {
                std::fprintf(stderr, "recorder-sim: %s is no model code of the MPEG-4 recorder\n%s",
                             value.c_str(), usage);
                return 2;
            }
        } else if (flag == "--stop-at") {
            // COMMAND or COMMAND:N, the Nth request of it.
            const int command = std::atoi(value.c_str());
            // atoi stops at the colon, so "6:2" gives command 6 and count 2, and a plain "6" gives
            // count 1. "6:" gives count 0, which the check below refuses.
            const std::size_t colon = value.find(':');
            const int count = colon == std::string::npos ? 1 : std::atoi(value.c_str() + colon + 1);
            mpeg4.stop_at_count = count;
            if (command <= 0 || command > 0x3FFF || count <= 0) {
                std::fprintf(stderr, "recorder-sim: %s is no command of the MPEG-4 recorder\n%s",
                             value.c_str(), usage);
                return 2;
            }
            mpeg4.stop_at_command = static_cast<std::uint16_t>(command);
        } else if (flag == "--rtsp-stop-at") {
            // METHOD, METHOD/PATH, each with :N for the Nth request of it.
            const std::size_t colon = value.find(':');
            // "PLAY/playback:2" splits into the method "PLAY", the path "/playback" with its
            // slash, and the count 2. The first colon ends the request, so a path can't hold one.
            // Without a colon, substr takes the whole value, as the length npos means "to the
            // end".
            const std::string request = value.substr(0, colon);
            const int count = colon == std::string::npos ? 1 : std::atoi(value.c_str() + colon + 1);
            const std::size_t slash = request.find('/');
            options.stop_at_method = request.substr(0, slash);
            options.stop_at_path = slash == std::string::npos ? "" : request.substr(slash);
            options.stop_at_count = count;
            if (options.stop_at_method.empty() || count <= 0) {
                std::fprintf(stderr, "recorder-sim: %s is no request of the H.264 recorder\n%s",
                             value.c_str(), usage);
                return 2;
            }
        } else if (ports.contains(flag)) {
            // A port out of range would be bound as another one, and named wrongly when it is taken.
            const std::optional<std::uint16_t> port = port_of(value);
            if (!port) {
                std::fprintf(stderr, "recorder-sim: %s %s is no port\n%s", flag.c_str(), value.c_str(),
                             usage);
                return 2;
            }
            *ports.at(flag) = *port;
        } else if (flag == "--flash-ms") {
            char* end = nullptr;
            errno = 0;
            const long ms = std::strtol(value.c_str(), &end, 10);
            // The upper limit is one day, 86,400,000 ms, which fits an int, so the cast below
            // keeps the value.
            if (value.empty() || *end != '\0' || errno != 0 || ms < 0 || ms > 24 * 3600 * 1000) {
                std::fprintf(stderr, "recorder-sim: --flash-ms %s is no time in milliseconds\n%s",
                             value.c_str(), usage);
                return 2;
            }
            firmware_options.write_delay_ms = static_cast<int>(ms);
        } else if (flag == "--ddns-key") {
            ddns_key = value;
        } else if (flag == "--h264-loop") {
            loop_channels = std::atoi(value.c_str());
            // 0 is refused because loop_channels == 0 means "no loop" further down; this also
            // catches text that isn't a number, which atoi turns into 0. The upper end is the
            // number of channels that have a test clip.
            if (loop_channels < 1 || loop_channels > 16) {
                std::fputs(usage, stderr);
                return 2;
            }
        } else if (flag == "--recorded-hours") {
            recorded_hours = std::atoi(value.c_str());
            // As with the loop, 0 stands for "nothing recorded" below, so it can't be given as a
            // value.
            if (recorded_hours < 1 || recorded_hours > 24) {
                std::fputs(usage, stderr);
                return 2;
            }
        } else if (flag == "--rate-code") {
            char* end = nullptr;
            rate_code = static_cast<int>(std::strtol(value.c_str(), &end, 10));
            // The state holds the code in one unsigned byte, so a value up to 255 passes the later
            // cast unchanged.
            if (value.empty() || *end != '\0' || rate_code < 1 || rate_code > 255) {
                std::fprintf(stderr, "recorder-sim: --rate-code %s is no rate code (1..255)\n%s",
                             value.c_str(), usage);
                return 2;
            }
        } else if (flag == "--titles") {
            titles = sim::camera_titles(value);
        } else if (flag == "--setup-records" && (value == "default" || value == "pattern")) {
            pattern_setups = value == "pattern";
        } else if (flag == "--hostile") {
            // Each list is parsed into fresh modes, so a second --hostile replaces the first
            // instead of adding to it.
            sim::hostile_modes modes;
            if (!sim::parse_hostile(value, modes)) {
                std::fprintf(stderr, "recorder-sim: --hostile %s is no list of hostile modes\n%s",
                             value.c_str(), usage);
                return 2;
            }
            hostile = modes;
        } else if (flag == "--clock-offset") {
            char* end = nullptr;
            // strtoll clamps a number too large for it and shows that only through errno. Negative
            // values are wanted here, so there is no range check.
            errno = 0;
            clock_offset = std::strtoll(value.c_str(), &end, 10);
            if (value.empty() || *end != '\0' || errno != 0) {
                std::fprintf(stderr, "recorder-sim: --clock-offset %s is no number of seconds\n%s",
                             value.c_str(), usage);
                return 2;
            }
        } else if (flag == "--console") {
            // Any value but "1" leaves the console off, and of several --console options the last
            // one counts.
            console_input = value == "1";
        } else if (flag == "--ddns-entry" && value.find('=') != std::string::npos) {
            // Splits at the first '='; the branch's condition made sure there is one. Entries add
            // up over repeated options.
            entries.emplace_back(value.substr(0, value.find('=')), value.substr(value.find('=') + 1));
        } else {
            // Reached by unknown flags and also by known ones whose value failed the condition of
            // their branch.
            std::fputs(usage, stderr);
            return 2;
        }
    }
    sim::recorder rec(options);
    // Set before the start, so the very first request already meets the hostile behaviour.
    rec.set_hostile(hostile);
    // The recorders' own time, by which they recorded and logged.
    const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr)) + clock_offset;
    // Both recorders have been in service for the hours they recorded, or three.
    const int log_hours = recorded_hours > 0 ? recorded_hours : 3;
    // Declared outside the block below on purpose: a jthread joins in its destructor, so inside
    // the block it would hold up the start until all clips were encoded.
    std::jthread encoding; // joined however the program ends
    {
        // This is a copy: nothing changed in it reaches the recorder until set_state at the end of
        // the block. Its clock gets the same offset that `now` includes, or the recordings and
        // logs would lie off the recorder's own time.
        sim::recorder_state state = rec.state();
        state.clock_offset = clock_offset;
        // Comes before the recordings and the log are made, as both depend on the number of
        // channels. Without a loop the recorder's own number stands.
        if (loop_channels > 0) {
            state.channels = loop_channels;
        }
        // Bounded by both lists, as neither length is checked elsewhere. This recorder sends a
        // title with its spaces as "%20" ("Gate 2" becomes "Gate%202"), so it is converted here,
        // while the MPEG-4 recorder below gets the plain text.
        for (std::size_t n = 0; n < state.cameras.size() && n < titles.size(); ++n) {
            state.cameras[n].title = sim::camera_title(titles[n]);
        }
        (options.accounts.front().group == "MANAGER" ? state.manager_rights : state.user_rights) =
            second_rights;
        if (recorded_hours > 0) {
            // At most four cameras record, and no more than have a time line: --h264-loop 2 gives
            // recordings on two channels, --h264-loop 16 on four.
            state.recordings = sim::last_hours(recorded_hours, std::min(state.channels, 4), now);
            // Its cameras' pictures are encoded while it starts: a playback then sends them at once.
            encoding =
                std::jthread([channels = std::min(state.channels, 4)] { sim::encode_h264_clips(channels); });
        }
        state.record_rate_code = static_cast<std::uint8_t>(rate_code);
        // Covers the same stretch as the recordings, so that a log search and the time line fit
        // together; with nothing recorded it is three hours, 10800 seconds.
        state.logs = sim::h264_service_log(state.channels, now - log_hours * 3600, now);
        rec.set_state(state);
    }
    if (loop_channels > 0) {
        sim::media_loop loop = sim::h264_channel_loop(loop_channels);
        // An empty clip means there was no encoder. The loop was asked for explicitly, so the
        // program ends instead of running without pictures.
        if (loop.clip.empty()) {
            std::fputs("recorder-sim: no H.264 encoder (libx264)\n", stderr);
            return 1;
        }
        rec.set_media_loop(std::move(loop));
    }
    // Must happen before mpeg4_rec is built from these options, and after the option loop, which
    // settles the model and the titles. With "pattern" both fields keep what the options started
    // with.
    if (!pattern_setups) {
        mpeg4.setup_records = sim::default_setup_records(titles);
        mpeg4.titles = sim::camera_titles_of(mpeg4.model);
    }
    sim::mpeg4_recorder mpeg4_rec(mpeg4);
    {
        sim::mpeg4_state state = mpeg4_rec.state();
        state.clock_offset = clock_offset;
        for (std::size_t n = 0; n < state.camera_titles.size() && n < titles.size(); ++n) {
            state.camera_titles[n] = titles[n];
        }
        if (recorded_hours > 0) {
            // The record log is made from the very spans the time line shows, so the two can't
            // disagree. Four channels is the smallest number a model has, so the count suits each
            // of them.
            state.recordings = sim::last_hours(recorded_hours, 4, now);
            state.logs = sim::record_log(state.recordings);
        }
        const auto channels = fenrix_wire::find_model(mpeg4.model)->channels;
        // Appends, since the record log may already be in place; an assignment would lose it. The
        // entries can be moved because the returned vector is a temporary that lives only for this
        // loop.
        for (sim::mpeg4_log& e : sim::mpeg4_service_log(mpeg4.model, channels, now - log_hours * 3600, now))
            state.logs.push_back(std::move(e));
        mpeg4_rec.set_state(state);
    }
    sim::ddns_server ddns(ddns_key, options.bind_address);
    // Added before the server starts, so the first lookup already finds them.
    for (const auto& [mac, address] : entries) {
        ddns.add(mac, address);
    }
    if (!rec.start()) {
        // Saved before anything else runs, as a later library call may overwrite errno.
        const int error = errno;
        if (options.http_port == 0 && options.rtsp_port == 0)
            cannot_listen("H.264 recorder", options.bind_address, 0, error, "");
        else // one of its two ports, given or the system's choice (0)
            std::fprintf(
                stderr,
                "recorder-sim: the H.264 recorder cannot listen on %s HTTP port %u and RTSP port %u: %s\n",
                options.bind_address.c_str(), options.http_port, options.rtsp_port, std::strerror(error));
        return 1;
    }
    if (!mpeg4_rec.start()) {
        cannot_listen("MPEG-4 recorder", options.bind_address, mpeg4.port, errno, "");
        return 1;
    }
    if (!ddns.start(ddns_port)) {
        cannot_listen("DDNS server", options.bind_address, ddns_port, errno, "");
        return 1;
    }
    // The firmware upgrade reaches a recorder on its port + 2. A port of the system's choice whose
    // neighbour is taken is given back for another; a port given keeps it and only loses the upgrade.
    firmware_options.bind_address = options.bind_address;
    sim::firmware_listener firmware(firmware_options);
    bool upgradable = false;
    // Each round tries the port two above the one the MPEG-4 recorder now has. Round 0 uses its
    // first port and up to 20 restarts follow, so there are at most 21 tries before the recorder
    // goes on without the upgrade.
    for (int attempt = 0; !upgradable; ++attempt) {
        // Computed as unsigned, so port 65534 gives 65536 and fails the range test. Cast to 16
        // bits first, it would become 0, which asks the system for a free port that no client
        // would look for.
        const unsigned upgrade_port = mpeg4_rec.port() + 2u;
        upgradable = upgrade_port <= 0xFFFF && firmware.start(static_cast<std::uint16_t>(upgrade_port));
        if (upgradable)
            break;
        // Taken before firmware.stop(), which may change errno. When the port lies beyond 65535,
        // start was never called and errno says nothing about it, so a fitting error is put in its
        // place.
        const int error = upgrade_port <= 0xFFFF ? errno : EADDRNOTAVAIL;
        firmware.stop();
        if (mpeg4.port != 0 || attempt == 20) {
            cannot_listen("firmware listener", options.bind_address, upgrade_port, error,
                          "; the firmware upgrade cannot reach this recorder");
            break;
        }
        // As mpeg4.port is 0 here, starting again lets the system choose anew, and the next round
        // reads the new port.
        mpeg4_rec.stop();
        if (!mpeg4_rec.start()) {
            cannot_listen("MPEG-4 recorder", options.bind_address, mpeg4.port, errno, "");
            return 1;
        }
    }
    // Installed only now, which loses nothing: a signal sent during the start stays pending while
    // blocked and reaches its handler at the first wait.
    std::signal(SIGINT, on_signal);
    std::signal(SIGTERM, on_signal);
    std::signal(SIGUSR1, on_count_signal);
    // Printed once the servers listen, so whoever reads this line can connect at once. The ports
    // are asked from the servers because the options may hold 0; firmware_port=0 says there is no
    // upgrade.
    std::printf("http_port=%u rtsp_port=%u mpeg4_port=%u ddns_port=%u firmware_port=%u\n", rec.http_port(),
                rec.rtsp_port(), mpeg4_rec.port(), ddns.port(), upgradable ? firmware.port() : 0u);
    std::fflush(stdout);
    // The signals stay blocked but while the main thread waits (for a signal, or for input with
    // --console), so a signal between a check of the flags and the wait still ends the wait.
    sim::console console(rec, mpeg4_rec);
    std::string pending; // console input not yet ended by a line end
    bool input_open = console_input;
    while (!stop_asked) {
        if (!count_asked) {
            if (input_open) {
                pollfd in{STDIN_FILENO, POLLIN, 0};
                // Changes the mask and waits in one step. A signal makes it return -1, so no read
                // follows and the flags are looked at. A closed input also counts as ready, and
                // read_commands then reports its end.
                if (ppoll(&in, 1, nullptr, &unblocked) > 0)
                    input_open = read_commands(console, pending);
            } else {
                sigsuspend(&unblocked);
            }
        }
        if (count_asked) {
            // Pending signals of one kind don't queue, so several SIGUSR1 sent close together may
            // give a single line.
            count_asked = 0;
            std::printf("loop_frames_sent=%lld\n", rec.loop_frames_sent());
            std::fflush(stdout);
        }
        // The console's input ended: so does the program.
        if (console_input && !input_open)
            break;
    }
    // The servers stop in the reverse order of their start. If the firmware listener never came
    // up, it was already stopped in the loop above, so its stop() has to bear a second call.
    firmware.stop();
    ddns.stop();
    mpeg4_rec.stop();
    rec.stop();
    // Read after rec.stop(), to give the final count.
    if (loop_channels > 0) {
        std::printf("loop_frames_sent=%lld\n", rec.loop_frames_sent());
    }
    return 0;
}
