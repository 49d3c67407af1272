// What the overlay back end does apart from the others: no overlay hardware leaves it not ready,
// the overlay's rectangles follow the stretch limits, the alignment and the monitor's edges, a wall
// without height hides the overlay, and the grabbed window shows the video through the colour key
// under the grid lines, frames and texts.
#include "test_support/wall_test_util.h"

#include "wall/zuDisplayEx.h"

#include "ui/testing/driver.h"

#include <QImage>

using namespace nZuLib::nZuDraw;
using wall_test::kind;
using wall_test::rgb;

namespace {

constexpr rgb red{220, 30, 30};
constexpr rgb blue{30, 40, 220};
constexpr DWORD shown_key = 0x0A0001; // the key COLORREF 0x1000A as the screen shows it

class WallOverlay : public ::testing::Test {
protected:
    void SetUp() override {
        ui::set_monitors({{RECT{0, 0, 1024, 768}, RECT{0, 0, 1024, 768}}});
        media::testing::reset_overlay_caps();
    }
    void TearDown() override {
        wall_.reset();
        if (hwnd_)
            DestroyWindow(hwnd_);
        media::testing::reset_overlay_caps();
        ui::set_monitors({});
    }
    void open(int w, int h, int x = 0, int y = 0, int division = div_16) {
        hwnd_ = wall_test::make_host(w, h, x, y);
        ASSERT_TRUE(hwnd_);
        wall_ = std::make_unique<zuOverlay>(hwnd_, 4, division, wall_test::overlay_key, 1);
    }
    RECT rect_of(int position) {
        RECT r{};
        wall_->getTileRect(&r, position);
        return r;
    }
    POINT centre(int position) {
        RECT r = rect_of(position);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }

    HWND hwnd_ = nullptr;
    std::unique_ptr<zuOverlay> wall_;
};

} // namespace

// Without overlay hardware, or with it all in use, the back end never becomes ready: last error 3,
// and every operation answers with 3.
TEST_F(WallOverlay, WithoutAFreeOverlayEveryOperationSaysNotReady) {
    struct caps_case {
        const char* name;
        bool overlay;
        bool stretch;
        bool other_overlay_shown;
    };
    const caps_case cases[] = {
        {"no overlay", false, true, false},
        {"no overlay stretch", true, false, false},
        {"the one overlay is in use", true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Another wall's overlay on the same monitor takes the device's only one.
        HWND other_host = c.other_overlay_shown ? wall_test::make_host(200, 200, 500, 300) : nullptr;
        std::unique_ptr<zuOverlay> other;
        if (other_host) {
            other = std::make_unique<zuOverlay>(other_host, 4, div_4, wall_test::overlay_key, 1);
            ASSERT_EQ(other->getLastError(), 0);
            other->present();
            ASSERT_EQ(media::testing::shown_overlays().size(), 1u);
        }
        media::testing::overlay_caps caps;
        caps.overlay = c.overlay;
        caps.stretch = c.stretch;
        media::testing::set_overlay_caps(caps);
        open(200, 200);
        EXPECT_EQ(wall_->getLastError(), draw_overlay_not_ready);
        EXPECT_FALSE(wall_test::draw(*wall_, kind::overlay, 0, 64, 48, red));
        EXPECT_EQ(wall_->getLastError(), draw_overlay_not_ready);
        EXPECT_EQ(wall_->tileCount(div_9), -1);
        EXPECT_EQ(wall_->hitTest(10, 10), -1);
        EXPECT_FALSE(wall_->setText(0, 0, u"x", 0));
        BYTE header[capture_header_bytes] = {};
        std::vector<BYTE> pixels(16, 0);
        EXPECT_FALSE(wall_->captureTile(0, header, pixels.data()));
        wall_->updateOverlay();
        EXPECT_EQ(wall_->getLastError(), draw_overlay_not_ready);
        wall_->present();
        EXPECT_EQ(wall_->getLastError(), draw_overlay_not_ready);
        // What still answers: the window and the pixel format.
        EXPECT_EQ(wall_->getWindow(), hwnd_);
        EXPECT_EQ(wall_->getPixelFormat(), 4);
        EXPECT_EQ(media::testing::shown_overlays().size(), c.other_overlay_shown ? 1u : 0u);
        wall_.reset();
        DestroyWindow(hwnd_);
        hwnd_ = nullptr;
        other.reset();
        if (other_host)
            DestroyWindow(other_host);
        media::testing::reset_overlay_caps();
    }
}

// The overlay's rectangles for a 400 x 300 wall: stretch limits, alignment and the monitor's edges;
// the device accepts every one of them.
TEST_F(WallOverlay, RectanglesFollowTheCapabilitiesAndTheMonitor) {
    struct rect_case {
        const char* name;
        media::testing::overlay_caps caps;
        POINT at;
        RECT source;
        RECT dest;
    };
    auto with = [](auto change) {
        media::testing::overlay_caps c;
        change(c);
        return c;
    };
    const rect_case cases[] = {
        {"plain", {}, {100, 50}, {0, 0, 400, 300}, {100, 50, 500, 350}},
        // Below the minimum: widened to just above it, two sizing frames wider.
        {"minimum stretch",
         with([](auto& c) { c.min_stretch = 1200; }),
         {100, 50},
         {0, 0, 400, 300},
         {100, 50, 100 + 8 + 480, 350}},
        // Above the maximum: narrowed to it.
        {"maximum stretch",
         with([](auto& c) { c.max_stretch = 900; }),
         {100, 50},
         {0, 0, 400, 300},
         {100, 50, 460, 350}},
        {"destination alignment",
         with([](auto& c) {
             c.align_boundary_dest = 8;
             c.align_size_dest = 16;
         }),
         {13, 50},
         {0, 0, 400, 300},
         {16, 50, 400, 350}},
        {"source alignment",
         with([](auto& c) {
             c.align_boundary_src = 4;
             c.align_size_src = 8;
         }),
         {-102, 50},
         {104, 0, 400, 300},
         {0, 50, 298, 350}},
        {"left and top edges", {}, {-100, -40}, {100, 40, 400, 300}, {0, 0, 300, 260}},
        {"right and bottom edges", {}, {824, 600}, {0, 0, 200, 168}, {824, 600, 1024, 768}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        media::testing::set_overlay_caps(c.caps);
        open(400, 300, c.at.x, c.at.y);
        ASSERT_EQ(wall_->getLastError(), 0);
        wall_test::show(*wall_);
        const auto r = wall_->overlayRectangles();
        EXPECT_EQ(r.source.left, c.source.left);
        EXPECT_EQ(r.source.top, c.source.top);
        EXPECT_EQ(r.source.right, c.source.right);
        EXPECT_EQ(r.source.bottom, c.source.bottom);
        EXPECT_EQ(r.dest.left, c.dest.left);
        EXPECT_EQ(r.dest.top, c.dest.top);
        EXPECT_EQ(r.dest.right, c.dest.right);
        EXPECT_EQ(r.dest.bottom, c.dest.bottom);
        // The primary's copy keeps the whole wall; the window clips it.
        EXPECT_EQ(r.primary_dest.left, c.at.x);
        EXPECT_EQ(r.primary_dest.right, c.at.x + 400);
        const auto shown = media::testing::shown_overlays();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].dest.right, c.dest.right);
        EXPECT_TRUE(shown[0].keyed);
        EXPECT_EQ(shown[0].key.dwColorSpaceLowValue & 0xFFFFFF, shown_key);
        wall_.reset();
        DestroyWindow(hwnd_);
        hwnd_ = nullptr;
    }
}

