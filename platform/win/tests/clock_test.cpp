#include "win/clock.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {
std::time_t seconds_of(const SYSTEMTIME& st, bool local) {
    std::tm tm{};
    tm.tm_year = st.wYear - 1900;
    tm.tm_mon = st.wMonth - 1;
    tm.tm_mday = st.wDay;
    tm.tm_hour = st.wHour;
    tm.tm_min = st.wMinute;
    tm.tm_sec = st.wSecond;
    tm.tm_isdst = -1;
    return local ? std::mktime(&tm) : timegm(&tm);
}
} // namespace

TEST(Clock, CountersAreMonotonicAndAgree) {
    LARGE_INTEGER f{}, a{}, b{};
    ASSERT_TRUE(QueryPerformanceFrequency(&f));
    EXPECT_EQ(f.QuadPart, 1000000000);
    ASSERT_TRUE(QueryPerformanceCounter(&a));
    DWORD tick = GetTickCount();
    DWORD mm = timeGetTime();
    ASSERT_TRUE(QueryPerformanceCounter(&b));
    EXPECT_LE(a.QuadPart, b.QuadPart);
    // All three read one clock: the tick count lies between the two counter readings.
    EXPECT_GE(tick, static_cast<DWORD>(a.QuadPart / 1000000));
    EXPECT_LE(tick, static_cast<DWORD>(b.QuadPart / 1000000));
    EXPECT_GE(mm, tick);
    EXPECT_FALSE(QueryPerformanceCounter(nullptr));
}

TEST(Clock, WallClockInUtcAndLocalTime) {
    struct {
        void (*get)(SYSTEMTIME*);
        bool local;
    } const cases[] = {{GetSystemTime, false}, {GetLocalTime, true}};
    // time() reads the coarse clock, which can lag the precise one by a tick across a second's
    // edge; bound the reading with the precise clock it is taken from.
    auto now = [] {
        timespec ts{};
        clock_gettime(CLOCK_REALTIME, &ts);
        return static_cast<std::time_t>(ts.tv_sec);
    };
    for (auto& c : cases) {
        std::time_t before = now();
        SYSTEMTIME st{};
        c.get(&st);
        std::time_t after = now();
        std::time_t seen = seconds_of(st, c.local);
        EXPECT_GE(seen, before);
        EXPECT_LE(seen, after);
        EXPECT_LT(st.wMilliseconds, 1000);
        std::tm tm{};
        gmtime_r(&seen, &tm);
        if (!c.local) {
            EXPECT_EQ(st.wDayOfWeek, tm.tm_wday);
        }
    }
}
