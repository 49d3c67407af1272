// The VKA user section as a person meets it: the group page with its rights grid and "Add Group"
// editor, the user page with "User Creation", over position-coded records whose chains are out of
// order or damaged; after each scripted edit the whole record is compared with the one expected.
#include "vka_frame_fixture.h"

#include "test_support/grid_keys.h"
#include "vka/zuRSetupVKADisplayScreenDlg.h"
#include "vka/zuRSetupVKAEventCustomDlg.h"
#include "vka/zuRSetupVKAUserCreationDlg.h"
#include "vka/zuRSetupVKAUserGroupDlg.h"


namespace {

using group_page = zuRSetupVKAUserGroupDlg;
using group_editor = zuRSetupVKAUserGroupAddDlg;
using user_page = zuRSetupVKAUserCreationDlg;
using user_editor = zuRSetupVKAUserUserAddDlg;

// The number in each pair is the record slot, not the row on screen. The names go in without
// touching the links, so a name can also sit in a slot that the chain does not reach.
void name_groups(setup_testing::record_builder& b, const std::vector<std::pair<int, const char16_t*>>& names) {
    for (auto [slot, name] : names)
        b.set_text("groups.name", CString(name), static_cast<std::size_t>(slot));
}

// Groups ADMIN, MANAGER, USER, NIGHT (slot 6), DAY (slot 4); users ADMIN (group 0) and GUARD (slot 3,
// group 6); no e-mail or remote entry.
void standard_tables(setup_testing::record_builder& b, std::uint8_t freeGroups = END) {
    // The chain order gives the grid its rows: row 4 is NIGHT in slot 6 and row 5 is DAY in slot
    // 4. The cases below count on this difference between row and slot.
    set_chain(b, "group_head", "groups.next", {0, 1, 2, 6, 4}, freeGroups);
    name_groups(b, {{0, u"ADMIN"}, {1, u"MANAGER"}, {2, u"USER"}, {6, u"NIGHT"}, {4, u"DAY"}});
    for (auto [slot, desc] : std::initializer_list<std::pair<int, const char16_t*>>{
             {0, u"All rights"}, {1, u"Managers"}, {2, u"Operators"}, {6, u"Night staff"}, {4, u"Day staff"}})
        b.set_text("groups.desc", CString(desc), static_cast<std::size_t>(slot))
            .set_u8("groups.uidx", 0, static_cast<std::size_t>(slot));
    // User row 1 is slot 0 and row 2 is slot 3, which leaves slots 1 and 2 outside the chain. A
    // user added to these tables is therefore expected in slot 1, linked from slot 3.
    set_chain(b, "user_head", "users.next", {0, 3});
    b.set_text("users.email", CString(u"admin@site"), 0).set_text("users.desc", CString(u"Owner"), 0);
    b.set_text("users.name", CString(u"ADMIN"), 0).set_u8("users.gidx", 0, 0);
    // The value comes before the slot in set_u8, so this puts GUARD of slot 3 into group slot 6,
    // NIGHT. That link is what keeps NIGHT from being deleted in the standard tables.
    b.set_text("users.name", CString(u"GUARD"), 3).set_u8("users.gidx", 6, 3);
    // The comma is there on purpose: a stored password holding one has to come through an edit of
    // another field unchanged.
    b.set_text("users.password", CString(u"pw,1"), 3).set_text("users.email", CString(u"g@x.y"), 3);
    // With both notification chains empty, no user is held by an entry. The case for refused
    // deletions builds its own chains over these.
    set_chain(b, "mail_head", "mail_actions.next", {});
    set_chain(b, "remote_head", "remote_actions.next", {});
}

// Fixture for the user section. The open functions click their way to a page and return its
// window, and add_group only prepares the answer to an editor that a later click on Add brings up.
// They are static or public because the cases are plain lambdas that get the fixture as a
// VkaSystem pointer and cast it back.
class VkaUsers : public VkaEdits {
public:
    // Opens the user section and answers its group page.
    static HWND open_groups(HWND h, frame& f) {
        driver::click(driver::control(h, frame::IDC_USER));
        return f.page(frame::user_group)->m_hWnd;
    }
    static HWND open_users(HWND h, frame& f) {
        driver::click(driver::control(h, frame::IDC_USER));
        // The user page has no button of its own on the frame here; it is reached from the group
        // page, so that page is opened first.
        driver::click(driver::control(f.page(frame::user_group)->m_hWnd, group_page::IDC_SUB_USER));
        return f.page(frame::user_creation)->m_hWnd;
    }
    // The Add Group editor's next run: the name and description typed, then OK.
    void add_group(const std::u16string& name, const std::u16string& desc) {
        // The handler has to be set before the click that opens the editor. It copies both strings
        // because it runs after add_group has returned, when the arguments passed by reference may
        // be gone.
        d.on_dialog(IDD_VKA_USER_GROUP_ADD, [name, desc](HWND dlg) {
            driver::replace_text(driver::control(dlg, group_editor::IDC_NAME), name);
            driver::replace_text(driver::control(dlg, group_editor::IDC_DESCRIPTION), desc);
            driver::click(driver::control(dlg, IDOK));
        });
    }
};

} // namespace

