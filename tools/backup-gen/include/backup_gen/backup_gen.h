#pragma once
// Backup files for tests, benchmarks and demos: video samples with the recorder's 24-byte frame
// header (in-house, MPEG-4, JPEG or H.264 payloads), mu-law audio, gaps in the recording, written
// through the recorder SDK's own AVI builder and signed as the suite's writers sign.

#include "TIRVANLIB.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace backup_gen {

using bytes = std::vector<std::uint8_t>;

enum class payload_kind {
    inhouse, // the recorder's own intra/inter format
    mpeg4,   // MPEG-4 part 2 from libavcodec
    jpeg,    // one JPEG picture per sample
    h264,    // whole H.264 frames with their parameter sets (stream type 8)
    none,    // samples with a header and no payload
};

// One video sample: its header (the payload size is filled in when written), its payload and
// the mu-law bytes written after it.
struct sample {
    _sZRV_FRAME_HEADER header{};
    bytes payload;
    bool key = false;
    std::size_t audio_after = 0;
};

struct gap {
    int after_second; // counted from the start of the recording
    int seconds;      // recorded time left out
};

struct options {
    std::string fourcc = "IMM4"; // IMM4 or IMM6
    int video_type = 1;          // header byte 10
    int stream_type = 0;         // 8: H.264 frames
    int channel = 0;
    payload_kind payload = payload_kind::inhouse;
    int seconds = 2;                  // recorded seconds
    int fps = 0;                      // pictures per second; 0: the video type's rate, rounded
    int key_every = 0;                // pictures between key frames; 0: one a second
    std::uint32_t start = 1272895329; // 2010-05-03 14:02:09 GMT
    BYTE rate_code = 30;
    bool audio = true; // 8,000 mu-law bytes a second, spread over the pictures
    std::vector<gap> gaps;
    int padding = 0; // empty video samples after each picture, as a live-saved file pads its time
    std::int32_t zone = 29;
    std::int32_t dst = 0;
    bool sign = true;
    unsigned seed = 1;
};

// Size in pixels of the pictures of a video type (0 x 0 for types without a decoding size).
struct picture_size {
    int width;
    int height;
};
picture_size encoded_size(int video_type);

// The samples of a recording as the options describe it. Throws std::runtime_error when an
// encoder is missing or refuses the size.
std::vector<sample> plan(const options& o);

// A mu-law tone of `count` bytes starting at sample `first`.
bytes tone(std::size_t first, std::size_t count);

// Writes the samples (and their audio) into a backup file at `path`, then signs it when asked.
// False with `error` set on failure.
bool write(const std::string& path, const options& o, const std::vector<sample>& samples, std::string& error);

} // namespace backup_gen
