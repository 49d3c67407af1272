// recorder-sim as scripts/run starts it, met through the suite's own clients: the cameras titled, the
// last hours recorded on cameras 1 to 4 (time line and record log), and the setup records its defaults.
#include "TIRVANLIB.h"
#include "fenrix.h"
#include "fenrix/wire.h"
#include "sim/default_setups.h"
#include "sim/recorder_state.h"
#include "test_support/child_process.h"
#include "test_support/notify_window.h"
#include "test_support/temp_folder.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <ctime>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace w = fenrix_wire;

// The program, its ports from its first line; ended at the end of the test.
class program {
public:
    explicit program(std::vector<std::string> args) {
        args.insert(args.begin(), RECORDER_SIM);
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        if (posix_spawn(&pid_, RECORDER_SIM, &actions, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        out_ = ::fdopen(fds[0], "r");
        char line[256] = {};
        if (out_ != nullptr && std::fgets(line, sizeof line, out_) != nullptr)
            std::sscanf(line, "http_port=%d rtsp_port=%*d mpeg4_port=%d ddns_port=%d", &http_port,
                        &mpeg4_port, &ddns_port);
    }
    ~program() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
        if (out_ != nullptr)
            std::fclose(out_);
    }
    program(const program&) = delete;
    program& operator=(const program&) = delete;

    int http_port = 0;
    int mpeg4_port = 0;
    int ddns_port = 0;

private:
    pid_t pid_ = -1;
    FILE* out_ = nullptr;
};

constexpr int zone = 13; // the MPEG-4 recorder's zone

_sDVR_DTIME dtime(std::int64_t gmt) {
    _sDVR_DTIME t{};
    zuXTime x(static_cast<std::int32_t>(gmt), zone, 0);
    x.toTime(static_cast<std::int32_t>(gmt), t, 0);
    return t;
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
    const int id = tirvan_deviceConnect(window.hwnd(), "127.0.0.1", sim.http_port, 1, "admin", "1234",
                                        static_cast<ZRV_PRODUCT_CODE>(173), 0);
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
        const int id = tirvan_deviceConnect(window.hwnd(), "127.0.0.1", sim.http_port, 1, r.user, r.password,
                                            static_cast<ZRV_PRODUCT_CODE>(173), 0);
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
        test_support::child_options o;
        o.err_file = logs / "err.txt";
        int status = -1;
        // One taken as another would listen until it is killed.
        test_support::run_program({RECORDER_SIM, "--ddns-port", port}, o, &status, std::chrono::seconds(20));
        EXPECT_EQ(status, 2);
        EXPECT_EQ(logs.contents("err.txt").rfind("usage: recorder-sim", 0), 0u) << logs.contents("err.txt");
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
