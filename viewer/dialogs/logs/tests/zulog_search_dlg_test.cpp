/*
 * Runs the log search dialog against scripted recorders and checks which fetch it sends, how it
 * pages and what its rows show. A test sets company_ if it needs an edition, prepares a slot with
 * recorder(), queues answers in the order the fetches will take them, calls open() and then
 * clicks. Fetches are recorded in the connection's calls, while requests to the owner land in
 * main_.events and warnings in the driver's message boxes. That order matters, because the
 * template, the filter size and the boxes depend on values read before or while the window opens.
 */
#include "dialogs_logs/zulog_search_dlg.h"

#include "dialogs_testing/scripted_links.h"
#include "lang/text_format.h"
#include "ui/commctrl.h"
#include "ui/testing/driver.h"
#include "viewer_settings/module_settings.h"

#include <QtCore/qnamespace.h>
#include <gtest/gtest.h>

#include <cstring>

using dialogs_testing::fired;
using dialogs_testing::log_answer;
using dialogs_testing::scripted_connection;
using dialogs_testing::scripted_main;
using ui::testing::driver;

namespace {

// The enum is unscoped so that these control ids pass as plain ints to item(), click() and
// enabled().
enum : int { search = 1020, next = 1001, previous = 1017, pages = 1080, list_id = 1050 };

// Record i of a recorder's log: one minute apart from 10:00 on 2024-05-01.
dvr_log_record log_record(int i, const char* text = "") {
    // The minutes carry into the hour, so record 99 is 11:39 and record 100 is 11:40; an index of
    // 840 or more would pass hour 23. The zeroed record together with the length limit in strncpy
    // keeps the text terminated.
    dvr_log_record r{};
    r.time.year = 2024;
    r.time.month = 5;
    r.time.day = 1;
    r.time.hour = static_cast<std::uint8_t>(10 + i / 60);
    r.time.minute = static_cast<std::uint8_t>(i % 60);
    r.category = 4; // system log: video loss on the channel
    r.sub_category = 2;
    // A zero-based channel from 0 to 3, which rows of the system reading show plus one.
    r.value = i % 4;
    std::strncpy(r.text, text, sizeof r.text - 1);
    return r;
}

// Takes consecutive records, so two answers overlap when their ranges do: records(99, 100) begins
// with the record that ends records(0, 100).
log_answer records(int first, int count) {
    log_answer a;
    for (int i = 0; i < count; ++i)
        a.records.push_back(log_record(first + i));
    return a;
}

// 320 zero bytes, then four 0xFF bytes for each number. 8 numbers give 352 bytes and 9 give 356,
// the two filter sizes that recorder() hands out.
std::vector<unsigned char> filter_of(int numbers) {
    std::vector<unsigned char> f(320, 0);
    f.resize(320 + static_cast<std::size_t>(numbers) * 4, 0xFF);
    return f;
}

void pump() {
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

class LogSearch : public ::testing::Test {
protected:
    // The layout is set before a test opens the window, and the expected times are written in it.
    void SetUp() override { dlg_.setDateLayout(date_layout{u"yyyy-MM-dd"}); }
    void TearDown() override {
        if (dlg_.m_hWnd)
            dlg_.DestroyWindow();
    }
    // An MPEG-4 recorder (or an H.264 one) in slot `slot`, chosen for search.
    scripted_connection& recorder(int slot, int model, int version = 0, bool h264 = false) {
        auto& a = main_.agents[static_cast<std::size_t>(slot)];
        a.in_use = true;
        a.state_ = dvr_connection::STATE_CONNECTED;
        a.model = model;
        a.version = version;
        a.h264 = h264;
        // The key equals the slot here, so these tests do not tell the two apart.
        a.key = static_cast<std::uint32_t>(slot);
        // Tests convert expected times with this same clock, so dialog and test agree on the zone.
        a.clock.setTimezone(0, 0);
        a.now = a.clock.toTime(log_record(0).time, 0);
        // Reads company_, so a test for an edition must set it before calling recorder(). Version
        // 12 with company 32 gives 356; the same version with company 0 gives 352.
        a.filter_size = version >= 10 && company_ == 32 ? 356 : 352;
        // The last recorder() call decides which slot is searched, even while a window is already
        // open.
        main_.search_slot = slot;
        return a;
    }
    void open(scripted_connection& a) {
        // Owner, company and model are handed over before Create, and the template is chosen from
        // the same connection that the search will use.
        dlg_.setMainDialog(&main_);
        dlg_.setCompanyCode(company_);
        dlg_.setModelCode(a.model);
        ASSERT_TRUE(dlg_.Create(zulog_search_dlg::templateFor(a)));
        dlg_.ShowWindow(SW_SHOW);
        // The range: the recorder's day from 00:00 to 23:59:59.
        SYSTEMTIME from{2024, 5, 0, 1, 0, 0, 0, 0}, to{2024, 5, 0, 1, 23, 59, 59, 0};
        // Each end of the range is held by two pickers, and both get the full value: 1022 and 1034
        // the start, 1025 and 1023 the end. They can be set only after Create, and must be set
        // before the first search.
        SendDlgItemMessage(dlg_.m_hWnd, 1022, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&from));
        SendDlgItemMessage(dlg_.m_hWnd, 1034, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&from));
        SendDlgItemMessage(dlg_.m_hWnd, 1025, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&to));
        SendDlgItemMessage(dlg_.m_hWnd, 1023, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&to));
    }
    HWND item(int id) { return driver::control(dlg_.m_hWnd, id); }
    // The pump lets whatever the click posted finish, so callers can check the rows and calls at
    // once.
    void click(int id) {
        driver::click(item(id));
        pump();
    }
    int rows() { return static_cast<int>(SendMessage(item(list_id), LVM_GETITEMCOUNT, 0, 0)); }
    std::u16string cell(int row, int column) { return list_view::text(item(list_id), row, column); }
    bool enabled(int id) { return IsWindowEnabled(item(id)) != FALSE; }

    driver d_;
    scripted_main main_;
    // Zero stands for no special edition. recorder() and open() both read it, so it must not
    // change between them.
    WORD company_ = 0;
    zulog_search_dlg dlg_{nullptr};
};

} // namespace

