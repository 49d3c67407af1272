/*
 * Returns a context over the painter of a frame paint in progress, and otherwise what GetDC gives.
 */
#include "gdi_internal.h"
#include "view.h"

#include <QPainter>

HDC GetWindowDC(HWND hWnd) {
    auto* st = ui::detail::state_of(hWnd);
    if (st && st->painting_frame && st->paint_painter) {
        RECT rc;
        GetClientRect(hWnd, &rc);
        return ui::gdi::make_painter_dc(st->paint_painter, QSize(rc.right, rc.bottom)).release();
    }
    return GetDC(hWnd);
}
