#pragma once
// The recorders' pictures and sound: a moving test picture encoded once per process with
// libavcodec's MPEG-4 part 2 encoder or libx264, and a tone encoded as 8 kHz mu-law.

#include <cstdint>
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
// One second of 704 x 480 H.264 (libx264, baseline, 30 pictures, a key frame first), no sound.
const test_clip& h264_test_clip();

// The H.264 clip as a recorder plays it back on channel 0: whole Annex B units at 704 x 480, ten
// pictures a second from `first_gmt` on, then the end of the playback (kind 8) at `first_gmt` + 4;
// interleaved packets for a media script. Empty when there is no encoder.
std::string h264_playback_script(std::uint32_t first_gmt);

} // namespace sim
