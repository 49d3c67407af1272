/*
 * Wraps geometry values and GDI handles so that callers can use members in place of raw calls. The
 * geometry types add no fields to POINT, SIZE and RECT and pass straight to the API. CGdiObject
 * owns one handle, which the pen, brush, font and bitmap classes create and hand to Attach. CDC
 * forwards drawing to its `m_hDC` and deletes that context only if it created it. An object
 * selected into a context must be selected out again before its wrapper is destroyed.
 */
#pragma once
// Class-library geometry and drawing wrappers: CPoint, CSize, CRect, CDC and its kinds, GDI objects.

#include "ui/gdi.h"

#include <algorithm>
#include <utility>

struct CPoint : POINT {
    CPoint() : POINT{0, 0} {}
    CPoint(int x_, int y_) : POINT{x_, y_} {}
    CPoint(POINT p) : POINT(p) {}
    // Unpacks a mouse message's position as signed 16-bit halves, so points left of or above the
    // origin stay negative: 0x0014FFF6 gives x = -10, y = 20. Being explicit, it keeps plain
    // integers from turning into points.
    explicit CPoint(LPARAM lp) : POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)} {}
    bool operator==(const CPoint& o) const { return x == o.x && y == o.y; }
};

struct CSize : SIZE {
    CSize() : SIZE{0, 0} {}
    CSize(int cx_, int cy_) : SIZE{cx_, cy_} {}
    CSize(SIZE s) : SIZE(s) {}
};

