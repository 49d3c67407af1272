/*
 * Draws a push button whose picture and caption react to the pointer and to being pressed. The
 * setters store state and invalidate the window; painting comes later, when DrawItem lays down
 * background, border, picture and text in that order. Mouse messages pass through WindowProc to
 * track_pointer, which flips m_hover, and that flag picks the colours and the picture variant at
 * the next paint. Bitmap handles belong to the object and are deleted when replaced or when it is
 * destroyed.
 */
#include "CButtonST.h"

#include "ui/gdi.h"
#include "ui/icon.h"

#include <string>

namespace {

// Right and bottom are exclusive, as in Win32 rectangles: in a client area 80 wide, x = 79 is
// inside and x = 80 is not.
bool inside(const RECT& rc, int x, int y) {
    return x >= rc.left && x < rc.right && y >= rc.top && y < rc.bottom;
}

SIZE bitmap_size(HBITMAP bitmap) {
    BITMAP info{};
    if (!bitmap || !GetObject(bitmap, sizeof(info), &info))
        return {0, 0};
    return {info.bmWidth, info.bmHeight};
}

void line(HDC dc, int x0, int y0, int x1, int y1) {
    MoveToEx(dc, x0, y0, nullptr);
    LineTo(dc, x1, y1);
}

} // namespace

CButtonST::CButtonST() {
    SetDefaultColors(FALSE);
}

CButtonST::~CButtonST() {
    free_pictures();
}

// Clears the handles but not the ids, so the setters reset the ids of the other picture kind
// themselves.
void CButtonST::free_pictures() {
    if (m_hBitmapIn)
        DeleteObject(m_hBitmapIn);
    if (m_hBitmapOut)
        DeleteObject(m_hBitmapOut);
    m_hBitmapIn = m_hBitmapOut = nullptr;
    m_hIconIn = m_hIconOut = nullptr; // icons by id are shared, never freed
}

// Without a window the setting is just stored and shows at the first paint, so the setters may be
// called before creation.
void CButtonST::repaint(BOOL now) {
    if (now && m_hWnd)
        Invalidate(TRUE);
}

DWORD CButtonST::SetIcon(int nIconIn, int nIconOut) {
    HICON in = nIconIn ? LoadIcon(nullptr, MAKEINTRESOURCE(static_cast<UINT>(nIconIn))) : nullptr;
    HICON out = nIconOut ? LoadIcon(nullptr, MAKEINTRESOURCE(static_cast<UINT>(nIconOut))) : nullptr;
    // Both icons are loaded before anything is changed, so a bad id leaves the present picture in
    // place. An id of 0 is not a failure.
    if ((nIconIn && !in) || (nIconOut && !out))
        return BTNST_INVALIDRESOURCE;
    free_pictures();
    m_bitmapIn = m_bitmapOut = 0;
    m_iconIn = nIconIn;
    m_iconOut = nIconOut;
    m_hIconIn = in;
    m_hIconOut = out;
    repaint(TRUE);
    return BTNST_OK;
}

DWORD CButtonST::SetBitmaps(int nBitmapIn, COLORREF crTransColorIn, int nBitmapOut,
                            COLORREF crTransColorOut) {
    HBITMAP in = nBitmapIn ? LoadBitmap(nullptr, MAKEINTRESOURCE(static_cast<UINT>(nBitmapIn))) : nullptr;
    HBITMAP out = nBitmapOut ? LoadBitmap(nullptr, MAKEINTRESOURCE(static_cast<UINT>(nBitmapOut))) : nullptr;
    if ((nBitmapIn && !in) || (nBitmapOut && !out)) {
        // Bitmaps from LoadBitmap are owned by the caller, so the one that did load has to be
        // deleted here. SetIcon needs no such step.
        if (in)
            DeleteObject(in);
        if (out)
            DeleteObject(out);
        return BTNST_INVALIDRESOURCE;
    }
    // The old handles go only after both loads have succeeded. Icon ids are zeroed because a
    // button shows either an icon or a bitmap, not both.
    free_pictures();
    m_iconIn = m_iconOut = 0;
    m_bitmapIn = nBitmapIn;
    m_bitmapOut = nBitmapOut;
    m_hBitmapIn = in;
    m_hBitmapOut = out;
    m_transIn = crTransColorIn;
    m_transOut = crTransColorOut;
    repaint(TRUE);
    return BTNST_OK;
}

