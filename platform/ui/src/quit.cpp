#include "ui/quit.h"

#include "ui/dialog.h"
#include "ui/window.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <atomic>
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

void on_signal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signal_pipe[1], &byte, 1);
}

} // namespace

bool quit_requested() {
    return g_quit.load();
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

void quit_on_signals(std::function<void()> then) {
    if (g_signal_pipe[0] >= 0 || ::pipe2(g_signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    // The notifier lives as long as the application: it is its child.
    auto* watch = new QSocketNotifier(g_signal_pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(watch, &QSocketNotifier::activated, [then = std::move(then)] {
        char buffer[16];
        while (::read(g_signal_pipe[0], buffer, sizeof buffer) > 0) {
        }
        request_quit();
        if (then)
            then();
    });
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int s : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(s, &action, nullptr);
}

} // namespace ui
