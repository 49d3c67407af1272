// recorder-sim as scripts/run starts it, met through the suite's own clients: the cameras titled, the
// last hours recorded on cameras 1 to 4 (time line and record log), and the setup records its defaults;
// its ports as given, also after a kill; its console, logs and alarm outputs.
#include "TIRVANLIB.h"
#include "fenrix.h"
#include "fenrix/wire.h"
#include "firmware/fw_protocol.h"
#include "sim/default_setups.h"
#include "sim/recorder_state.h"
#include "test_support/child_process.h"
#include "test_support/notify_window.h"
#include "test_support/ports.h"
#include "test_support/recorder_process.h"
#include "test_support/temp_folder.h"
#include "test_support/build_paths.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <ctime>
#include <fstream>
#include <set>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace w = fenrix_wire;

// The program, its ports from its first line; ended at the end of the test (SIGTERM, SIGKILL when it
// does not end). With `console` its standard input is a pipe the test writes commands to.
class program {
public:
    explicit program(std::vector<std::string> args, bool console = false) {
        args.insert(args.begin(), RECORDER_SIM);
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        int fds[2], in[2] = {-1, -1};
        if (::pipe(fds) != 0 || (console && ::pipe(in) != 0))
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        if (console) {
            posix_spawn_file_actions_adddup2(&actions, in[0], 0);
            posix_spawn_file_actions_addclose(&actions, in[1]);
        }
        if (posix_spawn(&pid_, RECORDER_SIM, &actions, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        if (console) {
            ::close(in[0]);
            in_ = in[1];
        }
        out_ = ::fdopen(fds[0], "r");
        const std::string first = line();
        std::sscanf(first.c_str(), "http_port=%d rtsp_port=%d mpeg4_port=%d ddns_port=%d firmware_port=%d",
                    &http_port, &rtsp_port, &mpeg4_port, &ddns_port, &firmware_port);
    }
    ~program() {
        if (in_ >= 0)
            ::close(in_);
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            if (!ended_within(std::chrono::seconds(20)))
                kill_now();
        }
        if (out_ != nullptr)
            std::fclose(out_);
    }
    program(const program&) = delete;
    program& operator=(const program&) = delete;

    // The next line it prints, without its line end; empty at the end of its output.
    std::string line() {
        char text[512] = {};
        if (out_ == nullptr || std::fgets(text, sizeof text, out_) == nullptr)
            return {};
        std::string l = text;
        if (!l.empty() && l.back() == '\n')
            l.pop_back();
        return l;
    }
    // A console command and the program's answer to it.
    std::string command(const std::string& text) {
        const std::string l = text + "\n";
        if (in_ < 0 || ::write(in_, l.data(), l.size()) != static_cast<ssize_t>(l.size()))
            return {};
        return line();
    }
    void signal(int number) { ::kill(pid_, number); }
    pid_t pid() const { return pid_; }
    // Whether its main thread sleeps (in the wait for its next input or signal), as /proc tells.
    bool main_thread_sleeps() const {
        std::ifstream in("/proc/" + std::to_string(pid_) + "/stat");
        std::string stat;
        std::getline(in, stat);
        const std::size_t end = stat.rfind(')'); // the program's name may hold anything
        return end != std::string::npos && stat.size() > end + 2 && stat[end + 2] == 'S';
    }
    // Killed as a crash or the operator's kill -9 ends it.
    void kill_now() {
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status_, 0);
        pid_ = -1;
    }
    // Whether it ended by itself within `limit`; then `status()` is its wait status.
    bool ended_within(std::chrono::milliseconds limit) {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (pid_ > 0) {
            if (::waitpid(pid_, &status_, WNOHANG) == pid_) {
                pid_ = -1;
                break;
            }
            if (std::chrono::steady_clock::now() > until)
                return false;
            ::usleep(20 * 1000);
        }
        return true;
    }
    int status() const { return status_; }

    int http_port = 0;
    int rtsp_port = 0;
    int mpeg4_port = 0;
    int ddns_port = 0;
    int firmware_port = 0;

private:
    pid_t pid_ = -1;
    int in_ = -1;
    int status_ = 0;
    FILE* out_ = nullptr;
};

constexpr int zone = 13; // the MPEG-4 recorder's zone

_sDVR_DTIME dtime(std::int64_t gmt) {
    _sDVR_DTIME t{};
    zuXTime x(static_cast<std::int32_t>(gmt), zone, 0);
    x.toTime(static_cast<std::int32_t>(gmt), t, 0);
    return t;
}

// A login to the H.264 recorder at `port` through the SDK, as the viewer makes it: its id, or -1.
int h264_login(HWND window, int port, const char* user = "admin", const char* password = "1234") {
    return tirvan_deviceConnect(window, "127.0.0.1", port, 1, user, password,
                                static_cast<ZRV_PRODUCT_CODE>(173), 0);
}

