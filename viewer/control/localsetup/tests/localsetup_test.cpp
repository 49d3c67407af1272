/*
 * These tests drive the local setup dialog the way an operator would: they click, type, pick menu
 * commands and answer message boxes, then check both the controls and the address book data behind
 * them. Some host the connection page alone in a plain window, others run the whole frame with
 * DoModal, where a handler registered with on_dialog does the work inside the modal loop. Answers,
 * menu choices and file choices are queued on the driver before the click that needs them, because
 * the click does not return until the box or menu is done. The page edits its own m_groups, and
 * the caller's groups change only when the frame is closed with OK. The fixture must have loaded
 * the grid module and the language table first, since messages are recognised by comparing their
 * texts with that table.
 */
#include "localsetup/localsetup.h"
#include "test_support/grid_keys.h"
#include "test_support/temp_folder.h"
#include "test_support/build_paths.h"

#include "com/registry.h"
#include "com/server.h"
#include "dialogs_input/input_dialogs.h"
#include "lang/language_table.h"
#include "ui/testing/driver.h"
#include "ui/window.h"
#include "viewer_settings/module_settings.h"
#include "viewer_settings/setup_file.h"
#include "setup_display/zusetup_config.h"
#include "win/strconv.h"

#include <QApplication>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

namespace {

using ui::testing::driver;

// The frame's dialog id. A handler for it has to be registered with on_dialog before DoModal, as
// DoModal returns only once that dialog is closed.
constexpr UINT IDD_MAIN = 176;
// IDC_TAB, IDC_RESTORE and IDC_BACKUP are looked up on the frame's window, the others on the
// connection page's. IDC_NAME serves twice: it is also the edit in the group-name dialog.
constexpr int IDC_TREE = 215, IDC_DVR_GRID = 237, IDC_CLIENT_GRID = 228, IDC_NAME = 219, IDC_HOST = 233,
              IDC_PORT = 282, IDC_USER = 235, IDC_PASSWORD = 290, IDC_ADD = 203, IDC_MODIFY = 204,
              IDC_DELETE = 205, IDC_TAB = 285, IDC_RESTORE = 562, IDC_BACKUP = 563;

// Each pair in `cams` is a wall position counted from 0 and a camera counted from 1, so {{0, 1},
// {1, 2}} puts camera 1 at the first position and camera 2 at the second. Camera 0 means that the
// recorder does not use the position. The other fields hold values the page accepts, so a test can
// press MODIFY after changing just one of them.
_DVR_INFO recorder(const char16_t* name, const char16_t* host,
                   std::initializer_list<std::pair<int, int>> cams) {
    _DVR_INFO d;
    d.name = name;
    d.host = host;
    d.port = 8000;
    d.user_id = u"admin";
    d.password = u"pw";
    d.retry_count = 3;
    for (auto [pos, cam] : cams)
        d.cameras[pos] = static_cast<BYTE>(cam);
    return d;
}

// One group "Lobby" whose recorders take the positions their cameras name.
_GROUP_INFO lobby(std::vector<_DVR_INFO> dvrs) {
    // The map and the recorders' own camera lists describe the same assignment from two sides, and
    // this helper derives the first from the second. Tests that need the two to disagree edit the
    // group afterwards.
    _GROUP_INFO g;
    g.name = u"Lobby";
    // {-1, -1} marks a free position. The fill has to come before the loop, which writes just the
    // positions that some recorder uses.
    g.camera_map.fill({-1, -1});
    // `i` becomes the recorder's index in the map, so the map is right only for this order of
    // `dvrs`. If two recorders name the same position, the later one takes it.
    for (std::size_t i = 0; i < dvrs.size(); ++i)
        for (int p = 0; p < wall_positions; ++p)
            if (dvrs[i].cameras[p])
                g.camera_map[p] = {static_cast<SHORT>(i), static_cast<SHORT>(dvrs[i].cameras[p])};
    // Moved in last, because the loop above still reads the cameras from the parameter.
    g.dvrs = std::move(dvrs);
    return g;
}

// Each test gets a folder, a registry and a configuration place of its own, so what one test
// registers or saves does not reach the next.
class local_setup : public ::testing::Test {
protected:
    // The order matters: the paths are pointed into the test's folder first, then the grid module
    // is loaded and registered, and the language table comes last. A test body runs only if every
    // ASSERT here held.
    void SetUp() override {
        ::setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
        ::setenv("DURVEL_REGISTRY", (folder_ + "/registry").c_str(), 1);
        // Set before DllRegisterServer is called below, so that the grid's registration goes into
        // this test's registry.
        com::set_registry_path(folder_ + "/registry");
        // RTLD_NOW resolves the module's symbols at once, so an unresolved function fails at the
        // check below and not later in the middle of a test.
        module_ = ::dlopen(GRID_MODULE, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(module_, nullptr);
        auto register_server = reinterpret_cast<DllRegisterServer_fn>(::dlsym(module_, "DllRegisterServer"));
        ASSERT_EQ(register_server(), S_OK);
        // Without the table there would be nothing to tell one message from another: text() and
        // shown() both compare with its strings.
        ASSERT_TRUE(lang::load_language_table(LANG_FOLDER, 0, viewer::module_language_table(),
                                              lang::load_options{2047, WORD{1033}}));
        // This only names the file. It does not exist until something saves to it, which the
        // restore test does itself.
        setup_path_ = folder_ + "/setup.bin";
    }
    void TearDown() override {
        ::dlclose(module_);
        // Replaces the path chosen in SetUp, so that code running after this test does not go on
        // using the test's folder.
        com::set_registry_path({});
    }

    // Expected wordings are fetched by id from the loaded table, so a reworded text needs no
    // change in the tests.
    static std::u16string text(lang::text_id id) { return viewer::language_text(id); }

    // The texts of the message boxes shown so far, as text ids; every one under caption 10058 or
    // 10144.
    std::vector<lang::text_id> shown(const driver& d) {
        // Covers every box since the last clear_message_boxes, in the order shown. A test that
        // wants just the boxes of its next step has to clear the list first, otherwise the earlier
        // ids come back as well.
        std::vector<lang::text_id> ids;
        for (const auto& box : d.message_boxes()) {
            // 0 stays in the list when a box has a text that is not among the ids below. A new
            // message therefore has to be added there before a test can expect it; until then the
            // comparison fails with a 0 in its place.
            lang::text_id found = 0;
            for (lang::text_id id : {20303, 20304, 30068, 30069, 30070, 30071, 30072, 30073, 30074, 30107,
                                     30108, 30109, 30131, 30132})
                if (box.text == text(id))
                    found = id;
            // Checked here for every box, so the tests compare ids only and still notice a box
            // under a wrong caption.
            EXPECT_TRUE(box.caption == text(10058) || box.caption == text(10144));
            ids.push_back(found);
        }
        return ids;
    }

    // Has to stay above folder_: members are initialised in the order they are declared, and
    // folder_ reads the path from temp_.
    test_support::temp_folder temp_{"localsetup"};
    const std::string folder_ = temp_.path();
    std::string setup_path_;
    void* module_ = nullptr;
};

// Walks the tree by the control's own message, so a test sees the items the operator sees. `how`
// is a TVGN_ code; TVGN_ROOT needs no starting item. The result is null when there is no such
// item, for example after the last sibling.
HTREEITEM next(HWND tree, WPARAM how, HTREEITEM from) {
    return reinterpret_cast<HTREEITEM>(
        SendMessage(tree, TVM_GETNEXTITEM, how, reinterpret_cast<LPARAM>(from)));
}

// Lets the page take what a menu posted to it.
void pump() {
    // PeekMessage does not wait, so the loop ends as soon as the queue is empty. Messages posted
    // while another one is dispatched are still taken, because the queue is asked again on each
    // round.
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
}

// Clicks a tree item where it is shown.
// Where a tree item is shown; the item goes in where the rectangle comes out.
RECT item_rect(HWND tree, HTREEITEM item) {
    // TVM_GETITEMRECT reads the item's handle from the start of the very rectangle it fills.
    // memcpy puts the handle there without treating a RECT as a pointer variable, and the RECT is
    // large enough to hold it.
    RECT rc{};
    std::memcpy(&rc, &item, sizeof item);
    // TRUE asks for the rectangle of the item's text, not of the whole row. An item that is not
    // displayed gives an empty rectangle, which callers detect by bottom not being greater than
    // top.
    if (!SendMessage(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&rc)))
        return RECT{};
    return rc;
}

// The click goes to the middle of the item's text, and the pump then lets the page act on what the
// click posted. For a right click the menu choice must already be queued. The ASSERT leaves only
// this helper: the test is marked as failed but carries on after the call.
void click_item(HWND tree, HTREEITEM item, bool right = false) {
    RECT rc = item_rect(tree, item);
    ASSERT_GT(rc.bottom, rc.top) << "the item is shown";
    driver::click_at(tree, POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2}, right);
    pump();
}

