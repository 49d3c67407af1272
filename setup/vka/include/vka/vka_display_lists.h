#pragma once
// The display lists of the VKA record: the five screen template lists (split types A to E) with the
// panes of their pictures, the sequence lists of the main and spot monitors, and the walk along a
// list's links that the display pages share.

#include "setup/record_view.h"
#include "vka/vka_record_layout.h"

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace vka {

// A cell of a template's picture grid, counted from 1.
struct pane {
    int col, row;
};

struct screen_type {
    char letter;   // 'A' .. 'E'
    int side;      // the picture grid is side x side cells
    int paneCount; // panes stored per template, in the order of `panes`
    std::array<pane, 16> panes;
    setup::layout_block head, count, entries, next, cameras, name;
};

inline constexpr int SCREEN_TYPES = 5;
inline constexpr std::size_t SCREEN_TEMPLATES = 16; // templates a page shows of a type
inline constexpr std::uint8_t LIST_END = 255;

#define VKA_SCREEN_BLOCKS(list)                                                                              \
    setup::block_named(record_layout, list ".head"), setup::block_named(record_layout, list ".count"),       \
        setup::block_named(record_layout, list ".entries"),                                                  \
        setup::block_named(record_layout, list ".entries.next"),                                             \
        setup::block_named(record_layout, list ".entries.cameras"),                                          \
        setup::block_named(record_layout, list ".entries.name")

inline constexpr std::array<screen_type, SCREEN_TYPES> screen_types{{
    {'A', 1, 1, {{{1, 1}}}, VKA_SCREEN_BLOCKS("templates_a")},
    {'B', 2, 4, {{{1, 1}, {2, 1}, {1, 2}, {2, 2}}}, VKA_SCREEN_BLOCKS("templates_b")},
    {'C',
     3,
     9,
     {{{1, 1}, {2, 1}, {3, 1}, {1, 2}, {2, 2}, {3, 2}, {1, 3}, {2, 3}, {3, 3}}},
     VKA_SCREEN_BLOCKS("templates_c")},
    // One large pane over the upper left 3 x 3 cells, seven small ones along the right and the bottom.
    {'D',
     4,
     8,
     {{{1, 1}, {4, 1}, {4, 2}, {4, 3}, {1, 4}, {2, 4}, {3, 4}, {4, 4}}},
     VKA_SCREEN_BLOCKS("templates_d")},
    {'E',
     4,
     16,
     {{{1, 1},
       {2, 1},
       {3, 1},
       {4, 1},
       {1, 2},
       {2, 2},
       {3, 2},
       {4, 2},
       {1, 3},
       {2, 3},
       {3, 3},
       {4, 3},
       {1, 4},
       {2, 4},
       {3, 4},
       {4, 4}}},
     VKA_SCREEN_BLOCKS("templates_e")},
}};
#undef VKA_SCREEN_BLOCKS

static_assert(screen_types[0].cameras.size == 1 && screen_types[1].cameras.size == 4 &&
              screen_types[2].cameras.size == 9 && screen_types[3].cameras.size == 8 &&
              screen_types[4].cameras.size == 16);

struct sequence_list {
    setup::layout_block head, active, entries, next, steps_used, dwell, steps, name;
};

#define VKA_SEQUENCE_BLOCKS(list)                                                                            \
    {                                                                                                        \
        setup::block_named(record_layout, list ".head"), setup::block_named(record_layout, list ".active"),  \
            setup::block_named(record_layout, list ".entries"),                                              \
            setup::block_named(record_layout, list ".entries.next"),                                         \
            setup::block_named(record_layout, list ".entries.steps_used"),                                   \
            setup::block_named(record_layout, list ".entries.dwell"),                                        \
            setup::block_named(record_layout, list ".entries.steps"),                                        \
            setup::block_named(record_layout, list ".entries.name")                                          \
    }

inline constexpr sequence_list main_sequences = VKA_SEQUENCE_BLOCKS("main_sequences");
inline constexpr std::array<sequence_list, 4> spot_sequences{
    {VKA_SEQUENCE_BLOCKS("spot1_sequences"), VKA_SEQUENCE_BLOCKS("spot2_sequences"),
     VKA_SEQUENCE_BLOCKS("spot3_sequences"), VKA_SEQUENCE_BLOCKS("spot4_sequences")}};
#undef VKA_SEQUENCE_BLOCKS

inline constexpr std::size_t SEQUENCE_STEPS = 16;
inline constexpr std::size_t STEP_SIZE = 4;
static_assert(main_sequences.steps.size == SEQUENCE_STEPS * STEP_SIZE);

// The first `limit` entries of a chained list (its head block, its entries' array) as the slot
// chain's walk finds them.
std::vector<std::size_t> ListChain(const setup::record_view& record, const setup::layout_block& head,
                                   const setup::layout_block& entries, std::size_t limit);

// The templates of a type along its links, at most `limit`.
inline std::vector<std::size_t> TemplateChain(const setup::record_view& record, const screen_type& type,
                                              std::size_t limit) {
    return ListChain(record, type.head, type.entries, limit);
}

// A template's or sequence's name as loaded: its field's bytes go back as they were, wherever the
// packing puts the entry, unless someone renamed it.
struct loaded_name {
    static constexpr std::size_t FIELD = 32;
    bool stored = false;
    std::array<std::uint8_t, FIELD> bytes{};
    std::u16string shown;

    // The field at `offset` and the text its control shows for it.
    void take(const setup::record_view& record, std::size_t offset, std::u16string shownText);
    // Writes the loaded bytes at `offset` when `text` is still the one shown; false when it is not (a
    // new name is the caller's to write).
    bool put_back(setup::record_view& record, std::size_t offset, const std::u16string& text) const;
};

} // namespace vka
