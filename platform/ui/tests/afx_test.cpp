/*
 * Checks the string class, dialogs with their data exchange and message maps, message boxes, and
 * the tab and list controls. A dialog is described by a registration object at file scope, and the
 * dialog class names that template by the same id. A dialog test hands the driver a callback for
 * the id and then calls DoModal; the callback runs while the dialog is open, acts as the person
 * would and notes what it sees in local variables. Every callback must close the dialog or set a
 * timer that does, because DoModal returns only then. The noted values are mostly compared after
 * that.
 */
#include "ui/afx.h"
#include "ui/afx/common_controls.h"
#include "ui/testing/driver.h"
#include "win/trace.h"

#include <Qt>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

using ui::testing::driver;

// GoogleTest calls this to show a CString in a failed expectation. It stands outside the unnamed
// namespace so that it is declared with the global names, where the lookup for the argument's type
// can find it.
void PrintTo(const CString& s, std::ostream* os) {
    *os << '"' << s.utf8() << '"';
}

namespace {

// --- CString ---------------------------------------------------------------------------------------

struct format_case {
    const char* name;
    // A function rather than a finished string, so the formatting itself runs in the loop under
    // the trace that names the row.
    std::function<CString()> make;
    std::u16string expected;
};

// Each row formats one value and compares the whole result. The numbers are chosen to leave the
// narrower type: 4000000000 is above the largest signed 32-bit integer, and 1 << 40 and -(1 << 33)
// come out right only if all 64 bits are read from the arguments.
TEST(CString, FormatTable) {
    const format_case cases[] = {
        {"integers with width and zero fill",
         [] {
             CString s;
             s.Format(u"%d-%05d", 42, 7);
             return s;
         },
         u"42-00007"},
        {"wide and narrow strings",
         [] {
             CString s;
             // In a wide format %s takes a wide string and %S a narrow one, so the two arguments
             // differ in character type on purpose.
             s.Format(u"%s/%S", u"wide", "narrow");
             return s;
         },
         u"wide/narrow"},
        {"left-justified string",
         [] {
             CString s;
             s.Format(u"%-4s|%3s", u"ab", u"c");
             return s;
         },
         u"ab  |  c"},
        {"precision of a string",
         [] {
             CString s;
             s.Format(u"%.3s", u"abcdef");
             return s;
         },
         u"abc"},
        {"fixed point",
         [] {
             CString s;
             s.Format(u"%.2f", 3.14159);
             return s;
         },
         u"3.14"},
        {"hex and unsigned",
         [] {
             CString s;
             s.Format(u"%x %X %u", 255, 255, 4000000000u);
             return s;
         },
         u"ff FF 4000000000"},
        {"64-bit",
         [] {
             CString s;
             s.Format(u"%I64d %lld", 1LL << 40, -(1LL << 33));
             return s;
         },
         u"1099511627776 -8589934592"},
        {"LONG with l",
         [] {
             CString s;
             s.Format(u"%ld", static_cast<LONG>(-5));
             return s;
         },
         u"-5"},
        {"character and percent",
         [] {
             CString s;
             s.Format(u"%c%%", u'Z');
             return s;
         },
         u"Z%"},
        {"star width",
         [] {
             CString s;
             // The star takes the width from the arguments before the value: width 4 and value 9
             // give three blanks and the digit.
             s.Format(u"[%*d]", 4, 9);
             return s;
         },
         u"[   9]"},
        {"append",
         [] {
             CString s(u"a");
             // Appending keeps the text already there, so "a" becomes "a1" and not "1".
             s.AppendFormat(u"%d", 1);
             return s;
         },
         u"a1"},
        {"non-ASCII text",
         [] {
             CString s;
             s.Format(u"%s", u"caf\u00e9 \u4e2d");
             return s;
         },
         u"caf\u00e9 \u4e2d"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.make().str(), c.expected);
    }
}

TEST(CString, EditingAndComparison) {
    CString s(u"a.b.c");
    // Replace answers with the number of replacements, here one for each of the two dots.
    EXPECT_EQ(s.Replace(u".", u"::"), 2);
    EXPECT_EQ(s, u"a::b::c");
    // An empty search text matches nothing: the answer is 0 and the string stays as it was, which
    // the next count relies on.
    EXPECT_EQ(s.Replace(u"", u"x"), 0);
    // The character form replaces one by one, so the two pairs of colons count as 4.
    EXPECT_EQ(s.Replace(u':', u'-'), 4);
    EXPECT_EQ(s, u"a--b--c");
    CString u(u"abc \u00e4\u00f6");
    // The case change has to reach beyond ASCII: the two umlauts change along with the letters.
    u.MakeUpper();
    EXPECT_EQ(u, u"ABC \u00c4\u00d6");
    u.MakeLower();
    EXPECT_EQ(u, u"abc \u00e4\u00f6");
    EXPECT_EQ(CString(u"abc").Compare(u"abd"), -1);
    EXPECT_EQ(CString(u"ABC").CompareNoCase(u"abc"), 0);
    EXPECT_TRUE(CString(u"a") < CString(u"b"));
    EXPECT_TRUE(CString(u"a") != CString(u"b"));
    EXPECT_EQ(CString(u"hello").Mid(1, 3), u"ell");
    // A start past the end gives an empty string, and a count past the end, as in the next line,
    // gives the whole string.
    EXPECT_EQ(CString(u"hello").Mid(9), u"");
    EXPECT_EQ(CString(u"hello").Left(9), u"hello");
    EXPECT_EQ(CString(u"hello").Right(2), u"lo");
    EXPECT_EQ(CString(u"hello").Find(u'l'), 2);
    EXPECT_EQ(CString(u"hello").Find(u"lo"), 3);
    EXPECT_EQ(CString(u"hello").ReverseFind(u'l'), 3);
    EXPECT_EQ(CString(u"  x  ").Trim(), u"x");
    // Tokenize keeps its place in pos between calls, so the same variable goes into each one.
    // Neighbouring separators count as one: "a,,b" gives "a" and then "b", with no empty token
    // between. The third call finds nothing and sets pos to -1, which is how a loop knows to stop.
    int pos = 0;
    CString list(u"a,,b");
    EXPECT_EQ(list.Tokenize(u",", pos), u"a");
    EXPECT_EQ(list.Tokenize(u",", pos), u"b");
    list.Tokenize(u",", pos);
    EXPECT_EQ(pos, -1);
    CString buf;
    // GetBuffer lends room for direct writing, and the string's length is stale until
    // ReleaseBuffer measures the text again up to the terminating zero. Without the zero in p[2]
    // the length of 2 would not be found.
    WCHAR* p = buf.GetBuffer(8);
    p[0] = u'o';
    p[1] = u'k';
    p[2] = 0;
    buf.ReleaseBuffer();
    EXPECT_EQ(buf.GetLength(), 2);
    // Narrow text is read as UTF-8: the two bytes c3 a9 become the single character U+00E9, and
    // utf8() turns it back into the same two bytes.
    EXPECT_EQ(CString("utf-8 \xc3\xa9").str(), u"utf-8 \u00e9");
    EXPECT_EQ(CString(u"\u00e9").utf8(), "\xc3\xa9");
}

// --- Dialog classes, message maps, data exchange ---------------------------------------------------

constexpr UINT IDD_DATA = 9200;
// The ids run on from 3000 in this order, so the three radio buttons are 3004 to 3006 and
// IDC_AFTER is 3007.
enum : int { IDC_NAME = 3000, IDC_NUM, IDC_UNUM, IDC_CHK, IDC_R1, IDC_R2, IDC_R3, IDC_AFTER, IDC_CB };

const DWORD vt = WS_VISIBLE | WS_TABSTOP;
// Registers the template under IDD_DATA, the id that data_dialog passes to its base class.
// WS_GROUP on IDC_R1 opens the radio group and WS_GROUP on IDC_AFTER closes it, so the group's
// index runs from 0 to 2 and the fourth radio button stays out of it.
const ui::dialog_template_registration data_template{
    {IDD_DATA,
     DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
     0,
     0,
     0,
     220,
     130,
     u"Data",
     u"MS Shell Dlg",
     8,
     {
         {IDC_NAME, WC_EDIT, vt | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, u"", 7, 7, 80, 12},
         {IDC_NUM, WC_EDIT, vt, WS_EX_CLIENTEDGE, u"", 7, 22, 80, 12},
         {IDC_UNUM, WC_EDIT, vt, WS_EX_CLIENTEDGE, u"", 7, 37, 80, 12},
         {IDC_CHK, WC_BUTTON, vt | BS_AUTOCHECKBOX, 0, u"Check", 7, 52, 80, 10},
         {IDC_R1, WC_BUTTON, vt | WS_GROUP | BS_AUTORADIOBUTTON, 0, u"One", 7, 65, 50, 10},
         {IDC_R2, WC_BUTTON, WS_VISIBLE | BS_AUTORADIOBUTTON, 0, u"Two", 7, 77, 50, 10},
         {IDC_R3, WC_BUTTON, WS_VISIBLE | BS_AUTORADIOBUTTON, 0, u"Three", 7, 89, 50, 10},
         {IDC_AFTER, WC_BUTTON, vt | WS_GROUP | BS_AUTORADIOBUTTON, 0, u"Other group", 7, 101, 60, 10},
         {IDC_CB, WC_COMBOBOX, vt | CBS_DROPDOWNLIST, 0, u"", 100, 7, 60, 60, {u"Zero", u"One", u"Two"}},
         {IDOK, WC_BUTTON, vt | BS_DEFPUSHBUTTON, 0, u"OK", 163, 90, 50, 14},
         {IDCANCEL, WC_BUTTON, vt | BS_PUSHBUTTON, 0, u"Cancel", 163, 108, 50, 14},
     }}};

// The members hold the values that the exchange loads into the controls when the dialog opens and
// that OK writes back. The handlers append to events in the order in which they are called, so a
// test can compare the sequence. The starting values are ones the tests expect to see on the
// screen.
class data_dialog : public CDialog {
public:
    data_dialog() : CDialog(IDD_DATA) {}
    CString m_name = CString(u"Ann");
    int m_num = 12;
    UINT m_unum = 7;
    int m_chk = 1;
    // Zero-based index in the group that starts at IDC_R1, so 2 means the button "Three".
    int m_radio = 2;
    int m_cb = 1;
    CEdit m_nameEdit;
    std::vector<CString> events;
    // When set, PreTranslateMessage swallows the Escape key before the dialog can take it as
    // Cancel.
    bool eat_escape = false;

protected:
    // One list serves both directions; pDX knows whether values go to the controls or come back.
    // The order matters: a length check belongs directly after the text it checks, and a failure
    // ends the exchange at that line. The check box stands after the three text fields, so a wrong
    // text leaves m_chk untouched, which the failure test relies on.
    void DoDataExchange(CDataExchange* pDX) override {
        DDX_Control(pDX, IDC_NAME, m_nameEdit);
        DDX_Text(pDX, IDC_NAME, m_name);
        DDV_MaxChars(pDX, m_name, 5);
        DDX_Text(pDX, IDC_NUM, m_num);
        DDX_Text(pDX, IDC_UNUM, m_unum);
        DDX_Check(pDX, IDC_CHK, m_chk);
        DDX_Radio(pDX, IDC_R1, m_radio);
        DDX_CBIndex(pDX, IDC_CB, m_cb);
    }
    BOOL PreTranslateMessage(MSG* msg) override {
        // TRUE means the message is dealt with and goes no further; everything else takes the base
        // class's usual path.
        if (eat_escape && msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE)
            return TRUE;
        return CDialog::PreTranslateMessage(msg);
    }
    afx_msg void OnCheck() { events.push_back(CString(u"check")); }
    afx_msg void OnNameChange() { events.push_back(CString(u"name")); }
    afx_msg void OnPick() { events.push_back(CString(u"pick")); }
    afx_msg LRESULT OnApp(WPARAM w, LPARAM l) {
        events.push_back(CString(u"app"));
        // The sum shows that both parameters arrived and that the result travels back to the
        // sender: 3 and 4 give 7.
        return static_cast<LRESULT>(w) + l;
    }
    // Throws in two ways: 1 gives a standard exception with a text, any other value a plain int,
    // which carries no text to report.
    afx_msg LRESULT OnFail(WPARAM w, LPARAM) {
        if (w == 1)
            throw std::runtime_error("disk full");
        throw 7;
    }
    afx_msg void OnTimer(UINT_PTR id) {
        // The timer is stopped first, so that it does not fire again while the dialog is closing.
        KillTimer(id);
        CString s;
        s.Format(u"timer %d", static_cast<int>(id));
        events.push_back(s);
        EndDialog(IDCANCEL);
    }
    DECLARE_MESSAGE_MAP()
};

// The second name is the base class, which gets the messages that have no entry here. An entry
// ties a control's notification or a message number to a member function, so a new handler does
// nothing until it is listed.
BEGIN_MESSAGE_MAP(data_dialog, CDialog)
ON_BN_CLICKED(IDC_CHK, &data_dialog::OnCheck)
ON_EN_CHANGE(IDC_NAME, &data_dialog::OnNameChange)
ON_CBN_SELCHANGE(IDC_CB, &data_dialog::OnPick)
ON_MESSAGE(WM_APP + 5, &data_dialog::OnApp)
ON_MESSAGE(WM_APP + 6, &data_dialog::OnFail)
ON_WM_TIMER()
END_MESSAGE_MAP()

TEST(DataExchange, LoadsControlsAndSavesWhatAPersonChanged) {
    driver d;
    data_dialog dlg;
    std::u16string shown_name, shown_num;
    // Start values differ from the expected ones, so a callback that never ran cannot pass
    // unnoticed.
    LRESULT shown_r3 = -1, shown_cb = -1, shown_chk = -1, limit = 0;
    d.on_dialog(IDD_DATA, [&](HWND h) {
        // First the loaded state is read, and only then are the controls changed.
        shown_name = driver::text(driver::control(h, IDC_NAME));
        shown_num = driver::text(driver::control(h, IDC_NUM));
        shown_chk = SendDlgItemMessage(h, IDC_CHK, BM_GETCHECK, 0, 0);
        shown_r3 = SendDlgItemMessage(h, IDC_R3, BM_GETCHECK, 0, 0);
        shown_cb = SendDlgItemMessage(h, IDC_CB, CB_GETCURSEL, 0, 0);
        limit = SendDlgItemMessage(h, IDC_NAME, EM_GETLIMITTEXT, 0, 0);
        driver::replace_text(driver::control(h, IDC_NAME), u"Bob");
        // The blanks around the number are meant: the exchange reads " -40 " as -40.
        driver::replace_text(driver::control(h, IDC_NUM), u" -40 ");
        driver::click(driver::control(h, IDC_CHK));
        driver::click(driver::control(h, IDC_R1));
        driver::pick(driver::control(h, IDC_CB), 2);
        // OK runs the exchange in the saving direction, which fills the members checked below.
        driver::click(driver::control(h, IDOK));
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(shown_name, u"Ann");
    EXPECT_EQ(shown_num, u"12");
    EXPECT_EQ(shown_chk, BST_CHECKED);
    EXPECT_EQ(shown_r3, BST_CHECKED);
    EXPECT_EQ(shown_cb, 1);
    EXPECT_EQ(limit, 5); // DDV_MaxChars holds the edit to the limit
    EXPECT_EQ(dlg.m_name, u"Bob");
    EXPECT_EQ(dlg.m_num, -40);
    EXPECT_EQ(dlg.m_chk, 0);
    // The click on the first button of the group moves the index from 2 to 0.
    EXPECT_EQ(dlg.m_radio, 0);
    EXPECT_EQ(dlg.m_cb, 2);
    EXPECT_EQ(dlg.m_hWnd, nullptr);
    EXPECT_EQ(dlg.m_nameEdit.m_hWnd, nullptr); // subclassed controls let go with their window
    EXPECT_TRUE(d.message_boxes().empty());
}

// One wrong input: the control it goes into, the text, and the message expected from the exchange.
struct failure_case {
    const char* name;
    int id;
    std::u16string typed;
    std::u16string prompt;
};

TEST(DataExchange, StopsAtTheFirstFailingControlWithThePrompt) {
    // The values lie just past the edges: 2147483648 is one more than a 32-bit int holds, and
    // "abcdef" is one character longer than the limit of 5.
    const failure_case cases[] = {
        {"letters in an integer", IDC_NUM, u"12x", u"Please enter an integer."},
        {"an empty integer", IDC_NUM, u"", u"Please enter an integer."},
        {"an integer too large", IDC_NUM, u"2147483648", u"Please enter an integer."},
        {"a negative unsigned number", IDC_UNUM, u"-1", u"Please enter a positive integer."},
        {"a name beyond its limit", IDC_NAME, u"abcdef", u"Please enter no more than 5 characters."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new driver and dialog for each row, so that the count of one message box below belongs
        // to this row alone.
        driver d;
        data_dialog dlg;
        HWND focus_after = nullptr, failing = nullptr;
        bool still_open = false;
        d.on_dialog(IDD_DATA, [&](HWND h) {
            failing = driver::control(h, c.id);
            // The name edit is limited for typing, so a long name comes from the program.
            if (c.id == IDC_NAME)
                SetWindowText(failing, c.typed.c_str());
            else
                driver::replace_text(failing, c.typed);
            driver::click(driver::control(h, IDC_CHK)); // a later control, changed too
            driver::click(driver::control(h, IDOK));
            // After the refused OK the dialog must still be open, with the focus back in the
            // control that failed.
            still_open = IsWindowVisible(h);
            focus_after = GetFocus();
            // The refused OK did not end the dialog, so Cancel has to, or DoModal would not
            // return.
            driver::click(driver::control(h, IDCANCEL));
        });
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        // Stops the test if no box was shown, since the next lines read element 0.
        ASSERT_EQ(d.message_boxes().size(), 1u);
        EXPECT_EQ(d.message_boxes()[0].text, c.prompt);
        EXPECT_EQ(d.message_boxes()[0].icon(), MB_ICONEXCLAMATION);
        EXPECT_TRUE(still_open);
        EXPECT_EQ(focus_after, failing);
        // The click had cleared the box on the screen; the member keeps its starting 1 because the
        // failing text comes earlier in the exchange.
        EXPECT_EQ(dlg.m_chk, 1); // the exchange stopped before the check box
    }
}

TEST(MessageMap, HandlersGetTheirMessagesAndPreTranslateComesFirst) {
    driver d;
    data_dialog dlg;
    dlg.eat_escape = true;
    LRESULT sent = 0;
    bool open_after_escape = false;
    d.on_dialog(IDD_DATA, [&](HWND h) {
        dlg.events.clear(); // loading the name edit already said EN_CHANGE
        driver::click(driver::control(h, IDC_CHK));
        driver::type(driver::control(h, IDC_NAME), u"x");
        driver::pick(driver::control(h, IDC_CB), 0);
        sent = SendMessage(h, WM_APP + 5, 3, 4);
        // The key goes to a child control, yet the dialog's PreTranslateMessage sees it first and
        // drops it, so the dialog is still open afterwards.
        driver::press_key(driver::control(h, IDC_NUM), Qt::Key_Escape);
        open_after_escape = IsWindowVisible(h);
        SetTimer(h, 6, USER_TIMER_MINIMUM, nullptr);
    });
    // The timer comes through the modal loop; its handler ends the dialog.
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(sent, 7);
    EXPECT_TRUE(open_after_escape);
    // At least four, not exactly: the timer's entry follows, and it is looked up from the end of
    // the list.
    ASSERT_GE(dlg.events.size(), 4u);
    EXPECT_EQ(dlg.events[0], u"check");
    EXPECT_EQ(dlg.events[1], u"name");
    EXPECT_EQ(dlg.events[2], u"pick");
    EXPECT_EQ(dlg.events[3], u"app");
    EXPECT_EQ(dlg.events.back(), u"timer 6");
}

// A handler's exception ends at the window procedure, which answers 0 and leaves a trace of it.
TEST(MessageMap, AHandlersExceptionIsAnsweredWithZeroAndTraced) {
    std::vector<std::string> traces;
    // The hook refers to the local list of traces, so the previous hook is put back as soon as
    // DoModal returns, before an ASSERT can leave the test.
    auto const previous = win::set_trace_hook([&](std::string_view t) { traces.emplace_back(t); });
    driver d;
    data_dialog dlg;
    // Begins at -1, so that a 0 can only come from the answered message.
    LRESULT answers[2] = {-1, -1};
    bool open_after = false;
    d.on_dialog(IDD_DATA, [&](HWND h) {
        answers[0] = SendMessage(h, WM_APP + 6, 1, 0);
        answers[1] = SendMessage(h, WM_APP + 6, 2, 0);
        open_after = IsWindowVisible(h);
        driver::click(driver::control(h, IDCANCEL));
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    win::set_trace_hook(previous);
    EXPECT_EQ(answers[0], 0);
    EXPECT_EQ(answers[1], 0);
    EXPECT_TRUE(open_after);
    ASSERT_EQ(traces.size(), 2u);
    // 0x8006 is WM_APP + 6, the message whose handler threw: WM_APP is 0x8000.
    EXPECT_NE(traces[0].find("0x8006"), std::string::npos) << traces[0];
    EXPECT_NE(traces[0].find("disk full"), std::string::npos) << traces[0];
    // The second handler call threw an int, so only the message number can be looked for here.
    EXPECT_NE(traces[1].find("0x8006"), std::string::npos) << traces[1];
}

TEST(AfxMessageBox, UsesTheApplicationNameAndTheUsualIcons) {
    CWinApp app(u"Durvel Test");
    driver d;
    // One answer for the first box; the two later boxes are expected to return IDOK without one.
    d.answer_message_boxes({IDNO});
    EXPECT_EQ(AfxMessageBox(u"Sure?", MB_YESNO), IDNO);
    EXPECT_EQ(AfxMessageBox(u"Done"), IDOK);
    EXPECT_EQ(AfxMessageBox(u"Stop", MB_OK | MB_ICONSTOP), IDOK);
    ASSERT_EQ(d.message_boxes().size(), 3u);
    EXPECT_EQ(d.message_boxes()[0].caption, u"Durvel Test");
    // The caller gave no icon: a yes/no question gets the question mark, a plain OK box the
    // exclamation mark, and an icon that is given, as in the third call, is kept.
    EXPECT_EQ(d.message_boxes()[0].icon(), MB_ICONQUESTION);
    EXPECT_EQ(d.message_boxes()[0].buttons(), MB_YESNO);
    EXPECT_EQ(d.message_boxes()[1].text, u"Done");
    EXPECT_EQ(d.message_boxes()[1].icon(), MB_ICONEXCLAMATION);
    EXPECT_EQ(d.message_boxes()[2].icon(), MB_ICONSTOP);
}

constexpr UINT IDD_TABS = 9201;
constexpr int IDC_TABS = 3100;
const ui::dialog_template_registration tabs_template{
    {IDD_TABS,
     DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
     0,
     0,
     0,
     200,
     120,
     u"Tabs",
     u"MS Shell Dlg",
     8,
     {{IDC_TABS, WC_TABCONTROL, vt, 0, u"", 7, 7, 186, 106}}}};

// Binds the tab control through the exchange, fills it when the dialog opens, and records the
// selected index at every selection notification.
class tabs_dialog : public CDialog {
public:
    tabs_dialog() : CDialog(IDD_TABS) {}
    CTabCtrl m_tabs;
    std::vector<int> changes;

protected:
    void DoDataExchange(CDataExchange* pDX) override { DDX_Control(pDX, IDC_TABS, m_tabs); }
    BOOL OnInitDialog() override {
        // The base class comes first: it runs the exchange that ties m_tabs to its window, and
        // without that the tabs would have no control to go into.
        CDialog::OnInitDialog();
        for (const WCHAR* name : {u"Record", u"Camera", u"Sound"})
            m_tabs.InsertItem(m_tabs.GetItemCount(), name);
        return TRUE;
    }
    afx_msg void OnSelChange(NMHDR*, LRESULT* result) {
        // By the time of this notification the control already has the new selection, so GetCurSel
        // gives the tab just chosen.
        changes.push_back(m_tabs.GetCurSel());
        *result = 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(tabs_dialog, CDialog)
ON_NOTIFY(TCN_SELCHANGE, IDC_TABS, &tabs_dialog::OnSelChange)
END_MESSAGE_MAP()

TEST(TabCtrl, TabsAreAddedReadAndChosenByAPerson) {
    driver d;
    tabs_dialog dlg;
    int count = 0, before = -1, previous = -2, out_of_range = 0;
    std::u16string second;
    d.on_dialog(IDD_TABS, [&](HWND h) {
        count = dlg.m_tabs.GetItemCount();
        before = dlg.m_tabs.GetCurSel();
        // The caller supplies the room for the text: buf and its size of 16 go into the item, and
        // GetItem writes the name there.
        WCHAR buf[16] = {};
        TCITEM item{TCIF_TEXT, 0, 0, buf, 16, 0, 0};
        dlg.m_tabs.GetItem(1, &item);
        second = buf;
        // SetCurSel answers with the selection before it, 0 here, and with -1 for an index that
        // does not exist, as 7 among three tabs.
        previous = dlg.m_tabs.SetCurSel(2);
        out_of_range = dlg.m_tabs.SetCurSel(7);
        RECT r{};
        dlg.m_tabs.GetItemRect(1, &r);
        // A click in the middle of the second tab's rectangle, made as a person would. The
        // selection set by the program above must not be announced, so changes holds just the 1
        // from this click.
        driver::click_at(dlg.m_tabs.m_hWnd, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
        EndDialog(h, IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(before, 0) << "the first tab is selected";
    EXPECT_EQ(second, u"Camera");
    EXPECT_EQ(previous, 0);
    EXPECT_EQ(out_of_range, -1);
    EXPECT_EQ(dlg.changes, std::vector<int>{1}) << "only the person's choice is announced";
}

constexpr UINT IDD_LIST = 9202;
constexpr int IDC_LIST = 3101;
const ui::dialog_template_registration list_template{
    {IDD_LIST,
     DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
     0,
     0,
     0,
     200,
     120,
     u"List",
     u"MS Shell Dlg",
     8,
     {{IDC_LIST, WC_LISTVIEW, vt | LVS_REPORT, 0, u"", 7, 7, 186, 106}}}};

// A dialog around one report list, bound by the exchange so that the test can use m_list while the
// dialog is open.
class list_dialog : public CDialog {
public:
    list_dialog() : CDialog(IDD_LIST) {}
    CListCtrl m_list;

protected:
    void DoDataExchange(CDataExchange* pDX) override { DDX_Control(pDX, IDC_LIST, m_list); }
};

// Writes and reads happen in the callback, since the list's window exists only while the dialog is
// open.
TEST(ListCtrl, ColumnsRowsAndCellTextsReadBackAsWritten) {
    driver d;
    list_dialog dlg;
    int columns_at = -1, rows = 0, rows_after_clear = -1, width = 0;
    DWORD ex = 0;
    std::u16string first, cell, missing;
    d.on_dialog(IDD_LIST, [&](HWND h) {
        columns_at = dlg.m_list.InsertColumn(0, u"Camera", LVCFMT_LEFT, 60);
        dlg.m_list.InsertColumn(1, u"Rate", LVCFMT_LEFT, 80);
        width = dlg.m_list.GetColumnWidth(1);
        dlg.m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
        ex = dlg.m_list.GetExtendedStyle();
        // Inserting at 0, 1 and 2 in turn appends, so each row keeps the index it was given.
        for (int i = 0; i < 3; ++i)
            dlg.m_list.InsertItem(i, i == 0 ? u"1" : u"x");
        dlg.m_list.SetItemText(2, 1, u"25");
        rows = dlg.m_list.GetItemCount();
        first = dlg.m_list.GetItemText(0, 0).str();
        cell = dlg.m_list.GetItemText(2, 1).str();
        // Column 1 of this row was never written; it must read as empty text and not as the row's
        // own "x".
        missing = dlg.m_list.GetItemText(1, 1).str();
        driver::grab(h, "clistctrl");
        dlg.m_list.DeleteAllItems();
        rows_after_clear = dlg.m_list.GetItemCount();
        EndDialog(h, IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(columns_at, 0);
    EXPECT_EQ(width, 80);
    // Masked to the two bits that were set, so other extended style bits would not fail the test.
    EXPECT_EQ(ex & (LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES), LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(first, u"1");
    EXPECT_EQ(cell, u"25");
    EXPECT_EQ(missing, u"");
    EXPECT_EQ(rows_after_clear, 0);
}

} // namespace
