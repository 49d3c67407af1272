#include "view.h"

#include "desktop_internal.h"
#include "icon_internal.h"

#include "gdi_internal.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/gdi.h"
#include "ui/quit.h"
#include "ui/wake_task.h"
#include "win/immortal.h"

#include <QApplication>
#include <QComboBox>
#include <QCloseEvent>
#include <QCursor>
#include <QIcon>
#include <QPixmap>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QPainter>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include <sys/eventfd.h>
#include <unistd.h>

namespace ui::detail {

WPARAM key_state(Qt::MouseButtons b, Qt::KeyboardModifiers m) {
    WPARAM k = 0;
    if (b & Qt::LeftButton)
        k |= MK_LBUTTON;
    if (b & Qt::RightButton)
        k |= MK_RBUTTON;
    if (b & Qt::MiddleButton)
        k |= MK_MBUTTON;
    if (m & Qt::ShiftModifier)
        k |= MK_SHIFT;
    if (m & Qt::ControlModifier)
        k |= MK_CONTROL;
    return k;
}

LPARAM point_lparam(const QPoint& p) {
    return MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(p.x())),
                      static_cast<WORD>(static_cast<SHORT>(p.y())));
}

namespace {

// Window states by handle. Views live on the UI thread; the lock covers destruction reported from
// other threads' windows, which have no states. Never destroyed: when exit() ends the program from under
// its windows (its display went away), their views stay to the process's end rather than go after the
// window system they belong to.
struct window_states {
    std::mutex lock;
    std::unordered_map<HWND, std::unique_ptr<window_state>> by_handle;
};
window_states& states() {
    return win::immortal<window_states>();
}

pretranslate_fn g_pretranslate = nullptr;
creating_fn g_creating = nullptr;

void on_creating(HWND h) {
    if (g_creating)
        g_creating(h);
}

// What other threads asked the UI thread to do at its next wake-up (ui::add_wake_task).
std::mutex g_wake_tasks_mutex;
std::vector<void (*)()> g_wake_tasks;

void run_wake_tasks() {
    std::vector<void (*)()> tasks;
    {
        std::lock_guard lk(g_wake_tasks_mutex);
        tasks = g_wake_tasks;
    }
    for (auto task : tasks)
        task();
}

// Pumps the UI thread's queue from Qt's event loop: posted messages, sends from other threads and
// timers reach their windows while Qt runs, and a GetMessage on the UI thread keeps Qt running.
// Other threads wake it through an event descriptor Qt's loop watches, not through Qt's posted
// events: no allocation a wake-up, and the hand-over is a write and a read ThreadSanitizer sees.
class queue_pump final : public QObject, public win::thread_pump {
public:
    explicit queue_pump(QObject* parent)
        : QObject(parent), wake_fd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
          notifier_(wake_fd_, QSocketNotifier::Read, this) {
        timer_.setSingleShot(true);
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { pump(); });
        QObject::connect(&notifier_, &QSocketNotifier::activated, this, [this] { woken(); });
        wait_timer_.setSingleShot(true);
        wait_timer_.setTimerType(Qt::PreciseTimer);
        win::set_thread_pump(this);
    }
    ~queue_pump() override {
        win::set_thread_pump(nullptr);
        notifier_.setEnabled(false);
        if (wake_fd_ >= 0)
            ::close(wake_fd_);
    }

    void wake() noexcept override {
        if (pending_.exchange(true))
            return;
        const std::uint64_t one = 1;
        if (wake_fd_ < 0 || ::write(wake_fd_, &one, sizeof one) != static_cast<ssize_t>(sizeof one)) {
            // No descriptor (the process ran out of them): Qt's posted events carry the wake-up.
            const auto later = [this] { woken(); };
            QMetaObject::invokeMethod(this, later, Qt::QueuedConnection);
        }
    }

    void wait(int timeout_ms) override {
        int saved = wait_level_;
        wait_level_ = QThread::currentThread()->loopLevel();
        if (timeout_ms >= 0)
            wait_timer_.start(timeout_ms);
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        wait_timer_.stop();
        wait_level_ = saved;
    }

    void poll() override {
        int saved = wait_level_;
        wait_level_ = QThread::currentThread()->loopLevel();
        QCoreApplication::processEvents();
        wait_level_ = saved;
    }

private:
    void woken() {
        std::uint64_t count = 0;
        if (wake_fd_ >= 0 && ::read(wake_fd_, &count, sizeof count) < 0)
            count = 0; // nothing waiting: a wake-up by posted event
        pending_ = false;
        run_wake_tasks();
        pump();
    }

    void pump() {
        // A GetMessage waiting at this loop level takes the messages itself. The timer stays armed all
        // the same: an event it delivers meanwhile may start a loop of the toolkit's own (a message
        // box), which nothing else would pump the thread's timers in until the box ends.
        if (win::thread_waits_for_message() && QThread::currentThread()->loopLevel() == wait_level_) {
            arm(1);
            return;
        }
        win::message_pass pass;
        MSG m;
        while (pass.next(m)) {
            if (m.message == WM_QUIT) {
                QCoreApplication::exit(static_cast<int>(m.wParam));
                break;
            }
            if (!pretranslate(&m)) {
                TranslateMessage(&m);
                DispatchMessage(&m);
            }
        }
        // What is left waits for a later pass, after Qt's own events: a handler that outlasts its
        // timer's period must not keep Qt from painting and taking input.
        if (pass.more_waiting()) {
            timer_.stop();
            wake();
            return;
        }
        arm(0);
    }

