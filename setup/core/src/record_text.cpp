#include "setup/record_text.h"

#include "win/strconv.h"

#include <algorithm>
#include <cstring>
#include <string_view>

CString ReadRecordText(const char* field, std::size_t size) {
    if (field == nullptr || size == 0)
        return CString();
    const std::string_view bytes(field, ::strnlen(field, size));
    return CString(win::peer_text_to_u16(bytes).c_str());
}

std::string RecordTextBytes(const CString& text) {
    return win::u16_to_utf8(text.str());
}

void WriteRecordText(char* field, std::size_t size, const CString& text) {
    if (field == nullptr || size == 0)
        return;
    const std::string bytes = RecordTextBytes(text);
    std::size_t n = std::min(bytes.size(), size - 1);
    while (n > 0 && n < bytes.size() && (static_cast<unsigned char>(bytes[n]) & 0xC0) == 0x80)
        --n;
    std::memcpy(field, bytes.data(), n);
    std::memset(field + n, 0, size - n);
}
