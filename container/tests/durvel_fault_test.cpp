// Durvel under faults, each made for real with the program as a person starts it (offscreen, its boxes
// answered and told on standard error): a damaged or missing skin and a damaged address book in a
// program folder of the test's own; a signal while a connect is in progress; a second start with the
// demo; the program killed while it saves live video, then started again; a disk that fills while it
// saves (a small file system the test mounts for that run alone); a recorder stopped (SIGSTOP) while the
// program is connected to it, then the program asked to end.
#include "test_support/file_contents.h"
#include "test_support/machine_pace.h"
#include "test_support/child_process.h"
#include "test_support/ports.h"
#include "test_support/recorder_process.h"
#include "test_support/small_file_system.h"
#include "test_support/temp_folder.h"
#include "test_support/wait.h"
#include "test_support/build_paths.h"

#include "avi_backup/avi_writer.h"
#include "win/sync.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using test_support::read_file;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string bin = fs::path(DURVEL).parent_path().string();

test_support::child_options with_input(test_support::child_options o, std::string input) {
    o.input = std::move(input);
    return o;
}

test_support::child_options output_options(std::string out, std::string err) {
    test_support::child_options o;
    o.out_file = std::move(out);
    o.err_file = std::move(err);
    return o;
}

// The build's program folder for one test: every file linked (copied where no link can be made), so
// the test may replace the skin or the address book without touching the build's.
void make_program_folder(const std::string& to) {
    fs::create_directories(to);
    for (const auto& entry : fs::directory_iterator(bin)) {
        if (!entry.is_regular_file() || entry.path().filename() == "setup.bin")
            continue;
        std::error_code linked;
        fs::create_hard_link(entry.path(), fs::path(to) / entry.path().filename(), linked);
        if (linked)
            fs::copy_file(entry.path(), fs::path(to) / entry.path().filename());
    }
}

// A person's environment of the test's own: configuration, home (where the videos go) and runtime
// folder, offscreen.
class durvel_faults : public ::testing::Test {
protected:
    std::vector<std::string> environment(std::vector<std::string> more = {}) const {
        std::vector<std::string> env = {"XDG_CONFIG_HOME=" + home_ / "config",
                                        "XDG_RUNTIME_DIR=" + home_.path(), "HOME=" + home_.path(),
                                        "QT_QPA_PLATFORM=offscreen", "DURVEL_TRACE=1"};
        env.insert(env.end(), more.begin(), more.end());
        return env;
    }
    test_support::child_options options(const std::string& err, std::vector<std::string> more = {}) const {
        return test_support::environment_options(environment(std::move(more)), {"DURVEL_REGISTRY"}, err);
    }
    // The address book of `folder` gets the group `group` with one recorder at `port` (for an H.264
    // recorder, its HTTP port).
    void add_recorder(const std::string& folder, const std::string& group, int port,
                      const char* kind = "mpeg4") {
        int status = -1;
        test_support::run_program(
            {bin + "/durvel-address-entry", "--folder", folder, "--name", group, "--host", "127.0.0.1",
             "--port", std::to_string(port), "--user", "admin", "--cameras", "4", "--kind", kind},
            with_input(test_support::environment_options(environment()), "1234\n"), &status);
        ASSERT_EQ(status, 0);
    }
    std::string save_folder() const { return home_ / "SaveFolder"; }
    // A plain start of the program of `folder` until its window shows, then ended as a person ends it:
    // what it said on standard error.
    std::string start_and_end(const std::string& folder) const {
        const std::string err = home_ / "again.err", shown = home_ / "again.png";
        test_support::child_process durvel({folder + "/Durvel"},
                                           options(err, {"DURVEL_SCREENSHOT=" + shown}));
        EXPECT_TRUE(test_support::wait_until([&] { return fs::exists(shown) || !durvel.running(); }, 3min) &&
                    fs::exists(shown))
            << read_file(err);
        EXPECT_EQ(durvel.stop(30s), 0);
        return read_file(err);
    }
    // Whether the live recorder's first file grows past 64 KiB while `durvel` runs (false: it ended
    // before, or nothing was saved in time).
    bool live_saving_begins(test_support::child_process& durvel) const {
        const auto saving = [&] {
            std::error_code e;
            return fs::file_size(save_folder() + "/LIVEBACKUP_D00_C00.avi", e) > 64 * 1024 && !e;
        };
        return test_support::wait_until([&] { return saving() || !durvel.running(); }, 5min) && saving();
    }
    // A program folder of the test's own whose address book holds the group "DVR" of the recorder at
    // `port`, and the demo's picture folder: what a demo run needs.
    void demo_folders(const std::string& folder, int port) {
        ASSERT_GT(port, 0) << "the simulated recorder did not start";
        make_program_folder(folder);
        add_recorder(folder, "DVR", port);
        fs::create_directories(home_ / "demo");
    }

    test_support::temp_folder home_{"durvel_faults"};
};

