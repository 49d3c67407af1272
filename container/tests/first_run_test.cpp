// A newcomer's first run without a display: scripts/run's headless path (no build) against the
// simulated recorder, with an empty configuration folder, twice at once. Each picture a run promises
// exists and shows what it says, and its standard error holds no line the user cannot act on.
#include "test_support/file_contents.h"
#include "test_support/child_process.h"
#include "test_support/folder_lock.h"
#include "test_support/picture_measures.h"
#include "test_support/temp_folder.h"
#include "test_support/build_paths.h"

#include <QImage>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using test_support::read_file;

using test_support::grey_spread;

const std::string bin = DURVEL_BIN_DIR;

// The default skin's colour of a recorded block on the time-line clock.
constexpr QRgb block_colour = 0xff28aa5a;

// Every picture the run promised, named in its last lines, shows what it says; its standard error
// holds no line the user cannot act on.
void check_run(const std::string& out, const std::string& said, const std::string& errors) {
    // Its last lines name every picture, which exists.
    for (const char* name : {"durvel_live.png", "durvel_live_wall.png", "durvel_live_saved.avi",
                             "durvel_search.png", "durvel_playback.png", "ostrel_live_saved.png"}) {
        SCOPED_TRACE(name);
        const std::string path = out + "/" + name;
        EXPECT_NE(said.find("  " + path + "\n"), std::string::npos) << said;
        EXPECT_GT(std::filesystem::exists(path) ? std::filesystem::file_size(path) : 0u, 0u);
    }

    // The live wall: four tiles, each showing a picture.
    const QImage wall(QString::fromStdString(out + "/durvel_live_wall.png"));
    ASSERT_FALSE(wall.isNull());
    for (int tile = 0; tile < 4; ++tile) {
        SCOPED_TRACE(tile);
        const int w = wall.width() / 2, h = wall.height() / 2;
        EXPECT_GT(grey_spread(wall, QRect((tile % 2) * w + 8, (tile / 2) * h + 24, w - 16, h - 48)), 20.0);
    }
    // The operator's window, live and playing: pictures in its wall area, left of the panel's buttons.
    for (const char* name : {"durvel_live.png", "durvel_playback.png"}) {
        SCOPED_TRACE(name);
        const QImage window(QString::fromStdString(out + "/" + name));
        ASSERT_EQ(window.size(), QSize(800, 600));
        EXPECT_GT(grey_spread(window, QRect(20, 30, 600, 420)), 20.0);
    }
    // The search day: the time-line clock holds recorded blocks.
    const QImage search(QString::fromStdString(out + "/durvel_search.png"));
    ASSERT_FALSE(search.isNull());
    int block_points = 0;
    for (int y = 0; y < search.height(); ++y)
        for (int x = 0; x < search.width(); ++x)
            block_points += search.pixel(x, y) == block_colour;
    EXPECT_GT(block_points, 200);
    // The player shows the saved file's picture, after its watermark check found it intact.
    const QImage player(QString::fromStdString(out + "/ostrel_live_saved.png"));
    ASSERT_FALSE(player.isNull());
    EXPECT_GT(grey_spread(player, QRect(player.width() / 4, player.height() / 4, player.width() / 2,
                                        player.height() / 2)),
              20.0);
    EXPECT_NE(errors.find("Ostrel: \"The watermark check found the file unchanged.\" [information] -> OK"),
              std::string::npos)
        << errors;

    // Nothing the user cannot act on: no runtime-folder warning, no sound-server probing.
    for (const char* noise : {"QStandardPaths", "JACK", "jack", "Jack"})
        EXPECT_EQ(errors.find(noise), std::string::npos) << noise << " in:\n" << errors;
}

// A run of scripts/run's headless path as a newcomer starts it, with an empty configuration folder:
// nothing registered, no address book of the user's.
struct headless_run {
    explicit headless_run(const test_support::temp_folder& home, const std::string& name)
        : out(home / (name + "_pictures")), out_file(home / (name + ".out")),
          err_file(home / (name + ".err")) {
        test_support::child_options o;
        o.set_env = {"HOME=" + home.path(), "XDG_CONFIG_HOME=" + home / "config",
                     "XDG_RUNTIME_DIR=" + home / "runtime"};
        o.unset_env = {"DURVEL_REGISTRY", "DURVEL_TRACE"};
        o.out_file = out_file;
        o.err_file = err_file;
        process = std::make_unique<test_support::child_process>(
            std::vector<std::string>{std::string(SOURCE_DIR) + "/scripts/run", "--no-build", "--bin", bin,
                                     "--out", out},
            o);
    }
    std::string out, out_file, err_file;
    std::unique_ptr<test_support::child_process> process;
};

// Port 9000 held while the runs go (the DDNS server's port that an earlier simulator took for itself):
// by this test when it is free, else by whoever holds it.
class port_holder {
public:
    explicit port_holder(std::uint16_t port) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd_ >= 0 &&
            (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 1) != 0)) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~port_holder() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    port_holder(const port_holder&) = delete;
    port_holder& operator=(const port_holder&) = delete;

private:
    int fd_;
};

// Two runs at once, as two people (or one, twice) start scripts/run: each does its whole job beside the
// other, whatever ports are taken.
TEST(FirstRun, HeadlessRunsSideBySideLeaveEveryPromisedPictureAndAQuietStandardError) {
    // A newcomer's settings start from the address book beside the programs when there is one: the
    // viewer's tests write theirs there (with a save folder of their own that goes when they end), so
    // they wait while the runs go, as they wait for each other.
    const test_support::folder_lock programs_folder(bin + "/main_dialog_test.lock", {});
    const port_holder taken(9000);
    test_support::temp_folder home("first_run");
    const std::string runtime = home / "runtime";
    ASSERT_EQ(::mkdir(runtime.c_str(), 0700), 0);
    std::vector<std::unique_ptr<headless_run>> runs;
    for (const char* name : {"first", "second"})
        runs.push_back(std::make_unique<headless_run>(home, name));
    for (const auto& run : runs) {
        SCOPED_TRACE(run->out);
        const std::optional<int> status = run->process->wait_for_exit(std::chrono::minutes(8));
        const std::string said = read_file(run->out_file), errors = read_file(run->err_file);
        ASSERT_TRUE(status.has_value()) << said << errors;
        EXPECT_EQ(*status, 0) << said << errors;
        check_run(run->out, said, errors);
    }
}

} // namespace
