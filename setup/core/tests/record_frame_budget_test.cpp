// The frame budget: the edge cases, the models without parameters of their own, and random plans
// whose answers an independent checker verifies from the placement alone.
#include "setup/record_frame_budget.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <tuple>

namespace {

using plan = std::array<RecordBudgetEntry, BUDGET_CHANNELS>;

// Output bytes nobody wrote are recognisable.
constexpr std::uint8_t UNTOUCHED = 0xAB;

plan make_plan(std::initializer_list<std::pair<int, int>> size_rate) {
    plan p{};
    for (auto& e : p) {
        e = {0, 0, UNTOUCHED, UNTOUCHED, UNTOUCHED, {0, 0}};
    }
    int i = 0;
    for (auto [size, rate] : size_rate) {
        p[static_cast<std::size_t>(i)].size = static_cast<std::int8_t>(size);
        p[static_cast<std::size_t>(i)].rate = static_cast<std::int8_t>(rate);
        ++i;
    }
    return p;
}

// Checks an answer from the plan and the placement written back, knowing only what a recorder
// needs: each recording channel at its own cells, its slots 64 / rate apart inside one row and
// half, pinned channels (rows 1 and 2 of the fixed-row models) at slots 0 and 1 of each step.
void check_answer(int model, const plan& p, int result) {
    budget_model m{};
    ASSERT_TRUE(BudgetModelOf(model, m));
    int demand = 0;
    for (int i = 0; i < m.channels; ++i)
        demand += p[static_cast<std::size_t>(i)].size * p[static_cast<std::size_t>(i)].rate;
    for (int i = m.channels; i < BUDGET_CHANNELS; ++i) {
        EXPECT_EQ(p[static_cast<std::size_t>(i)].row, UNTOUCHED) << "channel " << i << " is not the model's";
        EXPECT_EQ(p[static_cast<std::size_t>(i)].start, UNTOUCHED);
    }
    if (result == BUDGET_OVER_CAPACITY) {
        EXPECT_GT(demand, m.capacity);
        return;
    }
    EXPECT_LE(demand, m.capacity);
    if (result != BUDGET_FITS) {
        EXPECT_TRUE(result == BUDGET_NO_PLACE || (result == BUDGET_BAD_SIZE && !m.rowRotation)) << result;
        return;
    }
    std::map<std::tuple<int, int, int>, int> owner; // (row, half, slot) -> channel
    for (int i = 0; i < m.channels; ++i) {
        const RecordBudgetEntry& e = p[static_cast<std::size_t>(i)];
        SCOPED_TRACE("channel " + std::to_string(i));
        if (e.rate == 0) {
            EXPECT_EQ(e.row, BUDGET_NONE);
            EXPECT_EQ(e.start, BUDGET_NONE);
            continue;
        }
        ASSERT_LT(e.row, m.rows) << "a recording channel was not placed";
        ASSERT_LT(e.start, BUDGET_SLOTS);
        const bool pinned = !m.rowRotation && e.row != 0;
        if (pinned) {
            EXPECT_EQ(e.start, 0);
        }
        if (e.size == 1) {
            ASSERT_LT(e.half, 2);
        } else {
            ASSERT_EQ(e.half, 2);
        }
        const int step = BUDGET_SLOTS / e.rate;
        EXPECT_LT(e.start, step) << "the first slot repeats every " << step;
        for (int s = e.start; s < BUDGET_SLOTS; s += step) {
            std::set<int> slots{s};
            if (pinned || e.size == 4)
                slots.insert(s + 1);
            for (int slot : slots) {
                ASSERT_LT(slot, BUDGET_SLOTS) << "a channel reaches past its row";
                for (int half = 0; half < 2; ++half) {
                    if (e.half != 2 && e.half != half) {
                        continue;
                    }
                    auto [it, fresh] = owner.emplace(std::make_tuple(int(e.row), half, slot), i);
                    EXPECT_TRUE(fresh) << "cell row " << int(e.row) << " half " << half << " slot " << slot
                                       << " shared with channel " << it->second;
                }
            }
        }
    }
}

} // namespace

