#include "test_support/file_contents.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

namespace test_support {

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string read_file_start(const std::string& path, std::size_t most) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    std::ifstream in(path, std::ios::binary);
    std::string bytes(most, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(most));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

std::vector<std::filesystem::path> files_ending(const std::filesystem::path& folder,
                                                std::string_view extension) {
    std::vector<std::filesystem::path> out;
    std::error_code e;
    for (const auto& f : std::filesystem::directory_iterator(folder, e))
        if (f.path().filename().string().ends_with(extension))
            out.push_back(f.path());
    std::sort(out.begin(), out.end());
    return out;
}

std::size_t files_larger_than(const std::filesystem::path& folder, std::uintmax_t bytes) {
    std::size_t larger = 0;
    std::error_code e;
    for (const auto& f : std::filesystem::directory_iterator(folder, e)) {
        std::error_code size_error;
        const std::uintmax_t size = std::filesystem::file_size(f.path(), size_error);
        larger += !size_error && size > bytes;
    }
    return larger;
}

} // namespace test_support
