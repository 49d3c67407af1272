// The zone engine against the C library's POSIX TZ conversion (the oracle), and its own corner cases.
#include "test_support/dtime.h"
#include "test_support/glibc_oracle.h"
#include "zuXTimeEx.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace {

using xtime_oracle::utc;

_sZRV_DTIME dtime(int year, int month, int day, int hour, int minute, int second, int zone, int dst) {
    return test_support::dtime<_sZRV_DTIME>(year, month, day, hour, minute, second, zone, dst);
}

const char* set_name(int set) {
    return set == zuXTimeKernelEx::set_from_2007     ? "from2007"
           : set == zuXTimeKernelEx::set_before_2007 ? "before2007"
                                                     : "standard";
}

// Each zone's three rule texts against the C library under the same text, over the instants and
// local years that select each text; DST mode 0 always selects the standard text.
class ZoneOracle : public ::testing::TestWithParam<int> {};

// The engine under test is handed to the oracle as two functions, instant to local and local to
// instant, and each of the zone's three texts is compared in both directions.
TEST_P(ZoneOracle, AgreesWithTheCLibraryBothWays) {
    const int zone = GetParam();
    const std::int64_t first = utc(1995, 1, 1);
    const std::int64_t last = utc(2035, 12, 31, 23, 59, 59);
    for (int set :
         {zuXTimeKernelEx::set_before_2007, zuXTimeKernelEx::set_from_2007, zuXTimeKernelEx::set_standard}) {
        SCOPED_TRACE(set_name(set));
        const char* text = zuXTimeKernelEx::zoneRule(set, zone);
        ASSERT_NE(text, nullptr);
        // Mode 1 leaves the choice between the two 2007 sets to the date, so these runs reach
        // their text only through the range set below. Both lambdas hold x by reference, so it
        // must outlive e.
        zuXTimeEx x(zone, set == zuXTimeKernelEx::set_standard ? 0 : 1, 0);
        xtime_oracle::engine e{
            [&](std::int64_t t) {
                // toLocalTm takes a pointer to __int64, which need not be the same type as
                // std::int64_t, hence the copy. The result is dereferenced so that the oracle gets
                // a tm of its own.
                __int64 s = t;
                return *x.toLocalTm(&s);
            },
            [&](std::tm& t) { return std::int64_t{x.fromLocalTm(&t)}; },
        };
        // The standard text applies over the whole stretch. The other two are cut at the 2007
        // switch, for instants and for local years alike, because past it the engine follows the
        // other text and would differ from the one given to the C library.
        xtime_oracle::stretch s{text, first, last, 1900, 3000, true};
        if (set == zuXTimeKernelEx::set_from_2007) {
            s.from = zuXTimeKernelEx::from_2007_seconds;
            s.first_year = 2007;
        } else if (set == zuXTimeKernelEx::set_before_2007) {
            s.to = zuXTimeKernelEx::from_2007_seconds;
            s.last_year = 2006;
        }
        xtime_oracle::compare(e, s, xtime::sdk_dialect);
        // A fatal assertion inside compare leaves only that function; without this check the loop
        // would go on to the next set.
        if (HasFatalFailure())
            return;
    }
}

INSTANTIATE_TEST_SUITE_P(AllZones, ZoneOracle, ::testing::Range(0, zuXTimeKernelEx::zone_count),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "zone" + std::to_string(info.param);
                         });

