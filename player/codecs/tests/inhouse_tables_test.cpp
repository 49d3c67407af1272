/*
 * Checks the constant code tables for mistyped entries from three sides: the codes of each table
 * must be prefix-free and fill a given share of the code space, the coefficient table must hold
 * exactly the expected last/run/level triples, and a few codes must match known bit patterns. The
 * prefix and pattern checks compare codes as bit strings made by bits_of.
 */
#include "inhouse_tables.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using codecs::vlc_code;

// Writes the highest bit first and keeps leading zeros, so code 3 of length 5 gives "00011" and a
// string prefix is exactly a code prefix.
std::string bits_of(std::uint16_t code, int length) {
    std::string s;
    for (int i = length - 1; i >= 0; --i)
        s += ((code >> i) & 1) ? '1' : '0';
    return s;
}

// No code may be the prefix of another, and the table must fill the code space exactly as
// much as the standard's table does (the rest are forbidden patterns): a mistyped code breaks one
// of the two.
void expect_prefix_code(const std::vector<vlc_code>& codes, double kraft, const char* name) {
    double sum = 0;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        // A code of n bits takes 1/2^n of the code space: "1" and "01" together fill 0.75.
        sum += 1.0 / static_cast<double>(1u << codes[i].length);
        const auto a = bits_of(codes[i].code, codes[i].length);
        for (std::size_t j = 0; j < codes.size(); ++j) {
            if (i == j)
                continue;
            const auto b = bits_of(codes[j].code, codes[j].length);
            // Both orders of a pair are tried, so the shorter code gets its turn as `a`; duplicate
            // codes fail as well.
            EXPECT_FALSE(b.compare(0, a.size(), a) == 0) << name << ": " << a << " is a prefix of " << b;
        }
    }
    EXPECT_DOUBLE_EQ(sum, kraft) << name;
}

TEST(inhouse_tables, are_complete_prefix_codes) {
    expect_prefix_code({codecs::mcbpc_key_codes.begin(), codecs::mcbpc_key_codes.end()}, 63.0 / 64,
                       "key MCBPC");
    expect_prefix_code({codecs::mcbpc_delta_codes.begin(), codecs::mcbpc_delta_codes.end()}, 255.0 / 256,
                       "delta MCBPC");
    expect_prefix_code({codecs::cbpy_codes.begin(), codecs::cbpy_codes.end()}, 31.0 / 32, "CBPY");
    std::vector<vlc_code> tcoef;
    for (const auto& c : codecs::tcoef_codes)
        tcoef.push_back({c.code, c.length});
    // The escape shares the code space with the table; without its 7 bits the sum would fall 1/128
    // short.
    tcoef.push_back(codecs::tcoef_escape);
    expect_prefix_code(tcoef, 511.0 / 512, "TCOEF");
}

TEST(inhouse_tables, coefficient_table_covers_each_run_up_to_its_largest_level) {
    // Largest table level for each run: LAST 0 runs 0..26, LAST 1 runs 0..40.
    const std::vector<int> max_level[2] = {
        {12, 6, 4, 3, 3, 3, 3, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
        {3, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
         1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
    };
    std::map<std::tuple<int, int, int>, int> seen;
    for (const auto& c : codecs::tcoef_codes)
        ++seen[{c.last, c.run, c.level}];
    std::size_t expected = 0;
    for (int last = 0; last < 2; ++last)
        for (std::size_t run = 0; run < max_level[last].size(); ++run)
            for (int level = 1; level <= max_level[last][run]; ++level, ++expected)
                EXPECT_EQ((seen[{last, static_cast<int>(run), level}]), 1)
                    << last << "/" << run << "/" << level;
    // The loops count 58 triples for LAST 0 and 44 for LAST 1; comparing the total catches entries
    // outside those limits, which the loops never look up.
    EXPECT_EQ(expected, codecs::tcoef_codes.size());
}

TEST(inhouse_tables, well_known_codes) {
    EXPECT_EQ(bits_of(codecs::tcoef_codes[0].code, codecs::tcoef_codes[0].length), "10");     // 0,0,1
    // Index 58 is the first entry after the 58 of LAST 0, so this depends on the table's order
    // too.
    EXPECT_EQ(bits_of(codecs::tcoef_codes[58].code, codecs::tcoef_codes[58].length), "0111"); // 1,0,1
    EXPECT_EQ(bits_of(codecs::tcoef_escape.code, codecs::tcoef_escape.length), "0000011");
    EXPECT_EQ(bits_of(codecs::cbpy_codes[15].code, codecs::cbpy_codes[15].length), "11");
    EXPECT_EQ(bits_of(codecs::mcbpc_delta_codes[0].code, codecs::mcbpc_delta_codes[0].length), "1");
    EXPECT_EQ(bits_of(codecs::mcbpc_delta_codes[12].code, codecs::mcbpc_delta_codes[12].length), "00011");
}

} // namespace
