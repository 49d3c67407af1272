#pragma once
// The library's time-zone tables over the suite's zone engine: the 45 recorder zones, each with a
// rule text for times from 2007 on, one for earlier times and one for standard time only, and
// conversions between GMT seconds, broken-down local time in a chosen zone and the date-time record.

#include "win/windef.h"
#include "xtime/dtime.h"
#include "xtime/zone_engine.h"

#include <cstdint>
#include <ctime>

class zuXTimeKernelEx : public xtime::zone_engine {
public:
    static constexpr int zone_count = 45;
    // GMT seconds of 2007-01-01 00:00:00 at GMT+9: from here on the from-2007 rules hold.
    static constexpr std::int64_t from_2007_seconds = 1167577200;

    enum rule_set { set_before_2007 = 0, set_from_2007 = 1, set_standard = 2 };
    enum rule_kind { kind_julian = 0, kind_day = 1, kind_month_week_day = 2 };

    zuXTimeKernelEx();
    ~zuXTimeKernelEx() override;
    zuXTimeKernelEx(const zuXTimeKernelEx&) = default;
    zuXTimeKernelEx& operator=(const zuXTimeKernelEx&) = default;

    // The zone table; null for an index outside 0..44 or an unknown set.
    static const char* zoneRule(int set, int zone);
    static const char* zoneLabel(int zone);

    // Parses a rule text into the two change rules (again only when it differs from the last one).
    // False when the text was not read whole; what was read is applied (without DST if its
    // rules are unreadable).
    bool parseRule(const char* text) { return useRuleText(text); }
    // A parsed change rule, its kind given as rule_kind.
    change_rule rule(int n) const;
    std::int32_t standardOffset() const { return zone_engine::rule(0).offset; }
    // Without DST the standard offset.
    std::int32_t dstOffset() const { return zone_engine::rule(hasDst() ? 1 : 0).offset; }

protected:
    // Chooses and parses the rule text for a conversion from seconds or from a local year.
    void selectForSeconds(std::int64_t seconds);
    void selectForYear(int year);
    // Keeps 0..44 and -1 and above for DST; anything else becomes -1.
    void storeZone(int zone, int dst);
    // GMT seconds of a local broken-down time (see zuXTimeEx::fromLocalTm).
    __int64 localToSeconds(std::tm& t);
    void normaliseLocal(std::tm& t) override { localToSeconds(t); }
    const char* gapRuleText(int year) const override;

    std::tm m_result{};
};

class zuXTimeEx : public zuXTimeKernelEx {
public:
    zuXTimeEx();
    zuXTimeEx(int zone, int dst, __int64 seconds);
    explicit zuXTimeEx(const _sZRV_DTIME& record);
    ~zuXTimeEx() override;
    zuXTimeEx(const zuXTimeEx&) = default;
    zuXTimeEx& operator=(const zuXTimeEx&) = default;

    // Stores the zone (0..44, else -1) and the DST mode (below -1 becomes -1); the stored zone, or
    // -1 when the DST mode was below -1.
    int setTimezone(int zone, int dst);

    __int64 getTime() const { return m_time; }
    void setTime(__int64 seconds) { m_time = seconds; }

    // Local broken-down time of the seconds (the object's own time when null); zone -1 uses the
    // PC's zone. The result lives in the object.
    std::tm* toLocalTm(const __int64* seconds = nullptr);
    // GMT seconds of a local broken-down time, mktime semantics (fields normalised, tm_isdst below
    // 0 decided by the rule); -1 when the time cannot be represented.
    __int64 fromLocalTm(std::tm* t);
    void toDTime(__int64 seconds, _sZRV_DTIME* out);
    // Seconds of the record's date and time with tm_isdst = the DST mode; also the object's time.
    __int64 fromDTime(const _sZRV_DTIME& record);
    bool isDstAt(const _sZRV_DTIME& record);
    // Moves a time in the hour skipped in spring to the first hour after it.
    void skipDstGap(std::tm* t);

private:
    __int64 m_time = 0;
};
