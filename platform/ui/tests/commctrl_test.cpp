/*
 * Builds one dialog holding the common controls, drives it with Win32 messages and simulated mouse
 * and key input, and checks both the answers and what the parent is told. The controls are reached
 * as HWNDs, while ui::view_of gives the Qt widget behind a handle where pixels matter. The
 * CommonControls fixture routes the dialog's traffic into a record through g_record; tests read it
 * with codes() and may install on_notify to look at a notification or answer it. Most tests
 * contrast a change by the program with the same change by a person. The ImageList tests need no
 * dialog and check pixels drawn into a memory bitmap.
 */
#include "ui_test_util.h"

#include "ui/commctrl.h"
#include "ui/icon.h"

#include <QApplication>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

using namespace ui_test;
using ui::testing::driver;

namespace {

constexpr UINT IDD_COMMON = 9300;
// Values run on from TAB, so SLIDER is 4001 and TIME is 4008. They serve both as template ids and
// as the sender ids that codes() compares.
enum : int { TAB = 4000, SLIDER, PROGRESS, BUDDY, SPIN, DATE, LIST, TREE, TIME };

const DWORD vt = WS_VISIBLE | WS_TABSTOP;
// Registered when the program's statics are initialised, so SetUp can create the dialog by id
// alone. Positions and sizes are dialog units, not pixels. BUDDY has to stand directly before
// SPIN: UDS_AUTOBUDDY takes the preceding control as the buddy, and UDS_SETBUDDYINT then writes
// the position into it.
const ui::dialog_template_registration common_dialog{
    {IDD_COMMON,
     WS_POPUP | WS_CAPTION | WS_VISIBLE,
     0,
     0,
     0,
     360,
     240,
     u"Common",
     u"MS Shell Dlg",
     8,
     {
         {TAB, WC_TABCONTROL, vt, 0, u"", 5, 5, 150, 40},
         {SLIDER, TRACKBAR_CLASS, vt | TBS_AUTOTICKS, 0, u"", 5, 50, 150, 20},
         {PROGRESS, PROGRESS_CLASS, WS_VISIBLE, 0, u"", 5, 75, 150, 10},
         {BUDDY, WC_EDIT, vt, 0, u"0", 5, 90, 40, 12},
         {SPIN, UPDOWN_CLASS, WS_VISIBLE | UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ALIGNRIGHT, 0, u"", 45, 90,
          10, 12},
         {DATE, DATETIMEPICK_CLASS, vt | DTS_UPDOWN, 0, u"", 5, 110, 100, 14},
         {LIST, WC_LISTVIEW, vt | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS, WS_EX_CLIENTEDGE, u"", 170,
          5, 180, 100},
         {TREE, WC_TREEVIEW, vt | TVS_HASBUTTONS | TVS_LINESATROOT, WS_EX_CLIENTEDGE, u"", 170, 110, 180,
          120},
         {TIME, DATETIMEPICK_CLASS, vt | DTS_TIMEFORMAT, 0, u"", 5, 130, 100, 14},
     }}};

// Gives each test a fresh dialog and an empty record, so no selection, range or notification
// carries over from one test to the next.
class CommonControls : public ::testing::Test {
protected:
    // The record is hooked up before the dialog is created, because creation already sends
    // messages to recording_proc. Queued Qt events are run before clear(), so that late start-up
    // notifications are dropped here instead of turning up in a test's expected list.
    void SetUp() override {
        rec_.end_on_buttons = false;
        g_record = &rec_;
        dlg_ = CreateDialogParam(nullptr, MAKEINTRESOURCE(IDD_COMMON), nullptr, recording_proc, 0);
        ASSERT_TRUE(dlg_);
        QApplication::processEvents();
        clear();
    }
    // Runs even when SetUp stopped at its assertion, hence the null check. The window goes first,
    // while g_record still points at a live record, since destruction sends messages too; the
    // pointer is reset because rec_ ends with the fixture.
    void TearDown() override {
        if (dlg_)
            DestroyWindow(dlg_);
        g_record = nullptr;
    }
    // Empties the recorded lists only. An on_notify handler stays installed and goes on answering
    // after this call.
    void clear() {
        rec_.notifies.clear();
        rec_.scrolls.clear();
        rec_.commands.clear();
    }
    // Gives one control's notification codes in the order they arrived. Nothing is consumed: a
    // second call returns the same codes again until the test calls clear().
    std::vector<UINT> codes(int id) {
        std::vector<UINT> out;
        for (auto [from, code] : rec_.notifies) {
            // Custom-draw notifications come with painting, so their number depends on repaints
            // and would make exact comparisons of the list unstable.
            if (from == id && code != NM_CUSTOMDRAW)
                out.push_back(code);
        }
        return out;
    }
    HWND ctl(int id) const { return GetDlgItem(dlg_, id); }
    record rec_;
    HWND dlg_ = nullptr;
};

TEST_F(CommonControls, TabsChangeOnlyWhenAPersonPicksAndTheParentAgrees) {
    HWND tab = ctl(TAB);
    const WCHAR* names[] = {u"General", u"Display", u"Sound"};
    for (int i = 0; i < 3; ++i) {
        // The lParam is 100 plus the index, so the tab at index 1 must later give back 101. Only
        // the fields named in the mask, text and lParam, count here.
        TCITEM item{TCIF_TEXT | TCIF_PARAM, 0, 0, const_cast<LPWSTR>(names[i]), 0, -1, 100 + i};
        EXPECT_EQ(SendMessage(tab, TCM_INSERTITEM, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item)),
                  i);
    }
    // No selection has been set yet: inserting the first tab into an empty control selects it.
    EXPECT_EQ(SendMessage(tab, TCM_GETCURSEL, 0, 0), 0);
    // TCM_SETCURSEL answers the previous selection, here 0, not the new one. The empty code list
    // after it shows that the program's own change is silent.
    EXPECT_EQ(SendMessage(tab, TCM_SETCURSEL, 2, 0), 0);
    EXPECT_EQ(codes(TAB), std::vector<UINT>{});
    WCHAR buf[16];
    // For reading, the caller supplies the buffer and its size in characters, terminator included.
    TCITEM got{TCIF_TEXT | TCIF_PARAM, 0, 0, buf, 16, 0, 0};
    ASSERT_TRUE(SendMessage(tab, TCM_GETITEM, 1, reinterpret_cast<LPARAM>(&got)));
    EXPECT_EQ(std::u16string(buf), u"Display");
    EXPECT_EQ(got.lParam, 101);