// A program folder whose durv.skn is missing or damaged: Durvel says which file and why it ends, and
// ends with a failure instead of showing a window without buttons.
TEST_F(durvel_faults, AMissingOrDamagedSkinIsNamedAndTheProgramEnds) {
    const std::string folder = home_ / "program";
    make_program_folder(folder);
    const std::string skin = folder + "/durv.skn";
    const std::string good = read_file(skin);
    ASSERT_GT(good.size(), 1000u);
    // The file whole, its directory sound, but the head of its n-th picture wiped.
    const auto picture_wiped = [&good](std::uint32_t n) {
        std::string bytes = good;
        std::uint32_t offset = 0;
        std::memcpy(&offset, bytes.data() + 12 + 12 * n + 4, sizeof offset);
        bytes.replace(offset, 16, 16, '\0');
        return bytes;
    };
    const struct {
        const char* name;
        std::string bytes; // empty: no file
    } rows[] = {
        {"missing", ""},
        {"cut short", good.substr(0, good.size() / 3)},
        {"zeros", std::string(good.size(), '\0')},
        {"no skin at all", "these bytes are no skin file"},
        {"the live panel's picture damaged", picture_wiped(0)},
        {"the PTZ panel's picture damaged", picture_wiped(2)},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        fs::remove(skin);
        if (!r.bytes.empty())
            std::ofstream(skin, std::ios::binary) << r.bytes;
        const std::string err = home_ / "skin.err";
        int status = -1;
        test_support::run_program({folder + "/Durvel"}, options(err), &status, 3min);
        EXPECT_EQ(status, 1) << read_file(err);
        const std::string said = read_file(err);
        EXPECT_NE(said.find("Durvel: \"The skin file " + skin + " is missing or damaged"), std::string::npos)
            << said;
        EXPECT_NE(said.find("[error] -> OK"), std::string::npos) << said;
    }
}

