#pragma once
// Whether a thread's windows keep answering while it does something: a hidden window of the calling
// thread is posted a message again as soon as it took the last one, from a thread of the watch's own,
// and the longest any of them waited is kept, also one still waiting. A window thread that stops
// taking its messages (a wait on a peer, a sleep) shows as a long wait however its loops are nested.
// Header only, for programs with windows.

#include "win/message.h"
#include "win/window.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

namespace test_support {

class answer_watch {
public:
    answer_watch() {
        static const bool registered = [] {
            WNDCLASS wc{};
            wc.lpfnWndProc = &answer_watch::proc;
            wc.lpszClassName = u"test_support_answer_watch";
            return RegisterClass(&wc) != 0;
        }();
        if (registered)
            window_ = CreateWindowEx(0, u"test_support_answer_watch", u"", 0, 0, 0, 1, 1, nullptr, nullptr,
                                     nullptr, this);
        if (window_ != nullptr)
            poster_ = std::thread([this] { post_while_running(); });
    }
    ~answer_watch() {
        running_ = false;
        if (poster_.joinable())
            poster_.join();
        if (window_ != nullptr)
            DestroyWindow(window_);
    }
    answer_watch(const answer_watch&) = delete;
    answer_watch& operator=(const answer_watch&) = delete;

    bool watching() const { return window_ != nullptr; }
    // The longest a posted message waited for the window's thread since the watch began (or the last
    // restart).
    std::chrono::milliseconds longest() const {
        return std::chrono::milliseconds(std::max(longest_ms_.load(), waiting_ms()));
    }
    void restart() { longest_ms_ = waiting_ms(); }

private:
    static constexpr UINT probe = WM_APP + 0x51;

    static std::int64_t now_ms() {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    std::int64_t waiting_ms() const {
        const std::int64_t sent = sent_ms_.load();
        return sent == 0 ? 0 : now_ms() - sent;
    }
    void note(std::int64_t waited) {
        std::int64_t kept = longest_ms_.load();
        while (waited > kept && !longest_ms_.compare_exchange_weak(kept, waited)) {
        }
    }
    void post_while_running() {
        while (running_) {
            if (sent_ms_.load() == 0) {
                sent_ms_ = now_ms();
                PostMessage(window_, probe, 0, 0);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    static LRESULT proc(HWND h, UINT m, WPARAM w, LPARAM l) {
        if (m == WM_NCCREATE)
            SetWindowLongPtr(h, GWLP_USERDATA,
                             reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCT*>(l)->lpCreateParams));
        auto* self = reinterpret_cast<answer_watch*>(GetWindowLongPtr(h, GWLP_USERDATA));
        if (self != nullptr && m == probe) {
            self->note(self->waiting_ms());
            self->sent_ms_ = 0;
            return 0;
        }
        return DefWindowProc(h, m, w, l);
    }

    HWND window_ = nullptr;
    std::atomic<bool> running_{true};
    std::atomic<std::int64_t> sent_ms_{0}; // when the message not yet taken was posted; 0: none
    std::atomic<std::int64_t> longest_ms_{0};
    std::thread poster_;
};

} // namespace test_support