    // Pumps again when the thread's next timer is due, never sooner than `least_ms`.
    void arm(int least_ms) {
        const int ms = win::milliseconds_to_next_timer();
        if (ms >= 0)
            timer_.start(std::max(ms, least_ms));
        else
            timer_.stop();
    }

    std::atomic<bool> pending_{false};
    int wake_fd_;
    QSocketNotifier notifier_;
    QTimer timer_;
    QTimer wait_timer_;
    int wait_level_ = -1;
};

POINT g_cursor{0, 0};
bool g_cursor_known = false;
QPoint g_pointer;        // the same in the display's coordinates
left_press g_left_press; // UI thread only

// Keys a person presses reach pre-translation (PreTranslateMessage, the dialog manager) before the
// focused control sees them; where the mouse last was is kept, in the layer's screen coordinates,
// for GetCursorPos.
// Each input hold that lives, innermost last: the modal depth it began at and what a press of a leave
// control ends (UI thread only).
struct hold_record {
    std::size_t modal_depth;
    const std::function<void()>* on_leave;
};
std::vector<hold_record> g_input_holds;

// A press of a leave control kept to be given back: the control, and the modal depth of the loop it
// was pressed over (UI thread only).
struct kept_leave {
    HWND control = nullptr;
    std::size_t modal_depth = 0;
};
std::optional<kept_leave> g_kept_leave;

bool persons_input(QEvent::Type type) {
    switch (type) {
        // A button or key let go still arrives: what was pressed before the hold (a PTZ button held
        // down, say) is not left down.
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::ShortcutOverride:
            return true;
        default:
            return false;
    }
}

// Whether a hold keeps this input from its widget: everything but the toolkit's own windows and the
// modal dialogs started after the innermost hold.
bool held_from(QWidget* w) {
    if (g_input_holds.empty() || !w)
        return false;
    QWidget* top = w->window();
    if (!top->property("durvel_hwnd").isValid())
        return false;
    const HWND window = window_of(top);
    const std::vector<HWND> modal = modal_stack();
    for (std::size_t i = g_input_holds.back().modal_depth; i < modal.size(); ++i)
        if (modal[i] == window)
            return false;
    return true;
}

// The leave control a press lands on, or null.
HWND leave_control_of(QWidget* w) {
    for (; w; w = w->parentWidget()) {
        if (w->property("durvel_leaves").toBool())
            return window_of(w);
        if (w->isWindow())
            break;
    }
    return nullptr;
}

// A person's press of a leave control while the thread is held or a modal dialog that takes leave
// requests runs over it: kept, and what holds the thread told. False when the press goes its usual way.
bool take_leave_press(QWidget* w, QEvent* e) {
    if (e->type() != QEvent::MouseButtonPress && e->type() != QEvent::MouseButtonDblClick)
        return false;
    if (static_cast<QMouseEvent*>(e)->button() != Qt::LeftButton)
        return false;
    const HWND control = leave_control_of(w);
    if (!control)
        return false;
    if (held_from(w)) {
        const hold_record& innermost = g_input_holds.back();
        g_kept_leave = kept_leave{control, innermost.modal_depth};
        if (innermost.on_leave && *innermost.on_leave)
            (*innermost.on_leave)();
        return true;
    }
    // Under a modal dialog the control's window takes no input: the dialog on top may take the request.
    const std::vector<HWND> modal = modal_stack();
    QWidget* top = w->window();
    if (modal.empty() || top->isEnabled())
        return false;
    QWidget* dialog = view_of(modal.back());
    if (!dialog || !dialog->property("durvel_takes_leave").toBool())
        return false;
    g_kept_leave = kept_leave{control, modal.size() - 1};
    PostMessage(modal.back(), WM_CLOSE, 0, 0);
    return true;
}

// Gives a kept press back to its control once the thread is in the loop it was pressed over again.
void give_back_leave() {
    if (!g_kept_leave || !g_input_holds.empty() || modal_stack().size() > g_kept_leave->modal_depth)
        return;
    const HWND control = g_kept_leave->control;
    g_kept_leave.reset();
    if (IsWindow(control))
        SendMessage(control, BM_CLICK, 0, 0);
}

class input_router final : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* obj, QEvent* e) override {
        if (persons_input(e->type())) {
            auto* w = qobject_cast<QWidget*>(obj);
            if (take_leave_press(w, e) || held_from(w))
                return true;
        }
        if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonRelease ||
            e->type() == QEvent::MouseButtonDblClick || e->type() == QEvent::MouseMove) {
            note_cursor(qobject_cast<QWidget*>(obj), static_cast<QMouseEvent*>(e));
            return false;
        }
        if (e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease)
            return false;
        auto* w = qobject_cast<QWidget*>(obj);
        if (!w)
            return false;
        auto* ke = static_cast<QKeyEvent*>(e);
        // An ignored key travels up to the parent widgets with the same event; route it once. The
        // event's address alone does not tell: the next event may be made at the same address.
        if (ke == last_ && e->type() == last_type_ && ke->key() == last_key_ && last_receiver_ &&
            w->isAncestorOf(last_receiver_))
            return false;
        last_ = ke;
        last_type_ = e->type();
        last_key_ = ke->key();
        last_receiver_ = w;
        // A window of the toolkit's own (a message box, a file dialog, a combo box's open list)
        // answers its keys itself, as the system's own windows do: they are no window's messages.
        if (!w->window()->property("durvel_hwnd").isValid())
            return false;
        HWND hwnd = window_of(w);
        if (!hwnd)
            return false;
        return route_key(hwnd, ke->key(), e->type() == QEvent::KeyPress, ke->modifiers());
    }

