#include "ui_test_util.h"

#include "ui/gdi.h"
#include "win/trace.h"

#include <QApplication>
#include <QRawFont>
#include <QtEndian>
#include <QEventLoop>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>

using namespace ui_test;
using ui::testing::driver;

namespace {

constexpr UINT IDD_KEYS = 9001;
constexpr UINT IDD_OUTER = 9002;
constexpr UINT IDD_INNER = 9003;
constexpr UINT IDD_LAYOUT = 9004;
constexpr int IDC_EDIT = 1000;
constexpr int IDC_OTHER = 1001;
constexpr int IDC_HIDDEN = 1002;
constexpr int IDC_DISABLED = 1003;
constexpr int IDC_COMBO = 1004;

const DWORD visible_tab = WS_VISIBLE | WS_TABSTOP;

const ui::dialog_template_registration keys_dialog{
    {IDD_KEYS,
     DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
     0,
     0,
     0,
     200,
     80,
     u"Keys",
     u"MS Shell Dlg",
     8,
     {
         {IDC_EDIT, WC_EDIT, visible_tab | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, u"", 7, 7, 100, 14},
         {IDOK, WC_BUTTON, visible_tab | BS_DEFPUSHBUTTON, 0, u"OK", 143, 7, 50, 14},
         {IDCANCEL, WC_BUTTON, visible_tab | BS_PUSHBUTTON, 0, u"Cancel", 143, 24, 50, 14},
         {IDC_OTHER, WC_BUTTON, visible_tab | BS_PUSHBUTTON, 0, u"Other", 143, 41, 50, 14},
     }}};

const ui::dialog_template_registration outer_dialog{
    {IDD_OUTER,
     DS_MODALFRAME | WS_POPUP | WS_CAPTION,
     0,
     0,
     0,
     120,
     60,
     u"Outer",
     u"MS Shell Dlg",
     8,
     {{IDOK, WC_BUTTON, visible_tab | BS_DEFPUSHBUTTON, 0, u"OK", 7, 7, 50, 14}}}};
const ui::dialog_template_registration inner_dialog{
    {IDD_INNER,
     DS_MODALFRAME | WS_POPUP | WS_CAPTION,
     0,
     0,
     0,
     100,
     40,
     u"Inner",
     u"MS Shell Dlg",
     8,
     {{IDOK, WC_BUTTON, visible_tab | BS_DEFPUSHBUTTON, 0, u"OK", 7, 7, 50, 14}}}};

const ui::dialog_template_registration layout_dialog{
    {IDD_LAYOUT,
     DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_VISIBLE,
     0,
     0,
     0,
     200,
     100,
     u"Layout",
     u"MS Shell Dlg",
     8,
     {
         {IDC_EDIT, WC_EDIT, visible_tab, 0, u"", 7, 9, 50, 14},
         {IDC_HIDDEN, WC_EDIT, WS_TABSTOP, 0, u"", 7, 30, 50, 14},
         {IDC_DISABLED, WC_BUTTON, visible_tab | WS_DISABLED | BS_AUTOCHECKBOX, 0, u"Off", 7, 50, 50, 10},
         {IDC_STATIC, WC_STATIC, WS_VISIBLE, 0, u"First", 70, 9, 40, 8},
         {IDC_STATIC, WC_STATIC, WS_VISIBLE, 0, u"Second", 70, 30, 40, 8},
         {IDC_COMBO,
          WC_COMBOBOX,
          visible_tab | CBS_DROPDOWNLIST,
          0,
          u"",
          120,
          9,
          60,
          60,
          {u"Alpha", u"Beta"}},
     }}};

TEST(Dialog, CreationAndEndSendTheirMessagesInOrder) {
    scoped_record rec;
    driver d;
    d.on_dialog(IDD_KEYS, [](HWND dlg) { driver::click(driver::control(dlg, IDOK)); });
    EXPECT_EQ(DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_KEYS), nullptr, recording_proc, 0), IDOK);
    // The edit that took the focus at creation tells of it and of losing it to the clicked button;
    // those notices depend on when the window system activates the dialog, the rest does not.
    std::vector<UINT> messages;
    std::vector<command> clicks;
    size_t command_index = 0;
    for (UINT m : rec.r.messages) {
        if (m != WM_COMMAND) {
            messages.push_back(m);
            continue;
        }
        ASSERT_LT(command_index, rec.r.commands.size());
        command c = rec.r.commands[command_index++];
        if (c.id == IDC_EDIT && (c.code == EN_SETFOCUS || c.code == EN_KILLFOCUS))
            continue;
        messages.push_back(m);
        clicks.push_back(c);
    }
    EXPECT_EQ(messages, (std::vector<UINT>{WM_SETFONT, WM_INITDIALOG, WM_SHOWWINDOW, WM_COMMAND,
                                           WM_SHOWWINDOW, WM_DESTROY, WM_NCDESTROY}));
    EXPECT_EQ(rec.r.show_params, (std::vector<WPARAM>{TRUE, FALSE}));
    EXPECT_EQ(clicks, (std::vector<command>{{IDOK, BN_CLICKED}}));
}

