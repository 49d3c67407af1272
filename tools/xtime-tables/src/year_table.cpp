/*
 * Makes the text of a table with one time zone rule for each zone and year. make_year_table walks
 * zones and years and asks year_rule for each text. That takes a fixed text from the xtime tables
 * for zones without yearly daylight saving rules, and otherwise puts the zone's change days for
 * that year into a pattern. The days come from small calendar functions resting on day_of_year,
 * which counts from 1 and includes 29 February.
 */
#include "year_table.h"

#include "xtime/zone_tables.h"

#include <cstdio>
#include <functional>

namespace xtime_tables {
namespace {

enum weekday { sunday = 0, monday, tuesday, wednesday, thursday, friday, saturday };

bool is_leap(int y) {
    return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0);
}

// Months run from 1 to 12; another value would index outside the array.
int days_in_month(int y, int m) {
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && is_leap(y) ? 29 : days[m - 1];
}

// Weekday of a date (0 = Sunday), counted from 1970-01-01, a Thursday.
int weekday_of(int y, int m, int d) {
    // Years before 1970 would skip the loop and give a wrong day. For 1 March 2008 the sum is
    // 13879 + 60 = 13939 days, and (4 + 13939) % 7 = 6, a Saturday.
    long days = 0;
    for (int yy = 1970; yy < y; ++yy)
        days += is_leap(yy) ? 366 : 365;
    days += day_of_year(y, m, d) - 1;
    return static_cast<int>((4 + days) % 7);
}

// Day of the year of the n-th given weekday of a month (n = 5: the last one).
int nth(int y, int m, int wd, int n) {
    // The month's first such weekday, 1 to 7; adding 7 keeps the difference from going negative.
    // For Sundays in March 2008 it is (0 - 6 + 7) % 7 + 1 = 2, so the second Sunday is the 9th.
    int first = (wd - weekday_of(y, m, 1) + 7) % 7 + 1;
    int d = first + 7 * (n - 1);
    // Steps back when the month has no fifth such day: Sundays in October 2008 start on the 5th,
    // so n = 5 gives 33, which becomes 26.
    while (d > days_in_month(y, m))
        d -= 7;
    return day_of_year(y, m, d);
}
int last(int y, int m, int wd) {
    return nth(y, m, wd, 5);
}

using day_rule = std::function<int(int)>;

// The two day rules give a day of the year for a given year. In southern zones start falls later
// in the year than end.
struct dst_zone {
    int zone;
    const char* parts; // standard and DST names with their offsets
    day_rule start;
    const char* start_time; // clock time of the change plus one hour
    day_rule end;
    const char* end_time; // clock time of the change minus one hour
    int last_year;        // years after it have no DST
};

// Null means the zone has no yearly rule here. The table is static, so the pointer stays valid
// after the return.
const dst_zone* find_zone(int zone) {
    static const day_rule us_start = [](int y) { return nth(y, 3, sunday, 2); };
    static const day_rule us_end = [](int y) { return nth(y, 11, sunday, 1); };
    static const day_rule eu_start = [](int y) { return last(y, 3, sunday); };
    static const day_rule eu_end = [](int y) { return last(y, 10, sunday); };
    static const day_rule south_start = [](int y) { return nth(y, 10, sunday, 1); };
    static const day_rule south_end = [](int y) { return nth(y, 4, sunday, 1); };
    static const day_rule iran_start = [](int) { return 81; }; // 22 March, 21 in leap years
    static const day_rule iran_end = [](int) { return 265; };  // 22 September, 21 in leap years
    // Where taking an hour off the end time crosses midnight, the day moves back as well: zone 10
    // changes at 00:00 on a Sunday, written as 23:00:00 on the day before. In zone 36, last
    // Thursday + 1 is not the same as last Friday: in March 2011 it gives 1 April.
    static const dst_zone zones[] = {
        {3, "AKST+09:00:00AKDT+08:00:00", us_start, "03:00:00", us_end, "01:00:00", 9999},
        {4, "PST+08:00:00PDT+07:00:00", us_start, "03:00:00", us_end, "01:00:00", 9999},
        {6, "CST+06:00:00CDT+05:00:00", us_start, "03:00:00", us_end, "01:00:00", 9999},
        {7, "EST+05:00:00EDT+04:00:00", us_start, "03:00:00", us_end, "01:00:00", 9999},
        {8, "AST+04:00:00ADT+03:00:00", us_start, "03:00:00", us_end, "01:00:00", 9999},
        {9, "NST+03:30:00NDT+02:30:00", us_start, "01:01:00", [](int y) { return nth(y, 11, sunday, 1) - 1; },
         "23:01:00", 9999},
        {10, "BRT+03:00:00BRST+02:00:00", [](int y) { return nth(y, 10, sunday, 3); }, "01:00:00",
         [](int y) { return nth(y, 2, sunday, 3) - 1; }, "23:00:00", 9999},
        {12, "AZOT+01:00:00AZOST+00:00:00", eu_start, "01:00:00", eu_end, "00:00:00", 9999},
        {13, "GMT+00:00:00BST-01:00:00", eu_start, "02:00:00", eu_end, "01:00:00", 9999},
        {14, "CET-01:00:00CEST-02:00:00", eu_start, "03:00:00", eu_end, "02:00:00", 9999},
        {15, "EET-02:00:00EEST-03:00:00", eu_start, "04:00:00", eu_end, "03:00:00", 9999},
        {16, "EET-02:00:00EEST-03:00:00", [](int y) { return last(y, 4, friday); }, "01:00:00",
         [](int y) { return last(y, 9, thursday); }, "23:00:00", 9999},
        {17, "MSK-03:00:00MSD-04:00:00", eu_start, "03:00:00", eu_end, "02:00:00", 9999},
        {18, "IRST-03:30:00IRDT-04:30:00", iran_start, "01:00:00", iran_end, "23:00:00", 9999},
        {31, "CST-09:30:00CST-10:30:00", south_start, "03:00:00", south_end, "02:00:00", 9999},
        {34, "NZST-12:00:00NZDT-13:00:00", [](int y) { return last(y, 9, sunday); }, "03:00:00", south_end,
         "02:00:00", 9999},
        {35, "WST-08:00:00WST-09:00:00", eu_end, "03:00:00", eu_start, "02:00:00", 2008},
        {36, "EET-02:00:00EEST-03:00:00", [](int y) { return last(y, 3, thursday) + 1; }, "01:00:00",
         [](int y) { return last(y, 10, friday); }, "00:00:00", 9999},
        {37, "EET-02:00:00EEST-03:00:00", eu_start, "01:00:00", [](int y) { return last(y, 10, sunday) - 1; },
         "23:00:00", 9999},
        {38, "EET-02:00:00EEST-03:00:00", [](int y) { return nth(y, 4, friday, 1); }, "01:00:00",
         [](int y) { return last(y, 10, thursday); }, "23:00:00", 9999},
        {41, "IRST-03:30:00IRDT-04:30:00", iran_start, "01:00:00", iran_end, "23:00:00", 9999},
        {43, "EST-10:00:00EST-11:00:00", south_start, "03:00:00", south_end, "02:00:00", 9999},
        {44, "MST+07:00:00MDT+06:00:00", us_start, "03:00:00", us_end, "01:00:00", 9999},
    };
    for (const dst_zone& z : zones)
        if (z.zone == zone)
            return &z;
    return nullptr;
}

} // namespace

