/*
 * Checks the rule parser and both directions of the kernel's conversion. Parser cases compare
 * parsed fields; the glibc suites compare each DST zone with the C library, first under the
 * kernel's own rule texts and then, for chosen zones, under the system's time-zone data. Fixed
 * edge cases pin down single seconds around transitions, table limits, the DST gap and values
 * outside the 32-bit range.
 */
#include "test_support/glibc_oracle.h"
#include "test_support/tz_env.h"
#include "xtime/zone_tables.h"
#include "xtime/zuXTime.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The result is narrowed to 32 bits, so callers must stay at or before 2038-01-19 03:14:07 UTC.
std::int32_t utc(int y, int mo, int d, int h, int mi, int s) {
    return static_cast<std::int32_t>(xtime_oracle::utc(y, mo, d, h, mi, s));
}

// A negative tm_isdst prints as dst=0, the same as standard time, so a comparison of these strings
// cannot tell the two apart.
std::string fmt(const std::tm& t) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d dst=%d", t.tm_year + 1900, t.tm_mon + 1,
                  t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, t.tm_isdst > 0 ? 1 : 0);
    return buf;
}

// --- parser ---------------------------------------------------------------------------------------

struct parse_case {
    const char* text;
    bool dst;
    // Offsets are seconds to add to UTC, so their sign is the reverse of the text: EST+05:00:00
    // gives -18000.
    std::int32_t std_offset;
    std::int32_t dst_offset;
    // Kind 2 is the M form, 1 the J form and 0 a bare day number. For the M form, day holds the
    // weekday, so M3.2.0 gives 0.
    int kind0, day0;
    int kind1, day1;
    // An explicit start time is stored one hour earlier and an explicit end time one hour later:
    // 02:00 for both gives 3600 and 10800. Without a time, both are 7200.
    std::int32_t secs0, secs1;
};

class RuleParse : public testing::TestWithParam<parse_case> {};

TEST_P(RuleParse, Fields) {
    const parse_case& c = GetParam();
    zuXTimeKernel k;
    k.parseRuleText(c.text);
    EXPECT_EQ(k.hasDst(), c.dst);
    EXPECT_EQ(k.rule(0).offset, c.std_offset);
    EXPECT_EQ(k.rule(1).offset, c.dst_offset);
    // Without DST only the offsets are checked; the date values in such cases are placeholders
    // that nothing compares.
    if (c.dst) {
        EXPECT_EQ(k.rule(0).kind, c.kind0);
        EXPECT_EQ(k.rule(0).day, c.day0);
        EXPECT_EQ(k.rule(1).kind, c.kind1);
        EXPECT_EQ(k.rule(1).day, c.day1);
        EXPECT_EQ(k.rule(0).secs, c.secs0);
        EXPECT_EQ(k.rule(1).secs, c.secs1);
    }
}

// A bad date rejects DST but keeps the offsets already read: M13, J0 and a trailing x all still
// expect -18000 and -14400. A two-letter name fails earlier, leaving both offsets 0. In the AAA
// case the oversized standard offset is held to 24:59:59 and the DST offset to 23 hours.
INSTANTIATE_TEST_SUITE_P(
    Texts, RuleParse,
    testing::Values(
        parse_case{"EST+05:00:00EDT+04:00:00M3.2.0/02:00:00,M11.1.0/02:00:00", true, -18000, -14400, 2, 0, 2,
                   0, 3600, 10800},
        parse_case{"KST-09:00:00", false, 32400, 32400, 0, 0, 0, 0, 0, 0},
        // the marker digit after J is skipped: J169 is day 69
        parse_case{"EST+05:00:00EDT+04:00:00J169/03:00:00,J1307/01:00:00", true, -18000, -14400, 1, 69, 1,
                   307, 7200, 7200},
        // two dates run together do not parse completely: no DST rather than a half-read date
        parse_case{"EEST-02:00:00EEDT-03:00:00J121J274", false, 7200, 10800, 0, 0, 0, 0, 0, 0},
        parse_case{"EEST-02:00:00EEDT-03:00:00J1121,J1274", true, 7200, 10800, 1, 121, 1, 274, 7200, 7200},
        parse_case{"AB+05:00:00", false, 0, 0, 0, 0, 0, 0, 0, 0},
        parse_case{"XYZ", false, 0, 0, 0, 0, 0, 0, 0, 0}, parse_case{"", false, 0, 0, 0, 0, 0, 0, 0, 0},
        // DST offset defaults to an hour ahead, dates to the first Sunday of April and last of October
        parse_case{"EST5EDT", true, -18000, -14400, 2, 0, 2, 0, 7200, 7200},
        parse_case{"AAA+30:99:99BBB-30:00", true, -(24 * 3600 + 59 * 60 + 59), 23 * 3600, 2, 0, 2, 0, 7200,
                   7200},
        parse_case{"EST+05EDT,M13.1.0,M10.5.0", false, -18000, -14400, 0, 0, 0, 0, 0, 0},
        parse_case{"EST+05EDT,M3.2.0/02:00:00x", false, -18000, -14400, 0, 0, 0, 0, 0, 0},
        parse_case{"EST+05EDT,J0,J100", false, -18000, -14400, 0, 0, 0, 0, 0, 0},
        parse_case{"EST+05EDT,59/01,300", true, -18000, -14400, 0, 59, 0, 300, -3600 + 3600, 7200}));

