#pragma once
// Work other threads hand the UI thread outside any window's messages.

namespace ui {

// Runs `task` on the UI thread each time its queue is woken (a message posted to it, or
// win::wake_window_thread for one of its windows), before its messages: how another thread hands
// the UI thread work that is no window's message. Added once (again: nothing), from any thread.
void add_wake_task(void (*task)());

} // namespace ui