    RECT r;
    SendMessage(tab, TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r));
    driver::click_at(tab, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    // A person's click asks first with TCN_SELCHANGING and reports with TCN_SELCHANGE once the tab
    // has moved, from index 2 to 1.
    EXPECT_EQ(codes(TAB), (std::vector<UINT>{TCN_SELCHANGING, TCN_SELCHANGE}));
    EXPECT_EQ(SendMessage(tab, TCM_GETCURSEL, 0, 0), 1);

    clear();
    // Answering TRUE to TCN_SELCHANGING vetoes the move. The click on tab 0 then yields the
    // question alone, with no TCN_SELCHANGE, and the selection stays at 1.
    rec_.on_notify = [](NMHDR* nm) -> LRESULT { return nm->code == TCN_SELCHANGING ? TRUE : 0; };
    SendMessage(tab, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r));
    driver::click_at(tab, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    EXPECT_EQ(codes(TAB), std::vector<UINT>{TCN_SELCHANGING});
    EXPECT_EQ(SendMessage(tab, TCM_GETCURSEL, 0, 0), 1);
}

TEST_F(CommonControls, SliderReportsAPersonsMovesAsScrollCodes) {
    HWND s = ctl(SLIDER);
    // MAKELPARAM packs the minimum in the low word and the maximum in the high word, giving 0 to
    // 50.
    SendMessage(s, TBM_SETRANGE, TRUE, MAKELPARAM(0, 50));
    SendMessage(s, TBM_SETPAGESIZE, 0, 10);
    SendMessage(s, TBM_SETPOS, TRUE, 20);
    EXPECT_EQ(SendMessage(s, TBM_GETPOS, 0, 0), 20);
    EXPECT_EQ(SendMessage(s, TBM_GETRANGEMAX, 0, 0), 50);
    // Setting range, page size and position from the program sends no scroll message; the entries
    // read below come from the two keys alone.
    EXPECT_TRUE(rec_.scrolls.empty());
    driver::press_key(s, Qt::Key_Right);
    driver::press_key(s, Qt::Key_PageUp);
    std::vector<WORD> got;
    // The position in each entry is not compared here; the final position is read from the slider
    // instead.
    for (auto& [msg, code, pos, from] : rec_.scrolls) {
        EXPECT_EQ(msg, WM_HSCROLL);
        EXPECT_EQ(from, s);
        got.push_back(code);
    }
    // Each key gives its movement code followed by TB_ENDTRACK. Both keys raise the value: 20 plus
    // a line of 1 plus the page of 10 makes 31.
    EXPECT_EQ(got, (std::vector<WORD>{TB_LINEDOWN, TB_ENDTRACK, TB_PAGEDOWN, TB_ENDTRACK}));
    EXPECT_EQ(SendMessage(s, TBM_GETPOS, 0, 0), 31);
}

TEST_F(CommonControls, ProgressPositionsTable) {
    // One message with its arguments, the answer it must give and the position PBM_GETPOS must
    // report afterwards.
    struct step {
        UINT msg;
        WPARAM wp;
        LPARAM lp;
        LRESULT expected;
        int pos_after;
    };
    // The steps build on each other, so their order matters. Most answers are the old value: the
    // new range returns the old 0 to 100, setting 250 returns 50 and stops at 200, and taking 30
    // away returns 200 and leaves 170. PBM_SETSTEP returns the default step of 10. Stepping by 20
    // goes from 170 to 190, then 210 passes the end of 200 and lands on 10. PBM_GETRANGE with
    // FALSE asks for the upper limit.
    const step steps[] = {
        {PBM_SETRANGE32, 0, 200, MAKELONG(0, 100), 0},
        {PBM_SETPOS, 50, 0, 0, 50},
        {PBM_SETPOS, 250, 0, 50, 200}, // held to the range
        {PBM_DELTAPOS, static_cast<WPARAM>(-30), 0, 200, 170},
        {PBM_SETSTEP, 20, 0, 10, 170},
        {PBM_STEPIT, 0, 0, 170, 190},
        {PBM_STEPIT, 0, 0, 190, 10}, // past the end it starts over
        {PBM_GETRANGE, FALSE, 0, 200, 10},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        // Names the failing row, which the shared expectations below could not tell apart
        // otherwise.
        SCOPED_TRACE(testing::Message() << "step " << i);
        EXPECT_EQ(SendMessage(ctl(PROGRESS), steps[i].msg, steps[i].wp, steps[i].lp), steps[i].expected);
        EXPECT_EQ(SendMessage(ctl(PROGRESS), PBM_GETPOS, 0, 0), steps[i].pos_after);
    }
}