TEST(RecorderSimProgram, TitlesRecordingsAndSetupRecordsAreARecordersOwn) {
    program sim({"--model", "132", "--recorded-hours", "2", "--titles", "Gate", "--ddns-port", "0"});
    ASSERT_GT(sim.mpeg4_port, 0);
    ASSERT_GT(sim.http_port, 0);
    test_support::notify_window window;
    const int handle = dvrOpen("127.0.0.1", static_cast<unsigned short>(sim.mpeg4_port), "admin", "1234",
                               window.hwnd(), 5000);
    ASSERT_GE(handle, 0);

    // The cameras' titles: the one given, CAM n for the others.
    void* block = nullptr;
    ASSERT_EQ(dvrGetCameraInfo(handle, &block), 0);
    dvr_camera_info cameras{};
    std::memcpy(&cameras, block, sizeof cameras);
    dvrFreeMemory(block);
    EXPECT_STREQ(cameras.camera[0].title, "Gate");
    EXPECT_STREQ(cameras.camera[1].title, "CAM 2");

    // Half an hour ago cameras 1 to 4 recorded and the others did not.
    const std::int64_t now = std::time(nullptr);
    _sDVR_DTIME at = dtime(now - 1800);
    ASSERT_EQ(dvrGetTimeline(handle, &at, 0xFFFF, 900, 1, &block), 0);
    const auto* line = static_cast<const dvr_timeline*>(block);
    ASSERT_EQ(line->count, 16);
    for (int ch = 0; ch < 16; ++ch) {
        SCOPED_TRACE(ch);
        EXPECT_EQ(line->entry[ch].channel, ch);
        EXPECT_EQ(line->entry[ch].record_type != 0, ch < 4);
    }
    dvrFreeMemory(block);
    // The record log says the same, a record event each quarter hour of each camera.
    _sDVR_DTIME from = dtime(now - 2 * 3600), to = dtime(now);
    ASSERT_EQ(dvrGetLog(handle, &from, &to, 16, 1, &block, 100), 0);
    const auto* page = static_cast<const dvr_log_page*>(block);
    EXPECT_GE(page->count, 4 * 8);
    for (int i = 0; i < page->count; ++i) {
        EXPECT_EQ(page->record[i].category, 16);
        EXPECT_LT(page->record[i].value, 4);
    }
    dvrFreeMemory(block);

    // The setup record the viewer fetches is the recorder's own default, titled as its cameras.
    std::vector<unsigned char> record(FENRIX_SETUP_QX);
    ASSERT_EQ(dvrGetSetupQX(handle, 0, record.data(), "1234"), 0);
    EXPECT_TRUE(std::string(record.begin(), record.end()) ==
                sim::default_setup_record(w::family_qx, sim::camera_titles("Gate")));
    dvrReleaseSetup(handle);
    dvrClose(handle);

    // The H.264 recorder names its cameras the same way.
    ASSERT_EQ(tirvan_initialize(), 0);
    const int id = h264_login(window.hwnd(), sim.http_port);
    ASSERT_GE(id, 0);
    _sZRV_CAMERA_INFO info{};
    ASSERT_EQ(tirvan_getCameraInfo(id, &info), 0);
    EXPECT_STREQ(info.camera[0].title, "Gate");
    EXPECT_STREQ(info.camera[1].title, "CAM%202");
    tirvan_deviceDisconnect(id);
    tirvan_uninitialize();
}

// The H.264 recorder's two accounts as the options set them, read through the SDK as the viewer
// reads them: the administrator's group, the second account's group and the rights of its group.
TEST(RecorderSimProgram, TheSecondAccountHasTheGroupAndRightsItsOptionsGive) {
    program sim({"--user2", "boss", "--password2", "5678", "--group2", "MANAGER", "--rights2",
                 "live,search,setup", "--ddns-port", "0"});
    ASSERT_GT(sim.http_port, 0);
    test_support::notify_window window;
    ASSERT_EQ(tirvan_initialize(), 0);
    const struct {
        const char* user;
        const char* password;
        int group;
        int searchman, setupman, archman, searchusr;
    } rows[] = {
        {"admin", "1234", 1, 1, 1, 0, 0},
        {"boss", "5678", 2, 1, 1, 0, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.user);
        const int id = h264_login(window.hwnd(), sim.http_port, r.user, r.password);
        ASSERT_GE(id, 0);
        _sUSER_AUTHORITY authority{};
        ASSERT_EQ(tirvan_getUserAuthority(id, authority), 0);
        EXPECT_STREQ(authority.login_user, r.user);
        EXPECT_EQ(authority.login_group, r.group);
        EXPECT_EQ(authority.searchman, r.searchman);
        EXPECT_EQ(authority.setupman, r.setupman);
        EXPECT_EQ(authority.archman, r.archman);
        EXPECT_EQ(authority.searchusr, r.searchusr);
        _sLIVESTATUS live{};
        ASSERT_EQ(tirvan_getLiveStatus(id, &live), 0);
        EXPECT_EQ(live.login_group, r.group);
        EXPECT_EQ(live.channel_count, 4);
        tirvan_deviceDisconnect(id);
    }
    tirvan_uninitialize();
}

