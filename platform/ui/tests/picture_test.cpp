/*
 * Checks that ui::picture decodes PNG, JPEG, BMP and GIF from memory and from disk, and that bad
 * input gives an object of zero size that refuses to draw. Qt encodes a two-colour image, and an
 * ffmpeg process turns its PNG form into the GIF inside a temporary folder. Decoded pictures are
 * drawn on a fresh white surface, whose pixels are then read back one by one. The codec test needs
 * ffmpeg on the path, since an empty GIF stops it.
 */
#include "ui/picture.h"
#include "ui_test_util.h"

#include "test_support/temp_folder.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

namespace {

// A 40 x 20 picture, left half red, right half blue, in a codec's own bytes.
std::vector<std::uint8_t> encoded(const char* format) {
    QImage img(40, 20, QImage::Format_RGB32);
    QPainter p(&img);
    p.fillRect(0, 0, 20, 20, Qt::red);
    p.fillRect(20, 0, 20, 20, Qt::blue);
    // Painting ends before the image is saved; otherwise the painter would stay active on img
    // until the function returns.
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, format, 100);
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

// Qt writes no GIF: ffmpeg, a real encoder, makes one.
std::vector<std::uint8_t> gif(const std::string& folder) {
    auto src = folder + "/src.png";
    auto out = folder + "/pic.gif";
    auto png = encoded("PNG");
    // The temporary stream closes at the end of this statement, so the whole PNG is on disk before
    // ffmpeg opens it.
    std::ofstream(src, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    std::string cmd = "ffmpeg -loglevel error -y -i " + src + " " + out;
    // A failed conversion comes back as an empty vector, which the codec test catches before it
    // decodes anything.
    if (std::system(cmd.c_str()) != 0)
        return {};
    std::ifstream in(out, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A white 100 x 60 surface and what a pixel of it shows.
struct surface : ui_test::canvas {
    surface() : canvas(100, 60) {}
    bool reddish(int x, int y) const {
        // Thresholds instead of equality leave room for JPEG loss: (254, 0, 0) still counts as
        // red, while white fails on its blue of 255.
        COLORREF c = GetPixel(dc, x, y);
        return GetRValue(c) > 200 && GetBValue(c) < 60;
    }
    bool bluish(int x, int y) const {
        COLORREF c = GetPixel(dc, x, y);
        return GetBValue(c) > 200 && GetRValue(c) < 60;
    }
    // Exact equality, because a pixel outside the drawn area must be untouched.
    bool white(int x, int y) const { return GetPixel(dc, x, y) == RGB(255, 255, 255); }
};

TEST(Picture, DecodesEveryCodecByContentAndDraws) {
    test_support::temp_folder dir;
    struct row {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    const std::vector<row> rows = {{"PNG", encoded("PNG")},
                                   {"JPEG", encoded("JPEG")},
                                   {"BMP", encoded("BMP")},
                                   {"GIF", gif(dir.path())}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_FALSE(r.bytes.empty());
        // From bytes and from a file whose name says nothing of the format.
        auto file = (std::filesystem::path(dir.path()) / (std::string(r.name) + ".JPG")).string();
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(r.bytes.data()),
                   static_cast<std::streamsize>(r.bytes.size()));
        std::unique_ptr<ui::picture> both[] = {ui::picture::from_bytes(r.bytes.data(), r.bytes.size()),
                                               ui::picture::from_file(file)};
        for (const auto& pic : both) {
            ASSERT_TRUE(pic->ok());
            EXPECT_EQ(pic->width(), 40);
            EXPECT_EQ(pic->height(), 20);
            // Drawn at (5, 5) in its own size, the picture covers x 5 to 44 and y 5 to 24, and the
            // colours meet at x = 25. The points (46, 10) and (10, 26) lie just outside.
            surface natural;
            EXPECT_TRUE(pic->draw(natural.dc, 5, 5));
            EXPECT_TRUE(natural.reddish(10, 10));
            EXPECT_TRUE(natural.bluish(40, 20));
            EXPECT_TRUE(natural.white(46, 10));
            EXPECT_TRUE(natural.white(10, 26));
            // Stretched to 80 x 40 at (10, 10), it covers x 10 to 89 and y 10 to 49, with the
            // colours meeting at x = 50.
            surface stretched;
            EXPECT_TRUE(pic->draw(stretched.dc, 10, 10, 80, 40));
            EXPECT_TRUE(stretched.reddish(20, 30));
            EXPECT_TRUE(stretched.bluish(80, 45));
            EXPECT_TRUE(stretched.white(95, 30));
            EXPECT_TRUE(stretched.white(50, 55));
        }
    }
}

TEST(Picture, BadInputGivesAnEmptyPictureThatDoesNotDraw) {
    const std::uint8_t junk[] = {1, 2, 3, 4, 5, 6, 7, 8};
    struct row {
        const char* name;
        std::unique_ptr<ui::picture> pic;
    };
    row rows[] = {
        {"junk bytes", ui::picture::from_bytes(junk, sizeof junk)},
        {"no bytes", ui::picture::from_bytes(nullptr, 0)},
        {"missing file", ui::picture::from_file("/nonexistent/splash.JPG")},
    };
    for (row& r : rows) {
        SCOPED_TRACE(r.name);
        // Failure still yields an object, so a caller asks ok() and need not test for null first.
        ASSERT_TRUE(r.pic);
        EXPECT_FALSE(r.pic->ok());
        EXPECT_EQ(r.pic->width(), 0);
        EXPECT_EQ(r.pic->height(), 0);
        surface s;
        EXPECT_FALSE(r.pic->draw(s.dc, 0, 0));
        EXPECT_TRUE(s.white(0, 0));
    }
    auto good = encoded("PNG");
    auto pic = ui::picture::from_bytes(good.data(), good.size());
    surface s;
    // A good picture also refuses a zero target width and a null context, and leaves the surface
    // white.
    EXPECT_FALSE(pic->draw(s.dc, 0, 0, 0, 10));
    EXPECT_FALSE(pic->draw(nullptr, 0, 0));
    EXPECT_TRUE(s.white(1, 1));
}

} // namespace
