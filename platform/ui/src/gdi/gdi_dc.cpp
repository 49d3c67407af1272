/*
 * Creates, looks up and frees device contexts, and keeps their colours and modes. Live handles sit
 * in g_dcs: adopt_dc() enters a context, checked() tests a handle against the set, and DeleteDC()
 * takes it out and frees it. A context draws through a painter that it owns, on a bitmap or
 * scratch image, or borrows from a window's paint cycle. The setters only store values, which the
 * drawing functions read at their next call.
 */
#include "gdi_objects.h"
#include "view.h"

#include <algorithm>

using namespace ui::gdi;

namespace ui::gdi {

std::mutex g_dcs_mutex;
std::unordered_set<HDC> g_dcs;

HDC adopt_dc(std::unique_ptr<HDC__> dc) {
    std::lock_guard lk(g_dcs_mutex);
    HDC raw = dc.release(); // handed out; DeleteDC, ReleaseDC or EndPaint frees it
    g_dcs.insert(raw);
    return raw;
}

// Only looks the pointer up and does not dereference it, so a freed handle can be passed. The lock
// ends with the lookup: a caller must not let another thread delete the context while it is using
// the result.
HDC checked(HDC dc) {
    std::lock_guard lk(g_dcs_mutex);
    return g_dcs.count(dc) ? dc : nullptr;
}

void begin_on_bitmap(HDC dc, bitmap_obj* bmp) {
    // The old painter has to end before a new one starts, since an image takes one painter at a
    // time. The selected counts are left to the caller.
    dc->own_painter.reset();
    dc->bitmap = bmp;
    dc->size = bmp->image.size();
    dc->own_painter = std::make_unique<QPainter>(&bmp->image);
    // Maps y to height - y: at height 100, picture row 0 spans 0 to 1 and lands on 99 to 100, the
    // last stored row.
    if (bmp->bottom_up)
        dc->own_painter->setTransform(QTransform(1, 0, 0, -1, 0, bmp->image.height()));
    dc->painter = dc->own_painter.get();
}

// A window context is read through its scratch image. Contexts from make_painter_dc() have neither
// bitmap nor window, and GetDC(nullptr) has no window, so those give a null image.
readable_picture readable_image(HDC dc) {
    if (dc && !dc->bitmap && dc->window && !dc->scratch.isNull())
        return {ui::detail::window_picture(dc->window, dc->scratch), false};
    if (!dc || !dc->bitmap)
        return {};
    // A view, not a shared copy: sharing would make the bitmap's next painter or pixel access
    // detach it from the bits its DIB section handed out.
    const QImage& image = dc->bitmap->image;
    return {QImage(image.constBits(), image.width(), image.height(), image.bytesPerLine(), image.format()),
            dc->bitmap->bottom_up};
}

void dc_deleter::operator()(HDC dc) const {
    DeleteDC(dc);
}

unique_dc make_painter_dc(QPainter* painter, QSize size) {
    auto dc = std::make_unique<HDC__>();
    dc->painter = painter;
    dc->size = size;
    // The painter is borrowed and must outlive the context. This save() pairs with the restore()
    // that DeleteDC() runs when restore_painter is set.
    painter->save();
    dc->restore_painter = true;
    return unique_dc(adopt_dc(std::move(dc)));
}

bool draw_image(HDC hdc, int x, int y, const QImage& image) {
    HDC dc = checked(hdc);
    if (!dc || !dc->painter)
        return false;
    dc->painter->drawImage(QPoint(x, y), image);
    return true;
}

// Refuses bottom-up and non-RGB32 bitmaps, so the caller can take the first row as the top one and
// 32 bits per pixel. On refusal `out` is left untouched.
bool dc_pixels(HDC hdc, dc_pixels_view& out) {
    HDC dc = checked(hdc);
    if (!dc || !dc->bitmap || dc->bitmap->bottom_up || dc->bitmap->image.format() != QImage::Format_RGB32)
        return false;
    QImage& img = dc->bitmap->image;
    out = dc_pixels_view{img.bits(), img.width(), img.height(), static_cast<int>(img.bytesPerLine())};
    return true;
}

} // namespace ui::gdi

HDC BeginPaint(HWND hWnd, PAINTSTRUCT* ps) {
    if (!ps || !IsWindow(hWnd))
        return nullptr;
    *ps = PAINTSTRUCT{};
    GetClientRect(hWnd, &ps->rcPaint);
    auto* st = ui::detail::state_of(hWnd);
    if (st && st->paint_painter) {
        // release() gives up the owning pointer; from here the handle in ps->hdc is the caller's,
        // until EndPaint() deletes it.
        ps->hdc = make_painter_dc(st->paint_painter, QSize(ps->rcPaint.right, ps->rcPaint.bottom)).release();
    } else {
        // Painting outside a paint cycle draws nowhere visible, as on a hidden window.
        ps->hdc = GetDC(hWnd);
    }
    return ps->hdc;
}

