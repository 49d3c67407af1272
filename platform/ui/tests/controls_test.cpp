/*
 * Checks the classic window controls, edits, combo boxes, buttons and a static, for what they
 * answer to messages and which notifications reach the parent. The Controls fixture creates a
 * dialog from a registered template and collects WM_COMMAND notices in a record; codes() takes out
 * those of one control. Tests act either as the program, through SendMessage and window functions,
 * or as a person, through driver and QTest. Where a message cannot show the result, they look at
 * the Qt widget from ui::view_of or at a grabbed picture. Several tables run as sequences in which
 * each row starts from the state the last one left.
 */
#include "ui_test_util.h"

#include "ui/gdi.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

using namespace ui_test;
using ui::testing::driver;

namespace {

constexpr UINT IDD_CONTROLS = 9100;
// Counts up from E_PLAIN, so G_BOX is 2019. The ids tie the template entries to ctl() and to the
// sender ids in the recorded commands.
enum : int {
    E_PLAIN = 2000,
    E_LIMIT,
    E_NUMBER,
    E_READONLY,
    E_UPPER,
    E_PASSWORD,
    E_CENTER,
    C_SORTED,
    C_LIST,
    C_EDITABLE,
    B_AUTOCHECK,
    B_CHECK,
    B_RADIO1,
    B_RADIO2,
    B_RADIO3,
    B_PUSH,
    B_DISABLED,
    B_OWNER,
    S_TEXT,
    G_BOX,
};

const DWORD vt = WS_VISIBLE | WS_TABSTOP;
// Several entries depend on their neighbours or on one style. WS_GROUP starts a radio group that
// runs until the next WS_GROUP, so B_RADIO1 and B_RADIO2 belong together and B_RADIO3 stands
// alone. The height of 80 given to the combos is that of the box with its list open, not of the
// closed box.
const ui::dialog_template_registration controls_dialog{
    {IDD_CONTROLS,
     WS_POPUP | WS_CAPTION | WS_VISIBLE,
     0,
     0,
     0,
     300,
     200,
     u"Controls",
     u"MS Shell Dlg",
     8,
     {
         {E_PLAIN, WC_EDIT, vt | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, u"", 5, 5, 60, 12},
         {E_LIMIT, WC_EDIT, vt, 0, u"", 5, 20, 60, 12},
         {E_NUMBER, WC_EDIT, vt | ES_NUMBER, 0, u"", 5, 35, 60, 12},
         {E_READONLY, WC_EDIT, vt | ES_READONLY, 0, u"", 5, 50, 60, 12},
         {E_UPPER, WC_EDIT, vt | ES_UPPERCASE, 0, u"", 5, 65, 60, 12},
         {E_PASSWORD, WC_EDIT, vt | ES_PASSWORD, 0, u"", 5, 80, 60, 12},
         {E_CENTER, WC_EDIT, vt | ES_CENTER, 0, u"", 5, 95, 60, 12},
         {C_SORTED, WC_COMBOBOX, vt | CBS_DROPDOWNLIST | CBS_SORT, 0, u"", 80, 5, 60, 80},
         {C_LIST, WC_COMBOBOX, vt | CBS_DROPDOWNLIST, 0, u"", 80, 20, 60, 80},
         {C_EDITABLE, WC_COMBOBOX, vt | CBS_DROPDOWN, 0, u"", 80, 35, 60, 80},
         {B_AUTOCHECK, WC_BUTTON, vt | BS_AUTOCHECKBOX, 0, u"Auto", 160, 5, 60, 10},
         {B_CHECK, WC_BUTTON, vt | BS_CHECKBOX, 0, u"Plain", 160, 20, 60, 10},
         {B_RADIO1, WC_BUTTON, vt | WS_GROUP | BS_AUTORADIOBUTTON, 0, u"One", 160, 35, 60, 10},
         {B_RADIO2, WC_BUTTON, WS_VISIBLE | BS_AUTORADIOBUTTON, 0, u"Two", 160, 50, 60, 10},
         {B_RADIO3, WC_BUTTON, vt | WS_GROUP | BS_AUTORADIOBUTTON, 0, u"Three", 160, 65, 60, 10},
         {B_PUSH, WC_BUTTON, vt | WS_GROUP | BS_PUSHBUTTON, 0, u"Push", 160, 80, 50, 14},
         {B_DISABLED, WC_BUTTON, vt | WS_DISABLED | BS_PUSHBUTTON, 0, u"Off", 160, 100, 50, 14},
         {B_OWNER, WC_BUTTON, vt | BS_OWNERDRAW, 0, u"", 230, 5, 40, 20},
         {S_TEXT, WC_STATIC, WS_VISIBLE | SS_LEFT, 0, u"Label", 230, 40, 60, 20},
         {G_BOX, WC_BUTTON, WS_VISIBLE | BS_GROUPBOX, 0, u"Group", 230, 70, 60, 40},
     }}};

// Each test gets its own dialog and record, so texts, limits and check states never pass from one
// test to another.
class Controls : public ::testing::Test {
protected:
    // The record is in place before creation, when the first messages arrive. Commands sent while
    // the controls were being set up are dropped at the end, after queued Qt events have run.
    void SetUp() override {
        rec_.end_on_buttons = false;
        g_record = &rec_;
        dlg_ = CreateDialogParam(nullptr, MAKEINTRESOURCE(IDD_CONTROLS), nullptr, recording_proc, 0);
        ASSERT_TRUE(dlg_);
        QApplication::processEvents();
        rec_.commands.clear();
    }
    // The dialog is destroyed while g_record is still valid, because its procedure can be called
    // during destruction.
    void TearDown() override {
        DestroyWindow(dlg_);
        g_record = nullptr;
    }
    HWND ctl(int id) const { return GetDlgItem(dlg_, id); }
    // Notifications from one control since the last call, focus ones left out unless asked for.
    std::vector<WORD> codes(int id, bool with_focus = false) {
        // Calling this consumes: a second call in a row returns an empty list. Tests therefore
        // also call it without using the result, to discard what the preparation caused.
        std::vector<WORD> out;
        for (const auto& c : rec_.commands) {
            // Edits and combo boxes have different numbers for gaining and losing focus, so both
            // pairs are listed.
            bool focus = c.code == EN_SETFOCUS || c.code == EN_KILLFOCUS || c.code == CBN_SETFOCUS ||
                         c.code == CBN_KILLFOCUS;
            if (c.id == id && (with_focus || !focus))
                out.push_back(c.code);
        }
        // Removes all entries of this control, including focus notices that were just left out of
        // the result; they cannot be asked for afterwards.
        std::erase_if(rec_.commands, [id](const command& c) { return c.id == id; });
        return out;
    }
    record rec_;
    HWND dlg_ = nullptr;
};

// --- Edit ------------------------------------------------------------------------------------------

TEST_F(Controls, EditSendsEnChangeForProgramAndPersonAlike) {
    // Setting the whole text counts as one change, however many characters it has; typing gives
    // one EN_CHANGE for each character.
    HWND e = ctl(E_PLAIN);
    SetWindowText(e, u"abc");
    EXPECT_EQ(codes(E_PLAIN), std::vector<WORD>{EN_CHANGE});
    EXPECT_EQ(driver::text(e), u"abc");
    SetWindowText(e, u"");
    // Drops the notice of emptying the edit, so that only typing is counted next.
    codes(E_PLAIN);
    driver::type(e, u"xy");
    EXPECT_EQ(codes(E_PLAIN), (std::vector<WORD>{EN_CHANGE, EN_CHANGE}));
    // 0 to -1 selects the whole text. The replacement of "xy" by "z" must arrive as one change,
    // not as a deletion and an insertion.
    SendMessage(e, EM_SETSEL, 0, -1);
    SendMessage(e, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(u"z"));
    EXPECT_EQ(codes(E_PLAIN), std::vector<WORD>{EN_CHANGE});
    EXPECT_EQ(driver::text(e), u"z");
    SendMessage(e, EM_SETSEL, 0, -1);
    // WM_CLEAR deletes the selection, here everything, and reports it like any other change.
    SendMessage(e, WM_CLEAR, 0, 0);
    EXPECT_EQ(codes(E_PLAIN), std::vector<WORD>{EN_CHANGE});
    EXPECT_EQ(GetWindowTextLength(e), 0);
}

TEST_F(Controls, EditFocusNotifications) {
    // Starting with the focus in E_LIMIT makes the first move below take it away from there, so
    // both edits see one gain and one loss, in opposite order.
    driver::focus(ctl(E_LIMIT));
    codes(E_PLAIN, true);
    codes(E_LIMIT, true);
    driver::focus(ctl(E_PLAIN));
    driver::focus(ctl(E_LIMIT));
    EXPECT_EQ(codes(E_PLAIN, true), (std::vector<WORD>{EN_SETFOCUS, EN_KILLFOCUS}));
    EXPECT_EQ(codes(E_LIMIT, true), (std::vector<WORD>{EN_KILLFOCUS, EN_SETFOCUS}));
    EXPECT_EQ(GetFocus(), ctl(E_LIMIT));
}

// One edit, the text typed into it and what it must then contain; the limit is applied only if it
// is not 0.
struct typing_case {
    const char* name;
    int id;
    int limit; // 0: as created
    std::u16string typed;
    std::u16string expected;
};

TEST_F(Controls, EditStylesShapeWhatAPersonTypes) {
    const typing_case cases[] = {
        {"the text limit stops typing", E_LIMIT, 3, u"abcdef", u"abc"},
        {"number edits take digits only", E_NUMBER, 0, u"1a2b3", u"123"},
        {"read-only edits take nothing", E_READONLY, 0, u"abc", u""},
        {"upper-case edits convert", E_UPPER, 0, u"abC", u"ABC"},
        {"password edits keep the real text", E_PASSWORD, 0, u"s3cret", u"s3cret"},
    };
    // Each row uses an edit of its own, so the rows do not influence one another, and the limit of
    // 3 set here still holds for the checks after the loop.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.limit)
            SendMessage(ctl(c.id), EM_LIMITTEXT, static_cast<WPARAM>(c.limit), 0);
        driver::type(ctl(c.id), c.typed);
        EXPECT_EQ(driver::text(ctl(c.id)), c.expected);
    }
    EXPECT_EQ(SendMessage(ctl(E_LIMIT), EM_GETLIMITTEXT, 0, 0), 3);
    // The program's own text is not held to the limit.
    SetWindowText(ctl(E_LIMIT), u"abcdef");
    EXPECT_EQ(driver::text(ctl(E_LIMIT)), u"abcdef");
    // Such a text may shrink by a person's hand, never grow.
    driver::focus(ctl(E_LIMIT));
    // End moves the caret behind the last letter, so Backspace removes the "f" of "abcdef".
    driver::press_key(ctl(E_LIMIT), Qt::Key_End);
    driver::press_key(ctl(E_LIMIT), Qt::Key_Backspace);
    EXPECT_EQ(driver::text(ctl(E_LIMIT)), u"abcde");
    // Five characters are still above the limit of 3, so the typed "x" is refused and the text
    // stays as it is.
    driver::type(ctl(E_LIMIT), u"x");
    EXPECT_EQ(driver::text(ctl(E_LIMIT)), u"abcde");
    // Reading the text gave the real password; that it is hidden on screen can only be seen on the
    // Qt widget.
    auto* pw = qobject_cast<QLineEdit*>(ui::view_of(ctl(E_PASSWORD)));
    ASSERT_TRUE(pw);
    EXPECT_EQ(pw->echoMode(), QLineEdit::Password);
    EXPECT_NE(SendMessage(ctl(E_PASSWORD), EM_GETPASSWORDCHAR, 0, 0), 0);
    auto* centred = qobject_cast<QLineEdit*>(ui::view_of(ctl(E_CENTER)));
    ASSERT_TRUE(centred);
    EXPECT_TRUE(centred->alignment() & Qt::AlignHCenter);
    // The style from the template can be lifted at run time. Nothing was accepted before, so the
    // text is just what is typed now.
    SendMessage(ctl(E_READONLY), EM_SETREADONLY, FALSE, 0);
    driver::type(ctl(E_READONLY), u"ok");
    EXPECT_EQ(driver::text(ctl(E_READONLY)), u"ok");
}