TEST_F(VkaUsers, GroupPageAddEditDeleteAndRights) {
    // Each case gives a name, a setup of the record, the steps on the open frame, and a function
    // that turns the bytes into the expected ones. An empty last function means that the steps
    // must leave the record as it was.
    const std::vector<edit_case> cases{
        {"add_into_an_empty_table",
         [](setup_testing::record_builder& b) { set_chain(b, "group_head", "groups.next", {}, 0); },
         [](VkaSystem* t, HWND h, frame& f) {
             const HWND p = open_groups(h, f);
             EXPECT_EQ(rows(driver::control(p, group_page::IDC_GROUPS)), 0);
             static_cast<VkaUsers*>(t)->add_group(u"NEWG", u"first one");
             driver::click(driver::control(p, group_page::IDC_ADD));
             const HWND g = driver::control(p, group_page::IDC_GROUPS);
             EXPECT_EQ(rows(g), 1);
             // Cells are addressed column first, then row, both counted from 1. Column 1 holds the
             // group's name, column 2 its users and column 3 its description.
             EXPECT_EQ(cell(g, 1, 1), u"NEWG");
             EXPECT_EQ(cell(g, 3, 1), u"first one");
         },
         [](std::vector<std::uint8_t>& r, int) {
             // The first group of an empty table goes to slot 0, so the head must point there. The
             // link and the texts are written after the slot is zeroed, as they would be lost the
             // other way round.
             r[at("group_head")] = 0;
             zero_slot(r, "groups", 0);
             r[at("groups.next", 0)] = END;
             put_text(r, at("groups.name", 0), 32, "NEWG");
             put_text(r, at("groups.desc", 0), 64, "first one");
         }},
        {"delete_in_the_middle_then_add_takes_the_freed_slot_last",
         [](setup_testing::record_builder& b) {
             standard_tables(b, 0);
             // This cuts GUARD out of the user chain. Slot 3 still names group 6, but a user
             // outside the chain does not count, so NIGHT can be deleted here.
             set_chain(b, "user_head", "users.next", {0});
         },
         [](VkaSystem* t, HWND h, frame& f) {
             const HWND p = open_groups(h, f);
             const HWND g = driver::control(p, group_page::IDC_GROUPS);
             const HWND a = driver::control(p, group_page::IDC_AUTHORITY);
             ASSERT_EQ(rows(g), 5);
             // Row 4 shows slot 6, which proves that the grid follows the links and not the slot
             // numbers; by slot number DAY would come first.
             EXPECT_EQ(cell(g, 1, 4), u"NIGHT");
             // The load leaves the last group chosen, its rights open to change.
             EXPECT_EQ(dynamic_cast<group_page*>(f.page(frame::user_group))->selectedPosition(), 4);
             // Row 1 has its rights locked, so an enabled grid also shows that the page did not
             // start on the administrator group.
             EXPECT_TRUE(IsWindowEnabled(a));
             click_cell(g, 1, 4);
             driver::click(driver::control(p, group_page::IDC_DELETE));
             ASSERT_EQ(rows(g), 4);
             EXPECT_EQ(cell(g, 1, 4), u"DAY");
             // The new group goes into the slot just freed, 6, although slots 3 and 5 are outside
             // the chain as well and lower. Compare the duplicate name case, where the tables are
             // built with END for the free groups and the add takes slot 3.
             static_cast<VkaUsers*>(t)->add_group(u"LATE", u"");
             driver::click(driver::control(p, group_page::IDC_ADD));
             ASSERT_EQ(rows(g), 5);
             EXPECT_EQ(cell(g, 1, 5), u"LATE");
             // Edit and rights act on the group the last row shows (slot 6).
             click_cell(g, 1, 5);
             // When an existing group is edited its name box is locked, so the description is the
             // one text this run can change.
             static_cast<VkaUsers*>(t)->d.on_dialog(IDD_VKA_USER_GROUP_ADD, [](HWND dlg) {
                 EXPECT_FALSE(IsWindowEnabled(driver::control(dlg, group_editor::IDC_NAME)));
                 driver::replace_text(driver::control(dlg, group_editor::IDC_DESCRIPTION), u"after");
                 driver::click(driver::control(dlg, IDOK));
             });
             driver::click(driver::control(p, group_page::IDC_EDIT));
             // The row is chosen again so that the tick below lands on LATE whatever the edit did
             // to the selection.
             click_cell(g, 1, 5);
             // Column 4, row 1 of the rights grid stands for setup_user, as the expected bytes
             // show.
             tick_cell(a, 4, 1, true);
         },
         [](std::vector<std::uint8_t>& r, int) {
             // The chain goes from 0, 1, 2, 6, 4 to 0, 1, 2, 4 and then to 0, 1, 2, 4, 6. Slot 6
             // is zeroed before its new texts go in, so nothing of NIGHT may remain there.
             r[at("groups.next", 2)] = 4;     // NIGHT unlinked
             r[at("groups.next", 4)] = 6;     // and appended again after DAY
             zero_slot(r, "groups", 6);
             r[at("groups.next", 6)] = END;
             put_text(r, at("groups.name", 6), 32, "LATE");
             put_text(r, at("groups.desc", 6), 64, "after");
             r[at("groups.setup_user", 6)] = 1;
         }},
        {"rows_1_to_3_and_a_group_in_use_are_kept",
         [](setup_testing::record_builder& b) {
             standard_tables(b);
             // A freed slot of lower number carries the name of the group in use.
             b.set_text("groups.name", CString(u"NIGHT"), 5);
         },
         [](VkaSystem*, HWND h, frame& f) {
             const HWND p = open_groups(h, f);
             const HWND g = driver::control(p, group_page::IDC_GROUPS);
             // Rows 2 and 3 have no user, so they are kept for their position alone, while row 4
             // is kept because GUARD belongs to slot 6. The namesake in slot 5 must not mislead
             // the test: a search by name that stopped at the first NIGHT would find slot 5
             // without users and let the group go.
             for (int row : {1, 2, 3, 4}) {
                 click_cell(g, 1, row);
                 driver::click(driver::control(p, group_page::IDC_DELETE));
                 EXPECT_EQ(rows(g), 5) << "row " << row;
             }
         },
         [](std::vector<std::uint8_t>&, int) {}},
        {"a_group_whose_namesake_is_in_use_is_deleted",
         [](setup_testing::record_builder& b) {
             standard_tables(b);
             b.set_text("groups.name", CString(u"NIGHT"), 5);
             // GUARD now points to slot 5, which is outside the group chain but also named NIGHT.
             // The group in row 4 is slot 6 and has no user, so comparing names would refuse this
             // deletion and comparing slots allows it.
             b.set_u8("users.gidx", 5, 3); // the freed namesake, not the group shown
         },
         [](VkaSystem*, HWND h, frame& f) {
             const HWND p = open_groups(h, f);
             click_cell(driver::control(p, group_page::IDC_GROUPS), 1, 4);
             driver::click(driver::control(p, group_page::IDC_DELETE));
         },
         [](std::vector<std::uint8_t>& r, int) {
             // Slot 2 now links past the deleted group to slot 4. In the freed slot just the link
             // and idx change; its name and description are expected to stay, since the comparison
             // covers the whole record.
             r[at("groups.next", 2)] = 4;
             r[at("groups.next", 6)] = END;
             r[at("groups.idx", 6)] = 0;
         }},
        {"rights_at_once_and_row_1_locked",
         [](setup_testing::record_builder& b) {
             standard_tables(b);
             // Two rights are set in advance: one on the locked group in slot 0, which must
             // survive untouched, and one on MANAGER in slot 1, which the steps clear.
             b.set_u8("groups.sys_shutdown", 0, 1).set_u8("groups.remote_logon", 1, 1);
         },
         [](VkaSystem*, HWND h, frame& f) {
             const HWND p = open_groups(h, f);
             const HWND g = driver::control(p, group_page::IDC_GROUPS);
             const HWND a = driver::control(p, group_page::IDC_AUTHORITY);
             // Nine rows is the count without the archive authority row; under company 32 the same
             // grid has ten.
             EXPECT_EQ(rows(a), 9);
             click_cell(g, 1, 1);
             EXPECT_FALSE(IsWindowEnabled(a));
             click_cell(g, 1, 2);
             EXPECT_TRUE(IsWindowEnabled(a));
             // The tick comes from the remote_logon byte stored for slot 1, so the grid must have
             // been filled again when row 2 was chosen.
             EXPECT_TRUE(checked(a, 6, 1));
             tick_cell(a, 6, 4, true);
             tick_cell(a, 6, 1, false);
             // The record is read while the page is still open, with no OK and no section change
             // before it. The shutdown tick at column 6, row 4 must therefore have been written by
             // the click itself.
             EXPECT_EQ(f.record()[at("groups.sys_shutdown", 1)], 1) << "stored at once";
             EXPECT_EQ(f.record()[at("groups.remote_logon", 1)], 0);
         },
         [](std::vector<std::uint8_t>& r, int) {
             r[at("groups.sys_shutdown", 1)] = 1;
             r[at("groups.remote_logon", 1)] = 0;
         }},
        {"duplicate_name_then_another",
         [](setup_testing::record_builder& b) { standard_tables(b); },
         [](VkaSystem* t, HWND h, frame& f) {
             const HWND p = open_groups(h, f);
             auto& d = static_cast<VkaUsers*>(t)->d;
             // The handler runs during the click on Add further down, while d and t are still in
             // scope, so capturing them by reference is sound.
             d.on_dialog(IDD_VKA_USER_GROUP_ADD, [&](HWND dlg) {
                 driver::replace_text(driver::control(dlg, group_editor::IDC_NAME), u"MANAGER");
                 driver::click(driver::control(dlg, IDOK));
                 // The count and the index 0 hold because the message boxes are cleared before
                 // each case.
                 ASSERT_EQ(d.message_boxes().size(), 1u);
                 EXPECT_EQ(d.message_boxes()[0].text, t->text(30130));
                 EXPECT_EQ(d.message_boxes()[0].caption, t->text(10058));
                 EXPECT_EQ(d.message_boxes()[0].type, static_cast<UINT>(MB_OK));
                 // A refused name must leave the editor open with its boxes usable, as the next
                 // steps type into the same window.
                 EXPECT_TRUE(IsWindowVisible(dlg));
                 // Lower case is refused as it is typed.
                 driver::replace_text(driver::control(dlg, group_editor::IDC_NAME), u"ops");
                 EXPECT_EQ(driver::text(driver::control(dlg, group_editor::IDC_NAME)), u"");
                 // The refused letters leave the name box empty, and an empty name disables OK.
                 EXPECT_FALSE(IsWindowEnabled(driver::control(dlg, IDOK)));
                 driver::replace_text(driver::control(dlg, group_editor::IDC_NAME), u"OPS2");
                 // Typed key by key: the comma empties the box, what follows stays.
                 driver::replace_text(driver::control(dlg, group_editor::IDC_DESCRIPTION), u"a,b");
                 EXPECT_EQ(driver::text(driver::control(dlg, group_editor::IDC_DESCRIPTION)), u"b");
                 driver::click(driver::control(dlg, IDOK));
             });
             driver::click(driver::control(p, group_page::IDC_ADD));
         },
         [](std::vector<std::uint8_t>& r, int) {
             // The new group is appended after DAY, the last in the chain, and takes slot 3, the
             // lowest one the chain 0, 1, 2, 6, 4 does not use.
             r[at("groups.next", 4)] = 3;
             zero_slot(r, "groups", 3);
             r[at("groups.next", 3)] = END;
             put_text(r, at("groups.name", 3), 32, "OPS2");
             put_text(r, at("groups.desc", 3), 64, "b");
         }},
        {"modify_keeps_a_stored_name_with_a_hyphen",
         [](setup_testing::record_builder& b) {
             standard_tables(b);
             // A comma typed into the description would empty the box. Here it is already in the
             // record, so this checks that loading a text does not put it through the rule for
             // typing.
             b.set_text("groups.name", CString(u"OPS-1"), 6).set_text("groups.desc", CString(u"x,y"), 6);
         },
         [](VkaSystem* t, HWND h, frame& f) {
             const HWND p = open_groups(h, f);
             // The click lands in the description column; choosing a row must work from there as
             // well as from the name.
             click_cell(driver::control(p, group_page::IDC_GROUPS), 3, 4);
             static_cast<VkaUsers*>(t)->d.on_dialog(IDD_VKA_USER_GROUP_ADD, [](HWND dlg) {
                 EXPECT_EQ(driver::text(driver::control(dlg, group_editor::IDC_NAME)), u"OPS-1");
                 EXPECT_EQ(driver::text(driver::control(dlg, group_editor::IDC_DESCRIPTION)), u"x,y");
                 EXPECT_TRUE(IsWindowEnabled(driver::control(dlg, IDOK)));
                 driver::click(driver::control(dlg, IDOK));
             });
             driver::click(driver::control(p, group_page::IDC_EDIT));
             EXPECT_EQ(cell(driver::control(p, group_page::IDC_GROUPS), 1, 4), u"OPS-1");
         },
         [](std::vector<std::uint8_t>&, int) {}},
        {"cancel_empty_name_and_damaged_chains_add_nothing",
         [](setup_testing::record_builder& b) {
             standard_tables(b);
             // The value is 40 and the slot is 4, so the last good row now has a link out of range
             // where END should be.
             b.set_u8("groups.next", 40, 4); // DAY links to a slot the table lacks
         },
         [](VkaSystem* t, HWND h, frame& f) {
             const HWND p = open_groups(h, f);
             auto& d = static_cast<VkaUsers*>(t)->d;
             d.on_dialog(IDD_VKA_USER_GROUP_ADD, [](HWND dlg) { driver::click(driver::control(dlg, IDCANCEL)); });
             driver::click(driver::control(p, group_page::IDC_ADD));
             static_cast<VkaUsers*>(t)->add_group(u"NEWG", u"");
             driver::click(driver::control(p, group_page::IDC_ADD));
             // The walk shows the five groups it can reach and stops at the bad link. The add must
             // be refused too, since the expected record is unchanged although a valid name was
             // typed and confirmed.
             EXPECT_EQ(rows(driver::control(p, group_page::IDC_GROUPS)), 5);
         },
         [](std::vector<std::uint8_t>&, int) {}},
    };
    for (const edit_case& c : cases) {
        SCOPED_TRACE(c.name);
        // Several cases check the number of messages and read them from index 0, so those of the
        // case before must be gone.
        d.clear_message_boxes();
        run(c, 10);
    }
}

