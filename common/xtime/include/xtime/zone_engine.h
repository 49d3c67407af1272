#pragma once
// The one time-zone rule engine of the suite: parses a POSIX-style TZ rule text and converts
// between GMT seconds and broken-down local time under it, with the GNU C library's algorithms
// (its tzset reading, change-time computation, break-down of seconds and mktime search). The
// player's zuXTimeKernel and the SDK's zuXTimeKernelEx keep their own zone tables and choose the
// text; how a text is read differs between their tables and is given as a dialect.

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

namespace xtime {

struct rule_dialect {
    // "J" is followed by a marker character that is skipped ("J169" is day 69) and its days count
    // 29 February; otherwise "J" days are POSIX's, which never count it.
    bool julian_marker;
    // A time after "/" lies one hour after the start of DST and one hour before its end; the parser
    // takes the hour back.
    bool shifted_change_times;
    // Dates may follow each other without ","; an unreadable change time counts as 02:00 and the
    // reading goes on at the next ","; text after the second date leaves DST in force.
    bool forgiving_dates;
    // Change times of years up to 1970 count from 1970-01-01, as the C library computes them.
    bool early_years_at_epoch;
    // Seconds are a 32-bit value: the search rejects requests that leave its range.
    bool seconds_32bit;
    // A request for DST in a zone that has none is read one hour ahead, as newer C libraries do;
    // otherwise standard time is kept.
    bool dst_request_without_rule_moves_an_hour;
};

// The tables of the player: marker digits, shifted times, strict reading, 32-bit seconds.
inline constexpr rule_dialect player_dialect{true, true, false, true, true, false};
// The tables of the network SDK: POSIX days and times as written, 64-bit seconds.
inline constexpr rule_dialect sdk_dialect{false, false, true, false, false, true};

class zone_engine {
public:
    enum date_kind { kind_zero_based_day = 0, kind_julian_day = 1, kind_month_week_day = 2 };

    // One change rule of a parsed text: the start of DST (standard offset) or its end (DST offset).
    struct change_rule {
        char name[16];
        int kind; // date_kind
        std::uint16_t month;
        std::uint16_t week;
        std::uint16_t day;
        std::int32_t secs;   // time of day of the change
        std::int32_t offset; // seconds east of UTC
        std::int64_t change; // change instant in computed_for
        std::int32_t computed_for;
    };

    explicit zone_engine(const rule_dialect& dialect) : m_dialect(&dialect) {}
    virtual ~zone_engine() = default;
    zone_engine(const zone_engine&) = default;
    zone_engine& operator=(const zone_engine&) = default;

    // Parses the text unless it is the one parsed last; whether it was read whole.
    bool useRuleText(const char* text);
    // Parses a text into the two change rules; whether it was read whole. A text that stops part-way
    // keeps what was read; without readable dates it has no DST.
    bool parseRuleText(const char* text);
    const change_rule& rule(int n) const { return m_rules[n & 1]; }
    bool hasDst() const { return m_has_dst; }

    std::int64_t ruleChangeTime(change_rule& rule, int year);
    // Seconds plus an offset to a broken-down time (weekday and day of the year included).
    static void secondsToTm(std::int64_t t, std::int32_t offset, std::tm& out);
    // Seconds of broken-down fields read as UTC; fields out of range carry over.
    static std::int64_t tmToSeconds(const std::tm& t);

    // Local broken-down time of t under the parsed rule.
    void localProbe(std::int64_t t, std::tm& out);
    // GMT seconds of a local broken-down time under the parsed rule (the C library's mktime search);
    // on success the record is normalised and its DST flag set. Nothing when the search fails.
    std::optional<std::int64_t> searchLocal(std::tm& tp);

    // 0 no change of DST on the date of t, 1 DST begins, 2 DST ends: 00:00:00 and 23:00:00 of the
    // date converted back with the owner's own inverse conversion.
    int dstPosOfDay(const std::tm& t);
    // Moves a time in the hour skipped when DST begins to the next full hour.
    void skipDstGap(std::tm& t);

    int zone() const { return m_zone; }
    int dstMode() const { return m_dst; }

protected:
    // The owner's inverse conversion (its table choice and no-zone path included): normalises t and
    // sets its DST flag; leaves it alone when the conversion fails.
    virtual void normaliseLocal(std::tm& t) = 0;
    // The text whose first "/" gives the hour DST begins at on dates of that year; null without a zone.
    virtual const char* gapRuleText(int year) const = 0;

    std::int32_t m_zone = -1; // negative: the PC's own zone
    std::int32_t m_dst = -1;  // 0 standard time only, anything else the zone's DST rule

private:
    const rule_dialect* m_dialect;
    change_rule m_rules[2]{};
    bool m_has_dst = false;
    bool m_whole = false;
    bool m_parsed_once = false;
    std::string m_rule_text;
    std::int64_t m_offset_guess = 0;
};

} // namespace xtime
