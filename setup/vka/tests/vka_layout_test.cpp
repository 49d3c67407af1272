// The VKA record's layout table: a walk over the table at run time, and fields the builder sets land
// on the bytes the recorder's format gives them.
#include "setup_testing/record_diff.h"
#include "setup_testing/vka_record.h"
#include "vka/vka_record_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using setup::layout_block;

// The walk is run on the real table and then on altered copies, since a walk that accepted
// everything would also accept the real table. After that the names, the nesting and the top-level
// blocks are compared with numbers written out here.
TEST(VkaLayout, TableWalkFindsOrderSizesAndTotal) {
    const auto& table = vka::record_layout;
    EXPECT_EQ(setup::first_layout_fault(table, vka::RECORD_SIZE), -1);
    // One byte short or long of the record fails the walk at its end.
    EXPECT_EQ(setup::first_layout_fault(table, vka::RECORD_SIZE + 1), static_cast<int>(table.size()));
    // At 2366 the four bytes end at 2370, past the record limit's end at 2030 and before audio at
    // 2696. The walk must therefore accept gaps between blocks and object only to disorder or
    // overlap.
    std::vector<layout_block> shifted(table.begin(), table.end());
    for (layout_block& b : shifted)
        if (b.name == "network_speed")
            b.offset = 2366; // into the record limit's neighbourhood: still in order, so it must overlap nothing
    EXPECT_EQ(setup::first_layout_fault(shifted, vka::RECORD_SIZE), -1);
    // At 2027 the block covers 2027 to 2030 and takes in both bytes of the record limit at 2028.
    // The test asks for some fault without fixing which of the two blocks the walk reports.
    for (layout_block& b : shifted)
        if (b.name == "network_speed")
            b.offset = 2027; // over the record limit
    EXPECT_GE(setup::first_layout_fault(shifted, vka::RECORD_SIZE), 0);

    // Names are unique, and every dotted name lies within the block its prefix names.
    for (std::size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(std::string(table[i].name));
        for (std::size_t j = i + 1; j < table.size(); ++j)
            EXPECT_NE(table[i].name, table[j].name);
        // The name is cut at its last dot, so templates_a.entries.name is checked against
        // templates_a.entries, and that block against templates_a on its own turn. Each level of
        // nesting therefore needs its own row in the table.
        const auto dot = table[i].name.rfind('.');
        if (dot == std::string_view::npos)
            continue;
        const layout_block* parent = setup::find_block(table, table[i].name.substr(0, dot));
        ASSERT_NE(parent, nullptr);
        EXPECT_GE(table[i].offset, parent->offset);
        EXPECT_LE(table[i].end(), parent->end());
    }

    // The top-level blocks in the record's order, where the recorder puts them.
    struct top {
        const char* name;
        std::size_t offset, length; // all elements
    };
    const std::vector<top> tops{
        {"titles", 0, 1536},           {"colors", 1536, 64},          {"osd", 1600, 28},
        {"storage_mode", 1656, 1},     {"record_limit", 2028, 2},     {"network_speed", 2368, 4},
        {"audio", 2696, 3},            {"group_table", 2700, 3592},   {"user_table", 6292, 5640},
        {"sensor_events", 11932, 1088}, {"vloss_events", 13036, 16}, {"motion_events", 13052, 64},
        {"motion_areas", 13116, 4096}, {"storage_events", 17217, 5},  {"user_event_table", 17224, 3332},
        {"relays", 20556, 128},        {"mail_list", 20684, 2308},    {"remote_list", 22992, 260},
        {"popup_list", 23252, 1028},   {"buzzer_list", 24280, 388},   {"log_list", 24668, 260},
        {"templates_a", 25316, 580},   {"templates_b", 25896, 1284},  {"templates_c", 27180, 1476},
        {"templates_d", 28656, 1412},  {"templates_e", 30068, 1668},  {"main_sequences", 31736, 5104},
        {"spot1_sequences", 36840, 3336}, {"spot2_sequences", 40176, 3336}, {"spot3_sequences", 43512, 3336},
        {"spot4_sequences", 46848, 3336}, {"record", 50184, 238436},
        {"ptz", 532749, 27344 * 15 + 3}, {"ptz_protocols", 970252, 1152}, {"rights", 972576, 32},
    };
    // Blocks may leave gaps but not overlap: osd ends at 1628 and storage_mode starts at 1656. The
    // last one, rights, ends at 972576 + 32 = 972608, which has to equal the record size.
    std::size_t last_end = 0;
    for (const top& t : tops) {
        SCOPED_TRACE(t.name);
        const layout_block* b = setup::find_block(table, t.name);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->offset, t.offset);
        // end() lies after the last element, not after a full last stride: the 16 ptz elements are
        // 27344 apart and 3 bytes long, which gives 27344 * 15 + 3.
        EXPECT_EQ(b->end() - b->offset, t.length);
        EXPECT_GE(b->offset, last_end);
        last_end = b->end();
    }
    EXPECT_EQ(last_end, vka::RECORD_SIZE);
}

