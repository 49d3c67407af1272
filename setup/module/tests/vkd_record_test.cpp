// The VKD full record page inside its main dialog, opened through the show call: grid clicks and
// their type bytes (combined and split layouts, daily and weekly), group changes, the record-page
// list, reloads, what each model and company shows, and the Set buttons with the record-settings
// dialog scripted as a person fills it. Every step compares the whole record.
#include "../../core/tests/grid_host.h"
#include "family_fixture.h"
#include "setup/zuRSetupRecordDlg.h"
#include "setup_testing/record_builder.h"
#include "setup_testing/record_diff.h"
#include "vkd/vkd_record.h"
#include "vkd/zuRSetupVKDRecordDlg.h"

using namespace family_testing;

namespace {

using bytes = std::vector<std::uint8_t>;
using strings = std::vector<std::string>;

constexpr auto DAILY = setup::block_named(VKD_LAYOUT, "daily");
constexpr auto WEEKLY = setup::block_named(VKD_LAYOUT, "weekly");
constexpr auto MANUAL = setup::block_named(VKD_LAYOUT, "manual");
constexpr auto DAILY_ALARM = setup::block_named(VKD_LAYOUT, "daily_alarm");
constexpr auto WEEKLY_ALARM = setup::block_named(VKD_LAYOUT, "weekly_alarm");

// An hour's entry takes 8 bytes, so channel index 5 at hour 9 starts 72 bytes into that channel's
// element. c and h count from 0, and the caller has to keep them in range.
std::size_t daily_at(int c, int h) {
    return DAILY.element(c) + 8 * h;
}
// A weekday is 24 entries of 8 bytes, 192 in all: weekday 3 at hour 4 lies 576 + 32 = 608 bytes
// into the channel's element. An hour of 24 would land on the next weekday.
std::size_t weekly_at(int c, int d, int h) {
    return WEEKLY.element(c) + 192 * d + 8 * h;
}

// main must be the handle of an open VKD main dialog: FromHandlePermanent finds just windows that
// already have a CWnd object, and the cast to a reference throws if the page is of another class.
zuRSetupVKDRecordDlg& record_page(HWND main) {
    auto* dlg = dynamic_cast<zuRSetupVKDMainDlg*>(CWnd::FromHandlePermanent(main));
    return dynamic_cast<zuRSetupVKDRecordDlg&>(dlg->page(zuRSetupVKDMainDlg::full_record));
}

// The differences of two records by field, for a failing check's message.
std::string why(const std::vector<std::uint8_t>& expected, const std::vector<std::uint8_t>& actual) {
    return setup_testing::describe(setup_testing::diff_records(expected, actual, VKD_LAYOUT));
}

// Camera and event are stood in for, while the record page is the real one and works on the record
// built here. gtest makes a new fixture for each test, so a test starts from these bytes, but
// loops inside a test share them and must reset what they change.
class VkdRecord : public family_test {
protected:
    void SetUp() override {
        family_test::SetUp();
        stand_in_camera_and_event();
        // Entries every list can show: the record-settings dialog hands them back as they came.
        record.set_u8("record_mode", 1).set_u8("schedule_mode", 0).set_le32("pre_event", 1);
        record.set_le32("post_event", 2).set_u8("intensive_record", 1).set_u8("identity.video_system", 0);
        for (int c = 0; c < 16; ++c) {
            for (int h = 0; h < 24; ++h) {
                put_entry(daily_at(c, h), c, h, 0);
                put_entry(DAILY_ALARM.element(c) + 8 * h, c, h, 0);
                // h + d shifts the weekly settings from one weekday to the next, so an hour read
                // from or written to the wrong weekday shows up in a comparison. The type is 0
                // throughout: no schedule is on at the start.
                for (int d = 0; d < 7; ++d) {
                    put_entry(weekly_at(c, d, h), c, h + d, 0);
                    put_entry(WEEKLY_ALARM.element(c) + 192 * d + 8 * h, c, h, 0);
                }
            }
            put_entry(MANUAL.element(c), c, 0, 0);
        }
    }
    // Writes one 8-byte entry at a byte offset: five settings, the type at byte 5, then two marks
    // that tell the hour and the channel. The remainders keep the settings in range even when h is
    // an hour plus a weekday. For c = 1, h = 7 and type 8 the bytes are 1, 1, 3, 1, 16, 8, 0xA7,
    // 0xB1.
    void put_entry(std::size_t at, int c, int h, std::uint8_t type) {
        const std::uint8_t e[8] = {std::uint8_t(h % 3),
                                   std::uint8_t(h % 6),
                                   std::uint8_t(h % 4),
                                   std::uint8_t(c % 4),
                                   16,
                                   type,
                                   std::uint8_t(0xA0 + h % 16),
                                   std::uint8_t(0xB0 + c)};
        std::memcpy(record.data() + at, e, 8);
    }
    // Runs the VKD dialog over the record; the script gets the main dialog and the record page.
    int show(int model, const std::function<void(HWND, zuRSetupVKDRecordDlg&)>& script, int version = 11) {
        d.on_dialog(IDD_VKD_MAIN, [&](HWND h) {
            script(h, record_page(h));
            // OK is pressed unless the script has already ended the dialog, so even a script that
            // does nothing ends in a save of the shown group.
            if (::IsWindow(h))
                driver::click(driver::control(h, IDOK));
        });
        return ShowSetupVKD(record.data(), model, version, fw.text, PICTURE);
    }
    void expect_changes(const bytes& before, const strings& fields) {
        EXPECT_EQ(setup_testing::changed_fields(before, record.bytes(), VKD_LAYOUT), fields)
            << why(before, record.bytes());
    }