// The view behind a grid window may be the table itself or a widget that contains it, so both are
// tried. Null means that the window has no view or that no table was found in it.
QTableWidget* table_of(HWND grid) {
    QWidget* w = ui::view_of(grid);
    if (!w)
        return nullptr;
    if (auto* t = qobject_cast<QTableWidget*>(w))
        return t;
    return w->findChild<QTableWidget*>();
}

// A person typing into a grid cell (row and column from 1).
void type_cell(HWND grid, int c, int r, const QString& value) {
    // Changing the item's text raises the table's change signal, so the page checks the value as
    // if it had been entered, but no editor is opened and no key is sent. Column 3, row 1 here is
    // item(0, 2) in Qt's counting. Tests about the keys themselves use the test_support helpers
    // instead.
    QTableWidget* t = table_of(grid);
    ASSERT_NE(t, nullptr);
    ASSERT_NE(t->item(r - 1, c - 1), nullptr);
    t->item(r - 1, c - 1)->setText(value);
}

// A missing table or item gives "?", which no expectation here uses, so the check fails with a
// readable value instead of stopping the run.
QString cell(HWND grid, int c, int r) {
    QTableWidget* t = table_of(grid);
    return t && t->item(r - 1, c - 1) ? t->item(r - 1, c - 1)->text() : QString("?");
}

// The password is emptied each time, and an ADD with an empty password is accepted. The camera
// grid is left alone: an ADD also needs a camera there, either typed by the test or offered by the
// page.
void fill_fields(HWND page, const std::u16string& name, const std::u16string& host,
                 const std::u16string& port, const std::u16string& user) {
    driver::replace_text(driver::control(page, IDC_NAME), name);
    driver::replace_text(driver::control(page, IDC_HOST), host);
    driver::replace_text(driver::control(page, IDC_PORT), port);
    driver::replace_text(driver::control(page, IDC_USER), user);
    driver::replace_text(driver::control(page, IDC_PASSWORD), u"");
}

// One long walk through the page in which each part starts from what the last one left: refused
// entries, an accepted ADD, a delete, a MODIFY, then the tree's menus. Moving a step changes the
// recorder indices and the list of messages that later steps expect.
TEST_F(local_setup, ConnectionPageEditsGroupsAndRecorders) {
    driver d;
    zusetup_connection page_object;
    zusetup_connection* page = &page_object;
    // Gate holds positions 0 and 1, so the first two columns of row 1 are taken and column 3 is
    // the first free one.
    page->m_groups = {lobby({recorder(u"Gate", u"10.0.0.1", {{0, 1}, {1, 2}})})};
    // The page lives in a window of its own, as on the frame's tab.
    CWnd host;
    ASSERT_TRUE(
        host.CreateEx(0, WC_STATIC, u"Local Setup", WS_POPUP | WS_VISIBLE, RECT{0, 0, 800, 480}, nullptr, 0));
    ASSERT_TRUE(page->Create(178, &host));
    page->ShowWindow(SW_SHOW);
    {
        HWND p = page->m_hWnd;
        HWND tree = driver::control(p, IDC_TREE);
        HWND dvr_grid = driver::control(p, IDC_DVR_GRID), client_grid = driver::control(p, IDC_CLIENT_GRID);
        // The last recorder starts selected and shown.
        EXPECT_EQ(page->selected_level(), 2);
        EXPECT_EQ(driver::text(driver::control(p, IDC_NAME)), u"Gate");
        // Column 2 of row 1 is position 1, where Gate has camera 2. Position 2 belongs to nobody,
        // so the client grid shows "x" in column 3.
        EXPECT_EQ(cell(dvr_grid, 2, 1), "2");
        EXPECT_EQ(cell(client_grid, 1, 1), "1");
        EXPECT_EQ(cell(client_grid, 3, 1), "x");
        // A horizontal scroll bar whose maximum is 0 has nothing to scroll, which means that the
        // columns fit the grid's width.
        for (HWND grid : {dvr_grid, client_grid})
            EXPECT_EQ(table_of(grid)->horizontalScrollBar()->maximum(), 0) << "all eight columns show";

        HTREEITEM root = next(tree, TVGN_ROOT, nullptr);
        HTREEITEM group = next(tree, TVGN_CHILD, root);
        click_item(tree, group);
        // Levels are 0 for the root, 1 for a group and 2 for a recorder. With a group selected
        // there is no recorder to change, so MODIFY has to be disabled, while ADD works on that
        // group.
        ASSERT_EQ(page->selected_level(), 1);
        EXPECT_FALSE(IsWindowEnabled(driver::control(p, IDC_MODIFY)));

        // Refusals, in the order the fields are checked.
        struct refusal {
            const char16_t *name, *host, *port, *user;
        };
        // Each row breaks one rule and keeps the other fields valid: no name, no host, no user,
        // port 0 and port 65536. All five are answered with message 30069, so the accepted ports
        // lie between 1 and 65535.
        for (auto r : {refusal{u"", u"h", u"80", u"u"}, refusal{u"n", u"", u"80", u"u"},
                       refusal{u"n", u"h", u"80", u""}, refusal{u"n", u"h", u"0", u"u"},
                       refusal{u"n", u"h", u"65536", u"u"}}) {
            fill_fields(p, r.name, r.host, r.port, r.user);
            driver::click(driver::control(p, IDC_ADD));
        }
        // These fields pass every check, with the port at its upper limit. They stay in the edits,
        // and the later successful ADD uses them without filling them in again.
        fill_fields(p, u"Yard", u"10.0.0.2", u"65535", u"op");
        driver::click(driver::control(p, IDC_ADD)); // no camera yet
        // A position taken by Gate, then the same camera twice.
        type_cell(dvr_grid, 1, 1, "5");
        // Position 0 is Gate's, so the entry is refused with 20304 and the cell goes back to 0.
        EXPECT_EQ(cell(dvr_grid, 1, 1), "0");
        // Position 2 is free, so camera 3 is taken and the client grid shows it at once, before
        // any ADD.
        type_cell(dvr_grid, 3, 1, "3");
        EXPECT_EQ(cell(client_grid, 3, 1), "3");
        // Position 3 is free as well, but this recorder already shows camera 3 at position 2. A
        // camera may appear once per recorder, so the entry is refused with 20303.
        type_cell(dvr_grid, 4, 1, "3");
        EXPECT_EQ(cell(dvr_grid, 4, 1), "0");
        // Eight boxes in order: five for the refused fields, 30071 for the ADD without a camera,
        // 20304 for the taken position and 20303 for the repeated camera.
        EXPECT_EQ(shown(d),
                  (std::vector<lang::text_id>{30069, 30069, 30069, 30069, 30069, 30071, 20304, 20303}));
        for (const auto& box : d.message_boxes())
            EXPECT_EQ(box.icon(), static_cast<UINT>(MB_ICONWARNING));
        d.clear_message_boxes();
        // The same fields as before now succeed, because the recorder grid holds one accepted
        // camera.
        driver::click(driver::control(p, IDC_ADD));
        EXPECT_TRUE(d.message_boxes().empty());
        ASSERT_EQ(page->m_groups[0].dvrs.size(), 2u);
        EXPECT_EQ(page->m_groups[0].dvrs[1].port, 65535);
        // Yard was appended as recorder 1, and position 2 now points to it.
        EXPECT_EQ(page->m_groups[0].camera_map[2].dvr, 1);
        EXPECT_EQ(page->m_groups[0].camera_map[0].dvr, 0) << "Gate keeps its position";
        driver::grab(p, "localsetup_connection_page");

        // Delete Gate: its positions free up and Yard becomes recorder 0.
        HTREEITEM gate = next(tree, TVGN_CHILD, next(tree, TVGN_CHILD, next(tree, TVGN_ROOT, nullptr)));
        click_item(tree, gate);
        ASSERT_EQ(page->selected_dvr(), 0);
        // One answer is used up per box, so the first DELETE is declined and the second goes
        // through.
        d.answer_message_boxes({IDNO, IDYES});
        driver::click(driver::control(p, IDC_DELETE));
        ASSERT_EQ(page->m_groups[0].dvrs.size(), 2u) << "No keeps the recorder";
        driver::click(driver::control(p, IDC_DELETE));
        EXPECT_EQ(shown(d), (std::vector<lang::text_id>{30072, 30072}));
        EXPECT_EQ(d.message_boxes().back().icon(), static_cast<UINT>(MB_ICONQUESTION));
        ASSERT_EQ(page->m_groups[0].dvrs.size(), 1u);
        // Deleting recorder 0 has two effects on the map: its own positions become -1, and higher
        // recorder indices move down by one. Position 2 therefore changes from recorder 1 to
        // recorder 0 and keeps camera 3. Without the second effect it would point past the end of
        // the list.
        EXPECT_EQ(page->m_groups[0].camera_map[0].dvr, -1);
        EXPECT_EQ(page->m_groups[0].camera_map[2].dvr, 0);
        EXPECT_EQ(page->m_groups[0].camera_map[2].camera, 3);

        // Modify Yard's name.
        EXPECT_EQ(page->selected_level(), 2);
        // No click is needed first, because the page has selected the remaining recorder after the
        // delete.
        driver::replace_text(driver::control(p, IDC_NAME), u"Yard 2");
        driver::click(driver::control(p, IDC_MODIFY));
        EXPECT_EQ(page->m_groups[0].dvrs[0].name, u"Yard 2");

        d.clear_message_boxes();
        // The root's menu offers only "Add Group"; a recorder's none.
        d.choose_menu_commands({0});
        // The queued 0 closes the menu without a choice, so just its contents are tested and the
        // book stays as it is.
        click_item(tree, next(tree, TVGN_ROOT, nullptr), true);
        ASSERT_EQ(d.menus_shown().size(), 1u);
        ASSERT_EQ(d.menus_shown()[0].size(), 1u);
        EXPECT_EQ(d.menus_shown()[0][0].id, 32768u);
        EXPECT_EQ(d.menus_shown()[0][0].text, text(20503));
        // A second group, shown after the tree is filled again.
        _GROUP_INFO named;
        named.name = u"Dock";
        // Adding to m_groups directly does not reach the tree, which is filled when the page is
        // created. The page object keeps its groups while its window is destroyed and made again,
        // but the old window handles are dead, so the tree is looked up anew.
        page->m_groups.push_back(named);
        page->DestroyWindow();
        ASSERT_TRUE(page->Create(178, &host));
        tree = driver::control(page->m_hWnd, IDC_TREE);

        // A group's menu offers only "Delete Group".
        HTREEITEM dock = next(tree, TVGN_NEXT, next(tree, TVGN_CHILD, next(tree, TVGN_ROOT, nullptr)));
        // Both the menu command and the answer to the question it leads to are queued first, as
        // both are needed before click_item returns.
        d.answer_message_boxes({IDYES});
        d.choose_menu_commands({32769});
        click_item(tree, dock, true);
        EXPECT_EQ(d.menus_shown().back().size(), 1u);
        EXPECT_EQ(page->m_groups.size(), 1u);
        EXPECT_EQ(shown(d), (std::vector<lang::text_id>{30068}));
    }
    // The recorder must have come unchanged through the new window and the deletion of the other
    // group.
    ASSERT_EQ(page->m_groups[0].dvrs.size(), 1u);
    EXPECT_EQ(page->m_groups[0].dvrs[0].name, u"Yard 2");
    EXPECT_EQ(page->m_groups[0].dvrs[0].host, u"10.0.0.2");
    EXPECT_EQ(page->m_groups[0].dvrs[0].cameras[2], 3);
    page->DestroyWindow();
    host.DestroyWindow();
}