TEST(VkaLayout, BuilderFieldsLandWhereTheFormatPutsThem) {
    struct field_case {
        const char* name;
        std::size_t element;
        std::size_t offset; // in the record
    };
    // A late element makes a wrong stride show, which element 0 can't do. Fields with two indexes
    // count them in one number: element 24 * 7 + 23 = 191 of the normal params lies at 88000 + 191
    // * 308 + 2 = 146830.
    const std::vector<field_case> cases{
        {"titles.desc", 3, 96 * 3 + 32},
        {"colors.tint", 15, 1536 + 60 + 2},
        {"osd.gui_alpha", 0, 1607},
        {"osd.covert", 9, 1617},
        {"osd.spot_color", 0, 1627},
        {"record_limit.mode", 0, 2029},
        {"audio.receiver", 0, 2698},
        {"groups.archive_auth", 31, 2708 + 31 * 112 + 109},
        {"users.email", 2, 6300 + 2 * 176 + 68},
        {"sensor_events.desc", 15, 11936 + 15 * 68},
        {"motion_areas", 5, 13116 + 5 * 256},
        {"storage_events.smart_period", 0, 17220},
        {"user_events.desc", 31, 17228 + 31 * 104 + 40},
        {"relays.event_index", 15, 20556 + 120 + 6},
        {"mail_actions.memo", 1, 20688 + 72 + 8},
        {"remote_actions.user", 31, 22996 + 31 * 8 + 2},
        {"popup_actions.main", 0, 23256 + 28},
        {"buzzer_actions.dwell_time", 1, 24284 + 12 + 4},
        {"log_actions.event_index", 0, 24678},
        {"templates_a.entries.name", 0, 25324},
        {"templates_d.entries", 2, 28660 + 88},
        {"templates_e.entries.name", 1, 30072 + 52 + 20},
        {"main_sequences.entries.steps", 0, 31752},
        {"main_sequences.entries.name", 0, 31816},
        {"spot3_sequences.active", 0, 43516},
        {"record.links.event", 15, 50193 + 60},
        {"record.intensive_schedules", 7, 62840 + 7 * 1572},
        {"record.normal_params.post_event", 24 * 7 + 23, 88000 + 7 * 7392 + 23 * 308 + 2},
        {"record.intensive_params.quality", 24 * 2, 147140 + 2 * 3840 + 132},
        {"record.panic_params", 7, 288312},
        {"ptz.baud", 15, 532749 + 27344 * 15 + 2},
        {"ptz_protocols.name", 35, 970252 + 35 * 32 + 4},
        {"rights.record", 0, 972582},
        {"rights.network", 0, 972586},
    };
    for (const field_case& c : cases) {
        SCOPED_TRACE(c.name);
        auto record = setup_testing::vka_record_builder();
        // bytes() gives a reference to the builder's buffer, so plain auto is needed here to keep
        // a copy from before the write.
        const auto before = record.bytes();
        EXPECT_EQ(record.offset(c.name, c.element), c.offset);
        // The inverted position code can't equal the code itself, so the write has to show up as a
        // change. One byte is written even where the field is longer, as in titles.desc, so
        // exactly one difference is due.
        record.set_u8(c.name, static_cast<std::uint8_t>(setup_testing::position_byte(c.offset) ^ 0xFF), c.element);
        const auto changes = setup_testing::diff_records(before, record.bytes(), vka::record_layout);
        ASSERT_EQ(changes.size(), 1u);
        EXPECT_EQ(changes[0].offset, c.offset);
    }
}

} // namespace
