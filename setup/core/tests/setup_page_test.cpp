// The page base's edited flag as an operator and the page's own load change its controls, and the
// kit-button looks with the module's pictures.
#include "setup/setup_looks.h"
#include "setup/setup_page.h"

#include "ui/testing/driver.h"
#include "ui/window.h"

#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

using ui::testing::driver;

namespace {

constexpr UINT IDD_TEST_PAGE = 9050;
constexpr int IDC_NAME = 100;
constexpr int IDC_CHOICE = 101;
constexpr int IDC_CHECK = 102;
constexpr int IDC_SUB = 103;
constexpr int IDC_SECTION = 104;
constexpr int IDC_FACE = 105;
// Styles shared by the page's controls; WS_TABSTOP lets each take its turn in the tab order.
constexpr DWORD visible = WS_CHILD | WS_VISIBLE | WS_TABSTOP;

// Nothing refers to this object by name. Constructing it at namespace scope makes the template
// available under its id before a test creates the page.
const ui::dialog_template_registration page_template{
    {IDD_TEST_PAGE,
     WS_POPUP | WS_CAPTION,
     0,
     0,
     0,
     200,
     110,
     u"Page",
     u"MS Shell Dlg",
     8,
     {{IDC_NAME, WC_EDIT, visible | WS_BORDER | ES_AUTOHSCROLL, 0, u"", 7, 7, 100, 14},
      {IDC_CHOICE,
       WC_COMBOBOX,
       visible | CBS_DROPDOWNLIST | WS_VSCROLL,
       0,
       u"",
       7,
       25,
       100,
       60,
       {u"Off", u"On"}},
      {IDC_CHECK, WC_BUTTON, visible | BS_AUTOCHECKBOX, 0, u"Check", 7, 43, 100, 10},
      {IDC_SUB, WC_BUTTON, visible | BS_OWNERDRAW, 0, u"Sub Menu", 120, 7, 70, 14},
      {IDC_SECTION, WC_BUTTON, visible | BS_OWNERDRAW, 0, u"Camera", 120, 25, 70, 20},
      {IDC_FACE, WC_BUTTON, visible | BS_OWNERDRAW, 0, u"Apply", 7, 60, 70, 20}}}};

// A page with one control of each kind the edited flag must judge, plus three owner-drawn buttons
// for the looks.
struct test_page : setup_page {
    test_page() : setup_page(IDD_TEST_PAGE) {}
    BOOL OnInitDialog() override {
        // The base runs first, then the buttons are attached to their controls, and the stored
        // values are loaded last, as a page does when it opens.
        setup_page::OnInitDialog();
        // Without this exemption a click on the sub-menu button would count as an edit, like the
        // click on the check box.
        not_an_edit({IDC_SUB});
        sub.SubclassDlgItem(IDC_SUB, this);
        section.SubclassDlgItem(IDC_SECTION, this);
        face.SubclassDlgItem(IDC_FACE, this);
        load(u"stored");
        return TRUE;
    }
    void load(const char16_t* name) {
        // The guard lives to the end of the function, so the notifications raised below are not
        // taken for an operator's edits. A later load also leaves the page unedited even if it was
        // edited before.
        load_guard guard(*this);
        SetDlgItemText(IDC_NAME, name); // announces EN_CHANGE, as on the platform
        // CB_SETCURSEL sends no selection notification to the parent. Choosing item 1 here means
        // that picking item 0 in the test is a real change.
        SendDlgItemMessage(IDC_CHOICE, CB_SETCURSEL, 1, 0);
        grid_changed();
    }
    // The same call that load makes, but with no guard alive, so it marks the page edited.
    void grid_edit() { grid_changed(); }
    CShadeButtonST sub, section;
    CButtonST face;
};

// Opens the page for one test and destroys its window at the end of the scope, before the page
// object itself goes. The constructor uses EXPECT because gtest's ASSERT macros can't return from
// a constructor.
struct open_page {
    open_page() {
        EXPECT_TRUE(page.Create(IDD_TEST_PAGE));
        page.ShowWindow(SW_SHOW);
    }
    ~open_page() { page.DestroyWindow(); }
    HWND item(int id) const { return ::GetDlgItem(page.m_hWnd, id); }
    test_page page;
};

TEST(SetupPage, OnlyAnOperatorsChangeMarksItEdited) {
    open_page p;
    EXPECT_FALSE(p.page.edited()); // its load changed the box and announced it

    // One action and the edited state it must leave behind.
    struct step {
        const char* what;
        std::function<void()> act;
        bool edited;
    };
    // The steps run on one page and build on each other: choosing moves the list from item 1 to 0,
    // the reload puts it back to 1, and the last step can then really change it by program.
    const step steps[] = {
        {"typing", [&] { driver::type(p.item(IDC_NAME), u"x"); }, true},
        {"choosing", [&] { driver::pick(p.item(IDC_CHOICE), 0); }, true},
        {"checking", [&] { driver::click(p.item(IDC_CHECK)); }, true},
        {"a grid cell", [&] { p.page.grid_edit(); }, true},
        {"a sub-menu button", [&] { driver::click(p.item(IDC_SUB)); }, false},
        {"a reload", [&] { p.page.load(u"again"); }, false},
        {"a selection by program", [&] { p.page.SendDlgItemMessage(IDC_CHOICE, CB_SETCURSEL, 0, 0); }, false},
    };
    for (const step& s : steps) {
        SCOPED_TRACE(s.what);
        // Clearing before each step keeps an earlier edit from making a later step look edited.
        p.page.clear_edited();
        s.act();
        EXPECT_EQ(p.page.edited(), s.edited);
    }
    // An edit then a reload: the controls show the record again.
    driver::type(p.item(IDC_NAME), u"y");
    EXPECT_TRUE(p.page.edited());
    // No clear_edited comes before this check, so the load alone must reset the flag.
    p.page.load(u"stored");
    EXPECT_FALSE(p.page.edited());
    EXPECT_EQ(driver::text(p.item(IDC_NAME)), u"stored");
}

// In a plain dialog Enter ends in OK and Escape in Cancel, and either would close the window; the
// page must ignore both.
TEST(SetupPage, EnterAndEscapeLeaveThePageStanding) {
    open_page p;
    driver::focus(p.item(IDC_NAME));
    driver::press_key(p.item(IDC_NAME), Qt::Key_Return);
    driver::press_key(p.item(IDC_NAME), Qt::Key_Escape);
    EXPECT_TRUE(::IsWindow(p.page.m_hWnd));
}

QImage picture(CWnd& w) {
    ::UpdateWindow(w.m_hWnd);
    // The pending paint is flushed first so that the picture shows the look just set. Converting
    // to one 32-bit format lets pixel colours be compared whatever the grab delivers.
    return ui::view_of(w.m_hWnd)->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// A pixel counts when its green reaches the minimum and red and blue are each below half of it.
// With a minimum of 200, (60, 200, 60) counts and (120, 200, 0) doesn't.
int green_pixels(const QImage& img, int min_green) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb c = img.pixel(x, y);
            n += qGreen(c) >= min_green && qRed(c) < qGreen(c) / 2 && qBlue(c) < qGreen(c) / 2 ? 1 : 0;
        }
    return n;
}

