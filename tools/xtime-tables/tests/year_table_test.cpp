/*
 * Checks the zone rule generator from three sides: its whole output must equal the checked-in text
 * byte for byte, its single rules must equal the compiled array, and chosen zone and year pairs
 * must give fixed strings. The first two only show that the copies agree with the generator, so
 * the fixed strings and day counts are what catch a generator that is itself wrong.
 */
#include "year_table.h"

#include "xtime/zone_tables.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include "test_support/build_paths.h"

namespace {

TEST(YearTable, CheckedInTableMatchesGenerator) {
    // Binary mode keeps line endings as stored, since the comparison is exact.
    std::ifstream in(XTIME_YEAR_TABLE, std::ios::binary);
    ASSERT_TRUE(in) << XTIME_YEAR_TABLE;
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), xtime_tables::make_year_table())
        << "regenerate with: xtime-tables common/xtime/src/zone_year_rules.inc";
}

TEST(YearTable, CompiledTableMatchesGenerator) {
    for (int zone = 0; zone < xtime::zone_count; ++zone)
        for (int year = xtime::first_table_year; year <= xtime::last_table_year; ++year)
            ASSERT_EQ(xtime_tables::year_rule(zone, year),
                      xtime::zone_year_rules[zone][year - xtime::first_table_year])
                << "zone " << zone << " year " << year;
}

struct known_rule {
    int zone;
    int year;
    const char* text;
};

class KnownRules : public testing::TestWithParam<known_rule> {};

TEST_P(KnownRules, DaysAndTimes) {
    EXPECT_EQ(xtime_tables::year_rule(GetParam().zone, GetParam().year), GetParam().text);
}

// The day of the year follows "J1" in these texts: 9 March 2008 is 31 + 29 + 9 = 69, giving J169,
// and 2 November is day 307, giving J1307. An entry without change dates expects only a name and
// an offset.
INSTANTIATE_TEST_SUITE_P(Zones, KnownRules,
                         testing::Values(
                             // 9 March and 2 November 2008
                             known_rule{7, 2008, "EST+05:00:00EDT+04:00:00J169/03:00:00,J1307/01:00:00"},
                             // 30 March and 26 October 2008 (leap year)
                             known_rule{13, 2008, "GMT+00:00:00BST-01:00:00J190/02:00:00,J1300/01:00:00"},
                             // 31 March and 27 October 2024
                             known_rule{14, 2024, "CET-01:00:00CEST-02:00:00J191/03:00:00,J1301/02:00:00"},
                             // southern: 5 October 2014 and 6 April 2014
                             known_rule{31, 2014, "CST-09:30:00CST-10:30:00J1278/03:00:00,J196/02:00:00"},
                             // Saturday 1 November 2008 before the first Sunday
                             known_rule{9, 2008, "NST+03:30:00NDT+02:30:00J169/01:01:00,J1306/23:01:00"},
                             known_rule{35, 2008, "WST-08:00:00WST-09:00:00J1300/03:00:00,J190/02:00:00"},
                             known_rule{35, 2009, "WST-08:00:00"}, known_rule{29, 2020, "KST-09:00:00"},
                             known_rule{5, 2030, "MST+07:00:00"}));

TEST(YearTable, DayOfYearCountsLeapDay) {
    // 31 days of January plus 29 of February put 1 March at 61; without the leap day it is 60.
    EXPECT_EQ(xtime_tables::day_of_year(2008, 3, 1), 61);
    EXPECT_EQ(xtime_tables::day_of_year(2009, 3, 1), 60);
    EXPECT_EQ(xtime_tables::day_of_year(2008, 12, 31), 366);
}

} // namespace
