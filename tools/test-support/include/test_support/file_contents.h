#pragma once
// A file's whole contents as the tests read them back: what a program wrote, said or saved.

#include <string>

namespace test_support {

// Every byte of the file; empty when it cannot be read.
std::string read_file(const std::string& path);

} // namespace test_support
