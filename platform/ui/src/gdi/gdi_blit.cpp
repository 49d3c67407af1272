#include "gdi_objects.h"

using namespace ui::gdi;

BOOL StretchBlt(HDC hdcDest, int xd, int yd, int wd, int hd, HDC hdcSrc, int xs, int ys, int ws, int hs,
                DWORD rop) {
    HDC dst = checked(hdcDest);
    if (!dst || !dst->painter)
        return FALSE;
    QPainter& p = *dst->painter;
    QRect target(xd, yd, wd, hd);
    if (rop == BLACKNESS || rop == WHITENESS) {
        p.fillRect(target, rop == BLACKNESS ? Qt::black : Qt::white);
        return TRUE;
    }
    if (rop == PATCOPY) {
        if (dst->brush && !dst->brush->hollow)
            p.fillRect(target, qcolor(dst->brush->color));
        return TRUE;
    }
    QImage src = readable_image(checked(hdcSrc));
    if (src.isNull())
        return FALSE;
    QRect source(xs, ys, ws, hs);
    // Negative extents mirror the picture.
    // The whole picture needs no copy of its own.
    QImage part = source.normalized() == src.rect() ? src : src.copy(source.normalized());
    if ((ws < 0) != (wd < 0) || (hs < 0) != (hd < 0))
        part = part.mirrored((ws < 0) != (wd < 0), (hs < 0) != (hd < 0));
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform, dst->stretch == HALFTONE);
    switch (rop) {
        case SRCPAINT:
            p.setCompositionMode(QPainter::RasterOp_SourceOrDestination);
            break;
        case SRCAND:
            p.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
            break;
        case SRCINVERT:
            p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            break;
        default:
            p.setCompositionMode(QPainter::CompositionMode_Source);
            break;
    }
    p.drawImage(target.normalized(), part);
    p.restore();
    return TRUE;
}

BOOL BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop) {
    return StretchBlt(hdc, x, y, cx, cy, hdcSrc, x1, y1, cx, cy, rop);
}

BOOL TransparentBlt(HDC hdcDest, int xd, int yd, int wd, int hd, HDC hdcSrc, int xs, int ys, int ws, int hs,
                    UINT crTransparent) {
    HDC dst = checked(hdcDest);
    if (!dst || !dst->painter || wd <= 0 || hd <= 0 || ws <= 0 || hs <= 0)
        return FALSE;
    QImage src = readable_image(checked(hdcSrc));
    if (src.isNull())
        return FALSE;
    QImage part = src.copy(xs, ys, ws, hs).convertToFormat(QImage::Format_ARGB32);
    const QRgb key = qcolor(crTransparent).rgb() & 0xFFFFFF;
    for (int y = 0; y < part.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(part.scanLine(y));
        for (int x = 0; x < part.width(); ++x)
            if ((row[x] & 0xFFFFFF) == key)
                row[x] = 0;
    }
    QPainter& p = *dst->painter;
    p.save();
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.drawImage(QRect(xd, yd, wd, hd), part);
    p.restore();
    return TRUE;
}
