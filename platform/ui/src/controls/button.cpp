/*
 * Implements the Win32 button class on Qt widgets, with the style bits choosing between push
 * button, check box, radio button, group box and a button drawn by its parent. The check state
 * lives in button_state and is pushed to the widget, never read back from it. Clicks from Qt and
 * from BM_CLICK meet in clicked(), which updates the state and then notifies the parent.
 * Owner-drawn buttons take another path for the mouse: their events become window messages, and
 * owner_draw_mouse turns those into presses and clicks.
 */
#include "gdi_internal.h"
#include "view.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>

namespace ui::detail {
namespace {

// A button its parent draws (WM_DRAWITEM). Its mouse input reaches its window procedure as messages,
// so a subclass sees every press, release and move before the button's own handling.
class owner_draw_button final : public QAbstractButton {
public:
    owner_draw_button(HWND h, QWidget* parent) : QAbstractButton(parent), hwnd_(h) {
        // Without tracking, Qt reports moves only while a button is held, and the window procedure
        // would miss plain hovering.
        setMouseTracking(true);
        setProperty(messages_only_over_self, true);
    }

protected:
    // The mouse handlers do not call the base class, so Qt neither presses the button nor emits
    // clicked for the mouse. Doing both would report a click twice.
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton)
            send(WM_LBUTTONDOWN, e);
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton)
            send(WM_LBUTTONDBLCLK, e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton)
            send(WM_LBUTTONUP, e);
    }
    void mouseMoveEvent(QMouseEvent* e) override { send(WM_MOUSEMOVE, e); }

    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // The device context draws through the painter above, so the parent has to finish drawing
        // before SendMessage returns; both are gone after this function.
        auto dc = gdi::make_painter_dc(&p, size());
        UINT state = 0;
        // The down flag is set by set_pushed and BM_SETSTATE, which is how a press reaches the
        // parent's drawing.
        if (isDown())
            state |= ODS_SELECTED;
        if (!isEnabled())
            state |= ODS_DISABLED;
        if (hasFocus())
            state |= ODS_FOCUS;
        DRAWITEMSTRUCT dis{
            ODT_BUTTON, static_cast<UINT>(GetDlgCtrlID(hwnd_)), 0, ODA_DRAWENTIRE, state, hwnd_,
            dc.get(),   RECT{0, 0, width(), height()},          0};
        SendMessage(GetParent(hwnd_), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
    }

private:
    void send(UINT msg, QMouseEvent* e) {
        // On a release Qt's buttons() no longer holds the released button, so WM_LBUTTONUP arrives
        // without MK_LBUTTON.
        SendMessage(hwnd_, msg, key_state(e->buttons(), e->modifiers()),
                    point_lparam(e->position().toPoint()));
    }
    HWND hwnd_;
};

struct button_state final : window_state {
    // The style's type bits pick the widget once. BM_SETSTYLE can change the type later, but the
    // widget made here stays.
    button_state(HWND h, DWORD style, const QString& text) : window_state(h) {
        QWidget* parent = parent_view_for(h);
        DWORD type = style & BS_TYPEMASK;
        QAbstractButton* b = nullptr;
        switch (type) {
            case BS_CHECKBOX:
            case BS_AUTOCHECKBOX:
            case BS_3STATE:
            case BS_AUTO3STATE:
                if (style & BS_PUSHLIKE) {
                    b = new QPushButton(text, parent);
                } else {
                    auto* cb = new QCheckBox(text, parent);
                    cb->setTristate(type == BS_3STATE || type == BS_AUTO3STATE);
                    b = cb;
                }
                b->setCheckable(true);
                break;
            case BS_RADIOBUTTON:
            case BS_AUTORADIOBUTTON:
                b = new QRadioButton(text, parent);
                b->setAutoExclusive(false); // groups follow WS_GROUP, handled here
                break;
            case BS_GROUPBOX: {
                auto* g = new QGroupBox(text, parent);
                // The frame runs through the middle of the title, as dialog layouts expect: the
                // first row of controls sits one line below the box's top, not on its frame.
                g->setStyleSheet(QStringLiteral(
                    "QGroupBox { border: 1px solid #a0a0a0; margin-top: 0.5em; }"
                    "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left;"
                    " left: 6px; padding: 0px 2px; }"));
                // A group box is not a QAbstractButton, so it returns before the click and focus
                // wiring and leaves the button pointer null. The null tests in the other methods
                // are there for it.
                init_view(h, g);
                set_widget(g);
                return;
            }
            case BS_OWNERDRAW:
                b = new owner_draw_button(h, parent);
                break;
            default: {
                auto* pb = new QPushButton(text, parent);
                // Qt would otherwise let a focused push button in a dialog become the default by
                // itself; here only the style decides.
                pb->setAutoDefault(false);
                pb->setDefault(type == BS_DEFPUSHBUTTON);
                b = pb;
                break;
            }
        }
        button = b;
        init_view(h, b);
        set_widget(b);
        b->setFocusPolicy((style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
        // Qt's own toggling is undone: the check state is this control's, set by the rules below.
        QObject::connect(b, &QAbstractButton::clicked, b, [this] { clicked(); });
        // The style is read at the time of the focus change, so a BS_NOTIFY bit altered by
        // BM_SETSTYLE takes effect.
        watch_focus(b, [this](bool in) {
            if (GetWindowLongPtr(hwnd, GWL_STYLE) & BS_NOTIFY)
                notify_parent(hwnd, in ? BN_SETFOCUS : BN_KILLFOCUS);
        });
    }

    DWORD type() const { return static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_STYLE)) & BS_TYPEMASK; }

