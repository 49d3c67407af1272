/*
 * Runs the dialogs under a UI driver and checks their texts, styles, limits and results. For a
 * modal dialog the test first registers a handler for the dialog's id, then calls DoModal; the
 * handler reads and fills the controls and must finish with a button that closes the dialog, or
 * DoModal would not return. Values needed later are copied into locals and compared afterwards.
 * Control ids appear as plain numbers because their constants are local to the dialogs' source
 * files, so a changed id has to be changed here too.
 */
#include "dialogs_input/input_dialogs.h"

#include "ui/dialog.h"
#include "ui/testing/driver.h"
#include "viewer_settings/module_settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using ui::testing::driver;

namespace {

// Fails the test on an empty text; otherwise a missing caption would compare equal to a missing
// table entry.
std::u16string text_of(lang::text_id id) {
    std::u16string t = viewer::language_text(id);
    EXPECT_FALSE(t.empty()) << "text " << id << " missing from LANG_ENG.ini";
    return t;
}

// Forty different characters, nine more than a recorder password may have. The first 31 end in
// 'k', so a wrong cut or a lost character shows in the comparison.
const std::u16string forty = u"abcdefghijABCDEFGHIJ0123456789klmnopqrst";

struct item_text {
    int id;
    lang::text_id text;
};

// The caption and the labels and buttons a dialog shows, against the language table.
void expect_texts(HWND dlg, lang::text_id caption, std::initializer_list<item_text> items) {
    EXPECT_EQ(driver::text(dlg), text_of(caption));
    for (const auto& i : items) {
        // Adds the control id to failure messages, which would otherwise all point to the same
        // line of the loop.
        SCOPED_TRACE(i.id);
        // A fatal failure leaves only this helper; the calling handler goes on and can still close
        // the dialog.
        ASSERT_NE(driver::control(dlg, i.id), nullptr);
        EXPECT_EQ(driver::text(driver::control(dlg, i.id)), text_of(i.text));
    }
}

// Comparing with the whole mask requires all its bits, where a test for non-zero would accept some
// of them.
bool has_style(HWND h, DWORD style) {
    return (static_cast<DWORD>(GetWindowLong(h, GWL_STYLE)) & style) == style;
}

// Checks only that a non-empty file was written; its content is not compared with anything.
void expect_grab(HWND dlg, const std::string& name) {
    auto file = driver::grab(dlg, name);
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_GT(std::filesystem::file_size(file), 0u);
}

} // namespace

// --- Recorder account password -------------------------------------------------------------------