// The page in a window of its own, as on the frame's tab.
void show_page(zusetup_connection& page, CWnd& host) {
    // Callers destroy the page before `host`, since the page's window is a child of it. A failed
    // ASSERT returns from this helper only, not from the test that called it.
    ASSERT_TRUE(
        host.CreateEx(0, WC_STATIC, u"Local Setup", WS_POPUP | WS_VISIBLE, RECT{0, 0, 800, 480}, nullptr, 0));
    ASSERT_TRUE(page.Create(178, &host));
    page.ShowWindow(SW_SHOW);
}

// Yard still lists camera 5 at the first position, which Gate holds: clearing that cell is refused
// like typing into it, and the client grid goes on showing Gate's camera there.
TEST_F(local_setup, ClearingAPositionHeldByAnotherRecorderIsRefused) {
    driver d;
    zusetup_connection page;
    page.m_groups = {
        lobby({recorder(u"Gate", u"10.0.0.1", {{1, 2}}), recorder(u"Yard", u"10.0.0.2", {{2, 3}, {3, 4}})})};
    // Makes the two sides disagree on purpose: the map gives position 0 to Gate, while Yard's own
    // list claims it with camera 5. The map decides who holds a position.
    page.m_groups[0].camera_map[0] = {0, 1};
    page.m_groups[0].dvrs[1].cameras[0] = 5;
    CWnd host;
    show_page(page, host);
    HWND dvr_grid = driver::control(page.m_hWnd, IDC_DVR_GRID);
    HWND client_grid = driver::control(page.m_hWnd, IDC_CLIENT_GRID);
    ASSERT_EQ(page.selected_dvr(), 1);
    // The recorder grid shows the selected recorder's own list and the client grid shows the map,
    // so the same position reads 5 in one and 1 in the other.
    ASSERT_EQ(cell(dvr_grid, 1, 1), "5");
    ASSERT_EQ(cell(client_grid, 1, 1), "1");
    type_cell(dvr_grid, 1, 1, "0");
    EXPECT_EQ(shown(d), (std::vector<lang::text_id>{20304}));
    // A refused entry and an accepted one both leave 0 here, so this value alone proves little.
    // The message and the unchanged client grid are what show the refusal.
    EXPECT_EQ(cell(dvr_grid, 1, 1), "0");
    EXPECT_EQ(cell(client_grid, 1, 1), "1") << "the client grid keeps Gate";
    // A free position of Yard's own is cleared as before.
    d.clear_message_boxes();
    type_cell(dvr_grid, 3, 1, "0");
    EXPECT_TRUE(d.message_boxes().empty());
    EXPECT_EQ(cell(client_grid, 3, 1), "x");
    // Storing Yard without a camera at position 0 must not free that position in the map, because
    // the map entry belongs to Gate.
    driver::click(driver::control(page.m_hWnd, IDC_MODIFY));
    EXPECT_EQ(shown(d), (std::vector<lang::text_id>{}));
    EXPECT_EQ(page.m_groups[0].camera_map[0].dvr, 0) << "Gate keeps its position";
    EXPECT_EQ(page.m_groups[0].camera_map[0].camera, 1);
    page.DestroyWindow();
    host.DestroyWindow();
}

// The edit takes 31 characters, but a recorder takes 31 bytes: a longer password is refused.
TEST_F(local_setup, APasswordLongerThanARecorderTakesIsRefused) {
    driver d;
    zusetup_connection page;
    page.m_groups = {lobby({recorder(u"Gate", u"10.0.0.1", {{0, 1}})})};
    CWnd host;
    show_page(page, host);
    ASSERT_EQ(page.selected_dvr(), 0);
    // Both passwords have 16 characters, so only their length in bytes tells them apart. The
    // accented letter takes two bytes in UTF-8: 16 of them make 32 bytes, one too many, while 15
    // of them and an "x" make 31 and just fit. The refused case runs first, while the stored
    // password is still "pw".
    const struct {
        std::u16string password;
        bool taken;
    } cases[] = {{std::u16string(16, u'\u00e9'), false}, {std::u16string(15, u'\u00e9') + u"x", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.password.size());
        d.clear_message_boxes();
        // Pasted: these letters cannot be typed as keys here.
        SetWindowText(driver::control(page.m_hWnd, IDC_PASSWORD), c.password.c_str());
        driver::click(driver::control(page.m_hWnd, IDC_MODIFY));
        EXPECT_EQ(shown(d), c.taken ? std::vector<lang::text_id>{} : std::vector<lang::text_id>{30069});
        EXPECT_EQ(page.m_groups[0].dvrs[0].password, c.taken ? c.password : u"pw");
    }
    page.DestroyWindow();
    host.DestroyWindow();
}

