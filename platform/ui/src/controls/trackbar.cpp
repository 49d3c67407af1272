#include "ui/commctrl.h"
#include "view.h"

#include <QSlider>

namespace ui::detail {
namespace {

struct trackbar_state final : window_state {
    trackbar_state(HWND h, DWORD style) : window_state(h) {
        vertical = (style & TBS_VERT) != 0;
        slider = new QSlider(vertical ? Qt::Vertical : Qt::Horizontal, parent_view_for(h));
        slider->setRange(0, 100);
        slider->setPageStep(20);
        slider->setTickPosition((style & TBS_NOTICKS) ? QSlider::NoTicks : QSlider::TicksBelow);
        // A vertical trackbar has its minimum at the top.
        slider->setInvertedAppearance(vertical);
        slider->setInvertedControls(vertical);
        init_view(h, slider);
        set_widget(slider);
        // A person's moves reach the parent as scroll messages with the trackbar's codes.
        QObject::connect(slider, &QSlider::actionTriggered, slider, [this](int action) {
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
            if (pending == TB_ENDTRACK)
                return;
            scroll(pending, pending == TB_THUMBTRACK ? v : 0);
            if (pending != TB_THUMBTRACK && IsWindow(hwnd))
                scroll(TB_ENDTRACK, 0);
            pending = TB_ENDTRACK;
        });
        QObject::connect(slider, &QSlider::sliderReleased, slider, [this] {
            scroll(TB_THUMBPOSITION, slider->value());
            if (IsWindow(hwnd))
                scroll(TB_ENDTRACK, 0);
        });
    }

    void scroll(WORD code, int pos) {
        SendMessage(GetParent(hwnd), vertical ? WM_VSCROLL : WM_HSCROLL,
                    MAKEWPARAM(code, static_cast<WORD>(pos)), reinterpret_cast<LPARAM>(hwnd));
    }

    QSlider* slider = nullptr;
    bool vertical = false;
    WORD pending = TB_ENDTRACK;
};

LRESULT trackbar_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        make_control<trackbar_state>(h, static_cast<DWORD>(reinterpret_cast<CREATESTRUCT*>(lp)->style));
        return DefWindowProc(h, msg, wp, lp);
    }
    auto* st = control_of<trackbar_state>(h);
    if (!st || !st->slider)
        return DefWindowProc(h, msg, wp, lp);
    QSlider* s = st->slider;
    QSignalBlocker block(s);
    switch (msg) {
        case TBM_GETPOS:
            return s->value();
        case TBM_SETPOS:
            s->setValue(static_cast<int>(lp));
            return 0;
        case TBM_GETRANGEMIN:
            return s->minimum();
        case TBM_GETRANGEMAX:
            return s->maximum();
        case TBM_SETRANGE:
            s->setRange(static_cast<SHORT>(LOWORD(static_cast<DWORD_PTR>(lp))),
                        static_cast<SHORT>(HIWORD(static_cast<DWORD_PTR>(lp))));
            return 0;
        case TBM_SETRANGEMIN:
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
        case TBM_SETLINESIZE: {
            int old = s->singleStep();
            s->setSingleStep(static_cast<int>(lp));
            return old;
        }
        default:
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
