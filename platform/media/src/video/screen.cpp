#include "screen.h"

#include "media/ddraw.h"
#include "ui/wake_task.h"
#include "ui/window.h"
#include "win/wake.h"

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QThread>
#include <QWidget>

#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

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
    ~screen_view() override;

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o == parentWidget() && e->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        return false;
    }
    void paintEvent(QPaintEvent*) override;

private:
    HWND hwnd_;
    QImage shown_; // the opaque copy of a layer that is not opaque itself, kept between paints
};

struct layer {
    // Made on the user-interface thread; other threads only ask it for repaints, under g_mutex,
    // and its destructor clears it under g_mutex, so no repaint reaches it once it goes.
    screen_view* view = nullptr;
    screen_target target;
    // Another thread asked for a repaint that the user-interface thread has not made yet.
    bool repaint_asked = false;
};

std::recursive_mutex g_mutex;
std::map<HWND, layer> g_layers; // guarded by g_mutex
// Pictures replaced (a resize) or dropped (the view went) while a context from window_screen_dc
// still had them selected: they stay until that context is released. Guarded by g_mutex.
std::vector<HBITMAP> g_retired;

bool on_ui_thread() {
    return qApp && QThread::currentThread() == qApp->thread();
}

// Called with g_mutex held. The window layer refuses to delete a bitmap selected into a context.
void free_target(screen_target& t) {
    if (t.dib && !DeleteObject(t.dib))
        g_retired.push_back(t.dib);
    t = screen_target{};
}

// Frees the retired pictures no context holds any more. Called with g_mutex held.
void free_retired() {
    std::erase_if(g_retired, [](HBITMAP b) { return DeleteObject(b) != FALSE; });
}

// On the user-interface thread, at a wake-up of its queue: the repaints other threads asked for.
void make_asked_repaints() {
    std::lock_guard lk(g_mutex);
    for (auto& [hwnd, l] : g_layers) {
        if (!l.repaint_asked)
            continue;
        l.repaint_asked = false;
        if (l.view)
            l.view->update();
    }
}

// Asks the views of these windows (all when null) to repaint: at once on the user-interface
// thread; from any other the request is noted under the screens' lock and the window's thread is
// woken through its queue, once until it made the repaints (many blits, one repaint).
void show_again(HWND only) {
    const bool here = on_ui_thread();
    HWND wake = nullptr;
    {
        std::lock_guard lk(g_mutex);
        for (auto& [hwnd, l] : g_layers) {
            if (!l.view || (only != nullptr && hwnd != only))
                continue;
            if (here) {
                l.view->update();
            } else if (!l.repaint_asked) {
                l.repaint_asked = true;
                wake = wake ? wake : hwnd;
            }
        }
    }
    // Every view lives on the user-interface thread: waking one window's thread wakes them all.
    if (wake == nullptr || win::wake_window_thread(wake))
        return;
    // That window went away meanwhile: another wakes the thread, else the requests noted for the
    // windows that stay would wait for ever (a noted request wakes nobody again).
    std::vector<HWND> others;
    {
        std::lock_guard lk(g_mutex);
        for (auto& [hwnd, l] : g_layers)
            if (l.view && hwnd != wake)
                others.push_back(hwnd);
    }
    for (HWND hwnd : others)
        if (win::wake_window_thread(hwnd))
            return;
}

screen_view::~screen_view() {
    std::lock_guard lk(g_mutex);
    for (auto& [hwnd, l] : g_layers) {
        if (l.view == this)
            l.view = nullptr;
    }
}

void screen_view::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    {
        std::lock_guard lk(g_mutex);
        auto it = g_layers.find(hwnd_);
        const screen_target* layer =
            it != g_layers.end() && it->second.target.bits ? &it->second.target : nullptr;
        // While the layer covers the whole view, what lies below it need not be painted first at
        // every repaint; a layer not (yet) of the view's size lets the window below show again.
        const bool covers = layer && layer->width >= width() && layer->height >= height();
        if (covers != testAttribute(Qt::WA_OpaquePaintEvent)) {
            setAttribute(Qt::WA_OpaquePaintEvent, covers);
            if (!covers && parentWidget())
                parentWidget()->update(geometry());
        }
        if (!layer)
            return;
        const screen_target& t = *layer;
        // An opaque layer is shown as it is, under the lock: drawing threads write it meanwhile.
        if (t.opaque && !any_overlay_shown()) {
            p.drawImage(QPoint(0, 0), QImage(t.bits, t.width, t.height, t.stride, QImage::Format_RGB32));
            return;
        }
        if (shown_.width() != t.width || shown_.height() != t.height)
            shown_ = QImage(t.width, t.height, QImage::Format_RGB32);
        for (int y = 0; y < t.height; ++y)
            copy_opaque(reinterpret_cast<DWORD*>(shown_.scanLine(y)),
                        reinterpret_cast<const DWORD*>(t.bits + static_cast<ptrdiff_t>(y) * t.stride),
                        t.width);
    }
    // Overlays go over the copy: the layer keeps the primary's own pixels for the next composition.
    if (any_overlay_shown())
        compose_overlays(hwnd_, shown_.bits(), shown_.width(), shown_.height(),
                         static_cast<int>(shown_.bytesPerLine()));
    p.drawImage(QPoint(0, 0), shown_);
}

} // namespace

