/*
 * Drives the file name, live save and result boxes of AVI saving as a scripted operator and checks
 * what they show and return. A test gives the driver a handler for a dialog id before it calls
 * DoModal, since the handler has to run while DoModal is still waiting. The handler types, clicks
 * and copies what it sees into locals, many of which are checked once the box has ended. The grid
 * tests share a fixture that registers the grid module in a temporary registry.
 */
#include "dialogs_archive/avi_dialogs.h"

#include "com/registry.h"
#include "com/server.h"
#include "grid/grid_ids.h"
#include "test_support/temp_folder.h"
#include "test_support/build_paths.h"
#include "ui/testing/driver.h"
#include "ui/window.h"
#include "viewer_settings/module_settings.h"

#include <QTableWidget>

#include <gtest/gtest.h>

#include <dlfcn.h>

using ui::testing::driver;

namespace {

// The check for an empty text stops a missing string from passing unseen, as two empty texts would
// compare equal.
std::u16string text_of(lang::text_id id) {
    std::u16string t = viewer::language_text(id);
    EXPECT_FALSE(t.empty()) << "text " << id << " missing from LANG_ENG.ini";
    return t;
}

// The grid's view may be the table itself or a widget that holds it, so the cast is tried first
// and the children are searched next. Null means the window has no view or there is no table in
// it.
QTableWidget* table_of(HWND grid) {
    QWidget* w = ui::view_of(grid);
    if (!w)
        return nullptr;
    if (auto* t = qobject_cast<QTableWidget*>(w))
        return t;
    return w->findChild<QTableWidget*>();
}

// A person typing into a grid cell (row and column from 1).
void type_cell(HWND grid, int c, int r, const std::u16string& value) {
    QTableWidget* t = table_of(grid);
    ASSERT_NE(t, nullptr);
    ASSERT_NE(t->item(r - 1, c - 1), nullptr) << "no cell " << c << "," << r;
    t->item(r - 1, c - 1)->setText(QString::fromStdU16String(value));
}

// Takes the column before the row, both from 1. A missing table or cell gives "?", which keeps it
// apart from a cell that exists and is empty.
std::u16string cell(HWND grid, int c, int r) {
    QTableWidget* t = table_of(grid);
    return t && t->item(r - 1, c - 1) ? t->item(r - 1, c - 1)->text().toStdU16String() : u"?";
}

class AviFileNames : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("XDG_CONFIG_HOME", temp_.path().c_str(), 1);
        // The path must point into the temporary folder before DllRegisterServer runs, so that the
        // module's classes are registered there and not in a registry shared with other programs.
        com::set_registry_path(temp_ / "registry");
        module_ = ::dlopen(GRID_MODULE, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(module_, nullptr);
        auto register_server = reinterpret_cast<DllRegisterServer_fn>(::dlsym(module_, "DllRegisterServer"));
        ASSERT_EQ(register_server(), S_OK);
    }
    void TearDown() override {
        ::dlclose(module_);
        com::set_registry_path({});
    }
    test_support::temp_folder temp_{"avi_names"};
    void* module_ = nullptr;
};

// Of the four entries two have slots the dialog refuses, 64 and -1, so the grid has two rows. A
// name with a space, underscore or dot leaves the cell empty instead of losing just that
// character, while 300 letters are cut to max_name_chars and kept.
TEST_F(AviFileNames, OnlyLettersAndDigitsStayInACell) {
    driver d;
    zuAviFileNameDlg dlg;
    dlg.addEntry(0, CString(u"Gate"), CString(u"Channel 1"));
    dlg.addEntry(1, CString(u"Gate"), CString(u"Channel 3"));
    dlg.addEntry(64, CString(u"Lost"), CString(u"Channel 65")); // beyond the table
    dlg.addEntry(-1, CString(u"Lost"), CString(u"Channel 0"));
    std::vector<std::u16string> after;
    std::u16string header[3], row1[2];
    d.on_dialog(IDD_AVI_FILE_NAME, [&](HWND h) {
        HWND grid = driver::control(h, 1002);
        QTableWidget* t = table_of(grid);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->rowCount(), 2);
        for (int c = 0; c < 3; ++c)
            header[c] =
                t->horizontalHeaderItem(c) ? t->horizontalHeaderItem(c)->text().toStdU16String() : u"";
        row1[0] = cell(grid, 1, 1);
        row1[1] = cell(grid, 2, 1);
        for (const char16_t* typed : {u"front door", u"front_door", u"front.door", u"FrontDoor2"}) {
            type_cell(grid, 3, 1, typed);
            after.push_back(cell(grid, 3, 1));
        }
        type_cell(grid, 3, 2, std::u16string(300, u'x'));
        after.push_back(cell(grid, 3, 2));
        driver::grab(h, "zuAviFileNameDlg");
        driver::click(driver::control(h, IDCANCEL));
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.entryCount(), 2);
    EXPECT_EQ(header[0], text_of(10035));
    EXPECT_EQ(header[1], text_of(10011));
    EXPECT_EQ(header[2], text_of(20485));
    EXPECT_EQ(row1[0], u"Gate");
    EXPECT_EQ(row1[1], u"Channel 1");
    ASSERT_EQ(after.size(), 5u);
    EXPECT_EQ(after[0], u"");
    EXPECT_EQ(after[1], u"");
    EXPECT_EQ(after[2], u"");
    EXPECT_EQ(after[3], u"FrontDoor2");
    EXPECT_EQ(after[4], std::u16string(zuAviFileNameDlg::max_name_chars, u'x'));
}

