// The linked-event lists of the event action pages as tables: item counts per channel count and
// firmware type, where each group starts, and every pair through position and back.
#include "vka/vka_action_lists.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using vka::event_list;
using vka::linked_event;

// One expected list: the three inputs that select it, its length, and the position of the first
// item in each group.
struct list_case {
    event_list list;
    // The firmware type sets the number of user events: 32 for type 0, 16 for types 2 and 4 in the
    // rows below.
    int channels, firmware;
    std::size_t count;
    // Where each group starts: sensors, video loss, motion, user events, all user events, storage
    // (-1 where the list lacks the group).
    int sensor, vloss, motion, user, all_user, storage;
};

// Each count is the sum of its groups. Buzzer with 8 channels, type 0: three groups of 8 channels
// plus an all item make 27, then 32 user events, one all item and 2 storage events give 62. Relay
// of types 2 and 4 stops after the user events, 27 + 16 = 43. Popup has no all items and no video
// loss: 8 + 8 + 32 + 2 = 50.
const list_case CASES[] = {
    {event_list::buzzer, 8, 0, 62, 0, 9, 18, 27, 59, 60},
    {event_list::buzzer, 16, 0, 86, 0, 17, 34, 51, 83, 84},
    {event_list::buzzer, 8, 2, 46, 0, 9, 18, 27, 43, 44},
    {event_list::buzzer, 16, 2, 70, 0, 17, 34, 51, 67, 68},
    {event_list::relay, 8, 0, 62, 0, 9, 18, 27, 59, 60},
    {event_list::relay, 16, 0, 86, 0, 17, 34, 51, 83, 84},
    {event_list::relay, 8, 2, 43, 0, 9, 18, 27, -1, -1},
    {event_list::relay, 16, 2, 67, 0, 17, 34, 51, -1, -1},
    {event_list::relay, 8, 4, 43, 0, 9, 18, 27, -1, -1},
    {event_list::popup, 8, 0, 50, 0, -1, 8, 16, -1, 48},
    {event_list::popup, 16, 0, 66, 0, -1, 16, 32, -1, 64},
    {event_list::popup, 8, 2, 32, 0, -1, 8, 16, -1, -1},
    {event_list::popup, 16, 2, 48, 0, -1, 16, 32, -1, -1},
};

std::string name(const list_case& c) {
    // Indexed by the enumerator's value, so the order here must match event_list.
    const char* lists[] = {"buzzer", "relay", "popup"};
    return std::string(lists[static_cast<int>(c.list)]) + " " + std::to_string(c.channels) + " channels, type " +
           std::to_string(c.firmware);
}

TEST(VkaLinkedEvents, CountsAndGroupsAsTheTableSays) {
    for (const list_case& c : CASES) {
        SCOPED_TRACE(name(c));
        const std::vector<linked_event> items = vka::LinkedEventItems(c.list, c.channels, c.firmware);
        // Has to stop the test on a mismatch, because the lookups below index the list without a
        // bounds check.
        ASSERT_EQ(items.size(), c.count);
        EXPECT_EQ(vka::LinkedEventTexts(c.list, c.channels, c.firmware).size(), c.count);
        const int n = c.channels, u = vka::UserEvents(c.firmware);
        const auto at = [&](int position) { return items[static_cast<std::size_t>(position)]; };
        for (int i = 0; i < n; ++i) {
            // A pair is the event kind and its index: 0 for sensors, 1 video loss, 2 motion, 3
            // storage, 5 user events. Indexes count from 0 within the kind.
            EXPECT_EQ(at(c.sensor + i), (linked_event{0, static_cast<std::uint16_t>(i)}));
            EXPECT_EQ(at(c.motion + i), (linked_event{2, static_cast<std::uint16_t>(i)}));
            if (c.vloss >= 0) {
                EXPECT_EQ(at(c.vloss + i), (linked_event{1, static_cast<std::uint16_t>(i)}));
            }
        }
        // In the other two lists the all item directly follows the last channel, at start + n.
        if (c.list != event_list::popup) {
            // The all items hold 16, on 8 channels too.
            EXPECT_EQ(at(c.sensor + n), (linked_event{0, 16}));
            EXPECT_EQ(at(c.vloss + n), (linked_event{1, 16}));
            EXPECT_EQ(at(c.motion + n), (linked_event{2, 16}));
        }
        for (int i = 0; i < u; ++i)
            EXPECT_EQ(at(c.user + i), (linked_event{5, static_cast<std::uint16_t>(i)}));
        if (c.all_user >= 0) {
            EXPECT_EQ(at(c.all_user), (linked_event{5, 32})) << "stored 32 on every firmware type";
        }
        if (c.storage >= 0) {
            EXPECT_EQ(at(c.storage), (linked_event{3, 0}));
            EXPECT_EQ(at(c.storage + 1), (linked_event{3, 1}));
        }
        // Every item back to its own position.
        for (std::size_t a = 0; a < items.size(); ++a)
            EXPECT_EQ(vka::LinkedEventPosition(items, items[a]), static_cast<int>(a));
    }
}

TEST(VkaLinkedEvents, PairsTheListLacksHaveNoPosition) {
    const auto relay2 = vka::LinkedEventItems(event_list::relay, 8, 2);
    // Index 15 is the sixteenth event, as indexes start at 0.
    EXPECT_EQ(relay2.back(), (linked_event{5, 15})) << "the type 2 relay list ends with user event 16";
    EXPECT_EQ(vka::LinkedEventPosition(relay2, {3, 0}), -1);
    EXPECT_EQ(vka::LinkedEventPosition(relay2, {3, 1}), -1);
    EXPECT_EQ(vka::LinkedEventPosition(relay2, {5, 32}), -1);
    // User events start at 27 in this list, so index 16 would land on 43, one past its end.
    EXPECT_EQ(vka::LinkedEventPosition(relay2, {5, 16}), -1);
    EXPECT_EQ(vka::LinkedEventPosition(relay2, {4, 0}), -1);
    // A channel the model lacks is no item (not the next group's first).
    EXPECT_EQ(vka::LinkedEventPosition(relay2, {0, 9}), -1);
    const auto popup = vka::LinkedEventItems(event_list::popup, 16, 0);
    EXPECT_EQ(vka::LinkedEventPosition(popup, {1, 0}), -1) << "no video loss";
    EXPECT_EQ(vka::LinkedEventPosition(popup, {0, 16}), -1) << "no all items";
    // Any storage index other than 0 is the second storage event.
    EXPECT_EQ(vka::LinkedEventPosition(popup, {3, 7}), 65);
    const auto buzzer = vka::LinkedEventItems(event_list::buzzer, 16, 0);
    // Storage starts at 84 in this list, so its second event is the last of the 86 items.
    EXPECT_EQ(vka::LinkedEventPosition(buzzer, {3, 1}), 85);
}

TEST(VkaLinkedEvents, SharedListsInTheirOrder) {
    EXPECT_EQ(vka::DwellTimeTexts().size(), 11u);
    EXPECT_EQ(vka::DwellTypeTexts().size(), 2u);
    // One text more than there are channels.
    EXPECT_EQ(vka::ChannelTexts(8).size(), 9u);
    // Two texts more than the user events of the type: 32 + 2 here, 16 + 2 for type 2.
    EXPECT_EQ(vka::UserEventTexts(0).size(), 34u);
    EXPECT_EQ(vka::UserEventTexts(2).size(), 18u);
}

} // namespace
