#pragma once
// Names of live-save files: the check every channel and file name passes before it joins the save
// folder, and the final name a file gets when saving stops.

#include "avi_backup/avi_writer.h"
#include "xtime/dtime.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace live_save {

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

// The local date and time of a GMT millisecond in a zone of the time class, with its DST mode.
_sDVR_DTIME local_time(std::uint64_t ms, std::int32_t zone, std::int32_t dst);

// The final name of a saved file from its own pictures (avi_backup::summarize): their earliest and latest
// local times in the zone the file records (a recorder's clock set back while it saved puts the last
// picture before the first; the name never ends before it starts). Empty when it holds no picture.
std::string final_name_of_pictures(const avi_backup::file_summary& pictures, int agent, int channel,
                                   bool incomplete);

// The name a channel's file has while it is saved, before its final one ("LIVEBACKUP_D00_C00.avi").
std::string working_name(int agent, int channel);

// The n-th name of the row a name takes when it is in use: the name itself (n = 1), then "<stem>_2<ext>",
// "<stem>_3<ext>", ...
std::string numbered_name(const std::string& name, int n);
// Enough tries for any number of savings of one name a folder holds in practice.
inline constexpr int most_name_tries = 1000;

// A name in `folder` (which ends with a separator) that no file has, taken at once by an empty file of
// its own so that no writer's file is written over: the first free one of numbered_name(name, 1, 2, ...).
// Empty when none could be taken. (A saving holds the names of its files: held_file.)
std::string take_free_name(const std::string& folder, const std::string& name);

// Renames the file `from` to `name` in `folder` (which ends with a separator), never over another
// file: when the name is taken (two savings whose times could not be read), the first free one of
// "<name>_2.avi", "<name>_3.avi", ... The folder's entries then reach the disk. Answers the path the
// file has now: `from` when it could not be renamed.
std::string rename_to_free_name(const std::string& from, const std::string& folder, const std::string& name);

} // namespace live_save
