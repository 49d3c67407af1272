#pragma once
// Time-zone engine of the recorder zones: converts between GMT seconds (32-bit) and broken-down
// local time in one of the 45 zones, with the POSIX TZ rule texts of the zone tables.

#include <cstdint>
#include <ctime>
#include <string>

class zuXTimeKernel {
public:
    zuXTimeKernel();
    virtual ~zuXTimeKernel() = default;

    enum rule_table { table_pre2007 = 0, table_2007 = 1, table_per_year = 2 };

    // One change rule of a parsed zone text: the start of DST (standard offset) or its end.
    struct change_rule {
        char name[8];
        int kind; // 0 zero-based day of year, 1 "J" day of year, 2 month.week.weekday
        std::uint16_t month;
        std::uint16_t week;
        std::uint16_t day;
        std::int32_t secs;   // time of day of the change
        std::int32_t offset; // seconds east of UTC
        std::int64_t change; // change instant for computed_for
        std::int32_t computed_for;
    };

    void selectRuleTable(std::int32_t t);
    void selectRuleTable(const std::tm& t);
    void parseRule();
    std::int64_t ruleChangeTime(change_rule& rule, int year);
    static void secondsToTm(std::int64_t t, std::int32_t offset, std::tm& out);
    // Local broken-down time of t in the object's zone; the result lives in the object.
    std::tm* toLocalTm(std::int32_t t);
    // Seconds of a local broken-down time (normalised, DST flag set); -1 when there are none.
    std::int32_t fromLocalTm(std::tm& t);
    int dstPosOfDay(const std::tm& t);
    void skipDstGap(std::tm& t);

    // Parses a rule text into the two change rules; public for the tests of the parser.
    void parseRuleText(const char* text);
    const change_rule& rule(int n) const { return m_rules[n & 1]; }
    bool hasDst() const { return m_has_dst; }
    rule_table currentTable() const { return m_table; }
    int tableYear() const { return m_year; }

protected:
    std::int32_t m_zone = -1; // 0..44, negative: the PC's own zone
    std::int32_t m_dst = -1;  // 0 standard time only, anything else the zone's DST rule

private:
    void localProbe(std::int64_t t, std::tm& out);
    std::int64_t mktimeInternal(std::tm& tp);

    rule_table m_table = table_2007;
    int m_year = 0; // year chosen in the per-year table, 0 until a time from 2008 is met
    change_rule m_rules[2]{};
    bool m_has_dst = false;
    std::string m_rule_text;
    bool m_parsed_once = false;
    std::tm m_result{};
    std::int64_t m_offset_guess = 0;
};
