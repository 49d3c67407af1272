#include "splash_call.h"

#include "win/trace.h"

namespace app {

bool show_splash(HWND) {
    // The splash window comes with the skin kit; until then the control starts without it.
    win::trace("sarnex: no splash window in this build");
    return false;
}

} // namespace app