// A damaged address book, or what is no address book at all (a pipe, a file far larger than any book):
// Durvel says so and goes on with an empty group list; the file stays as it was.
TEST_F(durvel_faults, ADamagedAddressBookIsToldAndLeftAsItWas) {
    const std::string folder = home_ / "program";
    make_program_folder(folder);
    add_recorder(folder, "DVR", 9);
    const std::string book = folder + "/setup.bin";
    std::string bytes = read_file(book);
    ASSERT_GT(bytes.size(), 100u);
    const auto write = [&](std::string content) {
        return [&book, content] {
            fs::remove(book);
            std::ofstream(book, std::ios::binary) << content;
        };
    };
    const struct {
        const char* name;
        std::function<void()> make;
        const char* says;
    } rows[] = {
        {"cut in its groups", write(bytes.substr(0, bytes.size() - 40)),
         "is damaged: the groups after the damage"},
        {"not an address book", write(std::string(4096, '\x7f')),
         "cannot be read: it is damaged or of another version"},
        {"a pipe",
         [&] {
             fs::remove(book);
             ASSERT_EQ(::mkfifo(book.c_str(), 0644), 0);
         },
         "cannot be read: it is no regular file"},
        {"a huge sparse file",
         [&] {
             write("")();
             fs::resize_file(book, std::uintmax_t{512} << 20);
         },
         "cannot be read: it is larger than an address book can be"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_NO_FATAL_FAILURE(r.make());
        struct stat before {};
        ASSERT_EQ(::lstat(book.c_str(), &before), 0);
        const std::string head = test_support::read_file_start(book);
        const std::string err = home_ / "book.err", shown = home_ / "book.png";
        fs::remove(shown);
        test_support::child_process durvel({folder + "/Durvel"},
                                           options(err, {"DURVEL_SCREENSHOT=" + shown}));
        ASSERT_TRUE(test_support::wait_until([&] { return fs::exists(shown); }, 3min)) << read_file(err);
        EXPECT_NE(read_file(err).find(r.says), std::string::npos) << read_file(err);
        EXPECT_TRUE(durvel.running()) << "it goes on";
        EXPECT_EQ(durvel.stop(30s), 0);
        struct stat after {};
        ASSERT_EQ(::lstat(book.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << "the file is left as it was";
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_size, before.st_size);
        EXPECT_EQ(test_support::read_file_start(book), head);
    }
}

// A recorder that takes the connection and never answers the login: the connect runs under its modal
// status window. SIGTERM ends the program there as the control's quit does (dvrStop runs), and the demo,
// whose job was not done, ends with a failure, whatever the moment of the connect: as the login arrives,
// in the middle of the wait for its answer and near that wait's end. The H.264 library's connect is cut
// short at any moment; the MPEG-4 library's open waits its own five seconds, which nothing outside it
// cuts short, so its rows begin where less than the program's end bound (four seconds) is left of it.
TEST_F(durvel_faults, ASignalDuringAConnectEndsTheProgramCleanly) {
    fs::create_directories(home_ / "demo");
    const struct {
        const char* kind;
        std::chrono::milliseconds after; // the signal's moment, counted from the login's arrival
    } rows[] = {{"h264", 0ms}, {"h264", 2000ms}, {"h264", 4500ms}, {"mpeg4", 2000ms}, {"mpeg4", 4500ms}};
    for (const auto& r : rows) {
        const std::string name = std::string(r.kind) + "_" + std::to_string(r.after.count());
        SCOPED_TRACE(name);
        // Each run starts as a person's first, whose address book is the one beside the programs, with a
        // recorder of its own, so that no connection of an earlier run waits to be taken.
        fs::remove_all(home_ / "config");
        test_support::loopback_listener recorder;
        ASSERT_GT(recorder.port(), 0);
        const std::string folder = home_ / ("program_" + name);
        ASSERT_NO_FATAL_FAILURE(make_program_folder(folder));
        ASSERT_NO_FATAL_FAILURE(add_recorder(folder, "Silent", recorder.port(), r.kind));
        const std::string err = home_ / (name + ".err");
        test_support::child_process durvel({folder + "/Durvel", "--group=Silent", "--demo=" + home_ / "demo"},
                                           options(err));
        // The connect is under way, seen from the recorder's end: the connection taken and the login
        // read from it.
        const int taken = recorder.accept_within(3min);
        ASSERT_GE(taken, 0) << read_file(err);
        pollfd login{taken, POLLIN, 0};
        char request[256];
        EXPECT_TRUE(::poll(&login, 1, 60'000) == 1 && ::recv(taken, request, sizeof request, 0) > 0)
            << read_file(err);
        std::this_thread::sleep_for(r.after);
        ASSERT_EQ(::kill(durvel.pid(), SIGTERM), 0);
        const auto status = durvel.wait_for_exit(60s);
        ::close(taken);
        ASSERT_TRUE(status.has_value()) << "SIGTERM ended it\n" << read_file(err);
        EXPECT_EQ(*status, 1) << "the demo's job was not done";
        const std::string said = read_file(err);
        EXPECT_NE(said.find("[END] dvrStop"), std::string::npos) << said;
        EXPECT_NE(said.find("Durvel: the demo stopped"), std::string::npos) << said;
    }
}

// A second start with the demo: the demo's job cannot run beside the first instance, so it says why
// and fails; a plain second start still ends silently.
TEST_F(durvel_faults, ASecondStartWithTheDemoSaysWhyAndFails) {
    const std::string shown = home_ / "first.png", first_err = home_ / "first.err";
    test_support::child_process first({DURVEL}, options(first_err, {"DURVEL_SCREENSHOT=" + shown}));
    ASSERT_TRUE(test_support::wait_until([&] { return fs::exists(shown); }, 3min)) << read_file(first_err);
    const std::string err = home_ / "second.err";
    int status = -1;
    test_support::run_program({DURVEL, "--demo=" + home_ / "demo"}, options(err), &status, 2min);
    EXPECT_EQ(status, 1);
    EXPECT_NE(read_file(err).find("Durvel: the demo did not run: another Durvel of this user is running"),
              std::string::npos)
        << read_file(err);
    test_support::run_program({DURVEL}, options(err), &status, 2min);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(read_file(err).find("another Durvel"), std::string::npos) << "a plain second start is silent";
    EXPECT_EQ(first.stop(30s), 0);
}

// A recorder that stops answering (the simulated recorder stopped with SIGSTOP: it keeps its
// connections and never answers on them) while Durvel shows and saves its live video, or while Durvel
// connects to it, or one whose every reply comes a byte at a time while Durvel connects: SIGTERM, which
// ends the program as its Exit does, ends it within seconds, for both kinds of recorder.
TEST_F(durvel_faults, ASignalEndsTheProgramWithinSecondsWhenTheRecorderStopsAnswering) {
    const struct {
        const char* name;
        const char* kind;
        const char* port;
        bool live;           // else connecting
        const char* hostile; // the recorder's replies trickle instead of stopping
    } rows[] = {
        {"mpeg4_live", "mpeg4", "mpeg4_port", true, nullptr},
        {"h264_live", "h264", "http_port", true, nullptr},
        {"mpeg4_connecting", "mpeg4", "mpeg4_port", false, nullptr},
        {"h264_connecting", "h264", "http_port", false, nullptr},
        {"h264_trickling_connect", "h264", "http_port", false, "trickle=300,keepopen"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // Each run starts as a person's first: no settings, no saved files.
        fs::remove_all(home_ / "config");
        fs::remove_all(save_folder());
        std::vector<std::string> sim_options = {"--model", "132",         "--recorded-hours",
                                                "3",       "--h264-loop", "4"};
        if (r.hostile)
            sim_options.insert(sim_options.end(), {"--hostile", r.hostile});
        test_support::recorder_process sim(bin + "/recorder-sim", sim_options);
        const int port = sim.port(r.port);
        ASSERT_GT(port, 0) << "the simulated recorder did not start";
        const std::string folder = home_ / (std::string("program_") + r.name);
        ASSERT_NO_FATAL_FAILURE(make_program_folder(folder));
        ASSERT_NO_FATAL_FAILURE(add_recorder(folder, "DVR", port, r.kind));
        const std::string demo = home_ / (std::string("demo_") + r.name);
        fs::create_directories(demo);
        const std::string err = home_ / (std::string(r.name) + ".err");
        if (!r.live && !r.hostile) {
            ASSERT_TRUE(sim.pause());
        }
        test_support::child_process durvel({folder + "/Durvel", "--group=DVR", "--demo=" + demo},
                                           options(err));
        if (r.live) {
            // Live video is on the wall and being saved: the first file grows.
            ASSERT_TRUE(live_saving_begins(durvel)) << read_file(err);
            ASSERT_TRUE(sim.pause());
        } else {
            ASSERT_TRUE(test_support::wait_until(
                [&] {
                    return read_file(err).find("attempt 1 begins") != std::string::npos || !durvel.running();
                },
                5min))
                << read_file(err);
            ASSERT_TRUE(durvel.running()) << read_file(err);
        }
        // Well inside the recorder's silence: every wait on it has begun. (An MPEG-4 recorder's open
        // waits its library's own five seconds, which nothing outside that library cuts short.)
        std::this_thread::sleep_for(r.live ? 1s : 2s);
        const auto signalled = std::chrono::steady_clock::now();
        ASSERT_EQ(::kill(durvel.pid(), SIGTERM), 0);
        const auto status = durvel.wait_for_exit(5s);
        EXPECT_TRUE(status.has_value()) << "still running "
                                        << std::chrono::duration_cast<std::chrono::milliseconds>(
                                               std::chrono::steady_clock::now() - signalled)
                                               .count()
                                        << " ms after SIGTERM\n"
                                        << read_file(err);
        if (status)
            std::printf("%s: ended %lld ms after SIGTERM\n", r.name,
                        static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                   std::chrono::steady_clock::now() - signalled)
                                                   .count()));
        EXPECT_TRUE(sim.resume());
    }
}

// The simulated recorder as scripts/run starts it, as a process of its own; its MPEG-4 port.
class recorder_process {
public:
    explicit recorder_process(const std::string& folder)
        : ports_(folder + "/ports"), sim_({bin + "/recorder-sim", "--model", "132", "--recorded-hours", "3"},
                                          output_options(ports_, folder + "/sim.err")) {}
    pid_t pid() const { return sim_.pid(); }
    int mpeg4_port() {
        int port = 0;
        test_support::wait_until([&] {
            const std::string said = read_file(ports_);
            const std::size_t at = said.find("mpeg4_port=");
            if (at != std::string::npos)
                port = std::atoi(said.c_str() + at + 11);
            return port > 0;
        });
        return port;
    }

private:
    std::string ports_;
    test_support::child_process sim_;
};

std::vector<std::string> avi_files(const std::string& folder) {
    std::vector<std::string> out;
    std::error_code e;
    for (const auto& entry : fs::directory_iterator(folder, e))
        if (entry.path().extension() == ".avi")
            out.push_back(entry.path().string());
    return out;
}

// Killed while it saves live video: the files hold what was written, and the next start completes
// them from the data, names them incomplete and says so.
TEST_F(durvel_faults, KilledWhileSavingItsFilesAreCompletedAtTheNextStart) {
    const std::string folder = home_ / "program";
    recorder_process sim(home_.path());
    ASSERT_NO_FATAL_FAILURE(demo_folders(folder, sim.mpeg4_port()));
    const std::string err = home_ / "saving.err";
    {
        test_support::child_process durvel({folder + "/Durvel", "--group=DVR", "--demo=" + home_ / "demo"},
                                           options(err));
        // Saving: a file of the live recorder grows (or the demo ended before it saved: no use waiting).
        ASSERT_TRUE(live_saving_begins(durvel)) << read_file(err);
        ASSERT_EQ(::kill(durvel.pid(), SIGKILL), 0);
        EXPECT_EQ(durvel.wait_for_exit(30s), 128 + SIGKILL);
    }
    const std::vector<std::string> left = avi_files(save_folder());
    ASSERT_FALSE(left.empty());
    // What each channel's file held on disk when the program was killed.
    std::map<int, std::uint32_t> on_disk;
    for (const std::string& f : left) {
        EXPECT_EQ(avi_backup::read_state(f.c_str()), avi_backup::file_state::writing) << f;
        const avi_backup::file_summary s = avi_backup::summarize(f.c_str());
        on_disk[s.channel] = s.pictures;
    }
    const std::string again = start_and_end(folder);
    EXPECT_NE(again.find("These recordings were left unfinished when the program last stopped"),
              std::string::npos)
        << again;
    const std::vector<std::string> now = avi_files(save_folder());
    ASSERT_EQ(now.size(), left.size());
    for (const std::string& f : now) {
        SCOPED_TRACE(f);
        EXPECT_NE(f.find("/LV_D00_C"), std::string::npos);
        EXPECT_NE(f.find("_incomplete.avi"), std::string::npos);
        EXPECT_EQ(avi_backup::read_state(f.c_str()), avi_backup::file_state::recovered);
        const avi_backup::file_summary s = avi_backup::summarize(f.c_str());
        EXPECT_GT(s.pictures, 0u);
        EXPECT_EQ(s.pictures, on_disk[s.channel]) << "every picture the killed program had written is kept";
        std::printf("killed while saving: %s keeps %u pictures (%.1f s)\n", fs::path(f).filename().c_str(),
                    s.pictures, s.seconds());
    }
}

// A save folder on a disk that fills while the demo saves live video (another writer takes the last of
// it, as anything else on a disk can): the saving stops, the user is told the disk is full, and every
// file is whole, signed and says it ended early. The disk is a small file system of this run's own,
// roomier at the start than the free space live saving asks for.
TEST_F(durvel_faults, AFullDiskStopsLiveSavingAndSaysSo) {
    const std::string folder = home_ / "program";
    recorder_process sim(home_.path());
    ASSERT_NO_FATAL_FAILURE(demo_folders(folder, sim.mpeg4_port()));
    fs::create_directories(save_folder());
    const std::string err = home_ / "full.err", demo = home_ / "demo";
    // In the run's own mount namespace: Durvel saves; once its first file holds 100 KB, the filler
    // takes the rest of the disk (a bounded wait on the file, not a guessed time).
    const std::string script =
        "\"$0\" --group=DVR --demo=\"$1\" & durvel=$!\n"
        "n=0; while [ \"$(stat -c %s \"$2/LIVEBACKUP_D00_C00.avi\" 2>/dev/null || echo 0)\" -lt 100000 ] &&\n"
        "  [ $n -lt 3000 ]; do\n"
        "  sleep 0.1; n=$((n + 1)); done\n"
        "dd if=/dev/zero of=\"$2/filler\" bs=65536 2>/dev/null\n"
        "wait $durvel";
    std::string why;
    const auto status = test_support::run_on_small_file_system(
        save_folder(), 40 << 20, {"sh", "-c", script, folder + "/Durvel", demo, save_folder()}, options(err),
        &why, 6min);
    if (!status)
        GTEST_SKIP() << why;
    const std::string said = read_file(err);
    EXPECT_EQ(*status, 0) << said;
    EXPECT_NE(said.find("Durvel: \"The disk of the save folder is full: live saving stopped."),
              std::string::npos)
        << said;
    // The demo keeps a copy of the first file, outside the small disk.
    const std::string kept = demo + "/durvel_live_saved.avi";
    ASSERT_TRUE(fs::exists(kept)) << said;
    EXPECT_EQ(avi_backup::read_state(kept.c_str()), avi_backup::file_state::ended_early);
    const avi_backup::file_summary s = avi_backup::summarize(kept.c_str());
    EXPECT_GT(s.pictures, 0u);
    std::printf("full disk: the first file keeps %.1f s (%u pictures)\n", s.seconds(), s.pictures);
}

// The program folder's config.ini with its own bound on the program's end (a copy: the build's stays).
void set_stop_limit(const std::string& folder, int ms) {
    ASSERT_TRUE(test_support::set_stop_limit(folder, std::chrono::milliseconds(ms)))
        << "config.ini names no stop limit, or cannot be written";
}

// The process's exit status when its end limit forced its end.
constexpr int forced_end_status = 3;

// Ended while it saves live video, with an end limit smaller than closing its files takes (a setting
// that stands for a large saving whose close on a slow disk outlasts the limit): by SIGTERM, by SIGHUP,
// or by both at once as a session's end sends them at a logout. The end is forced, and its exit status
// and standard error say so; but every file it saved is completed and signed first, and the player's
// watermark check finds each unchanged. The next start gives them their final names, as whole files.
TEST_F(durvel_faults, AForcedEndCompletesAndSignsTheLiveSavedFilesFirst) {
    const struct {
        const char* name;
        std::vector<int> signals;
    } rows[] = {{"SIGTERM", {SIGTERM}}, {"SIGHUP", {SIGHUP}}, {"session_end", {SIGTERM, SIGHUP}}};
    const std::string folder = home_ / "program";
    recorder_process sim(home_.path());
    ASSERT_NO_FATAL_FAILURE(demo_folders(folder, sim.mpeg4_port()));
    ASSERT_NO_FATAL_FAILURE(set_stop_limit(folder, 1));
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        fs::remove_all(save_folder());
        const std::string err = home_ / (std::string(r.name) + ".err");
        test_support::child_process durvel({folder + "/Durvel", "--group=DVR", "--demo=" + home_ / "demo"},
                                           options(err));
        ASSERT_TRUE(live_saving_begins(durvel)) << read_file(err);
        for (int signal : r.signals)
            ASSERT_EQ(::kill(durvel.pid(), signal), 0);
        const std::optional<int> status = durvel.wait_for_exit(2min);
        ASSERT_TRUE(status.has_value()) << read_file(err);
        const std::string said = read_file(err);
        EXPECT_EQ(*status, forced_end_status) << said;
        EXPECT_NE(said.find("Durvel: the program did not end within 1 ms of being asked to; it completes the "
                            "files it saves and ends without waiting for its modules (exit status 3)\n"),
                  std::string::npos)
            << said;
        const std::vector<std::string> saved = avi_files(save_folder());
        ASSERT_FALSE(saved.empty());
        for (const std::string& f : saved) {
            SCOPED_TRACE(f);
            EXPECT_EQ(avi_backup::read_state(f.c_str()), avi_backup::file_state::complete);
            // One the forced end left under its working name is named on standard error (one the orderly
            // end closed and named in time needs no word).
            if (fs::path(f).filename().string().rfind("LIVEBACKUP_", 0) == 0) {
                EXPECT_NE(said.find("Durvel: the live-saved file " + f + " is complete and signed\n"),
                          std::string::npos)
                    << said;
            }
            int checked = -1;
            test_support::run_program(
                {bin + "/Ostrel", "--screenshot=" + home_ / "checked.png", "--after=0", "--watermark", f},
                options(home_ / "ostrel.err"), &checked, 3min);
            EXPECT_EQ(checked, 0) << "the player's watermark check\n" << read_file(home_ / "ostrel.err");
            EXPECT_EQ(f.find("_incomplete"), std::string::npos);
        }
        std::printf("%s with an end limit of 1 ms: %zu files complete and signed, exit status %d\n", r.name,
                    saved.size(), *status);
    }
    // The next start (with the designed limit) names them: whole files, none told as left unfinished.
    ASSERT_NO_FATAL_FAILURE(set_stop_limit(folder, 4000));
    const std::vector<std::string> before = avi_files(save_folder());
    const std::string again = start_and_end(folder);
    EXPECT_EQ(again.find("left unfinished"), std::string::npos) << again;
    const std::vector<std::string> now = avi_files(save_folder());
    EXPECT_EQ(now.size(), before.size());
    for (const std::string& f : now) {
        SCOPED_TRACE(f);
        EXPECT_NE(f.find("/LV_D00_C"), std::string::npos);
        EXPECT_EQ(f.find("_incomplete"), std::string::npos);
        EXPECT_EQ(avi_backup::read_state(f.c_str()), avi_backup::file_state::complete);
    }
}

// A recorder stopped dead (SIGSTOP: its connections stay open and nothing answers) while the program shows
// its live pictures: SIGTERM ends the process within a few seconds, whatever its modules wait for (here
// the UI thread itself, held by a stop that waits on the recorder), and the lock with it.
TEST_F(durvel_faults, AStoppedRecorderNeverHoldsTheProgramsEnd) {
    const std::string folder = home_ / "program";
    recorder_process sim(home_.path());
    ASSERT_NO_FATAL_FAILURE(demo_folders(folder, sim.mpeg4_port()));
    ASSERT_NO_FATAL_FAILURE(set_stop_limit(folder, 2000));
    // The demo keeps the window's picture once the recorder's pictures show live.
    const std::string live = home_ / "demo/durvel_live.png", err = home_ / "stopped.err";
    test_support::child_process durvel({folder + "/Durvel", "--group=DVR", "--demo=" + home_ / "demo"},
                                       options(err));
    ASSERT_TRUE(test_support::wait_until([&] { return fs::exists(live) || !durvel.running(); }, 5min) &&
                fs::exists(live))
        << read_file(err);
    ASSERT_TRUE(test_support::stop_dead(sim.pid()));
    ASSERT_EQ(::kill(durvel.pid(), SIGTERM), 0);
    const std::optional<int> status = durvel.wait_for_exit(5s);
    ::kill(sim.pid(), SIGCONT);
    ASSERT_TRUE(status.has_value()) << "SIGTERM did not end the program\n" << read_file(err);
    // The window's thread waits on no recorder, so nothing had to be forced: the demo ends as one a
    // signal stopped before its job was done.
    EXPECT_EQ(*status, 1) << "its end was not forced\n" << read_file(err);
    EXPECT_NE(read_file(err).find("a signal ended the program before its job was done"), std::string::npos)
        << read_file(err);
    // Nothing of it is left: a plain start comes up.
    start_and_end(folder);
}

// What the program traced after the line that has `mark`: empty when the line is missing.
std::string traced_after(const std::string& said, const std::string& mark) {
    const std::size_t at = said.find(mark);
    return at == std::string::npos ? std::string() : said.substr(at);
}

// Sends `signal` to each thread of process `pid`: held (SIGSTOP), each takes it before it goes on, so
// nothing of the process runs between the signal and its handler, whichever thread would take a signal
// sent to the process.
bool signal_every_thread(pid_t pid, int signal) {
    std::error_code error;
    int sent = 0;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        const pid_t tid = std::atoi(task.path().filename().c_str());
        sent += ::syscall(SYS_tgkill, pid, tid, signal) == 0;
    }
    return !error && sent > 0;
}

// When the signal comes: `seconds` after the recorder stopped, or (`seconds` 0) as the first attempt to
// connect the recorder again reaches its time-out, when the program tries again at once.
struct quit_moment {
    std::string name;
    int seconds;
};

// The demo playing back its MPEG-4 recorder when the recorder stops dead (SIGSTOP), and SIGTERM a
// while later, as the session's end sends it: the recorder's loss may be held, handled or under way,
// but once the program is asked to end it connects to no recorder again (its trace shows no attempt
// after the signal) and nothing forces its end (never status 3). The program is held (SIGSTOP) while
// the signal is sent: its trace up to then is what it did before the signal, and what fell due
// meanwhile (an attempt's time-out, a timer) comes due with the signal, as on a busy machine where the
// program's window is slow to hear it. By default 1 and 6 s after the stop and, twice, as the first
// attempt to connect again times out; with DURVEL_SIGTERM_RUNS=N, N runs at 1 to 15 s after the stop, each
// told with its figures.
TEST_F(durvel_faults, AQuitWhileTheRecorderIsLostNeitherConnectsAgainNorForcesTheEnd) {
    // The signal as an attempt times out comes twice: the window hears it first at times.
    std::vector<quit_moment> moments = {{"1 s after the stop", 1},
                                        {"6 s after the stop", 6},
                                        {"as the first attempt to connect again times out", 0},
                                        {"again as the first attempt to connect again times out", 0}};
    if (const char* runs = std::getenv("DURVEL_SIGTERM_RUNS")) {
        moments.clear();
        for (int r = 0; r < std::atoi(runs); ++r)
            moments.push_back({std::to_string(1 + r % 15) + " s after the stop", 1 + r % 15});
    }
    // The agent's time-out of an attempt to connect.
    constexpr auto attempt_limit = std::chrono::seconds(5);
    const std::regex attempt_begins(": attempt [0-9]+ begins");
    int forced = 0, connected_after = 0;
    for (std::size_t run = 0; run < moments.size(); ++run) {
        const quit_moment& moment = moments[run];
        SCOPED_TRACE("run " + std::to_string(run + 1) + ", SIGTERM " + moment.name);
        const std::string root = home_ / ("run" + std::to_string(run));
        fs::create_directories(root);
        // Each run a first start: the registry would otherwise name the first run's program folder,
        // whose address book holds the first run's recorder.
        fs::remove_all(home_ / "config");
        recorder_process sim(root);
        const std::string folder = root + "/program";
        ASSERT_NO_FATAL_FAILURE(demo_folders(folder, sim.mpeg4_port()));
        // Its bound at this machine's pace: a busy machine's slowness alone is not a forced end.
        ASSERT_NO_FATAL_FAILURE(set_stop_limit(
            folder, static_cast<int>(test_support::paced(std::chrono::milliseconds(4000), // config.ini's
                                                         std::chrono::milliseconds(12000))
                                         .count())));
        const std::string demo = root + "/demo";
        fs::create_directories(demo);
        const std::string playing = demo + "/durvel_playback.png", err = root + "/durvel.err";
        test_support::child_process durvel({folder + "/Durvel", "--group=DVR", "--demo=" + demo},
                                           options(err));
        ASSERT_TRUE(
            test_support::wait_until([&] { return fs::exists(playing) || !durvel.running(); }, 5min) &&
            fs::exists(playing))
            << read_file(err);
        ASSERT_TRUE(test_support::stop_dead(sim.pid()));
        const std::size_t traced_at_stop = read_file(err).size();
        if (moment.seconds > 0) {
            std::this_thread::sleep_for(std::chrono::seconds(moment.seconds));
        } else {
            // The recorder's loss is found and it is connected again; its first attempt waits for a
            // login the stopped recorder never answers.
            ASSERT_TRUE(test_support::wait_until(
                [&] {
                    const std::string said = read_file(err);
                    return said.size() > traced_at_stop &&
                           std::regex_search(said.substr(traced_at_stop), attempt_begins);
                },
                2min))
                << read_file(err);
            const auto begun = std::chrono::steady_clock::now();
            // Held before its time-out and kept so past it.
            std::this_thread::sleep_until(begun + attempt_limit / 2);
            ASSERT_TRUE(test_support::stop_dead(durvel.pid()));
            std::this_thread::sleep_until(begun + attempt_limit + std::chrono::seconds(1));
        }
        if (!test_support::process_stopped(durvel.pid())) {
            ASSERT_TRUE(test_support::stop_dead(durvel.pid()));
        }
        // What the trace holds now the program is held: anything after it came once it was asked to end,
        // as each of its threads takes the signal before it goes on.
        const std::size_t traced_before = read_file(err).size();
        const auto asked = std::chrono::steady_clock::now();
        ASSERT_TRUE(signal_every_thread(durvel.pid(), SIGTERM));
        ASSERT_EQ(::kill(durvel.pid(), SIGCONT), 0);
        const std::optional<int> status = durvel.wait_for_exit(30s);
        const auto took =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked);
        ::kill(sim.pid(), SIGCONT);
        ASSERT_TRUE(status.has_value()) << "SIGTERM did not end the program\n" << read_file(err);
        const std::string said = read_file(err);
        EXPECT_FALSE(traced_after(said, "the window ends").empty()) << said;
        const std::string after = said.size() > traced_before ? said.substr(traced_before) : std::string();
        const bool attempt_after = std::regex_search(after, attempt_begins);
        forced += *status == 3;
        connected_after += attempt_after;
        std::printf("[ sigterm ] run %zu, %s: exit status %d after %lld ms, %s\n", run + 1,
                    moment.name.c_str(), *status, static_cast<long long>(took.count()),
                    attempt_after ? "a connect after the signal" : "no connect after the signal");
        std::fflush(stdout);
        EXPECT_NE(*status, 3) << "the end was forced\n" << said;
        EXPECT_FALSE(attempt_after) << "a recorder was connected again after the signal\n" << after;
    }
    std::printf("[ sigterm ] %zu runs: %d ended by force, %d connected after the signal\n", moments.size(),
                forced, connected_after);
}

