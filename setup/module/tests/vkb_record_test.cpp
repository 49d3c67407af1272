// The VKB full record page inside its main dialog, opened through the show calls, over 16- and
// 8-channel records: schedule mode and sets, grid and strip edits, the header, the continuous/motion
// exclusion, what each company, version, model and firmware shows, the record-page list, and the
// three Set buttons with the record-settings dialog scripted as a person fills it (frame budget,
// used frames, shared audio inputs, panic cells). Every step compares the whole record.
#include "../../core/tests/grid_host.h"
#include "family_fixture.h"
#include "setup_testing/record_builder.h"
#include "setup_testing/record_diff.h"
#include "vkb/vkb_record.h"
#include "vkb/zuRSetupVKBRecordDlg.h"
#include "vkb/zuRSetupVKBSimpleRecordDlg.h"

using namespace family_testing;

namespace {

using bytes = std::vector<std::uint8_t>;
using page_t = zuRSetupVKBRecordDlg;

// Size codes as a cell stores them, indexed by the position in a size list: position 0 stands for
// code 1, position 2 for code 4. Code 3 is not a size, so a cell holding it is damaged.
constexpr std::uint8_t SIZES[3] = {1, 2, 4};
// Stored rates by position in the settings dialog's rate list, so a pick of 5 means rate 30 and a
// pick of 3 means rate 7. Rate 0 is missing here because it marks a cell that records nothing.
constexpr std::uint8_t RATES[6] = {1, 2, 3, 7, 15, 30};

// The models with eight channels. The answer picks both the record layout in make() and the show
// call in show_main(), so a model missing here would be opened with the wrong record size.
bool eight(int model) {
    return model == 7 || model == 8 || model == 17 || model == 18;
}

// Holds one record and its layout for a test. Both are empty until make() runs, so make() has to
// come before any helper that touches cells, hours or the page. The show helpers then run the
// dialog over these same bytes, and expect_record() compares them as a whole.
class VkbRecord : public family_test {
protected:
    // A record of the model's size whose cells and hours every control can show; outside the
    // record-settings block the bytes stay position-coded.
    void make(int model) {
        // The layout must be chosen first: the builder, the loops below and the offset helpers all
        // read their sizes and positions from it.
        l = eight(model) ? &VKB8 : &VKB16;
        // Building the record anew drops whatever the previous round of a loop left in it, so a
        // test may call make() once per case.
        record.emplace(l->blocks, l->size);
        // Schedule mode 0 means that the page opens on set 7, the every-day set. This is why many
        // tests below change and check set 7 without picking it.
        record->set_u8("record_mode", 1).set_u8("schedule_mode", 0).set_u8("identity.video_system", 0);
        record->set_le32("pre_event", 2).set_le32("pre_event_copy", 2);
        record->set_le32("post_event", 10).set_le32("post_event_copy", 10);
        record->set_u8("intensive_record", 1).set_u8("intensive_priority", 0).set_u8("panic_record", 1);
        const int channels = static_cast<int>(l->channels);
        for (int s = 0; s < 8; ++s)
            for (int c = 0; c < channels; ++c) {
                for (int h = 0; h < 24; ++h) {
                    // A cell is size, rate, quality and an input byte with the alarm input in the
                    // high nibble and the audio input in the low one; 4 in either nibble of 0x44
                    // means no input here. The rates alternate between 1 and 2 and are never 0,
                    // because an hour with rate 0 would lose its schedules on a save and disturb
                    // every comparison.
                    put(l->cells, s, c, h,
                        {SIZES[s % 3], RATES[(c + h) % 2], std::uint8_t((s + c) % 4), 0x44});
                    // The alarm cells are shifted by one step against the main cells, so that
                    // mixing up the two blocks shows. Set 0, channel 0, hour 0 is {1, 1, 0} in the
                    // main block and {2, 2, 1} in the alarm block.
                    put(l->alarmCells, s, c, h,
                        {SIZES[(s + 1) % 3], RATES[(c + h + 1) % 2], std::uint8_t((s + c + 1) % 4), 0x44});
                    // Continuous takes remainder 0 and motion remainder 1 of the same sum, so no
                    // hour has both, and saving an untouched record has nothing to exclude. For
                    // set 7, channel 0, hour 6 the sum is 13, remainder 1: motion only.
                    hour(l->continuous, s, c, h) = (c + h + s) % 3 == 0;
                    hour(l->motion, s, c, h) = (c + h + s) % 3 == 1;
                    // Alarm follows its own pattern and may overlap the other two schedules.
                    hour(l->alarm, s, c, h) = (c + 2 * h + s) % 5 == 0;
                }
                put_panic(c, {1, 1, std::uint8_t(c % 4), 0x44});
            }
    }
    // Byte offset of one cell: 24 hours of four bytes make 96 bytes per channel. Channel 2, hour 9
    // lies 192 + 36 = 228 bytes into its set.
    std::size_t cell_at(const setup::layout_block& b, int s, int c, int h) const {
        return b.element(static_cast<std::size_t>(s)) + static_cast<std::size_t>(96 * c + 4 * h);
    }
    // Copies the four bytes as they are, so the order of the fields in RecordEntryVKB has to match
    // the order in the record.
    void put(const setup::layout_block& b, int s, int c, int h, RecordEntryVKB e) {
        std::memcpy(record->data() + cell_at(b, s, c, h), &e, 4);
    }
    RecordEntryVKB get(const setup::layout_block& b, int s, int c, int h) {
        RecordEntryVKB e;
        std::memcpy(&e, record->data() + cell_at(b, s, c, h), 4);
        return e;
    }
    // Returns a reference into the record itself, so a test can both read and set the hour through
    // it. Hours take one byte each: channel 2, hour 9 is byte 57 of its set. The reference dies
    // when make() builds the next record.
    std::uint8_t& hour(const setup::layout_block& b, int s, int c, int h) {
        return record->bytes()[b.element(static_cast<std::size_t>(s)) + static_cast<std::size_t>(24 * c + h)];
    }
    // Panic cells have neither sets nor hours, just one cell of four bytes per channel.
    void put_panic(int c, RecordEntryVKB e) {
        std::memcpy(record->data() + l->panic.element(static_cast<std::size_t>(c)), &e, 4);
    }

    // FromHandlePermanent finds the C++ object already attached to the window, not a temporary
    // wrapper, which is what lets the dynamic casts reach the real dialog class. The cast to a
    // reference throws if the page is of another class.
    static page_t& record_page(HWND main) {
        auto* dlg = dynamic_cast<zuRSetupVKBMainDlg*>(CWnd::FromHandlePermanent(main));
        return dynamic_cast<page_t&>(dlg->page(zuRSetupVKBMainDlg::full_record));
    }
    // Runs the VKB dialog over the record; the script gets the page; OK ends it.
    int show(int model, const std::function<void(page_t&)>& script, bool flags = false, int version = 11) {
        // The page is looked up inside the callback, since the main dialog and its pages exist
        // only while the show call is running.
        return show_main(
            model, [&](HWND h) { script(record_page(h)); }, flags, version);
    }
    // Registers the script for the main dialog and then opens it. The show call returns after the
    // dialog has closed, so what the script wants to keep must go into variables of the test.
    int show_main(int model, const std::function<void(HWND)>& script, bool flags = false, int version = 11) {
        d.on_dialog(IDD_VKB_MAIN, [&](HWND h) {
            script(h);
            // A script may close the dialog itself, as the one for models 5 and 15 does with
            // Cancel. Without this check the click on OK would go to a window that is gone.
            if (::IsWindow(h))
                driver::click(driver::control(h, IDOK));
        });
        // Kept in a local variable so that the text handed to the show call lives as long as the
        // dialog does.
        firmware fw(flags);
        return eight(model) ? ShowSetupVKB8(record->data(), model, version, fw.text, PICTURE)
                            : ShowSetupVKB16(record->data(), model, version, fw.text, PICTURE);
    }
    // Lists the differences by the names of the layout's blocks, since a bare dump of two whole
    // records would not tell which field went wrong.
    std::string why(const bytes& expected) {
        return setup_testing::describe(setup_testing::diff_records(expected, record->bytes(), l->blocks));
    }
    // Compares every byte, so a write outside the expected fields fails as surely as a missing
    // one.
    void expect_record(const bytes& expected, const std::string& what = {}) {
        EXPECT_EQ(record->bytes(), expected) << what << "\n" << why(expected);
    }