private:
    static void note_cursor(QWidget* w, QMouseEvent* me) {
        g_pointer = me->globalPosition().toPoint();
        if ((me->type() == QEvent::MouseButtonPress || me->type() == QEvent::MouseButtonDblClick) &&
            me->button() == Qt::LeftButton)
            g_left_press = left_press{g_pointer, w ? w->window() : nullptr};
        HWND hwnd = w ? window_of(w) : nullptr;
        QWidget* view = hwnd ? view_of(hwnd) : nullptr;
        if (!view)
            return;
        QPoint p = w->mapTo(view, me->position().toPoint());
        POINT pt{p.x(), p.y()};
        ClientToScreen(hwnd, &pt);
        g_cursor = pt;
        g_cursor_known = true;
    }

    const QKeyEvent* last_ = nullptr;
    QEvent::Type last_type_ = QEvent::None;
    int last_key_ = 0;
    QPointer<QWidget> last_receiver_;
};

QPointer<queue_pump> g_pump;

constexpr UINT CS_DBLCLKS = 0x0008;

// The window's rectangle taken from where the window manager put its view, and WM_MOVE sent as a move of
// the system's own would.
void follow_window_manager(HWND h, QPoint at) {
    RECT rc = win::window_rect(h);
    if (rc.left == at.x() && rc.top == at.y())
        return;
    rc = RECT{at.x(), at.y(), at.x() + (rc.right - rc.left), at.y() + (rc.bottom - rc.top)};
    win::set_window_rect(h, rc);
    SendMessage(h, WM_MOVE, 0,
                MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(rc.left)),
                           static_cast<WORD>(static_cast<SHORT>(rc.top))));
}

// The view of a window that is not a control: its paint cycle, mouse and keys become messages.
class window_view final : public QWidget {
public:
    window_view(HWND h, QWidget* parent) : QWidget(parent), hwnd_(h) {
        setMouseTracking(true);
        setFocusPolicy(Qt::ClickFocus);
        setAttribute(Qt::WA_OpaquePaintEvent, false);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        auto* st = state_of(hwnd_);
        if (!st)
            return;
        QPainter painter(this);
        QPainter* saved = st->paint_painter;
        st->paint_painter = &painter;
        {
            auto dc = gdi::make_painter_dc(&painter, size());
            if (SendMessage(hwnd_, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc.get()), 0) == 0)
                painter.fillRect(rect(), palette().window());
        }
        SendMessage(hwnd_, WM_PAINT, 0, 0);
        st->paint_painter = saved;
    }
    void mousePressEvent(QMouseEvent* e) override { mouse(e, false); }
    void mouseDoubleClickEvent(QMouseEvent* e) override { mouse(e, true); }
    void mouseReleaseEvent(QMouseEvent* e) override {
        UINT msg = e->button() == Qt::RightButton    ? WM_RBUTTONUP
                   : e->button() == Qt::MiddleButton ? WM_MBUTTONUP
                                                     : WM_LBUTTONUP;
        deliver_mouse(msg, e);
    }
    void mouseMoveEvent(QMouseEvent* e) override { deliver_mouse(WM_MOUSEMOVE, e); }
    void keyPressEvent(QKeyEvent* e) override {
        UINT vk = vk_from_qt(e->key());
        if (vk)
            SendMessage(hwnd_, WM_KEYDOWN, vk, 1);
        for (QChar c : e->text()) {
            if (c.unicode() >= 0x20 || c.unicode() == '\r' || c.unicode() == '\b')
                SendMessage(hwnd_, WM_CHAR, c.unicode(), 1);
        }
    }
    void keyReleaseEvent(QKeyEvent* e) override {
        if (UINT vk = vk_from_qt(e->key()))
            SendMessage(hwnd_, WM_KEYUP, vk, static_cast<LPARAM>(0xC0000001u));
    }
    void moveEvent(QMoveEvent* e) override {
        // A top-level window moved by the window manager (not by SetWindowPos, which keeps the rectangle
        // itself) lies where the system says: what is placed over it (an owned box, centred) or moved
        // from it (a drag) counts from there, not from where it was before.
        if (isWindow() && e->spontaneous())
            follow_window_manager(hwnd_, geometry().topLeft());
        QWidget::moveEvent(e);
    }
    void changeEvent(QEvent* e) override {
        if (e->type() == QEvent::WindowStateChange && isWindow())
            view_minimised(hwnd_, isMinimized());
        QWidget::changeEvent(e);
    }
    void focusInEvent(QFocusEvent*) override { SendMessage(hwnd_, WM_SETFOCUS, 0, 0); }
    void focusOutEvent(QFocusEvent*) override { SendMessage(hwnd_, WM_KILLFOCUS, 0, 0); }
    void closeEvent(QCloseEvent* e) override {
        // The frame's close box asks the window; it decides whether to go.
        e->ignore();
        SendMessage(hwnd_, WM_CLOSE, 0, 0);
    }

private:
    void mouse(QMouseEvent* e, bool dbl) {
        WNDCLASS wc{};
        auto cls = win::class_name(hwnd_);
        bool wants_dbl = dbl && GetClassInfo(nullptr, cls.c_str(), &wc) && (wc.style & CS_DBLCLKS);
        UINT msg = 0;
        switch (e->button()) {
            case Qt::RightButton:
                msg = wants_dbl ? WM_RBUTTONDBLCLK : WM_RBUTTONDOWN;
                break;
            case Qt::MiddleButton:
                msg = wants_dbl ? WM_MBUTTONDBLCLK : WM_MBUTTONDOWN;
                break;
            default:
                msg = wants_dbl ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN;
                break;
        }
        deliver_mouse(msg, e);
    }

    // Mouse input is queued input: pre-translation (PreTranslateMessage, an active control) sees it
    // first and may take it.
    void deliver_mouse(UINT msg, QMouseEvent* e) {
        MSG m{hwnd_, msg,   key_state(e->buttons(), e->modifiers()), point_lparam(e->position().toPoint()),
              0,     {0, 0}};
        if (pretranslate(&m))
            return;
        SendMessage(hwnd_, m.message, m.wParam, m.lParam);
    }

    HWND hwnd_;
};