BOOL EndPaint(HWND, const PAINTSTRUCT* ps) {
    if (ps && ps->hdc)
        DeleteDC(ps->hdc);
    return TRUE;
}

HDC GetDC(HWND hWnd) {
    auto dc = std::make_unique<HDC__>();
    RECT rc{0, 0, 1, 1};
    if (hWnd)
        GetClientRect(hWnd, &rc);
    // At least 1x1, because a QImage of zero size is null and cannot be painted on.
    dc->scratch = QImage(std::max<LONG>(1, rc.right), std::max<LONG>(1, rc.bottom), QImage::Format_RGB32);
    dc->scratch.fill(Qt::white);
    // The painter keeps the address of the scratch image. That stays valid in adopt_dc(), which
    // moves the pointer to the context and not the context.
    dc->own_painter = std::make_unique<QPainter>(&dc->scratch);
    dc->painter = dc->own_painter.get();
    dc->size = dc->scratch.size();
    dc->window = hWnd;
    return adopt_dc(std::move(dc));
}

int ReleaseDC(HWND hWnd, HDC hDC) {
    HDC dc = checked(hDC);
    if (!dc)
        return 0;
    // Read now, because DeleteDC() frees the context.
    bool off_screen = dc->window != nullptr;
    DeleteDC(hDC);
    // What was drawn off screen is shown by the window's next paint cycle; a context of a paint
    // cycle in progress drew on the screen already.
    if (hWnd && off_screen)
        InvalidateRect(hWnd, nullptr, FALSE);
    return 1;
}

HDC CreateCompatibleDC(HDC) {
    auto dc = std::make_unique<HDC__>();
    auto blank = std::make_unique<bitmap_obj>();
    blank->image = QImage(1, 1, QImage::Format_RGB32);
    blank->image.fill(Qt::black);
    dc->blank = adopt(std::move(blank));
    HDC raw = adopt_dc(std::move(dc));
    begin_on_bitmap(raw, raw->blank);
    // Balances the decrement that DeleteDC() applies to the selected bitmap.
    ++raw->blank->selected;
    return raw;
}

BOOL DeleteDC(HDC hdc) {
    std::unique_ptr<HDC__> dc;
    {
        std::lock_guard lk(g_dcs_mutex);
        // Erasing under the lock lets one caller win: a second delete of the same handle finds
        // nothing and returns FALSE. The teardown then runs without the lock.
        if (!g_dcs.erase(hdc))
            return FALSE;
        dc.reset(hdc);
    }
    if (dc->restore_painter && dc->painter)
        dc->painter->restore();
    // Ended by hand because own_painter is declared before `scratch` and `page`: members are
    // destroyed in reverse order, so the painter would outlive its image.
    dc->own_painter.reset();
    for (object* o : {static_cast<object*>(dc->pen), static_cast<object*>(dc->brush),
                      static_cast<object*>(dc->font), static_cast<object*>(dc->bitmap)}) {
        if (o)
            --o->selected;
    }
    if (dc->blank)
        DeleteObject(dc->blank);
    return TRUE;
}

COLORREF SetTextColor(HDC hdc, COLORREF c) {
    HDC dc = checked(hdc);
    if (!dc)
        return CLR_INVALID;
    return std::exchange(dc->text, c);
}
COLORREF GetTextColor(HDC hdc) {
    HDC dc = checked(hdc);
    return dc ? dc->text : CLR_INVALID;
}
COLORREF SetBkColor(HDC hdc, COLORREF c) {
    HDC dc = checked(hdc);
    if (!dc)
        return CLR_INVALID;
    return std::exchange(dc->bk, c);
}
COLORREF GetBkColor(HDC hdc) {
    HDC dc = checked(hdc);
    return dc ? dc->bk : CLR_INVALID;
}
int SetBkMode(HDC hdc, int mode) {
    HDC dc = checked(hdc);
    if (!dc || (mode != TRANSPARENT && mode != OPAQUE))
        return 0;
    return std::exchange(dc->bk_mode, mode);
}
int GetBkMode(HDC hdc) {
    HDC dc = checked(hdc);
    return dc ? dc->bk_mode : 0;
}
UINT SetTextAlign(HDC hdc, UINT align) {
    HDC dc = checked(hdc);
    return dc ? std::exchange(dc->align, align) : 0;
}
int SetStretchBltMode(HDC hdc, int mode) {
    HDC dc = checked(hdc);
    return dc ? std::exchange(dc->stretch, mode) : 0;
}
int SetROP2(HDC hdc, int mode) {
    HDC dc = checked(hdc);
    // Only the two modes that the pen and brush code can mix are accepted; others leave the stored
    // mode unchanged.
    if (!dc || (mode != R2_COPYPEN && mode != R2_NOTCOPYPEN))
        return 0;
    return std::exchange(dc->rop2, mode);
}
int GetROP2(HDC hdc) {
    HDC dc = checked(hdc);
    return dc ? dc->rop2 : 0;
}
