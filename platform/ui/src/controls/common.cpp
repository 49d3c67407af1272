/*
 * Gives the controls their shared helpers: a watcher that reports focus changes to a callback,
 * registration of the control classes, and sending of WM_NOTIFY to a control's parent.
 */
#include "view.h"

#include <QEvent>

namespace ui::detail {
namespace {

class focus_watcher final : public QObject {
public:
    focus_watcher(QObject* parent, std::function<void(bool)> fn) : QObject(parent), fn_(std::move(fn)) {}
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::FocusIn)
            fn_(true);
        else if (e->type() == QEvent::FocusOut)
            fn_(false);
        // Only listens: the event must still reach the widget.
        return false;
    }

private:
    std::function<void(bool)> fn_;
};

} // namespace

void watch_focus(QWidget* w, std::function<void(bool)> fn) {
    w->installEventFilter(new focus_watcher(w, std::move(fn))); // owned by the widget
}

void register_standard_classes() {
    // The initialiser of a local static runs once, so repeated calls do not register the classes
    // again.
    static const bool done = [] {
        register_button_class();
        register_static_class();
        register_edit_class();
        register_combo_class();
        register_common_classes();
        return true;
    }();
    (void)done;
}

LRESULT notify_parent_nm(HWND control, UINT code, NMHDR* header) {
    HWND parent = GetParent(control);
    if (!parent || !header)
        return 0;
    header->hwndFrom = control;
    header->idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(control));
    header->code = code;
    // Synchronous, so header may live on the caller's stack.
    return SendMessage(parent, WM_NOTIFY, header->idFrom, reinterpret_cast<LPARAM>(header));
}

} // namespace ui::detail