    setup_testing::record_builder record{VKD_LAYOUT, VKD_RECORD_SIZE};
    firmware fw{false};
};

// A click on a cell of the continuous (C), motion (M) or alarm (A) grid, and the type byte of that
// hour afterwards, in the combined layout and in the split one (main and alarm blocks).
struct grid_step {
    char grid;
    int row;
    int hour;
    std::uint8_t combined;
    std::uint8_t splitMain;
    std::uint8_t splitAlarm;
};
// Row 0, hour 3 in the combined layout: continuous gives 1, motion on top 4, alarm on top 7;
// motion off again leaves 5, continuous off 3, alarm off 0. Row 1, hour 4 goes 3, 5, 1, 0. The
// split layout keeps the alarm apart: where the combined byte is 7, the main byte is 4 and the
// alarm byte 3. The order matters, as a step builds on those before it.
constexpr grid_step GRID_STEPS[] = {
    {'C', 0, 3, 1, 1, 0}, {'M', 0, 3, 4, 4, 0}, {'A', 0, 3, 7, 4, 3}, {'A', 1, 4, 3, 0, 3},
    {'C', 1, 4, 5, 1, 3}, {'M', 0, 3, 5, 1, 3}, {'C', 0, 3, 3, 0, 3}, {'A', 0, 3, 0, 0, 0},
    {'A', 1, 4, 1, 1, 0}, {'C', 1, 4, 0, 0, 0},
};

int grid_kind(char g) {
    return g == 'A'   ? zuRSetupVKDRecordDlg::alarm_grid
           : g == 'C' ? zuRSetupVKDRecordDlg::continuous_grid
                      : zuRSetupVKDRecordDlg::motion_grid;
}

TEST_F(VkdRecord, GridClicksWriteTheHoursTypeByteDailyAndWeekly) {
    for (int company : {0, 65})
        for (std::uint8_t mode : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "company " << company << " mode " << int(mode));
            theSetupApp().companyCode = company;
            record.set_u8("schedule_mode", mode);
            const bytes start = record.bytes();
            const int day = 3;
            EXPECT_EQ(show(25,
                           [&](HWND, zuRSetupVKDRecordDlg& page) {
                               // The weekly grids show one weekday at a time, so the day is chosen
                               // before the first click; the expected offsets below use the same
                               // day.
                               if (mode == 1)
                                   driver::pick(driver::control(page.m_hWnd, 381), day);
                               for (const grid_step& s : GRID_STEPS) {
                                   // Taken anew for each step, so that a click is checked on its
                                   // own: the type of the clicked hour may change, in one block or
                                   // in two, and no other byte of the record.
                                   const bytes before = record.bytes();
                                   // The daily and weekly grids have different types, so one arm
                                   // is cast to the shared base for the conditional to yield a
                                   // single reference type.
                                   zuRSetupRecordTableBase& g = mode == 0
                                                                    ? static_cast<zuRSetupRecordTableBase&>(
                                                                          page.dailyGrid(grid_kind(s.grid)))
                                                                    : page.weeklyGrid(grid_kind(s.grid));
                                   ASSERT_TRUE(g.IsWindowVisible());
                                   grid_test::click(g.m_hWnd, cell_centre(g, s.row, s.hour));
                                   bytes expected = before;
                                   const std::size_t main =
                                       mode == 0 ? daily_at(s.row, s.hour) : weekly_at(s.row, day, s.hour);
                                   const std::size_t alarm =
                                       mode == 0 ? DAILY_ALARM.element(s.row) + 8 * s.hour
                                                 : WEEKLY_ALARM.element(s.row) + 192 * day + 8 * s.hour;
                                   // Byte 5 of an entry is its type. Company 65 has the split
                                   // layout, where the main byte carries continuous and motion and
                                   // the alarm block has a byte of its own; in the combined layout
                                   // the alarm block must stay untouched.
                                   expected[main + 5] = company == 65 ? s.splitMain : s.combined;
                                   if (company == 65)
                                       expected[alarm + 5] = s.splitAlarm;
                                   EXPECT_EQ(record.bytes(), expected)
                                       << s.grid << s.row << "/" << s.hour << "\n"
                                       << why(expected, record.bytes());
                               }
                           }),
                      STP_OK);
            EXPECT_EQ(record.bytes(), start) << "the last step cleared every hour it had set";
        }
}

