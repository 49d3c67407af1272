#pragma once
// Multimedia timers: one-shot or periodic callbacks on a thread of the timer's own. The resolution
// is accepted and ignored: every timer runs on the monotonic clock at millisecond precision.

#include "media/mmsystem.h"

constexpr UINT TIME_ONESHOT = 0x0;
constexpr UINT TIME_PERIODIC = 0x1;
constexpr UINT TIME_CALLBACK_FUNCTION = 0x0;
constexpr MMRESULT TIMERR_NOERROR = 0;
constexpr MMRESULT TIMERR_NOCANDO = 97;

using LPTIMECALLBACK = void(CALLBACK*)(UINT id, UINT message, DWORD_PTR user, DWORD_PTR param1,
                                       DWORD_PTR param2);

// The timer's id, 0 when the arguments are refused (no callback, a delay of 0).
UINT timeSetEvent(UINT delay, UINT resolution, LPTIMECALLBACK callback, DWORD_PTR user, UINT flags);
// Stops the timer: once it returns no callback of the timer runs (unless called from that callback).
MMRESULT timeKillEvent(UINT id);
MMRESULT timeBeginPeriod(UINT period);
MMRESULT timeEndPeriod(UINT period);
