// The schedule grids as a page meets them: their geometry, a person's clicks and drags, the
// popup's commands writing the cells, the notifications to the page, the colours on screen.
#include "grid_host.h"

#include "setup/CzuRemoteSetupApp.h"
#include "setup/record_tables.h"
#include "ui/testing/driver.h"
#include "win/strconv.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "test_support/build_paths.h"

using namespace grid_test;
using ui::testing::driver;

namespace {

constexpr int GRID_ID = 700;

// Opens the setup app and a host dialog for each test, then drives a grid by clicks and drags.
// Popups are answered by a driver that has its commands before the mouse moves. Results are read
// from the schedule bytes, the host's grid_notes and the painted pixels.
class RecordTables : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(theSetupApp().Open(win::utf8_to_u16(MORVEX_LANG_FOLDER), 0, 2, nullptr));
        ASSERT_TRUE(host_.Create(IDD_GRID_HOST));
    }
    void TearDown() override {
        host_.DestroyWindow();
        // The app object outlives the test. A company code left at 65 would change the popup texts
        // that later tests see.
        theSetupApp().companyCode = 0;
    }
    // Creates a grid the way the pages do: a visible child over a placeholder's rectangle.
    void create(zuRSetupRecordTableBase& g, int width, int height) {
        ASSERT_TRUE(g.Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(10, 10, 10 + width, 10 + height),
                             &host_, GRID_ID));
        pump();
    }
    // The centre of cell (row, hour).
    static POINT centre(const zuRSetupRecordTableBase& g, int row, int hour) {
        // Based on the grid's own geometry, so the grid must have been created. With a header of
        // 100, 14-pixel columns and 15-pixel rows, row 13, hour 20 is at x 100 + 280 + 1 + 7 = 388
        // and y 195 + 1 + 7 = 203.
        return POINT{g.cellRect().left + g.columnWidth() * hour + 1 + g.columnWidth() / 2,
                     g.rowHeight() * row + 1 + g.rowHeight() / 2};
    }
    // Parent window of the grids. Its grid_notes list adds up over a test, so the tests clear it
    // before they count what one action sends.
    grid_host host_;
};

// The commands of the n-th popup shown.
std::vector<UINT> menu_ids(const driver& d, size_t n) {
    // The driver's list of popups grows through the whole test, so n counts from the driver's
    // creation and not from the last command chosen.
    std::vector<UINT> ids;
    for (const auto& e : d.menus_shown().at(n))
        ids.push_back(e.id);
    return ids;
}

// Expected sizes for one grid class. height is what the grid settles on, rows x row_height + 2,
// for example 16 x 15 + 2 = 242, even where it is created at 244.
struct geometry_case {
    const char* name;
    // A factory rather than an object, because the test needs a new grid for each width.
    std::function<std::unique_ptr<zuRSetupRecordTableBase>()> make;
    int rows, header, height, created_height, row_height;
};

// Eight-row grids have 14-pixel rows, sixteen-row grids 15 and four-row grids 18. The four-row
// grids also have a header of 50 instead of 100.
std::vector<geometry_case> geometry_cases() {
    return {
        {"zuRSetupRecordTableQX8", [] { return std::make_unique<zuRSetupRecordTableQX8>(); }, 8, 100, 114,
         116, 14},
        {"zuRSetupRecordTableQX", [] { return std::make_unique<zuRSetupRecordTableQX>(); }, 16, 100, 242, 244,
         15},
        {"zuRSetupAlarmRecordTableQX8", [] { return std::make_unique<zuRSetupAlarmRecordTableQX8>(); }, 8,
         100, 114, 116, 14},
        {"zuRSetupAlarmRecordTableQX", [] { return std::make_unique<zuRSetupAlarmRecordTableQX>(); }, 16, 100,
         242, 244, 15},
        {"zuRSetupRecordTableVKA8", [] { return std::make_unique<zuRSetupRecordTableVKA8>(); }, 8, 100, 114,
         116, 14},
        {"zuRSetupRecordTableVKA", [] { return std::make_unique<zuRSetupRecordTableVKA>(); }, 16, 100, 242,
         244, 15},
        {"zuRSetupRecordTableVKDEx", [] { return std::make_unique<zuRSetupRecordTableVKDEx>(); }, 4, 50, 74,
         74, 18},
        {"zuRSetupRecordTableVKD", [] { return std::make_unique<zuRSetupRecordTableVKD>(); }, 4, 50, 74, 74,
         18},
        {"zuRSetupRecordTableVKB", [] { return std::make_unique<zuRSetupRecordTableVKB>(); }, 4, 50, 74, 74,
         18},
        {"zuRSetupRecordTableZEL", [] { return std::make_unique<zuRSetupRecordTableZEL>(); }, 4, 50, 74, 74,
         18},
    };
}

} // namespace