struct key_case {
    const char* name;
    int focus_id;
    int qt_key;
    bool disable_default;
    INT_PTR expected;
};

TEST(Dialog, DialogManagerKeysAndClose) {
    const key_case cases[] = {
        {"Enter in an edit presses the default button", IDC_EDIT, Qt::Key_Return, false, IDOK},
        {"Escape means Cancel", IDC_EDIT, Qt::Key_Escape, false, IDCANCEL},
        {"Enter on a focused push button presses that button", IDC_OTHER, Qt::Key_Return, false, IDC_OTHER},
        {"Enter does nothing while the default button is disabled", IDC_EDIT, Qt::Key_Return, true, IDCANCEL},
        {"Space presses the focused push button", IDC_OTHER, Qt::Key_Space, false, IDC_OTHER},
        {"Space presses the focused default button", IDOK, Qt::Key_Space, false, IDOK},
        {"Space in an edit is typed", IDC_EDIT, Qt::Key_Space, false, IDCANCEL},
        {"the close box means Cancel", IDC_EDIT, 0, false, IDCANCEL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scoped_record rec;
        driver d;
        d.on_dialog(IDD_KEYS, [&](HWND dlg) {
            if (c.disable_default)
                EnableWindow(driver::control(dlg, IDOK), FALSE);
            HWND target = driver::control(dlg, c.focus_id);
            driver::focus(target);
            if (c.qt_key)
                driver::press_key(target, c.qt_key);
            else
                SendMessage(dlg, WM_CLOSE, 0, 0);
            // A dialog still open after the key is ended the way a person gives up.
            if (IsWindowVisible(dlg))
                driver::click(driver::control(dlg, IDCANCEL));
        });
        EXPECT_EQ(DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_KEYS), nullptr, recording_proc, 0), c.expected);
    }
}

// Takes the focus itself and tells the dialog manager to leave it there.
INT_PTR focus_other_proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_INITDIALOG) {
        SetFocus(GetDlgItem(h, IDC_OTHER));
        return FALSE;
    }
    return recording_proc(h, m, w, l);
}