// A multi-line edit keeps Windows' line ends ("\r\n" in, "\r\n" out, one line each); it wraps at its
// width unless it scrolls sideways and shows the scroll bars its style asks for.
TEST_F(Controls, MultiLineEditKeepsLineEndsAndWrapsAsItsStyleSays) {
    // wraps tells whether the long first line must break at the edit's width, bars whether both
    // scroll bars must show. ES_AUTOHSCROLL makes the difference for wrapping; WS_HSCROLL and
    // WS_VSCROLL ask for the bars.
    const struct {
        const char* name;
        DWORD style;
        bool wraps;
        bool bars;
    } rows[] = {
        {"plain", ES_MULTILINE | ES_AUTOVSCROLL, true, false},
        {"scrolling sideways", ES_MULTILINE | ES_AUTOHSCROLL, false, false},
        {"with scroll bars", ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL | WS_HSCROLL | WS_VSCROLL, false,
         true},
    };
    // The first line is much wider than the 120 pixel edit and the second is short, so only the
    // first can show wrapping.
    const std::u16string text = u"/home/op/a file name far wider than the box.avi\r\n/home/op/b.avi";
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // Made directly instead of through the template, so position and size are pixels. For a
        // child window the menu argument carries the control id, 900.
        HWND e =
            CreateWindowEx(WS_EX_CLIENTEDGE, WC_EDIT, u"", WS_CHILD | WS_VISIBLE | r.style, 5, 120, 120, 60,
                           dlg_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(900)), nullptr, nullptr);
        ASSERT_TRUE(e);
        SetWindowText(e, text.c_str());
        // Line breaks and scroll bars are settled when Qt handles its queued events, so they run
        // before the view is examined.
        QApplication::processEvents();
        EXPECT_EQ(driver::text(e), text);
        // The length counts "\r" and "\n" as two characters, although they make one line end in
        // the document.
        EXPECT_EQ(GetWindowTextLength(e), static_cast<int>(text.size()));
        auto* view = qobject_cast<QPlainTextEdit*>(ui::view_of(e));
        ASSERT_TRUE(view);
        EXPECT_EQ(view->document()->blockCount(), 2) << "one line per line end";
        // A block is one line of the text; its layout's line count says how many lines it takes on
        // screen, more than one when it wraps.
        const QTextLayout* first = view->document()->firstBlock().layout();
        ASSERT_TRUE(first);
        EXPECT_EQ(first->lineCount() > 1, r.wraps);
        EXPECT_EQ(view->horizontalScrollBar()->isVisible(), r.bars);
        EXPECT_EQ(view->verticalScrollBar()->isVisible(), r.bars);
        // Frees the id and the place for the next row, which creates its edit with the same ones.
        DestroyWindow(e);
    }
}

