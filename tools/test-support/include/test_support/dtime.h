#pragma once
// Calendar time records (_sDVR_DTIME of the time class, _sZRV_DTIME of the network library) from
// their fields, for tests of both.

#include <cstdint>

namespace test_support {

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
