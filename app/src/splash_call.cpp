#include "splash_call.h"

#include "skin/splash_wnd.h"

namespace app {

bool show_splash(HWND control_window) {
    // The caller has read SPLASH_ENABLE; the splash keeps its own flag for the module's other callers.
    CSplashWnd::enable(true);
    CSplashWnd::show(control_window);
    return CSplashWnd::current() != nullptr;
}

} // namespace app
