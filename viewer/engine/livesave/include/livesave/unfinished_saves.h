#pragma once
// Files a saving left unfinished (the program was killed, crashed or lost power while it wrote them):
// found in the save folder when the viewer starts, completed from what reached the disk and renamed
// so their names say they are incomplete.

#include <string>
#include <vector>

namespace live_save {

// The name an unfinished file gets once completed: a live-save file's final name (its first and last
// picture's local times in the recorder's zone) marked incomplete, any other name with
// "_incomplete" before its extension. Empty when `name` needs none.
std::string incomplete_name(const std::string& folder, const std::string& name);

// Completes every unfinished AVI backup file of `folder` that no writer holds and renames it (never
// over another file); answers the paths they have now. A completed live-save file the program ended
// before naming gets its final name as well (not answered: it is whole).
std::vector<std::string> complete_unfinished_files(const std::string& folder);

} // namespace live_save