TEST(ZoneTable, EveryTextIsReadWhole) {
    for (int zone = 0; zone < zuXTimeKernelEx::zone_count; ++zone) {
        for (int set : {0, 1, 2}) {
            zuXTimeKernelEx k;
            const char* text = zuXTimeKernelEx::zoneRule(set, zone);
            ASSERT_NE(text, nullptr);
            EXPECT_TRUE(k.parseRule(text)) << text;
            bool dst_name = false; // a second name after the standard offset
            // A letter straight after a digit marks the second name: "EEST-02EEDT" has one at
            // "2E", "GMT+12:00:00" has none. The index starts at 1 because each step looks back
            // one character.
            for (std::size_t i = 1; text[i] != '\0'; ++i) {
                dst_name = dst_name || (std::isdigit(static_cast<unsigned char>(text[i - 1])) &&
                                        std::isalpha(static_cast<unsigned char>(text[i])));
            }
            EXPECT_EQ(k.hasDst(), dst_name) << text;
        }
        EXPECT_NE(zuXTimeKernelEx::zoneLabel(zone), nullptr);
    }
    // One below the first zone, the first past the last zone (44), and one far outside: the
    // lookups must answer null for these.
    for (int bad : {-1, 45, 1000}) {
        EXPECT_EQ(zuXTimeKernelEx::zoneRule(zuXTimeKernelEx::set_from_2007, bad), nullptr);
        EXPECT_EQ(zuXTimeKernelEx::zoneLabel(bad), nullptr);
    }
    // The sign is POSIX's, positive to the west: this zone is twelve hours behind UTC.
    EXPECT_STREQ(zuXTimeKernelEx::zoneRule(zuXTimeKernelEx::set_before_2007, 0), "GMT+12:00:00");
    EXPECT_STREQ(zuXTimeKernelEx::zoneLabel(44), "America/Edmonton");
}

TEST(RuleParser, ReadsTheSettledForms) {
    const struct {
        const char* text;
        // What parseRule answers. It is separate from dst: an unreadable change time makes the
        // answer false, yet the DST rules are still in force.
        bool whole;
        bool dst;
        // Offsets are in seconds east of UTC, the opposite sign to the text: "EEST-02" gives 7200
        // and "AAA+3" gives -10800. After a bad rule the standard offset already read stays, and
        // the DST offset equals it.
        int std_offset;
        int dst_offset;
        // Kind 0 is a J day, 1 a zero-based day of the year, 2 a month, week and weekday. secs is
        // the change time in seconds after midnight, so "/1:30" is 5400.
        int kind0, day0, secs0;
        int kind1, day1, secs1;
    } table[] = {
        // A second rule without its comma; J days as POSIX counts them.
        {"EEST-02:00:00EEDT-03:00:00J121J274", true, true, 7200, 10800, 0, 121, 7200, 0, 274, 7200},
        {"EEST-02EEDT,J121,J274/3", true, true, 7200, 10800, 0, 121, 7200, 0, 274, 10800},
        // Zero-based day numbers, a missing DST offset (standard plus one hour).
        {"AAA+3BBB,0/1:30,365", true, true, -10800, -7200, 1, 0, 5400, 1, 365, 7200},
        // No rules after the DST name: April's first and October's last Sunday at 02:00.
        {"XYZ-1XYD", true, true, 3600, 7200, 2, 0, 7200, 2, 0, 7200},
        // Minutes and seconds above 59, hours above 24 (standard) and 23 (DST) are cut.
        {"AAA+25:75:99BBB+30M3.2.0/02:00:00,M11.1.0", true, true, -(24 * 3600 + 59 * 60 + 59), -23 * 3600, 2,
         0, 7200, 2, 0, 7200},
        // An unreadable change time counts as 02:00.
        {"AAA+1BBB,M3.5.0/x,M10.5.0/4", false, true, -3600, 0, 2, 0, 7200, 2, 0, 14400},
        // No DST name: standard time all year.
        {"KST-09:00:00", true, false, 32400, 32400, 2, 0, 7200, 2, 0, 7200},
        // Names of fewer than three characters and bad rules are not read.
        {"AB+1", false, false, 0, 0, 2, 0, 7200, 2, 0, 7200},
        {"AAA+1BBB,M13.1.0,M10.5.0", false, false, -3600, -3600, 2, 0, 7200, 2, 0, 7200},
        {"AAA+1BBB,J0,J10", false, false, -3600, -3600, 2, 0, 7200, 2, 0, 7200},
        {"AAA+1BBB,366,10", false, false, -3600, -3600, 2, 0, 7200, 2, 0, 7200},
    };
    for (const auto& row : table) {
        zuXTimeKernelEx k;
        EXPECT_EQ(k.parseRule(row.text), row.whole) << row.text;
        EXPECT_EQ(k.hasDst(), row.dst) << row.text;
        EXPECT_EQ(k.standardOffset(), row.std_offset) << row.text;
        EXPECT_EQ(k.dstOffset(), row.dst_offset) << row.text;
        // Rows without DST carry filler in the rule columns, which are not compared.
        if (row.dst) {
            EXPECT_EQ(k.rule(0).kind, row.kind0) << row.text;
            EXPECT_EQ(k.rule(1).kind, row.kind1) << row.text;
            EXPECT_EQ(k.rule(0).secs, row.secs0) << row.text;
            EXPECT_EQ(k.rule(1).secs, row.secs1) << row.text;
            // A month rule has no day of the year to compare. The table has no month or week
            // columns either, so those are checked once, after the loop.
            if (row.kind0 != zuXTimeKernelEx::kind_month_week_day) {
                EXPECT_EQ(k.rule(0).day, row.day0) << row.text;
                EXPECT_EQ(k.rule(1).day, row.day1) << row.text;
            }
        }
    }
    zuXTimeKernelEx k;
    ASSERT_TRUE(k.parseRule("XYZ-1XYD"));
    EXPECT_EQ(k.rule(0).month, 4);
    EXPECT_EQ(k.rule(0).week, 1);
    EXPECT_EQ(k.rule(1).month, 10);
    // Week 5 stands for the last such weekday of the month, as in POSIX rules.
    EXPECT_EQ(k.rule(1).week, 5);
}

