// The motion-area editor as a person uses it: mouse sequences over the picture per configuration with
// the cells checked after each, the popup's three commands, what OK hands back, and the picture under
// the cells from a fake picture source.
#include "setup/motion_area_editor.h"

#include "setup/CzuRemoteSetupApp.h"
#include "setup_testing/client_picture.h"
#include "setup_testing/fake_picture_source.h"
#include "ui/testing/driver.h"
#include "zuDrawInterface.h"
#include "win/strconv.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include "test_support/build_paths.h"

using setup_testing::dib;
using setup_testing::fake_source;
using ui::testing::driver;

namespace {

// SendMessage runs a handler at once, but what the handler posts waits in the queue. Draining it
// here delivers those messages before a test reads cells or menus. The null window takes messages
// for every window of this thread.
void pump() {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&m);
}

// Opens the shared application object on the deployed English texts (language code 2), which the
// caption and menu checks look up. A failed Open is a fatal failure in SetUp, so the test body
// does not run.
struct app_fixture : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(theSetupApp().Open(win::utf8_to_u16(MORVEX_LANG_FOLDER), 0, 2, nullptr));
    }
    // The application object outlives each test, and the company test leaves 65 or 30 in it.
    // Without this reset a later editor would take that company's texts and drawing.
    void TearDown() override { theSetupApp().companyCode = 0; }
};

// The client point at the middle of a cell.
POINT centre(const motion_area_config& c, int column, int row) {
    // Both edges come from the same whole-number division, so neighbouring cells share an edge and
    // rounding does not build up across the grid. In the 22-column grid of a 416-pixel picture,
    // column 2 runs from 37 to 56 and its middle is 46 pixels from the picture's left.
    const int l = column * MOTION_PICTURE_WIDTH / c.columns,
              r = (column + 1) * MOTION_PICTURE_WIDTH / c.columns;
    const int t = row * MOTION_PICTURE_HEIGHT / c.rows, b = (row + 1) * MOTION_PICTURE_HEIGHT / c.rows;
    return POINT{MOTION_PICTURE_X + (l + r) / 2, MOTION_PICTURE_Y + (t + b) / 2};
}

// The message is handled before this returns. A move carries no button flag, so the editor has to
// know from the earlier press that a drag is under way. MAKELPARAM keeps 16 bits of each
// coordinate, so points must fit a signed word.
void mouse(HWND dlg, UINT msg, POINT p) {
    SendMessage(dlg, msg, msg == WM_MOUSEMOVE ? 0 : MK_LBUTTON, MAKELPARAM(p.x, p.y));
}

// One entry of a sparse grid: cells that a list leaves out are off. {2, 1, 2} is column 2, row 1,
// on.
struct cell_value {
    int column, row;
    int state; // 0 off, 1 marked off, 2 on, 3 marked on
};

// The state is an index into this array and not the stored byte. State 2 gives the configuration's
// on byte, which is 1 in the VKD grid and the character '1' in the QX grid. The index is not
// checked, so it must be 0 to 3.
BYTE encoded(const motion_area_config& c, int state) {
    const BYTE values[] = {c.off, c.markedOff, c.on, c.markedOn};
    return values[state];
}

// The sign of the column picks the form, and the raw x is negated back. {-2000, 5000} is therefore
// the client point (2000, 5000), right of and below the picture, and {-10, 10} is (10, 10),
// outside its top left corner. A raw x of zero or less cannot be written this way.
struct step {
    UINT msg;
    int column, row; // a cell, or a raw client point when column < 0 (x = -column, y = row)
};

// The before cells go in through setArea, the during cells are read from the open dialog, and the
// after cells come from getArea once OK has closed it. Marks can thus appear in the second list
// and be gone from the third.
struct mouse_case {
    const char* name;
    std::vector<cell_value> before; // committed cells at the start (others off)
    std::vector<step> steps;
    // A 0 stands for a popup dismissed without a choice. Cases that expect no popup leave the list
    // empty.
    std::vector<UINT> menu;         // the popup's answers, in order
    std::vector<cell_value> during; // the cells right after the steps (others off)
    std::vector<cell_value> after;  // what getArea hands back (others off)
    bool menuShown;
};

// The factory returns a new editor that the caller owns. Each case builds its own, so no cells or
// marks carry over from the case before.
struct config_case {
    const char* name;
    const motion_area_config* config;
    std::function<zuRSetupMotionAreaEditor*()> make;
    std::vector<mouse_case> cases;
};

POINT point_of(const motion_area_config& c, const step& s) {
    return s.column < 0 ? POINT{-s.column, s.row} : centre(c, s.column, s.row);
}

// Builds the row-by-row block that setArea and getArea exchange: cell (1, 1) of the 11-column grid
// is byte 1 * 11 + 1 = 12. The same helper makes the starting area and both expectations. Cells
// must lie inside the grid, and a later entry for the same cell replaces an earlier one.
std::vector<BYTE> area_of(const motion_area_config& c, const std::vector<cell_value>& cells) {
    std::vector<BYTE> a(static_cast<std::size_t>(c.columns * c.rows), c.off);
    for (const auto& v : cells)
        a[static_cast<std::size_t>(v.row * c.columns + v.column)] = encoded(c, v.state);
    return a;
}

