/*
 * Converts between UTF-8, Latin-1 and UTF-16, both for the Windows conversion functions and for
 * the helpers in namespace win. Two loops, decode_all() and encode_all(), carry the UTF-8 work one
 * code point at a time, and a mode tells them whether invalid input fails, becomes U+FFFD or is
 * escaped. The Windows functions choose between the first two by their flags; the file name
 * helpers use the third, so that bytes survive the way to UTF-16 and back.
 */
#include "win/strconv.h"

#include <cstring>

namespace {

constexpr char32_t replacement = 0xFFFD;

// Decodes one UTF-8 sequence at text[pos]; returns false for an invalid one (overlong forms,
// surrogates and values above U+10FFFF included) and then consumes a single byte.
bool decode_utf8(std::string_view text, std::size_t& pos, char32_t& cp) {
    auto const b0 = static_cast<unsigned char>(text[pos]);
    if (b0 < 0x80) {
        cp = b0;
        ++pos;
        return true;
    }
    int extra = 0;
    // The smallest value that needs this length. The bytes C0 80 decode to 0, which is below 0x80,
    // and are rejected as overlong.
    char32_t min = 0;
    if ((b0 & 0xE0) == 0xC0) {
        extra = 1;
        cp = b0 & 0x1F;
        min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2;
        cp = b0 & 0x0F;
        min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3;
        cp = b0 & 0x07;
        min = 0x10000;
    } else {
        ++pos;
        return false;
    }
    // The sequence runs past the end of the text. Only the first byte is consumed, so a cut-off E2
    // 82 counts as two invalid bytes.
    if (pos + static_cast<std::size_t>(extra) >= text.size()) {
        ++pos;
        return false;
    }
    for (int i = 1; i <= extra; ++i) {
        auto const b = static_cast<unsigned char>(text[pos + static_cast<std::size_t>(i)]);
        if ((b & 0xC0) != 0x80) {
            ++pos;
            return false;
        }
        // Each further byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++pos;
        return false;
    }
    pos += static_cast<std::size_t>(extra) + 1;
    return true;
}

// U+1F600 leaves 0xF600 after the subtraction, which gives the pair D83D DE00. An escaped byte
// takes the other branch and stays a single unit.
void append_u16(std::u16string& out, char32_t cp) {
    if (cp >= 0x10000) {
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(cp));
    }
}

// Expects no surrogates; encode_all() has combined or replaced them before this call.
void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// What a conversion does with what the other side cannot hold.
enum class invalid {
    fail,    // the conversion fails
    replace, // U+FFFD
    escape,  // a byte of an invalid UTF-8 sequence is the lone surrogate U+DC00 + byte, and back
};
// The lone surrogates an escaped byte becomes (the bytes 0x80 to 0xFF: a smaller one is ASCII).
constexpr char16_t escaped_first = 0xDC80;
constexpr char16_t escaped_last = 0xDCFF;

// Decodes UTF-8; false when invalid input was met and it fails.
bool decode_all(std::string_view in, invalid mode, std::u16string& out) {
    std::size_t pos = 0;
    while (pos < in.size()) {
        // Read before decoding, which moves pos. An invalid byte is at least 0x80, so its escape
        // lies between escaped_first and escaped_last: 0xFF becomes 0xDCFF.
        const auto byte = static_cast<unsigned char>(in[pos]);
        char32_t cp = 0;
        if (!decode_utf8(in, pos, cp)) {
            if (mode == invalid::fail)
                return false;
            cp = mode == invalid::escape ? char32_t{0xDC00} + byte : replacement;
        }
        append_u16(out, cp);
    }
    return true;
}

// On failure, out keeps what was converted so far, and the caller must discard it.
bool encode_all(std::u16string_view in, invalid mode, std::string& out) {
    for (std::size_t i = 0; i < in.size(); ++i) {
        char32_t cp = in[i];
        // A pair is tested first, so its low half is never taken for an escaped byte: D83D DE00
        // becomes 0x10000 + 0xF400 + 0x200, which is U+1F600.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < in.size() && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (in[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            if (mode == invalid::fail)
                return false;
            // Turns the escape back into its one raw byte, bypassing the UTF-8 encoding. Other
            // lone surrogates are replaced in this mode too.
            if (mode == invalid::escape && cp >= escaped_first && cp <= escaped_last) {
                out.push_back(static_cast<char>(cp - 0xDC00));
                continue;
            }
            cp = replacement;
        }
        append_utf8(out, cp);
    }
    return true;
}

std::u16string decoded(std::string_view in, invalid mode) {
    std::u16string out;
    // Enough for any input: no byte yields more than one unit, and four-byte sequences yield two.
    out.reserve(in.size());
    // The result can be ignored because the callers pass only modes that do not fail.
    decode_all(in, mode, out);
    return out;
}

std::string encoded(std::u16string_view in, invalid mode) {
    std::string out;
    out.reserve(in.size());
    encode_all(in, mode, out);
    return out;
}

invalid mode_of(bool strict) {
    return strict ? invalid::fail : invalid::replace;
}

