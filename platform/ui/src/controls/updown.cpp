/*
 * Builds the up-down control from two tool buttons in a box and keeps one position for them. The
 * window procedure attaches the state at WM_NCCREATE; later messages look it up and read or change
 * its range, position and buddy. Arrow clicks and position messages meet in one setter, which can
 * also write the number into the buddy's text, but only clicks notify the parent. The class must
 * be registered before a control can be created.
 */
#include "ui/commctrl.h"
#include "view.h"

#include <QBoxLayout>
#include <QToolButton>

namespace ui::detail {
namespace {

struct updown_state final : window_state {
    updown_state(HWND h, DWORD style) : window_state(h) {
        auto* box = new QWidget(parent_view_for(h));
        bool horz = (style & UDS_HORZ) != 0;
        auto* layout = horz ? static_cast<QBoxLayout*>(new QHBoxLayout(box)) : new QVBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        up = new QToolButton(box);
        down = new QToolButton(box);
        up->setArrowType(horz ? Qt::RightArrow : Qt::UpArrow);
        down->setArrowType(horz ? Qt::LeftArrow : Qt::DownArrow);
        up->setObjectName(QStringLiteral("up"));
        down->setObjectName(QStringLiteral("down"));
        for (auto* b : {up, down}) {
            b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
            b->setFocusPolicy(Qt::NoFocus);
        }
        // Left to right, a horizontal pair reads down then up; a vertical pair has up on top.
        layout->addWidget(horz ? down : up);
        layout->addWidget(horz ? up : down);
        QObject::connect(up, &QToolButton::clicked, up, [this] { step(+1); });
        QObject::connect(down, &QToolButton::clicked, down, [this] { step(-1); });
        init_view(h, box);
        set_widget(box);
        if (style & UDS_AUTOBUDDY) {
            // The control created just before this one is its buddy.
            HWND prev = GetWindow(h, GW_HWNDPREV);
            buddy = prev;
        }
    }

    // A click on an arrow: the parent may refuse or change the step (UDN_DELTAPOS), then hears the
    // new position through WM_VSCROLL or WM_HSCROLL.
    void step(int delta) {
        NMUPDOWN nm{};
        nm.iPos = pos;
        nm.iDelta = delta;
        // A nonzero answer cancels the step. Otherwise iDelta is read back below, so the parent's
        // change to it counts, while a change to iPos is ignored.
        if (notify_parent_nm(hwnd, UDN_DELTAPOS, &nm.hdr))
            return;
        // The range may run backwards (min above max), and the up arrow moves towards max. With
        // min 100, max 0 and position 5, up gives 4. The sorted bounds keep the end checks right
        // either way: in 0 to 10, up from 10 gives 11, which wraps to 0 under UDS_WRAP and
        // otherwise returns to 10.
        int lo = std::min(min, max), hi = std::max(min, max);
        int next = pos + (max >= min ? nm.iDelta : -nm.iDelta);
        if (next > hi)
            next = (GetWindowLongPtr(hwnd, GWL_STYLE) & UDS_WRAP) ? lo : hi;
        else if (next < lo)
            next = (GetWindowLongPtr(hwnd, GWL_STYLE) & UDS_WRAP) ? hi : lo;
        // At an end without wrapping nothing changes, so the parent hears no scroll message.
        if (next == pos)
            return;
        set(next);
        bool horz = GetWindowLongPtr(hwnd, GWL_STYLE) & UDS_HORZ;
        // The message carries just the low 16 bits of the position: 70000 arrives as 4464.
        // UDM_GETPOS32 gives the full value.
        SendMessage(GetParent(hwnd), horz ? WM_HSCROLL : WM_VSCROLL,
                    MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(pos)), reinterpret_cast<LPARAM>(hwnd));
        if (IsWindow(hwnd))
            SendMessage(GetParent(hwnd), horz ? WM_HSCROLL : WM_VSCROLL,
                        MAKEWPARAM(SB_ENDSCROLL, static_cast<WORD>(pos)), reinterpret_cast<LPARAM>(hwnd));
    }

    // Stores the value unchecked, so callers bring it into range first. The style is read at each
    // call, and the buddy is tested because it may have been destroyed since it was set.
    void set(int v) {
        pos = v;
        if (buddy && IsWindow(buddy) && (GetWindowLongPtr(hwnd, GWL_STYLE) & UDS_SETBUDDYINT)) {
            std::u16string text = QString::number(pos).toStdU16String();
            SetWindowText(buddy, text.c_str());
        }
    }

    QToolButton* up = nullptr;
    QToolButton* down = nullptr;
    HWND buddy = nullptr;
    int min = 100; // the control's own defaults
    int max = 0;
    int pos = 0;
};

LRESULT updown_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        make_control<updown_state>(h, static_cast<DWORD>(reinterpret_cast<CREATESTRUCT*>(lp)->style));
        return DefWindowProc(h, msg, wp, lp);
    }
    auto* st = control_of<updown_state>(h);
    if (!st)
        return DefWindowProc(h, msg, wp, lp);
    switch (msg) {
        case UDM_SETRANGE:
            // The low word is max and the high word min, both signed: 0xFFFF means -1. The
            // position is not moved into the new range here; the next step or set does that.
            st->max = static_cast<SHORT>(LOWORD(static_cast<DWORD_PTR>(lp)));
            st->min = static_cast<SHORT>(HIWORD(static_cast<DWORD_PTR>(lp)));
            return 0;
        case UDM_SETRANGE32:
            st->min = static_cast<int>(wp);
            st->max = static_cast<int>(lp);
            return 0;
        case UDM_GETRANGE:
            return MAKELONG(static_cast<WORD>(st->max), static_cast<WORD>(st->min));
        case UDM_GETRANGE32:
            if (wp)
                *reinterpret_cast<int*>(wp) = st->min;
            if (lp)
                *reinterpret_cast<int*>(lp) = st->max;
            return 0;
        case UDM_SETPOS:
        case UDM_SETPOS32: {
            int old = st->pos;
            int v = msg == UDM_SETPOS ? static_cast<SHORT>(LOWORD(static_cast<DWORD_PTR>(lp)))
                                      : static_cast<int>(lp);
            // std::clamp needs its lower bound first, hence the sorting for a backwards range.
            st->set(std::clamp(v, std::min(st->min, st->max), std::max(st->min, st->max)));
            return old;
        }
        case UDM_GETPOS:
            return MAKELONG(static_cast<WORD>(st->pos), 0);
        case UDM_GETPOS32:
            // FALSE reports that the position was read without error.
            if (lp)
                *reinterpret_cast<BOOL*>(lp) = FALSE;
            return st->pos;
        case UDM_SETBUDDY:
            return reinterpret_cast<LRESULT>(std::exchange(st->buddy, reinterpret_cast<HWND>(wp)));
        case UDM_GETBUDDY:
            return reinterpret_cast<LRESULT>(st->buddy);
        default:
            return DefWindowProc(h, msg, wp, lp);
    }
}

} // namespace

void register_updown_class() {
    WNDCLASS wc{};
    wc.lpfnWndProc = updown_proc;
    wc.lpszClassName = UPDOWN_CLASS;
    RegisterClass(&wc);
}

} // namespace ui::detail