    // Optional because the size depends on the model and is known only when make() is called.
    std::optional<setup_testing::record_builder> record;
    // Points at one of the two shared layouts and is null until make() has run.
    const vkb_layout* l = nullptr;
};

TEST_F(VkbRecord, ScheduleModeZeroShowsTheEveryDaySetAndModeOneTheWeekdaySets) {
    // One recorder with 16 channels and one with 8, each opened in both schedule modes.
    for (int model : {9, 7}) {
        for (std::uint8_t mode : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "model " << model << " mode " << int(mode));
            make(model);
            record->set_u8("schedule_mode", mode);
            const bytes before = record->bytes();
            show(model, [&](page_t& page) {
                HWND p = page.m_hWnd;
                // Sets 0 to 6 belong to the weekdays and set 7 to every day.
                EXPECT_EQ(page.scheduleSet(), mode == 0 ? 7 : 0);
                EXPECT_EQ(visible(p, 381), mode == 1);
                // In mode 0 the hidden list has an eighth entry, so that set 7 can be its
                // selection; in mode 1 the seven weekdays are all it offers.
                EXPECT_EQ(combo_count(p, 381), mode == 0 ? 8 : 7);
                std::uint8_t cells[RECORD_CELLS_SIZE];
                page.continuousGrid().getCells(cells);
                // The grid returns 24 hours per row for the four channels of the shown group, so
                // cells[24 * r + h] belongs to channel r while the first group is shown.
                for (int r = 0; r < 4; ++r)
                    for (int h = 0; h < 24; ++h)
                        ASSERT_EQ(cells[24 * r + h], hour(l->continuous, mode == 0 ? 7 : 0, r, h));
                // The other mode and back: the list follows, the record waits for a save.
                driver::pick(driver::control(p, 356), 1 - mode);
                EXPECT_EQ(visible(p, 381), mode == 0);
                EXPECT_EQ(combo_count(p, 381), mode == 0 ? 7 : 8);
                EXPECT_EQ(page.scheduleSet(), mode == 0 ? 0 : 7);
                // The pick above has left mode 1. Going back to it and choosing entry 4 must bring
                // up set 4, not the set shown before; channel 1, hour 2 is taken as a sample.
                if (mode == 1) {
                    driver::pick(driver::control(p, 356), 1);
                    driver::pick(driver::control(p, 381), 4);
                    EXPECT_EQ(page.scheduleSet(), 4);
                    page.continuousGrid().getCells(cells);
                    EXPECT_EQ(cells[24 * 1 + 2], hour(l->continuous, 4, 1, 2));
                    // Ends on the set and mode that were loaded, so that the OK after the script
                    // can be compared with the untouched record.
                    driver::pick(driver::control(p, 381), 0);
                } else {
                    // Returning to mode 0 must give the list its eighth entry back and select it.
                    driver::pick(driver::control(p, 356), 0);
                    EXPECT_EQ(combo_selection(p, 381), 7);
                }
                EXPECT_EQ(record->bytes(), before);
            });
            expect_record(before, "OK saves what was loaded");
        }
    }
}

// A schedule mode outside 0 and 1 loads the every-day set and then shows a weekday set: the strips
// and grids hold the set a save writes, so OK changes nothing.
TEST_F(VkbRecord, AnUnknownScheduleModeShowsAndSavesOneSet) {
    for (int model : {9, 7}) {
        SCOPED_TRACE(model);
        make(model);
        // Any value but 0 and 1 would do. The final comparison also demands that this 5 is still
        // in the record after OK.
        record->set_u8("schedule_mode", 5);
        const bytes before = record->bytes();
        show(model, [&](page_t& page) {
            EXPECT_EQ(page.scheduleSet(), 0);
            std::uint8_t cells[RECORD_CELLS_SIZE];
            page.motionGrid().getCells(cells);
            // Sets 0 and 7 differ in the first row: motion is on at hours 1, 4, 7 in set 0 but at
            // 0, 3, 6 in set 7, so a grid still filled from the every-day set would fail.
            for (int h = 0; h < 24; ++h)
                EXPECT_EQ(cells[h], hour(l->motion, 0, 0, h)) << h;
            // Set 0 has size code 1 and set 7 has code 2, which would read 704 x 240. The text
            // therefore tells which set the strip holds.
            EXPECT_EQ(field_text(page.m_hWnd, 355), u"352 x 240") << "set 0's size";
        });
        expect_record(before);
    }
}

TEST_F(VkbRecord, GridAndStripEditsWriteTheShownSetAndClearHoursThatRecordNothing) {
    for (int model : {9, 8}) {
        SCOPED_TRACE(model);
        make(model);
        record->set_u8("schedule_mode", 1);
        // A set that is neither the first weekday nor the every-day set, so it has to be picked in
        // the list before it is shown.
        const int set = 3;
        // Hours scheduled where the cell records nothing.
        put(l->cells, set, 2, 9, {1, 0, 0, 0x44});
        // Both main schedules are on where the main cell has rate 0. A save has to switch both of
        // them off.
        hour(l->continuous, set, 2, 9) = 1;
        hour(l->motion, set, 2, 9) = 1;
        // The same conflict in the alarm block, on another channel and hour, so that clearing by
        // the wrong block of cells would show.
        put(l->alarmCells, set, 3, 10, {2, 0, 1, 0x44});
        hour(l->alarm, set, 3, 10) = 1;
        const bytes before = record->bytes();
        // Taken inside the script, before OK, to prove that the grid click alone already writes
        // the record.
        bytes afterClick;
        show(model, [&](page_t& page) {
            HWND p = page.m_hWnd;
            driver::pick(driver::control(p, 381), set);
            EXPECT_EQ(record->bytes(), before) << "showing a set writes nothing";
            zuRSetupRecordPropertyVKB& strip = page.alarmStrip();
            const int w = strip.columnWidth();
            // Drags from the centre of column 5 to the centre of column 7; the 1 skips the strip's
            // left border.
            grid_test::drag(strip.m_hWnd, POINT{1 + 5 * w + w / 2, 10}, POINT{1 + 7 * w + w / 2, 10});
            // With several hours selected the row shows the first of them. Set 3, channel 1, hour
            // 5 holds size code 2 and rate 2 in the alarm block, so the texts are 704 x 240 and 2.
            const RecordEntryVKB shown = get(l->alarmCells, set, 1, 5);
            EXPECT_EQ(field_text(p, 352), std::u16string(shown.size == 1   ? u"352 x 240"
                                                         : shown.size == 2 ? u"704 x 240"
                                                                           : u"704 x 480"));
            EXPECT_EQ(field_text(p, 357), shown.rate == 1 ? u"1" : u"2");
            // Flips alarm hour 0 of channel 0. Its cell has a rate, so the new hour is kept by the
            // clearing rule.
            grid_test::click(page.alarmGrid().m_hWnd, cell_centre(page.alarmGrid(), 0, 0));
            afterClick = record->bytes();
        });
        bytes expected = before;
        const std::size_t a00 = l->alarm.element(set);
        // The hour was off, since (0 + 0 + 3) % 5 is not 0, and the click turns it on. The click
        // also saves the shown group, so the three hours without a recording go off at the same
        // moment.
        expected[a00] = before[a00] ? 0 : 1;
        expected[l->continuous.element(set) + 24 * 2 + 9] = 0;
        expected[l->motion.element(set) + 24 * 2 + 9] = 0;
        expected[l->alarm.element(set) + 24 * 3 + 10] = 0;
        EXPECT_EQ(afterClick, expected) << why(expected);
        // OK saves once more and must find nothing left to change.
        expect_record(expected);
    }
}

// What a plain OK writes: an hour whose cell records nothing (rate 0) loses its schedules in every
// group the operator looked at, the continuous and motion hours by the main cells, the alarm hours by
// the alarm cells. A group never shown keeps its hours, and nothing else changes.
TEST_F(VkbRecord, APlainOkClearsTheUnrecordedHoursOfEveryGroupLookedAt) {
    for (int model : {9, 8}) {
        SCOPED_TRACE(model);
        make(model);
        const int set = 7; // the every-day set of schedule mode 0
        // Channel 1 is in the first group, which the page shows when it opens.
        put(l->cells, set, 1, 5, {1, 0, 0, 0x44});
        hour(l->continuous, set, 1, 5) = 1;
        hour(l->motion, set, 1, 5) = 1;
        // Channel 5 is in the second group, so this hour is cleared only if the page has been
        // switched there.
        put(l->alarmCells, set, 5, 6, {2, 0, 1, 0x44});
        hour(l->alarm, set, 5, 6) = 1;
        if (!eight(model)) {
            put(l->cells, set, 9, 7, {1, 0, 0, 0x44}); // group 2: never shown
            hour(l->continuous, set, 9, 7) = 1;
        }
        const bytes before = record->bytes();
        // Changing the group saves the one being left, and the OK that follows saves the second.
        // Both groups are thus cleaned without any edit.
        show(model, [&](page_t& page) { driver::click(driver::control(page.m_hWnd, 255)); });
        bytes expected = before;
        // Continuous and motion of channel 1 go by the main cell, the alarm hour of channel 5 by
        // the alarm cell. Channel 9 on the larger model is left out of the expectation on purpose:
        // its group was not shown.
        expected[l->continuous.element(set) + 24 * 1 + 5] = 0;
        expected[l->motion.element(set) + 24 * 1 + 5] = 0;
        expected[l->alarm.element(set) + 24 * 5 + 6] = 0;
        expect_record(expected);
    }
}