// Two runs side by side (as two scripts/run) each get ports of their own, the DDNS server's too; a
// server that cannot listen names the address and port it could not take, and why.
// The program given options it refuses: its exit status, and what it said on standard error.
struct refusal {
    int status = -1;
    std::string said;
};
refusal refused(const std::vector<std::string>& options) {
    const test_support::temp_folder logs("recorder_sim_refused");
    test_support::child_options o;
    o.err_file = logs / "err.txt";
    std::vector<std::string> argv = {RECORDER_SIM};
    argv.insert(argv.end(), options.begin(), options.end());
    refusal r;
    // An option taken for another would have it listen until it is killed.
    test_support::run_program(argv, o, &r.status, std::chrono::seconds(20));
    r.said = logs.contents("err.txt");
    return r;
}

TEST(RecorderSimProgram, RunsSideBySideAndNamesWhereItCannotListen) {
    program first({"--model", "132"}), second({"--model", "132"});
    ASSERT_GT(first.mpeg4_port, 0);
    ASSERT_GT(second.mpeg4_port, 0) << "the second run did not start beside the first";
    EXPECT_NE(first.mpeg4_port, second.mpeg4_port);
    EXPECT_GT(first.ddns_port, 0);
    EXPECT_NE(first.ddns_port, second.ddns_port);

    const test_support::temp_folder logs("recorder_sim_listen");
    struct row {
        const char* what;
        std::vector<std::string> args;
        std::string said;
    };
    const row rows[] = {
        {"a DDNS port taken",
         {"--ddns-port", std::to_string(first.ddns_port)},
         "the DDNS server cannot listen on 127.0.0.1 port " + std::to_string(first.ddns_port) + ": " +
             std::strerror(EADDRINUSE)},
        {"an address of no interface here",
         {"--bind", "192.0.2.1"},
         "the H.264 recorder cannot listen on 192.0.2.1 port 0 (a free port of the system's choice): " +
             std::string(std::strerror(EADDRNOTAVAIL))},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        std::vector<std::string> argv = {RECORDER_SIM, "--model", "132"};
        argv.insert(argv.end(), r.args.begin(), r.args.end());
        test_support::child_options o;
        o.err_file = logs / "err.txt";
        int status = -1;
        test_support::run_program(argv, o, &status);
        EXPECT_EQ(status, 1);
        EXPECT_NE(logs.contents("err.txt").find("recorder-sim: " + r.said + "\n"), std::string::npos)
            << logs.contents("err.txt");
    }
    // A port that is none is refused, not bound as another.
    for (const char* port : {"70000", "-1", "9000x"}) {
        SCOPED_TRACE(port);
        const refusal r = refused({"--ddns-port", port});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.said.rfind("recorder-sim: --ddns-port " + std::string(port) +
                                   " is no port\nusage: recorder-sim",
                               0),
                  0u)
            << r.said;
    }
}

} // namespace

