#pragma once
// Runs the QX system dialog as the export does, over a position-coded record, with a script that acts
// inside its modal loop as a person would.

#include "qx/qx_record_layout.h"
#include "qx/zuRSetupQXSystemMainDlg.h"
#include "setup/CzuRemoteSetupApp.h"
#include "setup_testing/record_builder.h"
#include "setup_testing/record_diff.h"
#include "ui/testing/driver.h"
#include "win/strconv.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace qx_test {

using ui::testing::driver;
using frame = zuRSetupQXSystemMainDlg;

inline setup_testing::record_builder fresh_record() {
    return setup_testing::record_builder(qx::record_layout, qx::RECORD_SIZE);
}

inline HWND item(CWnd& page, int id) {
    return driver::control(page.m_hWnd, id);
}

inline int selection(CWnd& page, int id) {
    return static_cast<int>(page.SendDlgItemMessage(id, CB_GETCURSEL, 0, 0));
}

inline std::u16string text(CWnd& page, int id) {
    return driver::text(item(page, id));
}

// The frame, constructed and handed its values as the export does; `script` runs once it shows.
inline INT_PTR run_frame(driver& d, BYTE* record, const std::function<void(frame&)>& script, int model = 122) {
    frame f;
    f.setNotifyWindow(nullptr);
    f.setPictureSource(0);
    f.setRecord(record);
    static const char fw[FIRMWARE_TEXT_SIZE] = "QX.1.2.3";
    f.setFirmwareVersion(fw);
    f.setModel(model);
    d.on_dialog(IDD_QX_SYSTEM_MAIN, [&f, &script](HWND) { script(f); });
    return f.DoModal();
}

inline void press(frame& f, int id) {
    driver::click(driver::control(f.m_hWnd, id));
}

// Whole records compared; a difference is told by field name.
inline void expect_same_record(const std::vector<std::uint8_t>& expected, const std::vector<std::uint8_t>& got) {
    const auto changes = setup_testing::diff_records(expected, got, qx::record_layout);
    EXPECT_TRUE(changes.empty()) << setup_testing::describe(changes);
}

} // namespace qx_test
