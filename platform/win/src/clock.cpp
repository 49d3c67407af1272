/*
 * Answers the Windows time calls from two POSIX clocks. The tick and performance counters read the
 * monotonic clock, so setting the system date does not disturb them. The SYSTEMTIME calls read the
 * wall clock and differ only in the converter they hand to now.
 */
#include "win/clock.h"

#include <ctime>

namespace {

std::uint64_t monotonic_ns() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000000000u + static_cast<std::uint64_t>(ts.tv_nsec);
}

void fill(SYSTEMTIME* out, const std::tm& tm, long nanoseconds) {
    out->wYear = static_cast<WORD>(tm.tm_year + 1900);
    out->wMonth = static_cast<WORD>(tm.tm_mon + 1);
    out->wDayOfWeek = static_cast<WORD>(tm.tm_wday);
    out->wDay = static_cast<WORD>(tm.tm_mday);
    out->wHour = static_cast<WORD>(tm.tm_hour);
    out->wMinute = static_cast<WORD>(tm.tm_min);
    // A leap second reads as the 59th, as the suite's records have no 60th.
    out->wSecond = static_cast<WORD>(tm.tm_sec > 59 ? 59 : tm.tm_sec);
    out->wMilliseconds = static_cast<WORD>(nanoseconds / 1000000);
}

template <class Convert> void now(SYSTEMTIME* out, Convert convert) {
    if (!out)
        return;
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::tm tm{};
    convert(&ts.tv_sec, &tm);
    fill(out, tm, ts.tv_nsec);
}

} // namespace

// The cast keeps the low 32 bits, so the count returns to 0 after 4294967296 ms, about 49.7 days.
// Subtracting two readings as DWORDs still gives the right interval across that point.
DWORD GetTickCount() {
    return static_cast<DWORD>(monotonic_ns() / 1000000u);
}

DWORD timeGetTime() {
    return GetTickCount();
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
    if (!count)
        return FALSE;
    count->QuadPart = static_cast<LONGLONG>(monotonic_ns());
    return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
    if (!frequency)
        return FALSE;
    // Must match the nanosecond unit of the counter: 2500000 counts are 2.5 ms.
    frequency->QuadPart = 1000000000;
    return TRUE;
}

void GetLocalTime(SYSTEMTIME* time) {
    now(time, localtime_r);
}

void GetSystemTime(SYSTEMTIME* time) {
    now(time, gmtime_r);
}