// A camera renamed in the recorder's setup (the record the viewer's DVR Setup writes back) is the
// title its camera query answers, on every later connection: the recorder keeps one title, in the
// record of its own family.
TEST(RecorderSimProgram, ACameraRenamedInTheSetupIsTheCamerasTitle) {
    struct row {
        const char* model;
        std::size_t size;
        std::function<int(int, void*)> get, set;
    };
    const auto plain = [](int (*call)(int, void*, const char*)) {
        return [call](int handle, void* record) { return call(handle, record, "1234"); };
    };
    const auto reserved = [](int (*call)(int, int, void*, const char*)) {
        return [call](int handle, void* record) { return call(handle, 0, record, "1234"); };
    };
    const row rows[] = {
        {"132", FENRIX_SETUP_QX, reserved(dvrGetSetupQX), reserved(dvrSetSetupQX)},
        {"10", FENRIX_SETUP_VKA16, reserved(dvrGetSetupVKA16Ex), reserved(dvrSetSetupVKA16Ex)},
        {"5", FENRIX_SETUP_VKB16, plain(dvrGetSetupVKB16), plain(dvrSetSetupVKB16)},
        {"7", FENRIX_SETUP_VKB8, plain(dvrGetSetupVKB8), plain(dvrSetSetupVKB8)},
        {"23", FENRIX_SETUP_VKD, plain(dvrGetSetupVKD), plain(dvrSetSetupVKD)},
        {"3", FENRIX_SETUP_ZEL4, plain(dvrGetSetupZEL4), plain(dvrSetSetupZEL4)},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::string("model ") + r.model);
        program sim({"--model", r.model, "--ddns-port", "0"});
        ASSERT_GT(sim.mpeg4_port, 0);
        test_support::notify_window window;
        const auto open = [&] {
            return dvrOpen("127.0.0.1", static_cast<unsigned short>(sim.mpeg4_port), "admin", "1234",
                           window.hwnd(), 5000);
        };
        const auto titles = [](int handle) {
            void* block = nullptr;
            dvr_camera_info cameras{};
            if (dvrGetCameraInfo(handle, &block) == 0) {
                std::memcpy(&cameras, block, sizeof cameras);
                dvrFreeMemory(block);
            }
            return std::make_pair(std::string(cameras.camera[0].title), std::string(cameras.camera[1].title));
        };
        int handle = open();
        ASSERT_GE(handle, 0);
        EXPECT_EQ(titles(handle).first, "CAM 1");

        // The setup shows camera 1 titled as its tiles show it; the operator renames it.
        std::vector<char> record(r.size);
        ASSERT_EQ(r.get(handle, record.data()), 0);
        const std::string shown("CAM 1\0", 6);
        const auto at = std::search(record.begin(), record.end(), shown.begin(), shown.end());
        ASSERT_NE(at, record.end()) << "the record names camera 1";
        std::copy_n("GATE\0", 5, at);
        ASSERT_EQ(r.set(handle, record.data()), 0);
        dvrReleaseSetup(handle);
        dvrClose(handle);

        handle = open();
        ASSERT_GE(handle, 0);
        EXPECT_EQ(titles(handle), std::make_pair(std::string("GATE"), std::string("CAM 2")));
        std::fill(record.begin(), record.end(), 0);
        ASSERT_EQ(r.get(handle, record.data()), 0);
        const std::string renamed("GATE\0", 5);
        EXPECT_EQ(std::search(record.begin(), record.end(), shown.begin(), shown.end()), record.end());
        EXPECT_NE(std::search(record.begin(), record.end(), renamed.begin(), renamed.end()), record.end())
            << "the setup shows the new name";
        dvrReleaseSetup(handle);
        dvrClose(handle);
    }
}

namespace {

// Waits for what `ready` tells, up to `limit`.
bool wait_for(const std::function<bool()>& ready, std::chrono::seconds limit = std::chrono::seconds(20)) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!ready()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        ::usleep(20 * 1000);
    }
    return true;
}

std::int64_t gmt_of(const _sDVR_DTIME& t) {
    _sDVR_DTIME copy = t;
    return zuXTime(0, zone, 0).toTime(copy, zuXTime::TIME_EXACT);
}

} // namespace

// Both recorders, first on ports of the system's choice, killed while clients are connected and started
// again on the ports they had, listen on the ports given: they are where the address book found them,
// and their clients log in again.
TEST(RecorderSimProgram, KilledAndStartedAgainItServesOnItsPorts) {
    std::vector<std::string> ports = {"--ddns-port", "0"};
    int http = 0, rtsp = 0, mpeg4 = 0;
    test_support::notify_window window;
    ASSERT_EQ(tirvan_initialize(), 0);
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run == 0 ? "first start" : "started again after the kill");
        program sim(ports);
        if (run == 0) {
            http = sim.http_port;
            rtsp = sim.rtsp_port;
            mpeg4 = sim.mpeg4_port;
            ASSERT_TRUE(http > 0 && rtsp > 0 && mpeg4 > 0);
            ports = {"--http-port",  std::to_string(http),  "--rtsp-port", std::to_string(rtsp),
                     "--mpeg4-port", std::to_string(mpeg4), "--ddns-port", "0"};
        }
        EXPECT_EQ(sim.http_port, http);
        EXPECT_EQ(sim.rtsp_port, rtsp);
        ASSERT_EQ(sim.mpeg4_port, mpeg4);
        const int handle =
            dvrOpen("127.0.0.1", static_cast<unsigned short>(mpeg4), "admin", "1234", window.hwnd(), 5000);
        ASSERT_GE(handle, 0);
        const int id = h264_login(window.hwnd(), http);
        EXPECT_GE(id, 0);
        _sZRV_SYSTEM_INFO info{};
        EXPECT_EQ(tirvan_getSystemInfo(id, &info), 0);
        if (run == 0) {
            // The recorder dies under its clients.
            sim.kill_now();
            EXPECT_TRUE(WIFSIGNALED(sim.status()));
        }
        tirvan_deviceDisconnect(id);
        dvrClose(handle);
    }
    tirvan_uninitialize();

    // A port that is none is refused, and says which.
    for (const char* flag : {"--http-port", "--rtsp-port", "--mpeg4-port"}) {
        SCOPED_TRACE(flag);
        const refusal r = refused({flag, "65536"});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.said.rfind("recorder-sim: " + std::string(flag) + " 65536 is no port\n", 0), 0u)
            << r.said;
    }
}