DWORD CButtonST::SetFlat(BOOL bFlat, BOOL bRepaint) {
    m_flat = bFlat != FALSE;
    repaint(bRepaint);
    return BTNST_OK;
}

DWORD CButtonST::SetAlign(BYTE byAlign, BOOL bRepaint) {
    if (byAlign > ST_ALIGN_OVERLAP)
        return BTNST_INVALIDALIGN;
    m_align = byAlign;
    repaint(bRepaint);
    return BTNST_OK;
}

DWORD CButtonST::SetColor(BYTE byColorIndex, COLORREF crColor, BOOL bRepaint) {
    if (byColorIndex >= BTNST_MAX_COLORS)
        return BTNST_INVALIDINDEX;
    m_colors[byColorIndex] = crColor;
    repaint(bRepaint);
    return BTNST_OK;
}

DWORD CButtonST::GetColor(BYTE byColorIndex, COLORREF* crpColor) const {
    if (byColorIndex >= BTNST_MAX_COLORS)
        return BTNST_INVALIDINDEX;
    if (crpColor)
        *crpColor = m_colors[byColorIndex];
    return BTNST_OK;
}

DWORD CButtonST::SetDefaultColors(BOOL bRepaint) {
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const COLORREF text = GetSysColor(COLOR_BTNTEXT);
    m_colors[BTNST_COLOR_BK_IN] = m_colors[BTNST_COLOR_BK_OUT] = m_colors[BTNST_COLOR_BK_FOCUS] = face;
    m_colors[BTNST_COLOR_FG_IN] = m_colors[BTNST_COLOR_FG_OUT] = m_colors[BTNST_COLOR_FG_FOCUS] = text;
    repaint(bRepaint);
    return BTNST_OK;
}

DWORD CButtonST::SetPressedStyle(BYTE byStyle, BOOL bRepaint) {
    if (byStyle > BTNST_PRESSED_TOPBOTTOM)
        return BTNST_INVALIDPRESSEDSTYLE;
    m_pressedStyle = byStyle;
    repaint(bRepaint);
    return BTNST_OK;
}

DWORD CButtonST::DrawBorder(BOOL bEnable, BOOL bRepaint) {
    m_drawBorder = bEnable != FALSE;
    repaint(bRepaint);
    return BTNST_OK;
}

POINT CButtonST::pressed_offset() const {
    return m_pressedStyle == BTNST_PRESSED_TOPBOTTOM ? POINT{0, 2} : POINT{1, 1};
}

SIZE CButtonST::picture_size() const {
    // Measures the pointer-over picture even while the other one is showing, so the layout does
    // not jump as the pointer comes and goes. Icons count as 16 by 16.
    if (m_hBitmapIn)
        return bitmap_size(m_hBitmapIn);
    if (m_hIconIn)
        return {16, 16};
    return {0, 0};
}

void CButtonST::SizeToContent() {
    const SIZE size = picture_size();
    if (m_hWnd && size.cx > 0 && size.cy > 0)
        SetWindowPos(nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER);
}

// The pointer's coming and going: the button holds the mouse while the pointer is over it, so it
// hears when the pointer leaves.
void CButtonST::track_pointer(WPARAM keys, LPARAM at) {
    RECT rc;
    GetClientRect(&rc);
    // The coordinates must be read as signed: with the mouse captured, moves left of or above the
    // button arrive as negative values.
    const bool over = inside(rc, GET_X_LPARAM(at), GET_Y_LPARAM(at));
    if (over && !m_hover) {
        // Set before the capture is taken, and likewise cleared before it is released below, so
        // the flag is already right when WM_CAPTURECHANGED arrives.
        m_hover = true;
        if (::GetCapture() != m_hWnd)
            SetCapture();
        Invalidate(TRUE);
    } else if (!over && m_hover) {
        m_hover = false;
        // While the left button is down the capture is also what lets the standard button follow
        // the press, so it is kept until a later time.
        if (!(keys & MK_LBUTTON) && ::GetCapture() == m_hWnd)
            ::ReleaseCapture();
        Invalidate(TRUE);
    }
}