    // Copies the check state to the widget. A push-like button or radio button shows only checked
    // or not, so the indeterminate state appears there as unchecked.
    void apply_check() {
        if (!button)
            return;
        // Keeps the widget from emitting its change signals for a state set by the program.
        QSignalBlocker block(button);
        if (auto* cb = qobject_cast<QCheckBox*>(button))
            cb->setCheckState(check == BST_INDETERMINATE ? Qt::PartiallyChecked
                                                         : (check ? Qt::Checked : Qt::Unchecked));
        else if (button->isCheckable() || qobject_cast<QRadioButton*>(button))
            button->setChecked(check == BST_CHECKED);
    }

    // A group runs from a window with WS_GROUP up to the next one that has it. With siblings A
    // (group), B, C and D (group), checking C clears A and B and stops at D.
    void uncheck_group_siblings() {
        HWND parent = GetParent(hwnd);
        auto siblings = win::child_windows(parent);
        auto self = std::find(siblings.begin(), siblings.end(), hwnd);
        if (self == siblings.end())
            return;
        auto first = self;
        // Also stops at the first sibling, so a parent with no WS_GROUP before this button still
        // has a group.
        while (first != siblings.begin() && !(GetWindowLongPtr(*first, GWL_STYLE) & WS_GROUP))
            --first;
        for (auto it = first; it != siblings.end(); ++it) {
            if (it != first && (GetWindowLongPtr(*it, GWL_STYLE) & WS_GROUP))
                break;
            if (*it == hwnd)
                continue;
            auto* other = control_of<button_state>(*it);
            // Only automatic radio buttons are cleared; others in the same group keep the state
            // the program gave them.
            if (other && other->type() == BS_AUTORADIOBUTTON && other->check) {
                other->check = BST_UNCHECKED;
                other->apply_check();
            }
        }
    }

    void clicked() {
        HWND self = hwnd;
        switch (type()) {
            case BS_AUTOCHECKBOX:
                // Any state but unchecked goes to unchecked, an indeterminate one set by
                // BM_SETCHECK included.
                check = check ? BST_UNCHECKED : BST_CHECKED;
                break;
            case BS_AUTO3STATE:
                // Runs through unchecked, checked and indeterminate: 0, 1, 2 and back to 0.
                check = (check + 1) % 3;
                break;
            case BS_AUTORADIOBUTTON:
                check = BST_CHECKED;
                uncheck_group_siblings();
                break;
            // The types that are not automatic keep their state; the program changes it with
            // BM_SETCHECK when notified.
            default:
                break;
        }
        // Needed even when the state is unchanged, since Qt has already toggled the widget. The
        // notice comes last, so the parent's handler sees the final state and may destroy the
        // button.
        apply_check();
        notify_parent(self, BN_CLICKED);
    }

    void set_pushed(bool on) {
        pushed = on;
        if (button)
            button->setDown(on);
    }

    // A press holds the mouse; the release inside the button clicks it. A double click on an
    // owner-drawn button is only announced.
    LRESULT owner_draw_mouse(UINT msg, WPARAM wp, LPARAM lp) {
        RECT rc;
        GetClientRect(hwnd, &rc);
        POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        // The right and bottom edges lie outside: in a width of 80, x = 79 is inside and 80 is
        // not.
        bool inside = pt.x >= rc.left && pt.x < rc.right && pt.y >= rc.top && pt.y < rc.bottom;
        switch (msg) {
            case WM_LBUTTONDBLCLK:
                notify_parent(hwnd, BN_DOUBLECLICKED);
                return 0;
            case WM_LBUTTONDOWN:
                tracking = true;
                SetCapture(hwnd);
                set_pushed(true);
                return 0;
            case WM_MOUSEMOVE:
                // Dragging off the button raises it and dragging back lowers it again, as long as
                // this press still holds the capture.
                if ((wp & MK_LBUTTON) && tracking && GetCapture() == hwnd)
                    set_pushed(inside);
                return 0;
            case WM_LBUTTONUP: {
                if (!tracking)
                    return 0;
                // Cleared before the capture is released, because ReleaseCapture brings
                // WM_CAPTURECHANGED, which would treat a press still tracked as cancelled.
                tracking = false;
                // Saved first, since set_pushed(false) overwrites the value that decides whether
                // this was a click.
                bool was_pushed = pushed;
                set_pushed(false);
                HWND self = hwnd;
                if (GetCapture() == self)
                    ReleaseCapture();
                // Releasing the capture runs other handlers, which may destroy the window, so only
                // local values are used from here on.
                if (was_pushed && inside && IsWindow(self))
                    notify_parent(self, BN_CLICKED);
                return 0;
            }
            case WM_CAPTURECHANGED:
                // Losing the capture in the middle of a press cancels it: the button comes up and
                // no click is sent.
                if (tracking) {
                    tracking = false;
                    set_pushed(false);
                }
                return 0;
            default:
                return 0;
        }
    }

