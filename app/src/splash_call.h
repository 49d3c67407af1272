#pragma once
// The splash window over the control window, shown when the control window is made.

#include "win/windef.h"

namespace app {

// Shows the splash picture unless one is showing; false when none could be shown.
bool show_splash(HWND control_window);

} // namespace app