TEST(RecordFrameBudget, SixteenSizeFourChannelsPinTwoAndFillRowZero) {
    plan p = make_plan({});
    for (auto& e : p) {
        e.size = 4;
        e.rate = 2;
    }
    ASSERT_EQ(CheckRecordFrameBudget(5, p.data()), BUDGET_FITS);
    EXPECT_EQ(p[0].row, 1);
    EXPECT_EQ(p[1].row, 2);
    for (std::size_t i = 2; i < p.size(); ++i)
        EXPECT_EQ(p[i].row, 0) << i;
    check_answer(5, p, BUDGET_FITS);
}

TEST(RecordFrameBudget, DemandAboveCapacityPlacesNothing) {
    plan p = make_plan({{4, 32}, {1, 8}, {1, 1}}); // 137 on a capacity of 136
    EXPECT_EQ(CheckRecordFrameBudget(7, p.data()), BUDGET_OVER_CAPACITY);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(p[static_cast<std::size_t>(i)].row, BUDGET_NONE);
        EXPECT_EQ(p[static_cast<std::size_t>(i)].start, BUDGET_NONE);
    }
    p = make_plan({{4, 32}, {1, 8}}); // 136 fits
    EXPECT_EQ(CheckRecordFrameBudget(7, p.data()), BUDGET_FITS);
    // Row rotation starts every channel at row 0.
    p = make_plan({{4, 32}, {4, 32}, {4, 8}});
    EXPECT_EQ(CheckRecordFrameBudget(8, p.data()), BUDGET_OVER_CAPACITY);
    EXPECT_EQ(p[0].row, 0);
    EXPECT_EQ(p[0].start, BUDGET_NONE);
}

TEST(RecordFrameBudget, ChannelsThatDoNotRecordTakeNoPlace) {
    for (int model : {5, 8}) {
        SCOPED_TRACE(model);
        plan p = make_plan({{4, 0}, {3, 0}, {1, 2}});
        EXPECT_EQ(CheckRecordFrameBudget(model, p.data()), BUDGET_FITS);
        EXPECT_EQ(p[0].row, BUDGET_NONE);
        EXPECT_EQ(p[0].start, BUDGET_NONE);
        EXPECT_EQ(p[1].row, BUDGET_NONE);
        check_answer(model, p, BUDGET_FITS);
    }
    plan none = make_plan({});
    EXPECT_EQ(CheckRecordFrameBudget(9, none.data()), BUDGET_FITS);
}

TEST(RecordFrameBudget, ABadSizeIsRefusedByFixedRowsAndUnplaceableByRotation) {
    plan p = make_plan({{1, 4}, {3, 2}});
    EXPECT_EQ(CheckRecordFrameBudget(5, p.data()), BUDGET_BAD_SIZE);
    p = make_plan({{1, 4}, {3, 2}});
    EXPECT_EQ(CheckRecordFrameBudget(9, p.data()), BUDGET_NO_PLACE);
}

TEST(RecordFrameBudget, ASizeOneChannelPrefersTheSecondHalf) {
    plan p = make_plan({{1, 4}, {1, 4}});
    ASSERT_EQ(CheckRecordFrameBudget(8, p.data()), BUDGET_FITS);
    EXPECT_EQ(p[0].row, 0);
    EXPECT_EQ(p[0].start, 0);
    EXPECT_EQ(p[0].half, 1);
    EXPECT_EQ(p[1].start, 0);
    EXPECT_EQ(p[1].half, 0);
}

TEST(RecordFrameBudget, AFullPinnedRowSendsTheNextChannelToRowTwo) {
    plan p = make_plan({{4, 32}, {1, 8}}); // total demand 136
    ASSERT_EQ(CheckRecordFrameBudget(5, p.data()), BUDGET_FITS);
    EXPECT_EQ(p[0].row, 1);
    EXPECT_EQ(p[0].half, 2);
    EXPECT_EQ(p[1].row, 2);
    EXPECT_EQ(p[1].half, 1);
    EXPECT_EQ(p[1].start, 0);
    check_answer(5, p, BUDGET_FITS);
}