// A dialog opens with the keyboard: on its first tab stop when WM_INITDIALOG answers TRUE, where its
// procedure put the focus when it answers FALSE, also when a modal dialog's owner is disabled under
// it. Keys pressed then go there: typed into the edit, Return pressing the default button (or the
// focused one).
TEST(Dialog, OpensWithTheKeyboardFocusWhereInitDialogSays) {
    enum class opened { modal, modal_over_owner, modeless };
    struct row {
        const char* name;
        DLGPROC proc;
        opened how;
        int focused;
        INT_PTR ended;
    };
    const row rows[] = {
        {"modal, TRUE: the first tab stop", recording_proc, opened::modal, IDC_EDIT, IDOK},
        {"modal, FALSE: the control the procedure chose", focus_other_proc, opened::modal, IDC_OTHER,
         IDC_OTHER},
        {"modal over its owner, TRUE", recording_proc, opened::modal_over_owner, IDC_EDIT, IDOK},
        {"modal over its owner, FALSE", focus_other_proc, opened::modal_over_owner, IDC_OTHER, IDC_OTHER},
        {"modeless, TRUE: the first tab stop", recording_proc, opened::modeless, IDC_EDIT, IDOK},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        scoped_record rec;
        int focused = 0; // the control that has the focus (-1: none of the dialog's)
        std::u16string typed;
        const auto act = [&](HWND dlg) {
            (void)QTest::qWaitForWindowActive(ui::view_of(dlg), 5000);
            const HWND focus = GetFocus();
            focused = focus != nullptr && IsChild(dlg, focus) ? GetDlgCtrlID(focus) : -1;
            ASSERT_TRUE(driver::press_key_at_focus(Qt::Key_A));
            typed = driver::text(driver::control(dlg, IDC_EDIT));
            ASSERT_TRUE(driver::press_key_at_focus(Qt::Key_Return));
        };
        if (r.how == opened::modeless) {
            ui::dialog_template shown = *ui::find_dialog_template(IDD_KEYS);
            shown.style |= WS_VISIBLE;
            HWND dlg = ui::create_dialog(shown, nullptr, r.proc, 0);
            ASSERT_NE(dlg, nullptr);
            act(dlg);
            const command pressed{static_cast<int>(r.ended), BN_CLICKED};
            EXPECT_NE(std::find(rec.r.commands.begin(), rec.r.commands.end(), pressed), rec.r.commands.end());
            DestroyWindow(dlg);
        } else {
            HWND owner = nullptr;
            if (r.how == opened::modal_over_owner) {
                owner = CreateDialogParam(nullptr, MAKEINTRESOURCE(IDD_OUTER), nullptr, recording_proc, 0);
                ASSERT_NE(owner, nullptr);
                ShowWindow(owner, SW_SHOW);
                SetFocus(driver::control(owner, IDOK));
            }
            driver d;
            d.on_dialog(IDD_KEYS, [&](HWND dlg) {
                act(dlg);
                if (IsWindowVisible(dlg)) // the keys went elsewhere: ended as a person gives up
                    driver::click(driver::control(dlg, IDCANCEL));
            });
            EXPECT_EQ(DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_KEYS), owner, r.proc, 0), r.ended);
            if (owner != nullptr)
                DestroyWindow(owner);
        }
        EXPECT_EQ(focused, r.focused) << "the control with the keyboard focus as the dialog opened";
        EXPECT_EQ(typed, r.focused == IDC_EDIT ? u"a" : u"");
    }
}

// Return presses the focused button of a message box, Space too; Escape presses Cancel, or the only
// button of a box that has one, and nothing else. The keys belong to the box, not to its owner,
// whose own pre-translation would take them (a dialog's Return presses its default button).
TEST(Dialog, MessageBoxesAnswerTheKeyboardAsOnWindows) {
    constexpr int stays = 0;
    const struct {
        UINT type;
        Qt::Key key;
        int answer; // stays: the box is still open after the key
    } rows[] = {
        {MB_OK, Qt::Key_Return, IDOK},
        {MB_OK, Qt::Key_Space, IDOK},
        {MB_OK, Qt::Key_Escape, IDOK},
        {MB_OKCANCEL, Qt::Key_Return, IDOK},
        {MB_OKCANCEL | MB_DEFBUTTON2, Qt::Key_Return, IDCANCEL},
        {MB_OKCANCEL, Qt::Key_Escape, IDCANCEL},
        {MB_YESNO | MB_ICONQUESTION, Qt::Key_Return, IDYES},
        {MB_YESNO | MB_ICONQUESTION, Qt::Key_Space, IDYES},
        {MB_YESNO | MB_DEFBUTTON2, Qt::Key_Return, IDNO},
        {MB_YESNO | MB_ICONQUESTION, Qt::Key_Escape, stays},
        {MB_YESNOCANCEL, Qt::Key_Escape, IDCANCEL},
        {MB_YESNOCANCEL | MB_DEFBUTTON2, Qt::Key_Space, IDNO},
        {MB_RETRYCANCEL, Qt::Key_Return, IDRETRY},
        {MB_RETRYCANCEL, Qt::Key_Escape, IDCANCEL},
        {MB_ABORTRETRYIGNORE, Qt::Key_Escape, stays},
    };
    scoped_record rec;
    rec.r.end_on_buttons = false;
    HWND owner = CreateDialogParam(nullptr, MAKEINTRESOURCE(IDD_KEYS), nullptr, recording_proc, 0);
    ASSERT_TRUE(owner);
    ShowWindow(owner, SW_SHOW);
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << "type " << row.type << ", key " << row.key);
        rec.r.commands.clear();
        bool stayed = false;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            // A person's key goes where the focus is, once the box is the active window.
            (void)QTest::qWaitForWindowActive(box, 5000);
            QWidget* focus = QApplication::focusWidget();
            if (!focus || !box->isAncestorOf(focus)) {
                ADD_FAILURE() << "the box has no focus";
                box->done(0);
                return;
            }
            QTest::keyClick(focus, row.key);
            QApplication::processEvents();
            if (box->isVisible()) {
                stayed = true;
                QTest::mouseClick(box->buttons().front(), Qt::LeftButton);
            }
        });
        const int answer = MessageBox(owner, u"Do you want to quit?", u"Keys", row.type);
        if (row.answer == stays) {
            EXPECT_TRUE(stayed);
        } else {
            EXPECT_FALSE(stayed);
            EXPECT_EQ(answer, row.answer);
        }
        for (const command& c : rec.r.commands)
            EXPECT_NE(c.code, BN_CLICKED) << "the owner heard the box's key: button " << c.id;
    }
    DestroyWindow(owner);
}

