#pragma once
// A file's whole contents as the tests read them back: what a program wrote, said or saved.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace test_support {

// Every byte of the file; empty when it cannot be read.
std::string read_file(const std::string& path);

// The first `most` bytes of a regular file; empty for anything else (a pipe is never opened), so a
// test can look at what stands at a path without waiting on it or reading a huge file whole.
std::string read_file_start(const std::string& path, std::size_t most = 1 << 16);

// The files of a folder whose names end with `extension` (".avi"), by name; none when it cannot be read.
std::vector<std::filesystem::path> files_ending(const std::filesystem::path& folder,
                                                std::string_view extension);

// How many files of a folder hold more than `bytes` (a saving's files that hold pictures past their
// header).
std::size_t files_larger_than(const std::filesystem::path& folder, std::uintmax_t bytes);

} // namespace test_support
