/*
 * Reads numbers and texts from one ini file through the profile functions. The object holds just
 * the path, which goes along with each read.
 */
#include "config/config_file.h"

#include "win/profile.h"
#include "win/strconv.h"

#include <vector>

namespace config {

config_file::config_file(std::string path) : path_(std::move(path)) {}

UINT config_file::read_int(const char* section, const char* key, INT default_value) const {
    return GetPrivateProfileIntA(section, key, default_value, path_.c_str());
}

std::u16string config_file::read_text(const char* section, const char* key,
                                      const char16_t* default_value) const {
    // The wide call needs UTF-16, so path, section and key are converted from UTF-8; the default
    // already is.
    std::u16string const file = win::utf8_to_u16(path_);
    std::u16string const sec = win::utf8_to_u16(section);
    std::u16string const k = win::utf8_to_u16(key);
    std::vector<WCHAR> buf(text_buffer_units, 0);
    DWORD const n = GetPrivateProfileStringW(sec.c_str(), k.c_str(), default_value, buf.data(),
                                             text_buffer_units, file.c_str());
    // n leaves out the terminating null, so the unused rest of the buffer stays out of the result.
    return std::u16string(buf.data(), n);
}

UINT config_file::read_text_number(const char* section, const char* key,
                                   const char16_t* default_value) const {
    // The default passes through the same parsing, so u"5" for an absent key gives 5.
    return win::profile_int(win::u16_to_utf8(read_text(section, key, default_value)));
}

} // namespace config