// --- Combo box -------------------------------------------------------------------------------------

struct combo_step {
    UINT msg;
    WPARAM wp;
    const WCHAR* text; // passed as lParam when set
    LPARAM lp;
    LRESULT expected;
};

TEST_F(Controls, ComboMessagesAnswerAsOnWindows) {
    // Sorting ignores case: "alpha" goes before "Delta" at 0, "Charlie" between them at 1, "bravo"
    // at 1 again, giving alpha, bravo, Charlie, Delta. CB_SETCURSEL with -1 clears the selection
    // and answers CB_ERR although it worked, as it does for the bad index 9. CB_FINDSTRING matches
    // a beginning, so "ch" finds 2; the exact search accepts "CHARLIE" but not "Char". A search
    // from -1 covers the whole list.
    const combo_step sorted[] = {
        {CB_ADDSTRING, 0, u"Delta", 0, 0},
        {CB_ADDSTRING, 0, u"alpha", 0, 0},
        {CB_ADDSTRING, 0, u"Charlie", 0, 1},
        {CB_ADDSTRING, 0, u"bravo", 0, 1},
        {CB_GETCOUNT, 0, nullptr, 0, 4},
        {CB_GETCURSEL, 0, nullptr, 0, CB_ERR},
        {CB_SETCURSEL, 2, nullptr, 0, 2},
        {CB_GETCURSEL, 0, nullptr, 0, 2},
        {CB_SETCURSEL, static_cast<WPARAM>(-1), nullptr, 0, CB_ERR},
        {CB_GETCURSEL, 0, nullptr, 0, CB_ERR},
        {CB_SETCURSEL, 9, nullptr, 0, CB_ERR},
        {CB_GETLBTEXTLEN, 1, nullptr, 0, 5},
        {CB_GETLBTEXTLEN, 9, nullptr, 0, CB_ERR},
        {CB_SETITEMDATA, 3, nullptr, 77, 0},
        {CB_GETITEMDATA, 3, nullptr, 0, 77},
        {CB_GETITEMDATA, 9, nullptr, 0, CB_ERR},
        {CB_FINDSTRING, static_cast<WPARAM>(-1), u"ch", 0, 2},
        {CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), u"CHARLIE", 0, 2},
        {CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), u"Char", 0, CB_ERR},
        {CB_SELECTSTRING, static_cast<WPARAM>(-1), u"de", 0, 3},
        {CB_GETCURSEL, 0, nullptr, 0, 3},
        {CB_DELETESTRING, 3, nullptr, 0, 3}, // deleting the selected item leaves no selection
        {CB_GETCURSEL, 0, nullptr, 0, CB_ERR},
        {CB_DELETESTRING, 7, nullptr, 0, CB_ERR},
        {WM_CLEAR, 0, nullptr, 0, 0},
        {CB_GETCOUNT, 0, nullptr, 0, 3}, // WM_CLEAR leaves the items
        {CB_RESETCONTENT, 0, nullptr, 0, CB_OKAY},
        {CB_GETCOUNT, 0, nullptr, 0, 0},
    };
    // Without sorting, CB_ADDSTRING appends and CB_INSERTSTRING uses its index, with -1 for the
    // end: b, a becomes c, b, a, d. Index 9 lies past the end and is refused, so the count stays
    // 4.
    const combo_step unsorted[] = {
        {CB_ADDSTRING, 0, u"b", 0, 0},         {CB_ADDSTRING, 0, u"a", 0, 1},
        {CB_INSERTSTRING, 0, u"c", 0, 0},      {CB_INSERTSTRING, static_cast<WPARAM>(-1), u"d", 0, 3},
        {CB_INSERTSTRING, 9, u"e", 0, CB_ERR}, {CB_GETCOUNT, 0, nullptr, 0, 4},
    };
    // Sends the steps in order to one combo; a step relies on the list its predecessors built, so
    // a wrong answer early on can make later ones fail too.
    auto run = [&](int id, const auto& steps) {
        for (size_t i = 0; i < std::size(steps); ++i) {
            const auto& s = steps[i];
            SCOPED_TRACE(testing::Message() << "step " << i);
            LPARAM lp = s.text ? reinterpret_cast<LPARAM>(s.text) : s.lp;
            EXPECT_EQ(SendMessage(ctl(id), s.msg, s.wp, lp), s.expected);
        }
        // None of the program's changes is a person's selection.
        EXPECT_EQ(codes(id), std::vector<WORD>{});
    };
    run(C_SORTED, sorted);
    run(C_LIST, unsorted);
    WCHAR buf[8];
    // CB_GETLBTEXT answers the length without the terminator; index 1 is "b" after the insertion
    // of "c" before it.
    EXPECT_EQ(SendMessage(ctl(C_LIST), CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(buf)), 1);
    EXPECT_EQ(std::u16string(buf), u"b");
}

