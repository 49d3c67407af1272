/*
 * Checks that a dialog built from a template can host a COM grid control, pass its events on and
 * release it again. A fixture loads the grid's server module and registers it in a temporary
 * registry, then each test creates a page and collects the traces that creation writes. One page
 * tolerates a control that cannot be made, the other does not. The tests drive the grid by DISPID,
 * look at the Qt table behind it, and finish by asking the module whether it can unload, which
 * shows whether a reference to a control was left behind.
 */
#include "com/host.h"
#include "com/registry.h"
#include "com/server.h"
#include "test_support/temp_folder.h"
#include "test_support/build_paths.h"

#include "ui/dialog.h"
#include "ui/window.h"
#include "win/trace.h"
#include "win/window.h"

#include <QApplication>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <algorithm>
#include <filesystem>

namespace {

constexpr CLSID clsid_grid = {0x71146838, 0x020D, 0x4D16, {0x80, 0xFD, 0x6A, 0xCE, 0x38, 0x4B, 0x66, 0xDF}};
constexpr UINT IDD_PAGE = 9101;
constexpr UINT IDD_STRICT_PAGE = 9102;
constexpr int IDC_GRID = 237;
constexpr int IDC_MISSING = 238;
constexpr DISPID col = 22, row = 102, text = -517, cell_kind = 10001;

// A grid and a control of a class nobody serves. A control that cannot be made is left out only
// where the template says so (DS_NOFAILCREATE).
ui::dialog_template page_template(UINT id, DWORD style) {
    return {id,
            WS_POPUP | WS_CAPTION | style,
            0,
            0,
            0,
            240,
            120,
            u"Page",
            u"MS Shell Dlg",
            8,
            {
                {IDC_GRID, u"{71146838-020D-4D16-80FD-6ACE384B66DF}", WS_VISIBLE | WS_TABSTOP, 0,
                 u"67=2;68=3;11=1", 7, 7, 200, 80},
                {IDC_MISSING, u"{00000000-0000-0000-0000-0000000000AA}", WS_VISIBLE, 0, u"", 7, 90, 20, 20},
            }};
}
// Both pages hold the same two controls and differ in DS_NOFAILCREATE, so a different outcome
// comes from that style bit.
const ui::dialog_template_registration page{page_template(IDD_PAGE, DS_NOFAILCREATE)};
const ui::dialog_template_registration strict_page{page_template(IDD_STRICT_PAGE, 0)};

INT_PTR page_proc(HWND, UINT msg, WPARAM, LPARAM) {
    return msg == WM_INITDIALOG ? TRUE : FALSE;
}

class hosting : public ::testing::Test {
protected:
    void SetUp() override {
        // The path must be set before DllRegisterServer runs, so that the registration lands in
        // the temporary folder, where creating the dialog then finds the class.
        com::set_registry_path(folder_ + "/registry");
        module_ = ::dlopen(GRID_MODULE, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(module_, nullptr);
        auto register_server = reinterpret_cast<DllRegisterServer_fn>(::dlsym(module_, "DllRegisterServer"));
        ASSERT_EQ(register_server(), S_OK);
    }
    void TearDown() override {
        ::dlclose(module_);
        com::set_registry_path({});
    }
    // Must stay declared before folder_, whose initializer calls temp_.path(); members are
    // initialized in declaration order.
    test_support::temp_folder temp_{"com_host"};
    const std::string folder_ = temp_.path();
    void* module_ = nullptr;
    // Creates a page, keeping the traces its creation wrote.
    HWND create_page(UINT id) {
        const auto old_hook = win::set_trace_hook([this](std::string_view text) { traces_.emplace_back(text); });
        HWND dlg = CreateDialogParam(nullptr, MAKEINTRESOURCE(id), nullptr, page_proc, 0);
        // The hook captures this, so the previous one goes back before returning; a trace written
        // later is not collected and cannot reach a destroyed fixture.
        win::set_trace_hook(old_hook);
        return dlg;
    }
    bool traced(std::string_view text) const {
        return std::any_of(traces_.begin(), traces_.end(),
                           [&](const std::string& t) { return t.find(text) != std::string::npos; });
    }
    std::vector<std::string> traces_;
};

// Nothing registers the grid's window class first: the dialog makes it on the template's first use.
TEST_F(hosting, MakesTheControlOfATemplateShowsItAndRoutesItsEvents) {
    HWND dlg = create_page(IDD_PAGE);
    ASSERT_NE(dlg, nullptr);
    HWND grid_window = GetDlgItem(dlg, IDC_GRID);
    ASSERT_NE(grid_window, nullptr);
    IDispatch* grid = com::control_of(grid_window);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(GetDlgItem(dlg, IDC_MISSING), nullptr) << "a class nobody serves makes no window";
    EXPECT_TRUE(traced("control 238 could not be made")) << "and says so";

    // The persisted properties came first.
    com::variant rows;
    // Read before the test puts anything, so the 3 can only come from "68=3" in the template's
    // property string.
    ASSERT_EQ(com::get_property(grid, 68, &rows), S_OK);
    EXPECT_EQ(rows.lVal, 3);

    // The page fills the grid by DISPID.
    for (auto [c, r, t] : {std::tuple{1, 0, u"Recorder"}, std::tuple{1, 1, u"Gate"}}) {
        // Column and row select the cell that the text put then fills. The grid counts from 1 with
        // row 0 as the header, the Qt table from 0: column 1, row 0 becomes header item 0, and
        // column 1, row 1 becomes item(0, 0).
        com::put_property(grid, col, com::make_i4(c));
        com::put_property(grid, row, com::make_i4(r));
        VARIANT v = com::make_bstr(t);
        ASSERT_EQ(com::put_property(grid, text, v), S_OK);
        VariantClear(&v);
    }
    com::put_property(grid, col, com::make_i4(2));
    // Row -1 stands for no single cell: the kind is meant for column 2 as a whole, and the check
    // marks set below at item(1, 1) and item(2, 1) both lie in it.
    com::put_property(grid, row, com::make_i4(-1));
    com::put_property(grid, cell_kind, com::make_i4(2));

    auto* table = ui::view_of(grid_window)->findChild<QTableWidget*>();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->horizontalHeaderItem(0)->text(), "Recorder");
    EXPECT_EQ(table->item(0, 0)->text(), "Gate");
    EXPECT_EQ(table->rowCount(), 3);

