#pragma once
// Host windows for tests that need a window of their own: a control's or dialog's parent, or a
// surface a picture is presented on. Header only, for programs with windows (Qt under the window
// layer).

#include "win/window.h"

#include <QApplication>

namespace test_support {

struct host_options {
    DWORD style = WS_POPUP | WS_VISIBLE;
    HWND parent = nullptr; // for WS_CHILD
    const char16_t* title = u"";
    // Answers WM_ERASEBKGND itself, so what is presented on the window is not painted over.
    bool keep_background = false;
    // The window class takes double clicks.
    bool double_clicks = false;
    // Lets Qt show the window before the test goes on.
    bool show_now = false;
};

namespace detail {
inline LRESULT plain_host_proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    return DefWindowProc(h, m, w, l);
}
inline LRESULT keep_background_proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_ERASEBKGND)
        return 1;
    return DefWindowProc(h, m, w, l);
}
// One class for each combination of the two class options.
inline const char16_t* host_class(bool keep_background, bool double_clicks) {
    static const char16_t* const names[4] = {u"test_support_host", u"test_support_host_kb",
                                             u"test_support_host_dc", u"test_support_host_kb_dc"};
    static bool registered[4] = {};
    const int i = (keep_background ? 1 : 0) + (double_clicks ? 2 : 0);
    if (!registered[i]) {
        WNDCLASS wc{};
        wc.style = double_clicks ? 0x0008u : 0u; // the class style that asks for double clicks
        wc.lpfnWndProc = keep_background ? keep_background_proc : plain_host_proc;
        wc.lpszClassName = names[i];
        registered[i] = RegisterClass(&wc) != 0;
    }
    return registered[i] ? names[i] : nullptr;
}
} // namespace detail

// A window at (x, y) of w x h, top-level unless the options give a parent; nullptr when it could not
// be made.
inline HWND host_window(int x, int y, int w, int h, const host_options& o = {}) {
    const char16_t* cls = detail::host_class(o.keep_background, o.double_clicks);
    if (cls == nullptr)
        return nullptr;
    HWND hwnd = CreateWindowEx(0, cls, o.title, o.style, x, y, w, h, o.parent, nullptr, nullptr, nullptr);
    if (o.show_now)
        QApplication::processEvents();
    return hwnd;
}

} // namespace test_support