// The named cells stay within columns and rows 0 to 3, so one list serves all four grids, the
// smallest being 11 x 8. The flag changes just the expectation of the last case, a press with no
// move or release.
std::vector<mouse_case> common_cases(bool clearOnPress) {
    // A press inside marks its cell at once in the 16 x 16 and VKD editors only.
    const int pressed = clearOnPress ? 0 : 1;
    std::vector<mouse_case> cases = {
        {"a click toggles one cell on",
         {},
         {{WM_LBUTTONDOWN, 2, 1}, {WM_LBUTTONUP, 2, 1}},
         {},
         {{2, 1, 2}},
         {{2, 1, 2}},
         false},
        {"a click toggles an on cell off",
         {{2, 1, 2}},
         {{WM_LBUTTONDOWN, 2, 1}, {WM_LBUTTONUP, 2, 1}},
         {},
         {},
         {},
         false},
        {"dragging marks the rectangle",
         {{1, 1, 2}},
         {{WM_LBUTTONDOWN, 0, 0}, {WM_MOUSEMOVE, 1, 1}},
         {},
         {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 3}},
         {{1, 1, 2}},
         false},
        {"drag then Select sets the rectangle on in any corner order",
         {},
         {{WM_LBUTTONDOWN, 2, 2}, {WM_MOUSEMOVE, 1, 1}, {WM_LBUTTONUP, 1, 1}},
         {ID_MOTION_SELECT},
         {{1, 1, 2}, {2, 1, 2}, {1, 2, 2}, {2, 2, 2}},
         {{1, 1, 2}, {2, 1, 2}, {1, 2, 2}, {2, 2, 2}},
         true},
        {"drag then Deselect clears it",
         {{0, 0, 2}, {1, 0, 2}, {3, 0, 2}},
         {{WM_LBUTTONDOWN, 0, 0}, {WM_MOUSEMOVE, 1, 0}, {WM_LBUTTONUP, 1, 0}},
         {ID_MOTION_DESELECT},
         {{3, 0, 2}},
         {{3, 0, 2}},
         true},
        {"drag then Cancel restores the cells",
         {{1, 0, 2}},
         {{WM_LBUTTONDOWN, 0, 0}, {WM_LBUTTONUP, 1, 1}},
         {ID_MOTION_CANCEL},
         {{1, 0, 2}},
         {{1, 0, 2}},
         true},
        {"a dismissed menu leaves marks that OK does not keep",
         {{1, 0, 2}},
         {{WM_LBUTTONDOWN, 0, 0}, {WM_MOUSEMOVE, 1, 0}, {WM_LBUTTONUP, 1, 0}},
         {0},
         {{0, 0, 1}, {1, 0, 3}},
         {{1, 0, 2}},
         true},
        {"a mouse far off the picture maps to the first and last cells",
         {},
         {{WM_LBUTTONDOWN, 0, 0}, {WM_MOUSEMOVE, -2000, 5000}},
         {},
         {},
         {},
         false},
        {"a press outside the picture starts no drag",
         {},
         {{WM_LBUTTONDOWN, -10, 10}, {WM_MOUSEMOVE, 3, 3}, {WM_LBUTTONUP, 3, 3}},
         {},
         {},
         {},
         false},
    };
    // A press on a cell marks it at once only in the 16 x 16 and VKD editors.
    cases.push_back({"a press alone",
                     {{0, 0, 2}},
                     {{WM_LBUTTONDOWN, 0, 0}},
                     {},
                     {{0, 0, pressed ? 3 : 2}},
                     {{0, 0, 2}},
                     false});
    return cases;
}

