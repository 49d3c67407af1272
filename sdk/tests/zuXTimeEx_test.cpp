// The zone engine against the C library's POSIX TZ conversion (the oracle), and its own corner cases.
#include "zuXTimeEx.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace {

// Sets the process time zone for one test and puts the old one back.
class scoped_tz {
public:
    explicit scoped_tz(const std::string& tz) {
        if (const char* old = std::getenv("TZ")) {
            old_ = old;
        }
        setenv("TZ", tz.c_str(), 1);
        tzset();
    }
    ~scoped_tz() {
        if (old_) {
            setenv("TZ", old_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    scoped_tz(const scoped_tz&) = delete;
    scoped_tz& operator=(const scoped_tz&) = delete;

private:
    std::optional<std::string> old_;
};

// The C library wants a comma before each rule; ours reads rules with or without it.
std::string posix_form(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        bool after_digit = i > 0 && std::isdigit(static_cast<unsigned char>(text[i - 1]));
        bool rule_start = c == 'J' || (c == 'M' && i + 1 < text.size() &&
                                       std::isdigit(static_cast<unsigned char>(text[i + 1])));
        if (after_digit && rule_start) {
            out += ',';
        }
        out += c;
    }
    return out;
}

std::time_t gmt(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return timegm(&t);
}

std::string fields(const std::tm& t) {
    char text[96];
    std::snprintf(text, sizeof(text), "%04d-%02d-%02d %02d:%02d:%02d wd%d yd%d dst%d", t.tm_year + 1900,
                  t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, t.tm_wday, t.tm_yday, t.tm_isdst);
    return text;
}

_sZRV_DTIME dtime(int year, int month, int day, int hour, int minute, int second, int zone, int dst) {
    _sZRV_DTIME d{};
    d.year = static_cast<std::uint16_t>(year);
    d.month = static_cast<std::uint8_t>(month);
    d.day = static_cast<std::uint8_t>(day);
    d.hour = static_cast<std::uint8_t>(hour);
    d.minute = static_cast<std::uint8_t>(minute);
    d.second = static_cast<std::uint8_t>(second);
    d.timezone = zone;
    d.dst = dst;
    return d;
}

struct oracle_case {
    int zone;
    int set; // zuXTimeKernelEx::rule_set
};

const char* set_name(int set) {
    return set == zuXTimeKernelEx::set_from_2007     ? "from2007"
           : set == zuXTimeKernelEx::set_before_2007 ? "before2007"
                                                     : "standard";
}

// One process per zone: each of its three rule texts against the C library under the same text.
class ZoneOracle : public ::testing::TestWithParam<int> {
protected:
    void select(const oracle_case& c) {
        c_ = c;
        text_ = zuXTimeKernelEx::zoneRule(c.set, c.zone);
        ASSERT_NE(text_, nullptr);
        // Instants and local years that select this set; DST mode 0 always selects the standard text.
        const std::time_t first = gmt(1995, 1, 1);
        const std::time_t last = gmt(2035, 12, 31, 23, 59, 59);
        from_ = c.set == zuXTimeKernelEx::set_from_2007 ? zuXTimeKernelEx::from_2007_seconds : first;
        to_ = c.set == zuXTimeKernelEx::set_before_2007 ? zuXTimeKernelEx::from_2007_seconds - 1 : last;
        dst_mode_ = c.set == zuXTimeKernelEx::set_standard ? 0 : 1;
    }

    bool local_year_fits(int year) const {
        switch (c_.set) {
            case zuXTimeKernelEx::set_before_2007:
                return year <= 2006;
            case zuXTimeKernelEx::set_from_2007:
                return year >= 2007;
            default:
                return true;
        }
    }

    // The instants to compare: a grid of odd steps and, for every change the oracle shows, the
    // second before, the change and the second after.
    std::vector<std::time_t> instants() const {
        transitions_.clear();
        std::vector<std::time_t> out;
        for (std::time_t t = from_; t <= to_; t += 3 * 86400 + 7 * 3600 + 13 * 60 + 7) {
            out.push_back(t);
        }
        std::tm prev{};
        std::time_t p = from_;
        localtime_r(&p, &prev);
        for (std::time_t t = from_ + 86400; t <= to_ + 86400; t += 86400) {
            std::time_t probe = t > to_ ? to_ : t;
            std::tm cur{};
            localtime_r(&probe, &cur);
            if (cur.tm_isdst != prev.tm_isdst) {
                std::time_t lo = p;
                std::time_t hi = probe;
                while (hi - lo > 1) {
                    std::time_t mid = lo + (hi - lo) / 2;
                    std::tm m{};
                    localtime_r(&mid, &m);
                    (m.tm_isdst == prev.tm_isdst ? lo : hi) = mid;
                }
                for (std::time_t e : {hi - 1, hi, hi + 1}) {
                    if (e >= from_ && e <= to_) {
                        out.push_back(e);
                    }
                }
                transitions_.push_back(hi);
            }
            prev = cur;
            p = probe;
        }
        return out;
    }

    oracle_case c_{};
    const char* text_ = nullptr;
    std::time_t from_ = 0;
    std::time_t to_ = 0;
    int dst_mode_ = 1;
    mutable std::vector<std::time_t> transitions_;

    void forward();
    void reverse();
    void gap();
};

void ZoneOracle::forward() {
    scoped_tz tz(posix_form(text_));
    zuXTimeEx x(c_.zone, dst_mode_, 0);
    for (std::time_t t : instants()) {
        std::tm want{};
        localtime_r(&t, &want);
        __int64 s = t;
        std::tm got = *x.toLocalTm(&s);
        ASSERT_EQ(fields(got), fields(want)) << text_ << " at " << t;
    }
}

void ZoneOracle::reverse() {
    scoped_tz tz(posix_form(text_));
    zuXTimeEx x(c_.zone, dst_mode_, 0);
    int compared = 0;
    std::vector<std::time_t> all = instants();
    for (std::size_t i = 0; i < all.size(); ++i) {
        const std::time_t t = all[i];
        std::tm local{};
        localtime_r(&t, &local);
        if (!local_year_fits(local.tm_year + 1900)) {
            continue;
        }
        // Only a local time shortly after a change can be shown twice (the hour repeated in autumn).
        bool near_change = false;
        for (std::time_t c : transitions_) {
            near_change = near_change || (t >= c - 7200 && t <= c + 7200);
        }
        std::time_t s0 = -1;
        std::time_t s1 = -1;
        bool twice = false;
        if (near_change) {
            std::tm as_std = local;
            as_std.tm_isdst = 0;
            std::tm as_dst = local;
            as_dst.tm_isdst = 1;
            s0 = mktime(&as_std);
            s1 = mktime(&as_dst);
            twice = s0 != s1 && as_std.tm_hour == local.tm_hour && as_dst.tm_hour == local.tm_hour &&
                    as_std.tm_isdst != as_dst.tm_isdst;
        }
        // An explicit DST state on a part of the grid (the C library searches long for it) and at
        // every change.
        bool explicit_states = near_change || i % 8 == 0;
        for (int isdst : {-1, 0, 1}) {
            if (isdst >= 0 && !explicit_states) {
                continue;
            }
            std::tm want = local;
            want.tm_isdst = isdst;
            std::tm got = want;
            std::time_t ws = mktime(&want);
            __int64 gs = x.fromLocalTm(&got);
            if (isdst < 0 && twice) {
                // Either reading is right; which one mktime takes depends on its history.
                EXPECT_TRUE(gs == s0 || gs == s1) << text_ << " " << fields(local);
                continue;
            }
            ASSERT_EQ(gs, ws) << text_ << " " << fields(local) << " isdst " << isdst;
            ASSERT_EQ(fields(got), fields(want)) << text_ << " isdst " << isdst;
            ++compared;
        }
    }
    EXPECT_GT(compared, 500);
}

// Times in the spring gap move as the C library moves them.
void ZoneOracle::gap() {
    scoped_tz tz(posix_form(text_));
    zuXTimeEx x(c_.zone, dst_mode_, 0);
    instants();
    int gaps = 0;
    for (std::time_t change : transitions_) {
        std::tm before{};
        std::time_t b = change - 1;
        localtime_r(&b, &before);
        std::tm after{};
        localtime_r(&change, &after);
        if (after.tm_isdst == 0 || !local_year_fits(before.tm_year + 1900)) {
            continue; // only the start of daylight saving leaves a gap
        }
        for (int isdst : {-1, 0, 1}) {
            std::tm want = before;
            want.tm_sec += 1 + 1799; // half an hour into the skipped time
            want.tm_isdst = isdst;
            std::tm got = want;
            std::time_t ws = mktime(&want);
            __int64 gs = x.fromLocalTm(&got);
            ASSERT_EQ(gs, ws) << text_ << " " << fields(before) << " isdst " << isdst;
            ASSERT_EQ(fields(got), fields(want));
        }
        ++gaps;
    }
    if (transitions_.size() > 2) {
        EXPECT_GT(gaps, 0) << text_;
    }
}

TEST_P(ZoneOracle, AgreesWithTheCLibraryBothWays) {
    for (int set :
         {zuXTimeKernelEx::set_before_2007, zuXTimeKernelEx::set_from_2007, zuXTimeKernelEx::set_standard}) {
        SCOPED_TRACE(set_name(set));
        select({GetParam(), set});
        ASSERT_NE(text_, nullptr);
        forward();
        reverse();
        gap();
        if (HasFatalFailure()) {
            return;
        }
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
            for (std::size_t i = 1; text[i] != '\0'; ++i) {
                dst_name = dst_name || (std::isdigit(static_cast<unsigned char>(text[i - 1])) &&
                                        std::isalpha(static_cast<unsigned char>(text[i])));
            }
            EXPECT_EQ(k.hasDst(), dst_name) << text;
        }
        EXPECT_NE(zuXTimeKernelEx::zoneLabel(zone), nullptr);
    }
    for (int bad : {-1, 45, 1000}) {
        EXPECT_EQ(zuXTimeKernelEx::zoneRule(zuXTimeKernelEx::set_from_2007, bad), nullptr);
        EXPECT_EQ(zuXTimeKernelEx::zoneLabel(bad), nullptr);
    }
    EXPECT_STREQ(zuXTimeKernelEx::zoneRule(zuXTimeKernelEx::set_before_2007, 0), "GMT+12:00:00");
    EXPECT_STREQ(zuXTimeKernelEx::zoneLabel(44), "America/Edmonton");
}

TEST(RuleParser, ReadsTheSettledForms) {
    const struct {
        const char* text;
        bool whole;
        bool dst;
        int std_offset;
        int dst_offset;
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
        if (row.dst) {
            EXPECT_EQ(k.rule(0).kind, row.kind0) << row.text;
            EXPECT_EQ(k.rule(1).kind, row.kind1) << row.text;
            EXPECT_EQ(k.rule(0).secs, row.secs0) << row.text;
            EXPECT_EQ(k.rule(1).secs, row.secs1) << row.text;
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
    EXPECT_EQ(k.rule(1).week, 5);
}

TEST(ZuXTimeEx, EasternZoneUsesTheRuleSetOfTheYear) {
    zuXTimeEx x;
    x.setTimezone(7, 1);
    EXPECT_EQ(x.fromDTime(dtime(2011, 7, 1, 12, 0, 0, 7, 1)), gmt(2011, 7, 1, 16));
    EXPECT_EQ(x.fromDTime(dtime(2006, 7, 1, 12, 0, 0, 7, 1)), gmt(2006, 7, 1, 16));
    EXPECT_TRUE(x.isDstAt(dtime(2007, 3, 20, 12, 0, 0, 7, 1)));  // second Sunday of March
    EXPECT_FALSE(x.isDstAt(dtime(2006, 3, 20, 12, 0, 0, 7, 1))); // first Sunday of April
    EXPECT_EQ(x.getTime(), gmt(2006, 7, 1, 16)) << "isDstAt leaves the time alone";
    // The record is read in the DST state the mode asks for: a winter time read as daylight time.
    EXPECT_EQ(x.fromDTime(dtime(2011, 1, 15, 12, 0, 0, 7, 1)), gmt(2011, 1, 15, 16));
    x.setTimezone(7, 0);
    EXPECT_EQ(x.fromDTime(dtime(2011, 1, 15, 12, 0, 0, 7, 0)), gmt(2011, 1, 15, 17));
}

TEST(ZuXTimeEx, SeoulNeverSavesDaylight) {
    zuXTimeEx x(29, 1, gmt(2011, 7, 1));
    const std::tm* t = x.toLocalTm();
    EXPECT_EQ(t->tm_hour, 9);
    EXPECT_EQ(t->tm_isdst, 0);
    EXPECT_FALSE(x.isDstAt(dtime(2011, 7, 1, 12, 0, 0, 29, 1)));
}

TEST(ZuXTimeEx, NewZealandIsSouthern) {
    zuXTimeEx x(34, 1, 0);
    EXPECT_TRUE(x.isDstAt(dtime(2011, 1, 15, 12, 0, 0, 34, 1)));
    EXPECT_FALSE(x.isDstAt(dtime(2011, 7, 15, 12, 0, 0, 34, 1)));
    __int64 s = gmt(2011, 1, 15);
    EXPECT_EQ(x.toLocalTm(&s)->tm_hour, 13);
}

TEST(ZuXTimeEx, DstMode0KeepsStandardTimeAllYear) {
    zuXTimeEx x(13, 0, 0);
    _sZRV_DTIME d{};
    x.toDTime(gmt(2011, 7, 1, 12, 34, 56), &d);
    EXPECT_EQ(+d.hour, 12);
    EXPECT_EQ(+d.minute, 34);
    EXPECT_EQ(+d.second, 56);
    EXPECT_EQ(+d.timezone, 13);
    EXPECT_EQ(+d.dst, 0);
    EXPECT_EQ(+d.subsecond, 0);
    EXPECT_STREQ(zuXTimeKernelEx::zoneRule(zuXTimeKernelEx::set_standard, 13), "BST+00:00:00");
    EXPECT_EQ(x.fromDTime(dtime(2011, 7, 1, 12, 0, 0, 13, 0)), gmt(2011, 7, 1, 12));
    zuXTimeEx summer(13, 1, 0);
    EXPECT_EQ(summer.fromDTime(dtime(2011, 7, 1, 12, 0, 0, 13, 1)), gmt(2011, 7, 1, 11));
}

TEST(ZuXTimeEx, ZonesOutside0To44UseThePcZone) {
    scoped_tz tz("JST-9");
    for (int zone : {45, 46, -2, 1000}) {
        zuXTimeEx x;
        EXPECT_EQ(x.setTimezone(zone, 1), -1);
        EXPECT_EQ(x.zone(), -1);
        __int64 s = gmt(2011, 7, 1);
        EXPECT_EQ(x.toLocalTm(&s)->tm_hour, 9) << zone;
        x.setTimezone(zone, -1);
        EXPECT_EQ(x.fromDTime(dtime(2011, 7, 1, 9, 0, 0, zone, -1)), s) << zone;
        zuXTimeEx from_record(dtime(2011, 7, 1, 9, 0, 0, zone, -1));
        EXPECT_EQ(from_record.zone(), -1);
        EXPECT_EQ(from_record.getTime(), s);
    }
    zuXTimeEx x;
    EXPECT_EQ(x.setTimezone(5, -7), -1);
    EXPECT_EQ(x.zone(), 5);
    EXPECT_EQ(x.dstMode(), -1);
    EXPECT_EQ(x.setTimezone(44, 0), 44);
}

TEST(ZuXTimeEx, DstPositionOfADayAndTheSpringGap) {
    zuXTimeEx x(4, 1, 0);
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
    x.skipDstGap(&autumn);
    EXPECT_EQ(autumn.tm_hour, 2);
    EXPECT_EQ(autumn.tm_min, 30);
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
    EXPECT_EQ(x.fromLocalTm(&over), gmt(2012, 3, 1, 11));
    EXPECT_EQ(over.tm_year, 112);
    EXPECT_EQ(over.tm_mon, 2);
    EXPECT_EQ(over.tm_mday, 1);
}

} // namespace
