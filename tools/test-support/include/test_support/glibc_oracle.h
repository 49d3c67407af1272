#pragma once
// The C library as the oracle of the zone engine: a rule text of either zone table is given to the
// C library as TZ with the same meaning, and the engine's conversions both ways must agree with
// localtime and mktime around every change of DST and on a grid of times between.

#include "test_support/dtime.h"
#include "test_support/tz_env.h"
#include "xtime/zone_engine.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <regex>
#include <string>
#include <vector>

namespace xtime_oracle {

inline std::int64_t utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    return test_support::utc_seconds(y, mo, d, h, mi, s);
}

inline std::string fields(const std::tm& t) {
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d wd%d yd%d dst%d", t.tm_year + 1900,
                  t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, t.tm_wday, t.tm_yday,
                  t.tm_isdst > 0 ? 1 : 0);
    return text;
}

// The C library's TZ text with the meaning a rule text has in the dialect: dates separated by
// commas, the marker digit of "J" days dropped in favour of the zero-based day that counts
// 29 February, and the hour the player's tables add and take back applied to the change times.
inline std::string glibc_tz(const std::string& text, const xtime::rule_dialect& dialect) {
    static const std::regex whole(R"(^([A-Z]+[+-][0-9:]+[A-Z]+[+-][0-9:]+)(.*)$)");
    static const std::regex date(
        R"(^,?(M[0-9]+\.[0-9]+\.[0-9]+|J[0-9]+|[0-9]+)(/([0-9]+):([0-9]+):([0-9]+))?)");
    std::smatch m;
    if (!std::regex_match(text, m, whole))
        return text;
    std::string out = m[1];
    std::string rest = m[2];
    for (int which = 0; which < 2; ++which) {
        std::smatch d;
        if (!std::regex_search(rest, d, date))
            return "";
        std::string day = d[1];
        if (day[0] == 'J' && dialect.julian_marker)
            day = std::to_string(std::stoi(day.substr(2)) - 1);
        int secs = 7200;
        if (d[2].matched) {
            secs = std::stoi(d[3]) * 3600 + std::stoi(d[4]) * 60 + std::stoi(d[5]);
            if (dialect.shifted_change_times)
                secs += which == 0 ? -3600 : 3600;
        }
        char t[32];
        int mag = secs < 0 ? -secs : secs;
        std::snprintf(t, sizeof t, "/%s%d:%02d:%02d", secs < 0 ? "-" : "", mag / 3600, mag / 60 % 60,
                      mag % 60);
        out += "," + day + t;
        rest = d.suffix();
    }
    return out;
}

// Instants in [from, to) where the C library's offset changes, under the TZ set now.
inline std::vector<std::int64_t> glibc_transitions(std::int64_t from, std::int64_t to) {
    std::vector<std::int64_t> out;
    auto offset = [](std::int64_t t) {
        std::time_t tt = t;
        std::tm r{};
        localtime_r(&tt, &r);
        return r.tm_gmtoff;
    };
    constexpr std::int64_t step = 6 * 3600;
    for (std::int64_t t = from; t < to; t += step) {
        const std::int64_t next = std::min(t + step, to);
        if (offset(t) == offset(next))
            continue;
        std::int64_t lo = t, hi = next;
        while (hi - lo > 1) {
            std::int64_t mid = lo + (hi - lo) / 2;
            (offset(mid) == offset(lo) ? lo : hi) = mid;
        }
        out.push_back(hi);
    }
    return out;
}

// The conversions of one engine object.
struct engine {
    std::function<std::tm(std::int64_t)> to_local;
    // Seconds of a local time (the record normalised); -1 when there are none.
    std::function<std::int64_t(std::tm&)> from_local;
};

// One stretch of time under one rule text.
struct stretch {
    std::string text;             // the rule text as the table stores it
    std::int64_t from, to;        // the instants the text serves
    int first_year, last_year;    // the local years whose times the text serves
    bool dst_request_in_standard; // compare requests for DST in a zone without it
};