// Runs each sequence on a live modal dialog. The callback must be registered before DoModal, which
// does not return until the callback has clicked a button. Expectations are compared afterwards,
// from copies taken inside the callback.
TEST_F(app_fixture, MouseSequencesPerConfiguration) {
    const config_case configs[] = {
        {"QX 22 x 12", &MOTION_AREA_QX, [] { return new zuRSetupMotionAreaQXDlg(); }, common_cases(true)},
        {"16 x 16", &MOTION_AREA_16, [] { return new zuRSetupMotionArea2Dlg(); }, common_cases(false)},
        {"12 x 12", &MOTION_AREA_12, [] { return new zuRSetupMotionArea1Dlg(); }, common_cases(true)},
        {"VKD 11 x 8", &MOTION_AREA_VKD, [] { return new zuRSetupMotionAreaVKDDlg(); }, common_cases(false)},
    };
    for (const auto& cfg : configs) {
        SCOPED_TRACE(cfg.name);
        const motion_area_config& c = *cfg.config;
        for (const auto& mc : cfg.cases) {
            SCOPED_TRACE(mc.name);
            std::unique_ptr<zuRSetupMotionAreaEditor> ed(cfg.make());
            driver d;
            // The answers are queued ahead because the popup opens in the middle of the mouse
            // steps, when the test has no chance to choose.
            for (UINT a : mc.menu)
                d.choose_menu_commands({a});
            const std::vector<BYTE> start = area_of(c, mc.before);
            ed->setArea(start.data());
            std::vector<BYTE> during;
            d.on_dialog(IDD_MOTION_AREA, [&](HWND dlg) {
                for (const auto& s : mc.steps)
                    mouse(dlg, s.msg, point_of(c, s));
                pump();
                during.assign(static_cast<std::size_t>(c.columns * c.rows), 0);
                // The cells are read while the dialog is still open, before OK, since the area
                // handed back afterwards holds no marks. This is the one place where states 1 and
                // 3 can be seen.
                for (int r = 0; r < c.rows; ++r)
                    for (int col = 0; col < c.columns; ++col)
                        during[static_cast<std::size_t>(r * c.columns + col)] = ed->cell(col, r);
                // A sequence that ends with the button down still holds the mouse.
                ReleaseCapture();
                driver::click(driver::control(dlg, IDOK));
            });
            ASSERT_EQ(ed->DoModal(), IDOK);
            std::vector<cell_value> expected_during = mc.during;
            // The far-off case marks the whole grid, whose size differs per configuration, so its
            // cells are added here and not in the shared list. The case is found by the words in
            // its name: renaming it without changing this test would leave the expectation empty.
            if (std::string(mc.name).find("far off") != std::string::npos)
                for (int r = 0; r < c.rows; ++r)
                    for (int col = 0; col < c.columns; ++col)
                        expected_during.push_back({col, r, 1}); // the whole grid, anchor to the far corner
            EXPECT_EQ(during, area_of(c, expected_during));
            // The filler 0xEE is no cell value in these grids, so a byte that getArea failed to
            // write would show up in the comparison.
            std::vector<BYTE> out(ed->areaBytes(), 0xEE);
            ed->getArea(out.data());
            EXPECT_EQ(out, area_of(c, mc.after));
            EXPECT_EQ(d.menus_shown().size(), mc.menuShown ? 1u : 0u);
        }
    }
}

// The rows sit on both sides of a cell edge. With the picture's corner at (30, 33), x = 48 is
// offset 18 and 18 * 22 / 416 rounds down to 0, while x = 49 gives 19 * 22 / 416 = 1. In the same
// way y = 58 is row 0 and y = 59, offset 26 of 26-pixel rows, is row 1. No dialog is open, so
// cellAt must work without a window.
TEST_F(app_fixture, PointsMapToCellsWithClamps) {
    zuRSetupMotionAreaQXDlg qx;
    const struct {
        POINT p;
        POINT cell;
    } rows[] = {{{-500, -500}, {0, 0}}, {{30, 33}, {0, 0}}, {{446, 345}, {21, 11}}, {{5000, 5000}, {21, 11}},
                {{48, 58}, {0, 0}},     {{49, 58}, {1, 0}}, {{30, 58}, {0, 0}},     {{30, 59}, {0, 1}}};
    for (const auto& r : rows) {
        SCOPED_TRACE(std::to_string(r.p.x) + "," + std::to_string(r.p.y));
        const POINT got = qx.cellAt(r.p);
        EXPECT_EQ(got.x, r.cell.x);
        EXPECT_EQ(got.y, r.cell.y);
    }
}

// Checks the block format without opening a dialog: 264 bytes for 22 x 12 and 256 for 16 x 16. A
// marked-on cell comes back as on and a marked-off cell as off, so the input \"0123\" returns as
// \"0101\" in the QX characters.
TEST_F(app_fixture, AreaBlocksGoInAndOutByteForByte) {
    zuRSetupMotionAreaQXDlg qx;
    std::vector<BYTE> in(264);
    for (std::size_t i = 0; i < in.size(); ++i)
        in[i] = "0123"[i % 4];
    qx.setArea(in.data());
    std::vector<BYTE> out(264);
    qx.getArea(out.data());
    for (std::size_t i = 0; i < in.size(); ++i)
        EXPECT_EQ(out[i], (in[i] == '1' || in[i] == '3') ? '1' : '0') << i;

    zuRSetupMotionArea2Dlg sixteen;
    std::vector<BYTE> in16(256);
    for (std::size_t i = 0; i < in16.size(); ++i)
        in16[i] = static_cast<BYTE>(i % 5); // 4 is no state: it reads as off
    sixteen.setArea(in16.data());
    std::vector<BYTE> out16(256);
    sixteen.getArea(out16.data());
    for (std::size_t i = 0; i < in16.size(); ++i)
        EXPECT_EQ(out16[i], (in16[i] == 1 || in16[i] == 3) ? 1 : 0) << i;
    EXPECT_EQ(zuRSetupMotionArea1Dlg().areaBytes(), 144u);
}

using setup_testing::client_picture;
COLORREF at(const QImage& img, POINT p) {
    return setup_testing::pixel_at(img, p);
}

