/*
 * Makes a uniquely named folder under the system's temporary directory and removes it with its
 * contents on destruction; the other methods build paths in it and write or read whole files as
 * bytes.
 */
#include "test_support/temp_folder.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace test_support {

temp_folder::temp_folder(std::string_view prefix) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    // mkdtemp fills in the X's in place. If it fails, path_ stays empty and the destructor removes
    // nothing.
    if (char* made = ::mkdtemp(pattern.data()))
        path_ = made;
}

temp_folder::~temp_folder() {
    std::error_code ignored;
    if (!path_.empty())
        std::filesystem::remove_all(path_, ignored);
}

std::string temp_folder::operator/(std::string_view name) const {
    return path_ + "/" + std::string(name);
}

void temp_folder::put(std::string_view name, std::string_view content) const {
    std::ofstream(*this / name, std::ios::binary | std::ios::trunc)
        .write(content.data(), static_cast<std::streamsize>(content.size()));
}

std::string temp_folder::contents(std::string_view name) const {
    std::ifstream in(*this / name, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

} // namespace test_support
