/*
 * Implements the combo box window class on top of a QComboBox. Messages to the window arrive in
 * combo_proc, which looks up the window's combo_state and reads or changes the Qt widget. A
 * person's actions travel the other way, from Qt signals and the overridden popup hooks to CBN_
 * notices for the parent. The state is made on WM_NCCREATE, and the widget's signals are blocked
 * while a message is handled, except where a handler lifts the block first.
 */
#include "view.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPointer>

namespace ui::detail {
namespace {

// The closed box and its list. Whatever opens the list (a click on the box, Alt+Down, F4,
// CB_SHOWDROPDOWN) first tells the parent, which may fill the list then; whatever closes it (a
// choice, Escape, a click elsewhere) tells the parent after the choice's own notice.
class combo_view final : public QComboBox {
public:
    combo_view(HWND h, QWidget* parent) : QComboBox(parent), hwnd_(h) {}

    void showPopup() override {
        // A local copy, because the parent's handler for CBN_DROPDOWN may destroy the window, and
        // this object with it; the check after the call must not read a member.
        const HWND self = hwnd_;
        notify_parent(self, CBN_DROPDOWN);
        if (!IsWindow(self))
            return;
        QComboBox::showPopup();
        QWidget* list = view() ? view()->window() : nullptr;
        // Filters the popup's own top-level window, since that is what gets hidden. watched_
        // prevents a second installation on later openings, and becomes null if Qt deletes that
        // window, so a new one is filtered again.
        if (list && list != watched_) {
            watched_ = list;
            list->installEventFilter(this);
        }
    }

protected:
    bool eventFilter(QObject* obj, QEvent* e) override {
        if (obj == watched_ && e->type() == QEvent::Hide) {
            // A choice is announced after the list hides; the close-up comes after it.
            QPointer<combo_view> self(this);
            // Runs from the event loop, when the combo or its window may already be gone; hence
            // the guarded pointer and the IsWindow test.
            QMetaObject::invokeMethod(
                this,
                [self] {
                    if (self && IsWindow(self->hwnd_))
                        notify_parent(self->hwnd_, CBN_CLOSEUP);
                },
                Qt::QueuedConnection);
        }
        return QComboBox::eventFilter(obj, e);
    }

private:
    HWND hwnd_;
    QPointer<QWidget> watched_;
};

struct combo_state final : window_state {
    combo_state(HWND h, DWORD style) : window_state(h) {
        combo = new combo_view(h, parent_view_for(h));
        // The two low bits are one number, not flags: CBS_SIMPLE is 1, CBS_DROPDOWN 2 and
        // CBS_DROPDOWNLIST 3. The last has no line edit, which later code tests with lineEdit().
        DWORD kind = style & 0x3;
        combo->setEditable(kind == CBS_DROPDOWN || kind == CBS_SIMPLE);
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->setMaxVisibleItems(30);
        init_view(h, combo);
        // The template's height includes the drop-down list; the view shows the closed box.
        RECT rc = win::window_rect(h);
        // With a template 200 high and a size hint of 24 the view is 24 high; a template lower
        // than the hint keeps its own height.
        combo->setGeometry(rc.left, rc.top, rc.right - rc.left,
                           std::min<int>(rc.bottom - rc.top, combo->sizeHint().height()));
        set_widget(combo);
        combo->setFocusPolicy((style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
        // Only a person's choice is a selection change; CB_SETCURSEL is silent.
        QObject::connect(combo, &QComboBox::activated, combo,
                         [this](int) { notify_parent(hwnd, CBN_SELCHANGE); });
        if (combo->lineEdit()) {
            QObject::connect(combo->lineEdit(), &QLineEdit::textEdited, combo, [this] {
                notify_parent(hwnd, CBN_EDITUPDATE);
                if (IsWindow(hwnd))
                    notify_parent(hwnd, CBN_EDITCHANGE);
            });
        }
        watch_focus(combo, [this](bool in) { notify_parent(hwnd, in ? CBN_SETFOCUS : CBN_KILLFOCUS); });
    }

    bool sorted() const { return (GetWindowLongPtr(hwnd, GWL_STYLE) & CBS_SORT) != 0; }
    // The signed cast makes a WPARAM of -1 negative, so it is refused. Handlers that read, change,
    // select or delete an item by index check it here before narrowing it to int.
    bool valid(WPARAM i) const {
        return static_cast<INT_PTR>(i) >= 0 && static_cast<INT_PTR>(i) < combo->count();
    }

    // Tries each item once, beginning after start and wrapping round, so start itself comes last:
    // with five items and start 3 the order is 4, 0, 1, 2, 3. A start of -1 or past the end begins
    // at item 0. Case is ignored in both modes.
    int find(WPARAM start, const QString& s, bool exact) const {
        int n = combo->count();
        if (n == 0)
            return static_cast<int>(CB_ERR);
        int from = static_cast<int>(static_cast<INT_PTR>(start));
        from = (from < 0 || from >= n) ? 0 : from + 1;
        for (int k = 0; k < n; ++k) {
            int i = (from + k) % n;
            QString t = combo->itemText(i);
            bool hit = exact ? t.compare(s, Qt::CaseInsensitive) == 0 : t.startsWith(s, Qt::CaseInsensitive);
            if (hit)
                return i;
        }
        return static_cast<int>(CB_ERR);
    }

    QComboBox* combo = nullptr;
};

LRESULT combo_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCT*>(lp);
        make_control<combo_state>(h, static_cast<DWORD>(cs->style));
        return DefWindowProc(h, msg, wp, lp);
    }
    auto* st = control_of<combo_state>(h);
    if (!st || !st->combo)
        return DefWindowProc(h, msg, wp, lp);
    QComboBox* c = st->combo;
    // Covers the combo's signals only. The line edit is a separate object, but its setText does
    // not emit textEdited, so text set by the program causes no edit notices.
    QSignalBlocker block(c);
    // A lambda, so that lp is read as a string only by the messages that carry one.
    auto text_arg = [&] { return to_qt(reinterpret_cast<LPCWSTR>(lp)); };
    switch (msg) {
        case CB_ADDSTRING: {
            QString s = text_arg();
            int at = c->count();
            if (st->sorted()) {
                at = 0;
                // Equal items are passed over, so a duplicate lands behind the earlier one: adding
                // "b" to "a", "B", "c" gives position 2. This relies on the list being in order
                // already.
                while (at < c->count() && c->itemText(at).compare(s, Qt::CaseInsensitive) <= 0)
                    ++at;
            }
            // Asked before the insertion, because Qt makes the first item put into an empty box
            // current by itself.
            bool none = c->currentIndex() < 0;
            c->insertItem(at, s);
            if (none)
                c->setCurrentIndex(-1); // adding items selects nothing
            return at;
        }
        case CB_INSERTSTRING: {
            // A negative position appends, and so does one equal to the count; anything beyond is
            // an error. CBS_SORT is not consulted here.
            auto i = static_cast<INT_PTR>(wp);
            if (i > c->count())
                return CB_ERR;
            int at = i < 0 ? c->count() : static_cast<int>(i);
            bool none = c->currentIndex() < 0;
            c->insertItem(at, text_arg());
            if (none)
                c->setCurrentIndex(-1);
            return at;
        }
        case CB_DELETESTRING: {
            if (!st->valid(wp))
                return CB_ERR;
            int i = static_cast<int>(wp);
            // Both are read before removeItem, which moves Qt's own current index. With item 4
            // selected, deleting item 2 selects 3, deleting 5 keeps 4, and deleting 4 leaves no
            // selection.
            bool was_selected = c->currentIndex() == i;
            int sel = c->currentIndex();
            c->removeItem(i);
            // Windows keeps no selection once the selected item is gone.
            c->setCurrentIndex(was_selected ? -1 : (sel > i ? sel - 1 : sel));
            return c->count();
        }
        case CB_RESETCONTENT:
            c->clear();
            if (c->lineEdit())
                c->lineEdit()->clear();
            return CB_OKAY;
        case CB_GETCOUNT:
            return c->count();
        case CB_GETCURSEL:
            return c->currentIndex();
        case CB_SETCURSEL:
            // Passing -1 is the way to clear the selection; it answers CB_ERR although the
            // clearing is done.
            if (!st->valid(wp)) {
                c->setCurrentIndex(-1);
                return CB_ERR;
            }
            c->setCurrentIndex(static_cast<int>(wp));
            return static_cast<LRESULT>(wp);
        case CB_GETLBTEXT:
            if (!st->valid(wp))
                return CB_ERR;
            // The caller's buffer holds at least CB_GETLBTEXTLEN + 1 characters.
            return copy_text_out(c->itemText(static_cast<int>(wp)),
                                 static_cast<WPARAM>(c->itemText(static_cast<int>(wp)).size()) + 1, lp);
        case CB_GETLBTEXTLEN:
            return st->valid(wp) ? c->itemText(static_cast<int>(wp)).size() : CB_ERR;
        case CB_GETITEMDATA:
            return st->valid(wp) ? static_cast<LRESULT>(c->itemData(static_cast<int>(wp)).toLongLong())
                                 : CB_ERR;
        case CB_SETITEMDATA:
            if (!st->valid(wp))
                return CB_ERR;
            c->setItemData(static_cast<int>(wp), QVariant::fromValue<qlonglong>(lp));
            return CB_OKAY;
        case CB_FINDSTRING:
            return st->find(wp, text_arg(), false);
        case CB_FINDSTRINGEXACT:
            return st->find(wp, text_arg(), true);
        case CB_SELECTSTRING: {
            int i = st->find(wp, text_arg(), false);
            if (i >= 0)
                c->setCurrentIndex(i);
            return i;
        }
        case CB_SHOWDROPDOWN:
            // Lifted first, so that signals emitted while the popup opens or closes get through,
            // and so that the blocker's destructor leaves alone a widget that the parent may have
            // destroyed during CBN_DROPDOWN.
            block.unblock();
            if (wp)
                c->showPopup();
            else
                c->hidePopup();
            return TRUE;
        case WM_SIZE:
        case WM_MOVE: {
            // The window's height includes the list; the view stays the closed box.
            const RECT rc = win::window_rect(h);
            c->resize(rc.right - rc.left, std::min<int>(rc.bottom - rc.top, c->sizeHint().height()));
            return 0;
        }
        case CB_GETDROPPEDCONTROLRECT: {
            // The box with its list as the template sized it, in screen coordinates; the window's
            // own rectangle keeps the template height while the view shows only the closed box.
            auto* r = reinterpret_cast<RECT*>(lp);
            if (!r)
                return CB_ERR;
            GetWindowRect(h, r);
            return CB_OKAY;
        }
        case CB_GETDROPPEDSTATE:
            return c->view() && c->view()->isVisible();
        case CB_LIMITTEXT:
            // Zero asks for the largest limit. The minimum is taken at WPARAM width, before the
            // cast, so a huge value cannot turn negative.
            if (c->lineEdit())
                c->lineEdit()->setMaxLength(wp == 0 ? 32767 : static_cast<int>(std::min<WPARAM>(wp, 32767)));
            return TRUE;
        case CB_SETDROPPEDWIDTH:
            c->view()->setMinimumWidth(static_cast<int>(wp));
            return static_cast<LRESULT>(wp);
        case CB_GETEDITSEL:
            if (c->lineEdit()) {
                // Without a selection selectionStart() is -1 and both ends become the cursor
                // position. In "abcdef" with "cd" selected the answer is 2 and 4.
                int s = c->lineEdit()->selectionStart();
                int e = s < 0 ? c->lineEdit()->cursorPosition()
                              : s + static_cast<int>(c->lineEdit()->selectedText().size());
                s = s < 0 ? e : s;
                return MAKELONG(static_cast<WORD>(s), static_cast<WORD>(e));
            }
            return CB_ERR;
        case WM_SETTEXT: {
            win::base_def_window_proc(h, msg, wp, lp);
            if (c->lineEdit()) {
                c->lineEdit()->setText(text_arg());
                return TRUE;
            }
            // Without an edit part the text must equal an item, searched from the first one; no
            // match clears the selection.
            int i = st->find(static_cast<WPARAM>(-1), text_arg(), true);
            c->setCurrentIndex(i);
            return i >= 0 ? TRUE : CB_ERR;
        }
        case WM_GETTEXT:
            return copy_text_out(c->currentText(), wp, lp);
        case WM_GETTEXTLENGTH:
            return c->currentText().size();
        case WM_CLEAR:
            // Clears selected text of the edit part; the list keeps its items.
            if (c->lineEdit())
                c->lineEdit()->del();
            return 0;
        default:
            // The default procedure may destroy the window, as it does for WM_CLOSE, so the
            // blocker must let go of the widget before the call.
            block.unblock();
            return DefWindowProc(h, msg, wp, lp);
    }
}

} // namespace

void register_combo_class() {
    WNDCLASS wc{};
    wc.lpfnWndProc = combo_proc;
    wc.lpszClassName = WC_COMBOBOX;
    RegisterClass(&wc);
}

} // namespace ui::detail
