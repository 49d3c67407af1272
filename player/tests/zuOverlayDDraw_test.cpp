// The video window headless: the same picture in every display mode, the on-screen texts with
// their outlines, point-of-sale lines, moves across monitors, resizing and capture; pictures of
// the window go to the screenshots folder.
#include "manual_clock.h"
#include "picture_colours.h"
#include "test_support/host_window.h"
#include "test_support/temp_folder.h"
#include "test_support/wait.h"
#include "ui/testing/driver.h"
#include "zuOverlayDDraw.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <cmath>

namespace {

// Makes the top-level window that open() puts the video child into; a null result fails the ASSERT
// there.
HWND make_host(int x, int y, int w, int h) {
    test_support::host_options o;
    o.title = u"Ostrel";
    o.keep_background = true;
    o.show_now = true;
    return test_support::host_window(x, y, w, h, o);
}

frame_descriptor descriptor(int w, int h) {
    frame_descriptor d{};
    d.width = static_cast<WORD>(w);
    d.height = static_cast<WORD>(h);
    // One luma byte per pixel plus two quarter-size chroma planes: 352 x 288 gives 152,064 bytes.
    d.picture_bytes = static_cast<DWORD>(w * h * 3 / 2);
    // The time is fixed at 2010/5/3 14:02:09 because the point-of-sale tests depend on it: their
    // lines of 14:02:05 to 14:02:07 are due by then, the one of 14:09:00 is not.
    d.time.year = 2010;
    d.time.month = 5;
    d.time.day = 3;
    d.time.hour = 14;
    d.time.minute = 2;
    d.time.second = 9;
    return d;
}

class VideoWindow : public testing::Test {
protected:
    void SetUp() override {
        // Two 640 x 480 screens side by side, so the boundary that the move test crosses is at x =
        // 640.
        ui::set_monitors({{RECT{0, 0, 640, 480}, RECT{0, 0, 640, 480}},
                          {RECT{640, 0, 1280, 480}, RECT{640, 0, 1280, 480}}});
    }
    // Runs after a failed ASSERT too. The display format and the monitor list are set outside the
    // fixture object, so they are put back here or the next test would inherit them.
    void TearDown() override {
        close();
        media::testing::set_display_format(0, false);
        ui::set_monitors({});
    }
    // Returns void because the ASSERT macros leave the function with a plain return. The order
    // matters: the child must exist before it is subclassed, and be subclassed before its surfaces
    // are made.
    void open(int w = 320, int h = 240) {
        host = make_host(10, 10, w, h);
        ASSERT_NE(host, nullptr);
        // For a WS_CHILD window the menu argument carries the control id.
        HWND s = CreateWindowEx(
            0, WC_STATIC, reinterpret_cast<LPCWSTR>(u""), WS_CHILD | WS_VISIBLE, 0, 0, w, h, host,
            reinterpret_cast<HMENU>(static_cast<INT_PTR>(zuOverlayDDraw::control_id)), nullptr, nullptr);
        ASSERT_NE(s, nullptr);
        ASSERT_TRUE(window.SubclassWindow(s));
        window.create_directdraw(0);
        window.set_split_type(1);
        // The last argument is the channel, which the move test reads back as 1 from
        // tile(0).channel.
        window.set_tile(0, 0, 1);
        QApplication::processEvents();
    }
    void close() {
        // Makes a second call harmless: the mode test closes after each case, and TearDown closes
        // again.
        if (host == nullptr)
            return;
        // Lets go of the child first, since DestroyWindow on the host destroys its children as
        // well.
        window.UnsubclassWindow();
        DestroyWindow(host);
        host = nullptr;
    }
    void show(const std::vector<BYTE>& picture, int w, int h) {
        // Set on each call because a rebuild of the surfaces empties the title, as the move test
        // checks.
        window.set_channel_title(0, 0, u"CAM 1");
        ASSERT_EQ(window.draw_frame(0, descriptor(w, h), picture.data()), 0);
        window.present();
        QApplication::processEvents();
    }
    DWORD pixel(int x, int y) {
        std::vector<DWORD> rows;
        int w = 0;
        int h = 0;
        // The failure value has its top byte set, which the mask below removes from real pixels,
        // so the two cannot be confused.
        if (!media::presented_pixels(window.m_hWnd, rows, w, h) || x >= w || y >= h)
            return 0xFFFFFFFFu;
        return rows[static_cast<std::size_t>(y * w + x)] & 0xFFFFFF;
    }
    // Pixels of a colour (within 60 per channel for white text) inside a rectangle.
    int count(RECT r, DWORD colour, int tolerance = 0) {
        std::vector<DWORD> rows;
        int w = 0;
        int h = 0;
        // An unreadable window gives -1 and not 0, so a check that expects no pixels fails instead
        // of passing by accident.
        if (!media::presented_pixels(window.m_hWnd, rows, w, h))
            return -1;
        int n = 0;
        // Right and bottom are exclusive and cut to the picture's size, so a rectangle one wide
        // and one high tests a single pixel.
        for (int y = r.top; y < r.bottom && y < h; ++y)
            for (int x = r.left; x < r.right && x < w; ++x) {
                const DWORD p = rows[static_cast<std::size_t>(y * w + x)] & 0xFFFFFF;
                bool same = p != 0xFFFFFFFFu;
                // Compares blue, green and red separately at shifts 0, 8 and 16. White with a
                // tolerance of 60 accepts 195 to 255 in each channel, which takes in softened text
                // edges.
                for (int s = 0; s < 24 && same; s += 8)
                    same = std::abs(static_cast<int>((p >> s) & 0xFF) -
                                    static_cast<int>((colour >> s) & 0xFF)) <= tolerance;
                n += same;
            }
        return n;
    }

