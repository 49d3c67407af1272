/*
 * Checks the table parser directly and the skin-gen program from outside, by running it and
 * loading its output with the skin reader. Two further tests look at what the build has already
 * made: the drawn pictures and a sample skin. These depend on paths and files the build supplies,
 * so the build's drawing and skin steps must have run before them.
 */
#include "skin_gen/skin_writer.h"
#include "test_support/temp_folder.h"
#include "test_support/build_paths.h"

#include <QImage>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

namespace {

TEST(SkinGen, LayoutTableLines) {
    struct row {
        const char* name;
        const char* text;
        bool ok;
        std::size_t records;
    };
    // The accepted rows also show that blank lines and lines holding only a comment yield no
    // record: the second text has four lines and gives two.
    const row rows[] = {
        {"full record", "1001 10 20 30 40 1 0 50 60\n", true, 1},
        {"short record and comment", "# buttons\n2000 1 2 3 4\n\n3000 5   # panel\n", true, 2},
        {"word", "1001 ten\n", false, 0},
        {"ten fields", "1 2 3 4 5 6 7 8 9 10\n", false, 0},
        {"negative", "1 -2\n", false, 0},
        {"too large", "70000\n", false, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        std::vector<skin_layout_record> out;
        std::string error;
        EXPECT_EQ(skin_gen::parse_layout_table(r.text, out, error), r.ok) << error;
        if (r.ok)
            EXPECT_EQ(out.size(), r.records);
        else
            EXPECT_NE(error.find("line"), std::string::npos);
    }
    // A fresh vector is needed because the parser appends. This text has no newline at its end,
    // and its last line must still count.
    std::vector<skin_layout_record> out;
    std::string error;
    ASSERT_TRUE(skin_gen::parse_layout_table("1001 10 20 30 40 1 0 50 60", out, error));
    EXPECT_EQ(out[0].id, 1001);
    EXPECT_EQ(out[0].height, 40);
    EXPECT_EQ(out[0].direction, 1);
    EXPECT_EQ(out[0].window_y, 60);
}

// The program writes the pictures in order and the table last; the skin reader finds both.
TEST(SkinGen, ProgramWritesASkinTheReaderReads) {
    test_support::temp_folder dir;
    const std::filesystem::path d(dir.path());
    QImage a(30, 20, QImage::Format_RGB32);
    a.fill(Qt::red);
    QImage b(10, 10, QImage::Format_RGB32);
    b.fill(Qt::blue);
    ASSERT_TRUE(a.save(QString::fromStdString((d / "a.png").string())));
    ASSERT_TRUE(b.save(QString::fromStdString((d / "b.jpg").string())));
    std::ofstream(d / "layout.txt") << "1000 0 0 30 20\n1001 1 2 3 4 0 0 5 6\n";
    std::string cmd = std::string(SKIN_GEN_PROGRAM) + " " + (d / "out.skn").string() + " " +
                      (d / "layout.txt").string() + " " + (d / "a.png").string() + " " +
                      (d / "b.jpg").string();
    // Anything but zero means the program did not finish its work, so the checks of the output
    // below would have nothing to read.
    ASSERT_EQ(std::system(cmd.c_str()), 0);

    skin_file skin;
    auto block = skin.load((d / "out.skn").string());
    ASSERT_TRUE(block);
    // Two pictures and the table.
    EXPECT_EQ(skin.entry_count(), 3u);
    skin_layout_record r{};
    ASSERT_EQ(skin.find_control(1001, r), 1);
    // The eighth column of the second line, 1001 1 2 3 4 0 0 5 6, is window_x.
    EXPECT_EQ(r.window_x, 5);
    const ui::picture* pic = nullptr;
    ASSERT_EQ(skin.load_image(0, pic), 1);
    // The pictures differ in width, 30 and 10, so entries written in the wrong order would fail
    // here.
    EXPECT_EQ(pic->width(), 30);
    ASSERT_EQ(skin.load_image(1, pic), 1);
    EXPECT_EQ(pic->width(), 10);

    // A bad table makes no file.
    std::ofstream(d / "bad.txt") << "1001 x\n";
    std::string bad = std::string(SKIN_GEN_PROGRAM) + " " + (d / "bad.skn").string() + " " +
                      (d / "bad.txt").string() + " " + (d / "a.png").string() + " 2>/dev/null";
    // The picture is a good one, so the word in the table is the only reason to fail. Its message
    // is sent to /dev/null to keep the test's output quiet.
    EXPECT_NE(std::system(bad.c_str()), 0);
    // Holds because the program parses the table before it opens the output.
    EXPECT_FALSE(std::filesystem::exists(d / "bad.skn"));
}

// The pictures the build draws beside the programs decode at their sizes.
TEST(SkinGen, BuildFolderHoldsTheSuitesPictures) {
    const std::filesystem::path bin(DURVEL_BIN_DIR);
    struct row {
        const char* file;
        int width;
        int height;
    };
    // The sizes repeat those drawn by skin-art, where the icon is 32 pixels square by default.
    // Change both together.
    for (const row& r :
         {row{"durv.ico", 32, 32}, row{"splash.JPG", 400, 240}, row{"durv_logo.jpg", 160, 48}}) {
        SCOPED_TRACE(r.file);
        QImage img(QString::fromStdString((bin / r.file).string()));
        // A null image has no size worth comparing, so this ends the test at the first picture
        // that does not decode.
        ASSERT_FALSE(img.isNull());
        EXPECT_EQ(img.width(), r.width);
        EXPECT_EQ(img.height(), r.height);
    }
}

} // namespace

namespace {

// The build's own skin rule: pictures first, the table last.
TEST(SkinGen, BuildMakesSkinsFromTablesAndPictures) {
    skin_file skin;
    auto block = skin.load(SKIN_GEN_SAMPLE);
    ASSERT_TRUE(block);
    EXPECT_EQ(skin.entry_count(), 3u);
    EXPECT_EQ(skin.record_count(), 3u);
    skin_layout_record r{};
    // The expected numbers come from the sample's table, so an edit to that table must be carried
    // over here.
    ASSERT_EQ(skin.find_control(2001, r), 1);
    EXPECT_EQ(r.window_x, 300);
    EXPECT_EQ(r.height, 20);
    const ui::picture* pic = nullptr;
    ASSERT_EQ(skin.load_image(0, pic), 1);
    // Widths 400 and 160 tell entry 0 from entry 1 and so check the order of the pictures.
    EXPECT_EQ(pic->width(), 400);
    ASSERT_EQ(skin.load_image(1, pic), 1);
    EXPECT_EQ(pic->width(), 160);
}

} // namespace
