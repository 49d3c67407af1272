// The hour strips as a page meets them: a person's drag selects hours (clamped to the strip),
// entries go in and out over the selection, hours with equal settings share a colour.
#include "grid_host.h"

#include "setup/record_strips.h"
#include "ui/testing/driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace grid_test;
using ui::testing::driver;

namespace {

constexpr int STRIP_ID = 710;
// The brightness of group n is 255 - n x 255 / 24 in whole numbers: 255 for group 0, 255 - 10 =
// 245 for group 1, 255 - 21 = 234 for group 2. Groups are numbered in the order their settings
// first appear from hour 0, so an expected colour depends on which hours come before.
constexpr COLORREF group0 = RGB(0, 255, 255);
constexpr COLORREF group1 = RGB(245, 0, 245);
constexpr COLORREF group2 = RGB(234, 234, 0);

// Puts a strip window into a host dialog, drags over it with the mouse and reads its pixels back.
// Positions come from the strip's own stripRect and columnWidth, so create has to run before cell,
// colour or at_hour. The strips are locals of the test bodies and are gone before TearDown
// destroys their parent.
class RecordStrips : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes gtest skip the test body, so no strip is created on a host
    // that has no window.
    void SetUp() override { ASSERT_TRUE(host_.Create(IDD_GRID_HOST)); }
    void TearDown() override { host_.DestroyWindow(); }
    // The strip gets its width before its window exists, and the window is 8 pixels wider than the
    // strip. The default 242 is 24 columns of 10 pixels plus 2. A failed ASSERT leaves this helper
    // but not the test that called it.
    void create(zuRSetupRecordPropertyBase& s, int height = 36, int width = 242) {
        s.setWidth(width);
        ASSERT_TRUE(s.Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(10, 10, 10 + width + 8, 10 + height),
                             &host_, STRIP_ID));
        pump();
    }
    // A point inside hour h's cell, clear of its label.
    static POINT cell(const zuRSetupRecordPropertyBase& s, int h) {
        // Two pixels in from the corner keeps the sample off the cell's left edge, where the
        // selection frame is drawn. With 10-pixel columns hour 3 is sampled at left + 32.
        return POINT{s.stripRect().left + s.columnWidth() * h + 2, s.stripRect().top + 2};
    }
    // Takes a new picture on each call, so it shows whatever data was set just before. To read
    // several pixels of one state, keep a single picture, as the entries test does.
    static COLORREF colour(const zuRSetupRecordPropertyBase& s, int h) {
        const POINT p = cell(s, h);
        return pixel(picture(s.m_hWnd), p.x, p.y);
    }
    // The point to press or release on, in the strip's client coordinates. Five pixels in is the
    // middle of a 10-pixel column and still inside the hour when columns are wider.
    static POINT at_hour(const zuRSetupRecordPropertyBase& s, int h) {
        return POINT{s.stripRect().left + s.columnWidth() * h + 5, s.stripRect().top + 8};
    }
    // Parent of the strips and receiver of their messages. strip_notes keeps the parameters of
    // each notification as a pair and grows through the test, so clear it before counting the
    // result of one action.
    grid_host host_;
};

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// a plain char may hold.
std::string lower(std::string n) {
    for (char& c : n)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return n;
}

} // namespace

