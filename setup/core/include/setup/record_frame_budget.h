#pragma once
// Whether a VKB or VKD recorder's encoders can take every channel's image size and frame rate: first
// against a total capacity, then by placing each channel into a grid of time slots. The placement
// found is written back into the caller's table.

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct RecordBudgetEntry {
    std::int8_t size;   // image size code 1, 2 or 4
    std::int8_t rate;   // frame slots per 64: 1, 2, 4, 8, 16 or 32; 0 = the channel does not record
    std::uint8_t row;   // out: slot row, 255 = none
    std::uint8_t start; // out: first slot, 255 = none
    std::uint8_t half;  // out: 0 first half, 1 second half, 2 both
    std::uint8_t unused[2];
};
#pragma pack(pop)
static_assert(sizeof(RecordBudgetEntry) == 7);
static_assert(offsetof(RecordBudgetEntry, row) == 2 && offsetof(RecordBudgetEntry, half) == 4);

constexpr int BUDGET_FITS = 0;
constexpr int BUDGET_NO_PLACE = 2;
constexpr int BUDGET_OVER_CAPACITY = 4;
constexpr int BUDGET_BAD_SIZE = 10;
constexpr std::uint8_t BUDGET_NONE = 255;
constexpr int BUDGET_SLOTS = 64;
constexpr int BUDGET_CHANNELS = 16;

// `entries` holds 16 entries; as many as the model has channels are read. A model without encoder
// parameters answers 0 and leaves the table alone.
int CheckRecordFrameBudget(int model, RecordBudgetEntry* entries);

// The encoder parameters of a model; false for a model without them.
struct budget_model {
    int channels;
    int capacity;
    int rows;
    bool rowRotation;
};
bool BudgetModelOf(int model, budget_model& out);