TEST_F(CommonControls, SpinAsksBeforeMovingAndUpdatesItsBuddy) {
    HWND spin = ctl(SPIN);
    // No UDM_SETBUDDY was sent; the pairing comes from the style and the order of the template.
    EXPECT_EQ(reinterpret_cast<HWND>(SendMessage(spin, UDM_GETBUDDY, 0, 0)), ctl(BUDDY));
    // The low end travels in wParam and the high end in lParam. Position 9 is one below the top,
    // so one step reaches the limit and the next has nowhere to go.
    SendMessage(spin, UDM_SETRANGE32, 0, 10);
    SendMessage(spin, UDM_SETPOS32, 0, 9);
    EXPECT_EQ(driver::text(ctl(BUDDY)), u"9");
    NMUPDOWN last{};
    // The structure is copied out because the pointer is only good while the notification is being
    // handled. Returning 0 lets the move go ahead.
    rec_.on_notify = [&](NMHDR* nm) -> LRESULT {
        if (nm->code == UDN_DELTAPOS)
            last = *reinterpret_cast<NMUPDOWN*>(nm);
        return 0;
    };
    driver::spin(spin, +1);
    EXPECT_EQ(codes(SPIN), std::vector<UINT>{UDN_DELTAPOS});
    // UDN_DELTAPOS comes before the move: iPos is still the old 9 and iDelta the step wanted. The
    // first scroll message that follows carries the new position, 10.
    EXPECT_EQ(last.iPos, 9);
    EXPECT_EQ(last.iDelta, 1);
    ASSERT_EQ(rec_.scrolls.size(), 2u);
    EXPECT_EQ(std::get<1>(rec_.scrolls[0]), SB_THUMBPOSITION);
    EXPECT_EQ(std::get<2>(rec_.scrolls[0]), 10);
    EXPECT_EQ(driver::text(ctl(BUDDY)), u"10");
    clear();
    driver::spin(spin, +1); // at the top: asked, but nothing moves
    EXPECT_EQ(codes(SPIN), std::vector<UINT>{UDN_DELTAPOS});
    EXPECT_TRUE(rec_.scrolls.empty());
    clear();
    // A non-zero answer to UDN_DELTAPOS cancels the step, so no scroll message follows and the
    // position stays at 10 although 9 is within the range.
    rec_.on_notify = [](NMHDR* nm) -> LRESULT { return nm->code == UDN_DELTAPOS ? TRUE : 0; };
    driver::spin(spin, -1); // the parent refuses
    EXPECT_TRUE(rec_.scrolls.empty());
    EXPECT_EQ(SendMessage(spin, UDM_GETPOS32, 0, 0), 10);
}

TEST_F(CommonControls, DateTimePickerSetsSilentlyAndAnnouncesAPersonsChange) {
    HWND dt = ctl(DATE);
    // Fields run year, month, day of week, day, then the time. The day of week is passed as 0 and
    // must come back worked out from the date: 4, with Sunday counted as 0.
    SYSTEMTIME in{2024, 2, 0, 29, 13, 14, 15, 0};
    EXPECT_TRUE(SendMessage(dt, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&in)));
    EXPECT_EQ(codes(DATE), std::vector<UINT>{});
    SYSTEMTIME out{};
    EXPECT_EQ(SendMessage(dt, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&out)), GDT_VALID);
    EXPECT_EQ(out.wYear, 2024);
    EXPECT_EQ(out.wDay, 29);
    EXPECT_EQ(out.wDayOfWeek, 4); // a Thursday
    EXPECT_EQ(out.wSecond, 15);
    // 30 February does not exist, so the picker answers FALSE to the set.
    SYSTEMTIME bad{2023, 2, 0, 30, 0, 0, 0, 0};
    EXPECT_FALSE(SendMessage(dt, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&bad)));
    // Text in single quotes is literal. hh is the twelve-hour form with tt as its marker, so 13:14
    // shows as 01:14 PM.
    SendMessage(dt, DTM_SETFORMAT, 0, reinterpret_cast<LPARAM>(u"yyyy'/'MM'/'dd hh':'mm tt"));
    EXPECT_EQ(driver::text(dt), u"2024/02/29 01:14 PM");
    NMDATETIMECHANGE seen{};
    rec_.on_notify = [&](NMHDR* nm) -> LRESULT {
        if (nm->code == DTN_DATETIMECHANGE)
            seen = *reinterpret_cast<NMDATETIMECHANGE*>(nm);
        return 0;
    };
    // The key acts on the section that is current once the picker has focus. The record needs no
    // clearing first, since both sets by the program and the format change leave it without an
    // entry from this control.
    driver::focus(dt);
    driver::press_key(dt, Qt::Key_Up);
    EXPECT_EQ(codes(DATE), std::vector<UINT>{DTN_DATETIMECHANGE});
    SendMessage(dt, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&out));
    // The notification must carry the same date that the picker then reports, so a parent can use
    // it without asking back.
    EXPECT_EQ(seen.dwFlags, GDT_VALID);
    EXPECT_EQ(seen.st.wYear, out.wYear);
    // Packs the date into one number, 2024 * 10000 + 2 * 100 + 29 = 20240229, so a change in year,
    // month or day makes it differ.
    EXPECT_NE(out.wYear * 10000 + out.wMonth * 100 + out.wDay, 20240229); // the first section moved
}

