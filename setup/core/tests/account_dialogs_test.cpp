// The FTP, authority and account dialogs driven as a person would: values typed, boxes ticked, OK or
// Cancel, the blocks compared byte for byte; the account's password rules by model and company.
#include "setup/zuRSetupAccountDlg.h"
#include "setup/zuRSetupAuthorityDlg.h"
#include "setup/zuRSetupFtpInfoDlg.h"

#include "setup/CzuRemoteSetupApp.h"
#include "setup/record_text.h"
#include "ui/testing/driver.h"
#include "ui/window.h"
#include "win/strconv.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include "test_support/build_paths.h"

using ui::testing::driver;

namespace {

// Drives three modal dialogs through OK and Cancel and compares the bytes or rights they hand
// back. DoModal does not return until the dialog closes, so a test first registers its actions
// with the driver; they run while the dialog is open, keep what they see in locals and click a
// button that ends it. The account tests share run_account, which does this and returns a record
// of the run. The app object's companyCode outlives a dialog and changes labels, group lists and
// password rules, so tests that depend on it set it before building the dialog, and the fixture
// puts it back to 0.
struct dialogs_fixture : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(theSetupApp().Open(win::utf8_to_u16(MORVEX_LANG_FOLDER), 0, 2, nullptr));
    }
    void TearDown() override { theSetupApp().companyCode = 0; }
};

// Clears the whole field before copying, so the bytes behind the text are known zeros and a memcmp
// of the block is meaningful. A text of N bytes or more fills the field and leaves no terminating
// zero.
template <std::size_t N> void put_text(char (&field)[N], const char* s) {
    std::memset(field, 0, N);
    std::memcpy(field, s, std::min(N, std::strlen(s)));
}

// Asks the edit's style bit, so the check does not depend on how the masked text is drawn.
bool is_password(HWND edit) {
    return (GetWindowLongPtr(edit, GWL_STYLE) & ES_PASSWORD) != 0;
}

TEST_F(dialogs_fixture, FtpBlockInAndOutByteForByte) {
    for (int company : {0, 65}) {
        for (bool ok : {true, false}) {
            SCOPED_TRACE(std::to_string(company) + (ok ? " OK" : " Cancel"));
            theSetupApp().companyCode = company;
            FtpBlock block{};
            // The filler makes stray writes visible: a byte outside the four fields set below must
            // still be 0x5A after the dialog closes.
            std::memset(&block, 0x5A, sizeof(block));
            put_text(block.userId, "operator");
            put_text(block.password, "s3cret");
            block.password[31] = 'X'; // a full field is read no further than its end
            put_text(block.host, "ftp.example.com");
            block.port = 21;
            // Taken after the last change to the block, since Cancel must give back exactly these
            // bytes, the X behind the password's end included.
            const FtpBlock before = block;
            zuRSetupFtpInfoDlg dlg(reinterpret_cast<BYTE*>(&block));
            driver d;
            std::u16string user, host, port, hostLabel, portLabel;
            bool masked = false;
            // Seven letters more than the 63 that the block is expected to take.
            const std::u16string longUser(70, u'u');
            d.on_dialog(IDD_FTP_INFO, [&](HWND h) {
                user = driver::text(driver::control(h, IDC_FTP_USER));
                host = driver::text(driver::control(h, IDC_FTP_HOST));
                port = driver::text(driver::control(h, IDC_FTP_PORT));
                hostLabel = driver::text(driver::control(h, 580));
                portLabel = driver::text(driver::control(h, 403));
                masked = is_password(driver::control(h, IDC_FTP_PASSWORD));
                driver::replace_text(driver::control(h, IDC_FTP_USER), longUser);
                driver::replace_text(driver::control(h, IDC_FTP_PASSWORD), u"pw");
                driver::replace_text(driver::control(h, IDC_FTP_HOST), u"10.0.0.7");
                // The number ends at the first character that is not a digit: 2121 is stored, not
                // 21215.
                driver::replace_text(driver::control(h, IDC_FTP_PORT), u"2121x5");
                if (ok && company == 0)
                    driver::grab(h, "zursetup_ftp_info_dlg");
                // This click is what lets DoModal return. The dialog has its own id for the OK
                // button, yet the result is still IDOK.
                driver::click(driver::control(h, ok ? IDC_FTP_OK : IDCANCEL));
            });
            EXPECT_EQ(dlg.DoModal(), ok ? IDOK : IDCANCEL);
            EXPECT_EQ(user, u"operator");
            EXPECT_EQ(host, u"ftp.example.com");
            EXPECT_EQ(port, u"21");
            EXPECT_TRUE(masked);
            CzuRemoteSetupApp& app = theSetupApp();
            // Company 65 gets other texts for both labels. Looking them up by number keeps the
            // test independent of the wording in the language folder.
            EXPECT_EQ(hostLabel, app.GetText(company == 65 ? 41016 : 20422).str());
            EXPECT_EQ(portLabel, app.GetText(company == 65 ? 41017 : 10022).str());
            // Starting from the old block lets one memcmp serve both outcomes: after Cancel
            // nothing may differ, after OK only the four fields changed here.
            FtpBlock expected = before;
            if (ok) {
                std::memset(expected.userId, 'u', 63);
                expected.userId[63] = 0;
                // Clearing the field also removes the X at byte 31, so OK must rewrite the
                // password field to its end and not just the two letters and a zero.
                put_text(expected.password, "pw");
                put_text(expected.host, "10.0.0.7");
                expected.port = 2121;
            }
            EXPECT_EQ(std::memcmp(&block, &expected, sizeof(block)), 0);
        }
    }
}

