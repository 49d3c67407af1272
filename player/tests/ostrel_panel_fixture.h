#pragma once
// The player's main window for tests: a program folder with the given config.ini, the window made
// from its template and shown, destroyed at the end; the test driver answers its dialogs.
#include "display_setup.h"
#include "ostrel_panel.h"
#include "ostrel_rig.h"

#include "test_support/wait.h"
#include "ui/desktop.h"
#include "ui/testing/driver.h"
#include "xtime/zuXTime.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

class ostrel_panel_fixture : public ::testing::Test {
protected:
    void open(const std::string& config, bool with_skin = true) {
        folder = std::make_unique<ostrel_folder>(config, with_skin);
        window = std::make_unique<ostrel_panel>();
        window->set_folder(folder->folder());
    }
    void create() {
        ASSERT_TRUE(window->Create(IDD_OSTREL, nullptr));
        ::ShowWindow(window->m_hWnd, SW_SHOW);
        QApplication::processEvents();
    }
    // Opens a backup file of these options as the command line opens one, Display Setup answered by
    // OK; it plays. `xtime` takes the file's time zone.
    void open_command_line(const backup_gen::options& o) {
        open(company_config(0));
        const std::string file = folder->backup("X_AA_BB_CC.avi", o);
        window->set_command_line(std::u16string(file.begin(), file.end()));
        d.on_dialog(IDD_DISPLAY_SETUP,
                    [](HWND h) { ui::testing::driver::click(ui::testing::driver::control(h, IDOK)); });
        create();
        pump_until([&] { return window->opened_once(); });
        _sDVR_TIMEZONE tz{};
        ASSERT_TRUE(window->controller().file_timezone(tz));
        xtime.setTimezone(tz);
    }
    // As open_command_line, until its first picture is shown.
    void open_and_play(const backup_gen::options& o) {
        open_command_line(o);
        pump_until([&] { return window->controller().frames_shown() > 0; });
    }
    // The GMT second the time picker shows.
    std::int32_t picker_time() {
        SYSTEMTIME st{};
        window->time_picker().GetTime(&st);
        return xtime.toTime(st, zuXTime::TIME_EXACT);
    }
    void TearDown() override {
        if (window && window->GetSafeHwnd())
            window->DestroyWindow();
        window.reset();
        ui::set_monitors({});
    }
    bool visible(int id) { return IsWindowVisible(window->button(id)->m_hWnd) != FALSE; }
    void pump_until(std::function<bool()> done) {
        EXPECT_TRUE(test_support::wait_until(done, test_support::default_wait_limit,
                                             [] { QApplication::processEvents(); }));
    }
    std::unique_ptr<ostrel_folder> folder;
    std::unique_ptr<ostrel_panel> window;
    ui::testing::driver d;
    zuXTime xtime;
};
