#pragma once
// Differences between two records, told by the layout's names: "users[2].id+0..3" rather than byte
// offsets, so a failing test says which field a page wrote or lost.

#include "setup/record_layout.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace setup_testing {

struct record_change {
    std::string field;     // the innermost block holding the bytes, "name" or "name[i]"
    std::size_t first = 0; // bytes into that element
    std::size_t last = 0;
    std::size_t offset = 0; // of the first changed byte in the record
};

// Runs of changed bytes, split where the innermost block or its element changes. Bytes outside every
// block are named "(unmapped)". Records of different sizes differ in "(size)".
std::vector<record_change> diff_records(std::span<const std::uint8_t> before,
                                        std::span<const std::uint8_t> after,
                                        std::span<const setup::layout_block> layout);
// The changed fields, each once, in record order ("name" or "name[i]").
std::vector<std::string> changed_fields(std::span<const std::uint8_t> before,
                                        std::span<const std::uint8_t> after,
                                        std::span<const setup::layout_block> layout);
// One line per change, "name[i]+first..last @offset", for a failing test's message.
std::string describe(const std::vector<record_change>& changes);

} // namespace setup_testing