// --- the C library under the same rule ------------------------------------------------------------

const char* rule_for(int zone, int year) {
    // Repeats the choice parseRule makes when DST is on, so the two must change together. Years
    // past the table use its last row.
    if (year >= xtime::first_table_year)
        return xtime::zone_year_rules[zone][std::min(year, xtime::last_table_year) - xtime::first_table_year];
    if (year == 2007 || zone >= xtime::pre2007_zone_count)
        return xtime::zone_table_2007[zone].rule;
    return xtime::zone_table_pre2007[zone].rule;
}

// Instants where the C library's DST flag changes in [from, to).
std::vector<std::int64_t> glibc_transitions(std::int64_t from, std::int64_t to) {
    return xtime_oracle::glibc_transitions(from, to);
}

// The expected value comes from localtime_r, so the C library must already be set to the zone
// under test. The weekday and day of year are compared separately because fmt leaves them out.
void expect_same_local(zuXTimeKernel& k, std::int64_t t, const std::string& what) {
    std::time_t tt = t;
    std::tm want{};
    localtime_r(&tt, &want);
    // The copy detaches the value from the kernel's result buffer.
    std::tm got = *k.toLocalTm(static_cast<std::int32_t>(t));
    ASSERT_EQ(fmt(got), fmt(want)) << what << " t=" << t;
    ASSERT_EQ(got.tm_wday, want.tm_wday) << what;
    ASSERT_EQ(got.tm_yday, want.tm_yday) << what;
}

class ZoneAgainstGlibc : public testing::TestWithParam<int> {};

// Every year's rule of the zone, a week clear of New Year, where the table year follows the PC's
// calendar.
TEST_P(ZoneAgainstGlibc, EveryYearAndTransition) {
    const int zone = GetParam();
    // DST is on here because rule_for never returns the standard-only table.
    zuXTime k(0, zone, 1);
    // The lambdas hold k by reference and widen its 32-bit results, so k has to outlive e.
    xtime_oracle::engine e{
        [&](std::int64_t t) { return *k.toLocalTm(static_cast<std::int32_t>(t)); },
        [&](std::tm& t) { return std::int64_t{k.fromLocalTm(t)}; },
    };
    for (int year = 2000; year <= 2037; ++year) {
        SCOPED_TRACE(year);
        xtime_oracle::compare(
            e,
            {rule_for(zone, year), utc(year, 1, 8, 0, 0, 0), utc(year, 12, 24, 0, 0, 0), year, year, false},
            xtime::player_dialect);
        // A fatal assertion in a called function returns only from that function, so the loop has
        // to stop itself; otherwise one broken zone would report every later year as well.
        if (HasFatalFailure())
            return;
    }
}

std::vector<int> zones_with_dst() {
    std::vector<int> out;
    for (int z = 0; z < xtime::zone_count; ++z)
        for (int y = 2000; y <= 2037; ++y)
            if (std::strchr(rule_for(z, y), ',') != nullptr) {
                out.push_back(z);
                break;
            }
    return out;
}

INSTANTIATE_TEST_SUITE_P(Zones, ZoneAgainstGlibc, testing::ValuesIn(zones_with_dst()));

// --- the system's time-zone data ------------------------------------------------------------------

struct tzdata_zone {
    // Index into the kernel's zone tables, paired with the system zone whose transitions it must
    // match.
    int zone;
    const char* name;
};

class ZoneAgainstTzdata : public testing::TestWithParam<tzdata_zone> {};

TEST_P(ZoneAgainstTzdata, TransitionsFrom2008To2037) {
    zuXTime k(0, GetParam().zone, 1);
    // Must stay alive through the loop: both the search for transitions and localtime_r depend on
    // the process-wide zone, as does the kernel's choice of table year.
    scoped_tz env(GetParam().name);
    int seen = 0;
    for (int year = 2008; year <= 2037; ++year) {
        std::int64_t from = utc(year, 1, 8, 0, 0, 0), to = utc(year, 12, 24, 0, 0, 0);
        for (std::int64_t t : glibc_transitions(from, to)) {
            ++seen;
            // Checks the second before, at and after each change, so a transition that is off by
            // one second fails.
            for (int d = -1; d <= 1; ++d)
                expect_same_local(k, t + d, GetParam().name);
        }
    }
    // Thirty years with two changes each make 60. Without this count, zone data with no
    // transitions would let the test pass without comparing anything.
    EXPECT_EQ(seen, 60);
}

