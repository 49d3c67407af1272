#pragma once
// Writes skin files: a directory of entries (layout tables and encoded pictures) with their payloads
// behind it, in the order given, so a picture's index is its place in the list.

#include "skin/skin_file.h"

#include <cstdint>
#include <string>
#include <vector>

namespace skin_gen {

struct entry {
    std::uint32_t kind; // 0: layout table
    std::vector<std::uint8_t> payload;
};

// The bytes of a layout table made of these records.
std::vector<std::uint8_t> layout_payload(const std::vector<skin_layout_record>& records);
// The whole file; bytes 0 to 7 carry a tag nobody reads.
std::vector<std::uint8_t> build(const std::vector<entry>& entries);

// One record per line: id x y width height direction spare window_x window_y (missing fields are 0);
// '#' starts a comment. False with a message naming the line when a line is not numbers in range.
bool parse_layout_table(const std::string& text, std::vector<skin_layout_record>& out, std::string& error);

} // namespace skin_gen
