#pragma once
// Bounds-checked access to a setup record's bytes, for every family's pages. A null record or an
// access past the record's end reads zeros and writes nothing, so a page over a missing record fills
// its controls and changes nothing.

#include "setup/record_layout.h"
#include "ui/afx.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace setup {

class record_view {
public:
    record_view() = default;
    record_view(void* data, std::size_t size)
        : data_(static_cast<std::uint8_t*>(data)), size_(data ? size : 0) {}
    template <class Record> explicit record_view(Record* record) : record_view(record, sizeof(Record)) {}

    bool null() const { return data_ == nullptr; }
    std::size_t size() const { return size_; }
    bool contains(std::size_t offset, std::size_t length) const {
        return data_ != nullptr && offset <= size_ && length <= size_ - offset;
    }

    std::uint8_t u8(std::size_t offset) const;
    std::uint16_t le16(std::size_t offset) const;
    std::uint32_t le32(std::size_t offset) const;
    std::int32_t s32(std::size_t offset) const { return static_cast<std::int32_t>(le32(offset)); }
    // Each answers whether it wrote.
    bool set_u8(std::size_t offset, std::uint8_t value);
    bool set_le16(std::size_t offset, std::uint16_t value);
    bool set_le32(std::size_t offset, std::uint32_t value);

    // A text field of `size` bytes: read up to its first zero; written cut at a character boundary,
    // terminated and zero-filled.
    CString text(std::size_t offset, std::size_t size) const;
    bool set_text(std::size_t offset, std::size_t size, const CString& text);
    // The same for a field a text may fill without a terminating zero.
    bool set_text_filling(std::size_t offset, std::size_t size, const CString& text);
    // The field's bytes up to its first zero, as stored: what a page writes back for a text the
    // operator did not change.
    std::string text_bytes(std::size_t offset, std::size_t size) const;

    // Empty when the range lies outside the record.
    std::span<std::uint8_t> bytes(std::size_t offset, std::size_t length);
    std::span<const std::uint8_t> bytes(std::size_t offset, std::size_t length) const;

    // Element i of a block; an element past the block's count is past the record too.
    std::size_t at(const layout_block& block, std::size_t i = 0) const {
        return i < block.count ? block.element(i) : static_cast<std::size_t>(-1);
    }
    // A view of element i alone, offsets counted from its start.
    record_view element(const layout_block& block, std::size_t i = 0) const;

private:
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

} // namespace setup
