#pragma once
// A live-save file's name, taken when a saving starts and held until its file has its final name. It is
// created empty and exclusively, so no other saving (another user's program saving into the same folder)
// writes into it, and kept open: the saving knows where its file is now (its folder renamed) or that it
// is gone (deleted), and another program's start, which completes files left unfinished, leaves it alone
// while this one has it (a lock of its own that no writer's lock meets).

#include "avi_backup/avi_writer.h"
#include "win/regular_file.h"

#include <cstdint>
#include <string>

namespace live_save {

class held_file {
public:
    held_file() = default;

    // The first free one of `name`, "<name>_2.avi", "<name>_3.avi", ... in `folder` (which ends with a
    // separator), taken and held. Not held, with the system's reason in `error`, when none could be taken
    // (EEXIST: every one of them is taken).
    static held_file take(const std::string& folder, const std::string& name, int& error);

    bool held() const { return static_cast<bool>(fd_); }
    // The name as it was taken, and its path then.
    const std::string& name() const { return name_; }
    const std::string& taken_path() const { return taken_path_; }
    // Where the file is now: the path it was taken at (through the person's own symbolic links), or where
    // a rename of it, of a folder above it or of a link's target took it; "" when it was deleted (or is
    // not held).
    std::string path_now() const;
    // Deleted: no folder names it any more.
    bool gone() const;
    // Bytes it holds now.
    std::uint64_t size() const;
    // What its header says (not_backup while its writer has not begun it).
    avi_backup::file_state state() const;
    // Lets go of it; `remove_if_empty`: a file still empty (nothing was ever written into it) is removed
    // first, where it is now.
    void release(bool remove_if_empty = false);

    // Whether a running saving, of this program or another, holds the file at `path`.
    static bool held_elsewhere(const std::string& path);

private:
    win::unique_fd fd_;
    std::string name_;
    std::string taken_path_;
    // taken_path_ with its symbolic links resolved when it was taken.
    std::string resolved_path_;
};

// Why a save folder cannot take a saving's files: the system's error number (ENOENT missing, ENOTDIR not
// a folder, EROFS on a read-only disk, EACCES not this user's to write into), 0 when it can.
int save_folder_error(const std::string& folder);

} // namespace live_save
