// Mouse messages go where Windows sends them: to the window holding the capture, wherever the pointer
// is; without a capture, a view that takes input as messages hears the mouse only over itself, even
// while Qt holds a press on it.
#include "view.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>

namespace ui::detail {

UINT mouse_message(const QMouseEvent* e) {
    // Left, right and middle messages of one kind lie 3 apart.
    UINT shift = e->button() == Qt::RightButton ? 3 : e->button() == Qt::MiddleButton ? 6 : 0;
    switch (e->type()) {
        case QEvent::MouseMove:
            return WM_MOUSEMOVE;
        case QEvent::MouseButtonPress:
            return WM_LBUTTONDOWN + shift;
        case QEvent::MouseButtonDblClick:
            return WM_LBUTTONDBLCLK + shift;
        case QEvent::MouseButtonRelease:
            return WM_LBUTTONUP + shift;
        default:
            return 0;
    }
}

namespace {

class capture_router final : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* obj, QEvent* e) override {
        if (e->type() != QEvent::MouseMove && e->type() != QEvent::MouseButtonPress &&
            e->type() != QEvent::MouseButtonRelease && e->type() != QEvent::MouseButtonDblClick)
            return false;
        auto* w = qobject_cast<QWidget*>(obj);
        if (!w || !w->isWidgetType())
            return false;
        auto* me = static_cast<QMouseEvent*>(e);
        HWND own = window_of(w);
        HWND capture = GetCapture();
        HWND target = own;
        if (capture) {
            target = capture;
        } else if (own && !w->rect().contains(me->position().toPoint()) &&
                   w->property(messages_only_over_self).toBool()) {
            QWidget* under = QApplication::widgetAt(me->globalPosition().toPoint());
            target = under ? window_of(under) : nullptr;
            if (!target)
                return true; // nobody's window is under the pointer
        }
        if (target == own)
            return false;
        QWidget* view = view_of(target);
        if (!view)
            return false;
        UINT msg = mouse_message(me);
        if (!msg)
            return false;
        QPoint p = view->mapFromGlobal(me->globalPosition().toPoint());
        SendMessage(target, msg, key_state(me->buttons(), me->modifiers()), point_lparam(p));
        return true;
    }
};

} // namespace

void install_capture_router() {
    qApp->installEventFilter(new capture_router(qApp)); // owned by the application object
}

} // namespace ui::detail
