#pragma once
// A clock the test drives: sleeps advance it, except while `hold` says so; then a sleep only waits
// briefly in real time (ending the thread on a stop) and the time stands still.

#include "gthread/GThread.h"
#include "player_clock.h"

#include <atomic>
#include <functional>

class manual_clock final : public player_clock {
public:
    DWORD tick() override { return now.load(); }
    void sleep(DWORD milliseconds) override {
        if (hold && hold()) {
            gthread_sleep(1);
            return;
        }
        now += milliseconds;
        gthread_sleep(0); // a stop still ends the sleeper
    }

    std::atomic<DWORD> now{0};
    std::function<bool()> hold; // set before any thread uses the clock
};
