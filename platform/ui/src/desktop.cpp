#include "desktop_internal.h"

#include "view.h"

#include "win/trace.h"

#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>

namespace ui {

namespace {

std::mutex g_set_monitors_mutex;
std::optional<std::vector<monitor>> g_set_monitors; // guarded by g_set_monitors_mutex

RECT rect_of(const QRect& r) {
    return RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

bool offscreen() {
    return QGuiApplication::platformName() == QLatin1String("offscreen");
}

HMONITOR handle_of(std::size_t index) {
    return reinterpret_cast<HMONITOR>(static_cast<std::uintptr_t>(index + 1));
}

LONG overlap(const RECT& a, const RECT& b) {
    const LONG w = std::min(a.right, b.right) - std::max(a.left, b.left);
    const LONG h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    return w > 0 && h > 0 ? w * h : 0;
}

// Squared distance from a point to a rectangle (0 inside).
long long distance(const RECT& r, POINT p) {
    const long long dx = p.x < r.left ? r.left - p.x : p.x >= r.right ? p.x - r.right + 1 : 0;
    const long long dy = p.y < r.top ? r.top - p.y : p.y >= r.bottom ? p.y - r.bottom + 1 : 0;
    return dx * dx + dy * dy;
}

HMONITOR pick(const std::vector<monitor>& list, const RECT& r, DWORD flags) {
    LONG best = 0;
    std::size_t found = list.size();
    for (std::size_t i = 0; i < list.size(); ++i) {
        const LONG o = overlap(list[i].area, r);
        if (o > best) {
            best = o;
            found = i;
        }
    }
    if (found < list.size())
        return handle_of(found);
    if (list.empty() || flags == MONITOR_DEFAULTTONULL)
        return nullptr;
    if (flags != MONITOR_DEFAULTTONEAREST)
        return handle_of(0);
    const POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    std::size_t nearest = 0;
    for (std::size_t i = 1; i < list.size(); ++i)
        if (distance(list[i].area, centre) < distance(list[nearest].area, centre))
            nearest = i;
    return handle_of(nearest);
}

} // namespace

std::vector<monitor> monitors() {
    {
        std::lock_guard lock(g_set_monitors_mutex);
        if (g_set_monitors)
            return *g_set_monitors;
    }
    std::vector<monitor> list;
    if (!QGuiApplication::instance() || offscreen()) {
        const RECT whole{0, 0, 1920, 1080};
        list.push_back({whole, whole});
        return list;
    }
    QScreen* primary = QGuiApplication::primaryScreen();
    if (primary)
        list.push_back({rect_of(primary->geometry()), rect_of(primary->availableGeometry())});
    for (QScreen* s : QGuiApplication::screens())
        if (s != primary)
            list.push_back({rect_of(s->geometry()), rect_of(s->availableGeometry())});
    if (list.empty()) {
        const RECT whole{0, 0, 1920, 1080};
        list.push_back({whole, whole});
    }
    return list;
}

void set_monitors(std::vector<monitor> list) {
    std::lock_guard lock(g_set_monitors_mutex);
    if (list.empty())
        g_set_monitors.reset();
    else
        g_set_monitors = std::move(list);
}

namespace detail {

bool desktop_metric(int index, int* value) {
    const std::vector<monitor> list = monitors();
    const monitor& primary = list.front();
    switch (index) {
        case SM_CXSCREEN:
            *value = primary.area.right - primary.area.left;
            return true;
        case SM_CYSCREEN:
            *value = primary.area.bottom - primary.area.top;
            return true;
        case SM_CXFULLSCREEN:
        case SM_CXMAXIMIZED:
            *value = primary.work.right - primary.work.left;
            return true;
        case SM_CYFULLSCREEN:
        case SM_CYMAXIMIZED:
            *value = primary.work.bottom - primary.work.top;
            return true;
        case SM_CMONITORS:
            *value = static_cast<int>(list.size());
            return true;
        default:
            return false;
    }
}

void send_pos_changing(WINDOWPOS& pos) {
    if (pos.flags & SWP_NOSENDCHANGING)
        return;
    SendMessage(pos.hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
}

namespace {

// Where a window dragged to `r` may lie: on the work area of the monitor the pointer is on, all of it
// when it fits there, else from its top-left corner.
RECT kept_on_screen(const RECT& r, QPoint pointer) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (!GetMonitorInfoW(MonitorFromPoint(POINT{pointer.x(), pointer.y()}, MONITOR_DEFAULTTONEAREST), &info))
        return r;
    const RECT& work = info.rcWork;
    const LONG width = r.right - r.left;
    const LONG height = r.bottom - r.top;
    const LONG left = std::max(work.left, std::min(r.left, work.right - width));
    const LONG top = std::max(work.top, std::min(r.top, work.bottom - height));
    return RECT{left, top, left + width, top + height};
}

// Follows the pointer for one move loop: once the pointer left the place of the press, every pointer
// step moves the window by what the pointer moved since the press, after WM_MOVING. The loop takes the
// mouse input of its own window only (another window's stays that window's) and ends when the left
// button is up: its release, a move without it (the release went elsewhere), or the button seen up.
class move_tracker final : public QObject {
public:
    move_tracker(HWND hwnd, QWidget* view, QPoint press, QEventLoop& loop)
        : hwnd_(hwnd), view_(view), press_(press), loop_(loop), modal_(QApplication::activeModalWidget()) {
        GetWindowRect(hwnd, &origin_);
        // What a release never seen leaves behind ends the loop too: the button up in a later event, the
        // window gone, disabled under a modal box or hidden.
        QObject::connect(&check_, &QTimer::timeout, this, [this] {
            if (!(QGuiApplication::mouseButtons() & Qt::LeftButton) || !IsWindow(hwnd_) ||
                !IsWindowEnabled(hwnd_) || !view_ || !view_->isVisible() ||
                QApplication::activeModalWidget() != modal_)
                loop_.quit();
        });
        check_.start(50);
    }

    bool eventFilter(QObject* o, QEvent* e) override {
        const QEvent::Type type = e->type();
        if (type != QEvent::MouseMove && type != QEvent::MouseButtonPress &&
            type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick)
            return false;
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || !view_ || w->window() != view_->window())
            return false;
        auto* me = static_cast<QMouseEvent*>(e);
        if (type == QEvent::MouseMove && (me->buttons() & Qt::LeftButton))
            follow(me->globalPosition().toPoint());
        else if (type == QEvent::MouseMove ||
                 (type == QEvent::MouseButtonRelease && me->button() == Qt::LeftButton))
            loop_.quit();
        return true; // the loop's own input, as the system's move loop takes it
    }

    void follow(QPoint pointer) {
        if (!moved_ && pointer == press_)
            return; // a press not moved yet moves nothing
        moved_ = true;
        if (!IsWindow(hwnd_)) {
            loop_.quit();
            return;
        }
        const QPoint by = pointer - press_;
        RECT r{origin_.left + by.x(), origin_.top + by.y(), origin_.right + by.x(), origin_.bottom + by.y()};
        // A top-level window stays on the screen; a child moves inside its parent, in its coordinates.
        const bool child = (GetWindowLongPtr(hwnd_, GWL_STYLE) & WS_CHILD) != 0;
        if (!child)
            r = kept_on_screen(r, pointer);
        SendMessage(hwnd_, WM_MOVING, 0, reinterpret_cast<LPARAM>(&r));
        POINT place{r.left, r.top};
        if (child)
            ScreenToClient(GetParent(hwnd_), &place);
        SetWindowPos(hwnd_, nullptr, place.x, place.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

private:
    HWND hwnd_;
    QPointer<QWidget> view_;
    QPoint press_;
    QEventLoop& loop_;
    QPointer<QWidget> modal_;
    QTimer check_;
    RECT origin_{};
    bool moved_ = false;
};

bool g_grabbed = false;      // UI thread only
bool g_move_looping = false; // UI thread only

} // namespace

void run_move_loop(HWND hwnd) {
    if (g_move_looping || !IsWindow(hwnd) || !qApp)
        return;
    QWidget* view = view_of(hwnd);
    if (!view)
        return;
    // Only a press held on this window moves it: a press already released before its message came
    // through starts nothing, and one on another window (a modal box's button) stays that window's.
    const left_press press = last_left_press();
    if (!(QGuiApplication::mouseButtons() & Qt::LeftButton) || !press.window ||
        press.window != view->window())
        return;
    g_move_looping = true;
    SendMessage(hwnd, WM_ENTERSIZEMOVE, 0, 0);
    {
        QPointer<QWidget> grabbed = view->window();
        QEventLoop loop;
        move_tracker tracker(hwnd, grabbed, press.at, loop);
        qApp->installEventFilter(&tracker);
        grabbed->grabMouse();
        // The pointer may have moved on before this message came through.
        tracker.follow(last_pointer());
        loop.exec();
        if (grabbed)
            grabbed->releaseMouse();
        qApp->removeEventFilter(&tracker);
    }
    g_move_looping = false;
    if (IsWindow(hwnd))
        SendMessage(hwnd, WM_EXITSIZEMOVE, 0, 0);
}

void note_top_level_shown(HWND hwnd) {
    if (g_grabbed)
        return;
    const char* file = std::getenv(screenshot_variable);
    if (!file || !*file)
        return;
    g_grabbed = true;
    QPointer<QWidget> view = view_of(hwnd);
    const QString target = QString::fromLocal8Bit(file);
    QTimer::singleShot(0, qApp, [view, target] {
        if (!view)
            return;
        if (!view->grab().save(target, "PNG"))
            win::trace("desktop: the first window could not be saved to %s",
                       target.toLocal8Bit().constData());
    });
}

} // namespace detail

} // namespace ui

HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags) {
    RECT r{};
    if (!GetWindowRect(hwnd, &r))
        return flags == MONITOR_DEFAULTTONULL ? nullptr : ui::pick(ui::monitors(), RECT{0, 0, 1, 1}, flags);
    if (r.right <= r.left)
        r.right = r.left + 1;
    if (r.bottom <= r.top)
        r.bottom = r.top + 1;
    return ui::pick(ui::monitors(), r, flags);
}

HMONITOR MonitorFromPoint(POINT point, DWORD flags) {
    return ui::pick(ui::monitors(), RECT{point.x, point.y, point.x + 1, point.y + 1}, flags);
}

BOOL GetMonitorInfoW(HMONITOR handle, MONITORINFO* info) {
    if (!info || info->cbSize < sizeof(MONITORINFO))
        return FALSE;
    const auto index = reinterpret_cast<std::uintptr_t>(handle);
    const std::vector<ui::monitor> list = ui::monitors();
    if (index == 0 || index > list.size())
        return FALSE;
    info->rcMonitor = list[index - 1].area;
    info->rcWork = list[index - 1].work;
    info->dwFlags = index == 1 ? MONITORINFOF_PRIMARY : 0;
    if (info->cbSize >= sizeof(MONITORINFOEXW)) {
        auto* ex = static_cast<MONITORINFOEXW*>(info);
        const std::string name = "\\\\.\\DISPLAY" + std::to_string(index);
        std::fill(std::begin(ex->szDevice), std::end(ex->szDevice), u'\0');
        std::copy_n(name.begin(), std::min<std::size_t>(name.size(), CCHDEVICENAME - 1), ex->szDevice);
    }
    return TRUE;
}
