// The ZEL record page inside its main dialog, opened through the show call: the day block each
// schedule mode shows, grid changes stored at once and the continuous/motion exclusion, the row
// texts, the two Set buttons with the record-settings dialog scripted as a person fills it, the
// event times and intensive bytes by setup version, and the main dialog told of exactly the
// operator's changes. Every step compares the whole record.
#include "../../core/tests/grid_host.h"
#include "family_fixture.h"
#include "setup_testing/record_builder.h"
#include "setup_testing/record_diff.h"
#include "zel_orb/zel_record.h"
#include "zel_orb/zuRSetupZELRecordDlg.h"

using namespace family_testing;

namespace {

using bytes = std::vector<std::uint8_t>;
using page_t = zuRSetupZELRecordDlg;

// The block positions come from the layout table by name, so the expected bytes below follow the
// layout rather than repeating offsets by hand.
constexpr auto CELLS = setup::block_named(ZEL_LAYOUT, "days.cells");
constexpr auto ALARM_CELLS = setup::block_named(ZEL_LAYOUT, "days.alarm_cells");
constexpr auto CONTINUOUS = setup::block_named(ZEL_LAYOUT, "days.continuous");
constexpr auto MOTION = setup::block_named(ZEL_LAYOUT, "days.motion");
constexpr auto ALARM = setup::block_named(ZEL_LAYOUT, "days.alarm");
// The fill pattern in SetUp cycles through these two tables, and the scripted record-settings
// choices land on the same values by index: choose(2, 2) ends up as size 4 and rate 3, choose(1,
// 3) as size 2 and rate 7.
constexpr std::uint8_t SIZES[3] = {1, 2, 4};
constexpr std::int8_t RATES[7] = {1, 2, 3, 7, 10, 15, 30};

// An entry is 4 bytes and a channel has 24 hours, so a channel takes 96 bytes within its day.
// Channel 1 hour 3 lies 96 + 12 = 108 bytes after the start of the day's block.
std::size_t cell_at(const setup::layout_block& b, int d, int c, int h) {
    return b.element(static_cast<std::size_t>(d)) + static_cast<std::size_t>(96 * c + 4 * h);
}
// The schedule blocks hold one byte per channel and hour, so channel 1 hour 0 is byte 24 of its
// day.
std::size_t hour_at(const setup::layout_block& b, int d, int c, int h) {
    return b.element(static_cast<std::size_t>(d)) + static_cast<std::size_t>(24 * c + h);
}
// Counts what the page tells its main dialog; everything else goes on to the dialog.
WNDPROC g_mainProc = nullptr;
// Set back to 0 each time show opens the main dialog. A script that needs the count copies it
// before it returns, while the dialog is still open.
int g_pageChanged = 0;
LRESULT counting_proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_SETUP_PAGE_CHANGED)
        ++g_pageChanged;
    // The counted message is passed on as well, so the main dialog reacts to a change just as it
    // would without the counter.
    return g_mainProc(h, msg, w, l);
}