TEST_F(dialogs_fixture, AuthorityMasksFromAndToTheBoxes) {
    const struct {
        const char* name;
        BYTE manager, user;
        // Ids clicked in this order before OK. In the last row the manager mask goes from 0x01 to
        // 0x02 and the user mask from 0x10 to 0x04: each loses one bit and gains another, which
        // takes two clicks per mask, four in all.
        std::vector<int> clicks;
        // Five boxes carry five bits, so bits 5 to 7 do not survive: 0xFF comes back as 0x1F and
        // 0xE1 as 0x01.
        BYTE managerAfter, userAfter;
    } rows[] = {
        {"all rights stay", 0x1F, 0x00, {}, 0x1F, 0x00},
        {"none stay", 0x00, 0x1F, {}, 0x00, 0x1F},
        {"upper bits are dropped", 0xFF, 0xE1, {}, 0x1F, 0x01},
        {"ticking and clearing", 0x01, 0x10, {551, 544, 236, 547}, 0x02, 0x04},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        zuRSetupAuthorityDlg dlg(r.manager, r.user);
        driver d;
        // Holds the ten box states in pairs, manager then user: bit 3 is found at 6 and 7. The
        // checks after DoModal rely on this order.
        std::vector<UINT> shown;
        d.on_dialog(IDD_USER_AUTHORITY, [&](HWND h) {
            for (int bit = 0; bit < 5; ++bit) {
                shown.push_back(IsDlgButtonChecked(h, IDC_MANAGER_RIGHTS[bit]));
                shown.push_back(IsDlgButtonChecked(h, IDC_USER_RIGHTS[bit]));
            }
            // The boxes have been read by now, so these clicks cannot disturb the check of the
            // opening state.
            for (int id : r.clicks)
                driver::click(driver::control(h, id));
            if (r.clicks.size() > 0)
                driver::grab(h, "zursetup_authority_dlg");
            driver::click(driver::control(h, IDOK));
        });
        EXPECT_EQ(dlg.DoModal(), IDOK);
        for (int bit = 0; bit < 5; ++bit) {
            // IsDlgButtonChecked gives 1 for a ticked box and 0 for a clear one, so it compares
            // directly with the shifted bit.
            EXPECT_EQ(shown[static_cast<std::size_t>(2 * bit)], static_cast<UINT>((r.manager >> bit) & 1))
                << bit;
            EXPECT_EQ(shown[static_cast<std::size_t>(2 * bit + 1)], static_cast<UINT>((r.user >> bit) & 1))
                << bit;
        }
        EXPECT_EQ(dlg.getManagerRights(), r.managerAfter);
        EXPECT_EQ(dlg.getUserRights(), r.userAfter);
    }
}

// Builds both the input entries and the expected ones. Bytes not named here are zero.
AccountEntry account(const char* user, const char* password, const char* email, BYTE group, BYTE notify) {
    AccountEntry e{};
    put_text(e.userId, user);
    put_text(e.password, password);
    put_text(e.email, email);
    e.group = group;
    e.notification = notify;
    // Nonzero marks in the reserved bytes make the whole-entry comparisons fail if the dialog
    // drops or clears them.
    e.reserved[0] = 0x77;
    e.reserved[1] = 0x88;
    return e;
}

