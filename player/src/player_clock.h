#pragma once
// The one source of ticks and sleeps of the playback engine and the audio output, so that tests can
// run them on a clock of their own.

#include "win/windef.h"

class player_clock {
public:
    virtual ~player_clock() = default;
    // Milliseconds; differences wrap as DWORDs.
    virtual DWORD tick() = 0;
    // On a GThread's own thread a stop signalled meanwhile ends the thread.
    virtual void sleep(DWORD milliseconds) = 0;
};

// The utility's millisecond tick and gthread_sleep.
player_clock& system_player_clock();