// The system, OEM and thread code pages are all treated as UTF-8 here.
bool is_utf8_page(UINT cp) {
    return cp == CP_ACP || cp == CP_OEMCP || cp == CP_THREAD_ACP || cp == CP_UTF8;
}

} // namespace

int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                        LPWSTR lpWideCharStr, int cchWideChar) {
    if (lpMultiByteStr == nullptr || cbMultiByte == 0 || cbMultiByte < -1 || cchWideChar < 0 ||
        (cchWideChar > 0 && lpWideCharStr == nullptr))
        return 0;
    // With -1 the terminating NUL is converted and counted, so "ab" gives 3; with an explicit
    // length no NUL is added.
    std::size_t const len =
        cbMultiByte == -1 ? std::strlen(lpMultiByteStr) + 1 : static_cast<std::size_t>(cbMultiByte);
    std::string_view const in(lpMultiByteStr, len);
    std::u16string out;
    if (is_utf8_page(CodePage)) {
        if (!decode_all(in, mode_of((dwFlags & MB_ERR_INVALID_CHARS) != 0), out))
            return 0;
    } else if (CodePage == CP_LATIN1) {
        out = win::latin1_to_u16(in);
    } else {
        return 0;
    }
    // A size of zero asks for the number of units needed. Invalid input in strict mode has already
    // returned 0 by then.
    if (cchWideChar == 0)
        return static_cast<int>(out.size());
    // The output is built in full first, so a buffer that is too small is left untouched.
    if (out.size() > static_cast<std::size_t>(cchWideChar))
        return 0;
    std::memcpy(lpWideCharStr, out.data(), out.size() * sizeof(WCHAR));
    return static_cast<int>(out.size());
}

int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                        LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR /*lpDefaultChar*/,
                        BOOL* lpUsedDefaultChar) {
    // Cleared before the checks, so the caller finds a defined value on failure too.
    if (lpUsedDefaultChar != nullptr)
        *lpUsedDefaultChar = FALSE;
    if (lpWideCharStr == nullptr || cchWideChar == 0 || cchWideChar < -1 || cbMultiByte < 0 ||
        (cbMultiByte > 0 && lpMultiByteStr == nullptr))
        return 0;
    std::size_t const len =
        cchWideChar == -1 ? win::wcslen16(lpWideCharStr) + 1 : static_cast<std::size_t>(cchWideChar);
    std::u16string_view const in(lpWideCharStr, len);
    std::string out;
    if (is_utf8_page(CodePage)) {
        if (!encode_all(in, mode_of((dwFlags & WC_ERR_INVALID_CHARS) != 0), out))
            return 0;
    } else if (CodePage == CP_LATIN1) {
        // Goes unit by unit, so a character stored as a surrogate pair becomes two question marks.
        // The caller's default character is not used.
        for (char16_t c : in) {
            bool const fits = c < 0x100;
            if (!fits && lpUsedDefaultChar != nullptr)
                *lpUsedDefaultChar = TRUE;
            out.push_back(fits ? static_cast<char>(c) : '?');
        }
    } else {
        return 0;
    }
    if (cbMultiByte == 0)
        return static_cast<int>(out.size());
    if (out.size() > static_cast<std::size_t>(cbMultiByte))
        return 0;
    std::memcpy(lpMultiByteStr, out.data(), out.size());
    return static_cast<int>(out.size());
}

namespace win {

bool is_valid_utf8(std::string_view bytes) {
    std::size_t pos = 0;
    char32_t cp = 0;
    while (pos < bytes.size())
        if (!decode_utf8(bytes, pos, cp))
            return false;
    return true;
}

std::u16string utf8_to_u16(std::string_view text) {
    return decoded(text, invalid::replace);
}

std::string u16_to_utf8(std::u16string_view text) {
    return encoded(text, invalid::replace);
}

// Together with file_name_to_bytes() this gives back the exact bytes of a name, even one that is
// not valid UTF-8.
std::u16string file_name_to_u16(std::string_view bytes) {
    return decoded(bytes, invalid::escape);
}

std::string file_name_to_bytes(std::u16string_view name) {
    return encoded(name, invalid::escape);
}

// The round trip changes only lone surrogates, among them the escaped bytes of file names, which
// become U+FFFD.
std::u16string displayable(std::u16string_view text) {
    return utf8_to_u16(u16_to_utf8(text));
}

std::u16string latin1_to_u16(std::string_view bytes) {
    std::u16string out;
    out.reserve(bytes.size());
    for (char c : bytes)
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    return out;
}

// The choice is made for the whole text: one invalid sequence makes all of it Latin-1. A lone byte
// E9 thus becomes U+00E9.
std::u16string peer_text_to_u16(std::string_view bytes) {
    return is_valid_utf8(bytes) ? utf8_to_u16(bytes) : latin1_to_u16(bytes);
}

std::string peer_text_to_utf8(std::string_view bytes) {
    return is_valid_utf8(bytes) ? std::string(bytes) : u16_to_utf8(latin1_to_u16(bytes));
}

// Stands in for wcslen(), whose wchar_t is 32 bits wide on Linux. The text must not be null and
// must end in a zero unit.
std::size_t wcslen16(const WCHAR* text) {
    std::size_t n = 0;
    while (text[n] != 0)
        ++n;
    return n;
}

} // namespace win