// What one run of the account dialog showed and returned. The caption, enable states, group list
// and masking are read before the test's own action, so they describe the dialog as it opened; the
// rest is filled in after it closed.
struct account_run {
    std::u16string caption;
    bool userEnabled = false, groupEnabled = false, okEnabledAtStart = false;
    std::vector<std::u16string> groups;
    bool masked = false;
    INT_PTR result = 0;
    AccountEntry out{};
    std::vector<ui::testing::message_box_record> boxes;
};

// Runs the account dialog once: sets the company, hands over the entry, records the opening state,
// calls act, then collects the result. The entry is a by-value parameter and so stays alive until
// DoModal has returned. An editable of 1 opens the user ID for typing, 0 locks it.
account_run run_account(int model, int company, const char* fw, AccountEntry in, int editable,
                        std::function<void(HWND)> act, const char* shot = nullptr) {
    theSetupApp().companyCode = company;
    zuRSetupAccountDlg dlg;
    dlg.setModel(model);
    // A null fw skips the call altogether, which is how the rows without firmware flags are run.
    if (fw != nullptr) {
        char text[FIRMWARE_TEXT_SIZE] = {};
        // Copying one byte less than the zeroed buffer holds keeps the text terminated whatever
        // its length.
        std::strncpy(text, fw, sizeof(text) - 1);
        dlg.setFirmwareText(text);
    }
    dlg.setAccountVKB(reinterpret_cast<const BYTE*>(&in), editable);
    driver d;
    account_run r;
    d.on_dialog(IDD_ACCOUNT, [&](HWND h) {
        r.caption = driver::text(h);
        r.userEnabled = IsWindowEnabled(driver::control(h, IDC_ACCOUNT_USER));
        r.groupEnabled = IsWindowEnabled(driver::control(h, IDC_ACCOUNT_GROUP));
        r.okEnabledAtStart = IsWindowEnabled(driver::control(h, IDOK));
        r.masked = is_password(driver::control(h, IDC_ACCOUNT_PASSWORD)) &&
                   is_password(driver::control(h, IDC_ACCOUNT_CONFIRM));
        HWND g = driver::control(h, IDC_ACCOUNT_GROUP);
        const int n = static_cast<int>(SendMessage(g, CB_GETCOUNT, 0, 0));
        for (int i = 0; i < n; ++i) {
            // CB_GETLBTEXT is not told the buffer's size, so a group name must stay within 31
            // characters.
            WCHAR buf[32] = {};
            SendMessage(g, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
            r.groups.emplace_back(buf);
        }
        if (shot != nullptr)
            driver::grab(h, shot);
        act(h);
        // An action that does not close the dialog gets a Cancel here. Tests with an empty action
        // count on this; without it DoModal would not return.
        if (driver::find_dialog(IDD_ACCOUNT) == h)
            driver::click(driver::control(h, IDCANCEL));
    });
    r.result = dlg.DoModal();
    // Read after Cancel as well as OK, because a test checks that Cancel returns the entry
    // unchanged.
    dlg.getAccountZEL(reinterpret_cast<BYTE*>(&r.out));
    r.boxes = d.message_boxes();
    return r;
}

TEST_F(dialogs_fixture, AccountGroupListAndEnableRules) {
    const std::vector<std::u16string> two{u"USER", u"MANAGER"}, three{u"USER", u"MANAGER", u"ADMIN"};
    const struct {
        const char* name;
        int company;
        // Counting the dotted parts from M as 0, part 4 is the F4 flag and part 6 is F6. Either
        // one takes ADMIN off the list, but company 65 ignores F6, and a user named ADMIN gets the
        // three groups even with both flags set.
        const char* fw;
        const char* user;
        std::vector<std::u16string> groups;
    } rows[] = {
        {"plain company, no flags", 0, nullptr, "bob", three},
        {"listed company", 1031, nullptr, "bob", two},
        {"F4 set", 0, "M.0.0.0.1.0.0.0", "bob", two},
        {"F6 set", 0, "M.0.0.0.0.0.1.0", "bob", two},
        {"company 65 with F6", 65, "M.0.0.0.0.0.1.0", "bob", three},
        {"company 65 with F4 only", 65, "M.0.0.0.1.0.0.0", "bob", two},
        {"ADMIN sees all", 233, "M.0.0.0.1.0.1.0", "ADMIN", three},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        account_run run = run_account(5, r.company, r.fw, account(r.user, "1234", "", 0, 0), 0, [](HWND) {});
        EXPECT_EQ(run.groups, r.groups);
        EXPECT_TRUE(run.masked);
    }
    // Modify mode on ADMIN: neither the ID nor the group can change; OK stays enabled.
    account_run admin = run_account(5, 0, nullptr, account("ADMIN", "1111", "", 2, 1), 0,
                                    [](HWND h) { driver::click(driver::control(h, IDOK)); });
    EXPECT_FALSE(admin.userEnabled);
    EXPECT_FALSE(admin.groupEnabled);
    EXPECT_TRUE(admin.okEnabledAtStart);
    EXPECT_EQ(admin.result, IDOK);
    // Add mode: OK waits for an ID other than ADMIN.
    std::vector<bool> enabled;
    account_run add = run_account(
        5, 0, nullptr, account("", "", "", 0, 0), 1,
        [&](HWND h) {
            HWND user = driver::control(h, IDC_ACCOUNT_USER);
            // Spaces around the ID do not count: two spaces are still an empty ID, " ADMIN " is
            // still ADMIN, and " bob " is good enough to enable OK.
            for (const char16_t* t : {u"  ", u" ADMIN ", u" bob "}) {
                driver::replace_text(user, t);
                // Read straight after the typing, so the button has to follow the edit's changes
                // and not wait for a click.
                enabled.push_back(IsWindowEnabled(driver::control(h, IDOK)));
            }
        },
        "zursetup_account_dlg");
    EXPECT_TRUE(add.userEnabled);
    EXPECT_FALSE(add.okEnabledAtStart);
    EXPECT_EQ(enabled, (std::vector<bool>{false, false, true}));
}

TEST_F(dialogs_fixture, AccountPasswordRulesByModelAndCompany) {
    const struct {
        const char* name;
        int model, company;
        std::u16string typed;
        // A refused text leaves the edit as it was and raises one warning; an accepted one raises
        // none.
        bool refused;
        std::u16string ruleText; // the warning shown, from "1 to 4"
    } rows[] = {
        {"letters for 7 under 32 warn with 0 and 8", 7, 32, u"a", true, u"0 to 8"},
        {"a 9 for 8 under 32", 8, 32, u"9", true, u"0 to 8"},
        {"digits to 8 for 17 under 32", 17, 32, u"8", false, u""},
        {"a 5 for 3 under 32", 3, 32, u"5", true, u"1 to 4"},
        {"letters for 5 warn with 0 and 9", 5, 0, u"x", true, u"0 to 9"},
        {"letters for 7 elsewhere warn with 0 and 9", 7, 1, u"x", true, u"0 to 9"},
        {"letters for 13 keep the text", 13, 0, u"x", true, u"1 to 4"},
        {"letters under 65", 3, 65, u"abc", false, u""},
    };
    CzuRemoteSetupApp& app = theSetupApp();
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        std::u16string left;
        account_run run =
            run_account(r.model, r.company, nullptr, account("bob", "12", "", 0, 0), 0, [&](HWND h) {
                HWND pw = driver::control(h, IDC_ACCOUNT_PASSWORD);
                // The typed text lands behind the stored "12": an accepted 8 gives "128", while a
                // refused 5 leaves "12".
                driver::type(pw, r.typed);
                left = driver::text(pw);
            });
        EXPECT_EQ(left, r.refused ? u"12" : u"12" + r.typed);
        // Fatal on purpose, because boxes[0] is read below.
        ASSERT_EQ(run.boxes.size(), r.refused ? 1u : 0u);
        if (r.refused) {
            EXPECT_NE(run.boxes[0].text.find(r.ruleText), std::u16string::npos);
            EXPECT_EQ(run.boxes[0].caption, app.GetText(10058).str());
            EXPECT_EQ(run.boxes[0].icon(), MB_ICONWARNING);
        }
    }
}

