#pragma once
// The span a live-saved file's final name gives ("LV_D00_C01_<start>_<end>_(zone).avi", each time as
// "YYMMDDhhmmss" of the recorder's local time), as seconds of one calendar without a zone: what a test
// compares with the times the file's own pictures carry. Header only.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <utility>

namespace test_support {

// "YYMMDDhhmmss" (years 2000 to 2099) as seconds of a calendar without a zone.
inline std::optional<std::int64_t> stamp_seconds(const std::string& t) {
    if (t.size() != 12 || t.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const auto two = [&](std::size_t at) { return (t[at] - '0') * 10 + (t[at + 1] - '0'); };
    std::tm tm{};
    tm.tm_year = 100 + two(0);
    tm.tm_mon = two(2) - 1;
    tm.tm_mday = two(4);
    tm.tm_hour = two(6);
    tm.tm_min = two(8);
    tm.tm_sec = two(10);
    return static_cast<std::int64_t>(::timegm(&tm));
}

// The start and end a live file's final name gives; nullopt for a name of another form.
inline std::optional<std::pair<std::int64_t, std::int64_t>> named_times(const std::string& name) {
    int agent = 0, channel = 0;
    char start[13] = {}, end[13] = {};
    if (std::sscanf(name.c_str(), "LV_D%2d_C%2d_%12[0-9]_%12[0-9]_", &agent, &channel, start, end) != 4)
        return std::nullopt;
    const std::optional<std::int64_t> from = stamp_seconds(start), to = stamp_seconds(end);
    if (!from || !to)
        return std::nullopt;
    return std::make_pair(*from, *to);
}

} // namespace test_support
