/*
 * Draws through GDI calls into small in-memory contexts and reads the result back with GetPixel,
 * so edges, colours and row order are checked pixel by pixel. The primitives run from a table,
 * each case on a fresh canvas; the blits run every bitmap layout against every rectangle and
 * compare with a mapping worked out separately in the test. Text is judged by its extents and by
 * where its ink falls, not by glyph shapes. An object selected into a context is let go, by
 * selecting the old one back or deleting the context, before it is deleted, because a font still
 * selected is refused deletion.
 */
#include "ui/gdi.h"
#include "ui_test_util.h"

#include <QFontInfo>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <thread>
#include <vector>

namespace {

using ui_test::canvas;

constexpr COLORREF white = RGB(255, 255, 255);
constexpr COLORREF black = RGB(0, 0, 0);
constexpr COLORREF red = RGB(255, 0, 0);
constexpr COLORREF blue = RGB(0, 0, 255);

struct pixel {
    int x, y;
    COLORREF color;
};
// One row of the primitives table. The expected pixels include points just outside the shape as
// well as on it, so a shape that is one pixel too large fails as surely as one that is too small.
struct draw_case {
    const char* name;
    std::function<void(HDC)> draw;
    std::vector<pixel> expected;
};

TEST(Gdi, DrawingPrimitivesHitWindowsPixels) {
    const draw_case cases[] = {
        {"FillRect covers left/top, not right/bottom",
         [](HDC dc) {
             // Right and bottom are exclusive: the fill covers 2 to 5 both ways, so (5,5) is red
             // and (6,6) keeps the canvas's white.
             RECT r{2, 2, 6, 6};
             HBRUSH b = CreateSolidBrush(red);
             FillRect(dc, &r, b);
             DeleteObject(b);
         },
         {{2, 2, red}, {5, 5, red}, {6, 6, white}, {1, 1, white}}},
        {"a system colour index works as a brush",
         [](HDC dc) {
             RECT r{0, 0, 3, 3};
             // Windows lets a system colour index plus one stand in for a brush handle; the added
             // one keeps index 0 apart from a null handle. No object is created, so there is
             // nothing to delete.
             FillRect(dc, &r, reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_WINDOWTEXT + 1)));
         },
         {{0, 0, black}, {2, 2, black}, {3, 3, white}}},
        {"Rectangle outlines inside its bounds with a hollow brush",
         [](HDC dc) {
             // The stock brush paints nothing, so (4,4) stays white while the default pen still
             // draws the outline. With bounds 2 to 8 the outline lies on 2 and 7, and (8,8) is
             // outside.
             SelectObject(dc, GetStockObject(HOLLOW_BRUSH));
             Rectangle(dc, 2, 2, 8, 8);
         },
         {{2, 2, black}, {7, 7, black}, {7, 2, black}, {8, 8, white}, {4, 4, white}}},
        {"Rectangle fills with the selected brush",
         [](HDC dc) {
             HBRUSH b = CreateSolidBrush(blue);
             HGDIOBJ old = SelectObject(dc, b);
             Rectangle(dc, 2, 2, 8, 8);
             // The old brush goes back first, so that the blue one is no longer selected when it
             // is deleted.
             SelectObject(dc, old);
             DeleteObject(b);
         },
         {{2, 2, black}, {4, 4, blue}, {6, 6, blue}}},
        {"LineTo leaves out its end point",
         [](HDC dc) {
             MoveToEx(dc, 2, 5, nullptr);
             LineTo(dc, 8, 5);
             // Starts from (8,5), where the first line stopped without drawing. That point is
             // black only because this line begins on it, while its own end at (8,9) stays white.
             LineTo(dc, 8, 9);
         },
         {{2, 5, black}, {7, 5, black}, {8, 5, black}, {8, 8, black}, {8, 9, white}, {1, 5, white}}},
        {"a wide pen draws wide",
         [](HDC dc) {
             // A width of 3 is centred on the line: drawn along y = 10 it covers rows 9, 10 and
             // 11.
             HPEN p = CreatePen(PS_SOLID, 3, red);
             HGDIOBJ old = SelectObject(dc, p);
             MoveToEx(dc, 2, 10, nullptr);
             LineTo(dc, 12, 10);
             SelectObject(dc, old);
             DeleteObject(p);
         },
         {{5, 9, red}, {5, 10, red}, {5, 11, red}, {5, 13, white}}},
        {"SetPixel", [](HDC dc) { SetPixel(dc, 3, 4, blue); }, {{3, 4, blue}, {4, 4, white}}},
        {"NOTCOPYPEN draws pens and brushes in their inverse colour",
         [](HDC dc) {
             // SetROP2 returns the mode it replaces, so this also checks that a new context starts
             // in R2_COPYPEN.
             EXPECT_EQ(SetROP2(dc, R2_NOTCOPYPEN), R2_COPYPEN);
             EXPECT_EQ(GetROP2(dc), R2_NOTCOPYPEN);
             // Both colours are chosen so that their inverse is easy to tell: the yellow pen
             // (255,255,0) comes out blue (0,0,255), and the red brush (255,0,0) comes out as
             // (0,255,255).
             HPEN p = CreatePen(PS_SOLID, 1, RGB(255, 255, 0));
             HBRUSH b = CreateSolidBrush(red);
             HGDIOBJ old_pen = SelectObject(dc, p);
             HGDIOBJ old_brush = SelectObject(dc, b);
             Rectangle(dc, 2, 2, 8, 8);
             // The mode holds for lines as well as for Rectangle: the yellow pen gives blue at
             // (4,12), and the end point (8,12) is still left out.
             MoveToEx(dc, 2, 12, nullptr);
             LineTo(dc, 8, 12);
             SelectObject(dc, old_pen);
             SelectObject(dc, old_brush);
             DeleteObject(p);
             DeleteObject(b);
         },
         {{2, 2, blue}, {7, 7, blue}, {4, 4, RGB(0, 255, 255)}, {4, 12, blue}, {8, 12, white}}},
        {"NOTCOPYPEN leaves FillRect alone and COPYPEN restores",
         [](HDC dc) {
             SetROP2(dc, R2_NOTCOPYPEN);
             RECT r{0, 0, 3, 3};
             HBRUSH b = CreateSolidBrush(red);
             // FillRect does not go by the drawing mode, so (1,1) must be plain red and not its
             // inverse.
             FillRect(dc, &r, b);
             DeleteObject(b);
             EXPECT_EQ(SetROP2(dc, R2_COPYPEN), R2_NOTCOPYPEN);
             EXPECT_EQ(SetROP2(dc, 99), 0); // a mode this layer does not draw is refused
             // Drawn after the refused mode to show that the refusal changed nothing: under
             // R2_COPYPEN the red pen gives red at (2,6).
             HPEN p = CreatePen(PS_SOLID, 1, red);
             HGDIOBJ old = SelectObject(dc, p);
             MoveToEx(dc, 0, 6, nullptr);
             LineTo(dc, 5, 6);
             SelectObject(dc, old);
             DeleteObject(p);
         },
         {{1, 1, red}, {2, 6, red}}},
        {"a dotted pen wider than one pixel draws solid at its width",
         [](HDC dc) {
             // Dots apply only to one-pixel pens. The expected pixels step through every x from 2
             // to 10, moving between rows 9 and 11, so a gap in the line or a missing row would be
             // hit.
             HPEN p = CreatePen(PS_DOT, 3, red);
             HGDIOBJ old = SelectObject(dc, p);
             SelectObject(dc, GetStockObject(HOLLOW_BRUSH));
             MoveToEx(dc, 2, 10, nullptr);
             LineTo(dc, 14, 10);
             SelectObject(dc, old);
             DeleteObject(p);
         },
         {{2, 9, red},
          {3, 10, red},
          {4, 11, red},
          {5, 10, red},
          {6, 9, red},
          {7, 10, red},
          {8, 11, red},
          {9, 10, red},
          {10, 10, red},
          {13, 10, red},
          {5, 13, white}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new canvas for each case keeps the selected objects, the drawing mode and the pixels
        // of one case from reaching the next.
        canvas cv;
        c.draw(cv.dc);
        for (const auto& p : c.expected)
            EXPECT_EQ(GetPixel(cv.dc, p.x, p.y), p.color) << "at " << p.x << "," << p.y;
    }
    canvas cv;
    // A point outside the bitmap has no colour and reads as CLR_INVALID, not as black or white.
    EXPECT_EQ(GetPixel(cv.dc, 20, 0), CLR_INVALID);
}

// A one-pixel dotted pen leaves gaps, which its wide form (above) does not.
TEST(Gdi, OnePixelDottedPenLeavesGaps) {
    canvas cv;
    HPEN p = CreatePen(PS_DOT, 1, red);
    HGDIOBJ old = SelectObject(cv.dc, p);
    MoveToEx(cv.dc, 0, 5, nullptr);
    LineTo(cv.dc, 16, 5);
    SelectObject(cv.dc, old);
    DeleteObject(p);
    int on = 0;
    for (int x = 0; x < 16; ++x)
        on += GetPixel(cv.dc, x, 5) == red ? 1 : 0;
    // Only the presence of both dots and gaps is fixed, not their pattern: some of the 16 pixels
    // are red, but not all of them.
    EXPECT_GT(on, 0);
    EXPECT_LT(on, 16);
}

TEST(Gdi, BlitsCopyAndStretch) {
    canvas src, dst;
    SetPixel(src.dc, 0, 0, red);
    SetPixel(src.dc, 1, 1, blue);
    ASSERT_TRUE(BitBlt(dst.dc, 5, 5, 2, 2, src.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(GetPixel(dst.dc, 5, 5), red);
    EXPECT_EQ(GetPixel(dst.dc, 6, 6), blue);
    // White source pixels are copied like the others: (1,0) of the source lands on (6,5).
    EXPECT_EQ(GetPixel(dst.dc, 6, 5), white);
    // This mode repeats source pixels without blending, so the colours stay exact. Stretching 2x2
    // to 4x4 turns each source pixel into a 2x2 block: (0,0) fills 10 to 11 both ways, and (1,1)
    // fills 12 to 13.
    SetStretchBltMode(dst.dc, COLORONCOLOR);
    ASSERT_TRUE(StretchBlt(dst.dc, 10, 10, 4, 4, src.dc, 0, 0, 2, 2, SRCCOPY));
    EXPECT_EQ(GetPixel(dst.dc, 10, 10), red);
    EXPECT_EQ(GetPixel(dst.dc, 11, 11), red);
    EXPECT_EQ(GetPixel(dst.dc, 12, 12), blue);
    EXPECT_EQ(GetPixel(dst.dc, 13, 13), blue);
    EXPECT_EQ(GetPixel(dst.dc, 12, 10), white);
    // BLACKNESS takes nothing from a source, so a null source context is accepted.
    ASSERT_TRUE(BitBlt(dst.dc, 0, 0, 3, 3, nullptr, 0, 0, BLACKNESS));
    EXPECT_EQ(GetPixel(dst.dc, 2, 2), black);
}

// Checks the same picture in three ways: through the raw memory of the section, through GetPixel,
// whose y counts from the top whatever the row order, and through a GetDIBits copy that asks for
// the other order.
TEST(Gdi, BottomUpDibSectionsKeepTheirRowOrder) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = 4;
    bi.bmiHeader.biHeight = 3; // bottom-up
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_TRUE(dib && bits);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, dib);
    RECT top_row{0, 0, 4, 1};
    HBRUSH b = CreateSolidBrush(red);
    FillRect(dc, &top_row, b);
    DeleteObject(b);
    // The top row of the picture is the last row in memory, stored blue, green, red.
    auto* bytes = static_cast<const BYTE*>(bits);
    // Three rows of four pixels at four bytes each: row 2 in memory starts at byte 32. It holds
    // the picture's top row, so its byte 2, the red one, is 255.
    const BYTE* last_row = bytes + 2 * 4 * 4;
    EXPECT_EQ(last_row[0], 0);
    EXPECT_EQ(last_row[2], 255);
    EXPECT_EQ(bytes[2], 0); // first row in memory is the bottom one, still black
    EXPECT_EQ(GetPixel(dc, 0, 0), red);
    EXPECT_EQ(GetPixel(dc, 0, 2), black);

    std::vector<BYTE> out(4 * 4 * 3);
    BITMAPINFO want = bi;
    // The sign of the height chooses the row order of the copy, independently of how the bitmap
    // itself is stored, so the copied rows come out reversed against the section's memory.
    want.bmiHeader.biHeight = -3; // ask top-down
    EXPECT_EQ(GetDIBits(dc, dib, 0, 3, out.data(), &want, DIB_RGB_COLORS), 3);
    EXPECT_EQ(out[2], 255); // first row of a top-down copy is the top one
    // Byte 34 is the red byte of the third 16-byte row, which in a top-down copy is the bottom of
    // the picture and was never filled.
    EXPECT_EQ(out[2 * 16 + 2], 0);
    EXPECT_EQ(GetDIBits(dc, dib, 5, 1, out.data(), &want, DIB_RGB_COLORS), 0); // beyond the rows
    SelectObject(dc, old);
    DeleteObject(dib);
    DeleteDC(dc);
}

// A memory DC over a DIB section of either row order, for the blit table below.
struct dib_dc {
    // A positive height makes the rows run bottom-up in memory, a negative one top-down; callers
    // use the same coordinates for both. The object owns the bitmap and the context, and keeps the
    // context's first bitmap so that the destructor can select it back.
    dib_dc(int w, int h, bool bottom_up, WORD bits = 32) {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi.bmiHeader.biWidth = w;
        bi.bmiHeader.biHeight = bottom_up ? h : -h;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = bits;
        void* pixels = nullptr;
        bitmap = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &pixels, nullptr, 0);
        dc = CreateCompatibleDC(nullptr);
        old = SelectObject(dc, bitmap);
    }
    ~dib_dc() {
        // The order matters: the bitmap must be out of the context before it is deleted, and the
        // context is needed for that.
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    HBITMAP bitmap = nullptr;
    HDC dc = nullptr;
    HGDIOBJ old = nullptr;
};

// Each pixel of the source its own colour.
COLORREF source_colour(int x, int y) {
    // The steps keep every pixel distinct and below 255 for the sizes used here: (1,2) gives
    // RGB(60,130,90), and the largest, (5,3), gives RGB(220,180,90). The fixed blue of 90 means
    // none of them can be mistaken for the white background.
    return RGB(20 + 40 * x, 30 + 50 * y, 90);
}

// Runs 5 layouts against 8 blits and checks all 108 target pixels each time, those outside the
// copied area included, so a blit that spills over its rectangle fails too.
TEST(Gdi, BlitsMapEverySourcePixelInEitherRowOrderAndWithNegativeExtents) {
    constexpr int sw = 4, sh = 3, dw = 12, dh = 9;
    struct layout {
        const char* name;
        bool src_bottom_up;
        WORD src_bits;
        bool dst_bottom_up;
    };
    const layout layouts[] = {
        {"top_down_to_top_down", false, 32, false},    {"bottom_up_to_top_down", true, 32, false},
        {"bottom_up_24_to_top_down", true, 24, false}, {"top_down_to_bottom_up", false, 32, true},
        {"bottom_up_to_bottom_up", true, 32, true},
    };
    struct blit {
        const char* name;
        // In the order StretchBlt takes them: target origin and extent, then source origin and
        // extent. With a negative extent the origin lies one past the last pixel: xd = 5 with wd =
        // -4 covers columns 1 to 4.
        int xd, yd, wd, hd, xs, ys, ws, hs;
    };
    const blit blits[] = {
        {"whole", 1, 1, 4, 3, 0, 0, 4, 3},
        {"part", 2, 3, 2, 2, 1, 1, 2, 2},
        {"mirrored_by_the_target", 5, 1, -4, 3, 0, 0, 4, 3},
        {"turned_over_by_the_target", 1, 4, 4, -3, 0, 0, 4, 3},
        {"mirrored_by_the_source", 1, 1, 3, 2, 4, 1, -3, 2},
        {"both_ways_by_the_source", 1, 1, 4, 3, 4, 3, -4, -3},
        {"stretched", 2, 1, 8, 6, 0, 0, 4, 3},
        {"stretched_part_turned_over", 0, 8, 4, -4, 2, 1, 2, 2},
    };
    for (const layout& l : layouts) {
        // Painted once for each layout and shared by its blits, which only read from it.
        dib_dc src(sw, sh, l.src_bottom_up, l.src_bits);
        for (int y = 0; y < sh; ++y)
            for (int x = 0; x < sw; ++x)
                SetPixel(src.dc, x, y, source_colour(x, y));
        for (const blit& b : blits) {
            SCOPED_TRACE(std::string(l.name) + " " + b.name);
            dib_dc dst(dw, dh, l.dst_bottom_up);
            RECT all{0, 0, dw, dh};
            HBRUSH white_brush = CreateSolidBrush(white);
            // The target starts out white, a colour the source never holds, so untouched pixels
            // can be told from copied ones.
            FillRect(dst.dc, &all, white_brush);
            DeleteObject(white_brush);
            SetStretchBltMode(dst.dc, COLORONCOLOR);
            ASSERT_TRUE(StretchBlt(dst.dc, b.xd, b.yd, b.wd, b.hd, src.dc, b.xs, b.ys, b.ws, b.hs, SRCCOPY));
            // A negative extent counts back from its origin; where the signs differ, the picture is mirrored.
            const int tx = std::min(b.xd, b.xd + b.wd), ty = std::min(b.yd, b.yd + b.hd);
            const int tw = std::abs(b.wd), th = std::abs(b.hd);
            const int sx = std::min(b.xs, b.xs + b.ws), sy = std::min(b.ys, b.ys + b.hs);
            const int cw = std::abs(b.ws), ch = std::abs(b.hs);
            // Two negative extents on the same axis cancel out; only one of them alone turns the
            // picture over.
            const bool mirror_x = (b.ws < 0) != (b.wd < 0), mirror_y = (b.hs < 0) != (b.hd < 0);
            int wrong = 0;
            for (int y = 0; y < dh; ++y) {
                for (int x = 0; x < dw; ++x) {
                    COLORREF want = white;
                    if (x >= tx && x < tx + tw && y >= ty && y < ty + th) {
                        // Maps a target pixel back to its source pixel, rounding down. In
                        // "stretched", x = 5 gives u = (5 - 2) * 4 / 8 = 1. In
                        // "stretched_part_turned_over", the top target row y = 4 gives v = 0,
                        // which the mirroring turns into source row 1 + (2 - 1 - 0) = 2.
                        const int u = (x - tx) * cw / tw, v = (y - ty) * ch / th;
                        want =
                            source_colour(sx + (mirror_x ? cw - 1 - u : u), sy + (mirror_y ? ch - 1 - v : v));
                    }
                    const COLORREF got = GetPixel(dst.dc, x, y);
                    // Reports the first three wrong pixels of a blit and stays quiet about the
                    // rest, so a wholly wrong picture does not flood the output.
                    if (got != want && ++wrong <= 3)
                        ADD_FAILURE()
                            << "at " << x << "," << y << ": " << std::hex << got << " instead of " << want;
                }
            }
        }
    }
}

// Source and target overlap, so a plain forward copy would read pixels it had already overwritten:
// (2,2) must get the old colour of (1,1), not the colour of (0,0) that has just been moved there.
// Both row orders run because the overlap lies the other way round in memory.
TEST(Gdi, ABlitWithinOneBitmapReadsWhatWasThereBefore) {
    for (const bool bottom_up : {false, true}) {
        SCOPED_TRACE(bottom_up ? "bottom-up" : "top-down");
        dib_dc dc(6, 4, bottom_up);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x)
                SetPixel(dc.dc, x, y, source_colour(x, y));
        // Scrolled one pixel right and down over itself, as a scrolling view does.
        ASSERT_TRUE(BitBlt(dc.dc, 1, 1, 5, 3, dc.dc, 0, 0, SRCCOPY));
        // Row 0 and column 0 lie outside the target rectangle and are not looked at.
        for (int y = 1; y < 4; ++y)
            for (int x = 1; x < 6; ++x)
                EXPECT_EQ(GetPixel(dc.dc, x, y), source_colour(x - 1, y - 1)) << x << "," << y;
    }
}