// A click into a field of a time picker selects it; digits typed go into it, and once the field is
// complete (or no further digit could follow) the next field takes the digits that come. The last
// field, once full, starts again. Each change is announced with the time shown.
TEST_F(CommonControls, DateTimePickerTakesDigitsIntoTheClickedFieldAndMovesOn) {
    HWND t = ctl(TIME);
    // One typing session: the field clicked, the digits typed and the whole time expected
    // afterwards, including the fields that must not change.
    struct row {
        const char* name;
        int field; // clicked: 0 hour, 1 minute, 2 second
        const char* digits;
        WORD hour, minute, second;
    };
    // Each row starts at 10:00:18. "1425" fills the hour with 14 and the minute with 25, leaving
    // 18 seconds. "345" gives minute 34 and second 5. "078" fills the seconds with 07, then 8
    // begins them again. In "39" no hour starts with 3 and has a second digit, so 3 stands and 9
    // goes to the minute.
    const row rows[] = {
        {"into the hour, then on into the minute", 0, "1425", 14, 25, 18},
        {"into the minute, then on into the second", 1, "345", 10, 34, 5},
        {"into the second; once full it starts again", 2, "078", 10, 0, 8},
        {"a digit no hour goes on from moves on at once", 0, "39", 3, 9, 18},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // Setting the full time again for each row keeps the rows independent of one another.
        SYSTEMTIME start{2024, 2, 0, 29, 10, 0, 18, 0};
        ASSERT_TRUE(SendMessage(t, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&start)));
        clear();
        NMDATETIMECHANGE seen{};
        rec_.on_notify = [&](NMHDR* nm) -> LRESULT {
            if (nm->code == DTN_DATETIMECHANGE)
                seen = *reinterpret_cast<NMDATETIMECHANGE*>(nm);
            return 0;
        };
        ASSERT_TRUE(driver::click_field(t, r.field));
        // Qt's digit keys are consecutive, so '4' becomes Key_0 + 4. Keys go to whatever has the
        // focus, which the click on the field has to have placed.
        for (const char* c = r.digits; *c != 0; ++c)
            ASSERT_TRUE(driver::press_key_at_focus(Qt::Key_0 + (*c - '0')));
        SYSTEMTIME out{};
        ASSERT_EQ(SendMessage(t, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&out)), GDT_VALID);
        EXPECT_EQ(out.wHour, r.hour);
        EXPECT_EQ(out.wMinute, r.minute);
        EXPECT_EQ(out.wSecond, r.second);
        EXPECT_EQ(out.wDay, 29) << "the date stays";
        EXPECT_FALSE(codes(TIME).empty()) << "the change is announced";
        // seen is overwritten at each change, so it holds the last announcement, and that must
        // match the final time.
        EXPECT_EQ(std::tuple(seen.st.wHour, seen.st.wMinute, seen.st.wSecond),
                  std::tuple(out.wHour, out.wMinute, out.wSecond));
        // The handler refers to this round's seen, so it is removed before that variable goes out
        // of scope.
        rec_.on_notify = nullptr;
    }
    driver::grab(t, "DateTimePicker_typed");
}