// The largest resident size the process has had, in MiB (0 when it cannot be read).
long peak_mib(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atol(line.c_str() + 6) / 1024;
    return 0;
}

// An H.264 recorder that misbehaves from its first frame: its clock jumps ahead or back or stands, its
// replies come without a length on a connection it keeps open, its stream carries messages on
// channels nobody asked for, or it floods damaged key frames of one time. Durvel still shows live
// pictures on every camera's tile, holds the flood within its bound, and SIGTERM ends it within
// seconds.
TEST_F(durvel_faults, AHostileRecordersLiveVideoShowsAndTheProgramStillEnds) {
    const struct {
        const char* name;
        const char* hostile;
    } rows[] = {
        {"clock_ahead", "clock=+3600"}, {"clock_back", "clock=-3600"}, {"clock_stands", "stand"},
        {"kept_open", "keepopen"},      {"foreign", "foreign"},        {"flood", "flood=3000"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        fs::remove_all(home_ / "config");
        fs::remove_all(save_folder());
        test_support::recorder_process sim(
            bin + "/recorder-sim",
            {"--model", "132", "--recorded-hours", "3", "--h264-loop", "4", "--hostile", r.hostile});
        const int port = sim.port("http_port");
        ASSERT_GT(port, 0) << "the simulated recorder did not start";
        const std::string folder = home_ / (std::string("hostile_") + r.name);
        ASSERT_NO_FATAL_FAILURE(make_program_folder(folder));
        ASSERT_NO_FATAL_FAILURE(add_recorder(folder, "DVR", port, "h264"));
        const std::string demo = home_ / (std::string("hostile_demo_") + r.name);
        fs::create_directories(demo);
        const std::string live = demo + "/durvel_live.png", err = home_ / (std::string(r.name) + ".err");
        test_support::child_process durvel({folder + "/Durvel", "--group=DVR", "--demo=" + demo},
                                           options(err));
        // The demo keeps the window's picture once every camera's tile shows live pictures.
        EXPECT_TRUE(test_support::wait_until([&] { return fs::exists(live) || !durvel.running(); }, 4min) &&
                    fs::exists(live))
            << "no live pictures\n"
            << read_file(err);
        if (std::string(r.name) == "flood") {
            // Let the flood arrive whole: some thousand frames of 400 kB. The demo may finish its job
            // meanwhile (search, playback, live saving): the peak is read while the process lives.
            long peak = 0;
            test_support::wait_until(
                [&] {
                    if (durvel.running())
                        peak = std::max(peak, peak_mib(durvel.pid()));
                    return !durvel.running();
                },
                10s);
            std::printf("flood: peak resident size %ld MiB\n", peak);
            EXPECT_GT(peak, 0) << "the process's size was read";
            // Queued whole, the flood alone would take over 1,100 MiB.
            EXPECT_LT(peak, 1000) << "the flood was held";
            if (!durvel.running()) {
                EXPECT_EQ(durvel.wait_for_exit(5s), 0) << "the demo's job was done under the flood\n"
                                                       << read_file(err);
                continue;
            }
        }
        ASSERT_TRUE(durvel.running()) << read_file(err);
        const auto signalled = std::chrono::steady_clock::now();
        ASSERT_EQ(::kill(durvel.pid(), SIGTERM), 0);
        // Its own bound (4 s) and what a busy machine adds to a process's end.
        EXPECT_TRUE(durvel.wait_for_exit(test_support::paced(5s, 20s)).has_value())
            << "still running "
            << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                     signalled)
                   .count()
            << " ms after SIGTERM\n"
            << read_file(err);
    }
}

