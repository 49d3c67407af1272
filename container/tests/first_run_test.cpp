// A newcomer's first run without a display: scripts/run's headless path (no build) against the
// simulated recorder, with an empty configuration folder. Each picture it promises exists and shows
// what it says, and its standard error holds no line the user cannot act on.
#include "test_support/folder_lock.h"
#include "test_support/picture_measures.h"
#include "test_support/temp_folder.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>

namespace {

using test_support::grey_spread;

const std::string bin = DURVEL_BIN_DIR;

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The default skin's colour of a recorded block on the time-line clock.
constexpr QRgb block_colour = 0xff28aa5a;

TEST(FirstRun, HeadlessRunLeavesEveryPromisedPictureAndAQuietStandardError) {
    // scripts/run writes the address book beside the modules, as the viewer's tests do: one at a time.
    test_support::folder_lock lock(bin + "/main_dialog_test.lock", {bin + "/setup.bin"});
    test_support::temp_folder home("first_run");
    const std::string runtime = home / "runtime";
    ASSERT_EQ(::mkdir(runtime.c_str(), 0700), 0);
    const std::string out = home / "pictures";
    // An empty configuration folder: nothing registered, no address book of the user's.
    const std::string command = "env -u DURVEL_REGISTRY -u DURVEL_TRACE HOME='" + home.path() +
                                "' XDG_CONFIG_HOME='" + home / "config" + "' XDG_RUNTIME_DIR='" + runtime +
                                "' '" SOURCE_DIR "/scripts/run' --no-build --bin '" + bin + "' --out '" + out +
                                "' >'" + home / "out.txt" + "' 2>'" + home / "err.txt" + "'";
    const int status = std::system(command.c_str());
    const std::string said = read_file(home / "out.txt"), errors = read_file(home / "err.txt");
    ASSERT_TRUE(WIFEXITED(status)) << said << errors;
    EXPECT_EQ(WEXITSTATUS(status), 0) << said << errors;

    // Its last lines name every picture, which exists.
    for (const char* name : {"durvel_live.png", "durvel_live_wall.png", "durvel_live_saved.avi", "durvel_search.png",
                             "durvel_playback.png", "ostrel_live_saved.png"}) {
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

} // namespace
