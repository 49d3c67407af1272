/*
 * Checks how zuXTime converts between 32-bit UTC seconds and local calendar records, under a zone
 * index and a DST flag held by the object. The parameterised suites push one table row through
 * _sDVR_DTIME, SYSTEMTIME and std::tm, so the overloads have to agree with each other as well as
 * with the expected value. Expected UTC values mostly come from the oracle behind utc(), not from
 * the class under test. Each test builds its own objects; the process's time zone is the one
 * outside state, and the tests with zone -1 set it first through scoped_tz.
 */
#include "test_support/glibc_oracle.h"
#include "test_support/dtime.h"
#include "test_support/tz_env.h"
#include "xtime/zuXTime.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Narrows the oracle's result to the 32 bits zuXTime works in, so arguments must lie between
// 1901-12-13 and 2038-01-19.
std::int32_t utc(int y, int mo, int d, int h, int mi, int s) {
    return static_cast<std::int32_t>(xtime_oracle::utc(y, mo, d, h, mi, s));
}

_sDVR_DTIME dtime(int y, int mo, int d, int h, int mi, int s) {
    return test_support::dtime<_sDVR_DTIME>(y, mo, d, h, mi, s);
}

TEST(zuXTime, TimezoneLimits) {
    zuXTime t;
    _sDVR_TIMEZONE tz{};
    t.getTimezone(tz);
    EXPECT_EQ(tz.timezone, -1);
    EXPECT_EQ(tz.dst, -1);
    // Zone and DST flag are checked separately: 45 is refused and reads back as -1, while the
    // valid flag 0 beside it is kept. The next call shows the reverse, with zone 29 kept and flag
    // -5 turned into -1.
    t.setTimezone(45, 0);
    t.getTimezone(tz);
    EXPECT_EQ(tz.timezone, -1);
    EXPECT_EQ(tz.dst, 0);
    t.setTimezone(29, -5);
    t.getTimezone(tz);
    EXPECT_EQ(tz.timezone, 29);
    EXPECT_EQ(tz.dst, -1);
    t.setTimezone(_sDVR_TIMEZONE{7, 1});
    t.getTimezone(tz);
    EXPECT_EQ(tz.timezone, 7);
    EXPECT_EQ(tz.dst, 1);
    EXPECT_EQ(std::u16string(t.getTimezoneString()), u"GMT-05.00 America_EST");
}

// Expected local fields of one value in each mode; mode 3 clears the date.
struct mode_case {
    int mode;
    int y, mo, d, h, mi, s;
};

class ValueToRecord : public testing::TestWithParam<mode_case> {};

TEST_P(ValueToRecord, EveryRecordType) {
    const mode_case& c = GetParam();
    zuXTime t(0, 29, 1);
    const std::int32_t value = 0; // 1970-01-01 09:00:00 in zone 29

    _sDVR_DTIME d;
    // Filled with junk so that a field toTime forgets to write shows up; the zeros expected for
    // the date in TIME_OF_DAY and for subsecond must really be stored.
    std::memset(&d, 0xAB, sizeof d);
    t.toTime(value, d, c.mode);
    EXPECT_EQ(d.year, c.y);
    EXPECT_EQ(d.month, c.mo);
    EXPECT_EQ(d.day, c.d);
    EXPECT_EQ(d.hour, c.h);
    EXPECT_EQ(d.minute, c.mi);
    EXPECT_EQ(d.second, c.s);
    EXPECT_EQ(d.subsecond, 0);
    EXPECT_EQ(d.timezone, 29);
    EXPECT_EQ(d.dst, 1);

    SYSTEMTIME st;
    std::memset(&st, 0, sizeof st);
    // A value no weekday has: toTime must leave wDayOfWeek alone, yet clear the 500 milliseconds
    // set next.
    st.wDayOfWeek = 77;
    st.wMilliseconds = 500;
    t.toTime(value, st, c.mode);
    EXPECT_EQ(st.wYear, c.y);
    EXPECT_EQ(st.wMonth, c.mo);
    EXPECT_EQ(st.wDay, c.d);
    EXPECT_EQ(st.wHour, c.h);
    EXPECT_EQ(st.wMinute, c.mi);
    EXPECT_EQ(st.wSecond, c.s);
    EXPECT_EQ(st.wMilliseconds, 0);
    EXPECT_EQ(st.wDayOfWeek, 77);

    std::tm tm{};
    t.toTime(value, tm, c.mode);
    // The offsets matter for TIME_OF_DAY: a cleared date means year 0 and month 0, so tm_year must
    // be -1900 and tm_mon -1, not zero.
    EXPECT_EQ(tm.tm_year + 1900, c.y);
    EXPECT_EQ(tm.tm_mon + 1, c.mo);
    EXPECT_EQ(tm.tm_mday, c.d);
    EXPECT_EQ(tm.tm_hour, c.h);
    EXPECT_EQ(tm.tm_min, c.mi);
    EXPECT_EQ(tm.tm_sec, c.s);
}