// A blocking TCP connection to 127.0.0.1:port; -1 when refused.
int connect_to(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0)
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

bool send_word(int fd, std::uint32_t value) {
    const std::uint32_t wire = htonl(value);
    return ::send(fd, &wire, 4, MSG_NOSIGNAL) == 4;
}

// The next word, once it came whole within `limit`; -1 otherwise.
std::int64_t read_word(int fd, std::chrono::milliseconds limit) {
    std::uint32_t wire = 0;
    auto* p = reinterpret_cast<char*>(&wire);
    for (std::size_t got = 0; got < 4;) {
        pollfd r{fd, POLLIN, 0};
        if (::poll(&r, 1, static_cast<int>(limit.count())) <= 0)
            return -1;
        const ssize_t n = ::recv(fd, p + got, 4 - got, 0);
        if (n <= 0)
            return -1;
        got += static_cast<std::size_t>(n);
    }
    return ntohl(wire);
}

// The firmware listener sits on the MPEG-4 port + 2, as an upgrade looks for it, and writes an image
// into its flash for the time it is given: its second acknowledgement comes only after that time.
TEST(RecorderSimProgram, ItsFirmwareListenerWritesItsFlashForTheTimeGiven) {
    program sim({"--model", "23", "--flash-ms", "5000"});
    ASSERT_GT(sim.mpeg4_port, 0);
    ASSERT_EQ(sim.firmware_port, sim.mpeg4_port + 2);
    const int fd = connect_to(sim.firmware_port);
    ASSERT_GE(fd, 0);
    const std::string image(1000, 'i');
    ASSERT_TRUE(send_word(fd, fw::cmd_image));
    EXPECT_EQ(read_word(fd, std::chrono::seconds(20)), fw::handshake_answer(fw::cmd_image));
    ASSERT_TRUE(send_word(fd, static_cast<std::uint32_t>(image.size())));
    EXPECT_EQ(read_word(fd, std::chrono::seconds(20)), static_cast<std::int64_t>(image.size()));
    ASSERT_EQ(::send(fd, image.data(), image.size(), MSG_NOSIGNAL), static_cast<ssize_t>(image.size()));
    EXPECT_EQ(read_word(fd, std::chrono::seconds(20)), fw::ack) << "it did not start writing";
    // It writes for five seconds after the first acknowledgement went out: nothing comes in the first.
    EXPECT_EQ(read_word(fd, std::chrono::seconds(1)), -1) << "it confirmed before its flash was written";
    EXPECT_EQ(read_word(fd, std::chrono::seconds(30)), fw::ack) << "it never confirmed";
    ::close(fd);

    // A time that is none is refused, and says which.
    for (const char* time : {"-1", "soon", "5s"}) {
        SCOPED_TRACE(time);
        const refusal r = refused({"--flash-ms", time});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.said.rfind(
                      "recorder-sim: --flash-ms " + std::string(time) + " is no time in milliseconds\n", 0),
                  0u)
            << r.said;
    }
}

// The first bytes of an RTSP reply on `fd` within `limit`; empty when none came.
std::string rtsp_reply(int fd, std::chrono::milliseconds limit) {
    pollfd r{fd, POLLIN, 0};
    char text[256];
    if (::poll(&r, 1, static_cast<int>(limit.count())) <= 0)
        return {};
    const ssize_t n = ::recv(fd, text, sizeof text, 0);
    return n > 0 ? std::string(text, static_cast<std::size_t>(n)) : std::string();
}

