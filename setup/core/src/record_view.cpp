/*
 * Reads and writes numbers, texts and byte ranges at offsets in memory that the view points to.
 * Each access checks its range first: outside it, readers give zero or an empty result, and
 * setters write nothing and return false. Numbers are little-endian whatever the host's byte
 * order, and need no alignment because they are handled byte by byte.
 */
#include "setup/record_view.h"

#include "setup/record_text.h"

#include <cstring>

namespace setup {

std::uint8_t record_view::u8(std::size_t offset) const {
    return contains(offset, 1) ? data_[offset] : 0;
}

std::uint16_t record_view::le16(std::size_t offset) const {
    if (!contains(offset, 2))
        return 0;
    return static_cast<std::uint16_t>(data_[offset] | data_[offset + 1] << 8);
}

std::uint32_t record_view::le32(std::size_t offset) const {
    if (!contains(offset, 4))
        return 0;
    // Widened before the shift: a top byte of 0x80 or more, shifted by 24 as an int, would reach
    // the sign bit.
    return static_cast<std::uint32_t>(data_[offset]) | static_cast<std::uint32_t>(data_[offset + 1]) << 8 |
           static_cast<std::uint32_t>(data_[offset + 2]) << 16 |
           static_cast<std::uint32_t>(data_[offset + 3]) << 24;
}

bool record_view::set_u8(std::size_t offset, std::uint8_t value) {
    if (!contains(offset, 1))
        return false;
    data_[offset] = value;
    return true;
}

bool record_view::set_le16(std::size_t offset, std::uint16_t value) {
    if (!contains(offset, 2))
        return false;
    data_[offset] = static_cast<std::uint8_t>(value);
    data_[offset + 1] = static_cast<std::uint8_t>(value >> 8);
    return true;
}

bool record_view::set_le32(std::size_t offset, std::uint32_t value) {
    if (!contains(offset, 4))
        return false;
    // 0x12345678 is stored as 78 56 34 12.
    for (int i = 0; i < 4; ++i)
        data_[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
    return true;
}

CString record_view::text(std::size_t offset, std::size_t size) const {
    if (!contains(offset, size))
        return CString();
    return ReadRecordText(reinterpret_cast<const char*>(data_ + offset), size);
}

bool record_view::set_text(std::size_t offset, std::size_t size, const CString& text) {
    // A zero size is refused here because WriteRecordText would write nothing and the caller would
    // still be told true.
    if (!contains(offset, size) || size == 0)
        return false;
    WriteRecordText(reinterpret_cast<char*>(data_ + offset), size, text);
    return true;
}

bool record_view::set_text_filling(std::size_t offset, std::size_t size, const CString& text) {
    if (!contains(offset, size) || size == 0)
        return false;
    WriteRecordTextFilling(reinterpret_cast<char*>(data_ + offset), size, text);
    return true;
}

// Gives the bytes as stored, up to the first zero or the field's end, without the conversion that
// text() makes.
std::string record_view::text_bytes(std::size_t offset, std::size_t size) const {
    if (!contains(offset, size))
        return std::string();
    const char* field = reinterpret_cast<const char*>(data_ + offset);
    return std::string(field, ::strnlen(field, size));
}

std::span<std::uint8_t> record_view::bytes(std::size_t offset, std::size_t length) {
    if (!contains(offset, length))
        return {};
    return {data_ + offset, length};
}

std::span<const std::uint8_t> record_view::bytes(std::size_t offset, std::size_t length) const {
    if (!contains(offset, length))
        return {};
    return {data_ + offset, length};
}

// The result points into the same memory, so a write through it changes this record. Its offsets
// count from the element's start.
record_view record_view::element(const layout_block& block, std::size_t i) const {
    const std::size_t start = at(block, i);
    if (!contains(start, block.size))
        return record_view();
    return record_view(data_ + start, block.size);
}

} // namespace setup
