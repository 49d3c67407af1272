#include "ui/quit.h"

#include "ui/dialog.h"
#include "ui/window.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace ui {

namespace detail {
void end_file_dialogs();
}

namespace {

std::atomic<bool> g_quit{false};
int g_signal_pipe[2] = {-1, -1};
// Set by the first signal: a later one ends the process.
std::atomic<bool> g_signalled{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler needs a lock-free flag");
quit_on_signals* g_current = nullptr; // UI thread only
std::atomic<quit_on_signals::signal_safe_call> g_at_first_signal{nullptr};
static_assert(std::atomic<quit_on_signals::signal_safe_call>::is_always_lock_free);

void on_signal(int signal) {
    const int saved = errno;
    if (g_signalled.exchange(true)) {
        // A program that bounds its own end is ended by its bound, after the work that must not be cut
        // (a session's end sends SIGTERM and SIGHUP at once).
        if (g_at_first_signal.load()) {
            errno = saved;
            return;
        }
        // The program did not end on the first signal (its UI thread may be held): this one ends it
        // as it would have without a handler, once this handler returns and the signal is unblocked.
        struct sigaction action {};
        action.sa_handler = SIG_DFL;
        sigemptyset(&action.sa_mask);
        ::sigaction(signal, &action, nullptr);
        ::raise(signal);
    } else {
        if (const auto call = g_at_first_signal.load())
            call();
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(g_signal_pipe[1], &byte, 1);
    }
    errno = saved;
}

} // namespace

// Runs on the UI thread when the handler wrote to the pipe.
struct quit_signal_relay {
    static void signalled() {
        char buffer[16];
        while (::read(g_signal_pipe[0], buffer, sizeof buffer) > 0) {
        }
        request_quit();
        quit_on_signals* current = g_current;
        if (!current)
            return;
        current->signalled_ = true;
        if (current->then_)
            current->then_();
    }
};

bool quit_requested() {
    return g_quit.load();
}

bool ending() {
    return g_quit.load() || g_signalled.load();
}

void request_quit() {
    g_quit = true;
    end_message_boxes();
    detail::end_file_dialogs();
    // A modal loop waiting for its next message wakes, sees the request and ends; the loops around
    // it end as the call that runs them returns.
    const std::vector<HWND> loops = modal_stack();
    if (!loops.empty())
        PostMessage(loops.back(), WM_NULL, 0, 0);
}

quit_on_signals::quit_on_signals(std::function<void()> then, signal_safe_call at_first_signal)
    : then_(std::move(then)) {
    g_current = this;
    g_at_first_signal = at_first_signal;
    if (g_signal_pipe[0] >= 0 || ::pipe2(g_signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    // The notifier lives as long as the application: it is its child, and calls only what lives then.
    auto* watch = new QSocketNotifier(g_signal_pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(watch, &QSocketNotifier::activated, [] { quit_signal_relay::signalled(); });
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int s : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(s, &action, nullptr);
}

quit_on_signals::~quit_on_signals() {
    if (g_current == this) {
        g_current = nullptr;
        g_at_first_signal = nullptr;
    }
}

} // namespace ui