// Drags in both directions and past both ends of the strip. getSelFirst and getSelLast come back
// in rising order, while getSelStart and getSelEnd keep the order of press and release.
TEST_F(RecordStrips, DragSelectsHoursClampedToTheStripAndTellsThePage) {
    zuRSetupRecordPropertyZEL s;
    create(s);
    struct step {
        // Press at 205 is hour 20 and release at 55 is hour 5, which gives 5 to 20. A release at
        // -30 is held at hour 0, and one at 400 would be hour 40 and is held at 23.
        int from_x, to_x;
        int first, last;
    };
    // Hours from x: (x - 0) / 10, limited to 0..23.
    for (const step& st :
         {step{205, 55, 5, 20}, step{55, -30, 0, 5}, step{100, 400, 10, 23}, step{237, 239, 23, 23}}) {
        SCOPED_TRACE(st.from_x);
        host_.strip_notes.clear();
        drag(s.m_hWnd, POINT{st.from_x, 25}, POINT{st.to_x, 25});
        EXPECT_EQ(s.getSelFirst(), st.first);
        EXPECT_EQ(s.getSelLast(), st.last);
        // One drag sends one notification, however many hours it crosses. The fatal form of the
        // check also protects the indexing below from an empty list.
        ASSERT_EQ(host_.strip_notes.size(), 1u);
        // The page gets the window handle in WPARAM and the address of the strip object in LPARAM,
        // so it can tell its strips apart even though they share a control id here.
        EXPECT_EQ(host_.strip_notes[0].first, reinterpret_cast<WPARAM>(s.m_hWnd));
        EXPECT_EQ(host_.strip_notes[0].second, reinterpret_cast<LPARAM>(&s));
    }
    zuRSetupRecordPropertyQX qx;
    create(qx, 18);
    drag(qx.m_hWnd, POINT{205, 8}, POINT{55, 8});
    EXPECT_EQ(qx.getSelStart(), 20);
    EXPECT_EQ(qx.getSelEnd(), 5);
    EXPECT_EQ(qx.getSelFirst(), 5);
}