// The H.264 recorder stops its whole process dead at the RTSP request its option names, before it
// answers, and answers once it is continued: the second PLAY of a playback, not a live PLAY nor the
// first playback's. Each PLAY on a connection of its own, so that one answer is not taken for another.
TEST(RecorderSimProgram, ItsH264RecorderStopsDeadAtTheRequestGiven) {
    program sim({"--rtsp-stop-at", "PLAY/playback:2"});
    ASSERT_GT(sim.rtsp_port, 0);
    const auto play = [&](const std::string& path) {
        const int fd = connect_to(sim.rtsp_port);
        const std::string request = "PLAY rtsp://127.0.0.1:" + std::to_string(sim.rtsp_port) + path +
                                    "?start=0 RTSP/1.0\r\nCSeq: 1\r\n\r\n";
        EXPECT_GE(fd, 0);
        if (fd >= 0) {
            EXPECT_EQ(::send(fd, request.data(), request.size(), MSG_NOSIGNAL),
                      static_cast<ssize_t>(request.size()));
        }
        return fd;
    };
    for (const char* path : {"/live", "/playback"}) {
        SCOPED_TRACE(path);
        const int fd = play(path);
        EXPECT_EQ(rtsp_reply(fd, std::chrono::seconds(20)).rfind("RTSP/1.0 ", 0), 0u);
        EXPECT_FALSE(test_support::process_stopped(sim.pid()));
        ::close(fd);
    }
    const int fd = play("/playback");
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!test_support::process_stopped(sim.pid()) && std::chrono::steady_clock::now() < until)
        ::usleep(20 * 1000);
    EXPECT_TRUE(test_support::process_stopped(sim.pid())) << "it did not stop at the second playback";
    EXPECT_EQ(rtsp_reply(fd, std::chrono::milliseconds(500)), "") << "it answered before it went on";
    sim.signal(SIGCONT);
    EXPECT_EQ(rtsp_reply(fd, std::chrono::seconds(20)).rfind("RTSP/1.0 ", 0), 0u)
        << "no answer once it went on";
    ::close(fd);

    // A request that is none is refused, and says which.
    for (const char* request : {":2", "PLAY:0", "PLAY/playback:x"}) {
        SCOPED_TRACE(request);
        const refusal r = refused({"--rtsp-stop-at", request});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.said.rfind(
                      "recorder-sim: " + std::string(request) + " is no request of the H.264 recorder\n", 0),
                  0u)
            << r.said;
    }
}

// The MPEG-4 recorder of every family's model, killed as kill -9 kills it while a client watches its live
// pictures, and started again on the same ports: the client's connection is lost, and a new login there
// finds the same model and gets its live pictures again.
class killed_model : public testing::TestWithParam<int> {};

TEST_P(killed_model, StartedAgainOnItsPortsItIsTheSameRecorder) {
    const int model = GetParam();
    test_support::recorder_process sim(RECORDER_SIM, {"--model", std::to_string(model), "--ddns-port", "0"});
    const int port = sim.port("mpeg4_port");
    ASSERT_GT(port, 0);
    const int channels = w::find_model(model)->channels;
    test_support::notify_window window;
    std::vector<BYTE> picture(static_cast<std::size_t>(FENRIX_MAX_WIDTH) * FENRIX_MAX_HEIGHT * 3);
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run == 0 ? "first start" : "started again after the kill");
        const int handle =
            dvrOpen("127.0.0.1", static_cast<unsigned short>(port), "admin", "1234", window.hwnd(), 5000);
        ASSERT_GE(handle, 0) << dvrGetLastError(handle);
        int answered = 0, version = 0;
        ASSERT_EQ(dvrGetDvrVersion(handle, &answered, &version), 0);
        EXPECT_EQ(answered, model);
        ASSERT_EQ(dvrPlayLiveStream(handle, (1 << channels) - 1, 0, 0), 0);
        // A key picture of every camera.
        std::set<int> seen;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (static_cast<int>(seen.size()) < channels && std::chrono::steady_clock::now() < until) {
            dvr_frame_info info{};
            if (dvrGetFrame(handle, picture.data(), &info, FENRIX_COLOUR_YUV420, 1, 100) == 0 &&
                info.kind == FENRIX_KIND_KEY)
                seen.insert(info.channel);
        }
        ASSERT_EQ(static_cast<int>(seen.size()), channels) << "cameras with a key picture";
        if (run == 0) {
            ASSERT_TRUE(sim.kill());
            // The client is told its recorder is gone.
            EXPECT_TRUE(window.wait_for(FENRIX_WM_DVR_LINKLOST));
            ASSERT_TRUE(sim.start_again());
            EXPECT_EQ(sim.port("mpeg4_port"), port);
        }
        dvrClose(handle);
    }
}

INSTANTIATE_TEST_SUITE_P(RecorderSimProgram, killed_model, testing::Values(4, 5, 132),
                         [](const testing::TestParamInfo<int>& info) {
                             return "model_" + std::to_string(info.param);
                         });

// With its console on, the program ends at SIGTERM also while it waits for a line.
TEST(RecorderSimProgram, TheConsoleEndsAtAStopSignal) {
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        program sim({"--console", "1", "--ddns-port", "0"}, true);
        ASSERT_GT(sim.mpeg4_port, 0);
        EXPECT_EQ(sim.command("live motion=1000"), "ok");
        EXPECT_EQ(sim.command("wrong"), "?");
        // The signal comes while it waits for the next line, not on its way back to the wait.
        ASSERT_TRUE(wait_for([&] { return sim.main_thread_sleeps(); }));
        sim.signal(signal);
        ASSERT_TRUE(sim.ended_within(std::chrono::seconds(10))) << "it went on waiting for a line";
        EXPECT_TRUE(WIFEXITED(sim.status()) && WEXITSTATUS(sim.status()) == 0);
    }
}

