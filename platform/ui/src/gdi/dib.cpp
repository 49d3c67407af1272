// Device-independent bitmaps onto contexts, and the picture a window shows for blits from its
// client-area context.
#include "gdi_internal.h"
#include "view.h"

#include <QImage>
#include <QPainter>
#include <QWidget>

#include <cstdlib>
#include <cstring>

namespace {

// Bytes of one row of a DIB: whole 32-bit words.
std::size_t dib_stride(const BITMAPINFOHEADER& h) {
    // Rounds the row's bits up to whole words: 3 pixels at 24 bits are 72 bits, (72 + 31) / 32
    // gives 3 words, so 12 bytes.
    return (static_cast<std::size_t>(std::abs(h.biWidth)) * h.biBitCount + 31) / 32 * 4;
}

// A null header simply fails the test. The height may have either sign, because the sign only sets
// the row order, but it may not be zero.
bool plain_dib(const BITMAPINFOHEADER* h) {
    return h && h->biWidth > 0 && h->biHeight != 0 && h->biCompression == BI_RGB &&
           (h->biBitCount == 24 || h->biBitCount == 32);
}

} // namespace

HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT usage) {
    if (!plain_dib(header) || usage != DIB_RGB_COLORS)
        return nullptr;
    BITMAPINFO bmi{};
    bmi.bmiHeader = *header;
    void* dib_bits = nullptr;
    HBITMAP b = CreateDIBSection(hdc, &bmi, DIB_RGB_COLORS, &dib_bits, nullptr, 0);
    if (!b || !dib_bits)
        return b;
    // The copy is one raw block sized from header, so depth, width and height without its sign
    // must agree with info. On a mismatch the bitmap is still returned, in its initial black.
    if ((init & CBM_INIT) && bits && info && info->bmiHeader.biBitCount == header->biBitCount &&
        info->bmiHeader.biWidth == header->biWidth &&
        std::abs(info->bmiHeader.biHeight) == std::abs(header->biHeight))
        std::memcpy(dib_bits, bits,
                    dib_stride(*header) * static_cast<std::size_t>(std::abs(header->biHeight)));
    return b;
}

int StretchDIBits(HDC hdc, int xDest, int yDest, int wDest, int hDest, int xSrc, int ySrc, int wSrc, int hSrc,
                  const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
    if (!info || !bits || !plain_dib(&info->bmiHeader))
        return 0;
    HBITMAP b = CreateDIBitmap(hdc, &info->bmiHeader, CBM_INIT, bits, info, usage);
    if (!b)
        return 0;
    HDC memory = CreateCompatibleDC(hdc);
    HGDIOBJ old = SelectObject(memory, b);
    const BOOL done = StretchBlt(hdc, xDest, yDest, wDest, hDest, memory, xSrc, ySrc, wSrc, hSrc, rop);
    // DeleteObject refuses a bitmap that is still selected, so the context is dealt with before
    // the bitmap.
    SelectObject(memory, old);
    DeleteDC(memory);
    DeleteObject(b);
    return done ? hSrc : 0;
}

namespace ui::detail {

QImage window_picture(HWND hwnd, const QImage& fallback) {
    // Rendering a view runs its paint cycle, which may itself read its own client context.
    static thread_local bool rendering = false;
    QWidget* v = view_of(hwnd);
    // A nested call on the same thread gets the fallback, which keeps a view from rendering itself
    // without end.
    if (!v || rendering)
        return fallback;
    rendering = true;
    QImage picture(fallback.size(), QImage::Format_RGB32);
    picture.fill(Qt::black);
    {
        // The inner scope ends the painter before the picture it draws on is returned.
        QPainter p(&picture);
        v->render(&p, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    }
    rendering = false;
    return picture;
}

} // namespace ui::detail