// The three OK clicks walk through the checks: row 2 empty gives text 20530, rows 1 and 2 both
// "Door" give 20529, and "Door", "Yard", "door" passes because names are compared with their case.
// A refused OK leaves the box open, which lets the same handler go on typing.
TEST_F(AviFileNames, OkNeedsEveryNameOnceAndAddsTheExtension) {
    driver d;
    zuAviFileNameDlg dlg;
    for (int i = 0; i < 3; ++i)
        dlg.addEntry(i, CString(u"Gate"), CString(u"Channel"));
    d.on_dialog(IDD_AVI_FILE_NAME, [&](HWND h) {
        HWND grid = driver::control(h, 1002);
        type_cell(grid, 3, 1, u"Door");
        type_cell(grid, 3, 3, u"door");
        driver::click(driver::control(h, IDOK)); // row 2 empty
        type_cell(grid, 3, 2, u"Door");
        driver::click(driver::control(h, IDOK)); // rows 1 and 2 alike
        type_cell(grid, 3, 2, u"Yard");
        driver::click(driver::control(h, IDOK)); // differing only in case: accepted
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    ASSERT_EQ(d.message_boxes().size(), 2u);
    EXPECT_EQ(d.message_boxes()[0].text, text_of(20530));
    EXPECT_EQ(d.message_boxes()[1].text, text_of(20529));
    for (const auto& b : d.message_boxes()) {
        EXPECT_EQ(b.caption, text_of(10058));
        EXPECT_EQ(b.icon(), static_cast<UINT>(MB_ICONWARNING));
    }
    EXPECT_EQ(dlg.getFileName(0).str(), u"Door.avi");
    EXPECT_EQ(dlg.getFileName(1).str(), u"Yard.avi");
    EXPECT_EQ(dlg.getFileName(2).str(), u"door.avi");
    EXPECT_EQ(dlg.getFileName(64).str(), u"");
}

namespace {

constexpr UINT IDD_GRID_PARENT = 9650;
const ui::dialog_template_registration grid_parent{{IDD_GRID_PARENT,
                                                    WS_POPUP | WS_CAPTION | WS_VISIBLE,
                                                    0,
                                                    0,
                                                    0,
                                                    280,
                                                    150,
                                                    u"Grid made from code",
                                                    u"MS Shell Dlg",
                                                    8,
                                                    {}}};

} // namespace

// The viewer's grid wrapper made from code creates the second grid: with only that class in the
// registry it hosts a live grid that takes rows and texts.
TEST_F(AviFileNames, GridWrapperMadeFromCodeHostsTheSecondGrid) {
    // SetUp registered the module's classes. With the key of CLSID_grid gone, a wrapper that asked
    // for that class would find nothing, so a live control below has to come from the other one.
    ASSERT_TRUE(com::update_registry([](com::registry& r) {
        r.delete_tree(std::string(com::classes_root) + "\\CLSID\\" + com::guid_to_string(grid::CLSID_grid));
        return true;
    }));
    CDialog parent(IDD_GRID_PARENT);
    ASSERT_TRUE(parent.Create(IDD_GRID_PARENT));
    zuSpreadEx grid;
    ASSERT_TRUE(grid.Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(10, 10, 400, 200), &parent, 1002));
    ASSERT_NE(com::control_of(grid.m_hWnd), nullptr) << "a live grid";
    grid.setMaxCols(3);
    grid.setMaxRows(0);
    grid.addRow(1, u"Gate", u"Channel 1");
    grid.addRow(2, u"Yard", u"Channel 2");
    EXPECT_EQ(grid.rowCount(), 2);
    // cellText takes the row first and the cell helper the column first: (2, 1) means row 2,
    // column 1 here, but column 2, row 1 in the next check.
    EXPECT_EQ(grid.cellText(2, 1), u"Yard");
    EXPECT_EQ(cell(grid.m_hWnd, 2, 1), u"Channel 1");
    driver::grab(parent.m_hWnd, "zuspreadex");
    grid.DestroyWindow();
    parent.DestroyWindow();
}

// Channels 0 and 2 of slot 0 are marked as saving. The box must outlast a No to its question, four
// messages that name no saving channel and the end of channel 0. The end of channel 2 leaves
// nothing saving and closes the box with IDOK, without a click on its button.
TEST(LiveSaveBox, ClosesWhenTheLastSavingChannelEnds) {
    driver d;
    zuSaveAviDlg dlg;
    BYTE table[8][16] = {};
    table[0][0] = table[0][2] = 1;
    dlg.setTable(table);
    std::vector<bool> open;
    bool note_hidden = false;
    d.on_dialog(IDD_SAVE_AVI, [&](HWND h) {
        EXPECT_EQ(driver::text(h), text_of(30114));
        EXPECT_EQ(driver::text(driver::control(h, 111)), text_of(30103));
        EXPECT_EQ(driver::text(driver::control(h, IDOK)), text_of(10116));
        note_hidden = !IsWindowVisible(driver::control(h, 112));
        EXPECT_EQ(GetWindowLong(h, GWL_STYLE) & WS_SYSMENU, 0);
        driver::grab(h, "zuSaveAviDlg");
        auto still_open = [&] { open.push_back(driver::find_dialog(IDD_SAVE_AVI) == h); };
        // Escape asks whether to stop the saving; No keeps it.
        d.answer_message_boxes({IDNO});
        driver::press_key(driver::control(h, IDOK), Qt::Key_Escape);
        still_open();
        EXPECT_EQ(d.message_boxes().size(), 1u);
        if (!d.message_boxes().empty()) {
            EXPECT_EQ(d.message_boxes()[0].text, text_of(30222));
        }
        // The first parameter is the slot, 0 to 7, and the second the channel, 0 to 15. The values
        // 8, 16 and -1 lie just outside the 8 by 16 table and must be dropped before they are used
        // as indexes.
        SendMessage(h, WM_AVI_SAVE_ENDED, 0, 1); // not saving
        SendMessage(h, WM_AVI_SAVE_ENDED, 8, 0); // no such slot
        SendMessage(h, WM_AVI_SAVE_ENDED, 0, 16);
        SendMessage(h, WM_AVI_SAVE_ENDED, 0, -1);
        still_open();
        SendMessage(h, WM_AVI_SAVE_ENDED, 0, 0);
        still_open();
        SendMessage(h, WM_AVI_SAVE_ENDED, 0, 2);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(open, (std::vector<bool>{true, true, true}));
    EXPECT_TRUE(note_hidden);
}

// The mark sits in the table's last cell, slot 7 and channel 15. The button ends the box while
// that channel is still marked, and table() still holds the 1 afterwards: a stop does not clear
// it.
TEST(LiveSaveBox, StopEndsAtOnceAndEdition71ShowsItsNote) {
    driver d;
    zuSaveAviDlg dlg;
    dlg.setCompanyCode(71);
    BYTE table[8][16] = {};
    table[7][15] = 1;
    dlg.setTable(table);
    bool note = false;
    d.on_dialog(IDD_SAVE_AVI, [&](HWND h) {
        note = IsWindowVisible(driver::control(h, 112));
        driver::click(driver::control(h, IDOK));
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(note);
    EXPECT_EQ(dlg.table()[7][15], 1);
}

// The two paths are joined by a carriage return and line feed, and the text read back from control
// 219 must keep that break unchanged.
TEST(AviResult, ShowsTheFilesWritten) {
    driver d;
    zuAVIResultDlg dlg;
    dlg.setResultText(CString(u"/home/op/a.avi\r\n/home/op/b.avi"));
    std::u16string shown, box;
    d.on_dialog(IDD_AVI_RESULT, [&](HWND h) {
        EXPECT_EQ(driver::text(h), text_of(20484));
        box = driver::text(driver::control(h, 114));
        EXPECT_EQ(driver::text(driver::control(h, IDOK)), text_of(10002));
        shown = driver::text(driver::control(h, 219));
        driver::grab(h, "zuAVIResultDlg");
        driver::click(driver::control(h, IDOK));
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(box, text_of(20435));
    EXPECT_EQ(shown, u"/home/op/a.avi\r\n/home/op/b.avi");
}

} // namespace
