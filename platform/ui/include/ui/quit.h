#pragma once
// Ending a program from whatever it is doing, as the system's end of a session ends it: every modal
// loop, message box and file dialog of the UI thread ends as cancelled, later ones end at once, and
// the program then ends its main window as at its own exit (files closed as at Stop).

#include <functional>

namespace ui {

// True once request_quit ran.
bool quit_requested();
// True once the program is asked to end: request_quit ran, or a signal that asks it came, which the UI
// thread hears only when it next runs (on a busy machine, a while later). What would start work on a
// peer meanwhile (a connect's next attempt, from any thread) asks this and starts nothing.
bool ending();
// Ends every modal loop (its dialog ends without a result, -1), message box (as closed without a
// button) and file dialog (cancelled) running on the UI thread, and makes later ones end at once.
void request_quit();

// While it lives, SIGTERM, SIGINT and SIGHUP call request_quit on the UI thread, then `then`: the
// program's own end of its main window. The handler only writes to a pipe the UI thread watches (and
// calls `at_first_signal`, which may only do what is safe in a signal handler: set a timer of the
// system that bounds the end, say); a second signal while the program is still ending from the first
// (its UI thread held, say) ends the process at once, by the signal's default action, unless the
// program bounds its end (`at_first_signal` given): its bound then ends it. Made on the UI
// thread after the QApplication; one at a time. `then` may use what outlives this object: it is never
// called once this object is gone (a signal then only asks the quit).
class [[nodiscard]] quit_on_signals {
public:
    using signal_safe_call = void (*)() noexcept;
    explicit quit_on_signals(std::function<void()> then, signal_safe_call at_first_signal = nullptr);
    ~quit_on_signals();
    quit_on_signals(const quit_on_signals&) = delete;
    quit_on_signals& operator=(const quit_on_signals&) = delete;

    // Whether a signal came while this object lived.
    bool signalled() const { return signalled_; }

private:
    friend struct quit_signal_relay;
    std::function<void()> then_;
    bool signalled_ = false;
};

} // namespace ui