TEST_F(RecordTables, GeometrySnapsToWholeColumnsWhateverTheSpareWidth) {
    for (const geometry_case& c : geometry_cases()) {
        SCOPED_TRACE(c.name);
        for (int k : {0, 1, 23}) {
            SCOPED_TRACE(k);
            auto g = c.make();
            // The columns share what is left after the header and 2 pixels: (336 + k) / 24 is 14
            // for each k up to 23, and 24 spare pixels would make it 15.
            const int width = 24 * 14 + c.header + 2 + k;
            create(*g, width, c.created_height);
            EXPECT_EQ(g->rowCount(), c.rows);
            EXPECT_EQ(g->headerWidth(), c.header);
            EXPECT_EQ(g->gridHeight(), c.height);
            EXPECT_EQ(g->rowHeight(), c.row_height);
            EXPECT_EQ(g->columnWidth(), 14);
            // The cell area ends with the last whole column, so the spare k pixels stay outside
            // it.
            EXPECT_EQ(g->cellRect(), CRect(c.header, 0, c.header + 24 * 14 + 2, c.height));
            if (k == 0) {
                // Every class's picture, the cells as they start.
                driver::grab(g->m_hWnd, [&] {
                    std::string n = c.name;
                    for (char& ch : n)
                        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
                    return n;
                }());
            }
        }
    }
}

// One grid goes through a drag with a command, a click, a cancelled popup and then the four
// commands in turn. Later steps rely on bytes written earlier, so their order matters.
TEST_F(RecordTables, QxDragAndCommandWriteThePlaneToItsLastByte) {
    driver d;
    // The grid writes straight into this array, so it is declared before the grid and outlives it.
    // The cells are the characters '0' to '3', not the numbers.
    std::array<std::uint8_t, QX_SCHEDULE_SIZE> schedule;
    schedule.fill('0');
    zuRSetupRecordTableQX g;
    g.setSchedule(schedule.data());
    create(g, 24 * 14 + 102, 244);
    // A drag from hour 20 of channel 13 to the bottom-right cell, then the third value.
    d.choose_menu_commands({ID_GRID_THIRD});
    // The release opens the popup, so the driver needs its command before the drag starts.
    drag(g.m_hWnd, centre(g, 13, 20), centre(g, 15, 23));
    ASSERT_EQ(d.menus_shown().size(), 1u);
    EXPECT_EQ(menu_ids(d, 0), (std::vector<UINT>{ID_GRID_TIMER, ID_GRID_MOTION, ID_GRID_THIRD, ID_GRID_OFF}));
    EXPECT_EQ(d.menus_shown()[0][0].text, u"Timer Record");
    // The grid edits the fifth plane of 16 x 24 = 384 bytes, which starts at 4 x 384 = 1536.
    // Checking all its cells also shows that nothing outside rows 13 to 15 and hours 20 to 23 was
    // touched.
    for (int r = 0; r < 16; ++r)
        for (int h = 0; h < 24; ++h)
            EXPECT_EQ(schedule[static_cast<size_t>(1536 + 24 * r + h)], (r >= 13 && h >= 20) ? '3' : '0')
                << r << "," << h;
    // Row 15, hour 23: 1536 + 360 + 23 = 1919, the last byte of the plane.
    EXPECT_EQ(schedule[1919], '3');
    EXPECT_EQ(schedule[1535], '0') << "planes before the fifth stay";
    // The release and the command: two notifications, both naming the grid.
    ASSERT_EQ(host_.grid_notes.size(), 2u);
    EXPECT_EQ(host_.grid_notes[0].first, reinterpret_cast<WPARAM>(g.m_hWnd));
    EXPECT_EQ(host_.grid_notes[0].second, reinterpret_cast<LPARAM>(&g));

    // A click changes nothing and opens nothing, but tells the page.
    host_.grid_notes.clear();
    click(g.m_hWnd, centre(g, 0, 0));
    // Still the one popup from the first drag: on this grid a click opens none.
    EXPECT_EQ(d.menus_shown().size(), 1u);
    EXPECT_EQ(schedule[1536], '0');
    EXPECT_EQ(host_.grid_notes.size(), 1u);

    // Cancel changes nothing and adds no second notification.
    host_.grid_notes.clear();
    d.choose_menu_commands({ID_GRID_CANCEL});
    drag(g.m_hWnd, centre(g, 13, 20), centre(g, 14, 21));
    // The '3' comes from the first drag. The one notification below belongs to the release, since
    // a cancelled popup sends none.
    EXPECT_EQ(schedule[1536 + 13 * 24 + 20], '3');
    EXPECT_EQ(host_.grid_notes.size(), 1u);

    // Timer, Motion and Off write their letters; the colours follow.
    struct step {
        UINT command;
        char letter;
        COLORREF colour;
    };
    for (const step& s :
         {step{ID_GRID_TIMER, '1', grid_colour::on}, step{ID_GRID_MOTION, '2', grid_colour::motion},
          step{ID_GRID_THIRD, '3', grid_colour::alarm_and_motion},
          step{ID_GRID_OFF, '0', grid_colour::off}}) {
        SCOPED_TRACE(s.command);
        d.choose_menu_commands({s.command});
        // The drag runs from row 2, hour 3 to row 1, hour 4. The bytes checked next are the other
        // two corners, which shows that the whole rectangle is filled and not just its ends.
        drag(g.m_hWnd, centre(g, 2, 3), centre(g, 1, 4));
        EXPECT_EQ(schedule[1536 + 24 + 3], s.letter);
        EXPECT_EQ(schedule[1536 + 48 + 4], s.letter);
        const QImage img = picture(g.m_hWnd);
        const POINT p = centre(g, 1, 3);
        EXPECT_EQ(pixel(img, p.x, p.y), s.colour);
        if (s.command == ID_GRID_MOTION)
            driver::grab(g.m_hWnd, "zursetuprecordtableqx_cells");
    }
}

