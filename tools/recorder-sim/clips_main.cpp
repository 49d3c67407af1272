// Encodes the simulated recorders' clips into a folder once, for every later process of the build to
// read (sim/test_clip.h): sim-clips FOLDER.
#include "sim/test_clip.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: sim-clips FOLDER\n");
        return 2;
    }
    std::error_code error;
    std::filesystem::create_directories(argv[1], error);
    if (error || !sim::write_test_clips(argv[1])) {
        std::fprintf(stderr, "sim-clips: the clips could not all be written into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