INSTANTIATE_TEST_SUITE_P(
    UsAndEu, ZoneAgainstTzdata,
    testing::Values(tzdata_zone{3, "America/Anchorage"}, tzdata_zone{4, "America/Los_Angeles"},
                    tzdata_zone{6, "America/Chicago"}, tzdata_zone{7, "America/New_York"},
                    tzdata_zone{8, "America/Halifax"}, tzdata_zone{44, "America/Edmonton"},
                    tzdata_zone{12, "Atlantic/Azores"}, tzdata_zone{13, "Europe/London"},
                    tzdata_zone{14, "Europe/Berlin"}, tzdata_zone{15, "Europe/Helsinki"}));

// --- edge cases ---------------------------------------------------------------------------------

struct local_case {
    // dst is the value given to the constructor: 0 forces standard time, 1 allows DST, and -1 also
    // reads the DST tables.
    int zone, dst;
    std::int32_t t;
    const char* local;
};

class LocalTimes : public testing::TestWithParam<local_case> {};

TEST_P(LocalTimes, Convert) {
    zuXTime k(0, GetParam().zone, GetParam().dst);
    EXPECT_EQ(fmt(*k.toLocalTm(GetParam().t)), GetParam().local);
}

// Pairs one second apart show both sides of a change. In zone 7, 06:59:59 UTC less 5 hours is
// 01:59:59; a second later the offset is 4 hours and the clock reads 03:00:00. In autumn 01:59:59
// DST is followed by 01:00:00 standard time. The zone 34 case has DST in January, so its DST
// period runs across New Year. 03:14:07 UTC on 2038-01-19 is the largest 32-bit time.
INSTANTIATE_TEST_SUITE_P(
    Edges, LocalTimes,
    testing::Values(local_case{7, 1, utc(2008, 3, 9, 6, 59, 59), "2008-03-09 01:59:59 dst=0"},
                    local_case{7, 1, utc(2008, 3, 9, 7, 0, 0), "2008-03-09 03:00:00 dst=1"},
                    local_case{7, 1, utc(2008, 11, 2, 5, 59, 59), "2008-11-02 01:59:59 dst=1"},
                    local_case{7, 1, utc(2008, 11, 2, 6, 0, 0), "2008-11-02 01:00:00 dst=0"},
                    // the 2007 rule starts DST an hour early: at 01:00 standard time
                    local_case{7, 1, utc(2007, 3, 11, 5, 59, 59), "2007-03-11 00:59:59 dst=0"},
                    local_case{7, 1, utc(2007, 3, 11, 6, 0, 0), "2007-03-11 02:00:00 dst=1"},
                    local_case{29, 0, utc(2008, 7, 1, 0, 0, 0), "2008-07-01 09:00:00 dst=0"},
                    local_case{29, -1, utc(2008, 7, 1, 0, 0, 0), "2008-07-01 09:00:00 dst=0"},
                    local_case{13, 1, utc(2008, 3, 30, 0, 59, 59), "2008-03-30 00:59:59 dst=0"},
                    local_case{13, 1, utc(2008, 3, 30, 1, 0, 0), "2008-03-30 02:00:00 dst=1"},
                    local_case{13, 1, utc(2008, 10, 26, 0, 59, 59), "2008-10-26 01:59:59 dst=1"},
                    local_case{13, 1, utc(2008, 10, 26, 1, 0, 0), "2008-10-26 01:00:00 dst=0"},
                    local_case{13, 0, utc(2008, 7, 1, 12, 0, 0), "2008-07-01 12:00:00 dst=0"},
                    // zone 15's old rule: DST from day 121 to day 274 at 02:00
                    local_case{15, 1, utc(2005, 5, 1, 0, 0, 0), "2005-05-01 03:00:00 dst=1"},
                    local_case{15, 1, utc(2005, 4, 30, 23, 59, 59), "2005-05-01 01:59:59 dst=0"},
                    // years from 2038 use the 2037 row
                    local_case{7, 1, utc(2038, 1, 19, 3, 14, 7), "2038-01-18 22:14:07 dst=0"},
                    local_case{34, 1, utc(2038, 1, 10, 0, 0, 0), "2038-01-10 13:00:00 dst=1"}));