TEST_F(VkdRecord, WeeklyTypeEightLoadsAsEverySchedulesAndSavesBackAsTheirValue) {
    for (int company : {0, 65}) {
        SCOPED_TRACE(company);
        theSetupApp().companyCode = company;
        record.set_u8("schedule_mode", 1);
        put_entry(weekly_at(1, 0, 7), 1, 7, 8);
        put_entry(weekly_at(1, 2, 7), 1, 7, 8); // another weekday: never saved, keeps its 8
        std::uint8_t shown[3] = {};
        const bytes before = record.bytes();
        show(25, [&](HWND, zuRSetupVKDRecordDlg& page) {
            for (int k = 0; k < 3; ++k) {
                std::uint8_t cells[RECORD_CELLS_SIZE];
                page.weeklyGrid(k).getCells(cells, 0);
                // Cells run row by row with 24 hours to a row, so row 1 at hour 7 is cell 31.
                shown[k] = cells[24 * 1 + 7];
            }
        });
        EXPECT_EQ(shown[zuRSetupVKDRecordDlg::continuous_grid], 1);
        EXPECT_EQ(shown[zuRSetupVKDRecordDlg::motion_grid], 1);
        // In the split layout the alarm grid reads the alarm block, whose type for this hour is 0,
        // so the 8 in the main block lights two grids instead of three.
        EXPECT_EQ(shown[zuRSetupVKDRecordDlg::alarm_grid], company == 65 ? 0 : 1);
        bytes expected = before;
        // Saving stores the code of the schedules shown: continuous with motion is 4, and with
        // alarm as well 7. The 8 itself is not written back.
        expected[weekly_at(1, 0, 7) + 5] = company == 65 ? 4 : 7;
        EXPECT_EQ(record.bytes(), expected) << why(expected, record.bytes());
        put_entry(weekly_at(1, 0, 7), 1, 7, 0);
        put_entry(weekly_at(1, 2, 7), 1, 7, 0);
    }
}

// Before setup version 11 the record ends at byte 41,724, inside the split layout's weekly alarm block:
// channel 6's weekday 1 from hour 15 on (the entry of hour 15 straddles the end) and channels 7 to 16
// lie past it. The page shows no alarm recording there and writes nothing there, whatever the caller's
// buffer holds beyond the record; the entries inside it load and save as at every version.
TEST_F(VkdRecord, TheSplitLayoutBeforeVersion11KeepsToTheRecordsEnd) {
    theSetupApp().companyCode = 65;
    record.set_u8("schedule_mode", 1);
    // An entry counts as inside the record when its last byte is, hence the tests of at + 8
    // against this end. One that straddles the end is treated as past it.
    constexpr std::size_t END_BEFORE_V11 = 41724;
    for (int c = 0; c < 16; ++c)
        for (int dd = 0; dd < 7; ++dd)
            for (int h = 0; h < 24; ++h) {
                // The block is filled past the end on purpose. A 3 there would light a cell if it
                // were read, and a save of an unlit cell would turn it into 0; the 5 at channel
                // index 6 would change whether its cell were lit or not.
                const std::size_t at = WEEKLY_ALARM.element(c) + 192 * dd + 8 * h;
                // Past the end, a type a save would rewrite: it must stay.
                put_entry(at, c, h, at + 8 > END_BEFORE_V11 && c == 6 ? 5 : 3);
            }
    const bytes before = record.bytes();
    const int day = 1;
    std::uint8_t cells[RECORD_CELLS_SIZE] = {};
    EXPECT_EQ(show(
                  25,
                  [&](HWND, zuRSetupVKDRecordDlg& page) {
                      driver::click(driver::control(page.m_hWnd, 255)); // channels 5 to 8
                      driver::pick(driver::control(page.m_hWnd, 381), day);
                      page.weeklyGrid(zuRSetupVKDRecordDlg::alarm_grid).getCells(cells, day);
                  },
                  10),
              STP_OK);
    // Row 0 is channel 5, wholly inside the record, and shows 24 lit hours. Row 1 lights hours 0
    // to 14 and goes dark at the straddling hour 15; rows 2 and 3 stay dark.
    for (int r = 0; r < 4; ++r)
        for (int h = 0; h < 24; ++h) {
            const std::size_t at = WEEKLY_ALARM.element(4 + r) + 192 * day + 8 * h;
            EXPECT_EQ(cells[24 * r + h], at + 8 <= END_BEFORE_V11 ? 1 : 0)
                << "channel " << 5 + r << " hour " << h;
        }
    EXPECT_EQ(record.bytes(), before) << why(before, record.bytes());
}

