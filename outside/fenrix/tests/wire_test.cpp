/*
 * Checks the framing and the payload reader and writer in memory, without a connection: splitting
 * a stream, refusing bad lengths and stopping at the end of the data.
 */
#include "fenrix/wire.h"

#include <gtest/gtest.h>

namespace {

using namespace fenrix_wire;

TEST(fenrix_wire, messages_split_off_a_stream_in_pieces) {
    std::string stream = encode({cmd_clock, 7, "abc"}) + encode({push_notify, 0, std::string(5, 'x')});
    std::string buffer;
    std::vector<message> got;
    for (char c : stream) { // byte by byte: every split point
        buffer.push_back(c);
        bool bad = false;
        while (auto m = take(buffer, bad)) {
            got.push_back(*m);
        }
        ASSERT_FALSE(bad);
    }
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].command, cmd_clock);
    EXPECT_EQ(got[0].sequence, 7u);
    EXPECT_EQ(got[0].payload, "abc");
    EXPECT_EQ(got[1].payload, std::string(5, 'x'));
    EXPECT_TRUE(buffer.empty());
}

TEST(fenrix_wire, impossible_lengths_are_refused) {
    struct row {
        const char* name;
        // Counts the bytes after the length field, so the smallest valid value is 6, for command
        // and sequence.
        std::uint32_t length;
    } rows[] = {{"shorter than the header", 5},
                {"larger than any payload", header_size - 4 + max_payload + 1}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        writer w;
        // Writes a whole 10-byte header, because take looks at the length only once that much has
        // arrived.
        w.u32(r.length).u16(1).u32(1);
        std::string buffer = w.take();
        bool bad = false;
        EXPECT_FALSE(take(buffer, bad));
        EXPECT_TRUE(bad);
    }
}

TEST(fenrix_wire, reader_stops_at_the_end) {
    writer w;
    // The field receives "abc" and a zero, so six bytes are written in all and the two reads below
    // use them up.
    w.u16(0x1234).text("abcdef", 4);
    reader r(w.data());
    std::uint16_t v = 0;
    std::string text;
    std::uint32_t more = 0;
    ASSERT_TRUE(r.u16(v));
    EXPECT_EQ(v, 0x1234);
    ASSERT_TRUE(r.text(text, 4));
    EXPECT_EQ(text, "abc") << "a fixed text keeps room for its terminator";
    EXPECT_FALSE(r.u32(more));
}

} // namespace
