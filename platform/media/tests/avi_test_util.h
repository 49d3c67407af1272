/*
 * Byte-level helpers for building a file, passing its path on and checking what came out.
 */
#pragma once
// Temporary folders, UTF-16 paths and program runs for the AVI tests.

#include "win/windef.h"
#include "test_support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace avi_test {

class temp_dir : public test_support::temp_folder {
public:
    temp_dir() : test_support::temp_folder("avi_test") {}
    std::string file(const std::string& name) const { return *this / name; }
};

// Each byte becomes one UTF-16 unit with no UTF-8 decoding, so s must be plain ASCII.
inline std::u16string wide(const std::string& s) {
    return std::u16string(s.begin(), s.end());
}

// Runs a shell command; its standard output, and whether it exited with 0.
inline bool run(const std::string& cmd, std::string* out = nullptr) {
    FILE* p = popen(cmd.c_str(), "r");
    if (p == nullptr)
        return false;
    char buf[4096];
    std::size_t n;
    // Reads to the end even when out is null; otherwise a talkative child could block on a full
    // pipe.
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        if (out != nullptr)
            out->append(buf, n);
    // pclose gives the wait status, so death by a signal also counts as failure.
    return pclose(p) == 0;
}

// A path that can't be opened gives an empty vector, just as an empty file does.
inline std::vector<BYTE> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_file(const std::string& path, const std::vector<BYTE>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

} // namespace avi_test
