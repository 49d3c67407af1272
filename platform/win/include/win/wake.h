#pragma once
// Waking a thread's queue without a message, for work handed to that thread outside its messages.

#include "win/windef.h"

namespace win {

// Wakes the queue of the thread that owns the window as a posted message would, without a message:
// a GetMessage waiting there looks again and the thread's pump runs (through the queue's lock, so
// that what the caller did before is seen there). From any thread; false for no window.
bool wake_window_thread(HWND hwnd);

} // namespace win