// The alarm grid edits the same plane at 1536 as the record grid, but its popup has two entries
// and it writes '1' or '0'.
TEST_F(RecordTables, QxAlarmGridWritesOneOrZero) {
    driver d;
    std::array<std::uint8_t, QX_SCHEDULE_SIZE> schedule{};
    zuRSetupAlarmRecordTableQX8 g;
    g.setSchedule(schedule.data());
    create(g, 24 * 10 + 102, 116);
    d.choose_menu_commands({ID_GRID_ALARM});
    drag(g.m_hWnd, centre(g, 7, 0), centre(g, 6, 1));
    ASSERT_EQ(d.menus_shown().size(), 1u);
    EXPECT_EQ(d.menus_shown()[0].size(), 2u);
    EXPECT_EQ(schedule[1536 + 6 * 24 + 0], '1');
    EXPECT_EQ(schedule[1536 + 7 * 24 + 1], '1');
    EXPECT_EQ(pixel(picture(g.m_hWnd), centre(g, 7, 1).x, centre(g, 7, 1).y), grid_colour::alarm);
    d.choose_menu_commands({ID_GRID_OFF});
    drag(g.m_hWnd, centre(g, 7, 0), centre(g, 7, 1));
    // The array began as zero bytes, so finding the character '0' proves that Off wrote the cell.
    EXPECT_EQ(schedule[1536 + 7 * 24 + 1], '0');
}

// setSchedule is never called here, so a command has nothing to write to. It must also send no
// notification, because nothing changed for the page to read.
TEST_F(RecordTables, QxGridWithoutScheduleIgnoresCommands) {
    driver d;
    zuRSetupRecordTableQX8 g;
    create(g, 24 * 10 + 102, 116);
    d.choose_menu_commands({ID_GRID_TIMER});
    drag(g.m_hWnd, centre(g, 0, 0), centre(g, 1, 1));
    EXPECT_EQ(host_.grid_notes.size(), 1u) << "only the release";
    EXPECT_EQ(pixel(picture(g.m_hWnd), centre(g, 0, 0).x, centre(g, 0, 0).y), grid_colour::off);
}

