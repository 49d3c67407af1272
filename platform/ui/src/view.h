#pragma once
// The window layer's own state per window: its Qt view and, for controls, the control's state.

#include "ui/controls.h"
#include "ui/window.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <string>

class QPainter;
class QMouseEvent;

namespace ui::detail {

inline QString to_qt(const WCHAR* s) {
    return s ? QString::fromUtf16(s) : QString();
}
inline QString to_qt(const std::u16string& s) {
    return QString::fromStdU16String(s);
}
inline std::u16string from_qt(const QString& s) {
    return s.toStdU16String();
}

// Copies text into a caller's buffer of cch characters with its terminator; returns the count copied.
LRESULT copy_text_out(const QString& text, WPARAM cch, LPARAM buffer);

class window_state {
public:
    explicit window_state(HWND h) : hwnd(h) {}
    virtual ~window_state();
    window_state(const window_state&) = delete;
    window_state& operator=(const window_state&) = delete;

    const HWND hwnd;
    QWidget* widget() const { return widget_.data(); }
    // Takes the view; it is deleted with this state.
    void set_widget(QWidget* w);

    // The painter of the paint cycle in progress (inside WM_PAINT), if any.
    QPainter* paint_painter = nullptr;
    // Set while the paint cycle draws the window's frame (WM_NCPAINT): GetWindowDC draws there.
    bool painting_frame = false;
    void* font = nullptr; // HFONT set by WM_SETFONT
    void* icons[2] = {};  // HICONs set by WM_SETICON, small and big

private:
    QPointer<QWidget> widget_;
};

window_state* state_of(HWND hwnd);
// Gives hwnd a state (a control's, before its view exists); replaces any earlier one.
void attach_state(HWND hwnd, std::unique_ptr<window_state> state);

// The widget a new view of hwnd goes into: its parent's view for a child, nullptr otherwise.
QWidget* parent_view_for(HWND hwnd);
// Places, enables and names a new view as the window record says and tags it with its window.
void init_view(HWND hwnd, QWidget* w);
// Before a view takes a new size: a top-level window without a sizing border keeps the size its
// program gives it (the window manager is told its least and largest size are that size, so a person
// cannot resize it, as they could not without the border); any other view takes what it is given.
inline constexpr const char* fixed_size_property = "durvel_fixed_size";
void keep_view_size(HWND hwnd, QWidget* w, QSize size);

// The key state and client point of a mouse message, as Windows packs them.
WPARAM key_state(Qt::MouseButtons b, Qt::KeyboardModifiers m);
LPARAM point_lparam(const QPoint& p);

// Sends WM_COMMAND with a notification code from a control to its parent.
void notify_parent(HWND control, WORD code);

// The dialog (top-level window) a window belongs to.
HWND top_level_of(HWND hwnd);

// Sends the keyboard message a person's key press means through pre-translation; true if consumed.
bool route_key(HWND hwnd, int qt_key, bool down, Qt::KeyboardModifiers mods);
UINT vk_from_qt(int qt_key);

} // namespace ui::detail

#include <functional>

namespace ui::detail {

// Calls a function when a widget gains (true) or loses (false) the keyboard focus.
void watch_focus(QWidget* w, std::function<void(bool)> fn);

// Routes mouse input to the capture window (and, for views marked with this property, away from a
// view the pointer has left); the UI thread's attach installs it.
inline constexpr const char* messages_only_over_self = "durvel_messages_only_over_self";
void install_capture_router();
// The window message of a person's mouse event (0 for other events).
UINT mouse_message(const QMouseEvent* e);

// Registers the standard control classes once; the UI thread's attach does it.
void register_standard_classes();
void register_button_class();
void register_static_class();
void register_edit_class();
void register_combo_class();
void register_common_classes();

// Sends WM_NOTIFY with a filled header from a control to its parent; returns the parent's answer.
LRESULT notify_parent_nm(HWND control, UINT code, NMHDR* header);

// Control states are found by their type.
template <class T> T* control_of(HWND h) {
    return dynamic_cast<T*>(state_of(h));
}

// Makes a control's state and view at WM_NCCREATE.
template <class State, class... Args> State* make_control(HWND h, Args&&... args) {
    auto st = std::make_unique<State>(h, std::forward<Args>(args)...);
    State* raw = st.get();
    attach_state(h, std::move(st));
    return raw;
}

} // namespace ui::detail
