/*
 * Runs popup menus and the file, folder and print dialogs with a driver answering in a person's
 * place, then checks what the caller gets back and what the driver recorded of each request.
 * Answers are queued before the calls that use them and taken in order, so a queue must match the
 * sequence of calls after it; an empty path stands for Cancel. The last test queues nothing and
 * checks the pictures the driver leaves of each window.
 */
#include "ui/commdlg.h"
#include "ui/dialog.h"
#include "ui/menu.h"
#include "ui/testing/driver.h"
#include "test_support/temp_folder.h"

#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>
#include <fstream>
#include <set>

using ui::testing::driver;

namespace {

LRESULT plain_proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    return DefWindowProc(h, m, w, l);
}

HWND make_owner() {
    // The class is registered once for the process, since registering the same name again fails;
    // later calls only create another window. The caller destroys the window it gets.
    static const bool reg = [] {
        WNDCLASS wc{};
        wc.lpfnWndProc = plain_proc;
        wc.lpszClassName = u"menu_owner";
        return RegisterClass(&wc) != 0;
    }();
    EXPECT_TRUE(reg);
    return CreateWindowEx(0, u"menu_owner", u"", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
}

TEST(PopupMenu, ReturnsOrPostsTheChosenCommand) {
    driver d;
    HWND owner = make_owner();
    HMENU menu = CreatePopupMenu();
    HMENU sub = CreatePopupMenu();
    AppendMenu(menu, MF_STRING, 10, u"&Open");
    AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenu(menu, MF_STRING | MF_GRAYED, 11, u"Delete");
    AppendMenu(sub, MF_STRING, 20, u"Inner");
    // With MF_POPUP the id argument carries the submenu's handle. From here on the submenu belongs
    // to the menu and is destroyed with it, so it is not destroyed separately.
    AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), u"More");
    EXPECT_EQ(CheckMenuItem(menu, 20, MF_CHECKED), MF_UNCHECKED); // found inside the submenu
    // Counts the top level only: Open, the separator, Delete and More, but not Inner.
    EXPECT_EQ(GetMenuItemCount(menu), 4);
    EXPECT_EQ(GetMenuItemID(menu, 0), 10u);
    EXPECT_EQ(GetMenuItemID(menu, 1), 0u);
    EXPECT_EQ(GetSubMenu(menu, 3), sub);

    // One choice for each of the three TrackPopupMenu calls below.
    d.choose_menu_commands({10, 11, 20});
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, 5, 5, 0, owner, nullptr), 10);
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 5, 5, 0, owner, nullptr), 0); // a grayed item is not chosen
    // Without TPM_RETURNCMD the result only tells success; the chosen id 20, from the submenu,
    // arrives as a WM_COMMAND in the owner's queue.
    EXPECT_TRUE(TrackPopupMenu(menu, 0, 5, 5, 0, owner, nullptr));
    MSG m;
    bool got = false;
    // Empties the owner's queue and passes over messages other than the command.
    while (PeekMessage(&m, owner, 0, 0, PM_REMOVE)) {
        if (m.message == WM_COMMAND) {
            EXPECT_EQ(LOWORD(m.wParam), 20);
            got = true;
        }
    }
    EXPECT_TRUE(got); // without TPM_RETURNCMD the command is posted
    // The menu whose grayed item was refused counts as shown too.
    ASSERT_EQ(d.menus_shown().size(), 3u);
    const auto& shown = d.menus_shown()[0];
    EXPECT_EQ(shown[0].text, u"&Open");
    EXPECT_TRUE(shown[1].flags & MF_SEPARATOR);
    EXPECT_TRUE(shown[2].flags & MF_GRAYED);
    EXPECT_TRUE(DestroyMenu(menu));
    EXPECT_EQ(GetMenuItemCount(sub), -1); // went with its menu
    DestroyWindow(owner);
}

// The path is read from the folder, so the folder must stay declared before it: members are
// initialised in the order of their declaration.
struct temp_dir {
    test_support::temp_folder folder{"ui_commdlg"};
    std::filesystem::path path = folder.fs_path();
};

