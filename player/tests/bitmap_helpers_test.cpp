// Bitmap information blocks, area copies handed out as 24-bit rows, and image files by extension
// read back by real decoders.
#include "test_support/av_fixtures.h"
#include "bitmap_helpers.h"
#include "test_support/temp_folder.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// A plane and bit count with what the block made for it must hold; depth is their product rounded
// up to 1, 4, 8, 16, 24 or 32.
struct info_case {
    WORD planes;
    WORD bits;
    int depth;
    std::size_t colours; // entries of the block's table
    DWORD used;
};

TEST(BitmapInfo, depths_round_up_and_size_the_block) {
    // Products between two depths go up: 2 becomes 4, 7 becomes 8, 15 becomes 16. The 32-bit case
    // has one table entry in the block yet expects biClrUsed to be 0.
    const info_case cases[] = {{1, 1, 1, 2, 2},           {1, 2, 4, 16, 16},   {1, 4, 4, 16, 16},
                               {1, 7, 8, 256, 256},       {1, 8, 8, 256, 256}, {1, 15, 16, 65536, 65536},
                               {1, 16, 16, 65536, 65536}, {1, 24, 24, 0, 0},   {3, 8, 24, 0, 0},
                               {1, 32, 32, 1, 0}};
    for (const info_case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.planes << " x " << c.bits);
        BITMAP b{};
        b.bmWidth = 13;
        b.bmHeight = 5;
        b.bmPlanes = c.planes;
        b.bmBitsPixel = c.bits;
        const std::vector<BYTE> block = bitmap_info_for(b);
        // Checked first and fatally, so the copy below cannot read past a block that is too short.
        ASSERT_EQ(block.size(), 40 + 4 * c.colours);
        BITMAPINFOHEADER h;
        std::memcpy(&h, block.data(), sizeof h);
        EXPECT_EQ(h.biSize, 40u);
        EXPECT_EQ(h.biWidth, 13);
        EXPECT_EQ(h.biHeight, 5);
        EXPECT_EQ(h.biPlanes, c.planes);
        // The bit count stays as given, 7 or 15 included; the rounded depth shows only in the
        // table and the image size.
        EXPECT_EQ(h.biBitCount, c.bits);
        EXPECT_EQ(h.biCompression, BI_RGB);
        // Rows are padded to 32 bits: at depth 24, 13 pixels take 312 bits, padded to 320 or 40
        // bytes, and 5 rows make 200.
        EXPECT_EQ(h.biSizeImage, ((c.depth * 13 + 31) & ~31) / 8 * 5u);
        EXPECT_EQ(h.biClrUsed, c.used);
        EXPECT_EQ(h.biClrImportant, 0u);
    }
}

TEST(BitmapCopy, a_32_bit_area_comes_out_as_padded_24_bit_rows) {
    HDC screen = CreateCompatibleDC(nullptr);
    HBITMAP source = CreateCompatibleBitmap(screen, 5, 3);
    HGDIOBJ old = SelectObject(screen, source);
    // Red grows with x and green with y, so a wrong origin, row order or channel order shows in
    // the checks below.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            SetPixel(screen, x, y, RGB(10 * x, 20 * y, 200));
    zuBitmap copy;
    ASSERT_TRUE(copy.capture(screen, 1, 1, 3, 2));
    BYTE info[44];
    copy.get_info(info);
    BITMAPINFOHEADER h;
    std::memcpy(&h, info, sizeof h);
    EXPECT_EQ(h.biWidth, 3);
    // The information block describes the 32-bit bitmap, while get_bits() hands out 24-bit rows,
    // so the stride cannot be worked out from this header.
    EXPECT_EQ(h.biBitCount, 32);
    const std::size_t stride = 12; // 3 x 3 bytes padded to 4
    ASSERT_EQ(copy.bits_size(), stride * 2);
    std::vector<BYTE> bits(copy.bits_size());
    // A buffer even one byte short must be refused.
    EXPECT_FALSE(copy.get_bits(bits.data(), bits.size() - 1));
    ASSERT_TRUE(copy.get_bits(bits.data(), bits.size()));
    // Bottom-up rows of blue, green, red.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            // The area's top row is the last in memory: for x = 0 and y = 0 the pointer is at byte
            // 12. That pixel was (1, 1) in the source, hence the y + 1 and x + 1 below.
            const BYTE* p =
                bits.data() + static_cast<std::size_t>(1 - y) * stride + 3 * static_cast<std::size_t>(x);
            EXPECT_EQ(p[0], 200);
            EXPECT_EQ(p[1], 20 * (y + 1));
            EXPECT_EQ(p[2], 10 * (x + 1));
        }
    CMyBitmap whole(screen, 5, 3);
    EXPECT_TRUE(whole.valid());
    // With zero width there is nothing to hand out, so get_bits() must fail although the buffer is
    // there.
    CMyBitmap none(screen, 0, 3);
    EXPECT_FALSE(none.get_bits(bits.data(), bits.size()));
    // The old object goes back first because GDI does not delete a bitmap that is still selected
    // into a device context.
    SelectObject(screen, old);
    DeleteObject(source);
    DeleteDC(screen);
}

