/*
 * Implements the trackbar window class on a QSlider. Mouse events on the view go to the window
 * procedure as messages, and its handling of them feeds rebuilt events back into the slider's own
 * code. When that moves the slider, actionTriggered notes a scroll code and valueChanged sends it
 * to the parent as WM_HSCROLL or WM_VSCROLL. TBM_ messages run with the slider's signals blocked,
 * so the parent gets no scroll message for what the program sets. A horizontal trackbar also lets
 * the parent take part in painting through NM_CUSTOMDRAW.
 */
#include "gdi_internal.h"
#include "ui/commctrl.h"
#include "view.h"

#include <QMouseEvent>
#include <QPainter>
#include <QSlider>

namespace ui::detail {
namespace {

// In pixels. Used for the rectangles given out and for draw_item; the slider's own painting does
// not go by it.
constexpr int thumb_width = 11;

// The trackbar's view: mouse input reaches the window procedure as messages (the trackbar's own
// handling is their default processing), and painting runs the custom-draw cycle with the parent.
class trackbar_view final : public QSlider {
public:
    trackbar_view(HWND h, Qt::Orientation o, QWidget* parent) : QSlider(o, parent), hwnd_(h) {}

    // Default processing of a mouse message: what the slider does with the same input.
    void base_mouse(UINT msg, WPARAM wp, LPARAM lp) {
        QPointF p(GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
        Qt::MouseButtons buttons = (wp & MK_LBUTTON) ? Qt::LeftButton : Qt::NoButton;
        QEvent::Type type = QEvent::MouseMove;
        Qt::MouseButton button = Qt::NoButton;
        if (msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK) {
            type = QEvent::MouseButtonPress;
            button = Qt::LeftButton;
            // Qt counts the pressed button among the held ones during a press, so it is added even
            // if wParam came without MK_LBUTTON.
            buttons |= Qt::LeftButton;
        } else if (msg == WM_LBUTTONUP) {
            type = QEvent::MouseButtonRelease;
            button = Qt::LeftButton;
        }
        QMouseEvent e(type, p, mapToGlobal(p), button, buttons, Qt::NoModifier);
        switch (type) {
            case QEvent::MouseButtonPress:
                // The calls name QSlider on purpose. Through the overrides below the event would
                // be sent as a message again and come back here without end.
                QSlider::mousePressEvent(&e);
                break;
            case QEvent::MouseButtonRelease:
                QSlider::mouseReleaseEvent(&e);
                break;
            default:
                QSlider::mouseMoveEvent(&e);
                break;
        }
    }

    RECT channel_rect() const { return RECT{0, 0, width(), height()}; }
    // Places the thumb by the value's share of the range: at width 211 the travel is 200, so value
    // 50 in 0 to 100 gives left 100 and right 111. An empty range puts the thumb at 0 instead of
    // dividing by zero, and the long long keeps the product from overflowing.
    RECT thumb_rect() const {
        int span = maximum() - minimum();
        int travel = std::max(0, width() - thumb_width);
        int left =
            span > 0 ? static_cast<int>(static_cast<long long>(value() - minimum()) * travel / span) : 0;
        return RECT{left, 0, left + thumb_width, height()};
    }

protected:
    void mousePressEvent(QMouseEvent* e) override {
        // Other buttons become message 0, which send drops.
        send(e->button() == Qt::LeftButton ? WM_LBUTTONDOWN : 0, e);
    }
    // The trackbar's class takes no double clicks: the second press is a press.
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        send(e->button() == Qt::LeftButton ? WM_LBUTTONDOWN : 0, e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        send(e->button() == Qt::LeftButton ? WM_LBUTTONUP : 0, e);
    }
    void mouseMoveEvent(QMouseEvent* e) override { send(WM_MOUSEMOVE, e); }

    void paintEvent(QPaintEvent* pe) override {
        // The item rectangles are worked out along the width, so a vertical trackbar is left to
        // the slider's own painting.
        if (orientation() == Qt::Vertical) {
            QSlider::paintEvent(pe);
            return;
        }
        // Declared outside the block because the parent's answer is needed after the painter is
        // gone.
        LRESULT r = CDRF_DODEFAULT;
        {
            // The block must close before QSlider::paintEvent runs: that opens its own painter,
            // and Qt allows one active painter on a widget at a time.
            QPainter painter(this);
            // The parent draws through this device context onto the same painter. It is declared
            // after the painter and so goes away before it.
            auto dc = gdi::make_painter_dc(&painter, size());
            NMCUSTOMDRAW nm{};
            nm.dwDrawStage = CDDS_PREPAINT;
            nm.hdc = dc.get();
            nm.rc = RECT{0, 0, width(), height()};
            r = notify_parent_nm(hwnd_, NM_CUSTOMDRAW, &nm.hdr);
            // The parent wants to be asked item by item. The slider's painting is then not used at
            // all, and items the parent does not skip come from draw_item. The thumb is last so
            // that it lies on top of the channel.
            if (r & CDRF_NOTIFYITEMDRAW) {
                for (DWORD_PTR item : {TBCD_CHANNEL, TBCD_TICS, TBCD_THUMB}) {
                    // Undoes whatever the parent changed on the painter, such as pen or clipping,
                    // before the item's default look is drawn.
                    painter.save();
                    NMCUSTOMDRAW it{};
                    it.dwDrawStage = CDDS_ITEMPREPAINT;
                    it.hdc = dc.get();
                    it.dwItemSpec = item;
                    it.rc = item == TBCD_THUMB ? thumb_rect() : channel_rect();
                    LRESULT ri = notify_parent_nm(hwnd_, NM_CUSTOMDRAW, &it.hdr);
                    painter.restore();
                    if (!(ri & CDRF_SKIPDEFAULT))
                        draw_item(painter, item);
                }
                return;
            }
        }
        if (!(r & CDRF_SKIPDEFAULT))
            QSlider::paintEvent(pe);
    }

private:
    // The trackbar's own look of one item, for a parent that draws only some of them.
    void draw_item(QPainter& p, DWORD_PTR item) {
        RECT c = channel_rect();
        int mid = (c.top + c.bottom) / 2;
        switch (item) {
            case TBCD_CHANNEL:
                // The channel starts half a thumb in and is a thumb shorter than the view, so it
                // runs between the thumb's centres at both ends: at width 211 from x 5, 200 pixels
                // long.
                p.fillRect(QRect(c.left + thumb_width / 2, mid - 2, c.right - c.left - thumb_width, 4),
                           Qt::gray);
                break;
            case TBCD_TICS:
                if (tickPosition() != QSlider::NoTicks) {
                    p.setPen(Qt::black);
                    // One mark at each end, under the thumb's centre at the minimum and the
                    // maximum: x 5 and x 205 at width 211.
                    p.drawLine(thumb_width / 2, height() - 4, thumb_width / 2, height() - 1);
                    p.drawLine(width() - 1 - thumb_width / 2, height() - 4, width() - 1 - thumb_width / 2,
                               height() - 1);
                }
                break;
            case TBCD_THUMB: {
                RECT t = thumb_rect();
                p.fillRect(QRect(t.left, t.top + 2, t.right - t.left, t.bottom - t.top - 4),
                           palette().button());
                p.setPen(Qt::darkGray);
                // An outline one pixel wide covers one pixel more than the rectangle's size, hence
                // one less each way than the fill above.
                p.drawRect(QRect(t.left, t.top + 2, t.right - t.left - 1, t.bottom - t.top - 5));
                break;
            }
            default:
                break;
        }
    }
    // SendMessage returns after the message has been handled, so the slider has already reacted
    // when the event handler ends.
    void send(UINT msg, QMouseEvent* e) {
        if (msg)
            SendMessage(hwnd_, msg, key_state(e->buttons(), e->modifiers()),
                        point_lparam(e->position().toPoint()));
    }
    HWND hwnd_;
};

struct trackbar_state final : window_state {
    trackbar_state(HWND h, DWORD style) : window_state(h) {
        vertical = (style & TBS_VERT) != 0;
        slider = new trackbar_view(h, vertical ? Qt::Vertical : Qt::Horizontal, parent_view_for(h));
        // The starting values, in force until the application sends its own range and page size.
        slider->setRange(0, 100);
        slider->setPageStep(20);
        slider->setTickPosition((style & TBS_NOTICKS) ? QSlider::NoTicks : QSlider::TicksBelow);
        // A vertical trackbar has its minimum at the top.
        slider->setInvertedAppearance(vertical);
        // Inverted along with the appearance, so that the down keys raise the value and are
        // reported as TB_LINEDOWN or TB_PAGEDOWN.
        slider->setInvertedControls(vertical);
        init_view(h, slider);
        set_widget(slider);
        // A person's moves reach the parent as scroll messages with the trackbar's codes.
        QObject::connect(slider, &QSlider::actionTriggered, slider, [this](int action) {
            // Qt emits actionTriggered before it changes the value, so the code is in place when
            // valueChanged looks for it.
            WORD code = TB_ENDTRACK;
            switch (action) {
                case QAbstractSlider::SliderSingleStepAdd:
                    code = TB_LINEDOWN;
                    break;
                case QAbstractSlider::SliderSingleStepSub:
                    code = TB_LINEUP;
                    break;
                case QAbstractSlider::SliderPageStepAdd:
                    code = TB_PAGEDOWN;
                    break;
                case QAbstractSlider::SliderPageStepSub:
                    code = TB_PAGEUP;
                    break;
                case QAbstractSlider::SliderToMinimum:
                    code = TB_TOP;
                    break;
                case QAbstractSlider::SliderToMaximum:
                    code = TB_BOTTOM;
                    break;
                case QAbstractSlider::SliderMove:
                    code = TB_THUMBTRACK;
                    break;
                default:
                    return;
            }
            pending = code;
        });
        QObject::connect(slider, &QSlider::valueChanged, slider, [this](int v) {
            // No action is pending, so this change did not come from a person and is not reported.
            if (pending == TB_ENDTRACK)
                return;
            // Only tracking carries the position; for the other codes the parent asks with
            // TBM_GETPOS. A page step sends TB_PAGEDOWN and then TB_ENDTRACK, while a drag sends
            // TB_THUMBTRACK for each change and ends in sliderReleased.
            scroll(pending, pending == TB_THUMBTRACK ? v : 0);
            if (pending != TB_THUMBTRACK && IsWindow(hwnd))
                scroll(TB_ENDTRACK, 0);
            pending = TB_ENDTRACK;
        });
        QObject::connect(slider, &QSlider::sliderReleased, slider, [this] {
            // The end of a drag gives the final position first and TB_ENDTRACK after it.
            scroll(TB_THUMBPOSITION, slider->value());
            if (IsWindow(hwnd))
                scroll(TB_ENDTRACK, 0);
        });
    }