std::unique_lock<std::recursive_mutex> lock_screens() {
    return std::unique_lock(g_mutex);
}

// The layer's pixels are X8R8G8B8, as the surfaces blitted to it: the top byte means nothing there
// (a colour fill of 0 leaves it 0), while the toolkit's RGB32 wants it 0xFF, else a picture of the
// window shows those pixels transparent.
void copy_opaque(DWORD* to, const DWORD* from, int n) {
    int x = 0;
#if defined(__SSE2__)
    // Four pixels a step: the layer is copied at every present.
    const __m128i top = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    for (; x + 4 <= n; x += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + x),
                         _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from + x)), top));
#endif
    for (; x < n; ++x)
        to[x] = from[x] | 0xFF000000u;
}

void make_opaque(BYTE* bits, int stride, const RECT& r) {
    for (LONG y = r.top; y < r.bottom; ++y) {
        auto* row = reinterpret_cast<DWORD*>(bits + static_cast<ptrdiff_t>(y) * stride);
        for (LONG x = r.left; x < r.right; ++x)
            row[x] |= 0xFF000000u;
    }
}

void set_layer_opaque(HWND hwnd, bool opaque) {
    std::lock_guard lk(g_mutex);
    auto it = g_layers.find(hwnd);
    if (it != g_layers.end())
        it->second.target.opaque = opaque;
}

bool screen_of(HWND hwnd, screen_target& out) {
    if (!IsWindow(hwnd))
        return false;
    RECT rc{0, 0, 0, 0};
    GetClientRect(hwnd, &rc);
    const int w = std::max<LONG>(1, rc.right - rc.left);
    const int h = std::max<LONG>(1, rc.bottom - rc.top);
    std::lock_guard lk(g_mutex);
    layer& l = g_layers[hwnd];
    if (on_ui_thread() && !l.view) {
        if (QWidget* v = ui::view_of(hwnd)) {
            ui::add_wake_task(make_asked_repaints);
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
        l.target.opaque = false; // a fresh picture is all zeros
        l.target.dib = media::create_top_down_dib(w, h, 32, &l.target.bits);
        if (!l.target.dib)
            return false;
        l.target.width = w;
        l.target.height = h;
        l.target.stride = w * 4;
    }
    out = l.target;
    return true;
}

void screen_changed(HWND hwnd) {
    if (hwnd)
        show_again(hwnd);
}

void all_screens_changed() {
    show_again(nullptr);
}

} // namespace media::detail

namespace media {

bool presented_pixels(HWND hwnd, std::vector<DWORD>& rows, int& width, int& height) {
    {
        auto lk = detail::lock_screens();
        auto it = detail::g_layers.find(hwnd);
        if (it == detail::g_layers.end() || !it->second.target.bits)
            return false;
        const auto& t = it->second.target;
        width = t.width;
        height = t.height;
        rows.resize(static_cast<size_t>(t.width) * t.height);
        for (int y = 0; y < t.height; ++y)
            detail::copy_opaque(&rows[static_cast<size_t>(y) * t.width],
                                reinterpret_cast<const DWORD*>(t.bits + static_cast<size_t>(y) * t.stride),
                                t.width);
    }
    // What the screen shows: the overlays over the primary's pixels.
    detail::compose_overlays(hwnd, reinterpret_cast<BYTE*>(rows.data()), width, height, width * 4);
    return true;
}

namespace {
// The contexts window_screen_dc gave this thread; each keeps the screens' lock until released.
thread_local std::vector<HDC> t_screen_dcs;
} // namespace

HDC window_screen_dc(HWND hwnd) {
    auto lk = detail::lock_screens();
    detail::screen_target t;
    if (!detail::screen_of(hwnd, t))
        return nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    if (dc && !SelectObject(dc, t.dib)) {
        DeleteDC(dc);
        return nullptr;
    }
    if (dc) {
        // What the caller draws through the context is of no known top byte.
        detail::set_layer_opaque(hwnd, false);
        t_screen_dcs.push_back(dc);
        lk.release(); // the layer stays locked while the caller draws on it
    }
    return dc;
}

void release_window_screen_dc(HWND hwnd, HDC dc) {
    const auto held = std::find(t_screen_dcs.begin(), t_screen_dcs.end(), dc);
    if (dc == nullptr || held == t_screen_dcs.end())
        return;
    DeleteDC(dc);
    t_screen_dcs.erase(held);
    detail::free_retired();   // the picture this context drew on, if the window was resized meanwhile
    detail::g_mutex.unlock(); // taken in window_screen_dc
    detail::screen_changed(hwnd);
}

} // namespace media
