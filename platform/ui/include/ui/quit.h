#pragma once
// Ending a program from whatever it is doing, as the system's end of a session ends it: every modal
// loop, message box and file dialog of the UI thread ends as cancelled, later ones end at once, and
// the program then ends its main window as at its own exit (files closed as at Stop).

#include <functional>

namespace ui {

// True once request_quit ran.
bool quit_requested();
// Ends every modal loop (its dialog ends without a result, -1), message box (as closed without a
// button) and file dialog (cancelled) running on the UI thread, and makes later ones end at once.
void request_quit();
// SIGTERM, SIGINT and SIGHUP call request_quit on the UI thread, then `then`: the program's own end
// of its main window. The handler only writes to a pipe the UI thread watches. Once per process,
// after the QApplication is made.
void quit_on_signals(std::function<void()> then);

} // namespace ui
