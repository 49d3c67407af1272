/*
 * Shows one picture in a centred popup window for a set time. The settings are module-wide and are
 * read when a splash is created, so they must be set before show. The timer destroys the window,
 * and PostNcDestroy then deletes the object.
 */
#include "skin/splash_wnd.h"

namespace {

constexpr UINT_PTR splash_timer = 1;
constexpr const WCHAR* splash_class = u"DurvelSplash";

// Module-wide splash state, used on the UI thread only.
bool g_enabled = false;
UINT g_display_ms = 2000;
std::string g_picture_path = "./splash.JPG";
CSplashWnd* g_current = nullptr;

void register_class() {
    WNDCLASS wc{};
    // A class name can be registered once, so later splashes reuse the class found here.
    if (GetClassInfo(nullptr, splash_class, &wc))
        return;
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = splash_class;
    RegisterClass(&wc);
}

} // namespace

BEGIN_MESSAGE_MAP(CSplashWnd, CWnd)
ON_WM_CREATE()
ON_WM_PAINT()
ON_WM_TIMER()
END_MESSAGE_MAP()

void CSplashWnd::enable(bool on) {
    g_enabled = on;
}
bool CSplashWnd::enabled() {
    return g_enabled;
}
void CSplashWnd::set_display_time(UINT ms) {
    g_display_ms = ms;
}
UINT CSplashWnd::display_time() {
    return g_display_ms;
}
void CSplashWnd::set_picture_path(const std::string& path) {
    g_picture_path = path;
}
CSplashWnd* CSplashWnd::current() {
    return g_current;
}

void CSplashWnd::show(HWND parent) {
    // One splash at a time: a call while another is up does nothing.
    if (!g_enabled || g_current)
        return;
    auto* splash = new CSplashWnd(); // deletes itself after its window's last message
    g_current = splash;
    if (!splash->create(parent)) {
        delete splash;
        return;
    }
    // Paints before show returns, without waiting for the message loop to run.
    splash->UpdateWindow();
}

CSplashWnd::~CSplashWnd() {
    // Clearing the pointer lets a later show open a new splash.
    if (g_current == this)
        g_current = nullptr;
}

bool CSplashWnd::create(HWND parent) {
    picture_ = ui::picture::from_file(g_picture_path);
    rect_ = RECT{0, 0, picture_->width(), picture_->height()};
    register_class();
    RECT at{0, 0, rect_.right, rect_.bottom};
    return CreateEx(0, splash_class, u"", WS_POPUP | WS_VISIBLE, at, CWnd::FromHandle(parent), 0) != FALSE;
}

int CSplashWnd::OnCreate(LPCREATESTRUCT) {
    Default();
    CenterWindow(GetOwner());
    // The time counts from creation; a later set_display_time affects the next splash.
    SetTimer(splash_timer, g_display_ms);
    return 0;
}

void CSplashWnd::OnPaint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(m_hWnd, &ps);
    if (picture_)
        picture_->draw(dc, 0, 0);
    EndPaint(m_hWnd, &ps);
}

void CSplashWnd::OnTimer(UINT_PTR) {
    // Destroying the window ends its timer too, so one tick is enough.
    DestroyWindow();
}

void CSplashWnd::PostNcDestroy() {
    delete this;
}
