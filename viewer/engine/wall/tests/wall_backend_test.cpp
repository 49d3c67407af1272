// The back ends' pixels: known pictures land in their tiles on the presented wall, the text rules by
// tile count, composed sizes, lost surfaces, monitor changes, large pictures, captures, snapshots,
// and pictures of whole walls.
#include "test_support/wall_test_util.h"

#include "ui/testing/driver.h"

#include <QImage>

#include <cstring>
#include <filesystem>

using namespace nZuLib::nZuDraw;
using wall_test::kind;
using wall_test::rgb;

namespace {

constexpr rgb red{220, 30, 30};
constexpr rgb blue{30, 40, 220};
constexpr rgb black{0, 0, 0};

// Pixels of exactly this colour inside a client rectangle of what the window shows.
int count_colour(HWND hwnd, RECT r, DWORD colour) {
    std::vector<DWORD> rows;
    int w = 0;
    int h = 0;
    if (!media::presented_pixels(hwnd, rows, w, h))
        return -1;
    int n = 0;
    for (int y = std::max<LONG>(0, r.top); y < std::min<LONG>(h, r.bottom); ++y)
        for (int x = std::max<LONG>(0, r.left); x < std::min<LONG>(w, r.right); ++x)
            n += (rows[static_cast<size_t>(y) * w + x] & 0xFFFFFF) == colour;
    return n;
}

// Rightmost column showing the colour inside a rectangle, -1 if none.
int rightmost(HWND hwnd, RECT r, DWORD colour) {
    std::vector<DWORD> rows;
    int w = 0;
    int h = 0;
    if (!media::presented_pixels(hwnd, rows, w, h))
        return -2;
    int best = -1;
    for (int y = std::max<LONG>(0, r.top); y < std::min<LONG>(h, r.bottom); ++y)
        for (int x = std::max<LONG>(0, r.left); x < std::min<LONG>(w, r.right); ++x)
            if ((rows[static_cast<size_t>(y) * w + x] & 0xFFFFFF) == colour)
                best = std::max(best, x);
    return best;
}

constexpr DWORD pure_green = 0x00FF00;

} // namespace