TEST_F(RecordStrips, EntriesGoInOverTheSelectionAndComeOutAtItsFirstHour) {
    // The base class is what create and the pixel helpers take, while the entry calls belong to
    // the derived classes, so each case wraps them in functions. The static_casts are valid only
    // because make in the same case returns that very class.
    struct strip_case {
        const char* name;
        std::function<std::unique_ptr<zuRSetupRecordPropertyBase>()> make;
        // Bytes of one hour's entry and of the whole block. Four rows of 24 hours make 4 x 24 x 4
        // = 384 or 4 x 24 x 8 = 768, and the weekly block holds seven such days, 5376.
        int entry, block;
        std::function<void(zuRSetupRecordPropertyBase&, int row, const std::uint8_t*)> put;
        std::function<void(zuRSetupRecordPropertyBase&, int row, std::uint8_t*)> get;
        std::function<void(zuRSetupRecordPropertyBase&, std::uint8_t*)> copy;
        // First byte of an hour's entry within the copied block. Row 1, hour 5 is 96 + 20 = 116
        // for ZEL and 1344 + 384 + 40 = 1768 for the weekly strip.
        std::function<int(int row, int hour)> offset;
    };
    const strip_case cases[] = {
        {"ZEL", [] { return std::make_unique<zuRSetupRecordPropertyZEL>(); }, 4, 384,
         [](auto& s, int r, const std::uint8_t* e) {
             static_cast<zuRSetupRecordPropertyZEL&>(s).putEntry(r, e);
         },
         [](auto& s, int r, std::uint8_t* e) { static_cast<zuRSetupRecordPropertyZEL&>(s).getEntry(r, e); },
         [](auto& s, std::uint8_t* b) { static_cast<zuRSetupRecordPropertyZEL&>(s).copyBlock(b); },
         [](int r, int h) { return r * 96 + h * 4; }},
        {"VKB", [] { return std::make_unique<zuRSetupRecordPropertyVKB>(); }, 4, 384,
         [](auto& s, int r, const std::uint8_t* e) {
             static_cast<zuRSetupRecordPropertyVKB&>(s).putEntry(r, e);
         },
         [](auto& s, int r, std::uint8_t* e) { static_cast<zuRSetupRecordPropertyVKB&>(s).getEntry(r, e); },
         [](auto& s, std::uint8_t* b) { static_cast<zuRSetupRecordPropertyVKB&>(s).copyBlock(b); },
         [](int r, int h) { return r * 96 + h * 4; }},
        {"VKDDaily", [] { return std::make_unique<zuRSetupRecordPropertyVKDDaily>(); }, 8, 768,
         [](auto& s, int r, const std::uint8_t* e) {
             static_cast<zuRSetupRecordPropertyVKDDaily&>(s).putEntry(r, e);
         },
         [](auto& s, int r, std::uint8_t* e) {
             static_cast<zuRSetupRecordPropertyVKDDaily&>(s).getEntry(r, e);
         },
         [](auto& s, std::uint8_t* b) { static_cast<zuRSetupRecordPropertyVKDDaily&>(s).copyBlock(b); },
         [](int r, int h) { return r * 192 + h * 8; }},
        {"VKDWeekly", [] { return std::make_unique<zuRSetupRecordPropertyVKDWeekly>(); }, 8, 5376,
         [](auto& s, int r, const std::uint8_t* e) {
             // Day 2 is used here, in getEntry and in the offset below, and the three must change
             // together. copyDay from day 0 brings back the whole week, which is why the offset
             // counts from the start of the block.
             static_cast<zuRSetupRecordPropertyVKDWeekly&>(s).putEntry(r, e, 2);
         },
         [](auto& s, int r, std::uint8_t* e) {
             static_cast<zuRSetupRecordPropertyVKDWeekly&>(s).getEntry(r, e, 2);
         },
         [](auto& s, std::uint8_t* b) { static_cast<zuRSetupRecordPropertyVKDWeekly&>(s).copyDay(b, 0); },
         [](int r, int h) { return r * 1344 + 2 * 192 + h * 8; }},
    };
    for (const strip_case& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = c.make();
        create(*s);
        // Before any drag the frame sits around hour 0.
        EXPECT_EQ(pixel(picture(s->m_hWnd), s->stripRect().left, s->stripRect().top + 8),
                  grid_colour::selection);
        // Dragged backwards on purpose: the entry still has to land on hours 5 to 20, and getEntry
        // has to read at hour 5 rather than at the hour first pressed.
        drag(s->m_hWnd, at_hour(*s, 20), at_hour(*s, 5));
        const std::vector<std::uint8_t> entry(static_cast<size_t>(c.entry), 0x5A);
        // Row 5 is row 1 of the group (a page may pass a channel's number).
        c.put(*s, 5, entry.data());
        // The buffer starts as 0xEE, so a byte the copy leaves out shows up as neither 0 nor 0x5A.
        std::vector<std::uint8_t> block(static_cast<size_t>(c.block), 0xEE);
        c.copy(*s, block.data());
        // Looks at the first byte of each entry, over all rows and hours, to catch a write that
        // strays. The remaining bytes of an entry are compared through getEntry below.
        for (int h = 0; h < 24; ++h)
            for (int r = 0; r < 4; ++r)
                EXPECT_EQ(block[static_cast<size_t>(c.offset(r, h))],
                          (r == 1 && h >= 5 && h <= 20) ? 0x5A : 0)
                    << r << "," << h;
        std::vector<std::uint8_t> out(static_cast<size_t>(c.entry), 0);
        // Written as row 5 and read as row 1: both are the same row, since 5 modulo 4 is 1.
        c.get(*s, 1, out.data());
        EXPECT_EQ(out, entry);
        // One group for the unchanged hours, one for the edited ones; the frame shows hours 5 to 20.
        const QImage img = picture(s->m_hWnd);
        // The weekly strip was never given a day to show, so it paints no cells and the entries
        // written to day 2 do not split its hours.
        EXPECT_EQ(s->groupCount(), std::string(c.name) == "VKDWeekly" ? 1 : 2);
        EXPECT_EQ(pixel(img, s->stripRect().left + s->columnWidth() * 5, s->stripRect().top + 8),
                  grid_colour::selection);
        if (std::string(c.name) != "VKDWeekly") {
            EXPECT_EQ(pixel(img, cell(*s, 0).x, cell(*s, 0).y), group0);
            EXPECT_EQ(pixel(img, cell(*s, 7).x, cell(*s, 7).y), group1);
        }
        driver::grab(s->m_hWnd, "zursetuprecordproperty" + lower(c.name));
    }
}

