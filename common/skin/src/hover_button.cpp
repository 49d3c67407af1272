/*
 * Draws a skinned button from a strip of state frames and turns mouse messages into press and
 * release notices for the parent. The mouse handlers keep hover_ and pressed_ up to date; DrawItem
 * asks state_index which frame fits them and copies it. Mouse capture ties the handlers together:
 * it is taken on a move while no capture is held, so that the move out of the button is still
 * seen.
 */
#include "skin/hover_button.h"

namespace suit {

BEGIN_MESSAGE_MAP(hover_button, CButton)
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDBLCLK()
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

hover_button::hover_button(const button_options& options) : options_(options) {
    // One entry, zero-filled, until the skin gives the frames.
    strip_.header.count = 1;
    strip_ready_ = true;
}

void hover_button::set_skin(const skin_layout_record& record, const memory_dc* background) {
    MoveWindow(record.window_x, record.window_y, record.width, record.height, TRUE);
    strip_.header.x = 0;
    strip_.header.y = 0;
    strip_.header.frame_width = record.width;
    strip_.header.frame_height = record.height;
    // The strip keeps a pointer to the surface, not its pixels, so the surface must outlive the
    // button's drawing.
    strip_.entry = state_strip_entry{background,    record.x,         record.y,    record.width,
                                     record.height, record.direction, record.spare};
}

void hover_button::set_checked(int checked) {
    checked_ = checked;
    Invalidate(FALSE);
    UpdateWindow();
}

int hover_button::state_index() const {
    if (!IsWindowEnabled())
        return frame_disabled;
    bool on = toggle_mode_ && checked_;
    // A press shows a down frame whether or not the button is checked; a checked toggle button
    // under the mouse shares frame_down_hover with it.
    if (pressed_)
        return hover_ ? frame_down_hover : frame_down;
    if (hover_)
        return on ? frame_down_hover : frame_hover;
    return on ? frame_down : frame_normal;
}

void hover_button::DrawItem(LPDRAWITEMSTRUCT dis) {
    const state_strip_entry& e = strip_.entry;
    if (!dis)
        return;
    if (!e.source || !e.source->dc()) {
        // Without a skin the button still shows what it does: its caption on a plain face.
        RECT rc = dis->rcItem;
        FillRect(dis->hDC, &rc,
                 GetSysColorBrush(pressed_ || (toggle_mode_ && checked_) ? COLOR_BTNSHADOW : COLOR_BTNFACE));
        FrameRect(dis->hDC, &rc, GetSysColorBrush(COLOR_BTNSHADOW));
        WCHAR caption[64] = {};
        const int n = GetWindowText(caption, 64);
        SetBkMode(dis->hDC, TRANSPARENT);
        SetTextColor(dis->hDC, GetSysColor(IsWindowEnabled() ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
        DrawText(dis->hDC, caption, n, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        return;
    }
    int index = state_index();
    int sx = e.x;
    int sy = e.y;
    // With frame 0 at x = 10 and frames 24 wide side by side, the hover frame (index 2) starts at
    // 10 + 2 * 24 = 58.
    if (e.vertical)
        sy += index * strip_.header.frame_height;
    else
        sx += index * strip_.header.frame_width;
    BitBlt(dis->hDC, strip_.header.x, strip_.header.y, strip_.header.frame_width, strip_.header.frame_height,
           e.source->dc(), sx, sy, SRCCOPY);
}

void hover_button::notify(WPARAM flag) {
    HWND self = m_hWnd;
    ::SendMessage(::GetParent(self), options_.notify_message, static_cast<WPARAM>(GetDlgCtrlID()) | flag,
                  reinterpret_cast<LPARAM>(self));
}

void hover_button::redraw() {
    Invalidate(TRUE);
    UpdateWindow();
}

void hover_button::OnMouseMove(UINT, CPoint point) {
    if (::GetCapture()) {
        RECT rc;
        GetClientRect(&rc);
        bool inside = point.x >= rc.left && point.x < rc.right && point.y >= rc.top && point.y < rc.bottom;
        if (!inside) {
            // Leaving ends a press for the parent at once: one release per press.
            if (pressed_)
                notify(button_released);
            hover_ = false;
            pressed_ = false;
            redraw();
            ::ReleaseCapture();
        }
    } else {
        hover_ = true;
        SetCapture();
        redraw();
    }
    Default();
}

bool hover_button::press() {
    if (lock_when_checked_ && checked_)
        return false;
    // Set before notify: the message is sent synchronously, so a parent that asks pressed() while
    // handling it gets true.
    pressed_ = true;
    notify(0);
    return true;
}

void hover_button::OnLButtonDown(UINT, CPoint) {
    if (press())
        Default();
}

void hover_button::OnLButtonUp(UINT, CPoint) {
    // A locked toggle button can be switched on by a click but not off: once checked, its presses
    // and releases are ignored until set_checked clears it.
    if (lock_when_checked_ && (checked_ || !pressed_))
        return;
    if (options_.release_needs_press && !pressed_)
        return;
    // The parent hears of the release before checked_ flips, so get_checked() in its handler still
    // gives the old value.
    if (pressed_)
        notify(button_released);
    pressed_ = false;
    hover_ = false;
    if (toggle_mode_)
        checked_ = !checked_;
    redraw();
    Default();
}

void hover_button::OnLButtonDblClk(UINT, CPoint) {
    if (!options_.double_click_presses)
        return;
    if (!press())
        return;
    redraw();
    Default();
}

// Reporting the erase as done avoids a flash of plain background before DrawItem covers the
// button.
BOOL hover_button::OnEraseBkgnd(CDC*) {
    return TRUE;
}

} // namespace suit
