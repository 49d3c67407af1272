#pragma once
// A clock the test drives. Sleeps of the thread that `drives` names advance it, after waiting
// (in real time, ending the thread on a stop) while `hold` says so; sleeps of every other thread
// only wait briefly and leave the time alone.

#include "gthread/GThread.h"
#include "player_clock.h"

#include <atomic>
#include <functional>

class manual_clock final : public player_clock {
public:
    DWORD tick() override { return now.load(); }
    void sleep(DWORD milliseconds) override {
        if (!drives || !drives()) {
            gthread_sleep(1);
            return;
        }
        while (hold && hold())
            gthread_sleep(1);
        now += milliseconds;
        gthread_sleep(0); // a stop still ends the sleeper
    }

    std::atomic<DWORD> now{0};
    // Both set before any thread uses the clock.
    std::function<bool()> drives;
    std::function<bool()> hold;
};
