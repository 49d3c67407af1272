#pragma once
// The MPEG-4 recorder's pictures and sound: a moving test picture encoded once per process with
// libavcodec's MPEG-4 part 2 encoder, and a tone encoded as 8 kHz mu-law.

#include <string>
#include <vector>

namespace sim {

struct test_clip {
    int width = 0;
    int height = 0;
    int key_interval = 0;            // every key_interval-th frame is a key frame, the first one too
    std::vector<std::string> frames; // one encoded picture each, no B-frames
    std::vector<bool> key;
    std::string audio; // 100 ms of mu-law (800 bytes)
};

// Encodes at the first call; later calls return the same clip. Empty frames when no encoder.
const test_clip& mpeg4_test_clip();

} // namespace sim