TEST_F(VkaUsers, ArchiveRightsUnderCompany32) {
    open(32);
    auto b = setup_testing::vka_record_builder();
    b.fill("rights", 1);
    standard_tables(b);
    b.set_u8("groups.search_archive", 1, 1).set_u8("groups.archive_auth", 1, 1);
    std::vector<std::uint8_t> record = b.bytes();
    // The copy is taken before the frame is shown, because record itself is compared after the
    // edits and has to differ from its start by the two rights alone.
    std::vector<std::uint8_t> expected = record;
    expected[at("groups.search_archive", 1)] = 0;
    expected[at("groups.archive_auth", 1)] = 0;
    show(record, 10, [&](HWND h, frame& f) {
        const HWND p = open_groups(h, f);
        const HWND a = driver::control(p, group_page::IDC_AUTHORITY);
        // Company 32 adds a tenth row, which holds archive authority in column 2; archive search
        // sits at column 6, row 7.
        EXPECT_EQ(rows(a), 10);
        EXPECT_EQ(cell(a, 5, 7), text(10027));
        click_cell(driver::control(p, group_page::IDC_GROUPS), 1, 2);
        // The tick reflects the stored archive_auth of slot 1, so the check after the clearing
        // below starts from a set right.
        EXPECT_TRUE(checked(a, 2, 10));
        // Clearing archive search clears archive authority; setting authority alone does not hold.
        tick_cell(a, 6, 7, false);
        EXPECT_FALSE(checked(a, 2, 10));
        // Authority depends on search: with search off, this tick must fall back at once, and both
        // bytes are therefore expected to be 0.
        tick_cell(a, 2, 10, true);
        EXPECT_FALSE(checked(a, 2, 10));
        driver::grab(p, "zuRSetupVKAUserGroupDlg_company32");
        // The frame is closed with OK before the comparison, so the test covers the record as it
        // is handed back and not just what the grid shows.
        driver::click(driver::control(h, IDOK));
    });
    expect_same(expected, record);
    open(0);
}

