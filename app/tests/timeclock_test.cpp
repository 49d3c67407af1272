/*
 * Checks a clock window that shows each camera's recorded quarter hours along a 24-hour bar and
 * turns presses on the bar into seconds of the day. The fixture builds a skin in memory with known
 * places and colours and applies it to one clock, whose parent records the messages it gets.
 * Layout and blocks are read through the clock's accessors, drawing through pixels of a grabbed
 * picture, and mouse input through the parent's record. The bar is 432 pixels wide, so one pixel
 * stands for 200 seconds and an hour takes 18 pixels. The last test needs no window and checks
 * only how a GMT time becomes a second of the recorder's day.
 */
#include "timeclock.h"
#include "timeline_fixtures.h"

#include "test_support/pump.h"
#include "ui/testing/driver.h"
#include "xtime/zuXTime.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>

using namespace timeline_test;
using app::timeclock;
using ui::testing::driver;

namespace {

LPARAM at(int x, int y) {
    return MAKELPARAM(x, y);
}

class timeclock_test : public ::testing::Test {
protected:
    void SetUp() override {
        // The row labels are made from this text, so it is in the table before the skin is
        // applied. They count from one while channels count from zero: row 0 reads "Ch 1".
        app::module_language_table().insert(20103, u"Ch %d");
        ASSERT_TRUE(parent.create());
        load_skin(6);
    }
    // Can be called again within a test to put a second skin on the living clock. The block is
    // replaced first and then indexed anew, since an index made from the old contents would no
    // longer fit.
    void load_skin(int rows, int width = bar_width) {
        block = make_skin(1, clock_picture(), clock_records(rows, width));
        ASSERT_TRUE(skin.index(&block));
        ASSERT_TRUE(clock.apply_skin(&parent, 1, skin));
    }
    // The seconds the clock posted since the last call, with their seek flags.
    std::vector<std::pair<int, int>> posted() {
        test_support::pump_messages();
        std::vector<std::pair<int, int>> out;
        // Other messages are passed over here and then dropped with the rest when the record is
        // cleared.
        for (auto& [msg, args] : parent.messages)
            if (msg == app::pm_timeline_seek)
                out.push_back({static_cast<int>(args.first), static_cast<int>(args.second)});
        parent.messages.clear();
        return out;
    }
    QImage grab(const std::string& name) {
        // Lets pending paint messages run, so that the picture shows the latest state.
        test_support::pump_messages();
        return QImage(QString::fromStdString(driver::grab(clock.m_hWnd, name).string()));
    }

