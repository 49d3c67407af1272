/*
 * Reads files whole or in part, lists and measures the entries of a folder, and reads or rewrites
 * one setting in a program folder's config.ini. A file that cannot be opened reads as empty text,
 * so callers cannot tell it from an empty file. The setting's reader and writer share one search
 * that yields a byte range, and the writer replaces just that range.
 */
#include "test_support/file_contents.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string_view>
#include <sys/stat.h>
#include <utility>

namespace test_support {

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string read_file_start(const std::string& path, std::size_t most) {
    struct stat st {};
    // Checked before opening: opening a pipe for reading would block until a writer came.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    std::ifstream in(path, std::ios::binary);
    std::string bytes(most, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(most));
    // A file shorter than most leaves fewer bytes: 10 bytes read with most at 64 give a string of
    // 10.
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
    // Directory order is unspecified, so sorting gives callers the same list each time.
    std::sort(out.begin(), out.end());
    return out;
}

std::size_t files_larger_than(const std::filesystem::path& folder, std::uintmax_t bytes) {
    std::size_t larger = 0;
    std::error_code e;
    for (const auto& f : std::filesystem::directory_iterator(folder, e)) {
        std::error_code size_error;
        const std::uintmax_t size = std::filesystem::file_size(f.path(), size_error);
        // Adds 0 or 1; an entry whose size cannot be read counts as not larger.
        larger += !size_error && size > bytes;
    }
    return larger;
}

namespace {

constexpr std::string_view stop_limit_key = "STOP_LIMIT_MS=";

// Where the bound's value stands in config.ini's text: its first byte and its length.
std::optional<std::pair<std::size_t, std::size_t>> stop_limit_value(const std::string& text) {
    const std::size_t at = text.find(stop_limit_key);
    if (at == std::string::npos)
        return std::nullopt;
    // With "STOP_LIMIT_MS=500\r\n" at the start of the text, the value begins at 14 and its length
    // is 3.
    const std::size_t value = at + stop_limit_key.size();
    const std::size_t end = text.find_first_of("\r\n", value);
    return std::pair{value, (end == std::string::npos ? text.size() : end) - value};
}

} // namespace

std::optional<std::chrono::milliseconds> stop_limit(const std::string& program_folder) {
    const std::string text = read_file(program_folder + "/config.ini");
    const auto value = stop_limit_value(text);
    if (!value)
        return std::nullopt;
    return std::chrono::milliseconds(std::atoi(text.substr(value->first, value->second).c_str()));
}

bool set_stop_limit(const std::string& program_folder, std::chrono::milliseconds limit) {
    const std::string file = program_folder + "/config.ini";
    std::string text = read_file(file);
    const auto value = stop_limit_value(text);
    if (!value)
        return false;
    text.replace(value->first, value->second, std::to_string(limit.count()));
    std::error_code error;
    // Unlinking first puts the text in a new file, so another hard link to the old one keeps its
    // content.
    std::filesystem::remove(file, error);
    std::ofstream out(file, std::ios::binary);
    out << text;
    return static_cast<bool>(out.flush());
}

} // namespace test_support