TEST_F(VkbRecord, TheHeaderAndItsCopiesReachTheRecordWhenThePageSaves) {
    // The stored and saved values are seconds, while postPick is a position in the list.
    struct header_case {
        bool flags;
        std::uint32_t storedPost;
        int postPick; // -1: none
        std::uint32_t savedPost;
    };
    // Entry 5 stands for 60 seconds and entry 7 for 180. Entry 8 stands for 0 and exists only with
    // the flags. The stored 7 has no entry, so with no pick it must stay 7.
    const header_case cases[] = {
        {false, 10, 5, 60}, {true, 0, -1, 0}, {true, 30, 8, 0}, {false, 7, -1, 7}, {false, 0, 7, 180},
    };
    for (const header_case& c : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << c.flags << " stored " << c.storedPost);
        // Company 28 shows the two intensive-record lists on model 5, which the script needs to
        // pick from.
        theSetupApp().companyCode = 28;
        make(5);
        // The copy starts with a value that no entry stands for, so it is plain afterwards whether
        // the save wrote it.
        record->set_le32("post_event", c.storedPost).set_le32("post_event_copy", 0xDEAD);
        const bytes before = record->bytes();
        int shownPost = 0;
        bytes beforeOk;
        show(
            5,
            [&](page_t& page) {
                HWND p = page.m_hWnd;
                // Read before the picks, so this is what the stored value selected at loading.
                shownPost = combo_selection(p, 226);
                driver::pick(driver::control(p, 455), 4);
                if (c.postPick >= 0)
                    driver::pick(driver::control(p, 226), c.postPick);
                driver::pick(driver::control(p, 296), 0);
                driver::pick(driver::control(p, 297), 1);
                beforeOk = record->bytes();
            },
            c.flags);
        if (c.storedPost == 0 && c.flags) {
            EXPECT_EQ(shownPost, 8) << "the ninth entry stands for 0";
        }
        // A stored value outside the list selects nothing, rather than the nearest entry.
        if (c.storedPost == 7) {
            EXPECT_EQ(shownPost, CB_ERR);
        }
        EXPECT_EQ(beforeOk, before) << "list choices wait for the save";
        bytes expected = before;
        // Writes the number lowest byte first, as the record holds it; 180 becomes B4 00 00 00.
        auto le32 = [&](std::size_t at, std::uint32_t v) {
            for (int i = 0; i < 4; ++i)
                expected[at + i] = std::uint8_t(v >> (8 * i));
        };
        le32(l->preEvent.offset, 4);
        le32(l->preEventCopy.offset, 4);
        le32(l->postEvent.offset, c.savedPost);
        // The condition groups as (a pick was made or the flags are on). With the stored 7 and no
        // pick, the list has no selection and the copy keeps 0xDEAD; a stored 0 under the flags is
        // selected and does reach the copy.
        le32(l->postEventCopy.offset, c.postPick >= 0 || c.flags ? c.savedPost : 0xDEAD);
        expected[l->intensiveRecord.offset] = 0;
        expected[l->intensivePriority.offset] = 1;
        expect_record(expected);
    }
}

TEST_F(VkbRecord, ContinuousAndMotionExcludeEachOtherWhereTheRecorderCannotRecordBoth) {
    // The last field tells whether switching one schedule on must switch the other off for the
    // same hour.
    struct exclusion_case {
        int company, version, model;
        bool flags;
        bool excluded;
    };
    // The pairs differ in one value where a limit lies: companies 33 and 28 exclude at version 9
    // but not at 10, company 233 excludes on model 7 but not on 18, and company 0 stops excluding
    // on model 5 once the flags are on.
    const exclusion_case cases[] = {
        {0, 11, 5, false, true},   {0, 11, 7, false, true},   {33, 10, 9, false, false},
        {33, 9, 9, false, true},   {233, 11, 7, false, true}, {233, 11, 18, false, false},
        {0, 11, 5, true, false},   {28, 10, 5, false, false}, {28, 9, 5, false, true},
        {65, 11, 9, false, false},
    };
    for (const exclusion_case& c : cases) {
        SCOPED_TRACE(testing::Message() << "company " << c.company << " version " << c.version << " model "
                                        << c.model << " flags " << c.flags);
        theSetupApp().companyCode = c.company;
        make(c.model);
        const bytes before = record->bytes();
        // Guards the starting point. Channel 0, hour 6 has motion only and channel 1, hour 4
        // continuous only, so each click below turns on the opposite schedule for its hour.
        ASSERT_EQ(hour(l->motion, 7, 0, 6), 1);
        ASSERT_EQ(hour(l->continuous, 7, 1, 4), 1);
        show(
            c.model,
            [&](page_t& page) {
                // The two clicks test both directions: continuous over motion first, then motion
                // over continuous.
                grid_test::click(page.continuousGrid().m_hWnd, cell_centre(page.continuousGrid(), 0, 6));
                grid_test::click(page.motionGrid().m_hWnd, cell_centre(page.motionGrid(), 1, 4));
                std::uint8_t cells[RECORD_CELLS_SIZE];
                page.motionGrid().getCells(cells);
                EXPECT_EQ(cells[6], c.excluded ? 0 : 1) << "the grid shows the result at once";
            },
            c.flags, c.version);
        bytes expected = before;
        // Both clicked hours are on in either case; the exclusion decides just what happens to the
        // schedule that was there before.
        expected[l->continuous.element(7) + 6] = 1;
        expected[l->motion.element(7) + 24 + 4] = 1;
        if (c.excluded) {
            expected[l->motion.element(7) + 6] = 0;
            expected[l->continuous.element(7) + 24 + 4] = 0;
        }
        expect_record(expected);
    }
}

TEST_F(VkbRecord, GroupChangesSaveTheShownGroupAndChannelsFiveToEightHaveNoAudioOnSomeRecorders) {
    // Company 133 hides the audio controls for channels 5 to 8, while company 0 keeps them.
    for (int company : {0, 133}) {
        SCOPED_TRACE(company);
        theSetupApp().companyCode = company;
        make(7);
        const bytes before = record->bytes();
        show(7, [&](page_t& page) {
            HWND p = page.m_hWnd;
            // Eight channels fill two groups of four, so these two buttons have nothing to show.
            EXPECT_FALSE(visible(p, 240));
            EXPECT_FALSE(visible(p, 241));
            // Edited in the first group and then left by a group change, so the edit must survive
            // the switch.
            grid_test::click(page.alarmGrid().m_hWnd, cell_centre(page.alarmGrid(), 2, 11));
            driver::click(driver::control(p, 255));
            EXPECT_EQ(page.cameraGroup(), 1);
            // Channel numbers are shown from 1, so the second group starts with 5.
            for (int id : {265, 261})
                EXPECT_EQ(field_text(p, id), u"5");
            for (int id : {652, 691, 359, 362, 365, 1239, 371, 374, 377, 380})
                EXPECT_EQ(visible(p, id), company != 133) << id;
            std::uint8_t cells[RECORD_CELLS_SIZE];
            page.continuousGrid().getCells(cells);
            // Row 1 of the second group is channel 5 counted from 0. Its hour 3 is on, as (5 + 3 +
            // 7) % 3 is 0.
            EXPECT_EQ(cells[24 * 1 + 3], hour(l->continuous, 7, 5, 3));
            driver::click(driver::control(p, 254));
            // Back in the first group the audio controls must return, for company 133 as well.
            for (int id : {652, 691, 1239, 371})
                EXPECT_TRUE(visible(p, id)) << id;
            driver::click(driver::control(p, 255));
            // A reload while the second group is shown has to go back to the first, together with
            // the channel numbers.
            page.loadFromRecord();
            EXPECT_EQ(page.cameraGroup(), 0);
            EXPECT_EQ(field_text(p, 269), u"1");
        });
        bytes expected = before;
        // (2 + 2 * 11 + 7) % 5 is 1, so the hour was off and the single click leaves it on.
        // Nothing else in the record may differ.
        std::uint8_t& a = expected[l->alarm.element(7) + 24 * 2 + 11];
        a = a ? 0 : 1;
        expect_record(expected);
    }
}

