/*
 * Converts between 32-bit UTC seconds and local calendar fields for SYSTEMTIME, _sDVR_DTIME and
 * std::tm callers. Seconds go out through localFields, which calls the kernel's toLocalTm and then
 * applies the mode; the toTime overloads that return seconds go through fieldsToTime, which
 * applies the mode, steps out of a DST gap and calls fromLocalTm. Both directions read m_zone and
 * m_dst, so these must be set before a conversion. Conversions also rewrite the rule choice and
 * result buffer kept in the object, which is why even the getters are not const.
 */
#include "xtime/zuXTime.h"

#include "xtime/zone_tables.h"

#include <cstdio>
#include <iterator>

zuXTime::zuXTime() = default;

zuXTime::zuXTime(std::int32_t time, int zone, int dst) : m_time(time) {
    setTimezone(zone, dst);
    selectRuleTable(time);
}

zuXTime::zuXTime(const _sDVR_DTIME& dtime) {
    // The zone must be in place first, because toTime reads the fields as local time in m_zone and
    // m_dst.
    setTimezone(dtime.timezone, dtime.dst);
    m_time = toTime(dtime, TIME_EXACT);
}

zuXTime::zuXTime(int year, int month, int day, int hour, int minute, int second, int zone, int dst) {
    setTimezone(zone, dst);
    m_time = fieldsToTime({year, month, day, hour, minute, second}, TIME_EXACT);
}

void zuXTime::setTimezone(int zone, int dst) {
    // A zone past the table becomes -1, while negative values are kept as given; the kernel treats
    // every negative zone as no zone.
    m_zone = zone >= xtime::zone_count ? -1 : zone;
    m_dst = dst < -1 ? -1 : dst;
}

void zuXTime::setTimezone(const _sDVR_TIMEZONE& tz) {
    setTimezone(tz.timezone, tz.dst);
}

void zuXTime::getTimezone(_sDVR_TIMEZONE& tz) const {
    tz.timezone = m_zone;
    tz.dst = m_dst;
}

// Returns a pointer to the member buffer m_zone_text, so the text lasts only as long as this
// object and is rewritten by the next call.
WCHAR* zuXTime::getTimezoneString() {
    char text[64];
    if (m_zone >= 0 && m_zone < xtime::zone_count) {
        std::snprintf(text, sizeof text, "%s", xtime::zone_table_standard[m_zone].label);
    } else {
        // No recorder zone: name the PC's own offset now.
        std::time_t now = std::time(nullptr);
        std::tm local{};
        long off = localtime_r(&now, &local) ? local.tm_gmtoff : 0;
        // The sign is split off so that division and remainder work on a positive number: -12600
        // gives 12600, then 3 hours and 30 minutes, printed as GMT-03.30.
        long mag = off < 0 ? -off : off;
        std::snprintf(text, sizeof text, "GMT%c%02ld.%02ld", off < 0 ? '-' : '+', mag / 3600,
                      mag % 3600 / 60);
    }
    // The labels are ASCII.
    std::size_t n = 0;
    // The bound leaves one element for the terminator, so a label longer than the buffer is cut
    // short.
    for (; text[n] != '\0' && n + 1 < std::size(m_zone_text); ++n)
        m_zone_text[n] = static_cast<WCHAR>(static_cast<unsigned char>(text[n]));
    m_zone_text[n] = 0;
    return m_zone_text;
}

void zuXTime::getTime(SYSTEMTIME& st) {
    toTime(m_time, st, TIME_EXACT);
}
int zuXTime::getYear() {
    return toLocalTm(m_time)->tm_year + 1900;
}
int zuXTime::getMonth() {
    return toLocalTm(m_time)->tm_mon + 1;
}
int zuXTime::getDay() {
    return toLocalTm(m_time)->tm_mday;
}
int zuXTime::getHour() {
    return toLocalTm(m_time)->tm_hour;
}
int zuXTime::getMinute() {
    return toLocalTm(m_time)->tm_min;
}
int zuXTime::getSecond() {
    return toLocalTm(m_time)->tm_sec;
}

zuXTime::fields zuXTime::localFields(std::int32_t time, int mode) {
    const std::tm* t = toLocalTm(time);
    fields f{t->tm_year + 1900, t->tm_mon + 1, t->tm_mday, t->tm_hour, t->tm_min, t->tm_sec};
    if (mode == TIME_DAY_START) {
        f.hour = f.minute = f.second = 0;
    } else if (mode == TIME_DAY_END) {
        f.hour = 23;
        f.minute = f.second = 59;
    } else if (mode == TIME_OF_DAY) {
        // A zero year, month and day mark a value that carries only a time of day.
        f.year = f.month = f.day = 0;
    }
    return f;
}

void zuXTime::toTime(std::int32_t time, SYSTEMTIME& out, int mode) {
    fields f = localFields(time, mode);
    out.wYear = static_cast<WORD>(f.year);
    out.wMonth = static_cast<WORD>(f.month);
    out.wDay = static_cast<WORD>(f.day);
    out.wHour = static_cast<WORD>(f.hour);
    out.wMinute = static_cast<WORD>(f.minute);
    out.wSecond = static_cast<WORD>(f.second);
    out.wMilliseconds = 0;
}

void zuXTime::toTime(std::int32_t time, _sDVR_DTIME& out, int mode) {
    fields f = localFields(time, mode);
    out.year = static_cast<std::uint16_t>(f.year);
    out.subsecond = 0;
    out.month = static_cast<std::uint8_t>(f.month);
    out.day = static_cast<std::uint8_t>(f.day);
    out.hour = static_cast<std::uint8_t>(f.hour);
    out.minute = static_cast<std::uint8_t>(f.minute);
    out.second = static_cast<std::uint8_t>(f.second);
    out.timezone = m_zone;
    out.dst = m_dst;
}