INT_PTR g_inner_result = 0;

// Opens the inner dialog when told to by a posted command, as a menu choice does.
INT_PTR opener_proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_COMMAND && LOWORD(w) == IDC_OTHER) {
        g_inner_result = DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_INNER), h, recording_proc, 0);
        return TRUE;
    }
    return recording_proc(h, m, w, l);
}

TEST(Dialog, NestedModalLoopsKeepAStackAndDisableTheirOwners) {
    scoped_record rec;
    driver d;
    std::vector<UINT> inner_stack;
    bool outer_enabled_during_inner = true;
    bool inner_enabled = false;
    bool outer_enabled_after = false;
    g_inner_result = 0;
    d.on_dialog(IDD_INNER, [&](HWND dlg) {
        for (HWND h : ui::modal_stack())
            inner_stack.push_back(ui::dialog_template_id(h));
        outer_enabled_during_inner = IsWindowEnabled(GetWindow(dlg, GW_OWNER));
        // The owner is disabled, its pop-up is not: a person can press its buttons.
        HWND ok = driver::control(dlg, IDOK);
        inner_enabled = IsWindowEnabled(dlg) && ui::view_of(dlg)->isEnabled() && ui::view_of(ok)->isEnabled();
        if (inner_enabled)
            driver::click(ok);
        if (IsWindow(dlg) && IsWindowVisible(dlg))
            EndDialog(dlg, IDCANCEL);
    });
    d.on_dialog(IDD_OUTER, [&](HWND dlg) {
        // The inner loop starts inside this script, from a posted message.
        PostMessage(dlg, WM_COMMAND, MAKEWPARAM(IDC_OTHER, BN_CLICKED), 0);
        QApplication::processEvents();
        outer_enabled_after = IsWindowEnabled(dlg);
        EndDialog(dlg, 7);
    });
    EXPECT_EQ(DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_OUTER), nullptr, opener_proc, 0), 7);
    EXPECT_EQ(g_inner_result, IDOK);
    ASSERT_EQ(inner_stack.size(), 2u);
    EXPECT_EQ(inner_stack[0], IDD_OUTER);
    EXPECT_EQ(inner_stack[1], IDD_INNER);
    EXPECT_FALSE(outer_enabled_during_inner);
    EXPECT_TRUE(inner_enabled);
    EXPECT_TRUE(outer_enabled_after);
    EXPECT_TRUE(ui::modal_stack().empty());
}

// The height a font's file gives for a pixel size: its Windows ascent and descent scaled from font
// units, each rounded up to whole pixels (read from the font's own tables, not through the layer).
int cell_height_from_font_file(const char16_t* face, int pixels) {
    const QRawFont raw = QRawFont::fromFont(QFont(QString::fromUtf16(face)));
    const QByteArray os2 = raw.fontTable("OS/2"), head = raw.fontTable("head");
    if (os2.size() < 78 || head.size() < 20)
        return -1;
    const double em = qFromBigEndian<quint16>(head.constData() + 18);
    const double ascent = qFromBigEndian<quint16>(os2.constData() + 74) * pixels / em;
    const double descent = qFromBigEndian<quint16>(os2.constData() + 76) * pixels / em;
    return static_cast<int>(std::ceil(ascent)) + static_cast<int>(std::ceil(descent));
}

