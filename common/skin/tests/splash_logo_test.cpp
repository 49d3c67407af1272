/*
 * Tests the splash window and the logo against pictures written to a temporary folder. The splash
 * settings and the current window are static in CSplashWnd, so the fixture sets them before each
 * test and waits for the window to go afterwards. The splash goes away while messages are pumped,
 * so the tests wait with wait_pumping rather than sleep. The logo tests need no window: they parse
 * a position string, draw into a memory bitmap and read pixels back.
 */
#include "skin/logo.h"
#include "skin/splash_wnd.h"
#include "test_support/pump.h"
#include "test_support/temp_folder.h"
#include "ui/testing/driver.h"

#include <QImage>
#include <QPainter>

#include <filesystem>

#include <gtest/gtest.h>

using ui::testing::driver;

namespace {

class Splash : public ::testing::Test {
protected:
    void SetUp() override {
        QImage img(120, 80, QImage::Format_RGB32);
        img.fill(QColor(30, 90, 160));
        // Covers x 40 to 79 and y 30 to 49, so the picture's centre is yellow. The temporary
        // painter ends with this statement, before the image is saved.
        QPainter(&img).fillRect(QRect(40, 30, 40, 20), Qt::yellow);
        picture_ = (std::filesystem::path(dir_.path()) / "splash.JPG").string();
        ASSERT_TRUE(img.save(QString::fromStdString(picture_), "JPEG"));
        CSplashWnd::set_picture_path(picture_);
        CSplashWnd::set_display_time(30);
        WNDCLASS wc{};
        wc.lpfnWndProc = DefWindowProc;
        wc.lpszClassName = u"SplashOwnerTest";
        // The class is not unregistered between tests, so from the second one on the name is
        // already taken; the result is not checked, and the window creation below is what counts.
        RegisterClass(&wc);
        owner_ = CreateWindowEx(0, u"SplashOwnerTest", u"owner", WS_POPUP | WS_VISIBLE, 100, 50, 800, 600,
                                nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(owner_);
    }
    void TearDown() override {
        // Destroying an owner also destroys the windows it owns, so the splash is first given time
        // to close by itself.
        test_support::wait_pumping([] { return CSplashWnd::current() == nullptr; });
        DestroyWindow(owner_);
        CSplashWnd::enable(false);
        CSplashWnd::set_display_time(2000);
    }

    test_support::temp_folder dir_;
    std::string picture_;
    HWND owner_ = nullptr;
};

// Values such as 2 and -1 do not enable the splash, unlike the logo, where any non-zero value
// does.
TEST_F(Splash, ShownOnlyForExactlyOne) {
    for (int value : {0, 1, 2, -1}) {
        SCOPED_TRACE(value);
        CSplashWnd::enable(CSplashWnd::enabled_by(value));
        CSplashWnd::show(owner_);
        EXPECT_EQ(CSplashWnd::current() != nullptr, value == 1);
        // A splash still up would make the next show do nothing, so each round ends with none.
        test_support::wait_pumping([] { return CSplashWnd::current() == nullptr; });
    }
}

TEST_F(Splash, PictureSizedCentredAndGoneAfterItsTime) {
    CSplashWnd::enable(true);
    CSplashWnd::show(owner_);
    CSplashWnd* splash = CSplashWnd::current();
    ASSERT_NE(splash, nullptr);
    HWND h = splash->m_hWnd;
    RECT rc;
    GetWindowRect(h, &rc);
    EXPECT_EQ(rc.right - rc.left, 120);
    EXPECT_EQ(rc.bottom - rc.top, 80);
    // Centred over the owner at (100, 50) 800 x 600.
    EXPECT_EQ(rc.left, 100 + (800 - 120) / 2);
    // With the numbers filled in, left is 440 and top is 310.
    EXPECT_EQ(rc.top, 50 + (600 - 80) / 2);
    EXPECT_EQ(GetWindow(h, GW_OWNER), owner_);
    // A second show while one is up makes no other.
    CSplashWnd::show(owner_);
    EXPECT_EQ(CSplashWnd::current(), splash);
    auto file = driver::grab(h, "CSplashWnd");
    QImage shot(QString::fromStdString(file.string()));
    ASSERT_EQ(shot.size(), QSize(120, 80));
    // JPEG changes colours slightly, hence a threshold: yellow has red 255, the blue around it 30.
    EXPECT_GT(qRed(shot.pixel(60, 40)), 200); // the picture's yellow middle
    EXPECT_TRUE(test_support::wait_pumping([] { return CSplashWnd::current() == nullptr; }));
    // Checks that the window is destroyed, not merely that current() was cleared.
    EXPECT_FALSE(IsWindow(h));
}

// A missing picture gives a 0 x 0 window, not a failed show, and it still closes after its time.
TEST_F(Splash, WithoutAPictureTheWindowIsEmptyAndStillGoes) {
    CSplashWnd::set_picture_path((std::filesystem::path(dir_.path()) / "missing.JPG").string());
    CSplashWnd::enable(true);
    CSplashWnd::show(owner_);
    ASSERT_NE(CSplashWnd::current(), nullptr);
    RECT rc;
    GetWindowRect(CSplashWnd::current()->m_hWnd, &rc);
    EXPECT_EQ(rc.right - rc.left, 0);
    EXPECT_EQ(rc.bottom - rc.top, 0);
    EXPECT_TRUE(test_support::wait_pumping([] { return CSplashWnd::current() == nullptr; }));
}

TEST(LogoPosition, MissingMembersAreZero) {
    struct row {
        const char* text;
        logo_rect rect;
    };
    // Spaces around a number are skipped, text that is no number counts as 0 without shifting the
    // later members, and a fifth member is ignored.
    const row rows[] = {
        {"0", {0, 0, 0, 0}}, {"1,2", {1, 2, 0, 0}},       {"10,20,100,50", {10, 20, 100, 50}},
        {"", {0, 0, 0, 0}},  {"5,6,7,8,9", {5, 6, 7, 8}}, {" 3, 4 ,x,12", {3, 4, 0, 12}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(parse_logo_position(r.text), r.rect);
    }
}

// The logo drawn onto a 200 x 100 surface: stretched into its rectangle, or not at all.
TEST(Logo, DrawnStretchedIntoItsRectangle) {
    test_support::temp_folder dir;
    auto path = (std::filesystem::path(dir.path()) / "durv_logo.jpg").string();
    QImage img(20, 10, QImage::Format_RGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(QString::fromStdString(path), "JPEG", 100));
    struct row {
        const char* name;
        int enable;
        const char* position;
        bool loaded;
        bool drawn;
    };
    // loaded and drawn differ when the rectangle has no area: position "0" parses to all zeros, so
    // the picture loads but draw returns false.
    const row rows[] = {
        {"enabled", 1, "10,20,100,50", true, true},
        {"any non-zero value enables", 7, "10,20,100,50", true, true},
        {"disabled", 0, "10,20,100,50", false, false},
        {"default position draws nothing", 1, "0", true, false},
        {"zero height draws nothing", 1, "10,20,100", true, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        logo l;
        l.load(r.enable, r.position, path);
        EXPECT_EQ(l.loaded(), r.loaded);
        HDC dc = CreateCompatibleDC(nullptr);
        HBITMAP bmp = CreateBitmap(200, 100, 1, 32, nullptr);
        HGDIOBJ old = SelectObject(dc, bmp);
        RECT all{0, 0, 200, 100};
        // White marks untouched pixels, which the checks below rely on.
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        EXPECT_EQ(l.draw(dc), r.drawn);
        // (60, 45) is the middle of the rectangle. White also has a high red value, so the low
        // green is what tells the logo from the background.
        COLORREF inside = GetPixel(dc, 10 + 50, 20 + 25);
        EXPECT_EQ(GetRValue(inside) > 200 && GetGValue(inside) < 60, r.drawn);
        EXPECT_EQ(GetPixel(dc, 109, 69) != RGB(255, 255, 255), r.drawn); // the rectangle's last pixel
        // (110, 70) and (9, 19) lie just outside opposite corners, so they stay white in every
        // row.
        EXPECT_EQ(GetPixel(dc, 110, 70), RGB(255, 255, 255));
        EXPECT_EQ(GetPixel(dc, 9, 19), RGB(255, 255, 255));
        SelectObject(dc, old);
        DeleteObject(bmp);
        DeleteDC(dc);
    }
}

} // namespace