// Another Durvel of this user still ending (its window gone, the lock still held: played here by the
// test holding both names as such a process holds them): a new start waits for it; when it ends in time
// the new one comes up, else the new one says it cannot start yet and fails, instead of ending silently.
TEST_F(durvel_faults, AStartWhileAnEarlierOneIsEndingWaitsForItOrSaysSo) {
    const std::string folder = home_ / "program";
    make_program_folder(folder);
    ASSERT_NO_FATAL_FAILURE(set_stop_limit(folder, 1000));
    // The names as an ending program holds them, in the runtime folder of this test's environment.
    struct ending_program {
        explicit ending_program(const std::string& runtime) {
            if (const char* was = std::getenv("XDG_RUNTIME_DIR"))
                saved_runtime = was;
            ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
            lock = CreateMutex(nullptr, TRUE, "Durvel64U");
            ending = CreateMutex(nullptr, FALSE, "Durvel64U.ending");
        }
        ~ending_program() {
            end();
            if (saved_runtime.empty())
                ::unsetenv("XDG_RUNTIME_DIR");
            else
                ::setenv("XDG_RUNTIME_DIR", saved_runtime.c_str(), 1);
        }
        void end() {
            for (HANDLE* h : {&ending, &lock})
                if (*h)
                    CloseHandle(std::exchange(*h, nullptr));
        }
        std::string saved_runtime;
        HANDLE lock = nullptr;
        HANDLE ending = nullptr;
    } earlier(home_.path());
    ASSERT_TRUE(earlier.lock && earlier.ending);
    const std::string err = home_ / "refused.err";
    int status = -1;
    test_support::run_program({folder + "/Durvel"}, options(err), &status, 2min);
    EXPECT_EQ(status, 1);
    EXPECT_NE(read_file(err).find("Durvel: an earlier Durvel of this user is still ending"),
              std::string::npos)
        << read_file(err);
    EXPECT_NE(read_file(err).find("[information] -> OK"), std::string::npos) << "told in a box as well";

    // The earlier one ends while the new one waits: the new one comes up.
    const std::string waited = home_ / "waited.err", shown = home_ / "waited.png";
    test_support::child_process next({folder + "/Durvel"}, options(waited, {"DURVEL_SCREENSHOT=" + shown}));
    const auto waiting = [&] {
        return read_file(waited).find("waits for an earlier Durvel") != std::string::npos;
    };
    ASSERT_TRUE(test_support::wait_until([&] { return waiting() || !next.running(); }, 2min) && waiting())
        << read_file(waited);
    earlier.end();
    EXPECT_TRUE(test_support::wait_until([&] { return fs::exists(shown) || !next.running(); }, 3min) &&
                fs::exists(shown))
        << read_file(waited);
    EXPECT_EQ(next.stop(30s), 0);
}

} // namespace
