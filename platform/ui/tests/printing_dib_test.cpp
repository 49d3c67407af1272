// Conformance of printing and DIB drawing: RASTERCAPS, a bitmap printer's page, CreateDIBitmap and
// StretchDIBits with bottom-up rows, and BitBlt from a window's client context showing its children.
#include "ui/gdi.h"
#include "ui/window.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Describes an uncompressed 24-bit picture, which needs no colour table. The empty initialiser
// leaves biSizeImage at 0, which BI_RGB permits.
BITMAPINFO dib_info(int w, int h) {
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = w;
    bmi.bmiHeader.biHeight = h; // bottom-up
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 24;
    bmi.bmiHeader.biCompression = BI_RGB;
    return bmi;
}

// A 2 x 2 bottom-up picture: bottom row blue, green; top row red, white.
std::vector<BYTE> two_by_two() {
    // Bytes run blue, green, red. A row of 2 pixels takes 6 bytes and is padded to 8, since DIB
    // rows end on a 4-byte boundary, so the picture is 16 bytes long.
    return {255, 0, 0, 0, 255, 0, 0, 0, /* bottom */ 0, 0, 255, 255, 255, 255, 0, 0 /* top */};
}

// An off-screen context with a bitmap of the given size selected into it, for tests to draw on and
// read back. It owns its handles and gives them up in the destructor.
struct memory_surface {
    memory_surface(int w, int h) {
        screen = GetDC(nullptr);
        dc = CreateCompatibleDC(screen);
        // Made from the screen context, not from dc: a new memory context holds a 1 x 1 monochrome
        // bitmap, and a bitmap compatible with that would have no colour.
        bmp = CreateCompatibleBitmap(screen, w, h);
        old = SelectObject(dc, bmp);
    }
    ~memory_surface() {
        // The first bitmap goes back before bmp is deleted, because a bitmap must not be deleted
        // while a context has it selected.
        SelectObject(dc, old);
        DeleteObject(bmp);
        DeleteDC(dc);
        ReleaseDC(nullptr, screen);
    }
    HDC screen, dc;
    HBITMAP bmp;
    HGDIOBJ old;
};

TEST(PrintingAndDibs, RasterCapsAndTheBitmapPrintersPage) {
    memory_surface m(4, 4);
    EXPECT_TRUE(GetDeviceCaps(m.dc, RASTERCAPS) & RC_BITBLT);
    struct row {
        bool can_blit;
        bool refuse;
    };
    for (const row& r : {row{true, false}, row{false, false}, row{true, true}}) {
        SCOPED_TRACE(r.can_blit);
        HDC printer = ui::gdi::create_bitmap_printer_dc(300, 400, r.can_blit, r.refuse);
        // The capability bit follows can_blit, also for the printer that will refuse its document.
        EXPECT_EQ((GetDeviceCaps(printer, RASTERCAPS) & RC_BITBLT) != 0, r.can_blit);
        EXPECT_EQ(GetDeviceCaps(printer, HORZRES), 300);
        EXPECT_EQ(GetDeviceCaps(printer, VERTRES), 400);
        DOCINFO di{sizeof(DOCINFO), u"doc", nullptr, nullptr, 0};
        // Refusal shows only at StartDoc: the context is still created and answers its
        // capabilities, so it has to be deleted here too.
        if (r.refuse) {
            EXPECT_EQ(StartDoc(printer, &di), SP_ERROR);
            DeleteDC(printer);
            continue;
        }
        ASSERT_GT(StartDoc(printer, &di), 0);
        ASSERT_GT(StartPage(printer), 0);
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        // The right and bottom edges are exclusive, so the fill covers x 10 to 29 and y 20 to 39;
        // (15, 25) is inside and (5, 5) is bare paper.
        RECT rc{10, 20, 30, 40};
        FillRect(printer, &rc, red);
        DeleteObject(red);
        EXPECT_GT(EndPage(printer), 0);
        EXPECT_GT(EndDoc(printer), 0);
        ui::gdi::dc_pixels_view page{};
        int pages = 0;
        // The finished page is read after EndDoc and before DeleteDC, while the printer context
        // still exists.
        ASSERT_TRUE(ui::gdi::printer_page(printer, page, pages));
        EXPECT_EQ(pages, 1);
        EXPECT_EQ(page.width, 300);
        auto pixel = [&](int x, int y) {
            // The stride counts bytes, so the row offset is added before the cast to DWORD. The
            // mask drops the top byte and leaves 0xRRGGBB; red is 0xFF0000 here, whereas as a
            // COLORREF it is 0x0000FF.
            return reinterpret_cast<const DWORD*>(page.bits + y * page.stride)[x] & 0xFFFFFF;
        };
        EXPECT_EQ(pixel(15, 25), 0xFF0000u);
        EXPECT_EQ(pixel(5, 5), 0xFFFFFFu);
        DeleteDC(printer);
    }
}

