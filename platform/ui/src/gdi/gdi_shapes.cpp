/*
 * Draws lines, boxes, ellipses, frames and single pixels through a context's painter. Outlined
 * shapes take the selected pen and brush, or the stock black pen and white brush when none is
 * selected, and apply the mix mode; FillRect() and FrameRect() take a brush handle as argument and
 * ignore that mode. Pens and brushes are set again at each draw, so a selection made in between
 * takes effect. MoveToEx() and LineTo() share the current position kept in the context.
 */
#include "gdi_objects.h"

#include <algorithm>

using namespace ui::gdi;

namespace {

// The colour a pen or brush leaves under the context's mix mode.
COLORREF mixed(COLORREF c, int rop2) {
    // Inverts the three colour bytes and keeps the top one zero: 0x0000FF becomes 0xFFFF00.
    return rop2 == R2_NOTCOPYPEN ? (~c & 0x00FFFFFF) : c;
}

QPen qpen(const pen_obj* p, int rop2) {
    if (!p || p->style == PS_NULL)
        return QPen(Qt::NoPen);
    QPen pen(qcolor(mixed(p->color, rop2)));
    // A width of 0 is raised to 1, since Qt would treat it as a cosmetic pen that ignores the
    // transform.
    pen.setWidth(std::max(1, p->width));
    // Styles only pattern one-pixel pens; wider ones draw solid.
    switch (p->width > 1 ? PS_SOLID : p->style) {
        case PS_DASH:
            pen.setStyle(Qt::DashLine);
            break;
        case PS_DOT:
            pen.setStyle(Qt::DotLine);
            break;
        case PS_DASHDOT:
            pen.setStyle(Qt::DashDotLine);
            break;
        case PS_DASHDOTDOT:
            pen.setStyle(Qt::DashDotDotLine);
            break;
        default:
            break;
    }
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

// A brush handle may be a system colour index plus one.
bool brush_color(HBRUSH hbr, QColor& out) {
    auto v = reinterpret_cast<std::uintptr_t>(hbr);
    // Handle value 16 stands for system colour 15. Values outside 1 to 31 are looked up in the
    // object table, which rejects unknown pointers without reading them.
    if (v >= 1 && v <= 31) {
        out = qcolor(GetSysColor(static_cast<int>(v - 1)));
        return true;
    }
    auto* b = as<brush_obj>(hbr, kind::brush);
    if (!b || b->hollow)
        return false;
    out = qcolor(b->color);
    return true;
}

} // namespace

BOOL MoveToEx(HDC hdc, int x, int y, POINT* old) {
    HDC dc = checked(hdc);
    if (!dc)
        return FALSE;
    if (old)
        *old = dc->pos;
    dc->pos = POINT{x, y};
    return TRUE;
}

BOOL LineTo(HDC hdc, int x, int y) {
    HDC dc = checked(hdc);
    if (!dc || !dc->painter)
        return FALSE;
    QPainter& p = *dc->painter;
    p.setPen(qpen(dc->pen ? dc->pen : static_cast<pen_obj*>(GetStockObject(BLACK_PEN)), dc->rop2));
    // The pen's flat cap leaves the end point out, as LineTo does.
    if (x != dc->pos.x || y != dc->pos.y)
        p.drawLine(QPoint(dc->pos.x, dc->pos.y), QPoint(x, y));
    // The position moves even when nothing was drawn, so the next segment starts here.
    dc->pos = POINT{x, y};
    return TRUE;
}

namespace {
void shape(HDC dc, int l, int t, int r, int b, bool ellipse) {
    QPainter& p = *dc->painter;
    auto* pen = dc->pen ? dc->pen : static_cast<pen_obj*>(GetStockObject(BLACK_PEN));
    auto* brush = dc->brush ? dc->brush : static_cast<brush_obj*>(GetStockObject(WHITE_BRUSH));
    p.setPen(qpen(pen, dc->rop2));
    p.setBrush(brush->hollow ? QBrush(Qt::NoBrush) : QBrush(qcolor(mixed(brush->color, dc->rop2))));
    // Right and bottom are exclusive, and Qt's one-pixel outline reaches one pixel past the
    // rectangle's size: for l 0 and r 10 the width is 9 and the outline covers columns 0 to 9.
    // Reversed edges are clamped to 0.
    QRect box(l, t, std::max(0, r - l - 1), std::max(0, b - t - 1));
    if (ellipse)
        p.drawEllipse(box);
    else
        p.drawRect(box);
}
} // namespace

BOOL Rectangle(HDC hdc, int l, int t, int r, int b) {
    HDC dc = checked(hdc);
    if (!dc || !dc->painter)
        return FALSE;
    shape(dc, l, t, r, b, false);
    return TRUE;
}

BOOL Ellipse(HDC hdc, int l, int t, int r, int b) {
    HDC dc = checked(hdc);
    if (!dc || !dc->painter)
        return FALSE;
    shape(dc, l, t, r, b, true);
    return TRUE;
}

int FillRect(HDC hDC, const RECT* r, HBRUSH hbr) {
    HDC dc = checked(hDC);
    QColor c;
    // A hollow brush has no colour to give, so brush_color() fails and the call returns 0 without
    // drawing.
    if (!dc || !dc->painter || !r || !brush_color(hbr, c))
        return 0;
    dc->painter->fillRect(QRect(r->left, r->top, r->right - r->left, r->bottom - r->top), c);
    return 1;
}

int FrameRect(HDC hDC, const RECT* r, HBRUSH hbr) {
    HDC dc = checked(hDC);
    QColor c;
    if (!dc || !dc->painter || !r || !brush_color(hbr, c))
        return 0;
    QPainter& p = *dc->painter;
    int w = r->right - r->left, h = r->bottom - r->top;
    if (w <= 0 || h <= 0)
        return 0;
    p.fillRect(QRect(r->left, r->top, w, 1), c);
    // The frame lies inside the rectangle: with bottom 10 the lower strip is row 9. The strips
    // overlap at the corners, where they paint the same colour.
    p.fillRect(QRect(r->left, r->bottom - 1, w, 1), c);
    p.fillRect(QRect(r->left, r->top, 1, h), c);
    p.fillRect(QRect(r->right - 1, r->top, 1, h), c);
    return 1;
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
    HDC dc = checked(hdc);
    if (!dc || !dc->painter)
        return CLR_INVALID;
    // A 1x1 fill does not depend on the painter's current pen, and it follows the painter's
    // transform, so bottom-up bitmaps need no special case here.
    dc->painter->fillRect(QRect(x, y, 1, 1), qcolor(color));
    return color;
}

COLORREF GetPixel(HDC hdc, int x, int y) {
    HDC dc = checked(hdc);
    if (!dc || !dc->bitmap)
        return CLR_INVALID;
    const QImage& img = dc->bitmap->image;
    if (x < 0 || y < 0 || x >= img.width() || y >= img.height())
        return CLR_INVALID;
    // This reads the image without the painter, so the row flip is done by hand: at height 100, y
    // 0 is stored row 99.
    int row = dc->bitmap->bottom_up ? img.height() - 1 - y : y;
    return colorref(img.pixel(x, row));
}

BOOL DrawFrameControl(HDC hdc, RECT* rect, UINT type, UINT state) {
    if (!hdc || !rect || type != DFC_SCROLL || !(state & DFCS_SCROLLSIZEGRIP))
        return FALSE;
    // Three ridges of a light and two shadow lines, running from the bottom edge to the right one.
    const int size = std::min(rect->right - rect->left, rect->bottom - rect->top);
    HPEN light = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
    HPEN dark = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    HGDIOBJ old = SelectObject(hdc, light);
    for (int ridge = 0; ridge < 3; ++ridge) {
        for (int line = 0; line < 3; ++line) {
            // At size 16 the offsets are 15, 14, 13, then 11, 10, 9, then 7, 6, 5, which leaves a
            // gap of one line between ridges. In a small rectangle the inner offsets fall to 0 or
            // below and are skipped.
            const int d = size - 1 - ridge * 4 - line;
            if (d <= 0)
                continue;
            SelectObject(hdc, line == 0 ? light : dark);
            MoveToEx(hdc, rect->right - d, rect->bottom - 1, nullptr);
            // The end point is not drawn, so the line stops at column right - 1, inside the
            // rectangle.
            LineTo(hdc, rect->right, rect->bottom - 1 - d);
        }
    }
    // The previous pen goes back first, so the context no longer holds either pen when they are
    // deleted.
    SelectObject(hdc, old);
    DeleteObject(light);
    DeleteObject(dark);
    return TRUE;
}
