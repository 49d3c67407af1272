#pragma once
// The library's own calendar and time-zone engine: the 45 recorder zones, each with a rule text for
// times from 2007 on, one for earlier times and one for standard time only, and conversions between
// GMT seconds, broken-down local time in a chosen zone and the date-time record.

#include "win/windef.h"
#include "xtime/dtime.h"

#include <cstdint>
#include <ctime>

// Exported by the library.
#pragma GCC visibility push(default)

class zuXTimeKernelEx {
public:
    static constexpr int zone_count = 45;
    // GMT seconds of 2007-01-01 00:00:00 at GMT+9: from here on the from-2007 rules hold.
    static constexpr std::int64_t from_2007_seconds = 1167577200;

    enum rule_set { set_before_2007 = 0, set_from_2007 = 1, set_standard = 2 };
    enum rule_kind { kind_julian = 0, kind_day = 1, kind_month_week_day = 2 };

    // One change of a parsed rule text: the start of daylight saving (carrying the standard offset)
    // or its end (carrying the DST offset). Offsets are seconds east of Greenwich.
    struct change_rule {
        char name[16];
        int kind;
        std::uint16_t month; // 1..12
        std::uint16_t week;  // 1..5, 5 the last
        std::uint16_t day;   // weekday 0..6 for month rules, day of the year otherwise
        std::int32_t secs;   // time of day of the change
        std::int32_t offset;
        std::int64_t change; // GMT seconds of the change in computed_for
        int computed_for;
    };

    zuXTimeKernelEx();
    virtual ~zuXTimeKernelEx();
    zuXTimeKernelEx(const zuXTimeKernelEx&) = default;
    zuXTimeKernelEx& operator=(const zuXTimeKernelEx&) = default;

    // The zone table; null for an index outside 0..44 or an unknown set.
    static const char* zoneRule(int set, int zone);
    static const char* zoneLabel(int zone);

    int zone() const { return m_zone; }
    int dstMode() const { return m_dst; }

    // Parses a rule text into the two change rules (again only when it differs from the last one).
    // False when the text was not read whole; what was read is applied (without DST if its
    // rules are unreadable).
    bool parseRule(const char* text);
    const change_rule& rule(int n) const { return m_rules[n & 1]; }
    bool hasDst() const { return m_has_dst; }
    std::int32_t standardOffset() const { return m_rules[0].offset; }
    std::int32_t dstOffset() const { return m_rules[1].offset; }

protected:
    // Chooses and parses the rule text for a conversion from seconds or from a local year.
    void selectForSeconds(std::int64_t seconds);
    void selectForYear(int year);
    // Broken-down time of the seconds under the parsed rule; offset applied when local.
    void convert(std::int64_t seconds, bool local, std::tm& out);
    // GMT seconds of a broken-down local time under the parsed rule, mktime semantics.
    bool localToSeconds(std::tm& t, std::int64_t& seconds);
    std::int64_t changeTime(change_rule& r, int year);
    // Keeps 0..44 and -1 and above for DST; anything else becomes -1.
    void storeZone(int zone, int dst);

    std::int32_t m_zone = -1;
    std::int32_t m_dst = -1;
    std::tm m_result{};

private:
    int m_set = set_before_2007;
    char m_last_text[64] = {};
    bool m_parsed = false;
    bool m_whole = false;
    change_rule m_rules[2]{};
    bool m_has_dst = false;
    std::int64_t m_hint = 0; // offset of the last local-to-seconds conversion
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
    // 0 no change of DST that day, 1 DST starts, 2 DST ends.
    int dstPosOfDay(const std::tm& t);
    // Moves a time in the hour skipped in spring to the first hour after it.
    void skipDstGap(std::tm* t);

private:
    __int64 m_time = 0;
};

#pragma GCC visibility pop
