// Every dialog of the player opened the way the program opens it, once for each company code that
// changes what it holds (and the window without its skin): the main window run modally with a file
// on its command line, the watermark question and check, Display Setup. Each is grabbed, named after
// its class with the variant behind it, and its controls are there and shown as the code says.
#include "display_setup.h"
#include "ostrel_panel.h"
#include "ostrel_rig.h"
#include "watermark_check.h"

#include "test_support/picture_measures.h"
#include "test_support/wait.h"
#include "ui/dialog.h"
#include "ui/testing/driver.h"

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace {

using ui::testing::driver;

bool shown(HWND h) {
    return h != nullptr && IsWindowVisible(h) != FALSE;
}

bool drawn(const std::filesystem::path& picture) {
    return test_support::drawn(picture.string());
}

// Runs the main window modally on `file`; once it plays (or, without a skin, once it is up), `check`
// looks at it and Close ends it.
void run_window(ostrel_panel& window, bool plays, const std::function<void()>& check) {
    QTimer poll;
    bool checked = false;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const std::vector<HWND> stack = ui::modal_stack();
        if (checked || stack.empty() || stack.back() != window.m_hWnd)
            return;
        if (plays && (!window.opened_once() || window.controller().frames_shown() < 3))
            return;
        checked = true;
        check();
        driver::click(window.button(1011)->m_hWnd);
    });
    poll.start(20);
    EXPECT_EQ(window.DoModal(), IDOK);
    EXPECT_TRUE(checked);
}

TEST(OstrelDialogVariants, EachDialogOpensAsTheProgramOpensItInEveryVariant) {
    struct row {
        int company;
        bool water_mark_button;
        bool screen_shot_button;
        bool watermark_question;
    };
    const row rows[] = {{0, false, true, true},   {24, true, true, false},  {29, false, false, true},
                        {46, false, false, true}, {49, false, false, true}, {65, false, false, true}};
    for (const row& r : rows) {
        const std::string variant = "c" + std::to_string(r.company);
        SCOPED_TRACE(variant);
        ostrel_folder folder(company_config(r.company, 1));
        const std::string file = folder.backup("X_AA_BB_CC.avi");
        driver d;
        d.answer_message_boxes({IDYES, IDOK});
        // The check runs on its own and ends when it has its answer: its picture is taken as it shows.
        int checks = 0;
        const int ticket = ui::add_dialog_watcher([&](HWND h, UINT id) {
            if (id != IDD_WATERMARK_CHECK)
                return;
            ++checks;
            EXPECT_TRUE(shown(driver::control(h, IDOK)));
            EXPECT_TRUE(drawn(driver::grab(h, "zuWatermarkCheckDlg_" + variant)));
        });
        int setups = 0;
        d.on_dialog(IDD_DISPLAY_SETUP, [&](HWND h) {
            ++setups;
            for (int id : {IDC_INTERLACE, IDC_DEINTERLACE, IDOK})
                EXPECT_TRUE(shown(driver::control(h, id))) << id;
            EXPECT_TRUE(drawn(driver::grab(h, "DisplaySetup_" + variant)));
            // Answered from the keyboard: the question opens with the focus on its first choice, Tab
            // goes on to OK and Space presses it (Return and Escape do nothing here).
            (void)QTest::qWaitForWindowActive(ui::view_of(h), 5000);
            const HWND focus = GetFocus();
            EXPECT_EQ(focus != nullptr && IsChild(h, focus) ? GetDlgCtrlID(focus) : -1, IDC_INTERLACE);
            for (int key : {Qt::Key_Return, Qt::Key_Tab, Qt::Key_Space})
                EXPECT_TRUE(driver::press_key_at_focus(key));
            if (IsWindowVisible(h)) {
                ADD_FAILURE() << "the keys did not answer the question";
                driver::click(driver::control(h, IDOK));
            }
        });

        ostrel_panel window;
        window.set_folder(folder.folder());
        window.set_command_line(std::u16string(file.begin(), file.end()));
        run_window(window, true, [&] {
            for (int id = first_button; id <= last_button; ++id)
                ASSERT_NE(window.button(id)->m_hWnd, nullptr) << id;
            EXPECT_EQ(shown(window.button(1012)->m_hWnd), r.water_mark_button);
            EXPECT_EQ(shown(window.button(1014)->m_hWnd), r.screen_shot_button);
            for (int id : {1001, 1004, 1007, 1008, 1011})
                EXPECT_TRUE(shown(window.button(id)->m_hWnd)) << id;
            for (HWND h :
                 {window.position_slider().m_hWnd, window.date_picker().m_hWnd, window.time_picker().m_hWnd})
                EXPECT_TRUE(shown(h));
            EXPECT_TRUE(drawn(driver::grab(window.m_hWnd, "ostrel_panel_" + variant)));
        });
        ui::remove_dialog_watcher(ticket);
        EXPECT_EQ(checks, r.watermark_question ? 1 : 0);
        EXPECT_EQ(setups, 1);
        EXPECT_EQ(d.message_boxes().size(), r.watermark_question ? 2u : 0u);
    }

    // Without its skin the window keeps its template's layout and opens nothing.
    SCOPED_TRACE("no skin");
    ostrel_folder folder(company_config(0), false);
    const std::string file = folder.backup("X_AA_BB_CC.avi");
    driver d;
    ostrel_panel window;
    window.set_folder(folder.folder());
    window.set_command_line(std::u16string(file.begin(), file.end()));
    run_window(window, false, [&] {
        for (int id = first_button; id <= last_button; ++id)
            ASSERT_NE(window.button(id)->m_hWnd, nullptr) << id;
        EXPECT_EQ(window.controller().video_window(), nullptr);
        EXPECT_TRUE(drawn(driver::grab(window.m_hWnd, "ostrel_panel_noskin")));
    });
    EXPECT_FALSE(window.opened_once());
}

} // namespace