    // The clock is declared last and so destroyed first, before the skin, the block behind it and
    // the parent window.
    recording_parent parent;
    skin_block block;
    skin_file skin;
    timeclock clock;
};

TEST_F(timeclock_test, LaysItselfOutFromTheSkinAndAgainOnASecondLoad) {
    ASSERT_NE(clock.m_hWnd, nullptr);
    EXPECT_EQ(::GetDlgCtrlID(clock.m_hWnd), static_cast<int>(app::timeclock_id));
    EXPECT_EQ(clock.row_count(), 6);
    EXPECT_EQ(clock.grid().left, grid_x);
    // right holds the width of the bar; its right edge on the window is grid_x + bar_width.
    EXPECT_EQ(clock.grid().right, bar_width);
    EXPECT_EQ(clock.label_width(), label_width);
    EXPECT_EQ(clock.colours().block, RGB(0, 200, 0));
    EXPECT_EQ(clock.colours().frame, RGB(120, 0, 0));
    EXPECT_EQ(clock.row(0).label, u"Ch 1");
    EXPECT_EQ(clock.row(5).label, u"Ch 6");

    std::vector<std::uint8_t> map(6 * 96, 0);
    map[0] = 1;
    clock.load(map.data(), 6, 96);
    const HWND first = clock.m_hWnd;
    load_skin(5);
    EXPECT_EQ(clock.m_hWnd, first) << "a reload reuses the window";
    EXPECT_EQ(clock.row_count(), 5) << "and keeps one row per camera of the new skin";
    EXPECT_EQ(clock.row(0).blocks().size(), 1u) << "rows keep their blocks";
    EXPECT_TRUE(::IsWindowVisible(clock.m_hWnd));

    load_skin(5, 0);
    EXPECT_FALSE(::IsWindowVisible(clock.m_hWnd)) << "a bar without width hides the clock";
}

TEST_F(timeclock_test, LoadsBlocksPerChannelAndIgnoresChannelsWithoutARow) {
    // One byte stands for a quarter hour, channel after channel. The 7 at noon makes a block just
    // as a 1 does, and channel 19 lies beyond the six rows and must be passed over.
    std::vector<std::uint8_t> map(20 * 96, 0);
    map[0] = 1;           // channel 0, 00:00
    map[48] = 7;          // channel 0, 12:00
    map[96 + 95] = 1;     // channel 1, 23:45
    map[19 * 96 + 3] = 1; // a channel the skin has no row for
    clock.load(map.data(), 20, 96);
    ASSERT_EQ(clock.row(0).blocks().size(), 2u);
    EXPECT_EQ(clock.row(0).blocks()[0]->start, 0);
    // The end is the last second inside the slot: slot 0 runs from 0 to 899, and slot 95 from
    // 85500 to 86399, which keeps it within the day.
    EXPECT_EQ(clock.row(0).blocks()[0]->end, 899);
    EXPECT_EQ(clock.row(0).blocks()[1]->start, 43200);
    ASSERT_EQ(clock.row(1).blocks().size(), 1u);
    EXPECT_EQ(clock.row(1).blocks()[0]->end, 86399);
    EXPECT_TRUE(clock.row(5).blocks().empty());

    // This map covers two channels and holds no recording, so loading it must empty rows 0 and 1.
    std::vector<std::uint8_t> later(2 * 96, 0);
    clock.load(later.data(), 2, 96);
    EXPECT_TRUE(clock.row(0).blocks().empty()) << "a load replaces the blocks of its channels";
    clock.load(later.data(), 0, 96);
    clock.clear();
    EXPECT_TRUE(clock.row(1).blocks().empty());
}

TEST_F(timeclock_test, DrawsBlocksOnTheirPixelsAndTheCursor) {
    std::vector<std::uint8_t> map(6 * 96, 0);
    map[0] = 1;
    map[48] = 1;
    map[96 + 10] = 1;
    clock.load(map.data(), 6, 96);
    clock.set_time(12 * 3600 + 30 * 60, 29 - 29, 0); // placed below from the second of the day
    const int cursor_second = 18 * 3600;
    // 64800 seconds at 200 to the pixel put the cursor 324 pixels into the bar. The press and
    // release below move it there.
    const int cursor_x = static_cast<int>(std::floor(bar_width / 86400.0 * cursor_second)) + grid_x;
    ::SendMessage(clock.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, at(cursor_x, 30));
    ::SendMessage(clock.m_hWnd, WM_LBUTTONUP, 0, at(cursor_x, 30));
    // Called for its effect: it pumps the queue and discards the seek that the press posted.
    posted();
    const QImage img = grab("timeclock");
    ASSERT_FALSE(img.isNull());

    const int top = grid_y; // row 0
    // Slot 0: x from the bar's left to floor(432 * 899 / 86400) + left, the right edge excluded.
    const int slot0_end = static_cast<int>(std::floor(bar_width * 899 / 86400.0)) + grid_x;
    EXPECT_EQ(slot0_end, grid_x + 4);
    EXPECT_EQ(QColor(img.pixel(grid_x + 2, top + row_height / 2)), block_colour);
    EXPECT_EQ(QColor(img.pixel(slot0_end + 1, top + row_height / 2)), bar_colour);
    // Noon: 43200 / 200 = 216 pixels in (the hour mark sits on its first pixel).
    EXPECT_EQ(QColor(img.pixel(grid_x + 216 + 2, top + row_height / 2)), block_colour);
    // Row 1 has no recording at noon, so the block of row 0 must not reach down into it.
    EXPECT_EQ(QColor(img.pixel(grid_x + 216 + 2, top + row_height + row_height / 2)), bar_colour);
    // Row 1's block at 02:30.
    EXPECT_EQ(QColor(img.pixel(grid_x + 45 + 2, top + row_height + row_height / 2)), block_colour);
    // The label box right of the bar, the face from its picture.
    EXPECT_EQ(QColor(img.pixel(grid_x + bar_width + 40, top + 3 * row_height + 2)), box_colour);
    EXPECT_EQ(QColor(img.pixel(100, 5)), face_colour);
    // The cursor: red in its middle column, the blocks' background on its masked sides.
    EXPECT_EQ(clock.cursor_x(), cursor_x);
    EXPECT_EQ(QColor(img.pixel(cursor_x, 40)), QColor(Qt::red));
    // Row 2 has no blocks, so the bar's own colour must show beside the cursor's middle column.
    EXPECT_EQ(QColor(img.pixel(cursor_x - 3, top + 2 * row_height + 8)), bar_colour);
    // Outside the region (right of the face, above the grid) nothing of the surface is drawn.
    EXPECT_NE(QColor(img.pixel(300, 5)), QColor(20, 20, 20));
    EXPECT_FALSE(clock.in_region(POINT{300, 5}));
    EXPECT_TRUE(clock.in_region(POINT{100, 5}));
}

TEST_F(timeclock_test, PressAndDragPostTheSecondOfTheDay) {
    struct press_case {
        const char* what;
        int x, y;
        std::vector<std::pair<int, int>> expected;
        bool dragging;
    };
    // Four rows are visible at a time although the skin has six, so this is where the area that
    // takes presses ends.
    const int bottom = grid_y + 4 * row_height;
    // Both ends of the bar take a press. At the right edge 432 * 200 would give 86400, one more
    // than the day's last second, so 86399 is expected. A press that is not taken posts nothing
    // and starts no drag.
    const press_case cases[] = {
        {"the bar's left edge", grid_x, grid_y, {{0, 1}}, true},
        {"the right edge", grid_x + bar_width, bottom - 1, {{86399, 1}}, true},
        {"noon", grid_x + 216, grid_y + 20, {{43200, 1}}, true},
        {"left of the grid", grid_x - 1, grid_y + 5, {}, false},
        {"below the fourth row", grid_x + 50, bottom + 1, {}, false},
        {"outside the region", 300, 5, {}, false},
    };
    for (const press_case& c : cases) {
        SCOPED_TRACE(c.what);
        ::SendMessage(clock.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, at(c.x, c.y));
        EXPECT_EQ(posted(), c.expected);
        EXPECT_EQ(clock.dragging(), c.dragging);
        ::SendMessage(clock.m_hWnd, WM_LBUTTONUP, 0, at(c.x, c.y));
        EXPECT_FALSE(clock.dragging());
    }

    // A drag posts each place without the seek flag; moves after the release post nothing.
    ::SendMessage(clock.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, at(grid_x + 18, grid_y + 2));
    ::SendMessage(clock.m_hWnd, WM_MOUSEMOVE, MK_LBUTTON, at(grid_x + 36, grid_y + 2));
    ::SendMessage(clock.m_hWnd, WM_MOUSEMOVE, MK_LBUTTON, at(grid_x + 900, grid_y + 2));
    ::SendMessage(clock.m_hWnd, WM_LBUTTONUP, 0, at(grid_x + 36, grid_y + 2));
    ::SendMessage(clock.m_hWnd, WM_MOUSEMOVE, 0, at(grid_x + 54, grid_y + 2));
    // The press 18 pixels in gives 3600 with the seek flag, and the move to 36 pixels gives 7200
    // without it. The move to 900 pixels is far beyond the bar and posts nothing, and neither does
    // the release.
    const std::vector<std::pair<int, int>> drag{{3600, 1}, {7200, 0}};
    EXPECT_EQ(posted(), drag);
}

TEST_F(timeclock_test, ScrollsWithinItsRows) {
    clock.scroll_down(4);
    EXPECT_EQ(clock.first_row(), 2) << "six rows: the last four are rows 2 to 5";
    clock.scroll_down(4);
    EXPECT_EQ(clock.first_row(), 2);
    clock.scroll_up(4);
    EXPECT_EQ(clock.first_row(), 0);
    clock.scroll_up(4);
    EXPECT_EQ(clock.first_row(), 0);

    // With three rows and four places the last possible first row would come out as -1; it must
    // stay at 0.
    load_skin(3);
    clock.scroll_down(4);
    EXPECT_EQ(clock.first_row(), 0) << "fewer rows than shown never scroll below the first";
    const QImage img = grab("timeclock_three_rows");
    EXPECT_NE(QColor(img.pixel(grid_x + 100, grid_y + 3 * row_height + 8)), bar_colour)
        << "only existing rows are drawn";
    EXPECT_EQ(QColor(img.pixel(grid_x + 100, grid_y + 2 * row_height + 8)), bar_colour);
}

TEST_F(timeclock_test, CompanyColoursOverTheSkin) {
    struct colour_case {
        WORD company;
        COLORREF bar, block;
    };
    // Company 0 shows the skin's own colours. Companies 33 and 233 change only the blocks, while
    // 71 changes the bar as well.
    const colour_case cases[] = {{0, RGB(250, 250, 250), RGB(0, 200, 0)},
                                 {33, RGB(250, 250, 250), RGB(150, 213, 245)},
                                 {233, RGB(250, 250, 250), RGB(150, 213, 245)},
                                 {71, RGB(255, 255, 255), RGB(0, 80, 160)}};
    for (const colour_case& c : cases) {
        SCOPED_TRACE(c.company);
        // The skin is not applied again between the cases, so the effective colours must follow
        // the company in force when they are asked for.
        company_scope scope(c.company);
        EXPECT_EQ(clock.effective_colours().bar, c.bar);
        EXPECT_EQ(clock.effective_colours().block, c.block);
    }
    company_scope scope(71);
    // Every quarter hour of channel 0 is set, so any place along row 0 shows the block colour,
    // while the empty row 1 shows the bar.
    std::vector<std::uint8_t> map(96, 1);
    clock.load(map.data(), 1, 96);
    const QImage img = grab("timeclock_company71");
    EXPECT_EQ(QColor(img.pixel(grid_x + 100, grid_y + 8)), QColor(0, 80, 160));
    EXPECT_EQ(QColor(img.pixel(grid_x + 100, grid_y + row_height + 8)), QColor(255, 255, 255));
}

// The offset is chosen by the instant and not by the date. On 13 March 06:30 GMT is still before
// the change, so five hours west gives 01:30, or 5400; 12:00 GMT is after it, so four hours west
// gives 08:00. On 6 November 04:30 GMT is still summer time and gives 00:30, or 1800. With dst 0
// the summer rule is left out, and 16:00 GMT in July becomes 11:00 instead of 12:00.
TEST(timeclock_time, SecondOfTheDayIsTheRecordersWallClock) {
    struct time_case {
        const char* what;
        std::int32_t time;
        int zone, dst;
        int expected;
    };
    // Zone 29 is nine hours east of GMT without daylight saving; zone 7 follows the US rule (2011:
    // from 13 March 07:00 GMT to 6 November 06:00 GMT, five hours west of GMT in winter).
    const time_case cases[] = {
        {"the epoch in zone 29", 0, 29, 0, 9 * 3600},
        {"a summer afternoon", utc(2011, 7, 6, 16, 0, 0), 7, 1, 12 * 3600},
        {"the spring change day after the change", utc(2011, 3, 13, 12, 0, 0), 7, 1, 8 * 3600},
        {"the spring change day before it", utc(2011, 3, 13, 6, 30, 0), 7, 1, 3600 + 1800},
        {"the autumn change day after the change", utc(2011, 11, 6, 12, 0, 0), 7, 1, 7 * 3600},
        {"the autumn change day before it", utc(2011, 11, 6, 4, 30, 0), 7, 1, 1800},
        {"standard time only", utc(2011, 7, 6, 16, 0, 0), 7, 0, 11 * 3600},
    };
    for (const time_case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(timeclock::second_of_day(c.time, c.zone, c.dst), c.expected);
    }
}

} // namespace