// Fixture holding one record that the dialog edits in place. A test changes the fields it cares
// about, runs a script on the open page through show, and compares the bytes afterwards.
class ZelRecord : public family_test {
protected:
    void SetUp() override {
        family_test::SetUp();
        record.set_u8("schedule_mode", 0).set_u8("identity.video_system", 0);
        record.set_le32("pre_event", 2).set_le32("pre_event_copy", 2);
        record.set_le32("post_event", 10).set_le32("post_event_copy", 10);
        record.set_u8("v11.intensive_record", 1).set_u8("v11.intensive_priority", 0);
        // Days 0 to 6 are the weekdays and day 7 is the block shared by every day while the
        // schedule mode is 0.
        for (int d = 0; d < 8; ++d)
            for (int c = 0; c < 4; ++c)
                for (int h = 0; h < 24; ++h) {
                    // Audio 2 and alarm 4: "none" on these 2-audio recorders.
                    put(CELLS, d, c, h,
                        {SIZES[(d + c) % 3], RATES[(d + h) % 7], std::uint8_t((d + c) % 4), 0x42});
                    put(ALARM_CELLS, d, c, h,
                        {SIZES[(d + h) % 3], RATES[(c + h) % 7], std::uint8_t(h % 4), 0x42});
                    // Continuous takes remainder 0 and motion remainder 1 of the same sum, so no
                    // hour starts out in both. Day 2, channel 0, hour 2 sums to 4 and is a motion
                    // hour; day 2, channel 1, hour 0 sums to 3 and is a continuous one.
                    record.bytes()[hour_at(CONTINUOUS, d, c, h)] = (d + c + h) % 3 == 0;
                    record.bytes()[hour_at(MOTION, d, c, h)] = (d + c + h) % 3 == 1;
                    // The alarm hours follow their own pattern and may coincide with the others:
                    // day 0, channel 0, hour 0 is both an alarm and a continuous hour.
                    record.bytes()[hour_at(ALARM, d, c, h)] = (d + 2 * h + c) % 5 == 0;
                }
    }
    void put(const setup::layout_block& b, int d, int c, int h, ZELRecordEntry e) {
        std::memcpy(record.data() + cell_at(b, d, c, h), &e, 4);
    }
    // The reference cast throws when the page object has another type, so a script never runs on
    // the wrong page.
    static page_t& record_page(HWND main) {
        auto* dlg = dynamic_cast<zuRSetupZELMainDlg*>(CWnd::FromHandlePermanent(main));
        return dynamic_cast<page_t&>(*dlg->page(zuRSetupZELMainDlg::record_page));
    }
    // Registers a handler for the main dialog, then makes the show call on the record's own bytes.
    // Once the dialog is up, the handler puts the counter in front of its window procedure, runs
    // the script on the record page and presses OK, so changes that are stored only on OK are in
    // the record when show returns.
    int show(int model, const std::function<void(page_t&)>& script, int version = 11, bool flags = false) {
        d.on_dialog(IDD_ZEL_MAIN, [&](HWND h) {
            g_pageChanged = 0;
            g_mainProc = reinterpret_cast<WNDPROC>(
                SetWindowLongPtr(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&counting_proc)));
            script(record_page(h));
            // The dialog gets its own procedure back before OK is pressed, so messages sent while
            // it closes are not counted.
            SetWindowLongPtr(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_mainProc));
            // A script may already have ended the dialog; OK is pressed only while the window
            // still exists.
            if (::IsWindow(h))
                driver::click(driver::control(h, IDOK));
        });
        firmware fw(flags);
        return ShowSetupZEL4(record.data(), model, version, fw.text, PICTURE);
    }
    std::string why(const bytes& expected, const bytes& actual) {
        return setup_testing::describe(setup_testing::diff_records(expected, actual, ZEL_LAYOUT));
    }

    setup_testing::record_builder record{ZEL_LAYOUT, ZEL_RECORD_SIZE};
};

// Reads back what a grid displays, as opposed to what the record holds. The bytes are in record
// order, channel by channel, so index 2 is channel 0 hour 2.
std::vector<std::uint8_t> shown_cells(zuRSetupRecordTableZEL& grid) {
    std::vector<std::uint8_t> cells(RECORD_CELLS_SIZE);
    grid.getCells(cells.data());
    return cells;
}