TEST_F(VkaUsers, UserPageAddEditDelete) {
    const std::vector<edit_case> cases{
        {"add_writes_password_email_description_and_group_slot_at_once",
         [](setup_testing::record_builder& b) { standard_tables(b); },
         [](VkaSystem* t, HWND h, frame& f) {
             const HWND p = open_users(h, f);
             static_cast<VkaUsers*>(t)->d.on_dialog(IDD_VKA_USER_ADD, [](HWND dlg) {
                 // OK stays disabled until the editor has what it needs; an ID alone is not
                 // enough, as the next check shows.
                 EXPECT_FALSE(IsWindowEnabled(driver::control(dlg, IDOK)));
                 driver::replace_text(driver::control(dlg, user_editor::IDC_ID), u"BOB");
                 EXPECT_FALSE(IsWindowEnabled(driver::control(dlg, IDOK))) << "no password yet";
                 driver::replace_text(driver::control(dlg, user_editor::IDC_PASSWORD), u"s3cret");
                 driver::replace_text(driver::control(dlg, user_editor::IDC_RETYPE), u"s3cret");
                 driver::replace_text(driver::control(dlg, user_editor::IDC_EMAIL), u"bob@site");
                 driver::replace_text(driver::control(dlg, user_editor::IDC_DESCRIPTION), u"night shift");
                 // The list in chain order: the fifth item is DAY, slot 4.
                 EXPECT_EQ(combo_text(driver::control(dlg, user_editor::IDC_GROUP)), u"ADMIN");
                 // The pick counts from 0, so 4 is the fifth item. The list follows the chain 0,
                 // 1, 2, 6, 4, which makes that item slot 4; in slot order the fifth place would
                 // not be DAY's because NIGHT stands before it here.
                 driver::pick(driver::control(dlg, user_editor::IDC_GROUP), 4);
                 EXPECT_EQ(combo_text(driver::control(dlg, user_editor::IDC_GROUP)), u"DAY");
                 // Neither Enter nor Escape ends it.
                 driver::press_key(dlg, Qt::Key_Escape);
                 driver::press_key(dlg, Qt::Key_Return);
                 EXPECT_TRUE(IsWindowVisible(dlg));
                 driver::click(driver::control(dlg, IDOK));
             });
             driver::click(driver::control(p, user_page::IDC_ADD));
             const auto& r = f.record();
             // BOB is read from slot 1, the lowest slot outside the user chain, while the page is
             // still open. A write put off until the page is left would fail here.
             EXPECT_EQ(r[at("users.gidx", 1)], 4) << "at once";
             EXPECT_EQ(std::string(reinterpret_cast<const char*>(r + at("users.password", 1))), "s3cret");
             EXPECT_EQ(std::string(reinterpret_cast<const char*>(r + at("users.email", 1))), "bob@site");
             const HWND g = driver::control(p, user_page::IDC_GRID);
             ASSERT_EQ(rows(g), 3);
             // The new user is row 3 though its slot, 1, is lower than GUARD's 3: rows follow the
             // chain, and an added user goes to its end.
             EXPECT_EQ(cell(g, 1, 3), u"BOB");
             EXPECT_EQ(cell(g, 2, 3), u"DAY");
             EXPECT_EQ(cell(g, 2, 2), u"NIGHT");
         },
         [](std::vector<std::uint8_t>& r, int) {
             // GUARD was the last user, so its link now leads to slot 1, which ends the chain.
             // Everything in slot 1 that is not listed here must be zero.
             r[at("users.next", 3)] = 1;
             zero_slot(r, "users", 1);
             r[at("users.next", 1)] = END;
             r[at("users.gidx", 1)] = 4;
             put_text(r, at("users.name", 1), 32, "BOB");
             put_text(r, at("users.password", 1), 32, "s3cret");
             put_text(r, at("users.email", 1), 32, "bob@site");
             put_text(r, at("users.desc", 1), 64, "night shift");
         }},
        {"add_messages_in_their_order",
         [](setup_testing::record_builder& b) { standard_tables(b); },
         [](VkaSystem* t, HWND h, frame& f) {
             const HWND p = open_users(h, f);
             auto& d = static_cast<VkaUsers*>(t)->d;
             d.on_dialog(IDD_VKA_USER_ADD, [&](HWND dlg) {
                 const auto put = [dlg](int id, const std::u16string& s) {
                     driver::replace_text(driver::control(dlg, id), s);
                 };
                 // The ID is taken and the passwords differ at the same time. One message is
                 // expected, the one for the name, which fixes that the name is tested before the
                 // passwords are compared.
                 put(user_editor::IDC_ID, u"GUARD");
                 put(user_editor::IDC_PASSWORD, u"a");
                 put(user_editor::IDC_RETYPE, u"b");
                 driver::click(driver::control(dlg, IDOK));
                 // Typing stops at the boxes' limits; a text set past them still meets the length tests.
                 const auto set = [dlg](int id, const std::u16string& s) {
                     ::SetWindowText(driver::control(dlg, id), s.c_str());
                 };
                 set(user_editor::IDC_ID, std::u16string(32, u'A'));
                 // The fields are 32 bytes wide, so 32 characters leave no room for the ending
                 // zero. The passwords still differ, yet the message must be the one about the
                 // ID's length.
                 driver::click(driver::control(dlg, IDOK));
                 put(user_editor::IDC_ID, u"NEW1");
                 set(user_editor::IDC_PASSWORD, std::u16string(32, u'p'));
                 // The ID is good now and the password is too long as well as different from the
                 // retyped one. The length has to be reported first.
                 driver::click(driver::control(dlg, IDOK));
                 put(user_editor::IDC_PASSWORD, u"a");
                 driver::click(driver::control(dlg, IDOK));
                 ASSERT_EQ(d.message_boxes().size(), 4u);
                 // The texts stand in the order of the four clicks on OK: taken name, ID too long,
                 // password too long, passwords that differ.
                 const int texts[] = {30130, 30064, 30065, 30066};
                 for (std::size_t i = 0; i < 4; ++i) {
                     EXPECT_EQ(d.message_boxes()[i].text, t->text(texts[i]));
                     EXPECT_EQ(d.message_boxes()[i].caption, t->text(10058));
                     // The message for a taken name carries no icon; the other three carry the
                     // warning icon.
                     EXPECT_EQ(d.message_boxes()[i].icon(), i == 0 ? 0u : static_cast<UINT>(MB_ICONWARNING));
                 }
                 driver::click(driver::control(dlg, IDCANCEL));
             });
             driver::click(driver::control(p, user_page::IDC_ADD));
         },
         [](std::vector<std::uint8_t>&, int) {}},
        {"edit_row_1_locks_id_and_group_and_checks_password_and_id",
         [](setup_testing::record_builder& b) { standard_tables(b); },
         [](VkaSystem* t, HWND h, frame& f) {
             const HWND p = open_users(h, f);
             const HWND g = driver::control(p, user_page::IDC_GRID);
             auto& d = static_cast<VkaUsers*>(t)->d;
             click_cell(g, 1, 1);
             // Row 1 is the first user, whose ID and group must not change, so both controls are
             // locked in its editor. Row 2 below has them open.
             d.on_dialog(IDD_VKA_USER_ADD, [](HWND dlg) {
                 EXPECT_FALSE(IsWindowEnabled(driver::control(dlg, user_editor::IDC_ID)));
                 EXPECT_FALSE(IsWindowEnabled(driver::control(dlg, user_editor::IDC_GROUP)));
                 driver::click(driver::control(dlg, IDCANCEL));
             });
             driver::click(driver::control(p, user_page::IDC_EDIT));
             click_cell(g, 1, 2);
             d.on_dialog(IDD_VKA_USER_ADD, [&](HWND dlg) {
                 EXPECT_TRUE(IsWindowEnabled(driver::control(dlg, user_editor::IDC_ID)));
                 // GUARD stores group slot 6, which is the fourth item of the list. Using the
                 // stored number directly as a list position would not show NIGHT.
                 EXPECT_EQ(combo_text(driver::control(dlg, user_editor::IDC_GROUP)), u"NIGHT");
                 // An edit is held to the same rule as an add: an ID that belongs to another user
                 // is refused and the editor stays open.
                 driver::replace_text(driver::control(dlg, user_editor::IDC_ID), u"ADMIN");
                 driver::click(driver::control(dlg, IDOK));
                 driver::replace_text(driver::control(dlg, user_editor::IDC_ID), u"GUARD2");
                 driver::replace_text(driver::control(dlg, user_editor::IDC_PASSWORD), u"new");
                 // The ID passes, but the retype box still holds the old password, so changing the
                 // password alone brings the message about differing passwords.
                 driver::click(driver::control(dlg, IDOK));
                 ASSERT_EQ(d.message_boxes().size(), 2u);
                 EXPECT_EQ(d.message_boxes()[0].text, t->text(30130));
                 EXPECT_EQ(d.message_boxes()[1].text, t->text(30066));
                 driver::replace_text(driver::control(dlg, user_editor::IDC_RETYPE), u"new");
                 driver::click(driver::control(dlg, IDOK));
             });
             driver::click(driver::control(p, user_page::IDC_EDIT));
             EXPECT_EQ(cell(g, 1, 2), u"GUARD2");
         },
         [](std::vector<std::uint8_t>& r, int) {
             put_text(r, at("users.name", 3), 32, "GUARD2");
             put_text(r, at("users.password", 3), 32, "new");
         }},
        {"a_stored_password_with_a_comma_survives_an_email_edit",
         [](setup_testing::record_builder& b) { standard_tables(b); },
         [](VkaSystem* t, HWND h, frame& f) {
             const HWND p = open_users(h, f);
             click_cell(driver::control(p, user_page::IDC_GRID), 3, 2);
             static_cast<VkaUsers*>(t)->d.on_dialog(IDD_VKA_USER_ADD, [](HWND dlg) {
                 // The stored password is loaded whole, comma included. OK then works without
                 // typing it again, so the retype box must have been filled to match.
                 EXPECT_EQ(driver::text(driver::control(dlg, user_editor::IDC_PASSWORD)), u"pw,1");
                 driver::replace_text(driver::control(dlg, user_editor::IDC_EMAIL), u"new@mail");
                 driver::click(driver::control(dlg, IDOK));
             });
             driver::click(driver::control(p, user_page::IDC_EDIT));
         },
         [](std::vector<std::uint8_t>& r, int) { put_text(r, at("users.email", 3), 32, "new@mail"); }},
        {"delete_refused_for_row_1_and_users_named_by_notifications",
         [](setup_testing::record_builder& b) {
             standard_tables(b);
             // Rows 1 to 4 are now slots 0, 3, 5 and 7, so user rows and slots differ from the
             // second row on.
             set_chain(b, "user_head", "users.next", {0, 3, 5, 7});
             b.set_text("users.name", CString(u"MAILED"), 5).set_text("users.name", CString(u"REMOTE"), 7);
             set_chain(b, "mail_head", "mail_actions.next", {9, 2});
             // Entry 9 names user slot 1, which is not in the user chain, and entry 2 names slot
             // 5, MAILED. The match is in the second entry of the chain, so a test that looked at
             // the first one alone would miss it.
             b.set_u8("mail_actions.user", 1, 9).set_u8("mail_actions.user", 5, 2);
             set_chain(b, "remote_head", "remote_actions.next", {4});
             b.set_u8("remote_actions.user", 7, 4);
             b.set_u8("remote_actions.user", 3, 5); // outside the chain: no reference
         },
         [](VkaSystem*, HWND h, frame& f) {
             const HWND p = open_users(h, f);
             const HWND g = driver::control(p, user_page::IDC_GRID);
             // Row 1 is kept for its position, row 3 by a mail entry and row 4 by a remote entry.
             for (int row : {1, 3, 4}) {
                 click_cell(g, 1, row);
                 driver::click(driver::control(p, user_page::IDC_DELETE));
                 EXPECT_EQ(rows(g), 4) << "row " << row;
             }
             // GUARD is slot 3, named just by remote entry 5. That entry is outside its chain, so
             // the deletion must go through.
             click_cell(g, 1, 2);
             driver::click(driver::control(p, user_page::IDC_DELETE));
             EXPECT_EQ(rows(g), 3);
             EXPECT_EQ(cell(g, 1, 2), u"MAILED");
         },
         [](std::vector<std::uint8_t>& r, int) {
             // The first user now links to slot 5, and the freed slot ends with END. Name, e-mail
             // and group of the freed slot are expected to stay; the password is the field that
             // gets wiped.
             r[at("users.next", 0)] = 5;
             r[at("users.next", 3)] = END;
             std::memset(r.data() + at("users.password", 3), 0, 32); // a freed slot keeps no password
         }},
    };
    for (const edit_case& c : cases) {
        SCOPED_TRACE(c.name);
        d.clear_message_boxes();
        run(c, 10);
    }
}