// Colours after scaling and the window's own surface may differ by a few steps per channel.
::testing::AssertionResult near(COLORREF got, COLORREF want) {
    // COLORREF keeps red in the low byte, then green, then blue. Each channel is judged by itself:
    // a difference of 4 passes and 5 fails, however well the other two match.
    for (int shift : {0, 8, 16}) {
        const int g = (got >> shift) & 0xFF, w = (want >> shift) & 0xFF;
        if (std::abs(g - w) > 4)
            return ::testing::AssertionFailure() << std::hex << "0x" << got << " is not near 0x" << want;
    }
    return ::testing::AssertionSuccess();
}

// The header is what the fake source reports, and drawn says whether the editor should accept it
// or paint black in its place.
struct picture_case {
    const char* name;
    BITMAPINFOHEADER header;
    bool drawn;
};

// Follows a picture from the source through CaptureMotionPicture and setPicture to the painted
// dialog. A 704 x 576 picture of 24 bits needs 1216512 bytes, so a stated size of 1000 must be
// refused; 4000 x 4000 at 32 bits needs 64000000 and exceeds the 1622016-byte frame buffer.
TEST_F(app_fixture, PictureFromTheSourceUnderTheCells) {
    const picture_case cases[] = {
        {"a 24-bit picture", dib(64, 48, 24, 64 * 48 * 3), true},
        {"a 32-bit picture", dib(64, 48, 32, 64 * 48 * 4), true},
        {"a header claiming more pixels than it gives", dib(704, 576, 24, 1000), false},
        {"a top-down header", dib(64, -48, 24, 64 * 48 * 3), false},
        {"a 16-bit picture", dib(64, 48, 16, 64 * 48 * 2), false},
        {"a header beyond the frame buffer", dib(4000, 4000, 32, 4000u * 4000u * 4u), false},
    };
    for (const auto& pc : cases) {
        SCOPED_TRACE(pc.name);
        fake_source src;
        src.header = pc.header;
        src.green = 0xC0;
        src.red = 0x20;
        // The tile number is passed through to the source, which records it. The check below shows
        // that the requested tile was asked for, even when the header is then refused.
        motion_picture pic = CaptureMotionPicture(&src, 3);
        EXPECT_EQ(src.tile, 3);
        zuRSetupMotionArea1Dlg ed;
        ed.setPicture(pic.pixels.data(), pic.info.data()); // the information block by pointer
        EXPECT_EQ(ed.pictureUsable(), pc.drawn);
        driver d;
        COLORREF inside = CLR_INVALID, line = CLR_INVALID;
        d.on_dialog(IDD_MOTION_AREA, [&](HWND dlg) {
            // Forces the pending paint now, so the grabbed image holds the finished picture and
            // cells.
            UpdateWindow(dlg);
            const QImage img = client_picture(dlg, pc.drawn ? "zursetup_motion_area1_dlg"
                                                            : "zursetup_motion_area1_dlg_black");
            inside = at(img, centre(MOTION_AREA_12, 5, 5));
            // The left edge of an off cell: black on a picture, white on the black stand-in.
            line = at(
                img, POINT{MOTION_PICTURE_X + 5 * MOTION_PICTURE_WIDTH / 12, centre(MOTION_AREA_12, 5, 5).y});
            driver::click(driver::control(dlg, IDCANCEL));
        });
        EXPECT_EQ(ed.DoModal(), IDCANCEL);
        EXPECT_TRUE(near(inside, pc.drawn ? RGB(0x20, 0xC0, 0) : RGB(0, 0, 0)));
        EXPECT_TRUE(near(line, pc.drawn ? RGB(0, 0, 0) : RGB(0xFF, 0xFF, 0xFF)));
    }
}

// Three ways of getting no picture must look the same to the editor: full-sized blocks of zeros.
// The 44 bytes are a 40-byte bitmap header with one 4-byte colour entry, and 1622016 is 704 * 576
// * 4.
TEST_F(app_fixture, CaptureWithoutSourceReadyBackEndOrSuccessIsZero) {
    motion_picture none = CaptureMotionPicture(nullptr, 0);
    fake_source busy;
    busy.ready = false;
    busy.header = dib(64, 48, 24, 64 * 48 * 3);
    motion_picture not_ready = CaptureMotionPicture(&busy, 1);
    // This source writes into the buffers before it reports failure, so the zeros checked below
    // prove that the capture discards a partial picture as well as one that never started.
    fake_source broken;
    broken.fails_after_writing = true;
    broken.header = dib(64, 48, 24, 64 * 48 * 3);
    broken.green = 0xC0;
    motion_picture failed = CaptureMotionPicture(&broken, 2);
    EXPECT_EQ(broken.tile, 2);
    for (const motion_picture* p : {&none, &not_ready, &failed}) {
        SCOPED_TRACE(p == &none ? "no source" : p == &not_ready ? "not ready" : "failed part way");
        EXPECT_EQ(p->info.size(), 44u);
        EXPECT_EQ(p->pixels.size(), 1622016u);
        EXPECT_TRUE(std::all_of(p->info.begin(), p->info.end(), [](BYTE b) { return b == 0; }));
        EXPECT_TRUE(std::all_of(p->pixels.begin(), p->pixels.end(), [](BYTE b) { return b == 0; }));
    }
    zuRSetupMotionArea2Dlg ed;
    ed.setPicture(none.header(), none.pixels.data()); // the other argument order
    EXPECT_FALSE(ed.pictureUsable());
}

