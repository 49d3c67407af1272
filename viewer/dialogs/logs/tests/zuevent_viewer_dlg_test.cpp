/*
 * Drives the event viewer dialog as a live window and checks its list, its layout and its keys.
 * Events reach the rows by two paths: records pushed into the shared ring are replayed when the
 * window is created, while records handed to addEvent go straight on top of the open list and
 * leave the ring untouched. The scripted main dialog supplies the agent slots that turn an event's
 * key into a recorder name and a clock, so it is set on the dialog before open(). After that the
 * tests read cells back from the list and look in main_.events for what the dialog asked of its
 * owner.
 */
#include "dialogs_logs/zuevent_viewer_dlg.h"

#include "dialogs_testing/scripted_links.h"
#include "lang/text_format.h"
#include "ui/commctrl.h"
#include "ui/testing/driver.h"
#include "viewer_settings/module_settings.h"
#include "win/sync.h"

#include <QtCore/qnamespace.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

using dialogs_testing::fired;
using dialogs_testing::scripted_main;
using ui::testing::driver;

namespace {

constexpr int list_id = 1018;
const date_layout year_first{u"yyyy-MM-dd"};
const date_layout day_first{u"dd/MM/yyyy"};

// A ring as the main dialog keeps it: 256 events of 108 bytes.
struct event_ring {
    mutex_holder holder;
    // The slot size comes from the record type and the slot count from the dialog's own row limit,
    // so a full ring fills the list exactly.
    event_ring() { holder.allocate(sizeof(dvr_event_record), zuevent_viewer_dlg::max_rows, true); }
    // As a recorder connection appends: the oldest is dropped when the ring is full.
    void push(const dvr_event_record& item) {
        // The count, the copy and the advance share one hold of the mutex, so another holder of it
        // cannot meet a half-written record.
        WaitForSingleObject(holder.mutex, INFINITE);
        ring_buffer* r = holder.ring;
        // A full ring gives up its oldest slot before the copy, and the write position moves on
        // after the record is complete. With 300 pushes this branch runs 44 times and drops events
        // 0 to 43.
        if (ring_buffer_count(r) == zuevent_viewer_dlg::max_rows)
            ring_buffer::read_advance(r, 1);
        std::memcpy(r->at(r->write), &item, sizeof item);
        ring_buffer::write_advance(r, 1);
        ReleaseMutex(holder.mutex);
    }
};

// Gives a record at 14:mm:09 on 2009-03-07. Minutes wrap without carrying into the hour, so event
// 256 reads 14:16, the same as event 16. The model travels in detail3, inside the record itself,
// and fields not set here stay zero, the text included.
dvr_log_record login_event(int minute, int model) {
    dvr_log_record r{};
    r.time.year = 2009;
    r.time.month = 3;
    r.time.day = 7;
    r.time.hour = 14;
    r.time.minute = static_cast<std::uint8_t>(minute % 60);
    r.time.second = 9;
    r.category = 14; // event reading: a channel event
    r.sub_category = 1;
    r.detail = 0;
    r.detail3 = static_cast<std::uint8_t>(model);
    return r;
}

HWND list_of(zuevent_viewer_dlg& dlg) {
    return driver::control(dlg.m_hWnd, list_id);
}

int rows(zuevent_viewer_dlg& dlg) {
    return static_cast<int>(SendMessage(list_of(dlg), LVM_GETITEMCOUNT, 0, 0));
}

std::u16string cell(zuevent_viewer_dlg& dlg, int row, int column) {
    return list_view::text(list_of(dlg), row, column);
}

// Selects by a real mouse click in the middle of the row's height. The rectangle must go in
// zeroed, because LVM_GETITEMRECT reads its left member as the code for the part wanted, and 0
// asks for the whole row.
void select_row(zuevent_viewer_dlg& dlg, int row) {
    RECT rc{};
    SendMessage(list_of(dlg), LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&rc));
    driver::click_at(list_of(dlg), POINT{rc.left + 20, (rc.top + rc.bottom) / 2});
}