LRESULT ui_default_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_SETTEXT: {
            LRESULT r = win::base_def_window_proc(h, msg, wp, lp);
            if (auto* st = state_of(h); st && st->widget() && st->widget()->isWindow())
                st->widget()->setWindowTitle(to_qt(reinterpret_cast<LPCWSTR>(lp)));
            return r;
        }
        case WM_SETFONT:
            if (auto* st = state_of(h)) {
                st->font = reinterpret_cast<void*>(wp);
                if (st->widget())
                    st->widget()->setFont(gdi::qfont_of(reinterpret_cast<HFONT>(wp)));
            }
            return 0;
        case WM_GETFONT:
            if (auto* st = state_of(h))
                return reinterpret_cast<LRESULT>(st->font);
            return 0;
        case WM_NCLBUTTONDOWN:
            if (wp == HTCAPTION)
                SendMessage(h, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, lp);
            return 0;
        case WM_SYSCOMMAND:
            if ((wp & 0xFFF0) == SC_MOVE)
                run_move_loop(h);
            else
                show_state_command(h, wp);
            return 0;
        case WM_SETICON:
            if (auto* st = state_of(h); st && (wp == ICON_SMALL || wp == ICON_BIG)) {
                void* previous = st->icons[wp];
                st->icons[wp] = reinterpret_cast<void*>(lp);
                // The view shows the big icon, or the small one when there is no big one.
                if (QWidget* v = st->widget(); v && v->isWindow()) {
                    const QImage picture = icon_image(static_cast<HICON>(
                        st->icons[ICON_BIG] ? st->icons[ICON_BIG] : st->icons[ICON_SMALL]));
                    v->setWindowIcon(picture.isNull() ? QIcon() : QIcon(QPixmap::fromImage(picture)));
                }
                return reinterpret_cast<LRESULT>(previous);
            }
            return 0;
        case WM_GETICON:
            if (auto* st = state_of(h); st && (wp == ICON_SMALL || wp == ICON_BIG))
                return reinterpret_cast<LRESULT>(st->icons[wp]);
            return 0;
        case WM_ERASEBKGND: {
            WNDCLASS wc{};
            auto cls = win::class_name(h);
            if (!GetClassInfo(nullptr, cls.c_str(), &wc) || !wc.hbrBackground)
                return 0;
            RECT rc;
            GetClientRect(h, &rc);
            FillRect(reinterpret_cast<HDC>(wp), &rc, wc.hbrBackground);
            return 1;
        }
        default:
            return win::base_def_window_proc(h, msg, wp, lp);
    }
}

void on_created(HWND h) {
    if (win::is_message_only(h) || !g_pump || QThread::currentThread() != qApp->thread())
        return;
    QWidget* w = view_of(h);
    if (w && (GetWindowLongPtr(h, GWL_STYLE) & WS_VISIBLE))
        ShowWindow(h, SW_SHOW);
    else if (w)
        w->hide(); // a child without WS_VISIBLE stays hidden when its parent is shown
}

void on_destroyed(HWND h) {
    std::unique_ptr<window_state> gone;
    {
        std::lock_guard lk(states().lock);
        auto it = states().by_handle.find(h);
        if (it == states().by_handle.end())
            return;
        gone = std::move(it->second);
        states().by_handle.erase(it);
    }
}

// Origin of a window's client area on the screen.
QPoint screen_origin(HWND h) {
    QPoint p;
    for (HWND cur = h; cur;) {
        RECT rc = win::window_rect(cur);
        p += QPoint(rc.left, rc.top);
        cur = (GetWindowLongPtr(cur, GWL_STYLE) & WS_CHILD) ? GetParent(cur) : nullptr;
    }
    return p;
}

HWND g_capture = nullptr;

} // namespace

window_state::~window_state() {
    // The view goes with its window; Qt may already have deleted it with a parent.
    std::unique_ptr<QWidget> owned(widget_.data());
}

void window_state::set_widget(QWidget* w) {
    std::unique_ptr<QWidget> old(widget_.data());
    widget_ = w;
}

LRESULT copy_text_out(const QString& text, WPARAM cch, LPARAM buffer) {
    auto* buf = reinterpret_cast<WCHAR*>(buffer);
    if (!buf || cch == 0)
        return 0;
    size_t n = std::min<size_t>(static_cast<size_t>(text.size()), cch - 1);
    std::copy_n(reinterpret_cast<const WCHAR*>(text.utf16()), n, buf);
    buf[n] = 0;
    return static_cast<LRESULT>(n);
}

window_state* state_of(HWND hwnd) {
    std::lock_guard lk(states().lock);
    auto it = states().by_handle.find(hwnd);
    return it == states().by_handle.end() ? nullptr : it->second.get();
}

void attach_state(HWND hwnd, std::unique_ptr<window_state> state) {
    std::unique_ptr<window_state> old;
    std::lock_guard lk(states().lock);
    auto& slot = states().by_handle[hwnd];
    old = std::move(slot);
    slot = std::move(state);
}

QWidget* parent_view_for(HWND hwnd) {
    auto style = static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_STYLE));
    if (style & WS_CHILD)
        return view_of(GetParent(hwnd));
    if (HWND owner = GetWindow(hwnd, GW_OWNER))
        return view_of(owner);
    return nullptr;
}