TEST(ZuXTimeEx, EasternZoneUsesTheRuleSetOfTheYear) {
    zuXTimeEx x;
    x.setTimezone(7, 1);
    // Noon at four hours behind UTC is 16:00 UTC, in 2006 as in 2011. The two years differ only in
    // the weeks between the old and new change dates, which the 20 March checks below use.
    EXPECT_EQ(x.fromDTime(dtime(2011, 7, 1, 12, 0, 0, 7, 1)), utc(2011, 7, 1, 16));
    EXPECT_EQ(x.fromDTime(dtime(2006, 7, 1, 12, 0, 0, 7, 1)), utc(2006, 7, 1, 16));
    EXPECT_TRUE(x.isDstAt(dtime(2007, 3, 20, 12, 0, 0, 7, 1)));  // second Sunday of March
    EXPECT_FALSE(x.isDstAt(dtime(2006, 3, 20, 12, 0, 0, 7, 1))); // first Sunday of April
    // The value is the one the 2006 conversion above stored, so this line depends on no other
    // fromDTime coming between.
    EXPECT_EQ(x.getTime(), utc(2006, 7, 1, 16)) << "isDstAt leaves the time alone";
    // The record is read in the DST state the mode asks for: a winter time read as daylight time.
    EXPECT_EQ(x.fromDTime(dtime(2011, 1, 15, 12, 0, 0, 7, 1)), utc(2011, 1, 15, 16));
    x.setTimezone(7, 0);
    // The same winter noon in mode 0 is read five hours behind UTC, one hour later than in mode 1.
    EXPECT_EQ(x.fromDTime(dtime(2011, 1, 15, 12, 0, 0, 7, 0)), utc(2011, 1, 15, 17));
}

TEST(ZuXTimeEx, SeoulNeverSavesDaylight) {
    zuXTimeEx x(29, 1, utc(2011, 7, 1));
    // Without an argument toLocalTm converts the time held by the object, here the one given to
    // the constructor: midnight UTC is 09:00.
    const std::tm* t = x.toLocalTm();
    EXPECT_EQ(t->tm_hour, 9);
    EXPECT_EQ(t->tm_isdst, 0);
    EXPECT_FALSE(x.isDstAt(dtime(2011, 7, 1, 12, 0, 0, 29, 1)));
}

TEST(ZuXTimeEx, NewZealandIsSouthern) {
    zuXTimeEx x(34, 1, 0);
    EXPECT_TRUE(x.isDstAt(dtime(2011, 1, 15, 12, 0, 0, 34, 1)));
    EXPECT_FALSE(x.isDstAt(dtime(2011, 7, 15, 12, 0, 0, 34, 1)));
    __int64 s = utc(2011, 1, 15);
    // Midnight UTC in January shows 13:00: twelve hours of standard offset plus one of daylight
    // time.
    EXPECT_EQ(x.toLocalTm(&s)->tm_hour, 13);
}

