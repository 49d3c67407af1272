/*
 * Copies pixels between device contexts, with scaling, mirroring, a raster operation or one colour
 * left out. The destination must be a live context with a painter; the source arrives from
 * readable_image() as stored rows, which may lie bottom-up. BitBlt is StretchBlt with equal
 * extents, while TransparentBlt edits a converted copy. Picture drawing sits between save() and
 * restore(), so its modes and transforms do not reach later drawing.
 */
#include "gdi_objects.h"

using namespace ui::gdi;

BOOL StretchBlt(HDC hdcDest, int xd, int yd, int wd, int hd, HDC hdcSrc, int xs, int ys, int ws, int hs,
                DWORD rop) {
    HDC dst = checked(hdcDest);
    if (!dst || !dst->painter)
        return FALSE;
    QPainter& p = *dst->painter;
    QRect target(xd, yd, wd, hd);
    // BLACKNESS, WHITENESS and, below, PATCOPY read no source, so they finish before hdcSrc is
    // looked up and it may be null.
    if (rop == BLACKNESS || rop == WHITENESS) {
        p.fillRect(target, rop == BLACKNESS ? Qt::black : Qt::white);
        return TRUE;
    }
    if (rop == PATCOPY) {
        if (dst->brush && !dst->brush->hollow)
            p.fillRect(target, qcolor(dst->brush->color));
        return TRUE;
    }
    HDC src_dc = checked(hdcSrc);
    const readable_picture src = readable_image(src_dc);
    if (src.image.isNull())
        return FALSE;
    const QRect source = QRect(xs, ys, ws, hs).normalized();
    if (source.isEmpty() || target.normalized().isEmpty())
        return TRUE;
    // The source is read in place. A part beyond the bitmap reads as zeros, and a blit within one
    // bitmap may write rows it still reads: those two read a copy of the part.
    QImage image = src.image;
    // In a bottom-up bitmap 100 rows high, picture rows 10 to 29 are stored rows 70 to 89, as 100
    // - 10 - 20 = 70.
    QRect stored = src.stored(source);
    if (!image.rect().contains(stored) || (dst->bitmap && src_dc->bitmap == dst->bitmap)) {
        image = image.copy(stored);
        stored = image.rect();
    }
    // Negative extents mirror the picture, and bottom-up rows turn it over: both through the painter.
    const bool flip_x = (ws < 0) != (wd < 0);
    const bool flip_y = ((hs < 0) != (hd < 0)) != src.bottom_up;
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
    const QRect to = target.normalized();
    if (flip_x || flip_y) {
        QTransform flip;
        // Mirrors about the target's middle: with x 10 and width 4 the offset is 24, so 10 maps to
        // 14 and 14 to 10.
        flip.translate(flip_x ? 2 * to.x() + to.width() : 0, flip_y ? 2 * to.y() + to.height() : 0);
        flip.scale(flip_x ? -1 : 1, flip_y ? -1 : 1);
        // Combined with the transform already set, so a bottom-up destination keeps its own row
        // flip.
        p.setTransform(flip, true);
    }
    p.drawImage(QRectF(to), image, QRectF(stored));
    p.restore();
    return TRUE;
}

BOOL BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop) {
    // Equal extents have equal signs, so negative ones cancel out and do not mirror.
    return StretchBlt(hdc, x, y, cx, cy, hdcSrc, x1, y1, cx, cy, rop);
}

BOOL TransparentBlt(HDC hdcDest, int xd, int yd, int wd, int hd, HDC hdcSrc, int xs, int ys, int ws, int hs,
                    UINT crTransparent) {
    HDC dst = checked(hdcDest);
    if (!dst || !dst->painter || wd <= 0 || hd <= 0 || ws <= 0 || hs <= 0)
        return FALSE;
    const readable_picture src = readable_image(checked(hdcSrc));
    if (src.image.isNull())
        return FALSE;
    // The copy keeps the keying below from changing the source bitmap, and its rows are turned
    // upright here because the later draw does no flipping.
    QImage part = src.image.copy(src.stored(QRect(xs, ys, ws, hs)))
                      .mirrored(false, src.bottom_up)
                      .convertToFormat(QImage::Format_ARGB32);
    // Alpha is masked off on both sides: pixel 0xFFFF00FF matches key 0xFF00FF and becomes 0,
    // which SourceOver leaves undrawn.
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