// Through the frame: the user section's pages and the user editors as opened from them.
TEST_F(VkaUsers, PicturesOfTheUserPagesAndEditors) {
    auto b = setup_testing::vka_record_builder();
    b.fill("rights", 1);
    standard_tables(b);
    b.set_text("users.desc", CString(u"Gate guard"), 3);
    std::vector<std::uint8_t> record = b.bytes();
    show(record, 10, [&](HWND h, frame& f) {
        const HWND groups = open_groups(h, f);
        EXPECT_TRUE(IsWindowVisible(groups));
        EXPECT_EQ(f.sectionIcon(frame::IDC_USER), 255);
        driver::grab(groups, "zuRSetupVKAUserGroupDlg");
        // The boxes are filled so that the picture shows a group being entered. Cancel then ends
        // the editor without adding it.
        d.on_dialog(IDD_VKA_USER_GROUP_ADD, [](HWND dlg) {
            driver::replace_text(driver::control(dlg, group_editor::IDC_NAME), u"NEWGROUP");
            driver::replace_text(driver::control(dlg, group_editor::IDC_DESCRIPTION), u"Weekend staff");
            driver::grab(dlg, "zuRSetupVKAUserGroupAddDlg");
            driver::click(driver::control(dlg, IDCANCEL));
        });
        driver::click(driver::control(groups, group_page::IDC_ADD));
        const HWND users = open_users(h, f);
        // Switching to the user page must hide the group page, as the two take turns in the same
        // section.
        EXPECT_FALSE(IsWindowVisible(groups));
        driver::grab(users, "zuRSetupVKAUserCreationDlg");
        click_cell(driver::control(users, user_page::IDC_GRID), 1, 2);
        d.on_dialog(IDD_VKA_USER_ADD, [](HWND dlg) {
            driver::grab(dlg, "zuRSetupVKAUserUserAddDlg");
            driver::click(driver::control(dlg, IDCANCEL));
        });
        driver::click(driver::control(users, user_page::IDC_EDIT));
        driver::click(driver::control(h, IDCANCEL));
    });
}

