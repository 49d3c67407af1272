#pragma once
// The recorder date-time record and time-zone pair. The player's time class and the network SDK
// exchange the same 20-byte layout, so one definition serves both names.

#include <cstddef>
#include <cstdint>
#include <ctime>

#pragma pack(push, 1)
struct _sDVR_DTIME {
    std::uint16_t year;      // four digits
    std::uint16_t subsecond; // 0 unless set from a frame header (5 ms units) or a log unit
    std::uint8_t month;      // 1-12
    std::uint8_t day;        // 1-31
    std::uint8_t hour;
    std::uint8_t minute;
    std::int32_t timezone; // 0-44, -1 none
    std::int32_t dst;      // 0 standard time only, anything else the zone's DST rule
    std::uint8_t second;
    std::uint8_t reserved[3];
};

struct _sDVR_TIMEZONE {
    std::int32_t timezone;
    std::int32_t dst;
};
#pragma pack(pop)

static_assert(sizeof(_sDVR_DTIME) == 20);
static_assert(offsetof(_sDVR_DTIME, subsecond) == 2 && offsetof(_sDVR_DTIME, month) == 4);
static_assert(offsetof(_sDVR_DTIME, minute) == 7 && offsetof(_sDVR_DTIME, timezone) == 8);
static_assert(offsetof(_sDVR_DTIME, dst) == 12 && offsetof(_sDVR_DTIME, second) == 16);
static_assert(sizeof(_sDVR_TIMEZONE) == 8);

// The SDK's exported names for the same records.
using _sZRV_DTIME = _sDVR_DTIME;
using _sZRV_TIMEZONE = _sDVR_TIMEZONE;

// The broken-down form of a record's date and time, its DST flag open.
inline std::tm dtime_to_tm(const _sDVR_DTIME& record) {
    std::tm t{};
    t.tm_year = record.year - 1900;
    t.tm_mon = record.month - 1;
    t.tm_mday = record.day;
    t.tm_hour = record.hour;
    t.tm_min = record.minute;
    t.tm_sec = record.second;
    t.tm_isdst = -1;
    return t;
}
