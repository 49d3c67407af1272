// The record layout checks, the bounds-checked record view, and the test records built and compared
// by layout name.
#include "setup/record_layout.h"
#include "setup/record_view.h"
#include "setup_testing/record_builder.h"
#include "setup_testing/record_diff.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

namespace {

using setup::layout_block;

// A small record: a header, eight 12-byte user entries with their fields, a trailing byte block.
constexpr std::array<layout_block, 6> demo_layout{{
    {"header", 0, 4},
    {"users", 4, 12, 12, 8},
    {"users.id", 4, 8, 12, 8},
    {"users.level", 12, 1, 12, 8},
    {"users[3].note", 41, 2}, // one element's own field
    {"tail", 104, 4},
}};
// The last block, tail, starts at 104 and is 4 bytes long, so the record ends at 108. The eight
// user entries end at 4 + 8 * 12 = 100, which leaves bytes 100 to 103 in no block; the diff test
// relies on that gap.
constexpr std::size_t demo_size = 108;
// A negative result means no fault. Checking at compile time stops the build on a bad demo layout,
// before the tests that share it can fail in confusing ways.
static_assert(setup::first_layout_fault(demo_layout, demo_size) < 0);
// Element offsets are the block's offset plus index times stride: 12 + 2 * 12 = 36.
static_assert(setup::block_named(demo_layout, "users.level").element(2) == 36);

TEST(RecordLayout, FaultsAreFoundWhereTheyAre) {
    // The expected fault is the index of the offending block, or -1 for none. A layout that ends
    // before the total has no single block to blame, so its fault is the number of blocks, 2 in
    // the case with two.
    struct layout_case {
        const char* what;
        std::vector<layout_block> blocks;
        std::size_t total;
        int fault;
    };
    // Offsets and sizes are chosen to sit right at a limit. For a[1].x, element 1 covers bytes 4
    // to 7 and a field of 3 bytes at 6 would end at 9, so block 1 is at fault; a[2].x at 9 ends at
    // 12, exactly where element 2 ends, and passes.
    const std::vector<layout_case> cases{
        {"the demo", {demo_layout.begin(), demo_layout.end()}, demo_size, -1},
        {"a gap before the end is allowed", {{"a", 0, 4}, {"b", 10, 2}}, 12, -1},
        {"short of the total", {{"a", 0, 4}, {"b", 10, 2}}, 13, 2},
        {"past the total", {{"a", 0, 4}, {"b", 10, 4}}, 12, 1},
        {"overlapping neighbours", {{"a", 0, 4}, {"b", 3, 9}}, 12, 1},
        {"out of order", {{"b", 4, 8}, {"a", 0, 4}}, 12, 1},
        {"an array's element larger than its stride", {{"a", 0, 8, 4, 3}}, 16, 0},
        {"a field crossing into the next element", {{"a", 0, 4, 4, 3}, {"a.x", 2, 4, 4, 3}}, 12, 1},
        {"a single field crossing elements", {{"a", 0, 4, 4, 3}, {"a[1].x", 6, 3}}, 12, 1},
        {"a single field inside element 2", {{"a", 0, 4, 4, 3}, {"a[2].x", 9, 3}}, 12, -1},
        {"two fields of every element side by side",
         {{"a", 0, 6, 6, 2}, {"a.x", 0, 2, 6, 2}, {"a.y", 2, 2, 6, 2}},
         12,
         -1},
        {"two fields of every element overlapping",
         {{"a", 0, 6, 6, 2}, {"a.x", 0, 2, 6, 2}, {"a.y", 1, 2, 6, 2}},
         12,
         2},
        {"an empty block", {{"a", 0, 0}}, 0, 0},
        {"a nameless block", {{"", 0, 4}}, 4, 0},
    };
    for (const layout_case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(setup::first_layout_fault(c.blocks, c.total), c.fault);
    }
}

// The view writes straight into the array it was given, so the array itself shows the byte order.
// Accesses that don't fit are refused whole.
TEST(RecordView, ReadsAndWritesLittleEndianWithinTheRecordOnly) {
    std::array<std::uint8_t, 8> bytes{};
    setup::record_view view(bytes.data(), bytes.size());
    EXPECT_TRUE(view.set_le32(0, 0x11223344));
    EXPECT_TRUE(view.set_le16(4, 0xA1B2));
    EXPECT_TRUE(view.set_u8(7, 0xFE));
    // Byte 6 is still zero because the three writes cover 0 to 3, 4 to 5 and 7.
    EXPECT_EQ(bytes, (std::array<std::uint8_t, 8>{0x44, 0x33, 0x22, 0x11, 0xB2, 0xA1, 0, 0xFE}));
    EXPECT_EQ(view.le32(0), 0x11223344u);
    EXPECT_EQ(view.le16(4), 0xA1B2);
    // The four bytes B2 A1 00 FE read low byte first give 0xFE00A1B2, whose top bit is set, so the
    // signed read must come out negative.
    EXPECT_EQ(view.s32(4), static_cast<std::int32_t>(0xFE00A1B2));

    const auto before = bytes;
    // Four bytes at 5 would end at 9 in a record of 8. The comparison with the earlier copy shows
    // that bytes 5 to 7, which would have fitted, are left alone too.
    EXPECT_FALSE(view.set_le32(5, 1));
    EXPECT_FALSE(view.set_le16(7, 1));
    EXPECT_FALSE(view.set_u8(8, 1));
    // Adding the width 1 to this largest offset wraps to 0, so a bounds check that summed first
    // would accept it.
    EXPECT_FALSE(view.set_u8(static_cast<std::size_t>(-1), 1));
    EXPECT_EQ(bytes, before) << "nothing written past the end";
    // A read that doesn't fit gives zero, not a value pieced together from the bytes that exist.
    EXPECT_EQ(view.le32(5), 0u);
    EXPECT_EQ(view.u8(8), 0);
    // Three bytes from 6 would end at 9 and give an empty range; two end exactly at 8 and are
    // allowed.
    EXPECT_TRUE(view.bytes(6, 3).empty());
    EXPECT_EQ(view.bytes(6, 2).size(), 2u);

    // A default view has no record behind it and answers as an out-of-range access does: writes
    // return false, reads give zero or empty text.
    setup::record_view none;
    EXPECT_TRUE(none.null());
    EXPECT_FALSE(none.set_u8(0, 1));
    EXPECT_EQ(none.le32(0), 0u);
    EXPECT_TRUE(none.text(0, 4).IsEmpty());
}

TEST(RecordView, TextsAndElements) {
    setup_testing::record_builder record(demo_layout, demo_size);
    // The view works on the builder's own storage, so record.bytes() shows what the view wrote.
    setup::record_view view(record.data(), record.size());
    constexpr layout_block id = setup::block_named(demo_layout, "users.id");

    // The text has 13 characters and the field 8 bytes. A cut still counts as success: seven
    // characters are kept from offset 4 + 2 * 12 = 28, and byte 35 takes the terminator.
    EXPECT_TRUE(view.set_text(view.at(id, 2), id.size, CString(u"operator-long")));
    EXPECT_EQ(view.text(view.at(id, 2), id.size), CString(u"operato")) << "cut to the field less one";
    EXPECT_EQ(view.text_bytes(view.at(id, 2), id.size), "operato");
    EXPECT_EQ(record.bytes()[view.at(id, 2) + 7], 0);
    // A field the text may fill: all eight bytes, no terminator; a shorter text is zero-filled, and a
    // character is never cut ("é" is two bytes).
    EXPECT_TRUE(view.set_text_filling(view.at(id, 2), id.size, CString(u"operator-long")));
    EXPECT_EQ(view.text_bytes(view.at(id, 2), id.size), "operator");
    // Byte 36 is the level of the same user. It still holds the builder's starting pattern, which
    // proves that filling all eight bytes stopped at the field's end.
    EXPECT_EQ(record.bytes()[view.at(id, 2) + 8], setup_testing::position_byte(view.at(id, 2) + 8));
    // Seven bytes plus the two of the last character make nine, one too many, so the whole
    // character is dropped and the eighth byte becomes zero.
    EXPECT_TRUE(view.set_text_filling(view.at(id, 2), id.size, CString(u"operato\u00e9")));
    EXPECT_EQ(view.text_bytes(view.at(id, 2), id.size), "operato");
    EXPECT_EQ(record.bytes()[view.at(id, 2) + 7], 0);

    // Valid indexes are 0 to 7. The offset returned for index 8 is one the setters refuse, so
    // passing it straight on writes nothing.
    EXPECT_EQ(view.at(id, 8), static_cast<std::size_t>(-1)) << "past the last element";
    EXPECT_FALSE(view.set_u8(view.at(id, 8), 1));

    // Element 3 starts at 4 + 3 * 12 = 40, so offset 8 inside it is byte 48 of the record.
    setup::record_view third = view.element(setup::block_named(demo_layout, "users"), 3);
    ASSERT_EQ(third.size(), 12u);
    EXPECT_TRUE(third.set_u8(8, 9));
    EXPECT_EQ(record.bytes()[48], 9);
    // Offset 12 would be byte 52, which lies in the record but belongs to user 4.
    EXPECT_FALSE(third.set_u8(12, 9)) << "an element view ends with the element";
}

TEST(RecordBuilder, PositionCodedBytesAndFieldsByName) {
    setup_testing::record_builder record(demo_layout, demo_size);
    // Differing neighbours make a write or copy that is off by one byte visible.
    for (std::size_t i = 1; i < record.size(); ++i)
        ASSERT_NE(record.bytes()[i], record.bytes()[i - 1]) << "neighbours differ at " << i;
    // A pattern repeating after 256 bytes would hide a shift of that distance.
    EXPECT_NE(setup_testing::position_byte(10), setup_testing::position_byte(10 + 256));

    // After the name and value come the element index and an offset inside the block. The level of
    // user 5 is at 12 + 5 * 12 = 72, and the tail value goes to 104 + 2 = 106, low byte first.
    record.set_u8("users.level", 7, 5).set_le16("tail", 0x0102, 0, 2).set_le32("header", 0xAABBCCDD);
    record.set_text("users.id", CString(u"ab"), 1);
    EXPECT_EQ(record.offset("users.level", 5), 72u);
    EXPECT_EQ(record.bytes()[72], 7);
    EXPECT_EQ(record.bytes()[106], 2);
    EXPECT_EQ(record.bytes()[107], 1);
    EXPECT_EQ(record.bytes()[0], 0xDD);
    // User 1's id starts at 4 + 12 = 16. The comparison covers all eight bytes, so the rest of the
    // field must be zero and not the starting pattern.
    EXPECT_EQ(std::memcmp(record.data() + 16, "ab\0\0\0\0\0\0", 8), 0);
}

TEST(RecordDiff, ChangesAreNamedByTheInnermostField) {
    setup_testing::record_builder before(demo_layout, demo_size);
    std::vector<std::uint8_t> after = before.bytes();
    EXPECT_TRUE(setup_testing::diff_records(before.bytes(), after, demo_layout).empty());

    // Bytes 5 and 6 are neighbours in one field, so they are expected as a single change, +1..2
    // from the field's start at 4.
    after[5] ^= 1; // users[0].id
    after[6] ^= 1;
    after[12] ^= 1;  // users[0].level
    after[41] ^= 1;  // users[3].note
    // Flipped after byte 41 on purpose: the expected report is in record order, not in the order
    // of the edits.
    after[13] ^= 1;  // users[0] between its fields
    after[101] ^= 1; // unmapped gap
    after[102] ^= 1;
    after[104] ^= 1; // tail
    const auto changes = setup_testing::diff_records(before.bytes(), after, demo_layout);
    // Each line gives the field, the first and last changed byte within it, and the record offset.
    // Bytes 12 and 13 touch but belong to different fields, so they stay apart. Unmapped bytes
    // have no block to count from and show record offsets, 101..102.
    EXPECT_EQ(setup_testing::describe(changes), "users.id[0]+1..2 @5\n"
                                                "users.level[0]+0..0 @12\n"
                                                "users[0]+9..9 @13\n"
                                                "users[3].note+0..0 @41\n"
                                                "(unmapped)+101..102 @101\n"
                                                "tail+0..0 @104\n");
    EXPECT_EQ(setup_testing::changed_fields(before.bytes(), after, demo_layout),
              (std::vector<std::string>{"users.id[0]", "users.level[0]", "users[0]", "users[3].note",
                                        "(unmapped)", "tail"}));
    // With one byte fewer the records differ in length, and that is reported ahead of any field.
    after.pop_back();
    EXPECT_EQ(setup_testing::diff_records(before.bytes(), after, demo_layout).front().field, "(size)");
}

} // namespace