TEST(Gdi, TextIsDrawnWithinItsExtentInTheDcColours) {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bmp = CreateCompatibleBitmap(dc, 120, 40);
    HGDIOBJ old_bmp = SelectObject(dc, bmp);
    RECT all{0, 0, 120, 40};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // A negative height asks for the size of the characters rather than of the whole cell, so the
    // measured extent below may be more than 16 but not less.
    HFONT font = CreateFont(-16, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Arial");
    HGDIOBJ old_font = SelectObject(dc, font);
    SetTextColor(dc, blue);
    SetBkMode(dc, TRANSPARENT);
    SIZE ext{};
    ASSERT_TRUE(GetTextExtentPoint32(dc, u"Hi", 2, &ext));
    EXPECT_GT(ext.cx, 0);
    EXPECT_GE(ext.cy, 16);
    TextOut(dc, 10, 5, u"Hi", 2);
    int inside = 0, outside = 0;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 120; ++x) {
            if (GetPixel(dc, x, y) == white)
                continue;
            // The box starts where TextOut was told to draw and is as large as the measured
            // extent, right and bottom exclusive. Ink outside it would mean that measuring and
            // drawing disagree.
            bool in = x >= 10 && x < 10 + ext.cx && y >= 5 && y < 5 + ext.cy;
            (in ? inside : outside)++;
        }
    }
    EXPECT_GT(inside, 10);
    EXPECT_EQ(outside, 0);
    RECT calc{0, 0, 200, 0};
    // DT_CALCRECT measures without drawing: the rectangle's bottom grows from 0 to one line's
    // height, which is also the return value.
    int h = DrawText(dc, u"One line", -1, &calc, DT_SINGLELINE | DT_CALCRECT);
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    EXPECT_EQ(h, tm.tmHeight);
    EXPECT_EQ(calc.bottom, tm.tmHeight);
    EXPECT_GT(calc.right, 0);
    EXPECT_FALSE(DeleteObject(font)); // still selected
    SelectObject(dc, old_font);
    EXPECT_TRUE(DeleteObject(font));
    // Stock objects are shared, so deleting one is refused here even when the caller has not
    // selected it.
    EXPECT_FALSE(DeleteObject(GetStockObject(BLACK_PEN)));
    BITMAP info{};
    // GetObject returns the number of bytes it filled in, here the whole BITMAP.
    EXPECT_EQ(GetObject(bmp, sizeof info, &info), static_cast<int>(sizeof info));
    EXPECT_EQ(info.bmWidth, 120);
    EXPECT_EQ(info.bmHeight, 40);
    SelectObject(dc, old_bmp);
    DeleteObject(bmp);
    DeleteDC(dc);
}

