#pragma once
// Recorders in known zones for the tests of saved files: each case names a recorder zone index and
// DST mode, the same zone as the C library reads it from a POSIX TZ text, and the local date and time
// of a recording's first frame. The C library is the oracle: it gives the frame's GMT seconds and
// the local date and time every writer and the player must show for them.

#include "test_support/backup_file.h"
#include "test_support/dtime.h"
#include "test_support/tz_env.h"

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <ostream>
#include <string>
#include <vector>

namespace test_support {

struct recorder_zone_case {
    const char* name;
    int zone; // the recorders' zone index
    int dst;  // 0 standard time only, 1 the zone's DST rule
    const char* tz;
    int year, month, day, hour, minute, second; // local time of the first frame
};

// Test names and failure messages show the case's name.
inline void PrintTo(const recorder_zone_case& c, std::ostream* os) {
    *os << c.name;
}

// Zones east and west of GMT, DST in force and not, standard time only in summer, the southern
// hemisphere; every first frame lies just after local midnight, so a wrong zone shows another day.
inline const std::vector<recorder_zone_case>& recorder_zone_cases() {
    static const std::vector<recorder_zone_case> cases = {
        {"london_standard_only", 13, 0, "GMT0", 2026, 12, 15, 0, 10, 58},
        {"tokyo", 28, 1, "JST-9", 2026, 12, 15, 0, 0, 7},
        {"berlin_summer_dst", 14, 1, "CET-1CEST,M3.5.0,M10.5.0/3", 2026, 7, 10, 0, 0, 30},
        {"berlin_summer_standard_only", 14, 0, "CET-1", 2026, 7, 10, 0, 0, 30},
        {"los_angeles_summer_dst", 4, 1, "PST8PDT,M3.2.0,M11.1.0", 2026, 7, 10, 0, 0, 5},
        {"los_angeles_winter", 4, 1, "PST8PDT,M3.2.0,M11.1.0", 2026, 12, 15, 0, 0, 5},
        {"new_york_summer_standard_only", 7, 0, "EST5", 2026, 7, 10, 0, 0, 2},
        {"auckland_summer_dst", 34, 1, "NZST-12NZDT,M9.5.0,M4.1.0/3", 2026, 1, 15, 0, 0, 9},
    };
    return cases;
}

// GMT seconds of the case's first frame, by the C library under its TZ.
inline std::int64_t first_frame_gmt(const recorder_zone_case& c) {
    scoped_tz env(c.tz);
    return local_seconds(c.year, c.month, c.day, c.hour, c.minute, c.second);
}

// The local date and time of `gmt` in the case's zone, by the C library: "YYYY-MM-DD HH:MM:SS".
inline std::string local_text(const recorder_zone_case& c, std::int64_t gmt) {
    scoped_tz env(c.tz);
    const std::time_t t = static_cast<std::time_t>(gmt);
    std::tm local{};
    localtime_r(&t, &local);
    char text[80];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

// What a backup file says against the case's zone: "" when its video format records the case's zone
// and DST mode and it has key frames whose texts all read `prefix` and the frame's local date and
// time there; otherwise the first difference.
inline std::string zone_mismatch(const backup_test::bytes& f, const recorder_zone_case& c, const std::string& prefix) {
    if (f.size() < 2048)
        return "no whole file";
    const auto zone = static_cast<std::int32_t>(backup_test::u32(f, 180 + 40));
    const auto dst = static_cast<std::int32_t>(backup_test::u32(f, 180 + 44));
    if (zone != c.zone || dst != c.dst)
        return "zone " + std::to_string(zone) + " DST " + std::to_string(dst);
    const std::vector<backup_test::key_text> keys = backup_test::key_texts(f);
    if (keys.empty())
        return "no key frame";
    for (const backup_test::key_text& k : keys)
        if (k.text != prefix + local_text(c, k.gmt))
            return "key frame at " + std::to_string(k.gmt) + " reads \"" + k.text + "\"";
    return {};
}

} // namespace test_support