TEST(SetupLooks, SectionSubMenuAndFaceButtonsDrawTheModulesPictures) {
    open_page p;
    SetSectionButtonLook(p.page.section, true);
    EXPECT_EQ(p.page.section.shade_type(), 8u);
    EXPECT_EQ(p.page.section.granularity(), 8);
    EXPECT_EQ(p.page.section.highlight(), 10);
    EXPECT_EQ(p.page.section.coloring(), 0);
    EXPECT_EQ(p.page.section.icon_id(), 255);
    // Two thresholds tell the markers apart: the lit one has more than 40 pixels of green 200 or
    // above, the dark one has none there but more than 40 from 80 up.
    const int bright = green_pixels(picture(p.page.section), 200);
    EXPECT_GT(bright, 40);
    SetSectionButtonLook(p.page.section, false);
    EXPECT_EQ(p.page.section.icon_id(), 254);
    EXPECT_EQ(green_pixels(picture(p.page.section), 200), 0); // the dark marker only
    EXPECT_GT(green_pixels(picture(p.page.section), 80), 40);

    SetSubMenuButtonLook(p.page.sub);
    EXPECT_EQ(p.page.sub.shade_type(), 5u);
    EXPECT_EQ(p.page.sub.highlight(), 20);
    EXPECT_EQ(p.page.sub.coloring(), 5);
    EXPECT_EQ(p.page.sub.shade_colour(), RGB(55, 55, 255));

    SetFaceButtonLook(p.page.face);
    EXPECT_EQ(p.page.face.bitmap_id(), 256);
    EXPECT_EQ(p.page.face.transparent_colour(), RGB(255, 0, 255));
    // Both start at values other than the expected white and black, so a GetColor that wrote
    // nothing would fail the checks.
    COLORREF in = 0, out = 1;
    p.page.face.GetColor(CButtonST::BTNST_COLOR_FG_IN, &in);
    p.page.face.GetColor(CButtonST::BTNST_COLOR_FG_OUT, &out);
    EXPECT_EQ(in, RGB(255, 255, 255));
    EXPECT_EQ(out, RGB(0, 0, 0));
    EXPECT_EQ(p.page.face.pressed_offset().y, 2);
    EXPECT_EQ(p.page.face.pressed_offset().x, 0);
    EXPECT_TRUE(p.page.face.flat());
    // A client rectangle starts at 0, 0, so right and bottom are the button's width and height in
    // pixels.
    RECT rc;
    p.page.face.GetClientRect(&rc);
    EXPECT_EQ(rc.right, 97);
    EXPECT_EQ(rc.bottom, 27);
    driver::grab(p.page.m_hWnd, "setup_page");
}

} // namespace
