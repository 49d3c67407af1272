/*
 * A skinned dialog that docks against other windows, returns to a saved place and keeps child
 * windows by key. snap_to hands the other window's screen rectangle and the panel's own size to
 * snap_to_rect, which edits the proposed position in place.
 */
#include "skin/panel.h"

#include <cstdlib>

BEGIN_MESSAGE_MAP(panel, CDialog)
ON_MESSAGE(WM_PANEL_RESTORE, &panel::OnRestore)
END_MESSAGE_MAP()

panel::panel(UINT template_id, CWnd* parent) : CDialog(template_id, parent) {}

panel::~panel() {
    skin_.free_images();
}

BOOL panel::PreTranslateMessage(MSG* msg) {
    // The panel never closes on Esc or Enter.
    if (msg->message == WM_KEYDOWN && (msg->wParam == VK_ESCAPE || msg->wParam == VK_RETURN))
        return TRUE;
    return CDialog::PreTranslateMessage(msg);
}

LRESULT panel::OnRestore(WPARAM, LPARAM) {
    // SWP_NOSENDCHANGING skips WM_WINDOWPOSCHANGING, so no handler of that message can alter the
    // saved place.
    SetWindowPos(nullptr, saved_rect.left, saved_rect.top, saved_rect.right - saved_rect.left,
                 saved_rect.bottom - saved_rect.top, SWP_NOZORDER | SWP_NOSENDCHANGING);
    return 0;
}

int panel::snap_to(const RECT& own, CWnd* other, WINDOWPOS* pos) {
    if (!other || !pos)
        return snap_none;
    RECT r;
    other->GetWindowRect(&r);
    return snap_to_rect(r, pos, own.right - own.left, own.bottom - own.top);
}

// With a snap_distance of 10, a 50x40 window at (305, 195) beside {100, 100, 300, 200} moves to x
// 300, then to y 200. The result is snap_below, as a vertical match replaces the horizontal one.
int panel::snap_to_rect(const RECT& r, WINDOWPOS* pos, int w, int h) {
    int result = snap_none;
    auto within = [](int v, int lo, int hi) { return v >= lo && v <= hi; };
    int x = pos->x;
    int y = pos->y;
    bool touches_vertically =
        within(y, r.top, r.bottom) || within(y + h, r.top, r.bottom) || (y <= r.top && y + h >= r.bottom);
    if (touches_vertically) {
        if (std::abs(x - r.right) <= snap_distance) {
            pos->x = r.right;
            result = snap_right_of;
        } else if (std::abs(x + w - r.left) <= snap_distance) {
            pos->x = r.left - w;
            result = snap_left_of;
        }
    }
    // The snapped x counts here: at 305 the window would miss the right edge 300, at 300 it
    // touches it.
    x = pos->x;
    bool touches_horizontally =
        within(x, r.left, r.right) || within(x + w, r.left, r.right) || (x <= r.left && x + w >= r.right);
    if (!touches_horizontally)
        return result;
    if (std::abs(y + h - r.top) <= snap_distance) {
        pos->y = r.top - h;
        result = snap_above;
    } else if (std::abs(y - r.bottom) <= snap_distance) {
        pos->y = r.bottom;
        result = snap_below;
    }
    return result;
}

void panel::attach_child(CWnd* child) {
    // try_emplace keeps the first window stored under this panel's child_key; a second attach
    // under that key changes nothing.
    children_.try_emplace(child_key, child);
}

void panel::detach_child(panel* child) {
    if (child)
        children_.erase(child->child_key);
}

void panel::move_by(int dx, int dy) {
    RECT rc;
    GetWindowRect(&rc);
    // GetWindowRect gives screen coordinates, but SetWindowPos places a WS_CHILD window in its
    // parent's client coordinates.
    if (CWnd* parent = GetParent(); parent && (GetStyle() & WS_CHILD))
        parent->ScreenToClient(&rc);
    SetWindowPos(nullptr, rc.left + dx, rc.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOSENDCHANGING);
}

int panel::focus_if_hit(POINT p) {
    RECT rc;
    GetWindowRect(&rc);
    int hit = p.x >= rc.left && p.x < rc.right && p.y >= rc.top && p.y < rc.bottom && focus_flag;
    // Focus is taken on the change from miss to hit, so repeated calls inside the panel don't pull
    // it back.
    if (hit && !last_hit_)
        SetFocus();
    last_hit_ = hit;
    return hit;
}

int panel::set_owner(CWnd* owner) {
    m_pParentWnd = owner;
    return 1;
}

BEGIN_MESSAGE_MAP(screen_panel, CStatic)
ON_WM_LBUTTONDBLCLK()
END_MESSAGE_MAP()

void screen_panel::OnLButtonDblClk(UINT, CPoint) {
    Default();
}