INSTANTIATE_TEST_SUITE_P(Modes, ValueToRecord,
                         testing::Values(mode_case{zuXTime::TIME_EXACT, 1970, 1, 1, 9, 0, 0},
                                         mode_case{zuXTime::TIME_DAY_START, 1970, 1, 1, 0, 0, 0},
                                         mode_case{zuXTime::TIME_DAY_END, 1970, 1, 1, 23, 59, 59},
                                         mode_case{zuXTime::TIME_OF_DAY, 0, 0, 0, 9, 0, 0}));

struct back_case {
    // Given to the zuXTime object, not written into the record `in`.
    int zone, dst, mode;
    _sDVR_DTIME in;
    std::int32_t want;
};

class RecordToValue : public testing::TestWithParam<back_case> {};

TEST_P(RecordToValue, EveryRecordType) {
    const back_case& c = GetParam();
    // 12345 equals none of the expected results, so a conversion that overwrote the stored time
    // would be caught at the end.
    zuXTime t(12345, c.zone, c.dst);
    EXPECT_EQ(t.toTime(c.in, c.mode), c.want);

    SYSTEMTIME st{};
    st.wYear = c.in.year;
    st.wMonth = c.in.month;
    st.wDay = c.in.day;
    st.wHour = c.in.hour;
    st.wMinute = c.in.minute;
    st.wSecond = c.in.second;
    st.wDayOfWeek = 6; // not read
    // Must be dropped, not rounded up into the next second.
    st.wMilliseconds = 999;
    EXPECT_EQ(t.toTime(st, c.mode), c.want);

    std::tm tm = dtime_to_tm(c.in);
    EXPECT_EQ(t.toTime(tm, c.mode), c.want);
    EXPECT_EQ(t.getTime(), 12345); // the stored time is not changed
}

// Zone 29 is nine hours ahead: 07:08:09 on 6 May is 22:08:09 UTC on the 5th, and that local day
// runs from 15:00:00 UTC to 14:59:59 UTC. TIME_OF_DAY has no date to convert, hence -1. In zone 7
// noon in July is 16:00 UTC with the DST flag and 17:00 without it. Zone 34 has its DST in
// January, so local midnight lies 13 hours ahead of UTC.
INSTANTIATE_TEST_SUITE_P(
    Modes, RecordToValue,
    testing::Values(
        back_case{29, 0, zuXTime::TIME_EXACT, dtime(2010, 5, 6, 7, 8, 9), utc(2010, 5, 5, 22, 8, 9)},
        back_case{29, 0, zuXTime::TIME_DAY_START, dtime(2010, 5, 6, 7, 8, 9), utc(2010, 5, 5, 15, 0, 0)},
        back_case{29, 0, zuXTime::TIME_DAY_END, dtime(2010, 5, 6, 7, 8, 9), utc(2010, 5, 6, 14, 59, 59)},
        back_case{29, 0, zuXTime::TIME_OF_DAY, dtime(2010, 5, 6, 7, 8, 9), -1},
        // a local time in the hour skipped in spring moves to the next full hour
        back_case{7, 1, zuXTime::TIME_EXACT, dtime(2008, 3, 9, 2, 30, 0), utc(2008, 3, 9, 7, 0, 0)},
        back_case{7, 1, zuXTime::TIME_EXACT, dtime(2008, 3, 9, 1, 30, 0), utc(2008, 3, 9, 6, 30, 0)},
        back_case{7, 1, zuXTime::TIME_EXACT, dtime(2008, 7, 1, 12, 0, 0), utc(2008, 7, 1, 16, 0, 0)},
        back_case{7, 0, zuXTime::TIME_EXACT, dtime(2008, 7, 1, 12, 0, 0), utc(2008, 7, 1, 17, 0, 0)},
        back_case{34, 1, zuXTime::TIME_DAY_START, dtime(2012, 1, 15, 12, 0, 0), utc(2012, 1, 14, 11, 0, 0)}));