// Three stages on one strip: all hours equal, three settings, then 24 settings. setBlock has to
// regroup the hours each time, with nothing left over from the stage before.
TEST_F(RecordStrips, GroupsColourEqualHoursAlike) {
    zuRSetupRecordPropertyVKB vkb;
    create(vkb);
    std::array<std::uint8_t, 384> block{};
    vkb.setBlock(block.data());
    for (int h = 0; h < 24; ++h)
        EXPECT_EQ(colour(vkb, h), group0) << h;
    // Hours alternating between two settings; a third setting at hour 23.
    for (int h = 0; h < 24; ++h)
        block[static_cast<size_t>(2 * 96 + h * 4 + 3)] = h % 2 ? 0x21 : 0x10;
    // Hour 23 is odd and already has 0x21 in byte 3 of its row 2 entry. The 4 in byte 0, at 192 +
    // 92 = 284, makes it a third setting, so the loop below stops at hour 22.
    block[2 * 96 + 23 * 4] = 4;
    vkb.setBlock(block.data());
    for (int h = 0; h < 23; ++h)
        EXPECT_EQ(colour(vkb, h), h % 2 ? group1 : group0) << h;
    EXPECT_EQ(colour(vkb, 23), group2);
    EXPECT_EQ(vkb.groupCount(), 3);

    // Every hour different: 24 groups, the last one in the gradient's darkest step.
    for (int h = 0; h < 24; ++h)
        block[static_cast<size_t>(h * 4)] = static_cast<std::uint8_t>(h + 1);
    vkb.setBlock(block.data());
    (void)picture(vkb.m_hWnd);
    EXPECT_EQ(vkb.groupCount(), 24);
    // In whole numbers 23 x 255 / 24 is 244, which leaves 11. Red and green carry the level, as in
    // group2.
    EXPECT_EQ(vkb.groupColour(23), RGB(11, 11, 0)); // 255 - 23 x 255 / 24
}

// The bytes differ from hour to hour, yet the strip stays in one colour; the blocks are stored and
// handed back but do not decide the painting.
TEST_F(RecordStrips, QxPaintsOneGroupWhateverItsBlocksHold) {
    zuRSetupRecordPropertyQX qx;
    create(qx, 18, 24 * 20 + 2);
    std::vector<std::uint8_t> schedule(QX_SCHEDULE_SIZE);
    for (size_t i = 0; i < schedule.size(); ++i)
        schedule[i] = static_cast<std::uint8_t>(i);
    qx.setScheduleBlock(schedule.data());
    EXPECT_TRUE(qx.scheduleMarked());
    for (int h = 0; h < 24; ++h)
        EXPECT_EQ(colour(qx, h), group0) << h;
    std::vector<std::uint8_t> out(QX_SCHEDULE_SIZE);
    qx.copyScheduleBlock(out.data());
    EXPECT_EQ(out, schedule);
    std::vector<std::uint8_t> block(QX_RECORD_BLOCK_SIZE, 7), back(QX_RECORD_BLOCK_SIZE);
    qx.setBlock(block.data());
    // setBlock takes back the mark that setScheduleBlock set, so the order of these two calls
    // decides what scheduleMarked reports.
    EXPECT_FALSE(qx.scheduleMarked());
    qx.getBlock(0, back.data());
    EXPECT_EQ(back, block);
    qx.putAlarmBlock(0, schedule.data());
    qx.getAlarmBlock(out.data());
    EXPECT_EQ(out, schedule);
    // Without the frame the selected hour shows its cell only.
    qx.setSelectionFrame(false);
    // Nothing was dragged, so hour 0 is still the selected one and its left edge lies at x 0. With
    // the frame off, that edge has the grid line's colour.
    EXPECT_EQ(pixel(picture(qx.m_hWnd), 0, 8), grid_colour::line);
    qx.setShowSelection(1);
    EXPECT_EQ(pixel(picture(qx.m_hWnd), 0, 8), grid_colour::selection);
    driver::grab(qx.m_hWnd, "zursetuprecordpropertyqx");
}