    // Null for a group box.
    QAbstractButton* button = nullptr;
    bool tracking = false; // a press of this button is in progress
    WPARAM check = BST_UNCHECKED;
    bool pushed = false;
    // The handle last given to BM_SETIMAGE. It stays the caller's: nothing here deletes it.
    LPARAM image = 0;
};

LRESULT button_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    // The state is made at the first creation message, from the style and text passed to
    // CreateWindowEx; later messages find it through control_of.
    if (msg == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCT*>(lp);
        make_control<button_state>(h, static_cast<DWORD>(cs->style), to_qt(cs->lpszName));
        return DefWindowProc(h, msg, wp, lp);
    }
    auto* st = control_of<button_state>(h);
    if (!st)
        return DefWindowProc(h, msg, wp, lp);
    switch (msg) {
        case BM_GETCHECK:
            return static_cast<LRESULT>(st->check);
        case BM_SETCHECK:
            // Values above 2 count as checked.
            st->check = wp > BST_INDETERMINATE ? BST_CHECKED : wp;
            st->apply_check();
            return 0;
        case BM_GETSTATE:
            // The check value fills the low two bits and the pushed and focus flags sit above
            // them, so they combine without overlap.
            return static_cast<LRESULT>(st->check | (st->pushed ? BST_PUSHED : 0) |
                                        (GetFocus() == h ? BST_FOCUS : 0));
        case BM_SETSTATE:
            st->pushed = wp != 0;
            if (st->button)
                st->button->setDown(st->pushed);
            return 0;
        case BM_SETSTYLE: {
            auto style = static_cast<DWORD>(GetWindowLongPtr(h, GWL_STYLE));
            // The high word holds the general window styles and is kept; only the low word, with
            // the button's own bits, is replaced.
            SetWindowLongPtr(h, GWL_STYLE, (style & 0xFFFF0000u) | (static_cast<DWORD>(wp) & 0xFFFF));
            if (auto* pb = qobject_cast<QPushButton*>(st->button))
                pb->setDefault((wp & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
            return 0;
        }
        case BM_CLICK:
            if (IsWindowEnabled(h))
                st->clicked();
            return 0;
        case BM_SETIMAGE: {
            // The previous handle goes back to the caller, who can then free it.
            LPARAM old = std::exchange(st->image, lp);
            if (st->button) {
                // An image that is null, as for a cleared handle, removes the icon.
                QImage img = gdi::image_of(reinterpret_cast<HBITMAP>(lp));
                st->button->setIcon(img.isNull() ? QIcon() : QIcon(QPixmap::fromImage(img)));
                st->button->setIconSize(img.size());
            }
            return old;
        }
        case BM_GETIMAGE:
            return st->image;
        case WM_SETTEXT: {
            // The window's own text handling goes first and its result is what the sender gets;
            // the widget's caption follows.
            LRESULT r = win::base_def_window_proc(h, msg, wp, lp);
            QString t = to_qt(reinterpret_cast<LPCWSTR>(lp));
            if (st->button)
                st->button->setText(t);
            else if (auto* g = qobject_cast<QGroupBox*>(st->widget()))
                g->setTitle(t);
            return r;
        }
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_LBUTTONUP:
        case WM_MOUSEMOVE:
        case WM_CAPTURECHANGED:
            // For the other types the Qt widget does its own pressing and releasing and reports
            // through clicked.
            if (st->type() == BS_OWNERDRAW)
                return st->owner_draw_mouse(msg, wp, lp);
            return DefWindowProc(h, msg, wp, lp);
        case WM_GETDLGCODE:
            return 0;
        default:
            return DefWindowProc(h, msg, wp, lp);
    }
}

} // namespace

void register_button_class() {
    WNDCLASS wc{};
    wc.lpfnWndProc = button_proc;
    wc.lpszClassName = WC_BUTTON;
    RegisterClass(&wc);
}

} // namespace ui::detail
