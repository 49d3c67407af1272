#pragma once
// What the wall benchmarks share: the process's CPU time and a borderless window for the wall.

#include "win/window.h"

#include <QApplication>

#include <ctime>

namespace wall_bench {

// CPU seconds of the whole process (every thread) so far.
inline double cpu_seconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

inline LRESULT window_proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    return m == WM_ERASEBKGND ? 1 : DefWindowProc(h, m, w, l);
}

// A shown popup of the size asked for, at the screen's corner; null when it cannot be made.
inline HWND make_window(int width, int height) {
    static const bool registered = [] {
        WNDCLASS wc{};
        wc.lpfnWndProc = window_proc;
        wc.lpszClassName = u"wall_bench";
        return RegisterClass(&wc) != 0;
    }();
    if (!registered)
        return nullptr;
    HWND h = CreateWindowEx(0, u"wall_bench", u"", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr,
                            nullptr, nullptr, nullptr);
    QApplication::processEvents();
    return h;
}

} // namespace wall_bench