TEST_F(VkbRecord, WhatEachCompanyVersionModelAndFirmwareShows) {
    // The flags in the middle each stand for a set of controls that appear and vanish together;
    // the last two numbers are the lengths of the post-event and panic lists.
    struct shown_case {
        int company, version, model;
        bool flags;
        std::uint8_t panic;
        bool panicSection, recordPage, alarmColumn, intensive, panicList, panicTime, panicTimeEnabled;
        int postEntries, panicEntries;
    };
    // Most rows differ from a neighbour in one value. Company 65 on model 9 loses both the panic
    // section and the record-page list once the flags are on, and company 28 gets the panic lists
    // at version 15 but not at 11.
    const shown_case cases[] = {
        {0, 11, 5, false, 1, true, false, false, false, false, false, false, 8, 2},
        {133, 11, 9, false, 1, false, true, false, false, false, false, false, 8, 2},
        {33, 10, 9, false, 1, false, true, true, false, false, false, false, 8, 2},
        {33, 10, 15, false, 1, false, false, false, false, false, false, false, 8, 2},
        {233, 10, 8, false, 1, false, true, true, false, false, false, false, 8, 2},
        {65, 11, 9, false, 1, true, true, false, false, false, false, false, 8, 2},
        {65, 11, 9, true, 1, false, false, false, false, false, false, false, 9, 2},
        {0, 11, 9, true, 1, false, true, true, false, false, false, false, 9, 2},
        {28, 11, 5, false, 1, true, false, false, true, false, false, false, 8, 2},
        {28, 15, 5, false, 1, true, false, false, true, true, true, false, 8, 3},
        {28, 15, 5, false, 2, true, false, false, true, true, true, true, 8, 3},
        {32, 15, 5, false, 0, true, false, false, false, true, true, false, 8, 3},
        {8, 11, 5, false, 1, false, false, false, false, false, false, false, 8, 2},
    };
    for (const shown_case& c : cases) {
        SCOPED_TRACE(testing::Message() << "company " << c.company << " version " << c.version << " model "
                                        << c.model << " flags " << c.flags << " panic " << int(c.panic));
        theSetupApp().companyCode = c.company;
        make(c.model);
        record->set_u8("panic_record", c.panic);
        const bytes before = record->bytes();
        show(
            c.model,
            [&](page_t& page) {
                HWND p = page.m_hWnd;
                for (int id : {398, 399, 259, 269, 382, 397})
                    EXPECT_EQ(visible(p, id), c.panicSection) << id;
                EXPECT_EQ(visible(p, 295), c.recordPage);
                EXPECT_EQ(visible(p, 642), c.recordPage);
                for (int id : {542, 402, 410})
                    EXPECT_EQ(visible(p, id), c.alarmColumn) << id;
                for (int id : {296, 297, 559, 560})
                    EXPECT_EQ(visible(p, id), c.intensive) << id;
                EXPECT_EQ(visible(p, 298), c.panicList);
                EXPECT_EQ(visible(p, 555), c.panicList);
                EXPECT_EQ(visible(p, 299), c.panicTime);
                // The panic time can be visible and still disabled: for company 28 it is enabled
                // with panic value 2 and not with 1. The comparison with FALSE turns the BOOL into
                // a plain bool.
                EXPECT_EQ(IsWindowEnabled(driver::control(p, 299)) != FALSE, c.panicTimeEnabled);
                // The flags add the ninth entry, the one that stands for 0 seconds.
                EXPECT_EQ(combo_count(p, 226), c.postEntries);
                EXPECT_EQ(combo_count(p, 298), c.panicEntries);
            },
            c.flags, c.version);
        if (c.company != 28 && c.company != 32)
            expect_record(before);
    }
}

// The alarm rows show the alarm strip's cells at hour 0: size texts by video system and company,
// the rate through the NTSC list's position, the audio and alarm inputs by model, company and F6.
TEST_F(VkbRecord, RowsShowTheCellsTextsByCompanyModelVideoSystemAndFirmware) {
    // The entry is the cell put into the record; the four texts are what the row must make of it
    // under this company, model and video system.
    struct text_case {
        int company;
        bool flags;
        int model;
        std::uint8_t video;
        RecordEntryVKB entry;
        std::u16string size, rate, audio, alarm;
    };
    // In the first row 0x14 gives alarm input 2 from the high nibble 1, and the 'none' text from
    // the low nibble 4. In the second, the stored rate 15 reads 13 under PAL. Company 33 on model
    // 9 accepts the high nibble 4 as input 5 and has 8 for none instead.
    const text_case cases[] = {
        {0, false, 5, 0, {4, 30, 3, 0x14}, u"704 x 480", u"30", T(10040), u"2"},
        {0, false, 5, 1, {2, 15, 0, 0x41}, u"704 x 288", u"13", u"2", T(10040)},
        {63, false, 5, 0, {1, 7, 0, 0x00}, u"360 x 240", u"7", u"1", u"1"},
        {63, false, 5, 1, {4, 2, 0, 0x00}, u"720 x 576", u"2", u"1", u"1"},
        {33, false, 9, 0, {1, 9, 0, 0x83}, u"352 x 240", u"0", u"4", T(10040)}, // a rate off the list shows 0
        {33, false, 9, 0, {1, 1, 0, 0x43}, u"352 x 240", u"1", u"4", u"5"},
        {33, false, 15, 0, {1, 1, 0, 0x40}, u"352 x 240", u"1", u"1", T(10040)},
        {33, false, 5, 0, {1, 1, 0, 0x20}, u"352 x 240", u"1", u"1", u""}, // outside the rule: empty
        {0, true, 8, 0, {1, 1, 0, 0x70}, u"352 x 240", u"1", u"1", u"8"},
    };
    for (const text_case& c : cases) {
        SCOPED_TRACE(testing::Message() << "company " << c.company << " flags " << c.flags << " model "
                                        << c.model << " video " << int(c.video));
        theSetupApp().companyCode = c.company;
        make(c.model);
        record->set_u8("identity.video_system", c.video);
        // Set 7, channel 0, hour 0 is the cell behind the first alarm row when the page opens in
        // schedule mode 0, so no selection is needed.
        put(l->alarmCells, 7, 0, 0, c.entry);
        show(
            c.model,
            [&](page_t& page) {
                HWND p = page.m_hWnd;
                EXPECT_EQ(field_text(p, 349), c.size);
                EXPECT_EQ(field_text(p, 350), c.rate);
                EXPECT_EQ(field_text(p, 691), c.audio);
                EXPECT_EQ(field_text(p, 402), c.alarm);
            },
            c.flags);
    }
}

TEST_F(VkbRecord, RecordPageListAsksTheMainDialogForTheSimplePage) {
    // A company that offers the record-page list on model 9.
    theSetupApp().companyCode = 133;
    make(9);
    // Starts with a value that neither page choice writes, so a pick that stores nothing would be
    // noticed.
    std::uint8_t byteOne = 9;
    show(9, [&](page_t& page) {
        HWND list = driver::control(page.m_hWnd, 295);
        driver::pick(list, 1);
        grid_test::pump();
        EXPECT_TRUE(page.IsWindowVisible()) << "the page in use: nothing happens";
        driver::pick(list, 0);
        // Read before the messages are pumped: the choice must be in the record before the main
        // dialog changes the page.
        byteOne = record->bytes()[1];
        grid_test::pump();
        // The hidden full page puts its own entry back, so that its list is right when the page is
        // shown again.
        EXPECT_EQ(SendMessage(list, CB_GETCURSEL, 0, 0), 1);
        EXPECT_FALSE(page.IsWindowVisible()) << "the main dialog shows the simple page";
    });
    EXPECT_EQ(byteOne, 0);
    // Exactly one box: choosing the page already in use must not bring up the message.
    ASSERT_EQ(d.message_boxes().size(), 1u);
    EXPECT_EQ(d.message_boxes()[0].text, T(30002));
}

// ---- The Set buttons ----

// The strip's hours h0..h1 selected with the mouse.
void select_hours(zuRSetupRecordPropertyBase& strip, int h0, int h1) {
    // Works for both the main and the alarm strip. A failed ASSERT here returns from this helper
    // alone, and the calling test goes on.
    const int w = strip.columnWidth();
    grid_test::drag(strip.m_hWnd, POINT{1 + h0 * w + w / 2, 10}, POINT{1 + h1 * w + w / 2, 10});
    ASSERT_EQ(strip.getSelFirst(), h0);
    ASSERT_EQ(strip.getSelLast(), h1);
}

