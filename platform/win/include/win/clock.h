#pragma once
// Tick counts and clocks. Tick counts and the performance counter run on the monotonic clock
// (the tick counts wrap after 49.7 days, as the suite expects of a DWORD).

#include "win/windef.h"

DWORD GetTickCount();
DWORD timeGetTime();
// Counts nanoseconds: the frequency is 1,000,000,000.
BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);
void GetLocalTime(SYSTEMTIME* time);
void GetSystemTime(SYSTEMTIME* time);
