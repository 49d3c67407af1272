// The grid host on the grid stand-in, driven with the pages' own call sequences (sizing, cell
// writes, add and delete row, drop-down lists), and the re-laid property sheet.
#include "grid_host.h"

#include "com/host.h"
#include "com/registry.h"
#include "com/server.h"
#include "grid/grid_ids.h"
#include "grid/zuSpread.h"
#include "setup/limysheet.h"
#include "test_support/temp_folder.h"
#include "test_support/build_paths.h"
#include "ui/commctrl.h"
#include "ui/testing/driver.h"

#include <QTabBar>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

using namespace grid_test;
using ui::testing::driver;

namespace {

constexpr int SPREAD_ID = 720;

// Gives the Qt table inside the grid's window, so that tests can compare what the grid reports
// with what is shown. Null when the window has no view or holds no table.
QTableWidget* table_of(HWND grid) {
    QWidget* w = ui::view_of(grid);
    if (!w)
        return nullptr;
    if (auto* t = w->findChild<QTableWidget*>())
        return t;
    return nullptr;
}

// Loads and registers the grid module, then creates the grid inside a host dialog. The helpers
// address cells as the grid does: set the current column and row, then act on that cell. They
// therefore leave the current cell moved, and a test must set it again before relying on it.
class Spread : public ::testing::Test {
protected:
    void SetUp() override {
        // Must come before the server registers itself, so that the registration lands in this
        // test's temporary folder.
        com::set_registry_path(temp_ / "registry");
        // RTLD_NOW resolves the module's symbols at once, so a missing one fails here and not in
        // the middle of a test.
        module_ = ::dlopen(GRID_MODULE, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(module_, nullptr);
        auto register_server = reinterpret_cast<DllRegisterServer_fn>(::dlsym(module_, "DllRegisterServer"));
        ASSERT_EQ(register_server(), S_OK);
        // The host comes first because it is the grid's parent window.
        ASSERT_TRUE(host_.Create(IDD_GRID_HOST));
        ASSERT_TRUE(
            grid_.Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(10, 10, 400, 250), &host_, SPREAD_ID));
        ASSERT_NE(com::control_of(grid_.m_hWnd), nullptr);
        pump();
    }
    // The grid and host go before the module is unloaded, since the control's code lives in it and
    // destroying the control afterwards would call unmapped code. The registry path is reset last.
    void TearDown() override {
        grid_.DestroyWindow();
        host_.DestroyWindow();
        ::dlclose(module_);
        com::set_registry_path({});
    }
    // The pages' sizing sequence.
    void size(int cols, int rows) {
        grid_.setMaxCols(cols);
        grid_.setMaxRows(rows);
        grid_.setRedraw(1);
        grid_.refreshGrid();
    }
    // Columns and rows count from 1.
    void write(int col, int row, const std::u16string& text) {
        grid_.setCol(col);
        grid_.setRow(row);
        grid_.setText(text);
    }
    std::u16string read(int col, int row) {
        grid_.setCol(col);
        grid_.setRow(row);
        return grid_.getText();
    }
    // The pages' add row: one more row, its first cell set, selected.
    void add_row(const std::u16string& text) {
        // The row count is raised before the write because row n + 1 doesn't exist until then.
        // With no rows, n is 0 and the text goes to row 1.
        const int n = grid_.getMaxRows();
        grid_.setMaxRows(n + 1);
        write(1, n + 1, text);
        grid_.selectBlock(1, n + 1, 1, n + 1);
        grid_.refresh();
    }
    // The pages' delete row: only a selected row, and never the last one left.
    void delete_row() {
        (void)grid_.getInt489();
        const int n = grid_.getMaxRows();
        com::variant c1, r1, c2, r2;
        grid_.getSelectionBlock(0, &c1, &r1, &c2, &r2);
        // A selection that doesn't come back as a 32-bit integer counts as row 0, that is, as
        // none.
        const int row = r1.vt == VT_I4 ? static_cast<int>(r1.lVal) : 0;
        // Selections reported as 0 or -1 both fail the first test; the second keeps a grid of one
        // row from being emptied.
        if (row < 1 || n <= 1)
            return;
        // Deleting moves the rows below up, and then the count is cut. With four rows and row 2
        // selected, rows 3 and 4 become 2 and 3 and the count becomes 3. The count comes from n,
        // read before the deletion.
        grid_.deleteRows(row, 1);
        grid_.setMaxRows(n - 1);
        grid_.selectBlock(1, n - 1, 1, n - 1);
    }
    void set_kind(int col, LONG kind) {
        // Row -1 addresses the whole column, so the kind applies to its cells in each row. The
        // current row stays at -1, so callers set a row before working on a single cell.
        grid_.setCol(col);
        grid_.setRow(-1);
        com::put_property(com::control_of(grid_.m_hWnd), grid::prop_cell_kind, com::make_i4(kind));
    }
    // Declared first and so destroyed last, after the grid and the host.
    test_support::temp_folder temp_{"morvex_spread"};
    void* module_ = nullptr;
    grid_host host_;
    zuSpread grid_;
};

} // namespace