// H.264 decides first and gives 113. Of the others, models 10 and 11 get 332 when they have a
// version, and the rest get 334: model 10 with version 0 falls there, and so does model 23 in
// spite of its version 5.
TEST_F(LogSearch, TemplateFollowsTheRecorder) {
    struct template_case {
        int model, version;
        bool h264;
        UINT expected;
    };
    const template_case cases[] = {{0, 0, true, 113},   {10, 3, false, 332}, {11, 1, false, 332},
                                   {10, 0, false, 334}, {23, 5, false, 334}, {3, 0, false, 334}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        scripted_connection a;
        a.model = c.model;
        a.version = c.version;
        a.h264 = c.h264;
        EXPECT_EQ(zulog_search_dlg::templateFor(a), c.expected);
    }
}

// One recorder and edition with the fetch it must lead to. call is the name the scripted
// connection records for the method used, and flags is the set of log kinds passed to it.
struct fetch_case {
    const char* name;
    int model, version;
    bool h264;
    WORD company;
    const char* call;
    int flags;
    int mask;           // -1: no channel mask passed
    int filter_numbers; // 0: plain fetch
};

// LogSearch already derives from ::testing::Test, so the parameter comes through
// WithParamInterface; TestWithParam would bring in a second Test base.
class LogSearchFetch : public LogSearch, public ::testing::WithParamInterface<fetch_case> {};

