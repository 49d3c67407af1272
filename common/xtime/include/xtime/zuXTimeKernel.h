#pragma once
// Time-zone tables of the player's time class: chooses the rule text of one of the 45 recorder
// zones for a time (the pre-2007, 2007 and per-year tables, or standard time only) and converts
// through the zone engine; without a zone the C run time converts on 32-bit values.

#include "xtime/zone_engine.h"

#include <cstdint>
#include <ctime>

class zuXTimeKernel : public xtime::zone_engine {
public:
    zuXTimeKernel();
    ~zuXTimeKernel() override = default;

    enum rule_table { table_pre2007 = 0, table_2007 = 1, table_per_year = 2 };

    void selectRuleTable(std::int32_t t);
    void selectRuleTable(const std::tm& t);
    // Chooses the zone's rule text for the selected table and parses it when it changed.
    void parseRule();
    // Local broken-down time of t in the object's zone; the result lives in the object.
    std::tm* toLocalTm(std::int32_t t);
    // Seconds of a local broken-down time (normalised, DST flag set); -1 when there are none.
    std::int32_t fromLocalTm(std::tm& t);

    rule_table currentTable() const { return m_table; }
    int tableYear() const { return m_year; }

protected:
    void normaliseLocal(std::tm& t) override { fromLocalTm(t); }
    const char* gapRuleText(int year) const override;

private:
    rule_table m_table = table_2007;
    int m_year = 0; // year chosen in the per-year table, 0 until a time from 2008 is met
    std::tm m_result{};
};