TEST_F(Spread, SizingAndCellWritesReachTheGrid) {
    size(3, 4);
    EXPECT_EQ(grid_.getMaxRows(), 4);
    QTableWidget* t = table_of(grid_.m_hWnd);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->rowCount(), 4);
    EXPECT_EQ(t->columnCount(), 3);
    write(2, 3, u"Gate");
    EXPECT_EQ(read(2, 3), u"Gate");
    // The Qt table counts from 0, row first: grid column 2, row 3 is item(2, 1).
    EXPECT_EQ(t->item(2, 1)->text().toStdU16String(), u"Gate");
    // A check column: integers in and out; a failed read keeps the caller's value.
    set_kind(1, grid::kind_check);
    EXPECT_TRUE(grid_.setCellValue(1, 2, 1));
    // A starting value that a check cell never holds, so the 1 below must come from the read.
    int v = -7;
    EXPECT_TRUE(grid_.getCellValue(1, 2, &v));
    EXPECT_EQ(v, 1);
    write(3, 1, u"text");
    v = 42;
    grid_.getCellValue(3, 1, &v);
    EXPECT_EQ(v, 42);
    // Stored properties.
    grid_.setBool64(true);
    grid_.setInt157(5);
    IDispatch* g = com::control_of(grid_.m_hWnd);
    // Read back through the raw property ids, so the wrapper's setters are checked against the
    // control and not against the wrapper's own getters.
    com::variant p64, p157;
    com::get_property(g, grid::prop_bool64, &p64);
    com::get_property(g, grid::prop_int157, &p157);
    // Compared with VARIANT_FALSE because a true VARIANT_BOOL is -1, not 1.
    EXPECT_NE(p64.boolVal, VARIANT_FALSE);
    EXPECT_EQ(p157.lVal, 5);
    grid_.setCol(2);
    grid_.setRow(1);
    grid_.setCellShort275(8);
    driver::grab(host_.m_hWnd, "zuspread");
}