TEST_P(LogSearchFetch, KindFlagsAndTheCallFollowTheRecorderAndEdition) {
    const fetch_case& c = GetParam();
    company_ = c.company;
    auto& a = recorder(0, c.model, c.version, c.h264);
    // Four channels make the mask 0xF in the getLogEx cases. The VKA16Ex cases expect 0xFFFF or
    // 0xFF with the same four, so their mask does not come from this field.
    a.channels = 4;
    a.answers.push_back(records(0, 3));
    open(a);
    click(search);
    ASSERT_EQ(a.calls.size(), 1u);
    const auto& call = a.calls[0];
    EXPECT_EQ(call.name, c.call);
    EXPECT_EQ(call.flags, c.flags);
    EXPECT_EQ(call.channel_mask, c.mask);
    EXPECT_EQ(call.order, 1);
    // The hours are those that open() put into the pickers, which shows that the range is read
    // from the controls.
    EXPECT_EQ(call.from.hour, 0);
    EXPECT_EQ(call.to.hour, 23);
    if (c.filter_numbers) {
        EXPECT_EQ(call.fixed, (std::vector<int>{0, 0, 0, 100}));
        EXPECT_EQ(call.filter, filter_of(c.filter_numbers));
    }
    // Three records are less than a page of 100, and this is the first page, so there is nowhere
    // to go in either direction.
    EXPECT_EQ(rows(), 3);
    EXPECT_FALSE(enabled(next));
    EXPECT_FALSE(enabled(previous));
    // Edition 32 shows the boxes of the recorder's channels.
    EXPECT_EQ(IsWindowVisible(item(2004)) != FALSE, c.company == 32);
    // With four channels, box 2005 stays hidden even in edition 32, where 2004 is visible.
    EXPECT_FALSE(IsWindowVisible(item(2005)));
    // name is a char pointer; wrapping it in a string compares the characters and not the
    // addresses.
    if (std::string(c.name) == "zel_edition32") {
        EXPECT_FALSE(driver::grab(dlg_.m_hWnd, "zulog_search_dlg_channels").empty());
    }
}