// The dialog's own figure keeps the frames within the recorder's; the budget also counts slots, which
// a PAL recorder fills before its frames, and refuses a damaged size code.
TEST_F(VkbRecord, ContinuousSetKeepsEverySelectedHourWithinTheFrameBudget) {
    // Splitting the other channels in two lets a case put just some of them at a higher rate,
    // which moves the load in finer steps than changing them all.
    struct others {
        RecordEntryVKB first, second; // the first and the second half of the channels outside the group
    };
    constexpr others LIGHT{{1, 1, 0, 0x44}, {1, 1, 0, 0x44}};
    // Size and rate are positions in the dialog's lists, not stored values: 5 means rate 30. The
    // field fits tells whether the Set must be accepted.
    struct budget_case {
        int model;
        int size, rate; // chosen for the shown four
        others atEveryHour;
        int laterHour; // -1: none; else the others record `later` in this hour
        others later;
        bool fits;
    };
    // Model 5 has room for four channels at rate 30 next to twelve at rate 1, but not once six of
    // those record at rate 2. One heavy hour inside the selection is enough to refuse, while the
    // same load in hour 6 is ignored. A size code 3 is refused even with the smallest size and
    // rate chosen.
    const budget_case cases[] = {
        {5, 0, 5, LIGHT, -1, {}, true},
        {5, 0, 5, {{1, 1, 0, 0x44}, {1, 2, 0, 0x44}}, -1, {}, false},
        {5, 0, 5, LIGHT, 4, {{1, 1, 0, 0x44}, {1, 2, 0, 0x44}}, false},
        {9, 1, 5, LIGHT, -1, {}, true},
        {9, 0, 3, {{1, 7, 0, 0x44}, {1, 30, 0, 0x44}}, -1, {}, false},
        {9, 0, 3, LIGHT, 4, {{1, 7, 0, 0x44}, {1, 30, 0, 0x44}}, false},
        {9, 0, 3, LIGHT, 6, {{1, 7, 0, 0x44}, {1, 30, 0, 0x44}}, true}, // outside the selection
        {7, 0, 3, LIGHT, -1, {}, true},
        {7, 0, 3, {{3, 1, 0, 0x44}, {1, 1, 0, 0x44}}, -1, {}, false}, // a damaged size code
        {7, 0, 3, LIGHT, 3, {{3, 1, 0, 0x44}, {1, 1, 0, 0x44}}, false},
        {8, 1, 5, LIGHT, -1, {}, true},
        {8, 0, 0, LIGHT, 4, {{3, 1, 0, 0x44}, {3, 1, 0, 0x44}}, false},
    };
    for (const budget_case& c : cases) {
        SCOPED_TRACE(testing::Message() << "model " << c.model << " size " << c.size << " rate " << c.rate
                                        << " later hour " << c.laterHour);
        make(c.model);
        // PAL, where the slots run out before the frames do.
        record->set_u8("identity.video_system", 1);
        const int channels = static_cast<int>(l->channels);
        // The channel at which the second half begins: 10 with 16 channels (4 to 9, then 10 to 15)
        // and 6 with 8 channels (4 and 5, then 6 and 7).
        const int half = 4 + (channels - 4) / 2;
        for (int ch = 4; ch < channels; ++ch)
            for (int h = 0; h < 24; ++h) {
                // The later load replaces the usual one in a single hour; with -1 no hour matches
                // and all hours are alike.
                const others& o = h == c.laterHour ? c.later : c.atEveryHour;
                put(l->cells, 7, ch, h, ch < half ? o.first : o.second);
            }
        const bytes before = record->bytes();
        // The list of boxes is shared by all cases, so one left from a refused case would fail the
        // check for an empty list.
        d.clear_message_boxes();
        // The script for the settings dialog has to be in place before the Set button opens that
        // dialog.
        d.on_dialog(IDD_RECORD_SETTINGS,
                    choose(c.size, c.rate, IDOK, "zuRSetupRecordDlg_vkb_continuous_motion"));
        std::u16string rowBefore, rowAfter;
        show(c.model, [&](page_t& page) {
            select_hours(page.cmStrip(), 2, 4);
            rowBefore = field_text(page.m_hWnd, 355);
            driver::click(driver::control(page.m_hWnd, 258));
            rowAfter = field_text(page.m_hWnd, 355);
        });
        if (c.fits) {
            EXPECT_TRUE(d.message_boxes().empty());
            bytes expected = before;
            for (int r = 0; r < 4; ++r)
                for (int h = 2; h <= 4; ++h) {
                    // The dialog works from the first selected hour, so hours 3 and 4 take over
                    // each row's cell of hour 2 and then get the chosen size and rate. Quality and
                    // inputs remain those of hour 2.
                    const std::size_t at = cell_at(l->cells, 7, r, h);
                    std::memcpy(expected.data() + at, before.data() + cell_at(l->cells, 7, r, 2), 4);
                    expected[at] = SIZES[c.size];
                    expected[at + 1] = RATES[c.rate];
                }
            expect_record(expected);
            // The names are the PAL sizes, because the record was switched to video system 1.
            const std::u16string sizes[] = {u"352 x 288", u"704 x 288", u"704 x 576"};
            EXPECT_EQ(rowAfter, sizes[c.size]);
        } else {
            // A refused Set must leave both the row's text and the record as they were, not just
            // one of them.
            expect_budget_warning(d);
            EXPECT_EQ(rowAfter, rowBefore);
            expect_record(before);
        }
    }
}

// The dialog's remaining capacity is the model's less the group's frames and the used frames the
// page hands it: those of the other channels in the heaviest selected hour.
TEST_F(VkbRecord, UsedFramesComeFromTheOtherChannelsInTheHeaviestSelectedHour) {
    struct used_case {
        std::uint8_t video;
        bool alarm;
        int remaining;
    };
    // NTSC: capacity 135; group 4 x 0.94; hour 3: 4 x 2 x 7.5 + 7 x 0.94, channel 10 records nothing
    // (hours 2 and 4: 12 x 0.94). PAL: capacity 115; group 4 x 0.79; hour 3: 4 x 2 x 6.25 + 7 x 0.79.
    const used_case cases[] = {{0, false, 135 - 71}, {1, false, 115 - 59}, {0, true, 135 - 71}};
    for (const used_case& c : cases) {
        SCOPED_TRACE(testing::Message() << "video " << int(c.video) << " alarm " << c.alarm);
        make(5);
        record->set_u8("identity.video_system", c.video);
        // The alarm case puts the same load into the other block, so its result is right only if
        // the page counts the cells of the strip whose button was pressed.
        const setup::layout_block& cells = c.alarm ? l->alarmCells : l->cells;
        for (int ch = 0; ch < 16; ++ch)
            for (int h = 0; h < 24; ++h)
                put(cells, 7, ch, h, {1, 1, 0, 0x44});
        // Makes hour 3 the heaviest of the selection, in the middle, so that looking at the first
        // or last selected hour alone gives a wrong figure.
        for (int ch = 4; ch < 8; ++ch)
            put(cells, 7, ch, 3, {2, 7, 0, 0x44});
        // The largest size but rate 0: it must add no frames, and it also takes this channel's
        // 0.94 or 0.79 out of the sum.
        put(cells, 7, 9, 3, {4, 0, 0, 0x44}); // records nothing
        const bytes before = record->bytes();
        // A figure no case expects, left standing if the dialog does not open.
        int remaining = -1000;
        std::u16string caption;
        d.on_dialog(IDD_RECORD_SETTINGS, [&](HWND h) {
            // The figure is taken from the dialog object itself, before anything is chosen, so it
            // reflects what the page handed over.
            remaining = dynamic_cast<zuRSetupRecordDlg*>(CWnd::FromHandlePermanent(h))->remaining();
            caption = driver::text(h);
            if (c.alarm)
                driver::grab(h, "zuRSetupRecordDlg_vkb_alarm");
            driver::click(driver::control(h, IDCANCEL));
        });
        show(5, [&](page_t& page) {
            select_hours(c.alarm ? page.alarmStrip() : page.cmStrip(), 2, 4);
            driver::click(driver::control(page.m_hWnd, c.alarm ? 257 : 258));
        });
        EXPECT_EQ(remaining, c.remaining);
        EXPECT_EQ(caption, T(c.alarm ? 20058 : 20590));
        expect_record(before, "Cancel changes nothing");
    }
}