void init_view(HWND hwnd, QWidget* w) {
    w->setProperty("durvel_hwnd", QVariant::fromValue<qulonglong>(reinterpret_cast<std::uintptr_t>(hwnd)));
    auto style = static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_STYLE));
    if (!(style & WS_CHILD)) {
        Qt::WindowFlags f = (win::class_name(hwnd) == std::u16string(WC_DIALOG)) ? Qt::Dialog : Qt::Window;
        if (!(style & WS_CAPTION) && (style & WS_POPUP))
            f |= Qt::FramelessWindowHint;
        w->setWindowFlags(f);
        w->setWindowTitle(to_qt(win::window_text(hwnd)));
    }
    RECT rc = win::window_rect(hwnd);
    keep_view_size(hwnd, w, QSize(rc.right - rc.left, rc.bottom - rc.top));
    w->setGeometry(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
    w->setEnabled(!(style & WS_DISABLED));
    if (auto* pst = state_of(GetParent(hwnd)); pst && pst->font && (style & WS_CHILD))
        w->setFont(gdi::qfont_of(reinterpret_cast<HFONT>(pst->font)));
}

void notify_parent(HWND control, WORD code) {
    HWND parent = GetParent(control);
    if (!parent)
        return;
    SendMessage(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(control)), code),
                reinterpret_cast<LPARAM>(control));
}

HWND top_level_of(HWND hwnd) {
    HWND h = hwnd;
    while (h && (GetWindowLongPtr(h, GWL_STYLE) & WS_CHILD)) {
        HWND p = GetParent(h);
        if (!p)
            break;
        h = p;
    }
    return h;
}

UINT vk_from_qt(int k) {
    switch (k) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return VK_RETURN;
        case Qt::Key_Escape:
            return VK_ESCAPE;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            return VK_TAB;
        case Qt::Key_Backspace:
            return VK_BACK;
        case Qt::Key_Space:
            return VK_SPACE;
        case Qt::Key_Left:
            return VK_LEFT;
        case Qt::Key_Right:
            return VK_RIGHT;
        case Qt::Key_Up:
            return VK_UP;
        case Qt::Key_Down:
            return VK_DOWN;
        case Qt::Key_Delete:
            return VK_DELETE;
        case Qt::Key_Insert:
            return VK_INSERT;
        case Qt::Key_Home:
            return VK_HOME;
        case Qt::Key_End:
            return VK_END;
        case Qt::Key_PageUp:
            return VK_PRIOR;
        case Qt::Key_PageDown:
            return VK_NEXT;
        case Qt::Key_Shift:
            return VK_SHIFT;
        case Qt::Key_Control:
            return VK_CONTROL;
        case Qt::Key_Alt:
            return VK_MENU;
        default:
            break;
    }
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24)
        return VK_F1 + static_cast<UINT>(k - Qt::Key_F1);
    if ((k >= Qt::Key_A && k <= Qt::Key_Z) || (k >= Qt::Key_0 && k <= Qt::Key_9))
        return static_cast<UINT>(k);
    return 0;
}

bool route_key(HWND hwnd, int qt_key, bool down, Qt::KeyboardModifiers) {
    UINT vk = vk_from_qt(qt_key);
    if (!vk)
        return false;
    MSG m{hwnd, down ? WM_KEYDOWN : WM_KEYUP, vk, down ? 1 : static_cast<LPARAM>(0xC0000001u), 0, {0, 0}};
    return pretranslate(&m);
}

QPoint last_pointer() {
    return g_pointer;
}

left_press last_left_press() {
    return g_left_press;
}

void keep_view_size(HWND hwnd, QWidget* w, QSize size) {
    const auto style = static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_STYLE));
    const bool fixed = w->isWindow() && !(style & (WS_THICKFRAME | WS_CHILD));
    if (fixed) {
        w->setFixedSize(size.expandedTo(QSize(0, 0)));
    } else if (w->property(fixed_size_property).toBool()) {
        w->setMinimumSize(0, 0);
        w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
    w->setProperty(fixed_size_property, fixed);
}

} // namespace ui::detail

using namespace ui::detail;

namespace ui {

void attach_ui_thread() {
    if (g_pump)
        return;
    if (!qApp || QThread::currentThread() != qApp->thread())
        return;
    g_pump = new queue_pump(qApp); // owned by the application object
    qApp->installEventFilter(new input_router(g_pump));
    install_capture_router();
    win::window_hooks hooks;
    hooks.default_proc = ui_default_proc;
    hooks.creating = on_creating;
    hooks.created = on_created;
    hooks.destroyed = on_destroyed;
    win::set_window_hooks(hooks);
    register_standard_classes();
}

void add_wake_task(void (*task)()) {
    std::lock_guard lk(g_wake_tasks_mutex);
    if (std::find(g_wake_tasks.begin(), g_wake_tasks.end(), task) == g_wake_tasks.end())
        g_wake_tasks.push_back(task);
}

QWidget* view_of(HWND hwnd) {
    if (!hwnd || !IsWindow(hwnd) || win::is_message_only(hwnd))
        return nullptr;
    attach_ui_thread();
    if (!g_pump || GetWindowThreadProcessId(hwnd, nullptr) != win::message_thread_id())
        return nullptr;
    if (auto* st = state_of(hwnd); st && st->widget())
        return st->widget();
    QWidget* parent = parent_view_for(hwnd);
    auto* w = new window_view(hwnd, parent); // owned by the window's state
    init_view(hwnd, w);
    if (auto* st = state_of(hwnd)) {
        st->set_widget(w);
    } else {
        auto fresh = std::make_unique<window_state>(hwnd);
        fresh->set_widget(w);
        attach_state(hwnd, std::move(fresh));
    }
    return w;
}

HWND window_of(QWidget* widget) {
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        QVariant v = w->property("durvel_hwnd");
        if (v.isValid()) {
            auto h = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(v.toULongLong()));
            return IsWindow(h) ? h : nullptr;
        }
    }
    return nullptr;
}

