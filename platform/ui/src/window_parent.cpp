// A window moved under another parent: the record changes parent, and the window's view follows
// into the new parent's view at the same position, shown as its style says.

#include "view.h"

#include "ui/window.h"

#include "win/window.h"

#include <QWidget>

HWND SetParent(HWND hWndChild, HWND hWndNewParent) {
    if (!IsWindow(hWndChild) || (hWndNewParent && !IsWindow(hWndNewParent)) || hWndChild == hWndNewParent)
        return nullptr;
    QWidget* view = ui::view_of(hWndChild);
    QWidget* new_parent_view = hWndNewParent ? ui::view_of(hWndNewParent) : nullptr;
    const HWND old = win::set_parent_record(hWndChild, hWndNewParent);
    if (view) {
        const RECT rc = win::window_rect(hWndChild);
        const bool visible = (GetWindowLongPtr(hWndChild, GWL_STYLE) & WS_VISIBLE) != 0;
        view->setParent(new_parent_view, view->windowFlags() & ~Qt::WindowType_Mask);
        ui::detail::keep_view_size(hWndChild, view, QSize(rc.right - rc.left, rc.bottom - rc.top));
        view->setGeometry(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
        if (visible) {
            view->show();
            view->raise();
        }
    }
    return old;
}
