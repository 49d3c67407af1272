#pragma once
// The player's main window for tests: a program folder with the given config.ini, the window made
// from its template and shown, destroyed at the end; the test driver answers its dialogs.
#include "ostrel_panel.h"
#include "ostrel_rig.h"

#include "test_support/wait.h"
#include "ui/desktop.h"
#include "ui/testing/driver.h"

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
};