// Base units follow the template font's own metrics: the alphabet's average width, rounded, and the
// character cell's height, as the system takes them. "MS Shell Dlg" 8 is 6 x 13, as on the system;
// the Windows faces stand for the metric-compatible faces beside them.
TEST(Dialog, BaseUnitsComeFromTheTemplateFontsMetrics) {
    const struct {
        const char16_t* face;
        const char16_t* file_face;
        WORD points;
        LONG cx, cy;
    } cases[] = {
        {u"MS Shell Dlg", u"Liberation Sans", 8, 6, 13},
        {u"Microsoft Sans Serif", u"Liberation Sans", 9, 7, 14},
        {u"Tahoma", u"Liberation Sans", 10, 7, 15},
        {u"Arial", u"Liberation Sans", 12, 9, 19},
        {u"Arial", u"Liberation Sans", 14, 11, 23},
        {u"Times New Roman", u"Liberation Serif", 8, 6, 13},
        {u"Times New Roman", u"Liberation Serif", 10, 7, 15},
        {u"Courier New", u"Liberation Mono", 8, 7, 14},
        {u"Courier New", u"Liberation Mono", 10, 8, 15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.face).toStdString() + " " + std::to_string(c.points));
        const SIZE u = ui::base_units(c.face, c.points);
        EXPECT_EQ(u.cx, c.cx);
        EXPECT_EQ(u.cy, c.cy);
        EXPECT_EQ(u.cy, cell_height_from_font_file(c.file_face, (c.points * 96 + 36) / 72));
        // The dialog's own font measures the same: one line of its text is one vertical unit of 8.
        HFONT font = CreateFont(-((c.points * 96 + 36) / 72), 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0,
                                0, 0, 0, c.face);
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, font);
        TEXTMETRIC tm{};
        ASSERT_TRUE(GetTextMetrics(dc, &tm));
        EXPECT_EQ(tm.tmHeight, c.cy);
        EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight);
        SIZE line{};
        ASSERT_TRUE(GetTextExtentPoint32(dc, u"Ag", 2, &line));
        EXPECT_EQ(line.cy, c.cy);
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(font);
    }
}

TEST(Dialog, TemplatesConvertDialogUnitsAndKeepTheirStates) {
    scoped_record rec;
    HWND dlg = CreateDialogParam(nullptr, MAKEINTRESOURCE(IDD_LAYOUT), nullptr, recording_proc, 0);
    ASSERT_TRUE(dlg);
    SIZE u = ui::base_units(u"MS Shell Dlg", 8);
    // The template font's units are the usual ones of an 8-point dialog font.
    EXPECT_GE(u.cx, 5);
    EXPECT_LE(u.cx, 8);
    EXPECT_GE(u.cy, 11);
    EXPECT_LE(u.cy, 16);
    RECT client;
    GetClientRect(dlg, &client);
    EXPECT_EQ(client.right, 200 * u.cx / 4);
    EXPECT_EQ(client.bottom, 100 * u.cy / 8);
    RECT edit;
    GetWindowRect(driver::control(dlg, IDC_EDIT), &edit);
    MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&edit), 2);
    EXPECT_EQ(edit.left, 7 * u.cx / 4);
    EXPECT_EQ(edit.top, 9 * u.cy / 8);
    EXPECT_EQ(edit.right - edit.left, 50 * u.cx / 4);
    EXPECT_EQ(edit.bottom - edit.top, 14 * u.cy / 8);
    RECT mapped{7, 9, 57, 23};
    MapDialogRect(dlg, &mapped);
    EXPECT_EQ(mapped.left, edit.left);
    EXPECT_EQ(mapped.bottom, 23 * u.cy / 8);

    EXPECT_FALSE(IsWindowVisible(driver::control(dlg, IDC_HIDDEN)));
    EXPECT_TRUE(IsWindowVisible(driver::control(dlg, IDC_EDIT)));
    EXPECT_FALSE(IsWindowEnabled(driver::control(dlg, IDC_DISABLED)));
    EXPECT_EQ(SendDlgItemMessage(dlg, IDC_COMBO, CB_GETCOUNT, 0, 0), 2);
    int statics = 0;
    for (HWND c : win::child_windows(dlg))
        statics += GetDlgCtrlID(c) == IDC_STATIC;
    EXPECT_EQ(statics, 2); // repeated ids stay reachable as windows
    EXPECT_TRUE(std::filesystem::exists(driver::grab(dlg, "dialog_layout")));
    DestroyWindow(dlg);
    EXPECT_FALSE(IsWindow(dlg));
}

