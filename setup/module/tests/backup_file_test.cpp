// The setup backup file as an operator makes and reads it from the main dialogs: files byte for byte
// per family and setup version, what the file dialog is asked, the pages saved first, a failed write;
// and the restore table: accepted files replace the record except the recorder's own fields, refused
// ones leave it byte for byte, the current directory stays.
#include "family_fixture.h"
#include "setup_testing/record_builder.h"
#include "setup_testing/record_diff.h"
#include "test_support/temp_folder.h"
#include "vkb/vkb_record.h"
#include "vkb/zuRSetupVKBScreenSaveDlg.h"
#include "vkd/vkd_record.h"
#include "zel_orb/zel_record.h"

#include <QtCore/qnamespace.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace family_testing;

namespace {

using strings = std::vector<std::string>;
using bytes = std::vector<std::uint8_t>;

// Selects the record family a case runs on. vkb16 and vkb8 open the same dialog template and
// differ in layout, record size and show call.
enum class fam { vkd, zel, vkb16, vkb8 };

// What a test needs to open one family's main dialog. The size is that of the record in memory; a
// backup file is 8 bytes of head plus as much of the record as its version stores.
struct family_info {
    UINT dialog;
    std::span<const setup::layout_block> layout;
    std::size_t size;
    int (*show)(BYTE*, int, int, const char*, INT_PTR);
};

// The switch names each enumerator, so the empty result after it is reached only by a value
// outside the enum. Its show pointer is null and must not be called. A new family needs a case
// here.
family_info info(fam f) {
    switch (f) {
        case fam::vkd:
            return {IDD_VKD_MAIN, VKD_LAYOUT, VKD_RECORD_SIZE, ShowSetupVKD};
        case fam::zel:
            return {IDD_ZEL_MAIN, ZEL_LAYOUT, ZEL_RECORD_SIZE, ShowSetupZEL4};
        case fam::vkb16:
            return {IDD_VKB_MAIN, VKB16_LAYOUT, VKB16_RECORD_SIZE, ShowSetupVKB16};
        case fam::vkb8:
            return {IDD_VKB_MAIN, VKB8_LAYOUT, VKB8_RECORD_SIZE, ShowSetupVKB8};
    }
    return {};
}

// The file the writer makes: model, version, two zeros, the length, the record's first bytes.
std::string expected_file(int model, int version, const bytes& record, std::uint32_t length) {
    // Model and version are cut to one byte each, so model 200 becomes byte 0xC8. Built from a
    // list of characters, the string keeps its two zero bytes instead of ending at the first.
    std::string f{static_cast<char>(model), static_cast<char>(version), 0, 0};
    // Low byte first: 41732 is 0xA304 and is written as 04 A3 00 00.
    for (int i = 0; i < 4; ++i)
        f.push_back(static_cast<char>((length >> (8 * i)) & 0xFF));
    // The length counts the 8 head bytes as well, so a 12040-byte file carries 12032 record bytes.
    // The length must be at least 8, since the subtraction is unsigned, and the record must hold
    // at least length - 8 bytes.
    f.append(reinterpret_cast<const char*>(record.data()), length - 8);
    return f;
}

// Sends the command a click on the button would send. SendMessage returns after the handler has
// run, so the file dialog and its message boxes are over when the next statement of a script
// starts.
void press(HWND dlg, int id) {
    // The VKD dialog keeps its backup buttons hidden; their commands still reach the handlers.
    SendMessage(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                reinterpret_cast<LPARAM>(driver::control(dlg, id)));
}

class BackupFile : public family_test {
protected:
    // The base set-up runs first, so the company code set here is the one the tests of this class
    // start with.
    void SetUp() override {
        family_test::SetUp();
        theSetupApp().companyCode = 28;
    }
    // Recording pages for the family's dialog.
    void record_all(fam f) {
        // The names are what the pages write into the log, and the expected save, reload and show
        // lists are spelled with them. VKD and VKB start with "full", ZEL with "record".
        if (f == fam::vkd)
            record_pages<zuRSetupVKDMainDlg>({"full", "camera", "sound", "event", "system", "simple"});
        else if (f == fam::zel)
            record_pages<zuRSetupZELMainDlg>({"record", "camera", "sound", "event", "system"});
        else
            record_pages<zuRSetupVKBMainDlg>(
                {"full", "camera", "sound", "event", "system", "simple", "saver"});
    }
    // Holds the files a test writes or offers to the file dialog. The slash operator gives the
    // full path of a name inside it.
    test_support::temp_folder folder{"morvex_backup"};
    // The firmware text handed to the show calls. A test that needs the screen-saver tab makes its
    // own with true.
    firmware fw{false};
};

// For each family and version, opens the main dialog, presses Backup and then Cancel, and compares
// the file with one built by expected_file from the record as it was before. Cancel must not take
// the file back.
TEST_F(BackupFile, FilesAreByteExactPerFamilyAndVersion) {
    // length is that of the whole file with its head, name is what the file dialog must suggest
    // (empty for none), and saved lists the pages in the order of their saves.
    struct file_case {
        fam family;
        int model;
        int version;
        std::uint32_t length;
        std::u16string name;
        strings saved;
    };
    // The simple and saver pages that record_all sets up are missing from these lists: a backup is
    // expected to save just these five.
    const strings vkd_saved{"full", "camera", "sound", "event", "system"};
    const strings zel_saved{"record", "camera", "sound", "event", "system"};
    const strings vkb_saved{"full", "camera", "sound", "event", "system"};
    // The version decides the length within a family: a ZEL file is 12040 bytes at version 10 and
    // 12308 at version 11, while the 8-channel VKB file is 22852 at both versions here. The
    // suggested name follows the model for VKD: 25, 27 and 23 give three different answers.
    const file_case cases[] = {
        {fam::vkd, 25, 10, 41732, u"rovan1600t_user_cfg.dat", vkd_saved},
        {fam::vkd, 27, 11, 56212, u"rovan800t_user_cfg.dat", vkd_saved},
        {fam::vkd, 23, 12, 56212, u"", vkd_saved},
        {fam::zel, 3, 10, 12040, u"qelto400t_user_cfg.dat", zel_saved},
        {fam::zel, 13, 11, 12308, u"qelto400t_user_cfg.dat", zel_saved},
        {fam::vkb16, 5, 10, 41732, u"rovan1600t_user_cfg.dat", vkb_saved},
        {fam::vkb16, 19, 11, 43460, u"rovan1600t_user_cfg.dat", vkb_saved},
        {fam::vkb8, 7, 8, 22852, u"rovan800t_user_cfg.dat", vkb_saved},
        {fam::vkb8, 18, 11, 22852, u"rovan800t_user_cfg.dat", vkb_saved},
    };
    // Gives each case a file name of its own, so no backup is written over the one of the case
    // before.
    int n = 0;
    for (const file_case& c : cases) {
        SCOPED_TRACE(testing::Message() << "model " << c.model << " version " << c.version);
        record_all(c.family);
        const family_info fi = info(c.family);
        setup_testing::record_builder record(fi.layout, fi.size);
        if (c.family != fam::zel)
            record.set_u8("record_mode", 1);
        // Taken after the set-up and before the dialog opens. It serves twice: as the content the
        // file must have, and as what the record must still be after Cancel.
        const bytes before = record.bytes();
        const std::string path = folder / ("backup" + std::to_string(n++) + ".dat");
        // The answer and the dialog script are both set before the show call, because that call
        // returns only when the dialog has been closed.
        d.answer_file_dialogs({win::utf8_to_u16(path)});
        // Drops what earlier cases logged, so the save list below belongs to this backup alone.
        log->clear();
        d.on_dialog(fi.dialog, [&](HWND h) {
            press(h, remote_setup_main::IDC_BACKUP);
            driver::click(driver::control(h, IDCANCEL));
        });
        EXPECT_EQ(fi.show(record.data(), c.model, c.version, fw.text, PICTURE), STP_CANCEL);
        EXPECT_EQ(logged("save"), c.saved) << "the pages are saved before the file is written";
        // contents takes a name relative to the folder, so the folder's path and the slash after
        // it are cut off.
        const std::string file = folder.contents(path.substr(folder.path().size() + 1));
        EXPECT_EQ(file.size(), c.length);
        // Compared inside EXPECT_TRUE, so a failure does not print tens of thousands of bytes; the
        // size check before it already tells a wrong length from wrong content.
        EXPECT_TRUE(file == expected_file(c.model, c.version, before, c.length));
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        // The mask leaves the permission bits: read and write for the owner, nothing for group and
        // others.
        EXPECT_EQ(st.st_mode & 0777, 0600u) << "the file holds the recorder's passwords";
        // back() needs a request to be there, so the test stops here if the dialog was never
        // asked.
        ASSERT_FALSE(d.file_dialogs().empty());
        const ui::file_dialog_request& req = d.file_dialogs().back();
        EXPECT_EQ(req.kind, ui::file_dialog_request::save);
        EXPECT_EQ(req.owner, nullptr);
        EXPECT_EQ(req.initial_file, c.name);
        EXPECT_EQ(req.default_ext, u"dat");
        // Both bits, 2 and 4, must be set; other flags may be set or not.
        EXPECT_EQ(req.flags & 6u, 6u);
        ASSERT_EQ(req.filters.size(), 1u);
        EXPECT_EQ(req.filters[0].first, u"setup file(*.dat)");
        EXPECT_EQ(req.filters[0].second, u"*.dat");
        // The recording pages stand in for the real ones here, so saving them must leave the
        // record byte for byte.
        EXPECT_EQ(record.bytes(), before);
    }
}

// Runs the real ZEL pages, without record_all: an edit on the sound page must reach both the file
// and the record although another tab is in front when Backup is clicked.
TEST_F(BackupFile, AZelFileHoldsThePendingEditsOfEveryPage) {
    // The family's own sound page, on a tab the operator left before the backup.
    setup_testing::record_builder record(ZEL_LAYOUT, ZEL_RECORD_SIZE);
    // Starts from 0, so that picking item 1 below is a real change.
    record.set_u8("sound.network_tx", 0);
    const std::string path = folder / "zel.dat";
    d.answer_file_dialogs({win::utf8_to_u16(path)});
    d.on_dialog(IDD_ZEL_MAIN, [&](HWND h) {
        // FromHandlePermanent finds the object already attached to the window. The cast gives null
        // for a dialog of another class, so the script must stay with the ZEL template it is
        // registered for.
        auto* main = dynamic_cast<zuRSetupZELMainDlg*>(CWnd::FromHandlePermanent(h));
        click_tab(h, IDC_ZEL_TABS, 2);
        driver::pick(driver::control(main->page(zuRSetupZELMainDlg::sound)->window().m_hWnd, 300), 1);
        // Back to the first tab, so the sound page is not the current one at the backup. A backup
        // that saved just the current page would miss the edit.
        click_tab(h, IDC_ZEL_TABS, 0);
        driver::click(driver::control(h, remote_setup_main::IDC_BACKUP));
        driver::click(driver::control(h, IDCANCEL));
    });
    EXPECT_EQ(ShowSetupZEL4(record.data(), 3, 11, fw.text, PICTURE), STP_CANCEL);
    const std::string file = folder.contents("zel.dat");
    // A fatal check, because the next line indexes into the file.
    ASSERT_EQ(file.size(), 12308u);
    // A field lies 8 bytes later in the file than in the record, by the length of the head.
    EXPECT_EQ(file[8 + ZEL_SOUND.networkTx], 1);
    EXPECT_EQ(record.bytes()[ZEL_SOUND.networkTx], 1) << "saved into the record before it was written";
}

// Two paths that cannot be written: one in a folder that does not exist, one where a directory has
// the file's name. Each must end in one warning, with the main dialog still open for Cancel.
TEST_F(BackupFile, AFailedWriteWarnsAndLeavesWhatWasThere) {
    record_all(fam::vkb16);
    setup_testing::record_builder record(VKB16_LAYOUT, VKB16_RECORD_SIZE);
    // A directory with something in it can neither be opened for writing nor have a file renamed
    // over it, so the write fails even after the operator agrees to replace it.
    std::filesystem::create_directory(folder / "taken.dat");
    folder.put("taken.dat/inside", "kept");
    for (const std::string& path : {folder / "missing/x.dat", folder / "taken.dat"}) {
        SCOPED_TRACE(path);
        // Looked up before the dialog runs, since it decides both the answer to prepare and how
        // many message boxes to expect.
        const bool exists = std::filesystem::exists(path);
        d.clear_message_boxes();
        if (exists)
            d.answer_message_boxes({IDYES}); // replace it, says the operator
        d.answer_file_dialogs({win::utf8_to_u16(path)});
        d.on_dialog(IDD_VKB_MAIN, [&](HWND h) {
            driver::click(driver::control(h, remote_setup_main::IDC_BACKUP));
            driver::click(driver::control(h, IDCANCEL));
        });
        EXPECT_EQ(ShowSetupVKB16(record.data(), 5, 11, fw.text, PICTURE), STP_CANCEL);
        // For the existing path there are two boxes, the question whether to replace and then the
        // warning; for the missing folder there is just the warning. The warning comes last in
        // both, which is why back() is checked.
        ASSERT_EQ(d.message_boxes().size(), exists ? 2u : 1u);
        EXPECT_EQ(d.message_boxes().back().text, T(remote_setup_main::TEXT_BACKUP_NOT_WRITTEN));
        EXPECT_EQ(d.message_boxes().back().caption, T(10058));
        EXPECT_EQ(d.message_boxes().back().icon(), static_cast<UINT>(MB_ICONWARNING));
    }
    // The failed writes must leave no trace: the directory keeps its content and the missing
    // folder has not been created.
    EXPECT_EQ(folder.contents("taken.dat/inside"), "kept");
    EXPECT_FALSE(std::filesystem::exists(folder / "missing"));
}

// A page's HWND in the family's main dialog.
HWND page_window(fam f, HWND main, int role) {
    // The role number belongs to the family's own page list, so f and role have to match. ZEL
    // hands out its pages as pointers and rebuilds them at a restore, so a handle taken before a
    // restore must not be used after it.
    CWnd* w = CWnd::FromHandlePermanent(main);
    if (f == fam::zel)
        return dynamic_cast<zuRSetupZELMainDlg*>(w)
            ->page(zuRSetupZELMainDlg::page_role(role))
            ->window()
            .m_hWnd;
    if (f == fam::vkd)
        return dynamic_cast<zuRSetupVKDMainDlg*>(w)
            ->page(zuRSetupVKDMainDlg::page_role(role))
            .window()
            .m_hWnd;
    return dynamic_cast<zuRSetupVKBMainDlg*>(w)->page(zuRSetupVKBMainDlg::page_role(role)).window().m_hWnd;
}

// An edit, a backup, the edit undone, OK: the record holds what the operator left, since every save
// takes what its page then shows as what the next one compares with.
TEST_F(BackupFile, AnEditUndoneAfterABackupIsWrittenByOk) {
    using builder = setup_testing::record_builder;
    // prepare puts a known start value in the record, edit changes it through the page, and undo
    // must bring back exactly that value. tab is the position to click, role the page behind it.
    struct undo_case {
        const char* name;
        fam family;
        int tab, role;
        std::function<void(builder&)> prepare;
        std::function<void(HWND page)> edit, undo;
    };
    // These three make the scripts of the table. They capture by value, because the returned
    // function runs long after the maker has returned; the captured text pointers point to
    // literals, which live as long as the program.
    const auto click = [](int id) { return [id](HWND p) { driver::click(driver::control(p, id)); }; };
    const auto type = [](int id, const char16_t* text) {
        return [id, text](HWND p) { driver::replace_text(driver::control(p, id), text); };
    };
    const auto key = [](int id, int qtKey) {
        return [id, qtKey](HWND p) { driver::press_key(driver::control(p, id), qtKey); };
    };
    constexpr int ZEL_EVENT = zuRSetupZELMainDlg::event, ZEL_SYSTEM = zuRSetupZELMainDlg::system;
    constexpr int VKB_EVENT = zuRSetupVKBMainDlg::event, VKB_SYSTEM = zuRSetupVKBMainDlg::system;
    // Each undo has to match its prepare. For the check interval the stored 3 is list item 2, so
    // picking item 7 and then item 2 ends at 3 again; the port goes from 25 to 26 and back, the
    // saver start one key up and one down.
    const undo_case cases[] = {
        {"ZEL input 1 drives the buzzer", fam::zel, 3, ZEL_EVENT,
         [](builder& r) { r.set_u8("alarm_inputs.buzzer", 0); }, click(304), click(304)},
        {"ZEL check interval", fam::zel, 3, ZEL_EVENT, [](builder& r) { r.set_le32("check_interval", 3); },
         [](HWND p) { driver::pick(driver::control(p, 362), 7); },
         [](HWND p) { driver::pick(driver::control(p, 362), 2); }},
        {"ZEL mail server", fam::zel, 4, ZEL_SYSTEM,
         [](builder& r) { r.set_u8("mail.default_server", 0).set_text("mail.server", CString(u"a")); },
         type(287, u"b"), type(287, u"a")},
        {"ZEL mail port", fam::zel, 4, ZEL_SYSTEM,
         [](builder& r) { r.set_u8("mail.default_server", 0).set_le32("mail.port", 25); }, type(282, u"26"),
         type(282, u"25")},
        {"ZEL default server", fam::zel, 4, ZEL_SYSTEM,
         [](builder& r) { r.set_u8("mail.default_server", 0); }, click(543), click(543)},
        {"VKB input 1 drives the buzzer", fam::vkb16, 3, VKB_EVENT,
         [](builder& r) { r.set_u8("alarm_inputs.buzzer", 0); }, click(304), click(304)},
        {"VKB mail user", fam::vkb16, 4, VKB_SYSTEM,
         [](builder& r) { r.set_u8("mail.default_server", 0).set_text("mail.user", CString(u"a")); },
         type(289, u"b"), type(289, u"a")},
        {"VKB screen saver start", fam::vkb16, 5, zuRSetupVKBMainDlg::screen_saver,
         [](builder& r) { r.set_le32("screen_saver.from_hour", 8).set_le32("screen_saver.from_minute", 30); },
         key(IDC_SAVER_FROM, Qt::Key_Up), key(IDC_SAVER_FROM, Qt::Key_Down)},
    };
    for (const undo_case& c : cases) {
        SCOPED_TRACE(c.name);
        const family_info fi = info(c.family);
        builder record(fi.layout, fi.size);
        // The VKB record page clears, at every save, an hour scheduled where its rate is 0.
        if (c.family == fam::vkb16)
            record.fill("sets.continuous", 0).fill("sets.motion", 0).fill("sets.alarm", 0);
        c.prepare(record);
        // Taken after prepare, so it already holds the start value that the undo must restore.
        const bytes before = record.bytes();
        bytes afterBackup;
        d.answer_file_dialogs({win::utf8_to_u16(folder / "undo.dat")});
        d.on_dialog(fi.dialog, [&](HWND h) {
            click_tab(h, c.family == fam::zel ? IDC_ZEL_TABS : IDC_VKB_TABS, c.tab);
            const HWND page = page_window(c.family, h, c.role);
            c.edit(page);
            driver::click(driver::control(h, remote_setup_main::IDC_BACKUP));
            // Copied inside the script: when the show call returns, OK has saved again and the
            // state between the two saves is gone.
            afterBackup = record.bytes();
            // If a save still compared with the values loaded at the opening, the undone control
            // would look unchanged, OK would write nothing, and the backup's edit would stay in
            // the record.
            c.undo(page);
            driver::click(driver::control(h, IDOK));
        });
        firmware flags(true); // the VKB screen-saver tab
        EXPECT_EQ(fi.show(record.data(), c.family == fam::zel ? 3 : 5, 11, flags.text, PICTURE), STP_OK);
        // Without this check a case whose edit never reached the record would pass, since the
        // record would equal its start anyway.
        EXPECT_NE(afterBackup, before) << "the backup saved the edit";
        EXPECT_TRUE(record.bytes() == before)
            << setup_testing::describe(setup_testing::diff_records(before, record.bytes(), fi.layout));
    }
}

// A valid file of another record for the dialog's model and version.
std::string valid_file(int model, int version, std::size_t size, std::uint32_t length) {
    // XOR with 0x5A makes each byte differ from position_byte at the same place, so a byte taken
    // from this file can be told from one that follows the plain pattern. size must cover length -
    // 8.
    bytes other(size);
    for (std::size_t i = 0; i < size; ++i)
        other[i] = static_cast<std::uint8_t>(setup_testing::position_byte(i) ^ 0x5A);
    return expected_file(model, version, other, length);
}

// Offers each file of the table to Restore in a VKD dialog and checks the record, the warning, the
// page log and the current tab. Every case starts with a fresh record.
TEST_F(BackupFile, RestoreTable) {
    record_all(fam::vkd);
    const int model = 25, version = 11;
    const std::string good = valid_file(model, version, VKD_RECORD_SIZE, 56212);
    // Returns a changed copy, so the good file stays good for the other rows.
    auto with = [&](std::size_t at, char v) {
        std::string f = good;
        f[at] = v;
        return f;
    };
    // Its length field and its real size agree at 41732. It is still refused, because that is the
    // length of a version-10 file while head and dialog say 11.
    std::string v10 = valid_file(model, version, VKD_RECORD_SIZE, 41732);
    // A file of another model or version is told so; one that is no backup, or a damaged one, gets
    // a text of its own.
    constexpr int OTHER = 20466, DAMAGED = remote_setup_main::TEXT_NOT_A_BACKUP;
    // accepted and warning are separate because a file that cannot be opened is refused without a
    // warning box.
    struct restore_case {
        const char* name;
        std::string file; // empty: no such file
        int dialogModel;
        int dialogVersion;
        bool accepted;
        int warning; // 0: none
    };
    // Model 25 + 256 is 281, whose low byte is 25 again, so comparing bytes alone would accept the
    // file. Changing byte 4 from 0x94 to 0x15 makes the length field say 56085 for a file of 56212
    // bytes. Model 200 must be read back as 200 and not as a negative character.
    const restore_case cases[] = {
        {"valid", good, model, version, true, 0},
        {"wrong model", with(0, 27), model, version, false, OTHER},
        {"wrong version", with(1, 10), model, version, false, OTHER},
        {"model of 128 and more", valid_file(200, version, VKD_RECORD_SIZE, 56212), 200, version, true, 0},
        {"model of 128 and more, another", valid_file(201, version, VKD_RECORD_SIZE, 56212), 200, version,
         false, OTHER},
        {"a model past 255 is not its low byte", good, model + 256, version, false, OTHER},
        {"a version past 255 is not its low byte", good, model, version + 256, false, OTHER},
        {"truncated", good.substr(0, good.size() - 100), model, version, false, DAMAGED},
        {"overlong", good + "extra", model, version, false, DAMAGED},
        {"length of another version", v10, model, version, false, DAMAGED},
        {"length field not the size", with(4, 0x15), model, version, false, DAMAGED},
        {"byte 2 not zero", with(2, 1), model, version, false, DAMAGED},
        {"byte 3 not zero", with(3, 1), model, version, false, DAMAGED},
        {"shorter than its head", good.substr(0, 5), model, version, false, DAMAGED},
        {"unreadable", "", model, version, false, 0},
    };
    const std::filesystem::path start = std::filesystem::current_path();
    for (const restore_case& c : cases) {
        SCOPED_TRACE(c.name);
        setup_testing::record_builder record(VKD_LAYOUT, VKD_RECORD_SIZE);
        record.set_u8("record_mode", 1);
        const bytes before = record.bytes();
        std::string path = folder / "restore.dat";
        // none.dat is never created, while restore.dat is written anew by each row that has
        // content.
        if (c.file.empty())
            path = folder / "none.dat";
        else
            folder.put("restore.dat", c.file);
        d.clear_message_boxes();
        d.answer_file_dialogs({win::utf8_to_u16(path)});
        log->clear();
        // -1 is no tab, so a script that did not get as far as the restore cannot pass for a
        // return to tab 0.
        int tab = -1;
        d.on_dialog(IDD_VKD_MAIN, [&](HWND h) {
            // Leaves the first tab, so that finding tab 0 afterwards can only come from the
            // restore. The log is cleared again after this click, which drops the events of
            // opening the dialog and changing tabs.
            click_tab(h, IDC_VKD_TABS, 3);
            log->clear();
            press(h, remote_setup_main::IDC_RESTORE);
            tab = current_tab(h, IDC_VKD_TABS);
            driver::click(driver::control(h, IDCANCEL));
        });
        EXPECT_EQ(ShowSetupVKD(record.data(), c.dialogModel, c.dialogVersion, fw.text, PICTURE), STP_CANCEL);
        EXPECT_EQ(d.file_dialogs().back().kind, ui::file_dialog_request::open);
        EXPECT_EQ(std::filesystem::current_path(), start);
        EXPECT_EQ(d.message_boxes().size(), c.warning != 0 ? 1u : 0u);
        // The size check above is not fatal, so an empty list is guarded against before its first
        // element is read.
        if (c.warning != 0 && !d.message_boxes().empty()) {
            EXPECT_EQ(d.message_boxes()[0].text, T(c.warning));
            EXPECT_EQ(d.message_boxes()[0].caption, T(10058));
            EXPECT_EQ(d.message_boxes()[0].icon(), static_cast<UINT>(MB_ICONWARNING));
        }
        // A refused file must change no byte and make no page reload, so the checks for accepted
        // files are skipped.
        if (!c.accepted) {
            EXPECT_EQ(record.bytes(), before);
            EXPECT_TRUE(logged("reload").empty());
            continue;
        }
        // The record is the file's, but for the recorder's identity and its PTZ protocols.
        bytes expected(c.file.begin() + 8, c.file.end());
        // Puts the two kept blocks back from the old record. The expected bytes start at record
        // offset 0, so the block offsets fit both. find_block is used unchecked: both names must
        // exist in the layout.
        for (const char* kept : {"identity", "ptz_protocols"}) {
            const setup::layout_block* b = setup::find_block(VKD_LAYOUT, kept);
            std::copy_n(before.begin() + static_cast<std::ptrdiff_t>(b->offset), b->size,
                        expected.begin() + static_cast<std::ptrdiff_t>(b->offset));
        }
        EXPECT_TRUE(record.bytes() == expected)
            << setup_testing::describe(setup_testing::diff_records(expected, record.bytes(), VKD_LAYOUT));
        // The five pages reload and show once each in tab order, and the simple page is not among
        // them.
        EXPECT_EQ(logged("reload"), (strings{"full", "camera", "sound", "event", "system"}));
        EXPECT_EQ(logged("show"), (strings{"full", "camera", "sound", "event", "system"}));
        EXPECT_EQ(tab, 0);
    }
}

// Bytes this process has read through read calls so far (/proc/self/io), to tell whether a file was read.
std::uint64_t bytes_read_so_far() {
    // The file consists of a name with a colon and a number on each line, read in pairs until
    // rchar turns up; 0 is returned when it cannot be read. Reading this file is counted too, so
    // the difference between two calls is above zero even when nothing else was read.
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value)
        if (key == "rchar:")
            return value;
    return 0;
}