TEST(zuXTime, Constructors) {
    _sDVR_DTIME d = dtime(2008, 3, 9, 2, 30, 0);
    d.timezone = 7;
    d.dst = 1;
    // Zone and flag come from the record itself. 02:30 does not exist on that day, so it moves to
    // 03:00 local, which is 07:00 UTC.
    zuXTime a(d);
    EXPECT_EQ(a.getTime(), utc(2008, 3, 9, 7, 0, 0));
    zuXTime b(2011, 7, 1, 0, 0, 0, 29, 0);
    EXPECT_EQ(b.getTime(), utc(2011, 6, 30, 15, 0, 0));
    EXPECT_EQ(b.getYear(), 2011);
    EXPECT_EQ(b.getMonth(), 7);
    EXPECT_EQ(b.getDay(), 1);
    EXPECT_EQ(b.getHour(), 0);
    // The getters follow the stored time: after this call they give 00:04:05 local on the same
    // day.
    b.setTime(utc(2011, 6, 30, 15, 4, 5));
    EXPECT_EQ(b.getMinute(), 4);
    EXPECT_EQ(b.getSecond(), 5);
    SYSTEMTIME st{};
    b.getTime(st);
    EXPECT_EQ(st.wYear, 2011);
    EXPECT_EQ(st.wHour, 0);
}

TEST(zuXTime, RecordToRecord) {
    zuXTime t(0, 14, 1);
    // SYSTEMTIME puts the weekday before the day, so this is 17 June 2012, 13:14:15.016, with
    // weekday 3.
    SYSTEMTIME st{2012, 6, 3, 17, 13, 14, 15, 16};
    _sDVR_DTIME d{};
    t.toTime(st, d, zuXTime::TIME_EXACT);
    EXPECT_EQ(d.year, 2012);
    EXPECT_EQ(d.day, 17);
    EXPECT_EQ(d.second, 15);
    EXPECT_EQ(d.timezone, 14);
    EXPECT_EQ(d.dst, 1);
    t.toTime(st, d, zuXTime::TIME_DAY_END);
    EXPECT_EQ(d.hour, 23);
    EXPECT_EQ(d.minute, 59);

    SYSTEMTIME back{};
    t.toTime(dtime(2012, 6, 17, 13, 14, 15), back, zuXTime::TIME_DAY_START);
    EXPECT_EQ(back.wYear, 2012);
    EXPECT_EQ(back.wDay, 17);
    EXPECT_EQ(back.wHour, 0);
    // `back` still holds 2012 from the call before, so year 0 proves that the mode clears the
    // date.
    t.toTime(dtime(2012, 6, 17, 13, 14, 15), back, zuXTime::TIME_OF_DAY);
    EXPECT_EQ(back.wYear, 0);
    EXPECT_EQ(back.wHour, 13);
}

TEST(zuXTime, DstQuestions) {
    zuXTime t(0, 7, 1);
    // The clocks changed at 07:00 UTC, five hours earlier, so the answer is not limited to the
    // instant of the change.
    EXPECT_EQ(t.getDstPos(utc(2011, 3, 13, 12, 0, 0)), zuXTime::DST_POS_BEGIN);
    EXPECT_EQ(t.getDstPos(utc(2011, 11, 6, 12, 0, 0)), zuXTime::DST_POS_END);
    EXPECT_EQ(t.getDstPos(utc(2011, 7, 6, 12, 0, 0)), zuXTime::DST_POS_NONE);
    EXPECT_TRUE(t.isDstArea(utc(2011, 7, 6, 12, 0, 0)));
    EXPECT_FALSE(t.isDstArea(utc(2011, 1, 6, 12, 0, 0)));
    // With the DST flag off, the same zone reports neither a DST period nor a change.
    zuXTime standard(0, 7, 0);
    EXPECT_FALSE(standard.isDstArea(utc(2011, 7, 6, 12, 0, 0)));
    EXPECT_EQ(standard.getDstPos(utc(2011, 3, 13, 12, 0, 0)), zuXTime::DST_POS_NONE);
}