    HWND host = nullptr;
    zuOverlayDDraw window;
};

// In quadrant order: top left, top right, bottom left, bottom right. The last has neutral chroma
// (128, 128), so it is a grey.
const yuv colours[4] = {{81, 90, 240}, {145, 54, 34}, {41, 240, 110}, {180, 128, 128}};

struct mode_case {
    const char* name;
    int display_bits;
    bool refuse_yv12;
    zuOverlayDDraw::picture_mode mode;
};

TEST_F(VideoWindow, the_same_picture_in_every_display_mode) {
    // The RGB modes are reached by refusing YV12 as well as naming a display format; 565 and 555
    // stand for the bits per channel of the two 16-bit layouts.
    const mode_case cases[] = {{"yv12", 0, false, zuOverlayDDraw::mode_yv12},
                               {"rgb32", 32, true, zuOverlayDDraw::mode_rgb32},
                               {"rgb565", 565, true, zuOverlayDDraw::mode_rgb565},
                               {"rgb555", 555, true, zuOverlayDDraw::mode_rgb555}};
    const std::vector<BYTE> picture = quadrants(352, 288, colours);
    for (const mode_case& c : cases) {
        SCOPED_TRACE(c.name);
        // Must come before open(), because the mode is checked as soon as the window is open,
        // before a frame is drawn.
        media::testing::set_display_format(c.display_bits, c.refuse_yv12);
        open();
        ASSERT_TRUE(window.ready());
        EXPECT_EQ(window.mode(), c.mode);
        show(picture, 352, 288);
        // Points in the 320 x 240 window, one in each quadrant. Heights 100 and 170 stay clear of
        // the title and size label (down to 29) and of the date and time (from 195).
        const POINT centres[4] = {{80, 100}, {240, 100}, {80, 170}, {240, 170}};
        for (int q = 0; q < 4; ++q) {
            SCOPED_TRACE(q);
            // The tolerance of 12 leaves room for rounding: a five-bit channel alone moves in
            // steps of about 8.
            EXPECT_EQ(count(RECT{centres[q].x, centres[q].y, centres[q].x + 1, centres[q].y + 1},
                            rgb_of(colours[q]), 12),
                      1)
                << std::hex << pixel(centres[q].x, centres[q].y) << " want " << rgb_of(colours[q]);
        }
        close();
    }
}

TEST_F(VideoWindow, texts_at_their_places_with_outlines_and_only_after_the_first_frame) {
    open();
    // With flag 21 a 352 x 288 picture is labelled CIF, 50 from the right edge, which is where the
    // size rectangle starts.
    window.set_video_flag(21);
    window.present();
    const RECT title{10, 5, 160, 29};
    const RECT date{10, 240 - 45, 200, 240 - 22};
    const RECT time{10, 240 - 25, 200, 240};
    const RECT size{320 - 50, 5, 320, 29};
    for (RECT r : {title, date, time, size})
        EXPECT_EQ(count(r, 0xFFFFFF, 60), 0) << "nothing before the first frame";
    // Mid-grey is neither within 60 of white nor black, so the pixels counted below can come only
    // from the texts and their outlines.
    const yuv grey[4] = {{126, 128, 128}, {126, 128, 128}, {126, 128, 128}, {126, 128, 128}};
    show(quadrants(352, 288, grey), 352, 288);
    for (RECT r : {title, date, time, size})
        EXPECT_GT(count(r, 0xFFFFFF, 60), 20);
    // The title's outline is almost black, not black, so an exact match tells it from the size
    // label's 0x000000.
    EXPECT_GT(count(title, 0x01000A, 0), 5) << "the title's outline";
    EXPECT_GT(count(size, 0x000000, 0), 5) << "the size label's black outline";
    ui::testing::driver::grab(host, "zuoverlayddraw");
}

TEST(VideoWindowLabels, size_label_table) {
    struct label_case {
        DWORD flag;
        int w, h;
        const char16_t* text;
        int from_right;
    };
    // Flag 21 gives names to known sizes and falls back to width x height for others, such as
    // 720x576. The distance follows the flag, not the text: 50 for 21, 100 for 20 and 0.
    const label_case cases[] = {{21, 352, 288, u"CIF", 50},     {21, 704, 576, u"D1", 50},
                                {21, 704, 480, u"D1", 50},      {21, 704, 240, u"2CIF", 50},
                                {21, 720, 576, u"720x576", 50}, {20, 352, 288, u"352x288", 100},
                                {0, 704, 576, u"704x576", 100}};
    for (const label_case& c : cases) {
        // 704 x 576 traces as 7040576; the flag is not part of it, so two rows can share a trace.
        SCOPED_TRACE(c.w * 10000 + c.h);
        int from_right = 0;
        EXPECT_EQ(zuOverlayDDraw::size_label(c.flag, c.w, c.h, from_right), c.text);
        EXPECT_EQ(from_right, c.from_right);
    }
}

TEST_F(VideoWindow, point_of_sale_lines_of_the_shown_camera_only) {
    test_support::temp_folder dir("pos_window");
    // The number after the time is the camera: three lines belong to camera 1 and one to camera 2.
    dir.put("pos.txt", "2010/5/3 14:02:05 1 FIRST SALE 12.50\n2010/5/3 14:02:06 2 OTHER CAMERA\n"
                       "2010/5/3 14:02:07 1 SECOND SALE 3.20\n2010/5/3 14:09:00 1 LATER\n");
    CPosLogMgr pos;
    const std::string p = dir / "pos.txt";
    const std::u16string wp(p.begin(), p.end());
    ASSERT_TRUE(pos.load(reinterpret_cast<LPCWSTR>(wp.c_str())));
    open(480, 320);
    window.set_pos_manager(&pos);
    window.set_pos_display(true);
    const yuv dark[4] = {{40, 128, 128}, {40, 128, 128}, {40, 128, 128}, {40, 128, 128}};
    show(quadrants(704, 576, dark), 704, 576);
    // Counts the three lines due by 14:02:09, including camera 2's, although only two are drawn.
    EXPECT_EQ(window.pos_lines_shown(), 3u);
    EXPECT_GT(count(RECT{40, 50, 300, 70}, 0xFFFFFF, 60), 20) << "first line at (40, 50)";
    // The second sale takes the row right under the first, so the skipped camera leaves no gap.
    EXPECT_GT(count(RECT{40, 70, 300, 90}, 0xFFFFFF, 60), 20) << "the next 20 lower";
    EXPECT_EQ(count(RECT{40, 90, 300, 130}, 0xFFFFFF, 60), 0) << "camera 2's line is not drawn";
    ui::testing::driver::grab(host, "zuoverlayddraw_pos");
    // Off: the next picture comes without them.
    window.set_pos_display(false);
    show(quadrants(704, 576, dark), 704, 576);
    EXPECT_EQ(window.pos_lines_shown(), 0u);
    EXPECT_EQ(count(RECT{40, 50, 300, 90}, 0xFFFFFF, 60), 0);
}

// Every line of the file handed out: the next pictures show the same lines, once each, and they go
// 11 seconds after the last new one came.
TEST_F(VideoWindow, point_of_sale_lines_show_once_and_go_after_11_seconds) {
    test_support::temp_folder dir("pos_window_once");
    dir.put("pos.txt", "2010/5/3 14:02:05 1 FIRST SALE 12.50\n2010/5/3 14:02:06 1 SECOND SALE 3.20\n"
                       "2010/5/3 14:02:07 1 THIRD SALE 7.00\n");
    manual_clock clock;
    clock.now = 100000;
    // The log runs on the manual clock, so moving clock.now passes time without waiting.
    CPosLogMgr pos(clock);
    const std::string p = dir / "pos.txt";
    const std::u16string wp(p.begin(), p.end());
    ASSERT_TRUE(pos.load(reinterpret_cast<LPCWSTR>(wp.c_str())));
    open(480, 320);
    window.set_pos_manager(&pos);
    window.set_pos_display(true);
    const yuv dark[4] = {{40, 128, 128}, {40, 128, 128}, {40, 128, 128}, {40, 128, 128}};
    const std::vector<BYTE> picture = quadrants(704, 576, dark);
    for (int present = 1; present <= 12; ++present) {
        SCOPED_TRACE(present);
        // Pictures 40 ms apart, from 100040 to 100480.
        clock.now += 40;
        show(picture, 704, 576);
        ASSERT_EQ(window.pos_lines_shown(), 3u);
    }
    EXPECT_GT(count(RECT{40, 90, 300, 110}, 0xFFFFFF, 60), 20) << "the third line at (40, 90)";
    EXPECT_EQ(count(RECT{40, 110, 300, 200}, 0xFFFFFF, 60), 0) << "no line twice below it";
    ui::testing::driver::grab(host, "zuoverlayddraw_pos_once");
    // This is 111440: 11,400 ms after the first picture brought the lines, but only 10,960 ms
    // after the last one. The lines are gone only if repeated pictures do not restart the 11
    // seconds.
    clock.now = 100000 + 12 * 40 - 40 + 11000;
    show(picture, 704, 576);
    EXPECT_EQ(window.pos_lines_shown(), 0u) << "11 seconds after the last new line";
    EXPECT_EQ(count(RECT{40, 50, 300, 110}, 0xFFFFFF, 60), 0);
}

TEST_F(VideoWindow, moves_resizes_and_captures) {
    open();
    const std::vector<BYTE> picture = quadrants(352, 240, colours);
    show(picture, 352, 240);
    EXPECT_EQ(window.setups(), 1);
    // The window now spans x 200 to 520, still on the first screen; SWP_NOSIZE makes the zero
    // sizes ignored.
    SetWindowPos(host, nullptr, 200, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    window.reposition();
    EXPECT_EQ(window.setups(), 1) << "a move within one screen keeps the surfaces";
    EXPECT_EQ(window.tile(0).title, u"CAM 1");
    SetWindowPos(host, nullptr, 700, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    window.reposition();
    EXPECT_EQ(window.setups(), 2) << "another screen: the surfaces are made again";
    EXPECT_TRUE(window.ready());
    EXPECT_TRUE(window.tile(0).title.empty());
    EXPECT_FALSE(window.tile(0).has_frame);
    EXPECT_EQ(window.tile(0).channel, 1) << "keys and channels stay";

    ::SetWindowPos(window.m_hWnd, nullptr, 0, 0, 400, 300, SWP_NOMOVE | SWP_NOZORDER);
    // The child is now 400 x 300, but the back buffer keeps the size it was made with, and so does
    // the capture.
    EXPECT_EQ(window.back_size().cx, 320);
    EXPECT_EQ(window.back_size().cy, 240);

    const std::size_t bytes = window.capture_bytes();
    // A row of 320 pixels is 960 bytes, already a multiple of four, so it has no padding: 230,400
    // in all.
    EXPECT_EQ(bytes, 320u * 3 * 240);
    std::vector<BYTE> bits(bytes);
    BITMAPINFOHEADER info{};
    int w = 0, h = 0, bpp = 0;
    EXPECT_FALSE(window.capture_picture(&info, bits.data(), bytes - 1, w, h, bpp))
        << "a small buffer is refused";
    // The move to the other screen dropped the frame, so one is drawn again before the capture.
    show(picture, 352, 240);
    ASSERT_TRUE(window.capture_picture(&info, bits.data(), bytes, w, h, bpp));
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 240);
    EXPECT_EQ(bpp, 24);
    EXPECT_EQ(info.biSizeImage, 320u * 240 * 3);
    // The bottom-right quadrant, bottom-up rows of blue, green, red.
    const BYTE* p = bits.data() + static_cast<std::size_t>(240 - 1 - 170) * 960 + 240 * 3;
    // The sample is the point (240, 170): row 69 counted from the bottom, 720 bytes in.
    const DWORD want = rgb_of(colours[3]);
    EXPECT_NEAR(p[2], (want >> 16) & 0xFF, 12);
    EXPECT_NEAR(p[0], want & 0xFF, 12);
}

// Counts the paints a widget receives.
class paint_counter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        paints += e->type() == QEvent::Paint;
        // False lets the event go on to the widget, so counting does not change how it paints.
        return false;
    }
};