// A text with a character the selected font lacks (here the invisible isolates that keep a text's
// direction to itself, drawn from a fallback font) stands on the selected font's baseline, as a text
// without them does: its letters stand on the same rows.
TEST(Gdi, CharactersFromAFallbackFontKeepTheBaseline) {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bmp = CreateCompatibleBitmap(dc, 120, 40);
    HGDIOBJ old_bmp = SelectObject(dc, bmp);
    HFONT font = CreateFont(-14, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"MS Shell Dlg");
    HGDIOBJ old_font = SelectObject(dc, font);
    SetTextColor(dc, blue);
    SetBkMode(dc, TRANSPARENT);
    // How many pixels of ink each row holds.
    const auto rows_of = [&](const std::u16string& text) {
        // Painted over before each text, or the ink of the text before it would be counted again.
        RECT all{0, 0, 120, 40};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        TextOut(dc, 10, 5, text.c_str(), static_cast<int>(text.size()));
        std::vector<int> rows(40, 0);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 120; ++x)
                rows[static_cast<std::size_t>(y)] += GetPixel(dc, x, y) != white;
        return rows;
    };
    const std::vector<int> plain = rows_of(u"Gate [ A ]");
    // Guards the comparison below: two blank pictures would be equal as well.
    EXPECT_GT(*std::max_element(plain.begin(), plain.end()), 5);
    // Ink is summed by row, so the comparison does not mind where along a row it lies, but a text
    // moved up or down by one pixel puts its counts in other rows.
    EXPECT_EQ(rows_of(u"\u2068Gate\u2069 [ \u2068A\u2069 ]"), plain) << "the letters moved up or down";
    SelectObject(dc, old_font);
    DeleteObject(font);
    SelectObject(dc, old_bmp);
    DeleteObject(bmp);
    DeleteDC(dc);
}

