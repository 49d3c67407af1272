#pragma once
// A file's whole contents: read in one call, and replaced in one step (the new contents are written
// and flushed beside the file and renamed over it, so readers see the old file or the new one,
// never a part).

#include <string>
#include <string_view>
#include <sys/types.h>

namespace win {

// False when the file cannot be opened or a read fails.
bool read_file_contents(const std::string& path, std::string& content);

// `mode` < 0 keeps the old file's permissions (or the umask's for a new file).
bool replace_file_contents(const std::string& path, std::string_view data, int mode = -1);

} // namespace win