// Handles what is already queued and returns when the queue is empty, where a GetMessage loop
// would wait for more. Tests call it after a click or key so that posted messages have taken
// effect before they check.
void pump() {
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

class EventViewer : public ::testing::Test {
protected:
    void SetUp() override {
        // Slot 0 has key 0 and slot 1 has key 1042, so the second slot can be found by its key but
        // not by using the key as an index.
        main_.agents[0].in_use = true;
        main_.agents[0].key = 0;
        main_.agents[0].info.name = u"Gate";
        main_.agents[0].model = 23;
        // An H.264 recorder: its key is the network library's handle.
        main_.agents[1].in_use = true;
        main_.agents[1].key = 1042;
        main_.agents[1].info.name = u"Lobby";
        dlg_.setMainDialog(&main_);
        dlg_.setDateLayout(year_first);
    }
    // Tests that close the window themselves leave m_hWnd null, and there is nothing left to
    // destroy then.
    void TearDown() override {
        if (dlg_.m_hWnd)
            dlg_.DestroyWindow();
    }
    // Tests push ring events and change layouts before this call, since creation replays the ring.
    // The return type has to be void because ASSERT_TRUE returns from the function it stands in.
    void open() {
        ASSERT_TRUE(dlg_.Create());
        dlg_.ShowWindow(SW_SHOW);
    }

    // Members are destroyed in reverse order, so the dialog goes first, while the ring and the
    // main dialog it points to still exist.
    driver d_;
    event_ring ring_;
    scripted_main main_;
    zuevent_viewer_dlg dlg_{nullptr, &ring_.holder};
};

} // namespace

TEST_F(EventViewer, OpeningReplaysAWrappedRingOldestFirstNewestOnTop) {
    // 300 events through a ring of 256: the first 44 are gone, event 299 is the newest.
    for (int i = 0; i < 300; ++i) {
        dvr_event_record item{};
        item.key = 0;
        item.record = login_event(i, 23);
        item.record.sub_category = static_cast<std::uint16_t>(i % 16);
        // Replaces the fixed hour so that the time tells all 300 events apart: 299 becomes 04:59
        // and 44 becomes 00:44.
        item.record.time.hour = static_cast<std::uint8_t>(i / 60);
        ring_.push(item);
    }
    open();
    ASSERT_EQ(rows(dlg_), 256);
    EXPECT_EQ(cell(dlg_, 0, 0), u"1");
    EXPECT_EQ(cell(dlg_, 255, 0), u"256");
    EXPECT_EQ(cell(dlg_, 0, 3), u"2009-03-07 04:59:09");   // event 299
    EXPECT_EQ(cell(dlg_, 255, 3), u"2009-03-07 00:44:09"); // event 44
    EXPECT_EQ(cell(dlg_, 0, 1), u"Gate-0");
    EXPECT_EQ(cell(dlg_, 0, 2), u"12"); // sub-code 299 % 16 = 11, 1-based
}

TEST_F(EventViewer, NewEventsGoOnTopRenumberAndStayWithin256Rows) {
    open();
    // Minutes 0, 1 and 2 arrive in that order, so row 0 must show minute 2. The numbers follow the
    // row position, not the order of arrival.
    for (int i = 0; i < 3; ++i)
        dlg_.addEvent(login_event(i, 23), 0);
    ASSERT_EQ(rows(dlg_), 3);
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(cell(dlg_, row, 0), lang::format_text(u"%d", {row + 1}));
        EXPECT_EQ(cell(dlg_, row, 3), lang::format_text(u"2009-03-07 14:%02d:09", {2 - row}));
    }
    // Adds 254 more to the three already there, 257 in total, which is one more than the list
    // keeps.
    for (int i = 3; i < 257; ++i)
        dlg_.addEvent(login_event(i, 23), 0);
    ASSERT_EQ(rows(dlg_), 256);
    // Event 0 fell off the bottom; event 1 is now the last row.
    EXPECT_EQ(cell(dlg_, 255, 3), u"2009-03-07 14:01:09");
    EXPECT_EQ(cell(dlg_, 255, 0), u"256");
    EXPECT_EQ(cell(dlg_, 0, 3), u"2009-03-07 14:16:09"); // event 256, minute 256 % 60
}

TEST_F(EventViewer, UnknownKeysAndUnusedSlotsAreIgnored) {
    open();
    // No slot has key 7. Key 1042 does match slot 1, but that slot has just been marked unused, so
    // both conditions are needed for an event to show.
    dlg_.addEvent(login_event(1, 23), 7);
    main_.agents[1].in_use = false;
    dlg_.addEvent(login_event(1, 23), 1042);
    EXPECT_EQ(rows(dlg_), 0);
}

