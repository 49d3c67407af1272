#include "screen.h"

#include "media/ddraw.h"
#include "ui/window.h"

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QThread>
#include <QWidget>

#include <cstring>
#include <map>
#include <mutex>

namespace media::detail {
namespace {

// Paints the layer over the window's view; the mouse goes through to the view.
class screen_view final : public QWidget {
public:
    screen_view(QWidget* parent, HWND hwnd) : QWidget(parent), hwnd_(hwnd) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        parent->installEventFilter(this);
        setGeometry(parent->rect());
        raise();
        show();
    }
    screen_target target;

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o == parentWidget() && e->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        return false;
    }
    void paintEvent(QPaintEvent*) override {
        if (!target.bits)
            return;
        QImage shown(target.bits, target.width, target.height, target.stride, QImage::Format_RGB32);
        if (any_overlay_shown()) {
            // Overlays go over a copy: the layer keeps the primary's own pixels for the next composition.
            shown = shown.copy();
            compose_overlays(hwnd_, shown.bits(), shown.width(), shown.height(),
                             static_cast<int>(shown.bytesPerLine()));
        }
        QPainter p(this);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(QPoint(0, 0), shown);
    }

private:
    HWND hwnd_;
};

struct layer {
    QPointer<screen_view> view;
    screen_target target;
};

std::mutex g_mutex;
std::map<HWND, layer> g_layers;

bool on_ui_thread() {
    return qApp && QThread::currentThread() == qApp->thread();
}

void free_target(screen_target& t) {
    if (t.dib)
        DeleteObject(t.dib);
    t = screen_target{};
}

} // namespace

bool screen_of(HWND hwnd, screen_target& out) {
    if (!IsWindow(hwnd))
        return false;
    RECT rc{0, 0, 0, 0};
    GetClientRect(hwnd, &rc);
    const int w = std::max<LONG>(1, rc.right - rc.left);
    const int h = std::max<LONG>(1, rc.bottom - rc.top);
    std::lock_guard lk(g_mutex);
    layer& l = g_layers[hwnd];
    if (!l.view && on_ui_thread()) {
        if (QWidget* v = ui::view_of(hwnd)) {
            l.view = new screen_view(v, hwnd); // owned by the window's view, goes with it
            QObject::connect(v, &QObject::destroyed, [hwnd] {
                std::lock_guard lk2(g_mutex);
                auto it = g_layers.find(hwnd);
                if (it != g_layers.end()) {
                    free_target(it->second.target);
                    g_layers.erase(it);
                }
            });
        }
    }
    if (l.target.width != w || l.target.height != h) {
        free_target(l.target);
        l.target.dib = media::create_top_down_dib(w, h, 32, &l.target.bits);
        if (!l.target.dib)
            return false;
        l.target.width = w;
        l.target.height = h;
        l.target.stride = w * 4;
    }
    if (l.view)
        l.view->target = l.target;
    out = l.target;
    return true;
}

void screen_changed(HWND hwnd) {
    std::lock_guard lk(g_mutex);
    auto it = g_layers.find(hwnd);
    if (it == g_layers.end() || !it->second.view)
        return;
    if (on_ui_thread())
        it->second.view->update();
    else
        QMetaObject::invokeMethod(it->second.view.data(), "update", Qt::QueuedConnection);
}

void all_screens_changed() {
    std::lock_guard lk(g_mutex);
    for (auto& [hwnd, l] : g_layers) {
        if (!l.view)
            continue;
        if (on_ui_thread())
            l.view->update();
        else
            QMetaObject::invokeMethod(l.view.data(), "update", Qt::QueuedConnection);
    }
}

} // namespace media::detail

namespace media {

bool presented_pixels(HWND hwnd, std::vector<DWORD>& rows, int& width, int& height) {
    {
        std::lock_guard lk(detail::g_mutex);
        auto it = detail::g_layers.find(hwnd);
        if (it == detail::g_layers.end() || !it->second.target.bits)
            return false;
        const auto& t = it->second.target;
        width = t.width;
        height = t.height;
        rows.resize(static_cast<size_t>(t.width) * t.height);
        for (int y = 0; y < t.height; ++y)
            std::memcpy(&rows[static_cast<size_t>(y) * t.width], t.bits + static_cast<size_t>(y) * t.stride,
                        static_cast<size_t>(t.width) * 4);
    }
    // What the screen shows: the overlays over the primary's pixels.
    detail::compose_overlays(hwnd, reinterpret_cast<BYTE*>(rows.data()), width, height, width * 4);
    return true;
}

HDC window_screen_dc(HWND hwnd) {
    detail::screen_target t;
    if (!detail::screen_of(hwnd, t))
        return nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    if (dc && !SelectObject(dc, t.dib)) {
        DeleteDC(dc);
        return nullptr;
    }
    return dc;
}

void release_window_screen_dc(HWND hwnd, HDC dc) {
    if (dc)
        DeleteDC(dc);
    detail::screen_changed(hwnd);
}

} // namespace media
