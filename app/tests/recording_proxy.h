/*
 * The test owns a proxy_log, and the proxy, its window procedure and the test all work on that one
 * object, so it has to outlive the proxy and its window. Operations become short texts in call
 * order, while window messages go into a list of their own, so the order between the two lists is
 * not kept. The flags in the log steer how the proxy answers.
 */
#pragma once
// For tests: a panel proxy that notes every operation the control asks of it, with a real hidden
// window that notes the messages it gets, and a recording viewer.

#include "sarnex/panel_proxy.h"

#include "com/testing/recording_sink.h"
#include "ui/window.h"
#include "win/strconv.h"

#include <string>
#include <vector>

namespace app_test {

struct proxy_log {
    std::vector<std::string> calls;
    std::vector<MSG> messages; // what the proxy window got
    recording_sink viewer;
    bool fail_create = false;
    bool has_viewer = true;
};

inline LRESULT recording_proxy_proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    // The log pointer is null until create stores it, so messages sent during window creation are
    // left out, as are system messages below WM_USER.
    if (auto* log = reinterpret_cast<proxy_log*>(GetWindowLongPtr(h, GWLP_USERDATA)); log && m >= WM_USER)
        log->messages.push_back(MSG{h, m, w, l, 0, {}});
    return DefWindowProc(h, m, w, l);
}

class recording_proxy final : public app::panel_proxy_interface {
public:
    explicit recording_proxy(proxy_log& log) : log_(log) {}
    ~recording_proxy() override {
        // Destroying the parent control window destroys this child too, so the handle may already
        // be dead.
        if (window_ && IsWindow(window_))
            DestroyWindow(window_);
    }
    bool create(HWND control, bool standalone) override {
        // Noted before the failure check, so a refused create also shows up in the log.
        note("create " + std::to_string(standalone));
        if (log_.fail_create)
            return false;
        // The class name can be registered once per process, while many proxies are made.
        static const bool registered = [] {
            WNDCLASS wc{};
            wc.lpfnWndProc = recording_proxy_proc;
            wc.lpszClassName = u"recording_proxy";
            return RegisterClass(&wc) != 0;
        }();
        window_ = registered ? CreateWindowEx(0, u"recording_proxy", u"", WS_CHILD, 0, 0, 0, 0, control,
                                              nullptr, nullptr, nullptr)
                             : nullptr;
        if (window_)
            SetWindowLongPtr(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&log_));
        return window_ != nullptr;
    }
    bool attach_host(HWND window) override {
        // Handles differ from run to run, so the window is noted by its role.
        note(window == host ? "attach host" : window == control ? "attach control" : "attach other");
        return true;
    }
    void close_all() override { note("close_all"); }
    int load_skin(std::u16string_view path) override {
        note("load_skin " + win::u16_to_utf8(path));
        return 1;
    }
    void set_player_paths(std::u16string_view a, std::u16string_view b) override {
        note("players " + win::u16_to_utf8(a) + " " + win::u16_to_utf8(b));
    }
    void show(int command) override { note("show " + std::to_string(command)); }
    void show_ptz(bool s) override { note("show_ptz " + std::to_string(s)); }
    // The order is left, right, top, bottom, unlike the members of a RECT.
    void place_ptz(LONG l, LONG r, LONG t, LONG b) override {
        note("place_ptz " + std::to_string(l) + "," + std::to_string(r) + "," + std::to_string(t) + "," +
             std::to_string(b));
    }
    void relay_tooltip(const MSG&) override { note("relay"); }
    HWND window() const override { return window_; }
    IDispatch* viewer() override { return log_.has_viewer ? &log_.viewer : nullptr; }
    void refill_group_list() override { note("refill"); }
    void connect_group(std::u16string_view id) override { note("connect_group " + win::u16_to_utf8(id)); }
    // The fourth text has no name and stays out of the note, so a test cannot check it here.
    void connect_recorder(std::u16string_view a, USHORT port, std::u16string_view id, std::u16string_view,
                          USHORT channels) override {
        note("connect_recorder " + win::u16_to_utf8(a) + ":" + std::to_string(port) + " " +
             win::u16_to_utf8(id) + " " + std::to_string(channels));
    }

    // Windows the test made, to name what attach_host was given.
    static inline HWND host = nullptr;
    static inline HWND control = nullptr;

private:
    void note(std::string s) { log_.calls.push_back(std::move(s)); }
    proxy_log& log_;
    HWND window_ = nullptr;
};

} // namespace app_test