TEST_F(dialogs_fixture, AccountOkWritesTheEntryOrStaysOpen) {
    CzuRemoteSetupApp& app = theSetupApp();
    // A mismatch warns and keeps the dialog open; once they agree OK writes the entry.
    std::vector<bool> open;
    const AccountEntry in = account("bob", "1234", "old@example.com", 1, 0);
    account_run run = run_account(5, 0, nullptr, in, 1, [&](HWND h) {
        driver::replace_text(driver::control(h, IDC_ACCOUNT_USER), u"carol");
        // Only the password changes here. The confirm edit still holds what the dialog opened
        // with, so the first OK meets a mismatch.
        driver::replace_text(driver::control(h, IDC_ACCOUNT_PASSWORD), u"5678");
        // The positions picked are also the bytes stored: group 0 and notification 1 in the
        // expected entry.
        driver::pick(driver::control(h, IDC_ACCOUNT_GROUP), 0);
        driver::pick(driver::control(h, IDC_ACCOUNT_NOTIFY), 1);
        driver::replace_text(driver::control(h, IDC_ACCOUNT_EMAIL), u"carol@example.com");
        driver::click(driver::control(h, IDOK));
        open.push_back(driver::find_dialog(IDD_ACCOUNT) == h);
        HWND user = driver::control(h, IDC_ACCOUNT_USER);
        driver::replace_text(user, u"carolyne"); // the edit holds 7 characters
        open.push_back(driver::text(user) == u"carolyn");
        driver::replace_text(driver::control(h, IDC_ACCOUNT_CONFIRM), u"5678");
        driver::click(driver::control(h, IDOK));
    });
    EXPECT_EQ(open, (std::vector<bool>{true, true}));
    EXPECT_EQ(run.result, IDOK);
    // Exactly one box shows that the second OK, with both passwords equal, passed without a
    // warning.
    ASSERT_EQ(run.boxes.size(), 1u);
    EXPECT_EQ(run.boxes[0].text, app.GetText(30000).str());
    EXPECT_EQ(run.boxes[0].icon(), MB_ICONWARNING);
    const AccountEntry expected = account("carolyn", "5678", "carol@example.com", 0, 1);
    EXPECT_EQ(std::memcmp(&run.out, &expected, sizeof(expected)), 0);

    // An e-mail within the 63 characters but not within the field's 63 bytes is refused with a
    // box that says how many of its characters fit, and the edit gets the focus.
    std::u16string wide = u"ab";
    // The text is now 42 characters but 2 + 40 * 2 = 82 bytes. With 63 bytes to fill, the two
    // letters and 30 accented ones take 62 and one more would make 64, hence the 32 characters
    // named in the warning.
    wide.append(40, u'\u00e9'); // two bytes each in the record
    bool stayed = false, focused = false;
    // Accented letters come through the input method, as a person's keyboard layout sends them.
    const auto enter = [](HWND edit, const std::u16string& text) {
        // A commit inserts into what is already there, so without this the second text would join
        // the first.
        driver::replace_text(edit, u"");
        QInputMethodEvent commit;
        commit.setCommitString(QString::fromStdU16String(text));
        // sendEvent delivers before it returns and does not take ownership, so the event can live
        // on the stack and the text is in place when OK is clicked.
        QApplication::sendEvent(ui::view_of(edit), &commit);
    };
    account_run tooLong = run_account(5, 0, nullptr, in, 0, [&](HWND h) {
        HWND email = driver::control(h, IDC_ACCOUNT_EMAIL);
        enter(email, wide);
        driver::click(driver::control(h, IDOK));
        stayed = driver::find_dialog(IDD_ACCOUNT) == h;
        focused = GetFocus() == email;
        // The longest part that fits, 62 bytes, must go through on the same open dialog.
        enter(email, wide.substr(0, 32));
        driver::click(driver::control(h, IDOK));
    });
    EXPECT_TRUE(stayed);
    EXPECT_TRUE(focused);
    ASSERT_EQ(tooLong.boxes.size(), 1u);
    EXPECT_EQ(tooLong.boxes[0].text, u"Please enter no more than 32 characters.");
    EXPECT_EQ(tooLong.boxes[0].caption, app.GetText(10058).str());
    EXPECT_EQ(tooLong.boxes[0].icon(), MB_ICONWARNING);
    EXPECT_EQ(tooLong.result, IDOK);
    EXPECT_EQ(ReadRecordText(tooLong.out.email, sizeof(tooLong.out.email)).str(), wide.substr(0, 32));

    // Cancel hands back the entry untouched; a group the list lacks keeps the stored byte.
    account_run cancel = run_account(5, 1031, nullptr, account("bob", "1", "", 2, 1), 0, [](HWND h) {
        // No button is clicked here, so run_account cancels the dialog with this edit pending.
        driver::replace_text(driver::control(h, IDC_ACCOUNT_EMAIL), u"x@y");
    });
    const AccountEntry untouched = account("bob", "1", "", 2, 1);
    EXPECT_EQ(cancel.result, IDCANCEL);
    EXPECT_EQ(std::memcmp(&cancel.out, &untouched, sizeof(untouched)), 0);
    account_run kept = run_account(5, 1031, nullptr, account("bob", "1", "", 2, 1), 0,
                                   [](HWND h) { driver::click(driver::control(h, IDOK)); });
    EXPECT_EQ(kept.result, IDOK);
    // For company 1031 the list ends at MANAGER, so the stored 2 has no item to select, and OK
    // must not replace it with 0 or a no-selection value.
    EXPECT_EQ(kept.out.group, 2);
}

} // namespace