void set_pretranslate_hook(pretranslate_fn fn) {
    g_pretranslate = fn;
}
void set_creating_hook(creating_fn fn) {
    g_creating = fn;
}

bool pretranslate(MSG* msg) {
    if (g_pretranslate && g_pretranslate(msg))
        return true;
    if (msg->message >= WM_KEYDOWN && msg->message <= WM_SYSCHAR && msg->hwnd) {
        HWND top = top_level_of(msg->hwnd);
        if (top && win::class_name(top) == std::u16string(WC_DIALOG))
            return IsDialogMessage(top, msg) != FALSE;
    }
    return false;
}

bool run_loop_once() {
    // A program asked to end (ui/quit.h) runs no loop further: each ends as its call returns.
    if (quit_requested())
        return false;
    attach_ui_thread();
    give_back_leave();
    MSG m;
    BOOL r = GetMessage(&m, nullptr, 0, 0);
    if (r == 0) {
        PostQuitMessage(static_cast<int>(m.wParam));
        return false;
    }
    if (r < 0)
        return false;
    if (!pretranslate(&m)) {
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
    return !quit_requested();
}

} // namespace ui

BOOL ShowWindow(HWND hWnd, int nCmdShow) {
    auto style = static_cast<DWORD>(GetWindowLongPtr(hWnd, GWL_STYLE));
    bool was = (style & WS_VISIBLE) != 0;
    bool show = nCmdShow != SW_HIDE;
    if (!IsWindow(hWnd))
        return FALSE;
    if (ui::detail::changes_show_state(hWnd, nCmdShow))
        return ui::detail::change_show_state(hWnd, nCmdShow);
    if (show != was) {
        SetWindowLongPtr(hWnd, GWL_STYLE, show ? (style | WS_VISIBLE) : (style & ~WS_VISIBLE));
        SendMessage(hWnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
    }
    if (QWidget* w = ui::view_of(hWnd)) {
        if (!show) {
            w->hide();
        } else if (w->isWindow()) {
            ui::detail::note_top_level_shown(hWnd);
            w->show();
            if (nCmdShow != SW_SHOWNA && nCmdShow != SW_SHOWNOACTIVATE) {
                if (QGuiApplication::platformName() != QLatin1String("offscreen"))
                    w->raise();
                w->activateWindow();
            }
        } else {
            w->show();
        }
    }
    return was ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hWnd) {
    if (!IsWindow(hWnd))
        return FALSE;
    for (HWND h = hWnd; h;) {
        auto style = static_cast<DWORD>(GetWindowLongPtr(h, GWL_STYLE));
        if (!(style & WS_VISIBLE))
            return FALSE;
        h = (style & WS_CHILD) ? GetParent(h) : nullptr;
    }
    return TRUE;
}

BOOL EnableWindow(HWND hWnd, BOOL bEnable) {
    if (!IsWindow(hWnd))
        return FALSE;
    auto style = static_cast<DWORD>(GetWindowLongPtr(hWnd, GWL_STYLE));
    bool was_disabled = (style & WS_DISABLED) != 0;
    bool disable = !bEnable;
    if (disable != was_disabled) {
        SetWindowLongPtr(hWnd, GWL_STYLE, disable ? (style | WS_DISABLED) : (style & ~WS_DISABLED));
        if (QWidget* w = ui::view_of(hWnd)) {
            w->setEnabled(!disable);
            // Qt disables a widget's child windows with it; an owned pop-up (a modal dialog over
            // its owner) keeps its own state.
            if (disable) {
                for (QObject* o : w->children()) {
                    auto* c = qobject_cast<QWidget*>(o);
                    HWND ch = c && c->isWindow() ? ui::window_of(c) : nullptr;
                    if (ch && !(GetWindowLongPtr(ch, GWL_STYLE) & WS_DISABLED))
                        c->setEnabled(true);
                }
            }
        }
        SendMessage(hWnd, WM_ENABLE, bEnable ? TRUE : FALSE, 0);
    }
    return was_disabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hWnd) {
    return IsWindow(hWnd) && !(GetWindowLongPtr(hWnd, GWL_STYLE) & WS_DISABLED) ? TRUE : FALSE;
}

BOOL SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags) {
    if (!IsWindow(hWnd))
        return FALSE;
    WINDOWPOS pos{hWnd, hWndInsertAfter, X, Y, cx, cy, uFlags};
    ui::detail::send_pos_changing(pos);
    hWndInsertAfter = pos.hwndInsertAfter;
    X = pos.x;
    Y = pos.y;
    cx = pos.cx;
    cy = pos.cy;
    uFlags = pos.flags;
    RECT old = win::window_rect(hWnd);
    RECT rc = old;
    if (!(uFlags & SWP_NOMOVE)) {
        rc.right = X + (old.right - old.left);
        rc.bottom = Y + (old.bottom - old.top);
        rc.left = X;
        rc.top = Y;
    }
    if (!(uFlags & SWP_NOSIZE)) {
        const LONG style = static_cast<LONG>(GetWindowLongPtr(hWnd, GWL_STYLE));
        if ((style & WS_THICKFRAME) && !(style & WS_CHILD)) {
            // A resizable top-level window keeps the minimum tracking size it asks for.
            MINMAXINFO mmi{};
            SendMessage(hWnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
            cx = std::max(cx, static_cast<int>(mmi.ptMinTrackSize.x));
            cy = std::max(cy, static_cast<int>(mmi.ptMinTrackSize.y));
            if (QWidget* v = ui::view_of(hWnd))
                v->setMinimumSize(std::max(0, static_cast<int>(mmi.ptMinTrackSize.x)),
                                  std::max(0, static_cast<int>(mmi.ptMinTrackSize.y)));
        }
        rc.right = rc.left + std::max(cx, 0);
        rc.bottom = rc.top + std::max(cy, 0);
    }
    win::set_window_rect(hWnd, rc);
    QWidget* w = ui::view_of(hWnd);
    // An unchanged rectangle leaves the view as its window procedure last shaped it.
    const bool same =
        rc.left == old.left && rc.top == old.top && rc.right == old.right && rc.bottom == old.bottom;
    if (w && !same) {
        int view_height = rc.bottom - rc.top;
        // A combo box's height includes its drop-down list; the view shows the closed box.
        if (auto* combo = qobject_cast<QComboBox*>(w))
            view_height = std::min(view_height, combo->sizeHint().height());
        ui::detail::keep_view_size(hWnd, w, QSize(rc.right - rc.left, view_height));
        w->setGeometry(rc.left, rc.top, rc.right - rc.left, view_height);
    }
    if (w && !(uFlags & SWP_NOZORDER)) {
        if (hWndInsertAfter == HWND_BOTTOM)
            w->lower();
        else if (hWndInsertAfter == HWND_TOP || hWndInsertAfter == HWND_TOPMOST)
            w->raise();
    }
    if (rc.left != old.left || rc.top != old.top)
        SendMessage(hWnd, WM_MOVE, 0,
                    MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(rc.left)),
                               static_cast<WORD>(static_cast<SHORT>(rc.top))));
    if (rc.right - rc.left != old.right - old.left || rc.bottom - rc.top != old.bottom - old.top)
        SendMessage(hWnd, WM_SIZE, ui::detail::size_kind(hWnd),
                    MAKELPARAM(static_cast<WORD>(rc.right - rc.left), static_cast<WORD>(rc.bottom - rc.top)));
    if (uFlags & SWP_SHOWWINDOW)
        ShowWindow(hWnd, (uFlags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    else if (uFlags & SWP_HIDEWINDOW)
        ShowWindow(hWnd, SW_HIDE);
    return TRUE;
}

BOOL MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL) {
    return SetWindowPos(hWnd, nullptr, X, Y, nWidth, nHeight, SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL GetWindowRect(HWND hWnd, RECT* r) {
    if (!r || !IsWindow(hWnd))
        return FALSE;
    RECT rc = win::window_rect(hWnd);
    QPoint o = screen_origin(hWnd);
    *r = RECT{o.x(), o.y(), o.x() + (rc.right - rc.left), o.y() + (rc.bottom - rc.top)};
    return TRUE;
}

BOOL GetClientRect(HWND hWnd, RECT* r) {
    if (!r || !IsWindow(hWnd))
        return FALSE;
    RECT rc = win::window_rect(hWnd);
    *r = RECT{0, 0, rc.right - rc.left, rc.bottom - rc.top};
    return TRUE;
}

BOOL ClientToScreen(HWND hWnd, POINT* p) {
    if (!p || !IsWindow(hWnd))
        return FALSE;
    QPoint o = screen_origin(hWnd);
    p->x += o.x();
    p->y += o.y();
    return TRUE;
}

BOOL GetCursorPos(POINT* lpPoint) {
    if (!lpPoint)
        return FALSE;
    if (g_cursor_known) {
        *lpPoint = g_cursor;
    } else {
        QPoint p = QCursor::pos();
        *lpPoint = POINT{p.x(), p.y()};
    }
    return TRUE;
}

BOOL ScreenToClient(HWND hWnd, POINT* p) {
    if (!p || !IsWindow(hWnd))
        return FALSE;
    QPoint o = screen_origin(hWnd);
    p->x -= o.x();
    p->y -= o.y();
    return TRUE;
}

int MapWindowPoints(HWND from, HWND to, POINT* pts, UINT n) {
    QPoint a = from ? screen_origin(from) : QPoint();
    QPoint b = to ? screen_origin(to) : QPoint();
    QPoint d = a - b;
    for (UINT i = 0; pts && i < n; ++i) {
        pts[i].x += d.x();
        pts[i].y += d.y();
    }
    return MAKELONG(static_cast<WORD>(static_cast<SHORT>(d.x())),
                    static_cast<WORD>(static_cast<SHORT>(d.y())));
}

HWND GetFocus() {
    return ui::window_of(QApplication::focusWidget());
}

HWND SetFocus(HWND hWnd) {
    HWND old = GetFocus();
    if (QWidget* w = ui::view_of(hWnd)) {
        if (QWidget* top = w->window(); top && !top->isActiveWindow() && top->isVisible())
            QApplication::setActiveWindow(top);
        w->setFocus(Qt::OtherFocusReason);
    }
    return old;
}

HWND GetActiveWindow() {
    return ui::window_of(QApplication::activeWindow());
}

HWND SetActiveWindow(HWND hWnd) {
    HWND old = GetActiveWindow();
    if (QWidget* w = ui::view_of(hWnd))
        QApplication::setActiveWindow(w->window());
    return old;
}

BOOL SetForegroundWindow(HWND hWnd) {
    // Brought in front of the desktop's other windows, as well as made active.
    if (QWidget* w = ui::view_of(hWnd)) {
        w->window()->raise();
        w->window()->activateWindow();
    }
    SetActiveWindow(hWnd);
    return IsWindow(hWnd);
}

HWND SetCapture(HWND hWnd) {
    HWND old = g_capture;
    g_capture = hWnd;
    if (old && old != hWnd)
        SendMessage(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hWnd));
    return old;
}

BOOL ReleaseCapture() {
    HWND old = g_capture;
    g_capture = nullptr;
    if (old)
        SendMessage(old, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND GetCapture() {
    return IsWindow(g_capture) ? g_capture : nullptr;
}

BOOL InvalidateRect(HWND hWnd, const RECT* r, BOOL) {
    QWidget* w = ui::view_of(hWnd);
    if (!w)
        return FALSE;
    if (r)
        w->update(r->left, r->top, r->right - r->left, r->bottom - r->top);
    else
        w->update();
    return TRUE;
}

BOOL UpdateWindow(HWND hWnd) {
    QWidget* w = ui::view_of(hWnd);
    if (!w)
        return FALSE;
    if (w->isVisible())
        w->repaint();
    return TRUE;
}

BOOL RedrawWindow(HWND hWnd, const RECT* r, void*, UINT flags) {
    InvalidateRect(hWnd, r, TRUE);
    if (flags & RDW_UPDATENOW)
        UpdateWindow(hWnd);
    return TRUE;
}

LRESULT SendDlgItemMessage(HWND hDlg, int id, UINT Msg, WPARAM wParam, LPARAM lParam) {
    HWND h = GetDlgItem(hDlg, id);
    return h ? SendMessage(h, Msg, wParam, lParam) : 0;
}

BOOL SetDlgItemText(HWND hDlg, int id, LPCWSTR s) {
    HWND h = GetDlgItem(hDlg, id);
    return h ? SetWindowText(h, s) : FALSE;
}

UINT GetDlgItemText(HWND hDlg, int id, LPWSTR s, int cch) {
    if (s && cch > 0)
        s[0] = 0;
    HWND h = GetDlgItem(hDlg, id);
    return h ? static_cast<UINT>(GetWindowText(h, s, cch)) : 0;
}

BOOL SetDlgItemInt(HWND hDlg, int id, UINT v, BOOL bSigned) {
    std::u16string s = (bSigned ? QString::number(static_cast<int>(v)) : QString::number(v)).toStdU16String();
    return SetDlgItemText(hDlg, id, s.c_str());
}

UINT GetDlgItemInt(HWND hDlg, int id, BOOL* ok, BOOL bSigned) {
    if (ok)
        *ok = FALSE;
    HWND h = GetDlgItem(hDlg, id);
    if (!h)
        return 0;
    // Controls keep their text in their views, so it is asked for, not read from the record.
    std::u16string buf(static_cast<size_t>(GetWindowTextLength(h)) + 1, u'\0');
    GetWindowText(h, buf.data(), static_cast<int>(buf.size()));
    QString t = QString::fromUtf16(buf.c_str());
    t = t.trimmed();
    bool good = false;
    qlonglong v = t.toLongLong(&good);
    if (!good || (!bSigned && v < 0) || v > (bSigned ? 0x7FFFFFFFLL : 0xFFFFFFFFLL) || v < -0x80000000LL)
        return 0;
    if (ok)
        *ok = TRUE;
    return static_cast<UINT>(v);
}

BOOL CheckDlgButton(HWND hDlg, int id, UINT uCheck) {
    HWND h = GetDlgItem(hDlg, id);
    if (!h)
        return FALSE;
    SendMessage(h, BM_SETCHECK, uCheck, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND hDlg, int id) {
    HWND h = GetDlgItem(hDlg, id);
    return h ? static_cast<UINT>(SendMessage(h, BM_GETCHECK, 0, 0)) : 0;
}

BOOL CheckRadioButton(HWND hDlg, int first, int last, int check) {
    for (int id = first; id <= last; ++id) {
        if (HWND h = GetDlgItem(hDlg, id))
            SendMessage(h, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    return TRUE;
}

int GetSystemMetrics(int nIndex) {
    if (int value = 0; ui::detail::desktop_metric(nIndex, &value))
        return value;
    switch (nIndex) {
        case SM_CXVSCROLL:
        case SM_CYHSCROLL:
            return 17;
        default:
            return 0;
    }
}

namespace {
int wait_cursor_count = 0; // UI thread only
} // namespace

void ui::begin_wait_cursor() {
    if (wait_cursor_count++ == 0 && QGuiApplication::instance())
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

void ui::end_wait_cursor() {
    if (wait_cursor_count == 0)
        return;
    if (--wait_cursor_count == 0 && QGuiApplication::instance())
        QGuiApplication::restoreOverrideCursor();
}

int ui::wait_cursor_depth() {
    return wait_cursor_count;
}

ui::input_hold::input_hold(std::function<void()> on_leave)
    : on_leave_(std::move(on_leave)), modal_depth_(modal_stack().size()), outer_depth_(g_input_holds.size()) {
    g_input_holds.push_back(hold_record{modal_depth_, &on_leave_});
}

ui::input_hold::~input_hold() {
    g_input_holds.resize(outer_depth_);
}

bool ui::input_held() {
    return !g_input_holds.empty();
}

void ui::set_leave_control(HWND control) {
    if (QWidget* view = view_of(control))
        view->setProperty("durvel_leaves", true);
}

void ui::take_leave_requests(HWND dialog) {
    if (QWidget* view = view_of(dialog))
        view->setProperty("durvel_takes_leave", true);
}

bool ui::leave_kept() {
    return g_kept_leave.has_value();
}

void ui::drop_leave() {
    g_kept_leave.reset();
}