    // The position has to fit the high word of wParam: 300 arrives whole, 70000 arrives as 4464,
    // so for larger values the parent must ask with TBM_GETPOS. The handle in lParam tells the
    // parent which control is speaking.
    void scroll(WORD code, int pos) {
        SendMessage(GetParent(hwnd), vertical ? WM_VSCROLL : WM_HSCROLL,
                    MAKEWPARAM(code, static_cast<WORD>(pos)), reinterpret_cast<LPARAM>(hwnd));
    }

    trackbar_view* slider = nullptr;
    bool vertical = false;
    // The scroll code for the next valueChanged. TB_ENDTRACK stands for no action pending.
    WORD pending = TB_ENDTRACK;
};

LRESULT trackbar_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        // The orientation has to be known when the slider is built, so the style is taken from the
        // CREATESTRUCT that comes with WM_NCCREATE.
        make_control<trackbar_state>(h, static_cast<DWORD>(reinterpret_cast<CREATESTRUCT*>(lp)->style));
        return DefWindowProc(h, msg, wp, lp);
    }
    auto* st = control_of<trackbar_state>(h);
    if (!st || !st->slider)
        return DefWindowProc(h, msg, wp, lp);
    trackbar_view* s = st->slider;
    QSignalBlocker block(s);
    switch (msg) {
        case TBM_GETPOS:
            return s->value();
        case TBM_SETPOS:
            // QSlider holds the value within its range: in 0 to 100, a position of 150 becomes
            // 100. The order of TBM_SETRANGE and TBM_SETPOS therefore matters.
            s->setValue(static_cast<int>(lp));
            return 0;
        case TBM_GETRANGEMIN:
            return s->minimum();
        case TBM_GETRANGEMAX:
            return s->maximum();
        case TBM_SETRANGE:
            // Both ends are signed 16-bit words, so 0xFFF6 is -10. Wider ranges need
            // TBM_SETRANGEMIN and TBM_SETRANGEMAX.
            s->setRange(static_cast<SHORT>(LOWORD(static_cast<DWORD_PTR>(lp))),
                        static_cast<SHORT>(HIWORD(static_cast<DWORD_PTR>(lp))));
            return 0;
        case TBM_SETRANGEMIN:
            // A minimum above the maximum takes the maximum up with it, and a maximum below the
            // minimum takes the minimum down.
            s->setMinimum(static_cast<int>(lp));
            return 0;
        case TBM_SETRANGEMAX:
            s->setMaximum(static_cast<int>(lp));
            return 0;
        case TBM_SETTICFREQ:
            s->setTickInterval(static_cast<int>(wp));
            return 0;
        case TBM_SETPAGESIZE: {
            int old = s->pageStep();
            s->setPageStep(static_cast<int>(lp));
            return old;
        }
        case TBM_GETPAGESIZE:
            return s->pageStep();
        case TBM_GETCHANNELRECT:
            // A null pointer is ignored; the message returns 0 either way.
            if (lp)
                *reinterpret_cast<RECT*>(lp) = st->slider->channel_rect();
            return 0;
        case TBM_GETTHUMBRECT:
            if (lp)
                *reinterpret_cast<RECT*>(lp) = st->slider->thumb_rect();
            return 0;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_LBUTTONUP:
        case WM_MOUSEMOVE:
            // Here a person moves the thumb, so the signals must get through or the parent would
            // get no scroll messages.
            block.unblock();
            st->slider->base_mouse(msg, wp, lp);
            return 0;
        case TBM_SETLINESIZE: {
            int old = s->singleStep();
            s->setSingleStep(static_cast<int>(lp));
            return old;
        }
        default:
            // Default processing may let the slider act on input too, and that has to be reported.
            block.unblock();
            return DefWindowProc(h, msg, wp, lp);
    }
}

} // namespace

void register_trackbar_class() {
    WNDCLASS wc{};
    wc.lpfnWndProc = trackbar_proc;
    wc.lpszClassName = TRACKBAR_CLASS;
    RegisterClass(&wc);
}

} // namespace ui::detail