// Models 18 and 19 have the encoders of 8 and 9; no earlier call changes an answer.
TEST(RecordFrameBudget, ModelsWithoutParametersOfTheirOwn) {
    std::mt19937 random(18);
    for (int round = 0; round < 50; ++round) {
        plan base = make_plan({});
        for (auto& e : base) {
            e.size = static_cast<std::int8_t>(1 << (random() % 3));
            e.rate = static_cast<std::int8_t>(random() % 4 == 0 ? 0 : 1 << (random() % 5));
        }
        for (auto [alias, model] : {std::pair{18, 8}, std::pair{19, 9}}) {
            plan a = base, b = base, warm = make_plan({{4, 32}, {4, 32}});
            CheckRecordFrameBudget(5, warm.data());
            const int ra = CheckRecordFrameBudget(alias, a.data());
            const int rb = CheckRecordFrameBudget(model, b.data());
            EXPECT_EQ(ra, rb) << alias;
            EXPECT_EQ(0, std::memcmp(a.data(), b.data(), sizeof(plan))) << alias;
        }
        // The VKD record page's model has no encoder parameters: it always passes, untouched.
        plan vkd = base;
        EXPECT_EQ(CheckRecordFrameBudget(23, vkd.data()), BUDGET_FITS);
        EXPECT_EQ(0, std::memcmp(vkd.data(), base.data(), sizeof(plan)));
    }
    plan p = make_plan({{4, 32}, {4, 32}, {4, 32}, {4, 32}, {4, 32}});
    EXPECT_EQ(CheckRecordFrameBudget(77, p.data()), BUDGET_FITS);
    EXPECT_EQ(CheckRecordFrameBudget(5, nullptr), BUDGET_FITS);
}

// A size-4 channel at rate 1 whose only free candidate on row 0 is slot 63 would reach past the row:
// it goes to row 1 instead.
TEST(RecordFrameBudget, SlotSixtyThreeDoesNotTakeASizeFourChannel) {
    plan p = make_plan({{2, 32}, {2, 16}, {2, 8}, {2, 4}, {2, 2}, {4, 1}, {2, 1}});
    ASSERT_EQ(CheckRecordFrameBudget(8, p.data()), BUDGET_FITS);
    EXPECT_EQ(p[5].row, 1);
    EXPECT_EQ(p[5].start, 0);
    EXPECT_EQ(p[6].row, 0);
    EXPECT_EQ(p[6].start, 31);
    check_answer(8, p, BUDGET_FITS);
}

TEST(RecordFrameBudget, RandomPlansHoldUnderAnIndependentCheck) {
    std::mt19937 random(20261214);
    const int models[] = {5, 7, 8, 9, 15, 17, 18, 19, 25, 27};
    std::map<int, int> answers;
    for (int round = 0; round < 4000; ++round) {
        const int model = models[random() % std::size(models)];
        budget_model m{};
        ASSERT_TRUE(BudgetModelOf(model, m));
        plan p = make_plan({});
        // Every other plan is filled up to a demand just below the capacity, where layouts get tight.
        const bool dense = round % 2 == 1;
        const int target = m.capacity - static_cast<int>(random() % 24);
        int demand = 0;
        for (int i = 0; i < m.channels; ++i) {
            auto& e = p[static_cast<std::size_t>(i)];
            // Now and then a size code no encoder has.
            e.size = static_cast<std::int8_t>(random() % 64 == 0 ? 3 : 1 << (random() % 3));
            const unsigned r = random() % 8;
            e.rate = static_cast<std::int8_t>(r >= 6 ? 0 : 1 << (random() % (r + 1)));
            if (dense && demand + e.size * e.rate > target)
                e.rate = 0;
            demand += e.size * e.rate;
        }
        for (int i = m.channels; i < BUDGET_CHANNELS; ++i)
            p[static_cast<std::size_t>(i)] = {4, 32, UNTOUCHED, UNTOUCHED, UNTOUCHED, {0, 0}};
        const int result = CheckRecordFrameBudget(model, p.data());
        SCOPED_TRACE("round " + std::to_string(round) + " model " + std::to_string(model));
        check_answer(model, p, result);
        ++answers[result];
        if (testing::Test::HasFailure())
            break;
    }
    // The plans reach every answer often enough to mean something.
    EXPECT_GT(answers[BUDGET_FITS], 400);
    EXPECT_GT(answers[BUDGET_OVER_CAPACITY], 100);
    EXPECT_GT(answers[BUDGET_NO_PLACE], 20);
    EXPECT_GT(answers[BUDGET_BAD_SIZE], 20);
}
