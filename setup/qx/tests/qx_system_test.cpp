// The QX system dialog and its sound, SMTP and auto logout pages, driven as a person would over
// position-coded records; after each scripted edit the whole record is compared with the expected one.
#include "qx_test_support.h"

#include "setup/value_tables.h"

#include <filesystem>
#include <fstream>

using namespace qx_test;
using setup_testing::record_builder;

namespace {

// Registration happens during static initialisation, and gtest owns and deletes the object. Its
// TearDown drops the grid registry after the last test.
const auto* const installed_grid = ::testing::AddGlobalTestEnvironment(new grid_installed);

TEST(QxLayout, TheTableWalksInOrderToTheRecordsEndAndTheBuilderLandsWhereNamed) {
    // A negative result means no fault; otherwise the result is the index of the block at fault.
    // The check runs at compile time, so a bad table stops the build.
    static_assert(setup::first_layout_fault(qx::record_layout, qx::RECORD_SIZE) < 0);
    // A table with one block moved onto its neighbour is refused.
    auto broken = qx::record_layout;
    // The fault is reported at block 4, not 3: the moved block now ends 4 bytes inside its
    // neighbour. The gap this opens in front of block 3 is not what gets reported.
    broken[3].offset += 4; // smtp.user over smtp.password
    EXPECT_EQ(setup::first_layout_fault(broken, qx::RECORD_SIZE), 4);
    // With the record one byte shorter, the last block runs past the end, so its index comes back.
    EXPECT_EQ(setup::first_layout_fault(qx::record_layout, qx::RECORD_SIZE - 1),
              static_cast<int>(qx::record_layout.size()) - 1);

    std::size_t top_end = 0;
    // A dot in a name marks a field within a group, so those are passed over. A block that starts
    // before the end reached so far does not move it either; what remains is the end of the last
    // top-level block.
    for (const setup::layout_block& b : qx::record_layout) {
        SCOPED_TRACE(std::string(b.name));
        if (b.name.find('.') == std::string_view::npos && b.offset >= top_end)
            top_end = b.end();
    }
    EXPECT_EQ(top_end, 101232u);

    struct where {
        std::string_view name;
        std::size_t element, offset;
    };
    // The offsets are written out rather than computed, so a shift that leaves the table
    // consistent in itself still fails here. Single fields use element 0; in tables the element
    // picks the entry, as in users.group of entry 7 at 16680.
    const where fields[] = {
        {"smtp.server", 0, 2216},     {"smtp.test_address", 0, 2288}, {"smtp.sender", 0, 2352},
        {"sound.key_pad", 0, 3344},   {"rights.right2", 1, 14824},    {"rights.right5", 0, 14696},
        {"user_count", 0, 14856},     {"users.id", 1, 15092},         {"users.group", 7, 16680},
        {"logout_minutes", 0, 16720}, {"record_block", 0, 33256}};
    auto rec = fresh_record();
    for (const where& w : fields) {
        SCOPED_TRACE(std::string(w.name));
        EXPECT_EQ(rec.offset(w.name, w.element), w.offset);
    }
    // This must be a copy taken before the write, or both sides of the comparison would hold the
    // new value.
    const std::vector<std::uint8_t> before = rec.bytes();
    // The four bytes are written as 04 03 02 01, yet the comparison must report one change, named
    // by field and element.
    rec.set_le32("rights.right2", 0x01020304, 1);
    const auto changes = setup_testing::diff_records(before, rec.bytes(), qx::record_layout);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].offset, 14824u);
    EXPECT_EQ(changes[0].field, "rights.right2[1]");
}

