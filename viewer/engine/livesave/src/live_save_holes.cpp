/*
 * Finds the stretches of a channel's footage that hold no picture, between one file and the next
 * as well as inside each file, and writes times as text in a given zone.
 */
#include "livesave/live_save_holes.h"

#include "livesave/live_save_names.h"

#include <cstdio>

namespace live_save {

std::vector<picture_hole> holes_of(int channel, const std::vector<avi_backup::file_summary>& files,
                                   std::uint64_t gap_ms) {
    std::vector<picture_hole> out;
    const avi_backup::file_summary* before = nullptr;
    for (const avi_backup::file_summary& f : files) {
        if (f.pictures == 0)
            continue;
        // Files are compared in the order given, so they must come sorted by time. With last_ms
        // 10000 and gap_ms 2000, a next start at 12000 is no hole, 12001 is.
        if (before != nullptr && f.first_ms > before->last_ms + gap_ms)
            out.push_back({channel, before->last_ms, f.first_ms, f.zone, f.dst});
        for (const auto& [from, to] : f.gaps)
            out.push_back({channel, from, to, f.zone, f.dst});
        before = &f;
    }
    return out;
}

std::string local_time_text(std::uint64_t ms, std::int32_t zone, std::int32_t dst) {
    const _sDVR_DTIME t = local_time(ms, zone, dst);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                  t.minute, t.second);
    return text;
}

} // namespace live_save