TEST_F(ZelRecord, ModeZeroShowsTheSharedBlockModeOneTheWeekdaysAndSwitchingKeepsBoth) {
    for (std::uint8_t mode : {0, 1}) {
        SCOPED_TRACE(int(mode));
        record.set_u8("schedule_mode", mode);
        const bytes before = record.bytes();
        // Reads the motion block of day d from the record at the moment of the call, in the same
        // order as shown_cells, so the two can be compared directly.
        auto block = [&](int d) {
            const auto at = record.bytes().begin() + static_cast<std::ptrdiff_t>(hour_at(MOTION, d, 0, 0));
            return std::vector<std::uint8_t>(at, at + RECORD_CELLS_SIZE);
        };
        show(3, [&](page_t& page) {
            HWND p = page.m_hWnd;
            EXPECT_EQ(page.shownDay(), mode == 0 ? 7 : 0);
            EXPECT_EQ(visible(p, 381), mode == 1);
            if (mode == 1) {
                EXPECT_EQ(SendMessage(driver::control(p, 381), CB_GETCURSEL, 0, 0), 0);
            }
            EXPECT_EQ(shown_cells(page.motionGrid()), block(mode == 0 ? 7 : 0));
            // Switches to the other mode. Coming from mode 0 the page moves from day 7 to weekday
            // 0, and coming from mode 1 it moves from weekday 0 to day 7.
            driver::pick(driver::control(p, 356), 1 - mode);
            EXPECT_EQ(shown_cells(page.motionGrid()), block(mode == 0 ? 0 : 7));
            // Only here has the switch led to the weekday mode, the one in which the day list 381
            // is visible, so another day can be picked.
            if (mode == 0) {
                driver::pick(driver::control(p, 381), 3);
                EXPECT_EQ(shown_cells(page.motionGrid()), block(3));
            }
            // The starting mode must be selected again before OK, because the whole record is
            // compared with its state before the dialog, the mode field included.
            driver::pick(driver::control(p, 356), mode);
            EXPECT_EQ(shown_cells(page.motionGrid()), block(mode == 0 ? 7 : 0));
        });
        EXPECT_EQ(record.bytes(), before) << why(before, record.bytes());
    }
}

TEST_F(ZelRecord, GridChangesStoreTheShownDayAtOnceAndContinuousAndMotionExcludeEachOther) {
    struct exclusion_case {
        int version, company, model;
        bool excluded;
    };
    // In these cases both kinds may share an hour only at version 10 and only for certain pairs of
    // company and model. Company 33 may combine them on model 3 but not on model 13, company 28
    // may on model 13, and at version 9 both companies are back to excluding.
    const exclusion_case cases[] = {
        {9, 0, 3, true},    {11, 0, 13, true},   {10, 33, 3, false}, {9, 33, 3, true},   {10, 233, 8, false},
        {10, 33, 13, true}, {10, 28, 13, false}, {9, 28, 13, true},  {10, 65, 3, false},
    };
    record.set_u8("schedule_mode", 1);
    const bytes start = record.bytes();
    for (const exclusion_case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "version " << c.version << " company " << c.company << " model " << c.model);
        theSetupApp().companyCode = c.company;
        // The clicks of the previous case were written into the record, so each case starts again
        // from the same bytes.
        record.bytes() = start;
        const bytes before = record.bytes();
        // Day 2: channel 0 hour 2 is a motion hour, channel 1 hour 0 a continuous one.
        ASSERT_EQ(record.bytes()[hour_at(MOTION, 2, 0, 2)], 1);
        ASSERT_EQ(record.bytes()[hour_at(CONTINUOUS, 2, 1, 0)], 1);
        bytes afterClicks;
        int told = 0;
        show(
            c.model,
            [&](page_t& page) {
                driver::pick(driver::control(page.m_hWnd, 381), 2);
                // The two clicks try both directions: continuous onto an hour held by motion, then
                // motion onto an hour held by continuous.
                grid_test::click(page.contGrid().m_hWnd, cell_centre(page.contGrid(), 0, 2));
                grid_test::click(page.motionGrid().m_hWnd, cell_centre(page.motionGrid(), 1, 0));
                // Copied while the dialog is still open, before show presses OK, which proves that
                // a grid click reaches the record at once.
                afterClicks = record.bytes();
                told = g_pageChanged;
                EXPECT_EQ(shown_cells(page.motionGrid())[2], c.excluded ? 0 : 1) << "shown at once";
            },
            c.version);
        EXPECT_EQ(told, 2);
        bytes expected = before;
        expected[hour_at(CONTINUOUS, 2, 0, 2)] = 1;
        expected[hour_at(MOTION, 2, 1, 0)] = 1;
        // With the exclusion the clicked hour moves from one kind to the other; without it both
        // bytes stay 1.
        if (c.excluded) {
            expected[hour_at(MOTION, 2, 0, 2)] = 0;
            expected[hour_at(CONTINUOUS, 2, 1, 0)] = 0;
        }
        EXPECT_EQ(afterClicks, expected) << why(expected, afterClicks);
    }
}