class WallPixels : public ::testing::TestWithParam<kind> {
protected:
    void SetUp() override {
        hwnd_ = wall_test::make_host(400, 400);
        ASSERT_TRUE(hwnd_);
        wall_ = wall_test::make_wall(GetParam(), hwnd_, div_16);
    }
    void TearDown() override {
        wall_.reset();
        DestroyWindow(hwnd_);
        ui::set_monitors({});
    }
    RECT rect_of(int position) {
        RECT r{};
        wall_->getTileRect(&r, position);
        return r;
    }
    DWORD at_centre(int position) {
        RECT r = rect_of(position);
        return wall_test::shown(hwnd_, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    kind k() const { return GetParam(); }
    int not_drawn() const { return k() == kind::gdi ? draw_gdi_not_ready : draw_not_drawn; }
    // Only the overlay answers false for a picture it did not draw.
    bool undrawn_result() const { return k() != kind::overlay; }
    // The overlay's capture converts its YUV pixels itself, a little apart from the screen's converter.
    int capture_tolerance() const { return k() == kind::overlay ? 16 : 12; }

    HWND hwnd_ = nullptr;
    std::unique_ptr<zuDrawCore> wall_;
};

TEST_P(WallPixels, AKnownPictureLandsInItsTile) {
    EXPECT_TRUE(wall_test::draw(*wall_, k(), 5, 352, 240, red));
    EXPECT_EQ(wall_->getLastError(), 0);
    EXPECT_TRUE(wall_test::draw(*wall_, k(), 10, 352, 240, blue));
    wall_test::show(*wall_);
    EXPECT_TRUE(wall_test::near(at_centre(5), red)) << std::hex << at_centre(5);
    EXPECT_TRUE(wall_test::near(at_centre(10), blue)) << std::hex << at_centre(10);
    EXPECT_TRUE(wall_test::near(at_centre(6), black)) << std::hex << at_centre(6);
    // The grid lines are drawn over the pictures in white.
    RECT r = rect_of(5);
    EXPECT_EQ(wall_test::shown(hwnd_, r.left, (r.top + r.bottom) / 2), 0xFFFFFFu);
    // The wall follows its tiles when they move.
    wall_->swapTiles(5, 0);
    wall_test::draw(*wall_, k(), 0, 352, 240, red);
    wall_test::show(*wall_);
    EXPECT_TRUE(wall_test::near(at_centre(0), red));
}

TEST_P(WallPixels, PicturesOutsideTheVisibleRangeOrWithVideoHidden) {
    wall_->setDivision(div_4, 0, 0, 1);
    EXPECT_EQ(wall_test::draw(*wall_, k(), 5, 64, 48, red), undrawn_result());
    EXPECT_EQ(wall_->getLastError(), not_drawn());
    wall_->showVideo(false);
    EXPECT_TRUE(wall_test::draw(*wall_, k(), 1, 64, 48, red));
    EXPECT_EQ(wall_->getLastError(), 0);
    wall_test::show(*wall_);
    EXPECT_TRUE(wall_test::near(at_centre(1), black));
    wall_->showVideo(true);
    EXPECT_TRUE(wall_test::draw(*wall_, k(), 1, 64, 48, red));
    wall_test::show(*wall_);
    EXPECT_TRUE(wall_test::near(at_centre(1), red));
}

// A picture of a full HD recorder fits; a larger one is refused and nothing is written past a buffer.
TEST_P(WallPixels, LargePicturesGrowTheBuffersOrAreRefused) {
    wall_->setDivision(div_single, 0, 1, 1);
    EXPECT_TRUE(wall_test::draw(*wall_, k(), 0, 1920, 1080, blue));
    EXPECT_EQ(wall_->getLastError(), 0);
    wall_test::show(*wall_);
    EXPECT_TRUE(wall_test::near(at_centre(0), blue));
    EXPECT_EQ(wall_test::draw(*wall_, k(), 0, 2000, 2000, red), undrawn_result());
    EXPECT_EQ(wall_->getLastError(), draw_not_drawn);
    wall_test::show(*wall_);
    EXPECT_TRUE(wall_test::near(at_centre(0), blue));
}

TEST_P(WallPixels, TextLinesByTileCount) {
    // Line 3 (bottom right) in a colour nothing else uses; counted in the tile's lower right quarter.
    auto line3_shown = [&](int division) {
        wall_->setDivision(division, 0, 0, 1);
        wall_->setText(0, 3, u"704x480", pure_green);
        wall_test::show(*wall_);
        RECT r = rect_of(0);
        RECT corner{(r.left + r.right) / 2, (r.top + r.bottom) / 2, r.right, r.bottom};
        return count_colour(hwnd_, corner, pure_green) > 0;
    };
    EXPECT_TRUE(line3_shown(div_4));
    EXPECT_TRUE(line3_shown(div_9));
    // DirectDraw leaves the resolution out from 10 tiles on (outside full screen) and all text at 64.
    EXPECT_EQ(line3_shown(div_16), k() != kind::ddraw);
    EXPECT_EQ(line3_shown(div_36), k() != kind::ddraw);
    EXPECT_EQ(line3_shown(div_64), k() != kind::ddraw);
}

// Line 0 (recorder name and camera title) shows as much as its tile holds in the wall's font: a
// short line whole at every tile count, a long one ending inside its tile under DirectDraw, where
// the other back ends draw it whole and the tile's edge clips it.
TEST_P(WallPixels, LineZeroShowsWhatItsTileHolds) {
    // The long line in a colour of its own, so what it left in another tile counts for nothing else.
    constexpr DWORD magenta = 0xFF00FF;
    auto shown = [&](int division, const std::u16string& text, DWORD colour) {
        wall_->setDivision(division, 0, 0, 1);
        wall_->clearWall();
        wall_->setText(0, 0, text.c_str(), colour);
        wall_test::show(*wall_);
        const RECT tile = rect_of(0);
        // The first line's band across the whole wall, so a text running past its tile shows.
        const RECT band{0, tile.top, 400, tile.top + 20};
        return std::pair{rightmost(hwnd_, band, colour), tile.right};
    };
    for (const int division : {div_4, div_9, div_16}) {
        SCOPED_TRACE(division);
        const int sixteen = shown(division, std::u16string(16, u'l'), pure_green).first;
        ASSERT_GT(sixteen, 0);
        EXPECT_GT(shown(division, std::u16string(20, u'l'), pure_green).first, sixteen)
            << "a short line shows whole";
        const auto [long_end, tile_right] = shown(division, std::u16string(60, u'W'), magenta);
        if (k() == kind::ddraw) {
            EXPECT_LT(long_end, tile_right - 1) << "a long line ends inside its tile";
            EXPECT_GT(long_end, tile_right - 40) << "and fills the tile's width";
        }
    }
}

TEST_P(WallPixels, CaptureOfATileAndOfTheWall) {
    wall_test::draw(*wall_, k(), 5, 352, 240, red);
    wall_test::show(*wall_);
    std::vector<BYTE> pixels(capture_pixel_limit + 64, 0xAB);
    BYTE header[capture_header_bytes] = {};
    ASSERT_TRUE(wall_->captureTile(5, header, pixels.data()));
    BITMAPINFOHEADER h;
    std::memcpy(&h, header, sizeof h);
    EXPECT_EQ(h.biSize, 40u);
    EXPECT_EQ(h.biWidth, 98); // 100-pixel cell inset by one on each side
    EXPECT_EQ(h.biHeight, 98);
    EXPECT_EQ(h.biPlanes, 1);
    EXPECT_EQ(h.biBitCount, 32);
    EXPECT_EQ(h.biCompression, 0u);
    EXPECT_EQ(h.biSizeImage, 98u * 4 * 98);
    EXPECT_EQ(h.biClrUsed, 0u);
    DWORD centre;
    std::memcpy(&centre, &pixels[(49 * 98 + 49) * 4], 4);
    EXPECT_TRUE(wall_test::near(centre & 0xFFFFFF, red, capture_tolerance())) << std::hex << centre;
    EXPECT_EQ(pixels[98 * 98 * 4], 0xAB); // nothing past the rows

    ASSERT_TRUE(wall_->captureTile(-1, header, pixels.data()));
    std::memcpy(&h, header, sizeof h);
    EXPECT_EQ(h.biWidth, 400);
    EXPECT_EQ(h.biHeight, 400);

    // Position 64 and beyond: false, and both buffers stay as they were.
    std::vector<BYTE> untouched(pixels.size(), 0);
    BYTE zero_header[capture_header_bytes] = {};
    EXPECT_FALSE(wall_->captureTile(64, zero_header, untouched.data()));
    EXPECT_TRUE(std::all_of(std::begin(zero_header), std::end(zero_header), [](BYTE b) { return b == 0; }));
    EXPECT_TRUE(std::all_of(untouched.begin(), untouched.end(), [](BYTE b) { return b == 0; }));
}

// A full-screen single view is larger than the setup library's buffer: it is scaled down to fit.
TEST_P(WallPixels, CaptureOfAFullScreenSingleViewFitsTheBuffer) {
    ui::set_monitors({{RECT{0, 0, 1920, 1080}, RECT{0, 0, 1920, 1080}}});
    wall_->setFullScreen(true, nullptr);
    EXPECT_TRUE(wall_->isFullScreen());
    wall_->setDivision(div_single, 0, 1, 1);
    wall_test::draw(*wall_, k(), 0, 704, 480, blue);
    std::vector<BYTE> pixels(capture_pixel_limit + 4096, 0xCD);
    BYTE header[capture_header_bytes] = {};
    ASSERT_TRUE(wall_->captureTile(0, header, pixels.data()));
    BITMAPINFOHEADER h;
    std::memcpy(&h, header, sizeof h);
    EXPECT_GT(h.biWidth, 600);
    EXPECT_LE(static_cast<uint64_t>(h.biWidth) * h.biHeight * 4, capture_pixel_limit);
    EXPECT_EQ(h.biSizeImage, static_cast<DWORD>(h.biWidth) * 4 * h.biHeight);
    // The shape stays: 1918 x 1078 scaled evenly.
    EXPECT_NEAR(static_cast<double>(h.biWidth) / h.biHeight, 1918.0 / 1078.0, 0.01);
    EXPECT_TRUE(
        std::all_of(pixels.begin() + capture_pixel_limit, pixels.end(), [](BYTE b) { return b == 0xCD; }));
    EXPECT_TRUE(wall_->setFullScreen(false, nullptr));
    RECT r = rect_of(0);
    EXPECT_EQ(r.right, 400);
}

TEST_P(WallPixels, SnapshotFilesByExtension) {
    const auto dir = std::filesystem::temp_directory_path() / ("wall_snap_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    wall_test::draw(*wall_, k(), 0, 352, 240, red);
    wall_test::show(*wall_);
    ui::testing::driver d;
    const std::u16string png = (dir / "wall.png").u16string();
    const std::u16string upper = (dir / "WALL.JPG").u16string();
    const std::u16string odd = (dir / "wall.xyz").u16string();
    d.answer_file_dialogs({png, upper, odd, u""});
    EXPECT_TRUE(wall_->saveSnapshotFile(-1));
    EXPECT_TRUE(wall_->saveSnapshotFile(0));
    EXPECT_FALSE(wall_->saveSnapshotFile(-1)); // no encoder for the extension
    EXPECT_FALSE(wall_->saveSnapshotFile(-1)); // cancelled
    QImage saved(QString::fromStdU16String(png));
    ASSERT_FALSE(saved.isNull());
    EXPECT_EQ(saved.width(), 400);
    EXPECT_TRUE(wall_test::near(saved.pixel(50, 50) & 0xFFFFFF, red, capture_tolerance()));
    QImage jpg(QString::fromStdU16String(upper));
    EXPECT_EQ(jpg.width(), 98);
    EXPECT_FALSE(std::filesystem::exists(dir / "wall.xyz"));
    std::filesystem::remove_all(dir);
}

// A snapshot of a wall larger than the setup library's capture buffer is saved at the wall's size; the
// setup library's own capture of it still fits that buffer.
TEST_P(WallPixels, SnapshotOfALargeWallKeepsTheWallsSize) {
    const auto dir = std::filesystem::temp_directory_path() / ("wall_large_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    wall_.reset(); // one overlay at a time
    HWND host = wall_test::make_host(1000, 700);
    ASSERT_TRUE(host);
    auto wall = wall_test::make_wall(k(), host, div_4);
    ASSERT_TRUE(wall_test::draw(*wall, k(), 3, 704, 480, blue));
    ASSERT_EQ(wall->getLastError(), 0);
    wall_test::show(*wall);
    ui::testing::driver d;
    const std::u16string png = (dir / "large.png").u16string();
    d.answer_file_dialogs({png});
    EXPECT_TRUE(wall->saveSnapshotFile(-1));
    QImage saved(QString::fromStdU16String(png));
    ASSERT_FALSE(saved.isNull());
    EXPECT_EQ(saved.width(), 1000);
    EXPECT_EQ(saved.height(), 700);
    EXPECT_TRUE(wall_test::near(saved.pixel(750, 525) & 0xFFFFFF, blue, capture_tolerance()));
    std::vector<BYTE> pixels(capture_pixel_limit, 0);
    BYTE header[capture_header_bytes] = {};
    ASSERT_TRUE(wall->captureTile(-1, header, pixels.data()));
    BITMAPINFOHEADER h;
    std::memcpy(&h, header, sizeof h);
    EXPECT_LE(static_cast<uint64_t>(h.biWidth) * h.biHeight * 4, capture_pixel_limit);
    wall.reset();
    DestroyWindow(host);
    std::filesystem::remove_all(dir);
}

// At every division and size of the wall, pictures as each kind of recorder sends them (MPEG-4
// 352 x 240, H.264 704 x 480) in the first tiles, with the texts the agents give them: the tiles
// after them, which hold nothing, show nothing but the background, to their last pixel.
TEST_P(WallPixels, EmptyTilesBesideDrawnOnesShowOnlyTheBackground) {
    const SIZE sizes[] = {{400, 400}, {774, 539}, {703, 575}};
    const SIZE pictures[] = {{352, 240}, {704, 480}};
    wall_.reset(); // one overlay at a time
    for (const SIZE& size : sizes) {
        HWND host = wall_test::make_host(size.cx, size.cy);
        ASSERT_TRUE(host);
        auto wall = wall_test::make_wall(k(), host, div_4);
        // Only what pictures and texts leave is looked for: the grid lines (where the layouts of
        // unequal tiles draw one tile's edge beside another's) and the selection are not drawn.
        wall->showBorders(false);
        for (int division = div_single + 1; is_division(division); ++division) {
            for (const SIZE& picture : pictures) {
                SCOPED_TRACE(testing::Message() << size.cx << "x" << size.cy << " division " << division
                                                << " picture " << picture.cx << "x" << picture.cy);
                const int drawn = std::min(4, tile_count_of(division) - 1);
                // The recorder's tiles carry its texts, the others none; then the layout is drawn anew.
                for (int p = 0; p < wall_positions; ++p) {
                    const bool holds = p < drawn;
                    wall->setText(p, 0, holds ? u"Simulated recorder [ CAM 1 ]" : u"", 0xFFFFFF);
                    wall->setText(p, 1, holds ? u"2026:01:01-12:34:56" : u"", 0xFFFFFF);
                    wall->setText(p, 2, holds ? u"A  R " : u"", 0xFFFF);
                    wall->setText(p, 3, holds ? u"704x480 " : u"", 0xFFFFFF);
                    wall->setText(p, 4, u"", 0xFFFFFF);
                }
                wall->setDivision(division, 0, 0, 1);
                for (int p = 0; p < drawn; ++p)
                    ASSERT_TRUE(wall_test::draw(*wall, k(), p, picture.cx, picture.cy, red));
                ASSERT_EQ(wall->getLastError(), 0);
                wall_test::show(*wall);
                std::vector<DWORD> rows;
                int w = 0, h = 0;
                ASSERT_TRUE(media::presented_pixels(host, rows, w, h));
                // The overlay keeps 4:2:0 pixels, whose colour a pair of columns and of rows share: a
                // neighbour's colour may tint the black edge of an empty tile, never light it.
                const int dark = k() == kind::overlay ? 40 : 0;
                const auto lit_at = [&](int x, int y) {
                    const DWORD c = rows[static_cast<size_t>(y) * w + x];
                    const int luma =
                        (299 * int((c >> 16) & 0xFF) + 587 * int((c >> 8) & 0xFF) + 114 * int(c & 0xFF)) /
                        1000;
                    return (c & 0xFFFFFF) != 0 && luma > dark;
                };
                for (int p = drawn; p < wall->currentTileCount(); ++p) {
                    RECT r{};
                    wall->getTileRect(&r, p);
                    int lit = 0;
                    POINT first{-1, -1};
                    for (int y = r.top; y < std::min<LONG>(h, r.bottom); ++y)
                        for (int x = r.left; x < std::min<LONG>(w, r.right); ++x)
                            if (lit_at(x, y) && lit++ == 0)
                                first = POINT{x, y};
                    EXPECT_EQ(lit, 0)
                        << "empty tile " << p << " (" << r.left << "," << r.top << " to " << r.right << ","
                        << r.bottom << "), first lit at " << first.x << "," << first.y;
                }
            }
        }
        ui::testing::driver::grab(host, std::string("wall_empty_tiles_") + wall_test::name_of(k()) + "_" +
                                            std::to_string(size.cx));
        wall.reset();
        DestroyWindow(host);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryBackEnd, WallPixels, wall_test::all_back_ends,
                         [](const auto& info) { return std::string(wall_test::name_of(info.param)); });

// A wall whose size is no multiple of four is composed whole, where its tiles lie: nothing is stretched
// onto the window, so each tile's picture stays in its tile to the last pixel.
TEST(WallGdi, A703By575WallIsComposedWhole) {
    HWND hwnd = wall_test::make_host(703, 575);
    {
        zuGdi wall(hwnd, 2, div_4, 1);
        EXPECT_EQ(wall.composedSize().cx, 703);
        EXPECT_EQ(wall.composedSize().cy, 575);
        std::vector<BYTE> pixels(capture_pixel_limit);
        BYTE header[capture_header_bytes];
        ASSERT_TRUE(wall.captureTile(-1, header, pixels.data()));
        BITMAPINFOHEADER h;
        std::memcpy(&h, header, sizeof h);
        EXPECT_EQ(h.biWidth, 703);
        EXPECT_EQ(h.biHeight, 575);
        wall_test::draw(wall, kind::gdi, 3, 64, 48, red);
        wall.present();
        // The bottom-right tile reaches the last pixels; the tile beside it starts at its own edge.
        EXPECT_TRUE(wall_test::near(wall_test::shown(hwnd, 701, 573), red));
        RECT r{};
        wall.getTileRect(&r, 3);
        EXPECT_TRUE(wall_test::near(wall_test::shown(hwnd, r.left + 1, r.top + 1), red));
        EXPECT_TRUE(wall_test::near(wall_test::shown(hwnd, r.left - 2, r.top + 10), black));
    }
    DestroyWindow(hwnd);
}

// The two DirectDraw back ends alike: lost surfaces and a move to another monitor.
class WallDirectDraw : public ::testing::TestWithParam<kind> {
protected:
    // Not drawn: DirectDraw still answers true, the overlay false.
    bool undrawn_result() const { return GetParam() == kind::ddraw; }
};

TEST_P(WallDirectDraw, LostSurfacesComeBackBlankAndDrawAgain) {
    const kind k = GetParam();
    HWND hwnd = wall_test::make_host(400, 400);
    {
        auto wall = wall_test::make_wall(k, hwnd, div_4);
        wall_test::draw(*wall, k, 0, 352, 240, red);
        wall_test::show(*wall);
        ASSERT_TRUE(wall_test::near(wall_test::shown(hwnd, 100, 100), red));
        media::testing::lose_all_surfaces();
        // A picture cannot go into a lost surface.
        EXPECT_EQ(wall_test::draw(*wall, k, 0, 352, 240, blue), undrawn_result());
        EXPECT_EQ(wall->getLastError(), draw_not_drawn);
        wall_test::show(*wall); // restores
        EXPECT_EQ(wall->getLastError(), 0);
        wall_test::show(*wall);
        EXPECT_TRUE(wall_test::near(wall_test::shown(hwnd, 100, 100), black));
        EXPECT_TRUE(wall_test::draw(*wall, k, 0, 352, 240, blue));
        EXPECT_EQ(wall->getLastError(), 0);
        wall_test::show(*wall);
        EXPECT_TRUE(wall_test::near(wall_test::shown(hwnd, 100, 100), blue));
    }
    DestroyWindow(hwnd);
}

TEST_P(WallDirectDraw, AMonitorChangeRebuildsOnTheOtherDevice) {
    const kind k = GetParam();
    ui::set_monitors(
        {{RECT{0, 0, 800, 600}, RECT{0, 0, 800, 600}}, {RECT{800, 0, 1600, 600}, RECT{800, 0, 1600, 600}}});
    HWND hwnd = wall_test::make_host(400, 300, 100, 100);
    {
        auto wall = wall_test::make_wall(k, hwnd, div_4);
        wall_test::draw(*wall, k, 0, 352, 240, red);
        wall_test::show(*wall);
        ASSERT_TRUE(wall_test::near(wall_test::shown(hwnd, 100, 75), red));
        MoveWindow(hwnd, 1000, 100, 400, 300, TRUE);
        wall_test::show(*wall);
        EXPECT_EQ(wall->getLastError(), 0);
        EXPECT_TRUE(wall_test::near(wall_test::shown(hwnd, 100, 75), black)); // black until new pictures
        wall_test::draw(*wall, k, 0, 352, 240, blue);
        wall_test::show(*wall);
        EXPECT_TRUE(wall_test::near(wall_test::shown(hwnd, 100, 75), blue));
        // The full screen is the size of the monitor that shows the window.
        wall->setFullScreen(true, nullptr);
        RECT r{};
        wall->getTileRect(&r, 3);
        EXPECT_EQ(r.right, 800);
        EXPECT_EQ(r.bottom, 600);
    }
    DestroyWindow(hwnd);
    ui::set_monitors({});
}

INSTANTIATE_TEST_SUITE_P(BothDirectDrawBackEnds, WallDirectDraw,
                         ::testing::Values(kind::ddraw, kind::overlay),
                         [](const auto& info) { return std::string(wall_test::name_of(info.param)); });

TEST(WallDDraw, WithoutADeviceEveryOperationSaysNotReady) {
    HWND hwnd = wall_test::make_host(200, 200);
    {
        zuDDraw wall(hwnd, 99, div_4, 1); // no such pixel format: no surfaces
        EXPECT_EQ(wall.getLastError(), draw_ddraw_not_ready);
        EXPECT_EQ(wall.getWindow(), hwnd);
        EXPECT_EQ(wall.getPixelFormat(), 99);
        EXPECT_EQ(wall.tileCount(div_9), 9); // DirectDraw answers this always
        EXPECT_FALSE(wall_test::draw(wall, kind::ddraw, 0, 64, 48, red));
        EXPECT_EQ(wall.getLastError(), draw_ddraw_not_ready);
        BYTE header[capture_header_bytes] = {};
        std::vector<BYTE> pixels(16, 0);
        EXPECT_FALSE(wall.captureTile(0, header, pixels.data()));
        EXPECT_EQ(wall.hitTest(10, 10), -1);
        EXPECT_EQ(wall.getLastError(), draw_ddraw_not_ready);
        EXPECT_FALSE(wall.setText(0, 0, u"x", 0));
    }
    DestroyWindow(hwnd);
}