// The case name becomes part of the test name, so it must be unique and made of letters, digits
// and underscores. The flags are written as one term for each group: the full VKA set adds up to
// 0x1FFFFFD, and the recorder without a version reaches 0x180CFFD, because the groups 0x3000,
// 0x30000, 0x40000 and 0x780000 are not in its template.
INSTANTIATE_TEST_SUITE_P(
    Variants, LogSearchFetch,
    ::testing::Values(fetch_case{"h264", 0, 0, true, 0, "getLog", 0x7F, -1, 0},
                      fetch_case{"h264_edition32", 0, 0, true, 32, "getLogEx", 0x7F, 0xF, 0},
                      fetch_case{"zel", 3, 0, false, 0, "getLog", 0xE02F, -1, 0},
                      fetch_case{"zel_edition32", 3, 0, false, 32, "getLogEx", 0xE02F, 0xF, 0},
                      fetch_case{"vka", 10, 3, false, 0, "getLogVKA16",
                                 0x4000 | 0x40000 | 0xFFD | 0x8000 | 0x780000 | 0x3000 | 0x30000 | 0x1800000,
                                 -1, 8},
                      // A VKA recorder without a version word opens the other template: only its boxes count.
                      fetch_case{"vka_without_version", 10, 0, false, 0, "getLogVKA16",
                                 0x4000 | 0xFFD | 0x8000 | 0x1800000, -1, 8},
                      fetch_case{"vka_edition32_nine_numbers", 10, 12, false, 32, "getLogVKA16Ex",
                                 0x4000 | 0x40000 | 0xFFD | 0x8000 | 0x780000 | 0x3000 | 0x30000 | 0x1800000,
                                 0xFFFF, 9},
                      fetch_case{"vkd", 23, 0, false, 0, "getLogVKA16Ex", 0x2D, 0xFFFF, 8},
                      // A QX 122 has 8 channels.
                      fetch_case{"qx", 122, 0, false, 0, "getLogVKA16Ex", 0x2D, 0xFF, 8}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LogSearch, PagesOfAHundredSkipWhatWasShownAndNumberOn) {
    auto& a = recorder(0, 3);
    a.answers.push_back(records(0, 100));
    // The recorder answers page 2 from the last record's time, so that record comes again first.
    a.answers.push_back(records(99, 100));
    a.answers.push_back(records(0, 100));
    open(a);
    click(search);
    ASSERT_EQ(rows(), 100);
    EXPECT_EQ(cell(0, 0), u"1");
    EXPECT_EQ(cell(99, 0), u"100");
    EXPECT_TRUE(enabled(next));
    EXPECT_FALSE(enabled(previous));
    EXPECT_FALSE(driver::grab(dlg_.m_hWnd, "zulog_search_dlg").empty());

    click(next);
    ASSERT_EQ(a.calls.size(), 2u);
    // The second page starts from the time of the last record shown and not from the range's
    // start. That keeps records of the same minute within reach at the price of one repeat.
    EXPECT_EQ(a.calls[1].from.hour, 11); // record 99: 11:39
    EXPECT_EQ(a.calls[1].from.minute, 39);
    // The answer holds records 99 to 198, and the repeated record 99 is dropped. Numbering goes on
    // from the 100 rows of page one, so the first row is 101.
    ASSERT_EQ(rows(), 99);
    EXPECT_EQ(cell(0, 0), u"101");
    EXPECT_EQ(cell(0, 2), u"2024-05-01 11:40:00"); // record 100
    EXPECT_TRUE(enabled(previous));
    // Next stays enabled with 99 rows on show, because the recorder did send a full hundred before
    // the repeat was dropped.
    EXPECT_TRUE(enabled(next));
    EXPECT_EQ(SendMessage(item(pages), CB_GETCOUNT, 0, 0), 2);
    EXPECT_EQ(SendMessage(item(pages), CB_GETCURSEL, 0, 0), 1);

    click(previous);
    // Going back fetches again from 10:00, the time of the first record on page one, although the
    // pickers still say 00:00.
    EXPECT_EQ(a.calls[2].from.hour, 10);
    EXPECT_EQ(a.calls[2].from.minute, 0);
    EXPECT_EQ(cell(0, 0), u"1");
    EXPECT_FALSE(enabled(previous));
    EXPECT_EQ(SendMessage(item(pages), CB_GETCURSEL, 0, 0), 0);
}

TEST_F(LogSearch, ASecondPageHoldingOnlyTheLastShownRecordIsEmpty) {
    auto& a = recorder(0, 3);
    a.answers.push_back(records(0, 100));
    a.answers.push_back(records(99, 1));
    open(a);
    click(search);
    click(next);
    // The single record sent is the one already shown, so skipping it leaves nothing.
    EXPECT_EQ(rows(), 0);
    EXPECT_FALSE(enabled(next));
    // The selector still moved to page 2, whose last record is the skip record.
    EXPECT_EQ(SendMessage(item(pages), CB_GETCOUNT, 0, 0), 2);
}

TEST_F(LogSearch, NinetyNineRecordsLeaveNextDisabledAndThePageSelectorRefetches) {
    auto& a = recorder(0, 3);
    a.answers.push_back(records(0, 100));
    a.answers.push_back(records(99, 50));
    a.answers.push_back(records(0, 100));
    open(a);
    click(search);
    click(next);
    // Records 99 to 148 arrive and the repeat goes, which leaves 49. Fifty sent is short of a
    // page, so Next is disabled.
    EXPECT_EQ(rows(), 49);
    EXPECT_FALSE(enabled(next));
    // Picking page one in the selector has the same effect as Previous: a third fetch, numbering
    // from 1 again and Next enabled.
    driver::pick(item(pages), 0);
    pump();
    ASSERT_EQ(a.calls.size(), 3u);
    EXPECT_EQ(cell(0, 0), u"1");
    EXPECT_FALSE(enabled(previous));
    EXPECT_TRUE(enabled(next));
}

TEST_F(LogSearch, NoKindTickedClearsTheListAndNextFetchesNothing) {
    auto& a = recorder(0, 3);
    a.answers.push_back(records(0, 100));
    open(a);
    click(search);
    // Each click unticks one kind, so none is left when Next is clicked. The full first page had
    // left Next enabled, so the click does reach the dialog.
    for (int box : {227, 228, 229, 230})
        click(box);
    click(next);
    EXPECT_EQ(rows(), 0);
    EXPECT_FALSE(enabled(next));
    EXPECT_EQ(a.calls.size(), 1u);
}

TEST_F(LogSearch, StartNotBeforeEndWarnsAndFetchesNothing) {
    auto& a = recorder(0, 3);
    open(a);
    // The third member of SYSTEMTIME is the day of the week, so this is 00:00 on 1 May. With both
    // ends equal the range is empty, and that counts as a wrong range just as a reversed one
    // would.
    SYSTEMTIME same{2024, 5, 0, 1, 0, 0, 0, 0};
    for (int id : {1022, 1034, 1025, 1023})
        SendDlgItemMessage(dlg_.m_hWnd, id, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&same));
    click(search);
    EXPECT_TRUE(a.calls.empty());
    ASSERT_EQ(d_.message_boxes().size(), 1u);
    EXPECT_EQ(d_.message_boxes()[0].text, viewer::language_text(20253));
    EXPECT_EQ(d_.message_boxes()[0].caption, viewer::language_text(10058));
    EXPECT_EQ(d_.message_boxes()[0].icon(), MB_ICONWARNING);
}

