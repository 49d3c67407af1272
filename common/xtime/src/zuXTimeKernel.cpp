/*
 * Picks the DST rule text for a zone and moment and converts between seconds and local time under
 * it. Each conversion runs in a fixed order: selectRuleTable chooses table and year, parseRule
 * hands the matching text to the engine, then localProbe or searchLocal does the arithmetic.
 * Without a valid zone, the C library and the PC's zone are used instead.
 */
#include "xtime/zuXTimeKernel.h"

#include "xtime/zone_tables.h"

#include <algorithm>

namespace {

// These limits hold for every zone: at UTC-5 the 2007 table already applies from 10:00 on
// 2006-12-31.
constexpr std::int32_t first_2007_second = 1167577200; // 2007-01-01 00:00 at UTC+9
constexpr std::int32_t last_2007_second = 1199113199;  // 2007-12-31 23:59:59 at UTC+9

bool has_zone(int zone) {
    return zone >= 0 && zone < xtime::zone_count;
}

} // namespace

zuXTimeKernel::zuXTimeKernel() : zone_engine(xtime::player_dialect) {}

void zuXTimeKernel::selectRuleTable(std::int32_t t) {
    if (t < first_2007_second) {
        m_table = table_pre2007;
    } else if (t <= last_2007_second) {
        m_table = table_2007;
    } else {
        // The year of the per-year row follows the PC's calendar, as the recorders' own software does.
        std::time_t tt = t;
        std::tm local{};
        int year = localtime_r(&tt, &local) ? local.tm_year + 1900 : xtime::first_table_year;
        m_table = table_per_year;
        // Clamping keeps the row index in range: 2038 uses the 2037 row, and a PC calendar still
        // in 2007 just past the limit uses the first row.
        m_year = std::clamp(year, xtime::first_table_year, xtime::last_table_year);
    }
}

void zuXTimeKernel::selectRuleTable(const std::tm& t) {
    // tm_year counts from 1900, so 106 is 2006. The local year decides here, not the UTC+9 limits
    // of the other overload.
    if (t.tm_year <= 106) {
        m_table = table_pre2007;
    } else if (t.tm_year == 107) {
        m_table = table_2007;
    } else {
        m_table = table_per_year;
        m_year = std::clamp(t.tm_year + 1900, xtime::first_table_year, xtime::last_table_year);
    }
}

void zuXTimeKernel::parseRule() {
    if (!has_zone(m_zone))
        return;
    const char* text = nullptr;
    // Only 0 turns DST off; -1 takes the DST tables just as 1 does.
    if (m_dst == 0)
        text = xtime::zone_table_standard[m_zone].rule;
    else if (m_table == table_per_year && m_year >= xtime::first_table_year)
        text = xtime::zone_year_rules[m_zone][m_year - xtime::first_table_year];
    else if (m_table == table_pre2007 && m_zone < xtime::pre2007_zone_count)
        text = xtime::zone_table_pre2007[m_zone].rule;
    else
        text = xtime::zone_table_2007[m_zone].rule;
    useRuleText(text);
}

std::tm* zuXTimeKernel::toLocalTm(std::int32_t t) {
    selectRuleTable(t);
    if (!has_zone(m_zone)) {
        std::time_t tt = t;
        if (!localtime_r(&tt, &m_result))
            m_result = std::tm{};
        // Points at a member, so callers must copy the result before converting again.
        return &m_result;
    }
    parseRule();
    localProbe(t, m_result);
    return &m_result;
}

std::int32_t zuXTimeKernel::fromLocalTm(std::tm& t) {
    selectRuleTable(t);
    if (!has_zone(m_zone)) {
        // The C run time's conversion on a 32-bit value: nothing before 1970 or after 2038.
        std::tm copy = t;
        std::time_t r = std::mktime(&copy);
        if (r < 0 || r > INT32_MAX)
            return -1;
        t = copy;
        return static_cast<std::int32_t>(r);
    }
    parseRule();
    // Searching on a copy leaves the caller's fields unchanged on failure.
    std::tm copy = t;
    const std::optional<std::int64_t> r = searchLocal(copy);
    if (!r || *r < INT32_MIN || *r > INT32_MAX)
        return -1;
    t = copy;
    return static_cast<std::int32_t>(*r);
}

const char* zuXTimeKernel::gapRuleText(int year) const {
    if (!has_zone(m_zone))
        return nullptr;
    // Uses the 2007 rule for every later year too, not the per-year row.
    return year >= 2007 || m_zone >= xtime::pre2007_zone_count ? xtime::zone_table_2007[m_zone].rule
                                                               : xtime::zone_table_pre2007[m_zone].rule;
}