inline void compare(engine& e, const stretch& s, const xtime::rule_dialect& dialect) {
    const std::string tz = glibc_tz(s.text, dialect);
    ASSERT_FALSE(tz.empty()) << s.text;
    scoped_tz env(tz);
    const std::string what = s.text + " as " + tz;
    const bool has_dst = tz.find(',') != std::string::npos;

    auto forward = [&](std::int64_t t) {
        std::time_t tt = t;
        std::tm want{};
        localtime_r(&tt, &want);
        ASSERT_EQ(fields(e.to_local(t)), fields(want)) << what << " at " << t;
    };
    auto fits = [&](const std::tm& local) {
        return local.tm_year + 1900 >= s.first_year && local.tm_year + 1900 <= s.last_year;
    };
    // One local time with the DST flag open and set either way. In the hour skipped in spring both
    // answers move the time by the DST difference, and in the hour repeated in autumn either reading
    // is right: which one depends on the search's earlier guesses, in the C library as here.
    auto reverse = [&](const std::tm& local, bool skipped, bool repeated, bool explicit_states) {
        if (!fits(local))
            return;
        const int last_flag = !explicit_states ? -1 : has_dst || s.dst_request_in_standard ? 1 : 0;
        for (int isdst = -1; isdst <= last_flag; ++isdst) {
            std::tm req = local;
            req.tm_isdst = isdst;
            std::tm mine = req, theirs = req;
            const std::int64_t want = mktime(&theirs);
            const std::int64_t got = e.from_local(mine);
            if (isdst < 0 && (skipped || repeated)) {
                EXPECT_TRUE(got == want || std::llabs(got - want) == 3600) << what << " " << fields(req);
            } else {
                ASSERT_EQ(got, want) << what << " " << fields(req) << " isdst " << isdst;
                ASSERT_EQ(fields(mine), fields(theirs)) << what << " isdst " << isdst;
            }
        }
    };

    const std::vector<std::int64_t> changes = glibc_transitions(s.from, s.to);
    if (has_dst) {
        EXPECT_FALSE(changes.empty()) << what;
    }
    for (std::int64_t t : changes) {
        for (int d = -1; d <= 1; ++d)
            forward(t + d);
        if (::testing::Test::HasFatalFailure())
            return;
        // Local times around the change, the skipped and the repeated hour included: the wall clock
        // of the change in the old offset, and times from 150 minutes before to 150 after it.
        std::time_t before_t = t - 1, at_t = t;
        std::tm before{}, at{};
        localtime_r(&before_t, &before);
        localtime_r(&at_t, &at);
        const long jump = at.tm_gmtoff - before.tm_gmtoff; // positive in spring
        for (int minutes = -150; minutes <= 150; minutes += 15) {
            std::tm req = before;
            req.tm_sec += 1 + minutes * 60;
            timegm(&req); // normalise the fields without a zone
            const long since_change = minutes * 60L;
            const bool skipped = jump > 0 && since_change >= 0 && since_change < jump;
            const bool repeated = jump < 0 && since_change >= jump && since_change < 0;
            reverse(req, skipped, repeated, true);
            if (::testing::Test::HasFatalFailure())
                return;
        }
    }
    // A grid of odd steps between the changes.
    for (std::int64_t t = s.from; t < s.to; t += 86400 * 3 + 7 * 3600 + 13 * 60 + 7) {
        forward(t);
        if (::testing::Test::HasFatalFailure())
            return;
    }
    int n = 0;
    for (std::int64_t t = s.from; t < s.to; t += 86400 * 11 + 1799) {
        // The C library searches long for an explicit DST state: a part of the grid asks for one.
        const bool explicit_states = n++ % 4 == 0;
        bool near_change = false;
        for (std::int64_t c : changes)
            near_change = near_change || (t >= c - 7200 && t <= c + 7200);
        if (near_change)
            continue; // covered above
        std::time_t tt = t;
        std::tm local{};
        localtime_r(&tt, &local);
        reverse(local, false, false, explicit_states);
        if (::testing::Test::HasFatalFailure())
            return;
    }
}

} // namespace xtime_oracle
