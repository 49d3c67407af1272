#pragma once
// Where a channel's live saving holds no pictures although the recorder's stream has them every second:
// read from the files written, inside each file and between one file and the next (a saving that went
// on through a reconnect in a new file), so that the person is told what is missing.

#include "avi_backup/avi_writer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace live_save {

// A span without pictures: the time of the last picture before it and of the first one after it (GMT
// milliseconds), and the zone and DST mode of the file that tells them.
struct picture_hole {
    int channel = 0;
    std::uint64_t from_ms = 0;
    std::uint64_t to_ms = 0;
    std::int32_t zone = -1;
    std::int32_t dst = -1;
};

// The holes of a channel's files, each summarized with gaps of `gap_ms` (avi_backup::summarize), in the
// order they were saved: those inside each file, and those of more than `gap_ms` between a file's last
// picture and the next file's first one. Files without a picture are passed over.
std::vector<picture_hole> holes_of(int channel, const std::vector<avi_backup::file_summary>& files,
                                   std::uint64_t gap_ms);

// "YYYY-MM-DD hh:mm:ss" of a GMT millisecond in a zone of the time class, with its DST mode.
std::string local_time_text(std::uint64_t ms, std::int32_t zone, std::int32_t dst);

} // namespace live_save