// The restore looks at what was chosen before it reads a byte: a file larger than a backup can be is
// refused unread, and a FIFO named like a backup neither blocks the dialog nor reaches the record,
// even when something writes a valid backup into it.
TEST_F(BackupFile, TheRestoreReadsOnlyARegularFileOfABackupsSize) {
    record_all(fam::zel);
    // Valid for the model and version of the dialog below, so the two files can be refused only
    // for what they are and not for what they contain.
    const std::string backup = valid_file(3, 11, ZEL_RECORD_SIZE, 12308);
    const std::string big = folder / "big.dat";
    {
        // The file starts with a complete valid backup and is then stretched, so a restore that
        // checked just the head and the first 12308 bytes would take it.
        const int fd = ::open(big.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, backup.data(), backup.size()), static_cast<ssize_t>(backup.size()));
        ASSERT_EQ(::ftruncate(fd, 64 << 20), 0); // 64 MiB, mostly a hole
        ::close(fd);
    }
    const std::string fifo = folder / "x.dat";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Whatever opens the FIFO to read gets a valid backup from this writer. It waits for a reader
    // unless the dialog read the FIFO: at the end the test is that reader, then the writer is joined.
    struct fifo_writer {
        // Members are initialised in this order, so path, bytes and the flag exist before the
        // thread that uses them starts. The thread keeps this pointer, so the object has to stay
        // where it was made.
        std::string path;
        std::string bytes;
        std::atomic<bool> written{false};
        std::thread thread{[this] {
            // Opening a FIFO for writing blocks until someone opens it for reading.
            const int fd = ::open(path.c_str(), O_WRONLY);
            if (fd >= 0) {
                const ssize_t n = ::write(fd, bytes.data(), bytes.size());
                (void)n;
                ::close(fd);
            }
            // Set even when the open failed, because the destructor loops until it sees it.
            written = true;
        }};
        ~fifo_writer() {
            // With O_NONBLOCK this open succeeds at once, whether or not a writer is there, and it
            // releases a writer still blocked in its own open. A blocking open would hang here if
            // the writer had already finished.
            const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
            char sink[4096];
            while (fd >= 0 && !written)
                if (::read(fd, sink, sizeof sink) <= 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (fd >= 0)
                ::close(fd);
            // A std::thread that is still joinable when destroyed ends the program, so the join
            // has to happen on each way out of the test.
            thread.join();
        }
    } writer{fifo, backup};
    for (const std::string& path : {big, fifo}) {
        SCOPED_TRACE(path);
        setup_testing::record_builder record(ZEL_LAYOUT, ZEL_RECORD_SIZE);
        const bytes before = record.bytes();
        d.clear_message_boxes();
        d.answer_file_dialogs({win::utf8_to_u16(path)});
        std::uint64_t read = 0;
        d.on_dialog(IDD_ZEL_MAIN, [&](HWND h) {
            // Measured around the click alone, so what opening the dialog reads does not count.
            const std::uint64_t start = bytes_read_so_far();
            driver::click(driver::control(h, remote_setup_main::IDC_RESTORE));
            read = bytes_read_so_far() - start;
            driver::click(driver::control(h, IDCANCEL));
        });
        EXPECT_EQ(ShowSetupZEL4(record.data(), 3, 11, fw.text, PICTURE), STP_CANCEL);
        // The limit of 1 MiB lies far below the 64 MiB file. For the FIFO, whose 12308 bytes would
        // stay under it, the record and the warning below are what tell.
        EXPECT_LT(read, 1u << 20) << "the file was read";
        EXPECT_TRUE(record.bytes() == before) << "the record took the file";
        EXPECT_EQ(d.message_boxes().size(), 1u);
        if (!d.message_boxes().empty()) {
            EXPECT_EQ(d.message_boxes()[0].text, T(remote_setup_main::TEXT_NOT_A_BACKUP));
        }
    }
}