TEST_F(ZelRecord, RowsShowTheEntriesTexts) {
    struct text_case {
        int company;
        std::uint8_t video;
        int model;
        ZELRecordEntry entry;
        std::u16string size, rate, audio, alarm;
    };
    // In the last entry byte the low half is the audio and the high half the alarm, both counted
    // from 0 and shown from 1. On model 4, 0x32 gives audio 3 and alarm 4. The value 4 shows the
    // "none" text, and so does audio value 2 on model 3. With video system 1, a stored rate of 15
    // appears as 13.
    const text_case cases[] = {
        {0, 1, 3, {2, 15, 0, 0x44}, u"704 x 288", u"13", T(10040), T(10040)},
        {63, 1, 3, {2, 15, 0, 0x44}, u"720 x 288", u"13", T(10040), T(10040)},
        {63, 0, 3, {4, 10, 0, 0x01}, u"720 x 480", u"10", u"2", u"1"},
        {0, 0, 3, {3, 7, 0, 0x42}, u"", u"7", T(10040), T(10040)}, // size code 3 leaves the text
        {0, 0, 4, {1, 30, 1, 0x32}, u"352 x 240", u"30", u"3", u"4"},
        {0, 0, 4, {1, 30, 1, 0x04}, u"352 x 240", u"30", T(10040), u"1"},
        {0, 1, 13, {1, 5, 0, 0x40}, u"352 x 288", u"5", u"1", T(10040)}, // no PAL rate: as stored
    };
    for (const text_case& c : cases) {
        SCOPED_TRACE(testing::Message() << "company " << c.company << " video " << int(c.video) << " model "
                                        << c.model << " size " << int(c.entry.size));
        theSetupApp().companyCode = c.company;
        record.set_u8("identity.video_system", c.video);
        // SetUp leaves the schedule mode at 0, so the page shows day 7, and before any strip
        // selection the rows describe hour 0. The entry therefore goes into hour 0 of that day, in
        // alarm channel 0 and continuous channel 1.
        put(ALARM_CELLS, 7, 0, 0, c.entry);
        put(CELLS, 7, 1, 0, c.entry);
        show(c.model, [&](page_t& page) {
            HWND p = page.m_hWnd;
            EXPECT_EQ(field_text(p, 349), c.size);
            EXPECT_EQ(field_text(p, 350), c.rate);
            EXPECT_EQ(field_text(p, 691), c.audio);
            EXPECT_EQ(field_text(p, 402), c.alarm);
            EXPECT_EQ(field_text(p, 368), c.size);
            EXPECT_EQ(field_text(p, 372), c.rate);
            EXPECT_EQ(field_text(p, 374), c.audio);
        });
    }
}