// Cells only an editor fills take no typing: the group and user tables (the editors judge names and
// keep the first user's ID), the user-defined events' conditions and the screen templates' pictures.
// A person's keys there leave the cell as it was, and the record byte for byte.
TEST_F(VkaUsers, CellsOnlyAnEditorFillsTakeNoTyping) {
    // The grid is a function and not a window because the page exists only once the frame is up;
    // each call opens the section it needs. Column and row count from 1, as in cell().
    struct typing_case {
        const char* name;
        std::function<HWND(HWND, frame&)> grid;
        int col, row;
        const char* typed;
    };
    const auto groups = [](HWND h, frame& f) {
        return driver::control(open_groups(h, f), group_page::IDC_GROUPS);
    };
    const auto users = [](HWND h, frame& f) {
        return driver::control(open_users(h, f), user_page::IDC_GRID);
    };
    const auto conditions = [](HWND h, frame& f) {
        driver::click(driver::control(h, frame::IDC_EVENT));
        // The custom events have no button on the frame itself; the event section opens first and
        // the fifth entry of its sub menu leads to them.
        driver::click(driver::control(f.page(frame::event_sensor)->m_hWnd, vka_event_page::SUB_MENU[4]));
        return driver::control(f.page(frame::event_custom)->m_hWnd, zuRSetupVKAEventCustomDlg::IDC_GRID);
    };
    const auto pictures = [](HWND, frame& f) {
        // The screen page is brought up by message instead of a click, which is why this function
        // has no use for the window it is given.
        SendMessage(f.m_hWnd, WM_SETUP_SHOW_DISPLAY_PAGE, 1, 0);
        vka_screen_sub_page& p =
            dynamic_cast<zuRSetupVKADisplayScreenDlg*>(f.page(frame::display_screen))->subPage(0);
        return driver::control(p.m_hWnd, vka_screen_sub_page::IDC_GRIDS[0]);
    };
    const typing_case cases[] = {
        {"the administrator group's name", groups, 1, 1, "root!"},
        {"a group's user", groups, 2, 4, "GUARD"},
        {"a group's description", groups, 3, 5, "Nights"},
        {"the administrator's ID", users, 1, 1, "root!"},
        {"a user's group", users, 2, 2, "ADMIN"},
        {"a user's e-mail address", users, 3, 2, "x@y"},
        {"a user's description", users, 4, 1, "Anyone"},
        {"a user event's condition", conditions, 3, 2, "S01"},
        {"a template's camera", pictures, 1, 1, "99"},
    };
    for (const typing_case& t : cases) {
        SCOPED_TRACE(t.name);
        const edit_case c{
            t.name,
            [](setup_testing::record_builder& b) {
                standard_tables(b);
                // One 1-split template showing camera 3.
                b.set_u8("templates_a.head", 0).set_u8("templates_a.count", 1);
                // Cameras are stored counting from 0, so the byte 2 is camera 3. Without a
                // template the grid would have nothing to protect.
                b.set_u8("templates_a.entries.next", END, 0).set_u8("templates_a.entries.cameras", 2, 0);
                b.set_text("templates_a.entries.name", CString(u"ONE"), 0);
            },
            [&t](VkaSystem*, HWND h, frame& f) {
                const HWND g = t.grid(h, f);
                QTableWidget* table = table_of(g);
                ASSERT_NE(table, nullptr);
                // The text is read before the typing and compared with itself afterwards, so the
                // table of cases needs no expected contents.
                const std::u16string shown = cell(g, t.col, t.row);
                // The Qt table counts from 0 and takes the row first, whereas the cases count from
                // 1 and give the column first; hence the swap and the two subtractions.
                test_support::type_into_cell(*table, t.row - 1, t.col - 1, QString::fromLatin1(t.typed));
                // Pending messages are handled before the cell is read, so a change that arrives
                // late would still be noticed.
                test_support::pump_messages();
                EXPECT_EQ(cell(g, t.col, t.row), shown);
                // A section change saves the pages.
                driver::click(driver::control(h, frame::IDC_AUDIO));
            },
            [](std::vector<std::uint8_t>&, int) {}};
        run(c, 10);
    }
}
