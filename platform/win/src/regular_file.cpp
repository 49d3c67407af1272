/*
 * Helpers for files that must be regular ones: opening them, reading at a given offset, renaming
 * without overwriting and syncing a folder. Descriptors are held by unique_fd, so early returns
 * close them. Failures come back as results, with the cause of a failed system call in errno.
 */
#include "win/regular_file.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace win {

// Closes the descriptor held so far; a negative value means none is held.
void unique_fd::reset(int fd) {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = fd;
}

file_open open_regular_file(const char* path, int flags, unique_fd& fd, struct stat* st) {
    // Emptied first and set only at the end, so on failure the caller holds no descriptor.
    fd.reset();
    if (path == nullptr) {
        errno = EINVAL;
        return file_open::cannot_open;
    }
    struct stat before {};
    if (::stat(path, &before) != 0)
        return file_open::cannot_open;
    // Checked before opening, since opening a device or a FIFO can itself have effects.
    if (!S_ISREG(before.st_mode))
        return file_open::not_regular;
    // The path may name something else by now: O_NONBLOCK keeps a FIFO from blocking the open, and
    // the fstat() below checks what was really opened.
    unique_fd opened(::open(path, flags | O_CLOEXEC | O_NONBLOCK));
    if (!opened)
        return file_open::cannot_open;
    struct stat now {};
    if (::fstat(opened.get(), &now) != 0)
        return file_open::cannot_open;
    if (!S_ISREG(now.st_mode))
        return file_open::not_regular;
    if (st != nullptr)
        *st = now;
    fd = std::move(opened);
    return file_open::ok;
}

// Returns fewer bytes than asked only at the end of the file; an error gives -1 even after some
// bytes were read. The file position does not move.
long read_up_to(int fd, std::uint64_t offset, void* data, std::size_t size) {
    auto* p = static_cast<unsigned char*>(data);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::pread(fd, p + done, size - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return static_cast<long>(done);
}

bool read_at(int fd, std::uint64_t offset, void* data, std::size_t size) {
    return read_up_to(fd, offset, data, size) == static_cast<long>(size);
}

long read_file_head(const char* path, void* data, std::size_t size) {
    unique_fd fd;
    if (open_regular_file(path, O_RDONLY, fd) != file_open::ok)
        return -1;
    return read_up_to(fd.get(), 0, data, size);
}

bool sync_folder_of(const std::string& path) {
    // "a/b" gives "a", "/b" gives "/" and "b" gives ".".
    const std::size_t cut = path.find_last_of('/');
    const std::string folder = cut == std::string::npos ? "." : cut == 0 ? "/" : path.substr(0, cut);
    unique_fd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd)
        return false;
    // EINVAL means that this folder cannot be synced at all, which counts as success.
    return ::fsync(fd.get()) == 0 || errno == EINVAL;
}

bool rename_no_replace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
        if (errno != EINVAL && errno != ENOSYS)
            return false;
        // A file system without that rename: a second name, which is never made over a file, then
        // the first name goes.
        if (::link(from.c_str(), to.c_str()) != 0)
            return false;
        if (::unlink(from.c_str()) != 0) {
            // Saved because taking back the second name can overwrite errno.
            const int error = errno;
            ::unlink(to.c_str());
            errno = error;
            return false;
        }
    }
    // The rename has succeeded, so a failed sync changes neither the result nor errno.
    const int error = errno;
    sync_folder_of(to);
    errno = error;
    return true;
}

} // namespace win