// Runs Backup and Restore, each cancelled and answered, with a file dialog that changes the
// directory. Just the directory is judged here; the record carries over from pass to pass.
TEST_F(BackupFile, TheCurrentDirectoryStaysWhateverTheFileDialogDoes) {
    record_all(fam::zel);
    setup_testing::record_builder record(ZEL_LAYOUT, ZEL_RECORD_SIZE);
    const std::filesystem::path start = std::filesystem::current_path();
    folder.put("z.dat", valid_file(3, 11, ZEL_RECORD_SIZE, 12308));
    const std::string path = folder / "z.dat";
    for (int button : {remote_setup_main::IDC_BACKUP, remote_setup_main::IDC_RESTORE}) {
        for (bool cancelled : {true, false}) {
            SCOPED_TRACE(testing::Message() << button << (cancelled ? " cancelled" : ""));
            // A file dialog that moves the process elsewhere, as a person browsing may.
            ui::set_file_dialog_hook([&](const ui::file_dialog_request&) -> std::u16string {
                // The directory changes before the answer is given, so a cancelled dialog has
                // moved the process just as an answered one has.
                std::filesystem::current_path("/");
                return cancelled ? u"" : win::utf8_to_u16(path);
            });
            d.on_dialog(IDD_ZEL_MAIN, [&](HWND h) {
                driver::click(driver::control(h, button));
                driver::click(driver::control(h, IDCANCEL));
            });
            EXPECT_EQ(ShowSetupZEL4(record.data(), 3, 11, fw.text, PICTURE), STP_CANCEL);
            EXPECT_EQ(std::filesystem::current_path(), start);
        }
    }
}

