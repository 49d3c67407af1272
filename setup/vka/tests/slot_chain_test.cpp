// The chained slot tables over a position-coded record: walks, appends and unlinks as a table of
// chains, each compared byte for byte with the record it must leave, damaged chains included.
#include "setup_testing/record_diff.h"
#include "setup_testing/vka_record.h"
#include "vka/slot_chain.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr setup::layout_block group_head = setup::block_named(vka::record_layout, "group_head");
constexpr setup::layout_block groups = setup::block_named(vka::record_layout, "groups");
constexpr std::uint8_t END = vka::slot_chain::END;

struct chain_case {
    const char* name;
    int head;
    std::vector<std::pair<int, int>> links; // (slot, next byte); every other slot's next byte is 0
    bool free_others;                       // every other slot's next byte 255 instead
    std::vector<int> walk;
    int last;
    int free;
    // What append does: the slot it answers (-1: nothing written), the link it writes (-1: the head).
    int appended;
    int linked_from;
};

const std::vector<chain_case> CASES = {
    {"empty head gives slot 0", END, {}, false, {}, -1, 0, 0, -1},
    {"empty head, other slots free", END, {}, true, {}, -1, 0, 0, -1},
    {"one entry", 0, {{0, END}}, true, {0}, 0, 1, 1, 0},
    {"out-of-order chain", 5, {{5, 2}, {2, 9}, {9, END}}, true, {5, 2, 9}, 9, 0, 0, 9},
    {"freed slot of lower number reused", 1, {{1, 2}, {2, END}, {0, END}}, false, {1, 2}, 2, 0, 0, 2},
    {"slots outside the chain holding 0 give nothing", 3, {{3, 4}, {4, END}}, false, {3, 4}, 4, -1, -1, -1},
    {"next 40 stops the walk", 3, {{3, 40}}, true, {3}, -1, 0, -1, -1},
    {"head 40 names no slot", 40, {}, true, {}, -1, 0, -1, -1},
    {"two-slot cycle stops after 32 steps", 0, {{0, 1}, {1, 0}}, true, {}, -1, 2, -1, -1},
};

setup_testing::record_builder build(const chain_case& c) {
    auto b = setup_testing::vka_record_builder();
    b.set_u8("group_head", static_cast<std::uint8_t>(c.head));
    for (std::size_t s = 0; s < groups.count; ++s)
        b.set_u8("groups.next", c.free_others ? END : 0, s);
    for (auto [slot, next] : c.links)
        b.set_u8("groups.next", static_cast<std::uint8_t>(next), static_cast<std::size_t>(slot));
    return b;
}

std::string diff(const std::vector<std::uint8_t>& expected, const std::vector<std::uint8_t>& actual) {
    return setup_testing::describe(setup_testing::diff_records(expected, actual, vka::record_layout));
}

TEST(SlotChain, WalksAppendsAsTheTableSays) {
    for (const chain_case& c : CASES) {
        SCOPED_TRACE(c.name);
        auto b = build(c);
        const std::vector<std::uint8_t> before = b.bytes();
        vka::slot_chain chain({b.data(), b.size()}, group_head, groups);

        std::vector<int> walk = c.walk;
        if (c.name == std::string("two-slot cycle stops after 32 steps"))
            for (int i = 0; i < 32; ++i)
                walk.push_back(i % 2);
        EXPECT_EQ(chain.walk(), walk);
        EXPECT_EQ(chain.last(), c.last);
        EXPECT_EQ(chain.lowest_free(), c.free);
        EXPECT_EQ(chain.entry(0), walk.empty() ? -1 : walk[0]);
        EXPECT_EQ(chain.entry(static_cast<int>(walk.size())), -1);
        EXPECT_EQ(chain.entry(-1), -1);
        EXPECT_EQ(b.bytes(), before) << "a walk wrote";

        std::vector<std::uint8_t> expected = before;
        if (c.appended >= 0) {
            const std::size_t at = groups.element(static_cast<std::size_t>(c.appended));
            for (std::size_t i = 0; i < groups.size; ++i)
                expected[at + i] = 0;
            expected[at] = END;
            expected[c.linked_from < 0 ? group_head.offset
                                       : groups.element(static_cast<std::size_t>(c.linked_from))] =
                static_cast<std::uint8_t>(c.appended);
        }
        EXPECT_EQ(chain.append(), c.appended);
        EXPECT_EQ(b.bytes(), expected) << diff(expected, b.bytes());
        if (c.appended >= 0) {
            walk.push_back(c.appended);
            EXPECT_EQ(chain.walk(), walk);
            EXPECT_EQ(chain.last(), c.appended);
        }
    }
}

