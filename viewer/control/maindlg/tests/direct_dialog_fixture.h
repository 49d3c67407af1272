#pragma once
// The main dialog made directly in a window, as the control makes it, for what a test reaches only
// through its parts.
#include "maindlg/zumain_dlg.h"

#include "dialogs_connection/connection_dialogs.h"
#include "sim/mpeg4_recorder.h"
#include "test_support/sound_test_util.h"
#include "test_support/host_window.h"
#include "test_support/pump.h"
#include "test_support/recorder_entry.h"
#include "test_support/temp_folder.h"
#include "test_support/build_paths.h"
#include "ui/desktop.h"
#include "ui/dialog.h"
#include "ui/testing/driver.h"
#include "viewer_settings/module_settings.h"
#include "viewer_settings/setup_file.h"

#include <gtest/gtest.h>

namespace direct_dialog_support {

using ui::testing::driver;

// The window the control would give the dialog.
inline HWND make_control_window() {
    test_support::host_options o;
    o.style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
    return test_support::host_window(0, 0, 640, 480, o);
}

class direct_dialog : public ::testing::TestWithParam<WORD> {
protected:
    void SetUp() override {
        // No setup.bin of the user's or beside the module: the defaults.
        ::setenv("XDG_CONFIG_HOME", folder_.path().c_str(), 1);
        module_ = viewer::read_module_settings(std::string(DURVEL_BIN_DIR) + "/");
        module_.module_folder = folder_.path() + "/";
        module_.company_code = GetParam();
        control_ = make_control_window();
        ASSERT_NE(control_, nullptr);
        const float placement[4] = {0, 0, 640, 480};
        dialog_ = std::make_unique<maindlg::zumain_dlg>(placement, control_, module_);
    }
    void TearDown() override {
        dialog_.reset();
        DestroyWindow(control_);
    }

    test_support::temp_folder folder_{"maindlg_direct"};
    viewer::module_settings module_;
    HWND control_ = nullptr;
    std::unique_ptr<maindlg::zumain_dlg> dialog_;
};

} // namespace direct_dialog_support
