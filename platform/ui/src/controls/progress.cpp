/*
 * Runs the progress bar class on a QProgressBar, mapping PBM_ messages to its range and value and
 * keeping the step beside it. Messages that change something return the value they replaced, and
 * new positions are kept within the range.
 */
#include "ui/commctrl.h"
#include "view.h"

#include <QProgressBar>

namespace ui::detail {
namespace {

struct progress_state final : window_state {
    explicit progress_state(HWND h) : window_state(h) {
        bar = new QProgressBar(parent_view_for(h));
        bar->setRange(0, 100);
        bar->setValue(0);
        bar->setTextVisible(false);
        init_view(h, bar);
        set_widget(bar);
    }
    int set(int pos) {
        int old = bar->value();
        // QProgressBar ignores a value outside its range, so without the clamp a position of 150
        // in 0 to 100 would leave the bar where it was instead of filling it.
        bar->setValue(std::clamp(pos, bar->minimum(), bar->maximum()));
        return old;
    }
    QProgressBar* bar = nullptr;
    // Amount added by PBM_STEPIT until PBM_SETSTEP changes it.
    int step = 10;
};

LRESULT progress_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        make_control<progress_state>(h);
        return DefWindowProc(h, msg, wp, lp);
    }
    auto* st = control_of<progress_state>(h);
    if (!st || !st->bar)
        return DefWindowProc(h, msg, wp, lp);
    QProgressBar* b = st->bar;
    switch (msg) {
        case PBM_SETRANGE: {
            // The old range is packed with the minimum in the low word and the maximum in the high
            // word, so each keeps only 16 bits.
            LRESULT old = MAKELONG(static_cast<WORD>(b->minimum()), static_cast<WORD>(b->maximum()));
            b->setRange(LOWORD(static_cast<DWORD_PTR>(lp)), HIWORD(static_cast<DWORD_PTR>(lp)));
            return old;
        }
        case PBM_SETRANGE32: {
            LRESULT old = MAKELONG(static_cast<WORD>(b->minimum()), static_cast<WORD>(b->maximum()));
            b->setRange(static_cast<int>(wp), static_cast<int>(lp));
            return old;
        }
        case PBM_GETRANGE:
            // A nonzero wParam asks for the minimum, zero for the maximum.
            return wp ? b->minimum() : b->maximum();
        case PBM_SETPOS:
            return st->set(static_cast<int>(wp));
        case PBM_GETPOS:
            return b->value();
        case PBM_DELTAPOS:
            // Unlike PBM_STEPIT this stops at the ends: 95 plus 10 gives 100, and 95 is returned.
            return st->set(b->value() + static_cast<int>(wp));
        case PBM_SETSTEP:
            return std::exchange(st->step, static_cast<int>(wp));
        case PBM_STEPIT: {
            // Stepping past the end starts again from the beginning.
            int old = b->value();
            int next = old + st->step;
            // The excess carries over: in 0 to 100, 95 with step 10 makes 105 and becomes 5.
            // Landing exactly on 100 stays there.
            if (next > b->maximum())
                next = b->minimum() + (next - b->maximum());
            // Still needed for a negative step or one larger than the range.
            b->setValue(std::clamp(next, b->minimum(), b->maximum()));
            return old;
        }
        default:
            return DefWindowProc(h, msg, wp, lp);
    }
}

} // namespace

void register_progress_class() {
    WNDCLASS wc{};
    wc.lpfnWndProc = progress_proc;
    wc.lpszClassName = PROGRESS_CLASS;
    RegisterClass(&wc);
}

} // namespace ui::detail