TEST_F(ZelRecord, SetWritesTheStripIntoEverySelectedHourOfTheShownDay) {
    record.set_u8("schedule_mode", 1);
    const bytes before = record.bytes();
    // Starts at a value the page is not expected to report, so the check below also fails if the
    // record-settings handler never runs.
    int modeWhileOpen = -1;
    int told = 0;
    std::u16string caption;
    // The alarm Set before any selection: hour 0 only.
    d.on_dialog(IDD_RECORD_SETTINGS, [&](HWND h) {
        // Asked from inside the nested dialog, because the mode is 1 only while the alarm Set is
        // open; it is 0 again once the Set has returned.
        modeWhileOpen = record_page(driver::find_dialog(IDD_ZEL_MAIN)).settingsMode();
        caption = driver::text(h);
        choose(2, 2, IDOK, "zuRSetupRecordDlg_zel_alarm")(h);
    });
    bytes afterAlarm, afterCont, afterCancel;
    show(3, [&](page_t& page) {
        HWND p = page.m_hWnd;
        driver::pick(driver::control(p, 381), 4);
        driver::click(driver::control(p, 257));
        afterAlarm = record.bytes();
        // Takes the place of the alarm handler, so the next Set press meets these choices instead.
        d.on_dialog(IDD_RECORD_SETTINGS, choose(1, 3, IDOK, "zuRSetupRecordDlg_zel_continuous"));
        zuRSetupRecordPropertyZEL& strip = page.contStrip();
        const int w = strip.columnWidth();
        // Drags from the middle of hour column 3 to the middle of column 5, past a one-pixel left
        // edge. With columns 10 pixels wide that is from x = 36 to x = 56, which selects hours 3,
        // 4 and 5.
        grid_test::drag(strip.m_hWnd, POINT{1 + 3 * w + w / 2, 10}, POINT{1 + 5 * w + w / 2, 10});
        driver::click(driver::control(p, 258));
        afterCont = record.bytes();
        d.on_dialog(IDD_RECORD_SETTINGS, choose(0, 0, IDCANCEL));
        driver::click(driver::control(p, 258));
        afterCancel = record.bytes();
        told = g_pageChanged;
    });
    EXPECT_EQ(modeWhileOpen, 1);
    EXPECT_EQ(caption, T(20058));
    EXPECT_EQ(told, 2) << "each Set that ended with OK";
    bytes expected = before;
    // Only the size and rate bytes of hour 0 change; the other two bytes of each entry keep what
    // SetUp stored.
    for (int r = 0; r < 4; ++r) { // every row: 704 x 480 at 3
        expected[cell_at(ALARM_CELLS, 4, r, 0)] = 4;
        expected[cell_at(ALARM_CELLS, 4, r, 0) + 1] = 3;
    }
    EXPECT_EQ(afterAlarm, expected) << why(expected, afterAlarm);
    for (int r = 0; r < 4; ++r)
        for (int h = 3; h <= 5; ++h) {
            const std::size_t at = cell_at(CELLS, 4, r, h);
            // Hours 3 to 5 all end up with the entry of hour 3, where the selection begins, with
            // the chosen size and rate on top. The expectation builds on the alarm change made
            // earlier, since both Sets wrote to the same record.
            std::memcpy(expected.data() + at, before.data() + cell_at(CELLS, 4, r, 3), 4);
            expected[at] = 2;
            expected[at + 1] = 7;
        }
    EXPECT_EQ(afterCont, expected) << why(expected, afterCont);
    EXPECT_EQ(afterCancel, afterCont) << "Cancel writes nothing";
}

TEST_F(ZelRecord, EventTimesWithTheirCopiesAndTheIntensiveBytesFromVersionEleven) {
    for (int version : {10, 11}) {
        SCOPED_TRACE(version);
        theSetupApp().companyCode = 28;
        // The copies start out different from the main values, so a save that wrote only the main
        // fields would show up in the comparison.
        record.set_le32("pre_event_copy", 0xDEAD).set_le32("post_event_copy", 0xBEEF);
        // At version 10 the intensive lists are hidden and 0x5A must survive untouched; at version
        // 11 the choice made below replaces it with 1.
        record.set_u8("v11.intensive_record", 0x5A).set_u8("v11.intensive_priority", 1);
        const bytes before = record.bytes();
        bool intensiveShown = false;
        show(
            13,
            [&](page_t& page) {
                HWND p = page.m_hWnd;
                intensiveShown = visible(p, 296) && visible(p, 297);
                // The picks are list positions, not seconds: position 4 of the pre-event list
                // stores 4, while position 3 of the post-event list stores 20.
                driver::pick(driver::control(p, 455), 4);
                driver::pick(driver::control(p, 226), 3);
                if (intensiveShown)
                    driver::pick(driver::control(p, 296), 1);
            },
            version);
        EXPECT_EQ(intensiveShown, version >= 11);
        bytes expected = before;
        // Writes a value into the expected bytes with the lowest byte first, so 20 becomes the
        // byte 20 followed by three zeros.
        auto le32 = [&](const char* name, std::uint32_t v) {
            const std::size_t at = setup::find_block(ZEL_LAYOUT, name)->offset;
            for (int i = 0; i < 4; ++i)
                expected[at + i] = std::uint8_t(v >> (8 * i));
        };
        le32("pre_event", 4);
        le32("pre_event_copy", 4);
        le32("post_event", 20);
        le32("post_event_copy", 20);
        if (version >= 11)
            expected[setup::block_named(ZEL_LAYOUT, "v11.intensive_record").offset] = 1;
        EXPECT_EQ(record.bytes(), expected) << why(expected, record.bytes());
    }
}