TEST_F(RecordTables, VkaCommandsSetTheFourPlanes) {
    driver d;
    // Four bytes in front, then 96 bytes for each of 16 channels: 24 hours each of timer, motion,
    // alarm and user event, at 0, 24, 48 and 72 within the channel.
    std::vector<std::uint8_t> schedule(4 + 16 * 96, 0);
    // Motion, alarm and user event on everywhere, to see them cleared.
    for (int c = 0; c < 16; ++c)
        for (int k : {24, 48, 72})
            for (int h = 0; h < 24; ++h)
                schedule[static_cast<size_t>(4 + c * 96 + k + h)] = 1;
    zuRSetupRecordTableVKA g;
    g.setSchedule(schedule.data());
    create(g, 24 * 12 + 102, 244);
    d.choose_menu_commands({ID_GRID_TIMER});
    // Covers rows 0 to 2 and hours 3 to 5. The loops below go one row and one hour further, so
    // they also see that the neighbours keep their values.
    drag(g.m_hWnd, centre(g, 2, 5), centre(g, 0, 3));
    for (int r = 0; r < 4; ++r) {
        for (int h = 2; h < 7; ++h) {
            const bool in = r <= 2 && h >= 3 && h <= 5;
            const std::uint8_t* ch = &schedule[static_cast<size_t>(4 + r * 96 + h)];
            // Timer sets its own plane and clears the other three in the selected cells. The 1s
            // filled in beforehand make that clearing visible.
            EXPECT_EQ(ch[0], in ? 1 : 0) << r << "," << h;
            EXPECT_EQ(ch[24], in ? 0 : 1);
            EXPECT_EQ(ch[48], in ? 0 : 1);
            EXPECT_EQ(ch[72], in ? 0 : 1);
        }
    }
    ASSERT_EQ(d.menus_shown().size(), 1u);
    EXPECT_EQ(d.menus_shown()[0].size(), 6u) << "page mode 0 offers User Event Record";

    // A click opens the popup too.
    struct step {
        UINT command;
        // The planes in the order they are stored, as they should be after the command. Alarm or
        // Motion is the one command here that sets two of them.
        int timer, motion, alarm, user;
        COLORREF colour;
    };
    for (const step& s : {step{ID_GRID_ALARM, 0, 0, 1, 0, grid_colour::alarm},
                          step{ID_GRID_MOTION, 0, 1, 0, 0, grid_colour::motion},
                          step{ID_GRID_USER_EVENT, 0, 0, 0, 1, grid_colour::user_event},
                          step{ID_GRID_ALARM_OR_MOTION, 0, 1, 1, 0, grid_colour::alarm_and_motion},
                          step{ID_GRID_OFF, 0, 0, 0, 0, grid_colour::off}}) {
        SCOPED_TRACE(s.command);
        d.choose_menu_commands({s.command});
        // The same cell is used for each command, so a flag left over from the previous step would
        // fail the checks.
        click(g.m_hWnd, centre(g, 9, 10));
        // Channel 9, hour 10 begins at 4 + 864 + 10 = 878, and the other planes follow in steps of
        // 24.
        const std::uint8_t* ch = &schedule[static_cast<size_t>(4 + 9 * 96 + 10)];
        EXPECT_EQ(ch[0], s.timer);
        EXPECT_EQ(ch[24], s.motion);
        EXPECT_EQ(ch[48], s.alarm);
        EXPECT_EQ(ch[72], s.user);
        EXPECT_EQ(pixel(picture(g.m_hWnd), centre(g, 9, 10).x, centre(g, 9, 10).y), s.colour);
        if (s.command == ID_GRID_ALARM_OR_MOTION)
            driver::grab(g.m_hWnd, "zursetuprecordtablevka_cells");
    }
}