TEST(CheckAuthority, ShowsTheRecorderAndKeepsThe31CharactersTypedOnOk) {
    driver d;
    zuCheckAuthorityDlg dlg;
    dlg.setDvrNames(CString(u"Gate DVR"), CString(u"ADMIN"));
    // Filled by the handler, because the windows are gone once DoModal returns.
    std::u16string shown_name, shown_user;
    bool masked = false, readonly = false, ok_enabled = false;
    d.on_dialog(IDD_CHECK_AUTHORITY, [&](HWND h) {
        expect_texts(h, 20482, {{64, 20302}, {404, 20117}, {221, 10053}, {IDOK, 10002}, {IDCANCEL, 10003}});
        shown_name = driver::text(driver::control(h, 219));
        shown_user = driver::text(driver::control(h, 220));
        readonly = has_style(driver::control(h, 219), ES_READONLY) &&
                   has_style(driver::control(h, 220), ES_READONLY);
        masked = has_style(driver::control(h, 290), ES_PASSWORD);
        // Read before typing: with the default company code, OK is enabled even for an empty
        // password.
        ok_enabled = IsWindowEnabled(driver::control(h, IDOK));
        driver::focus(driver::control(h, 290));
        driver::type(driver::control(h, 290), forty);
        expect_grab(h, "zuCheckAuthorityDlg");
        driver::click(driver::control(h, IDOK));
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(shown_name, u"Gate DVR");
    EXPECT_EQ(shown_user, u"ADMIN");
    EXPECT_TRUE(readonly);
    EXPECT_TRUE(masked);
    EXPECT_TRUE(ok_enabled);
    // All forty characters were typed, so the edit's limit must have dropped the last nine.
    EXPECT_EQ(dlg.getPassword().str(), forty.substr(0, 31));
}

// Cancel does not go through OnOK, so the typed text never reaches the member.
TEST(CheckAuthority, CancelEndsWithoutAPassword) {
    driver d;
    zuCheckAuthorityDlg dlg;
    d.on_dialog(IDD_CHECK_AUTHORITY, [&](HWND h) {
        driver::type(driver::control(h, 290), u"secret");
        driver::click(driver::control(h, IDCANCEL));
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(dlg.getPassword().IsEmpty());
}

TEST(CheckAuthority, Edition71AllowsOkOnlyWhileAPasswordIsTyped) {
    driver d;
    zuCheckAuthorityDlg dlg;
    // Has to come before DoModal, since OnInitDialog already uses the code to set the state of OK.
    dlg.setCompanyCode(71);
    // Each flag starts at the opposite of its expected value, so a handler that never ran would
    // fail the test.
    bool at_start = true, after_typing = false, after_clearing = true;
    d.on_dialog(IDD_CHECK_AUTHORITY, [&](HWND h) {
        HWND ok = driver::control(h, IDOK);
        at_start = IsWindowEnabled(ok);
        driver::type(driver::control(h, 290), u"pw");
        after_typing = IsWindowEnabled(ok);
        driver::replace_text(driver::control(h, 290), u"");
        after_clearing = IsWindowEnabled(ok);
        // Clearing the edit disabled OK, so text is needed again before the click can close the
        // dialog.
        driver::type(driver::control(h, 290), u"pw2");
        driver::click(ok);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_FALSE(at_start);
    EXPECT_TRUE(after_typing);
    EXPECT_FALSE(after_clearing);
    EXPECT_EQ(dlg.getPassword().str(), u"pw2");
}

// --- Local login ---------------------------------------------------------------------------------

TEST(InputPassword, CaptionFollowsTheEditionAndOkKeepsTheTypedText) {
    struct edition {
        WORD code;
        lang::text_id caption;
        const char* grab;
    };
    // Code 0 matches neither 33 nor 233 and so gets the general caption; the other two share
    // 10144.
    const edition editions[] = {{0, 20493, "zuinput_password_dlg"}, {33, 10144, ""}, {233, 10144, ""}};
    for (const auto& e : editions) {
        SCOPED_TRACE(e.code);
        driver d;
        zuinput_password_dlg dlg;
        dlg.setCompanyCode(e.code);
        bool masked = false;
        LRESULT limit = 0;
        d.on_dialog(IDD_INPUT_PASSWORD, [&](HWND h) {
            expect_texts(h, e.caption, {{221, 10053}, {IDOK, 10002}, {IDCANCEL, 10003}});
            masked = has_style(driver::control(h, 290), ES_PASSWORD);
            // Asks the edit for its limit, which saves typing a text long enough to reach it.
            limit = SendDlgItemMessage(h, 290, EM_GETLIMITTEXT, 0, 0);
            // The blank inside the text shows that the password is kept exactly as typed.
            driver::type(driver::control(h, 290), u"Loc al");
            if (*e.grab)
                expect_grab(h, e.grab);
            driver::click(driver::control(h, IDOK));
        });
        EXPECT_EQ(dlg.DoModal(), IDOK);
        EXPECT_TRUE(masked);
        EXPECT_EQ(limit, 63); // the settings block's local password field
        EXPECT_EQ(dlg.getPassword().str(), u"Loc al");
    }
}

TEST(InputPassword, CancelEndsWithoutAPassword) {
    driver d;
    zuinput_password_dlg dlg;
    d.on_dialog(IDD_INPUT_PASSWORD, [&](HWND h) {
        driver::type(driver::control(h, 290), u"typed");
        driver::click(driver::control(h, IDCANCEL));
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(dlg.getPassword().IsEmpty());
}

// --- Recorder entry password ---------------------------------------------------------------------

class DvrPassword : public ::testing::Test {
protected:
    // Sets stream_kind, which the dialog does not show, so that comparing whole entries also
    // covers a field outside the dialog. The password is left for each test to set.
    _DVR_INFO entry() const {
        _DVR_INFO e;
        e.host = u"192.0.2.7";
        e.port = 8000;
        e.name = u"Yard";
        e.user_id = u"ADMIN";
        e.stream_kind = 1;
        return e;
    }
};

TEST_F(DvrPassword, ShowsTheEntryAndStoresTheFirst31CharactersOnOk) {
    driver d;
    _DVR_INFO dvr = entry();
    zuInputDvrPassword dlg;
    // The dialog keeps this pointer and writes through it on OK, so the result is read from `dvr`
    // itself.
    dlg.setDvrInfo(&dvr);
    std::u16string port, name, host, user;
    bool readonly = false, masked = false, ok_enabled = false;
    d.on_dialog(IDD_INPUT_DVR_PASSWORD, [&](HWND h) {
        expect_texts(h, 20493,
                     {{64, 10035},
                      {381, 20422},
                      {403, 10022},
                      {404, 20117},
                      {221, 10053},
                      {IDOK, 10002},
                      {IDCANCEL, 10003}});
        port = driver::text(driver::control(h, 224));
        name = driver::text(driver::control(h, 219));
        host = driver::text(driver::control(h, 223));
        user = driver::text(driver::control(h, 290));
        // Starts true because the loop combines the four checks with &&; one writable edit turns
        // it false for good.
        readonly = true;
        for (int id : {219, 223, 224, 290})
            readonly = readonly && has_style(driver::control(h, id), ES_READONLY);
        // The password edit has to be masked yet writable, unlike the four edits above.
        masked = has_style(driver::control(h, 226), ES_PASSWORD) &&
                 !has_style(driver::control(h, 226), ES_READONLY);
        ok_enabled = IsWindowEnabled(driver::control(h, IDOK));
        driver::type(driver::control(h, 226), forty);
        expect_grab(h, "zuInputDvrPassword");
        driver::click(driver::control(h, IDOK));
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(port, u"8000");
    EXPECT_EQ(name, u"Yard");
    EXPECT_EQ(host, u"192.0.2.7");
    EXPECT_EQ(user, u"ADMIN");
    EXPECT_TRUE(readonly);
    EXPECT_TRUE(masked);
    EXPECT_TRUE(ok_enabled);
    _DVR_INFO expected = entry();
    expected.password = forty.substr(0, 31);
    EXPECT_EQ(dvr, expected); // only the password changes
}

// The stored "old" must survive although "new" was typed, because only OnOK writes to the entry.
TEST_F(DvrPassword, CancelLeavesTheEntryAlone) {
    driver d;
    _DVR_INFO dvr = entry();
    dvr.password = u"old";
    zuInputDvrPassword dlg;
    dlg.setDvrInfo(&dvr);
    d.on_dialog(IDD_INPUT_DVR_PASSWORD, [&](HWND h) {
        driver::type(driver::control(h, 226), u"new");
        driver::click(driver::control(h, IDCANCEL));
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dvr.password, u"old");
}

TEST_F(DvrPassword, Edition71EnablesOkOnlyWhileUserIdAndPasswordHoldText) {
    struct step {
        const char* name;
        std::u16string user_id;
        std::u16string password;
        bool ok;
    };
    // Each step gives both fields, so its expected result does not depend on the step before.
    // Together they show that one filled field is not enough, whichever it is.
    const step steps[] = {
        {"entry with a user id, no password", u"ADMIN", u"", false},
        {"both filled", u"ADMIN", u"pw", true},
        {"user id emptied", u"", u"pw", false},
    };
    driver d;
    _DVR_INFO dvr = entry();
    zuInputDvrPassword dlg;
    dlg.setDvrInfo(&dvr);
    dlg.setCompanyCode(71);
    std::vector<bool> seen;
    d.on_dialog(IDD_INPUT_DVR_PASSWORD, [&](HWND h) {
        for (const auto& s : steps) {
            // The user id edit is read-only to a person; the entry's own text changes it here.
            SetDlgItemText(h, 290, reinterpret_cast<LPCWSTR>(s.user_id.c_str()));
            driver::replace_text(driver::control(h, 226), s.password);
            // Read only after both fields are set; between the two calls the dialog holds one new
            // and one old text.
            seen.push_back(IsWindowEnabled(driver::control(h, IDOK)) != FALSE);
        }
        // The last step leaves OK disabled, so Cancel is what closes the dialog.
        driver::click(driver::control(h, IDCANCEL));
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    // Fatal, because the loop below indexes `steps` by the size of `seen`; it also fails if the
    // handler never ran.
    ASSERT_EQ(seen.size(), std::size(steps));
    for (std::size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ(seen[i], steps[i].ok) << steps[i].name;
}

// --- Group name ----------------------------------------------------------------------------------

TEST(InputGroupName, EmptyNameWarnsAndStaysOpenWhileBlanksAreAccepted) {
    driver d;
    zuinput_groupname_dlg dlg;
    bool open_after_warning = false;
    d.on_dialog(IDD_INPUT_GROUPNAME, [&](HWND h) {
        expect_texts(h, 20494, {{203, 20455}, {IDOK, 10002}, {IDCANCEL, 10003}});
        // The name is still empty, so this click must bring the warning and not close the dialog.
        driver::click(driver::control(h, IDOK));
        // Comparing handles shows that it is the same window, not one opened anew.
        open_after_warning = driver::find_dialog(IDD_INPUT_GROUPNAME) == h && IsWindowVisible(h);
        // Three blanks are not an empty string, so the next OK accepts them, and they come back
        // untrimmed.
        driver::type(driver::control(h, 219), u"   ");
        expect_grab(h, "zuinput_groupname_dlg");
        driver::click(driver::control(h, IDOK));
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(open_after_warning);
    ASSERT_EQ(d.message_boxes().size(), 1u);
    EXPECT_EQ(d.message_boxes()[0].text, text_of(30073));
    EXPECT_EQ(d.message_boxes()[0].caption, text_of(10058));
    EXPECT_EQ(d.message_boxes()[0].icon(), MB_ICONWARNING);
    EXPECT_EQ(dlg.getPassword().str(), u"   ");
}

TEST(InputGroupName, OkKeepsTheNameAndCancelKeepsNothing) {
    // Both cases type the same name, so the button alone decides whether it is kept.
    const struct {
        int button;
        INT_PTR result;
        std::u16string name;
    } cases[] = {{IDOK, IDOK, u"North site"}, {IDCANCEL, IDCANCEL, u""}};
    for (const auto& c : cases) {
        // A new driver and dialog for each case keep message boxes and names from carrying over.
        driver d;
        zuinput_groupname_dlg dlg;
        d.on_dialog(IDD_INPUT_GROUPNAME, [&](HWND h) {
            driver::type(driver::control(h, 219), u"North site");
            driver::click(driver::control(h, c.button));
        });
        EXPECT_EQ(dlg.DoModal(), c.result);
        EXPECT_EQ(dlg.getPassword().str(), c.name);
        EXPECT_TRUE(d.message_boxes().empty());
    }
}

// --- Full-screen button window -------------------------------------------------------------------

namespace {
// Counts the calls, so that a click handled twice would be noticed as well as one not handled.
struct counting_owner : remote_setup_owner {
    int calls = 0;
    void show_remote_setup() override { ++calls; }
};
} // namespace

TEST(InFullScreen, StartsHiddenAndItsButtonRunsTheOwnersRemoteSetup) {
    // Declared before the dialog, which holds a bare pointer to it, and so destroyed after it.
    counting_owner owner;
    zuInFullScreen dlg(nullptr, &owner);
    ASSERT_TRUE(dlg.Create());
    HWND h = dlg.m_hWnd;
    EXPECT_FALSE(IsWindowVisible(h));
    EXPECT_EQ(driver::text(h), text_of(20004));
    EXPECT_EQ(driver::text(driver::control(h, 251)), text_of(20004));
    dlg.ShowWindow(SW_SHOW);
    EXPECT_TRUE(IsWindowVisible(h));
    driver::click(driver::control(h, 251));
    MSG msg;
    // This window is modeless, so no DoModal loop delivers its messages. The loop empties the
    // queue and stops when nothing is waiting, so a posted click is handled before the count is
    // checked.
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    EXPECT_EQ(owner.calls, 1);
    expect_grab(h, "zuInFullScreen");
    // Hiding keeps the window and its handle, so the same window could be shown again.
    dlg.ShowWindow(SW_HIDE);
    EXPECT_FALSE(IsWindowVisible(h));
    // No modal loop ends this window, so the test destroys it while the dialog object still
    // exists.
    dlg.DestroyWindow();
}