TEST_F(CommonControls, ListViewItemsSubItemsSelectionAndNotifications) {
    HWND lv = ctl(LIST);
    // A mask of 0 in wParam means that all extended style bits are taken from lParam.
    SendMessage(lv, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    LVCOLUMN c0{LVCF_TEXT | LVCF_WIDTH, 0, 80, const_cast<LPWSTR>(u"Name"), 0, 0, 0, 0};
    LVCOLUMN c1{
        LVCF_TEXT | LVCF_WIDTH | LVCF_FMT, LVCFMT_RIGHT, 60, const_cast<LPWSTR>(u"Value"), 0, 1, 0, 0};
    EXPECT_EQ(SendMessage(lv, LVM_INSERTCOLUMN, 0, reinterpret_cast<LPARAM>(&c0)), 0);
    EXPECT_EQ(SendMessage(lv, LVM_INSERTCOLUMN, 1, reinterpret_cast<LPARAM>(&c1)), 1);
    EXPECT_EQ(SendMessage(lv, LVM_GETCOLUMNWIDTH, 1, 0), 60);
    const WCHAR* names[] = {u"cam 1", u"cam 2", u"cam 3"};
    for (int i = 0; i < 3; ++i) {
        // Index 99 lies beyond the end, so each item lands at the current count: 0, 1, 2. Its
        // lParam is 10 plus that index, which lets later notifications be matched to the row.
        LVITEM it{LVIF_TEXT | LVIF_PARAM, 99, 0, 0, 0, const_cast<LPWSTR>(names[i]), 0, 0, 10 + i, 0};
        EXPECT_EQ(SendMessage(lv, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&it)),
                  i); // past the end appends
        // The row comes from wParam; the structure supplies the sub-item, here column 1.
        LVITEM sub{LVIF_TEXT, i, 1, 0, 0, const_cast<LPWSTR>(u"on"), 0, 0, 0, 0};
        SendMessage(lv, LVM_SETITEMTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&sub));
    }
    EXPECT_EQ(SendMessage(lv, LVM_GETITEMCOUNT, 0, 0), 3);
    WCHAR buf[16];
    // Asks for column 1 of the row given in wParam. The answer is the number of characters copied,
    // 2 for "on", and 0 for a column that does not exist.
    LVITEM q{0, 0, 1, 0, 0, buf, 16, 0, 0, 0};
    EXPECT_EQ(SendMessage(lv, LVM_GETITEMTEXT, 2, reinterpret_cast<LPARAM>(&q)), 2);
    EXPECT_EQ(std::u16string(buf), u"on");
    q.iSubItem = 5; // no such column
    EXPECT_EQ(SendMessage(lv, LVM_GETITEMTEXT, 2, reinterpret_cast<LPARAM>(&q)), 0);

    std::vector<NMLISTVIEW> changes;
    int clicked = -2;
    // Watches two things at once: every item change is kept, and clicked takes the row of the last
    // click. It starts at -2 because -1 is the list view's own value for no item.
    rec_.on_notify = [&](NMHDR* nm) -> LRESULT {
        if (nm->code == LVN_ITEMCHANGED)
            changes.push_back(*reinterpret_cast<NMLISTVIEW*>(nm));
        if (nm->code == NM_CLICK)
            clicked = reinterpret_cast<NMITEMACTIVATE*>(nm)->iItem;
        return 0;
    };
    // The first state value is the wanted state and the second the mask of bits to change, so
    // other state bits of the row stay as they are.
    LVITEM sel{LVIF_STATE, 0, 0, LVIS_SELECTED, LVIS_SELECTED, nullptr, 0, 0, 0, 0};
    ASSERT_TRUE(SendMessage(lv, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&sel)));
    ASSERT_EQ(changes.size(), 1u); // the program's selection is announced too
    EXPECT_EQ(changes[0].iItem, 1);
    EXPECT_EQ(changes[0].uNewState & LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_EQ(changes[0].uOldState & LVIS_SELECTED, 0u);
    // The change carries the row's own lParam, 10 + 1 for row 1.
    EXPECT_EQ(changes[0].lParam, 11);
    // Starting from -1 searches from the first row on, that row included.
    EXPECT_EQ(SendMessage(lv, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 1);
    EXPECT_EQ(SendMessage(lv, LVM_GETSELECTEDCOUNT, 0, 0), 1);

    changes.clear();
    RECT r;
    ASSERT_TRUE(SendMessage(lv, LVM_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&r)));
    driver::click_at(lv, POINT{r.left + 20, (r.top + r.bottom) / 2});
    EXPECT_EQ(clicked, 2);
    // Moving the selection by a click may be told in several changes. The flags look for the two
    // that matter, row 1 losing and row 2 gaining the selection, without fixing their order or
    // number.
    bool deselected_1 = false, selected_2 = false;
    for (auto& c : changes) {
        deselected_1 |= c.iItem == 1 && !(c.uNewState & LVIS_SELECTED) && (c.uOldState & LVIS_SELECTED);
        selected_2 |= c.iItem == 2 && (c.uNewState & LVIS_SELECTED);
    }
    EXPECT_TRUE(deselected_1);
    EXPECT_TRUE(selected_2);
    LVHITTESTINFO hit{POINT{r.left + 5, (r.top + r.bottom) / 2}, 0, 0, 0};
    EXPECT_EQ(SendMessage(lv, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 2);

    EXPECT_TRUE(SendMessage(lv, LVM_DELETEITEM, 0, 0));
    EXPECT_EQ(SendMessage(lv, LVM_GETITEMCOUNT, 0, 0), 2);
    EXPECT_FALSE(SendMessage(lv, LVM_DELETEITEM, 7, 0));
    // This test never clears the record, so the codes cover everything since SetUp; the search
    // only asks that the deletion was announced.
    auto got = codes(LIST);
    EXPECT_NE(std::find(got.begin(), got.end(), LVN_DELETEITEM), got.end());
}

// A column's format places its cells' texts as it places its header's, except in the leftmost
// column, which is always left-aligned; a deleted column takes its format with it.
TEST_F(CommonControls, ListViewColumnFormatAlignsTheCells) {
    HWND lv = ctl(LIST);
    // All columns share this width, so the cell of column n starts n * 80 pixels from the row's
    // left edge.
    constexpr int width = 80;
    // The first column asks for centring on purpose: its cell must be drawn at the left all the
    // same.
    const struct {
        int fmt;
        const WCHAR* title;
    } columns[] = {{LVCFMT_CENTER, u"First"}, {LVCFMT_CENTER, u"Mid"}, {LVCFMT_RIGHT, u"End"}};
    for (int i = 0; i < 3; ++i) {
        LVCOLUMN c{LVCF_TEXT | LVCF_WIDTH | LVCF_FMT,
                   columns[i].fmt,
                   width,
                   const_cast<LPWSTR>(columns[i].title),
                   0,
                   i,
                   0,
                   0};
        SendMessage(lv, LVM_INSERTCOLUMN, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&c));
    }
    // A left-aligned column put between them and taken out again.
    LVCOLUMN extra{
        LVCF_TEXT | LVCF_WIDTH | LVCF_FMT, LVCFMT_LEFT, width, const_cast<LPWSTR>(u"Gone"), 0, 1, 0, 0};
    // While it is in, "Mid" and "End" move up to columns 2 and 3. Taking it out moves them back,
    // and their formats must follow; if the left format stayed behind at index 1, "Mid" would fail
    // the centring check.
    SendMessage(lv, LVM_INSERTCOLUMN, 1, reinterpret_cast<LPARAM>(&extra));
    ASSERT_TRUE(SendMessage(lv, LVM_DELETECOLUMN, 1, 0));
    // The same text goes into all three cells, so only the alignment can make their positions
    // differ.
    LVITEM it{LVIF_TEXT, 0, 0, 0, 0, const_cast<LPWSTR>(u"WW"), 0, 0, 0, 0};
    SendMessage(lv, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&it));
    for (int sub = 1; sub < 3; ++sub) {
        LVITEM text{LVIF_TEXT, 0, sub, 0, 0, const_cast<LPWSTR>(u"WW"), 0, 0, 0, 0};
        SendMessage(lv, LVM_SETITEMTEXT, 0, reinterpret_cast<LPARAM>(&text));
    }
    const QImage shot = ui::view_of(lv)->grab().toImage();
    RECT row{};
    ASSERT_TRUE(SendMessage(lv, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&row)));
    const qreal dpr = shot.devicePixelRatio();
    // The dark span of a column's cell, in control pixels from the column's left edge.
    const auto ink = [&](int column) {
        // Both stay -1 when a cell has no dark pixel. The scan leaves out the outermost pixel
        // lines of the row, and x grows in the outer loop, so the first hit is the leftmost and
        // the latest hit the rightmost.
        int first = -1, last = -1;
        for (int x = 0; x < width; ++x)
            for (int y = row.top + 1; y < row.bottom - 1; ++y) {
                // Coordinates from the list view are control pixels, whereas the picture is in
                // device pixels: at a ratio of 2, x 100 is read at 200.
                const QPoint at(static_cast<int>((row.left + column * width + x) * dpr),
                                static_cast<int>(y * dpr));
                // Positions outside the picture are skipped, and a grey value of 128 or more
                // counts as background.
                if (!shot.rect().contains(at) || qGray(shot.pixel(at)) >= 128)
                    continue;
                if (first < 0)
                    first = x;
                last = x;
            }
        return std::pair{first, last};
    };
    const auto [left0, right0] = ink(0);
    const auto [left1, right1] = ink(1);
    const auto [left2, right2] = ink(2);
    // Stops on an empty cell, whose -1 would otherwise pass the "less than" check for the left
    // column.
    ASSERT_GE(left0, 0);
    ASSERT_GE(left1, 0);
    ASSERT_GE(left2, 0);
    EXPECT_LT(left0, 10) << "the leftmost column stays left-aligned";
    // For centred text the two edges add up to the width: ink from 30 to 50 gives 80. A difference
    // of 6 in the sum lets the middle be off by 3 pixels.
    EXPECT_LE(std::abs((left1 + right1) - width), 6) << "centred: " << left1 << ".." << right1;
    EXPECT_GT(right2, width - 10) << "right-aligned: " << left2 << ".." << right2;
    // The ink must also begin in the right half, so a text stretched over the whole cell would not
    // pass as right-aligned.
    EXPECT_GT(left2, width / 2);
}

