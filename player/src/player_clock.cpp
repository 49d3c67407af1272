/*
 * Forwards the clock interface to the gthread tick and sleep through one shared object, built on
 * first use.
 */
#include "player_clock.h"

#include "gthread/GThread.h"

namespace {

class system_clock final : public player_clock {
public:
    DWORD tick() override { return gthread_tick(); }
    void sleep(DWORD milliseconds) override { gthread_sleep(milliseconds); }
};

} // namespace

player_clock& system_player_clock() {
    static system_clock clock;
    return clock;
}