// What a plain OK writes: with schedule mode 0 or 1 the page stores the type byte of every hour of the
// group it shows (the daily hours, or the weekday shown) as it reads them, so a type that names no
// schedule becomes 0 and a weekly 8 the value of its schedules. The other groups and weekdays, and a
// record of any other mode, stay byte for byte.
TEST_F(VkdRecord, APlainOkRewritesTheTypeBytesOfTheShownGroupOnly) {
    const bytes fresh = record.bytes();
    for (int company : {0, 65})
        for (std::uint8_t mode : {0, 1, 2}) {
            SCOPED_TRACE(testing::Message() << "company " << company << " mode " << int(mode));
            theSetupApp().companyCode = company;
            record.bytes() = fresh;
            record.set_u8("schedule_mode", mode);
            put_entry(daily_at(1, 4), 1, 4, 9);     // group 0, daily
            put_entry(daily_at(5, 4), 5, 4, 9);     // group 1: not shown
            put_entry(weekly_at(2, 0, 6), 2, 6, 8); // group 0, the weekday shown
            put_entry(weekly_at(2, 3, 6), 2, 9, 8); // another weekday
            put_entry(weekly_at(6, 0, 6), 6, 6, 9); // group 1
            const bytes before = record.bytes();
            EXPECT_EQ(show(25, [](HWND, zuRSetupVKDRecordDlg&) {}), STP_OK);
            bytes expected = before;
            // One entry at most is rewritten: the 9 in the shown daily group becomes 0 in mode 0,
            // the 8 on weekday 0 becomes 7 or 4 in mode 1, and mode 2 stores no type byte.
            if (mode == 0)
                expected[daily_at(1, 4) + 5] = 0;
            if (mode == 1)
                expected[weekly_at(2, 0, 6) + 5] = company == 65 ? 4 : 7;
            EXPECT_EQ(record.bytes(), expected) << why(expected, record.bytes());
        }
}

TEST_F(VkdRecord, AGroupChangeSavesTheShownGroupLoadsTheNextAndRelabelsTheRows) {
    put_entry(daily_at(5, 9), 5, 9, 2); // motion at 9 for channel 6
    const bytes before = record.bytes();
    show(25, [&](HWND, zuRSetupVKDRecordDlg& page) {
        HWND p = page.m_hWnd;
        // The alarm hour goes into group 0 before the change. Its position is taken from grid 0,
        // which relies on the daily grids having cells of the same size.
        grid_test::click(page.dailyGrid(zuRSetupVKDRecordDlg::alarm_grid).m_hWnd,
                         cell_centre(page.dailyGrid(0), 2, 11));
        driver::click(driver::control(p, 255));
        EXPECT_EQ(page.shownGroup(), 1);
        for (int r = 0; r < 4; ++r) {
            EXPECT_EQ(field_text(p, 265 + r), std::u16string(1, char16_t(u'5' + r)));
            EXPECT_EQ(field_text(p, 269 + r), std::u16string(1, char16_t(u'5' + r)));
        }
        std::uint8_t cells[RECORD_CELLS_SIZE];
        page.dailyGrid(zuRSetupVKDRecordDlg::motion_grid).getCells(cells);
        EXPECT_EQ(cells[24 * 1 + 9], 1) << "channel 6 at 9 in row 2";
        page.dailyGrid(zuRSetupVKDRecordDlg::alarm_grid).getCells(cells);
        EXPECT_EQ(cells[24 * 2 + 11], 0) << "group 1 does not show group 0's alarm hour";
    });
    bytes expected = before;
    // Channel index 2 at hour 11 had no schedule, so the alarm click leaves type 3, alarm alone.
    // Channel 6 keeps its 2, motion alone, although its group is the one shown when OK is pressed.
    expected[daily_at(2, 11) + 5] = 3;
    EXPECT_EQ(record.bytes(), expected) << why(expected, record.bytes());
}

