#pragma once
// A copy of the build's program folder for a test that changes what lies beside the program or runs it
// as installed: each file hard-linked (copied where no link can be made), so the build's own stay.
#include <filesystem>

inline void copy_program_folder(const std::filesystem::path& from, const std::filesystem::path& to) {
    namespace fs = std::filesystem;
    fs::create_directories(to);
    for (const auto& entry : fs::directory_iterator(from)) {
        if (!entry.is_regular_file())
            continue;
        std::error_code linked;
        fs::create_hard_link(entry.path(), to / entry.path().filename(), linked);
        if (linked)
            fs::copy_file(entry.path(), to / entry.path().filename());
    }
}