// An event the console sends carries the recorder's own time, as the Event Viewer shows it.
TEST(RecorderSimProgram, AConsoleEventCarriesTheRecordersTime) {
    program sim({"--console", "1", "--model", "132", "--ddns-port", "0"}, true);
    ASSERT_GT(sim.mpeg4_port, 0);
    test_support::notify_window window;
    const int handle = dvrOpen("127.0.0.1", static_cast<unsigned short>(sim.mpeg4_port), "admin", "1234",
                               window.hwnd(), 5000);
    ASSERT_GE(handle, 0);
    const std::int64_t before = std::time(nullptr);
    EXPECT_EQ(sim.command("event 14 2 1"), "ok");
    int count = 0;
    ASSERT_TRUE(wait_for([&] { return dvrGetEventCount(handle, &count) == 0 && count > 0; }));
    dvr_log_record event{};
    ASSERT_EQ(dvrGetEvent(handle, &event), 0);
    EXPECT_EQ(event.category, 14);
    EXPECT_EQ(event.sub_category, 2);
    EXPECT_GE(gmt_of(event.time), before - 1) << "year " << event.time.year;
    EXPECT_LE(gmt_of(event.time), static_cast<std::int64_t>(std::time(nullptr)) + 1);
    dvrClose(handle);
}

// With a clock offset both recorders keep a time of their own, ahead of this machine's or behind it:
// the clock they answer, the time an event carries and the hours they recorded all follow it.
TEST(RecorderSimProgram, AClockOffsetMovesEverythingOfTheRecordersTime) {
    for (const std::int64_t offset : {std::int64_t{3 * 86400 + 17}, std::int64_t{-86400}}) {
        SCOPED_TRACE(offset);
        program sim({"--clock-offset", std::to_string(offset), "--console", "1", "--model", "132",
                     "--recorded-hours", "2", "--ddns-port", "0"},
                    true);
        ASSERT_GT(sim.mpeg4_port, 0);
        const auto recorder_now = [offset] { return static_cast<std::int64_t>(std::time(nullptr)) + offset; };
        const auto near_recorder_now = [&](std::int64_t t) {
            return t >= recorder_now() - 5 && t <= recorder_now() + 5;
        };
        test_support::notify_window window;
        const int handle = dvrOpen("127.0.0.1", static_cast<unsigned short>(sim.mpeg4_port), "admin", "1234",
                                   window.hwnd(), 5000);
        ASSERT_GE(handle, 0);
        std::int32_t clock = 0;
        ASSERT_EQ(dvrGetCurrentTime(handle, &clock), 0);
        EXPECT_TRUE(near_recorder_now(clock)) << clock;
        EXPECT_EQ(sim.command("event 14 2 1"), "ok");
        int count = 0;
        ASSERT_TRUE(wait_for([&] { return dvrGetEventCount(handle, &count) == 0 && count > 0; }));
        dvr_log_record event{};
        ASSERT_EQ(dvrGetEvent(handle, &event), 0);
        EXPECT_TRUE(near_recorder_now(gmt_of(event.time))) << gmt_of(event.time);
        // Camera 1 recorded half an hour before the recorder's present, not before this machine's.
        for (const auto& [at, recorded] :
             {std::pair{recorder_now() - 1800, true},
              std::pair{static_cast<std::int64_t>(std::time(nullptr)) - 1800, false}}) {
            _sDVR_DTIME day = dtime(at);
            void* block = nullptr;
            ASSERT_EQ(dvrGetTimeline(handle, &day, 0xFFFF, 900, 1, &block), 0);
            EXPECT_EQ(static_cast<const dvr_timeline*>(block)->entry[0].record_type != 0, recorded) << at;
            dvrFreeMemory(block);
        }
        dvrClose(handle);

        ASSERT_EQ(tirvan_initialize(), 0);
        const int id = h264_login(window.hwnd(), sim.http_port);
        ASSERT_GE(id, 0);
        long gmt = 0;
        EXPECT_EQ(tirvan_getCurrentGmtTime(id, &gmt), 0);
        EXPECT_TRUE(near_recorder_now(gmt)) << gmt;
        tirvan_deviceDisconnect(id);
        tirvan_uninitialize();
    }
}