TEST_F(VkdRecord, SimpleInTheRecordPageListAsksTheMainDialogOnce) {
    theSetupApp().companyCode = 71; // no warning box on the switch
    const bytes before = record.bytes();
    show(25, [&](HWND h, zuRSetupVKDRecordDlg& page) {
        HWND list = driver::control(page.m_hWnd, 295);
        driver::pick(list, 1); // the page in force: nothing happens
        grid_test::pump();
        EXPECT_EQ(record.bytes(), before);
        driver::pick(list, 0);
        grid_test::pump();
        EXPECT_EQ(SendMessage(list, CB_GETCURSEL, 0, 0), 1);
        EXPECT_FALSE(page.IsWindowVisible()) << "the main dialog shows the simple page";
        EXPECT_TRUE(record_page(h).shownGroup() == 0);
    });
    bytes expected = before;
    // The choice itself is stored: byte 1 becomes 0, and it is the one byte allowed to change.
    expected[1] = 0;
    EXPECT_EQ(record.bytes(), expected) << why(expected, record.bytes());
}

TEST_F(VkdRecord, AReloadShowsTheRecordAsItIsNow) {
    put_entry(daily_at(0, 6), 0, 6, 7);
    show(25, [&](HWND, zuRSetupVKDRecordDlg& page) {
        // The page moves to group 1 first, so that a reload that failed to return to group 0 would
        // be noticed below.
        driver::click(driver::control(page.m_hWnd, 255));
        record.bytes()[daily_at(0, 6) + 5] = 0; // the record changes under the page (a restore)
        record.bytes()[daily_at(1, 6) + 5] = 9; // a value that names no schedule
        page.loadFromRecord();
        EXPECT_EQ(page.shownGroup(), 0);
        EXPECT_EQ(field_text(page.m_hWnd, 265), u"1");
        for (int k = 0; k < 3; ++k) {
            std::uint8_t cells[RECORD_CELLS_SIZE];
            page.dailyGrid(k).getCells(cells);
            EXPECT_EQ(cells[6], 0) << "grid " << k << " keeps no stale hour";
            EXPECT_EQ(cells[24 + 6], 0) << "grid " << k << ": an unknown type is no schedule";
        }
    });
    // The removed 7 must not come back: had the page kept its old cells, OK would have stored them
    // here.
    EXPECT_EQ(record.bytes()[daily_at(0, 6) + 5], 0);
    EXPECT_EQ(record.bytes()[daily_at(1, 6) + 5], 0) << "OK writes the hour as shown";
}

TEST_F(VkdRecord, AStoredValueNoListShowsIsKeptBySaves) {
    // None of these values has an entry in its list; read as a signed number, the second is -256.
    // The page has to tell a list without a selection from a choice, or a save would replace the
    // value.
    record.set_le32("pre_event", 9).set_le32("post_event", 0xFFFFFF00u).set_u8("intensive_record", 0x7F);
    const bytes before = record.bytes();
    show(25, [&](HWND, zuRSetupVKDRecordDlg& page) {
        EXPECT_EQ(SendMessage(driver::control(page.m_hWnd, 455), CB_GETCURSEL, 0, 0), CB_ERR);
        // Two clicks on one cell switch the hour on and off again. Both write to the record, so
        // the odd values must survive those writes as well as OK, while the type byte ends at 0 as
        // before.
        grid_test::click(page.dailyGrid(0).m_hWnd, cell_centre(page.dailyGrid(0), 0, 0));
        grid_test::click(page.dailyGrid(0).m_hWnd, cell_centre(page.dailyGrid(0), 0, 0));
    });
    EXPECT_EQ(record.bytes(), before) << why(before, record.bytes());
}

TEST_F(VkdRecord, WhatEachModelAndCompanyShows) {
    struct visibility_case {
        int model;
        int company;
        std::vector<int> shown;
        std::vector<int> hidden;
    };
    // Both lists are needed, since a control missing from shown is not thereby proved hidden.
    // Model 27 hides 240 and 241, and model 23 also 603, 254 and 255. The company matters on the
    // same model 25: 71 hides 542, 402, 403, 409 and 410, while 65 hides 295, 642, 655, 656, 542
    // and 402.
    const visibility_case cases[] = {
        {25, 0, {603, 254, 255, 240, 241, 295, 642, 542, 402, 655, 656}, {296, 297, 298, 299, 381}},
        {27, 0, {603, 254, 255}, {240, 241}},
        {23, 0, {295}, {603, 254, 255, 240, 241}},
        {25, 71, {295, 655}, {542, 402, 403, 409, 410}},
        {25, 65, {254, 241}, {295, 642, 655, 656, 542, 402}},
    };
    for (const visibility_case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.model << "/" << c.company);
        theSetupApp().companyCode = c.company;
        const bytes before = record.bytes();
        show(c.model, [&](HWND, zuRSetupVKDRecordDlg& page) {
            for (int id : c.shown)
                EXPECT_TRUE(visible(page.m_hWnd, id)) << id;
            for (int id : c.hidden)
                EXPECT_FALSE(visible(page.m_hWnd, id)) << id;
            EXPECT_EQ(driver::text(driver::control(page.m_hWnd, 398)), T(c.company == 65 ? 20440 : 20623));
        });
        EXPECT_EQ(record.bytes(), before);
    }
}