// A wall partly off the monitor shows the right part of each picture on the part that is on it.
TEST_F(WallOverlay, AWallPartlyOffTheMonitorShowsTheRightPictures) {
    open(400, 400, -150, 0);
    ASSERT_EQ(wall_->getLastError(), 0);
    // 16 tiles of 100 pixels: tile 1 spans client x 100..200, half off the monitor.
    wall_test::draw(*wall_, kind::overlay, 1, 352, 240, red);
    wall_test::draw(*wall_, kind::overlay, 2, 352, 240, blue);
    wall_test::show(*wall_);
    EXPECT_EQ(wall_->overlayRectangles().source.left, 150);
    EXPECT_TRUE(wall_test::near(wall_test::shown(hwnd_, 175, 50), red));
    EXPECT_TRUE(wall_test::near(wall_test::shown(hwnd_, 250, 50), blue));
    // Off the monitor the overlay does not reach: the key shows there.
    EXPECT_EQ(wall_test::shown(hwnd_, 120, 50), shown_key);
}

TEST_F(WallOverlay, AWallWithoutHeightHidesTheOverlay) {
    // A window of no height: the back end is ready, its overlay stays hidden.
    open(300, 0);
    EXPECT_EQ(wall_->getLastError(), 0);
    wall_test::show(*wall_);
    EXPECT_EQ(wall_->getLastError(), 0);
    EXPECT_TRUE(media::testing::shown_overlays().empty());
    wall_.reset();
    DestroyWindow(hwnd_);

    // Moved wholly below the monitor, the overlay is hidden; back on it, shown again.
    open(300, 200, 100, 100);
    wall_test::show(*wall_);
    ASSERT_EQ(media::testing::shown_overlays().size(), 1u);
    for (int y : {768, 900}) {
        SCOPED_TRACE(y);
        MoveWindow(hwnd_, 100, y, 300, 200, TRUE);
        wall_->present();
        EXPECT_TRUE(media::testing::shown_overlays().empty());
        EXPECT_EQ(wall_->getLastError(), 0);
    }
    MoveWindow(hwnd_, 100, 100, 300, 200, TRUE);
    wall_->present();
    EXPECT_EQ(media::testing::shown_overlays().size(), 1u);
}