TEST_F(VkbRecord, AnAudioInputTheGroupTakesIsTakenFromTheOtherChannelsInTheSelectedHours) {
    // The last field tells whether an input may serve just one channel, so that choosing it takes
    // it from the others.
    struct share_case {
        int company, model;
        bool flags;
        bool alarm;
        bool shared;
    };
    // Company 0 on model 9 appears with and without the flags, and company 33 on models 9 and 5,
    // with opposite results in each pair.
    const share_case cases[] = {
        {33, 9, false, false, true},   {233, 7, false, true, true}, {0, 9, false, false, false},
        {0, 9, true, true, true},      {65, 9, true, false, false}, {33, 5, false, false, false},
        {133, 9, false, false, false},
    };
    for (const share_case& c : cases) {
        SCOPED_TRACE(testing::Message() << "company " << c.company << " model " << c.model << " flags "
                                        << c.flags << " alarm " << c.alarm);
        theSetupApp().companyCode = c.company;
        make(c.model);
        const setup::layout_block& cells = c.alarm ? l->alarmCells : l->cells;
        // The same input in all 24 hours, so that a removal outside the selected hours 2 to 4
        // would be seen.
        for (int h = 0; h < 24; ++h)
            put(cells, 7, 5, h, {1, 1, 0, 0x32}); // audio input 3, alarm input 4
        // Channel 6 uses input 2 in hour 3. It lies within the selection but must keep its input,
        // since that is not the one chosen.
        put(cells, 7, 6, 3, {1, 1, 0, 0x21});     // another input
        const bytes before = record->bytes();
        d.on_dialog(IDD_RECORD_SETTINGS, [](HWND h) {
            // Entry 2 is audio input 3, the one channel 5 holds. No other list is touched, so
            // size, rate and quality come back as they were.
            driver::pick(driver::control(h, IDC_REC_AUDIO), 2);
            driver::click(driver::control(h, IDOK));
        });
        show(
            c.model,
            [&](page_t& page) {
                select_hours(c.alarm ? page.alarmStrip() : page.cmStrip(), 2, 4);
                driver::click(driver::control(page.m_hWnd, c.alarm ? 257 : 258));
            },
            c.flags);
        bytes expected = before;
        for (int h = 2; h <= 4; ++h) {
            // The input goes to the first channel of the group: the low nibble becomes 2 while the
            // alarm nibble stays, so 0x44 turns into 0x42.
            expected[cell_at(cells, 7, 0, h) + 3] =
                std::uint8_t((before[cell_at(cells, 7, 0, 2) + 3] & 0xF0) | 2);
            // The other three rows get their own cell of hour 2 in all selected hours, with the
            // input byte unchanged.
            for (int r = 1; r < 4; ++r)
                std::memcpy(expected.data() + cell_at(cells, 7, r, h),
                            before.data() + cell_at(cells, 7, r, 2), 4);
            std::memcpy(expected.data() + cell_at(cells, 7, 0, h), before.data() + cell_at(cells, 7, 0, 2),
                        3);
            // Channel 5 loses the audio input but keeps the alarm input: 0x32 becomes 0x34, with 4
            // for none.
            if (c.shared)
                expected[cell_at(cells, 7, 5, h) + 3] = 0x34;
        }
        expect_record(expected);
    }
}

TEST_F(VkbRecord, PanicSetWritesThePanicCellsOfTheShownGroup) {
    for (int model : {5, 7}) {
        SCOPED_TRACE(model);
        make(model);
        const bytes before = record->bytes();
        std::u16string caption;
        d.on_dialog(IDD_RECORD_SETTINGS, [&](HWND h) {
            caption = driver::text(h);
            // Hands on to the common script after taking the caption: list positions 1 and 2 mean
            // size code 2 and rate 3.
            choose(1, 2, IDOK, "zuRSetupRecordDlg_vkb_panic")(h);
        });
        show(model, [&](page_t& page) {
            // The second group must be shown first, so that the button writes channels 4 to 7 and
            // not the first four.
            driver::click(driver::control(page.m_hWnd, 255));
            driver::click(driver::control(page.m_hWnd, 259));
            EXPECT_EQ(field_text(page.m_hWnd, 382), u"704 x 240");
            EXPECT_EQ(field_text(page.m_hWnd, 383), u"3");
        });
        EXPECT_EQ(caption, T(20010));
        bytes expected = before;
        // Offsets of the panic cells written out as numbers, so that the check does not depend on
        // the layout the page itself uses. With four bytes per channel, channel 4 starts 16 bytes
        // further on.
        const std::size_t panic = model == 5 ? 33812 : 16916;
        for (int c = 4; c < 8; ++c) {
            // Size and rate alone change; quality and inputs of the panic cells stay.
            expected[panic + 4 * c] = 2;
            expected[panic + 4 * c + 1] = 3;
        }
        expect_record(expected);
    }
}

TEST_F(VkbRecord, CancelInTheRecordDialogChangesNothing) {
    make(9);
    // Taken once for all three buttons: each round must leave the record as it was, so the next
    // can start from it without a new make().
    const bytes before = record->bytes();
    // The Set buttons of the alarm strip, the main strip and the panic cells, in this order.
    for (int button : {257, 258, 259}) {
        SCOPED_TRACE(button);
        // The lists are changed before Cancel, so this checks that choices are dropped, not merely
        // that nothing was chosen.
        d.on_dialog(IDD_RECORD_SETTINGS, choose(2, 5, IDCANCEL));
        show(9, [&](page_t& page) {
            select_hours(button == 257 ? page.alarmStrip() : page.cmStrip(), 1, 5);
            driver::click(driver::control(page.m_hWnd, button));
        });
        expect_record(before);
    }
}

// The header lists the page keeps no handler for hold the operator's choice whatever the page shows
// next (a strip selection, a grid click, a Set ended with OK or Cancel), and OK stores it.
TEST_F(VkbRecord, ChoicesInTheHeaderListsStayWhenStripsGridsAndSetsChange) {
    // Each step makes the page refresh its rows in some way. A refresh that also reloaded the
    // header would put the stored 2 and 10 seconds back into the lists.
    const std::pair<const char*, std::function<void(page_t&)>> steps[] = {
        {"alarm strip selection", [](page_t& p) { select_hours(p.alarmStrip(), 1, 3); }},
        {"grid click",
         [](page_t& p) { grid_test::click(p.alarmGrid().m_hWnd, cell_centre(p.alarmGrid(), 0, 0)); }},
        {"alarm Set, OK", [this](page_t& p) { press_set(d, p.m_hWnd, 257, IDOK); }},
        {"alarm hours, Set, Cancel",
         [this](page_t& p) {
             select_hours(p.alarmStrip(), 1, 3);
             press_set(d, p.m_hWnd, 257, IDCANCEL);
         }},
    };
    const list_picks picks{{455, 4}, {226, 5}}; // 4 s, 60 s
    for (const auto& [name, act] : steps) {
        SCOPED_TRACE(name);
        // A fresh record for every step, since OK stores 4 and 60; on a used record these values
        // would pass even if the choice had been lost.
        make(9);
        std::vector<int> shown;
        show(9, [&](page_t& page) { shown = shown_after(page.m_hWnd, picks, [&] { act(page); }); });
        EXPECT_EQ(shown, entries_of(picks));
        // Read after the dialog has closed, so this is what OK stored. The value and its copy must
        // agree.
        const setup::record_view v(record->data(), record->size());
        for (const setup::layout_block* b : {&l->preEvent, &l->preEventCopy})
            EXPECT_EQ(v.s32(b->offset), 4);
        for (const setup::layout_block* b : {&l->postEvent, &l->postEventCopy})
            EXPECT_EQ(v.s32(b->offset), 60);
    }
}

TEST_F(VkbRecord, Pictures) {
    struct picture_case {
        int model, company, version;
        const char* name;
    };
    const picture_case cases[] = {
        {9, 0, 11, "zuRSetupVKBRecordDlg"},
        {7, 0, 11, "zuRSetupVKBRecordDlg_8"},
        {9, 65, 11, "zuRSetupVKBRecordDlg_341"},
        {7, 65, 11, "zuRSetupVKBRecordDlg_8_341"},
        {9, 28, 15, "zuRSetupVKBRecordDlg_intensive_panic"},
    };
    for (const picture_case& c : cases) {
        theSetupApp().companyCode = c.company;
        make(c.model);
        // Weekday mode makes the list of days visible, and panic value 2 enables the panic time
        // where the recorder shows it, so the pictures include both.
        record->set_u8("schedule_mode", 1).set_u8("panic_record", 2);
        show(
            c.model,
            [&](page_t& page) {
                select_hours(page.cmStrip(), 3, 6);
                // Lets the pending paint messages run, or the picture could miss the new
                // selection.
                grid_test::pump();
                driver::grab(page.m_hWnd, c.name);
            },
            false, c.version);
    }
}

// ---- The simple record page ----

