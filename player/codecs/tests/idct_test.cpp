/*
 * Checks the 8x8 inverse DCT in three ways: bit for bit against stored vectors, within a tolerance
 * against a floating-point transform, and the vector form against the scalar one. Blocks are 64
 * 16-bit values in raster order and are transformed in place, so whatever a test needs from the
 * input must be computed or copied before the call.
 */
#include "inhouse_codec.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <utility>
#include <vector>

namespace {

// One stored case. A lone DC coefficient spreads evenly at an eighth of its value, which is why
// dc_only turns 1024 into 128 at all 64 positions.
struct golden {
    const char* name;
    // The position is row * 8 + column, so 8 is the first vertical frequency and 17 is row 2,
    // column 1. Positions left out are zero.
    std::vector<std::pair<int, int>> input; // raster position, coefficient
    std::array<int, 64> output;
};

// GoogleTest finds this by the argument's type, so it must stay in the same namespace as the
// struct. Failures then show the case name.
void PrintTo(const golden& c, std::ostream* os) {
    *os << c.name;
}

// Made by idct_golden.py from the transform's definition.
const golden golden_vectors[] = {
    {"dc_only", {{0, 1024}}, {128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128,
                              128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128,
                              128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128,
                              128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128,
                              128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128}},
    {"dc_and_first_ac",
     {{0, 800}, {1, -120}, {8, 96}},
     {96, 99, 105, 113, 121, 128, 134, 137, 93, 96, 102, 110, 118, 126, 132, 135,
      89, 92, 98,  105, 114, 121, 127, 130, 82, 86, 92,  99,  107, 115, 121, 124,
      76, 79, 85,  93,  101, 108, 114, 117, 70, 73, 79,  86,  95,  102, 108, 111,
      65, 68, 74,  82,  90,  98,  104, 107, 63, 66, 72,  79,  87,  95,  101, 104}},
    {"one_high_frequency",
     {{63, 300}},
     {3,   -8,  12, -14, 14, -12, 8,  -3,  -8, 23, -35, 41, -41, 35, -23, 8,  12,  -35, 52, -61, 61, -52, 35,
      -12, -14, 41, -61, 72, -72, 61, -41, 14, 14, -41, 61, -72, 72, -61, 41, -14, -12, 35, -52, 61, -61, 52,
      -35, 12,  8,  -23, 35, -41, 41, -35, 23, -8, -3,  8,  -12, 14, -14, 12, -8,  3}},
    {"mixed",
     {{0, 1200}, {1, 45}, {2, -33}, {7, -90}, {9, 70}, {17, -25}, {27, 18}, {36, -12}, {45, 9}, {54, 200}},
     {170, 155, 166, 165, 128, 177, 109, 131, 143, 217, 106, 193, 156, 110, 161, 114,
      177, 130, 196, 162, 117, 191, 78,  151, 148, 189, 135, 183, 139, 137, 145, 123,
      144, 186, 126, 176, 147, 146, 148, 128, 165, 113, 176, 152, 126, 211, 95,  163,
      118, 188, 89,  190, 159, 127, 190, 138, 129, 130, 153, 160, 133, 190, 133, 172}},
    {"extremes",
     {{0, 32767}, {1, 32767}, {2, -32768}, {6, 32767}, {8, -32768}, {9, 32767}, {63, -32768}},
     {511, 511, -1,  101, -1,  101, -512, -512, 511, 511, 439, 149, 439, 149, -512, -512,
      439, 511, 149, 511, 149, 511, -512, -440, 511, 101, 511, -1,  511, -1,  -102, -512,
      -1,  511, 101, 511, 101, 511, -512, 0,    511, 149, 511, 439, 511, 439, -150, -512,
      149, 439, 511, 511, 511, 511, -440, -150, 101, 0,   511, 511, 511, 511, 0,    -102}},
};

class idct_golden : public testing::TestWithParam<golden> {};

TEST_P(idct_golden, reproduces_the_transform_bit_for_bit) {
    // The braces zero the block, which the sparse input lists rely on.
    std::array<std::int16_t, 64> block{};
    for (const auto& [pos, value] : GetParam().input)
        block[static_cast<std::size_t>(pos)] = static_cast<std::int16_t>(value);
    inhouse_idct(block.data());
    // A mismatch does not stop the loop, so one run shows all the wrong positions of a vector.
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(block[static_cast<std::size_t>(i)], GetParam().output[static_cast<std::size_t>(i)])
            << "index " << i;
}

INSTANTIATE_TEST_SUITE_P(vectors, idct_golden, testing::ValuesIn(golden_vectors),
                         [](const testing::TestParamInfo<golden>& info) {
                             // The name becomes part of the test's name, so it must be unique in
                             // the table and free of spaces.
                             return std::string(info.param.name);
                         });

// The fixed-point transform must stay within rounding distance of the exact inverse DCT wherever
// its 16-bit column pass does not saturate (results within -512..511), which a wrong constant or a
// swapped term would break.
TEST(idct, stays_close_to_the_exact_inverse_transform) {
    // A fixed seed lets a reported trial number be reproduced.
    std::mt19937 random(1234);
    // An eighth of 2040 is 255, so the DC alone covers flat blocks from 0 to 255.
    std::uniform_int_distribution<int> dc(0, 2040);
    std::uniform_int_distribution<int> ac(-300, 300);
    for (int trial = 0; trial < 200; ++trial) {
        std::array<std::int16_t, 64> block{};
        block[0] = static_cast<std::int16_t>(dc(random));
        for (int i = 1; i < 64; ++i)
            if (random() % 4 == 0)
                block[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(ac(random));
        // Must be filled before the transform under test runs, because that overwrites the
        // coefficients.
        std::array<double, 64> exact{};
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                double sum = 0;
                for (int v = 0; v < 8; ++v)
                    for (int u = 0; u < 8; ++u) {
                        // Zero frequencies are weighted by the square root of one half in each
                        // direction. A block with only DC 800 thus gives 800 * 0.5 / 4 = 100
                        // everywhere.
                        const double cu = u == 0 ? std::sqrt(0.5) : 1.0;
                        const double cv = v == 0 ? std::sqrt(0.5) : 1.0;
                        sum += cu * cv * block[static_cast<std::size_t>(v * 8 + u)] *
                               std::cos((2 * x + 1) * u * M_PI / 16) * std::cos((2 * y + 1) * v * M_PI / 16);
                    }
                exact[static_cast<std::size_t>(y * 8 + x)] = sum / 4;
            }
        inhouse_idct(block.data());
        // Values of 500 and more in magnitude are passed over, which keeps a margin before the
        // limits where the fixed-point result saturates and the exact one does not.
        for (int i = 0; i < 64; ++i)
            if (std::abs(exact[static_cast<std::size_t>(i)]) < 500) {
                ASSERT_NEAR(block[static_cast<std::size_t>(i)], exact[static_cast<std::size_t>(i)], 1.5)
                    << "trial " << trial << " index " << i;
            }
    }
}

// The vector transform (four and eight lanes at a time) must give what the value-by-value one
// gives for every input, the wrapping row sums and the saturating column pass included: random
// blocks of every density, and blocks of the extremes that overflow both passes.
TEST(idct, vector_form_matches_the_value_by_value_form) {
    std::mt19937 random(99);
    const std::int16_t extremes[] = {-32768, -32767, -16384, -1, 0, 1, 16383, 32766, 32767};
    for (int trial = 0; trial < 20000; ++trial) {
        std::array<std::int16_t, 64> block{};
        // Four kinds take turns, 5000 trials each: 0 fills about one position in five from the
        // full 16-bit range, 1 fills all with -1024 to 1024, 2 fills all from the full range, and
        // 3 draws from the extremes.
        const int kind = trial % 4;
        for (int i = 0; i < 64; ++i) {
            if (kind == 0 && random() % 5 != 0)
                continue; // sparse, as decoded blocks mostly are
            if (kind == 3)
                block[static_cast<std::size_t>(i)] = extremes[random() % std::size(extremes)];
            else
                block[static_cast<std::size_t>(i)] =
                    static_cast<std::int16_t>(kind == 1 ? static_cast<int>(random() % 2049) - 1024
                                                        : static_cast<int>(random() % 65536) - 32768);
        }
        // Both forms work in place, so each needs its own copy of the same input.
        auto vector_form = block;
        inhouse_idct(vector_form.data());
        inhouse_idct_scalar(block.data());
        // Stops at the first differing block, since thousands of further reports would add
        // nothing.
        ASSERT_EQ(vector_form, block) << "trial " << trial;
    }
}

} // namespace
