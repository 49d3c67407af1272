/*
 * Builds a record whose bytes are known from their offsets, then lets tests overwrite fields by
 * layout name. The setters find their bytes through place, which checks the element and the
 * record's bounds and returns null after reporting a test failure. A setter then writes nothing
 * and still returns the builder, so a chain of calls runs on to its end.
 */
#include "setup_testing/record_builder.h"

#include "setup/record_view.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace setup_testing {

// Offset 0 gives 0x5B and offset 1 gives 0xF8. At offset 256 the first product wraps to 0 in the
// low byte, and the second term makes it 0x96 instead of 0x5B again.
std::uint8_t position_byte(std::size_t offset) {
    // Consecutive bytes differ by an odd step; the higher bytes of the offset change the phase, so a
    // copy shifted by a multiple of 256 shows too.
    return static_cast<std::uint8_t>(offset * 0x9D + (offset >> 8) * 0x3B + (offset >> 16) * 0x17 + 0x5B);
}

record_builder::record_builder(std::span<const setup::layout_block> layout, std::size_t size)
    : layout_(layout), bytes_(size) {
    for (std::size_t i = 0; i < size; ++i)
        bytes_[i] = position_byte(i);
}

// A failure is recorded but does not stop the test, so the 0 returned with it is no usable offset.
std::size_t record_builder::offset(std::string_view name, std::size_t element) const {
    const setup::layout_block* block = setup::find_block(layout_, name);
    if (block == nullptr) {
        ADD_FAILURE() << "the layout has no block " << name;
        return 0;
    }
    if (element >= block->count) {
        ADD_FAILURE() << name << " has " << block->count << " elements, not " << element + 1;
        return 0;
    }
    return block->element(element);
}

std::uint8_t* record_builder::place(std::string_view name, std::size_t element, std::size_t at,
                                    std::size_t length) {
    const setup::layout_block* block = setup::find_block(layout_, name);
    if (block == nullptr) {
        ADD_FAILURE() << "the layout has no block " << name;
        return nullptr;
    }
    // at is compared with the size first, so the subtraction cannot wrap. For a 4-byte element
    // with at 2, a length of 4 exceeds the 2 bytes left and is refused.
    if (element >= block->count || at > block->size || length > block->size - at) {
        ADD_FAILURE() << length << " bytes at " << at << " of " << name << "[" << element
                      << "] lie outside it";
        return nullptr;
    }
    const std::size_t start = block->element(element) + at;
    // The layout and the record's size are given separately, so a valid element may still end
    // beyond the buffer.
    if (start + length > bytes_.size()) {
        ADD_FAILURE() << name << " lies past the record";
        return nullptr;
    }
    return bytes_.data() + start;
}

record_builder& record_builder::set_u8(std::string_view name, std::uint8_t value, std::size_t element,
                                       std::size_t at) {
    if (std::uint8_t* p = place(name, element, at, 1))
        *p = value;
    return *this;
}

record_builder& record_builder::set_le16(std::string_view name, std::uint16_t value, std::size_t element,
                                         std::size_t at) {
    if (std::uint8_t* p = place(name, element, at, 2))
        setup::record_view(p, 2).set_le16(0, value);
    return *this;
}

record_builder& record_builder::set_le32(std::string_view name, std::uint32_t value, std::size_t element,
                                         std::size_t at) {
    if (std::uint8_t* p = place(name, element, at, 4))
        setup::record_view(p, 4).set_le32(0, value);
    return *this;
}

record_builder& record_builder::set_text(std::string_view name, const CString& text, std::size_t element) {
    const setup::layout_block* block = setup::find_block(layout_, name);
    // An unknown name gives size 0 here and is reported once, by place.
    const std::size_t size = block != nullptr ? block->size : 0;
    if (std::uint8_t* p = place(name, element, 0, size))
        setup::record_view(p, size).set_text(0, size, text);
    return *this;
}

record_builder& record_builder::set_bytes(std::string_view name, std::span<const std::uint8_t> bytes,
                                          std::size_t element, std::size_t at) {
    // Bytes shorter than the element leave the rest of it as it was.
    if (std::uint8_t* p = place(name, element, at, bytes.size()))
        std::memcpy(p, bytes.data(), bytes.size());
    return *this;
}

record_builder& record_builder::fill(std::string_view name, std::uint8_t value) {
    const setup::layout_block* block = setup::find_block(layout_, name);
    if (block == nullptr) {
        ADD_FAILURE() << "the layout has no block " << name;
        return *this;
    }
    // Elements are filled one by one through place, so each is checked against the record's end.
    for (std::size_t i = 0; i < block->count; ++i)
        if (std::uint8_t* p = place(name, i, 0, block->size))
            std::memset(p, value, block->size);
    return *this;
}

} // namespace setup_testing
