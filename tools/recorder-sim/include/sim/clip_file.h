#pragma once
// A channel's encoded clip as a file. The build encodes every clip once (sim-clips) and each later
// process reads the file instead of encoding again: under the sanitizers one H.264 clip costs seconds
// of processor, and most processes that run a simulated recorder need several.

#include "sim/test_clip.h"

#include <optional>
#include <string>
#include <string_view>

namespace sim {

// The file's bytes: a magic with the format's version, the width, height and key interval, the
// pictures (each its key flag, length and bytes), then the sound (length and bytes); every number is
// little-endian.
std::string clip_file_bytes(const test_clip& clip);

// The clip the bytes hold; nothing unless they are one whole clip file, every count and length
// checked against what is left.
std::optional<test_clip> read_clip_file(std::string_view bytes);

} // namespace sim
