// Property sheets as a person meets them: tabs switch pages (a page may refuse to be left), OK and
// Apply apply every page that was shown, Cancel applies none, a wizard walks Back and Next and ends
// with Finish.
#include "ui/afx/propsheet.h"

#include "ui/commctrl.h"
#include "ui/testing/driver.h"

#include <QApplication>
#include <QTabBar>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using ui::testing::driver;

namespace {

// These ids name the templates, and a wizard page also returns one from OnWizardNext to pick its
// successor.
constexpr UINT IDD_PAGE_ONE = 9301;
constexpr UINT IDD_PAGE_TWO = 9302;
constexpr UINT IDD_PAGE_THREE = 9303;
constexpr int IDC_FIELD = 1000;

// Builds a borderless child dialog with a single edit field. Only the id, caption and size vary
// between pages.
ui::dialog_template page_template(UINT id, const WCHAR* caption, short cx, short cy) {
    return {id,
            WS_CHILD | DS_CONTROL,
            0,
            0,
            0,
            cx,
            cy,
            caption,
            u"MS Shell Dlg",
            8,
            {{IDC_FIELD, WC_EDIT, WS_VISIBLE | WS_TABSTOP | WS_BORDER, 0, u"", 10, 10, 80, 12}}};
}

// Registered at namespace scope, so the templates exist before a test constructs a page by id. The
// sizes differ on purpose of coverage: the first page is the widest and the second the tallest.
const ui::dialog_template_registration one{page_template(IDD_PAGE_ONE, u"Network", 200, 100)};
const ui::dialog_template_registration two{page_template(IDD_PAGE_TWO, u"Display", 160, 140)};
const ui::dialog_template_registration three{page_template(IDD_PAGE_THREE, u"Finish", 120, 60)};

// A page that writes down what the sheet asks of it.
class test_page : public CPropertyPage {
public:
    // The log is kept by reference and shared by the pages of one test, which makes the order of
    // calls across pages visible. The vector must outlive the pages, so the tests declare it
    // first.
    test_page(UINT id, std::vector<std::string>& log, const char* name)
        : CPropertyPage(id), log_(log), name_(name) {}
    BOOL OnSetActive() override {
        log_.push_back(name_ + " active");
        return TRUE;
    }
    // The attempt is logged even when the page refuses; FALSE is what keeps the sheet on this
    // page.
    BOOL OnKillActive() override {
        log_.push_back(name_ + " kill");
        return !refuse_leave;
    }
    BOOL OnApply() override {
        log_.push_back(name_ + " apply");
        return CPropertyPage::OnApply();
    }
    void OnReset() override { log_.push_back(name_ + " reset"); }
    // 0 moves on to the following page, a template id jumps to that page, and -1 stays. Nothing is
    // logged here.
    LRESULT OnWizardNext() override { return next_answer; }
    BOOL OnWizardFinish() override {
        log_.push_back(name_ + " finish");
        return TRUE;
    }
    // Both answers are public so that a test can change them while the sheet is open.
    bool refuse_leave = false;
    LRESULT next_answer = 0;

private:
    std::vector<std::string>& log_;
    std::string name_;
};

// Finds the Qt tab bar behind the tab control and clicks the middle of the wanted tab, so the
// switch takes the same path as a user's click. A failed ASSERT leaves only this helper, and the
// calling test goes on.
void click_tab(HWND sheet, int index) {
    HWND tab = driver::control(sheet, AFX_IDC_TAB_CONTROL);
    auto* bar = qobject_cast<QTabBar*>(ui::view_of(tab));
    ASSERT_NE(bar, nullptr);
    driver::click_at(tab, POINT{bar->tabRect(index).center().x(), bar->tabRect(index).center().y()});
}

// The page lies inside the tab's display area.
bool inside_display_area(HWND sheet, HWND page) {
    HWND tab = driver::control(sheet, AFX_IDC_TAB_CONTROL);
    RECT area{}, r{};
    GetWindowRect(tab, &area);
    // With FALSE the message shrinks the control's window rectangle to its display area. Both
    // rectangles stay in screen coordinates and can be compared directly.
    SendMessage(tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
    GetWindowRect(page, &r);
    // Compares only the top left corner, which may lie at most 1 pixel inside the area; the page's
    // size is not checked.
    return r.left >= area.left && r.top >= area.top && r.left <= area.left + 1 && r.top <= area.top + 1;
}

} // namespace

TEST(PropertySheet, TabsSwitchPagesAndOkAppliesEveryShownPage) {
    driver d;
    std::vector<std::string> log;
    test_page p1(IDD_PAGE_ONE, log, "one"), p2(IDD_PAGE_TWO, log, "two"), p3(IDD_PAGE_THREE, log, "three");
    CPropertySheet sheet(u"Settings");
    // The sheet is given pointers to pages the test owns. They are declared before the sheet and
    // so are destroyed after it.
    sheet.AddPage(&p1);
    sheet.AddPage(&p2);
    sheet.AddPage(&p3);
    // Registered before DoModal, which does not return until the sheet closes; the checks and
    // clicks inside run while it is open.
    d.on_dialog(AFX_IDD_PROPSHEET, [&](HWND h) {
        HWND tab = driver::control(h, AFX_IDC_TAB_CONTROL);
        EXPECT_EQ(SendMessage(tab, TCM_GETITEMCOUNT, 0, 0), 3);
        EXPECT_EQ(driver::text(h), u"Settings");
        EXPECT_TRUE(IsWindowVisible(p1.m_hWnd));
        EXPECT_EQ(p2.m_hWnd, nullptr) << "a page is made when first shown";
        EXPECT_FALSE(IsWindowEnabled(driver::control(h, ID_APPLY_NOW)));
        EXPECT_TRUE(inside_display_area(h, p1.m_hWnd));
        driver::grab(h, "cpropertysheet");

        click_tab(h, 1);
        EXPECT_EQ(sheet.GetActiveIndex(), 1);
        EXPECT_TRUE(IsWindowVisible(p2.m_hWnd));
        EXPECT_FALSE(IsWindowVisible(p1.m_hWnd));
        EXPECT_TRUE(inside_display_area(h, p2.m_hWnd));

        // A page that refuses to be left keeps its tab.
        p2.refuse_leave = true;
        // The refusal must hold in two places: the sheet's active index and the selection of the
        // tab control, which the click could have moved by itself.
        click_tab(h, 0);
        EXPECT_EQ(sheet.GetActiveIndex(), 1);
        EXPECT_EQ(SendMessage(tab, TCM_GETCURSEL, 0, 0), 1);
        p2.refuse_leave = false;

        // Apply waits for a change, applies, and goes grey again.
        p2.SetModified();
        EXPECT_TRUE(IsWindowEnabled(driver::control(h, ID_APPLY_NOW)));
        // Drops the entries from the page switches, so the log shows the Apply click alone.
        log.clear();
        driver::click(driver::control(h, ID_APPLY_NOW));
        // The active page is first asked whether it may be left, then the shown pages apply in the
        // order they were added, the hidden first page included. Page two stays active without a
        // new "active" entry.
        EXPECT_EQ(log, (std::vector<std::string>{"two kill", "one apply", "two apply"}));
        EXPECT_FALSE(IsWindowEnabled(driver::control(h, ID_APPLY_NOW)));
        log.clear();
        // OK runs the same sequence again, although nothing was modified since Apply.
        driver::click(driver::control(h, IDOK));
    });
    EXPECT_EQ(sheet.DoModal(), IDOK);
    // The third page was never shown: nothing to apply there.
    EXPECT_EQ(log, (std::vector<std::string>{"two kill", "one apply", "two apply"}));
    // Closing the sheet clears the page's window handle, while the page object itself lives on in
    // the test.
    EXPECT_EQ(p1.m_hWnd, nullptr);
}

TEST(PropertySheet, CancelResetsShownPagesAndAppliesNone) {
    driver d;
    std::vector<std::string> log;
    test_page p1(IDD_PAGE_ONE, log, "one"), p2(IDD_PAGE_TWO, log, "two");
    // The last argument is a zero-based index, so the sheet opens on page two and page one is
    // never shown.
    CPropertySheet sheet(u"Settings", nullptr, 1);
    sheet.AddPage(&p1);
    sheet.AddPage(&p2);
    d.on_dialog(AFX_IDD_PROPSHEET, [&](HWND h) {
        EXPECT_EQ(sheet.GetActiveIndex(), 1) << "the page asked for at construction";
        log.clear();
        driver::click(driver::control(h, IDCANCEL));
    });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    // Page one is missing because it was not shown, and there is no "two kill": Cancel does not
    // ask the active page for leave.
    EXPECT_EQ(log, (std::vector<std::string>{"two reset"}));
}

TEST(PropertySheet, WizardWalksBackAndNextAndEndsWithFinish) {
    driver d;
    std::vector<std::string> log;
    test_page p1(IDD_PAGE_ONE, log, "one"), p2(IDD_PAGE_TWO, log, "two"), p3(IDD_PAGE_THREE, log, "three");
    CPropertySheet sheet(u"Wizard");
    sheet.AddPage(&p1);
    sheet.AddPage(&p2);
    sheet.AddPage(&p3);
    sheet.SetWizardMode();
    d.on_dialog(AFX_IDD_PROPSHEET, [&](HWND h) {
        // A wizard has neither tabs nor an OK button, so looking them up gives null.
        EXPECT_EQ(driver::control(h, AFX_IDC_TAB_CONTROL), nullptr);
        EXPECT_EQ(driver::control(h, IDOK), nullptr);
        RECT back{}, page{};
        GetWindowRect(driver::control(h, ID_WIZBACK), &back);
        GetWindowRect(p1.m_hWnd, &page);
        EXPECT_EQ(page.bottom, back.top - 2) << "the page fills the room above the buttons";
        driver::grab(h, "cpropertysheet_wizard");
        driver::click(driver::control(h, ID_WIZNEXT));
        EXPECT_EQ(sheet.GetActiveIndex(), 1);
        driver::click(driver::control(h, ID_WIZBACK));
        EXPECT_EQ(sheet.GetActiveIndex(), 0);
        // A page may send Next elsewhere by template id, or keep it.
        p1.next_answer = IDD_PAGE_THREE;
        // From index 0 the template id leads straight to index 2, past page two.
        driver::click(driver::control(h, ID_WIZNEXT));
        EXPECT_EQ(sheet.GetActiveIndex(), 2);
        p3.next_answer = -1;
        driver::click(driver::control(h, ID_WIZNEXT));
        EXPECT_EQ(sheet.GetActiveIndex(), 2);
        // Asking for Finish puts that button in place of Next.
        sheet.SetWizardButtons(PSWIZB_BACK | PSWIZB_FINISH);
        EXPECT_FALSE(IsWindowVisible(driver::control(h, ID_WIZNEXT)));
        EXPECT_TRUE(IsWindowVisible(driver::control(h, ID_WIZFINISH)));
        log.clear();
        driver::click(driver::control(h, ID_WIZFINISH));
    });
    // The modal result is the Finish button's id, not IDOK.
    EXPECT_EQ(sheet.DoModal(), ID_WIZFINISH);
    // Finish reaches the active page alone, with no "kill" or "apply" entry for the pages visited.
    EXPECT_EQ(log, (std::vector<std::string>{"three finish"}));
}