TEST_F(LogSearch, DetailedFetchErrorsShowTheirTextsAndEdition71NamesItsProduct) {
    struct error_case {
        int code;
        WORD company;
        // Zero means that no message box is expected for the code.
        lang::text_id text;
    };
    const error_case cases[] = {{1014, 0, 20131},
                                {1018, 0, 30035},
                                {1034, 0, 30120},
                                {1035, 0, 30128},
                                {1036, 0, 30129},
                                {1037, 0, 30126},
                                {1038, 0, 30127},
                                {1034, 71, 30120},
                                {1036, 71, 30129},
                                {1038, 71, 30127},
                                {1099, 0, 30042},
                                // Unanswered: the main dialog names the recorder, the log says nothing.
                                {1001, 0, 0},
                                {1002, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // The cases share one fixture, so message boxes and queued answers from the case before
        // are cleared and the window is destroyed at the end of each pass. The next open() creates
        // it again on the same object.
        d_.clear_message_boxes();
        company_ = c.company;
        auto& a = recorder(0, 23);
        a.answers.clear();
        a.answers.push_back(log_answer{c.code, {}});
        open(a);
        click(search);
        if (c.text == 0) {
            EXPECT_TRUE(d_.message_boxes().empty()) << "a recorder that did not answer is told as no log";
            EXPECT_EQ(rows(), 0);
            dlg_.DestroyWindow();
            continue;
        }
        ASSERT_EQ(d_.message_boxes().size(), 1u);
        std::u16string expected = viewer::language_text(c.text);
        if (c.company == 71) {
            // Swaps the product name wherever it occurs in the text. The loop ends because the new
            // name does not contain the old one.
            for (auto at = expected.find(u"Durvel"); at != std::u16string::npos;
                 at = expected.find(u"Durvel"))
                expected.replace(at, 6, u"Pravix");
            // Makes sure that the text really held the name; without it the case would pass even
            // if the dialog replaced nothing.
            EXPECT_NE(expected, viewer::language_text(c.text));
        }
        EXPECT_EQ(d_.message_boxes()[0].text, expected);
        EXPECT_EQ(rows(), 0);
        dlg_.DestroyWindow();
    }
}

TEST_F(LogSearch, SystemLogRowsJoinTheRecordTextAndTurnPercent20IntoSpaces) {
    auto& a = recorder(0, 0, 0, true);
    log_answer answer;
    answer.records.push_back(log_record(0, "front%20door%20cam"));
    a.answers.push_back(answer);
    open(a);
    click(search);
    ASSERT_EQ(rows(), 1);
    EXPECT_EQ(cell(0, 1), u"1");
    // Channel value 0 shows as 1, and the record's text follows the description after a colon,
    // with both %20 marks turned into spaces.
    EXPECT_EQ(cell(0, 3), lang::format_text(viewer::language_text(20257), {1}) + u": front door cam");
    EXPECT_FALSE(driver::grab(dlg_.m_hWnd, "zulog_search_dlg_h264").empty());
}

TEST_F(LogSearch, EventRowsOfTheVkaTemplate) {
    auto& a = recorder(0, 10, 4);
    log_answer answer;
    for (int i = 0; i < 6; ++i) {
        dvr_log_record r = log_record(i, "Door");
        r.category = static_cast<std::uint16_t>(14 + i % 3);
        // Sub-code and value differ on purpose: record 5 has sub_category 5 and value 1, so the 6
        // expected in the channel column can come only from the sub-code plus one.
        r.sub_category = static_cast<std::uint16_t>(i);
        answer.records.push_back(r);
    }
    a.answers.push_back(answer);
    open(a);
    click(search);
    ASSERT_EQ(rows(), 6);
    EXPECT_EQ(cell(0, 3), lang::format_text(viewer::language_text(20283), {1}));
    EXPECT_EQ(cell(5, 1), u"6");
    // "All" follows the boxes and the boxes follow "All".
    click(233);
    EXPECT_EQ(IsDlgButtonChecked(dlg_.m_hWnd, 269), static_cast<UINT>(BST_UNCHECKED));
    click(233);
    EXPECT_EQ(IsDlgButtonChecked(dlg_.m_hWnd, 269), static_cast<UINT>(BST_CHECKED));
    // Unticking "All" must take the eight kind boxes with it; the click after the loop ticks them
    // again for the picture.
    click(269);
    for (int box : {227, 268, 230, 228, 232, 233, 239, 229})
        EXPECT_EQ(IsDlgButtonChecked(dlg_.m_hWnd, box), static_cast<UINT>(BST_UNCHECKED)) << box;
    click(269);
    EXPECT_FALSE(driver::grab(dlg_.m_hWnd, "zulog_search_dlg_vka").empty());
}

TEST_F(LogSearch, RowsMoveTheTimeLineAndClosingEnablesTheViewerButton) {
    auto& a = recorder(0, 3);
    a.answers.push_back(records(0, 5));
    open(a);
    click(search);
    // Row 2 holds the third record, 10:02, converted by the recorder's clock. The zeroed rectangle
    // below asks LVM_GETITEMRECT for the bounds of the whole row.
    const std::int32_t third = a.clock.toTime(log_record(2).time, 0);
    RECT rc{};
    SendMessage(item(list_id), LVM_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&rc));
    const POINT at{rc.left + 10, (rc.top + rc.bottom) / 2};
    driver::double_click_at(item(list_id), at);
    pump();
    ASSERT_GE(main_.events.size(), 2u);
    // A double click moves the time line first and then sends a second request. The button behind
    // IDCANCEL repeats the move alone for the row still selected and leaves the window open, so OK
    // can be clicked afterwards.
    EXPECT_EQ(main_.events[0], (fired{"move_tl_cursor", third, 1, 0}));
    EXPECT_EQ(main_.events[1], (fired{"event", 1, 0, 0}));
    main_.events.clear();
    click(IDCANCEL);
    ASSERT_EQ(main_.events.size(), 1u);
    EXPECT_EQ(main_.events[0], (fired{"move_tl_cursor", third, 1, 0}));
    main_.events.clear();
    click(IDOK);
    EXPECT_EQ(dlg_.m_hWnd, nullptr);
    ASSERT_EQ(main_.events.size(), 1u);
    EXPECT_EQ(main_.events[0], (fired{"log_viewer_enable", 1, 0, 0}));
}

