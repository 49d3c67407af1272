#pragma once
// Files someone named: opened without ever waiting on them (a FIFO, a device) and kept only when they
// are regular files; their first bytes read; and the entries of a folder forced to the disk once a
// file was created or renamed in it, so the name outlives a power loss as the data does.

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/stat.h>

namespace win {

// A file descriptor that closes with its owner.
class unique_fd {
public:
    unique_fd() = default;
    explicit unique_fd(int fd) : fd_(fd) {}
    ~unique_fd() { reset(); }
    unique_fd(unique_fd&& other) noexcept : fd_(other.release()) {}
    unique_fd& operator=(unique_fd&& other) noexcept {
        if (this != &other)
            reset(other.release());
        return *this;
    }
    unique_fd(const unique_fd&) = delete;
    unique_fd& operator=(const unique_fd&) = delete;

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset(int fd = -1);

private:
    int fd_ = -1;
};

enum class file_open { ok, cannot_open, not_regular };

// Opens `path` with `flags` (O_RDONLY or O_RDWR; close-on-exec and non-blocking are added) when it is a
// regular file. What is not (a FIFO, a device, a folder) is refused before it is opened, as even a
// non-blocking open wakes a FIFO's writer, and looked at again once open, in case the name stands for
// something else by then. `st` gets the open file's status. On cannot_open errno says why.
file_open open_regular_file(const char* path, int flags, unique_fd& fd, struct stat* st = nullptr);

// Reads `size` bytes at `offset`, however the system splits the read: false on an error or when the
// file ends first.
bool read_at(int fd, std::uint64_t offset, void* data, std::size_t size);
// Up to `size` bytes at `offset`: how many were read (fewer where the file ends), -1 on an error.
long read_up_to(int fd, std::uint64_t offset, void* data, std::size_t size);

// Up to `size` bytes from the start of a regular file: how many were read (fewer for a shorter file),
// -1 when it is no regular file or cannot be read.
long read_file_head(const char* path, void* data, std::size_t size);

// Forces the entries of the folder that holds `path` to the disk, after `path` was created or renamed
// there. A file system that cannot sync a folder has nothing to lose: true. Otherwise false with errno.
bool sync_folder_of(const std::string& path);

// Renames `from` to `to` only while no file has that name: never replaces one (false with errno
// EEXIST); the folder's entries then reach the disk.
bool rename_no_replace(const std::string& from, const std::string& to);

} // namespace win
