// The program end to end: `Ostrel --screenshot=PATH FILE` plays a generated backup file (H.264 and
// the in-house codec) and grabs its window playing; a file that is no backup ends with 1. With
// --watermark, an intact file ends with 0 and an altered one with 2, each telling its answered boxes on
// standard error.
#include "backup_gen/backup_gen.h"
#include "test_support/file_contents.h"
#include "test_support/temp_folder.h"
#include "test_support/build_paths.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using test_support::read_file;

int run_program(const std::string& args, const std::string& err = "/dev/null") {
    // Started as from a shell without a session: no runtime folder is set.
    const std::string command =
        "env -u XDG_RUNTIME_DIR " + std::string(OSTREL_PROGRAM) + " " + args + " >/dev/null 2>'" + err + "'";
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
        // The middle of the video area shows the picture, not the black of an empty window. A box,
        // not one pixel: the moving pattern puts a dark square there at some moments.
        long sum = 0;
        int count = 0;
        for (int y = shot.height() / 2 - 50; y < shot.height() / 2 + 50; y += 5)
            for (int x = shot.width() / 2 - 50; x < shot.width() / 2 + 50; x += 5, ++count)
                sum += qRed(shot.pixel(x, y)) + qGreen(shot.pixel(x, y)) + qBlue(shot.pixel(x, y));
        EXPECT_GT(sum / count, 60);
    }
    dir.put("nothing.avi", "no backup here");
    EXPECT_EQ(run_program("--screenshot=" + dir / "none.png" + " --after=200 " + dir / "nothing.avi"), 1);
}

TEST(OstrelProgram, TellsAnIntactAndAnAlteredFileByItsAnswersAndExitCode) {
    test_support::temp_folder dir("ostrel_prog_wm");
    backup_gen::options o;
    o.seconds = 2;
    const std::string intact = dir / "cam_1_2_intact.avi";
    std::string error;
    ASSERT_TRUE(backup_gen::write(intact, o, backup_gen::plan(o), error)) << error;
    // One byte of the middle changed after the file was signed; the file still opens and plays.
    std::string bytes = read_file(intact);
    bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x01);
    const std::string altered = dir / "cam_1_2_altered.avi";
    std::ofstream(altered, std::ios::binary) << bytes;

    const struct {
        const std::string& file;
        int code;
        const char* line;
    } rows[] = {
        {intact, 0, "Ostrel: \"The watermark check found the file unchanged.\" [information] -> OK"},
        {altered, 2,
         "Ostrel: \"The watermark check found that the file was changed after it was written.\" [warning] -> "
         "OK"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.file);
        const std::string err = dir / "err.txt";
        EXPECT_EQ(run_program(
                      "--watermark --screenshot=" + dir / "shot.png" + " --after=300 '" + r.file + "'", err),
                  r.code);
        const std::string said = read_file(err);
        EXPECT_NE(said.find("Ostrel: \"Check the file's watermark?\" [question] -> Yes"), std::string::npos)
            << said;
        EXPECT_NE(said.find(r.line), std::string::npos) << said;
        EXPECT_EQ(said.find("QStandardPaths"), std::string::npos) << said;
    }
    // Without --watermark the check does not run (config.ini leaves it off): the altered file opens.
    EXPECT_EQ(run_program("--screenshot=" + dir / "shot.png" + " --after=300 '" + altered + "'"), 0);
}

// A Linux file name is bytes: a backup whose name, or whose folder's name, is not UTF-8 opens as it is
// from the command line, and its watermark checks unchanged.
TEST(OstrelProgram, AFileWhoseNameIsNotUtf8OpensAsItIs) {
    test_support::temp_folder dir("ostrel_prog_names");
    std::filesystem::create_directory(dir / "folder\xfc");
    backup_gen::options o;
    o.seconds = 2;
    for (const char* name : {"bad\xff\xfe.avi", "latin\xe9.avi", "folder\xfc/cam_1_2.avi"}) {
        SCOPED_TRACE(name);
        const std::string file = dir / name;
        std::string error;
        ASSERT_TRUE(backup_gen::write(file, o, backup_gen::plan(o), error)) << error;
        const std::string err = dir / "err.txt";
        EXPECT_EQ(
            run_program("--watermark --screenshot=" + dir / "shot.png" + " --after=300 '" + file + "'", err),
            0);
        const std::string said = read_file(err);
        EXPECT_NE(said.find("Ostrel: \"The watermark check found the file unchanged.\" [information] -> OK"),
                  std::string::npos)
            << said;
    }
}

} // namespace
