/*
 * Turns a rule text into two change rules and uses them to convert between GMT seconds and local
 * calendar fields. useRuleText parses a text only when it differs from the last one; localProbe
 * then gets both change instants of the year from ruleChangeTime, picks the offset and lets
 * secondsToTm break the time down. searchLocal goes the other way by calling localProbe until the
 * shown time matches the wanted one. A text must be parsed before either conversion, and both
 * change the object: change instants and the last offset are kept for the next call.
 */
#include "xtime/zone_engine.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::int64_t secs_per_day = 86400;

// Days before each month, by common or leap year. The thirteenth entry is the length of the year,
// so the next entry minus this one gives a month's length for December too.
constexpr int mon_yday[2][13] = {
    {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365},
    {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366},
};

bool is_leap(std::int64_t y) {
    return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0);
}

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    // Rounds down where C++ division rounds towards zero: -1 / 4 gives -1 here, not 0. Dates
    // before the epoch and negative months depend on it.
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

std::int64_t leaps_thru_end_of(std::int64_t y) {
    // Only differences of this count are used: 2023 gives 490 and 1969 gives 477, so 13 leap days
    // lie between the starts of 1970 and 2024.
    return floor_div(y, 4) - floor_div(y, 100) + floor_div(y, 400);
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Length of a zone name: the run of characters other than digits, ',', '+' and '-'.
std::size_t name_span(const char* p) {
    std::size_t n = 0;
    while (p[n] != '\0' && !is_digit(p[n]) && p[n] != ',' && p[n] != '+' && p[n] != '-')
        ++n;
    return n;
}

// Reads one unsigned field as "%hu" does (leading blanks allowed); false when no digit follows.
bool scan_u16(const char*& p, unsigned& value) {
    const char* q = p;
    while (*q == ' ' || *q == '\t')
        ++q;
    if (!is_digit(*q))
        return false;
    unsigned long v = 0;
    while (is_digit(*q)) {
        // The cap keeps a long run of digits from overflowing while all of them are still
        // consumed.
        v = std::min<unsigned long>(v * 10 + static_cast<unsigned>(*q - '0'), 0xFFFFFFul);
        ++q;
    }
    // Only the low 16 bits are kept, so 65537 reads as 1.
    value = static_cast<unsigned>(v & 0xFFFF);
    p = q;
    return true;
}

// "%hu:%hu:%hu": the number of fields read; missing ones are 0.
int scan_hms(const char* p, unsigned& h, unsigned& m, unsigned& s) {
    // The pointer is a copy, so the caller's position does not move; callers go past the fields
    // with skip_hms.
    h = m = s = 0;
    if (!scan_u16(p, h))
        return 0;
    if (*p != ':')
        return 1;
    ++p;
    if (!scan_u16(p, m))
        return 1;
    if (*p != ':')
        return 2;
    ++p;
    if (!scan_u16(p, s))
        return 2;
    return 3;
}

// Skips the digits of an offset or time and up to two colons between them.
void skip_hms(const char*& p) {
    for (int i = 0; i < 3; ++i) {
        while (is_digit(*p))
            ++p;
        if (i < 2 && *p == ':')
            ++p;
    }
}

void set_name(char (&dst)[16], const char* src, std::size_t n) {
    // Clearing first and copying at most 15 characters keeps the name terminated; longer names are
    // cut.
    std::memset(dst, 0, sizeof dst);
    std::memcpy(dst, src, std::min<std::size_t>(n, sizeof dst - 1));
}

// Seconds between two broken-down times, counting leap days between the years.
std::int64_t ydhms_diff(std::int64_t year1, std::int64_t yday1, int hour1, int min1, int sec1,
                        std::int64_t year0, std::int64_t yday0, int hour0, int min0, int sec0) {
    // Years count from 1900, as in tm_year. The last term leaves out the leap day of the year
    // itself, which the day of the year already includes. From 70 to 100 (1970 to 2000) this gives
    // 499 - 492 = 7 leap days, with no correction from the centuries.
    std::int64_t a4 = floor_div(year1, 4) + floor_div(1900, 4) - !(year1 & 3);
    std::int64_t b4 = floor_div(year0, 4) + floor_div(1900, 4) - !(year0 & 3);
    std::int64_t a100 = floor_div(a4, 25);
    std::int64_t b100 = floor_div(b4, 25);
    std::int64_t a400 = floor_div(a100, 4);
    std::int64_t b400 = floor_div(b100, 4);
    std::int64_t leap_days = (a4 - b4) - (a100 - b100) + (a400 - b400);
    std::int64_t days = 365 * (year1 - year0) + yday1 - yday0 + leap_days;
    std::int64_t hours = 24 * days + hour1 - hour0;
    std::int64_t minutes = 60 * hours + min1 - min0;
    return 60 * minutes + sec1 - sec0;
}

bool isdst_differ(int a, int b) {
    // A negative flag means unknown and matches either state.
    return (!a != !b) && a >= 0 && b >= 0;
}

} // namespace