TEST(Gdi, WindowsFacesMapToInstalledMetricCompatibleFaces) {
    const std::pair<std::u16string, std::u16string> faces[] = {
        {u"MS Shell Dlg", u"Liberation Sans"}, {u"Tahoma", u"Liberation Sans"},
        {u"Arial", u"Liberation Sans"},        {u"Times New Roman", u"Liberation Serif"},
        {u"Courier New", u"Liberation Mono"},
    };
    for (const auto& [from, to] : faces) {
        EXPECT_EQ(ui::gdi::map_face(from), to);
        // Made with the Windows name, not the mapped one, so the mapping inside font creation is
        // used too.
        HFONT f = CreateFont(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, from.c_str());
        HDC dc = CreateCompatibleDC(nullptr);
        SelectObject(dc, f);
        TEXTMETRIC tm{};
        GetTextMetrics(dc, &tm);
        EXPECT_GE(tm.tmHeight, 12);
        // Deleting the context lets go of the font still selected in it, which is why the font is
        // deleted after it.
        DeleteDC(dc);
        DeleteObject(f);
    }
}

TEST(Gdi, DigitsAdvanceByWholePixelsSoDatesKeepEvenSpacing) {
    // A date is as wide as its characters one by one, at every size the dialogs use: with
    // fractional advances the glyphs round apart and "01" shows as "0 1".
    HDC dc = CreateCompatibleDC(nullptr);
    const auto width = [dc](const std::u16string& s) {
        SIZE size{};
        GetTextExtentPoint32(dc, s.c_str(), static_cast<int>(s.size()), &size);
        return static_cast<int>(size.cx);
    };
    const std::u16string date = u"2024-05-01 10:01:11";
    for (int pixels = 8; pixels <= 16; ++pixels) {
        SCOPED_TRACE(pixels);
        HFONT f =
            CreateFont(-pixels, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"MS Shell Dlg");
        // One context serves all the sizes; each font is taken out again before the next is made.
        HGDIOBJ old = SelectObject(dc, f);
        int sum = 0;
        for (char16_t c : date)
            sum += width(std::u16string(1, c));
        EXPECT_EQ(width(date), sum);
        // Repeating one digit makes a fractional advance add up: at 6.5 pixels a digit, ten would
        // measure 65, while ten times a width rounded to 7 gives 70.
        EXPECT_EQ(width(u"0000000000"), 10 * width(u"0"));
        SelectObject(dc, old);
        DeleteObject(f);
    }
    DeleteDC(dc);
}

} // namespace

