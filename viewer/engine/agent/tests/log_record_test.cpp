/*
 * Runs make_log_record over a table of type and sub-type pairs and checks the category,
 * sub-category and detail that each pair gives. A row names a fixed detail, or from_unit when the
 * detail must be the word the unit holds in flag; category 0 means the whole record must stay
 * zero. Time, value and text are the same for every row.
 */
#include "agent/log_record.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

constexpr int unit_word = 0x1234; // the unit's own word at offset 28
// No row expects a negative detail, so -1 can't be mistaken for a real one.
constexpr int from_unit = -1;

TEST(make_log_record, maps_types_and_sub_types) {
    struct row {
        int type, sub, category, sub_category, detail; // category 0: the zero record
    } rows[] = {
        {0, 9, 1, 16, from_unit},
        {3, 0, 1, 128, from_unit},
        {4, 2, 1, 512, 128},
        {5, 0, 1, 512, 512},
        {7, 3, 2, 4, from_unit},
        {8, 1, 0x4000, 4, from_unit},
        {8, 3, 1, 512, 512},
        {8, 4, 1, 512, 8},
        {8, 5, 0, 0, 0},
        {9, 4, 1, 2, from_unit},
        {9, 5, 0, 0, 0},
        {10, 3, 0x4000, 8, from_unit},
        {10, 4, 0x4000, 8, from_unit},
        {12, 17, 1, 512, 8},
        {12, 7, 512, 8, from_unit},
        {12, 1, 0, 0, 0},
        {13, 7, 1, 512, 8192},
        {13, 5, 0, 0, 0},
        {13, 26, 1, 512, 128},
        {13, 38, 0x4000, 8, from_unit},
        {14, 1, 4, 4, from_unit},
        {15, 0, 8, 8, from_unit},
        {16, 3, 1, 2048, from_unit},
        {18, 0, 0, 0, 0},
        {20, 1, 1, 512, 8192},
        {22, 1, 2, 64, from_unit},
        {23, 1, 16, 1, 2},
        {24, 3, 16, 2, 1},
        {24, 4, 16, 2, 1},
        {25, 0, 0, 0, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::to_string(r.type) + "/" + std::to_string(r.sub));
        _sZRV_LOG_UNIT unit{};
        unit.time.year = 2024;
        unit.time.hour = 13;
        unit.value = 3;
        unit.type = static_cast<WORD>(r.type);
        unit.sub_value = static_cast<WORD>(r.sub);
        unit.flag = unit_word;
        unit.reserved[2] = 0x55; // offset 32
        std::strcpy(unit.text, "Motion 4");
        const dvr_log_record rec = make_log_record(unit);
        if (r.category == 0) {
            const dvr_log_record zero{};
            // The comparison covers the whole record, so a time or text filled in for an unmapped
            // pair, such as 8/5, would fail here.
            EXPECT_EQ(std::memcmp(&rec, &zero, sizeof(rec)), 0);
            continue;
        }
        EXPECT_EQ(rec.category, r.category);
        EXPECT_EQ(rec.sub_category, r.sub_category);
        EXPECT_EQ(rec.detail, r.detail == from_unit ? unit_word : r.detail);
        EXPECT_EQ(rec.time.hour, 13);
        EXPECT_EQ(rec.value, 3);
        // Only the low byte is checked, where the 0x55 from reserved[2] must land; the upper bits
        // are not looked at.
        EXPECT_EQ(rec.value2 & 0xFF, 0x55);
        EXPECT_STREQ(rec.text, "Motion 4");
    }
}

} // namespace
