/*
 * Paints a placeholder and translates Qt mouse events into Win32-style messages, key flags and
 * packed coordinates for the owner's callback. Moves and left-button changes take this path
 * through forward, while other buttons fall back to QWidget. Size changes go to a second callback;
 * both are called unchecked, so each must hold a function.
 */
#include "zumain_view.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace pelsar {

namespace {
// The values are those of the Win32 messages and MK_ flags, because containers read the event as a
// window message.
constexpr unsigned wm_mousemove = 0x0200, wm_lbuttondown = 0x0201, wm_lbuttonup = 0x0202;
constexpr unsigned long mk_lbutton = 0x1, mk_rbutton = 0x2, mk_shift = 0x4, mk_control = 0x8,
                        mk_mbutton = 0x10;
} // namespace

zumain_view::zumain_view(QWidget* parent, mouse_fn on_mouse, size_fn on_size)
    : QWidget(parent), on_mouse_(std::move(on_mouse)), on_size_(std::move(on_size)) {
    // Without tracking, Qt delivers moves only while a button is held.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
}

void zumain_view::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect bounds = rect();
    painter.setClipRect(bounds);
    painter.setPen(Qt::black);
    painter.setBrush(Qt::white);
    // The outline extends one pixel past the rectangle's width and height, so it is shrunk to keep
    // the right and bottom edges visible.
    painter.drawRect(bounds.adjusted(0, 0, -1, -1));
    const QString text = QStringLiteral("< pelsar64 Module ActiveX Control >");
    const int width = painter.fontMetrics().horizontalAdvance(text);
    painter.drawText(bounds.center().x() - width / 2, bounds.center().y(), text);
}

void zumain_view::forward(unsigned message, QMouseEvent* event) {
    unsigned long keys = 0;
    // On a release this set no longer contains the released button, so a left button-up carries no
    // mk_lbutton.
    const Qt::MouseButtons buttons = event->buttons();
    if (buttons & Qt::LeftButton)
        keys |= mk_lbutton;
    if (buttons & Qt::RightButton)
        keys |= mk_rbutton;
    if (buttons & Qt::MiddleButton)
        keys |= mk_mbutton;
    if (event->modifiers() & Qt::ShiftModifier)
        keys |= mk_shift;
    if (event->modifiers() & Qt::ControlModifier)
        keys |= mk_control;
    const QPoint p = event->position().toPoint();
    // y goes in the high word and x in the low: x 32, y 16 gives 0x00100020. The masks keep a
    // negative coordinate from spilling into the other half.
    const long lparam = static_cast<long>((static_cast<unsigned>(p.y() & 0xFFFF) << 16) | (p.x() & 0xFFFF));
    on_mouse_(message, keys, lparam);
    event->accept();
}

void zumain_view::mouseMoveEvent(QMouseEvent* event) {
    forward(wm_mousemove, event);
}

void zumain_view::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        forward(wm_lbuttondown, event);
    else
        QWidget::mousePressEvent(event);
}

void zumain_view::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        forward(wm_lbuttonup, event);
    else
        QWidget::mouseReleaseEvent(event);
}

void zumain_view::keyPressEvent(QKeyEvent* event) {
    event->accept(); // the viewer takes no keys of its own
}

void zumain_view::keyReleaseEvent(QKeyEvent* event) {
    event->accept();
}

void zumain_view::resizeEvent(QResizeEvent*) {
    on_size_(width(), height());
}

} // namespace pelsar
