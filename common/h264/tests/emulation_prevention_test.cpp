/*
 * Checks the emulation prevention writer with exact input and output vectors, then with generated
 * worst cases for the size bound, then with a buffer one byte too small. The vectors go through
 * protect(), which supplies ample room, so they test only the placement of the 03 bytes.
 */
#include "h264/emulation_prevention.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using bytes = std::vector<std::uint8_t>;

// The extra byte keeps the buffer from being empty for empty input, and the result is cut to the
// returned length.
bytes protect(const bytes& in) {
    bytes out(h264::emulation_prevention_bound(in.size()) + 1, 0xEE);
    const std::size_t n = h264::add_emulation_prevention(in.data(), in.size(), out.data(), out.size());
    out.resize(n);
    return out;
}

struct ep_case {
    const char* name;
    bytes in;
    bytes out;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in failures
// instead of raw bytes.
void PrintTo(const ep_case& c, std::ostream* os) {
    *os << c.name;
}

class emulation_prevention_vectors : public testing::TestWithParam<ep_case> {};

TEST_P(emulation_prevention_vectors, inserts_03_exactly_where_a_start_code_could_appear) {
    EXPECT_EQ(protect(GetParam().in), GetParam().out);
}

// The names become parts of test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    all, emulation_prevention_vectors,
    testing::Values(ep_case{"zero_zero_zero", {0x00, 0x00, 0x00}, {0x00, 0x00, 0x03, 0x00}},
                    ep_case{"zero_zero_one", {0x00, 0x00, 0x01}, {0x00, 0x00, 0x03, 0x01}},
                    ep_case{"zero_zero_two", {0x00, 0x00, 0x02}, {0x00, 0x00, 0x03, 0x02}},
                    ep_case{"zero_zero_three", {0x00, 0x00, 0x03}, {0x00, 0x00, 0x03, 0x03}},
                    ep_case{"zero_zero_four_unchanged", {0x00, 0x00, 0x04}, {0x00, 0x00, 0x04}},
                    ep_case{"nonzero_restarts_count", {0x00, 0x05, 0x00, 0x01}, {0x00, 0x05, 0x00, 0x01}},
                    ep_case{"trailing_two_zeros_unchanged", {0x65, 0x00, 0x00}, {0x65, 0x00, 0x00}},
                    // After an inserted 03 the zero that triggered it counts as the first of a new run.
                    ep_case{"long_zero_run", {0, 0, 0, 0, 0, 0}, {0, 0, 3, 0, 0, 3, 0, 0}},
                    ep_case{"repeated_start_codes", {0, 0, 1, 0, 0, 1}, {0, 0, 3, 1, 0, 0, 3, 1}},
                    ep_case{"single_byte", {0x00}, {0x00}}),
    [](const testing::TestParamInfo<ep_case>& info) { return std::string(info.param.name); });

TEST(emulation_prevention, never_exceeds_the_bound) {
    // Worst cases: long zero runs and repeated 00 00 0x patterns of every length.
    for (std::size_t n = 1; n < 64; ++n) {
        // The tail goes to every third position: n = 6 with tail 1 gives 00 00 01 00 00 01, which
        // grows to 8 bytes against a bound of 9.
        for (std::uint8_t tail : {std::uint8_t{0}, std::uint8_t{1}, std::uint8_t{3}}) {
            bytes in(n, 0);
            for (std::size_t i = 2; i < n; i += 3)
                in[i] = tail;
            bytes out(h264::emulation_prevention_bound(n));
            EXPECT_NE(h264::add_emulation_prevention(in.data(), n, out.data(), out.size()), 0u) << n;
        }
    }
}

TEST(emulation_prevention, refuses_a_too_small_buffer_without_writing_past_it) {
    const bytes in{0x00, 0x00, 0x01, 0x00, 0x00, 0x02};
    // The full output is 00 00 03 01 00 00 03 02, eight bytes. With a capacity of 7 the last one
    // does not fit, and the filler at index 7 shows that it was not written.
    bytes out(8, 0xEE);
    EXPECT_EQ(h264::add_emulation_prevention(in.data(), in.size(), out.data(), 7), 0u);
    EXPECT_EQ(out[7], 0xEE);
    EXPECT_EQ(h264::add_emulation_prevention(in.data(), in.size(), out.data(), 8), 8u);
}

} // namespace
