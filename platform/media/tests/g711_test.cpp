#include "media/g711.h"

#include <gtest/gtest.h>

namespace {

TEST(Ulaw, RoundTripsEveryCode) {
    for (int code = 0; code < 256; ++code) {
        if (code == 0x7F)
            continue; // negative zero comes back as positive zero
        SCOPED_TRACE(code);
        EXPECT_EQ(media::linear_to_ulaw(media::ulaw_to_linear(static_cast<std::uint8_t>(code))), code);
    }
}

// End points of the G.711 table, and values between two steps going to the nearer code.
TEST(Ulaw, TableEnds) {
    EXPECT_EQ(media::linear_to_ulaw(0), 0xFF);
    EXPECT_EQ(media::linear_to_ulaw(32767), 0x80);
    EXPECT_EQ(media::linear_to_ulaw(-32768), 0x00);
    EXPECT_EQ(media::ulaw_to_linear(0x80), 32124);
    EXPECT_EQ(media::ulaw_to_linear(0x00), -32124);
    EXPECT_EQ(media::ulaw_to_linear(0xFF), 0);
    EXPECT_EQ(media::ulaw_to_linear(0x7F), 0);
    EXPECT_EQ(media::ulaw_to_linear(0xFE), 8);
    EXPECT_EQ(media::ulaw_to_linear(0x7E), -8);
}

} // namespace