using simple_t = zuRSetupVKBSimpleRecordDlg;

// Reuses the record and the helpers of the full page's fixture, but starts with the simple page in
// use.
class VkbSimpleRecord : public VkbRecord {
protected:
    void SetUp() override {
        // The base goes first, so the company chosen on the next line is the one in force when the
        // test starts.
        VkbRecord::SetUp();
        theSetupApp().companyCode = 133; // offers the simple page for models 7, 8 and 9
    }
    void make_simple(int model) {
        // make() sets record mode 1, the full page, so the 0 has to be written after it.
        make(model);
        record->set_u8("record_mode", 0);
    }
    static simple_t& simple_page(HWND main) {
        auto* dlg = dynamic_cast<zuRSetupVKBMainDlg*>(CWnd::FromHandlePermanent(main));
        return dynamic_cast<simple_t&>(dlg->page(zuRSetupVKBMainDlg::simple_record));
    }
    int show_simple(int model, const std::function<void(simple_t&)>& script) {
        // Goes through show_main(), as show() would hand out the full page. The visibility check
        // catches a company or model for which the main dialog does not open the simple page.
        return show_main(model, [&](HWND h) {
            simple_t& page = simple_page(h);
            EXPECT_TRUE(page.IsWindowVisible());
            script(page);
        });
    }
    // What the page's save makes of the shown group: set 7's hours of channels first..first+3 in
    // every set.
    void every_set_takes_set7(bytes& expected, int first) {
        // Copies out of the expectation, not out of the record, so changes to set 7 must be
        // entered there before this is called. The cells are not touched, just the three blocks of
        // hours.
        for (const setup::layout_block* b : {&l->alarm, &l->continuous, &l->motion})
            for (int s = 0; s < 7; ++s)
                std::memcpy(expected.data() + b->element(s) + 24 * first,
                            expected.data() + b->element(7) + 24 * first, RECORD_CELLS_SIZE);
    }
};

TEST_F(VkbSimpleRecord, SaveWritesSizeRateAndQualityIntoEveryCellOfEverySetAndKeepsTheInputs) {
    for (int model : {7, 8, 9}) {
        SCOPED_TRACE(model);
        make_simple(model);
        const bytes before = record->bytes();
        int rates = 0, rateShown = -1;
        show_simple(model, [&](simple_t& page) {
            HWND p = page.m_hWnd;
            driver::pick(driver::control(p, 349), 2);
            // The size goes before the rate, because choosing a size refills the rate list and
            // sets it back to its first entry; a rate picked earlier would be lost.
            driver::pick(driver::control(p, 350), 1);
            rates = combo_count(p, 227);
            rateShown = combo_selection(p, 227);
            // Entry 2 is rate 3, the third in the list.
            driver::pick(driver::control(p, 227), 2);
            EXPECT_EQ(record->bytes(), before) << "the lists reach the record when the page saves";
        });
        // The list for size code 2 is longer on the recorders with 8 channels than on the one with
        // 16.
        EXPECT_EQ(rates, eight(model) ? 5 : 4);
        EXPECT_EQ(rateShown, 0) << "a size change resets the rate to 1";
        bytes expected = before;
        for (int s = 0; s < 8; ++s)
            for (const setup::layout_block* b : {&l->cells, &l->alarmCells})
                for (int c = 0; c < static_cast<int>(l->channels); ++c)
                    for (int h = 0; h < 24; ++h) {
                        // All channels get the three values, not just the four shown, in the main
                        // and the alarm block alike. The fourth byte is left out, as the inputs
                        // must stay.
                        const std::size_t at = cell_at(*b, s, c, h);
                        expected[at] = 2;
                        expected[at + 1] = 3;
                        expected[at + 2] = 2;
                    }
        // Unlike the cells, the hours spread to the other sets for the shown group alone, here
        // channels 0 to 3.
        every_set_takes_set7(expected, 0);
        expect_record(expected);
    }
}

TEST_F(VkbSimpleRecord, AListWithoutASelectionLeavesItsByteInEveryCell) {
    make_simple(9);
    for (int s = 0; s < 8; ++s)
        for (int c = 0; c < 16; ++c)
            for (int h = 0; h < 24; ++h)
                for (const setup::layout_block* b : {&l->cells, &l->alarmCells})
                    put(*b, s, c, h, {4, 15, std::uint8_t((c + h) % 4), std::uint8_t(c)});
    // The fourth byte holds the channel number and the quality varies by hour, so a save that
    // copied one whole cell over the others would be seen.
    const bytes before = record->bytes();
    int rateShown = 0;
    show_simple(9, [&](simple_t& page) {
        rateShown = combo_selection(page.m_hWnd, 227);
        // The one choice made here. It must reach all cells even though the rate list next to it
        // has no selection.
        driver::pick(driver::control(page.m_hWnd, 349), 3);
    });
    EXPECT_EQ(rateShown, CB_ERR) << "size 4 offers three rates, not 15";
    bytes expected = before;
    for (int s = 0; s < 8; ++s)
        for (const setup::layout_block* b : {&l->cells, &l->alarmCells})
            for (int c = 0; c < 16; ++c)
                for (int h = 0; h < 24; ++h)
                    expected[cell_at(*b, s, c, h) + 2] = 3;
    every_set_takes_set7(expected, 0);
    expect_record(expected);
}

TEST_F(VkbSimpleRecord, GridsReachAllEightSetsAndTheGridLastChangedWinsItsHours) {
    struct click {
        char grid;
        int row, hour;
    };
    for (int model : {9, 7}) {
        SCOPED_TRACE(model);
        make_simple(model);
        // Channel 1, hour 6 of set 7: alarm and motion both on.
        hour(l->alarm, 7, 1, 6) = 1;
        // The loaded hour breaks the rule of one schedule per hour, so the first click has
        // something to resolve in both other grids.
        hour(l->motion, 7, 1, 6) = 1;
        // Off, so that the click on the continuous grid turns it on rather than off.
        hour(l->continuous, 7, 1, 6) = 0;
        const bytes before = record->bytes();
        bytes afterClicks;
        show_simple(model, [&](simple_t& page) {
            // Two different grids in a row: the second click must apply the rule for alarm without
            // undoing what the first one settled.
            const click clicks[] = {{'C', 1, 6}, {'A', 2, 7}};
            for (const click& k : clicks) {
                zuRSetupRecordTableVKB& g = k.grid == 'C' ? page.continuousGrid() : page.alarmGrid();
                grid_test::click(g.m_hWnd, cell_centre(g, k.row, k.hour));
            }
            // Taken before OK, because the clicks themselves write the record and the state they
            // leave differs from the final one.
            afterClicks = record->bytes();
            std::uint8_t cells[RECORD_CELLS_SIZE];
            page.motionGrid().getCells(cells);
            EXPECT_EQ(cells[24 + 6], 0) << "the grid shows the result at once";
        });
        bytes expected = before;
        auto at = [&](const setup::layout_block& b, int c, int h) { return b.element(7) + 24 * c + h; };
        // After each click the grid's hours win over the other two schedules in the shown group.
        auto wins = [&](const setup::layout_block& winner) {
            // Goes over all hours of the four shown channels, not just the clicked one, so
            // overlaps that were in the record from the start are resolved as well.
            for (int c = 0; c < 4; ++c)
                for (int h = 0; h < 24; ++h)
                    if (expected[at(winner, c, h)] == 1)
                        for (const setup::layout_block* b : {&l->alarm, &l->continuous, &l->motion})
                            if (b != &winner)
                                expected[at(*b, c, h)] = 0;
        };
        expected[at(l->continuous, 1, 6)] = 1;
        wins(l->continuous);
        // Channel 2, hour 7 had motion on and alarm off, so this turns on a second schedule for
        // that hour.
        expected[at(l->alarm, 2, 7)] = expected[at(l->alarm, 2, 7)] ? 0 : 1;
        // The other sets take the hours as the last click left them, before the rule; OK brings them
        // the rule's result.
        every_set_takes_set7(expected, 0);
        // Must come after the copy: at this point sets 0 to 6 still have both alarm and motion on
        // for channel 2, hour 7, while in set 7 motion is already off.
        wins(l->alarm);
        EXPECT_EQ(expected[at(l->alarm, 1, 6)], 0);
        EXPECT_EQ(expected[at(l->motion, 1, 6)], 0);
        EXPECT_EQ(afterClicks, expected)
            << setup_testing::describe(setup_testing::diff_records(expected, afterClicks, l->blocks));
        // After OK the other sets have the resolved hours too, which the loop below checks against
        // the record.
        every_set_takes_set7(expected, 0);
        // OK writes the lists' values too; the hours stay as the clicks left them.
        for (int s = 0; s < 8; ++s)
            for (const setup::layout_block* b : {&l->alarm, &l->continuous, &l->motion})
                for (int c = 0; c < static_cast<int>(l->channels); ++c)
                    for (int h = 0; h < 24; ++h)
                        EXPECT_EQ(record->bytes()[b->element(s) + 24 * c + h],
                                  expected[b->element(s) + 24 * c + h]);
    }
}