LRESULT CButtonST::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_MOUSEMOVE:
            track_pointer(wp, lp);
            break;
        case WM_CAPTURECHANGED:
            // lp names the window gaining the capture. If it is another window, or none, the
            // button would no longer hear the pointer leave, so hover is dropped now; the next
            // move over the button sets it again.
            if (reinterpret_cast<HWND>(lp) != m_hWnd && m_hover) {
                m_hover = false;
                Invalidate(TRUE);
            }
            break;
        case WM_ERASEBKGND:
            return TRUE; // DrawItem paints every pixel
        default:
            break;
    }
    return CButton::WindowProc(msg, wp, lp);
}

void CButtonST::OnDrawBackground(HDC dc, const RECT& rc, bool) {
    HBRUSH brush = CreateSolidBrush(m_colors[m_hover ? BTNST_COLOR_BK_IN : BTNST_COLOR_BK_OUT]);
    FillRect(dc, &rc, brush);
    DeleteObject(brush);
}

void CButtonST::OnDrawBorder(HDC dc, const RECT& rc, bool pressed) {
    if (m_flat || !m_drawBorder)
        return;
    // Light above and left, dark below and right; the other way round while pressed.
    HPEN light = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
    HPEN dark = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    HGDIOBJ old = SelectObject(dc, pressed ? dark : light);
    // LineTo leaves out its end point, so the light stroke stops short of the top right pixel,
    // which the dark stroke then starts on.
    line(dc, rc.left, rc.bottom - 1, rc.left, rc.top);
    LineTo(dc, rc.right - 1, rc.top);
    SelectObject(dc, pressed ? light : dark);
    line(dc, rc.right - 1, rc.top, rc.right - 1, rc.bottom - 1);
    // Aims one pixel past the left edge so that the bottom left pixel is drawn too, over the light
    // one.
    LineTo(dc, rc.left - 1, rc.bottom - 1);
    // The pens must be out of the DC before they are deleted, hence the old one goes back first.
    SelectObject(dc, old);
    DeleteObject(light);
    DeleteObject(dark);
}

void CButtonST::draw_picture(HDC dc, const RECT& area, bool) const {
    const bool use_out = !m_hover;
    if (m_hBitmapIn) {
        // Bitmap and transparent colour switch together. Without a second bitmap the first serves
        // both states with its own colour.
        HBITMAP bitmap = use_out && m_hBitmapOut ? m_hBitmapOut : m_hBitmapIn;
        const COLORREF key = use_out && m_hBitmapOut ? m_transOut : m_transIn;
        const SIZE size = bitmap_size(bitmap);
        HDC source = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(source, bitmap);
        TransparentBlt(dc, area.left, area.top, size.cx, size.cy, source, 0, 0, size.cx, size.cy, key);
        // A bitmap can be neither deleted nor selected elsewhere while it sits in a DC, so it is
        // taken out before the DC goes.
        SelectObject(source, old);
        DeleteDC(source);
    } else if (m_hIconIn) {
        HICON icon = use_out && m_hIconOut ? m_hIconOut : m_hIconIn;
        DrawIconEx(dc, area.left, area.top, icon, 0, 0, 0, nullptr, DI_NORMAL);
    }
}

