#pragma once
// A message-only window on the test thread that records what the library posts to it.

#include "test_support/pump.h"
#include "win/message.h"
#include "win/window.h"

#include <chrono>
#include <functional>
#include <vector>

class notify_window {
public:
    struct message {
        UINT msg;
        WPARAM wparam;
        LPARAM lparam;
    };

    notify_window() {
        static const bool registered = [] {
            WNDCLASS wc{};
            wc.lpfnWndProc = proc;
            wc.lpszClassName = u"sdk_notify_test";
            return RegisterClass(&wc) != 0;
        }();
        if (registered) {
            hwnd_ = CreateWindowEx(0, u"sdk_notify_test", u"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr,
                                   this);
        }
    }
    ~notify_window() {
        if (hwnd_ != nullptr) {
            DestroyWindow(hwnd_);
        }
    }
    notify_window(const notify_window&) = delete;
    notify_window& operator=(const notify_window&) = delete;

    HWND hwnd() const { return hwnd_; }

    // Dispatches the thread's messages until done() holds; false when it still does not after
    // `limit` (a bound for broken builds only, never reached by a working one).
    bool pump_until(const std::function<bool()>& done,
                    std::chrono::milliseconds limit = test_support::default_wait_limit) {
        return test_support::wait_pumping(done, limit);
    }

    std::vector<message> received;

private:
    static LRESULT proc(HWND h, UINT m, WPARAM w, LPARAM l) {
        if (m == WM_NCCREATE) {
            auto* cs = reinterpret_cast<CREATESTRUCT*>(l);
            SetWindowLongPtr(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
        }
        auto* self = reinterpret_cast<notify_window*>(GetWindowLongPtr(h, GWLP_USERDATA));
        if (self != nullptr && m >= WM_USER) {
            self->received.push_back({m, w, l});
            return 0;
        }
        return DefWindowProc(h, m, w, l);
    }

    HWND hwnd_ = nullptr;
};