// The rows show that the editors differ at width 352: a height of 576 stays in the QX editor and
// is halved to 288 in the 16 x 16 one. A height of 288 is left alone.
TEST_F(app_fixture, HeightIsHalvedOncePerTheEditorsRule) {
    const struct {
        const char* name;
        std::function<zuRSetupMotionAreaEditor*()> make;
        int width, height, after;
    } rows[] = {
        {"QX 704 x 576", [] { return new zuRSetupMotionAreaQXDlg(); }, 704, 576, 288},
        {"QX 704 x 480", [] { return new zuRSetupMotionAreaQXDlg(); }, 704, 480, 240},
        {"QX 352 x 576 stays", [] { return new zuRSetupMotionAreaQXDlg(); }, 352, 576, 576},
        {"16 x 16 352 x 576", [] { return new zuRSetupMotionArea2Dlg(); }, 352, 576, 288},
        {"12 x 12 352 x 480", [] { return new zuRSetupMotionArea1Dlg(); }, 352, 480, 240},
        {"12 x 12 352 x 288 stays", [] { return new zuRSetupMotionArea1Dlg(); }, 352, 288, 288},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        std::unique_ptr<zuRSetupMotionAreaEditor> ed(r.make());
        std::vector<BYTE> px(MOTION_PICTURE_BYTES, 0x40);
        ed->setPicture(px.data(), dib(r.width, r.height, 32, static_cast<DWORD>(r.width * r.height * 4)));
        driver d;
        d.on_dialog(IDD_MOTION_AREA, [&](HWND dlg) {
            UpdateWindow(dlg);
            // UpdateWindow paints only when part of the window is invalid, so without this call
            // the second one would do nothing. Halving 576 on both paints would leave 144 where
            // 288 is expected.
            InvalidateRect(dlg, nullptr, FALSE);
            UpdateWindow(dlg); // a second paint does not halve again
            driver::click(driver::control(dlg, IDOK));
        });
        ed->DoModal();
        EXPECT_EQ(ed->pictureHeader().biHeight, r.after);
    }
}

