/*
 * Exercises the connection dialogs by running their DoModal over scripted connections. A callback
 * registered with on_dialog runs while the dialog is open; there the test changes the scripted
 * state, sends timer messages by hand and reads the controls. Results are compared after DoModal
 * returns, so each callback has to lead to an end of the dialog, or the test would sit waiting.
 * Only the wait box test relies on a running timer, with a second thread to change the state.
 */
#include "dialogs_connection/connection_dialogs.h"

#include "dialogs_logs/resizable_list_dialog.h"

#include "dialogs_testing/scripted_links.h"
#include "lang/text_format.h"
#include "ui/commctrl.h"
#include "ui/gdi.h"
#include "ui/testing/driver.h"
#include "ui/window.h"
#include "viewer_settings/module_settings.h"

#include <QFontMetrics>
#include <QWidget>
#include <QtCore/qnamespace.h>
#include <gtest/gtest.h>

#include <future>
#include <thread>

using dialogs_testing::scripted_connection;
using dialogs_testing::scripted_main;
using ui::testing::driver;

namespace {

// Timers that never fire by themselves: the tests tick them.
connection_dialog_timing manual_timing() {
    connection_dialog_timing t;
    // Only the intervals are replaced, by one hour in milliseconds. The countdown's 60 seconds and
    // the retry limit keep their defaults, and the tests below count on those values.
    t.status_poll_ms = t.status_close_delay_ms = t.retry_poll_ms = t.countdown_tick_ms = t.wait_poll_ms =
        3600 * 1000;
    return t;
}

// SendMessage returns after OnTimer has run, so the effect can be checked on the next line. The
// default id 1 has to match the poll and countdown timers; the close timer is passed by name.
void tick(HWND dlg, UINT_PTR id = 1) {
    SendMessage(dlg, WM_TIMER, id, 0);
}

std::u16string cell(HWND dlg, int list, int row, int column) {
    return list_view::text(driver::control(dlg, list), row, column);
}

std::u16string text_of(lang::text_id id) {
    return viewer::language_text(id);
}

// Fills a slot as an agent in use. The user id is the same for every slot and the password differs
// from the factory one, so a test that wants the factory case must overwrite it.
void use_slot(scripted_main& m, int slot, const char16_t* name, const char16_t* host, int state,
              int error = 0) {
    auto& a = m.agents[static_cast<std::size_t>(slot)];
    a.in_use = true;
    a.info.name = name;
    a.info.host = host;
    a.info.user_id = u"ADMIN";
    a.info.password = u"pw";
    a.state_ = state;
    a.last_error = error;
}

bool shown_and_enabled(HWND dlg, int id) {
    HWND h = driver::control(dlg, id);
    return IsWindowVisible(h) && IsWindowEnabled(h);
}

} // namespace

// --- Connection state ----------------------------------------------------------------------------