TEST_F(RecordStrips, VkaComparesOnlyTheBlockSetLast) {
    zuRSetupRecordPropertyVKA vka;
    create(vka, 18, 24 * 20 + 2);
    std::vector<std::uint8_t> e308(24 * 308, 0), e160(24 * 160, 0);
    for (int h = 0; h < 24; ++h) {
        e308[static_cast<size_t>(h * 308)] = static_cast<std::uint8_t>(h); // all differ
        e308[static_cast<size_t>(h * 308 + 100)] = 9;                      // beyond the compared part
    }
    vka.setBlock308(e308.data());
    EXPECT_EQ(colour(vka, 1), group1);
    e308 = std::vector<std::uint8_t>(24 * 308, 0);
    // Hour h differs at byte 100 + h, so no two entries are equal, but the first 100 bytes are.
    // One colour for hours 0 and 1 shows that the comparison ends there.
    for (int h = 0; h < 24; ++h)
        e308[static_cast<size_t>(h * 308 + 100 + h)] = 1; // only past the first 100 bytes
    vka.setBlock308(e308.data());
    EXPECT_EQ(colour(vka, 1), group0);
    // After setBlock160 the 160-byte entries alone decide, though the 308-byte ones differ.
    e308[0] = 1;
    // No drag has happened yet, so this replaces the entry of hour 0. If the 308-byte entries
    // still counted, hours 0 and 2 would have different colours.
    vka.putEntry308(0, e308.data());
    // The last byte of hour 3's entry, 480 + 159 = 639: for the 160-byte entries the comparison
    // reaches the end.
    e160[static_cast<size_t>(3 * 160 + 159)] = 1;
    vka.setBlock160(e160.data());
    EXPECT_EQ(colour(vka, 0), group0);
    EXPECT_EQ(colour(vka, 2), group0);
    EXPECT_EQ(colour(vka, 3), group1);
    // Entries over a selection.
    drag(vka.m_hWnd, at_hour(vka, 6), at_hour(vka, 4));
    std::vector<std::uint8_t> e564(564, 3), out(564);
    vka.putEntry564(0, e564.data());
    std::vector<std::uint8_t> block(24 * 564);
    vka.copyBlock564(block.data());
    // These four bytes sit on both sides of the selection's edges. Hours 4 to 6 fill bytes 2256 to
    // 3947, so the first byte of hour 7, at 3948, has to stay 0.
    EXPECT_EQ(block[3 * 564], 0);
    EXPECT_EQ(block[4 * 564], 3);
    EXPECT_EQ(block[6 * 564 + 563], 3);
    EXPECT_EQ(block[7 * 564], 0);
    vka.getEntry564(0, out.data());
    EXPECT_EQ(out, e564);
    // setHighlight(0) hides the selection until the next press.
    vka.setHighlight(0);
    EXPECT_EQ(pixel(picture(vka.m_hWnd), vka.columnWidth() * 4, 8), grid_colour::line);
    // A press and release in one hour is enough to show the selection again, now at hour 8.
    drag(vka.m_hWnd, at_hour(vka, 8), at_hour(vka, 8));
    EXPECT_EQ(pixel(picture(vka.m_hWnd), vka.columnWidth() * 8, 8), grid_colour::selection);
    driver::grab(vka.m_hWnd, "zursetuprecordpropertyvka");
}

// Bytes 5 to 7 of an 8-byte entry do not affect the grouping. The changes are in row 3, so the
// last row is seen to count as well.
TEST_F(RecordStrips, VkdStripsCompareTheFirstFiveBytes) {
    zuRSetupRecordPropertyVKDDaily daily;
    create(daily);
    std::array<std::uint8_t, 768> block{};
    block[3 * 192 + 1 * 8 + 5] = 1; // hour 1 differs only in byte 5
    block[3 * 192 + 2 * 8 + 7] = 1; // hour 2 only in byte 7
    block[3 * 192 + 3 * 8 + 4] = 1; // hour 3 in byte 4: a group of its own
    daily.setBlock(block.data());
    EXPECT_EQ(colour(daily, 1), group0);
    EXPECT_EQ(colour(daily, 2), group0);
    EXPECT_EQ(colour(daily, 3), group1);
}