// Each row pairs an editor with a company code and gives the text ids and drawing that result.
// Expected words are looked up by id in the loaded table, so the test follows the language file
// and holds no wording itself.
TEST_F(app_fixture, CompanyTextsAndInnerBoxesAndPens) {
    const struct {
        const char* name;
        int company;
        std::function<zuRSetupMotionAreaEditor*()> make;
        const motion_area_config* config;
        int caption, select, deselect;
        bool inner;
        const char* shot;
    } rows[] = {
        {"QX keeps its texts under 65", 65, [] { return new zuRSetupMotionAreaQXDlg(); }, &MOTION_AREA_QX,
         20020, 10162, 10181, false, "zursetup_motion_area_qx_dlg"},
        {"16 x 16 under 65", 65, [] { return new zuRSetupMotionArea2Dlg(); }, &MOTION_AREA_16, 41021, 10041,
         10040, false, "zursetup_motion_area2_dlg"},
        {"12 x 12 under 30", 30, [] { return new zuRSetupMotionArea1Dlg(); }, &MOTION_AREA_12, 20020, 10162,
         10181, true, "zursetup_motion_area1_dlg_company30"},
        {"16 x 16 under 30", 30, [] { return new zuRSetupMotionArea2Dlg(); }, &MOTION_AREA_16, 20020, 10162,
         10181, true, "zursetup_motion_area2_dlg_company30"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // Set before the editor is made, so the code is in place whether the constructor or the
        // opening dialog reads it.
        theSetupApp().companyCode = r.company;
        std::unique_ptr<zuRSetupMotionAreaEditor> ed(r.make());
        const motion_area_config& c = *r.config;
        std::vector<BYTE> px(MOTION_PICTURE_BYTES, 0x80); // mid grey
        ed->setPicture(px.data(), dib(64, 48, 32, 64 * 48 * 4));
        std::vector<BYTE> area(static_cast<std::size_t>(c.columns * c.rows), c.off);
        // One full row plus one column: in the QX grid this is byte 23. Having a single on cell
        // lets the image show both kinds of outline.
        area[static_cast<std::size_t>(c.columns + 1)] = c.on; // cell (1, 1)
        ed->setArea(area.data());
        driver d;
        d.choose_menu_commands({0});
        std::u16string caption;
        COLORREF off_corner = 0, on_corner = 0, off_middle = 0;
        d.on_dialog(IDD_MOTION_AREA, [&](HWND dlg) {
            caption = driver::text(dlg);
            UpdateWindow(dlg);
            const QImage img = client_picture(dlg, r.shot);
            // These sizes are rounded down, so multiples can fall short of a true edge: in the QX
            // grid 3 * 18 = 54, while column 3 starts at 56. The height 312 / 12 = 26 is exact
            // there, so the sample still lies on the top edge of row 3. In the 16 x 16 grid the
            // width, 26, is the exact one.
            const int cw = MOTION_PICTURE_WIDTH / c.columns, ch = MOTION_PICTURE_HEIGHT / c.rows;
            off_corner = at(img, {MOTION_PICTURE_X + 3 * cw, MOTION_PICTURE_Y + 3 * ch});
            on_corner = at(img, {MOTION_PICTURE_X + cw, MOTION_PICTURE_Y + ch});
            off_middle = at(img, centre(c, 3, 3));
            // The image is taken before this press, so no marks disturb the sampled colours.
            // Releasing on another cell opens the popup even with no move between, which is what
            // lets the menu texts be checked.
            mouse(dlg, WM_LBUTTONDOWN, centre(c, 4, 4));
            mouse(dlg, WM_LBUTTONUP, centre(c, 5, 5));
            pump();
            driver::click(driver::control(dlg, IDCANCEL));
        });
        ed->DoModal();
        CzuRemoteSetupApp& app = theSetupApp();
        EXPECT_EQ(caption, app.GetText(r.caption).str());
        // These two checks are fatal because the lines after them index the first menu and its
        // three entries.
        ASSERT_EQ(d.menus_shown().size(), 1u);
        ASSERT_EQ(d.menus_shown()[0].size(), 3u);
        EXPECT_EQ(d.menus_shown()[0][0].text, app.GetText(r.select).str());
        EXPECT_EQ(d.menus_shown()[0][1].text, app.GetText(r.deselect).str());
        EXPECT_EQ(d.menus_shown()[0][2].text, app.GetText(10003).str());
        // Pens land inverted: an off cell's white outline shows black, the on colour 0x00DCDC shows as
        // its inverse.
        EXPECT_TRUE(near(off_corner, RGB(0, 0, 0)));
        // Inverting takes each channel from 0xFF: red and green 0xDC become 0x23, and blue 0
        // becomes 0xFF.
        EXPECT_TRUE(near(on_corner, RGB(0x23, 0x23, 0xFF)));
        // The inner box is filled with the white brush, inverted.
        EXPECT_TRUE(near(off_middle, r.inner ? RGB(0, 0, 0) : RGB(0x80, 0x80, 0x80)));
    }
}

// The picture is placed in pixels and the template in dialog units: whatever the font's units, the
// picture's frame lies inside the group box and the buttons lie below it, inside the dialog.
TEST_F(app_fixture, PictureStaysInsideItsBoxAboveTheButtons) {
    const struct {
        const char* name;
        std::function<zuRSetupMotionAreaEditor*()> make;
    } rows[] = {
        {"QX 22 x 12", [] { return new zuRSetupMotionAreaQXDlg(); }},
        {"16 x 16", [] { return new zuRSetupMotionArea2Dlg(); }},
        {"12 x 12", [] { return new zuRSetupMotionArea1Dlg(); }},
    };
    // One pixel wider than the picture on every side, to take in the line drawn around it. The box
    // must lie strictly outside this rectangle.
    const RECT frame{MOTION_PICTURE_X - 1, MOTION_PICTURE_Y - 1, MOTION_PICTURE_X + MOTION_PICTURE_WIDTH + 1,
                     MOTION_PICTURE_Y + MOTION_PICTURE_HEIGHT + 1};
    // GetWindowRect answers in screen coordinates, while the picture's position is relative to the
    // dialog's client area. Both corners are converted so that the two can be compared.
    const auto child = [](HWND dlg, int id) {
        RECT r{};
        GetWindowRect(GetDlgItem(dlg, id), &r);
        POINT tl{r.left, r.top}, br{r.right, r.bottom};
        ScreenToClient(dlg, &tl);
        ScreenToClient(dlg, &br);
        return RECT{tl.x, tl.y, br.x, br.y};
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        std::unique_ptr<zuRSetupMotionAreaEditor> ed(r.make());
        driver d;
        RECT box{}, ok{}, cancel{}, client{};
        d.on_dialog(IDD_MOTION_AREA, [&](HWND dlg) {
            box = child(dlg, IDC_MOTION_BOX);
            ok = child(dlg, IDOK);
            cancel = child(dlg, IDCANCEL);
            GetClientRect(dlg, &client);
            driver::click(driver::control(dlg, IDCANCEL));
        });
        EXPECT_EQ(ed->DoModal(), IDCANCEL);
        EXPECT_LT(box.left, frame.left);
        EXPECT_LT(box.top, frame.top);
        EXPECT_GT(box.right, frame.right);
        EXPECT_GT(box.bottom, frame.bottom);
        for (const RECT& b : {ok, cancel}) {
            EXPECT_GE(b.top, box.bottom) << "a button overlaps the picture's box";
            EXPECT_LE(b.right, client.right);
            EXPECT_LE(b.bottom, client.bottom);
        }
        EXPECT_LE(ok.right, cancel.left);
    }
}

} // namespace