TEST_F(Spread, AddAndDeleteRowsAsThePagesDo) {
    // Starting from zero rows also covers adding the very first one.
    size(2, 0);
    for (const char16_t* name : {u"one", u"two", u"three", u"four"})
        add_row(name);
    EXPECT_EQ(grid_.getMaxRows(), 4);
    com::variant c1, r1, c2, r2;
    grid_.getSelectionBlock(0, &c1, &r1, &c2, &r2);
    EXPECT_EQ(r1.lVal, 4) << "the new row is selected";

    // Nothing selected: nothing deleted.
    grid_.selectBlock(0, 0, 0, 0);
    delete_row();
    EXPECT_EQ(grid_.getMaxRows(), 4);
    // -1 is a second form of no selection and must be refused like 0.
    grid_.selectBlock(-1, -1, -1, -1);
    delete_row();
    EXPECT_EQ(grid_.getMaxRows(), 4);

    // Row 2 selected: the rows below move up.
    grid_.selectBlock(1, 2, 1, 2);
    delete_row();
    EXPECT_EQ(grid_.getMaxRows(), 3);
    EXPECT_EQ(read(1, 2), u"three");
    EXPECT_EQ(read(1, 3), u"four");

    // The last row left stays.
    grid_.selectBlock(1, 1, 1, 1);
    delete_row();
    // Deleting selects the last remaining row, so row 1 is selected again each time. The rows
    // three and four shrink to four alone, and the third attempt is refused.
    grid_.selectBlock(1, 1, 1, 1);
    delete_row();
    EXPECT_EQ(grid_.getMaxRows(), 1);
    grid_.selectBlock(1, 1, 1, 1);
    delete_row();
    EXPECT_EQ(grid_.getMaxRows(), 1);
    EXPECT_EQ(read(1, 1), u"four");
}

TEST_F(Spread, DropDownCellTakesTwoHundredFiftySixItems) {
    size(2, 2);
    set_kind(2, grid::kind_combo);
    grid_.setCol(2);
    grid_.setRow(1);
    for (int i = 0; i < 256; ++i) {
        // The position is set before each text, so item i ends up at index i and its text is its
        // own number.
        grid_.setComboIndex(static_cast<short>(i));
        grid_.setComboString(std::u16string(u"") + [&] {
            // std::to_string gives narrow characters; digits are ASCII, so widening them one at a
            // time is exact.
            std::u16string s;
            for (char c : std::to_string(i))
                s += static_cast<char16_t>(c);
            return s;
        }());
    }
    // The first and last items, and 200, which like 255 is beyond 127: an index squeezed into a
    // signed byte would come back negative.
    for (short k : {short{0}, short{200}, short{255}}) {
        SCOPED_TRACE(k);
        grid_.SetCellState(k);
        EXPECT_EQ(grid_.GetCellState(), k);
        int v = -1;
        grid_.getCellValue(2, 1, &v);
        EXPECT_EQ(v, k);
    }
    // The loop ended with item 255 chosen, and the cell's text is that item's text.
    EXPECT_EQ(grid_.getText(), u"255");
    // Texts set without a new position stand in reverse order.
    grid_.setRow(2);
    grid_.setComboIndex(0);
    grid_.setComboString(u"a");
    // The position is still 0, so b is inserted there and pushes a to 1; choosing item 0 must then
    // give b.
    grid_.setComboString(u"b");
    grid_.SetCellState(0);
    EXPECT_EQ(grid_.getText(), u"b");
    grid_.setCol(1);
    set_kind(1, grid::kind_button);
    grid_.setCol(1);
    // set_kind left the current row at -1, so a real row is chosen before the button text is set.
    grid_.setRow(1);
    grid_.SetButtonText(u"Test");
}

// --- The re-laid property sheet ---------------------------------------------------------------------