TEST(ZuXTimeEx, DstMode0KeepsStandardTimeAllYear) {
    zuXTimeEx x(13, 0, 0);
    _sZRV_DTIME d{};
    x.toDTime(utc(2011, 7, 1, 12, 34, 56), &d);
    // The unary plus turns each field into an int, so a failed check prints a number even if the
    // field is a character type.
    EXPECT_EQ(+d.hour, 12);
    EXPECT_EQ(+d.minute, 34);
    EXPECT_EQ(+d.second, 56);
    EXPECT_EQ(+d.timezone, 13);
    EXPECT_EQ(+d.dst, 0);
    EXPECT_EQ(+d.subsecond, 0);
    EXPECT_STREQ(zuXTimeKernelEx::zoneRule(zuXTimeKernelEx::set_standard, 13), "BST+00:00:00");
    EXPECT_EQ(x.fromDTime(dtime(2011, 7, 1, 12, 0, 0, 13, 0)), utc(2011, 7, 1, 12));
    zuXTimeEx summer(13, 1, 0);
    EXPECT_EQ(summer.fromDTime(dtime(2011, 7, 1, 12, 0, 0, 13, 1)), utc(2011, 7, 1, 11));
}

TEST(ZuXTimeEx, ZonesOutside0To44UseThePcZone) {
    // The fallback follows the process's TZ setting, so it is pinned to nine hours ahead of UTC
    // for this test; the expected hours would otherwise depend on the machine.
    scoped_tz tz("JST-9");
    for (int zone : {45, 46, -2, 1000}) {
        zuXTimeEx x;
        EXPECT_EQ(x.setTimezone(zone, 1), -1);
        EXPECT_EQ(x.zone(), -1);
        __int64 s = utc(2011, 7, 1);
        EXPECT_EQ(x.toLocalTm(&s)->tm_hour, 9) << zone;
        x.setTimezone(zone, -1);
        EXPECT_EQ(x.fromDTime(dtime(2011, 7, 1, 9, 0, 0, zone, -1)), s) << zone;
        zuXTimeEx from_record(dtime(2011, 7, 1, 9, 0, 0, zone, -1));
        EXPECT_EQ(from_record.zone(), -1);
        EXPECT_EQ(from_record.getTime(), s);
    }
    zuXTimeEx x;
    // A bad DST mode also answers -1, but here the zone is kept and only the mode falls back to
    // -1. The answer alone does not tell which argument was refused.
    EXPECT_EQ(x.setTimezone(5, -7), -1);
    EXPECT_EQ(x.zone(), 5);
    EXPECT_EQ(x.dstMode(), -1);
    EXPECT_EQ(x.setTimezone(44, 0), 44);
}

TEST(ZuXTimeEx, DstPositionOfADayAndTheSpringGap) {
    zuXTimeEx x(4, 1, 0);
    // Position 1 is the day DST begins, 2 the day it ends, 0 any other. In 2011 these are the
    // second Sunday of March and the first of November; the day after a change is already 0.
    const struct { int month, day, pos; } days[] = {{3, 13, 1}, {11, 6, 2}, {3, 14, 0}, {7, 1, 0}, {1, 1, 0}};
    for (const auto& d : days) {
        std::tm t{};
        t.tm_year = 111;
        t.tm_mon = d.month - 1;
        t.tm_mday = d.day;
        EXPECT_EQ(x.dstPosOfDay(t), d.pos) << d.month << "-" << d.day;
    }
    std::tm gap{};
    gap.tm_year = 111;
    gap.tm_mon = 2;
    gap.tm_mday = 13;
    gap.tm_hour = 2;
    gap.tm_min = 30;
    gap.tm_sec = 15;
    // 02:30:15 does not exist on this day. It moves to the first moment after the gap, 03:00:00,
    // and not by an hour to 03:30:15.
    x.skipDstGap(&gap);
    EXPECT_EQ(gap.tm_hour, 3);
    EXPECT_EQ(gap.tm_min, 0);
    EXPECT_EQ(gap.tm_sec, 0);
    std::tm other = gap;
    other.tm_hour = 4;
    other.tm_min = 10;
    x.skipDstGap(&other); // outside the skipped hour: untouched
    EXPECT_EQ(other.tm_hour, 4);
    EXPECT_EQ(other.tm_min, 10);
    std::tm autumn = gap;
    autumn.tm_mon = 10;
    autumn.tm_mday = 6;
    autumn.tm_hour = 2;
    autumn.tm_min = 30;
    // On the autumn day the hour is repeated, not skipped, so 02:30 is a real time and must stay.
    x.skipDstGap(&autumn);
    EXPECT_EQ(autumn.tm_hour, 2);
    EXPECT_EQ(autumn.tm_min, 30);
    // In mode 0 the clock never jumps, so 02:30 on the March date is an ordinary time.
    zuXTimeEx no_dst(4, 0, 0);
    std::tm still = gap;
    still.tm_hour = 2;
    still.tm_min = 30;
    no_dst.skipDstGap(&still);
    EXPECT_EQ(still.tm_hour, 2);
    // Before 2007 the same zone's gap is in April.
    zuXTimeEx old(4, 1, 0);
    std::tm april{};
    april.tm_year = 106;
    april.tm_mon = 3;
    april.tm_mday = 2;
    april.tm_hour = 2;
    april.tm_min = 5;
    // The year in the tm picks the rule set, not the time held by the object: both objects are
    // built alike with time 0, yet 2006 finds its change on 2 April.
    EXPECT_EQ(old.dstPosOfDay(april), 1);
    old.skipDstGap(&april);
    EXPECT_EQ(april.tm_hour, 3);
    EXPECT_EQ(april.tm_min, 0);
}