TEST_F(VkbSimpleRecord, RateListsBySizeAndRecordAtTheStart) {
    struct rates_case {
        int model;
        std::uint8_t size;
        int rates;
    };
    // Larger sizes leave fewer rates: 5, 4 and 3 on model 9 for codes 1, 2 and 4. Codes 3 and 0
    // are no sizes and get the shortest list.
    const rates_case cases[] = {{7, 1, 6}, {7, 2, 5}, {8, 4, 4}, {8, 3, 4},
                                {9, 1, 5}, {9, 2, 4}, {9, 4, 3}, {9, 0, 3}};
    for (const rates_case& c : cases) {
        SCOPED_TRACE(testing::Message() << "model " << c.model << " size " << int(c.size));
        make_simple(c.model);
        // The simple page takes its starting values from the main cell of set 7, channel 0, hour
        // 0, so changing this one cell is enough.
        put(l->cells, 7, 0, 0, {c.size, 1, 0, 0x44});
        show_simple(c.model, [&](simple_t& page) {
            EXPECT_EQ(combo_count(page.m_hWnd, 227), c.rates);
            EXPECT_EQ(combo_count(page.m_hWnd, 350), 3);
            EXPECT_EQ(combo_count(page.m_hWnd, 349), 4);
        });
    }
}

TEST_F(VkbSimpleRecord, EightChannelsHaveTwoGroupsAndAReloadReturnsToTheFirst) {
    make_simple(8);
    const bytes before = record->bytes();
    show_simple(8, [&](simple_t& page) {
        HWND p = page.m_hWnd;
        EXPECT_FALSE(visible(p, 240));
        EXPECT_FALSE(visible(p, 241));
        driver::click(driver::control(p, 255));
        EXPECT_EQ(page.cameraGroup(), 1);
        std::uint8_t cells[RECORD_CELLS_SIZE];
        // Row 2 of the second group is channel 6, counted from 0.
        page.alarmGrid().getCells(cells);
        for (int h = 0; h < 24; ++h)
            EXPECT_EQ(cells[24 * 2 + h], hour(l->alarm, 7, 6, h)) << h;
        // Called with the second group shown, so that going back to the first is the reload's
        // doing; the button and the grid have to follow.
        page.loadFromRecord();
        EXPECT_EQ(page.cameraGroup(), 0);
        EXPECT_EQ(IsDlgButtonChecked(p, 254), UINT(BST_CHECKED));
        page.alarmGrid().getCells(cells);
        EXPECT_EQ(cells[24 * 2 + 3], hour(l->alarm, 7, 2, 3));
    });
    bytes expected = before;
    for (int s = 0; s < 8; ++s)
        for (const setup::layout_block* b : {&l->cells, &l->alarmCells})
            for (int c = 0; c < 8; ++c)
                for (int h = 0; h < 24; ++h) {
                    const std::size_t at = cell_at(*b, s, c, h);
                    // An OK without any choice still evens out all cells: they take size, rate and
                    // quality of set 7's first main cell, {2, 1, 3} in this record, and keep their
                    // own input byte.
                    std::memcpy(expected.data() + at, before.data() + cell_at(l->cells, 7, 0, 0), 3);
                }
    // The reload has gone back to the first group, so OK spreads the hours of channels 0 to 3.
    every_set_takes_set7(expected, 0);
    expect_record(expected);
}

TEST_F(VkbSimpleRecord, FullInTheRecordPageListAsksTheMainDialogForTheFullPage) {
    make_simple(9);
    std::uint8_t byteOne = 9;
    show_simple(9, [&](simple_t& page) {
        HWND list = driver::control(page.m_hWnd, 295);
        // Entry 0 is the simple page and entry 1 the full one.
        EXPECT_EQ(SendMessage(list, CB_GETCURSEL, 0, 0), 0);
        driver::pick(list, 1);
        // Read before the pump, as in the opposite direction: the mode is stored first and the
        // page changes afterwards.
        byteOne = record->bytes()[1];
        grid_test::pump();
        // The page left behind selects its own entry again.
        EXPECT_EQ(SendMessage(list, CB_GETCURSEL, 0, 0), 0);
        EXPECT_FALSE(page.IsWindowVisible()) << "the main dialog shows the full page";
    });
    EXPECT_EQ(byteOne, 1);
}

TEST_F(VkbSimpleRecord, ModelsFiveAndFifteenEditNothing) {
    for (int model : {5, 15}) {
        SCOPED_TRACE(model);
        make_simple(model);
        const bytes before = record->bytes();
        bytes afterSave;
        // Uses show_main(), since show_simple() expects the page to be visible and these models do
        // not show it.
        show_main(
            model,
            [&](HWND h) {
                simple_t& page = simple_page(h);
                for (int id : {349, 350, 227})
                    EXPECT_EQ(combo_count(page.m_hWnd, id), 0) << id;
                // The grids were not created for these models, so saving must work without reading
                // them.
                EXPECT_FALSE(::IsWindow(page.alarmGrid().m_hWnd));
                page.saveToRecord();
                // Not even a choice in the record-page list may write the mode byte here.
                driver::pick(driver::control(page.m_hWnd, 295), 1);
                afterSave = record->bytes();
                // Closes the dialog with Cancel, so that no OK of the main dialog can change the
                // record; show_main() then finds no window to click.
                driver::click(driver::control(h, IDCANCEL));
            },
            true);
        EXPECT_EQ(afterSave, before) << why(afterSave);
    }
}

// Company 65 offers the record-page list without the record-mode tabs: once the operator switched to
// the simple page, that page is the one tab 0 shows and OK saves, over the reset schedules.
TEST_F(VkbSimpleRecord, Company65SavesTheSimplePageItsListSwitchedTo) {
    theSetupApp().companyCode = 65;
    // Uses make() and not make_simple(): the record starts on the full page, and the operator
    // makes the switch.
    make(8);
    bool simpleShown = false, simpleShownAgain = false;
    show_main(
        8,
        [&](HWND h) {
            // Asks for the simple page from the full page's list; the pump lets the main dialog
            // carry out the change.
            driver::pick(driver::control(record_page(h).m_hWnd, 295), 0);
            grid_test::pump();
            simple_t& simple = simple_page(h);
            simpleShown = simple.IsWindowVisible() != FALSE;
            // Leaves tab 0 and comes back, which would bring the full page up again if the tab
            // were tied to it.
            click_tab(h, IDC_VKB_TABS, 2);
            click_tab(h, IDC_VKB_TABS, 0);
            simpleShownAgain = simple.IsWindowVisible() != FALSE && !record_page(h).IsWindowVisible();
            // Chosen on the simple page after the return, so finding it in the record proves that
            // OK saved this page. Entry 2 is size code 4.
            driver::pick(driver::control(simple.m_hWnd, 350), 2); // the largest size
        },
        false, 9);
    EXPECT_TRUE(simpleShown);
    EXPECT_TRUE(simpleShownAgain) << "tab 0 shows the page in use";
    const setup::record_view v(record->data(), record->size());
    // All sets, channels and hours in both blocks, as the simple page writes one size everywhere.
    for (int s = 0; s < 8; ++s)
        for (const setup::layout_block* b : {&l->cells, &l->alarmCells})
            for (int c = 0; c < 8; ++c)
                for (int h = 0; h < 24; ++h)
                    ASSERT_EQ(v.u8(cell_at(*b, s, c, h)), 4)
                        << "set " << s << " channel " << c << " hour " << h;
    // The record started with 2 seconds, so the 5 can come from the switch alone and shows that
    // the reset outlasts the save.
    EXPECT_EQ(v.s32(l->preEvent.offset), 5) << "as the switch reset it";
    EXPECT_EQ(v.u8(l->recordMode.offset), 0);
}

TEST_F(VkbSimpleRecord, Pictures) {
    // One recorder with four groups and one with two, as the page looks different for them.
    for (int model : {9, 7}) {
        make_simple(model);
        show_simple(model, [&](simple_t& page) {
            grid_test::pump();
            driver::grab(page.m_hWnd,
                         eight(model) ? "zuRSetupVKBSimpleRecordDlg_8" : "zuRSetupVKBSimpleRecordDlg");
        });
    }
}

} // namespace
