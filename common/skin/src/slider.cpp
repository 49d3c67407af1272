/*
 * A trackbar that paints its channel and thumb from a shared background picture and turns clicks
 * into positions itself. A press sets the position and posts it to the parent, while a drag just
 * updates last_position_. Painting runs from the reflected custom-draw notice through
 * OnChildNotify to custom_draw.
 */
#include "skin/slider.h"

#include <algorithm>

namespace suit {

BEGIN_MESSAGE_MAP(slider, CSliderCtrl)
ON_WM_CREATE()
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

int slider::client_width() const {
    RECT rc;
    GetClientRect(&rc);
    return rc.right - rc.left;
}

int slider::OnCreate(LPCREATESTRUCT) {
    LRESULT r = Default();
    // Default has to run first, so that the control has handled its own creation before the range
    // is set.
    SetRange(0, client_width(), FALSE);
    return static_cast<int>(r);
}

void slider::set_skin(const memory_dc* background) {
    // The background is only pointed to, so it must outlive its use here. The range comes from the
    // present width, so set_track belongs before this call.
    background_ = background;
    int w = client_width();
    SetRange(0, w, FALSE);
    SetTicFreq(w);
}

void slider::set_track(int x, int y, int width, int height) {
    // In track_ and thumb_, right and bottom hold the width and height, not edges. The same x and
    // y place the window in its parent and find the track in the background.
    track_ = RECT{x, y, width, height};
    MoveWindow(x, y, width, height, TRUE);
}

void slider::set_thumb(int x, int y, int width, int height) {
    thumb_ = RECT{x, y, width, height};
}

int slider::position_at(int x, int client_width, int range_min, int range_max) {
    // This also keeps the divisor below positive.
    if (client_width <= 12)
        return range_min;
    // Width 100, range 1 to 8 and x 99 give 7 * 99 / 88 = 7; x 0 gives 0, which the clamp raises
    // to 1.
    long long p = static_cast<long long>(range_max - range_min) * x / (client_width - 12);
    return static_cast<int>(std::clamp<long long>(p, range_min, std::max(range_min, range_max)));
}

void slider::OnLButtonDown(UINT, CPoint point) {
    SetCapture();
    int pos = position_at(point.x, client_width(), GetRangeMin(), GetRangeMax());
    last_position_ = pos;
    RECT at;
    GetThumbRect(&at);
    // The redrawn areas use the skin thumb's size, since that is what custom_draw paints: once at
    // the old place, once at the new.
    RECT old{at.left, at.top, at.left + thumb_.right, at.top + thumb_.bottom};
    InvalidateRect(&old);
    SetPos(pos);
    GetThumbRect(&at);
    RECT now{at.left, at.top, at.left + thumb_.right, at.top + thumb_.bottom};
    InvalidateRect(&now);
    // The parent hears only clicks; the trackbar's own paging and dragging never start.
    ::PostMessage(::GetParent(m_hWnd), WM_SLIDER_CLICK, static_cast<WPARAM>(pos),
                  reinterpret_cast<LPARAM>(this));
}

void slider::OnMouseMove(UINT, CPoint point) {
    if (::GetCapture() == m_hWnd) {
        int w = client_width();
        // With a thumb 10 wide in 150 pixels, x 5 becomes 0 and x 149 becomes 144 - 10 = 134. The
        // inner max keeps the clamp's bounds in order on a narrow slider.
        int x = std::clamp<int>(point.x, thumb_.right, std::max<int>(thumb_.right, w - 6)) - thumb_.right;
        last_position_ = position_at(x, w, GetRangeMin(), GetRangeMax());
        Invalidate(FALSE);
    }
    Default();
}

void slider::OnLButtonUp(UINT, CPoint) {
    ::ReleaseCapture();
    Default();
}

BOOL slider::OnChildNotify(UINT msg, WPARAM, LPARAM lp, LRESULT* result) {
    auto* nm = reinterpret_cast<NMCUSTOMDRAW*>(lp);
    if (msg != WM_NOTIFY || !nm || nm->hdr.code != NM_CUSTOMDRAW)
        return FALSE;
    LRESULT r = custom_draw(nm);
    if (result)
        *result = r;
    return TRUE;
}

LRESULT slider::custom_draw(NMCUSTOMDRAW* nm) {
    // Without this answer the control sends no notices for the single items.
    if (nm->dwDrawStage == CDDS_PREPAINT)
        return CDRF_NOTIFYITEMDRAW;
    if (nm->dwDrawStage != CDDS_ITEMPREPAINT)
        return CDRF_DODEFAULT;
    if (nm->dwItemSpec == TBCD_TICS)
        return CDRF_DODEFAULT;
    HDC src = background_ ? background_->dc() : nullptr;
    if (src && nm->dwItemSpec == TBCD_THUMB) {
        BitBlt(nm->hdc, 0, 0, thumb_.right, thumb_.bottom, src, track_.left, track_.top, SRCCOPY);
        BitBlt(nm->hdc, nm->rc.left, nm->rc.top, thumb_.right, thumb_.bottom, src, thumb_.left, thumb_.top,
               SRCCOPY);
    } else if (src && nm->dwItemSpec == TBCD_CHANNEL) {
        BitBlt(nm->hdc, nm->rc.left, nm->rc.top, track_.right, track_.bottom, src, track_.left, track_.top,
               SRCCOPY);
    }
    return CDRF_SKIPDEFAULT;
}

} // namespace suit
