#pragma once
// A periodic multimedia timer; while it runs the system timer keeps its finest resolution.

#include "media/mmtimer.h"

class multimedia_timer {
public:
    multimedia_timer() = default;
    // A running timer is not stopped here: its owner stops it.
    ~multimedia_timer() = default;

    // The timer's id (0 when refused), also kept for stop(-1).
    int start(UINT delay, UINT resolution, LPTIMECALLBACK callback, DWORD_PTR user);
    // Kills the timer `id`, or the kept one when id is -1.
    MMRESULT stop(int id = -1);
    int id() const { return m_id; }

private:
    int m_id = -1;
};
