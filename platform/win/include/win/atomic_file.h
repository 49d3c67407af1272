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

enum class file_read { ok, cannot_open, not_regular, too_large, failed };
// The whole of a regular file of at most `limit` bytes, for a file someone chose: anything else (a
// FIFO, a device, a folder, a larger file) is refused before a byte of it is read, and a FIFO never
// blocks the caller. `content` changes only on ok.
file_read read_regular_file(const std::string& path, std::size_t limit, std::string& content);

// `mode` < 0 keeps the old file's permissions (or the umask's for a new file). False, with errno
// saying why, when the file was not replaced.
bool replace_file_contents(const std::string& path, std::string_view data, int mode = -1);

} // namespace win