// Two things change the popup: firmware type 2 takes User Event out of the list, and a settings
// table puts Select in first place. With the table, Select fills the planes from the table's entry
// for the cell's hour and channel.
TEST_F(RecordTables, VkaPageModeAndSettingsTableChooseTheMenu) {
    driver d;
    std::vector<std::uint8_t> schedule(4 + 8 * 96, 0);
    zuRSetupRecordTableVKA8 g;
    g.setSchedule(schedule.data());
    g.setFirmwareType(2);
    create(g, 24 * 12 + 102, 116);
    d.choose_menu_commands({0});
    click(g.m_hWnd, centre(g, 0, 0));
    ASSERT_EQ(d.menus_shown().size(), 1u);
    EXPECT_EQ(menu_ids(d, 0), (std::vector<UINT>{ID_GRID_TIMER, ID_GRID_ALARM, ID_GRID_MOTION,
                                                 ID_GRID_ALARM_OR_MOTION, ID_GRID_OFF}));

    // With the settings table: Select takes alarm, motion and user event from the hour's entry.
    std::vector<std::uint8_t> table(24 * 160, 0);
    // A table entry is 160 bytes per hour, with a byte per channel for alarm from 52, motion from
    // 68 and user event from 84. Hour 3, channel 1 has its alarm byte at 480 + 53 = 533.
    table[static_cast<size_t>(3 * 160 + 52 + 1)] = 1; // hour 3, channel 1: alarm
    // 7 stands for any value other than 0. Select has to store it as 1, which the check of channel
    // 1, hour 4 below confirms.
    table[static_cast<size_t>(4 * 160 + 68 + 1)] = 7; // hour 4, channel 1: motion
    table[static_cast<size_t>(4 * 160 + 84 + 2)] = 1; // hour 4, channel 2: user event
    // Set before the popup opens, since the code decides the text of its first entry. TearDown
    // puts it back to 0.
    theSetupApp().companyCode = 65;
    g.setMode(table.data());
    d.choose_menu_commands({ID_GRID_SELECT});
    drag(g.m_hWnd, centre(g, 1, 3), centre(g, 2, 4));
    ASSERT_EQ(d.menus_shown().size(), 2u);
    EXPECT_EQ(d.menus_shown()[1][0].id, ID_GRID_SELECT);
    EXPECT_EQ(d.menus_shown()[1][0].text, u"Set") << "company 65 names Select differently";
    // Reads the schedule by channel, plane offset and hour, so at(1, 48, 3) is the alarm of
    // channel 1 at 4 + 96 + 48 + 3 = 151.
    auto at = [&](int r, int k, int h) { return schedule[static_cast<size_t>(4 + r * 96 + k + h)]; };
    EXPECT_EQ(at(1, 0, 3), 1);
    EXPECT_EQ(at(1, 48, 3), 1);
    EXPECT_EQ(at(1, 24, 3), 0);
    EXPECT_EQ(at(1, 24, 4), 1);
    EXPECT_EQ(at(2, 72, 4), 1);
    // Channel 2 has user event alone in hour 4 of the table, so Select must not give it an alarm.
    EXPECT_EQ(at(2, 48, 4), 0);
    // Only the timer plane is painted now: alarm alone shows as on (timer set by Select).
    EXPECT_EQ(pixel(picture(g.m_hWnd), centre(g, 1, 3).x, centre(g, 1, 3).y), grid_colour::on);
    d.choose_menu_commands({ID_GRID_DESELECT});
    drag(g.m_hWnd, centre(g, 1, 3), centre(g, 2, 4));
    // Deselect clears the timer and also the flags that Select had copied from the table.
    EXPECT_EQ(at(1, 0, 3), 0);
    EXPECT_EQ(at(1, 48, 3), 0);
    EXPECT_EQ(at(2, 72, 4), 0);
}

// These grids are filled through put and read through get, which hides the differing setCells and
// getCells of the classes. A change made with the mouse is not seen until get is called again.
struct own_cells_case {
    const char* name;
    std::function<std::unique_ptr<zuRSetupRecordTableBase>()> make;
    std::function<void(zuRSetupRecordTableBase&, const std::uint8_t*)> put;
    std::function<void(zuRSetupRecordTableBase&, std::uint8_t*)> get;
    bool notify_outside; // a release outside the cells still tells the page
    const char16_t* first_label;
};

