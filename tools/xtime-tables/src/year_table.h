#pragma once
// Builds the per-year zone rule table (2008 to 2037) from the zones' change rules.

#include <string>

namespace xtime_tables {

// Day of the year (1 = January 1, February 29 counted) of a date.
int day_of_year(int year, int month, int day);
// Text of zone `zone`'s rule for `year`.
std::string year_rule(int zone, int year);
// The whole table as the C++ initialiser that common/xtime includes.
std::string make_year_table();

} // namespace xtime_tables
