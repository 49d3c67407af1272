// Print: the picture area of the main window on one page, 250 pixels down, as wide as the page and
// in its own proportions, on printers that copy bitmaps and on those that do not; a refused
// document shows 30124; the Print button through the print dialog writes a one-page PDF.
#include "display_setup.h"
#include "ostrel_panel_fixture.h"

#include "ui/commdlg.h"
#include "ui/testing/driver.h"

#include <QApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include "test_support/build_paths.h"

namespace {

using ui::testing::driver;

constexpr DWORD white = 0xFFFFFF;

// A bottom-up 24-bit picture of four flat quadrants, 0x00RRGGBB each: top left, top right, bottom
// left, bottom right.
struct dib {
    BITMAPINFO info{};
    std::vector<BYTE> bits;
};
dib quadrant_dib(int w, int h, const DWORD (&q)[4]) {
    dib d;
    d.info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    d.info.bmiHeader.biWidth = w;
    d.info.bmiHeader.biHeight = h;
    d.info.bmiHeader.biPlanes = 1;
    d.info.bmiHeader.biBitCount = 24;
    d.info.bmiHeader.biCompression = BI_RGB;
    const int stride = (w * 3 + 3) / 4 * 4;
    d.bits.assign(static_cast<std::size_t>(stride * h), 0);
    for (int row = 0; row < h; ++row) {
        const int y = h - 1 - row; // the last row in memory is the top
        for (int x = 0; x < w; ++x) {
            const DWORD c = q[(y >= h / 2) * 2 + (x >= w / 2)];
            BYTE* p = &d.bits[static_cast<std::size_t>(row * stride + x * 3)];
            p[0] = static_cast<BYTE>(c);
            p[1] = static_cast<BYTE>(c >> 8);
            p[2] = static_cast<BYTE>(c >> 16);
        }
    }
    return d;
}

struct page {
    ui::gdi::dc_pixels_view view{};
    int pages = 0;
    DWORD at(int x, int y) const {
        return reinterpret_cast<const DWORD*>(view.bits + static_cast<std::ptrdiff_t>(y) * view.stride)[x] &
               0xFFFFFF;
    }
};

class OstrelPrint : public ostrel_panel_fixture {
protected:
    void SetUp() override {
        open(company_config(0));
        create();
    }
    void open_playing() {
        const std::string file = folder->backup("print.avi");
        d.on_dialog(IDD_DISPLAY_SETUP, [](HWND h) { driver::click(driver::control(h, IDOK)); });
        ASSERT_TRUE(window->open_file(std::u16string(file.begin(), file.end()), false));
        pump_until([&] { return window->controller().frames_shown() > 3; });
    }
};

// 640 pixels across a 4,800-pixel page: 7.5 times in both directions, with and without bitmap
// copying.
TEST_F(OstrelPrint, ThePictureSpansThePageWidthBelowTheMargin) {
    const DWORD colours[4] = {0xC03020, 0x20A040, 0x3040D0, 0xE0D030};
    const dib picture = quadrant_dib(640, 480, colours);
    for (bool can_blit : {true, false}) {
        SCOPED_TRACE(can_blit);
        HDC printer = ui::gdi::create_bitmap_printer_dc(4800, 3900, can_blit);
        ASSERT_NE(printer, nullptr);
        ASSERT_TRUE(window->print_picture(printer, picture.info, picture.bits.data()));
        page p;
        ASSERT_TRUE(ui::gdi::printer_page(printer, p.view, p.pages));
        EXPECT_EQ(p.pages, 1);
        // 480 x 7.5 = 3,600 rows from row 250.
        for (int x : {0, 2399, 2400, 4799}) {
            SCOPED_TRACE(x);
            EXPECT_EQ(p.at(x, 249), white);
            EXPECT_EQ(p.at(x, 250), colours[x >= 2400]);
            EXPECT_EQ(p.at(x, 250 + 1799), colours[x >= 2400]);
            EXPECT_EQ(p.at(x, 250 + 1800), colours[2 + (x >= 2400)]);
            EXPECT_EQ(p.at(x, 250 + 3599), colours[2 + (x >= 2400)]);
            EXPECT_EQ(p.at(x, 250 + 3600), white);
        }
        DeleteDC(printer);
    }
    EXPECT_TRUE(d.message_boxes().empty());
}

// The picture area of the playing window is what lands on the page, scaled to its width.
TEST_F(OstrelPrint, TheWindowsPictureAreaIsPrinted) {
    open_playing();
    BITMAPINFO info{};
    std::vector<BYTE> bits;
    ASSERT_TRUE(window->capture_print_area(info, bits));
    RECT client{};
    GetClientRect(window->m_hWnd, &client);
    const int w = client.right - 20;
    const int h = client.bottom - 113;
    ASSERT_EQ(info.bmiHeader.biWidth, w);
    ASSERT_EQ(info.bmiHeader.biHeight, h);
    ASSERT_EQ(info.bmiHeader.biBitCount, 24);
    const int stride = (w * 3 + 3) / 4 * 4;
    ASSERT_EQ(bits.size(), static_cast<std::size_t>(stride * h));
    auto captured = [&](int x, int y) {
        const BYTE* p = &bits[static_cast<std::size_t>((h - 1 - y) * stride + x * 3)];
        return static_cast<DWORD>(p[2]) << 16 | static_cast<DWORD>(p[1]) << 8 | p[0];
    };
    // The video shows the recording, not the black of an empty area.
    const DWORD middle = captured(w / 2, h / 2);
    EXPECT_GT(((middle >> 16) & 0xFF) + ((middle >> 8) & 0xFF) + (middle & 0xFF), 60u);

    HDC printer = ui::gdi::create_bitmap_printer_dc(w * 2, 250 + h * 2 + 10, true);
    ASSERT_TRUE(window->print_picture(printer, info, bits.data()));
    page p;
    ASSERT_TRUE(ui::gdi::printer_page(printer, p.view, p.pages));
    EXPECT_EQ(p.pages, 1);
    for (POINT at : {POINT{w / 2, h / 2}, POINT{w / 4, h / 3}, POINT{3 * w / 4, 2 * h / 3}}) {
        SCOPED_TRACE(at.x);
        EXPECT_EQ(p.at(2 * at.x + 1, 250 + 2 * at.y + 1), captured(at.x, at.y));
    }
    EXPECT_EQ(p.at(w, 250 + 2 * h), white);
    const std::filesystem::path shots = std::filesystem::path(DURVEL_BIN_DIR) / ".." / "screenshots";
    std::filesystem::create_directories(shots);
    QImage(p.view.bits, p.view.width, p.view.height, p.view.stride, QImage::Format_RGB32)
        .save(QString::fromStdString((shots / "ostrel_print_page.png").string()));
    DeleteDC(printer);
}

// A window too small for a picture area has nothing to print: no dialog is shown.
TEST_F(OstrelPrint, NoPictureAreaNoPrint) {
    for (SIZE size : {SIZE{20, 300}, SIZE{300, 113}, SIZE{15, 90}}) {
        SCOPED_TRACE(size.cx);
        ::MoveWindow(window->m_hWnd, 0, 0, size.cx, size.cy, TRUE);
        RECT client{};
        GetClientRect(window->m_hWnd, &client);
        ASSERT_TRUE(client.right <= 20 || client.bottom <= 113);
        BITMAPINFO info{};
        std::vector<BYTE> bits;
        EXPECT_FALSE(window->capture_print_area(info, bits));
        window->on_print();
        EXPECT_TRUE(d.file_dialogs().empty());
    }
}

TEST_F(OstrelPrint, ARefusedDocumentShows30124AndPrintsNothing) {
    const DWORD colours[4] = {0, 0, 0, 0};
    const dib picture = quadrant_dib(64, 48, colours);
    HDC printer = ui::gdi::create_bitmap_printer_dc(300, 400, true, true);
    EXPECT_FALSE(window->print_picture(printer, picture.info, picture.bits.data()));
    ASSERT_EQ(d.message_boxes().size(), 1u);
    EXPECT_EQ(d.message_boxes()[0].text, ostrel_program().text(30124));
    EXPECT_EQ(d.message_boxes()[0].caption, ostrel_program().text(10058));
    EXPECT_EQ(d.message_boxes()[0].icon(), static_cast<UINT>(MB_ICONWARNING));
    page p;
    ui::gdi::printer_page(printer, p.view, p.pages);
    EXPECT_EQ(p.pages, 0);
    DeleteDC(printer);
}

// A person presses Print and chooses a file in the print dialog: one page of PDF. Cancel prints
// nothing.
TEST_F(OstrelPrint, ThePrintButtonWritesAOnePagePdf) {
    open_playing();
    const std::string pdf = folder->dir / "printed.pdf";
    d.answer_file_dialogs({u"", std::u16string(pdf.begin(), pdf.end())});
    driver::click(window->button(1013)->m_hWnd);
    EXPECT_FALSE(std::filesystem::exists(pdf));
    driver::click(window->button(1013)->m_hWnd);
    ASSERT_EQ(d.file_dialogs().size(), 2u);
    const ui::file_dialog_request& r = d.file_dialogs()[1];
    EXPECT_EQ(r.kind, ui::file_dialog_request::print);
    EXPECT_EQ(r.flags, PD_RETURNDC | PD_NOSELECTION | PD_NOPAGENUMS | PD_USEDEVMODECOPIESANDCOLLATE |
                           PD_HIDEPRINTTOFILE);
    EXPECT_EQ(r.owner, window->m_hWnd);
    std::ifstream in(pdf, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.rfind("%PDF", 0), 0u);
    std::size_t pages = 0;
    for (std::size_t at = text.find("/Type /Page"); at != std::string::npos;
         at = text.find("/Type /Page", at + 1))
        pages += text.compare(at, 12, "/Type /Pages") != 0;
    EXPECT_EQ(pages, 1u);
    // The document's name is the file's title, in UTF-16 big-endian.
    std::string title = "\xFE\xFF";
    for (char c : std::string("Durvel Print"))
        title += std::string(1, '\0') + c;
    EXPECT_NE(text.find("/Title (" + title + ")"), std::string::npos);
    EXPECT_TRUE(d.message_boxes().empty());
}

} // namespace
