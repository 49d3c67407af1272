// The shared test support's own checks: a sequence table fails on any difference of order, number,
// id, arguments or their types, and the bounded wait ends at its limit.
#include "test_support/sequence.h"
#include "test_support/wait.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

struct call {
    long id;
    std::vector<long> values;
    std::vector<unsigned short> types;
};

// The received steps carry their arguments, while an expected step may give its id alone and then
// matches whatever came with it.
TEST(same_steps, matches_only_the_same_sequence) {
    const std::vector<MSG> got = {MSG{nullptr, 0x401, 7, 9, 0, {}}, MSG{nullptr, 0x402, 0, 0, 0, {}}};
    const std::vector<test_support::step> received = test_support::message_steps(got);
    EXPECT_TRUE(test_support::same_steps(received, {{0x401, {7, 9}}, {0x402, {0, 0}}}));
    EXPECT_TRUE(test_support::same_steps(received, {{0x401}, {0x402}})) << "an id alone takes any arguments";

    // Each row breaks one thing. Ids alone are used where arguments do not matter, so "order" can
    // fail by order only, and "an argument" by 8 against the received 9.
    const struct {
        const char* name;
        std::vector<test_support::step> expected;
    } wrong[] = {
        {"order", {{0x402}, {0x401}}},
        {"one missing", {{0x401}}},
        {"one more", {{0x401}, {0x402}, {0x402}}},
        {"an argument", {{0x401, {7, 8}}, {0x402}}},
        {"an id", {{0x401}, {0x403}}},
    };
    for (const auto& w : wrong) {
        SCOPED_TRACE(w.name);
        const ::testing::AssertionResult r = test_support::same_steps(received, w.expected);
        EXPECT_FALSE(r);
        EXPECT_NE(std::string(r.message()).find("received:"), std::string::npos) << "both sequences listed";
    }
}

// Types count only when the expected step lists them: {3, 3} matches, leaving them out matches,
// and {3, 17} fails though id and values agree.
TEST(same_steps, compares_argument_types_where_the_table_gives_them) {
    const std::vector<call> calls = {{3003, {1, 2}, {3, 3}}};
    const auto received = test_support::call_steps(calls);
    EXPECT_TRUE(test_support::same_steps(received, {{3003, {1, 2}, {3, 3}}}));
    EXPECT_TRUE(test_support::same_steps(received, {{3003, {1, 2}}}));
    EXPECT_FALSE(test_support::same_steps(received, {{3003, {1, 2}, {3, 17}}}));
}

TEST(wait_until, answers_false_at_its_limit_and_true_once_the_condition_holds) {
    int checks = 0;
    // The condition never holds, so the wait must end by its limit; more than one check shows that
    // it polled meanwhile.
    EXPECT_FALSE(test_support::wait_until([&] { return ++checks < 0; }, std::chrono::milliseconds(20)));
    EXPECT_GT(checks, 1);
    checks = 0;
    EXPECT_TRUE(test_support::wait_until([&] { return ++checks == 3; }));
    // Exactly three: a wait that asked again after success would leave 4 here.
    EXPECT_EQ(checks, 3);
}

} // namespace