// Escape closes the Search Log as its OK does, wherever the keyboard is in it; the Go to timelane button
// keeps its own work.
TEST_F(LogSearch, EscapeClosesTheWindowAsOkDoes) {
    auto& a = recorder(0, 3);
    a.answers.push_back(records(0, 5));
    open(a);
    click(search);
    // The person clicked a row: the keyboard is at the list.
    driver::click(item(list_id));
    pump();
    // Escape must not act as the IDCANCEL button does here: that would move the time line and keep
    // the window. The last event has to be the one that OK sends.
    driver::press_key(item(list_id), Qt::Key_Escape);
    pump();
    EXPECT_EQ(dlg_.m_hWnd, nullptr) << "Escape left the window open";
    EXPECT_EQ(main_.events.back(), (fired{"log_viewer_enable", 1, 0, 0}));
}

TEST_F(LogSearch, TheBlockIsFreedByTheDeleterOfTheConnectionThatFetchedIt) {
    // An H.264 block (array) is kept while the search moves to an MPEG-4 recorder (malloc), and
    // each is freed by its own deleter: a mismatch trips the sanitizers.
    auto& h264 = recorder(0, 0, 0, true);
    h264.answers.push_back(records(0, 3));
    open(h264);
    click(search);
    // This changes the searched slot without reopening the window, so the second search replaces a
    // block whose connection is no longer the chosen one. The deleter therefore has to be kept
    // with the block.
    auto& mpeg4 = recorder(1, 3);
    mpeg4.answers.push_back(records(0, 2));
    click(search);
    EXPECT_EQ(rows(), 2);
    dlg_.DestroyWindow();
}