int day_of_year(int year, int month, int day) {
    int n = day;
    for (int m = 1; m < month; ++m)
        n += days_in_month(year, m);
    return n;
}

// zone also indexes the xtime tables, so it must be from 0 to zone_count - 1.
std::string year_rule(int zone, int year) {
    const dst_zone* z = find_zone(zone);
    if (z == nullptr)
        return xtime::zone_table_2007[zone].rule;
    // Zone 35 has last_year 2008: that year gets a rule with changes, and 2009 onward the standard
    // text.
    if (year > z->last_year)
        return xtime::zone_table_standard[zone].rule;
    // The longest parts text has 27 characters, which makes 56 with three-digit days, so 96 is
    // enough; longer names would be cut by snprintf. Zone 13 in 2008 ends in
    // J190/02:00:00,J1300/01:00:00, for days 90 (30 March) and 300 (26 October).
    char text[96];
    std::snprintf(text, sizeof text, "%sJ1%d/%s,J1%d/%s", z->parts, z->start(year), z->start_time,
                  z->end(year), z->end_time);
    return text;
}

std::string make_year_table() {
    // The years in this heading are plain text and must be changed along with first_table_year and
    // last_table_year.
    std::string out = "// Generated by tools/xtime-tables: one rule text per zone and year, 2008 to 2037.\n";
    for (int zone = 0; zone < xtime::zone_count; ++zone) {
        out += "{\n";
        // A rule's place in the output is its only key, so zones and years must stay in ascending
        // order without gaps. The texts are quoted as they are, with no escaping.
        for (int year = xtime::first_table_year; year <= xtime::last_table_year; ++year)
            out += "    \"" + year_rule(zone, year) + "\",\n";
        out += "},\n";
    }
    return out;
}

} // namespace xtime_tables