// The right-hand rows of the combined layout show the manual entries: texts by model, company and
// video system.
TEST_F(VkdRecord, RowsShowTheEntriesTextsByModelCompanyAndVideoSystem) {
    // The first four bytes of entry are the size, rate, quality and audio that the row shows,
    // stored as codes rather than as the texts.
    struct row_case {
        int model;
        int company;
        std::uint8_t video;
        std::uint8_t entry[5];
        std::u16string size, rate, quality, audio;
    };
    // Audio counts from 0, so 3 is shown as 4, but 16, 8 and 4 on models 25, 27 and 23 give
    // T(10040) instead of a number. Company 71 reads model 23 in its own way: 0 gives that text
    // and 2 gives T(10041). The video system decides the line counts, 480 or 240 for 0 and 288 for
    // 1.
    const row_case cases[] = {
        {25, 0, 0, {2, 5, 1, 16, 0}, u"704 x 480", u"30", T(10093), T(10040)},
        {25, 0, 1, {0, 4, 3, 3, 0}, u"352 x 288", u"13", T(10094), u"4"},
        {27, 0, 0, {1, 0, 0, 8, 0}, u"704 x 240", u"1", T(10043), T(10040)},
        {23, 0, 0, {1, 3, 2, 4, 0}, u"704 x 240", u"7", T(10042), T(10040)},
        {23, 71, 0, {1, 3, 2, 0, 0}, u"704 x 240", u"7", T(10042), T(10040)},
        {23, 71, 0, {1, 3, 2, 2, 0}, u"704 x 240", u"7", T(10042), T(10041)},
        {25, 0, 2, {1, 3, 9, 2, 0}, u"", u"0", u"", u"3"}, // neither NTSC nor PAL; quality out of range
    };
    for (const row_case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.model << "/" << c.company << "/" << int(c.video));
        theSetupApp().companyCode = c.company;
        record.set_u8("identity.video_system", c.video);
        std::memcpy(record.data() + MANUAL.element(0), c.entry, 5);
        show(c.model, [&](HWND, zuRSetupVKDRecordDlg& page) {
            EXPECT_EQ(field_text(page.m_hWnd, 382), c.size);
            EXPECT_EQ(field_text(page.m_hWnd, 383), c.rate);
            EXPECT_EQ(field_text(page.m_hWnd, 384), c.quality);
            EXPECT_EQ(field_text(page.m_hWnd, 385), c.audio);
        });
    }
}

TEST_F(VkdRecord, ManualSetIsRefusedOverTheBudgetCountingTheOtherChannelsFromTheRecord) {
    struct budget_case {
        int model;
        int size, rate;         // chosen for the shown four
        std::uint8_t otherRate; // of the twelve channels outside the group
        bool fits;
    };
    // Size and rate count together, over the shown four channels and the others. On model 25, size
    // 0 at rate 0 fits while size 2 at rate 5 does not; even size 0 at rate 3 is refused once the
    // others use too much.
    const budget_case cases[] = {
        {25, 0, 0, 0, true},  {25, 2, 5, 0, false}, {27, 1, 3, 0, true},
        {27, 2, 5, 0, false}, {25, 0, 3, 5, false}, // the others alone fill the budget
        {25, 0, 3, 9, false},                       // a damaged rate counts every slot
    };
    for (const budget_case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.model << " " << c.size << "/" << c.rate << " others " << int(c.otherRate));
        for (int ch = 4; ch < 16; ++ch) {
            // Channels 5 to 8 keep size 0; channels 9 to 16 get size 2 in the case with rate 5
            // alone, where the others fill the budget by themselves. In the last case the size is
            // 0 and the refusal comes from the rate 9.
            record.bytes()[MANUAL.element(ch)] = ch < 8 || c.otherRate != 5 ? 0 : 2;
            record.bytes()[MANUAL.element(ch) + 1] = c.otherRate;
        }
        const bytes before = record.bytes();
        d.clear_message_boxes();
        std::u16string rowAfter;
        d.on_dialog(IDD_RECORD_SETTINGS, choose(c.size, c.rate, IDOK, "zuRSetupRecordDlg_vkd_manual"));
        show(c.model, [&](HWND, zuRSetupVKDRecordDlg& page) {
            const std::u16string rowBefore = field_text(page.m_hWnd, 382);
            driver::click(driver::control(page.m_hWnd, 259));
            rowAfter = field_text(page.m_hWnd, 382);
            if (!c.fits) {
                EXPECT_EQ(rowAfter, rowBefore);
            }
        });
        if (c.fits) {
            EXPECT_TRUE(d.message_boxes().empty());
            bytes expected = before;
            // Four channels get the new size and rate. Their quality, audio and other bytes stay
            // as they were, channel by channel, because the dialog hands back what was not
            // changed.
            for (int r = 0; r < 4; ++r) {
                expected[MANUAL.element(r)] = std::uint8_t(c.size);
                expected[MANUAL.element(r) + 1] = std::uint8_t(c.rate);
            }
            EXPECT_EQ(record.bytes(), expected) << why(expected, record.bytes());
            const std::u16string sizes[] = {u"352 x 240", u"704 x 240", u"704 x 480"};
            EXPECT_EQ(rowAfter, sizes[c.size]);
        } else {
            expect_budget_warning(d);
            EXPECT_EQ(record.bytes(), before);
        }
    }
}