namespace {

// The VKD editor's 11 x 8 grid: where points land, including the press outside the picture.
TEST_F(app_fixture, VkdCellsUnderPointsAndAPressBesideThePicture) {
    zuRSetupMotionAreaVKDDlg ed;
    const struct {
        POINT p;
        POINT cell;
    } rows[] = {{{30, 33}, {0, 0}},   {{446, 345}, {10, 7}}, {{5000, 5000}, {10, 7}}, {{20, 100}, {0, 1}},
                {{67, 71}, {0, 0}},   {{68, 72}, {1, 1}},    {{445, 344}, {10, 7}},   {{-40, -40}, {0, 0}},
                {{408, 305}, {9, 6}}, {{409, 307}, {10, 7}}};
    for (const auto& r : rows) {
        SCOPED_TRACE(std::to_string(r.p.x) + "," + std::to_string(r.p.y));
        const POINT got = ed.cellAt(r.p);
        EXPECT_EQ(got.x, r.cell.x);
        EXPECT_EQ(got.y, r.cell.y);
    }
    // A press at x = 20 lies beside the picture: nothing is marked, nothing toggles, no menu.
    std::vector<BYTE> start(88, 0);
    // Byte 11 is column 0, row 1, the cell that the point (20, 100) clamps to. If the press were
    // accepted by its clamped cell, this on cell would be marked or toggled and the comparison
    // would fail.
    start[11] = 1;
    ed.setArea(start.data());
    driver d;
    std::vector<BYTE> during(88);
    d.on_dialog(IDD_MOTION_AREA, [&](HWND dlg) {
        mouse(dlg, WM_LBUTTONDOWN, {20, 100});
        mouse(dlg, WM_MOUSEMOVE, {200, 200});
        mouse(dlg, WM_LBUTTONUP, {20, 100});
        pump();
        for (int i = 0; i < 88; ++i)
            during[static_cast<std::size_t>(i)] = ed.cell(i % 11, i / 11);
        driver::click(driver::control(dlg, IDOK));
    });
    EXPECT_EQ(ed.DoModal(), IDOK);
    EXPECT_EQ(during, start);
    EXPECT_TRUE(d.menus_shown().empty());
}

// A drag over the whole grid, corner cell to corner cell, and each of the popup's commands.
TEST_F(app_fixture, VkdDragOverTheWholeGridWithEachCommand) {
    const struct {
        UINT command;
        int expected; // -1: the area as it came
    } rows[] = {{ID_MOTION_SELECT, 1}, {ID_MOTION_DESELECT, 0}, {ID_MOTION_CANCEL, -1}};
    std::vector<BYTE> start(88, 0);
    // Every third cell starts on, so the drag covers both kinds. Select and Deselect must level
    // them, and Cancel must bring this exact pattern back.
    for (std::size_t i = 0; i < start.size(); i += 3)
        start[i] = 1;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.command);
        zuRSetupMotionAreaVKDDlg ed;
        ed.setArea(start.data());
        driver d;
        d.choose_menu_commands({r.command});
        d.on_dialog(IDD_MOTION_AREA, [&](HWND dlg) {
            mouse(dlg, WM_LBUTTONDOWN, centre(MOTION_AREA_VKD, 0, 0));
            mouse(dlg, WM_MOUSEMOVE, centre(MOTION_AREA_VKD, 5, 5));
            mouse(dlg, WM_LBUTTONUP, centre(MOTION_AREA_VKD, 10, 7));
            pump();
            driver::click(driver::control(dlg, IDOK));
        });
        EXPECT_EQ(ed.DoModal(), IDOK);
        ASSERT_EQ(d.menus_shown().size(), 1u);
        CzuRemoteSetupApp& app = theSetupApp();
        EXPECT_EQ(d.menus_shown()[0][0].text, app.GetText(10162).str());
        EXPECT_EQ(d.menus_shown()[0][1].text, app.GetText(10181).str());
        EXPECT_EQ(d.menus_shown()[0][2].text, app.GetText(10003).str());
        std::vector<BYTE> out(88, 0xEE);
        ed.getArea(out.data());
        EXPECT_EQ(out, r.expected < 0 ? start : std::vector<BYTE>(88, static_cast<BYTE>(r.expected)));
    }
}

