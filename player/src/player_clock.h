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
    // Something is due `milliseconds` from now (a sound block, say) that no sleep waits for: a
    // clock that keeps a timer for the player's moments ticks it then. Nothing by default.
    virtual void due_in(DWORD milliseconds) { static_cast<void>(milliseconds); }
};

// The utility's millisecond tick and gthread_sleep.
player_clock& system_player_clock();