TEST(FileDialogs, FiltersDefaultExtensionOverwritePromptAndBufferSize) {
    driver d;
    temp_dir dir;
    std::u16string existing = (dir.path / "old.avi").u16string();
    std::ofstream(dir.path / "old.avi") << "x";
    WCHAR file[MAX_PATH] = u"start";
    OPENFILENAME ofn{};
    ofn.lStructSize = sizeof ofn;
    // Pairs of label and pattern, each ended by a null; the literal's own closing null is the
    // second one that ends the list.
    ofn.lpstrFilter = u"AVI files\0*.avi\0All files\0*.*\0";
    // Counted from 1 here, but from 0 in the recorded request: 2 becomes 1, the second filter.
    ofn.nFilterIndex = 2;
    ofn.lpstrFile = file;
    ofn.nMaxFile = MAX_PATH;
    ofn.lpstrDefExt = u"avi";
    ofn.lpstrTitle = u"Save clip";
    ofn.Flags = OFN_OVERWRITEPROMPT;

    std::u16string fresh = (dir.path / "clip").u16string();
    d.answer_file_dialogs({fresh, existing, existing});
    // Used by the two saves to old.avi only. The first save names a file that does not exist, so
    // it asks nothing, and the count of two boxes below confirms it.
    d.answer_message_boxes({IDNO, IDYES});
    ASSERT_TRUE(GetSaveFileName(&ofn));
    EXPECT_EQ(std::u16string(file), fresh + u".avi"); // the default extension is added
    // Both offsets are indexes into the returned path: one to the start of the file name, the
    // other to the extension just after the dot.
    EXPECT_EQ(std::u16string(file + ofn.nFileOffset), u"clip.avi");
    EXPECT_EQ(std::u16string(file + ofn.nFileExtension), u"avi");
    const auto& req = d.file_dialogs()[0];
    EXPECT_EQ(req.kind, ui::file_dialog_request::save);
    ASSERT_EQ(req.filters.size(), 2u);
    EXPECT_EQ(req.filters[0].second, u"*.avi");
    EXPECT_EQ(req.filter_index, 1);
    EXPECT_EQ(req.initial_file, u"start");
    EXPECT_EQ(req.title, u"Save clip");

    EXPECT_FALSE(GetSaveFileName(&ofn)); // the person said No to replacing it
    EXPECT_TRUE(GetSaveFileName(&ofn));  // and Yes the second time
    ASSERT_EQ(d.message_boxes().size(), 2u);
    EXPECT_NE(d.message_boxes()[0].text.find(u"already exists"), std::u16string::npos);

    // Eight characters cannot hold the path: "/clip.avi" alone takes nine. The call must fail with
    // an error code instead of cutting the name short.
    WCHAR tiny[8] = u"";
    ofn.lpstrFile = tiny;
    ofn.nMaxFile = 8;
    d.answer_file_dialogs({fresh});
    EXPECT_FALSE(GetSaveFileName(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);

    OPENFILENAME open{};
    WCHAR buf[MAX_PATH] = u"";
    open.lpstrFile = buf;
    open.nMaxFile = MAX_PATH;
    open.Flags = OFN_FILEMUSTEXIST;
    // One answer for each call: a missing file, which OFN_FILEMUSTEXIST turns into a failure, then
    // a file that exists, then Cancel.
    d.answer_file_dialogs({(dir.path / "missing.avi").u16string(), existing, u""});
    EXPECT_FALSE(GetOpenFileName(&open));
    EXPECT_TRUE(GetOpenFileName(&open));
    EXPECT_EQ(std::u16string(buf), existing);
    EXPECT_FALSE(GetOpenFileName(&open)); // Cancel
}

TEST(FileDialogs, FolderBrowse) {
    driver d;
    temp_dir dir;
    d.answer_file_dialogs({dir.path.u16string(), u""});
    WCHAR name[MAX_PATH];
    BROWSEINFO bi{nullptr, nullptr, name, u"Pick a folder", BIF_RETURNONLYFSDIRS, nullptr, 0, 0};
    PIDLIST_ABSOLUTE id = SHBrowseForFolder(&bi);
    ASSERT_TRUE(id);
    WCHAR path[MAX_PATH];
    // The full path comes from the returned id, while the name buffer gets only the last part of
    // it. The caller frees the id.
    EXPECT_TRUE(SHGetPathFromIDList(id, path));
    EXPECT_EQ(std::u16string(path), dir.path.u16string());
    EXPECT_EQ(std::u16string(name), dir.path.filename().u16string());
    ILFree(id);
    EXPECT_EQ(SHBrowseForFolder(&bi), nullptr);
    EXPECT_EQ(d.file_dialogs().back().kind, ui::file_dialog_request::folder);
    EXPECT_EQ(d.file_dialogs().back().title, u"Pick a folder");
}

TEST(PrintDialog, PrintsPagesToTheChosenPdf) {
    driver d;
    temp_dir dir;
    std::u16string out = (dir.path / "report").u16string();
    // The first answer is the PDF's path, given without an extension and written as report.pdf;
    // the empty second one cancels the last PrintDlg call.
    d.answer_file_dialogs({out, u""});
    PRINTDLG pd{};
    pd.lStructSize = sizeof pd;
    pd.Flags = PD_RETURNDC | PD_NOSELECTION;
    ASSERT_TRUE(PrintDlg(&pd));
    ASSERT_TRUE(pd.hDC);
    EXPECT_EQ(GetDeviceCaps(pd.hDC, LOGPIXELSX), 300);
    // A4 is 210 mm wide, about 2480 dots at this resolution, which leaves room for margins above
    // the limit of 2000.
    EXPECT_GT(GetDeviceCaps(pd.hDC, HORZRES), 2000); // A4 at 300 dots per inch
    DOCINFO di{sizeof(DOCINFO), u"Report", nullptr, nullptr, 0};
    ASSERT_GT(StartDoc(pd.hDC, &di), 0);
    for (int page = 0; page < 2; ++page) {
        ASSERT_GT(StartPage(pd.hDC), 0);
        TextOut(pd.hDC, 100, 100, u"Page", 4);
        Rectangle(pd.hDC, 100, 200, 600, 400);
        ASSERT_GT(EndPage(pd.hDC), 0);
    }
    // The pages must be closed and the document ended before the file is looked at; the context
    // from PD_RETURNDC is then the caller's to delete.
    ASSERT_GT(EndDoc(pd.hDC), 0);
    DeleteDC(pd.hDC);
    std::filesystem::path pdf = dir.path / "report.pdf";
    ASSERT_TRUE(std::filesystem::exists(pdf));
    std::ifstream f(pdf, std::ios::binary);
    std::string head(5, '\0');
    f.read(head.data(), 5);
    EXPECT_EQ(head, "%PDF-");
    EXPECT_EQ(d.file_dialogs().back().kind, ui::file_dialog_request::print);
    PRINTDLG cancel{};
    EXPECT_FALSE(PrintDlg(&cancel));
}

} // namespace