TEST(SlotChain, UnlinkFreesTheSlotAndAppendReusesItLast) {
    // Slots 0, 1, 2 in order: deleting the first sets head 1, and the next Add takes slot 0 after slot 2.
    auto b = setup_testing::vka_record_builder();
    b.set_u8("group_head", 0);
    for (std::size_t s = 0; s < groups.count; ++s)
        b.set_u8("groups.next", END, s);
    b.set_u8("groups.next", 1, 0).set_u8("groups.next", 2, 1);
    vka::slot_chain chain({b.data(), b.size()}, group_head, groups);

    std::vector<std::uint8_t> expected = b.bytes();
    expected[group_head.offset] = 1;
    expected[groups.element(0)] = END;
    EXPECT_EQ(chain.unlink(0), 0);
    EXPECT_EQ(b.bytes(), expected) << diff(expected, b.bytes());
    EXPECT_EQ(chain.walk(), (std::vector<int>{1, 2}));

    EXPECT_EQ(chain.append(), 0);
    EXPECT_EQ(chain.walk(), (std::vector<int>{1, 2, 0}));
    EXPECT_EQ(chain.entry(2), 0);

    // The middle entry: its predecessor takes its next; its other bytes stay.
    expected = b.bytes();
    expected[groups.element(1)] = 0;
    expected[groups.element(2)] = END;
    EXPECT_EQ(chain.unlink(1), 2);
    EXPECT_EQ(b.bytes(), expected) << diff(expected, b.bytes());

    // No such entry: nothing written.
    EXPECT_EQ(chain.unlink(2), -1);
    EXPECT_EQ(chain.unlink(-1), -1);
    EXPECT_EQ(b.bytes(), expected) << diff(expected, b.bytes());
}

TEST(SlotChain, FullTableAndDamagedChainsWriteNothingOutsideTheTable) {
    // 32 entries: no free slot, Add changes nothing.
    auto full = setup_testing::vka_record_builder();
    full.set_u8("group_head", 31);
    for (int s = 31; s > 0; --s)
        full.set_u8("groups.next", static_cast<std::uint8_t>(s - 1), static_cast<std::size_t>(s));
    full.set_u8("groups.next", END, 0);
    vka::slot_chain chain({full.data(), full.size()}, group_head, groups);
    EXPECT_EQ(chain.walk().size(), 32u);
    EXPECT_EQ(chain.last(), 0);
    const std::vector<std::uint8_t> before = full.bytes();
    EXPECT_EQ(chain.append(), -1);
    EXPECT_EQ(full.bytes(), before);

    // Unlinking in a cycle and past a link of 40 stays inside the group table.
    for (std::uint8_t bad : {std::uint8_t{40}, std::uint8_t{0}}) {
        auto b = setup_testing::vka_record_builder();
        b.set_u8("group_head", 0).set_u8("groups.next", 1, 0).set_u8("groups.next", bad, 1);
        const std::vector<std::uint8_t> start = b.bytes();
        vka::slot_chain damaged({b.data(), b.size()}, group_head, groups);
        for (int k = 31; k >= 0; --k)
            damaged.unlink(k);
        for (const std::string& field : setup_testing::changed_fields(start, b.bytes(), vka::record_layout))
            EXPECT_TRUE(field == "group_head" || field.rfind("groups.next[", 0) == 0) << field;
    }

    // A record smaller than the table: nothing is linked to a slot past its end.
    std::vector<std::uint8_t> small(group_head.offset + 1, END);
    vka::slot_chain cut({small.data(), small.size()}, group_head, groups);
    EXPECT_TRUE(cut.walk().empty());
    EXPECT_EQ(cut.append(), -1); // slot 0 lies past the record: nothing can be linked
    EXPECT_EQ(small, std::vector<std::uint8_t>(group_head.offset + 1, END));
}

} // namespace