// The tolerance is the largest difference allowed in each colour channel, 0 for the formats that
// must come back exactly.
struct save_case {
    const char* name;
    int tolerance;
};

TEST(ImageFiles, each_extension_writes_its_format_and_reads_back) {
    test_support::temp_folder dir("images");
    const int w = 16;
    const int h = 8;
    // A bottom-up 24-bit DIB of four colour bands that every format keeps.
    std::vector<BYTE> bits(static_cast<std::size_t>(w * 3 * h));
    const BYTE bands[4][3] = {{0, 0, 255}, {0, 255, 0}, {255, 0, 0}, {255, 255, 255}}; // B, G, R
    // A row takes 48 bytes, already a multiple of 4; a width not divisible by 4 would need padded
    // rows here.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            std::memcpy(&bits[static_cast<std::size_t>((h - 1 - y) * w * 3 + x * 3)], bands[x / 4], 3);
    BITMAPINFO info{};
    info.bmiHeader.biSize = 40;
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    // The capital JPG checks that the extension is matched regardless of case.
    const save_case cases[] = {
        {"bmp", 0}, {"jpg", 48}, {"JPG", 48}, {"jpeg", 48}, {"gif", 4 /* 3-3-2 colours */},
        {"png", 0}, {"tiff", 0}};
    for (const save_case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / (std::string("shot.") + c.name);
        // Each byte of the path becomes one 16-bit unit, which is right only while the path is
        // ASCII.
        const std::u16string wpath(path.begin(), path.end());
        ASSERT_TRUE(save_dib_as_image(&info, bits.data(), reinterpret_cast<const WCHAR*>(wpath.c_str())));
        QImage back;
        if (std::string(c.name) == "tiff") {
            std::ifstream f(path, std::ios::binary);
            const av_test::bytes file((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
            ASSERT_EQ(std::string(file.begin(), file.begin() + 2), "II");
            const av_test::bytes rgb = av_test::decode_direct("tiff", file);
            ASSERT_EQ(rgb.size(), static_cast<std::size_t>(w * h * 3));
            // QImage only refers to the buffer it is given, and rgb ends with this block, so
            // copy() gives back pixels of its own.
            back = QImage(rgb.data(), w, h, w * 3, QImage::Format_RGB888).copy();
        } else {
            ASSERT_TRUE(back.load(QString::fromStdString(path)));
        }
        ASSERT_EQ(back.width(), w);
        ASSERT_EQ(back.height(), h);
        // x takes 1, 5, 9 and 13 and the pixel read is x + 1, the third of each four-pixel band.
        for (int y = 0; y < h; ++y)
            for (int x = 1; x < w; x += 4) { // away from the bands' edges, which JPEG blurs
                const QRgb p = back.pixel(x + 1, y);
                const BYTE* want = bands[x / 4];
                EXPECT_NEAR(qRed(p), want[2], c.tolerance) << x << "," << y;
                EXPECT_NEAR(qGreen(p), want[1], c.tolerance);
                EXPECT_NEAR(qBlue(p), want[0], c.tolerance);
            }
    }
    // A refused extension must leave no file behind; jfif is refused too, although jpg and jpeg
    // are taken.
    for (const char* ext : {"txt", "jfif", ""}) {
        SCOPED_TRACE(ext);
        const std::string path = dir / (std::string("none.") + ext);
        const std::u16string wpath(path.begin(), path.end());
        EXPECT_FALSE(save_dib_as_image(&info, bits.data(), reinterpret_cast<const WCHAR*>(wpath.c_str())));
        EXPECT_FALSE(std::filesystem::exists(path));
    }
    // Encoders are looked up by MIME type here, not by extension, and a type that has none must
    // give false.
    CLSID png{};
    EXPECT_TRUE(find_encoder_clsid(reinterpret_cast<const WCHAR*>(u"image/png"), png));
    EXPECT_FALSE(find_encoder_clsid(reinterpret_cast<const WCHAR*>(u"image/webp"), png));
}

} // namespace
