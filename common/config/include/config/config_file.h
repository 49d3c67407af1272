#pragma once
// Reading of a module's config.ini with the profile reader's rules.

#include "win/windef.h"

#include <string>

namespace config {

// Texts are read through a buffer of 1023 characters, so at most 1022 are kept.
constexpr DWORD text_buffer_units = 1023;

class config_file {
public:
    explicit config_file(std::string path);

    const std::string& path() const { return path_; }

    // The profile integer rule: leading decimal number; the default when absent or empty.
    UINT read_int(const char* section, const char* key, INT default_value) const;
    std::u16string read_text(const char* section, const char* key, const char16_t* default_value) const;
    // A number kept as text: its leading decimal number, 0 when there is none.
    UINT read_text_number(const char* section, const char* key, const char16_t* default_value) const;

private:
    std::string path_;
};

} // namespace config