TEST_F(local_setup, TreeShowsItsPicturesAndOpensMenusAtTheClickedItem) {
    driver d;
    zusetup_connection page;
    page.m_groups = {lobby({recorder(u"Gate", u"10.0.0.1", {{0, 1}})})};
    CWnd host;
    show_page(page, host);
    HWND tree = driver::control(page.m_hWnd, IDC_TREE);
    HTREEITEM root = next(tree, TVGN_ROOT, nullptr);
    HTREEITEM group = next(tree, TVGN_CHILD, root);
    HTREEITEM gate = next(tree, TVGN_CHILD, group);
    ASSERT_NE(gate, nullptr);

    // The book, a group and a recorder each have their own picture.
    auto* view = qobject_cast<QTreeWidget*>(ui::view_of(tree));
    ASSERT_NE(view, nullptr);
    std::vector<QImage> pictures;
    for (HTREEITEM item : {root, group, gate}) {
        TVITEM info{};
        info.mask = TVIF_HANDLE | TVIF_IMAGE;
        info.hItem = item;
        ASSERT_TRUE(SendMessage(tree, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&info)));
        // The expected index is the number of pictures collected so far: 0 for the book, 1 for the
        // group and 2 for the recorder. That is the order in which the tree's image list is
        // filled.
        EXPECT_EQ(info.iImage, static_cast<int>(pictures.size()));
        // In this toolkit an item handle is the address of the Qt item, which is how the test gets
        // at the icon that is really drawn.
        QIcon icon = reinterpret_cast<QTreeWidgetItem*>(item)->icon(0);
        ASSERT_FALSE(icon.isNull());
        // Brought to one size and one format, so that the comparisons below are decided by the
        // pixels and not by how each image is stored.
        pictures.push_back(icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32));
    }
    EXPECT_NE(pictures[0], pictures[1]);
    EXPECT_NE(pictures[1], pictures[2]);
    EXPECT_NE(pictures[0], pictures[2]);

    // A recorder's menu is empty and opens where the button went down.
    RECT rc = item_rect(tree, gate);
    ASSERT_GT(rc.bottom, rc.top);
    POINT at{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
    d.choose_menu_commands({0});
    driver::click_at(tree, at, true);
    pump();
    ASSERT_EQ(d.menus_shown().size(), 1u);
    EXPECT_TRUE(d.menus_shown()[0].empty());
    // The click was given in the tree's client coordinates, but menus open at screen coordinates.
    // The point is converted in place, so this has to come after the click that uses it.
    ClientToScreen(tree, &at);
    EXPECT_EQ(d.menu_points()[0].x, at.x);
    EXPECT_EQ(d.menu_points()[0].y, at.y);

    // Empty tree space offers nothing and keeps the selection.
    click_item(tree, group);
    // A selected group gives the last check something to lose: if the click on empty space cleared
    // or moved the selection, the level would change.
    ASSERT_EQ(page.selected_level(), 1);
    RECT client{};
    GetClientRect(tree, &client);
    TVHITTESTINFO hit{};
    // The point lies four pixels above the tree's lower edge. The hit test makes sure that no item
    // is there, since otherwise the click below would test something else.
    hit.pt = POINT{client.right / 2, client.bottom - 4};
    ASSERT_EQ(SendMessage(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 0)
        << "the point is below the items";
    driver::click_at(tree, hit.pt, true);
    pump();
    // Still the one menu from the recorder's click; the empty space has added none.
    EXPECT_EQ(d.menus_shown().size(), 1u);
    EXPECT_EQ(page.selected_level(), 1);
    page.DestroyWindow();
    host.DestroyWindow();
}

TEST_F(local_setup, FrameRefusesOkWhileAGroupIsEmptyThenCopiesBack) {
    _GROUP_INFO dock;
    dock.name = u"Dock";
    dock.camera_map.fill({-1, -1});
    // Dock has no recorders, which is the one thing that keeps OK from being accepted here.
    std::vector<_GROUP_INFO> groups{lobby({recorder(u"Gate", u"10.0.0.1", {{0, 1}})}), dock};
    client_settings settings{};
    settings.save_folder[0] = u'/';
    zusetup_main_dlg dlg;
    // The dialog gets pointers to the caller's data but works on a copy of its own, so `groups`
    // can be checked for changes while the dialog is still open. Both objects have to outlive
    // DoModal.
    dlg.setAddressBook(&groups, &settings);
    dlg.setSetupFile(setup_path_, 0);
    driver d;
    d.on_dialog(IDD_MAIN, [&](HWND h) {
        EXPECT_FALSE(IsWindowVisible(driver::control(h, IDC_BACKUP))) << "only company code 28 offers backup";
        EXPECT_TRUE(IsWindowVisible(dlg.connection_page()->m_hWnd));
        EXPECT_FALSE(IsWindowVisible(dlg.config_page()->m_hWnd));
        driver::grab(h, "localsetup_frame");
        // A refused OK leaves the frame open, so the handler can go on with the same window: it
        // deletes the empty group through the tree's menu and presses OK once more.
        driver::click(driver::control(h, IDOK));
        EXPECT_EQ(shown(d), (std::vector<lang::text_id>{30074}));
        EXPECT_EQ(groups.size(), 2u) << "nothing copied back";
        HWND tree = driver::control(dlg.connection_page()->m_hWnd, IDC_TREE);
        d.answer_message_boxes({IDYES});
        d.choose_menu_commands({32769});
        click_item(tree, next(tree, TVGN_NEXT, next(tree, TVGN_CHILD, next(tree, TVGN_ROOT, nullptr))), true);
        driver::click(driver::control(h, IDOK));
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].name, u"Lobby");
    EXPECT_EQ(settings.save_folder[0], u'/');
}

// The recorder grid takes the keyboard as a spreadsheet does: typed cameras go cell after cell with
// Right, Return moves down a row, and none of these keys reaches the dialog's OK.
TEST_F(local_setup, TheRecorderGridTakesItsKeysAndReturnStaysInIt) {
    std::vector<_GROUP_INFO> groups{lobby({recorder(u"Gate", u"10.0.0.1", {{0, 1}})})};
    client_settings settings{};
    settings.save_folder[0] = u'/';
    zusetup_main_dlg dlg;
    dlg.setAddressBook(&groups, &settings);
    dlg.setSetupFile(setup_path_, 0);
    driver d;
    // The results are kept outside the handler because the most important one, whether Return
    // closed the frame, is judged together with DoModal's own result.
    bool open_after_return = false;
    QString typed;
    int row_after = -1, column_after = -1;
    d.on_dialog(IDD_MAIN, [&](HWND h) {
        HWND grid = driver::control(dlg.connection_page()->m_hWnd, IDC_DVR_GRID);
        QTableWidget* table = table_of(grid);
        ASSERT_NE(table, nullptr);
        // Row 0 and column 1 counted from 0, which is cell(grid, 2, 1) in the counting from 1 used
        // by cell().
        test_support::click_table_cell(*table, 0, 1);
        // Keys go to whatever has the focus at that moment and not always to the table, because an
        // open cell editor takes the focus for itself. Sending them to the table would miss the
        // way a person's keys travel.
        const auto key = [](Qt::Key k) {
            QWidget* focus = QApplication::focusWidget();
            ASSERT_NE(focus, nullptr);
            QTest::keyClick(focus, k);
            pump();
        };
        // Starting in column 1, the two Right keys lead to column 3, and Return then moves from
        // row 0 to row 1. The final place is therefore row 1, column 3, with 2, 3 and 4 left
        // behind in three cells.
        for (Qt::Key k : {Qt::Key_2, Qt::Key_Right, Qt::Key_3, Qt::Key_Right, Qt::Key_4, Qt::Key_Return})
            key(k);
        open_after_return = IsWindowVisible(h) != FALSE;
        typed = cell(grid, 2, 1) + "," + cell(grid, 3, 1) + "," + cell(grid, 4, 1);
        row_after = table->currentRow();
        column_after = table->currentColumn();
        driver::grab(h, "zusetup_main_dlg_grid_keys");
        // If Return had pressed OK, the frame would be gone already, and there would be nothing to
        // cancel.
        if (IsWindowVisible(h))
            driver::click(driver::control(h, IDCANCEL));
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(open_after_return) << "Return in a cell never presses OK";
    EXPECT_EQ(typed, "2,3,4") << "each camera in its own cell";
    EXPECT_EQ(row_after, 1);
    EXPECT_EQ(column_after, 3);
    EXPECT_TRUE(d.message_boxes().empty());
}

// The Client grid only shows which camera each wall position gets: typing into it, F2 or a double
// click open no cell, so nothing a person types there is shown and then dropped; the recorder grid
// beside it still takes its cameras.
TEST_F(local_setup, TheClientGridShowsTheCamerasAndTakesNoTyping) {
    std::vector<_GROUP_INFO> groups{lobby({recorder(u"Gate", u"10.0.0.1", {{0, 1}, {1, 2}})})};
    client_settings settings{};
    settings.save_folder[0] = u'/';
    zusetup_main_dlg dlg;
    dlg.setAddressBook(&groups, &settings);
    dlg.setSetupFile(setup_path_, 0);
    driver d;
    d.on_dialog(IDD_MAIN, [&](HWND h) {
        HWND page = dlg.connection_page()->m_hWnd;
        HWND client = driver::control(page, IDC_CLIENT_GRID), dvr = driver::control(page, IDC_DVR_GRID);
        QTableWidget* table = table_of(client);
        ASSERT_NE(table, nullptr);
        // Two taken positions, a free one beside them and the last cell of the grid. None of them
        // shows a 7, so a typed 7 that got through would be noticed in each.
        const struct {
            int row, column;
            const char* shows;
        } cells[] = {{0, 0, "1"}, {0, 1, "2"}, {0, 2, "x"}, {7, 7, "x"}};
        for (const auto& c : cells) {
            SCOPED_TRACE(testing::Message() << "row " << c.row << ", column " << c.column);
            // This checks real typing through the table, which type_cell would not do: it sets the
            // text directly and would change even a grid that refuses the keyboard.
            test_support::type_into_cell(*table, c.row, c.column, "7");
            pump();
            EXPECT_EQ(cell(client, c.column + 1, c.row + 1).toStdString(), c.shows);
            test_support::click_table_cell(*table, c.row, c.column);
            QTest::keyClick(table, Qt::Key_F2);
            EXPECT_TRUE(test_support::open_cell_editor(*table) == nullptr) << "F2 opens no cell";
            const QPoint at = table->visualRect(table->model()->index(c.row, c.column)).center();
            // visualRect is measured in the table's viewport, so the double click has to be sent
            // to the viewport and not to the table.
            QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, at);
            EXPECT_TRUE(test_support::open_cell_editor(*table) == nullptr) << "a double click opens no cell";
            // Closes an editor that a failed check may have left open, so that one failure does
            // not spill over into the next cell.
            QTest::keyClick(table, Qt::Key_Escape);
            pump();
        }
        test_support::type_into_cell(*table_of(dvr), 0, 2, "3");
        pump();
        EXPECT_EQ(cell(dvr, 3, 1).toStdString(), "3") << "the recorder grid takes its cameras";
        EXPECT_EQ(cell(client, 3, 1).toStdString(), "3") << "and the Client grid shows them";
        driver::grab(page, "zusetup_connection_client_grid");
        driver::click(driver::control(h, IDCANCEL));
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

// The display page's "..." opens the folder browser in the save folder the page shows: a person who
// takes the folder it opens in at once (Return) keeps the save folder, and one who browses starts
// from where the videos go now.
TEST_F(local_setup, TheSaveFolderBrowserOpensInTheSaveFolder) {
    const std::string videos = folder_ + "/videos/";
    std::filesystem::create_directories(videos);
    std::vector<_GROUP_INFO> groups{lobby({recorder(u"Gate", u"10.0.0.1", {{0, 1}})})};
    client_settings settings{};
    // Stored before setAddressBook and DoModal, so the display page starts with this folder in its
    // field.
    viewer::store_text(settings.save_folder, viewer::save_folder_units, win::utf8_to_u16(videos));
    zusetup_main_dlg dlg;
    dlg.setAddressBook(&groups, &settings);
    dlg.setSetupFile(setup_path_, 0);
    driver d;
    std::u16string shown;
    d.on_dialog(IDD_MAIN, [&](HWND h) {
        HWND tabs = driver::control(h, IDC_TAB);
        RECT r{};
        // Tab 1 is the display page. The control gives the tab's rectangle and the click goes to
        // its middle, so the page is reached as an operator would reach it.
        ASSERT_TRUE(SendMessage(tabs, TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r)));
        driver::click_at(tabs, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
        pump();
        HWND page = dlg.config_page()->m_hWnd;
        ASSERT_TRUE(IsWindowVisible(page));
        // An empty entry accepts the file dialog as it opened, so the folder that comes back is
        // the one it started in.
        d.type_in_file_dialogs({{u""}});
        driver::click(driver::control(page, zusetup_config_ids::IDC_BROWSE));
        shown = driver::text(driver::control(page, zusetup_config_ids::IDC_SAVE_FOLDER));
        driver::grab(page, "zusetup_config_browse");
        driver::click(driver::control(h, IDOK));
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    ASSERT_EQ(d.file_dialogs().size(), 1u);
    // Checked apart from the field's text: this proves where the browser opened, while the text
    // proves that taking the folder at once changed nothing.
    EXPECT_EQ(d.file_dialogs()[0].initial_dir, win::utf8_to_u16(videos));
    EXPECT_EQ(shown, win::utf8_to_u16(videos)) << "the folder it opened in, taken at once";
    EXPECT_EQ(viewer::field_text(settings.save_folder, viewer::save_folder_units + 1),
              win::utf8_to_u16(videos));
}

// The passwords are saved after OK; when no key can be made to protect them the operator is told
// and the dialog stays open, rather than the recorders losing their passwords.
TEST_F(local_setup, FrameRefusesOkWhenThePasswordsCannotBeProtected) {
    std::vector<_GROUP_INFO> groups{lobby({recorder(u"Gate", u"10.0.0.1", {{0, 1}})})};
    client_settings settings{};
    zusetup_main_dlg dlg;
    dlg.setAddressBook(&groups, &settings);
    dlg.setSetupFile(setup_path_, 0);
    // An ordinary file stands where a folder is needed, so nothing can be created below it. The
    // configuration path set next points there, which makes creating the key fail.
    std::ofstream(folder_ + "/not-a-folder") << "x";
    ::setenv("XDG_CONFIG_HOME", (folder_ + "/not-a-folder/xdg").c_str(), 1);
    driver d;
    bool open_after = false;
    d.on_dialog(IDD_MAIN, [&](HWND h) {
        driver::click(driver::control(h, IDOK));
        // Read between the two OKs. The configuration folder is then put back, and the second OK
        // shows that the same dialog recovers without being opened again.
        open_after = IsWindowVisible(h);
        ::setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
        driver::click(driver::control(h, IDOK));
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(open_after);
    // One message for two presses of OK: the first was refused and the second passed silently.
    EXPECT_EQ(shown(d), (std::vector<lang::text_id>{30132}));
    EXPECT_EQ(d.message_boxes().at(0).icon(), static_cast<UINT>(MB_ICONWARNING));
}

TEST_F(local_setup, AddGroupAsksItsNameAndRefusesAnEmptyOne) {
    std::vector<_GROUP_INFO> groups{lobby({recorder(u"Gate", u"10.0.0.1", {{0, 1}})})};
    client_settings settings{};
    settings.save_folder[0] = u'/';
    zusetup_main_dlg dlg;
    dlg.setAddressBook(&groups, &settings);
    dlg.setSetupFile(setup_path_, 0);
    driver d;
    d.on_dialog(IDD_MAIN, [&](HWND h) {
        zusetup_connection* page = dlg.connection_page();
        HWND tree = driver::control(page->m_hWnd, IDC_TREE);
        // Set inside the nested handler. If the name dialog never opened, the checks in that
        // handler would not run at all, and this flag is what shows it.
        bool named = false;
        // The name dialog is modal inside the frame's own modal loop.
        d.on_dialog(IDD_INPUT_GROUPNAME, [&](HWND n) {
            // The frame is already running a modal loop of its own, so the dialog opened from it
            // has to be enabled, and its owner has to be the frame and not the page.
            EXPECT_TRUE(IsWindowEnabled(n));
            EXPECT_TRUE(IsWindowEnabled(driver::control(n, IDOK)));
            EXPECT_TRUE(ui::view_of(driver::control(n, IDOK))->isEnabled());
            EXPECT_EQ(GetWindow(n, GW_OWNER), h);
            // The input dialogs' group-name dialog, with its own label.
            EXPECT_EQ(driver::text(driver::control(n, 203)), text(20455));
            // The edit is still empty, so OK must be refused with 30073 and the dialog must stay
            // for another try.
            driver::click(driver::control(n, IDOK));
            EXPECT_EQ(shown(d), (std::vector<lang::text_id>{30073})) << "an empty name is refused";
            EXPECT_EQ(d.message_boxes().back().icon(), static_cast<UINT>(MB_ICONWARNING));
            EXPECT_TRUE(IsWindowVisible(n));
            driver::type(driver::control(n, IDC_NAME), u"Dock");
            driver::click(driver::control(n, IDOK));
            named = true;
            // If the second OK did not close the dialog either, it is ended here. Otherwise its
            // modal loop would keep running and the test would hang instead of failing.
            if (IsWindow(n) && IsWindowVisible(n))
                EndDialog(n, IDCANCEL);
        });
        d.choose_menu_commands({32768});
        // The name dialog opens and closes during this call, so the new group can be checked right
        // after it.
        click_item(tree, next(tree, TVGN_ROOT, nullptr), true);
        EXPECT_TRUE(named);
        ASSERT_EQ(page->m_groups.size(), 2u);
        EXPECT_EQ(page->m_groups[1].name, u"Dock");
        EXPECT_TRUE(page->m_groups[1].dvrs.empty());
        for (const auto& entry : page->m_groups[1].camera_map)
            EXPECT_EQ(entry.dvr, -1) << "every position of a new group is free";
        EXPECT_NE(next(tree, TVGN_NEXT, next(tree, TVGN_CHILD, next(tree, TVGN_ROOT, nullptr))), nullptr)
            << "the tree shows the new group";
        // The new group exists in the page's copy only, and Cancel has to drop it.
        driver::click(driver::control(h, IDCANCEL));
    });
    dlg.DoModal();
    EXPECT_EQ(groups.size(), 1u) << "Cancel keeps the book";
}

TEST_F(local_setup, AddRefusesANinthRecorderAndCancelKeepsTheBook) {
    std::vector<_DVR_INFO> eight;
    // Eight recorders, each with camera 1 at a position of its own from 0 to 7. Their equal names
    // and addresses do no harm, as the company code that refuses equal addresses is not set here.
    for (int i = 0; i < 8; ++i)
        eight.push_back(recorder(u"R", u"h", {{i, 1}}));
    std::vector<_GROUP_INFO> groups{lobby(eight)};
    const auto before = groups;
    zusetup_main_dlg dlg;
    // The settings may be null: the frame can be opened with an address book alone.
    dlg.setAddressBook(&groups, nullptr);
    driver d;
    d.on_dialog(IDD_MAIN, [&](HWND h) {
        zusetup_connection* page = dlg.connection_page();
        HWND p = page->m_hWnd, tree = driver::control(p, IDC_TREE);
        click_item(tree, next(tree, TVGN_CHILD, next(tree, TVGN_ROOT, nullptr)));
        fill_fields(p, u"Ninth", u"10.0.0.9", u"80", u"u");
        // Column 1 of row 8 is position 56, which is free. With valid fields and a camera, the
        // limit of eight recorders is the only reason left for refusing the ADD.
        type_cell(driver::control(p, IDC_DVR_GRID), 1, 8, "1");
        driver::click(driver::control(p, IDC_ADD));
        EXPECT_EQ(shown(d), (std::vector<lang::text_id>{30070}));
        EXPECT_EQ(page->m_groups[0].dvrs.size(), 8u);
        // A change made on the page is dropped by Cancel.
        click_item(tree, next(tree, TVGN_CHILD, next(tree, TVGN_CHILD, next(tree, TVGN_ROOT, nullptr))));
        driver::replace_text(driver::control(p, IDC_NAME), u"Changed");
        driver::click(driver::control(p, IDC_MODIFY));
        // The page's copy has the new name, while the caller's book still has to equal `before`
        // after Cancel.
        EXPECT_EQ(page->m_groups[0].dvrs[0].name, u"Changed");
        driver::click(driver::control(h, IDCANCEL));
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(groups, before);
}

// A file that cannot be opened reads as an empty string, so a comparison with expected bytes then
// fails. Binary mode keeps the bytes as they are stored.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(local_setup, RestoreChecksTheFileBeforeReplacingAndBackupCopies) {
    client_settings settings{};
    std::vector<_GROUP_INFO> current{lobby({recorder(u"Gate", u"10.0.0.1", {{0, 1}})})};
    ASSERT_TRUE(viewer::save_setup_file(setup_path_, settings, &current));
    const std::string current_bytes = read_file(setup_path_);

    // Differs from the current book in its name, host and camera position, so the two files cannot
    // have the same bytes.
    std::vector<_GROUP_INFO> other{lobby({recorder(u"Other", u"10.0.0.7", {{5, 2}})})};
    const std::string good = folder_ + "/good.bin";
    ASSERT_TRUE(viewer::save_setup_file(good, settings, &other));
    const std::string good_bytes = read_file(good);
    // Makes sure that the edit at byte 6 and the cut of three bytes below stay inside the file.
    ASSERT_GT(good_bytes.size(), 8u);
    // The version text "2.7" follows its u16 byte count; its last unit made "2.6".
    std::string old_version = good_bytes;
    // The count takes bytes 0 and 1, and each character after it takes two bytes with the low one
    // first: "2" at byte 2, "." at byte 4 and "7" at byte 6. Changing that one byte gives a
    // complete file that is merely of another version.
    old_version[6] = '6';
    const std::string cut = good_bytes.substr(0, good_bytes.size() - 3);
    for (auto [name, bytes] : {std::pair{"old.bin", old_version}, std::pair{"cut.bin", cut}})
        std::ofstream(folder_ + "/" + name, std::ios::binary) << bytes;

    // `result` is how the frame ends and `after` is what the setup file must hold then.
    struct restore_case {
        std::string chosen;
        lang::text_id message;
        INT_PTR result;
        std::string after;
    };
    // The first three files are refused and leave both the setup file and the open dialog alone.
    // The good one replaces the file and closes the dialog with IDCANCEL, so the pages' old
    // contents are not written back. It has to come last, as the others expect the current bytes
    // and the backup below expects the restored ones.
    for (const restore_case& c : {restore_case{folder_ + "/old.bin", 30107, IDOK, current_bytes},
                                  restore_case{folder_ + "/cut.bin", 30108, IDOK, current_bytes},
                                  restore_case{folder_ + "/missing.bin", 30108, IDOK, current_bytes},
                                  restore_case{good, 30109, IDCANCEL, good_bytes}}) {
        SCOPED_TRACE(c.chosen);
        std::vector<_GROUP_INFO> groups = current;
        zusetup_main_dlg dlg;
        dlg.setAddressBook(&groups, &settings);
        dlg.setSetupFile(setup_path_, 28);
        driver d;
        // Widens the path byte by byte, which is right only while it consists of plain ASCII
        // characters.
        d.answer_file_dialogs({std::u16string(c.chosen.begin(), c.chosen.end())});
        d.on_dialog(IDD_MAIN, [&](HWND h) {
            EXPECT_TRUE(IsWindowVisible(driver::control(h, IDC_RESTORE)));
            driver::click(driver::control(h, IDC_RESTORE));
            // After a successful restore the frame has closed itself, so OK is pressed just in the
            // refused cases.
            if (c.result == IDOK)
                driver::click(driver::control(h, IDOK));
        });
        EXPECT_EQ(dlg.DoModal(), c.result);
        EXPECT_EQ(shown(d), (std::vector<lang::text_id>{c.message}));
        EXPECT_EQ(read_file(setup_path_), c.after);
        EXPECT_EQ(groups, current) << "a restore copies nothing back from the pages";
    }

    // Backup copies the module's setup.bin to the chosen place.
    const std::string backup = folder_ + "/backup.bin";
    // No address book is given: a backup copies the file on disk and does not depend on the pages.
    zusetup_main_dlg dlg;
    dlg.setSetupFile(setup_path_, 28);
    driver d;
    d.answer_file_dialogs({std::u16string(backup.begin(), backup.end())});
    d.on_dialog(IDD_MAIN, [&](HWND h) {
        driver::click(driver::control(h, IDC_BACKUP));
        driver::click(driver::control(h, IDCANCEL));
    });
    dlg.DoModal();
    EXPECT_TRUE(d.message_boxes().empty());
    // The setup file holds the restored bytes since the last case above, so the copy has to equal
    // good.bin.
    EXPECT_EQ(read_file(backup), good_bytes);
}

// A recorder-grid cell as the page reads it, through the grid's method 298; -1 when unreadable.
LONG grid_integer(HWND grid, LONG c, LONG r) {
    // Reads the number the control itself holds, which the text in the table view does not prove.
    IDispatch* g = com::control_of(grid);
    if (!g)
        return -1;
    LONG value = -1;
    VARIANT args[3];
    // IDispatch takes its arguments in reverse order: the column, which is the first parameter,
    // goes into the last slot, then the row, and the output comes at index 0.
    args[2] = com::make_i4(c);
    args[1] = com::make_i4(r);
    VariantInit(&args[0]);
    // The output is passed by reference, so the grid writes straight into `value`. A call that
    // fails leaves it at -1, which is why the call's result needs no check of its own.
    args[0].vt = VT_I4 | VT_BYREF;
    args[0].plVal = &value;
    com::invoke_method(g, 298, args, 3);
    return value;
}

// The tree item of group `g`, or of its recorder `d`.
HTREEITEM tree_item(HWND tree, int g, int d = -1) {
    // Counts siblings forward from the first one, so tree_item(tree, 0, 1) is the second recorder
    // of the first group. An index past the end gives null, and with the default `d` the group
    // itself is returned.
    HTREEITEM item = next(tree, TVGN_CHILD, next(tree, TVGN_ROOT, nullptr));
    for (; item && g > 0; --g)
        item = next(tree, TVGN_NEXT, item);
    if (item && d >= 0)
        for (item = next(tree, TVGN_CHILD, item); item && d > 0; --d)
            item = next(tree, TVGN_NEXT, item);
    return item;
}

// Runs `checks` in the frame's loop, then closes the frame the way `checks` chose (Cancel unless it
// chose OK), also after a failed check; a refused OK is followed by Cancel.
void check_then_close(HWND frame, const std::function<void(int& close)>& checks) {
    int close = IDCANCEL;
    // A failed ASSERT inside `checks` returns from that function only, so the code below still
    // closes the frame and DoModal can end. As `close` starts as IDCANCEL, a test that broke off
    // does not save by accident.
    checks(close);
    driver::click(driver::control(frame, close));
    if (IsWindowVisible(frame))
        driver::click(driver::control(frame, IDCANCEL));
}

// The group its caller follows (the connected one) is found again after earlier groups are deleted,
// and reported gone when it is deleted itself.
TEST_F(local_setup, TheFollowedGroupIsFoundAgainAfterDeletions) {
    // The followed group is Yard at index 1. Deleting Lobby moves it to 0, deleting Yard itself
    // gives -1, and deleting Dock behind it leaves it at 1.
    const struct {
        const char* name;
        int deleted;  // the group deleted through the tree's menu
        int followed; // where the followed group 1 is then
    } rows[] = {{"an earlier group", 0, 0}, {"the group itself", 1, -1}, {"a later group", 2, 1}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        std::vector<_GROUP_INFO> groups;
        for (const char16_t* name : {u"Lobby", u"Yard", u"Dock"}) {
            groups.push_back(lobby({recorder(name, u"10.0.0.1", {{0, 1}})}));
            groups.back().name = name;
        }
        client_settings settings{};
        zusetup_main_dlg dlg;
        dlg.setAddressBook(&groups, &settings);
        dlg.setSetupFile(setup_path_, 0);
        // Given in the indices of the book before editing; followedGroup() answers in those of the
        // book after OK.
        dlg.setFollowedGroup(1);
        driver d;
        d.on_dialog(IDD_MAIN, [&](HWND h) {
            HWND tree = driver::control(dlg.connection_page()->m_hWnd, IDC_TREE);
            d.answer_message_boxes({IDYES});
            d.choose_menu_commands({32769});
            click_item(tree, tree_item(tree, r.deleted), true);
            driver::click(driver::control(h, IDOK));
        });
        EXPECT_EQ(dlg.DoModal(), IDOK);
        EXPECT_EQ(groups.size(), 2u);
        EXPECT_EQ(dlg.followedGroup(), r.followed);
    }
}

// MODIFY keeps the recorder it changed chosen: a second MODIFY changes it again, not another one.
TEST_F(local_setup, ModifyKeepsTheChangedRecorderChosen) {
    driver d;
    zusetup_connection page;
    // Three recorders, because the page starts with the last one selected. If MODIFY fell back to
    // that, the second round would rename Dock, and the checks on the three names would show it.
    page.m_groups = {
        lobby({recorder(u"Gate", u"10.0.0.1", {{0, 1}}), recorder(u"Yard", u"10.0.0.2", {{1, 1}}),
               recorder(u"Dock", u"10.0.0.3", {{2, 1}})})};
    CWnd host;
    show_page(page, host);
    HWND p = page.m_hWnd;
    HWND tree = driver::control(p, IDC_TREE);
    click_item(tree, tree_item(tree, 0, 0));
    ASSERT_EQ(page.selected_dvr(), 0);
    // The tree is clicked only before the loop. The second round relies on the selection that the
    // first MODIFY left behind.
    for (const char16_t* name : {u"Gate A", u"Gate B"}) {
        SCOPED_TRACE(std::string(QString::fromStdU16String(name).toUtf8()));
        driver::replace_text(driver::control(p, IDC_NAME), name);
        driver::click(driver::control(p, IDC_MODIFY));
        EXPECT_TRUE(d.message_boxes().empty());
        EXPECT_EQ(page.selected_level(), 2);
        EXPECT_EQ(page.selected_group(), 0);
        EXPECT_EQ(page.selected_dvr(), 0);
        EXPECT_EQ(driver::text(driver::control(p, IDC_NAME)), name) << "its fields stay shown";
        const auto selected = reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
        // The item is looked up again rather than remembered, so the check also holds if MODIFY
        // filled the tree anew.
        EXPECT_EQ(selected, tree_item(tree, 0, 0));
    }
    EXPECT_EQ(page.m_groups[0].dvrs[0].name, u"Gate B");
    EXPECT_EQ(page.m_groups[0].dvrs[1].name, u"Yard");
    EXPECT_EQ(page.m_groups[0].dvrs[2].name, u"Dock");
    driver::grab(p, "zusetup_connection_modified");
    page.DestroyWindow();
    host.DestroyWindow();
}

TEST_F(local_setup, CompanyCodesRelabelAndHideTheirControls) {
    constexpr int IDC_SYSTEM = 230, IDC_ALARM = 227, IDC_VIDEO = 239, IDC_RECORD = 240, IDC_AUDIO_OUT = 241,
                  IDC_ALARM_OUT = 242, IDC_EVENT_BOX = 408, IDC_IN_OUT_BOX = 426, IDC_GROUP_BOX = 102,
                  IDC_INFO_BOX = 422, IDC_DVR_LABEL = 425;
    const std::vector<int> event_box{IDC_EVENT_BOX, IDC_SYSTEM, IDC_ALARM, IDC_VIDEO, IDC_RECORD};
    // The longer list contains every control that any of the codes hides. It therefore also serves
    // as the list to go through when checking that the others are still visible.
    std::vector<int> outputs_too = event_box;
    outputs_too.insert(outputs_too.end(), {IDC_IN_OUT_BOX, IDC_AUDIO_OUT, IDC_ALARM_OUT});
    struct look {
        WORD code;
        std::u16string info_box, dvr_label, group_box, modify;
        std::vector<int> hidden;
    };
    const std::u16string info = text(20476), dvr = text(10177), group = text(10029), modify = text(10063);
    // Codes 0, 33 and 233 leave the page as it is, 28 changes two labels, 65 changes one label and
    // hides the event box with its contents, and 71 renames MODIFY and hides the outputs as well.
    for (const look& l :
         {look{0, info, dvr, group, modify, {}}, look{28, u"QRV4 " + text(10152), u"QRV4", group, modify, {}},
          look{33, info, dvr, group, modify, {}}, look{233, info, dvr, group, modify, {}},
          look{65, info, dvr, text(41019), modify, event_box},
          look{71, info, dvr, group, text(10202), outputs_too}}) {
        SCOPED_TRACE(l.code);
        std::vector<_GROUP_INFO> groups{lobby({recorder(u"Gate", u"10.0.0.1", {{0, 1}})})};
        zusetup_main_dlg dlg;
        dlg.setAddressBook(&groups, nullptr);
        dlg.setSetupFile(setup_path_, l.code);
        driver d;
        // Set at the very end of the checks. It stays false when the frame never opened or a check
        // broke off early, so neither can pass unnoticed.
        bool ran = false;
        d.on_dialog(IDD_MAIN, [&](HWND h) {
            check_then_close(h, [&](int&) {
                HWND p = dlg.connection_page()->m_hWnd;
                ASSERT_TRUE(IsWindowVisible(p));
                EXPECT_EQ(driver::text(driver::control(p, IDC_INFO_BOX)), l.info_box);
                EXPECT_EQ(driver::text(driver::control(p, IDC_DVR_LABEL)), l.dvr_label);
                EXPECT_EQ(driver::text(driver::control(p, IDC_GROUP_BOX)), l.group_box);
                EXPECT_EQ(driver::text(driver::control(p, IDC_MODIFY)), l.modify);
                auto expect_shown = [&](const char* when) {
                    SCOPED_TRACE(when);
                    for (int id : outputs_too) {
                        const bool hidden = std::find(l.hidden.begin(), l.hidden.end(), id) != l.hidden.end();
                        EXPECT_EQ(IsWindowVisible(driver::control(p, id)), !hidden) << "control " << id;
                    }
                    // What no code touches stays as it is.
                    EXPECT_TRUE(IsWindowVisible(driver::control(p, IDC_DVR_GRID)));
                };
                expect_shown("first shown");
                EXPECT_EQ(driver::text(driver::control(p, IDC_ADD)), text(10055));
                driver::grab(h, "localsetup_company_" + std::to_string(l.code));
                // To the display page and back: the page comes back as it was.
                HWND tabs = driver::control(h, IDC_TAB);
                // Leaving the tab hides the whole page and coming back shows it again. Showing the
                // page must not bring back the controls that the company code has hidden one by
                // one.
                for (int t : {1, 0}) {
                    RECT r{};
                    ASSERT_TRUE(SendMessage(tabs, TCM_GETITEMRECT, t, reinterpret_cast<LPARAM>(&r)));
                    driver::click_at(tabs, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
                    pump();
                    EXPECT_EQ(IsWindowVisible(p), t == 0) << "tab " << t;
                }
                expect_shown("after the tabs");
                ran = true;
            });
        });
        dlg.DoModal();
        EXPECT_TRUE(ran);
    }
}

TEST_F(local_setup, CompanyCodes33And233OfferCamerasOneToFourToAGroupsFirstRecorder) {
    for (WORD code : {WORD{0}, WORD{28}, WORD{33}, WORD{65}, WORD{71}, WORD{233}}) {
        SCOPED_TRACE(code);
        const bool offered = code == 33 || code == 233;
        // Gate sits in row 2, so row 1 is free in both groups.
        std::vector<_GROUP_INFO> groups{lobby({recorder(u"Gate", u"10.0.0.1", {{8, 1}, {9, 2}})})};
        zusetup_main_dlg dlg;
        dlg.setAddressBook(&groups, nullptr);
        dlg.setSetupFile(setup_path_, code);
        driver d;
        bool ran = false;
        d.on_dialog(IDD_MAIN, [&](HWND h) {
            check_then_close(h, [&](int& close) {
                zusetup_connection* page = dlg.connection_page();
                HWND p = page->m_hWnd, tree = driver::control(p, IDC_TREE);
                HWND dvr_grid = driver::control(p, IDC_DVR_GRID),
                     client_grid = driver::control(p, IDC_CLIENT_GRID);
                // Row 1 of both grids: each column's recorder-grid number and client-grid text.
                auto expect_row_1 = [&](bool with_offer, const char* where) {
                    SCOPED_TRACE(where);
                    for (LONG c = 1; c <= 8; ++c) {
                        // With the offer, columns 1 to 4 hold their own number and columns 5 to 8
                        // stay empty. An empty cell is 0 in the recorder grid and "x" in the
                        // client grid.
                        const bool offer = with_offer && c <= 4;
                        EXPECT_EQ(grid_integer(dvr_grid, c, 1), offer ? c : 0) << "column " << c;
                        EXPECT_EQ(cell(client_grid, c, 1), offer ? QString::number(c) : QString("x"))
                            << "column " << c;
                    }
                };
                // Neither the root nor a group that has recorders is offered anything.
                click_item(tree, next(tree, TVGN_ROOT, nullptr));
                ASSERT_EQ(page->selected_level(), 0);
                expect_row_1(false, "root");
                click_item(tree, tree_item(tree, 0));
                ASSERT_EQ(page->selected_level(), 1);
                expect_row_1(false, "group with a recorder");
                // Gate's camera 2 sits at position 9. With eight columns to a row, that is column
                // 2 of row 2.
                EXPECT_EQ(cell(client_grid, 2, 2), "2");

                // A new group from the menu.
                d.on_dialog(IDD_INPUT_GROUPNAME, [&](HWND n) {
                    // Registered from inside the frame's handler, since this dialog opens while
                    // the frame is still running.
                    driver::type(driver::control(n, IDC_NAME), u"Dock");
                    driver::click(driver::control(n, IDOK));
                });
                d.choose_menu_commands({32768});
                click_item(tree, next(tree, TVGN_ROOT, nullptr), true);
                ASSERT_EQ(page->m_groups.size(), 2u);
                click_item(tree, tree_item(tree, 1));
                ASSERT_EQ(page->selected_group(), 1);
                expect_row_1(offered, "empty group");
                // The offer ends after four cameras, so the second row must be untouched.
                EXPECT_EQ(grid_integer(dvr_grid, 1, 2), 0);
                EXPECT_EQ(cell(client_grid, 1, 2), "x");

                // No camera is typed on purpose: with the offer the four suggested cameras are
                // enough for the ADD, and without it the same click is refused with 30071.
                fill_fields(p, u"Pier", u"10.0.0.3", u"80", u"op");
                driver::click(driver::control(p, IDC_ADD));
                if (!offered) {
                    EXPECT_EQ(shown(d), (std::vector<lang::text_id>{30071}))
                        << "nothing in the recorder grid";
                    EXPECT_TRUE(page->m_groups[1].dvrs.empty());
                    ran = true;
                    // `close` is still IDCANCEL here, which matches the result expected after
                    // DoModal for these codes.
                    return;
                }
                EXPECT_TRUE(d.message_boxes().empty());
                ASSERT_EQ(page->m_groups[1].dvrs.size(), 1u);
                // The group has a recorder now: the defaults offer nothing more, the client grid shows
                // the positions taken.
                for (LONG c = 1; c <= 4; ++c) {
                    EXPECT_EQ(grid_integer(dvr_grid, c, 1), 0) << "column " << c;
                    EXPECT_EQ(cell(client_grid, c, 1), QString::number(c)) << "column " << c;
                }
                close = IDOK;
                ran = true;
            });
        });
        const INT_PTR result = dlg.DoModal();
        EXPECT_TRUE(ran);
        if (!offered) {
            // Nothing was added and the frame was cancelled, so there is no stored recorder to
            // look at for this code.
            EXPECT_EQ(result, IDCANCEL);
            continue;
        }
        ASSERT_EQ(result, IDOK);
        ASSERT_EQ(groups.size(), 2u);
        ASSERT_EQ(groups[1].dvrs.size(), 1u);
        const _DVR_INFO& pier = groups[1].dvrs[0];
        for (int pos = 0; pos < wall_positions; ++pos) {
            // Positions 0 to 3 hold cameras 1 to 4. "None" is written in two ways: 0 in the
            // recorder's own list, but -1 in both fields of the group's map.
            const int camera = pos < 4 ? pos + 1 : 0;
            EXPECT_EQ(pier.cameras[pos], camera) << "position " << pos;
            EXPECT_EQ(groups[1].camera_map[pos].dvr, camera ? 0 : -1) << "position " << pos;
            EXPECT_EQ(groups[1].camera_map[pos].camera, camera ? camera : -1) << "position " << pos;
        }
        EXPECT_EQ(groups[0].camera_map[8].dvr, 0) << "the other group keeps its map";
    }
}

TEST_F(local_setup, CompanyCode71RefusesASecondRecorderAtTheSameAddressAndPort) {
    // Lobby: Gate 10.0.0.1:8000 and Yard 10.0.0.2:8000; Dock: Pier 10.0.0.9:8000.
    std::vector<_GROUP_INFO> book{
        lobby({recorder(u"Gate", u"10.0.0.1", {{0, 1}}), recorder(u"Yard", u"10.0.0.2", {{1, 1}})}),
        lobby({recorder(u"Pier", u"10.0.0.9", {{0, 1}})})};
    book[1].name = u"Dock";
    struct attempt {
        WORD code;
        int group, dvr; // dvr -1: ADD to the group, else MODIFY that recorder
        const char16_t *host, *port;
        bool refused;
    };
    // The rows vary one condition at a time. A refusal needs code 71, the same host and the same
    // port, and another recorder of the same group. The second row matches Yard, so the search
    // must not stop at the first recorder, and a recorder that keeps its own address is not its
    // own duplicate.
    for (const attempt& a : {
             attempt{71, 0, -1, u"10.0.0.1", u"8000", true},
             attempt{71, 0, -1, u"10.0.0.2", u"8000", true},
             attempt{71, 0, -1, u"10.0.0.1", u"8001", false},
             attempt{71, 0, -1, u"10.0.0.3", u"8000", false},
             attempt{71, 1, -1, u"10.0.0.1", u"8000", false}, // the address is taken in another group only
             attempt{71, 0, 1, u"10.0.0.1", u"8000", true},
             attempt{71, 0, 0, u"10.0.0.1", u"8000", false}, // keeps its own address
             attempt{0, 0, -1, u"10.0.0.1", u"8000", false},
             attempt{0, 0, 1, u"10.0.0.1", u"8000", false},
             attempt{65, 0, -1, u"10.0.0.1", u"8000", false},
         }) {
        SCOPED_TRACE(testing::Message() << "code " << a.code << " group " << a.group << " recorder " << a.dvr
                                        << " " << CString(a.host).utf8() << ":" << CString(a.port).utf8());
        // Each attempt starts from a fresh copy, so an accepted ADD or MODIFY cannot influence the
        // next row.
        std::vector<_GROUP_INFO> groups = book;
        zusetup_main_dlg dlg;
        dlg.setAddressBook(&groups, nullptr);
        dlg.setSetupFile(setup_path_, a.code);
        driver d;
        bool ran = false;
        d.on_dialog(IDD_MAIN, [&](HWND h) {
            check_then_close(h, [&](int&) {
                zusetup_connection* page = dlg.connection_page();
                HWND p = page->m_hWnd, tree = driver::control(p, IDC_TREE);
                click_item(tree, tree_item(tree, a.group, a.dvr));
                ASSERT_EQ(page->selected_group(), a.group);
                // selected_dvr() is -1 while a group is selected, the same value the table uses
                // for an ADD, so one comparison serves both kinds of row.
                ASSERT_EQ(page->selected_dvr(), a.dvr);
                const auto before = page->m_groups;
                const std::size_t count = before[a.group].dvrs.size();
                if (a.dvr < 0) {
                    fill_fields(p, u"New", a.host, a.port, u"op");
                    // Column 8 of row 8 is position 63, free in both groups, so neither a missing
                    // camera nor a taken position can be the reason for a refusal.
                    type_cell(driver::control(p, IDC_DVR_GRID), 8, 8, "2");
                    driver::click(driver::control(p, IDC_ADD));
                } else {
                    // The name is changed along with the address, so a MODIFY that stored part of
                    // the fields before refusing would show up in the comparison with `before`.
                    driver::replace_text(driver::control(p, IDC_NAME), u"Renamed");
                    driver::replace_text(driver::control(p, IDC_HOST), a.host);
                    driver::replace_text(driver::control(p, IDC_PORT), a.port);
                    driver::click(driver::control(p, IDC_MODIFY));
                }
                if (a.refused) {
                    // An ASSERT, because the next two lines read the first box and need it to
                    // exist.
                    ASSERT_EQ(shown(d), (std::vector<lang::text_id>{30131}));
                    EXPECT_EQ(d.message_boxes()[0].caption, text(10058));
                    EXPECT_EQ(d.message_boxes()[0].buttons(), static_cast<UINT>(MB_OK));
                    EXPECT_EQ(page->m_groups, before) << "a refusal changes nothing";
                } else {
                    EXPECT_TRUE(d.message_boxes().empty());
                    const auto& dvrs = page->m_groups[a.group].dvrs;
                    // An ADD makes the list one longer and puts the new recorder last, while a
                    // MODIFY keeps both the count and the recorder's place.
                    ASSERT_EQ(dvrs.size(), a.dvr < 0 ? count + 1 : count);
                    const _DVR_INFO& stored = a.dvr < 0 ? dvrs.back() : dvrs[a.dvr];
                    EXPECT_EQ(stored.name, a.dvr < 0 ? u"New" : u"Renamed");
                    EXPECT_EQ(stored.host, a.host);
                    EXPECT_EQ(std::to_string(stored.port), CString(a.port).utf8());
                }
                ran = true;
            });
        });
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        EXPECT_TRUE(ran);
        // Even an accepted change stays in the page's copy, because check_then_close ends each of
        // these runs with Cancel.
        EXPECT_EQ(groups, book);
    }
}

} // namespace
