/*
 * Moves text between CString and fixed-size byte fields, where a text shorter than its field is
 * followed by zeros. Each write converts to UTF-8, cuts the result at a character boundary and
 * clears the rest of the field, so no bytes of an earlier text remain. Reading stops at the first
 * zero or at the field's end.
 */
#include "setup/record_text.h"

#include "win/strconv.h"

#include <algorithm>
#include <cstring>
#include <string_view>

CString ReadRecordText(const char* field, std::size_t size) {
    if (field == nullptr || size == 0)
        return CString();
    // A field filled to its last byte has no zero, so the search is limited to size.
    const std::string_view bytes(field, ::strnlen(field, size));
    return CString(win::peer_text_to_u16(bytes).c_str());
}

std::string RecordTextBytes(const CString& text) {
    return win::u16_to_utf8(text.str());
}

namespace {

bool continues_character(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// The bytes of the text a field of `size` bytes keeps before its zero: never part of a character.
std::size_t kept_bytes(const std::string& bytes, std::size_t size) {
    std::size_t n = std::min(bytes.size(), size - 1);
    // With size 3, the bytes 61 C3 A9 start at n = 2; byte 2 continues a character, so n drops to
    // 1 and the two-byte letter goes whole.
    while (n > 0 && n < bytes.size() && continues_character(bytes[n]))
        --n;
    return n;
}

} // namespace

void WriteRecordText(char* field, std::size_t size, const CString& text) {
    if (field == nullptr || size == 0)
        return;
    const std::string bytes = RecordTextBytes(text);
    const std::size_t n = kept_bytes(bytes, size);
    std::memcpy(field, bytes.data(), n);
    std::memset(field + n, 0, size - n);
}

// An unedited field keeps its exact bytes, even those that a conversion to CString and back would
// change.
void WriteRecordTextIfEdited(char* field, std::size_t size, const CString& text, const CString& shown) {
    if (text.str() != shown.str())
        WriteRecordText(field, size, text);
}

void WriteRecordTextFilling(char* field, std::size_t size, const CString& text) {
    if (field == nullptr || size == 0)
        return;
    const std::string bytes = RecordTextBytes(text);
    // Passing size + 1 gives back the byte held for the zero, so a text may fill the field.
    const std::size_t n = kept_bytes(bytes, size + 1);
    std::memcpy(field, bytes.data(), n);
    std::memset(field + n, 0, size - n);
}

// Counts characters, not bytes: each UTF-8 character has one byte that is not a continuation.
std::size_t RecordTextFit(const CString& text, std::size_t size) {
    if (size == 0)
        return 0;
    const std::string bytes = RecordTextBytes(text);
    const std::size_t n = kept_bytes(bytes, size);
    return static_cast<std::size_t>(std::count_if(bytes.begin(),
                                                  bytes.begin() + static_cast<std::ptrdiff_t>(n),
                                                  [](char b) { return !continues_character(b); }));
}
