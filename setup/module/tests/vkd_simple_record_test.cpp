// The VKD simple record page inside its main dialog, opened through the show call: grid changes and
// the hour's schedule value, the quality, size and rate lists, the rate lists by model and size, the
// record-page list, reloads, and under company 71 the event times and the manual Set with the
// record-settings dialog scripted as a person fills it. Every step compares the whole record.
#include "../../core/tests/grid_host.h"
#include "family_fixture.h"
#include "setup_testing/record_builder.h"
#include "setup_testing/record_diff.h"
#include "vkd/vkd_record.h"
#include "vkd/zuRSetupVKDSimpleRecordDlg.h"

using namespace family_testing;

namespace {

using bytes = std::vector<std::uint8_t>;
using page_t = zuRSetupVKDSimpleRecordDlg;

// Offsets come from the layout by block name. SCHEDULE.element(c) is the start of row c of the
// hour table, and MANUAL.element(r) the start of an eight-byte row of the manual table.
constexpr auto SCHEDULE = setup::block_named(VKD_LAYOUT, "simple.schedule");
constexpr auto MANUAL = setup::block_named(VKD_LAYOUT, "manual");

// One byte holds one hour, so row 2, hour 5 lies five bytes after SCHEDULE.element(2). Nothing
// here bounds h, so callers must keep it within 0 to 23.
std::size_t hour_at(int c, int h) {
    return SCHEDULE.element(static_cast<std::size_t>(c)) + static_cast<std::size_t>(h);
}

// The test framework builds a new fixture for each test, so changes to the record stay within one
// test. Inside a test the same bytes are shared: the dialog works directly on record.data(), which
// lets a script read what the page has stored while it is still open.
class VkdSimpleRecord : public family_test {
protected:
    void SetUp() override {
        family_test::SetUp();
        record.set_u8("record_mode", 0).set_u8("schedule_mode", 0).set_u8("identity.video_system", 0);
        record.set_u8("simple.quality", 1).set_u8("simple.size", 0).set_u8("simple.rate", 2);
        record.set_le32("pre_event", 1).set_le32("post_event", 2);
        for (int c = 0; c < 16; ++c) {
            // The pattern puts all four schedule values in each row and makes neighbouring hours
            // differ, so a write to the wrong cell shows up. Row 2 begins 2, 3, 0, 1.
            for (int h = 0; h < 24; ++h)
                record.bytes()[hour_at(c, h)] = std::uint8_t((c + h) % 4);
            // The last byte differs in each row (row 5 ends in 0xB5) and the rest is mostly
            // nonzero, so a write to the wrong row or past the first two bytes, size and rate,
            // breaks the whole-record comparison.
            const std::uint8_t e[8] = {0, 0, std::uint8_t(c % 4), 16, 16, 0, 0xA0, std::uint8_t(0xB0 + c)};
            std::memcpy(record.data() + MANUAL.element(c), e, 8);
        }
    }
    // FromHandlePermanent returns only an object already attached to the window, not a temporary
    // wrapper, so the cast reaches the real main dialog. The second cast is to a reference and
    // throws if the page has another type.
    static page_t& simple_page(HWND main) {
        auto* dlg = dynamic_cast<zuRSetupVKDMainDlg*>(CWnd::FromHandlePermanent(main));
        return dynamic_cast<page_t&>(dlg->page(zuRSetupVKDMainDlg::simple_record));
    }
    // The script is registered first and runs while ShowSetupVKD holds the dialog open. What a
    // script reads from the record is therefore the state before OK; what the test reads after
    // show returns is the state after the save.
    int show(int model, const std::function<void(page_t&)>& script) {
        d.on_dialog(IDD_VKD_MAIN, [&](HWND h) {
            page_t& page = simple_page(h);
            EXPECT_TRUE(page.IsWindowVisible());
            script(page);
            // OK is pressed only if the script has left the dialog open, because a closed window
            // has no button to find.
            if (::IsWindow(h))
                driver::click(driver::control(h, IDOK));
        });
        return ShowSetupVKD(record.data(), model, 11, fw.text, PICTURE);
    }
    std::string why(const bytes& expected, const bytes& actual) {
        return setup_testing::describe(setup_testing::diff_records(expected, actual, VKD_LAYOUT));
    }

