/*
 * Decides whether the channels' recording rates fit the slots of an encoder model and writes where
 * each channel goes into the caller's entries. CheckRecordFrameBudget looks up the model,
 * PrepareChannels resets the entries, compares the total demand with the capacity and sorts the
 * channels, and LayoutChannels then claims slots in a fresh slot_grid. Models with rowRotation try
 * the rows in turn; the others pin channels on rows 1 and 2 first and fill row 0 with the rest.
 * The sorted order matters, as placing is greedy and a placed channel is not moved again.
 */
#include "setup/record_frame_budget.h"

#include <vector>

namespace {

constexpr int HALVES = 2;
constexpr int FIRST_HALF = 0;
constexpr int SECOND_HALF = 1;
constexpr int BOTH_HALVES = 2;
constexpr int PINNED_ROWS[] = {1, 2};
constexpr int LARGEST_RATE = 32;

// Either code selects the same params; a model with a single code repeats it.
struct model_row {
    int codes[2];
    budget_model params;
};

// The encoders of the VKB models 18 and 19 are those of 8 and 9.
constexpr model_row MODELS[] = {
    {{5, 15}, {16, 143, 3, false}}, {{25, 25}, {16, 143, 3, false}}, {{7, 17}, {8, 136, 3, false}},
    {{27, 27}, {8, 136, 3, false}}, {{8, 18}, {8, 262, 3, true}},    {{9, 19}, {16, 270, 3, true}},
};

// Rows x halves x slots; a used cell holds the channel index + 1. A cell past a row's last slot
// counts as used and is never written, so no channel reaches into the next row.
class slot_grid {
public:
    explicit slot_grid(int rows)
        : rows_(rows), cells_(static_cast<std::size_t>(rows * HALVES * BUDGET_SLOTS)) {}
    bool used(int row, int half, int slot) const {
        return !inside(row, half, slot) || cells_[index(row, half, slot)] != 0;
    }
    void mark(int row, int half, int slot, int channel) {
        if (inside(row, half, slot))
            cells_[index(row, half, slot)] = channel + 1;
    }

private:
    bool inside(int row, int half, int slot) const {
        return row >= 0 && row < rows_ && half >= 0 && half < HALVES && slot >= 0 && slot < BUDGET_SLOTS;
    }
    static std::size_t index(int row, int half, int slot) {
        // With 64 slots, row 1, half 1, slot 3 is 128 + 64 + 3 = 195.
        return static_cast<std::size_t>(row * HALVES * BUDGET_SLOTS + half * BUDGET_SLOTS + slot);
    }
    int rows_;
    std::vector<int> cells_;
};

// Shared state of one check. The entries stay the caller's, and order lists the channel indices
// still to be placed, so pinning removes from it.
struct budget_call {
    budget_model model;
    RecordBudgetEntry* entries;
    std::vector<int> order;
    slot_grid grid;
};

// The slots a channel of `rate` takes from `start`: start, start + 64 / rate, ... below 64.
template <class F> void ForEachSlot(int start, int rate, F f) {
    if (rate <= 0 || rate > BUDGET_SLOTS)
        return;
    // The step is truncated, so some rates take more slots than their number: with 64 slots, rate
    // 25 steps by 2 and takes 32 from start 0. The guard above rules out a division by zero and a
    // step of zero.
    for (int s = start; s < BUDGET_SLOTS; s += BUDGET_SLOTS / rate)
        f(s);
}

int CandidateCount(int rate) {
    // Rate 8 has 8 starts, one for each slot of its step of 64 / 8; rates above 32 have none, and
    // PlaceOnRow refuses them.
    return rate > 0 && rate <= LARGEST_RATE ? 2 * (LARGEST_RATE / rate) : 0;
}

// Whether every slot of the sequence from `start` is free in the half (and at the next slot too).
bool SequenceFree(const slot_grid& grid, int row, int half, int start, int rate, bool withNext) {
    bool free = true;
    // With withNext, an s in the last slot asks for one past the end, which the grid reports as
    // used, so a pair cannot hang over the row's end.
    ForEachSlot(start, rate, [&](int s) {
        free = free && !grid.used(row, half, s) && !(withNext && grid.used(row, half, s + 1));
    });
    return free;
}

bool BothHalvesFree(const slot_grid& grid, int row, int start, int rate, bool withNext) {
    return SequenceFree(grid, row, FIRST_HALF, start, rate, withNext) &&
           SequenceFree(grid, row, SECOND_HALF, start, rate, withNext);
}

void MarkChannelSlots(int channel, RecordBudgetEntry* entries, slot_grid& grid) {
    const RecordBudgetEntry& e = entries[channel];
    if (e.start == BUDGET_NONE)
        return;
    ForEachSlot(e.start, e.rate, [&](int s) {
        // Size is the number of cells taken at each step: 4 takes two slots in both halves, 2 one
        // slot in both, 1 one slot in its own half.
        if (e.size == 4 || e.size == 2) {
            for (int half : {FIRST_HALF, SECOND_HALF}) {
                grid.mark(e.row, half, s, channel);
                if (e.size == 4)
                    grid.mark(e.row, half, s + 1, channel);
            }
        } else {
            grid.mark(e.row, e.half, s, channel);
        }
    });
}

// A pinned channel takes two consecutive slots a step.
void MarkPinnedChannelSlots(int channel, RecordBudgetEntry* entries, slot_grid& grid) {
    const RecordBudgetEntry& e = entries[channel];
    // Size is ignored here: a size 2 channel fills four cells a step, against two in
    // MarkChannelSlots.
    ForEachSlot(e.start, e.rate, [&](int s) {
        for (int half : {FIRST_HALF, SECOND_HALF}) {
            if (e.half != BOTH_HALVES && e.half != half)
                continue;
            grid.mark(e.row, half, s, channel);
            grid.mark(e.row, half, s + 1, channel);
        }
    });
}

// Tries a channel's candidate starts on a row; on success writes row, start and half and marks it.
bool PlaceOnRow(budget_call& call, int channel, int row) {
    RecordBudgetEntry& e = call.entries[channel];
    const int rate = e.rate;
    const int candidates = CandidateCount(rate);
    for (int c = 0; c < candidates;) {
        int half = -1;
        if (e.size == 1) {
            if (SequenceFree(call.grid, row, SECOND_HALF, c, rate, false))
                half = SECOND_HALF;
            else if (SequenceFree(call.grid, row, FIRST_HALF, c, rate, false))
                half = FIRST_HALF;
        } else if (e.size == 2) {
            if (BothHalvesFree(call.grid, row, c, rate, false))
                half = BOTH_HALVES;
        } else if (e.size == 4) {
            const bool firstFree =
                !call.grid.used(row, FIRST_HALF, c) && !call.grid.used(row, SECOND_HALF, c) &&
                !call.grid.used(row, FIRST_HALF, c + 1) && !call.grid.used(row, SECOND_HALF, c + 1);
            if (!firstFree) {
                // A busy pair at the first step moves on by two, while a clash further along the
                // sequence moves on by one through ++c below.
                c += 2;
                continue;
            }
            if (BothHalvesFree(call.grid, row, c, rate, true))
                half = BOTH_HALVES;
        } else {
            return false;
        }
        if (half < 0) {
            ++c;
            continue;
        }
        e.row = static_cast<std::uint8_t>(row);
        e.start = static_cast<std::uint8_t>(c);
        e.half = static_cast<std::uint8_t>(half);
        MarkChannelSlots(channel, call.entries, call.grid);
        return true;
    }
    return false;
}

// Highest rate first, larger sizes first among equal rates.
void SortChannelsByRate(budget_call& call) {
    auto& order = call.order;
    const RecordBudgetEntry* e = call.entries;
    // Exchanging in place does not keep the order of equal channels: A and B at rate 5 before C at
    // 9 end up as C, B, A. The i + 1 form also holds for an empty order.
    for (std::size_t i = 0; i + 1 < order.size(); ++i) {
        for (std::size_t j = i + 1; j < order.size(); ++j) {
            const RecordBudgetEntry& a = e[order[i]];
            const RecordBudgetEntry& b = e[order[j]];
            if (b.rate > a.rate || (b.rate == a.rate && b.size > a.size))
                std::swap(order[i], order[j]);
        }
    }
}

// Rows 1 and 2 each take channels at slots 0 and 1 before row 0 is filled.
int PinChannelsRows12(budget_call& call) {
    // Each pinned channel starts at slot 0, so looking at slots 0 and 1 tells whether a half is
    // taken. A row therefore holds one channel of size 2 or 4, or up to two of size 1.
    for (int row : PINNED_ROWS) {
        for (auto it = call.order.begin(); it != call.order.end();) {
            const int channel = *it;
            RecordBudgetEntry& e = call.entries[channel];
            if (e.rate == 0) {
                // Idle channels stay in order, and PlaceChannelsRow0 skips them again.
                e.row = BUDGET_NONE;
                ++it;
                continue;
            }
            auto pairFree = [&](int half) {
                return !call.grid.used(row, half, 0) && !call.grid.used(row, half, 1);
            };
            int half = -1;
            if (e.size == 2 || e.size == 4) {
                if (pairFree(FIRST_HALF) && pairFree(SECOND_HALF))
                    half = BOTH_HALVES;
            } else if (e.size == 1) {
                half = pairFree(SECOND_HALF) ? SECOND_HALF : pairFree(FIRST_HALF) ? FIRST_HALF : -1;
            } else {
                return BUDGET_BAD_SIZE;
            }
            if (half < 0) {
                ++it;
                continue;
            }
            e.row = static_cast<std::uint8_t>(row);
            e.start = 0;
            e.half = static_cast<std::uint8_t>(half);
            MarkPinnedChannelSlots(channel, call.entries, call.grid);
            it = call.order.erase(it);
        }
    }
    return BUDGET_FITS;
}

int PlaceChannelsRow0(budget_call& call) {
    for (int channel : call.order) {
        RecordBudgetEntry& e = call.entries[channel];
        if (e.rate == 0) {
            e.row = BUDGET_NONE;
            continue;
        }
        // Channels placed before a failure keep their entries, so the results form a full layout
        // only with BUDGET_FITS.
        if (!PlaceOnRow(call, channel, 0))
            return BUDGET_NO_PLACE;
    }
    return BUDGET_FITS;
}

// Each channel tries its rows in turn from row 0; a channel that fits no row ends the layout.
int PlaceChannelsRotating(budget_call& call) {
    for (int channel : call.order) {
        RecordBudgetEntry& e = call.entries[channel];
        if (e.rate == 0) {
            e.row = BUDGET_NONE;
            continue;
        }
        // PrepareChannels set the row to 0, so with three rows the search tries 0, 1, 2 and gives
        // up on returning to 0.
        const int first = e.row < call.model.rows ? e.row : 0;
        int row = first;
        while (!PlaceOnRow(call, channel, row)) {
            row = (row + 1) % call.model.rows;
            if (row == first)
                return BUDGET_NO_PLACE;
        }
    }
    return BUDGET_FITS;
}

int LayoutChannels(budget_call& call) {
    // Built here because the row count is known only after the model lookup; until then the grid
    // has no rows.
    call.grid = slot_grid(call.model.rows);
    if (call.model.rowRotation)
        return PlaceChannelsRotating(call);
    int result = PinChannelsRows12(call);
    if (result == BUDGET_FITS)
        result = PlaceChannelsRow0(call);
    return result;
}

// Resets the outputs, sums the demand and sorts; false when the demand is above the capacity.
bool PrepareChannels(budget_call& call, std::uint8_t firstRow) {
    int demand = 0;
    for (int i = 0; i < call.model.channels; ++i) {
        RecordBudgetEntry& e = call.entries[i];
        call.order.push_back(i);
        e.row = firstRow;
        // half is not reset, so it has meaning only once start is no longer BUDGET_NONE.
        e.start = BUDGET_NONE;
        // A size 4 channel at rate 25 asks for 4 * 25 = 100 of the capacity.
        demand += e.size * e.rate;
    }
    if (demand > call.model.capacity)
        return false;
    SortChannelsByRate(call);
    return true;
}

int CheckBudgetFixedRows(budget_call& call) {
    if (!PrepareChannels(call, BUDGET_NONE))
        return BUDGET_OVER_CAPACITY;
    return LayoutChannels(call);
}

int CheckBudgetRowRotation(budget_call& call) {
    if (!PrepareChannels(call, 0))
        return BUDGET_OVER_CAPACITY;
    return LayoutChannels(call) != BUDGET_FITS ? BUDGET_NO_PLACE : BUDGET_FITS;
}

} // namespace

bool BudgetModelOf(int model, budget_model& out) {
    for (const model_row& m : MODELS) {
        if (model == m.codes[0] || model == m.codes[1]) {
            out = m.params;
            return true;
        }
    }
    return false;
}

int CheckRecordFrameBudget(int model, RecordBudgetEntry* entries) {
    budget_call call{{}, entries, {}, slot_grid(0)};
    // An unknown model or null entries counts as fitting, and no entry is touched.
    if (entries == nullptr || !BudgetModelOf(model, call.model))
        return BUDGET_FITS;
    return call.model.rowRotation ? CheckBudgetRowRotation(call) : CheckBudgetFixedRows(call);
}