struct CRect : RECT {
    CRect() : RECT{0, 0, 0, 0} {}
    CRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}
    CRect(const RECT& r) : RECT(r) {}
    // The far corner is origin plus size: (10, 20) with 30 by 40 gives right 40, bottom 60.
    CRect(POINT p, SIZE s) : RECT{p.x, p.y, p.x + s.cx, p.y + s.cy} {}
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    CSize Size() const { return CSize(Width(), Height()); }
    CPoint TopLeft() const { return CPoint(left, top); }
    CPoint BottomRight() const { return CPoint(right, bottom); }
    // Integer division drops the half toward zero: edges 0 and 5 give 2, edges -5 and 0 give -2.
    CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }
    // Differs from IsRectNull: (5, 5, 5, 9) has no width and so is empty, but it is not null. A
    // rectangle with crossed edges also counts as empty.
    bool IsRectEmpty() const { return right <= left || bottom <= top; }
    bool IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    // Right and bottom edges lie outside: with left 0 and right 10, x = 9 is in and x = 10 is not.
    // Crossed edges contain no point, so call NormalizeRect first on a dragged rectangle.
    bool PtInRect(POINT p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    void SetRect(int l, int t, int r, int b) { *this = CRect(l, t, r, b); }
    void SetRectEmpty() { *this = CRect(); }
    void OffsetRect(int dx, int dy) {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
    }
    // Moves all four edges, so the width grows by twice `dx`: (10, 10, 20, 20) inflated by 2, 1
    // becomes (8, 9, 22, 21).
    void InflateRect(int dx, int dy) {
        left -= dx;
        right += dx;
        top -= dy;
        bottom += dy;
    }
    void DeflateRect(int dx, int dy) { InflateRect(-dx, -dy); }
    // Insets each edge by its own amount. Nothing stops the edges from crossing when the insets
    // exceed the size.
    void DeflateRect(int l, int t, int r, int b) {
        left += l;
        top += t;
        right -= r;
        bottom -= b;
    }
    void NormalizeRect() {
        if (left > right)
            std::swap(left, right);
        if (top > bottom)
            std::swap(top, bottom);
    }
    // Points at this object itself, so an API call that fills a RECT writes directly into the
    // CRect.
    operator RECT*() { return this; }
    operator const RECT*() const { return this; }
    bool operator==(const CRect& o) const {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};
using LPRECT = RECT*;
using LPCRECT = const RECT*;
using LPPOINT = POINT*;

// Sole owner of one GDI handle; copying is deleted because two wrappers would both delete it.
class CGdiObject {
public:
    CGdiObject() = default;
    virtual ~CGdiObject() { DeleteObject(); }
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;
    // Select the object out of every context first. The handle is forgotten whatever the API
    // answers, so the destructor or a second call finds nothing to delete and a failed delete
    // can't be retried here.
    BOOL DeleteObject() {
        if (!m_hObject)
            return FALSE;
        BOOL ok = ::DeleteObject(m_hObject);
        m_hObject = nullptr;
        return ok;
    }
    HGDIOBJ GetSafeHandle() const { return m_hObject; }
    // A wrapper that already holds a handle keeps it and answers FALSE, so call DeleteObject or
    // Detach before creating again. A null `h`, from a failed creation, also answers FALSE and
    // leaves the wrapper empty.
    BOOL Attach(HGDIOBJ h) {
        if (m_hObject)
            return FALSE;
        m_hObject = h;
        return h != nullptr;
    }
    // The caller takes over deleting the handle.
    HGDIOBJ Detach() { return std::exchange(m_hObject, nullptr); }
    HGDIOBJ m_hObject = nullptr;
};

class CPen : public CGdiObject {
public:
    CPen() = default;
    // A constructor can't report failure; GetSafeHandle answers null if the pen wasn't made.
    CPen(int style, int width, COLORREF color) { CreatePen(style, width, color); }
    BOOL CreatePen(int style, int width, COLORREF color) { return Attach(::CreatePen(style, width, color)); }
    operator HPEN() const { return static_cast<HPEN>(m_hObject); }
};

class CBrush : public CGdiObject {
public:
    CBrush() = default;
    explicit CBrush(COLORREF color) { CreateSolidBrush(color); }
    BOOL CreateSolidBrush(COLORREF color) { return Attach(::CreateSolidBrush(color)); }
    operator HBRUSH() const { return static_cast<HBRUSH>(m_hObject); }
};

class CFont : public CGdiObject {
public:
    BOOL CreateFontIndirect(const LOGFONT* lf) { return Attach(::CreateFontIndirect(lf)); }
    BOOL CreateFont(int h, int w, int esc, int orient, int weight, BYTE italic, BYTE underline, BYTE strike,
                    BYTE charset, BYTE outp, BYTE clip, BYTE quality, BYTE pitch, LPCWSTR face) {
        return Attach(::CreateFont(h, w, esc, orient, weight, italic, underline, strike, charset, outp, clip,
                                   quality, pitch, face));
    }
    // Tenths of a point at 96 dots per inch.
    BOOL CreatePointFont(int tenths, LPCWSTR face, void* = nullptr) {
        // The 360 rounds to the nearest pixel: 80 tenths gives 8040 / 720 = 11, 90 gives 12. The
        // negative sign asks for character height rather than cell height. The unnamed last
        // parameter is ignored, so no device's resolution enters.
        return CreateFont(-((tenths * 96 + 360) / 720), 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0,
                          0, face);
    }
    operator HFONT() const { return static_cast<HFONT>(m_hObject); }
};

class CBitmap : public CGdiObject {
public:
    BOOL CreateCompatibleBitmap(class CDC* dc, int cx, int cy);
    BOOL CreateBitmap(int w, int h, UINT planes, UINT bits, const void* data) {
        return Attach(::CreateBitmap(w, h, planes, bits, data));
    }
    // Answers the number of bytes written, 0 on failure.
    int GetBitmap(BITMAP* bm) const { return ::GetObject(m_hObject, sizeof(BITMAP), bm); }
    operator HBITMAP() const { return static_cast<HBITMAP>(m_hObject); }
};

class CWnd;

class CDC {
public:
    CDC() = default;
    // Contexts this object didn't create are left alone.
    virtual ~CDC() {
        if (owned_ && m_hDC)
            ::DeleteDC(m_hDC);
    }
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    // A wrapper over a context someone else owns (a paint cycle's, a WM_CTLCOLOR's).
    static CDC* FromHandle(HDC h);
    HDC GetSafeHdc() const { return m_hDC; }
    operator HDC() const { return m_hDC; }
    // Call it on an empty CDC, as `m_hDC` is overwritten. A new memory context holds a one-pixel
    // monochrome bitmap, so select a real bitmap before drawing.
    BOOL CreateCompatibleDC(CDC* other) {
        m_hDC = ::CreateCompatibleDC(other ? other->m_hDC : nullptr);
        owned_ = true;
        return m_hDC != nullptr;
    }
    // Refuses a context that isn't owned, and clears the handle so the destructor won't delete it
    // twice.
    BOOL DeleteDC() {
        if (!m_hDC || !owned_)
            return FALSE;
        BOOL ok = ::DeleteDC(m_hDC);
        m_hDC = nullptr;
        return ok;
    }
    HGDIOBJ SelectObject(HGDIOBJ h) { return ::SelectObject(m_hDC, h); }
    CPen* SelectObject(CPen* p) {
        return reinterpret_cast<CPen*>(::SelectObject(m_hDC, p ? p->m_hObject : nullptr));
    }
    HGDIOBJ SelectStockObject(int i) { return ::SelectObject(m_hDC, ::GetStockObject(i)); }
    COLORREF SetTextColor(COLORREF c) { return ::SetTextColor(m_hDC, c); }
    COLORREF SetBkColor(COLORREF c) { return ::SetBkColor(m_hDC, c); }
    int SetBkMode(int m) { return ::SetBkMode(m_hDC, m); }
    int SetStretchBltMode(int m) { return ::SetStretchBltMode(m_hDC, m); }
    int SetROP2(int m) { return ::SetROP2(m_hDC, m); }
    UINT SetTextAlign(UINT a) { return ::SetTextAlign(m_hDC, a); }
    BOOL TextOut(int x, int y, LPCWSTR s, int c) { return ::TextOut(m_hDC, x, y, s, c); }
    int DrawText(LPCWSTR s, int c, RECT* r, UINT f) { return ::DrawText(m_hDC, s, c, r, f); }
    CSize GetTextExtent(LPCWSTR s, int c) const {
        // Zeroed so that a failed measurement answers 0 by 0.
        SIZE sz{};
        ::GetTextExtentPoint32(m_hDC, s, c, &sz);
        return CSize(sz);
    }
    // Answers the previous position, which lets a caller put it back.
    CPoint MoveTo(int x, int y) {
        POINT old{};
        ::MoveToEx(m_hDC, x, y, &old);
        return CPoint(old);
    }
    // The end point itself is not drawn; joined lines rely on the next one to paint it.
    BOOL LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }
    BOOL Rectangle(int l, int t, int r, int b) { return ::Rectangle(m_hDC, l, t, r, b); }
    BOOL Rectangle(const RECT* r) { return ::Rectangle(m_hDC, r->left, r->top, r->right, r->bottom); }
    BOOL Ellipse(int l, int t, int r, int b) { return ::Ellipse(m_hDC, l, t, r, b); }
    void FillRect(const RECT* r, CBrush* b) { ::FillRect(m_hDC, r, b ? static_cast<HBRUSH>(*b) : nullptr); }
    // Uses a temporary brush that is never selected, so the context's own brush stays as it was
    // and this one can be deleted at once.
    void FillSolidRect(const RECT* r, COLORREF c) {
        HBRUSH b = ::CreateSolidBrush(c);
        ::FillRect(m_hDC, r, b);
        ::DeleteObject(b);
    }
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF c) {
        RECT r{x, y, x + cx, y + cy};
        FillSolidRect(&r, c);
    }
    void FrameRect(const RECT* r, CBrush* b) { ::FrameRect(m_hDC, r, b ? static_cast<HBRUSH>(*b) : nullptr); }
    // A null `src` passes a null context, which suits raster operations that need no source, such
    // as PATCOPY.
    BOOL BitBlt(int x, int y, int cx, int cy, CDC* src, int sx, int sy, DWORD rop) {
        return ::BitBlt(m_hDC, x, y, cx, cy, src ? src->m_hDC : nullptr, sx, sy, rop);
    }
    BOOL StretchBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, int sw, int sh, DWORD rop) {
        return ::StretchBlt(m_hDC, x, y, w, h, src ? src->m_hDC : nullptr, sx, sy, sw, sh, rop);
    }
    COLORREF SetPixel(int x, int y, COLORREF c) { return ::SetPixel(m_hDC, x, y, c); }
    COLORREF GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }

    HDC m_hDC = nullptr;

protected:
    // Tells the destructor and DeleteDC whether `m_hDC` is theirs to delete. It stays set after
    // DeleteDC, where the null handle prevents a second delete.
    bool owned_ = false;
};

class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* wnd);
    ~CPaintDC() override;
    PAINTSTRUCT m_ps{};

private:
    // EndPaint takes the window handle and the PAINTSTRUCT, neither of which the base class holds.
    HWND hwnd_ = nullptr;
};

class CClientDC : public CDC {
public:
    explicit CClientDC(CWnd* wnd);
    ~CClientDC() override;

private:
    // ReleaseDC takes the window handle along with the context; the base class holds only the
    // context.
    HWND hwnd_ = nullptr;
};
