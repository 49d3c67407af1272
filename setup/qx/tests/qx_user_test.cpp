// The QX User section: the user list and its editor, the rights grid cell by cell, driven as a person
// would over position-coded records, each edit checked against the whole expected record.
#include "qx_test_support.h"

#include <cstring>

using namespace qx_test;

namespace {

using list_page = zuRSetupQXSystemUserManagementDlg;
using editor = zuRSetupQXSystemUserAddDlg;
using rights_page = zuRSetupQXSystemUserAuthorityDlg;
// Byte length of one user entry. new_entry clears this many bytes and the delete case moves
// entries by it, so it has to match the element size of "users" in the layout; set_bytes fails the
// test if it is larger.
constexpr std::size_t ENTRY = sizeof(qx::QXUserEntry);

// Entries 0, 1 and 3 hold users; 2 and 4 to 7 have no ID (their other bytes stay position-coded).
void three_users(record_builder& r) {
    // set_text zero-fills the rest of each field, so these texts leave no position-coded bytes
    // behind them. user_count is not set here and keeps its position-coded value, which makes any
    // save of the rows show up as a change.
    r.set_text("users.id", CString(u"ADMIN"), 0).set_text("users.group", CString(u"ADMIN"), 0);
    r.set_text("users.id", CString(u"bob"), 1).set_text("users.group", CString(u"USER"), 1);
    r.set_text("users.email", CString(u"bob@example.com"), 1).set_le32("users.notify", 0, 1);
    r.set_text("users.id", CString(u"carol"), 3).set_text("users.group", CString(u"MANAGER"), 3);
    // Entry 2 makes a gap below the last user, carol in entry 3; entries 4 to 7 lie after her and
    // give no rows.
    for (std::size_t n : {2u, 4u, 5u, 6u, 7u})
        r.set_text("users.id", CString(u""), n);
}

// Has to come first in a case's steps: it brings up the user section, whose pages the later steps
// read and click.
void to_users(frame& f) {
    press(f, frame::IDC_USER_SECTION);
}

// Runs the editor's steps when it opens.
void on_editor(driver& d, std::function<void(HWND)> steps) {
    // Register the steps before the click that opens the editor, because that click returns after
    // the editor has closed. Two calls in a row serve two openings, in the order they were made.
    d.on_dialog(IDD_QX_SYSTEM_USER_ADD, std::move(steps));
}

HWND in_editor(HWND dlg, int id) {
    return driver::control(dlg, id);
}

// What the editor builds for a new user: zeros, the texts, MANAGER, notification 0.
void new_entry(record_builder& r, std::size_t n, const char16_t* id, const char16_t* password,
               const char16_t* email) {
    // The whole entry is cleared before the texts go in, so the notification and the unused bytes
    // end as 0 whatever the slot held. Done after the texts, it would wipe them.
    const std::vector<std::uint8_t> zeros(ENTRY, 0);
    r.set_bytes("users", zeros, n);
    r.set_text("users.id", CString(id), n).set_text("users.password", CString(password), n);
    r.set_text("users.email", CString(email), n).set_text("users.group", CString(u"MANAGER"), n);
}

// Each case starts again from three_users. Grid row r shows entry r - 1, so row 2 is bob in entry
// 1 and row 4 is carol in entry 3.
TEST_F(QxSystem, UserListEdits) {
    driver& dd = d;
    // A case holds its title, the preparation of the record, the steps, and the change expected in
    // the record. A null last member means the record must come out exactly as it went in.
    const edit_case cases[] = {
        {"rows follow the IDs, the gap an empty row; untouched, nothing changes", three_users,
         [](frame& f) {
             to_users(f);
             EXPECT_TRUE(f.m_userListPage.IsWindowVisible());
             zuSpread& g = f.m_userListPage.grid();
             // The row count runs to the last entry with an ID, not to the number of users: entry
             // 3 is the last, so there are 4 rows for three users.
             EXPECT_EQ(g.getMaxRows(), 4);
             g.setCol(1);
             // Row 3 is entry 2, the gap. Its other fields still hold position-coded bytes, but
             // the empty ID is what has to show.
             g.setRow(3);
             EXPECT_EQ(g.getText(), u"");
             g.setRow(4);
             EXPECT_EQ(g.getText(), u"carol");
             g.setCol(2);
             g.setRow(2);
             EXPECT_EQ(g.getText(), u"USER");
             driver::grab(f.m_hWnd, "zursetup_qx_system_user_management_dlg");
         },
         nullptr},
        {"an edited notification cell is written, and the row count with it", three_users,
         [](frame& f) {
             to_users(f);
             // Column 4, row 2: the notification of entry 1, which three_users set to 0. The count
             // expected with it is 4, since the gap is counted as a row.
             type_in_cell(f.m_userListPage.grid(), 4, 2, "1");
         },
         [](record_builder& r) { r.set_le32("users.notify", 1, 1).set_le32("user_count", 4); }},
        {"Add: the new user takes the place after the rows", three_users,
         [&dd](frame& f) {
             to_users(f);
             on_editor(dd, [](HWND e) {
                 EXPECT_EQ(driver::text(e), theSetupApp().GetText(20192).str());
                 // OK needs both an ID and a password. The checks below follow it through the
                 // typing: off with neither, off with the ID alone, on with both, while the
                 // address is still empty.
                 EXPECT_FALSE(IsWindowEnabled(in_editor(e, IDOK)));
                 EXPECT_EQ(driver::text(in_editor(e, editor::IDC_GROUP)), u"MANAGER");
                 driver::type(in_editor(e, editor::IDC_USER_ID), u"dave");
                 EXPECT_FALSE(IsWindowEnabled(in_editor(e, IDOK))) << "no password yet";
                 driver::type(in_editor(e, editor::IDC_PASSWORD), u"pw1");
                 EXPECT_TRUE(IsWindowEnabled(in_editor(e, IDOK)));
                 driver::type(in_editor(e, editor::IDC_EMAIL), u"dave@example.com");
                 driver::grab(e, "zursetup_qx_system_user_add_dlg");
                 driver::click(in_editor(e, IDOK));
             });
             driver::click(item(f.m_userListPage, list_page::IDC_ADD));
             // The fifth row is entry 4. The gap at entry 2 is not reused, though its ID is empty.
             EXPECT_EQ(f.m_userListPage.grid().getMaxRows(), 5);
         },
         [](record_builder& r) {
             // Entry 4 held position-coded bytes outside its ID, so this also proves that the new
             // user replaces the whole entry and inherits nothing.
             new_entry(r, 4, u"dave", u"pw1", u"dave@example.com");
             r.set_le32("user_count", 5);
         }},
        {"Add of an ID another entry holds: nothing written, the editor opens again empty", three_users,
         [&dd](frame& f) {
             to_users(f);
             on_editor(dd, [](HWND e) {
                 driver::type(in_editor(e, editor::IDC_USER_ID), u"bob");
                 driver::type(in_editor(e, editor::IDC_PASSWORD), u"x");
                 driver::click(in_editor(e, IDOK));
             });
             // Steps for the second opening, which follows the refused ID. They end in Cancel, so
             // that the click on Add below can return.
             on_editor(dd, [](HWND e) {
                 EXPECT_EQ(driver::text(in_editor(e, editor::IDC_USER_ID)), u"");
                 driver::click(in_editor(e, IDCANCEL));
             });
             driver::click(item(f.m_userListPage, list_page::IDC_ADD));
             EXPECT_EQ(f.m_userListPage.grid().getMaxRows(), 4);
         },
         nullptr},
        {"Edit: a changed address is written, the untouched texts byte for byte", three_users,
         [&dd](frame& f) {
             to_users(f);
             // Selects bob's row, which decides whom the editor opens with.
             click_row(f.m_userListPage.grid(), 2);
             on_editor(dd, [](HWND e) {
                 EXPECT_EQ(driver::text(e), theSetupApp().GetText(20140).str());
                 EXPECT_EQ(driver::text(in_editor(e, editor::IDC_USER_ID)), u"bob");
                 EXPECT_EQ(driver::text(in_editor(e, editor::IDC_GROUP)), u"USER");
                 // The field already holds bob's old address, so it is replaced rather than typed
                 // into.
                 driver::replace_text(in_editor(e, editor::IDC_EMAIL), u"b@example.org");
                 driver::click(in_editor(e, IDOK));
             });
             driver::click(item(f.m_userListPage, list_page::IDC_EDIT));
         },
         [](record_builder& r) {
             r.set_text("users.email", CString(u"b@example.org"), 1);
             // Besides the address, the editor's OK clears the entry's spare bytes and the 4 bytes
             // of its tail, which were position-coded before. The ID, password, group and
             // notification are not listed, so they must stay as they were.
             const std::vector<std::uint8_t> zeros(64, 0);
             r.set_bytes("users.spare", zeros, 1).set_bytes("users.tail", std::span(zeros).first(4), 1);
             r.set_le32("user_count", 4); // the editor's OK made the page edited: Apply saves its rows
         }},
        {"Delete row 2: the entries below move up, the last is emptied", three_users,
         [](frame& f) {
             to_users(f);
             click_row(f.m_userListPage.grid(), 2);
             driver::click(item(f.m_userListPage, list_page::IDC_DELETE));
             EXPECT_EQ(f.m_userListPage.grid().getMaxRows(), 3);
         },
         [](record_builder& r) {
             std::uint8_t* users = r.data() + r.offset("users");
             // Entries 2 to 7, six of them, move to places 1 to 6: the gap lands in entry 1 and
             // carol in entry 2. The ranges overlap, hence memmove. Entry 7 would otherwise remain
             // as a second copy, so it is expected as zeros.
             std::memmove(users + ENTRY, users + 2 * ENTRY, 6 * ENTRY);
             std::memset(users + 7 * ENTRY, 0, ENTRY);
             // Four rows less the deleted one; the gap still counts.
             r.set_le32("user_count", 3);
         }},
        {"Delete on the first row does nothing", three_users,
         [](frame& f) {
             to_users(f);
             // Row 1 is ADMIN, the entry that must survive the button.
             click_row(f.m_userListPage.grid(), 1);
             driver::click(item(f.m_userListPage, list_page::IDC_DELETE));
             EXPECT_EQ(f.m_userListPage.grid().getMaxRows(), 4);
         },
         nullptr},
        {"ADMIN's editor locks the ID and the group; Cancel writes nothing", three_users,
         [&dd](frame& f) {
             to_users(f);
             click_row(f.m_userListPage.grid(), 1);
             on_editor(dd, [](HWND e) {
                 EXPECT_FALSE(IsWindowEnabled(in_editor(e, editor::IDC_USER_ID)));
                 EXPECT_FALSE(IsWindowEnabled(in_editor(e, editor::IDC_GROUP)));
                 EXPECT_TRUE(IsWindowEnabled(in_editor(e, editor::IDC_EMAIL)));
                 driver::click(in_editor(e, IDCANCEL));
             });
             driver::click(item(f.m_userListPage, list_page::IDC_EDIT));
         },
         nullptr},
    };
    run_edits(d, cases);
}

// Walks one editor through refused entries and leaves it with Cancel, then closes the frame with
// OK. The record must come out unchanged although the frame itself was confirmed.
TEST_F(QxSystem, UserEditorJudgesWhatIsTyped) {
    auto rec = fresh_record();
    three_users(rec);
    rec.set_text("smtp.test_address", CString(u"")); // Apply checks no address
    // Copied after the last preparation and before the frame runs, because the frame works on
    // rec's own buffer.
    const std::vector<std::uint8_t> before = rec.bytes();
    const INT_PTR r = run_frame(d, rec.data(), [&](frame& f) {
        to_users(f);
        on_editor(d, [&](HWND e) {
            // A percent sign is no allowed character: the ID vanishes and OK stays off.
            driver::type(in_editor(e, editor::IDC_USER_ID), u"a%");
            EXPECT_EQ(driver::text(in_editor(e, editor::IDC_USER_ID)), u"");
            driver::type(in_editor(e, editor::IDC_PASSWORD), u"pw");
            EXPECT_FALSE(IsWindowEnabled(in_editor(e, IDOK)));
            // The password typed above is still there, so a valid ID is all that OK was waiting
            // for.
            driver::type(in_editor(e, editor::IDC_USER_ID), u"erin");
            EXPECT_TRUE(IsWindowEnabled(in_editor(e, IDOK)));
            // An address without '@': the box, and the editor stays.
            driver::type(in_editor(e, editor::IDC_EMAIL), u"erin.example.com");
            // Emptied first, so that the count of 1 below belongs to this click alone.
            d.clear_message_boxes();
            driver::click(in_editor(e, IDOK));
            // An assertion that stops here, since the lines below read element 0.
            ASSERT_EQ(d.message_boxes().size(), 1u);
            EXPECT_EQ(d.message_boxes()[0].text, theSetupApp().FormatText(30134, u"@").str());
            // The comparison above would also hold if the text had no place for its argument; this
            // makes sure the sign really appears in the message.
            EXPECT_NE(d.message_boxes()[0].text.find(u'@'), std::u16string::npos);
            EXPECT_EQ(d.message_boxes()[0].caption, theSetupApp().GetText(10058).str());
            EXPECT_EQ(d.message_boxes()[0].icon(), static_cast<UINT>(MB_ICONWARNING));
            EXPECT_TRUE(IsWindowVisible(e));
            // An ID longer than its field, pasted: the framework's notice, and OK cannot close.
            d.clear_message_boxes();
            // Without the bad address, the ID's length is the one thing left for OK to refuse.
            driver::replace_text(in_editor(e, editor::IDC_EMAIL), u"");
            SetWindowText(in_editor(e, editor::IDC_USER_ID), u"ABCDEFGH");
            EXPECT_FALSE(d.message_boxes().empty()) << "the length notice";
            // Drops the notice from the paste, so that the next check sees what the click on OK
            // raises.
            d.clear_message_boxes();
            driver::click(in_editor(e, IDOK));
            EXPECT_FALSE(d.message_boxes().empty());
            EXPECT_TRUE(IsWindowVisible(e));
            driver::click(in_editor(e, IDCANCEL));
        });
        driver::click(item(f.m_userListPage, list_page::IDC_ADD));
        // The frame is confirmed, not cancelled, so an edit wrongly kept from the cancelled editor
        // would reach the record.
        press(f, IDOK);
    });
    EXPECT_EQ(r, IDOK);
    expect_same_record(before, rec.bytes());
}

// In the rights grid the row is the number of the right and the column is the level plus 2: cell
// (2, 5) is right5 of level 0, and cell (3, 2) is right2 of level 1.
TEST_F(QxSystem, RightsCellByCell) {
    const edit_case cases[] = {
        {"untouched, nothing changes", nullptr,
         [](frame& f) {
             to_users(f);
             ::SendMessage(f.m_hWnd, WM_SETUP_SHOW_USER_PAGE, 2, 0);
             EXPECT_TRUE(f.m_rightsPage.IsWindowVisible());
         },
         nullptr},
        {"ticking (3, 2) changes only its own field",
         [](record_builder& r) {
             // Clears both levels first, as position-coded values are neither a plain 0 nor 1. The
             // single 1 set afterwards shows that the grid reads the right cell before another one
             // is ticked.
             for (std::size_t level : {0u, 1u})
                 for (auto name :
                      {"rights.right1", "rights.right2", "rights.right3", "rights.right4", "rights.right5"})
                     r.set_le32(name, 0, level);
             r.set_le32("rights.right5", 1, 0);
         },
         [](frame& f) {
             to_users(f);
             ::SendMessage(f.m_hWnd, WM_SETUP_SHOW_USER_PAGE, 2, 0);
             EXPECT_EQ(f.m_rightsPage.grid().cellValue(2, 5), 1);
             tick(f.m_rightsPage.grid(), 3, 2, true);
             driver::grab(f.m_hWnd, "zursetup_qx_system_user_authority_dlg");
         },
         [](record_builder& r) { r.set_le32("rights.right2", 1, 1); }},
    };
    run_edits(d, cases);
}

} // namespace
