// The empty samples that keep a backup file's time, picture by picture: none at the file's own rate,
// the time between slower pictures counted from the file's first picture (so an hour of a picture a
// second ends where an hour ends), never for a long gap or a time that goes back.
#include "avi_backup/time_padding.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

TEST(time_padding, pairs_before_each_picture) {
    const struct {
        const char* name;
        int rate; // 1/100 frames a second
        std::vector<std::uint64_t> ms;
        std::vector<std::uint32_t> pairs;
    } rows[] = {
        {"30 a second, as the frame header's 5 ms units carry them",
         2997,
         {0, 30, 65, 100, 130},
         {0, 0, 0, 0, 0}},
        {"25 a second at 25", 2500, {0, 40, 80, 120}, {0, 0, 0, 0}},
        {"15 a second", 2997, {0, 65, 130, 200, 265}, {0, 1, 1, 1, 1}},
        {"10 a second at 25", 2500, {0, 100, 200, 300}, {0, 2, 1, 2}},
        {"one a second", 2997, {0, 1000, 2000, 3000}, {0, 29, 29, 29}},
        {"early pictures, then late ones make up", 2500, {0, 33, 66, 100, 1000}, {0, 0, 0, 0, 21}},
        {"a gap of 10 s is padded, a longer one starts the count again",
         2997,
         {0, 10000, 20001, 20101},
         {0, 299, 0, 2}},
        {"a time that goes back starts the count again", 2997, {5000, 4000, 4100}, {0, 0, 2}},
        {"an unknown rate pads nothing", 0, {0, 1000, 2000}, {0, 0, 0}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        avi_backup::time_padding p;
        p.start(row.rate);
        std::vector<std::uint32_t> pairs;
        for (std::uint64_t ms : row.ms)
            pairs.push_back(p.before_picture(1235902830000ull + ms));
        EXPECT_EQ(pairs, row.pairs);
    }
}

// An hour of a picture a second: the file's samples are the hour at the file's rate, to the sample,
// where a fixed number of pairs a picture would be off by minutes. A recorder's empty frame is a
// sample of the time too; a new file counts from its own first picture.
TEST(time_padding, an_hour_of_slow_pictures_ends_at_the_hours_end) {
    avi_backup::time_padding p;
    for (int file = 0; file < 2; ++file) {
        SCOPED_TRACE(file);
        p.start(2997);
        std::uint64_t samples = 0;
        for (std::uint64_t s = 0; s <= 3600; ++s) {
            samples += p.before_picture((1235902830ull + s) * 1000) + 1u;
            if (s == 1800) {
                p.empty_pair();
                ++samples;
            }
        }
        EXPECT_EQ(samples, 3600u * 2997u / 100u + 1u);
    }
}

} // namespace