TEST_F(RecordTables, FourRowGridsFlipOnClickAndSetOnSelect) {
    // Each case casts to the class its own make returns, so the two must stay in step. The vkdex
    // case passes the same 3 to setCells and getCells, because it has to read back what it stored.
    const own_cells_case cases[] = {
        {"vkd", [] { return std::make_unique<zuRSetupRecordTableVKD>(); },
         [](auto& g, const std::uint8_t* c) { static_cast<zuRSetupRecordTableVKD&>(g).setCells(4, c); },
         [](auto& g, std::uint8_t* c) { static_cast<zuRSetupRecordTableVKD&>(g).getCells(c); }, true, u"CH5"},
        {"vkdex", [] { return std::make_unique<zuRSetupRecordTableVKDEx>(); },
         [](auto& g, const std::uint8_t* c) { static_cast<zuRSetupRecordTableVKDEx&>(g).setCells(4, c, 3); },
         [](auto& g, std::uint8_t* c) { static_cast<zuRSetupRecordTableVKDEx&>(g).getCells(c, 3); }, true,
         u"CH5"},
        {"vkb", [] { return std::make_unique<zuRSetupRecordTableVKB>(); },
         [](auto& g, const std::uint8_t* c) { static_cast<zuRSetupRecordTableVKB&>(g).setCells(4, c); },
         [](auto& g, std::uint8_t* c) { static_cast<zuRSetupRecordTableVKB&>(g).getCells(c); }, false,
         u"CH5"},
        {"zel", [] { return std::make_unique<zuRSetupRecordTableZEL>(); },
         [](auto& g, const std::uint8_t* c) { static_cast<zuRSetupRecordTableZEL&>(g).setCells(c); },
         [](auto& g, std::uint8_t* c) { static_cast<zuRSetupRecordTableZEL&>(g).getCells(c); }, false,
         u"CH1"},
    };
    for (const own_cells_case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new driver for each grid starts with an empty list of popups, so the counts below
        // begin at zero. The host is shared, which is why its notes are cleared by hand.
        driver d;
        host_.grid_notes.clear();
        auto g = c.make();
        std::array<std::uint8_t, 96> cells{};
        cells[24 * 1 + 2] = 5; // a value only a page can put there: painted on, a click turns it off
        c.put(*g, cells.data());
        create(*g, 24 * 13 + 52, 74);
        EXPECT_EQ(pixel(picture(g->m_hWnd), centre(*g, 1, 2).x, centre(*g, 1, 2).y), grid_colour::on);
        click(g->m_hWnd, centre(*g, 0, 0));
        // The cell holds 5, and one click makes it 0: the click tests for zero or not zero and
        // does not flip a single bit.
        click(g->m_hWnd, centre(*g, 1, 2));
        std::array<std::uint8_t, 96> out{};
        c.get(*g, out.data());
        EXPECT_EQ(out[0], 1);
        EXPECT_EQ(out[24 + 2], 0);
        EXPECT_EQ(host_.grid_notes.size(), 2u);
        EXPECT_TRUE(d.menus_shown().empty());
        EXPECT_EQ(pixel(picture(g->m_hWnd), centre(*g, 0, 0).x, centre(*g, 0, 0).y), grid_colour::on);

        // A drag and Select: every cell of the rectangle on; Deselect: off; Cancel: nothing.
        host_.grid_notes.clear();
        // One answer per popup, used in this order by the three drags below, so adding a drag in
        // between would shift the commands.
        d.choose_menu_commands({ID_GRID_SELECT, ID_GRID_DESELECT, ID_GRID_CANCEL});
        drag(g->m_hWnd, centre(*g, 3, 23), centre(*g, 2, 20));
        c.get(*g, out.data());
        // Begins at hour 18, two hours before the rectangle, so the check also covers cells that
        // must stay off.
        for (int r = 0; r < 4; ++r)
            for (int h = 18; h < 24; ++h)
                EXPECT_EQ(out[static_cast<size_t>(r * 24 + h)], (r >= 2 && h >= 20) ? 1 : 0) << r << "," << h;
        EXPECT_EQ(host_.grid_notes.size(), 2u);
        driver::grab(g->m_hWnd, std::string("zursetuprecordtable") + c.name + "_cells");
        drag(g->m_hWnd, centre(*g, 3, 23), centre(*g, 3, 22));
        c.get(*g, out.data());
        // Deselect covered row 3, hours 22 and 23. The same hour in row 2 was set by the first
        // drag and stays on.
        EXPECT_EQ(out[3 * 24 + 23], 0);
        EXPECT_EQ(out[2 * 24 + 23], 1);
        // The count runs on: two notifications from the first drag and two from this one. The
        // cancelled drag adds one more.
        EXPECT_EQ(host_.grid_notes.size(), 4u);
        drag(g->m_hWnd, centre(*g, 2, 20), centre(*g, 2, 21));
        c.get(*g, out.data());
        EXPECT_EQ(out[2 * 24 + 20], 1);
        EXPECT_EQ(host_.grid_notes.size(), 5u) << "Cancel posts nothing after the release";
        ASSERT_EQ(d.menus_shown().size(), 3u);
        EXPECT_EQ(d.menus_shown()[0][1].text, u"Deselect");

        // A press in the row labels selects nothing; the VKD grids still tell the page.
        host_.grid_notes.clear();
        click(g->m_hWnd, POINT{10, 10});
        EXPECT_EQ(host_.grid_notes.size(), c.notify_outside ? 1u : 0u);
        c.get(*g, out.data());
        // The point lies beside row 0 within the 50-pixel header. Cell 0 was turned on by the
        // first click, so a press taken for hour 0 would have turned it off.
        EXPECT_EQ(out[0], 1);
    }
}