    setup_testing::record_builder record{VKD_LAYOUT, VKD_RECORD_SIZE};
    firmware fw{false};
};

// The steps share one open page and one record, so each starts from what the earlier ones left.
// The second step relies on this: it clicks the motion cell that the first has just set, and so
// clears it.
TEST_F(VkdSimpleRecord, AGridChangeStoresTheHoursScheduleWithTheChangedGridWinning) {
    struct grid_step {
        char grid;
        int row, hour;
        std::uint8_t stored;
    };
    // Hour (c + h) % 4 holds: 0 off, 1 continuous, 2 motion, 3 alarm.
    const grid_step steps[] = {
        {'M', 0, 1, 2}, // continuous hour: motion wins
        {'M', 0, 1, 0}, // the only schedule cleared: off
        {'A', 1, 2, 0}, // the alarm hour cleared
        {'C', 2, 0, 1}, // motion hour: continuous wins
        {'A', 3, 1, 3}, // off hour: alarm
    };
    // The fixture's 0 is replaced so that the page has a value to bring back to daily recording.
    record.set_u8("schedule_mode", 1);
    const bytes start = record.bytes();
    show(25, [&](page_t& page) {
        bytes expected = start;
        // This is expected from the first step on, so the byte must already be 0 when the first
        // click is checked, not only after OK.
        expected[0] = 0; // the simple page records daily
        for (const grid_step& s : steps) {
            SCOPED_TRACE(testing::Message() << s.grid << s.row << "/" << s.hour);
            zuRSetupRecordTableVKD& g = s.grid == 'A'   ? page.alarmGrid()
                                        : s.grid == 'C' ? page.continuousGrid()
                                                        : page.motionGrid();
            grid_test::click(g.m_hWnd, cell_centre(g, s.row, s.hour));
            expected[hour_at(s.row, s.hour)] = s.stored;
            // The comparison runs with the dialog still open: a grid click has to reach the record
            // at once, without waiting for a save.
            EXPECT_EQ(record.bytes(), expected) << why(expected, record.bytes());
            std::uint8_t cells[3][RECORD_CELLS_SIZE];
            page.alarmGrid().getCells(cells[0]);
            page.continuousGrid().getCells(cells[1]);
            page.motionGrid().getCells(cells[2]);
            // A stored hour may be marked in one grid at most: 3 in alarm (k 0), 1 in continuous
            // (k 1), 2 in motion (k 2), and 0 in none. After the first step the three cells read
            // 0, 0, 1. The cells lie row by row, so row 3, hour 1 is cell 73.
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(cells[k][24 * s.row + s.hour], s.stored == (k == 0 ? 3 : k == 1 ? 1 : 2)) << k;
        }
    });
}

// The lists and the grids reach the record at different times. A grid click stores its hour
// immediately, while the three list choices stay in the controls until OK, and the click must
// neither save nor reset them.
TEST_F(VkdSimpleRecord, QualitySizeAndRateReachTheRecordWhenThePageSavesAndSurviveGridChanges) {
    const bytes before = record.bytes();
    bytes afterClick;
    int shown[3] = {};
    show(27, [&](page_t& page) {
        HWND p = page.m_hWnd;
        driver::pick(driver::control(p, 349), 3);
        // The size has to be picked before the rate, because a size change refills the rate list
        // and selects entry 0. In the other order the chosen rate would be lost.
        driver::pick(driver::control(p, 350), 1);
        EXPECT_EQ(combo_count(p, 227), 4) << "model 27, size 1";
        EXPECT_EQ(combo_selection(p, 227), 0);
        driver::pick(driver::control(p, 227), 2);
        // Hour 0 of row 0 starts as 0, off, so this click turns it into alarm, 3.
        grid_test::click(page.alarmGrid().m_hWnd, cell_centre(page.alarmGrid(), 0, 0));
        afterClick = record.bytes();
        shown[0] = combo_selection(p, 349);
        shown[1] = combo_selection(p, 350);
        shown[2] = combo_selection(p, 227);
    });
    EXPECT_EQ(shown[0], 3);
    EXPECT_EQ(shown[1], 1);
    EXPECT_EQ(shown[2], 2);
    bytes expected = before;
    expected[hour_at(0, 0)] = 3;
    EXPECT_EQ(afterClick, expected) << why(expected, afterClick);
    // Only after OK do the picks appear, in bytes 20 to 22 as quality, size and rate. The offsets
    // are plain numbers, independent of the layout's field names.
    expected[20] = 3;
    expected[21] = 1;
    expected[22] = 2;
    EXPECT_EQ(record.bytes(), expected) << why(expected, record.bytes());
}

// Each case opens the dialog twice: once left alone and ended with OK, to check the list built
// from the stored size, and once with the size changed by hand and ended with Cancel, so those
// changes stay out of the record.
TEST_F(VkdSimpleRecord, RateListsFollowModelAndSizeAtTheStartAndAfterASizeChange) {
    struct rates_case {
        int model;
        std::uint8_t size;
        int rates;
    };
    const rates_case cases[] = {{23, 0, 6}, {23, 1, 5}, {23, 2, 4}, {27, 0, 5}, {27, 1, 4},
                                {27, 2, 3}, {25, 0, 4}, {25, 1, 3}, {25, 2, 2}, {25, 7, 0}};
    for (const rates_case& c : cases) {
        SCOPED_TRACE(testing::Message() << "model " << c.model << " size " << int(c.size));
        // Index 5 is the sixth entry, which only model 23 with size 0 offers. In the other cases
        // the stored rate lies beyond the list.
        record.set_u8("simple.size", c.size).set_u8("simple.rate", 5);
        const bytes before = record.bytes();
        // Neither start value can pass for a real result: a count is not -1, and the selection
        // must be 5 or CB_ERR, so a script that did not run fails the test.
        int atStart = -1, rateShown = 0;
        show(c.model, [&](page_t& page) {
            atStart = combo_count(page.m_hWnd, 227);
            rateShown = combo_selection(page.m_hWnd, 227);
        });
        EXPECT_EQ(atStart, c.rates);
        EXPECT_EQ(rateShown, c.rates > 5 ? 5 : CB_ERR) << "a stored index the list lacks shows none";
        // With size 7 the rate list is empty, and both the 7 and the rate 5 must still be in the
        // record after OK.
        EXPECT_EQ(record.bytes(), before) << "a list without a selection keeps its byte";
        std::vector<int> afterChange;
        // The show helper would press OK, so this run registers its own script and leaves through
        // Cancel.
        d.on_dialog(IDD_VKD_MAIN, [&](HWND h) {
            HWND p = simple_page(h).m_hWnd;
            for (int s = 0; s < 3; ++s) {
                driver::pick(driver::control(p, 350), s);
                afterChange.push_back(combo_count(p, 227));
                EXPECT_EQ(combo_selection(p, 227), 0) << "a size change resets the rate to 1";
            }
            driver::click(driver::control(h, IDCANCEL));
        });
        ShowSetupVKD(record.data(), c.model, 11, fw.text, PICTURE);
        // Each larger size index costs one rate. Model 25 gives 4, 3 and 2 entries for sizes 0, 1
        // and 2.
        const int most = c.model == 23 ? 6 : c.model == 27 ? 5 : 4;
        EXPECT_EQ(afterChange, (std::vector<int>{most, most - 1, most - 2}));
    }
}

TEST_F(VkdSimpleRecord, FullInTheRecordPageListAsksTheMainDialogForTheFullPage) {
    theSetupApp().companyCode = 71; // no warning box on the switch
    std::uint8_t byteOne = 9;
    show(25, [&](page_t& page) {
        HWND list = driver::control(page.m_hWnd, 295);
        driver::pick(list, 0);
        grid_test::pump();
        EXPECT_TRUE(page.IsWindowVisible()) << "the page in use: nothing happens";
        driver::pick(list, 1);
        // The byte is read before the messages are pumped, so the choice must be stored during the
        // pick itself; the page switch is checked only after the pump.
        byteOne = record.bytes()[1];
        grid_test::pump();
        EXPECT_EQ(SendMessage(list, CB_GETCURSEL, 0, 0), 0);
        EXPECT_FALSE(page.IsWindowVisible()) << "the main dialog shows the full page";
    });
    EXPECT_EQ(byteOne, 1);
}

TEST_F(VkdSimpleRecord, AReloadShowsTheRecordAsItIsNow) {
    show(25, [&](page_t& page) {
        // Leaving group 0 first makes the return to it visible after the reload.
        driver::click(driver::control(page.m_hWnd, 255));
        EXPECT_EQ(page.shownGroup(), 1);
        record.bytes()[hour_at(0, 3)] = 0; // was alarm: the record changes under the page (a restore)
        record.bytes()[hour_at(1, 3)] = 9; // a value that names no schedule
        record.set_u8("simple.quality", 2);
        // The three direct edits above go past the controls, so the page has to be told to read
        // the record again.
        page.loadFromRecord();
        EXPECT_EQ(page.shownGroup(), 0);
        EXPECT_EQ(combo_selection(page.m_hWnd, 349), 2);
        for (zuRSetupRecordTableVKD* g : {&page.alarmGrid(), &page.continuousGrid(), &page.motionGrid()}) {
            std::uint8_t cells[RECORD_CELLS_SIZE];
            g->getCells(cells);
            // Cell 3 is row 0, hour 3, and cell 27 is row 1, hour 3. Both must be clear in all
            // three grids.
            EXPECT_EQ(cells[3], 0) << "no stale hour";
            EXPECT_EQ(cells[24 + 3], 0) << "an unknown value is no schedule";
        }
    });
}

// The manual table under company 71 (its Set under the frame budget); elsewhere the table and the
// event times are hidden, and the event times are written from the hidden lists all the same.
TEST_F(VkdSimpleRecord, ManualTableAndEventTimesByCompany) {
    struct manual_case {
        int company;
        int size, rate;
        bool fits;
    };
    const manual_case cases[] = {{71, 0, 0, true}, {71, 2, 5, false}, {0, 0, 0, true}};
    for (const manual_case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "company " << c.company << " size " << c.size << " rate " << c.rate);
        theSetupApp().companyCode = c.company;
        // The record carries over from case to case, so the reference copy is taken anew in each
        // pass.
        const bytes before = record.bytes();
        d.clear_message_boxes();
        // The settings dialog opens from inside the Set click, so its script must be registered
        // before the main dialog is shown.
        d.on_dialog(IDD_RECORD_SETTINGS, choose(c.size, c.rate, IDOK, "zuRSetupRecordDlg_vkd_simple_manual"));
        bool manualShown = false;
        std::u16string rowAfter;
        show(25, [&](page_t& page) {
            HWND p = page.m_hWnd;
            manualShown = visible(p, 398);
            for (int id : {6264, 6265, 259, 6248, 269})
                EXPECT_EQ(visible(p, id), manualShown) << id;
            // This moves the table to its second group of four rows, whose first label is 5. A Set
            // then applies to rows 4 to 7, counted from zero.
            driver::click(driver::control(p, 255));
            EXPECT_EQ(driver::text(driver::control(p, 269)), u"5") << "the labels follow the group";
            if (manualShown)
                driver::click(driver::control(p, 259));
            rowAfter = driver::text(driver::control(p, 6248));
            // Changed under the page: the save writes the lists' values back over it.
            record.set_le32("pre_event", 4).set_le32("post_event", 7);
        });
        EXPECT_EQ(manualShown, c.company == 71);
        // The copy still holds 1 and 2 for the event times, so the 4 and 7 written under the page
        // must be gone after OK, for company 0 as well.
        bytes expected = before;
        if (c.company == 71 && c.fits) {
            EXPECT_TRUE(d.message_boxes().empty());
            for (int r = 4; r < 8; ++r) {
                // Only the first two of a row's eight bytes may change; the other six must keep
                // the fixture's values.
                expected[MANUAL.element(r)] = std::uint8_t(c.size);
                expected[MANUAL.element(r) + 1] = std::uint8_t(c.rate);
            }
            EXPECT_EQ(rowAfter, u"352 x 240");
        } else if (c.company == 71) {
            // The refused choice, size 2 with rate 5, must warn and leave the rows as they were,
            // so nothing is added to the expected record.
            expect_budget_warning(d);
        }
        EXPECT_EQ(record.bytes(), expected) << why(expected, record.bytes());
    }
}

TEST_F(VkdSimpleRecord, Pictures) {
    for (int company : {0, 71}) {
        theSetupApp().companyCode = company;
        show(25, [&](page_t& page) {
            // Waiting messages, repaints among them, are handled first so that the picture shows
            // the finished page.
            grid_test::pump();
            driver::grab(page.m_hWnd,
                         company == 71 ? "zuRSetupVKDSimpleRecordDlg_71" : "zuRSetupVKDSimpleRecordDlg");
        });
    }
}

} // namespace
