/*
 * Makes a date-time picker blend into its parent's skin by copying the background pixels of the
 * place it covers. WindowProc routes erasing to erase and non-client painting to paint_frame; both
 * use origin to turn the window's place into surface coordinates. Without a background the base
 * control handles these messages.
 */
#include "skin/date_time_picker.h"

namespace suit {

namespace {
constexpr int frame = 2;
}

POINT date_time_picker::origin() const {
    RECT rc;
    GetWindowRect(&rc);
    POINT p{rc.left, rc.top};
    ::ScreenToClient(::GetParent(m_hWnd), &p);
    return p;
}

BOOL date_time_picker::erase(HDC dc) {
    if (!background_ || !background_->dc())
        return FALSE;
    RECT rc;
    GetClientRect(&rc);
    POINT at = origin();
    // The client area is taken to start 2 pixels inside the window: a picker at (100, 50) in the
    // parent copies from (102, 52).
    BitBlt(dc, 0, 0, rc.right, rc.bottom, background_->dc(), at.x + frame, at.y + frame, SRCCOPY);
    return TRUE;
}

void date_time_picker::paint_frame() {
    if (!background_ || !background_->dc())
        return;
    RECT rc;
    GetWindowRect(&rc);
    int w = rc.right - rc.left;
    int h = rc.bottom - rc.top;
    POINT at = origin();
    // The window context, unlike a client one, has its origin at the window's outer corner, so the
    // strips can reach the border.
    HDC dc = ::GetWindowDC(m_hWnd);
    HDC src = background_->dc();
    BitBlt(dc, 0, 0, w, frame, src, at.x, at.y, SRCCOPY);                     // top
    BitBlt(dc, 0, 0, frame, h, src, at.x, at.y, SRCCOPY);                     // left
    BitBlt(dc, w - frame, 0, frame, h, src, at.x + w - frame, at.y, SRCCOPY); // right
    BitBlt(dc, 0, h - frame, w, frame, src, at.x, at.y + h - frame, SRCCOPY); // bottom
    ::ReleaseDC(m_hWnd, dc);
}

LRESULT date_time_picker::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_ERASEBKGND:
            if (erase(reinterpret_cast<HDC>(wp)))
                return 1;
            break;
        case WM_NCPAINT:
            if (background_) {
                paint_frame();
                return 0;
            }
            break;
        case WM_NOTIFY: {
            auto* nm = reinterpret_cast<const NMUPDOWN*>(lp);
            if (nm && nm->hdr.code == UDN_DELTAPOS) {
                // The header can live on the stack because SendMessage returns only after the
                // parent has handled it. The base class still gets the original message
                // afterwards.
                NMHDR step{m_hWnd, static_cast<UINT_PTR>(GetDlgCtrlID()),
                           nm->iDelta > 0 ? picker_step_up : picker_step_down};
                ::SendMessage(::GetParent(m_hWnd), WM_NOTIFY, reinterpret_cast<WPARAM>(m_hWnd),
                              reinterpret_cast<LPARAM>(&step));
            }
            break;
        }
        default:
            break;
    }
    return CDateTimeCtrl::WindowProc(msg, wp, lp);
}

} // namespace suit
