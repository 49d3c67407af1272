// Maximising, minimising and restoring windows over their window records: top-level windows on
// their monitor, child windows inside their parent.
#include "ui/show_state.h"

#include "desktop_internal.h"
#include "ui/desktop.h"
#include "win/window.h"

#include <QWidget>

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace {

// The rectangle a maximised window goes back to, in its parent's client coordinates (the screen's
// for a top-level window); UI thread only.
std::unordered_map<HWND, RECT>& restore_rects() {
    static std::unordered_map<HWND, RECT> rects;
    return rects;
}

DWORD style_of(HWND h) {
    return static_cast<DWORD>(GetWindowLongPtr(h, GWL_STYLE));
}

void set_style(HWND h, DWORD style) {
    SetWindowLongPtr(h, GWL_STYLE, static_cast<LONG_PTR>(style));
}

bool is_child(HWND h) {
    return (style_of(h) & WS_CHILD) != 0;
}

// The monitor the window lies on most (the primary one when it lies on none).
ui::monitor monitor_of(HWND h) {
    RECT w{};
    GetWindowRect(h, &w);
    const std::vector<ui::monitor> list = ui::monitors();
    ui::monitor best = list.front();
    long long best_area = 0;
    for (const ui::monitor& m : list) {
        const long long cx = std::min(w.right, m.area.right) - std::max(w.left, m.area.left);
        const long long cy = std::min(w.bottom, m.area.bottom) - std::max(w.top, m.area.top);
        if (cx > 0 && cy > 0 && cx * cy > best_area) {
            best_area = cx * cy;
            best = m;
        }
    }
    return best;
}

// Where a maximised window lies. A child fills its parent's client area. A top-level window with a
// maximise box and a caption (or an overlapped one) fills its monitor's work area; any other, such
// as a caption-less pop-up, covers the whole monitor, the desktop's panels included.
RECT maximised_rect(HWND h) {
    const DWORD style = style_of(h);
    if (style & WS_CHILD) {
        RECT client{};
        if (HWND parent = GetParent(h))
            GetClientRect(parent, &client);
        return client;
    }
    const ui::monitor m = monitor_of(h);
    const bool framed = (style & WS_CAPTION) == WS_CAPTION || !(style & (WS_CHILD | WS_POPUP));
    return (style & WS_MAXIMIZEBOX) && framed ? m.work : m.area;
}

void mark_visible(HWND h) {
    const DWORD style = style_of(h);
    if (!(style & WS_VISIBLE)) {
        set_style(h, style | WS_VISIBLE);
        SendMessage(h, WM_SHOWWINDOW, TRUE, 0);
    }
}

void show_view(HWND h, bool activate) {
    QWidget* w = ui::view_of(h);
    if (!w)
        return;
    if (is_child(h)) {
        w->show();
        return;
    }
    ui::detail::note_top_level_shown(h);
    if (w->isMinimized())
        w->showNormal();
    w->show();
    if (activate)
        w->activateWindow();
}

void report_size(HWND h) {
    RECT rc{};
    GetWindowRect(h, &rc);
    SendMessage(h, WM_SIZE, ui::detail::size_kind(h),
                MAKELPARAM(static_cast<WORD>(rc.right - rc.left), static_cast<WORD>(rc.bottom - rc.top)));
}

// Places the window at rc (through SetWindowPos, so the window is asked and told) and then reports
// the size with the kind of its new state when SetWindowPos did not report it.
// rc is in the parent's client coordinates for a child, as SetWindowPos takes it.
void place(HWND h, const RECT& rc) {
    const RECT before = win::window_rect(h);
    SetWindowPos(h, nullptr, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    const RECT after = win::window_rect(h);
    if (after.right - after.left == before.right - before.left &&
        after.bottom - after.top == before.bottom - before.top)
        report_size(h);
}

BOOL maximize(HWND h, bool activate) {
    const DWORD style = style_of(h);
    const bool was_visible = (style & WS_VISIBLE) != 0;
    if (style & WS_MAXIMIZE) {
        // Maximised again: it fills what it should now, its parent or monitor may have changed.
        const RECT want = maximised_rect(h);
        const RECT now = win::window_rect(h);
        if (style & WS_MINIMIZE) {
            set_style(h, style & ~WS_MINIMIZE);
            place(h, want);
        } else if (now.left != want.left || now.top != want.top || now.right != want.right ||
                   now.bottom != want.bottom) {
            place(h, want);
        }
        mark_visible(h);
        show_view(h, activate);
        return was_visible ? TRUE : FALSE;
    }
    if (!(style & WS_MINIMIZE))
        restore_rects()[h] = win::window_rect(h);
    set_style(h, (style | WS_MAXIMIZE) & ~WS_MINIMIZE);
    place(h, maximised_rect(h));
    mark_visible(h);
    show_view(h, activate);
    return was_visible ? TRUE : FALSE;
}

BOOL minimize(HWND h) {
    const DWORD style = style_of(h);
    const bool was_visible = (style & WS_VISIBLE) != 0;
    mark_visible(h);
    if (!(style & WS_MINIMIZE)) {
        set_style(h, style_of(h) | WS_MINIMIZE);
        SendMessage(h, WM_SIZE, SIZE_MINIMIZED, 0);
    }
    if (QWidget* w = ui::view_of(h)) {
        ui::detail::note_top_level_shown(h);
        w->showMinimized();
    }
    return was_visible ? TRUE : FALSE;
}

BOOL restore(HWND h, bool activate) {
    const DWORD style = style_of(h);
    const bool was_visible = (style & WS_VISIBLE) != 0;
    if (style & WS_MINIMIZE) {
        // A minimised window goes back to the state it had: maximised stays maximised.
        set_style(h, style & ~WS_MINIMIZE);
        if (style & WS_MAXIMIZE)
            place(h, maximised_rect(h));
        else
            report_size(h);
    } else if (style & WS_MAXIMIZE) {
        set_style(h, style & ~WS_MAXIMIZE);
        auto it = restore_rects().find(h);
        RECT rc{};
        if (it != restore_rects().end()) {
            rc = it->second;
            restore_rects().erase(it);
        } else {
            rc = win::window_rect(h);
        }
        place(h, rc);
    }
    mark_visible(h);
    show_view(h, activate);
    return was_visible ? TRUE : FALSE;
}

} // namespace

namespace ui::detail {

bool changes_show_state(HWND hwnd, int cmd) {
    if (is_child(hwnd)) {
        // A child is maximised inside its parent and restored from there; it is not minimised.
        if (cmd == SW_SHOWMAXIMIZED)
            return true;
        if (cmd == SW_RESTORE || cmd == SW_SHOWNORMAL)
            return (style_of(hwnd) & WS_MAXIMIZE) != 0;
        return false;
    }
    switch (cmd) {
        case SW_SHOWMAXIMIZED:
        case SW_SHOWMINIMIZED:
        case SW_MINIMIZE:
        case SW_SHOWMINNOACTIVE:
        case SW_FORCEMINIMIZE:
        case SW_RESTORE:
            return true;
        case SW_SHOWNORMAL:
            // Showing "normal" restores a minimised or maximised window, as SW_RESTORE does.
            return (style_of(hwnd) & (WS_MAXIMIZE | WS_MINIMIZE)) != 0;
        default:
            return false;
    }
}

BOOL change_show_state(HWND hwnd, int cmd) {
    switch (cmd) {
        case SW_SHOWMAXIMIZED:
            return maximize(hwnd, true);
        case SW_SHOWMINIMIZED:
        case SW_MINIMIZE:
        case SW_SHOWMINNOACTIVE:
        case SW_FORCEMINIMIZE:
            return minimize(hwnd);
        default:
            return restore(hwnd, true);
    }
}

WPARAM size_kind(HWND hwnd) {
    const DWORD style = style_of(hwnd);
    if (style & WS_MINIMIZE)
        return SIZE_MINIMIZED;
    if (style & WS_MAXIMIZE)
        return SIZE_MAXIMIZED;
    return SIZE_RESTORED;
}

bool show_state_command(HWND hwnd, WPARAM command) {
    switch (command & 0xFFF0) {
        case SC_MAXIMIZE:
            ShowWindow(hwnd, SW_MAXIMIZE);
            return true;
        case SC_MINIMIZE:
            ShowWindow(hwnd, SW_MINIMIZE);
            return true;
        case SC_RESTORE:
            ShowWindow(hwnd, SW_RESTORE);
            return true;
        default:
            return false;
    }
}

void view_minimised(HWND hwnd, bool minimised) {
    if (!IsWindow(hwnd) || is_child(hwnd) || ((style_of(hwnd) & WS_MINIMIZE) != 0) == minimised)
        return;
    SendMessage(hwnd, WM_SYSCOMMAND, minimised ? SC_MINIMIZE : SC_RESTORE, 0);
}

} // namespace ui::detail

BOOL IsZoomed(HWND hWnd) {
    return IsWindow(hWnd) && (style_of(hWnd) & WS_MAXIMIZE) && !(style_of(hWnd) & WS_MINIMIZE) ? TRUE : FALSE;
}

BOOL IsIconic(HWND hWnd) {
    return IsWindow(hWnd) && (style_of(hWnd) & WS_MINIMIZE) ? TRUE : FALSE;
}
