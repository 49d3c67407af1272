#pragma once
// Conversions between the suite's narrow texts (UTF-8, the ANSI code page of this build) and its
// wide texts (UTF-16).

#include "win/windef.h"

#include <string>
#include <string_view>

constexpr UINT CP_ACP = 0;
constexpr UINT CP_OEMCP = 1;
constexpr UINT CP_THREAD_ACP = 3;
constexpr UINT CP_UTF8 = 65001;
constexpr UINT CP_LATIN1 = 28591;

constexpr DWORD MB_ERR_INVALID_CHARS = 0x00000008;
constexpr DWORD WC_ERR_INVALID_CHARS = 0x00000080;

// Returns the number of units written (or needed when cchWideChar is 0), counting the terminator
// when cbMultiByte is -1; 0 on failure (buffer too small, unknown code page, invalid input with
// MB_ERR_INVALID_CHARS). Invalid UTF-8 otherwise becomes U+FFFD.
int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                        LPWSTR lpWideCharStr, int cchWideChar);

// Same contract in the other direction; a lone surrogate becomes U+FFFD (or fails with
// WC_ERR_INVALID_CHARS). The default-character arguments have no use for UTF-8: the default is
// ignored and *lpUsedDefaultChar is set to FALSE.
int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                        LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar, BOOL* lpUsedDefaultChar);

namespace win {

bool is_valid_utf8(std::string_view bytes);

// Invalid sequences become U+FFFD.
std::u16string utf8_to_u16(std::string_view text);
// Lone surrogates become U+FFFD.
std::string u16_to_utf8(std::u16string_view text);

// A file name is bytes, not always UTF-8: its valid UTF-8 becomes its characters and each byte of an
// invalid sequence the lone surrogate U+DC00 + byte, which file_name_to_bytes turns back into that
// byte. So every name the file system gives comes back to the same bytes through the wide texts.
std::u16string file_name_to_u16(std::string_view bytes);
std::string file_name_to_bytes(std::u16string_view name);
// A text for people to read: every lone surrogate (an escaped byte of a file name among them) shown
// as U+FFFD.
std::u16string displayable(std::u16string_view text);

std::u16string latin1_to_u16(std::string_view bytes);

// Texts that come from a recorder are plain bytes: UTF-8 when they are valid UTF-8, Latin-1
// otherwise, so an old recorder's 8-bit names still show as something readable.
std::u16string peer_text_to_u16(std::string_view bytes);
std::string peer_text_to_utf8(std::string_view bytes);

// Length of a NUL-terminated wide text.
std::size_t wcslen16(const WCHAR* text);

} // namespace win
