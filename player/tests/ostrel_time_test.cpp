// The recorded-time list: positions and times over spans with gaps, a zero span and times outside.
#include "time_segment_list.h"

#include <gtest/gtest.h>

namespace {

// Only the two times matter to these tests, so the other two fields stay zero.
index_segment seg(std::uint32_t first, std::uint32_t last) {
    return index_segment{first, last, 0, 0};
}

TEST(TimeSegmentList, PositionsAndTimesOverSpansAndGaps) {
    time_segment_list list;
    // With nothing recorded the two directions fail differently: a position gives time 0, a time
    // gives position -1, since 0 is a valid position.
    EXPECT_EQ(list.position_to_time(0), 0u);
    EXPECT_EQ(list.time_to_position(100), -1);
    EXPECT_EQ(list.first_start(), 0u);
    EXPECT_EQ(list.last_end(), 0u);

    list.add(seg(1000, 1100)); // 100 s
    list.add(seg(2000, 2050)); // 50 s after a gap
    EXPECT_EQ(list.total(), 150);
    EXPECT_EQ(list.minimum(), 0);
    EXPECT_EQ(list.maximum(), 150);
    EXPECT_EQ(list.first_start(), 1000u);
    EXPECT_EQ(list.last_end(), 2050u);

    struct row {
        std::int64_t position;
        std::uint32_t time;
    };
    // Positions run on across the gap. Position 100 is the end of the first span, 1100, and 101 is
    // one second into the second, 2000 + (101 - 100) = 2001, so no position gives 2000 back.
    for (const row& r : {row{0, 1000}, row{99, 1099}, row{100, 1100}, row{101, 2001}, row{150, 2050},
                         row{151, 0}, row{-1, 0}}) {
        SCOPED_TRACE(r.position);
        EXPECT_EQ(list.position_to_time(r.position), r.time);
    }
    struct back {
        std::int64_t time;
        std::int64_t position;
    };
    // The way back is not one to one: 1100 and 2000 share position 100. Only times before the
    // first start or after the last end give -1.
    for (const back& b : {back{1000, 0}, back{1050, 50}, back{1100, 100}, back{1500, 150} /* in the gap */,
                          back{2000, 100}, back{2050, 150}, back{999, -1}, back{2051, -1}, back{-5, -1}}) {
        SCOPED_TRACE(b.time);
        EXPECT_EQ(list.time_to_position(b.time), b.position);
    }
    list.clear();
    EXPECT_EQ(list.total(), 0);
    EXPECT_EQ(list.maximum(), 0);
    EXPECT_TRUE(list.segments().empty());
}

TEST(TimeSegmentList, AZeroSpanGivesItsOneSecond) {
    time_segment_list list;
    // Start and end are equal, so the length is 0 and position 0 is the only valid one.
    list.add(seg(5000, 5000));
    EXPECT_EQ(list.position_to_time(0), 5000u) << "no division by a zero span";
    EXPECT_EQ(list.time_to_position(5000), 0);
    EXPECT_EQ(list.position_to_time(1), 0u) << "outside the range";
}

} // namespace