TEST(ZuXTimeEx, TheRuleSetSwitchesAtTheFirstSecondOf2007AtGmtPlus9) {
    // Sao Paulo: the old rule is northern (no DST at new year), the new one southern.
    zuXTimeEx x(10, 1, 0);
    _sZRV_DTIME d{};
    x.toDTime(1167577199, &d);
    EXPECT_EQ(+d.year, 2006);
    EXPECT_EQ(+d.hour, 11);
    EXPECT_EQ(+d.minute, 59);
    EXPECT_EQ(+d.second, 59);
    // One second later the local clock goes from 11:59:59 to 13:00:00, as the offset changes from
    // three hours behind UTC to two. The local date is still 31 December 2006: the instant
    // decides, not the local year.
    x.toDTime(1167577200, &d);
    EXPECT_EQ(+d.hour, 13);
    EXPECT_EQ(+d.minute, 0);
    EXPECT_EQ(+d.second, 0);
}

TEST(ZuXTimeEx, RecordsRoundTripAndHugeFieldsAreRefused) {
    zuXTimeEx x(14, -1, 0);
    for (__int64 s :
         {__int64{0}, __int64{799999999}, __int64{1300000000}, __int64{2000000000}, __int64{2082758399}}) {
        _sZRV_DTIME d{};
        x.toDTime(s, &d);
        // The second object knows nothing but the record, so the record must carry the zone and
        // DST state needed to get the instant back. The last value tried is the final second of
        // 2035 in UTC.
        zuXTimeEx back(d);
        EXPECT_EQ(back.getTime(), s) << s;
    }
    std::tm huge{};
    huge.tm_year = INT32_MAX;
    huge.tm_mon = INT32_MAX;
    huge.tm_mday = INT32_MAX;
    huge.tm_hour = INT32_MAX;
    huge.tm_isdst = -1;
    EXPECT_EQ(x.fromLocalTm(&huge), -1);
    EXPECT_EQ(x.fromLocalTm(nullptr), -1);
    for (__int64 far : {INT64_MAX, INT64_MIN, __int64{1} << 50}) {
        // Even for an instant too far away the answer is a tm that can be read, with year field 0,
        // and not null.
        const std::tm* t = x.toLocalTm(&far);
        EXPECT_EQ(t->tm_year, 0) << far;
    }
    // Fields out of range carry over as mktime carries them.
    std::tm over{};
    over.tm_year = 111;
    over.tm_mon = 13;  // February of the next year
    over.tm_mday = 30; // 30 February: 1 March
    over.tm_hour = 12;
    over.tm_isdst = -1;
    // Month 13 of 2011 is February 2012, which has 29 days, so day 30 is 1 March; noon there, one
    // hour ahead of UTC, is 11:00 UTC. The corrected fields are also written back into the
    // caller's tm.
    EXPECT_EQ(x.fromLocalTm(&over), utc(2012, 3, 1, 11));
    EXPECT_EQ(over.tm_year, 112);
    EXPECT_EQ(over.tm_mon, 2);
    EXPECT_EQ(over.tm_mday, 1);
}

} // namespace
