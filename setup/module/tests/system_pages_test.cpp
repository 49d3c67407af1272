// The system pages of the VKD, ZEL and VKB families inside their main dialogs, opened through the show
// calls on position-coded records: what they show of the recorder, the user table and its editors
// (duplicates refused and the slot put back byte for byte), Remove, the port and mail checks, the
// interlocks and the visibility rules by version, company and firmware, the rights and FTP dialogs,
// the firmware-upgrade request; the whole record compared after each step.
#include "family_fixture.h"
#include "setup/system_page.h"
#include "setup/zuRSetupAccountDlg.h"
#include "setup/zuRSetupAuthorityDlg.h"
#include "setup/zuRSetupFtpInfoDlg.h"
#include "setup_testing/record_builder.h"
#include "setup_testing/record_diff.h"
#include "test_support/sequence.h"
#include "vkb/vkb_record.h"
#include "vkd/vkd_record.h"
#include "vkd/zuRSetupVKDAccountDlg.h"
#include "zel_orb/zel_record.h"

using namespace family_testing;

namespace {

using strings = std::vector<std::string>;
using bytes = std::vector<std::uint8_t>;
using sp = system_page;

// The two VKB members share one main dialog class and differ in record layout, model and show
// call. That is why show() has a case for each of them while page() lets both fall into its
// default branch.
enum class fam_id { vkd, zel, vkb16, vkb8 };

// One row of facts per family, so that a test can be written once and looped over them. addLimit
// is the user count at which the Add button goes disabled and may be lower than slotCount, the
// number of slots in the record. relay is the message the viewer's window should receive for a
// firmware upgrade. The layout is held as a span, so the table it points to has to outlive the
// row.
struct fam {
    const char* name;
    fam_id id;
    std::span<const setup::layout_block> layout;
    std::size_t size;
    int model;
    UINT mainId;
    int tabsId;
    std::size_t slotCount;
    std::size_t addLimit;
    UINT editorId;
    UINT relay;

