#pragma once
// A message-only window on the test's thread that keeps the messages (WM_USER and above) posted or
// sent to it, for tests of what a library tells its caller's window.

#include "test_support/pump.h"
#include "win/message.h"
#include "win/window.h"

#include <chrono>
#include <functional>
#include <vector>

namespace test_support {

class notify_window {
public:
    notify_window() {
        static const bool registered = [] {
            WNDCLASS wc{};
            wc.lpfnWndProc = &notify_window::proc;
            wc.lpszClassName = u"test_support_notify";
            return RegisterClass(&wc) != 0;
        }();
        if (registered)
            hwnd_ = CreateWindowEx(0, u"test_support_notify", u"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                   nullptr, this);
    }
    ~notify_window() {
        if (hwnd_ != nullptr)
            DestroyWindow(hwnd_);
    }
    notify_window(const notify_window&) = delete;
    notify_window& operator=(const notify_window&) = delete;

    HWND hwnd() const { return hwnd_; }

    // Dispatches the thread's messages one by one until a `message` reached this window, so that
    // received.back() is that message; false when none came within `limit`.
    bool wait_for(UINT message, std::chrono::milliseconds limit = default_wait_limit) {
        bool got = false;
        const auto dispatch_one_by_one = [&] {
            MSG m;
            for (int n = 0; n < 256 && !got && PeekMessage(&m, nullptr, 0, 0, PM_REMOVE); ++n) {
                DispatchMessage(&m);
                got = m.hwnd == hwnd_ && m.message == message;
            }
        };
        return wait_until([&] { return got; }, limit, dispatch_one_by_one);
    }
    // Dispatches the thread's messages until done() holds; false when it still does not after `limit`.
    bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds limit = default_wait_limit) {
        return wait_pumping(done, limit);
    }
    // Dispatches whatever is queued now.
    void drain() {
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&m);
    }
    int count(UINT message) const {
        int n = 0;
        for (const MSG& m : received)
            n += m.message == message;
        return n;
    }

    std::vector<MSG> received;
    // Called as each message is received, on the thread that dispatched it.
    std::function<void(const MSG&)> on_received;

private:
    static LRESULT proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
        if (msg == WM_NCCREATE)
            SetWindowLongPtr(h, GWLP_USERDATA,
                             reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCT*>(l)->lpCreateParams));
        auto* self = reinterpret_cast<notify_window*>(GetWindowLongPtr(h, GWLP_USERDATA));
        if (self != nullptr && msg >= WM_USER) {
            self->received.push_back(MSG{h, msg, w, l, 0, {}});
            if (self->on_received)
                self->on_received(self->received.back());
            return 0;
        }
        return DefWindowProc(h, msg, w, l);
    }
    HWND hwnd_ = nullptr;
};

} // namespace test_support