TEST(zuXTime, PlayerMembers) {
    zuXTime t(0, 29, 0);
    _sDVR_DTIME d{};
    t.toDTimeWithFraction(utc(2012, 1, 2, 3, 4, 5), 150, d, zuXTime::TIME_EXACT);
    EXPECT_EQ(d.hour, 12);
    EXPECT_EQ(d.subsecond, 150);
    // Unlike toTime, assignDTime also stores its result in the object; the fraction of 150 does
    // not alter the seconds.
    EXPECT_EQ(t.assignDTime(d), utc(2012, 1, 2, 3, 4, 5));
    EXPECT_EQ(t.getTime(), utc(2012, 1, 2, 3, 4, 5));

    // no gap skip: a time in the skipped hour is moved by the DST difference, one way or the other
    zuXTime e(0, 7, 1);
    // 02:30 gives 07:30 UTC when read as standard time and 06:30 when read as DST. Either is
    // accepted, but not the 07:00 that toTime gives.
    std::int32_t gap = e.assignDTime(dtime(2008, 3, 9, 2, 30, 0));
    EXPECT_TRUE(gap == utc(2008, 3, 9, 6, 30, 0) || gap == utc(2008, 3, 9, 7, 30, 0)) << gap;
    EXPECT_EQ(e.getTime(), gap);
}

TEST(zuXTime, NoZoneUsesThePcZone) {
    // Must stay in scope for the whole test, since zone -1 converts by the process's time zone:
    // Berlin in July is two hours ahead.
    scoped_tz env("Europe/Berlin");
    zuXTime t(0, -1, 1);
    _sDVR_DTIME d{};
    t.toTime(utc(2012, 7, 1, 10, 0, 0), d, zuXTime::TIME_EXACT);
    EXPECT_EQ(d.hour, 12);
    EXPECT_EQ(d.timezone, -1);
    EXPECT_EQ(t.toTime(d, zuXTime::TIME_EXACT), utc(2012, 7, 1, 10, 0, 0));
    // Only the prefix is compared, which fits both Berlin offsets, +1 and +2.
    EXPECT_EQ(std::u16string(t.getTimezoneString()).substr(0, 5), u"GMT+0");
}

// Without a zone the inverse conversion is the C run time's on a 32-bit value: -1 for a local time
// before 1970-01-01 00:00:00 UTC or after 2038-01-19 03:14:07 UTC.
TEST(zuXTime, NoZoneInverseOutside1970To2038IsMinusOne) {
    scoped_tz env("Europe/Berlin"); // UTC+1 in winter
    // At UTC+1, 01:00:00 local is second 0, and 04:14:07 on 2038-01-19 is INT32_MAX, the last
    // value that fits; one second later gives -1.
    zuXTime t(0, -1, -1);
    const struct {
        _sDVR_DTIME local;
        std::int32_t want;
    } cases[] = {
        {dtime(1970, 1, 1, 1, 0, 0), 0},           {dtime(1970, 1, 1, 0, 59, 59), -1},
        {dtime(1969, 7, 1, 12, 0, 0), -1},         {dtime(1901, 12, 14, 0, 0, 0), -1},
        {dtime(2038, 1, 19, 4, 14, 7), INT32_MAX}, {dtime(2038, 1, 19, 4, 14, 8), -1},
        {dtime(2039, 1, 1, 0, 0, 0), -1},
    };
    for (const auto& c : cases) {
        // The unary plus makes a byte-sized field print as a number instead of a character.
        SCOPED_TRACE(testing::Message() << c.local.year << "-" << +c.local.month << "-" << +c.local.day << " "
                                        << +c.local.hour << ":" << +c.local.minute << ":" << +c.local.second);
        EXPECT_EQ(t.toTime(c.local, zuXTime::TIME_EXACT), c.want);
        std::tm req = dtime_to_tm(c.local);
        // fromLocalTm takes no mode and must keep the same limits as toTime with TIME_EXACT.
        EXPECT_EQ(t.fromLocalTm(req), c.want);
    }
}

} // namespace
