/*
 * Collects traced text through a hook that the fixture installs before each test and swaps back
 * afterwards, so the tests can compare it.
 */
#include "win/trace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
class TraceCapture : public testing::Test {
protected:
    void SetUp() override {
        previous = win::set_trace_hook([this](std::string_view t) { seen.emplace_back(t); });
    }
    // The hook captures this, so it must be gone before the fixture is destroyed.
    void TearDown() override { win::set_trace_hook(previous); }
    std::vector<std::string> seen;
    win::trace_hook previous;
};
} // namespace

// The wide text is captured as UTF-8, and the unpaired surrogate 0xD800 comes out as U+FFFD.
TEST_F(TraceCapture, FormatsAndCapturesEveryTrace) {
    win::trace("[%s] %d/%u", "conn", -4, 7u);
    OutputDebugStringA("plain\n");
    OutputDebugString(u"wide \u00e9\u20ac\U0001F600 \xD800!");
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], "[conn] -4/7");
    EXPECT_EQ(seen[1], "plain\n");
    EXPECT_EQ(seen[2], "wide \u00e9\u20ac\U0001F600 \uFFFD!");
}

// Both routes cut 2000 characters to 511, and a text of exactly 511 passes whole.
TEST_F(TraceCapture, TruncatesTo511Characters) {
    std::string long_text(2000, 'x');
    win::trace("%s", long_text.c_str());
    OutputDebugStringA(long_text.c_str());
    win::trace("%s", std::string(511, 'y').c_str());
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], std::string(511, 'x'));
    EXPECT_EQ(seen[1], std::string(511, 'x'));
    EXPECT_EQ(seen[2].size(), 511u);
}

TEST_F(TraceCapture, RemovedHookSeesNothing) {
    win::set_trace_hook({});
    win::trace("unseen");
    EXPECT_TRUE(seen.empty());
}
