#pragma once
// A file's whole contents as the tests read them back: what a program wrote, said or saved.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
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

// The bound on the program's own end that a program folder's config.ini names ([EXIT] STOP_LIMIT_MS);
// none when it names none.
std::optional<std::chrono::milliseconds> stop_limit(const std::string& program_folder);
// That bound set to `limit`, in a copy that replaces the file (the build's own file, which an installed
// folder may link to, stays); false when the file names no bound or cannot be written.
bool set_stop_limit(const std::string& program_folder, std::chrono::milliseconds limit);

} // namespace test_support
