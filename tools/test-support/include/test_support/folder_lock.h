#pragma once
// For tests that write files a module reads from its own folder: one test program at a time holds
// the folder through an advisory lock file, and the files it wrote are removed when it lets go.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace test_support {

class folder_lock {
public:
    // `lock_file` lies in the folder; `written` are the files removed on release.
    folder_lock(const std::string& lock_file, std::vector<std::string> written)
        : fd_(::open(lock_file.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600)), written_(std::move(written)) {
        if (fd_ >= 0)
            ::flock(fd_, LOCK_EX);
    }
    ~folder_lock() {
        for (const std::string& f : written_)
            std::remove(f.c_str());
        if (fd_ >= 0)
            ::close(fd_);
    }
    folder_lock(const folder_lock&) = delete;
    folder_lock& operator=(const folder_lock&) = delete;

private:
    int fd_;
    std::vector<std::string> written_;
};

} // namespace test_support