// The grabbed window: the video through the key, grid lines and the selection frame over it, the
// text surface's lines over both, black where no picture came.
TEST_F(WallOverlay, TheGrabbedWindowComposesKeyTextsAndOutlines) {
    open(400, 400, 0, 0, div_4);
    constexpr DWORD green = 0x00FF00;
    wall_test::draw(*wall_, kind::overlay, 0, 352, 240, red);
    wall_->setText(0, 2, u"LIVE", green);
    wall_->selectTile(0, 1, 0, 1);
    wall_test::show(*wall_);
    QApplication::processEvents();
    auto pixels_of = [&](const char* name) {
        QImage image(QString::fromStdString(ui::testing::driver::grab(hwnd_, name).string()));
        return image.convertToFormat(QImage::Format_RGB32);
    };
    auto colour_count = [](const QImage& image, QRect area, DWORD colour) {
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                n += (image.pixel(x, y) & 0xFFFFFF) == colour;
        return n;
    };
    QImage image = pixels_of("zuoverlay_composed");
    ASSERT_EQ(image.width(), 400);
    const QRect tile0(2, 2, 196, 196);
    EXPECT_TRUE(wall_test::near(image.pixel(100, 60) & 0xFFFFFF, red));
    EXPECT_GT(colour_count(image, tile0, green), 3); // the text lies over the video
    EXPECT_EQ(colour_count(image, tile0, shown_key), 0);
    // Tile 0 is selected: its frame in the selection colour (COLORREF 0xFFFF00, yellow's opposite);
    // the grid line between tiles 1 and 3 in white.
    EXPECT_EQ(image.pixel(0, 100) & 0xFFFFFF, 0x00FFFFu);
    EXPECT_EQ(image.pixel(300, 200) & 0xFFFFFF, 0xFFFFFFu);
    // No picture in tile 3: the cleared overlay shows black through the key.
    EXPECT_EQ(image.pixel(300, 300) & 0xFFFFFF, 0u);

    wall_->showText(false);
    wall_->showBorders(false);
    image = pixels_of("zuoverlay_plain");
    EXPECT_EQ(colour_count(image, tile0, green), 0);
    EXPECT_NE(image.pixel(300, 200) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_TRUE(wall_test::near(image.pixel(100, 60) & 0xFFFFFF, red));
}

// The wall window's timers with the overlay: the 100 ms one composes the primary (texts appear), the
// 50 ms one places the overlay.
TEST_F(WallOverlay, TheTwoTimersComposeAndPlace) {
    HWND host = wall_test::make_host(412, 408);
    HWND s = CreateWindowEx(0, WC_STATIC, u"", WS_CHILD | WS_VISIBLE | SS_BLACKRECT | SS_NOTIFY, 6, 4, 400,
                            400, host, reinterpret_cast<HMENU>(static_cast<INT_PTR>(234)), nullptr, nullptr);
    zuDisplayEx window;
    ASSERT_TRUE(window.SubclassWindow(s));
    {
        zuOverlay wall(s, 4, div_4, wall_test::overlay_key, 1);
        window.setDraw(&wall);
        window.startTimers(true);
        ASSERT_TRUE(window.timersStarted());
        const RECT r = [&] {
            RECT t{};
            wall.getTileRect(&t, 0);
            return t;
        }();
        const RECT lower_right{(r.left + r.right) / 2, (r.top + r.bottom) / 2, r.right, r.bottom};
        auto text_shown = [&] {
            std::vector<DWORD> rows;
            int w = 0;
            int h = 0;
            if (!media::presented_pixels(s, rows, w, h))
                return false;
            for (LONG y = lower_right.top; y < lower_right.bottom; ++y)
                for (LONG x = lower_right.left; x < lower_right.right; ++x)
                    if ((rows[static_cast<size_t>(y) * w + x] & 0xFFFFFF) == 0x00FF00)
                        return true;
            return false;
        };
        wall.setText(0, 3, u"704x480", 0x00FF00);
        SendMessage(s, WM_TIMER, zuDisplayEx::present_timer, 0);
        EXPECT_FALSE(text_shown());
        SendMessage(s, WM_TIMER, zuDisplayEx::overlay_timer, 0);
        EXPECT_TRUE(text_shown());
        EXPECT_EQ(wall.getLastError(), 0);
        window.stopTimers();
        window.setDraw(nullptr);
    }
    window.UnsubclassWindow();
    DestroyWindow(host);
}