TEST_F(QxSystem, SoundEdits) {
    // run_edits gives each case a fresh record, applies the stored step, runs the script, presses
    // OK and compares whole records. A null last member means that OK must change nothing.
    const edit_case cases[] = {
        {"stored 3 shows item 4, stored 7 shows none; untouched, nothing changes",
         [](record_builder& r) { r.set_le32("sound.audio_channel", 3).set_le32("sound.live_audio", 7); },
         [](frame& f) {
             press(f, frame::IDC_SOUND_SECTION);
             // The stored value is the item index and the labels count from 1, so 3 selects index
             // 3, labelled "4".
             EXPECT_EQ(selection(f.m_soundPage, zuRSetupQXSystemSoundDlg::IDC_AUDIO_CHANNEL), 3);
             EXPECT_EQ(text(f.m_soundPage, zuRSetupQXSystemSoundDlg::IDC_AUDIO_CHANNEL), u"4");
             // No item stands for 7, so nothing is selected, and OK must leave the 7 in the
             // record.
             EXPECT_EQ(selection(f.m_soundPage, zuRSetupQXSystemSoundDlg::IDC_LIVE_AUDIO), -1);
             driver::grab(f.m_hWnd, "zursetup_qx_system_sound_dlg");
         },
         nullptr},
        {"another list chosen: its field written, the unshown 7 kept",
         [](record_builder& r) {
             // network_send starts at 0 so that picking item 1 is a real change.
             r.set_le32("sound.live_audio", 7).set_le32("sound.network_send", 0).set_le32("sound.key_pad", 1);
         },
         [](frame& f) {
             press(f, frame::IDC_SOUND_SECTION);
             driver::pick(item(f.m_soundPage, zuRSetupQXSystemSoundDlg::IDC_NETWORK_SEND), 1);
         },
         [](record_builder& r) { r.set_le32("sound.network_send", 1); }},
        {"the shown-nothing list chosen",
         [](record_builder& r) {
             r.set_le32("sound.live_audio", 7)
                 .set_le32("sound.audio_channel", 0)
                 .set_le32("sound.network_send", 0);
             r.set_le32("sound.network_receive", 0).set_le32("sound.key_pad", 0);
         },
         [](frame& f) {
             press(f, frame::IDC_SOUND_SECTION);
             // Item 0 is a real choice and must overwrite the 7; a save that confused index 0 with
             // no selection would fail here.
             driver::pick(item(f.m_soundPage, zuRSetupQXSystemSoundDlg::IDC_LIVE_AUDIO), 0);
         },
         [](record_builder& r) { r.set_le32("sound.live_audio", 0); }},
    };
    run_edits(d, cases);
}

TEST_F(QxSystem, AutoLogoutEdits) {
    using page = zuRSetupQXSystemUserLogoutDlg;
    // The user section opens on its list; the logout page is its sub-menu's third button.
    const auto to_logout = [](frame& f) {
        // The order is fixed: the logout button sits on the user list page, which the section
        // button brings up first.
        press(f, frame::IDC_USER_SECTION);
        driver::click(driver::control(f.m_userListPage.m_hWnd, qx::IDC_USER_LOGOUT_BUTTON));
    };
    const edit_case cases[] = {
        {"stored index 1 and 10 minutes show; untouched, nothing changes",
         [](record_builder& r) { r.set_le32("auto_logout", 1).set_le32("logout_minutes", 10); },
         [&](frame& f) {
             to_logout(f);
             EXPECT_TRUE(f.m_logoutPage.IsWindowVisible());
             EXPECT_EQ(text(f.m_logoutPage, page::IDC_AUTO_LOGOUT), theSetupApp().GetText(10041).str());
             // The duration is stored in minutes, not as an index: 10 minutes is item 4, and item
             // 3 in the last case stores 5.
             EXPECT_EQ(selection(f.m_logoutPage, page::IDC_DURATION), 4);
             driver::grab(f.m_hWnd, "zursetup_qx_system_user_logout_dlg");
         },
         nullptr},
        {"stored 4 minutes shows none and is kept when the other list changes",
         [](record_builder& r) { r.set_le32("auto_logout", 0).set_le32("logout_minutes", 4); },
         [&](frame& f) {
             to_logout(f);
             // The list has no item for 4 minutes, so changing the other list must not replace it
             // with some default.
             EXPECT_EQ(selection(f.m_logoutPage, page::IDC_DURATION), -1);
             driver::pick(item(f.m_logoutPage, page::IDC_AUTO_LOGOUT), 1);
         },
         [](record_builder& r) { r.set_le32("auto_logout", 1); }},
        {"a duration chosen stores its minutes",
         [](record_builder& r) { r.set_le32("auto_logout", 0).set_le32("logout_minutes", 4); },
         [&](frame& f) {
             to_logout(f);
             driver::pick(item(f.m_logoutPage, page::IDC_DURATION), 3);
         },
         [](record_builder& r) { r.set_le32("logout_minutes", 5); }},
    };
    run_edits(d, cases);
}

