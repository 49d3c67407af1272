#pragma once
// Profile (INI) files: the reader and writer the suite's settings and language files go through.
// Section and key names compare without regard to ASCII case; the first occurrence of a key wins;
// spaces around a value and one pair of matching quotes are dropped; ';' starts a comment line.
// Files are UTF-8; the wide forms convert at the boundary.

#include "win/windef.h"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Copies the value (or lpDefault, trailing blanks removed) into the buffer and returns its length;
// a value that does not fit is cut and the result is nSize - 1. With a null section the buffer
// receives the section names, with a null key the key names of the section, each NUL-terminated
// with one more NUL at the end; a list that does not fit is cut and the result is nSize - 2.
DWORD GetPrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault, LPSTR lpReturnedString,
                               DWORD nSize, LPCSTR lpFileName);
DWORD GetPrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpDefault,
                               LPWSTR lpReturnedString, DWORD nSize, LPCWSTR lpFileName);

// The value's leading decimal number (optional sign, stops at the first other character, 0 when
// there is no digit, wraps modulo 2^32); nDefault when the key is absent or its value empty.
UINT GetPrivateProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault, LPCSTR lpFileName);
UINT GetPrivateProfileIntW(LPCWSTR lpAppName, LPCWSTR lpKeyName, INT nDefault, LPCWSTR lpFileName);

// Sets a value, keeping every other line of the file as it was. A null value removes the key, a
// null key removes the whole section. The file is replaced in one step (written beside it, then
// renamed), so a failed write leaves the old file whole.
BOOL WritePrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString, LPCSTR lpFileName);
BOOL WritePrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpString, LPCWSTR lpFileName);

namespace win {

// A profile file parsed once, for readers that look up many keys of one file.
class profile {
public:
    static profile parse(std::string_view text);
    // nullopt when the file cannot be read.
    static std::optional<profile> load(const std::string& path);

    // The value of the first occurrence of the key in a section of that name; nullopt when
    // absent (a key line without '=' has no value).
    std::optional<std::string> value(std::string_view section, std::string_view key) const;
    std::vector<std::string> section_names() const;
    std::vector<std::string> key_names(std::string_view section) const;

private:
    struct entry {
        std::string section;
        std::string key;
        std::optional<std::string> value;
    };
    std::vector<std::string> sections_;
    std::vector<entry> entries_;
    // Section and key folded to lower case -> the first entry with them.
    std::unordered_map<std::string, std::size_t> first_;
};

// Integer rule of GetPrivateProfileInt applied to a value text.
UINT profile_int(std::string_view text);

} // namespace win