TEST_F(ZelRecord, TheMainDialogIsToldOfTheListsButNotOfModeDayOrStrip) {
    record.set_u8("schedule_mode", 1);
    struct step {
        const char* what;
        std::function<void(page_t&)> act;
        int told;
    };
    // The steps run in this order on one open dialog. The second returns to the weekday mode so
    // that the day list can be used in the third.
    const step steps[] = {
        {"schedule mode", [](page_t& p) { driver::pick(driver::control(p.m_hWnd, 356), 0); }, 0},
        {"back", [](page_t& p) { driver::pick(driver::control(p.m_hWnd, 356), 1); }, 0},
        {"day", [](page_t& p) { driver::pick(driver::control(p.m_hWnd, 381), 2); }, 0},
        {"strip",
         [](page_t& p) {
             grid_test::click(p.alarmStrip().m_hWnd, POINT{30, 10});
         },
         0},
        {"pre-event", [](page_t& p) { driver::pick(driver::control(p.m_hWnd, 455), 1); }, 1},
        {"post-event", [](page_t& p) { driver::pick(driver::control(p.m_hWnd, 226), 1); }, 1},
        {"alarm grid",
         [](page_t& p) { grid_test::click(p.alarmGrid().m_hWnd, cell_centre(p.alarmGrid(), 0, 0)); }, 1},
    };
    show(3, [&](page_t& page) {
        for (const step& s : steps) {
            // The count is taken around each step, so a failure names the step that told the main
            // dialog too often or too rarely.
            const int before = g_pageChanged;
            s.act(page);
            EXPECT_EQ(g_pageChanged - before, s.told) << s.what;
        }
    });
}

TEST_F(ZelRecord, TheAlarmColumnByVersionCompanyModelAndFirmware) {
    struct column_case {
        int version, company, model;
        bool flags;
        bool shown;
    };
    // At version 10 the column appears for model 13, and on model 3 for companies 33 and 233 but
    // not for company 0. Version 9 hides it for the same inputs, except that the firmware flags
    // bring it up even for company 0 on model 3.
    const column_case cases[] = {
        {10, 0, 13, false, true}, {9, 0, 13, false, false}, {10, 0, 3, false, false},
        {10, 33, 3, false, true}, {9, 33, 3, false, false}, {10, 233, 3, false, true},
        {9, 0, 3, true, true},
    };
    for (const column_case& c : cases) {
        SCOPED_TRACE(testing::Message() << "version " << c.version << " company " << c.company << " model "
                                        << c.model << " flags " << c.flags);
        theSetupApp().companyCode = c.company;
        show(
            c.model,
            [&](page_t& page) {
                // The five controls belong to one column and must appear or disappear together.
                for (int id : {542, 402, 403, 409, 410})
                    EXPECT_EQ(visible(page.m_hWnd, id), c.shown) << id;
                EXPECT_FALSE(visible(page.m_hWnd, 296)) << "intensive recording: company 28 only";
            },
            c.version, c.flags);
    }
}

