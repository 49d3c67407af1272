// The Display Setup dialog: its three answers, the close box, and Enter and Escape swallowed.
#include "display_setup.h"
#include "ostrel_settings.h"

#include "ui/testing/driver.h"

#include <QApplication>

#include <gtest/gtest.h>
#include "test_support/build_paths.h"

namespace {

using ui::testing::driver;

// Each row opens a fresh dialog, acts on it from inside the modal call, then compares how it ended
// and what it left in `result`.
TEST(DisplaySetupDialog, AnswersAndTheWaysItEnds) {
    ostrel_program().load(std::string(DURVEL_BIN_DIR) + "/");
    driver d;
    struct row {
        const char* what;
        std::function<void(HWND)> act;
        INT_PTR ended;
        // 1 for Interlace, 0 for De-Interlace, -1 when neither is checked or the dialog is closed.
        int result;
    };
    const row rows[] = {
        {"OK as it opens: Interlace",
         [](HWND h) {
             EXPECT_EQ(driver::text(h), u"Display Setup");
             driver::grab(h, "DisplaySetup");
             driver::click(driver::control(h, IDOK));
         },
         IDOK, 1},
        {"De-Interlace",
         [](HWND h) {
             driver::click(driver::control(h, IDC_DEINTERLACE));
             driver::click(driver::control(h, IDOK));
         },
         IDOK, 0},
        {"neither",
         [](HWND h) {
             // Clears the choice the dialog opens with, so OK finds neither button checked.
             CheckDlgButton(h, IDC_INTERLACE, BST_UNCHECKED);
             driver::click(driver::control(h, IDOK));
         },
         IDOK, -1},
        {"Enter and Escape do nothing, the close box ends it",
         [](HWND h) {
             driver::press_key(driver::control(h, IDOK), Qt::Key_Return);
             driver::press_key(driver::control(h, IDOK), Qt::Key_Escape);
             // Still open after both keys, so the IDCANCEL below can come only from WM_CLOSE.
             EXPECT_TRUE(IsWindow(h));
             EXPECT_TRUE(IsWindowVisible(h));
             ::SendMessage(h, WM_CLOSE, 0, 0);
         },
         IDCANCEL, -1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        DisplaySetup dlg;
        // Set before DoModal, which does not return until the dialog has ended.
        d.on_dialog(IDD_DISPLAY_SETUP, [&](HWND h) {
            EXPECT_EQ(IsDlgButtonChecked(h, IDC_INTERLACE), BST_CHECKED);
            EXPECT_EQ(IsDlgButtonChecked(h, IDC_DEINTERLACE), BST_UNCHECKED);
            r.act(h);
        });
        EXPECT_EQ(dlg.DoModal(), r.ended);
        // Checked besides the return code because IDOK comes with 1, 0 or -1.
        EXPECT_EQ(dlg.result, r.result);
    }
}

} // namespace