// A picture is taken after the layout the last changes asked for: a list filled just before the grab
// shows its scroll bar, as it does once the loop has run.
TEST_F(CommonControls, GrabLetsPendingLayoutFinish) {
    HWND lv = ctl(LIST);
    ShowWindow(dlg_, SW_SHOW);
    QApplication::processEvents();
    LVCOLUMN c0{LVCF_TEXT | LVCF_WIDTH, 0, 120, const_cast<LPWSTR>(u"Row"), 0, 0, 0, 0};
    SendMessage(lv, LVM_INSERTCOLUMN, 0, reinterpret_cast<LPARAM>(&c0));
    // A hundred rows are far more than fit the list's height, so it needs a vertical scroll bar,
    // and that changes the layout.
    for (int i = 0; i < 100; ++i) {
        const std::u16string text = u"row " + std::u16string(1, static_cast<char16_t>(u'0' + i % 10));
        LVITEM it{LVIF_TEXT, i, 0, 0, 0, const_cast<LPWSTR>(text.c_str()), 0, 0, 0, 0};
        SendMessage(lv, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&it));
    }
    // No events are processed between the last insert and this grab; the grab itself has to settle
    // the layout. The second picture is taken after an explicit run of the event loop and serves
    // as the reference.
    const QImage at_once(QString::fromStdString(driver::grab(lv, "listview_grab_at_once").string()));
    QApplication::processEvents();
    const QImage settled(QString::fromStdString(driver::grab(lv, "listview_grab_settled").string()));
    // Two pictures that both failed to load would compare equal, so the first is checked before
    // the comparison.
    ASSERT_FALSE(at_once.isNull());
    EXPECT_EQ(at_once.size(), settled.size());
    EXPECT_TRUE(at_once == settled) << "the first picture missed the layout the rows asked for";
}

TEST_F(CommonControls, ListViewCustomDrawRecoloursItems) {
    HWND lv = ctl(LIST);
    LVCOLUMN c0{LVCF_TEXT | LVCF_WIDTH, 0, 150, const_cast<LPWSTR>(u"Name"), 0, 0, 0, 0};
    SendMessage(lv, LVM_INSERTCOLUMN, 0, reinterpret_cast<LPARAM>(&c0));
    LVITEM it{LVIF_TEXT, 0, 0, 0, 0, const_cast<LPWSTR>(u"painted"), 0, 0, 0, 0};
    SendMessage(lv, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&it));
    int item_stages = 0;
    // Custom draw works in stages. Item stages are sent only if the first one is answered with
    // CDRF_NOTIFYITEMDRAW; without it item_stages would stay 0. At the item stage the colour is
    // written into the structure, and CDRF_DODEFAULT has the control draw the row itself with it.
    rec_.on_notify = [&](NMHDR* nm) -> LRESULT {
        if (nm->code != NM_CUSTOMDRAW)
            return 0;
        auto* cd = reinterpret_cast<NMLVCUSTOMDRAW*>(nm);
        if (cd->nmcd.dwDrawStage == CDDS_PREPAINT)
            return CDRF_NOTIFYITEMDRAW;
        if (cd->nmcd.dwDrawStage == CDDS_ITEMPREPAINT) {
            ++item_stages;
            cd->clrTextBk = RGB(0, 200, 0);
        }
        return CDRF_DODEFAULT;
    };
    // Grabbing the widget paints it, and the painting is what calls the handler.
    QImage shot = ui::view_of(lv)->grab().toImage();
    EXPECT_GT(item_stages, 0);
    RECT r;
    SendMessage(lv, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r));
    qreal dpr = shot.devicePixelRatio();
    // Pixel 140 of the 150 wide column lies well past the short text, and 2 pixels down is above
    // its letters, so the sample sees background only.
    EXPECT_EQ(shot.pixelColor(static_cast<int>((r.left + 140) * dpr), static_cast<int>((r.top + 2) * dpr)),
              QColor(0, 200, 0));
}

