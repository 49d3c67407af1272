/*
 * Runs print jobs on two kinds of context: one writes a PDF file, the other draws on an image in
 * memory. Both have a size from creation but no painter until StartDoc(), so drawing calls that
 * need one fail before it and again after EndDoc(). The order is StartDoc(), then StartPage() and
 * EndPage() per page, then EndDoc() or, for a PDF, AbortDoc(). An open job is recognised by `pdf`
 * or, on the bitmap printer, by own_painter.
 */
#include "gdi_objects.h"
#include "view.h"

#include <QFile>
#include <QPageLayout>

#include <algorithm>

using namespace ui::gdi;

namespace {
constexpr int pdf_dpi = 300;
// Uses the same A4 portrait layout without margins and the same resolution as StartDoc(), so the
// size reported before a job fits the pages written in it.
QSize pdf_page_pixels() {
    QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF());
    return layout.fullRectPixels(pdf_dpi).size();
}
} // namespace

HDC ui::gdi::create_pdf_dc(const std::u16string& path) {
    auto dc = std::make_unique<HDC__>();
    dc->pdf_path = detail::to_qt(path);
    dc->size = pdf_page_pixels();
    return adopt_dc(std::move(dc));
}

HDC ui::gdi::create_bitmap_printer_dc(int width, int height, bool can_blit, bool refuse_docs) {
    auto dc = std::make_unique<HDC__>();
    dc->bitmap_printer = true;
    // Changes only what GetDeviceCaps() reports for RASTERCAPS; the blit functions do not consult
    // it.
    dc->can_blit = can_blit;
    dc->refuse_docs = refuse_docs;
    dc->size = QSize(std::max(1, width), std::max(1, height));
    return adopt_dc(std::move(dc));
}

bool ui::gdi::printer_page(HDC hdc, dc_pixels_view& out, int& pages) {
    HDC dc = checked(hdc);
    if (!dc || !dc->bitmap_printer || dc->page.isNull())
        return false;
    // Points into the context's own page: the next StartDoc() replaces that image and DeleteDC()
    // frees it, so the view must not be kept past either.
    out = dc_pixels_view{dc->page.bits(), dc->page.width(), dc->page.height(),
                         static_cast<int>(dc->page.bytesPerLine())};
    pages = dc->pages;
    return true;
}

int GetDeviceCaps(HDC hdc, int index) {
    HDC dc = checked(hdc);
    if (!dc)
        return 0;
    if (index == RASTERCAPS)
        return dc->can_blit ? static_cast<int>(RC_BITBLT | RC_STRETCHBLT | RC_STRETCHDIB | RC_DI_BITMAP)
                            : static_cast<int>(RC_STRETCHDIB | RC_DI_BITMAP);
    bool printer = !dc->pdf_path.isEmpty() || dc->bitmap_printer;
    int dpi = printer ? pdf_dpi : 96;
    switch (index) {
        case HORZRES:
        case PHYSICALWIDTH:
            return dc->size.width();
        case VERTRES:
        case PHYSICALHEIGHT:
            return dc->size.height();
        case LOGPIXELSX:
        case LOGPIXELSY:
            return dpi;
        case HORZSIZE:
            // Pixels to whole millimetres, at 25.4 per inch in integer arithmetic: 2400 pixels at
            // 300 dpi give 609600 / 3000 = 203, the fraction dropped.
            return dc->size.width() * 254 / (dpi * 10);
        case VERTSIZE:
            return dc->size.height() * 254 / (dpi * 10);
        case BITSPIXEL:
            return 32;
        default:
            return 0;
    }
}

int StartDoc(HDC hdc, const DOCINFO* di) {
    HDC dc = checked(hdc);
    if (dc && dc->bitmap_printer) {
        // A painter still present means a job is open, and a second one is refused until EndDoc().
        if (dc->refuse_docs || dc->own_painter)
            return SP_ERROR;
        dc->page = QImage(dc->size, QImage::Format_RGB32);
        dc->page.fill(Qt::white);
        dc->own_painter = std::make_unique<QPainter>(&dc->page);
        dc->painter = dc->own_painter.get();
        dc->pages = 0;
        return 1;
    }
    if (!dc || dc->pdf_path.isEmpty() || dc->pdf)
        return SP_ERROR;
    if (di && di->lpszOutput)
        dc->pdf_path = ui::detail::to_qt(di->lpszOutput);
    dc->pdf = std::make_unique<QPdfWriter>(dc->pdf_path);
    dc->pdf->setResolution(pdf_dpi);
    dc->pdf->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    if (di && di->lpszDocName)
        dc->pdf->setTitle(ui::detail::to_qt(di->lpszDocName));
    dc->own_painter = std::make_unique<QPainter>();
    if (!dc->own_painter->begin(dc->pdf.get())) {
        // The painter goes before the writer it refers to. Clearing both leaves no job open, so
        // StartDoc() can be tried again.
        dc->own_painter.reset();
        dc->pdf.reset();
        return SP_ERROR;
    }
    dc->painter = dc->own_painter.get();
    dc->pages = 0;
    return 1;
}

int StartPage(HDC hdc) {
    HDC dc = checked(hdc);
    if (dc && dc->bitmap_printer && dc->own_painter) {
        dc->page.fill(Qt::white); // the page keeps only the last one printed
        ++dc->pages;
        return 1;
    }
    if (!dc || !dc->pdf)
        return SP_ERROR;
    // The writer starts with a page; each later one is a new page.
    if (dc->pages > 0)
        dc->pdf->newPage();
    ++dc->pages;
    return 1;
}

int EndPage(HDC hdc) {
    HDC dc = checked(hdc);
    // Finishes nothing itself: it only reports whether a job is open. The page change happens in
    // the next StartPage().
    return dc && (dc->pdf || (dc->bitmap_printer && dc->own_painter)) ? 1 : SP_ERROR;
}

int EndDoc(HDC hdc) {
    HDC dc = checked(hdc);
    if (dc && dc->bitmap_printer && dc->own_painter) {
        // Cleared first, so no dangling pointer to the painter remains; `page` is kept for
        // printer_page().
        dc->painter = nullptr;
        dc->own_painter.reset();
        return 1;
    }
    if (!dc || !dc->pdf)
        return SP_ERROR;
    dc->painter = nullptr;
    dc->own_painter.reset(); // ends the painter, which writes the file
    dc->pdf.reset();
    return 1;
}

int AbortDoc(HDC hdc) {
    HDC dc = checked(hdc);
    if (!dc || !dc->pdf)
        return SP_ERROR;
    // EndDoc() closes the file before it is removed, and leaves pdf_path in place for that.
    EndDoc(hdc);
    QFile::remove(dc->pdf_path);
    return 1;
}