namespace {

constexpr UINT IDD_SHEET_PAGE_A = 9611;
constexpr UINT IDD_SHEET_PAGE_B = 9612;
constexpr UINT IDD_FONT_PROBE = 9613;
constexpr int IDC_PROBE_EDIT = 1001;
constexpr int IDC_PROBE_COMBO = 1002;
constexpr int IDC_PROBE_LABEL = 1003;

// Builds the same three controls for both sheet pages and the font probe; only id, caption and
// style differ. The combo box's height of 60 includes its drop-down list.
ui::dialog_template sheet_page(UINT id, const WCHAR* caption, DWORD style) {
    return {
        id,
        style,
        0,
        0,
        0,
        200,
        90,
        caption,
        u"Microsoft Sans Serif",
        8,
        {{IDC_PROBE_LABEL, WC_STATIC, WS_VISIBLE, 0, u"Action", 7, 9, 40, 10},
         {IDC_PROBE_EDIT, WC_EDIT, WS_VISIBLE | WS_TABSTOP | WS_BORDER, 0, u"", 50, 7, 80, 12},
         {IDC_PROBE_COMBO, WC_COMBOBOX, WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST, 0, u"", 50, 25, 80, 60}}};
}
const ui::dialog_template_registration page_a{sheet_page(IDD_SHEET_PAGE_A, u"Alarm", WS_CHILD | DS_CONTROL)};
const ui::dialog_template_registration page_b{sheet_page(IDD_SHEET_PAGE_B, u"Motion", WS_CHILD | DS_CONTROL)};
// Unlike the pages, the probe is a top-level window with a caption, so it can be created without a
// sheet.
const ui::dialog_template_registration probe{
    sheet_page(IDD_FONT_PROBE, u"Probe", WS_POPUP | WS_CAPTION | WS_VISIBLE)};

// Average character width and line height of a font; the ratios between two of these are the scale
// factors the font test expects.
struct metrics {
    LONG w, h;
};
metrics measure(HWND wnd, HFONT font) {
    HDC dc = GetDC(wnd);
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    // The old font goes back into the device context before release, so the measured font isn't
    // left selected in it.
    SelectObject(dc, old);
    ReleaseDC(wnd, dc);
    return {tm.tmAveCharWidth, tm.tmHeight + tm.tmExternalLeading};
}

CRect child_rect(HWND dlg, int id) {
    HWND c = GetDlgItem(dlg, id);
    RECT r{};
    // GetWindowRect would give just the closed box. The dropped rectangle includes the list, whose
    // height has to scale as well.
    if (id == IDC_PROBE_COMBO)
        SendMessage(c, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&r));
    else
        GetWindowRect(c, &r);
    CRect cr(r);
    CWnd::FromHandle(dlg)->ScreenToClient(&cr);
    return cr;
}

void click_tab(HWND sheet, int index) {
    HWND tab = driver::control(sheet, AFX_IDC_TAB_CONTROL);
    auto* bar = qobject_cast<QTabBar*>(ui::view_of(tab));
    // ASSERT returns from this helper only; the test that called it carries on, with the failure
    // recorded.
    ASSERT_NE(bar, nullptr);
    driver::click_at(tab, POINT{bar->tabRect(index).center().x(), bar->tabRect(index).center().y()});
}

// The page's rectangle in the sheet's client coordinates, the form in which pageRect is compared.
CRect rect_in(HWND sheet, HWND page) {
    RECT r{};
    GetWindowRect(page, &r);
    CRect cr(r);
    CWnd::FromHandle(sheet)->ScreenToClient(&cr);
    return cr;
}

} // namespace

TEST(Limysheet, ChangeDialogFontScalesChildrenByTheTwoRatios) {
    CDialog dlg(IDD_FONT_PROBE);
    ASSERT_TRUE(dlg.Create(IDD_FONT_PROBE));
    CFont font;
    // The size is in tenths of a point, so 140 is 14 points against the template's 8.
    font.CreatePointFont(140, u"Microsoft Sans Serif");
    // Both fonts are measured before the change, because afterwards the dialog may no longer
    // report its first font.
    const metrics was = measure(dlg.m_hWnd, dlg.GetFontHandle());
    const metrics now = measure(dlg.m_hWnd, static_cast<HFONT>(font));
    // With equal widths the ratio would be 1 and the horizontal checks would prove nothing.
    ASSERT_GT(now.w, was.w);
    const int ids[] = {IDC_PROBE_LABEL, IDC_PROBE_EDIT, IDC_PROBE_COMBO};
    CRect before[3];
    for (int i = 0; i < 3; ++i)
        before[i] = child_rect(dlg.m_hWnd, ids[i]);
    CRect client_before;
    dlg.GetClientRect(&client_before);
    limysheet::ChangeDialogFont(&dlg, &font);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(ids[i]);
        const CRect after = child_rect(dlg.m_hWnd, ids[i]);
        // Multiplying before dividing keeps the fraction until the end: 75 * 11 / 6 is 137, while
        // 75 * (11 / 6) would stay 75. Width is scaled by itself: left 3 and width 3 both become
        // 5, whereas scaling the right edge from 6 to 11 would make the width 6.
        EXPECT_EQ(after.left, before[i].left * now.w / was.w);
        EXPECT_EQ(after.top, before[i].top * now.h / was.h);
        EXPECT_EQ(after.Width(), before[i].Width() * now.w / was.w);
        EXPECT_EQ(after.Height(), before[i].Height() * now.h / was.h);
    }
    CRect client_after;
    dlg.GetClientRect(&client_after);
    // The client area is compared, not the window, because the caption and borders don't grow with
    // the font ratio.
    EXPECT_EQ(client_after.Width(), client_before.Width() * now.w / was.w);
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessage(GetDlgItem(dlg.m_hWnd, IDC_PROBE_EDIT), WM_GETFONT, 0, 0)),
              static_cast<HFONT>(font));
    // The font is declared after the dialog and so destroyed before it; closing the window here
    // means no control still uses the font when it goes.
    dlg.DestroyWindow();
}

