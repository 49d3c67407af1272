#pragma once
// Records for the setup tests: every byte a function of its offset, so a byte written to the wrong
// place, a shifted copy or a field read from its neighbour shows; fields set by their layout names.

#include "setup/record_layout.h"
#include "ui/afx.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace setup_testing {

// The byte a position-coded record holds at `offset` (neighbours always differ).
std::uint8_t position_byte(std::size_t offset);

class record_builder {
public:
    record_builder(std::span<const setup::layout_block> layout, std::size_t size);

    // Element `element` of the named block, `at` bytes into it. An unknown name or a value past the
    // record fails the test that asked.
    record_builder& set_u8(std::string_view name, std::uint8_t value, std::size_t element = 0,
                           std::size_t at = 0);
    record_builder& set_le16(std::string_view name, std::uint16_t value, std::size_t element = 0,
                             std::size_t at = 0);
    record_builder& set_le32(std::string_view name, std::uint32_t value, std::size_t element = 0,
                             std::size_t at = 0);
    // Written as the pages write a changed text (cut, terminated, zero-filled to the element's size).
    record_builder& set_text(std::string_view name, const CString& text, std::size_t element = 0);
    // Raw bytes from the start of the element (a text that fills its field, a deliberate odd value).
    record_builder& set_bytes(std::string_view name, std::span<const std::uint8_t> bytes,
                              std::size_t element = 0, std::size_t at = 0);
    // Every element's bytes set to `value`.
    record_builder& fill(std::string_view name, std::uint8_t value);

    std::vector<std::uint8_t>& bytes() { return bytes_; }
    std::uint8_t* data() { return bytes_.data(); }
    std::size_t size() const { return bytes_.size(); }
    // The offset of an element of a named block (the test fails on an unknown name).
    std::size_t offset(std::string_view name, std::size_t element = 0) const;

private:
    std::uint8_t* place(std::string_view name, std::size_t element, std::size_t at, std::size_t length);

    std::span<const setup::layout_block> layout_;
    std::vector<std::uint8_t> bytes_;
};

} // namespace setup_testing
