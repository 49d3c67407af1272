#pragma once
// Names of live-save files: the check every channel and file name passes before it joins the save
// folder, and the final name a file gets when saving stops.

#include "xtime/dtime.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

namespace live_save {

// The recorder's times of the pictures a saving got, the earliest and the latest (0 before any): a
// recorder whose clock is set back while it is saved sends a last picture older than its first.
// Noted by the live thread, read by the window's.
class seen_times {
public:
    void clear() {
        earliest_ = 0;
        latest_ = 0;
    }
    // A picture's time; 0 (none given) is not one.
    void note(std::int32_t gmt) {
        if (gmt == 0)
            return;
        std::int32_t e = earliest_.load();
        while ((e == 0 || gmt < e) && !earliest_.compare_exchange_weak(e, gmt)) {
        }
        std::int32_t l = latest_.load();
        while ((l == 0 || gmt > l) && !latest_.compare_exchange_weak(l, gmt)) {
        }
    }
    std::int32_t earliest() const { return earliest_.load(); }
    std::int32_t latest() const { return latest_.load(); }

private:
    std::atomic<std::int32_t> earliest_{0};
    std::atomic<std::int32_t> latest_{0};
};

// The span a saving's files are named with, in the recorder's GMT seconds (0: unknown): from the
// earlier of the recorder's time when saving started and its earliest picture, to `end` (its latest
// picture, else its time when saving stopped), and never ending before it starts.
struct name_span {
    std::int32_t start = 0;
    std::int32_t end = 0;
};
name_span span_to_name(std::int32_t started, std::int32_t earliest, std::int32_t end);

// A name that stays inside the folder it joins: not empty, no path separator, no "..", no
// control characters.
bool name_is_safe(std::string_view name);

// "LV_D%02d_C%02d_%02d%02d%02d%02d%02d%02d_%02d%02d%02d%02d%02d%02d_(%s).avi" of the agent index,
// the channel, the start's and the end's year mod 100, month, day, hour, minute and second, and
// the time-zone text. A file left incomplete ends in "_incomplete.avi" instead, so its name says
// so. Separators, control characters and ".." of the zone text become '_'. Empty when the name
// would not fit.
std::string final_name(int agent, int channel, const _sDVR_DTIME& start, const _sDVR_DTIME& end,
                       std::string_view zone_text, bool incomplete = false);

// Renames the file `from` to `name` in `folder` (which ends with a separator), never over another
// file: when the name is taken (two savings whose times could not be read), the first free one of
// "<name>_2.avi", "<name>_3.avi", ... The folder's entries then reach the disk. Answers the path the
// file has now: `from` when it could not be renamed.
std::string rename_to_free_name(const std::string& from, const std::string& folder, const std::string& name);

} // namespace live_save