TEST_F(Controls, ComboSelChangeOnlyWhenAPersonChooses) {
    HWND c = ctl(C_LIST);
    for (auto s : {u"one", u"two", u"three"})
        SendMessage(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    // Adding items and selecting one by message reports nothing, which the empty list after it
    // confirms.
    SendMessage(c, CB_SETCURSEL, 0, 0);
    EXPECT_EQ(codes(C_LIST), std::vector<WORD>{});
    driver::pick(c, 2);
    // The choice is reported while the list is still open: it comes between the opening and the
    // close-up.
    EXPECT_EQ(codes(C_LIST), (std::vector<WORD>{CBN_DROPDOWN, CBN_SELCHANGE, CBN_CLOSEUP}));
    EXPECT_EQ(SendMessage(c, CB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(driver::text(c), u"three");
    // Takes the focus to the combo and away again; the last notice must then be the loss of focus.
    driver::focus(c);
    driver::focus(ctl(E_PLAIN));
    auto with_focus = codes(C_LIST, true);
    EXPECT_EQ(with_focus.back(), CBN_KILLFOCUS);
}

// What a person does to a drop-down list and the notices its parent hears, in Windows' order: the
// list is announced before it opens (its owner fills it then, as the viewer's group lists do), a
// choice before the close-up; the program's own selection is silent.
TEST_F(Controls, ComboNoticesComeFromAPersonsInputInWindowsOrder) {
    HWND c = ctl(C_LIST);
    auto* box = qobject_cast<QComboBox*>(ui::view_of(c));
    ASSERT_NE(box, nullptr);
    // Asks Qt's own list widget, as the notices alone would not prove that the list is really on
    // screen.
    const auto list_open = [&] { return box->view()->isVisible(); };
    int fills = 0;
    // Plays the owner that fills its list on demand. It runs inside the CBN_DROPDOWN notice, so
    // the check that the list is not yet visible fixes the order of notice and opening.
    rec_.on_command = [&](command cmd) {
        if (cmd.id != C_LIST || cmd.code != CBN_DROPDOWN)
            return;
        // Filled afresh at every opening, keeping the selection.
        ++fills;
        EXPECT_FALSE(list_open()) << "filled before the list opens";
        // CB_RESETCONTENT loses the selection, so it is read before and set again afterwards. At
        // the first opening it is CB_ERR, which is -1, and setting that keeps the box without a
        // selection.
        const LRESULT selected = SendMessage(c, CB_GETCURSEL, 0, 0);
        SendMessage(c, CB_RESETCONTENT, 0, 0);
        for (auto s : {u"one", u"two", u"three"})
            SendMessage(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
        SendMessage(c, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
    };
    // Events are processed after each key so that opening and closing have finished before the
    // next key or check. The widget matters: keys meant for the open list go to box->view().
    const auto key = [](QWidget* w, Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QTest::keyClick(w, k, m);
        QApplication::processEvents();
    };
    // Rows run in order and continue from the last selection: 1 picked, 1 kept by Escape, 2 by
    // Down, 2 kept by the outside click, 1 by Up, and 0 set by the program.
    const struct {
        const char* name;
        std::function<void()> act;
        std::vector<WORD> notices;
        LRESULT selected;
    } rows[] = {
        {"a click on the empty box fills and opens the list; the keys of the open list take an item",
         [&] { driver::pick(c, 1); },
         {CBN_DROPDOWN, CBN_SELCHANGE, CBN_CLOSEUP},
         1},
        {"F4 opens the list, Escape closes it without a choice",
         [&] {
             key(box, Qt::Key_F4);
             EXPECT_TRUE(list_open());
             key(box->view(), Qt::Key_Escape);
         },
         {CBN_DROPDOWN, CBN_CLOSEUP},
         1},
        {"Alt+Down opens it, Down and Return choose the next item",
         [&] {
             key(box, Qt::Key_Down, Qt::AltModifier);
             EXPECT_TRUE(list_open());
             key(box->view(), Qt::Key_Down);
             key(box->view(), Qt::Key_Return);
         },
         {CBN_DROPDOWN, CBN_SELCHANGE, CBN_CLOSEUP},
         2},
        {"a click beside the open list closes it without a choice",
         [&] {
             key(box, Qt::Key_F4);
             EXPECT_TRUE(list_open());
             // The open list holds the mouse: the press beside it reaches the list's window.
             QWidget* list = box->view()->window();
             // A point near the dialog's upper left corner, turned into the list window's
             // coordinates, where it falls outside the list.
             const QPoint beside = list->mapFromGlobal(ui::view_of(dlg_)->mapToGlobal(QPoint(2, 2)));
             QTest::mouseClick(list, Qt::LeftButton, Qt::NoModifier, beside);
             QApplication::processEvents();
         },
         {CBN_DROPDOWN, CBN_CLOSEUP},
         2},
        {"Up on the closed box chooses the item above", [&] { key(box, Qt::Key_Up); }, {CBN_SELCHANGE}, 1},
        {"CB_SETCURSEL is the program's and silent", [&] { SendMessage(c, CB_SETCURSEL, 0, 0); }, {}, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        row.act();
        // This also removes the combo's entries, so the commands examined below come from other
        // controls only.
        EXPECT_EQ(codes(C_LIST), row.notices);
        EXPECT_EQ(SendMessage(c, CB_GETCURSEL, 0, 0), row.selected);
        EXPECT_FALSE(list_open());
        // The keys of the open list are the list's: Return and Escape there press no dialog button.
        for (const command& cmd : rec_.commands)
            EXPECT_NE(cmd.code, BN_CLICKED) << "control " << cmd.id;
        rec_.commands.clear();
    }
    // Four rows open the list: the pick, F4 twice and Alt+Down. Up on the closed box and
    // CB_SETCURSEL must not ask for a filling.
    EXPECT_EQ(fills, 4);
    // The handler refers to local variables of this test, so it is taken off before they end.
    rec_.on_command = nullptr;
}

TEST_F(Controls, ComboDroppedRectIsTheTemplateBoxInScreenCoordinates) {
    // Layout code scales a combo by its dropped rectangle: the box with its list, as the template
    // sized it (80 units high), not the closed box that is shown.
    HWND c = ctl(C_LIST);
    // The template's position 80, 20 with width 60 and height 80 gives right 140 and bottom 100,
    // in dialog units. MapDialogRect turns them into pixels with the dialog's font.
    RECT expected{80, 20, 140, 100};
    MapDialogRect(dlg_, &expected);
    POINT origin{0, 0};
    // The answer is in screen coordinates, so the dialog's client origin is added to the expected
    // position. Sizes need no such shift.
    ClientToScreen(dlg_, &origin);
    RECT dropped{};
    EXPECT_EQ(SendMessage(c, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped)), CB_OKAY);
    EXPECT_EQ(dropped.left, expected.left + origin.x);
    EXPECT_EQ(dropped.top, expected.top + origin.y);
    EXPECT_EQ(dropped.right - dropped.left, expected.right - expected.left);
    EXPECT_EQ(dropped.bottom - dropped.top, expected.bottom - expected.top);
    EXPECT_GT(dropped.bottom - dropped.top, ui::view_of(c)->height());
    // Without a rectangle to fill the message answers CB_ERR.
    EXPECT_EQ(SendMessage(c, CB_GETDROPPEDCONTROLRECT, 0, 0), CB_ERR);
    // Moved with a new list height, the box shown keeps its closed height.
    const int closed = ui::view_of(c)->height();
    // These are pixels. The height of 200 becomes that of the box with its list, while the width
    // of 90 applies to the closed box directly.
    MoveWindow(c, 10, 10, 90, 200, TRUE);
    EXPECT_EQ(ui::view_of(c)->height(), closed);
    EXPECT_EQ(ui::view_of(c)->width(), 90);
    SendMessage(c, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
    EXPECT_EQ(dropped.bottom - dropped.top, 200);
}

TEST_F(Controls, EditableComboTakesTextAndClearsOnlyItsEdit) {
    HWND c = ctl(C_EDITABLE);
    SendMessage(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"kept"));
    SetWindowText(c, u"typed");
    EXPECT_EQ(driver::text(c), u"typed");
    // The low word is the start and the high word the end; 0xFFFF stands for -1, so the whole text
    // is selected and the typed "!" replaces it.
    SendMessage(c, CB_SETEDITSEL, 0, MAKELPARAM(0, 0xFFFF));
    driver::type(c, u"!");
    // The notices were not drained before, so exactly one pair also shows that SetWindowText above
    // reported nothing.
    EXPECT_EQ(codes(C_EDITABLE), (std::vector<WORD>{CBN_EDITUPDATE, CBN_EDITCHANGE}));
    EXPECT_EQ(SendMessage(c, CB_GETCOUNT, 0, 0), 1);
}

// --- Buttons ---------------------------------------------------------------------------------------

struct button_case {
    const char* name;
    int id;
    // click is a person's mouse click, bm_click the program's BM_CLICK and set_check a BM_SETCHECK
    // with set_to; set_to has no effect on the other two.
    enum { click, bm_click, set_check } action;
    WPARAM set_to;
    std::vector<WORD> expected_codes;
    std::vector<std::pair<int, LRESULT>> expected_checks;
};

TEST_F(Controls, ButtonsClickCheckAndNotify) {
    // One button is checked in each of the two groups, so the click on B_RADIO2 can show that its
    // own group is cleared and the other left alone.
    SendMessage(ctl(B_RADIO1), BM_SETCHECK, BST_CHECKED, 0);
    SendMessage(ctl(B_RADIO3), BM_SETCHECK, BST_CHECKED, 0);
    // The order matters for B_AUTOCHECK: it starts unchecked, is checked by the first click,
    // unchecked by the second and checked again by message. The plain check box sends its notice,
    // but its state stays unchecked because nobody answers with BM_SETCHECK. An empty list of
    // checks means that only the notices are compared.
    const button_case cases[] = {
        {"an auto check box toggles",
         B_AUTOCHECK,
         button_case::click,
         0,
         {BN_CLICKED},
         {{B_AUTOCHECK, BST_CHECKED}}},
        {"and toggles back",
         B_AUTOCHECK,
         button_case::click,
         0,
         {BN_CLICKED},
         {{B_AUTOCHECK, BST_UNCHECKED}}},
        {"a plain check box leaves its state to the program",
         B_CHECK,
         button_case::click,
         0,
         {BN_CLICKED},
         {{B_CHECK, BST_UNCHECKED}}},
        {"BM_SETCHECK notifies nobody",
         B_AUTOCHECK,
         button_case::set_check,
         BST_CHECKED,
         {},
         {{B_AUTOCHECK, BST_CHECKED}}},
        {"an auto radio button clears its group only",
         B_RADIO2,
         button_case::click,
         0,
         {BN_CLICKED},
         {{B_RADIO1, BST_UNCHECKED}, {B_RADIO2, BST_CHECKED}, {B_RADIO3, BST_CHECKED}}},
        {"BM_CLICK clicks", B_PUSH, button_case::bm_click, 0, {BN_CLICKED}, {}},
        {"a person's click on a push button", B_PUSH, button_case::click, 0, {BN_CLICKED}, {}},
        {"a disabled button takes no click", B_DISABLED, button_case::click, 0, {}, {}},
        {"nor BM_CLICK", B_DISABLED, button_case::bm_click, 0, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HWND b = ctl(c.id);
        if (c.action == button_case::click)
            driver::click(b);
        else if (c.action == button_case::bm_click)
            SendMessage(b, BM_CLICK, 0, 0);
        else
            SendMessage(b, BM_SETCHECK, c.set_to, 0);
        // Exact comparison: a missing, doubled or extra notice fails the row, and for the disabled
        // button the list must be empty.
        EXPECT_EQ(codes(c.id), c.expected_codes);
        for (auto [id, check] : c.expected_checks)
            EXPECT_EQ(SendMessage(ctl(id), BM_GETCHECK, 0, 0), check) << "control " << id;
    }
}

// A group box's frame runs through the middle of its title, so the first row of controls, one line
// below the box's top, sits inside the frame rather than on it.
TEST_F(Controls, GroupBoxFrameRunsThroughTheTitle) {
    QWidget* box = ui::view_of(ctl(G_BOX));
    ASSERT_NE(box, nullptr);
    const QImage shot = box->grab().toImage();
    // The line height of the box's own font is the measure for where the title's middle lies.
    const int line = QFontMetrics(box->font()).height();
    // Down the box's right side, away from the title: the first pixel unlike the top row's.
    const int x = shot.width() - 4 - static_cast<int>(shot.devicePixelRatio());
    const QColor above = shot.pixelColor(x, 0);
    int top = -1;
    // Goes down from the second row until a colour differs from the top row; top stays -1 if the
    // frame is never met.
    for (int y = 1; y < shot.height() && top < 0; ++y)
        if (shot.pixelColor(x, y) != above)
            top = y;
    ASSERT_GE(top, 0) << "no frame found";
    // Accepts the middle half of the line: at a height of 16 the frame may begin from row 4 to row
    // 12.
    EXPECT_GE(top, line / 4);
    EXPECT_LE(top, line * 3 / 4) << "frame top below the title's middle (line height " << line << ")";
}

TEST_F(Controls, OwnerDrawnButtonAndStaticAskTheirParent) {
    // The brush is set before the grab, because the dialog is asked for it while the static is
    // being painted.
    rec_.static_brush = CreateSolidBrush(RGB(255, 0, 0));
    QImage shot = ui::view_of(dlg_)->grab().toImage();
    // Grabbing the dialog paints its children, which is what makes the owner-drawn button ask. An
    // empty list has to stop the test before back() is used.
    ASSERT_FALSE(rec_.draws.empty());
    // Refers into the recorded list, which further painting can extend, so it is only used before
    // the grab near the end.
    const DRAWITEMSTRUCT& d = rec_.draws.back();
    EXPECT_EQ(d.CtlType, ODT_BUTTON);
    EXPECT_EQ(d.CtlID, static_cast<UINT>(B_OWNER));
    EXPECT_EQ(d.hwndItem, ctl(B_OWNER));
    EXPECT_EQ(d.itemAction, ODA_DRAWENTIRE);
    // The item rectangle must cover the button's whole client area, whose origin is 0, 0, so
    // comparing right and bottom is enough.
    RECT rc;
    GetClientRect(ctl(B_OWNER), &rc);
    EXPECT_EQ(d.rcItem.right, rc.right);
    EXPECT_EQ(d.rcItem.bottom, rc.bottom);
    ASSERT_FALSE(rec_.ctlcolor_static.empty());
    EXPECT_EQ(rec_.ctlcolor_static.back(), ctl(S_TEXT));
    // The brush the dialog answered fills the static.
    RECT sr;
    GetWindowRect(ctl(S_TEXT), &sr);
    // Converts the rectangle from screen to dialog coordinates, treated as two points, since the
    // picture starts at the dialog's origin.
    MapWindowPoints(nullptr, dlg_, reinterpret_cast<POINT*>(&sr), 2);
    qreal dpr = shot.devicePixelRatio();
    // Two pixels in from the lower right corner, where the left-aligned "Label" does not reach,
    // only the brush can have given the colour.
    QColor c =
        shot.pixelColor(static_cast<int>((sr.right - 2) * dpr), static_cast<int>((sr.bottom - 2) * dpr));
    EXPECT_EQ(c, QColor(255, 0, 0));
    driver::grab(dlg_, "controls");
    // The dialog goes before the brush, as long as it lives its painting can still ask for it. The
    // member is then nulled so that TearDown does not use the old handle again.
    DestroyWindow(dlg_);
    dlg_ = nullptr;
    DeleteObject(rec_.static_brush);
}

} // namespace