TEST(Kernel, OlderTimeAfterNewerUsesItsOwnRule) {
    zuXTime k(0, 7, 1);
    // 2010-04-01 is DST under the 2010 row; 2006-04-01 is not under the old first-Sunday rule.
    EXPECT_EQ(k.toLocalTm(utc(2010, 4, 1, 17, 0, 0))->tm_isdst, 1);
    // If the 2010 row were still in use, this day would wrongly count as DST.
    EXPECT_EQ(k.toLocalTm(utc(2006, 4, 1, 17, 0, 0))->tm_isdst, 0);
    EXPECT_EQ(k.currentTable(), zuXTimeKernel::table_pre2007);
    // The first Sunday of April 2006 was the 2nd, so DST is on by the 3rd.
    EXPECT_EQ(k.toLocalTm(utc(2006, 4, 3, 17, 0, 0))->tm_isdst, 1);
}

TEST(Kernel, TableChoiceBoundaries) {
    zuXTimeKernel k;
    // One second below the limit and then the limit itself, to prove which side of the comparison
    // each belongs to.
    k.selectRuleTable(1167577199);
    EXPECT_EQ(k.currentTable(), zuXTimeKernel::table_pre2007);
    k.selectRuleTable(1167577200);
    EXPECT_EQ(k.currentTable(), zuXTimeKernel::table_2007);
    k.selectRuleTable(1199113199);
    EXPECT_EQ(k.currentTable(), zuXTimeKernel::table_2007);
    std::tm t{};
    // 150 means 2050, well past the last row, so the year must be clamped to 2037.
    t.tm_year = 150;
    k.selectRuleTable(t);
    EXPECT_EQ(k.currentTable(), zuXTimeKernel::table_per_year);
    EXPECT_EQ(k.tableYear(), 2037);
}

TEST(Kernel, NoZoneFollowsTheCRunTime) {
    scoped_tz env("America/New_York");
    zuXTime k(0, -1, -1);
    // The extra 3333 seconds shift the time of day by 55 minutes 33 seconds at each step, so the
    // samples do not all fall at the same hour.
    for (std::int64_t t = utc(2005, 1, 1, 0, 0, 0); t < utc(2012, 1, 1, 0, 0, 0); t += 86400 * 5 + 3333) {
        expect_same_local(k, t, "no zone");
        std::time_t tt = t;
        std::tm req{};
        localtime_r(&tt, &req);
        req.tm_isdst = -1;
        // Copied before either call, because both conversions may rewrite the tm they are given.
        std::tm mine = req;
        EXPECT_EQ(k.fromLocalTm(mine), mktime(&req));
    }
}

TEST(Kernel, DayPositionAndGap) {
    zuXTime k(0, 4, 1);
    std::tm day{};
    // March 2011: the 13th is the second Sunday, when DST starts in this zone, and the 14th is an
    // ordinary day.
    day.tm_year = 111;
    day.tm_mon = 2;
    day.tm_mday = 13;
    EXPECT_EQ(k.dstPosOfDay(day), 1);
    day.tm_mday = 14;
    EXPECT_EQ(k.dstPosOfDay(day), 0);
    day.tm_mon = 10;
    // 2011-11-06 is the first Sunday of November, the day DST ends.
    day.tm_mday = 6;
    EXPECT_EQ(k.dstPosOfDay(day), 2);

    std::tm gap{};
    gap.tm_year = 111;
    gap.tm_mon = 2;
    gap.tm_mday = 13;
    gap.tm_hour = 2;
    gap.tm_min = 30;
    // 02:30 does not exist on this day, so the time moves to the end of the gap at 03:00 rather
    // than forward by an hour to 03:30.
    k.skipDstGap(gap);
    EXPECT_EQ(gap.tm_hour, 3);
    EXPECT_EQ(gap.tm_min, 0);

    // With DST off there is no gap, so the same clock time has to stay as it is.
    zuXTime standard(0, 4, 0);
    gap.tm_hour = 2;
    gap.tm_min = 30;
    standard.skipDstGap(gap);
    EXPECT_EQ(gap.tm_hour, 2);
}

TEST(Kernel, InverseConversionOutOfRangeFails) {
    zuXTime k(0, 29, 0);
    std::tm t{};
    // The years 2200 and 1700 lie on either side of the 32-bit range, which runs from 1901 to
    // 2038.
    t.tm_year = 300;
    t.tm_mday = 1;
    t.tm_isdst = -1;
    EXPECT_EQ(k.fromLocalTm(t), -1);
    // Only the year needs changing, since the failed call left the other fields as they were.
    t.tm_year = -200;
    EXPECT_EQ(k.fromLocalTm(t), -1);
}

} // namespace
