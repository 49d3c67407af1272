/*
 * Allocates each BSTR as one malloc block, made of a 32-bit byte count, the units and a NUL, and
 * hands out a pointer to the units. Freeing and measuring step back over the count from that
 * pointer, so they work only on pointers made here, never on ordinary strings. Null stands for no
 * text and has length 0. com::bstr builds its ownership on these functions.
 */
#include "com/types.h"

#include "win/strconv.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace {
constexpr std::size_t prefix = sizeof(std::uint32_t);
}

BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
    // The byte length must fit its 32-bit prefix.
    if (length > (std::numeric_limits<std::uint32_t>::max() - prefix - 2) / 2)
        return nullptr;
    const std::size_t bytes = std::size_t(length) * 2;
    // "ab" takes 4 + 4 + 2 = 10 bytes: the prefix stores 4, and the caller gets the address 4
    // bytes into the block.
    auto* block = static_cast<unsigned char*>(std::malloc(prefix + bytes + 2));
    if (!block)
        return nullptr;
    const auto byte_length = static_cast<std::uint32_t>(bytes);
    std::memcpy(block, &byte_length, prefix);
    auto* units = reinterpret_cast<OLECHAR*>(block + prefix);
    if (text)
        std::memcpy(units, text, bytes);
    else
        std::memset(units, 0, bytes);
    units[length] = 0;
    return units;
}

BSTR SysAllocString(const OLECHAR* text) {
    if (!text)
        return nullptr;
    UINT length = 0;
    while (text[length])
        ++length;
    return SysAllocStringLen(text, length);
}

void SysFreeString(BSTR text) {
    if (text)
        std::free(reinterpret_cast<unsigned char*>(text) - prefix);
}

UINT SysStringByteLen(BSTR text) {
    if (!text)
        return 0;
    std::uint32_t bytes;
    std::memcpy(&bytes, reinterpret_cast<unsigned char*>(text) - prefix, prefix);
    return bytes;
}

UINT SysStringLen(BSTR text) {
    return SysStringByteLen(text) / 2;
}

namespace com {

bstr::bstr(std::u16string_view text)
    : text_(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
bstr::bstr(std::string_view utf8) : bstr(std::u16string_view(win::utf8_to_u16(utf8))) {}
// view() turns null into empty text, for which the delegated constructor allocates an empty BSTR;
// freeing that again keeps the copy of a null source null.
bstr::bstr(const bstr& other) : bstr(other.view()) {
    if (!other.text_) {
        SysFreeString(text_);
        text_ = nullptr;
    }
}
bstr& bstr::operator=(const bstr& other) {
    if (this != &other) {
        bstr copy(other);
        *this = std::move(copy);
    }
    return *this;
}
bstr& bstr::operator=(bstr&& other) noexcept {
    // Without this check a self-move would free the text it is about to keep.
    if (this != &other) {
        SysFreeString(text_);
        text_ = other.text_;
        other.text_ = nullptr;
    }
    return *this;
}

std::u16string_view bstr_view(BSTR text) {
    return text ? std::u16string_view(text, SysStringLen(text)) : std::u16string_view();
}

} // namespace com