// The VKD editor's pens land as given (no inverting mix): an on cell's frame is 220, 220, 0 and a
// previewed on cell's 0, 0, 120; a 704 x 480 picture is drawn from its first 240 rows in buffer order.
TEST_F(app_fixture, VkdPensAsGivenOverTheFirstHalfOfThePicture) {
    fake_source src = setup_testing::row_coded_source();
    const motion_picture pic = CaptureMotionPicture(&src, 5);
    EXPECT_EQ(src.tile, 5);
    zuRSetupMotionAreaVKDDlg ed;
    ed.setPicture(pic.pixels.data(), pic.info.data());
    ASSERT_TRUE(ed.pictureUsable());
    std::vector<BYTE> area(88, 0);
    // Byte 12 stays a plain on cell, and byte 48 = 4 * 11 + 4 becomes a previewed one after the
    // press, so a single image shows both pens.
    area[11 + 1] = 1; // cell (1, 1)
    area[44 + 4] = 1; // cell (4, 4), pressed below
    ed.setArea(area.data());
    driver d;
    COLORREF on_edge = 0, preview_edge = 0;
    std::vector<std::pair<int, COLORREF>> column; // picture row -> colour, inside cell column 7
    d.on_dialog(IDD_MOTION_AREA, [&](HWND dlg) {
        // The button is left down on purpose: the mark must still be there when the image is
        // taken. Capture is therefore released by hand before the dialog is cancelled.
        mouse(dlg, WM_LBUTTONDOWN, centre(MOTION_AREA_VKD, 4, 4));
        pump();
        UpdateWindow(dlg);
        const QImage img = client_picture(dlg, "zursetup_motion_area_vkd_dlg");
        // The x is a cell's left edge, 416 / 11 = 37 for column 1 and 4 * 416 / 11 = 151 for
        // column 4. The y is the middle of the row, so the sample meets the vertical line away
        // from any corner.
        on_edge = at(img, {MOTION_PICTURE_X + 416 / 11, centre(MOTION_AREA_VKD, 1, 1).y});
        preview_edge = at(img, {MOTION_PICTURE_X + 4 * 416 / 11, centre(MOTION_AREA_VKD, 4, 4).y});
        // Column 7 has no on or marked cell, and its middle is clear of the frames. The heights
        // below also miss the row edges, which come every 39 pixels, so the samples show the
        // picture itself.
        const int x = centre(MOTION_AREA_VKD, 7, 0).x;
        for (int y : {8, 20, 100, 160, 220, 300})
            column.push_back({y, at(img, {x, MOTION_PICTURE_Y + y})});
        ReleaseCapture();
        driver::click(driver::control(dlg, IDCANCEL));
    });
    EXPECT_EQ(ed.DoModal(), IDCANCEL);
    EXPECT_TRUE(near(on_edge, RGB(220, 220, 0)));
    EXPECT_TRUE(near(preview_edge, RGB(0, 0, 120)));
    EXPECT_EQ(ed.pictureHeader().biHeight, 240);
    for (const auto& [y, got] : column) {
        SCOPED_TRACE(y);
        // Picture row y shows buffer row 239 - y * 240 / 312 of a bottom-up picture 240 rows high.
        const int row = 239 - y * 240 / 312;
        const COLORREF want = fake_source::row_colour(row, 480);
        // Red tells the rows apart, while green and blue are expected to be the same in each. Red
        // gets a margin of 6, a little more than near() allows, and is set to 0 in the next check
        // so that it is not judged twice.
        EXPECT_LE(std::abs(int(GetRValue(got)) - int(GetRValue(want))), 6) << int(GetRValue(got));
        EXPECT_TRUE(near(RGB(0, GetGValue(got), GetBValue(got)), RGB(0, 0xC0, 0x20)));
    }
}

// A header claiming more than the 704 x 576 x 4-byte buffer: the capture and the editor copy nothing
// past it (the sanitizers watch), and the picture shows black under white dotted frames.
TEST_F(app_fixture, VkdHeaderBeyondTheBufferShowsBlack) {
    fake_source src;
    src.header = dib(1000, 600, 32, 1000 * 600 * 4);
    src.green = 0xC0;
    const motion_picture pic = CaptureMotionPicture(&src, 0);
    zuRSetupMotionAreaVKDDlg ed;
    ed.setPicture(pic.pixels.data(), pic.info.data());
    EXPECT_FALSE(ed.pictureUsable());
    driver d;
    COLORREF inside = CLR_INVALID;
    d.on_dialog(IDD_MOTION_AREA, [&](HWND dlg) {
        UpdateWindow(dlg);
        const QImage img = client_picture(dlg, "zursetup_motion_area_vkd_dlg_black");
        inside = at(img, centre(MOTION_AREA_VKD, 5, 5));
        SendMessage(dlg, WM_CLOSE, 0, 0);
    });
    EXPECT_EQ(ed.DoModal(), IDCANCEL);
    EXPECT_TRUE(near(inside, RGB(0, 0, 0)));
}

// Whatever the stored bytes, OK hands out 0 and 1 only: 1 and 3 are on, anything else off.
TEST_F(app_fixture, VkdAreaComesBackAsZerosAndOnes) {
    zuRSetupMotionAreaVKDDlg ed;
    std::vector<BYTE> in(88);
    // Gives the repeating bytes 0, 1, 2, 3, 4 and 0xFF: the four states, the first value past them
    // and the largest byte. They should come back as 0, 1, 0, 1, 0, 0.
    for (std::size_t i = 0; i < in.size(); ++i)
        in[i] = static_cast<BYTE>(i % 6 == 5 ? 0xFF : i % 6);
    ed.setArea(in.data());
    std::vector<BYTE> out(88, 0xEE);
    ed.getArea(out.data());
    for (std::size_t i = 0; i < in.size(); ++i)
        EXPECT_EQ(out[i], (in[i] == 1 || in[i] == 3) ? 1 : 0) << i;
    EXPECT_EQ(ed.areaBytes(), 88u);
}

} // namespace
