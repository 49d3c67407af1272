/*
 * Gives a test a hidden window whose messages from WM_USER upwards are kept in seen. The
 * constructor passes the object's address to the window, and proc uses it to find the object
 * again. Messages are recorded only while the owning thread pumps its queue, through wait_for or
 * drain.
 */
#pragma once
// A message-only window on the test's thread that keeps the messages posted to it.

#include "win/message.h"
#include "win/window.h"

#include <vector>

namespace fenrix_test {

class notify_window {
public:
    notify_window() {
        // A class name can be registered only once, so all instances share this one registration.
        static const bool registered = [] {
            WNDCLASS wc{};
            wc.lpfnWndProc = &notify_window::proc;
            wc.lpszClassName = u"fenrix_notify_test";
            return RegisterClass(&wc) != 0;
        }();
        (void)registered;
        hwnd_ = CreateWindowEx(0, u"fenrix_notify_test", u"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr,
                               this);
    }
    ~notify_window() { DestroyWindow(hwnd_); }
    HWND hwnd() const { return hwnd_; }

    // Pumps the thread's queue until a message `message` arrived; a 10 s timer stops a hang.
    bool wait_for(UINT message) {
        SetTimer(hwnd_, guard_timer, 10000, nullptr);
        bool got = false;
        MSG m;
        while (!got && GetMessage(&m, nullptr, 0, 0) > 0) {
            // Leaves before dispatching, so a timeout returns false.
            if (m.hwnd == hwnd_ && m.message == WM_TIMER && m.wParam == guard_timer) {
                break;
            }
            DispatchMessage(&m);
            // Only messages taken from the queue during this call count; one already in seen does
            // not end the wait.
            got = m.hwnd == hwnd_ && m.message == message;
        }
        KillTimer(hwnd_, guard_timer);
        return got;
    }
    // Dispatches whatever is queued now.
    void drain() {
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessage(&m);
        }
    }
    int count(UINT message) const {
        int n = 0;
        for (const MSG& m : seen) {
            n += m.message == message;
        }
        return n;
    }

    std::vector<MSG> seen;

private:
    static constexpr UINT_PTR guard_timer = 4711;
    static LRESULT proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
        if (msg == WM_NCCREATE) {
            SetWindowLongPtr(h, GWLP_USERDATA,
                             reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCT*>(l)->lpCreateParams));
        }
        // Still null for messages that arrive before WM_NCCREATE has stored the pointer.
        auto* self = reinterpret_cast<notify_window*>(GetWindowLongPtr(h, GWLP_USERDATA));
        if (self != nullptr && msg >= WM_USER) {
            self->seen.push_back(MSG{h, msg, w, l, 0, {}});
        }
        return DefWindowProc(h, msg, w, l);
    }
    HWND hwnd_ = nullptr;
};

} // namespace fenrix_test
