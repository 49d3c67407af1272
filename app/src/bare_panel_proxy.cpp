/*
 * Owns one hidden, zero-sized child window of the control, so that messages for the proxy have a
 * target although no panels exist. create makes it and close_all destroys it; the destructor calls
 * close_all too, so that must bear repeated calls.
 */
#include "bare_panel_proxy.h"

#include "ui/window.h"

namespace app {

namespace {

constexpr int proxy_window_id = 9999;

LRESULT proxy_proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    return DefWindowProc(h, m, w, l);
}

bool register_proxy_class() {
    // A function-local static: registration is tried once per process and its result kept, since
    // registering the same class again would fail.
    static const bool registered = [] {
        WNDCLASS wc{};
        wc.lpfnWndProc = proxy_proc;
        wc.lpszClassName = u"sarnex_panel_proxy";
        return RegisterClass(&wc) != 0;
    }();
    return registered;
}

} // namespace

bool bare_panel_proxy::create(HWND control_window, bool) {
    if (!register_proxy_class() || !IsWindow(control_window))
        return false;
    window_ =
        CreateWindowEx(0, u"sarnex_panel_proxy", u"", WS_CHILD, 0, 0, 0, 0, control_window,
                       reinterpret_cast<HMENU>(static_cast<INT_PTR>(proxy_window_id)), nullptr, nullptr);
    return window_ != nullptr;
}

bool bare_panel_proxy::attach_host(HWND window) {
    if (!IsWindow(window))
        return false;
    host_ = window; // no hook is registered, so the host window behaves as before
    return true;
}

void bare_panel_proxy::close_all() {
    host_ = nullptr;
    // As a child, the window may already have gone with its parent, hence the IsWindow test.
    if (window_ && IsWindow(window_))
        DestroyWindow(window_);
    window_ = nullptr;
}

void bare_panel_proxy::show(int command) {
    if (window_)
        ShowWindow(window_, command);
}

} // namespace app