    // Runs the main dialog modally and returns when it has ended, with STP_OK or STP_CANCEL.
    // Whatever a test wants to happen in the dialog must therefore be registered with d.on_dialog
    // before this call, and the checks on the record come after it. The model is fixed by the row,
    // so a test that needs another model calls the show function directly.
    int show(BYTE* record, int version, const char* fw) const {
        switch (id) {
            case fam_id::vkd:
                return ShowSetupVKD(record, model, version, fw, PICTURE);
            case fam_id::zel:
                return ShowSetupZEL4(record, model, version, fw, PICTURE);
            case fam_id::vkb16:
                return ShowSetupVKB16(record, model, version, fw, PICTURE);
            default:
                return ShowSetupVKB8(record, model, version, fw, PICTURE);
        }
    }
    // Finds the system page's window through the C++ object behind the main dialog's handle. The
    // casts are dereferenced without a check, so main has to be the live main dialog of this same
    // family. ZEL hands out its page as a pointer, the others as a reference, hence the different
    // syntax.
    HWND page(HWND main) const {
        CWnd* w = CWnd::FromHandlePermanent(main);
        switch (id) {
            case fam_id::vkd:
                return dynamic_cast<zuRSetupVKDMainDlg*>(w)->page(zuRSetupVKDMainDlg::system).window().m_hWnd;
            case fam_id::zel:
                return dynamic_cast<zuRSetupZELMainDlg*>(w)->page(zuRSetupZELMainDlg::system)->window().m_hWnd;
            default:
                return dynamic_cast<zuRSetupVKBMainDlg*>(w)->page(zuRSetupVKBMainDlg::system).window().m_hWnd;
        }
    }
    // When neither this nor zel() holds, the row is one of the two VKB families; the tests use
    // that to split expectations into two or three groups.
    bool vkd() const { return id == fam_id::vkd; }
    bool zel() const { return id == fam_id::zel; }
};

// VKD can be filled to its last slot: both numbers are 8. It has its own account editor, which has
// no confirm field, and its model 25 is what the password rules see in the tests that go through
// show().
const fam VKD{"VKD", fam_id::vkd, VKD_LAYOUT, VKD_RECORD_SIZE, 25, IDD_VKD_MAIN, IDC_VKD_TABS, 8, 8,
              IDD_VKD_ACCOUNT, WM_SETUP_FW_UPGRADE};
// ZEL keeps ten slots, but Add stops at seven users. A record that arrives with eight to ten users
// is still listed in full.
const fam ZEL{"ZEL", fam_id::zel, ZEL_LAYOUT, ZEL_RECORD_SIZE, 3, IDD_ZEL_MAIN, IDC_ZEL_TABS, 10, 7,
              IDD_ACCOUNT, WM_SETUP_FW_UPGRADE};
// The VKB rows expect a different upgrade message from VKD and ZEL, and share the account editor
// IDD_ACCOUNT with ZEL.
const fam VKB16F{"VKB16", fam_id::vkb16, VKB16_LAYOUT, VKB16_RECORD_SIZE, 5, IDD_VKB_MAIN, IDC_VKB_TABS, 10, 7,
                 IDD_ACCOUNT, WM_SETUP_OPEN_FW_UPGRADE};
const fam VKB8F{"VKB8", fam_id::vkb8, VKB8_LAYOUT, VKB8_RECORD_SIZE, 7, IDD_VKB_MAIN, IDC_VKB_TABS, 10, 7,
                IDD_ACCOUNT, WM_SETUP_OPEN_FW_UPGRADE};
// Holds copies of the four rows, so it must stay below them: objects of one source file are
// initialised in the order they are defined. The tables further down that store a const fam* point
// at the originals, which is equivalent because a row does not change.
const fam ALL[] = {VKD, ZEL, VKB16F, VKB8F};

// The position of the system tab, counted as click_tab counts it; it is the same in the four main
// dialogs.
constexpr int SYSTEM_TAB = 4;

// A record with sane system fields: lists in range, a port, texts, and users named by `ids`.
setup_testing::record_builder system_record(const fam& f, const std::vector<std::string>& ids) {
    // The builder addresses fields by their layout name, so one function serves records of
    // different shapes. Tests change single fields of the returned builder afterwards, and take
    // their "before" copy after those changes.
    setup_testing::record_builder r(f.layout, f.size);
    // ZEL is left out of record_mode here, just as the branch further down sets delete_data for
    // VKD and disk_mode for the others: the families do not share these fields.
    if (!f.zel())
        r.set_u8("record_mode", 1);
    r.set_u8("overwrite", 1).set_u8("network_speed", 3).set_u8("security", 0).set_u8("record_time_limit", 0);
    // The default server flag is 0 so that the mail fields start enabled; with 1 they would be
    // disabled in most rows of the interlock test, and typing into them would prove nothing.
    r.set_le32("mail.port", 25).set_u8("mail.default_server", 0);
    r.set_text("mail.user", CString(u"mailer")).set_text("mail.password", CString(u"pw12"));
    r.set_text("mail.server", CString(u"smtp.example.com"));
    if (f.vkd())
        r.set_u8("delete_data", 0);
    else
        r.set_u8("disk_mode", 1);
    // No hour scheduled where a cell records nothing: the VKB record page's save on OK would clear it.
    if (!f.vkd() && !f.zel())
        r.fill("sets.continuous", 0).fill("sets.motion", 0).fill("sets.alarm", 0);
    // Goes over the whole table, not just the given ids, because the slots behind the last user
    // need a defined content as well. More ids than slotCount are ignored.
    for (std::size_t i = 0; i < f.slotCount; ++i) {
        if (i < ids.size()) {
            r.set_text("users.id", CString(win::utf8_to_u16(ids[i]).c_str()), i);
            r.set_text("users.email", CString(win::utf8_to_u16(ids[i] + "@example.com").c_str()), i);
            r.set_text("users.password", CString(u"1234"), i);
            // Group and notification alternate with the slot: slot 0 gets 0 and 0, slot 1 gets 1
            // and 1, slot 2 gets 0 and 0 again. Tests that need group 2 for ADMIN set it
            // themselves.
            r.set_u8("users.group", static_cast<std::uint8_t>(i % 2), i).set_u8("users.notification", i % 2, i);
        } else {
            // The table ends at a slot never used.
            r.set_bytes("users", bytes(setup::find_block(f.layout, "users")->size, 0), i);
        }
    }
    // After this the user list ends at slot ids.size(), unless a test writes an id into a later
    // slot on purpose.
    return r;
}

HWND list_of(HWND page) {
    return driver::control(page, sp::IDC_USERS);
}
int row_count(HWND page) {
    return static_cast<int>(SendMessage(list_of(page), LVM_GETITEMCOUNT, 0, 0));
}
// Asks the list for the text as it is displayed, not for the record's bytes. The buffer is zeroed
// first, so a cell for which nothing is written comes back as an empty string; longer texts are
// cut at 127 characters.
std::u16string cell(HWND page, int row, int column) {
    WCHAR buf[128] = {};
    LVITEM item{};
    item.iSubItem = column;
    item.pszText = buf;
    item.cchTextMax = 128;
    SendMessage(list_of(page), LVM_GETITEMTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    return buf;
}
// Selects with a real click in the row, 10 pixels in from its left edge and halfway down, so the
// page gets the same notifications as from a person. LVM_GETITEMRECT reads the wanted part from
// r.left on entry; the zero there means LVIR_BOUNDS, the whole row, so the initialiser is needed.
void select_row(HWND page, int row) {
    RECT r{};
    SendMessage(list_of(page), LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r));
    driver::click_at(list_of(page), POINT{r.left + 10, (r.top + r.bottom) / 2});
}
// Gives CB_ERR, which is -1, when the list has no selection. The tests use that to tell "nothing
// chosen" from item 0.
int selection(HWND page, int id) {
    return static_cast<int>(SendMessage(driver::control(page, id), CB_GETCURSEL, 0, 0));
}
int items(HWND page, int id) {
    return static_cast<int>(SendMessage(driver::control(page, id), CB_GETCOUNT, 0, 0));
}
// Reports the control's own enabled state, which is independent of whether it is visible; a hidden
// control can be enabled.
bool enabled(HWND page, int id) {
    return IsWindowEnabled(driver::control(page, id)) != FALSE;
}
// A command of a control a person cannot reach (hidden), as its window would send it.
void command(HWND page, int id, int code = BN_CLICKED) {
    // SendMessage returns after the handler has finished, including a modal dialog the handler
    // opens. It also bypasses the enabled state of the control, so it shows whether the handler
    // itself refuses.
    SendMessage(page, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(driver::control(page, id)));
}
// Reads up to the first zero but no further than the field's size, so a text that fills its field
// without a terminator does not run on into the next field.
std::string text_at(const bytes& record, std::size_t offset, std::size_t size) {
    const char* p = reinterpret_cast<const char*>(record.data() + offset);
    return std::string(p, ::strnlen(p, size));
}

// Fills an account editor of the family as a person would and presses OK.
void enter_account(const fam& f, HWND editor, const std::u16string& id, const std::u16string& password) {
    // An empty id leaves the id field as it is. The controls 578 for the id and 290 for the
    // password have the same numbers in both kinds of editor, which is what lets one helper serve
    // the four families.
    if (!id.empty())
        driver::replace_text(driver::control(editor, 578), id);
    driver::replace_text(driver::control(editor, 290), password);
    // The VKD editor has no second password field; the other one gets the same password in both.
    if (!f.vkd())
        driver::replace_text(driver::control(editor, IDC_ACCOUNT_CONFIRM), password);
    // OK is pressed last, once the texts are in place. When the id turns out to be a duplicate,
    // the page opens a new editor, and the next script registered for that editor takes over.
    driver::click(driver::control(editor, IDOK));
}

using SystemPage = family_test;

// Shows a record on the page, reads the seven identity texts and leaves by Cancel. The loops cover
// the two things that change a text: the video byte, which families read differently, and company
// 65, which changes the capacity on VKD.
TEST_F(SystemPage, ShowsTheRecordersOwnReportByFamilyAndCompany) {
    for (const fam& f : ALL) {
        for (int company : {0, 65}) {
            for (std::uint8_t video : {1, 2, 0}) {
                SCOPED_TRACE(testing::Message() << f.name << " company " << company << " video " << int(video));
                theSetupApp().companyCode = company;
                setup_testing::record_builder record = system_record(f, {"ADMIN"});
                record.set_text("identity.firmware", CString(u"FW 2.1")).set_text("identity.hardware", CString(u"HW 7"));
                record.set_u8("identity.video_system", video).set_le32("identity.capacity", 500);
                // The address lies in the record with its last part first: the bytes 1, 0, 168,
                // 192 must appear as 192.168.0.1. The MAC bytes below are shown in stored order.
                const std::uint8_t ip[] = {1, 0, 168, 192};
                const std::uint8_t mac[] = {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0xfe};
                record.set_bytes("identity.ip", ip).set_bytes("identity.mac", mac);
                // The disk count is one byte wide on VKD and two bytes on the others, so the
                // setter has to match the family.
                if (f.vkd())
                    record.set_u8("identity.disks", 3);
                else
                    record.set_le16("identity.disks", 3);
                const bytes before = record.bytes();
                std::vector<std::u16string> shown;
                d.on_dialog(f.mainId, [&](HWND h) {
                    click_tab(h, f.tabsId, SYSTEM_TAB);
                    HWND page = f.page(h);
                    // The controls 1051 to 1057 are read in number order, which gives firmware,
                    // hardware, video system, capacity, disks, IP and MAC. The expected vector
                    // below relies on that order.
                    for (int id = 1051; id <= 1057; ++id)
                        shown.push_back(driver::text(driver::control(page, id)));
                    driver::click(driver::control(h, IDCANCEL));
                });
                firmware fw(false);
                EXPECT_EQ(f.show(record.data(), 11, fw.text), STP_CANCEL);
                // Decides which of two texts is due. ZEL takes each of the non-zero values tried
                // as the first text, the other families take 1 alone. With video 2 ZEL must show
                // 10047 and VKD 10048; with video 0 both show 10048.
                const bool pal = f.zel() ? video != 0 : video == 1;
                const std::u16string capacity = f.vkd() && company == 65 ? u"500 GB" : u"500";
                EXPECT_EQ(shown, (std::vector<std::u16string>{u"FW 2.1", u"HW 7", T(pal ? 10047 : 10048), capacity,
                                                              u"3", u"192.168.0.1", u"00-1a-2b-3c-4d-fe"}));
                // Looking at the page and cancelling must not touch a single byte of the record.
                EXPECT_EQ(record.bytes(), before);
            }
        }
    }
}

// Covers both ends of the user table: how many rows are listed, when Add goes disabled, and what
// the four columns show for unusual bytes.
TEST_F(SystemPage, UserListStopsAtTheFirstEmptyIdAndAddStopsAtTheFamilysLimit) {
    for (const fam& f : ALL) {
        // A short table, one user below the Add limit, exactly at it, and a full table. For ZEL
        // that is 3, 6, 7 and 10 users. For VKD the last two cases are both 8, because its limit
        // equals its slot count.
        for (std::size_t users : {std::size_t{3}, f.addLimit - 1, f.addLimit, f.slotCount}) {
            SCOPED_TRACE(testing::Message() << f.name << " users " << users);
            std::vector<std::string> ids;
            for (std::size_t i = 0; i < users; ++i)
                ids.push_back("user" + std::to_string(i));
            setup_testing::record_builder record = system_record(f, ids);
            // A group byte outside the list shows as its number.
            record.set_u8("users.group", 7, 1).set_u8("users.group", 2, 0).set_u8("users.notification", 5, 0);
            int rows = 0;
            bool add = false;
            std::vector<std::u16string> first, second;
            std::u16string heading;
            d.on_dialog(f.mainId, [&](HWND h) {
                click_tab(h, f.tabsId, SYSTEM_TAB);
                HWND page = f.page(h);
                // The values are copied out while the page exists and compared after show() has
                // returned, when the windows are gone.
                rows = row_count(page);
                add = enabled(page, sp::IDC_ADD);
                for (int c = 0; c < 4; ++c) {
                    first.push_back(cell(page, 0, c));
                    second.push_back(cell(page, 1, c));
                }
                const DWORD ex = static_cast<DWORD>(SendMessage(list_of(page), LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0));
                // Both style bits must be set; other extended styles the list may have are masked
                // out and not judged.
                EXPECT_EQ(ex & (LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES), LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
                RECT client{};
                GetClientRect(list_of(page), &client);
                const int width = client.right - client.left;
                // The four columns take 3, 2, 3 and 2 tenths of the list's inner width, rounded
                // down: a width of 333 gives 99, 66, 99 and 66. The condition on users is part of
                // the loop, so the widths are checked in the three-user case alone.
                for (int c = 0; c < 4 && users == 3; ++c)
                    EXPECT_EQ(SendMessage(list_of(page), LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(c), 0),
                              width * (c % 2 == 0 ? 3 : 2) / 10);
                // An Add the button would refuse adds nothing.
                if (!add)
                    command(page, sp::IDC_ADD);
                driver::click(driver::control(h, IDCANCEL));
            });
            firmware fw(false);
            EXPECT_EQ(f.show(record.data(), 11, fw.text), STP_CANCEL);
            EXPECT_EQ(rows, static_cast<int>(std::min(users, f.slotCount)));
            // The limit itself already disables Add: ZEL has the button enabled with 6 users and
            // disabled with 7. The count of listed rows is not affected by the limit.
            EXPECT_EQ(add, users < f.addLimit);
            // Row 0 has notification 5 and row 1 has notification 1, and both must show text
            // 10049, so the column does not depend on the value being exactly 1. Group 2 reads
            // ADMIN, while the unknown group 7 appears as the digit.
            EXPECT_EQ(first, (std::vector<std::u16string>{u"user0", u"ADMIN", u"user0@example.com", T(10049)}));
            EXPECT_EQ(second, (std::vector<std::u16string>{u"user1", u"7", u"user1@example.com", T(10049)}));
            // The Add command sent to the disabled button must be dropped silently: it opens
            // neither an editor nor a message.
            EXPECT_TRUE(d.message_boxes().empty());
        }
    }
}

// Add and Modify refuse an id another slot holds, earlier or later, with 30130, put the slot back as
// it was and open the editor again.
TEST_F(SystemPage, DuplicateIdsOnAddAndModifyAreRefusedAndTheSlotPutBack) {
    // Two rounds per family. The first adds a user whose id collides with a later slot, the second
    // modifies a user whose id is already held twice.
    for (const fam& f : ALL) {
        SCOPED_TRACE(f.name);
        // Slot 4 lies past the end of the table yet holds an id, as a recorder may leave it.
        setup_testing::record_builder record = system_record(f, {"ADMIN", "anna", "bob"});
        // Slots 0 to 2 are used and slot 3 is empty, so the new user goes into slot 3. That joins
        // slot 4 to the table, which makes "ghost" a real second user after the edit and the typed
        // "ghost" a duplicate.
        record.set_text("users.id", CString(u"ghost"), 4);
        const bytes before = record.bytes();
        bytes afterRefusal;
        int editorsOpened = 0;
        d.on_dialog(f.mainId, [&](HWND h) {
            click_tab(h, f.tabsId, SYSTEM_TAB);
            HWND page = f.page(h);
            // Two scripts for the same editor are used up in the order they were registered: this
            // one meets the editor that Add opens, the next one the editor that opens again after
            // the refusal.
            d.on_dialog(f.editorId, [&](HWND e) {
                ++editorsOpened;
                enter_account(f, e, u"ghost", u"1234");
            });
            d.on_dialog(f.editorId, [&](HWND e) {
                ++editorsOpened;
                // The copy is taken as the second editor opens. It therefore shows that the slot
                // was restored before the retry, not merely by the time the page closes.
                afterRefusal = record.bytes();
                enter_account(f, e, u"carl", u"1234");
            });
            driver::click(driver::control(page, sp::IDC_ADD));
            // Three users, the new one in slot 3 and the formerly cut-off slot 4 give five rows.
            EXPECT_EQ(row_count(page), 5) << "the slot past the new user is listed now";
            EXPECT_EQ(cell(page, 3, 0), u"carl");
            driver::click(driver::control(h, IDCANCEL));
        });
        firmware fw(false);
        EXPECT_EQ(f.show(record.data(), 11, fw.text), STP_CANCEL);
        EXPECT_EQ(editorsOpened, 2);
        EXPECT_EQ(afterRefusal, before) << "the refused slot is back as it was";
        ASSERT_EQ(d.message_boxes().size(), 1u);
        EXPECT_EQ(d.message_boxes()[0].text, T(30130));
        EXPECT_EQ(d.message_boxes()[0].caption, T(10058));
        EXPECT_EQ(d.message_boxes()[0].buttons(), static_cast<UINT>(MB_OK));
        // The main dialog was cancelled, yet the new user stays, because the page writes an
        // accepted account into the record at once. The e-mail, group and notification of the
        // cleared slot were zero and remain so, which leaves two changed fields.
        EXPECT_EQ(setup_testing::changed_fields(before, record.bytes(), f.layout),
                  (strings{"users.id[3]", "users.password[3]"}))
            << setup_testing::describe(setup_testing::diff_records(before, record.bytes(), f.layout));
        EXPECT_EQ(text_at(record.bytes(), record.offset("users.id", 3), 32), "carl");
        // Messages pile up in the driver. Without this the size check of the Modify round would
        // count the refusal from Add as well.
        d.clear_message_boxes();

        // Modify: the slot of row 1 duplicates a later slot; the editor opens again until Cancel.
        setup_testing::record_builder twice = system_record(f, {"ADMIN", "anna", "bob", "anna"});
        const bytes beforeModify = twice.bytes();
        int modifyEditors = 0;
        d.on_dialog(f.mainId, [&](HWND h) {
            click_tab(h, f.tabsId, SYSTEM_TAB);
            HWND page = f.page(h);
            d.on_dialog(f.editorId, [&](HWND e) {
                ++modifyEditors;
                // Control 383 is the e-mail field. The new address passes through the editor's OK
                // and must be taken back together with the rest of the slot.
                driver::replace_text(driver::control(e, 383), u"new@example.com");
                driver::click(driver::control(e, IDOK));
            });
            d.on_dialog(f.editorId, [&](HWND e) {
                ++modifyEditors;
                // Cancel is the way out of the retry loop, as this id would be refused again each
                // time.
                driver::click(driver::control(e, IDCANCEL));
            });
            select_row(page, 1);
            driver::click(driver::control(page, sp::IDC_MODIFY));
            driver::click(driver::control(h, IDOK));
        });
        EXPECT_EQ(f.show(twice.data(), 11, fw.text), STP_OK);
        EXPECT_EQ(modifyEditors, 2);
        ASSERT_EQ(d.message_boxes().size(), 1u);
        EXPECT_EQ(d.message_boxes()[0].text, T(30130));
        // The main dialog ends with OK here, so this also shows that saving the page does not
        // bring the refused e-mail back.
        EXPECT_EQ(twice.bytes(), beforeModify);
        d.clear_message_boxes();
    }
}

// An id held by a slot the table will not show after the edit (past an empty slot the edit leaves
// empty) is no other user: Add takes it without a refusal.
TEST_F(SystemPage, AStaleIdPastTheTablesEndIsNoDuplicate) {
    // The counterpart of the duplicate test, with one user fewer. Slots 0 and 1 are used and Add
    // fills slot 2, so slot 3 stays empty and still ends the table before "ghost" in slot 4.
    for (const fam& f : ALL) {
        SCOPED_TRACE(f.name);
        setup_testing::record_builder record = system_record(f, {"ADMIN", "anna"});
        record.set_text("users.id", CString(u"ghost"), 4);
        const bytes before = record.bytes();
        int editors = 0;
        // reopened records whether the second script ran during Add; spareUsed merely says that it
        // has run by now. They are kept apart because the script is also used up on purpose
        // afterwards.
        bool reopened = false, spareUsed = false;
        d.on_dialog(f.mainId, [&](HWND h) {
            click_tab(h, f.tabsId, SYSTEM_TAB);
            HWND page = f.page(h);
            d.on_dialog(f.editorId, [&](HWND e) {
                ++editors;
                enter_account(f, e, u"ghost", u"1234");
            });
            // A refused id opens the editor again; otherwise a Modify takes this script.
            d.on_dialog(f.editorId, [&](HWND e) {
                spareUsed = true;
                driver::click(driver::control(e, IDCANCEL));
            });
            driver::click(driver::control(page, sp::IDC_ADD));
            // Must be copied before the Modify below, which sets spareUsed itself when it uses up
            // the script.
            reopened = spareUsed;
            // A script that nobody consumed would still be waiting for the next family's editor.
            // Opening Modify on row 0 and cancelling it uses it up without changing the record.
            if (!spareUsed) {
                select_row(page, 0);
                driver::click(driver::control(page, sp::IDC_MODIFY));
            }
            driver::click(driver::control(h, IDOK));
        });
        firmware fw(false);
        EXPECT_EQ(f.show(record.data(), 11, fw.text), STP_OK);
        EXPECT_EQ(editors, 1);
        EXPECT_FALSE(reopened) << "the editor opened again";
        EXPECT_TRUE(d.message_boxes().empty());
        EXPECT_EQ(setup_testing::changed_fields(before, record.bytes(), f.layout),
                  (strings{"users.id[2]", "users.password[2]"}))
            << setup_testing::describe(setup_testing::diff_records(before, record.bytes(), f.layout));
        // The typed id stands in slot 2 although slot 4 still holds the same text; the stale slot
        // is neither cleared nor changed.
        EXPECT_EQ(text_at(record.bytes(), record.offset("users.id", 2), 32), "ghost");
        d.clear_message_boxes();
    }
}

// The account editor's OK over a user nobody edited gives the slot back byte for byte, also texts in
// another 8-bit code than UTF-8.
TEST_F(SystemPage, AnAccountLeftAsItWasKeepsItsBytes) {
    // Opens the editor on a user and presses OK without typing. The stored bytes have to survive
    // the trip from the record to the edit fields and back.
    for (const fam& f : ALL) {
        SCOPED_TRACE(f.name);
        setup_testing::record_builder record = system_record(f, {"ADMIN", "anna"});
        // A lone 0xE9 followed by a zero is not valid UTF-8, so the text has to be read as
        // Latin-1. Encoding the displayed text as UTF-8 on the way back would give the two bytes
        // 0xC3 0xA9 and lengthen the field's content, which the final comparison would catch.
        const std::uint8_t id[] = {'r', 'e', 'n', 0xE9, 0};
        const std::uint8_t password[] = {'1', 0xE9, '2', 0};
        const std::uint8_t email[] = {'j', 'o', 0xEB, '@', 'x', '.', 'f', 'r', 0};
        // set_bytes puts the raw bytes in place; set_text takes a string and would leave the
        // encoding to the builder.
        record.set_bytes("users.id", id, 1).set_bytes("users.password", password, 1);
        record.set_bytes("users.email", email, 1);
        const bytes before = record.bytes();
        std::u16string shownId;
        d.on_dialog(f.mainId, [&](HWND h) {
            click_tab(h, f.tabsId, SYSTEM_TAB);
            HWND page = f.page(h);
            d.on_dialog(f.editorId, [&](HWND e) {
                shownId = driver::text(driver::control(e, 578));
                driver::click(driver::control(e, IDOK));
            });
            select_row(page, 1);
            driver::click(driver::control(page, sp::IDC_MODIFY));
            driver::click(driver::control(h, IDOK));
        });
        firmware fw(false);
        EXPECT_EQ(f.show(record.data(), 11, fw.text), STP_OK);
        EXPECT_EQ(shownId, u"ren\u00e9") << "shown as Latin-1";
        EXPECT_TRUE(record.bytes() == before)
            << setup_testing::describe(setup_testing::diff_records(before, record.bytes(), f.layout));
        EXPECT_TRUE(d.message_boxes().empty());
        d.clear_message_boxes();
    }
}

// Starts from a full table so that a removal has to shift the slots behind the gap and free the
// last one.
TEST_F(SystemPage, RemoveMovesLaterUsersUpAndNeverRemovesTheFirst) {
    for (const fam& f : ALL) {
        SCOPED_TRACE(f.name);
        std::vector<std::string> ids;
        for (std::size_t i = 0; i < f.slotCount; ++i)
            ids.push_back("u" + std::to_string(i));
        // The ids u0, u1 and so on are distinct, so a slot that was moved to a wrong place shows
        // up in the comparison.
        setup_testing::record_builder record = system_record(f, ids);
        const bytes before = record.bytes();
        std::vector<int> rows;
        d.on_dialog(f.mainId, [&](HWND h) {
            click_tab(h, f.tabsId, SYSTEM_TAB);
            HWND page = f.page(h);
            // Three attempts follow: with no selection, with row 0 and with row 2. The row count
            // after each gives n, n and n - 1, so the first two must do nothing.
            driver::click(driver::control(page, sp::IDC_REMOVE)); // nothing selected
            rows.push_back(row_count(page));
            select_row(page, 0);
            driver::click(driver::control(page, sp::IDC_REMOVE));
            rows.push_back(row_count(page));
            select_row(page, 2);
            driver::click(driver::control(page, sp::IDC_REMOVE));
            rows.push_back(row_count(page));
            driver::click(driver::control(h, IDCANCEL));
        });
        firmware fw(false);
        EXPECT_EQ(f.show(record.data(), 11, fw.text), STP_CANCEL);
        const int n = static_cast<int>(f.slotCount);
        EXPECT_EQ(rows, (std::vector<int>{n, n, n - 1}));
        // Computes the result by hand from the old bytes. The main dialog is cancelled, and the
        // removal is still expected, since Remove works on the record directly.
        bytes expected = before;
        const setup::layout_block users = *setup::find_block(f.layout, "users");
        // The slots from 3 to the end move down by one, starting at slot 2. On VKD with eight
        // slots, 3 to 7 land on 2 to 6. Source and target are separate vectors, so the overlapping
        // ranges do no harm.
        std::copy(before.begin() + static_cast<std::ptrdiff_t>(users.element(3)),
                  before.begin() + static_cast<std::ptrdiff_t>(users.element(f.slotCount)),
                  expected.begin() + static_cast<std::ptrdiff_t>(users.element(2)));
        // The last slot still holds its old user after the shift, so it has to be blanked;
        // otherwise that user would appear twice in the list.
        const auto last = expected.begin() + static_cast<std::ptrdiff_t>(users.element(f.slotCount - 1));
        std::fill(last, last + static_cast<std::ptrdiff_t>(users.size), 0);
        // A freed VKD slot is not all zero: its bytes at 160 and 162 are set to 1. On the other
        // families the freed slot is zero throughout.
        if (f.vkd()) {
            *(last + 160) = 1;
            *(last + 162) = 1;
        }
        EXPECT_EQ(record.bytes(), expected)
            << setup_testing::describe(setup_testing::diff_records(expected, record.bytes(), f.layout));
    }
}

// Separates what a field does while being typed in from what it does on losing the focus, and then
// checks the bytes that OK stores.
TEST_F(SystemPage, PortAndMailTextsAsTypedAndWhatOkWrites) {
    for (const fam& f : ALL) {
        SCOPED_TRACE(f.name);
        setup_testing::record_builder record = system_record(f, {"ADMIN"});
        const bytes before = record.bytes();
        std::vector<std::u16string> ports;
        std::u16string server, user;
        d.on_dialog(f.mainId, [&](HWND h) {
            click_tab(h, f.tabsId, SYSTEM_TAB);
            HWND page = f.page(h);
            HWND port = driver::control(page, sp::IDC_PORT);
            // The port is read twice, straight after typing and after the focus has moved on. VKD
            // corrects 70000 to 65535 while it is typed; the others still show 70000 and correct
            // it when the field is left.
            driver::replace_text(port, u"70000");
            ports.push_back(driver::text(port));
            driver::focus(driver::control(page, sp::IDC_SERVER));
            ports.push_back(driver::text(port));
            // Zero is the lower edge. VKD turns it into 1 by the time the field is left, while ZEL
            // and VKB accept 0 as a port.
            driver::replace_text(port, u"0");
            driver::focus(driver::control(page, sp::IDC_MAIL_USER));
            ports.push_back(driver::text(port));
            driver::replace_text(driver::control(page, sp::IDC_SERVER), u"smtp<");
            // Kept as shown, since VKD has emptied the field; the expected record below is built
            // from this text rather than from the typed one.
            server = driver::text(driver::control(page, sp::IDC_SERVER));
            driver::replace_text(driver::control(page, sp::IDC_MAIL_USER), u"relay");
            user = driver::text(driver::control(page, sp::IDC_MAIL_USER));
            driver::pick(driver::control(page, sp::IDC_SECURITY), 1);
            driver::pick(driver::control(page, sp::IDC_NETWORK_SPEED), 7);
            driver::click(driver::control(h, IDOK));
        });
        firmware fw(false);
        EXPECT_EQ(f.show(record.data(), 11, fw.text), STP_OK);
        if (f.vkd()) {
            EXPECT_EQ(ports, (std::vector<std::u16string>{u"65535", u"65535", u"1"}));
            EXPECT_EQ(server, u"") << "a character outside the printable set empties the field";
        } else {
            EXPECT_EQ(ports, (std::vector<std::u16string>{u"70000", u"65535", u"0"}));
            EXPECT_EQ(server, u"smtp<");
        }
        EXPECT_EQ(user, u"relay");
        // The expected record is the old one with five fields replaced: port, server, mail user,
        // security and network speed. Everything else, including the mail password, must be the
        // same bytes as before.
        bytes expected = before;
        setup::record_view view(expected.data(), expected.size());
        // The port of the last typing round is what counts: 1 on VKD, 0 on the others.
        view.set_le32(record.offset("mail.port"), f.vkd() ? 1 : 0);
        const setup::layout_block server_block = *setup::find_block(f.layout, "mail.server");
        view.set_text(server_block.offset, server_block.size, CString(server.c_str()));
        const setup::layout_block user_block = *setup::find_block(f.layout, "mail.user");
        view.set_text(user_block.offset, user_block.size, CString(u"relay"));
        view.set_u8(record.offset("security"), 1);
        view.set_u8(record.offset("network_speed"), 7);
        EXPECT_EQ(record.bytes(), expected)
            << setup_testing::describe(setup_testing::diff_records(expected, record.bytes(), f.layout));
    }
}

// Stores values that the lists have no item for. The page must show no selection, and OK must then
// leave the byte alone instead of writing CB_ERR or item 0 over it.
TEST_F(SystemPage, ListsWithoutASelectionKeepTheirBytes) {
    for (const fam& f : ALL) {
        SCOPED_TRACE(f.name);
        theSetupApp().companyCode = 65; // VKD shows its record time limit
        setup_testing::record_builder record = system_record(f, {"ADMIN"});
        record.set_u8("security", 9).set_u8("network_speed", 40).set_u8("overwrite", 100);
        record.set_u8("record_time_limit", 77);
        if (f.vkd())
            record.set_u8("delete_data", 5);
        else
            record.set_u8("disk_mode", 6);
        // Taken after the odd values are in, so equality at the end means those very values
        // survived the OK.
        const bytes before = record.bytes();
        std::vector<int> shown;
        // Starts as true, so the expectation for VKD can be met only if the script ran and saw the
        // list hidden.
        bool overwriteShown = true;
        d.on_dialog(f.mainId, [&](HWND h) {
            click_tab(h, f.tabsId, SYSTEM_TAB);
            HWND page = f.page(h);
            for (int id : {sp::IDC_SECURITY, sp::IDC_NETWORK_SPEED, sp::IDC_OVERWRITE, sp::IDC_RECORD_TIME_LIMIT})
                shown.push_back(selection(page, id));
            overwriteShown = visible(page, sp::IDC_OVERWRITE);
            driver::click(driver::control(h, IDOK));
        });
        firmware fw(false);
        EXPECT_EQ(f.show(record.data(), 11, fw.text), STP_OK);
        // A stored limit the list cannot show does not choose overwrite item 1 for company 65 either.
        EXPECT_EQ(shown, std::vector<int>(4, CB_ERR));
        EXPECT_EQ(overwriteShown, !f.vkd()) << "VKD hides the list the recorder offers no choice in";
        EXPECT_EQ(record.bytes(), before)
            << setup_testing::describe(setup_testing::diff_records(before, record.bytes(), f.layout));
    }
}

// Two rules are tested in turn: first how the default server flag enables and disables the mail
// fields, then how the record time limit and the overwrite list lock each other.
TEST_F(SystemPage, DefaultServerRuleAndTheInterlocks) {
    // boxShown and mailEnabled are separate because a hidden box does not imply enabled mail
    // fields.
    struct row {
        const fam* f;
        int company;
        int version;
        std::uint8_t defaultServer;
        bool boxShown;
        bool mailEnabled;
    };
    // ZEL at version 9 has no box and enables the mail fields although the flag is 1; at version
    // 10 the box appears and the same flag disables them. Companies 65 on VKD, 62 on ZEL and 46 on
    // VKB16 hide the box while the stored 1 still disables the fields. The last row hides the box
    // with a flag of 0, and the fields stay enabled.
    const row rows[] = {
        {&VKD, 0, 11, 1, true, false},  {&VKD, 65, 11, 1, false, false}, {&VKD, 0, 11, 0, true, true},
        {&ZEL, 0, 9, 1, false, true},   {&ZEL, 0, 10, 1, true, false},   {&ZEL, 62, 10, 1, false, false},
        {&VKB16F, 46, 10, 1, false, false}, {&VKB8F, 0, 9, 1, false, true}, {&VKB8F, 65, 12, 0, false, true},
    };
    for (const row& r : rows) {
        const fam& f = *r.f;
        SCOPED_TRACE(testing::Message() << f.name << " company " << r.company << " version " << r.version);
        theSetupApp().companyCode = r.company;
        setup_testing::record_builder record = system_record(f, {"ADMIN"});
        record.set_u8("mail.default_server", r.defaultServer);
        bool box = false;
        std::vector<bool> mail, afterClick;
        d.on_dialog(f.mainId, [&](HWND h) {
            click_tab(h, f.tabsId, SYSTEM_TAB);
            HWND page = f.page(h);
            box = visible(page, sp::IDC_DEFAULT_SERVER);
            // Five controls are expected to switch together, server, port, user, security and
            // password, so one expected value covers them.
            for (int id : {sp::IDC_SERVER, sp::IDC_PORT, sp::IDC_MAIL_USER, sp::IDC_SECURITY, sp::IDC_MAIL_PASSWORD})
                mail.push_back(enabled(page, id));
            // Where the box can be seen, one click must flip the state of the fields: a row that
            // starts with them disabled ends with the server field enabled, and the other way
            // round.
            if (box) {
                driver::click(driver::control(page, sp::IDC_DEFAULT_SERVER));
                afterClick.push_back(enabled(page, sp::IDC_SERVER));
            }
            driver::click(driver::control(h, IDCANCEL));
        });
        firmware fw(false);
        EXPECT_EQ(f.show(record.data(), r.version, fw.text), STP_CANCEL);
        EXPECT_EQ(box, r.boxShown);
        EXPECT_EQ(mail, std::vector<bool>(5, r.mailEnabled));
        if (box) {
            EXPECT_EQ(afterClick, std::vector<bool>{!r.mailEnabled});
        }
    }

    // The record time limit against overwrite (and, on VKD, the hidden delete-data choice).
    for (const fam& f : ALL) {
        // Company 65 is tried next to company 0 because it changes the visibility of the limit on
        // VKD and the locking on ZEL.
        for (int company : {0, 65}) {
            SCOPED_TRACE(testing::Message() << f.name << " company " << company);
            theSetupApp().companyCode = company;
            setup_testing::record_builder record = system_record(f, {"ADMIN"});
            // Company 65 starts from overwrite item 0 to see the interlock choose item 1.
            record.set_u8("record_time_limit", 2).set_u8("overwrite", company == 65 ? 0 : 1);
            if (f.vkd())
                record.set_u8("delete_data", 1);
            // With the limit hidden there is no interlock to operate, so this case just opens the
            // page, presses OK and checks that both bytes come through unchanged.
            if (f.vkd() && company != 65) {
                // VKD shows the limit to company 65 alone: nobody can change it, and OK keeps it.
                bool shown = true;
                d.on_dialog(f.mainId, [&](HWND h) {
                    click_tab(h, f.tabsId, SYSTEM_TAB);
                    shown = visible(f.page(h), sp::IDC_RECORD_TIME_LIMIT);
                    driver::click(driver::control(h, IDOK));
                });
                firmware fw(false);
                EXPECT_EQ(f.show(record.data(), 11, fw.text), STP_OK);
                EXPECT_FALSE(shown);
                EXPECT_EQ(record.bytes()[record.offset("record_time_limit")], 2);
                EXPECT_EQ(record.bytes()[record.offset("delete_data")], 1);
                continue;
            }
            // These collect one entry per step of the script. overwrite has two: on opening and
            // after the limit is set to 0. limit has three: on opening, after overwrite item 1 and
            // after overwrite item 0.
            std::vector<bool> overwrite;
            std::vector<int> overwriteSel;
            std::vector<bool> limit;
            d.on_dialog(f.mainId, [&](HWND h) {
                click_tab(h, f.tabsId, SYSTEM_TAB);
                HWND page = f.page(h);
                overwrite.push_back(enabled(page, sp::IDC_OVERWRITE));
                overwriteSel.push_back(selection(page, sp::IDC_OVERWRITE));
                limit.push_back(enabled(page, sp::IDC_RECORD_TIME_LIMIT));
                // The limit goes to 0 first, because that is what enables the overwrite list; a
                // pick in it before that would hit a disabled control.
                driver::pick(driver::control(page, sp::IDC_RECORD_TIME_LIMIT), 0);
                overwrite.push_back(enabled(page, sp::IDC_OVERWRITE));
                driver::pick(driver::control(page, sp::IDC_OVERWRITE), 1);
                limit.push_back(enabled(page, sp::IDC_RECORD_TIME_LIMIT));
                driver::pick(driver::control(page, sp::IDC_OVERWRITE), 0);
                limit.push_back(enabled(page, sp::IDC_RECORD_TIME_LIMIT));
                driver::click(driver::control(h, IDOK));
            });
            firmware fw(false);
            EXPECT_EQ(f.show(record.data(), 11, fw.text), STP_OK);
            EXPECT_EQ(overwrite, (std::vector<bool>{false, true}));
            // The stored overwrite is 0 for company 65 and 1 for company 0. ZEL and VKB therefore
            // move company 65 from 0 to 1 while a limit is set, whereas VKD leaves the list on the
            // stored 0.
            EXPECT_EQ(overwriteSel[0], company == 65 && f.vkd() ? 0 : 1);
            // ZEL: the overwrite choice enables the limit list (company 65: always).
            const std::vector<bool> expectedLimit =
                f.zel() ? std::vector<bool>{true, true, company == 65} : std::vector<bool>{true, true, true};
            EXPECT_EQ(limit, expectedLimit);
            // The script last set the limit to 0, and OK must store that in place of the 2.
            EXPECT_EQ(record.bytes()[record.offset("record_time_limit")], 0);
            if (f.vkd()) {
                EXPECT_EQ(record.bytes()[record.offset("delete_data")], 0) << "a limit of 0 forces delete data off";
            }
        }
    }
}

// A table of which controls the system page shows. Each row is a family, company, version and
// firmware kind, with the visibility of five controls and the number of items in the limit list.
TEST_F(SystemPage, VisibilityByVersionCompanyAndFirmware) {
    struct row {
        const fam* f;
        int company;
        int version;
        bool f6;
        bool authority, fw, ftp, diskMode, timeLimit;
        int limitChoices;
    };
    // Neighbouring rows isolate one condition. ZEL for company 0 gains FTP between versions 12 and
    // 13; the firmware marked f6 brings FTP and the upgrade button already at version 9. Company
    // 32 has 13 limit choices and the authority button on ZEL and VKB16, but neither on VKD. On
    // VKD even version 13 with f6 shows no upgrade or FTP button.
    const row rows[] = {
        {&VKB16F, 32, 12, false, true, true, false, false, true, 13},
        {&ZEL, 32, 12, false, true, true, false, false, true, 13},
        {&ZEL, 0, 12, false, false, true, false, false, true, 7},
        {&ZEL, 0, 13, false, false, true, true, false, true, 7},
        {&ZEL, 5, 9, true, false, true, true, false, true, 7},
        {&VKB8F, 0, 11, false, false, false, false, false, true, 7},
        {&VKB8F, 49, 13, false, false, false, false, true, true, 7},
        {&VKB16F, 63, 10, false, false, false, false, false, false, 7},
        {&ZEL, 63, 10, false, false, false, false, false, false, 7},
        {&ZEL, 1056, 10, false, true, false, false, false, true, 7},
        {&VKD, 0, 13, true, false, false, false, false, false, 7},
        {&VKD, 65, 11, false, false, false, false, false, true, 7},
        {&VKD, 32, 11, false, false, false, false, false, false, 7},
    };
    for (const row& r : rows) {
        const fam& f = *r.f;
        SCOPED_TRACE(testing::Message() << f.name << " company " << r.company << " version " << r.version
                                        << " f6 " << r.f6);
        theSetupApp().companyCode = r.company;
        setup_testing::record_builder record = system_record(f, {"ADMIN"});
        std::vector<bool> got;
        int choices = 0;
        bool limitEnabled = true;
        d.on_dialog(f.mainId, [&](HWND h) {
            click_tab(h, f.tabsId, SYSTEM_TAB);
            HWND page = f.page(h);
            // The order of these ids must match the order of the flags in the comparison below:
            // authority, upgrade, FTP, disk mode, time limit.
            for (int id : {sp::IDC_AUTHORITY, sp::IDC_FW_UPGRADE, sp::IDC_FTP, sp::IDC_DISK_MODE,
                           sp::IDC_RECORD_TIME_LIMIT})
                got.push_back(visible(page, id));
            // Counted whether or not the list is visible: VKD for company 0 hides it and still has
            // 7 items.
            choices = items(page, sp::IDC_RECORD_TIME_LIMIT);
            limitEnabled = enabled(page, sp::IDC_RECORD_TIME_LIMIT);
            driver::click(driver::control(h, IDCANCEL));
        });
        firmware fw(r.f6);
        EXPECT_EQ(f.show(record.data(), r.version, fw.text), STP_CANCEL);
        EXPECT_EQ(got, (std::vector<bool>{r.authority, r.fw, r.ftp, r.diskMode, r.timeLimit}));
        EXPECT_EQ(choices, r.limitChoices);
        (void)limitEnabled;
    }
    // VKB offers the record time limit from setup version 8.
    for (int version : {7, 8}) {
        setup_testing::record_builder record = system_record(VKB16F, {"ADMIN"});
        bool limitEnabled = false;
        d.on_dialog(IDD_VKB_MAIN, [&](HWND h) {
            // No tab is clicked here. The page object and its controls exist as soon as the main
            // dialog is up, and the enabled state can be read from a page that has not been
            // brought to the front.
            limitEnabled = enabled(VKB16F.page(h), sp::IDC_RECORD_TIME_LIMIT);
            driver::click(driver::control(h, IDCANCEL));
        });
        firmware fw(false);
        EXPECT_EQ(VKB16F.show(record.data(), version, fw.text), STP_CANCEL);
        EXPECT_EQ(limitEnabled, version >= 8) << version;
    }
}

// VKD is left out, since the visibility table shows neither button for it. For the other families
// the two dialogs are opened one after the other, and their effect is checked in a single
// comparison of the record.
TEST_F(SystemPage, AuthorityAndFtpWriteTheirBlocks) {
    for (const fam* f : {&ZEL, &VKB16F, &VKB8F}) {
        SCOPED_TRACE(f->name);
        // Company 32 makes the authority button visible, so it can be clicked like a person would
        // do it.
        theSetupApp().companyCode = 32;
        setup_testing::record_builder record = system_record(*f, {"ADMIN"});
        // MANAGER starts with the five lowest bits set and USER with the lowest one, so one click
        // can clear a bit and the other can set one.
        record.set_u8("rights.manager", 0x1F).set_u8("rights.user", 0x01);
        const bytes before = record.bytes();
        d.on_dialog(f->mainId, [&](HWND h) {
            click_tab(h, f->tabsId, SYSTEM_TAB);
            HWND page = f->page(h);
            d.on_dialog(IDD_USER_AUTHORITY, [&](HWND a) {
                driver::click(driver::control(a, IDC_MANAGER_RIGHTS[0])); // live off for MANAGER
                driver::click(driver::control(a, IDC_USER_RIGHTS[4]));    // search on for USER
                driver::click(driver::control(a, IDOK));
            });
            driver::click(driver::control(page, sp::IDC_AUTHORITY));
            // Registered before the command that opens the dialog, because that command does not
            // return until the dialog has closed.
            d.on_dialog(IDD_FTP_INFO, [&](HWND ftp) {
                driver::replace_text(driver::control(ftp, IDC_FTP_USER), u"up");
                driver::replace_text(driver::control(ftp, IDC_FTP_PASSWORD), u"pass");
                driver::replace_text(driver::control(ftp, IDC_FTP_HOST), u"ftp.example.com");
                driver::replace_text(driver::control(ftp, IDC_FTP_PORT), u"2121");
                driver::click(driver::control(ftp, IDC_FTP_OK));
            });
            command(page, sp::IDC_FTP); // hidden at this version: as the button would send it
            driver::click(driver::control(h, IDCANCEL));
        });
        firmware fw(false);
        EXPECT_EQ(f->show(record.data(), 12, fw.text), STP_CANCEL) << "the dialogs write at once";
        bytes expected = before;
        // The rights bytes lie at offsets 2 and 3. Clearing bit 0 of 0x1F gives 0x1E, and setting
        // bit 4 in 0x01 gives 0x01 + 0x10 = 0x11. The index of a check box is thus the number of
        // its bit.
        expected[2] = 0x1E;
        expected[3] = 0x11;
        // The block starts zeroed, so the comparison also demands that the bytes behind each short
        // text are zero in the record.
        FtpBlock block{};
        std::strcpy(block.userId, "up");
        std::strcpy(block.password, "pass");
        std::strcpy(block.host, "ftp.example.com");
        block.port = 2121;
        const std::size_t at = record.offset("ftp");
        // Pins the absolute position of the FTP block per family. The name lookup alone would
        // follow a shifted layout without notice, while records with the old positions would then
        // be misread.
        EXPECT_EQ(at, f->zel() ? 12136u : f->id == fam_id::vkb16 ? 43268u : 22680u);
        std::memcpy(expected.data() + at, &block, sizeof(block));
        EXPECT_EQ(record.bytes(), expected)
            << setup_testing::describe(setup_testing::diff_records(expected, record.bytes(), f->layout));
    }
}

// FTP Info's OK after the operator changed only the port: the user ID in an 8-bit code and a password
// that fills its field go back byte for byte, the port takes the typed value.
TEST_F(SystemPage, FtpOkKeepsTheCredentialsNobodyEdited) {
    // The dialog is opened on a filled block and a single field is edited; the others have to be
    // returned from their original bytes rather than from the displayed text.
    for (const fam* f : {&ZEL, &VKB16F, &VKB8F}) {
        SCOPED_TRACE(f->name);
        setup_testing::record_builder record = system_record(*f, {"ADMIN"});
        FtpBlock block{};
        const std::uint8_t user[] = {'r', 'e', 'n', 0xE9}; // Latin-1: one byte a character
        std::memcpy(block.userId, user, sizeof(user));
        // The 32 characters leave no room for a terminator, so they are copied by length; strcpy
        // would write its zero one byte past the field.
        std::memcpy(block.password, "0123456789abcdefghijklmnopqrstuv", sizeof(block.password)); // no zero
        std::strcpy(block.host, "ftp.example.com");
        block.port = 21;
        // The whole block is handed over as raw bytes, so that neither the Latin-1 id nor the
        // unterminated password passes through a text conversion on the way in.
        record.set_bytes("ftp", std::span(reinterpret_cast<const std::uint8_t*>(&block), sizeof(block)));
        const bytes before = record.bytes();
        std::u16string shownUser, shownPassword;
        d.on_dialog(f->mainId, [&](HWND h) {
            click_tab(h, f->tabsId, SYSTEM_TAB);
            HWND page = f->page(h);
            d.on_dialog(IDD_FTP_INFO, [&](HWND ftp) {
                shownUser = driver::text(driver::control(ftp, IDC_FTP_USER));
                shownPassword = driver::text(driver::control(ftp, IDC_FTP_PASSWORD));
                driver::replace_text(driver::control(ftp, IDC_FTP_PORT), u"2121");
                driver::click(driver::control(ftp, IDC_FTP_OK));
            });
            ASSERT_TRUE(visible(page, sp::IDC_FTP));
            driver::click(driver::control(page, sp::IDC_FTP));
            driver::click(driver::control(h, IDCANCEL));
        });
        // At version 12 the button would otherwise be hidden, and this test clicks it instead of
        // sending the command.
        firmware fw(true); // the firmware that offers FTP on every version
        EXPECT_EQ(f->show(record.data(), 12, fw.text), STP_CANCEL) << "the dialog writes at once";
        EXPECT_EQ(shownUser, u"ren\u00e9");
        // The full 32 characters must be displayed: stopping one short to leave room for a zero
        // would lose the last letter, and reading on would pull in the bytes of a following field.
        EXPECT_EQ(shownPassword, u"0123456789abcdefghijklmnopqrstuv");
        bytes expected = before;
        // The block that filled the record is reused with just the port changed, so its unusual id
        // and password are part of the expected bytes.
        block.port = 2121;
        std::memcpy(expected.data() + record.offset("ftp"), &block, sizeof(block));
        EXPECT_EQ(record.bytes(), expected)
            << setup_testing::describe(setup_testing::diff_records(expected, record.bytes(), f->layout));
        EXPECT_TRUE(d.message_boxes().empty());
        d.clear_message_boxes();
    }
}

// Modify of a user whose stored ID is longer than the editor takes and whose e-mail fills its field:
// OK takes the new password and gives the ID and the e-mail back as they were.
TEST_F(SystemPage, ModifyOfALongStoredIdTakesTheNewPassword) {
    // In modify mode the id cannot be edited, so its length must not keep OK from working.
    for (const fam* f : {&ZEL, &VKB16F, &VKB8F}) {
        SCOPED_TRACE(f->name);
        setup_testing::record_builder record = system_record(*f, {"ADMIN", "anna"});
        record.set_text("users.id", CString(u"supervisor1"), 1);
        // 52 letters and the 12 characters of "@example.com" make 64 bytes, the full width of the
        // field. The assertion below guards this sum, because a shorter address would have a
        // terminator and miss the case.
        const std::string email = std::string(52, 'm') + "@example.com"; // 64 bytes, no zero
        ASSERT_EQ(email.size(), 64u);
        record.set_bytes("users.email",
                         std::span(reinterpret_cast<const std::uint8_t*>(email.data()), email.size()), 1);
        const bytes before = record.bytes();
        bool userEnabled = true, closed = false;
        d.on_dialog(f->mainId, [&](HWND h) {
            click_tab(h, f->tabsId, SYSTEM_TAB);
            HWND page = f->page(h);
            d.on_dialog(f->editorId, [&](HWND e) {
                userEnabled = IsWindowEnabled(driver::control(e, IDC_ACCOUNT_USER)) != FALSE;
                driver::replace_text(driver::control(e, IDC_ACCOUNT_PASSWORD), u"5678");
                driver::replace_text(driver::control(e, IDC_ACCOUNT_CONFIRM), u"5678");
                driver::click(driver::control(e, IDOK));
                // Looks whether this same editor is still there after OK. If it is, it gets
                // cancelled, so that a refusal is reported as a failed check and does not leave
                // the test waiting in an open dialog.
                closed = driver::find_dialog(f->editorId) != e;
                if (!closed)
                    driver::click(driver::control(e, IDCANCEL));
            });
            select_row(page, 1);
            driver::click(driver::control(page, sp::IDC_MODIFY));
            driver::click(driver::control(h, IDOK));
        });
        firmware fw(false);
        EXPECT_EQ(f->show(record.data(), 11, fw.text), STP_OK);
        EXPECT_FALSE(userEnabled) << "modify mode";
        EXPECT_TRUE(closed) << "OK was refused";
        // The first message is quoted to explain a failure. The macro evaluates the streamed part
        // only when the check fails, which is when the list has an element 0.
        EXPECT_TRUE(d.message_boxes().empty()) << win::u16_to_utf8(d.message_boxes()[0].text);
        // The password is the sole change: the 11-character id and the unterminated e-mail must
        // not be shortened by the editor.
        EXPECT_EQ(setup_testing::changed_fields(before, record.bytes(), f->layout),
                  (strings{"users.password[1]"}))
            << setup_testing::describe(setup_testing::diff_records(before, record.bytes(), f->layout));
        EXPECT_EQ(text_at(record.bytes(), record.offset("users.password", 1), 32), "5678");
        d.clear_message_boxes();
    }
}

// Asking for a firmware upgrade closes the setup and leaves the rest to the viewer, which learns
// of it by a message.
TEST_F(SystemPage, FirmwareUpgradeReachesTheViewerAndCancels) {
    for (const fam& f : ALL) {
        SCOPED_TRACE(f.name);
        setup_testing::record_builder record = system_record(f, {"ADMIN"});
        const bytes before = record.bytes();
        bool shown = false;
        // The script never presses Cancel. The STP_CANCEL below thus shows that the upgrade
        // request itself ended the main dialog.
        d.on_dialog(f.mainId, [&](HWND h) {
            click_tab(h, f.tabsId, SYSTEM_TAB);
            HWND page = f.page(h);
            shown = visible(page, sp::IDC_FW_UPGRADE);
            // VKD hides the button, but its handler still has to work, so there the command is
            // sent directly.
            if (shown)
                driver::click(driver::control(page, sp::IDC_FW_UPGRADE));
            else
                command(page, sp::IDC_FW_UPGRADE);
        });
        firmware fw(false);
        EXPECT_EQ(f.show(record.data(), 12, fw.text), STP_CANCEL);
        EXPECT_EQ(shown, !f.vkd());
        // Lets the notification window take in what is waiting for it; the list of received
        // messages is complete only after that.
        notify.drain();
        EXPECT_TRUE(test_support::same_steps(test_support::message_steps(notify.received), {{f.relay, {1, 0}}}));
        // Emptied for the next family, whose check expects exactly one message.
        notify.received.clear();
        EXPECT_EQ(record.bytes(), before);
    }
}

// Counts the change notices that the ZEL page sends to its main dialog after each kind of edit, in
// order to catch both missing and doubled ones.
TEST_F(SystemPage, ZelTellsItsMainDialogOncePerChange) {
    setup_testing::record_builder record = system_record(ZEL, {"ADMIN", "anna"});
    std::vector<int> counts;
    d.on_dialog(IDD_ZEL_MAIN, [&](HWND h) {
        // The counter is attached before the tab is clicked. The first expected count of 1 follows
        // a single typed character, so switching to the page must not count as a change.
        page_change_counter::watch(h);
        click_tab(h, IDC_ZEL_TABS, SYSTEM_TAB);
        HWND page = ZEL.page(h);
        driver::type(driver::control(page, sp::IDC_SERVER), u"x");
        counts.push_back(page_change_counter::count());
        driver::type(driver::control(page, sp::IDC_PORT), u"2");
        counts.push_back(page_change_counter::count());
        driver::pick(driver::control(page, sp::IDC_NETWORK_SPEED), 1);
        counts.push_back(page_change_counter::count());
        driver::pick(driver::control(page, sp::IDC_OVERWRITE), 0);
        counts.push_back(page_change_counter::count());
        // Choosing a disk mode is expected to send no notice: the count stays at 4.
        driver::pick(driver::control(page, sp::IDC_DISK_MODE), 2);
        counts.push_back(page_change_counter::count());
        // Selecting the row and pressing Remove raise the count by one together, so the selection
        // itself is not reported.
        select_row(page, 1);
        driver::click(driver::control(page, sp::IDC_REMOVE));
        counts.push_back(page_change_counter::count());
        driver::click(driver::control(h, IDCANCEL));
    });
    firmware fw(false);
    EXPECT_EQ(ShowSetupZEL4(record.data(), 3, 11, fw.text, PICTURE), STP_CANCEL);
    EXPECT_EQ(counts, (std::vector<int>{1, 2, 3, 4, 4, 5}));
}

// Runs the dialogs with no record set and sends the page's commands anyway. Each handler has to
// notice the missing record and do nothing.
TEST_F(SystemPage, WithoutARecordThePagesAreEmptyAndInert) {
    for (const fam& f : ALL) {
        SCOPED_TRACE(f.name);
        // Starts at -1, so that the expected 0 can only come from a list that was really read.
        int rows = -1;
        std::u16string ip;
        d.on_dialog(f.mainId, [&](HWND h) {
            click_tab(h, f.tabsId, SYSTEM_TAB);
            HWND page = f.page(h);
            rows = row_count(page);
            ip = driver::text(driver::control(page, 1056));
            // No script is registered for an editor, rights or FTP dialog, so none of these
            // commands may open one.
            for (int id : {sp::IDC_ADD, sp::IDC_MODIFY, sp::IDC_REMOVE, sp::IDC_AUTHORITY, sp::IDC_FTP})
                command(page, id);
            driver::click(driver::control(h, IDOK));
        });
        // The show calls refuse a null record; the main dialogs themselves run without one.
        firmware fw(false);
        // The show functions normally do this setup. The helper takes the base class of the three
        // main dialogs, so the same steps serve each of them, and the call that would pass a
        // record is left out.
        const auto run = [&](remote_setup_main& dlg) {
            dlg.setModel(f.model);
            dlg.setVersion(13);
            dlg.setNotifyWnd(notify.hwnd());
            dlg.setFirmwareText(fw.text);
            return dlg.DoModal();
        };
        INT_PTR result = 0;
        // Each dialog is a local of its own branch and is destroyed before the checks, so the test
        // for an empty modal stack sees the state after the cleanup.
        if (f.vkd()) {
            zuRSetupVKDMainDlg dlg;
            result = run(dlg);
        } else if (f.zel()) {
            zuRSetupZELMainDlg dlg;
            result = run(dlg);
        } else {
            zuRSetupVKBMainDlg dlg;
            result = run(dlg);
        }
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(rows, 0);
        EXPECT_EQ(ip, u"");
        // An entry left on the stack would make CloseCurrentDialog act on a dialog that has
        // already ended.
        EXPECT_TRUE(ui::modal_stack().empty());
        EXPECT_TRUE(d.message_boxes().empty());
    }
}

// The VKD account dialog as the system page opens it: the password rule of the model and company, the
// adapted warning, OK enabling, ADMIN, and what OK writes.
TEST_F(SystemPage, VkdPasswordRuleByModelAndCompany) {
    using rf = zuRSetupAccountDlg::rule_family;
    // accepted and refused are sample passwords for one model and company. The rule is called
    // directly, without opening a dialog.
    struct row {
        int model;
        int company;
        const char16_t* accepted;
        const char16_t* refused; // null: nothing of the table's kind is refused
    };
    // The pairs sit at the edges of a rule. For model 25, company 32 accepts "0123456789" and
    // refuses a letter, while company 5 accepts 9 and refuses 0. For company 65 the refused text
    // has nine characters, one more than the longest accepted one.
    const row rows[] = {
        {23, 65, u"a<b!xyz8", u"123456789"}, {23, 32, u"01234", u"5"},       {23, 71, u"any thing <14", nullptr},
        {23, 0, u"1234", u"0"},              {27, 65, u"12345678", u"abcdefghi"}, {27, 32, u"012345678", u"9"},
        {27, 71, u"12345678", u"0"},         {27, 0, u"18", u"9"},          {25, 65, u"zz", u"123456789"},
        {25, 32, u"0123456789", u"a"},       {25, 71, u"123456789", u"0"},  {25, 5, u"9", u"0"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << "model " << r.model << " company " << r.company);
        // The empty password must pass under each rule. The account dialog deals with it
        // separately by keeping OK disabled on Add until a password is entered.
        EXPECT_TRUE(zuRSetupAccountDlg::passwordAllowed(CString(u""), r.model, r.company, rf::vkd));
        EXPECT_TRUE(zuRSetupAccountDlg::passwordAllowed(CString(r.accepted), r.model, r.company, rf::vkd));
        if (r.refused != nullptr) {
            EXPECT_FALSE(zuRSetupAccountDlg::passwordAllowed(CString(r.refused), r.model, r.company, rf::vkd));
        }
    }
    // Length still counts where the characters are free: the row for model 23 and company 71
    // accepts 13 characters including blanks, and these 15 digits are refused.
    EXPECT_FALSE(zuRSetupAccountDlg::passwordAllowed(CString(u"123456789012345"), 23, 71, rf::vkd));
    // The warning's "1 to 4" as each model reads it; unadapted where the table has no row.
    const struct {
        int model, company;
        const char16_t* text;
    } texts[] = {{25, 32, u"0 to 9"}, {25, 0, u"1 to 9"}, {27, 32, u"0 to 8"}, {27, 0, u"1 to 4"}, {23, 32, u"1 to 4"}};
    // The message text contains the range "1 to 4", which is replaced to suit the model and
    // company: model 25 makes it "0 to 9" for company 32 and "1 to 9" for company 0.
    for (const auto& t : texts) {
        EXPECT_EQ(zuRSetupAccountDlg::passwordRuleText(CString(u"1 to 4"), t.model, t.company, rf::vkd).str(),
                  t.text)
            << t.model << " " << t.company;
    }
}

// Three parts: single keystrokes checked against the password rule, adding a user, and modifying
// ADMIN, whose account is partly locked.
TEST_F(SystemPage, VkdAccountDialogTypingAndOk) {
    struct row {
        int model, company;
        std::u16string typed;
        bool refused;
        bool warned;
        std::u16string warning;
    };
    // A refused key does not have to bring a warning: "9" on model 27 for company 71 is dropped
    // silently, while "5" on model 23 for company 0 is dropped with message 30001.
    const row rows[] = {
        {23, 0, u"5", true, true, T(30001)},
        {23, 71, u"x", false, false, u""},
        {27, 71, u"9", true, false, u""},
        {25, 0, u"0", true, true, T(30001)},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << "model " << r.model << " company " << r.company);
        theSetupApp().companyCode = r.company;
        setup_testing::record_builder record = system_record(VKD, {"ADMIN", "anna"});
        record.set_text("users.password", CString(u"12"), 1);
        std::u16string left;
        d.on_dialog(IDD_VKD_MAIN, [&](HWND h) {
            click_tab(h, IDC_VKD_TABS, SYSTEM_TAB);
            HWND page = VKD.page(h);
            d.on_dialog(IDD_VKD_ACCOUNT, [&](HWND e) {
                HWND pw = driver::control(e, IDC_VKD_ACCOUNT_PASSWORD);
                // type adds to the stored "12" instead of replacing it, so the result is "12"
                // after a refused key and, for example, "12x" after an accepted one.
                driver::type(pw, r.typed);
                left = driver::text(pw);
                driver::click(driver::control(e, IDCANCEL));
            });
            select_row(page, 1);
            driver::click(driver::control(page, sp::IDC_MODIFY));
            driver::click(driver::control(h, IDCANCEL));
        });
        firmware fw(false);
        // Calls the show function directly, because the model comes from the table row and
        // VKD.show would pass 25.
        EXPECT_EQ(ShowSetupVKD(record.data(), r.model, 11, fw.text, PICTURE), STP_CANCEL);
        EXPECT_EQ(left, r.refused ? u"12" : u"12" + r.typed);
        ASSERT_EQ(d.message_boxes().size(), r.warned ? 1u : 0u);
        if (r.warned) {
            EXPECT_EQ(d.message_boxes()[0].text, r.warning);
            EXPECT_EQ(d.message_boxes()[0].caption, T(10058));
            EXPECT_EQ(d.message_boxes()[0].icon(), static_cast<UINT>(MB_ICONWARNING));
        }
        d.clear_message_boxes();
    }

    // Add: OK waits for an id and a password; OK writes the id, password, e-mail, notification and
    // group and carries bytes 160 and 163.
    for (int company : {0, 65, 48, 1048}) {
        SCOPED_TRACE(company);
        theSetupApp().companyCode = company;
        // Company 1048 runs on a table without 40017: the label keeps 10032.
        texts.reset();
        if (company == 1048)
            texts.emplace(std::initializer_list<int>{40017});
        else
            texts.emplace();
        setup_testing::record_builder record = system_record(VKD, {"ADMIN", "anna"});
        // Set in slot 2, the empty slot that Add will fill. The editor has no field for this byte,
        // so it must neither clear it nor take it for a used slot.
        record.set_u8("users.removed", 0x60, 2); // carried as it is
        const bytes before = record.bytes();
        std::vector<bool> ok;
        std::u16string caption, emailLabel;
        std::vector<std::u16string> groups;
        bool idEnabled = false;
        d.on_dialog(IDD_VKD_MAIN, [&](HWND h) {
            click_tab(h, IDC_VKD_TABS, SYSTEM_TAB);
            HWND page = VKD.page(h);
            d.on_dialog(IDD_VKD_ACCOUNT, [&](HWND e) {
                caption = driver::text(e);
                emailLabel = driver::text(driver::control(e, IDC_VKD_ACCOUNT_EMAIL_LABEL));
                idEnabled = enabled(e, IDC_VKD_ACCOUNT_USER);
                HWND g = driver::control(e, IDC_VKD_ACCOUNT_GROUP);
                // Collects the group names offered for a new user. ADMIN must not be among them;
                // it appears only when the ADMIN account itself is modified.
                for (int i = 0; i < items(e, IDC_VKD_ACCOUNT_GROUP); ++i) {
                    WCHAR buf[32] = {};
                    SendMessage(g, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
                    groups.emplace_back(buf);
                }
                // The state of OK is noted three times: with both fields empty, with the id alone,
                // and with id and password. Only the last may be enabled.
                ok.push_back(enabled(e, IDOK));
                driver::replace_text(driver::control(e, IDC_VKD_ACCOUNT_USER), u"carl");
                ok.push_back(enabled(e, IDOK));
                driver::replace_text(driver::control(e, IDC_VKD_ACCOUNT_PASSWORD), u"1234");
                ok.push_back(enabled(e, IDOK));
                driver::replace_text(driver::control(e, IDC_VKD_ACCOUNT_EMAIL), u"c@example.com");
                driver::pick(driver::control(e, IDC_VKD_ACCOUNT_NOTIFY), 1);
                driver::pick(driver::control(e, IDC_VKD_ACCOUNT_GROUP), 1);
                driver::click(driver::control(e, IDOK));
            });
            driver::click(driver::control(page, sp::IDC_ADD));
            driver::click(driver::control(h, IDCANCEL));
        });
        firmware fw(false);
        EXPECT_EQ(ShowSetupVKD(record.data(), 25, 11, fw.text, PICTURE), STP_CANCEL);
        EXPECT_EQ(ok, (std::vector<bool>{false, false, true}));
        EXPECT_TRUE(idEnabled);
        EXPECT_EQ(caption, T(company == 65 ? 41009 : 10055));
        EXPECT_EQ(emailLabel, T(company == 48 ? 40017 : 10032));
        // Puts the complete text table back, since the reduced one was meant for the company 1048
        // dialog alone.
        texts.reset();
        texts.emplace();
        EXPECT_EQ(groups, (std::vector<std::u16string>{u"USER", u"MANAGER"}));
        bytes expected = before;
        // Starts from the slot's old bytes and replaces the five fields the editor owns. What is
        // not assigned here, such as the 0x60 set above, is thereby expected to be carried over.
        UserEntryVKD entry;
        std::memcpy(&entry, expected.data() + record.offset("users", 2), sizeof(entry));
        // The fields are cleared before the text is copied, so that stray bytes behind the
        // terminator would fail the comparison.
        std::memset(entry.userId, 0, sizeof(entry.userId));
        std::strcpy(entry.userId, "carl");
        std::memset(entry.password, 0, sizeof(entry.password));
        std::strcpy(entry.password, "1234");
        std::memset(entry.email, 0, sizeof(entry.email));
        std::strcpy(entry.email, "c@example.com");
        entry.notification = 1;
        entry.group = 1;
        std::memcpy(expected.data() + record.offset("users", 2), &entry, sizeof(entry));
        EXPECT_EQ(record.bytes(), expected)
            << setup_testing::describe(setup_testing::diff_records(expected, record.bytes(), VKD_LAYOUT));
    }

    // Modify of ADMIN: neither the id nor the group can change; the group list offers ADMIN.
    theSetupApp().companyCode = 0;
    setup_testing::record_builder record = system_record(VKD, {"ADMIN", "anna"});
    // The builder gives slot 0 group 0; ADMIN needs group 2, which must come up as the selected
    // third item of the list.
    record.set_u8("users.group", 2, 0);
    const bytes before = record.bytes();
    bool idEnabled = true, groupEnabled = true, okEnabled = false;
    int groups = 0, group = -1;
    std::u16string caption;
    d.on_dialog(IDD_VKD_MAIN, [&](HWND h) {
        click_tab(h, IDC_VKD_TABS, SYSTEM_TAB);
        HWND page = VKD.page(h);
        d.on_dialog(IDD_VKD_ACCOUNT, [&](HWND e) {
            caption = driver::text(e);
            idEnabled = enabled(e, IDC_VKD_ACCOUNT_USER);
            groupEnabled = enabled(e, IDC_VKD_ACCOUNT_GROUP);
            // OK is enabled from the start here, because the id and the password are already
            // filled from the record.
            okEnabled = enabled(e, IDOK);
            groups = items(e, IDC_VKD_ACCOUNT_GROUP);
            group = selection(e, IDC_VKD_ACCOUNT_GROUP);
            driver::click(driver::control(e, IDOK));
        });
        select_row(page, 0);
        driver::click(driver::control(page, sp::IDC_MODIFY));
        driver::click(driver::control(h, IDCANCEL));
    });
    firmware fw(false);
    EXPECT_EQ(ShowSetupVKD(record.data(), 25, 11, fw.text, PICTURE), STP_CANCEL);
    EXPECT_EQ(caption, T(10063));
    EXPECT_FALSE(idEnabled);
    EXPECT_FALSE(groupEnabled);
    EXPECT_TRUE(okEnabled);
    EXPECT_EQ(groups, 3);
    EXPECT_EQ(group, 2);
    EXPECT_EQ(record.bytes(), before) << "OK on an unchanged ADMIN writes what it read";
}

// The viewer's stpClose while a system page's account editor is open: the editor ends first, then the
// main dialog, as Cancel; the slot stays as it was.
TEST_F(SystemPage, ClosingOverTheAccountEditorEndsItFirst) {
    // Ends the setup from outside while two dialogs are nested. The outer one must not be
    // destroyed while the handler that opened the inner one is still running.
    for (const fam& f : ALL) {
        SCOPED_TRACE(f.name);
        setup_testing::record_builder record = system_record(f, {"ADMIN"});
        const bytes before = record.bytes();
        bool editorSeen = false, mainAliveAfterEditor = false;
        d.on_dialog(f.mainId, [&](HWND h) {
            click_tab(h, f.tabsId, SYSTEM_TAB);
            d.on_dialog(f.editorId, [&](HWND e) {
                editorSeen = true;
                driver::replace_text(driver::control(e, 578), u"carl");
                // The timer lets the script return first, so the close request arrives from the
                // editor's own message loop, as a call from the viewer would. It is stopped before
                // the call because it would otherwise fire again after 1 ms. The callback is a
                // plain function pointer, so the lambda cannot capture anything.
                SetTimer(e, 82, 1, [](HWND w, UINT, UINT_PTR id, DWORD) {
                    KillTimer(w, id);
                    CloseCurrentDialog();
                });
            });
            // This click returns only after the editor has ended. The main window is then looked
            // at while still inside its own script, which fixes the order: editor first, main
            // dialog afterwards.
            driver::click(driver::control(f.page(h), sp::IDC_ADD));
            mainAliveAfterEditor = IsWindow(h) != FALSE;
        });
        firmware fw(false);
        EXPECT_EQ(f.show(record.data(), 11, fw.text), STP_CANCEL);
        EXPECT_TRUE(editorSeen);
        EXPECT_TRUE(mainAliveAfterEditor);
        EXPECT_TRUE(ui::modal_stack().empty());
        // The id "carl" had been typed but not confirmed, so none of it may be in the record.
        EXPECT_EQ(record.bytes(), before);
    }
}

// Takes pictures of the pages and their dialogs for a person to look at. The one check is that
// each show call ends with STP_CANCEL.
TEST_F(SystemPage, Pictures) {
    texts.reset(); // the English texts a person reads
    struct shot {
        const fam* f;
        int company;
        int version;
        const char* name;
    };
    // The picture names must differ, or a later family would overwrite an earlier one; the second
    // VKB page therefore has a suffix.
    const shot shots[] = {{&VKD, 0, 11, "zuRSetupVKDSystemDlg"},
                          {&ZEL, 0, 13, "zuRSetupZELSystemDlg"},
                          {&VKB16F, 32, 13, "zuRSetupVKBSystemDlg"},
                          {&VKB8F, 0, 13, "zuRSetupVKBSystemDlg_8"}};
    for (const shot& s : shots) {
        const fam& f = *s.f;
        theSetupApp().companyCode = s.company;
        setup_testing::record_builder record = system_record(f, {"ADMIN", "anna", "bob"});
        record.set_text("identity.firmware", CString(u"2.1.0")).set_text("identity.hardware", CString(u"1.0"));
        // Stored with the last part first, so the picture reads 192.168.1.20.
        const std::uint8_t ip[] = {20, 1, 168, 192};
        record.set_bytes("identity.ip", ip).set_le32("identity.capacity", 2000).set_u8("identity.video_system", 1);
        if (f.vkd()) {
            record.set_u8("identity.disks", 2);
        } else {
            record.set_le16("identity.disks", 2);
            FtpBlock block{};
            std::strcpy(block.userId, "uploader");
            std::strcpy(block.password, "secret");
            std::strcpy(block.host, "ftp.example.com");
            block.port = 21;
            record.set_bytes("ftp", std::span(reinterpret_cast<const std::uint8_t*>(&block), sizeof(block)));
        }
        d.on_dialog(f.mainId, [&](HWND h) {
            click_tab(h, f.tabsId, SYSTEM_TAB);
            HWND page = f.page(h);
            driver::grab(page, s.name);
            // VKD has one editor to show, once as Add with sample texts and once as Modify. The
            // other families show the common editor, the rights dialog and the FTP dialog.
            if (f.vkd()) {
                d.on_dialog(IDD_VKD_ACCOUNT, [&](HWND e) {
                    driver::replace_text(driver::control(e, IDC_VKD_ACCOUNT_USER), u"carl");
                    driver::replace_text(driver::control(e, IDC_VKD_ACCOUNT_PASSWORD), u"1234");
                    driver::replace_text(driver::control(e, IDC_VKD_ACCOUNT_EMAIL), u"carl@example.com");
                    driver::grab(e, "zuRSetupVKDAccountDlg_add");
                    driver::click(driver::control(e, IDCANCEL));
                });
                driver::click(driver::control(page, sp::IDC_ADD));
                // Registered after the Add click has returned, when the first script is used up,
                // so that it is sure to meet the Modify editor.
                d.on_dialog(IDD_VKD_ACCOUNT, [&](HWND e) {
                    driver::grab(e, "zuRSetupVKDAccountDlg_modify");
                    driver::click(driver::control(e, IDCANCEL));
                });
                select_row(page, 1);
                driver::click(driver::control(page, sp::IDC_MODIFY));
            } else {
                d.on_dialog(f.editorId, [&](HWND e) {
                    // The three families share these dialogs, so the family name is added to the
                    // picture name, for example zuRSetupAccountDlg_ZEL.
                    driver::grab(e, std::string("zuRSetupAccountDlg_") + f.name);
                    driver::click(driver::control(e, IDCANCEL));
                });
                select_row(page, 1);
                driver::click(driver::control(page, sp::IDC_MODIFY));
                d.on_dialog(IDD_USER_AUTHORITY, [&](HWND a) {
                    driver::grab(a, std::string("zuRSetupAuthorityDlg_") + f.name);
                    driver::click(driver::control(a, IDCANCEL));
                });
                // Sent as a command because the button is hidden for some of the pictured
                // companies; ZEL for company 0 has no visible authority button.
                command(page, sp::IDC_AUTHORITY);
                d.on_dialog(IDD_FTP_INFO, [&](HWND ftp) {
                    driver::grab(ftp, std::string("zuRSetupFtpInfoDlg_") + f.name);
                    driver::click(driver::control(ftp, IDCANCEL));
                });
                command(page, sp::IDC_FTP);
            }
            driver::click(driver::control(h, IDCANCEL));
        });
        firmware fw(false);
        EXPECT_EQ(f.show(record.data(), s.version, fw.text), STP_CANCEL);
    }
}

} // namespace
