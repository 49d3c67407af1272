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

// Follows the pointer for one move loop: every pointer step moves the window by what the pointer
// moved since the press, after WM_MOVING; the left button's release ends it.
class move_tracker final : public QObject {
public:
    move_tracker(HWND hwnd, QEventLoop& loop) : hwnd_(hwnd), loop_(loop), start_(last_pointer()) {
        GetWindowRect(hwnd, &origin_);
    }

    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::MouseMove) {
            step(static_cast<QMouseEvent*>(e)->globalPosition().toPoint());
            return true;
        }
        if (e->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
            loop_.quit();
            return true;
        }
        return false;
    }

private:
    void step(QPoint pointer) {
        if (!IsWindow(hwnd_)) {
            loop_.quit();
            return;
        }
        const QPoint moved = pointer - start_;
        RECT r{origin_.left + moved.x(), origin_.top + moved.y(), origin_.right + moved.x(),
               origin_.bottom + moved.y()};
        SendMessage(hwnd_, WM_MOVING, 0, reinterpret_cast<LPARAM>(&r));
        SetWindowPos(hwnd_, nullptr, r.left, r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

    HWND hwnd_;
    QEventLoop& loop_;
    QPoint start_;
    RECT origin_{};
};

bool g_grabbed = false; // UI thread only

} // namespace

void run_move_loop(HWND hwnd) {
    if (!IsWindow(hwnd) || !qApp)
        return;
    // A press already released before its message came through starts nothing.
    if (!(QGuiApplication::mouseButtons() & Qt::LeftButton))
        return;
    SendMessage(hwnd, WM_ENTERSIZEMOVE, 0, 0);
    {
        QEventLoop loop;
        move_tracker tracker(hwnd, loop);
        qApp->installEventFilter(&tracker);
        loop.exec();
        qApp->removeEventFilter(&tracker);
    }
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