// First part: a ZEL restore destroys and creates its pages, and a version-10 file leaves the end
// of the record alone. Second part: the three file lengths of the 8-channel VKB record.
TEST_F(BackupFile, ZelRestoreRebuildsThePagesAndVkbKeepsItsOwnFields) {
    record_all(fam::zel);
    setup_testing::record_builder zel(ZEL_LAYOUT, ZEL_RECORD_SIZE);
    folder.put("z.dat", valid_file(13, 10, ZEL_RECORD_SIZE, 12040));
    d.answer_file_dialogs({win::utf8_to_u16(folder / "z.dat")});
    strings shownAfter;
    int tab = -1;
    d.on_dialog(IDD_ZEL_MAIN, [&](HWND h) {
        // Leaves the first tab so that the return to tab 0 is seen, and the log is cleared after
        // it so that the counts below start at the restore.
        click_tab(h, IDC_ZEL_TABS, 4);
        log->clear();
        driver::click(driver::control(h, remote_setup_main::IDC_RESTORE));
        // Read while the dialog is still open, since Cancel destroys the pages.
        shownAfter = shown();
        tab = current_tab(h, IDC_ZEL_TABS);
        driver::click(driver::control(h, IDCANCEL));
    });
    const bytes zelBefore = zel.bytes();
    EXPECT_EQ(ShowSetupZEL4(zel.data(), 13, 10, fw.text, PICTURE), STP_CANCEL);
    EXPECT_EQ(logged("destroy").size(), 10u) << "five at the restore, five at Cancel";
    EXPECT_EQ(logged("create"), (strings{"record", "camera", "sound", "event", "system"}));
    EXPECT_EQ(shownAfter, strings{"record"});
    EXPECT_EQ(tab, 0);
    const std::string zfile = folder.contents("z.dat");
    // Everything before the identity is the file's; the identity, the PTZ protocols and the bytes past
    // a version-10 file stay.
    const strings zelChanged = setup_testing::changed_fields(zelBefore, zel.bytes(), ZEL_LAYOUT);
    // These fields must have changed. They are picked from different parts of the record, so a
    // restore that stopped early would miss some of them.
    for (const char* field : {"(unmapped)", "sound.live_audio", "sound.network_rx", "mail.server", "users.id[9]"})
        EXPECT_NE(std::find(zelChanged.begin(), zelChanged.end(), field), zelChanged.end()) << field;
    // rfind at position 0 asks whether the name begins with "identity", so fields inside that
    // block are refused as well as the block itself.
    for (const std::string& field : zelChanged)
        EXPECT_TRUE(field.rfind("identity", 0) != 0 && field != "ptz_protocols" && field != "v11" &&
                    field != "ftp")
            << field;

    // 8-channel files of every length in use are read; bytes past a short one stay.
    record_all(fam::vkb8);
    // The files carry 22268, 22288 and 22844 record bytes; what lies behind them must come from
    // the old record.
    for (std::uint32_t length : {22276u, 22296u, 22852u}) {
        SCOPED_TRACE(length);
        setup_testing::record_builder vkb(VKB8_LAYOUT, VKB8_RECORD_SIZE);
        const bytes before = vkb.bytes();
        folder.put("v.dat", valid_file(8, 9, VKB8_RECORD_SIZE, length));
        d.answer_file_dialogs({win::utf8_to_u16(folder / "v.dat")});
        d.on_dialog(IDD_VKB_MAIN, [&](HWND h) {
            driver::click(driver::control(h, remote_setup_main::IDC_RESTORE));
            driver::click(driver::control(h, IDCANCEL));
        });
        EXPECT_EQ(ShowSetupVKB8(vkb.data(), 8, 9, fw.text, PICTURE), STP_CANCEL);
        const std::string file = folder.contents("v.dat");
        // Built in layers, and the order matters: the old record, then the file over its start,
        // then the identity and the PTZ protocols from the old record over the file's.
        bytes expected = before;
        std::copy(file.begin() + 8, file.end(), expected.begin());
        for (const setup::layout_block* b : {&VKB8.identity, &VKB8.ptzProtocols})
            std::copy_n(before.begin() + static_cast<std::ptrdiff_t>(b->offset), b->size,
                        expected.begin() + static_cast<std::ptrdiff_t>(b->offset));
        EXPECT_TRUE(vkb.bytes() == expected)
            << setup_testing::describe(setup_testing::diff_records(expected, vkb.bytes(), VKB8_LAYOUT));
    }
}

} // namespace