// A weekly byte lies at row x 1344 + day x 192 + hour x 8, with rows 0 to 3 and days 0 to 6. The
// calls below go to the last day of the last row and to days outside the week, where a plain
// offset would leave the block.
TEST_F(RecordStrips, WeeklyStripKeepsEveryAccessInsideItsBlock) {
    zuRSetupRecordPropertyVKDWeekly weekly;
    create(weekly);
    // No day yet: no cells painted, only the background and the frame.
    EXPECT_EQ(weekly.shownDay(), -1);
    EXPECT_EQ(colour(weekly, 5), grid_colour::line);

    std::vector<std::uint8_t> week(VKD_WEEKLY_BLOCK_SIZE, 0);
    for (int h = 0; h < 24; ++h)
        week[static_cast<size_t>(1 * 1344 + 4 * 192 + h * 8)] = h < 12 ? 1 : 2; // day 4, row 1
    weekly.setDay(week.data(), 4);
    EXPECT_EQ(weekly.shownDay(), 4);
    // The weekly strip has colours of its own, so group0 to group2 do not apply here.
    EXPECT_EQ(colour(weekly, 0), RGB(0, 186, 255));
    EXPECT_EQ(colour(weekly, 12), RGB(255, 255, 128));
    weekly.setMode(0);
    EXPECT_EQ(colour(weekly, 12), RGB(0, 186, 255)) << "day 0 holds one setting";
    weekly.setShownDay(7);
    EXPECT_EQ(weekly.shownDay(), 0) << "a day outside the week is ignored";

    // A copy from row 3, day 6 ends at the block's end; a day outside the week copies nothing.
    std::vector<std::uint8_t> tail(VKD_WEEKLY_BLOCK_SIZE, 0xAB);
    // Row 3, day 6 begins at 4032 + 1152 = 5184, which leaves 192 bytes of the 5376. The source is
    // a full block long, so a copy of its whole length would run past the end.
    weekly.setDay(3, tail.data(), 6);
    std::vector<std::uint8_t> out(VKD_WEEKLY_BLOCK_SIZE, 0);
    weekly.copyDay(out.data(), 0);
    EXPECT_EQ(out[3 * 1344 + 6 * 192 - 1], 0);
    EXPECT_EQ(out[3 * 1344 + 6 * 192], 0xAB);
    EXPECT_EQ(out[VKD_WEEKLY_BLOCK_SIZE - 1], 0xAB);
    std::vector<std::uint8_t> small(192, 0x11);
    // The target holds exactly the 192 bytes that are left from this position.
    weekly.copyDay(3, small.data(), 6);
    EXPECT_EQ(small, std::vector<std::uint8_t>(192, 0xAB));
    // Day 9 is refused as a whole: neither the block nor the shown day changes, so day 6 from the
    // earlier call remains.
    weekly.setDay(0, tail.data(), 9);
    weekly.copyDay(out.data(), 0);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(weekly.shownDay(), 6);

    // Rows count modulo 4: the page's channel 12 is row 0.
    drag(weekly.m_hWnd, at_hour(weekly, 2), at_hour(weekly, 3));
    const std::uint8_t entry[8] = {2, 5, 3, 1, 0, 9, 9, 9};
    weekly.putEntry(12, entry, 1);
    // Day -1 has to be ignored. Hour 2 of row 0 would lie at -192 + 16 = -176, in front of the
    // block.
    weekly.putEntry(0, entry, -1);
    weekly.copyDay(out.data(), 0);
    EXPECT_EQ(out[1 * 192 + 2 * 8], 2);
    // Last byte of hour 3's entry, at 192 + 24 + 7 = 223. The next byte, 224, begins hour 4, which
    // is outside the selection.
    EXPECT_EQ(out[1 * 192 + 3 * 8 + 7], 9);
    EXPECT_EQ(out[1 * 192 + 4 * 8], 0);
    std::uint8_t back[8] = {};
    weekly.getEntry(4, back, 1);
    EXPECT_EQ(std::vector<std::uint8_t>(back, back + 8), std::vector<std::uint8_t>(entry, entry + 8));
    driver::grab(weekly.m_hWnd, "zursetuprecordpropertyvkdweekly_days");
}

