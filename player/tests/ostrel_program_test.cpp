// The program end to end: `Ostrel --screenshot=PATH FILE` plays a generated backup file (H.264 and
// the in-house codec) and grabs its window playing; a file that is no backup ends with 1.
#include "backup_gen/backup_gen.h"
#include "test_support/temp_folder.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

int run_program(const std::string& args) {
    const std::string command = std::string(OSTREL_PROGRAM) + " " + args + " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(OstrelProgram, PlaysAFileAndGrabsItsWindow) {
    test_support::temp_folder dir("ostrel_prog");
    struct row {
        const char* name;
        backup_gen::payload_kind payload;
        int stream_type;
    };
    for (const row& r : {row{"h264", backup_gen::payload_kind::h264, 8},
                         row{"inhouse", backup_gen::payload_kind::inhouse, 0}}) {
        SCOPED_TRACE(r.name);
        backup_gen::options o;
        o.payload = r.payload;
        o.stream_type = r.stream_type;
        o.seconds = 4;
        const std::string file = dir / (std::string("cam_1_2_") + r.name + ".avi");
        std::string error;
        ASSERT_TRUE(backup_gen::write(file, o, backup_gen::plan(o), error)) << error;
        const std::filesystem::path shots = std::filesystem::path(DURVEL_BIN_DIR) / ".." / "screenshots";
        std::filesystem::create_directories(shots);
        const std::string png = (shots / (std::string("Ostrel_") + r.name + ".png")).string();
        std::filesystem::remove(png);
        EXPECT_EQ(run_program("--screenshot=" + png + " --after=1500 \"" + file + "\""), 0);
        QImage shot(QString::fromStdString(png));
        ASSERT_FALSE(shot.isNull());
        // The middle of the video area shows the picture, not the black of an empty window.
        const QRgb middle = shot.pixel(shot.width() / 2, shot.height() / 2);
        EXPECT_GT(qRed(middle) + qGreen(middle) + qBlue(middle), 60);
    }
    dir.put("nothing.avi", "no backup here");
    EXPECT_EQ(run_program("--screenshot=" + dir / "none.png" + " --after=200 " + dir / "nothing.avi"), 1);
}

} // namespace
