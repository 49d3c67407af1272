#pragma once
// Calendar times for tests: seconds since 1970 of a UTC time, the time records (_sDVR_DTIME of the
// time class, _sZRV_DTIME of the network library) from their fields, and a seek to yesterday.

#include <cstdint>
#include <ctime>

namespace test_support {

// The C library's broken-down form of a calendar time, its DST flag open.
inline std::tm calendar(int year, int month, int day, int hour, int minute, int second) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_isdst = -1;
    return t;
}

// Seconds since 1970 of a UTC calendar time, as the C library counts them.
inline std::int64_t utc_seconds(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    std::tm t = calendar(year, month, day, hour, minute, second);
    return timegm(&t);
}

// Seconds since 1970 of a local calendar time in the process's zone (TZ), as the C library counts
// them.
inline std::int64_t local_seconds(int year, int month, int day, int hour, int minute, int second) {
    std::tm t = calendar(year, month, day, hour, minute, second);
    return std::mktime(&t);
}

// Seeks `player` (anything with seek(year, month, day, hour, minute, second), as the viewer's dialog
// takes it) to noon of the UTC calendar day before `now`: a moment inside recordings laid around
// yesterday, whatever the hour the test runs at.
template <class Player> auto seek_yesterday_noon(Player& player, std::time_t now) {
    const std::time_t then = now - 86400;
    std::tm day{};
    gmtime_r(&then, &day);
    return player.seek(static_cast<std::int16_t>(day.tm_year + 1900),
                       static_cast<std::int16_t>(day.tm_mon + 1), static_cast<std::int16_t>(day.tm_mday), 12,
                       0, 0);
}

template <class DTime>
DTime dtime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    DTime d{};
    d.year = static_cast<std::uint16_t>(year);
    d.month = static_cast<std::uint8_t>(month);
    d.day = static_cast<std::uint8_t>(day);
    d.hour = static_cast<std::uint8_t>(hour);
    d.minute = static_cast<std::uint8_t>(minute);
    d.second = static_cast<std::uint8_t>(second);
    return d;
}

// With the zone index and daylight-saving flag the network library's record carries.
template <class DTime>
DTime dtime(int year, int month, int day, int hour, int minute, int second, int zone, int dst) {
    DTime d = dtime<DTime>(year, month, day, hour, minute, second);
    d.timezone = zone;
    d.dst = dst;
    return d;
}

} // namespace test_support