    com::event_sink_map map;
    std::vector<std::vector<LONG>> clicked;
    // The handler copies the numbers out of the arguments, so the checks need no VARIANT after the
    // event returns.
    map.add(IDC_GRID, 3, [&](const std::vector<VARIANT>& args) {
        std::vector<LONG> values;
        for (const VARIANT& a : args)
            values.push_back(a.lVal);
        clicked.push_back(values);
    });
    com::set_event_sink_map(dlg, &map);
    table->item(1, 1)->setCheckState(Qt::Checked);
    ASSERT_EQ(clicked.size(), 1u);
    // Indices arrive counted from 1, so item(1, 1) is reported as 2, 2, followed by 1.
    EXPECT_EQ(clicked[0], (std::vector<LONG>{2, 2, 1}));

    // Events without an entry, or after the map is gone, reach nobody.
    table->item(0, 0)->setText("Door");
    // The check mark set next is the same kind of change that fired event 3 above, so a count
    // still at 1 shows that detaching the map worked.
    com::set_event_sink_map(dlg, nullptr);
    table->item(2, 1)->setCheckState(Qt::Checked);
    EXPECT_EQ(clicked.size(), 1u);

    DestroyWindow(dlg);
    // The test never releases grid, yet expects the module to be free below: control_of lends the
    // pointer, and it must not be used once the window is destroyed.
    EXPECT_EQ(com::control_of(grid_window), nullptr);
    auto can_unload = reinterpret_cast<DllCanUnloadNow_fn>(::dlsym(module_, "DllCanUnloadNow"));
    EXPECT_EQ(can_unload(), S_OK) << "the control is released with its window";
}

// A template that does not allow for a missing control is not made without it.
TEST_F(hosting, AControlThatCannotBeMadeFailsTheDialog) {
    EXPECT_EQ(create_page(IDD_STRICT_PAGE), nullptr);
    EXPECT_TRUE(traced("dialog 9102: control 238 could not be made"));
    // The modal form reports the failed creation as -1 instead of entering its message loop.
    EXPECT_EQ(DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_STRICT_PAGE), nullptr, page_proc, 0), -1);
    auto can_unload = reinterpret_cast<DllCanUnloadNow_fn>(::dlsym(module_, "DllCanUnloadNow"));
    // The grid stands before the missing control in the template, so both attempts above had a
    // grid to give back.
    EXPECT_EQ(can_unload(), S_OK) << "the grid made before the failure is released with the dialog";
}

} // namespace