TEST(Gdi, SizeGripDrawsItsRidgesInTheCorner) {
    canvas c;
    // The last row and column inside are 19. The three shadow points checked below all have x + y
    // = 24, so they lie on one diagonal across the corner.
    RECT grip{3, 3, 20, 20};
    ASSERT_TRUE(DrawFrameControl(c.dc, &grip, DFC_SCROLL, DFCS_SCROLLSIZEGRIP));
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    // The outer ridge's shadow line runs from the bottom edge to the right edge.
    EXPECT_EQ(GetPixel(c.dc, 19, 5), shadow);
    EXPECT_EQ(GetPixel(c.dc, 12, 12), shadow);
    EXPECT_EQ(GetPixel(c.dc, 5, 19), shadow);
    // The upper-left half stays untouched.
    EXPECT_EQ(GetPixel(c.dc, 5, 5), white);
    // Column 2 lies left of the rectangle, so the ridge must stop at its edge.
    EXPECT_EQ(GetPixel(c.dc, 2, 19), white);
    // Other frame controls are not drawn.
    EXPECT_FALSE(DrawFrameControl(c.dc, &grip, 1, 0));
}

// A font and the stock objects are selected into contexts of several threads at once (a drawing
// thread's off-screen context, the window's paint); each keeps its count of contexts exact, so
// the font can be deleted once every context let it go.
TEST(Gdi, ObjectsSharedByTheContextsOfSeveralThreadsCountThemExactly) {
    // Two threads each run 2000 rounds on one font. A single lost update of its count would leave
    // it looking selected, and the final delete would be refused.
    HFONT font = CreateFont(24, 0, 0, 0, 700, 0, 0, 0, 0, 0, 0, 0, 0, u"Microsoft Sans Serif");
    ASSERT_NE(font, nullptr);
    auto select_and_restore = [font] {
        for (int i = 0; i < 2000; ++i) {
            HDC dc = CreateCompatibleDC(nullptr);
            HGDIOBJ old = SelectObject(dc, font);
            SelectObject(dc, old); // the stock font, shared by every context
            SelectObject(dc, font);
            // The context goes with the font still selected, so each round lets go of it in both
            // ways: once by selecting another font, once by deleting the context.
            DeleteDC(dc);
        }
    };
    std::thread other(select_and_restore);
    // Runs on this thread while the other one is still at work; the join must come before the
    // delete, or the font could still be in use there.
    select_and_restore();
    other.join();
    EXPECT_TRUE(DeleteObject(font)) << "no context holds the font any more";
}