namespace xtime {

bool zone_engine::useRuleText(const char* text) {
    if (text == nullptr)
        text = "";
    // m_parsed_once is needed because the stored text starts out empty and would otherwise match
    // an empty text that was never parsed.
    if (m_parsed_once && m_rule_text == text)
        return m_whole;
    m_whole = parseRuleText(text);
    m_rule_text = text;
    m_parsed_once = true;
    return m_whole;
}

bool zone_engine::parseRuleText(const char* text) {
    m_rules[0] = change_rule{};
    m_rules[1] = change_rule{};
    // -1 marks a rule whose change instant has not been computed yet.
    m_rules[0].computed_for = m_rules[1].computed_for = -1;
    m_has_dst = false;
    const rule_dialect& dialect = *m_dialect;
    const char* p = text != nullptr ? text : "";

    std::size_t n = name_span(p);
    if (n < 3)
        return false;
    set_name(m_rules[0].name, p, n);
    p += n;
    if (*p != '+' && *p != '-' && !is_digit(*p))
        return false;
    // POSIX offsets count westwards, while the stored ones count eastwards: "EST5" gives -18000
    // and "CST-8" gives 28800.
    int sign = *p == '-' ? 1 : -1;
    if (*p == '+' || *p == '-')
        ++p;
    unsigned hh, mm, ss;
    if (scan_hms(p, hh, mm, ss) == 0)
        return false;
    m_rules[0].offset = sign * static_cast<std::int32_t>(std::min(hh, 24u) * 3600 + std::min(mm, 59u) * 60 +
                                                         std::min(ss, 59u));
    skip_hms(p);

    // A text without a DST part is complete: both rules get the same name and offset, and
    // m_has_dst stays false.
    if (*p == '\0') {
        std::memcpy(m_rules[1].name, m_rules[0].name, sizeof m_rules[1].name);
        m_rules[1].offset = m_rules[0].offset;
        return true;
    }

    n = name_span(p);
    if (n >= 3) {
        set_name(m_rules[1].name, p, n);
        p += n;
        sign = *p == '-' ? 1 : -1;
        if (*p == '+' || *p == '-')
            ++p;
        if (scan_hms(p, hh, mm, ss) == 0) {
            // DST without an offset of its own is one hour ahead of standard time: "EST5EDT" gives
            // -18000 + 3600 = -14400.
            m_rules[1].offset = m_rules[0].offset + 3600;
        } else {
            m_rules[1].offset = sign * static_cast<std::int32_t>(std::min(hh, 23u) * 3600 +
                                                                 std::min(mm, 59u) * 60 + std::min(ss, 59u));
        }
        skip_hms(p);
    } else if (dialect.forgiving_dates) {
        return false; // no DST name: the zone keeps standard time
    }

    bool whole = true;
    // The first pass reads the start of DST, the second its end.
    for (int which = 0; which < 2; ++which) {
        change_rule& r = m_rules[which];
        if (*p == ',')
            ++p;
        if (*p == 'J') {
            ++p;
            if (dialect.julian_marker) {
                // The character after 'J' is a marker digit that the tables always write as '1'.
                if (*p < '0')
                    return false;
                ++p;
            }
            if (*p > '9' || !is_digit(*p))
                return false;
            unsigned long day = 0;
            while (is_digit(*p)) {
                // The cap prevents overflow and is still large enough to fail the range check
                // below.
                day = std::min<unsigned long>(day * 10 + static_cast<unsigned>(*p - '0'), 100000ul);
                ++p;
            }
            if (day == 0 || day > 365)
                return false;
            r.kind = kind_julian_day;
            r.day = static_cast<std::uint16_t>(day);
        } else if (is_digit(*p)) {
            unsigned long day = 0;
            while (is_digit(*p)) {
                day = std::min<unsigned long>(day * 10 + static_cast<unsigned>(*p - '0'), 100000ul);
                ++p;
            }
            // Zero-based days run from 0 to 365, so unlike "J" days they accept 0, and 365 is the
            // last day of a leap year.
            if (day > 365)
                return false;
            r.kind = kind_zero_based_day;
            r.day = static_cast<std::uint16_t>(day);
        } else if (*p == 'M') {
            ++p;
            unsigned m, w, d;
            if (!scan_u16(p, m) || *p != '.')
                return false;
            ++p;
            if (!scan_u16(p, w) || *p != '.')
                return false;
            ++p;
            if (!scan_u16(p, d))
                return false;
            if (m < 1 || m > 12 || w < 1 || w > 5 || d > 6)
                return false;
            r.kind = kind_month_week_day;
            r.month = static_cast<std::uint16_t>(m);
            r.week = static_cast<std::uint16_t>(w);
            r.day = static_cast<std::uint16_t>(d);
        } else if (*p == '\0') {
            // A missing date falls back to the first Sunday in April for the start and the last
            // Sunday in October for the end.
            r.kind = kind_month_week_day;
            r.month = which == 0 ? 4 : 10;
            r.week = which == 0 ? 1 : 5;
            r.day = 0;
        } else {
            return false;
        }
        r.secs = 7200;
        r.computed_for = -1;
        if (*p == '/') {
            ++p;
            if (scan_hms(p, hh, mm, ss) == 0) {
                hh = 2;
                mm = ss = 0;
                if (dialect.forgiving_dates) {
                    // Go on at the next date, with the change at 02:00.
                    whole = false;
                    const char* next = std::strchr(p, ',');
                    // Without another comma this is the end of the text, so a second date still to
                    // be read takes the default above. The change keeps the 7200 seconds set
                    // before.
                    p = next != nullptr ? next : p + std::strlen(p);
                    continue;
                }
            }
            skip_hms(p);
            std::int32_t secs = static_cast<std::int32_t>(hh * 3600 + mm * 60 + ss);
            // The player's tables give the clock time one hour past the start and one before the end.
            if (dialect.shifted_change_times)
                secs += which == 0 ? -3600 : 3600;
            r.secs = secs;
        } else if (*p != '\0' && *p != ',' && !dialect.forgiving_dates) {
            return false;
        }
    }
    // Reached only when both dates were read; each earlier return leaves DST off.
    m_has_dst = true;
    return whole && *p == '\0';
}

std::int64_t zone_engine::ruleChangeTime(change_rule& rule, int year) {
    // -1 is also the mark for "not computed", so that year is never answered from the stored
    // value.
    if (rule.computed_for == year && year != -1)
        return rule.change;
    std::int64_t t = 0;
    // Seconds from 1970 to 1 January of the year: for 2024, 54 * 365 + 13 = 19723 days.
    if (year > 1970 || !m_dialect->early_years_at_epoch)
        t = ((std::int64_t{year} - 1970) * 365 + leaps_thru_end_of(year - 1) - leaps_thru_end_of(1969)) *
            secs_per_day;
    switch (rule.kind) {
        case kind_julian_day:
            t += (rule.day - 1) * secs_per_day;
            // POSIX "J" days never count 29 February; the player's marked days do.
            if (!m_dialect->julian_marker && rule.day >= 60 && is_leap(year))
                t += secs_per_day;
            break;
        case kind_zero_based_day:
            t += rule.day * secs_per_day;
            break;
        default: {
            const int* yday = mon_yday[is_leap(year)];
            int month = std::clamp<int>(rule.month, 1, 12);
            t += yday[month - 1] * secs_per_day;
            // Weekday of the first of the month by Zeller's congruence.
            int m1 = (month + 9) % 12 + 1;
            int yy0 = month <= 2 ? year - 1 : year;
            int yy1 = yy0 / 100;
            int yy2 = yy0 % 100;
            int dow = ((26 * m1 - 2) / 10 + 1 + yy2 + yy2 / 4 + yy1 / 4 - 2 * yy1) % 7;
            if (dow < 0)
                dow += 7;
            // d is the zero-based day of the first wanted weekday in the month. For M3.2.0 in
            // 2024, 0 - 5 becomes 2 (3 March), and the second week makes it 9 (10 March).
            int d = rule.day - dow;
            if (d < 0)
                d += 7;
            int month_days = yday[month] - yday[month - 1];
            for (int i = 1; i < rule.week; ++i) {
                // Stops inside the month, which makes week 5 mean the last one: M10.5.0 in 2024
                // goes 5, 12, 19, 26 and stays at 27 October, since 33 is past the end.
                if (d + 7 >= month_days)
                    break;
                d += 7;
            }
            t += d * secs_per_day;
            break;
        }
    }
    // The change is given in the local time in force before it, so the start uses the standard
    // offset and the end the DST offset. 02:00 at -18000 is 07:00 GMT.
    rule.change = t - rule.offset + rule.secs;
    rule.computed_for = year;
    return rule.change;
}

void zone_engine::secondsToTm(std::int64_t t, std::int32_t offset, std::tm& out) {
    std::int64_t days = t / secs_per_day;
    std::int64_t rem = t % secs_per_day + offset;
    // Division rounds towards zero, so times before 1970 leave a negative remainder: t = -1
    // becomes day -1 with 86399 seconds.
    while (rem < 0) {
        rem += secs_per_day;
        --days;
    }
    while (rem >= secs_per_day) {
        rem -= secs_per_day;
        ++days;
    }
    out.tm_hour = static_cast<int>(rem / 3600);
    rem %= 3600;
    out.tm_min = static_cast<int>(rem / 60);
    out.tm_sec = static_cast<int>(rem % 60);
    // Day 0, 1 January 1970, was a Thursday, weekday 4.
    int wday = static_cast<int>((4 + days) % 7);
    out.tm_wday = wday < 0 ? wday + 7 : wday;
    std::int64_t y = 1970;
    while (days < 0 || days >= (is_leap(y) ? 366 : 365)) {
        // Dividing by 365 can land a year too far, and the next pass steps back: day 19722 first
        // gives 2024 with -1 days left, then 2023 with day 364.
        std::int64_t yg = y + days / 365 - (days % 365 < 0);
        days -= (yg - y) * 365 + leaps_thru_end_of(yg - 1) - leaps_thru_end_of(y - 1);
        y = yg;
    }
    out.tm_year = static_cast<int>(y - 1900);
    out.tm_yday = static_cast<int>(days);
    const int* ip = mon_yday[is_leap(y)];
    int m = 11;
    while (days < ip[m])
        --m;
    out.tm_mon = m;
    out.tm_mday = static_cast<int>(days - ip[m] + 1);
}

std::int64_t zone_engine::tmToSeconds(const std::tm& t) {
    std::int64_t mon = t.tm_mon;
    // Rounding down turns month -1 into December of the year before.
    std::int64_t years = floor_div(mon, 12);
    mon -= years * 12;
    std::int64_t year = std::int64_t{t.tm_year} + years;
    std::int64_t yday = mon_yday[is_leap(year + 1900)][mon] + std::int64_t{t.tm_mday} - 1;
    return ydhms_diff(year, yday, t.tm_hour, t.tm_min, t.tm_sec, 70, 0, 0, 0, 0);
}

void zone_engine::localProbe(std::int64_t t, std::tm& out) {
    out = std::tm{};
    bool dst = false;
    if (m_has_dst) {
        std::tm utc{};
        secondsToTm(t, 0, utc);
        int year = utc.tm_year + 1900;
        std::int64_t start = ruleChangeTime(m_rules[0], year);
        std::int64_t end = ruleChangeTime(m_rules[1], year);
        // When the start comes after the end, as in southern zones, DST spans the turn of the
        // year. The start instant belongs to DST, the end instant no longer does.
        dst = start <= end ? (t >= start && t < end) : (t < end || t >= start);
    }
    const change_rule& r = m_rules[dst ? 1 : 0];
    secondsToTm(t, r.offset, out);
    out.tm_isdst = dst ? 1 : 0;
    out.tm_gmtoff = r.offset;
    // Points into this object's rule, so the name lasts only as long as the engine and changes
    // with the next parse.
    out.tm_zone = r.name;
}

// The C library's mktime search with this zone's rule as its probe.
std::optional<std::int64_t> zone_engine::searchLocal(std::tm& tp) {
    // Bounds the search: the sixth probe without a match ends it with no result.
    int remaining_probes = 6;
    int sec = tp.tm_sec;
    int min = tp.tm_min;
    int hour = tp.tm_hour;
    int mday = tp.tm_mday;
    int mon = tp.tm_mon;
    int year_requested = tp.tm_year;
    int isdst = tp.tm_isdst;

    int mon_remainder = mon % 12;
    int negative_mon_remainder = mon_remainder < 0;
    std::int64_t mon_years = mon / 12 - negative_mon_remainder;
    std::int64_t year = static_cast<std::int64_t>(year_requested) + mon_years;
    std::int64_t mon_yday_v = mon_yday[is_leap(year + 1900)][mon_remainder + 12 * negative_mon_remainder] - 1;
    std::int64_t yday = mon_yday_v + mday;
    std::int64_t guessed_offset = m_offset_guess;
    int sec_requested = sec;
    // The search runs on seconds 0 to 59 and the difference is added at the end: 75 is searched as
    // 59, then 16 seconds are added.
    sec = std::clamp(sec, 0, 59);

    // Reads the fields as UTC and adds the correction kept from the last search, so repeated
    // conversions in one zone usually start close to the answer.
    std::int64_t t0 = ydhms_diff(year, yday, hour, min, sec, 70, 0, 0, 0, -static_cast<int>(guessed_offset));

    // Rough overflow test in two-year units, as on a 32-bit time value.
    if (m_dialect->seconds_32bit) {
        auto shr = [](std::int64_t a, int b) { return floor_div(a, std::int64_t{1} << b); };
        std::int32_t t0_32 = static_cast<std::int32_t>(static_cast<std::uint32_t>(t0));
        std::int64_t approx_requested =
            shr(year_requested, 1) - shr(70, 1) + shr(mday, 10) + shr(hour, 14) + shr(min, 20);
        std::int64_t approx = shr(t0_32, 26);
        std::int64_t diff = approx - approx_requested;
        std::int64_t abs_diff = diff < 0 ? -1 - diff : diff;
        // Losing the upper bits moves the value by multiples of 2^32 seconds, 64 of these units,
        // so a difference above 21 points to a wrapped value.
        if (abs_diff > 21) {
            std::int64_t repaired = -1 - static_cast<std::int64_t>(t0_32);
            approx = shr(repaired, 26);
            diff = approx - approx_requested;
            abs_diff = diff < 0 ? -1 - diff : diff;
            if (abs_diff > 21)
                return std::nullopt;
            guessed_offset += repaired - t0_32;
            t0 = repaired;
        }
    }

    std::tm tm{};
    std::int64_t t = t0, t1 = t0, t2 = t0;
    int dst2 = 0;
    for (;;) {
        localProbe(t, tm);
        // Moves t by the distance between the wanted and the shown time. For 12:00 at -18000 the
        // first guess shows 07:00, five hours are added, and the next probe matches.
        std::int64_t gt = t + ydhms_diff(year, yday, hour, min, sec, tm.tm_year, tm.tm_yday, tm.tm_hour,
                                         tm.tm_min, tm.tm_sec);
        if (t == gt)
            break;
        if (t == t1 && t != t2 &&
            (tm.tm_isdst < 0 || (isdst < 0 ? dst2 : (isdst != 0) != (tm.tm_isdst != 0))))
            goto offset_found; // oscillating across a spring-forward gap
        if (--remaining_probes == 0)
            return std::nullopt;
        // t2 is the previous value and t1 the one before it, so t == t1 above means the search is
        // going back and forth between two values.
        t1 = t2;
        t2 = t;
        t = gt;
        dst2 = tm.tm_isdst != 0;
    }

    if (isdst_differ(isdst, tm.tm_isdst)) {
        // Probe neighbouring times for the requested DST state and use their offset.
        constexpr int stride = 601200;
        constexpr int duration_max = 536454000;
        constexpr int delta_bound = duration_max / 2 + stride;
        for (int delta = stride; delta < delta_bound; delta += stride) {
            for (int direction = -1; direction <= 1; direction += 2) {
                std::int64_t ot = t + static_cast<std::int64_t>(delta) * direction;
                std::tm otm{};
                localProbe(ot, otm);
                if (!isdst_differ(isdst, otm.tm_isdst)) {
                    // Applies the neighbour's offset to the wanted fields. 12:00 in January
                    // flagged as DST at -14400 becomes 16:00 GMT, which localProbe then shows as
                    // 11:00 standard time.
                    t = ot + ydhms_diff(year, yday, hour, min, sec, otm.tm_year, otm.tm_yday, otm.tm_hour,
                                        otm.tm_min, otm.tm_sec);
                    localProbe(t, tm);
                    goto offset_found;
                }
            }
        }
        // No time in the requested state: a request for DST in a zone without it.
        if (m_dialect->dst_request_without_rule_moves_an_hour && isdst > 0) {
            // With no DST to be found, 12:00 requested as DST becomes 11:00 standard time.
            t -= 3600;
            localProbe(t, tm);
        }
    }

offset_found:
    // Keeps the total correction for the next search: a zone at 28800 leaves -28800 here.
    m_offset_guess = guessed_offset + t - t0;
    if (sec_requested != tm.tm_sec) {
        t = t + sec_requested - sec;
        localProbe(t, tm);
    }
    // Written only on success; the failing returns above leave the caller's record as it was.
    tp = tm;
    return t;
}

int zone_engine::dstPosOfDay(const std::tm& t) {
    std::tm a = t;
    a.tm_hour = 0;
    a.tm_min = 0;
    a.tm_sec = 0;
    // An open flag lets the conversion decide whether DST applies at each of the two hours.
    a.tm_isdst = -1;
    std::tm b = a;
    b.tm_hour = 23;
    normaliseLocal(a);
    normaliseLocal(b);
    // When both conversions fail, both flags are still -1 and the date counts as having no change.
    if (a.tm_isdst == b.tm_isdst)
        return 0;
    if (a.tm_isdst > 0 && b.tm_isdst <= 0)
        return 2;
    return 1;
}

void zone_engine::skipDstGap(std::tm& t) {
    if (m_dst == 0)
        return;
    const char* text = gapRuleText(t.tm_year + 1900);
    if (text == nullptr || dstPosOfDay(t) != 1)
        return;
    unsigned hour = 0;
    // The first character is tested first so that text + 1 cannot pass the end of an empty text.
    const char* slash = text[0] != '\0' ? std::strchr(text + 1, '/') : nullptr;
    if (slash != nullptr) {
        unsigned mm, ss;
        if (scan_hms(slash + 1, hour, mm, ss) == 0)
            hour = 2;
    }
    // With "/2" in the text, 02:15:40 on the day DST begins becomes 03:00:00; times in other hours
    // stay as they are.
    if (t.tm_hour == static_cast<int>(hour)) {
        t.tm_hour = static_cast<int>(hour) + 1;
        t.tm_min = 0;
        t.tm_sec = 0;
    }
}

} // namespace xtime