TEST_F(VkdRecord, AdvancedSetFillsEverySelectedHour) {
    for (std::uint8_t mode : {0, 1}) {
        SCOPED_TRACE(int(mode));
        record.set_u8("schedule_mode", mode);
        const bytes before = record.bytes();
        bytes afterSet;
        d.on_dialog(IDD_RECORD_SETTINGS, choose(2, 4, IDOK,
                                                mode == 0 ? "zuRSetupRecordDlg_vkd_advanced"
                                                          : "zuRSetupRecordDlg_vkd_advanced_weekly"));
        show(25, [&](HWND, zuRSetupVKDRecordDlg& page) {
            zuRSetupRecordPropertyBase& strip =
                mode == 0 ? static_cast<zuRSetupRecordPropertyBase&>(page.dailyStrip()) : page.weeklyStrip();
            const int w = strip.columnWidth();
            // The strip has a 1-pixel edge and equal columns, so 1 + n * w + w / 2 is the middle
            // of column n: this drags from hour 2 to hour 4.
            grid_test::drag(strip.m_hWnd, POINT{1 + 2 * w + w / 2, 10}, POINT{1 + 4 * w + w / 2, 10});
            ASSERT_EQ(strip.getSelFirst(), 2);
            ASSERT_EQ(strip.getSelLast(), 4);
            driver::click(driver::control(page.m_hWnd, 257));
            afterSet = record.bytes();
            EXPECT_EQ(field_text(page.m_hWnd, 349), u"704 x 480");
            EXPECT_EQ(field_text(page.m_hWnd, 350), u"15");
        });
        bytes expected = before;
        for (int r = 0; r < 4; ++r)
            for (int h = 2; h <= 4; ++h) {
                const std::size_t at = mode == 0 ? daily_at(r, h) : weekly_at(r, 0, h);
                // The first selected hour is the pattern: all 8 bytes of hour 2 go to hours 2, 3
                // and 4 of the channel, then size and rate are set. Hour 4 thus ends with the mark
                // 0xA2 instead of its own.
                const std::size_t from = mode == 0 ? daily_at(r, 2) : weekly_at(r, 0, 2);
                std::memcpy(expected.data() + at, before.data() + from, 8);
                expected[at] = 2;
                expected[at + 1] = 4;
            }
        if (mode == 0)
            EXPECT_EQ(afterSet, expected) << "daily: written at once\n" << why(expected, afterSet);
        else
            EXPECT_EQ(afterSet, before) << "weekly: kept in the strip until the next save";
        EXPECT_EQ(record.bytes(), expected) << why(expected, record.bytes());
        record.bytes() = before;
    }
}

TEST_F(VkdRecord, AlarmSetWritesTheDailyAlarmBlock) {
    theSetupApp().companyCode = 65;
    const bytes before = record.bytes();
    std::u16string caption;
    d.on_dialog(IDD_RECORD_SETTINGS, [&](HWND h) {
        caption = driver::text(h);
        choose(1, 2, IDOK, "zuRSetupRecordDlg_vkd_alarm")(h);
    });
    show(25, [&](HWND, zuRSetupVKDRecordDlg& page) { driver::click(driver::control(page.m_hWnd, 259)); });
    EXPECT_EQ(caption, T(20058));
    bytes expected = before;
    // In the split layout button 259 serves the alarm entries instead of the manual ones. No
    // column has been dragged, so hour 0 of each shown channel is written and the other hours
    // stay.
    for (int r = 0; r < 4; ++r) {
        expected[DAILY_ALARM.element(r)] = 1;
        expected[DAILY_ALARM.element(r) + 1] = 2;
    }
    EXPECT_EQ(record.bytes(), expected) << why(expected, record.bytes());
}

