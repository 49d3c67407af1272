// The hostile personality's option words, console commands, clock and replies.

#include "sim/hostile.h"

#include <gtest/gtest.h>

namespace {

// An option text and what parse_hostile must leave in freshly built modes. Refused rows list the
// defaults, so a parser that stored one word before refusing a later one would fail. Rows that
// leave out thin expect 1.
struct modes_case {
    const char* text;
    bool accepted;
    std::int64_t shift;
    bool stands;
    int trickle;
    bool keep_open;
    bool foreign;
    int flood;
    std::size_t flood_size;
    int thin = 1;
};

TEST(HostileModes, OptionWordsSetTheModesOrAreRefusedWhole) {
    // Taken from default-built modes, so rows that give no size follow the default: "flood=200"
    // sets the count and leaves the size alone.
    const std::size_t d = sim::hostile_modes{}.flood_size;
    const modes_case cases[] = {
        {"clock=+60", true, 60, false, 0, false, false, 0, d},
        {"clock=-3600,stand", true, -3600, true, 0, false, false, 0, d},
        {"trickle=1000,keepopen", true, 0, false, 1000, true, false, 0, d},
        {"foreign,flood=200", true, 0, false, 0, false, true, 200, d},
        {"flood=5:100000", true, 0, false, 0, false, false, 5, 100000},
        {"thin=90,stand", true, 0, true, 0, false, false, 0, d, 90},
        {"thin=0", false, 0, false, 0, false, false, 0, d},
        {"clock=60", false, 0, false, 0, false, false, 0, d}, // a jump says its direction
        {"clock=+1e3", false, 0, false, 0, false, false, 0, d},
        {"trickle=-1", false, 0, false, 0, false, false, 0, d},
        {"flood=5:409542", false, 0, false, 0, false, false, 0, d}, // more than a frame may carry
        {"foreign,loud", false, 0, false, 0, false, false, 0, d},
        {"keepopen=1", false, 0, false, 0, false, false, 0, d},
        {"", false, 0, false, 0, false, false, 0, d},
    };
    for (const modes_case& c : cases) {
        SCOPED_TRACE(c.text);
        // New modes for each row, so no value carries over. In "foreign,loud" the first word is
        // good, yet foreign_channels must still be false afterwards.
        sim::hostile_modes m;
        EXPECT_EQ(sim::parse_hostile(c.text, m), c.accepted);
        EXPECT_EQ(m.clock_shift_s, c.shift);
        EXPECT_EQ(m.clock_stands, c.stands);
        EXPECT_EQ(m.trickle_ms, c.trickle);
        EXPECT_EQ(m.keep_open, c.keep_open);
        EXPECT_EQ(m.foreign_channels, c.foreign);
        EXPECT_EQ(m.key_flood, c.flood);
        EXPECT_EQ(m.flood_size, c.flood_size);
        EXPECT_EQ(m.thin, c.thin);
    }
}

TEST(HostileModes, ConsoleCommandsChangeTheRunningModes) {
    sim::hostile_modes m;
    const struct {
        const char* line;
        bool accepted;
    } steps[] = {{"clock +60", true},      {"clock -30", true},   {"clock stand", true},
                 {"trickle 5", true},      {"keepopen on", true}, {"foreign on", true},
                 {"flood 3 1000", true},   {"thin 30", true},     {"clock", false},
                 {"foreign maybe", false}, {"thin 0", false},     {"trickle 5 6", false},
                 {"live motion=1", false}};
    // All steps act on the same modes, and the refused ones come last: "thin 0" must leave the 30
    // and "foreign maybe" must leave foreign on.
    for (const auto& s : steps) {
        EXPECT_EQ(sim::hostile_command(s.line, m), s.accepted) << s.line;
    }
    EXPECT_EQ(m.clock_shift_s, 30); // jumps add up
    EXPECT_TRUE(m.clock_stands);
    EXPECT_EQ(m.trickle_ms, 5);
    EXPECT_TRUE(m.keep_open && m.foreign_channels);
    EXPECT_EQ(m.key_flood, 3);
    EXPECT_EQ(m.flood_size, 1000u);
    EXPECT_EQ(m.thin, 30);
    EXPECT_TRUE(sim::hostile_command("clock run", m));
    EXPECT_TRUE(sim::hostile_command("keepopen off", m));
    EXPECT_FALSE(m.clock_stands || m.keep_open);
}

TEST(HostileModes, TheClockJumpsAndStandsAtTheTimeItStoppedAt) {
    sim::hostile_clock clock;
    sim::hostile_modes m;
    EXPECT_EQ(clock.stamp(1000, m), 1000);
    m.clock_shift_s = 60;
    // Stamps are in milliseconds and the shift in seconds: 1100 + 60 * 1000 = 61100.
    EXPECT_EQ(clock.stamp(1100, m), 61100);
    m.clock_stands = true;
    EXPECT_EQ(clock.stamp(1200, m), 61200);
    // The first stamp after the clock stands, 61200, is the one it keeps; a running clock would
    // give 65000 here.
    EXPECT_EQ(clock.stamp(5000, m), 61200);
    m.clock_stands = false;
    m.clock_shift_s = -3600;
    // Once released, the clock counts from the present time again: 3605100 - 3600000 = 5100. That
    // is earlier than the stamps already given, so stamps may go backwards.
    EXPECT_EQ(clock.stamp(3600 * 1000 + 5100, m), 5100);
}

TEST(HostileModes, KeptConnectionRepliesLoseTheirLengthAndTheirClose) {
    const std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 15\r\n"
                              "Connection: close\r\n\r\nreturn_code=0\r\n";
    sim::hostile_modes m;
    // With default modes the reply must pass through unchanged, byte for byte.
    EXPECT_EQ(sim::hostile_reply(reply, m), reply);
    m.keep_open = true;
    // Both header lines go together with their line ends, while the blank line and the body stay.
    // The headers then no longer tell a client where the body ends.
    EXPECT_EQ(sim::hostile_reply(reply, m),
              "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\nreturn_code=0\r\n");
}

TEST(HostileModes, ForeignMessagesAreWholeInterleavedMessagesOnChannelsAboveThree) {
    const std::string bytes = sim::foreign_messages();
    std::size_t at = 0;
    int messages = 0;
    bool reply_like = false, dollar = false, slash = false;
    while (at < bytes.size()) {
        // Keeps the four header reads below inside the string, and fails on a message cut off in
        // its header.
        ASSERT_GE(bytes.size() - at, 4u);
        EXPECT_EQ(bytes[at], '$');
        EXPECT_GE(static_cast<unsigned char>(bytes[at + 1]), 4);
        // The length is big-endian: bytes 0x01 0x2C give 300. Without the casts, a byte of 0x80 or
        // more could be negative where char is signed and spoil the sum.
        const std::size_t length =
            static_cast<unsigned char>(bytes[at + 2]) << 8 | static_cast<unsigned char>(bytes[at + 3]);
        ASSERT_LE(at + 4 + length, bytes.size());
        const std::string payload = bytes.substr(at + 4, length);
        // The three flags gather over all messages, so different messages may supply them. An
        // empty payload reads as a null character here and matches nothing.
        reply_like = reply_like || payload[0] == 'R';
        dollar = dollar || payload.find('$') != std::string::npos;
        slash = slash || payload.find('/') != std::string::npos;
        at += 4 + length;
        ++messages;
    }
    EXPECT_GE(messages, 2);
    EXPECT_TRUE(reply_like && dollar && slash);
}

} // namespace

