#include "zuXTimeEx.h"

#include <cctype>
#include <cstring>

namespace {

struct zone_entry {
    const char* label;
    const char* from_2007;
    const char* before_2007; // null: the same as from 2007
    const char* standard;
};

const zone_entry zones[zuXTimeKernelEx::zone_count] = {
    {"GMT-12.00", "GMT+12:00:00", nullptr, "GMT+12:00:00"},
    {"GMT-11.00 Pacific_Midway", "SST+11:00:00", nullptr, "SST+11:00:00"},
    {"GMT-10.00 Pacific_Hawaii", "HST+10:00:00", nullptr, "HST+10:00:00"},
    {"GMT-09.00 America_Anchorage", "AKST+09:00:00AKDT+08:00:00M3.2.0/02:00:00,M11.1.0/02:00:00",
     "AKST+09:00:00AKDT+08:00:00M4.1.0/02:00:00,M10.5.0/02:00:00", "AKST+09:00:00"},
    {"GMT-08.00 America_LA", "PST+08:00:00PDT+07:00:00M3.2.0/02:00:00,M11.1.0/02:00:00",
     "PST+08:00:00PDT+07:00:00M4.1.0/02:00:00,M10.5.0/02:00:00", "PST+08:00:00"},
    {"GMT-07.00 America_Phoenix", "MST+07:00:00", "MST+07:00:00MDT+06:00:00M4.1.0/02:00:00,M10.5.0/02:00:00",
     "MST+07:00:00"},
    {"GMT-06.00 America_CST", "CST+06:00:00CDT+05:00:00M3.2.0/02:00:00,M11.1.0/02:00:00",
     "CST+06:00:00CDT+05:00:00M4.1.0/02:00:00,M10.5.0/02:00:00", "CST+06:00:00"},
    {"GMT-05.00 America_EST", "EST+05:00:00EDT+04:00:00M3.2.0/02:00:00,M11.1.0/02:00:00",
     "EST+05:00:00EDT+04:00:00M4.1.0/02:00:00,M10.5.0/02:00:00", "EST+05:00:00"},
    {"GMT-04.00 America_Halifax", "AST+04:00:00ADT+03:00:00M3.2.0/02:00:00,M11.1.0/02:00:00",
     "AST+04:00:00ADT+03:00:00M4.1.0/02:00:00,M10.5.0/02:00:00", "AST+04:00:00"},
    {"GMT-03.30 America_St.Johns", "NST+03:30:00NDT+02:30:00M3.2.0/00:01:00,M11.1.0/00:01:00",
     "NST+03:30:00NDT+02:30:00M4.1.0/00:01:00,M10.5.0/00:01:00", "NST+03:30:00"},
    {"GMT-03.00 America_Sao.Paulo", "BRST+03:00:00BRDT+02:00:00M10.3.0/00:00:00,M2.3.0/00:00:00",
     "BRST+03:00:00BRDT+02:00:00M4.1.0/02:00:00,M10.5.0/02:00:00", "BRST+03:00:00"},
    {"GMT-02.00 Mid_Atlantic", "KST+02:00:00", nullptr, "KST+02:00:00"},
    {"GMT-01.00 Atlantic_Azores", "AST+01:00:00ADT+00:00:00M3.5.0/00:00:00,M10.5.0/01:00:00", "KST+01:00:00",
     "KST+01:00:00"},
    {"GMT+00.00 Europe_London", "BST+00:00:00BDT-01:00:00M3.5.0/01:00:00,M10.5.0/02:00:00", nullptr,
     "BST+00:00:00"},
    {"GMT+01.00 Europe_Berlin", "CEST-01:00:00CEDT-02:00:00M3.5.0/02:00:00,M10.5.0/03:00:00",
     "CEST-01:00:00CEDT-02:00:00M3.5.0/02:00:00,M10.5.0/02:00:00", "CEST-01:00:00"},
    {"GMT+02.00 Europe_Istanbul", "EEST-02:00:00EEDT-03:00:00M3.5.0/03:00:00,M10.5.0/04:00:00",
     "EEST-02:00:00EEDT-03:00:00J121J274", "EEST-02:00:00"},
    {"GMT+02.00 Africa_Cairo", "EEST-02:00:00EEDT-03:00:00M4.5.5/00:00:00,M8.4.5/00:00:00",
     "EEST-02:00:00EEDT-03:00:00M3.5.0/02:00:00,M10.5.0/02:00:00", "EEST-02:00:00"},
    {"GMT+03.00 Europe_Moscow", "MSK-03:00:00MSD-04:00:00M3.5.0/02:00:00,M10.5.0/03:00:00",
     "MSK-03:00:00MSD-04:00:00M3.5.0/00:00:00,M10.5.0/00:00:00", "MSK-03:00:00"},
    {"GMT+03.30 Asia_Tehran", "IRST-03:30:00IRDT-04:30:00M3.4.1/00:00:00,M9.4.3/00:00:00", "IRST-03:30:00",
     "IRST-03:30:00"},
    {"GMT+04.00 Asia_Muscat", "GST-04:00:00", nullptr, "GST-04:00:00"},
    {"GMT+04.30 Asia_Kabul", "AFT-04:30:00", nullptr, "AFT-04:30:00"},
    {"GMT+05.00 Asia_Karachi", "PKST-05:00:00", nullptr, "PKST-05:00:00"},
    {"GMT+05.30 Asia_Calcutta", "IST-05:30:00", nullptr, "IST-05:30:00"},
    {"GMT+05.45 Asia_Katmandu", "NPT-05:45:00", nullptr, "NPT-05:45:00"},
    {"GMT+06.00 Asia_Dhaka", "BDT-06:00:00", nullptr, "BDT-06:00:00"},
    {"GMT+06.30 Asia_Rangoon", "MMT-06:30:00", nullptr, "MMT-06:30:00"},
    {"GMT+07.00 Asia_Bangkok", "ICT-07:00:00", nullptr, "ICT-07:00:00"},
    {"GMT+08.00 Asia_Beijing", "CST-08:00:00", nullptr, "CST-08:00:00"},
    {"GMT+09.00 Asia_Tokyo", "JST-09:00:00", nullptr, "JST-09:00:00"},
    {"GMT+09.00 Asia_Seoul", "KST-09:00:00", nullptr, "KST-09:00:00"},
    {"GMT+09.30 Australia_Darwin", "CST-09:30:00", nullptr, "CST-09:30:00"},
    {"GMT+09.30 Australia_Adelaide", "CST-09:30:00CDT-10:30:00M10.1.0/02:00:00,M4.1.0/03:00:00",
     "CST-09:30:00CDT-10:30:00M10.5.0/02:00:00,M3.5.0/02:00:00", "CST-09:30:00"},
    {"GMT+10.00 Australia_Brisbane", "EST-10:00:00", nullptr, "EST-10:00:00"},
    {"GMT+11.00 Pacific_Noumea", "NCST-11:00:00", nullptr, "NCST-11:00:00"},
    {"GMT+12.00 Newzealand", "NZST-12:00:00NZDT-13:00:00M9.5.0/02:00:00,M4.1.0/03:00:00",
     "NZST-12:00:00NZDT-13:00:00M9.5.0/02:00:00,M3.1.0/02:00:00", "NZST-12:00:00"},
    {"GMT+8.00 Australia_Perth", "WST-08:00:00", nullptr, "WST-08:00:00"},
    {"GMT+02.00 Midease_Jordan", "GMT-02:00:00GDT-03:00:00M3.4.4/00:00:00,M10.5.5/01:00:00", nullptr,
     "EEST-02:00:00"},
    {"GMT+02.00 Midease_Lebanon", "GMT-02:00:00GDT-03:00:00M3.5.0/00:00:00,M10.5.0/00:00:00", nullptr,
     "EEST-02:00:00"},
    {"GMT+02.00 Midease_Syria", "GMT-02:00:00GDT-03:00:00M4.1.5/00:00:00,M11.1.1/00:00:00", nullptr,
     "EEST-02:00:00"},
    {"GMT+03.00 Midease_Saudiarabia", "GMT-03:00:00", nullptr, "EEST-03:00:00"},
    {"GMT+03.00 Midease_Iraq", "GMT-03:00:00", nullptr, "EEST-03:00:00"},
    {"GMT+03.30 Midease_Iran", "IRST-03:30:00IRDT-04:30:00M3.4.1/00:00:00,M9.4.3/00:00:00", nullptr,
     "EEST-03:30:00"},
    {"GMT+04.00 Midease_UAE", "GMT-04:00:00", nullptr, "EEST-04:00:00"},
    {"GMT+10.00 Australia_Sydney", "GMT-10:00:00EDT-11:00:00M10.1.0/02:00:00,M4.1.0/03:00:00", nullptr,
     "EST-10:00:00"},
    {"America/Edmonton", "GMT+07:00:00CDT+06:00:00M3.2.0/02:00:00,M11.1.0/02:00:00", nullptr, "GMT+07:00:00"},
};

constexpr std::int64_t day_seconds = 86400;
constexpr std::int64_t seconds_limit = static_cast<std::int64_t>(1) << 46; // about two million years

// Cumulative day counts before each month, common and leap years.
constexpr int month_days_before[2][13] = {
    {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365},
    {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366},
};

bool is_leap(std::int64_t year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// Days from 1970-01-01 to the first of January of the year (Gregorian, proleptic).
std::int64_t days_to_year(std::int64_t year) {
    std::int64_t y = year - 1;
    return 365 * (year - 1970) + (floor_div(y, 4) - floor_div(y, 100) + floor_div(y, 400)) -
           (492 - 19 + 4); // leap days before 1970: 1969/4 - 1969/100 + 1969/400
}

// Broken-down form of seconds since 1970 (no offset), with weekday and day of the year.
bool seconds_to_fields(std::int64_t seconds, std::tm& out) {
    std::int64_t days = floor_div(seconds, day_seconds);
    std::int64_t rem = seconds - days * day_seconds;
    std::int64_t year = 1970 + floor_div(days * 400, 146097);
    while (days_to_year(year) > days) {
        --year;
    }
    while (days_to_year(year + 1) <= days) {
        ++year;
    }
    if (year - 1900 < INT32_MIN || year - 1900 > INT32_MAX) {
        return false;
    }
    int yday = static_cast<int>(days - days_to_year(year));
    const int* before = month_days_before[is_leap(year) ? 1 : 0];
    int month = 0;
    while (month < 11 && yday >= before[month + 1]) {
        ++month;
    }
    out.tm_year = static_cast<int>(year - 1900);
    out.tm_mon = month;
    out.tm_mday = yday - before[month] + 1;
    out.tm_yday = yday;
    out.tm_hour = static_cast<int>(rem / 3600);
    out.tm_min = static_cast<int>(rem / 60 % 60);
    out.tm_sec = static_cast<int>(rem % 60);
    out.tm_wday = static_cast<int>((days % 7 + 11) % 7); // 1970-01-01 was a Thursday
    return true;
}

// Seconds since 1970 of broken-down fields read as GMT; out-of-range fields carry over.
std::int64_t fields_to_seconds(const std::tm& t) {
    std::int64_t month = t.tm_mon;
    std::int64_t year = static_cast<std::int64_t>(t.tm_year) + 1900 + floor_div(month, 12);
    month -= floor_div(month, 12) * 12;
    std::int64_t days = days_to_year(year) + month_days_before[is_leap(year) ? 1 : 0][month] + t.tm_mday - 1;
    return days * day_seconds + static_cast<std::int64_t>(t.tm_hour) * 3600 +
           static_cast<std::int64_t>(t.tm_min) * 60 + t.tm_sec;
}

// Reads an unsigned field the way a 16-bit scanf conversion does: digits, value kept in 16 bits.
const char* read_field(const char* p, unsigned& value) {
    if (!std::isdigit(static_cast<unsigned char>(*p))) {
        return nullptr;
    }
    unsigned v = 0;
    while (std::isdigit(static_cast<unsigned char>(*p))) {
        v = (v * 10 + static_cast<unsigned>(*p - '0')) & 0xFFFFu;
        ++p;
    }
    value = v;
    return p;
}

// hours[:minutes[:seconds]], minutes and seconds above 59 count as 59, hours above max_hours as that.
const char* read_hms(const char* p, unsigned max_hours, std::int32_t& seconds) {
    unsigned f[3] = {0, 0, 0};
    p = read_field(p, f[0]);
    if (p == nullptr) {
        return nullptr;
    }
    for (int i = 1; i < 3 && *p == ':'; ++i) {
        const char* next = read_field(p + 1, f[i]);
        if (next == nullptr) {
            break;
        }
        p = next;
    }
    unsigned h = f[0] > max_hours ? max_hours : f[0];
    unsigned m = f[1] > 59 ? 59 : f[1];
    unsigned s = f[2] > 59 ? 59 : f[2];
    seconds = static_cast<std::int32_t>(h * 3600 + m * 60 + s);
    return p;
}

// "-" is east of Greenwich, "+" or none west; the result is seconds east.
const char* read_offset(const char* p, unsigned max_hours, std::int32_t& east) {
    int sign = -1;
    if (*p == '-') {
        sign = 1;
        ++p;
    } else if (*p == '+') {
        ++p;
    }
    std::int32_t seconds = 0;
    p = read_hms(p, max_hours, seconds);
    if (p != nullptr) {
        east = sign * seconds;
    }
    return p;
}

const char* read_name(const char* p, char* out, std::size_t size) {
    const char* start = p;
    while (*p != '\0' && !std::isdigit(static_cast<unsigned char>(*p)) && *p != ',' && *p != '+' &&
           *p != '-') {
        ++p;
    }
    std::size_t n = static_cast<std::size_t>(p - start);
    if (n < 3) {
        return nullptr;
    }
    std::size_t keep = n < size - 1 ? n : size - 1;
    std::memcpy(out, start, keep);
    out[keep] = '\0';
    return p;
}

// One change rule; an unreadable time after "/" counts as 02:00 and clears `clean`.
const char* read_change(const char* p, zuXTimeKernelEx::change_rule& r, bool& clean) {
    if (*p == ',') {
        ++p;
    }
    unsigned a = 0;
    if (*p == 'M') {
        unsigned w = 0;
        unsigned d = 0;
        p = read_field(p + 1, a);
        if (p == nullptr || *p != '.' || (p = read_field(p + 1, w)) == nullptr || *p != '.' ||
            (p = read_field(p + 1, d)) == nullptr) {
            return nullptr;
        }
        if (a < 1 || a > 12 || w < 1 || w > 5 || d > 6) {
            return nullptr;
        }
        r.kind = zuXTimeKernelEx::kind_month_week_day;
        r.month = static_cast<std::uint16_t>(a);
        r.week = static_cast<std::uint16_t>(w);
        r.day = static_cast<std::uint16_t>(d);
    } else if (*p == 'J') {
        p = read_field(p + 1, a);
        if (p == nullptr || a < 1 || a > 365) {
            return nullptr;
        }
        r.kind = zuXTimeKernelEx::kind_julian;
        r.day = static_cast<std::uint16_t>(a);
    } else {
        p = read_field(p, a);
        if (p == nullptr || a > 365) {
            return nullptr;
        }
        r.kind = zuXTimeKernelEx::kind_day;
        r.day = static_cast<std::uint16_t>(a);
    }
    r.secs = 7200;
    if (*p == '/') {
        std::int32_t secs = 0;
        const char* next = read_hms(p + 1, 24, secs);
        if (next != nullptr) {
            r.secs = secs;
            p = next;
        } else {
            clean = false;
            p = std::strchr(p, ',');
            if (p == nullptr) {
                p = "";
            }
        }
    }
    r.computed_for = INT32_MIN;
    return p;
}

void default_change(zuXTimeKernelEx::change_rule& r, std::uint16_t month, std::uint16_t week) {
    r.kind = zuXTimeKernelEx::kind_month_week_day;
    r.month = month;
    r.week = week;
    r.day = 0;
    r.secs = 7200;
    r.computed_for = INT32_MIN;
}

} // namespace

// ---------------------------------------------------------------------------------------------

zuXTimeKernelEx::zuXTimeKernelEx() = default;
zuXTimeKernelEx::~zuXTimeKernelEx() = default;

const char* zuXTimeKernelEx::zoneRule(int set, int zone) {
    if (zone < 0 || zone >= zone_count) {
        return nullptr;
    }
    const zone_entry& z = zones[zone];
    switch (set) {
        case set_from_2007:
            return z.from_2007;
        case set_before_2007:
            return z.before_2007 != nullptr ? z.before_2007 : z.from_2007;
        case set_standard:
            return z.standard;
        default:
            return nullptr;
    }
}

const char* zuXTimeKernelEx::zoneLabel(int zone) {
    return zone >= 0 && zone < zone_count ? zones[zone].label : nullptr;
}

void zuXTimeKernelEx::storeZone(int zone, int dst) {
    m_zone = zone >= 0 && zone < zone_count ? zone : -1;
    m_dst = dst < -1 ? -1 : dst;
}

bool zuXTimeKernelEx::parseRule(const char* text) {
    if (text == nullptr) {
        text = "";
    }
    if (m_parsed && std::strncmp(text, m_last_text, sizeof(m_last_text) - 1) == 0 &&
        std::strlen(text) < sizeof(m_last_text)) {
        return m_whole;
    }
    std::strncpy(m_last_text, text, sizeof(m_last_text) - 1);
    m_last_text[sizeof(m_last_text) - 1] = '\0';
    m_parsed = true;
    m_hint = 0;

    change_rule std_rule{};
    change_rule dst_rule{};
    m_has_dst = false;
    const char* p = read_name(text, std_rule.name, sizeof(std_rule.name));
    bool whole = p != nullptr;
    if (p != nullptr) {
        p = read_offset(p, 24, std_rule.offset);
        whole = p != nullptr;
    }
    std::memcpy(dst_rule.name, std_rule.name, sizeof(dst_rule.name));
    dst_rule.offset = std_rule.offset;
    default_change(std_rule, 4, 1);
    default_change(dst_rule, 10, 5);

    const char* q = p != nullptr ? read_name(p, dst_rule.name, sizeof(dst_rule.name)) : nullptr;
    if (q != nullptr) {
        dst_rule.offset = std_rule.offset + 3600;
        if (std::isdigit(static_cast<unsigned char>(*q)) || *q == '+' || *q == '-') {
            q = read_offset(q, 23, dst_rule.offset);
        }
        bool clean = true;
        if (q != nullptr && *q != '\0') {
            q = read_change(q, std_rule, clean);
            if (q != nullptr) {
                q = read_change(q, dst_rule, clean);
            }
        }
        if (q != nullptr) {
            m_has_dst = true;
            whole = clean && *q == '\0';
        } else {
            // Unreadable DST part: the zone keeps standard time all year.
            std::memcpy(dst_rule.name, std_rule.name, sizeof(dst_rule.name));
            dst_rule.offset = std_rule.offset;
            whole = false;
        }
    } else if (p != nullptr && *p != '\0') {
        whole = false;
    }
    m_rules[0] = std_rule;
    m_rules[1] = dst_rule;
    m_whole = whole;
    return whole;
}

void zuXTimeKernelEx::selectForSeconds(std::int64_t seconds) {
    m_set = seconds >= from_2007_seconds ? set_from_2007 : set_before_2007;
    parseRule(zoneRule(m_dst == 0 ? set_standard : m_set, m_zone));
}

void zuXTimeKernelEx::selectForYear(int year) {
    m_set = year > 2006 ? set_from_2007 : set_before_2007;
    parseRule(zoneRule(m_dst == 0 ? set_standard : m_set, m_zone));
}

std::int64_t zuXTimeKernelEx::changeTime(change_rule& r, int year) {
    if (r.computed_for == year) {
        return r.change;
    }
    std::int64_t days = days_to_year(year);
    bool leap = is_leap(year);
    switch (r.kind) {
        case kind_julian:
            days += r.day - 1 + (leap && r.day >= 60 ? 1 : 0);
            break;
        case kind_day:
            days += r.day;
            break;
        default: {
            const int* before = month_days_before[leap ? 1 : 0];
            std::int64_t first = days + before[r.month - 1];
            int first_weekday = static_cast<int>((first % 7 + 11) % 7);
            int mday = 1 + (r.day - first_weekday + 7) % 7 + (r.week - 1) * 7;
            int length = before[r.month] - before[r.month - 1];
            while (mday > length) {
                mday -= 7;
            }
            days = first + mday - 1;
            break;
        }
    }
    r.change = days * day_seconds + r.secs - r.offset;
    r.computed_for = year;
    return r.change;
}

void zuXTimeKernelEx::convert(std::int64_t seconds, bool local, std::tm& out) {
    out = std::tm{};
    if (seconds > seconds_limit || seconds < -seconds_limit) {
        return; // far outside any calendar a recorder keeps
    }
    bool dst = false;
    if (local && m_has_dst) {
        std::tm gmt{};
        if (!seconds_to_fields(seconds, gmt)) {
            return;
        }
        int year = gmt.tm_year + 1900;
        std::int64_t start = changeTime(m_rules[0], year);
        std::int64_t end = changeTime(m_rules[1], year);
        dst = start <= end ? (seconds >= start && seconds < end) : (seconds < end || seconds >= start);
    }
    std::int64_t offset = local ? m_rules[dst ? 1 : 0].offset : 0;
    seconds_to_fields(seconds + offset, out);
    out.tm_isdst = dst ? 1 : 0;
}

bool zuXTimeKernelEx::localToSeconds(std::tm& t, std::int64_t& seconds) {
    const std::int64_t wanted = fields_to_seconds(t);
    const int isdst = t.tm_isdst;
    // Probe as mktime does: guess with the last offset, convert back, correct by the difference.
    std::int64_t probe = wanted - m_hint;
    std::int64_t t1 = probe;
    std::int64_t t2 = probe;
    std::tm found{};
    bool in_gap = false;
    for (int remaining = 6;;) {
        convert(probe, true, found);
        std::int64_t next = probe + (wanted - fields_to_seconds(found));
        if (next == probe) {
            break;
        }
        // Oscillating between two values: the time falls into a gap; take the one whose DST state
        // differs from the requested one (or the DST one when none was requested).
        if (probe == t1 && probe != t2 &&
            (isdst < 0 ? found.tm_isdst != 0 : (isdst != 0) != (found.tm_isdst != 0))) {
            in_gap = true;
            break;
        }
        if (--remaining == 0) {
            return false;
        }
        t1 = t2;
        t2 = probe;
        probe = next;
    }
    // A match in the wrong DST state: use the offset of the requested state, or, in a zone that
    // never changes, assume daylight saving one hour ahead, as mktime does.
    if (!in_gap && isdst >= 0 && (isdst != 0) != (found.tm_isdst != 0)) {
        if (m_has_dst) {
            probe = wanted - m_rules[isdst != 0 ? 1 : 0].offset;
        } else {
            probe -= 3600;
        }
        convert(probe, true, found);
    }
    m_hint = wanted - probe;
    t = found;
    seconds = probe;
    return true;
}

// ---------------------------------------------------------------------------------------------

zuXTimeEx::zuXTimeEx() = default;

zuXTimeEx::zuXTimeEx(int zone, int dst, __int64 seconds) : m_time(seconds) {
    storeZone(zone, dst);
    selectForSeconds(seconds);
}

zuXTimeEx::zuXTimeEx(const _sZRV_DTIME& record) {
    storeZone(record.timezone, record.dst);
    fromDTime(record);
}

zuXTimeEx::~zuXTimeEx() = default;

int zuXTimeEx::setTimezone(int zone, int dst) {
    storeZone(zone, dst);
    return dst < -1 ? -1 : m_zone;
}

std::tm* zuXTimeEx::toLocalTm(const __int64* seconds) {
    __int64 s = seconds != nullptr ? *seconds : m_time;
    m_result = std::tm{};
    if (m_zone < 0) {
        std::time_t tt = static_cast<std::time_t>(s);
        if (localtime_r(&tt, &m_result) == nullptr) {
            m_result = std::tm{};
        }
        return &m_result;
    }
    selectForSeconds(s);
    convert(s, true, m_result);
    return &m_result;
}

__int64 zuXTimeEx::fromLocalTm(std::tm* t) {
    if (t == nullptr) {
        return -1;
    }
    if (m_zone < 0) {
        return static_cast<__int64>(std::mktime(t));
    }
    // Far outside any calendar the recorders use: refuse rather than overflow.
    std::int64_t wanted = fields_to_seconds(*t);
    if (wanted > seconds_limit || wanted < -seconds_limit) {
        return -1;
    }
    std::tm year_of{};
    seconds_to_fields(wanted, year_of);
    selectForYear(year_of.tm_year + 1900);
    std::int64_t seconds = 0;
    if (!localToSeconds(*t, seconds)) {
        return -1;
    }
    return seconds;
}

void zuXTimeEx::toDTime(__int64 seconds, _sZRV_DTIME* out) {
    if (out == nullptr) {
        return;
    }
    const std::tm* t = toLocalTm(&seconds);
    out->year = static_cast<std::uint16_t>(t->tm_year + 1900);
    out->subsecond = 0;
    out->month = static_cast<std::uint8_t>(t->tm_mon + 1);
    out->day = static_cast<std::uint8_t>(t->tm_mday);
    out->hour = static_cast<std::uint8_t>(t->tm_hour);
    out->minute = static_cast<std::uint8_t>(t->tm_min);
    out->second = static_cast<std::uint8_t>(t->tm_sec);
    out->timezone = m_zone;
    out->dst = m_dst;
}

__int64 zuXTimeEx::fromDTime(const _sZRV_DTIME& record) {
    std::tm t{};
    t.tm_year = record.year - 1900;
    t.tm_mon = record.month - 1;
    t.tm_mday = record.day;
    t.tm_hour = record.hour;
    t.tm_min = record.minute;
    t.tm_sec = record.second;
    t.tm_isdst = m_dst;
    m_time = fromLocalTm(&t);
    return m_time;
}

bool zuXTimeEx::isDstAt(const _sZRV_DTIME& record) {
    std::tm t{};
    t.tm_year = record.year - 1900;
    t.tm_mon = record.month - 1;
    t.tm_mday = record.day;
    t.tm_hour = record.hour;
    t.tm_min = record.minute;
    t.tm_sec = record.second;
    t.tm_isdst = -1;
    fromLocalTm(&t);
    return t.tm_isdst > 0;
}

int zuXTimeEx::dstPosOfDay(const std::tm& t) {
    std::tm a{};
    a.tm_year = t.tm_year;
    a.tm_mon = t.tm_mon;
    a.tm_mday = t.tm_mday;
    a.tm_isdst = -1;
    std::tm b = a;
    b.tm_hour = 23;
    fromLocalTm(&a);
    fromLocalTm(&b);
    if ((a.tm_isdst > 0) == (b.tm_isdst > 0)) {
        return 0;
    }
    return a.tm_isdst > 0 ? 2 : 1;
}

void zuXTimeEx::skipDstGap(std::tm* t) {
    if (t == nullptr || m_dst == 0 || dstPosOfDay(*t) != 1) {
        return;
    }
    const char* text = zoneRule(t->tm_year + 1900 > 2006 ? set_from_2007 : set_before_2007, m_zone);
    if (text == nullptr) {
        return;
    }
    int hour = 0;
    if (const char* slash = std::strchr(text, '/')) {
        unsigned h = 0;
        hour = read_field(slash + 1, h) != nullptr ? static_cast<int>(h) : 2;
    }
    if (t->tm_hour == hour) {
        t->tm_hour = hour + 1;
        t->tm_min = 0;
        t->tm_sec = 0;
    }
}
