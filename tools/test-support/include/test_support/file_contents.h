#pragma once
// A file's whole contents as the tests read them back: what a program wrote, said or saved.

#include <cstddef>
#include <string>

namespace test_support {

// Every byte of the file; empty when it cannot be read.
std::string read_file(const std::string& path);

// The first `most` bytes of a regular file; empty for anything else (a pipe is never opened), so a
// test can look at what stands at a path without waiting on it or reading a huge file whole.
std::string read_file_start(const std::string& path, std::size_t most = 1 << 16);

} // namespace test_support