TEST(HostileModes, AFloodFrameIsOneWholeKeyFrameOfTheAskedSize) {
    std::uint16_t seq = 0;
    const std::string bytes = sim::damaged_key_frame(100000, 1700000000123, seq);
    std::size_t at = 0, carried = 0;
    bool marker = false;
    std::string first;
    while (at < bytes.size()) {
        ASSERT_GE(bytes.size() - at, 4u);
        ASSERT_EQ(bytes[at], '$');
        EXPECT_EQ(bytes[at + 1], 0);
        const std::size_t length =
            static_cast<unsigned char>(bytes[at + 2]) << 8 | static_cast<unsigned char>(bytes[at + 3]);
        // The fixed RTP header takes 12 bytes; a smaller length would make the unsigned
        // subtraction below wrap round.
        ASSERT_GE(length, 12u);
        // At this point marker still holds the previous packet's bit, so this has to come before
        // the assignment.
        EXPECT_FALSE(marker) << "a packet after the frame's last";
        marker = (static_cast<unsigned char>(bytes[at + 5]) & 0x80) != 0;
        if (first.empty()) {
            // Skips the 4-byte interleaved header and the 12-byte RTP header to reach the frame's
            // own 24-byte header, which is read from the first packet alone.
            first = bytes.substr(at + 16, 24);
        }
        carried += length - 12;
        at += 4 + length;
    }
    EXPECT_TRUE(marker);
    // The asked size counts the payload only, and the frame header comes on top. A packet's length
    // field ends at 65535, so 100024 bytes need at least two packets.
    EXPECT_EQ(carried, 24u + 100000u);
    ASSERT_EQ(first.size(), 24u);
    EXPECT_EQ(first[8], 1); // a key frame
    // Byte 9 holds the part of the second in 5 ms steps: 123 ms gives 24.
    EXPECT_EQ(static_cast<unsigned char>(first[9]), 123 / 5);
}