void zuXTime::toTime(std::int32_t time, std::tm& out, int mode) {
    // Copied at once because localFields calls toLocalTm again and overwrites the buffer behind
    // this pointer. The copy also supplies tm_wday, tm_yday and tm_isdst, which the mode does not
    // change.
    out = *toLocalTm(time);
    fields f = localFields(time, mode);
    out.tm_year = f.year - 1900;
    out.tm_mon = f.month - 1;
    out.tm_mday = f.day;
    out.tm_hour = f.hour;
    out.tm_min = f.minute;
    out.tm_sec = f.second;
}

std::int32_t zuXTime::fieldsToTime(fields f, int mode) {
    std::tm t{};
    if (mode == TIME_OF_DAY) {
        t.tm_year = 0;
        t.tm_mon = 0;
        t.tm_mday = 0;
    } else {
        t.tm_year = f.year - 1900;
        t.tm_mon = f.month - 1;
        t.tm_mday = f.day;
    }
    if (mode == TIME_DAY_START) {
        t.tm_hour = t.tm_min = t.tm_sec = 0;
    } else if (mode == TIME_DAY_END) {
        t.tm_hour = 23;
        t.tm_min = t.tm_sec = 59;
    } else {
        t.tm_hour = f.hour;
        t.tm_min = f.minute;
        t.tm_sec = f.second;
    }
    // With -1 the caller does not claim standard or DST time, so the conversion has to decide it
    // from the rule.
    t.tm_isdst = -1;
    // Must run before fromLocalTm: a clock time skipped when DST starts moves to the end of the
    // gap, so 02:30 becomes 03:00.
    skipDstGap(t);
    return fromLocalTm(t);
}

std::int32_t zuXTime::toTime(const SYSTEMTIME& in, int mode) {
    return fieldsToTime({in.wYear, in.wMonth, in.wDay, in.wHour, in.wMinute, in.wSecond}, mode);
}

std::int32_t zuXTime::toTime(const _sDVR_DTIME& in, int mode) {
    return fieldsToTime({in.year, in.month, in.day, in.hour, in.minute, in.second}, mode);
}

// The fields are passed by value, so the caller's tm is not normalized even though the parameter
// is not const.
std::int32_t zuXTime::toTime(std::tm& in, int mode) {
    return fieldsToTime({in.tm_year + 1900, in.tm_mon + 1, in.tm_mday, in.tm_hour, in.tm_min, in.tm_sec},
                        mode);
}

// Copies fields without any zone conversion and stamps the result with this object's zone and DST
// setting. Milliseconds are dropped, and subsecond stays 0 from the initializer.
void zuXTime::toTime(const SYSTEMTIME& in, _sDVR_DTIME& out, int mode) {
    _sDVR_DTIME d{};
    d.year = in.wYear;
    d.month = static_cast<std::uint8_t>(in.wMonth);
    d.day = static_cast<std::uint8_t>(in.wDay);
    d.hour = static_cast<std::uint8_t>(in.wHour);
    d.minute = static_cast<std::uint8_t>(in.wMinute);
    d.second = static_cast<std::uint8_t>(in.wSecond);
    if (mode == TIME_DAY_START) {
        d.hour = d.minute = d.second = 0;
    } else if (mode == TIME_DAY_END) {
        d.hour = 23;
        d.minute = d.second = 59;
    } else if (mode == TIME_OF_DAY) {
        d.year = 0;
        d.month = d.day = 0;
    }
    d.timezone = m_zone;
    d.dst = m_dst;
    out = d;
}

void zuXTime::toTime(const _sDVR_DTIME& in, SYSTEMTIME& out, int mode) {
    WORD year = in.year, month = in.month, day = in.day;
    WORD hour = in.hour, minute = in.minute, second = in.second;
    if (mode == TIME_DAY_START) {
        hour = minute = second = 0;
    } else if (mode == TIME_DAY_END) {
        hour = 23;
        minute = second = 59;
    } else if (mode == TIME_OF_DAY) {
        year = month = day = 0;
    }
    out.wYear = year;
    out.wMonth = month;
    out.wDay = day;
    out.wHour = hour;
    out.wMinute = minute;
    out.wSecond = second;
    out.wMilliseconds = 0;
}

zuXTime::eDstPos zuXTime::getDstPos(std::int32_t time) {
    std::tm t = *toLocalTm(time);
    // The cast relies on eDstPos using the same numbers as dstPosOfDay: 1 on the day DST starts, 2
    // on the day it ends, 0 otherwise.
    return static_cast<eDstPos>(dstPosOfDay(t));
}

bool zuXTime::isDstArea(std::int32_t time) {
    return toLocalTm(time)->tm_isdst > 0;
}

void zuXTime::toDTimeWithFraction(std::int32_t time, int fraction, _sDVR_DTIME& out, int mode) {
    toTime(time, out, mode);
    // Has to follow toTime, which resets subsecond to 0. The cast keeps only the low 16 bits of
    // fraction.
    out.subsecond = static_cast<std::uint16_t>(fraction);
}

std::int32_t zuXTime::assignDTime(const _sDVR_DTIME& in) {
    std::tm t = dtime_to_tm(in);
    // Unlike the constructor from _sDVR_DTIME, this neither calls setTimezone nor skipDstGap. If
    // the conversion fails, m_time becomes -1 and that is returned.
    m_time = fromLocalTm(t);
    return m_time;
}