void CButtonST::DrawItem(LPDRAWITEMSTRUCT dis) {
    if (!dis || !dis->hDC)
        return;
    HDC dc = dis->hDC;
    const RECT rc = dis->rcItem;
    const bool pressed = (dis->itemState & ODS_SELECTED) != 0;
    const bool disabled = (dis->itemState & ODS_DISABLED) != 0;

    OnDrawBackground(dc, rc, pressed);
    OnDrawBorder(dc, rc, pressed);

    // Applies to picture and text only; background and border are drawn unshifted, which makes the
    // face seem to sink inside its frame.
    const POINT shift = pressed ? pressed_offset() : POINT{0, 0};
    CString caption;
    GetWindowText(caption);
    const std::u16string text = caption.str();
    HFONT font = GetFontHandle();
    // The font must be selected before the text is measured, or the extents would belong to
    // another font.
    HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
    SIZE textSize{0, 0};
    if (!text.empty())
        GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &textSize);

    // Picture and text placed in the face, then moved together while pressed.
    const SIZE pic = picture_size();
    const int w = rc.right - rc.left;
    const int h = rc.bottom - rc.top;
    // A multi-line button breaks a text wider than its face between words.
    constexpr int margin = 2;
    UINT textFormat = DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX;
    // With a face 80 wide the limit is 76: a caption of 76 stays on one line, one of 77 wraps.
    const bool wraps = (GetStyle() & BS_MULTILINE) != 0 && textSize.cx > w - 2 * margin;
    if (wraps) {
        // DT_VCENTER works only with DT_SINGLELINE, so it is left out here and the block is
        // centred by hand further down.
        textFormat = DT_WORDBREAK | DT_CENTER | DT_NOPREFIX;
        RECT calc{0, 0, w - 2 * margin, 0};
        // DT_CALCRECT draws nothing; it sets the rectangle's height for the given width. The
        // block's size then replaces the one-line size in the layout.
        DrawText(dc, text.c_str(), static_cast<int>(text.size()), &calc, DT_CALCRECT | textFormat);
        textSize = {calc.right - calc.left, calc.bottom - calc.top};
    }
    RECT picRect{0, 0, 0, 0};
    RECT textRect = rc;
    constexpr int gap = 4;
    if (pic.cx > 0) {
        switch (m_align) {
            case ST_ALIGN_OVERLAP:
                picRect = {(w - pic.cx) / 2, (h - pic.cy) / 2, 0, 0};
                break;
            case ST_ALIGN_VERT: {
                // Picture, gap and text are centred as one block. With h = 60, a picture 32 high
                // and text 16 high, total is 52, the picture starts at 4 and the text runs from 40
                // to 56.
                const int total = pic.cy + (text.empty() ? 0 : gap + textSize.cy);
                picRect = {(w - pic.cx) / 2, (h - total) / 2, 0, 0};
                textRect.top = picRect.top + pic.cy + gap;
                textRect.bottom = textRect.top + textSize.cy;
                break;
            }
            case ST_ALIGN_HORIZ_RIGHT: {
                const int total = pic.cx + (text.empty() ? 0 : gap + textSize.cx);
                const int left = (w - total) / 2;
                textRect.left = left;
                textRect.right = left + textSize.cx;
                // Text comes first: with w = 100, text 40 and picture 16 wide, total is 60, the
                // text spans 20 to 60 and the picture starts at 64. Without a caption the gap is
                // dropped too.
                picRect = {left + (text.empty() ? 0 : textSize.cx + gap), (h - pic.cy) / 2, 0, 0};
                break;
            }
            default: {
                // Also the case for ST_ALIGN_HORIZ. With the same sizes the picture starts at 20
                // and the text spans 40 to 80.
                const int total = pic.cx + (text.empty() ? 0 : gap + textSize.cx);
                const int left = (w - total) / 2;
                picRect = {left, (h - pic.cy) / 2, 0, 0};
                textRect.left = left + pic.cx + gap;
                textRect.right = textRect.left + textSize.cx;
                break;
            }
        }
        // The positions so far were relative to the face; this adds the face's origin and the
        // pressed shift. Right and bottom were left at 0 until now.
        picRect.left += rc.left + shift.x;
        picRect.top += rc.top + shift.y;
        picRect.right = picRect.left + pic.cx;
        picRect.bottom = picRect.top + pic.cy;
        draw_picture(dc, picRect, pressed);
    }
    if (!text.empty()) {
        textRect.left += shift.x;
        textRect.right += shift.x;
        textRect.top += shift.y;
        textRect.bottom += shift.y;
        SetBkMode(dc, TRANSPARENT);
        // Disabled wins over hover, so a greyed caption does not change with the pointer.
        SetTextColor(dc, disabled ? GetSysColor(COLOR_GRAYTEXT)
                                  : m_colors[m_hover ? BTNST_COLOR_FG_IN : BTNST_COLOR_FG_OUT]);
        if (wraps) {
            // The lines stand together in the text's place, centred where one line would be.
            const int middle = (textRect.top + textRect.bottom) / 2;
            textRect.left = rc.left + margin + shift.x;
            textRect.right = rc.right - margin + shift.x;
            // A text rectangle from 0 to 40 has its middle at 20, so a block 30 high runs from 5
            // to 35. The vertical shift is already in the middle and is not added again.
            textRect.top = middle - textSize.cy / 2;
            textRect.bottom = textRect.top + textSize.cy;
        }
        DrawText(dc, text.c_str(), static_cast<int>(text.size()), &textRect, textFormat);
    }
    // The DC belongs to the caller, so its font is put back.
    if (oldFont)
        SelectObject(dc, oldFont);
}