// The QX and VKA strips label their hours over the cells: at the default width and narrower or wider
// ones no two labels touch, each stays on the strip, and every hour is labelled where the cells are
// wide enough. The painted labels are where the strip says.
TEST_F(RecordStrips, HourLabelsNeverOverlapAtAnyWidth) {
    const struct {
        const char* name;
        std::function<std::unique_ptr<zuRSetupRecordPropertyBase>()> make;
    } families[] = {
        {"QX", [] { return std::make_unique<zuRSetupRecordPropertyQX>(); }},
        {"VKA", [] { return std::make_unique<zuRSetupRecordPropertyVKA>(); }},
    };
    const struct {
        // Less 2 and divided by 24, these widths give columns of 10, 6, 14, 20 and 30 pixels. From
        // 20 pixels on, a label is required on each hour.
        int width;
        bool every_hour;
    } widths[] = {{242, false}, {24 * 6 + 2, false}, {24 * 14 + 2, false}, {24 * 20 + 2, true}, {24 * 30 + 2, true}};
    for (const auto& f : families) {
        for (const auto& w : widths) {
            SCOPED_TRACE(std::string(f.name) + " " + std::to_string(w.width));
            auto strip = f.make();
            create(*strip, 18, w.width);
            const std::vector<zuRSetupRecordPropertyBase::hour_label> labels = strip->hourLabels();
            ASSERT_FALSE(labels.empty());
            EXPECT_EQ(labels.front().hour, 0);
            if (w.every_hour)
                EXPECT_EQ(labels.size(), 24u);
            else
                EXPECT_GE(labels.size(), 4u) << "the day stays readable";
            const CRect band = strip->stripRect();
            // The end of the 24 columns plus 2 pixels, not the edge of the window, which create
            // makes wider.
            const int right = band.left + strip->columnWidth() * 24 + 2;
            for (std::size_t i = 0; i < labels.size(); ++i) {
                const CRect& r = labels[i].rect;
                SCOPED_TRACE(labels[i].hour);
                EXPECT_GE(r.left, band.left);
                EXPECT_LE(r.right, right);
                EXPECT_GE(r.top, band.top);
                EXPECT_LE(r.bottom, band.bottom);
                EXPECT_GT(r.Width(), 0);
                if (i == 0)
                    continue;
                // Neighbours need a gap of two pixels, and the hours have to rise, so the list is
                // in drawing order without repeats.
                const CRect& before = labels[i - 1].rect;
                EXPECT_GT(labels[i].hour, labels[i - 1].hour);
                EXPECT_GE(r.left, before.right + 2) << "label " << labels[i - 1].hour << " touches it";
            }
            // Label ink lies inside the rectangles the strip gives, nowhere else on the band's top row
            // of text.
            const QImage shot = picture(strip->m_hWnd);
            for (int x = band.left; x < right && x < shot.width(); ++x) {
                bool dark = false;
                // Only pure black counts as ink, so blended pixels at the edge of a letter are not
                // taken for text outside its rectangle.
                for (int y = band.top + 4; y < band.top + 12; ++y)
                    dark = dark || pixel(shot, x, y) == RGB(0, 0, 0);
                if (!dark)
                    continue;
                const bool inside = std::any_of(labels.begin(), labels.end(),
                                                [&](const auto& l) { return x >= l.rect.left && x < l.rect.right; });
                EXPECT_TRUE(inside) << "text at x " << x;
            }
            if (w.width == 242)
                driver::grab(strip->m_hWnd, lower("zuRSetupRecordProperty") + lower(f.name) + "_labels");
            // Closes this window before the next width creates another one with the same id at the
            // same place.
            strip->DestroyWindow();
        }
    }
}