TEST(PrintingAndDibs, DibBitsBecomeBitmapsAndStretchOntoContexts) {
    const BITMAPINFO bmi = dib_info(2, 2);
    const std::vector<BYTE> bits = two_by_two();
    memory_surface m(4, 4);
    // CBM_INIT asks for the bitmap to be filled from the bits; without it the contents would be
    // undefined.
    HBITMAP b = CreateDIBitmap(m.dc, &bmi.bmiHeader, CBM_INIT, bits.data(), &bmi, DIB_RGB_COLORS);
    ASSERT_NE(b, nullptr);
    HDC view = CreateCompatibleDC(m.dc);
    HGDIOBJ old = SelectObject(view, b);
    EXPECT_EQ(GetPixel(view, 0, 0), RGB(255, 0, 0)) << "the last row in memory is the top";
    // Bottom right: the second pixel of the first row in memory.
    EXPECT_EQ(GetPixel(view, 1, 1), RGB(0, 255, 0));
    SelectObject(view, old);
    DeleteDC(view);
    DeleteObject(b);
    EXPECT_EQ(CreateDIBitmap(m.dc, nullptr, CBM_INIT, bits.data(), &bmi, DIB_RGB_COLORS), nullptr);

    // The result counts source rows, hence 2 although 4 rows of the target are painted.
    EXPECT_EQ(StretchDIBits(m.dc, 0, 0, 4, 4, 0, 0, 2, 2, bits.data(), &bmi, DIB_RGB_COLORS, SRCCOPY), 2);
    EXPECT_EQ(GetPixel(m.dc, 0, 0), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(m.dc, 1, 1), RGB(255, 0, 0)) << "each source pixel covers 2 x 2";
    EXPECT_EQ(GetPixel(m.dc, 3, 3), RGB(0, 255, 0));
    EXPECT_EQ(GetPixel(m.dc, 0, 3), RGB(0, 0, 255));
    EXPECT_EQ(StretchDIBits(m.dc, 0, 0, 4, 4, 0, 0, 2, 2, nullptr, &bmi, DIB_RGB_COLORS, SRCCOPY), 0);
}

// Parent blue, child red; the brush lives only for the erase, so nothing outlives the test.
LRESULT plain_proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_ERASEBKGND) {
        // Both window classes share this procedure, so the style decides the colour.
        const bool is_child = (GetWindowLong(h, GWL_STYLE) & WS_CHILD) != 0;
        HBRUSH brush = CreateSolidBrush(is_child ? RGB(255, 0, 0) : RGB(0, 0, 255));
        RECT rc{};
        GetClientRect(h, &rc);
        FillRect(reinterpret_cast<HDC>(w), &rc, brush);
        DeleteObject(brush);
        // A nonzero answer tells the sender that the background is already erased.
        return 1;
    }
    return DefWindowProc(h, m, w, l);
}

TEST(PrintingAndDibs, BlitsFromAClientContextShowTheChildren) {
    // The static runs the registration once per process, so repeating the test does not register
    // the same class names again.
    static const bool registered = [] {
        WNDCLASS parent{};
        parent.lpfnWndProc = plain_proc;
        parent.lpszClassName = u"blit_parent";
        WNDCLASS child = parent;
        child.lpszClassName = u"blit_child";
        return RegisterClass(&parent) && RegisterClass(&child);
    }();
    ASSERT_TRUE(registered);
    HWND top = CreateWindowEx(0, u"blit_parent", u"p", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr,
                              nullptr, nullptr, nullptr);
    HWND child = CreateWindowEx(0, u"blit_child", u"c", WS_CHILD | WS_VISIBLE, 50, 20, 40, 30, top, nullptr,
                                nullptr, nullptr);
    ASSERT_NE(child, nullptr);
    // Lets pending show and paint events run before the window is copied.
    QApplication::processEvents();
    HDC client = GetDC(top);
    memory_surface m(200, 100);
    // The child covers x 50 to 89 and y 20 to 49 of the parent, so (60, 30) falls on it and (10,
    // 10) on the parent alone.
    ASSERT_TRUE(BitBlt(m.dc, 0, 0, 200, 100, client, 0, 0, SRCCOPY));
    ReleaseDC(top, client);
    EXPECT_EQ(GetPixel(m.dc, 10, 10), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(m.dc, 60, 30), RGB(255, 0, 0)) << "the child as shown";
    ShowWindow(child, SW_HIDE);
    client = GetDC(top);
    // Copies over the first result in the same bitmap, so the red at (60, 30) has to be replaced
    // by the parent's blue.
    BitBlt(m.dc, 0, 0, 200, 100, client, 0, 0, SRCCOPY);
    ReleaseDC(top, client);
    EXPECT_EQ(GetPixel(m.dc, 60, 30), RGB(0, 0, 255)) << "a hidden child is not shown";
    // Destroying the parent destroys its child window as well.
    DestroyWindow(top);
}

} // namespace