// The recorders' logs hold what a recorder in service logs, so Log finds entries of every kind it asks
// for: the MPEG-4 recorder's system codes (its plain search) or event codes (its detailed search), beside
// its record events, and the H.264 recorder's entries under each search category.
TEST(RecorderSimProgram, TheLogsHoldARecordersDayOfEntries) {
    const std::int64_t now = std::time(nullptr);
    _sDVR_DTIME from = dtime(now - 3 * 3600), to = dtime(now);
    test_support::notify_window window;
    const struct {
        const char* model;
        bool detailed;
        int flags;                // all the Log dialog's boxes of the family
        std::set<int> categories; // what the entries hold
    } rows[] = {
        {"5", false, 0xE003 | 0x4 | 0x8 | 0x20, {1, 2, 4, 8, 32}},
        {"3", false, 0xE003 | 0x4 | 0x8 | 0x20, {1, 2, 4, 8, 32}},
        {"132", true, 0x1 | 0x4 | 0x8 | 0x20, {3, 4, 5, 6, 7, 14, 15}},
        // The VKA family's search takes the record events' category (16) too.
        {"10",
         true,
         0x4000 | 0x40000 | 0xFFD | 0x8000 | 0x780000 | 0x3000 | 0x30000 | 0x1800000,
         {3, 4, 5, 6, 7, 14, 15, 16}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string("model ") + r.model);
        program sim({"--model", r.model, "--recorded-hours", "2", "--ddns-port", "0"});
        ASSERT_GT(sim.mpeg4_port, 0);
        const int handle = dvrOpen("127.0.0.1", static_cast<unsigned short>(sim.mpeg4_port), "admin", "1234",
                                   window.hwnd(), 5000);
        ASSERT_GE(handle, 0);
        void* block = nullptr;
        const unsigned char filter[512] = {};
        ASSERT_EQ(r.detailed
                      ? dvrGetLogVKA16Ex(handle, &from, &to, 1, 0, 0, 0, 100, r.flags, filter, 0xFFFF, &block)
                      : dvrGetLog(handle, &from, &to, r.flags, 1, &block, 100),
                  0);
        const auto* page = static_cast<const dvr_log_page*>(block);
        std::set<int> seen;
        for (int i = 0; i < page->count; ++i)
            seen.insert(page->record[i].category);
        EXPECT_EQ(seen, r.categories);
        EXPECT_GE(page->count, 2 * 6 - 1) << "an entry every ten minutes of the two hours recorded";
        dvrFreeMemory(block);
        dvrClose(handle);
    }

    program sim({"--ddns-port", "0"});
    ASSERT_GT(sim.http_port, 0);
    ASSERT_EQ(tirvan_initialize(), 0);
    const int id = h264_login(window.hwnd(), sim.http_port);
    ASSERT_GE(id, 0);
    for (int category = 0; category < 7; ++category) {
        SCOPED_TRACE(category);
        _sZRV_LOG* log = nullptr;
        ASSERT_EQ(tirvan_getLog(id, from, to, 1, 1L << category, &log, 100), 0);
        ASSERT_NE(log, nullptr);
        EXPECT_GT(log->count, 0);
        tirvan_free(log);
    }
    tirvan_deviceDisconnect(id);
    tirvan_uninitialize();
}

// Alarm outputs switched through the suite's clients stay switched, and each recorder reports them back:
// the MPEG-4 recorder's alarm status, the H.264 recorder's live status.
TEST(RecorderSimProgram, AlarmOutputsKeepTheirStateAndAreReportedBack) {
    program sim({"--ddns-port", "0"});
    ASSERT_GT(sim.mpeg4_port, 0);
    test_support::notify_window window;
    const int handle = dvrOpen("127.0.0.1", static_cast<unsigned short>(sim.mpeg4_port), "admin", "1234",
                               window.hwnd(), 5000);
    ASSERT_GE(handle, 0);
    int bits = -1;
    ASSERT_EQ(dvrGetAlarmStatus(handle, &bits), 0);
    EXPECT_EQ(bits, 0);
    ASSERT_EQ(dvrSetAlarmStatus(handle, 0x5), 0);
    ASSERT_EQ(dvrGetAlarmStatus(handle, &bits), 0);
    EXPECT_EQ(bits, 0x5);
    dvrClose(handle);

    ASSERT_EQ(tirvan_initialize(), 0);
    const int id = h264_login(window.hwnd(), sim.http_port);
    ASSERT_GE(id, 0);
    const auto outputs = [&] {
        _sLIVESTATUS live{};
        std::string on;
        if (tirvan_getLiveStatus(id, &live) == 0)
            for (int ch = 0; ch < live.channel_count; ++ch)
                on += (live.status[ch] & 1) ? '1' : '0';
        return on;
    };
    EXPECT_EQ(outputs(), "0000");
    EXPECT_EQ(tirvan_setAlarmOut(id, 2, 1), 0);
    EXPECT_EQ(outputs(), "0010");
    EXPECT_EQ(tirvan_setAlarmOut(id, 0x9L, 1), 0); // channels 1 and 4
    EXPECT_EQ(outputs(), "1011");
    EXPECT_EQ(tirvan_setAlarmOut(id, 2, 0), 0);
    EXPECT_EQ(outputs(), "1001");
    tirvan_deviceDisconnect(id);
    tirvan_uninitialize();
}