TEST_F(EventViewer, FamiliesTwoToFourUseTheSystemLogReading) {
    open();
    // Type word 4, sub-code 2 reads as "video loss" in the system log and as an event type 4 text
    // otherwise; the channel column follows the same reading.
    struct family_case {
        int model;
        bool system_reading;
    };
    const family_case cases[] = {{4, true}, {3, true}, {5, true}, {14, true}, {23, false}, {122, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        dvr_log_record r{};
        r.time = login_event(0, 0).time;
        r.category = 4;
        // The value 6 is a zero-based channel: the system reading shows it as 7, while the event
        // reading leaves " ." in the channel column and puts the record's text in the description.
        r.sub_category = 2;
        r.value = 6;
        // The agent with key 0 keeps model 23 throughout, so the reading chosen here follows the
        // model in the record and not the one in the slot.
        r.detail3 = static_cast<std::uint8_t>(c.model);
        std::strcpy(r.text, "door");
        // Each case lands on top of the earlier ones, which is why the checks look at row 0 alone.
        dlg_.addEvent(r, 0);
        if (c.system_reading) {
            EXPECT_EQ(cell(dlg_, 0, 4), lang::format_text(viewer::language_text(20257), {7}));
            EXPECT_EQ(cell(dlg_, 0, 2), u"7");
        } else {
            EXPECT_EQ(cell(dlg_, 0, 4), lang::format_text(viewer::language_text(20318), {u"door"}));
            EXPECT_EQ(cell(dlg_, 0, 2), u" .");
        }
        // Guards against a missing language text, where the expected and the shown string could
        // both be empty and still compare equal.
        EXPECT_FALSE(cell(dlg_, 0, 4).empty());
    }
}

TEST_F(EventViewer, GoToTimelaneUsesTheRowsKeyAndTimeUnderADayFirstLayout) {
    // Replaces the layout from SetUp before the window opens. 7 March then reads 07/03/2009, which
    // a month-first reading would take for 3 July, so a wrong trip through the displayed text
    // would move the cursor to another day.
    dlg_.setDateLayout(day_first);
    main_.agents[1].clock.setTimezone(0, 0);
    open();
    dvr_log_record r = login_event(5, 0);
    dlg_.addEvent(r, 1042);
    dlg_.addEvent(login_event(6, 23), 0);
    EXPECT_EQ(cell(dlg_, 1, 3), u"07/03/2009 14:05:09");
    EXPECT_EQ(cell(dlg_, 1, 1), u"Lobby-1042");
    // The event of key 1042 came first and was pushed down to row 1. Selecting it shows that the
    // key of the selected row counts, not that of the newest event.
    select_row(dlg_, 1);
    driver::press_key(list_of(dlg_), Qt::Key_Escape);
    pump();
    // Computed from the record's own time by the clock of the slot with key 1042, the same slot
    // the dialog has to find from the row.
    const std::int32_t expected = main_.agents[1].clock.toTime(r.time, 0);
    ASSERT_EQ(main_.events.size(), 1u);
    EXPECT_EQ(main_.events[0], (fired{"move_tl_cursor", expected, 1, 0}));
    // The window stays open; with the recorder gone nothing fires.
    EXPECT_TRUE(IsWindow(dlg_.m_hWnd));
    main_.agents[1].in_use = false;
    driver::press_key(list_of(dlg_), Qt::Key_Escape);
    pump();
    EXPECT_EQ(main_.events.size(), 1u);
}

TEST_F(EventViewer, ResizesWithinItsMinimumAndShowsItsRows) {
    open();
    for (int i = 0; i < 5; ++i) {
        dvr_log_record r = login_event(i, 23);
        // Runs through categories 14, 15 and 16 while the keys alternate between the two
        // recorders, so the width check below meets different names and descriptions.
        r.category = static_cast<std::uint16_t>(14 + i % 3);
        dlg_.addEvent(r, i % 2 ? 1042u : 0u);
    }
    // "Go to timelane" is there for Esc only.
    EXPECT_FALSE(IsWindowVisible(driver::control(dlg_.m_hWnd, IDCANCEL)));
    // "Lobby-1042" is wider than the recorder column's first 48 pixels: the column grows to show it.
    const auto column_width = [this](int column) {
        return static_cast<int>(
            SendMessage(list_of(dlg_), LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(column), 0));
    };
    EXPECT_GT(column_width(1), 48);
    // The first four columns must show their text in full with more than 4 pixels to spare. The
    // description column is left out, as its width comes from the space that remains.
    for (int row = 0; row < rows(dlg_); ++row) {
        SCOPED_TRACE(row);
        for (int column = 0; column < 4; ++column)
            EXPECT_LT(driver::text_width(list_of(dlg_), cell(dlg_, row, column)), column_width(column) - 4)
                << column;
    }
    EXPECT_FALSE(driver::grab(dlg_.m_hWnd, "zuevent_viewer_dlg").empty());
    RECT before{}, list_before{}, ok_before{};
    GetWindowRect(dlg_.m_hWnd, &before);
    GetWindowRect(list_of(dlg_), &list_before);
    GetWindowRect(driver::control(dlg_.m_hWnd, IDOK), &ok_before);
    // Wider by 100 and taller by 60: the list grows, OK follows the corner.
    SetWindowPos(dlg_.m_hWnd, nullptr, 0, 0, before.right - before.left + 100,
                 before.bottom - before.top + 60, SWP_NOMOVE | SWP_NOZORDER);
    RECT list_after{}, ok_after{};
    GetWindowRect(list_of(dlg_), &list_after);
    GetWindowRect(driver::control(dlg_.m_hWnd, IDOK), &ok_after);
    // SWP_NOMOVE keeps the window's corner in place, so differences between screen coordinates
    // come from the resize alone.
    EXPECT_EQ(list_after.right - list_after.left, list_before.right - list_before.left + 100);
    EXPECT_EQ(list_after.bottom - list_after.top, list_before.bottom - list_before.top + 60);
    EXPECT_EQ(ok_after.left - ok_before.left, 100);
    EXPECT_EQ(ok_after.top - ok_before.top, 60);
    RECT client{};
    GetClientRect(list_of(dlg_), &client);
    // The last column takes what the other four leave, less 4 pixels and the width of a vertical
    // scroll bar, so its width follows each resize.
    EXPECT_EQ(column_width(4), client.right - 4 - GetSystemMetrics(SM_CXVSCROLL) -
                                   (column_width(0) + column_width(1) + column_width(2) + column_width(3)));
    EXPECT_FALSE(driver::grab(dlg_.m_hWnd, "zuevent_viewer_dlg_wide").empty());
    // Never smaller than 537 x 260.
    SetWindowPos(dlg_.m_hWnd, nullptr, 0, 0, 100, 100, SWP_NOMOVE | SWP_NOZORDER);
    RECT small{};
    GetWindowRect(dlg_.m_hWnd, &small);
    EXPECT_EQ(small.right - small.left, 537);
    EXPECT_EQ(small.bottom - small.top, 260);
}

TEST_F(EventViewer, OkClosesTheWindowAndTheObjectOpensAgain) {
    open();
    // The short name leaves the recorder column at its first 48 pixels and the longer one widens
    // it, which gives the reopening something to reset.
    dlg_.addEvent(login_event(1, 23), 0);
    EXPECT_EQ(SendMessage(list_of(dlg_), LVM_GETCOLUMNWIDTH, 1, 0), 48); // "Gate-0" fits
    dlg_.addEvent(login_event(2, 23), 1042);
    EXPECT_GT(SendMessage(list_of(dlg_), LVM_GETCOLUMNWIDTH, 1, 0), 48);
    driver::click(driver::control(dlg_.m_hWnd, IDOK));
    pump();
    EXPECT_EQ(dlg_.m_hWnd, nullptr);
    // Reopening rebuilds from the ring, which is empty here, with the columns' first widths.
    open();
    EXPECT_EQ(rows(dlg_), 0);
    EXPECT_EQ(SendMessage(list_of(dlg_), LVM_GETCOLUMNWIDTH, 1, 0), 48);
}

// What an operator reads for each kind of recorder and event: the network recorders' live status
// writes the new state bit as the code (1: the state began), so a start never reads as an end.
TEST_F(EventViewer, DescriptionsByRecorderKindCategoryAndCode) {
    open();
    // code goes into the record's detail and number into its value. Both are needed because the
    // reading decides which field names the channel.
    struct description_case {
        const char* kind;
        int model;
        std::uint16_t category, sub_category, code;
        std::int32_t number;
        std::u16string expected;
    };
    // In the event reading the channel comes from sub_category: 1 gives CH2 although number is 0.
    // In the system reading it comes from number: 6 gives CH7. The network cases carry the same
    // value in both fields.
    constexpr int network = 0, event_reading = 23, system_reading = 4;
    const description_case cases[] = {
        {"H.264 motion start", network, 15, 2, 1, 2, u"Motion started on CH3"},
        {"H.264 motion end", network, 15, 2, 0, 2, u"Motion ended on CH3"},
        {"H.264 alarm input on", network, 14, 0, 1, 0, u"Alarm in CH1 on"},
        {"H.264 alarm input off", network, 14, 0, 0, 0, u"Alarm in CH1 off"},
        {"H.264 video loss", network, 17, 4, 1, 4, u"Video loss on CH5"},
        {"H.264 video back", network, 17, 4, 0, 4, u"Video restored on CH5"},
        {"event reading motion start", event_reading, 15, 1, 1, 0, u"Motion started on CH2"},
        {"event reading motion, any code", event_reading, 16, 1, 7, 0, u"Motion on CH2"},
        {"system reading video loss", system_reading, 4, 2, 0, 6, u"Video loss on CH7"},
        {"system reading login failure", system_reading, 2, 2, 0, 0, u"Login failed: USER"},
        {"system reading clock change", system_reading, 1, 16, 0, 0, u"Clock changed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        // The record's text stays empty, so the USER in the login failure line does not come from
        // the record.
        dvr_log_record r = login_event(0, c.model);
        r.category = c.category;
        r.sub_category = c.sub_category;
        r.detail = c.code;
        r.value = c.number;
        dlg_.addEvent(r, 0);
        EXPECT_EQ(cell(dlg_, 0, 4), c.expected);
    }
}