// A template item that cannot be made fails the dialog, with a trace naming it, unless the template
// has DS_NOFAILCREATE; then the dialog comes up without it. A control's CLSID with no control
// container loaded (this test program links no control host) is such an item.
TEST(Dialog, AnItemThatCannotBeMadeFailsTheDialogUnlessTheTemplateAllowsIt) {
    const struct {
        const char* name;
        const WCHAR* cls;
        const char* trace;
    } items[] = {
        {"an unknown window class", u"no_such_class", "control 1001 could not be made"},
        {"a control by CLSID without a container", u"{00000000-0000-0000-0000-0000000000AB}",
         "no control container is loaded to make control 1001"},
    };
    for (const auto& item : items) {
        for (bool allowed : {false, true}) {
            SCOPED_TRACE(std::string(item.name) + (allowed ? ", allowed" : ""));
            const ui::dialog_template t{9005,
                                        WS_POPUP | WS_CAPTION | (allowed ? DS_NOFAILCREATE : 0u),
                                        0,
                                        0,
                                        0,
                                        100,
                                        50,
                                        u"Missing",
                                        u"MS Shell Dlg",
                                        8,
                                        {{IDC_EDIT, WC_EDIT, WS_VISIBLE, 0, u"", 7, 7, 50, 14},
                                         {IDC_OTHER, item.cls, WS_VISIBLE, 0, u"", 7, 25, 50, 14}}};
            std::vector<std::string> traces;
            const auto old = win::set_trace_hook([&](std::string_view text) { traces.emplace_back(text); });
            HWND dlg = ui::create_dialog(t, nullptr, recording_proc, 0);
            win::set_trace_hook(old);
            EXPECT_TRUE(std::any_of(traces.begin(), traces.end(), [&](const std::string& line) {
                return line.find(item.trace) != std::string::npos;
            }));
            if (!allowed) {
                EXPECT_EQ(dlg, nullptr);
                continue;
            }
            ASSERT_NE(dlg, nullptr);
            EXPECT_NE(GetDlgItem(dlg, IDC_EDIT), nullptr);
            EXPECT_EQ(GetDlgItem(dlg, IDC_OTHER), nullptr);
            DestroyWindow(dlg);
        }
    }
}

// --- The UI thread's queue under Qt's loop --------------------------------------------------------

LRESULT quit_proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    auto* loop = reinterpret_cast<QEventLoop*>(GetWindowLongPtr(h, GWLP_USERDATA));
    if (m == WM_APP && loop) {
        loop->exit(static_cast<int>(w));
        return 0;
    }
    if (m == WM_APP + 1)
        return static_cast<LRESULT>(w * 2);
    if (m == WM_TIMER && loop) {
        KillTimer(h, w);
        loop->exit(100 + static_cast<int>(w));
        return 0;
    }
    return DefWindowProc(h, m, w, l);
}

HWND make_quit_window(QEventLoop* loop) {
    static const bool reg = [] {
        WNDCLASS wc{};
        wc.lpfnWndProc = quit_proc;
        wc.lpszClassName = u"quit_window";
        return RegisterClass(&wc) != 0;
    }();
    EXPECT_TRUE(reg);
    HWND h = CreateWindowEx(0, u"quit_window", u"", 0, 0, 0, 10, 10, HWND_MESSAGE, nullptr, nullptr, nullptr);
    SetWindowLongPtr(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(loop));
    return h;
}

// Runs Qt's loop; a loop that never gets its message fails instead of hanging.
int run_qt_loop(QEventLoop& loop) {
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, [&] { loop.exit(-1); });
    guard.start(20000);
    return loop.exec();
}

TEST(UiQueue, QtLoopDeliversPostsSendsAndTimersFromOtherThreads) {
    QEventLoop loop;
    HWND h = make_quit_window(&loop);
    ASSERT_TRUE(h);
    LRESULT sent = 0;
    std::thread other([&] {
        sent = SendMessage(h, WM_APP + 1, 21, 0); // answered by the UI thread inside Qt's loop
        PostMessage(h, WM_APP, 3, 0);
    });
    EXPECT_EQ(run_qt_loop(loop), 3);
    other.join();
    EXPECT_EQ(sent, 42);

    SetTimer(h, 4, USER_TIMER_MINIMUM, nullptr);
    EXPECT_EQ(run_qt_loop(loop), 104);
    DestroyWindow(h);
}

} // namespace