// Looks for ink in the first row's label and checks the text itself separately at its source, the
// app's FormatText.
TEST_F(RecordTables, ZelRowLabelsUseTheFormattedText) {
    zuRSetupRecordTableZEL zel;
    zuRSetupRecordTableVKD vkd;
    std::array<std::uint8_t, 96> cells{};
    vkd.setCells(12, cells.data());
    create(zel, 24 * 13 + 52, 74);
    create(vkd, 24 * 13 + 52, 74);
    // The label texts are in the header: compare the header with one drawn from the expected text
    // is out of reach, so check that both headers differ from a blank label (text was drawn).
    const QImage a = picture(zel.m_hWnd), b = picture(vkd.m_hWnd);
    bool text_a = false, text_b = false;
    // Stays inside the 50-pixel header and the first 18-pixel row, clear of their borders, so a
    // line at the edge cannot pass for text.
    for (int x = 3; x < 48; ++x)
        for (int y = 3; y < 17; ++y) {
            text_a = text_a || pixel(a, x, y) != grid_colour::off;
            text_b = text_b || pixel(b, x, y) != grid_colour::off;
        }
    EXPECT_TRUE(text_a);
    EXPECT_TRUE(text_b);
    EXPECT_EQ(std::u16string(theSetupApp().FormatText(20565, 1)), u"CH1");
}

TEST_F(RecordTables, ANarrowGridIgnoresTheMouse) {
    driver d;
    zuRSetupRecordTableVKD g;
    create(g, 60, 74);
    // (60 - 50 - 2) / 24 is 0 in whole numbers. An hour cannot be worked out from such a column
    // width, so clicks just right of the header must leave the cells alone, and painting has to
    // cope with it too.
    EXPECT_LT(g.columnWidth(), 1);
    click(g.m_hWnd, POINT{55, 10});
    click(g.m_hWnd, POINT{51, 10});
    std::array<std::uint8_t, 96> out{};
    g.getCells(out.data());
    EXPECT_EQ(out, (std::array<std::uint8_t, 96>{}));
    EXPECT_TRUE(d.menus_shown().empty());
    (void)picture(g.m_hWnd);
}

// The swatch takes its kind before its window exists and shows the colour a grid gives to cells
// that are off or on, so a legend matches the grid beside it.
TEST_F(RecordTables, LegendSwatchShowsItsKind) {
    for (int kind : {0, 1}) {
        SCOPED_TRACE(kind);
        zuRSetupRecordIcon icon;
        icon.setKind(static_cast<std::uint8_t>(kind));
        ASSERT_TRUE(icon.Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(5, 5, 25, 30), &host_, 701));
        pump();
        const QImage img = picture(icon.m_hWnd);
        // Two points well apart, so that a swatch filled in part does not pass.
        EXPECT_EQ(pixel(img, 5, 8), kind ? grid_colour::on : grid_colour::off);
        EXPECT_EQ(pixel(img, 10, 16), kind ? grid_colour::on : grid_colour::off);
        driver::grab(icon.m_hWnd, kind ? "zursetuprecordicon_on" : "zursetuprecordicon");
    }
}