// A typical recorder name with its address and the usual connect errors show whole, not cut short.
TEST(ConnectionStatus, NameAndDescriptionColumnsHoldTheirTexts) {
    driver d;
    scripted_main m;
    // One code for each distinct error text under the default company code: 1004 and 1008 are left
    // out because they share theirs with 1005 and 1007, and 1040 stands for the default branch.
    const int errors[] = {1002, 1005, 1006, 1007, 1009, 1033, 1040};
    for (int slot = 0; slot < 7; ++slot)
        use_slot(m, slot, u"Simulated recorder", u"192.168.100.200", dvr_connection::STATE_IDLE,
                 errors[slot]);
    zuconnection_status_dlg dlg;
    dlg.setMainDialog(&m);
    dlg.setTiming(manual_timing());
    d.on_dialog(IDD_CONNECTION_STATUS, [&](HWND h) {
        // The state and description cells are written by the poll alone, so without this tick they
        // would be empty and the check below would fail.
        tick(h);
        HWND list = driver::control(h, 275);
        const QFontMetrics metrics(ui::view_of(list)->font());
        // A cell keeps a few pixels of margin on each side.
        constexpr int margins = 12;
        for (int row = 0; row < 7; ++row) {
            for (int column = 0; column < 4; ++column) {
                const std::u16string shown = cell(h, 275, row, column);
                SCOPED_TRACE(std::string(QString::fromStdU16String(shown).toUtf8()));
                EXPECT_FALSE(shown.empty());
                EXPECT_LE(metrics.horizontalAdvance(QString::fromStdU16String(shown)) + margins,
                          SendMessage(list, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(column), 0));
            }
        }
        EXPECT_FALSE(driver::grab(h, "zuconnection_status_dlg_errors").empty());
        driver::click(driver::control(h, 253));
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
}

TEST(ConnectionStatus, StateAndErrorTextsPerSlot) {
    struct error_case {
        int code;
        WORD company;
        const char16_t* password;
        std::u16string shown;
    };
    // The 1006 rows show what the hint needs: company code 30 and the factory password together.
    // Code 30 with another password, or the factory password with another company, gives the
    // ordinary text.
    const error_case cases[] = {
        {0, 0, u"pw", u""},
        {1002, 0, u"pw", text_of(30017)},
        {1002, 30, u"pw", u"DVR 네트워크 설정오류"},
        {1004, 0, u"pw", text_of(20248)},
        {1005, 0, u"pw", text_of(20248)},
        {1006, 0, u"8061", text_of(20247)},
        {1006, 30, u"8061", u"초기 DVR 비밀번호 변경요망"},
        {1006, 30, u"other", text_of(20247)},
        {1007, 0, u"pw", text_of(20249)},
        {1008, 0, u"pw", text_of(20249)},
        {1009, 0, u"pw", text_of(20250)},
        {1033, 0, u"pw", text_of(30075)},
        {1040, 0, u"pw", text_of(20252)},
    };
    // errorText needs only the slot and the dialog's settings, so it is called without opening the
    // dialog. The factory account is set in every case, leaving code, company and password to
    // decide.
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.code << " company " << c.company);
        scripted_main m;
        use_slot(m, 0, u"Gate", u"10.0.0.1", dvr_connection::STATE_IDLE, c.code);
        m.agents[0].info.password = c.password;
        zuconnection_status_dlg dlg;
        dlg.setCompanyCode(c.company);
        dlg.setFactoryAccount(u"ADMIN", u"8061");
        EXPECT_EQ(dlg.errorText(m.agents[0]), c.shown);
    }

    // The second half opens the dialog with one slot in each of the four states; slot 4 is not in
    // use and has to show the placeholder name.
    driver d;
    scripted_main m;
    use_slot(m, 0, u"Gate", u"10.0.0.1", dvr_connection::STATE_IDLE, 1005);
    use_slot(m, 1, u"Lobby", u"10.0.0.2", dvr_connection::STATE_CONNECTING);
    use_slot(m, 2, u"Yard", u"10.0.0.3", dvr_connection::STATE_CONNECTED);
    use_slot(m, 3, u"Dock", u"10.0.0.4", dvr_connection::STATE_RETRYING, 1009);
    zuconnection_status_dlg dlg;
    dlg.setMainDialog(&m);
    dlg.setTiming(manual_timing());
    d.on_dialog(IDD_CONNECTION_STATUS, [&](HWND h) {
        EXPECT_EQ(driver::text(h), text_of(20486));
        EXPECT_EQ(cell(h, 275, 0, 0), u"Gate[10.0.0.1]");
        EXPECT_EQ(cell(h, 275, 0, 1), u"ADMIN");
        EXPECT_EQ(cell(h, 275, 4, 0), text_of(10140));
        tick(h);
        EXPECT_EQ(cell(h, 275, 0, 2), text_of(10128));
        EXPECT_EQ(cell(h, 275, 0, 3), text_of(20248));
        EXPECT_EQ(cell(h, 275, 1, 2), text_of(10127));
        EXPECT_EQ(cell(h, 275, 2, 2), text_of(10126));
        EXPECT_EQ(cell(h, 275, 3, 2), text_of(10129));
        EXPECT_EQ(cell(h, 275, 3, 3), text_of(20250));
        EXPECT_FALSE(IsWindowVisible(driver::control(h, IDCANCEL)));
        EXPECT_TRUE(shown_and_enabled(h, 253));
        EXPECT_EQ(driver::text(driver::control(h, 253)), text_of(10003));
        EXPECT_FALSE(driver::grab(h, "zuconnection_status_dlg").empty());
        driver::click(driver::control(h, 253));
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
}

TEST(ConnectionStatus, EditionVariantsOfTheRows) {
    driver d;
    scripted_main m;
    use_slot(m, 0, u"Gate", u"10.0.0.1", dvr_connection::STATE_CONNECTING);
    // Code 49 drops the host from the name, while code 65 hides the group frame and changes the
    // button's text; each must leave the other's features as they are.
    for (WORD company : {WORD(49), WORD(65)}) {
        SCOPED_TRACE(company);
        zuconnection_status_dlg dlg;
        dlg.setMainDialog(&m);
        dlg.setCompanyCode(company);
        dlg.setTiming(manual_timing());
        d.on_dialog(IDD_CONNECTION_STATUS, [&](HWND h) {
            EXPECT_EQ(cell(h, 275, 0, 0), company == 49 ? u"Gate" : u"Gate[10.0.0.1]");
            EXPECT_EQ(IsWindowVisible(driver::control(h, 425)) != FALSE, company != 65);
            EXPECT_EQ(driver::text(driver::control(h, 253)), text_of(company == 65 ? 10002 : 10003));
            if (company == 65) {
                EXPECT_FALSE(driver::grab(h, "zuconnection_status_dlg_65").empty());
            }
            driver::click(driver::control(h, 253));
        });
        EXPECT_EQ(dlg.DoModal(), IDOK);
    }
}

TEST(ConnectionStatus, AutoCloseWhenAllSlotsAreReadyAndHeldOpenByAFailedOne) {
    driver d;
    scripted_main m;
    use_slot(m, 0, u"Gate", u"10.0.0.1", dvr_connection::STATE_CONNECTING);
    use_slot(m, 1, u"Lobby", u"10.0.0.2", dvr_connection::STATE_CONNECTING);
    zuconnection_status_dlg dlg;
    dlg.setMainDialog(&m);
    dlg.setAutoClose(true);
    dlg.setTiming(manual_timing());
    bool open_after_close_tick = false;
    d.on_dialog(IDD_CONNECTION_STATUS, [&](HWND h) {
        tick(h);
        // One of two slots connected is not enough: slot 1 is still connecting, so the poll does
        // not arm the close timer.
        m.agents[0].state_ = dvr_connection::STATE_CONNECTED;
        tick(h);
        // Not armed yet: a close tick does nothing.
        tick(h, zuconnection_status_dlg::CLOSE_TIMER);
        open_after_close_tick = IsWindowVisible(h) != FALSE;
        // Now every slot in use is connected. The poll arms the closing and the close tick after
        // it carries it out; in the other order the close tick would be dropped.
        m.agents[1].state_ = dvr_connection::STATE_CONNECTED;
        tick(h);
        tick(h, zuconnection_status_dlg::CLOSE_TIMER);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(open_after_close_tick);

    // A slot that failed never counts as ready: the operator ends the dialog.
    zuconnection_status_dlg held;
    held.setMainDialog(&m);
    held.setAutoClose(true);
    held.setTiming(manual_timing());
    // Idle with an error is what a failed attempt looks like. The slot is finished but not ready,
    // so the poll does not arm the close timer and the close tick that follows is ignored.
    m.agents[1].state_ = dvr_connection::STATE_IDLE;
    m.agents[1].last_error = 1006;
    bool still_open = false;
    d.on_dialog(IDD_CONNECTION_STATUS, [&](HWND h) {
        tick(h);
        tick(h, zuconnection_status_dlg::CLOSE_TIMER);
        still_open = IsWindowVisible(h) != FALSE;
        driver::click(driver::control(h, 253));
    });
    EXPECT_EQ(held.DoModal(), IDOK);
    EXPECT_TRUE(still_open);
}

// Walks through the stages of code 71: both buttons disabled before the first poll,
// IDC_STATUS_CANCEL alone while slots are pending, IDCANCEL alone once they settle. Two slots are
// connecting at the opening, so m_counted is 2.
TEST(ConnectionStatus, Edition71EnablesItsOkOnceTheCountedSlotsSettle) {
    driver d;
    scripted_main m;
    use_slot(m, 0, u"Gate", u"10.0.0.1", dvr_connection::STATE_CONNECTING);
    use_slot(m, 1, u"Lobby", u"10.0.0.2", dvr_connection::STATE_CONNECTING);
    zuconnection_status_dlg dlg;
    dlg.setMainDialog(&m);
    dlg.setCompanyCode(71);
    dlg.setTiming(manual_timing());
    d.on_dialog(IDD_CONNECTION_STATUS, [&](HWND h) {
        EXPECT_TRUE(IsWindowVisible(driver::control(h, IDCANCEL)));
        EXPECT_FALSE(IsWindowEnabled(driver::control(h, IDCANCEL)));
        EXPECT_FALSE(IsWindowEnabled(driver::control(h, 253)));
        tick(h);
        EXPECT_FALSE(IsWindowEnabled(driver::control(h, IDCANCEL)));
        EXPECT_TRUE(IsWindowEnabled(driver::control(h, 253)));
        // One slot succeeds and the other fails; both count as finished, so a failure does not
        // keep the operator from leaving.
        m.agents[0].state_ = dvr_connection::STATE_CONNECTED;
        m.agents[1].state_ = dvr_connection::STATE_IDLE;
        m.agents[1].last_error = 1007;
        tick(h);
        EXPECT_TRUE(IsWindowEnabled(driver::control(h, IDCANCEL)));
        EXPECT_FALSE(IsWindowEnabled(driver::control(h, 253)));
        EXPECT_FALSE(driver::grab(h, "zuconnection_status_dlg_71").empty());
        // The button's id is IDCANCEL, yet OnCancel ends the dialog with IDOK.
        driver::click(driver::control(h, IDCANCEL));
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
}

// --- Retry wait ----------------------------------------------------------------------------------

TEST(RetryToConnect, EndsOnTheConnectionsStateAndNotOnTheOperator) {
    struct retry_case {
        int final_state;
        INT_PTR result;
    };
    for (const auto& c : {retry_case{dvr_connection::STATE_CONNECTED, IDOK},
                          retry_case{dvr_connection::STATE_IDLE, IDCANCEL}}) {
        SCOPED_TRACE(c.final_state);
        driver d;
        scripted_connection a;
        a.state_ = dvr_connection::STATE_CONNECTING;
        zuRetryToConnectDlg dlg(&a, 0, CString(u"Gate[10.0.0.1]"));
        dlg.setTiming(manual_timing());
        bool open_after_keys = false;
        d.on_dialog(IDD_RETRY_TO_CONNECT, [&](HWND h) {
            EXPECT_EQ(driver::text(h), viewer::language_text(20481));
            EXPECT_EQ(driver::text(driver::control(h, 278)),
                      lang::format_text(text_of(20254), {u"Gate[10.0.0.1]"}));
            // Esc, Enter and a close request must all leave the wait open; the two ticks after
            // them, in connecting and retrying, must do so too.
            driver::press_key(h, Qt::Key_Escape);
            driver::press_key(h, Qt::Key_Return);
            SendMessage(h, WM_CLOSE, 0, 0);
            tick(h);
            a.state_ = dvr_connection::STATE_RETRYING;
            tick(h);
            open_after_keys = IsWindowVisible(h) != FALSE;
            if (c.final_state == dvr_connection::STATE_CONNECTED) {
                EXPECT_FALSE(driver::grab(h, "zuRetryToConnectDlg").empty());
            }
            a.state_ = c.final_state;
            tick(h);
        });
        EXPECT_EQ(dlg.DoModal(), c.result);
        EXPECT_TRUE(open_after_keys);
    }
}

// A connect whose state keeps moving (a recorder answering a byte at a time) still ends the wait,
// which has no button, at its limit from the wait's start.
TEST(RetryToConnect, AConnectThatDoesNotEndEndsTheWaitAtItsLimitHoweverItsStateMoves) {
    driver d;
    scripted_connection a;
    a.state_ = dvr_connection::STATE_CONNECTING;
    // The clock is a local variable captured by reference, so the callback moves time forward
    // without waiting. Its first value is what the dialog takes as the start in OnInitDialog.
    auto now = std::chrono::steady_clock::time_point{};
    zuRetryToConnectDlg dlg(&a, 0, CString(u"Gate"));
    dlg.setTiming(manual_timing());
    dlg.setClock([&] { return now; });
    bool open_at_59 = false;
    d.on_dialog(IDD_RETRY_TO_CONNECT, [&](HWND h) {
        // Each step adds a second and switches the state, even steps connecting and odd ones
        // retrying. If a state change restarted the limit, the dialog would not reach it. After 59
        // steps it must still be open.
        for (int s = 0; s < 59; ++s) {
            now += std::chrono::seconds(1);
            a.state_ = s % 2 ? dvr_connection::STATE_RETRYING : dvr_connection::STATE_CONNECTING;
            tick(h);
        }
        open_at_59 = IsWindowVisible(h) != FALSE;
        // The sixtieth second takes the wait to its limit, and it ends with IDCANCEL although the
        // connection is still trying.
        now += std::chrono::seconds(1);
        a.state_ = dvr_connection::STATE_CONNECTING;
        tick(h);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(open_at_59);
}

// --- Recovery countdown --------------------------------------------------------------------------

// The height the text of a static needs at its width, and the height it has.
std::pair<int, int> needed_and_room(HWND label) {
    RECT room{};
    GetClientRect(label, &room);
    // The rectangle starts as a copy of the room so that DT_CALCRECT wraps the text at the real
    // width and moves the bottom edge to fit the lines.
    RECT needed = room;
    const HDC dc = GetDC(label);
    // The device context does not come with the label's font, so that font has to be selected
    // before measuring, and the old one put back before the release.
    const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessage(label, WM_GETFONT, 0, 0)));
    const std::u16string text = driver::text(label);
    DrawText(dc, text.c_str(), -1, &needed, DT_CALCRECT | DT_WORDBREAK | DT_CENTER | DT_NOPREFIX);
    SelectObject(dc, old);
    ReleaseDC(label, dc);
    return {needed.bottom - needed.top, room.bottom - room.top};
}

// The countdown says under its seconds what its buttons do, whole: OK tries now, Cancel gives up.
TEST(Reconnection, CountsDownFromSixtyAndEndsOnTheTickAfterZero) {
    driver d;
    zuReconnectionDlg dlg(0, CString(u"Gate at the loading dock[192.168.100.200]"));
    dlg.setTiming(manual_timing());
    std::u16string first, last;
    bool open_at_zero = false;
    std::pair<int, int> height{};
    d.on_dialog(IDD_RECONNECTION, [&](HWND h) {
        EXPECT_EQ(driver::text(h), text_of(20496));
        first = driver::text(driver::control(h, 278));
        height = needed_and_room(driver::control(h, 278));
        EXPECT_FALSE(driver::grab(h, "zuReconnectionDlg").empty());
        // Sixty ticks take the count from 60 to 0, and the dialog must still be open showing 0;
        // the sixty-first ends it with IDOK.
        for (int i = 0; i < 60; ++i)
            tick(h);
        last = driver::text(driver::control(h, 278));
        open_at_zero = IsWindowVisible(h) != FALSE;
        tick(h);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    const std::u16string buttons = u"\n" + text_of(30221);
    EXPECT_EQ(first, u"Gate at the loading dock[192.168.100.200]\n" +
                         lang::format_text(text_of(30046), {60}) + buttons);
    EXPECT_EQ(last, u"Gate at the loading dock[192.168.100.200]\n" + lang::format_text(text_of(30046), {0}) +
                        buttons);
    EXPECT_LE(height.first, height.second) << "the text is cut";
    EXPECT_TRUE(open_at_zero);
}

TEST(Reconnection, TheOperatorAnswersFirst) {
    // Each button's id is also the dialog's result here, unlike in the status dialog, where both
    // give IDOK. The single tick before the click leaves 59 seconds, and the click must not alter
    // that.
    for (int button : {IDOK, IDCANCEL}) {
        SCOPED_TRACE(button);
        driver d;
        zuReconnectionDlg dlg(0, CString(u"Gate"));
        dlg.setTiming(manual_timing());
        d.on_dialog(IDD_RECONNECTION, [&](HWND h) {
            tick(h);
            driver::click(driver::control(h, button));
        });
        EXPECT_EQ(dlg.DoModal(), button);
        EXPECT_EQ(dlg.secondsLeft(), 59);
    }
}

// --- Recorder choice -----------------------------------------------------------------------------

TEST(SelectDvr, RowsAreTheConnectedRecordersAndAClickChoosesASlot) {
    driver d;
    scripted_main m;
    use_slot(m, 0, u"Gate", u"10.0.0.1", dvr_connection::STATE_CONNECTED);
    // The idle slot in the middle makes rows and slots differ: Yard is row 1 but slot 2.
    use_slot(m, 1, u"Lobby", u"10.0.0.2", dvr_connection::STATE_IDLE);
    use_slot(m, 2, u"Yard", u"10.0.0.3", dvr_connection::STATE_CONNECTED);
    _GROUP_INFO group;
    group.name = u"North site";
    zuSelectDvrDlg dlg;
    dlg.setMainDialog(&m);
    dlg.setGroup(&group);
    d.on_dialog(IDD_SELECT_DVR, [&](HWND h) {
        EXPECT_EQ(driver::text(h), lang::format_text(text_of(20401), {u"North site"}));
        HWND list = driver::control(h, 235);
        EXPECT_EQ(SendMessage(list, LVM_GETITEMCOUNT, 0, 0), 2);
        EXPECT_EQ(cell(h, 235, 0, 0), u"Gate");
        EXPECT_EQ(cell(h, 235, 1, 0), u"Yard");
        // Select with nothing chosen warns and stays.
        driver::click(driver::control(h, IDOK));
        EXPECT_TRUE(IsWindowVisible(h));
        RECT rc{};
        SendMessage(list, LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&rc));
        driver::click_at(list, POINT{rc.left + 10, (rc.top + rc.bottom) / 2});
        // A click below the rows changes nothing.
        driver::click_at(list, POINT{10, rc.bottom + 40});
        EXPECT_FALSE(driver::grab(h, "zuSelectDvrDlg").empty());
        driver::click(driver::control(h, IDOK));
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    // The slot number 2, not the row number 1; the click below the rows has not cleared it.
    EXPECT_EQ(dlg.getSelection(), 2);
    // One warning, from the first press with nothing chosen; the second press went through. This
    // is an ASSERT because the lines after it index the first entry.
    ASSERT_EQ(d.message_boxes().size(), 1u);
    EXPECT_EQ(d.message_boxes()[0].text, text_of(30067));
    EXPECT_EQ(d.message_boxes()[0].caption, text_of(10058));
    EXPECT_EQ(d.message_boxes()[0].icon(), MB_ICONWARNING);
}

// --- Wait box ------------------------------------------------------------------------------------

TEST(WaitBox, ClosesWhenTheWorkerClearsTheBusyFlag) {
    driver d;
    scripted_main m;
    m.busy = true;
    CMessageDlg dlg;
    dlg.setMainDialog(&m);
    dlg.setText(CString(text_of(42001)));
    connection_dialog_timing timing;
    // A real 10 ms poll, since nothing sends ticks after the callback and the box has to notice
    // the change by itself.
    timing.wait_poll_ms = 10;
    dlg.setTiming(timing);
    // Holds the worker back until the callback has made its checks; otherwise the flag could be
    // cleared first and the box could close before open_while_busy is noted.
    std::promise<void> shown;
    // The work runs on a worker while the box runs on this thread's loop.
    std::thread worker([&] {
        shown.get_future().wait();
        m.busy = false;
    });
    bool open_while_busy = false;
    d.on_dialog(IDD_MESSAGE, [&](HWND h) {
        EXPECT_EQ(driver::text(h), text_of(42000));
        EXPECT_EQ(driver::text(driver::control(h, 262)), text_of(42001));
        tick(h);
        open_while_busy = IsWindowVisible(h) != FALSE;
        EXPECT_FALSE(driver::grab(h, "CMessageDlg").empty());
        shown.set_value();
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    // The worker uses locals by reference, and destroying a std::thread that is still joinable
    // ends the program, so the join comes before the test returns.
    worker.join();
    EXPECT_TRUE(open_while_busy);
}