// Runs the sheet with tabs and as a wizard. Each time a page is moved away by hand, and Apply,
// Back or the posted message must bring it back to pageRect.
TEST(Limysheet, TheActivePageComesBackToItsRectangle) {
    for (bool wizard : {false, true}) {
        SCOPED_TRACE(wizard);
        driver d;
        // The pages are declared before the sheet, which uses them by address, so they outlive it.
        CPropertyPage a(IDD_SHEET_PAGE_A), b(IDD_SHEET_PAGE_B);
        limysheet sheet(u"Event Action");
        sheet.AddPage(&a);
        sheet.AddPage(&b);
        if (wizard)
            sheet.SetWizardMode();
        // Set up before DoModal, which blocks; the handler runs while the sheet is open. Its
        // captures by reference hold because DoModal returns before these locals go.
        d.on_dialog(AFX_IDD_PROPSHEET, [&](HWND h) {
            const CRect place = sheet.pageRect();
            EXPECT_FALSE(place.IsRectEmpty());
            EXPECT_EQ(rect_in(h, a.m_hWnd), place);
            // A rectangle far from the real one, so that a page nobody put back is noticed.
            auto displace = [&](CPropertyPage& p) { p.MoveWindow(1, 1, 20, 20); };
            if (!wizard) {
                driver::grab(h, "limysheet");
                click_tab(h, 1);
                // Placement can be asked for by a posted message, so the queue is emptied before
                // the page is measured.
                pump();
                EXPECT_EQ(sheet.GetActiveIndex(), 1);
                EXPECT_EQ(rect_in(h, b.m_hWnd), place);
                displace(b);
                // Apply is disabled until a page reports a change, and a click on it would do
                // nothing.
                b.SetModified();
                driver::click(driver::control(h, ID_APPLY_NOW));
                pump();
                EXPECT_EQ(rect_in(h, b.m_hWnd), place) << "Apply";
                driver::click(driver::control(h, IDOK));
            } else {
                driver::grab(h, "limysheet_wizard");
                driver::click(driver::control(h, ID_WIZNEXT));
                pump();
                EXPECT_EQ(sheet.GetActiveIndex(), 1);
                EXPECT_EQ(rect_in(h, b.m_hWnd), place);
                // Page a is moved while b is showing, so going back must place it anew and not
                // merely show it where it was left.
                displace(a);
                driver::click(driver::control(h, ID_WIZBACK));
                pump();
                EXPECT_EQ(rect_in(h, a.m_hWnd), place) << "Back";
                displace(a);
                // The message alone, with no page change or button, must be enough to place the
                // active page.
                sheet.PostMessage(WM_SHEET_PLACE_PAGE);
                pump();
                EXPECT_EQ(rect_in(h, a.m_hWnd), place);
                driver::click(driver::control(h, IDCANCEL));
            }
        });
        // Returns once the handler has pressed OK or Cancel; without that press the test would
        // hang here.
        sheet.DoModal();
    }
}