TEST_F(QxSystem, SmtpEdits) {
    using page = zuRSetupQXSystemNetworkDlg;
    auto to_mail = [](frame& f) { press(f, frame::IDC_MAIL_SECTION); };
    // At 70 characters the text is longer than both limits, so one string tests the user and the
    // password box.
    const std::u16string long_name(70, u'a');
    const edit_case cases[] = {
        {"stored texts show as they are and stay byte for byte",
         [](record_builder& r) {
             // Port 70000 and security 5 are outside what the page accepts or lists. OK without an
             // edit must keep both, as the port rule applies to typed text and not to a stored
             // value.
             r.set_text("smtp.password", CString(u"pa!ss%")).set_le32("smtp.port", 70000);
             r.set_le32("smtp.security", 5);
         },
         [&](frame& f) {
             to_mail(f);
             EXPECT_EQ(text(f.m_networkPage, page::IDC_PASSWORD), u"pa!ss%");
             EXPECT_EQ(selection(f.m_networkPage, page::IDC_SECURITY), -1);
             driver::grab(f.m_hWnd, "zursetup_qx_system_network_dlg");
         },
         nullptr},
        {"a typed server is written; a stored password with '!' survives",
         [](record_builder& r) { r.set_text("smtp.password", CString(u"pa!ss")); },
         [&](frame& f) {
             to_mail(f);
             // Only the server is typed, so the password box still holds its loaded text when OK
             // saves the page.
             driver::replace_text(item(f.m_networkPage, page::IDC_SERVER), u"mail.example.com");
         },
         [](record_builder& r) { r.set_text("smtp.server", CString(u"mail.example.com")); }},
        {"texts stop at 63 and 31 characters", nullptr,
         [&](frame& f) {
             to_mail(f);
             driver::replace_text(item(f.m_networkPage, page::IDC_USER), long_name);
             driver::replace_text(item(f.m_networkPage, page::IDC_PASSWORD), long_name);
         },
         [](record_builder& r) {
             // Of the 70 characters typed, the first 63 stay in the user name and the first 31 in
             // the password; the rest are dropped without a message, since run_edits fails on any
             // message box.
             r.set_text("smtp.user", CString(std::u16string(63, u'a')));
             r.set_text("smtp.password", CString(std::u16string(31, u'a')));
         }},
        {"a typed comma empties the user box", nullptr,
         [&](frame& f) {
             to_mail(f);
             // The comma does not just get filtered out: the "ab" before it goes too, and OK then
             // stores an empty user.
             driver::replace_text(item(f.m_networkPage, page::IDC_USER), u"ab,");
             EXPECT_EQ(text(f.m_networkPage, page::IDC_USER), u"");
         },
         [](record_builder& r) { r.set_text("smtp.user", CString(u"")); }},
        {"a typed port above 65535 becomes 0, a typed port is stored, security chosen",
         [](record_builder& r) { r.set_le32("smtp.port", 25); },
         [&](frame& f) {
             to_mail(f);
             driver::replace_text(item(f.m_networkPage, page::IDC_PORT), u"70000");
             // The box is read before OK, which shows that the value is replaced during typing and
             // not at saving.
             EXPECT_EQ(text(f.m_networkPage, page::IDC_PORT), u"0");
             driver::pick(item(f.m_networkPage, page::IDC_SECURITY), 1);
         },
         [](record_builder& r) { r.set_le32("smtp.port", 0).set_le32("smtp.security", 1); }},
        {"port 587 typed", nullptr,
         [&](frame& f) {
             to_mail(f);
             driver::replace_text(item(f.m_networkPage, page::IDC_PORT), u"587");
         },
         [](record_builder& r) { r.set_le32("smtp.port", 587); }},
    };
    // run_edits also stores valid test and sender addresses before each case, so the address check
    // on OK does not stop these edits.
    run_edits(d, cases);
}

} // namespace