TEST_F(CommonControls, TreeViewItemsNavigationSelectionAndDeletion) {
    HWND tv = ctl(TREE);
    // Inserts under parent, after the given sibling or by one of the TVI_ rules, and returns the
    // new item's handle, null on failure.
    auto insert = [&](HTREEITEM parent, HTREEITEM after, const WCHAR* text, LPARAM param) {
        TVINSERTSTRUCT ins{
            parent, after,
            TVITEM{TVIF_TEXT | TVIF_PARAM, nullptr, 0, 0, const_cast<LPWSTR>(text), 0, 0, 0, 0, param}};
        return reinterpret_cast<HTREEITEM>(
            SendMessage(tv, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&ins)));
    };
    // "Beta" goes in before "Alpha", so finding "Alpha" first below proves that TVI_SORT placed it
    // and not the order of insertion.
    HTREEITEM b = insert(TVI_ROOT, TVI_SORT, u"Beta", 2);
    HTREEITEM a = insert(TVI_ROOT, TVI_SORT, u"Alpha", 1);
    HTREEITEM child = insert(a, TVI_LAST, u"Child", 3);
    ASSERT_TRUE(a && b && child);
    // Wraps TVM_GETNEXTITEM, which walks the tree by a relation to an item. For the root and the
    // caret the starting item does not matter, so null is passed.
    auto next = [&](WPARAM how, HTREEITEM from) {
        return reinterpret_cast<HTREEITEM>(
            SendMessage(tv, TVM_GETNEXTITEM, how, reinterpret_cast<LPARAM>(from)));
    };
    EXPECT_EQ(next(TVGN_ROOT, nullptr), a); // sorted
    EXPECT_EQ(next(TVGN_NEXT, a), b);
    EXPECT_EQ(next(TVGN_PREVIOUS, b), a);
    EXPECT_EQ(next(TVGN_CHILD, a), child);
    EXPECT_EQ(next(TVGN_PARENT, child), a);
    EXPECT_EQ(next(TVGN_NEXT, b), nullptr);
    EXPECT_EQ(SendMessage(tv, TVM_GETCOUNT, 0, 0), 3);

    std::vector<NMTREEVIEW> changes;
    rec_.on_notify = [&](NMHDR* nm) -> LRESULT {
        if (nm->code == TVN_SELCHANGED)
            changes.push_back(*reinterpret_cast<NMTREEVIEW*>(nm));
        return 0;
    };
    // Opening "Alpha" first puts "Child" in view between the two root items; the rectangle of
    // "Beta" is only asked for after this.
    SendMessage(tv, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(a));
    ASSERT_TRUE(SendMessage(tv, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(child)));
    ASSERT_EQ(changes.size(), 1u);
    // A selection by the program is announced as well, but with TVC_UNKNOWN; the mouse click
    // further down gives TVC_BYMOUSE.
    EXPECT_EQ(changes[0].action, TVC_UNKNOWN);
    EXPECT_EQ(changes[0].itemNew.hItem, child);
    EXPECT_EQ(changes[0].itemNew.lParam, 3);
    EXPECT_EQ(next(TVGN_CARET, nullptr), child);

    RECT r{};
    // TVM_GETITEMRECT takes its item from the first bytes of the very RECT it fills, so the handle
    // is copied in before the call. TRUE limits the result to the item's text, which keeps the
    // click off the expand button.
    std::memcpy(&r, &b, sizeof b);
    ASSERT_TRUE(SendMessage(tv, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r)));
    POINT mid{r.left + 10, (r.top + r.bottom) / 2};
    TVHITTESTINFO hit{mid, 0, nullptr};
    EXPECT_EQ(reinterpret_cast<HTREEITEM>(SendMessage(tv, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit))),
              b);
    changes.clear();
    driver::click_at(tv, mid);
    // Guards the calls to back() below, which need at least one entry.
    ASSERT_FALSE(changes.empty());
    EXPECT_EQ(changes.back().action, TVC_BYMOUSE);
    EXPECT_EQ(changes.back().itemNew.hItem, b);
    EXPECT_EQ(changes.back().itemOld.hItem, child);
    auto got = codes(TREE);
    EXPECT_NE(std::find(got.begin(), got.end(), NM_CLICK), got.end());

    rec_.notifies.clear();
    EXPECT_TRUE(SendMessage(tv, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(a)));
    got = codes(TREE);
    // Deleting an item takes its children along and announces each one, so the count falls from 3
    // to 1 and only "Beta" is left.
    EXPECT_EQ(std::count(got.begin(), got.end(), TVN_DELETEITEM), 2); // the item and its child
    EXPECT_EQ(SendMessage(tv, TVM_GETCOUNT, 0, 0), 1);
    // The handle of the deleted child must be refused with FALSE instead of answering old data.
    TVITEM stale{TVIF_PARAM, child, 0, 0, nullptr, 0, 0, 0, 0, 0};
    EXPECT_FALSE(SendMessage(tv, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&stale)));
    driver::grab(dlg_, "common_controls");
}

