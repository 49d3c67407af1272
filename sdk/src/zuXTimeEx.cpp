/*
 * Converts between GMT seconds and local date-times using a table of zones, each with POSIX-like
 * rule texts for before 2007, from 2007 on and standard time. A conversion in a table zone first
 * picks the text that fits the moment and the DST setting, hands it to the inherited zone_engine,
 * then lets the engine do the arithmetic. The zone and DST setting must therefore be stored first.
 * Zone -1 bypasses the table and uses the host's local time. Conversions change the object's
 * selected rule and results, so threads must not share an instance without a lock.
 */
#include "zuXTimeEx.h"

#include <cctype>
#include <cstring>

namespace {

// Offsets in the texts are added to local time to reach GMT, so their sign is opposite to the
// label's: GMT+09.00 goes with JST-09:00:00. A text with a second name and offset also gives the
// start and end of DST: M3.2.0/02:00:00 is the second Sunday of March at 02:00.
struct zone_entry {
    const char* label;
    const char* from_2007;
    const char* before_2007; // null: the same as from 2007
    const char* standard;
};

// The position in this table is the zone number that callers and date-time records carry, so
// entries must not be reordered or removed; a new one belongs at the end, with zone_count raised.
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

// Far outside any calendar a recorder keeps: about two million years.
constexpr std::int64_t seconds_limit = static_cast<std::int64_t>(1) << 46;

} // namespace

// ---------------------------------------------------------------------------------------------

zuXTimeKernelEx::zuXTimeKernelEx() : zone_engine(xtime::sdk_dialect) {}
zuXTimeKernelEx::~zuXTimeKernelEx() = default;

// Null for a zone outside the table or an unknown set. Zone 4, for example, gives the text with
// M3.2.0 and M11.1.0 from 2007 on, the one with M4.1.0 and M10.5.0 before that, and plain
// PST+08:00:00 as standard.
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

// An out-of-range zone becomes -1, which the conversions take as the host's own zone. Only a DST
// setting of 0 forces standard time; -1 and positive values leave the dated rules in use. No rule
// is selected here.
void zuXTimeKernelEx::storeZone(int zone, int dst) {
    m_zone = zone >= 0 && zone < zone_count ? zone : -1;
    m_dst = dst < -1 ? -1 : dst;
}

// Translates the engine's kinds into this class's own; a kind that is neither Julian nor
// zero-based counts as month-week-day.
zuXTimeKernelEx::change_rule zuXTimeKernelEx::rule(int n) const {
    change_rule r = zone_engine::rule(n);
    r.kind = r.kind == kind_julian_day       ? kind_julian
             : r.kind == kind_zero_based_day ? kind_day
                                             : kind_month_week_day;
    return r;
}

// Compares GMT seconds with one fixed boundary, so the rule sets switch at the same instant for
// all zones, not at each zone's local New Year.
void zuXTimeKernelEx::selectForSeconds(std::int64_t seconds) {
    const int set = seconds >= from_2007_seconds ? set_from_2007 : set_before_2007;
    useRuleText(zoneRule(m_dst == 0 ? set_standard : set, m_zone));
}

// Serves local times, whose GMT seconds are unknown until a rule is selected: 2006 takes the old
// set, 2007 the new one.
void zuXTimeKernelEx::selectForYear(int year) {
    const int set = year > 2006 ? set_from_2007 : set_before_2007;
    useRuleText(zoneRule(m_dst == 0 ? set_standard : set, m_zone));
}

// Ignores m_dst, unlike the two selectors, so a zone's dated changes are returned even when DST is
// switched off.
const char* zuXTimeKernelEx::gapRuleText(int year) const {
    return zoneRule(year > 2006 ? set_from_2007 : set_before_2007, m_zone);
}

// Gives -1 when the time is beyond the limit or the search finds no match. The caller's t is
// worked on directly because isDstAt reads the tm_isdst left in it.
__int64 zuXTimeKernelEx::localToSeconds(std::tm& t) {
    if (m_zone < 0) {
        return static_cast<__int64>(std::mktime(&t));
    }
    // Far outside any calendar the recorders use: refuse rather than overflow.
    const std::int64_t wanted = tmToSeconds(t);
    if (wanted > seconds_limit || wanted < -seconds_limit) {
        return -1;
    }
    // The year comes from the normalised time, not from t.tm_year, so month 13 of 2006 selects the
    // rule for 2007. The zero offset keeps it the local year.
    std::tm year_of{};
    secondsToTm(wanted, 0, year_of);
    selectForYear(year_of.tm_year + 1900);
    const std::optional<std::int64_t> seconds = searchLocal(t);
    return seconds ? *seconds : -1;
}

// ---------------------------------------------------------------------------------------------

zuXTimeEx::zuXTimeEx() = default;

// The zone must be stored before the selection, which reads m_zone and m_dst.
zuXTimeEx::zuXTimeEx(int zone, int dst, __int64 seconds) : m_time(seconds) {
    storeZone(zone, dst);
    selectForSeconds(seconds);
}

// The record's own zone and DST setting are stored first because fromDTime converts with the
// members; it also sets m_time.
zuXTimeEx::zuXTimeEx(const _sZRV_DTIME& record) {
    storeZone(record.timezone, record.dst);
    fromDTime(record);
}

zuXTimeEx::~zuXTimeEx() = default;

// Returns the stored zone, or -1 when the zone is out of range or dst is below -1; in the latter
// case a valid zone is still stored. m_time stays as it was, and the next conversion selects the
// rule.
int zuXTimeEx::setTimezone(int zone, int dst) {
    storeZone(zone, dst);
    return dst < -1 ? -1 : m_zone;
}

// Null means the stored m_time. The returned pointer refers to m_result, so the next call,
// including one through toDTime, overwrites it.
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
    // m_result is still all zero here, which toDTime turns into year 1900, month 1, day 0.
    if (s > seconds_limit || s < -seconds_limit) {
        return &m_result; // far outside any calendar a recorder keeps
    }
    selectForSeconds(s);
    localProbe(s, m_result);
    return &m_result;
}

__int64 zuXTimeEx::fromLocalTm(std::tm* t) {
    return t != nullptr ? localToSeconds(*t) : -1;
}

// The dst written is the object's setting, not whether DST applied at that moment.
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

// Converts with the object's zone and DST setting, not the record's, and replaces m_time even when
// the result is -1.
__int64 zuXTimeEx::fromDTime(const _sZRV_DTIME& record) {
    std::tm t = dtime_to_tm(record);
    t.tm_isdst = m_dst;
    m_time = fromLocalTm(&t);
    return m_time;
}

// Runs the conversion only for the tm_isdst it leaves in t; the seconds are dropped and m_time is
// not changed.
bool zuXTimeEx::isDstAt(const _sZRV_DTIME& record) {
    std::tm t = dtime_to_tm(record);
    fromLocalTm(&t);
    return t.tm_isdst > 0;
}

void zuXTimeEx::skipDstGap(std::tm* t) {
    if (t != nullptr) {
        zone_engine::skipDstGap(*t);
    }
}