// The window's paint presents, and a present shows the picture on the window's screen: that
// repaint must not paint the window below it again, or every paint presents once more and the
// user-interface thread repaints without end while a picture is shown.
TEST_F(VideoWindow, a_shown_picture_is_painted_once_and_not_over_and_over) {
    open();
    const std::vector<BYTE> picture = quadrants(352, 288, colours);
    show(picture, 352, 288);
    QWidget* view = ui::view_of(window.m_hWnd);
    ASSERT_NE(view, nullptr);
    paint_counter counter;
    // Installed after show() has run its events, so the first paints are not counted.
    view->installEventFilter(&counter);
    window.present();
    // Gives a self-feeding repaint 40 rounds in which to pass the limit of 2.
    for (int i = 0; i < 40; ++i)
        QApplication::processEvents();
    view->removeEventFilter(&counter);
    EXPECT_LE(counter.paints, 2) << "the window kept painting itself";
}

TEST_F(VideoWindow, frames_without_a_size_or_beyond_a_ring_item_are_refused) {
    open();
    // Larger than the limit, so the descriptor that claims one byte too many still has memory
    // behind it.
    std::vector<BYTE> picture(playback_engine::max_picture_bytes + 16);
    frame_descriptor d = descriptor(0, 240);
    EXPECT_EQ(window.draw_frame(0, d, picture.data()), -1);
    d = descriptor(352, 240);
    // Only the byte count is wrong here; the width and height stay valid, so this checks the limit
    // by itself.
    d.picture_bytes = static_cast<DWORD>(playback_engine::max_picture_bytes + 1);
    EXPECT_EQ(window.draw_frame(0, d, picture.data()), -1);
    d = descriptor(1024, 768);
    EXPECT_EQ(window.draw_frame(0, d, picture.data()), 0);
    // Fails only when the tile has neither a title nor a frame. This test sets no title, so the
    // accepted frame is what should satisfy it.
    EXPECT_FALSE(window.tile(0).title.empty() && !window.tile(0).has_frame);
}

} // namespace