TEST(ImageList, StripsSplitIntoImagesAndMasksBecomeTransparent) {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP strip = CreateCompatibleBitmap(dc, 12, 4);
    HGDIOBJ old = SelectObject(dc, strip);
    // Right and bottom edges are exclusive, so the magenta part covers columns 4 to 7, exactly the
    // middle one of three 4 x 4 images.
    RECT all{0, 0, 12, 4}, magenta{4, 0, 8, 4};
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255)), pink = CreateSolidBrush(RGB(255, 0, 255));
    FillRect(dc, &all, blue);
    FillRect(dc, &magenta, pink);
    // A bitmap can be selected into one device context at a time, so the strip is taken out before
    // the image list reads it.
    SelectObject(dc, old);
    HIMAGELIST il = ImageList_Create(4, 4, ILC_COLOR32 | ILC_MASK, 3, 1);
    // The width of 12 splits into three images; the answer is the index of the first one added.
    // Pixels in the given colour become the mask.
    EXPECT_EQ(ImageList_AddMasked(il, strip, RGB(255, 0, 255)), 0);
    EXPECT_EQ(ImageList_GetImageCount(il), 3);
    HBITMAP target = CreateCompatibleBitmap(dc, 8, 4);
    // The return value is not needed: old already holds the context's original bitmap.
    SelectObject(dc, target);
    RECT t{0, 0, 8, 4};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(dc, &t, red);
    EXPECT_TRUE(ImageList_Draw(il, 0, dc, 0, 0, ILD_TRANSPARENT));
    EXPECT_TRUE(ImageList_Draw(il, 1, dc, 4, 0, ILD_TRANSPARENT));
    // Image 0 covers x 0 to 3 and image 1 x 4 to 7. The first shows its blue, while the second was
    // entirely mask colour and leaves the red fill.
    EXPECT_EQ(GetPixel(dc, 1, 1), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(dc, 5, 1), RGB(255, 0, 0)); // the masked colour let the background through
    // Three images have indexes 0 to 2, so 3 is just past the end.
    EXPECT_FALSE(ImageList_Draw(il, 3, dc, 0, 0, ILD_NORMAL));
    SelectObject(dc, old);
    EXPECT_TRUE(ImageList_Destroy(il));
    // A destroyed list's handle is no longer known: destroying it again fails and its count reads
    // 0.
    EXPECT_FALSE(ImageList_Destroy(il));
    EXPECT_EQ(ImageList_GetImageCount(il), 0);
    // Deletion comes after the original bitmap was selected back, as an object still selected into
    // a context cannot be deleted. The casts give the list elements one common type.
    for (HGDIOBJ o : {static_cast<HGDIOBJ>(strip), static_cast<HGDIOBJ>(target), static_cast<HGDIOBJ>(blue),
                      static_cast<HGDIOBJ>(pink), static_cast<HGDIOBJ>(red)})
        DeleteObject(o);
    DeleteDC(dc);
}

// Two 2 x 2 icons: green with a transparent corner, and plain blue.
const char* const corner_xpm[] = {"2 2 2 1", ". c None", "g c #00FF00", ".g", "gg"};
// The first string of an XPM gives width, height, number of colours and characters per pixel; then
// come the colour lines and the pixel rows.
const char* const blue_xpm[] = {"2 2 1 1", "b c #0000FF", "bb", "bb"};
// Registered at static initialisation under these ids, which the test hands to LoadIcon.
const ui::icon_registration corner_icon{9401, corner_xpm};
const ui::icon_registration blue_icon{9402, blue_xpm};

TEST(ImageList, IconsLoadByIdAndAreAddedOrReplacedAtTheListsSize) {
    EXPECT_EQ(LoadIcon(nullptr, MAKEINTRESOURCE(9499)), nullptr) << "no icon has that id";
    HICON corner = LoadIcon(nullptr, MAKEINTRESOURCE(9401));
    HICON blue = LoadIcon(nullptr, MAKEINTRESOURCE(9402));
    ASSERT_NE(corner, nullptr);
    EXPECT_EQ(LoadIcon(nullptr, MAKEINTRESOURCE(9401)), corner) << "loaded icons are shared";
    HIMAGELIST il = ImageList_Create(4, 4, ILC_COLOR24 | ILC_MASK, 2, 1);
    EXPECT_EQ(ImageList_AddIcon(il, corner), 0);
    EXPECT_EQ(ImageList_AddIcon(il, blue), 1);
    EXPECT_EQ(ImageList_AddIcon(il, nullptr), -1);
    // Index 2 equals the count. Replacing does not append there; only an index in use is accepted,
    // and the count stays 2.
    EXPECT_EQ(ImageList_ReplaceIcon(il, 2, blue), -1) << "no image 2 to replace";
    EXPECT_EQ(ImageList_GetImageCount(il), 2);

    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP target = CreateCompatibleBitmap(dc, 8, 4);
    HGDIOBJ old = SelectObject(dc, target);
    RECT all{0, 0, 8, 4};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(dc, &all, red);
    EXPECT_TRUE(ImageList_Draw(il, 0, dc, 0, 0, ILD_TRANSPARENT));
    // Each icon pixel grows to a 2 x 2 block, so (3, 3) comes from the green lower right pixel and
    // (0, 0) from the transparent upper left one.
    EXPECT_EQ(GetPixel(dc, 3, 3), RGB(0, 255, 0)) << "scaled up to the list's 4 x 4";
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 0, 0)) << "the transparent corner shows the background";
    EXPECT_EQ(ImageList_ReplaceIcon(il, 0, blue), 0);
    EXPECT_TRUE(ImageList_Draw(il, 0, dc, 4, 0, ILD_TRANSPARENT));
    // This is the corner that was transparent in image 0 before. Seeing blue there shows that the
    // replacement renewed the mask along with the colours.
    EXPECT_EQ(GetPixel(dc, 4, 0), RGB(0, 0, 255));
    SelectObject(dc, old);
    EXPECT_TRUE(ImageList_Destroy(il));
    DeleteObject(target);
    DeleteObject(red);
    DeleteDC(dc);
}

} // namespace