namespace {

// The pictures in the screenshots folder whose names start with a prefix.
std::vector<std::filesystem::path> pictures_starting(const std::filesystem::path& dir, const std::string& prefix) {
    std::vector<std::filesystem::path> found;
    // With an error code, a folder that cannot be opened gives an empty list instead of an
    // exception.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
        if (entry.path().extension() == ".png" && entry.path().filename().string().rfind(prefix, 0) == 0)
            found.push_back(entry.path());
    return found;
}

} // namespace

// Every window the driver answers in a person's place leaves a picture named after its kind: the box,
// menu or dialog a person would have met, drawn whole.
TEST(DriverPictures, EveryAnsweredWindowLeavesItsPicture) {
    driver d;
    HWND owner = make_owner();
    // The owner's own picture is taken only to learn which folder the driver writes to.
    const std::filesystem::path dir = driver::grab(owner, "menu_owner").parent_path();
    // Each name is the call followed by the window's title with underscores for spaces; a menu has
    // no title and goes by its first item.
    const std::string prefixes[] = {"MessageBox_Driver_picture_check_", "PopupMenu_Driver_picture_item_",
                                    "GetOpenFileName_Driver_picture_open_",
                                    "SHBrowseForFolder_Driver_picture_folder_", "PrintDlg_Print_"};
    for (const std::string& p : prefixes)
        for (const auto& old : pictures_starting(dir, p))
            std::filesystem::remove(old);

    // No answers are queued in this test, so the driver falls back on its own: Yes for this box,
    // no choice for the menu and Cancel for the dialogs.
    EXPECT_EQ(MessageBox(owner, u"Keep the new settings?", u"Driver picture check", MB_YESNO | MB_ICONQUESTION),
              IDYES);
    HMENU menu = CreatePopupMenu();
    AppendMenu(menu, MF_STRING, 10, u"Driver picture item");
    AppendMenu(menu, MF_STRING, 11, u"Second");
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 5, 5, 0, owner, nullptr), 0);
    DestroyMenu(menu);
    WCHAR file[MAX_PATH] = u"";
    OPENFILENAME ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFile = file;
    ofn.nMaxFile = MAX_PATH;
    ofn.lpstrTitle = u"Driver picture open";
    EXPECT_FALSE(GetOpenFileName(&ofn));
    WCHAR name[MAX_PATH] = u"";
    BROWSEINFO bi{owner, nullptr, name, u"Driver picture folder", BIF_RETURNONLYFSDIRS, nullptr, 0, 0};
    EXPECT_EQ(SHBrowseForFolder(&bi), nullptr);
    PRINTDLG pd{};
    pd.lStructSize = sizeof pd;
    pd.hwndOwner = owner;
    EXPECT_FALSE(PrintDlg(&pd));

    for (const std::string& p : prefixes) {
        SCOPED_TRACE(p);
        const auto found = pictures_starting(dir, p);
        ASSERT_FALSE(found.empty());
        const QImage picture(QString::fromStdString(found.front().string()));
        ASSERT_FALSE(picture.isNull());
        EXPECT_GT(picture.width(), 60);
        EXPECT_GT(picture.height(), 20);
        // Something is drawn on it: more than a plain face.
        std::set<QRgb> colours;
        // Every second pixel each way is enough to find text and borders; a blank or
        // single-coloured face would not reach four colours.
        for (int y = 0; y < picture.height(); y += 2)
            for (int x = 0; x < picture.width(); x += 2)
                colours.insert(picture.pixel(x, y));
        EXPECT_GT(colours.size(), 3u);
    }
    DestroyWindow(owner);
}
