// The kit's bitmap and shaded buttons as a dialog uses them: what each setter keeps, and what the
// button then shows (the bitmap's transparent parts, text colours under and away from the pointer,
// the face moved while pressed, shading patterns, icons), checked on the button's own pixels.
#include "CButtonST.h"
#include "CShadeButtonST.h"
#include "ui/icon.h"
#include "ui/testing/driver.h"
#include "ui/window.h"

#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

using ui::testing::driver;

namespace {

constexpr UINT IDD_KIT = 9700;
constexpr int IDC_METAL = 1001;
constexpr int IDC_BUMP = 1002;
constexpr int IDC_FACE = 1003;
constexpr int IDC_WRAP = 1004;
constexpr int IDC_NO_WRAP = 1005;
// Ids 9798 and 9799, used further down for the refused cases, are deliberately not among the ids
// registered here.
constexpr UINT IDI_MARK = 9710;
constexpr UINT IDB_FACE = 9711;
constexpr DWORD owner_drawn = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW;

// The last two buttons carry the same text and height, but only IDC_WRAP has BS_MULTILINE; the
// line-breaking test compares the two.
const ui::dialog_template_registration kit_template{
    ui::dialog_template{IDD_KIT,
                        DS_MODALFRAME | WS_POPUP | WS_CAPTION,
                        0,
                        0,
                        0,
                        200,
                        80,
                        u"Kit buttons",
                        u"MS Shell Dlg",
                        8,
                        {
                            {IDC_METAL, WC_BUTTON, owner_drawn, 0, u"Camera", 7, 7, 80, 20},
                            {IDC_BUMP, WC_BUTTON, owner_drawn, 0, u"Sub", 7, 34, 80, 16},
                            {IDC_FACE, WC_BUTTON, owner_drawn, 0, u"Apply", 100, 7, 60, 14},
                            {IDC_WRAP, WC_BUTTON, owner_drawn | BS_MULTILINE, 0, u"Motion and Alarm Record", 100,
                             30, 50, 30},
                            {IDC_NO_WRAP, WC_BUTTON, owner_drawn, 0, u"Motion and Alarm Record", 155, 30, 40, 30},
                        }}};

// 16 x 16: a pure green square on a transparent frame.
const char* const mark_xpm[] = {
    "16 16 2 1",        ". c None",         "g c #00FF00",      "................", "................",
    "..gggggggggggg..", "..gggggggggggg..", "..gggggggggggg..", "..gggggggggggg..", "..gggggggggggg..",
    "..gggggggggggg..", "..gggggggggggg..", "..gggggggggggg..", "..gggggggggggg..", "..gggggggggggg..",
    "..gggggggggggg..", "..gggggggggggg..", "................", "................"};
const ui::icon_registration mark_icon{IDI_MARK, mark_xpm};

// 60 x 24 grey face with magenta corners of 6 x 6.
std::vector<std::string> face_rows() {
    // An XPM starts with its header: 60 columns, 24 rows, 2 colours, 1 character per pixel. The
    // two colour lines and then the 24 rows must follow in that order.
    std::vector<std::string> rows{"60 24 2 1", "m c #FF00FF", "g c #808080"};
    for (int y = 0; y < 24; ++y) {
        std::string row(60, 'g');
        if (y < 6 || y >= 18)
            for (int x = 0; x < 60; ++x)
                if (x < 6 || x >= 54)
                    row[static_cast<std::size_t>(x)] = 'm';
        rows.push_back(row);
    }
    return rows;
}
// The strings live in a function static because face_xpm() hands out pointers into them; they must
// neither move nor end while the bitmap is registered.
const std::vector<std::string>& face_strings() {
    static const std::vector<std::string> rows = face_rows();
    return rows;
}
// Collects the c_str() pointers of face_strings() into the array form that XPM data takes.
// Building it on first call means the registration below finds it ready during static
// initialisation.
const std::vector<const char*>& face_xpm() {
    static const std::vector<const char*> xpm = [] {
        std::vector<const char*> out;
        for (const auto& r : face_strings())
            out.push_back(r.c_str());
        return out;
    }();
    return xpm;
}
const ui::bitmap_registration face_bitmap{IDB_FACE, face_xpm().data()};

// Binds the button objects to the template's controls and logs the clicks that reach the parent.
// The buttons are members, so they last as long as the dialog object whose controls they are
// attached to.
struct kit_dialog : CDialog {
    kit_dialog() : CDialog(IDD_KIT) {}
    BOOL OnInitDialog() override {
        // The base call comes first; the subclassing after it relies on the template's controls
        // existing.
        CDialog::OnInitDialog();
        metal.SubclassDlgItem(IDC_METAL, this);
        bump.SubclassDlgItem(IDC_BUMP, this);
        face.SubclassDlgItem(IDC_FACE, this);
        wrap.SubclassDlgItem(IDC_WRAP, this);
        no_wrap.SubclassDlgItem(IDC_NO_WRAP, this);
        return TRUE;
    }
    BOOL OnCommand(WPARAM wp, LPARAM lp) override {
        if (HIWORD(wp) == BN_CLICKED)
            clicked.push_back(LOWORD(wp));
        // The command still goes on to the base class, so logging a click does not change how the
        // dialog handles it.
        return CDialog::OnCommand(wp, lp);
    }
    CShadeButtonST metal, bump, wrap, no_wrap;
    CButtonST face;
    std::vector<int> clicked;
};

// Keeps the dialog open for one test. The destructor destroys the window while the dialog object
// and its button members are still alive.
struct open_kit {
    open_kit() {
        // An ASSERT macro returns from its function and cannot be used in a constructor, so a
        // failed creation is only recorded here.
        EXPECT_TRUE(dlg.Create(IDD_KIT));
        dlg.ShowWindow(SW_SHOW);
    }
    ~open_kit() { dlg.DestroyWindow(); }
    kit_dialog dlg;
};

QImage picture(CWnd& w) {
    ::UpdateWindow(w.m_hWnd);
    // The fixed format puts every picture on the same footing, so whole images can be compared
    // with == and pixels read the same way.
    return ui::view_of(w.m_hWnd)->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

void move_pointer(CWnd& w, int x, int y) {
    ::SendMessage(w.m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
}

// Counts the pixels that pick accepts. QRect's right() and bottom() are the last column and row
// inside the area, hence the <= in both loops. The area must lie within the image.
int count(const QImage& img, const QRect& area, bool (*pick)(QRgb)) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += pick(img.pixel(x, y)) ? 1 : 0;
    return n;
}
// The limits are strict on purpose: the blended pixels at the edge of smoothed letters count as
// neither white nor black, so only solid strokes are seen.
bool is_white(QRgb c) {
    return qRed(c) > 235 && qGreen(c) > 235 && qBlue(c) > 235;
}
bool is_black(QRgb c) {
    return qRed(c) < 20 && qGreen(c) < 20 && qBlue(c) < 20;
}
bool is_green(QRgb c) {
    return qGreen(c) > 230 && qRed(c) < 40 && qBlue(c) < 40;
}
// Averages the grey value over the area, which evens out the grain of a shaded face. The area must
// not be empty, as its size is the divisor.
double mean_light(const QImage& img, const QRect& area) {
    double sum = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            sum += qGray(img.pixel(x, y));
    return sum / (area.width() * area.height());
}

// Sets values and reads them back through the getters, without looking at pixels. The refused
// calls are followed by a read that shows the earlier value is still in place.
TEST(KitButtons, SettersKeepWhatTheDialogAskedAndRefuseWhatTheyCannotDo) {
    open_kit k;
    CShadeButtonST& metal = k.dlg.metal;
    EXPECT_FALSE(metal.shaded());
    metal.SetShade(CShadeButtonST::SHS_METAL, 8, 10, 0, RGB(0, 0, 0));
    EXPECT_TRUE(metal.shaded());
    EXPECT_EQ(metal.shade_type(), 8u);
    EXPECT_EQ(metal.granularity(), 8);
    EXPECT_EQ(metal.highlight(), 10);
    EXPECT_EQ(metal.coloring(), 0);
    EXPECT_EQ(metal.shade_colour(), RGB(0, 0, 0));
    k.dlg.bump.SetShade(CShadeButtonST::SHS_VBUMP, 8, 20, 5, RGB(55, 55, 255));
    EXPECT_EQ(k.dlg.bump.shade_type(), 5u);
    EXPECT_EQ(k.dlg.bump.highlight(), 20);
    EXPECT_EQ(k.dlg.bump.coloring(), 5);
    EXPECT_EQ(k.dlg.bump.shade_colour(), RGB(55, 55, 255));

    EXPECT_EQ(metal.SetIcon(static_cast<int>(IDI_MARK)), CButtonST::BTNST_OK);
    EXPECT_EQ(metal.icon_id(), static_cast<int>(IDI_MARK));
    EXPECT_EQ(metal.SetIcon(9799), CButtonST::BTNST_INVALIDRESOURCE); // no such icon: the old one stays
    EXPECT_EQ(metal.icon_id(), static_cast<int>(IDI_MARK));

    CButtonST& face = k.dlg.face;
    EXPECT_TRUE(face.flat()); // the kit's default
    EXPECT_EQ(face.SetBitmaps(static_cast<int>(IDB_FACE), RGB(255, 0, 255)), CButtonST::BTNST_OK);
    EXPECT_EQ(face.bitmap_id(), static_cast<int>(IDB_FACE));
    EXPECT_EQ(face.transparent_colour(), RGB(255, 0, 255));
    EXPECT_EQ(face.SetBitmaps(9798, 0), CButtonST::BTNST_INVALIDRESOURCE);
    EXPECT_EQ(face.bitmap_id(), static_cast<int>(IDB_FACE));

    struct row {
        const char* what;
        DWORD result;
        DWORD expected;
    };
    COLORREF got = 0;
    // A braced list is evaluated from top to bottom, so the white text colour is set before slot 1
    // is read into got. The refused read of slot 9 comes later and must leave got alone, which the
    // check after the loop confirms.
    const row rows[] = {
        {"colour slot 6", face.SetColor(6, 0), CButtonST::BTNST_INVALIDINDEX},
        {"align 4", face.SetAlign(4), CButtonST::BTNST_INVALIDALIGN},
        {"pressed style 2", face.SetPressedStyle(2), CButtonST::BTNST_INVALIDPRESSEDSTYLE},
        {"text under the pointer", face.SetColor(CButtonST::BTNST_COLOR_FG_IN, RGB(255, 255, 255)),
         CButtonST::BTNST_OK},
        {"read slot 1", face.GetColor(CButtonST::BTNST_COLOR_FG_IN, &got), CButtonST::BTNST_OK},
        {"read slot 9", face.GetColor(9, &got), CButtonST::BTNST_INVALIDINDEX},
        {"overlap", face.SetAlign(CButtonST::ST_ALIGN_OVERLAP), CButtonST::BTNST_OK},
        {"top-bottom", face.SetPressedStyle(CButtonST::BTNST_PRESSED_TOPBOTTOM), CButtonST::BTNST_OK},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(r.result, r.expected);
    }
    EXPECT_EQ(got, RGB(255, 255, 255));
    EXPECT_EQ(face.align(), CButtonST::ST_ALIGN_OVERLAP);
    // The top-bottom style moves the face by 2 pixels down and the left-right style by 1 pixel
    // sideways; the pressed picture in the next test relies on the first.
    EXPECT_EQ(face.pressed_offset().x, 0);
    EXPECT_EQ(face.pressed_offset().y, 2);
    face.SetPressedStyle(CButtonST::BTNST_PRESSED_LEFTRIGHT);
    EXPECT_EQ(face.pressed_offset().x, 1);
}

// Takes pictures of the same button away from the pointer, under it, away again and pressed, and
// compares them. The first picture is the reference for the later ones.
TEST(KitButtons, BitmapFaceShowsThroughItsTransparentPartsAndFollowsThePointer) {
    open_kit k;
    CButtonST& face = k.dlg.face;
    // Nothing below means anything without the bitmap, so a failure here ends the test.
    ASSERT_EQ(face.SetBitmaps(static_cast<int>(IDB_FACE), RGB(255, 0, 255)), CButtonST::BTNST_OK);
    face.SetAlign(CButtonST::ST_ALIGN_OVERLAP);
    face.SetColor(CButtonST::BTNST_COLOR_FG_IN, RGB(255, 255, 255));
    face.SetColor(CButtonST::BTNST_COLOR_FG_OUT, RGB(0, 0, 0));
    face.SetPressedStyle(CButtonST::BTNST_PRESSED_TOPBOTTOM);
    face.SizeToContent();
    RECT rc;
    face.GetClientRect(&rc);
    EXPECT_EQ(rc.right, 60);
    EXPECT_EQ(rc.bottom, 24);

    const QImage away = picture(face);
    driver::grab(face.m_hWnd, "cbuttonst");
    // Magenta never shows: the corners show what lies behind the button, the face its own grey.
    EXPECT_EQ(
        count(away, away.rect(), [](QRgb c) { return qRed(c) > 240 && qBlue(c) > 240 && qGreen(c) < 20; }),
        0);
    // Column 30 lies between the corners, so row 2 there is grey; (1, 1) lies inside the top left
    // 6 x 6 corner and must show something else.
    EXPECT_EQ(away.pixel(30, 2), qRgb(128, 128, 128));
    EXPECT_NE(away.pixel(1, 1), qRgb(128, 128, 128));
    // No edge on a flat button: the face's first row and column are the bitmap's.
    EXPECT_EQ(away.pixel(30, 0), qRgb(128, 128, 128));
    EXPECT_EQ(away.pixel(0, 12), qRgb(128, 128, 128));
    // Covers x 6 to 53 and y 4 to 19, which leaves out the corner columns and whatever shows
    // through them.
    const QRect text_area(6, 4, 48, 16);
    EXPECT_GT(count(away, text_area, is_black), 10);
    EXPECT_EQ(count(away, text_area, is_white), 0);

    move_pointer(face, 30, 12);
    EXPECT_TRUE(face.hover());
    const QImage over = picture(face);
    driver::grab(face.m_hWnd, "cbuttonst_hover");
    EXPECT_GT(count(over, text_area, is_white), 10);
    EXPECT_EQ(count(over, text_area, is_black), 0);
    // The button is 60 wide, so x = 80 is outside it and ends the hover state. The picture must
    // then match the first one pixel for pixel.
    move_pointer(face, 80, 12);
    EXPECT_FALSE(face.hover());
    EXPECT_EQ(picture(face), away);

    // Pressed: the whole face two pixels lower, not moved sideways.
    ::SendMessage(face.m_hWnd, BM_SETSTATE, 1, 0);
    const QImage down = picture(face);
    driver::grab(face.m_hWnd, "cbuttonst_pressed");
    ::SendMessage(face.m_hWnd, BM_SETSTATE, 0, 0);
    // Row y of the resting picture is compared with row y + 2 of the pressed one. The loop stops
    // two rows early, so on 24 rows it compares 0 to 21 and leaves the two uncovered rows at the
    // top unchecked.
    int differing = 0;
    for (int y = 0; y + 2 < down.height(); ++y)
        for (int x = 0; x < down.width(); ++x)
            differing += down.pixel(x, y + 2) != away.pixel(x, y) ? 1 : 0;
    EXPECT_EQ(differing, 0);
    // Rules out a button that ignored the press.
    EXPECT_NE(down, away);
}

TEST(KitButtons, ShadedFacesDrawTheirPatternIconAndPointerStates) {
    open_kit k;
    CShadeButtonST& metal = k.dlg.metal;
    metal.SetShade(CShadeButtonST::SHS_METAL, 8, 10, 0, RGB(0, 0, 0));
    metal.SetIcon(static_cast<int>(IDI_MARK));
    const QImage plain = picture(metal);
    driver::grab(metal.m_hWnd, "cshadebuttonst");
    // Brushed metal: the columns differ.
    int distinct_columns = 0;
    // Compares neighbouring pixels on one row near the bottom. More than a quarter of the pairs
    // must differ, which the per-column streaks and the grain bring about.
    for (int x = 2; x + 1 < plain.width() - 2; ++x)
        distinct_columns +=
            plain.pixel(x, plain.height() - 3) != plain.pixel(x + 1, plain.height() - 3) ? 1 : 0;
    EXPECT_GT(distinct_columns, plain.width() / 4);
    // The icon is drawn, left of the text.
    EXPECT_GT(count(plain, QRect(0, 0, plain.width() / 2, plain.height()), is_green), 100);
    // The mark has 12 x 12 = 144 green pixels; the check above wants more than 100 of them in the
    // left half, and this one wants none in the right half.
    EXPECT_EQ(count(plain, QRect(plain.width() / 2, 0, plain.width() / 2, plain.height()), is_green), 0);

    const QRect corner(2, plain.height() - 5, 6, 3); // face only, away from icon and text
    move_pointer(metal, 5, 5);
    const QImage lit = picture(metal);
    driver::grab(metal.m_hWnd, "cshadebuttonst_hover");
    // The highlight of 10 is added to each channel and the grain repeats from paint to paint, so
    // the faces should differ by about 10. A margin of 5 leaves room for clamping.
    EXPECT_GT(mean_light(lit, corner), mean_light(plain, corner) + 5);
    move_pointer(metal, -10, 5);
    ::SendMessage(metal.m_hWnd, BM_SETSTATE, 1, 0);
    const QImage down = picture(metal);
    ::SendMessage(metal.m_hWnd, BM_SETSTATE, 0, 0);
    EXPECT_LT(mean_light(down, corner), mean_light(plain, corner) - 5);

    CShadeButtonST& bump = k.dlg.bump;
    bump.SetShade(CShadeButtonST::SHS_VBUMP, 8, 20, 5, RGB(55, 55, 255));
    const QImage b = picture(bump);
    driver::grab(bump.m_hWnd, "cshadebuttonst_sub_menu");
    // A narrow strip at the left, inside the one-pixel border and clear of the centred text.
    const QRect left(2, 1, 4, b.height() - 2);
    double blue = 0, red = 0;
    for (int y = left.top(); y <= left.bottom(); ++y)
        for (int x = left.left(); x <= left.right(); ++x) {
            blue += qBlue(b.pixel(x, y));
            red += qRed(b.pixel(x, y));
        }
    // Five percent of the distance between 55 and 255 is 10, so on a base with equal red and blue
    // each pixel ends up about 10 bluer. The bump and the grain shift both channels alike and
    // cancel out.
    EXPECT_GT(blue, red); // the colour's share shows
    // A vertical bump: lighter across the middle than along the edges.
    EXPECT_GT(mean_light(b, QRect(2, b.height() / 2 - 1, 4, 2)), mean_light(b, QRect(2, 1, 4, 2)) + 20);
}

TEST(KitButtons, AClickReachesTheParentOnce) {
    open_kit k;
    k.dlg.metal.SetShade(CShadeButtonST::SHS_METAL);
    k.dlg.face.SetBitmaps(static_cast<int>(IDB_FACE), RGB(255, 0, 255));
    driver::click(k.dlg.metal.m_hWnd);
    driver::click(k.dlg.face.m_hWnd);
    // Comparing the whole list catches a click that is missing, doubled or out of order.
    EXPECT_EQ(k.dlg.clicked, (std::vector<int>{IDC_METAL, IDC_FACE}));
}

} // namespace

// The rows of a picture that hold at least one pixel of the kind.
int rows_with(const QImage& img, bool (*pick)(QRgb)) {
    int n = 0;
    // A row counts once however many pixels match, so the result follows the height of the text
    // and not its length.
    for (int y = 0; y < img.height(); ++y)
        n += count(img, QRect(0, y, img.width(), 1), pick) > 0 ? 1 : 0;
    return n;
}

// Gives the same text and shade to both buttons and compares how many rows hold black ink. The
// wrapped one needs more than one and a half times as many: against 10 rows for a single line, 15
// would fail and 16 would pass.
TEST(KitButtons, AMultiLineButtonBreaksAWideTextBetweenWords) {
    open_kit k;
    for (CShadeButtonST* b : {&k.dlg.wrap, &k.dlg.no_wrap})
        b->SetShade(CShadeButtonST::SHS_METAL, 8, 10, 0, RGB(0, 0, 0));
    const QImage wrapped = picture(k.dlg.wrap);
    const QImage one_line = picture(k.dlg.no_wrap);
    driver::grab(k.dlg.wrap.m_hWnd, "cshadebuttonst_multiline");
    // Two lines of text against one.
    EXPECT_GT(2 * rows_with(wrapped, is_black), 3 * rows_with(one_line, is_black));
    // Nothing of the text in the margins at either side.
    EXPECT_EQ(count(wrapped, QRect(0, 0, 2, wrapped.height()), is_black), 0);
    EXPECT_EQ(count(wrapped, QRect(wrapped.width() - 2, 0, 2, wrapped.height()), is_black), 0);
}