// The lists the page keeps no handler for hold the operator's choice whatever the page shows next (a
// strip selection, a grid click, a Set ended with OK or Cancel), and OK stores it.
TEST_F(ZelRecord, ChoicesInTheListsStayWhenStripsGridsAndSetsChange) {
    const std::pair<const char*, std::function<void(page_t&)>> steps[] = {
        {"strip selection",
         [](page_t& p) {
             grid_test::click(p.alarmStrip().m_hWnd, POINT{30, 10});
         }},
        {"grid click",
         [](page_t& p) { grid_test::click(p.alarmGrid().m_hWnd, cell_centre(p.alarmGrid(), 0, 0)); }},
        {"alarm Set, OK", [this](page_t& p) { press_set(d, p.m_hWnd, 257, IDOK); }},
        {"continuous Set, Cancel", [this](page_t& p) { press_set(d, p.m_hWnd, 258, IDCANCEL); }},
    };
    const list_picks picks{{455, 4}, {226, 5}, {296, 0}}; // 4 s, 60 s, intensive off
    theSetupApp().companyCode = 28;                       // shows the intensive lists
    const bytes start = record.bytes();
    for (const auto& [name, act] : steps) {
        SCOPED_TRACE(name);
        // The previous step ended with OK and stored its picks, so without this reset the later
        // steps would pass on values already in the record.
        record.bytes() = start;
        std::vector<int> shown;
        // The act happens after the lists have been picked and before they are read back, and show
        // then presses OK, so the checks cover both the display and the stored fields.
        show(3, [&](page_t& page) { shown = shown_after(page.m_hWnd, picks, [&] { act(page); }); });
        EXPECT_EQ(shown, entries_of(picks));
        const setup::record_view v(record.data(), record.size());
        // The three fields start at 2, 10 and 1, so each expected value differs from its starting
        // one. They are read singly because a step such as the grid click changes other bytes of
        // the record too.
        EXPECT_EQ(v.s32(record.offset("pre_event")), 4);
        EXPECT_EQ(v.s32(record.offset("post_event")), 60);
        EXPECT_EQ(v.u8(record.offset("v11.intensive_record")), 0);
    }
}

// The viewer closes the dialog while the alarm Set's record-settings dialog is open: that dialog ends
// first, its page is still there when the Set returns, and the dialog ends as Cancel.
TEST_F(ZelRecord, ClosingOverTheSetDialogEndsItWhileItsPageStillExists) {
    const bytes before = record.bytes();
    bool settingsShown = false;
    int modeAfter = -1;
    // Registers its own handler instead of using show, because the dialog has to end by being
    // closed from outside and not by a press of OK.
    d.on_dialog(IDD_ZEL_MAIN, [&](HWND h) {
        d.on_dialog(IDD_RECORD_SETTINGS, [&](HWND s) {
            settingsShown = true;
            // The timer fires in the message loop of the record-settings dialog, so the close
            // arrives while the Set handler of the page is still waiting for that dialog to
            // return.
            SetTimer(s, 84, 1, [](HWND w, UINT, UINT_PTR id, DWORD) {
                // A window timer repeats until it is killed, so it is stopped first; otherwise the
                // close could be requested a second time.
                KillTimer(w, id);
                CloseCurrentDialog();
            });
        });
        page_t& page = record_page(h);
        driver::click(driver::control(page.m_hWnd, 257));
        // Reads the page after the Set has returned, which needs the page object to have outlived
        // the nested dialog.
        modeAfter = page.settingsMode();
    });
    firmware fw(false);
    EXPECT_EQ(ShowSetupZEL4(record.data(), 3, 11, fw.text, PICTURE), STP_CANCEL);
    EXPECT_TRUE(settingsShown);
    EXPECT_EQ(modeAfter, 0) << "the Set ended on the page that opened it";
    // Both dialogs must have left the stack of open modal dialogs, or later dialogs would find a
    // stale entry there.
    EXPECT_TRUE(ui::modal_stack().empty());
    EXPECT_TRUE(record.bytes() == before) << why(before, record.bytes());
}

TEST_F(ZelRecord, Pictures) {
    for (std::uint8_t mode : {0, 1}) {
        // Company 28 at the default version 11 brings up the intensive lists as well, and mode 1
        // adds the day list, so the two pictures cover both forms of the page.
        theSetupApp().companyCode = 28;
        record.set_u8("schedule_mode", mode);
        show(13, [&](page_t& page) {
            // Handles the messages still waiting, so the page has finished painting before the
            // picture is taken.
            grid_test::pump();
            driver::grab(page.m_hWnd, mode == 0 ? "zuRSetupZELRecordDlg" : "zuRSetupZELRecordDlg_weekly");
        });
    }
}

} // namespace