TEST_F(VkdRecord, CancelInTheRecordDialogWritesNothingAndClosingTheMainDialogEndsItFirst) {
    const bytes before = record.bytes();
    for (int button : {257, 259}) {
        d.on_dialog(IDD_RECORD_SETTINGS, choose(2, 5, IDCANCEL));
        show(25,
             [&](HWND, zuRSetupVKDRecordDlg& page) { driver::click(driver::control(page.m_hWnd, button)); });
        EXPECT_EQ(record.bytes(), before) << button;
    }
    bool recordDialogOpen = false;
    // The script leaves the record dialog open and posts the close to the main dialog, so it
    // arrives while the inner dialog is running.
    d.on_dialog(IDD_RECORD_SETTINGS, [&](HWND h) {
        recordDialogOpen = true;
        driver::pick(driver::control(h, IDC_REC_SIZE), 2);
        ::PostMessage(driver::find_dialog(IDD_VKD_MAIN), WM_CLOSE, 0, 0);
    });
    d.on_dialog(IDD_VKD_MAIN, [&](HWND h) { driver::click(driver::control(record_page(h).m_hWnd, 259)); });
    EXPECT_EQ(ShowSetupVKD(record.data(), 25, 11, fw.text, PICTURE), STP_CANCEL);
    // Without this, an unchanged record would prove nothing, as the record dialog might not have
    // opened.
    EXPECT_TRUE(recordDialogOpen);
    EXPECT_EQ(record.bytes(), before);
}

// The event-time lists the page keeps no handler for hold the operator's choice whatever the page shows
// next (a strip selection, a grid click, a Set ended with OK or Cancel), and OK stores it.
TEST_F(VkdRecord, ChoicesInTheEventListsStayWhenStripsGridsAndSetsChange) {
    using page_t = zuRSetupVKDRecordDlg;
    const std::pair<const char*, std::function<void(page_t&)>> steps[] = {
        {"strip selection",
         [](page_t& p) {
             const int w = p.dailyStrip().columnWidth();
             grid_test::click(p.dailyStrip().m_hWnd, POINT{1 + 3 * w + w / 2, 10});
         }},
        {"grid click",
         [](page_t& p) {
             zuRSetupRecordTableBase& g = p.dailyGrid(page_t::continuous_grid);
             grid_test::click(g.m_hWnd, cell_centre(g, 1, 6));
         }},
        {"advanced Set, OK", [this](page_t& p) { press_set(d, p.m_hWnd, 257, IDOK); }},
        {"manual Set, OK", [this](page_t& p) { press_set(d, p.m_hWnd, 259, IDOK); }},
        {"manual Set, Cancel", [this](page_t& p) { press_set(d, p.m_hWnd, 259, IDCANCEL); }},
    };
    // The first number is the list's control id, the second the index of the entry. The record
    // stores the index: 60 s is kept as 5.
    const list_picks picks{{455, 3}, {226, 5}}; // 3 s, 60 s
    const bytes start = record.bytes();
    for (const auto& [name, act] : steps) {
        SCOPED_TRACE(name);
        record.bytes() = start;
        std::vector<int> shown;
        // The lists are read while the dialog is open, after the step has run; the record is read
        // after OK. Both are checked, because a list can look right while the page stores an older
        // value.
        show(25, [&](HWND, page_t& page) { shown = shown_after(page.m_hWnd, picks, [&] { act(page); }); });
        EXPECT_EQ(shown, entries_of(picks));
        const setup::record_view v(record.data(), record.size());
        EXPECT_EQ(v.s32(record.offset("pre_event")), 3);
        EXPECT_EQ(v.s32(record.offset("post_event")), 5);
    }
}

TEST_F(VkdRecord, Pictures) {
    for (int company : {0, 65})
        for (std::uint8_t mode : {0, 1}) {
            theSetupApp().companyCode = company;
            record.set_u8("schedule_mode", mode);
            put_entry(daily_at(0, 3), 0, 3, 7);
            put_entry(weekly_at(1, 0, 5), 1, 5, 4);
            // The four passes give four names, with _split, _weekly, both or neither added, so no
            // picture takes the name of another.
            std::string name = "zuRSetupVKDRecordDlg";
            if (company == 65)
                name += "_split";
            if (mode == 1)
                name += "_weekly";
            show(25, [&](HWND, zuRSetupVKDRecordDlg& page) { driver::grab(page.m_hWnd, name); });
        }
}

} // namespace
