/*
 * Makes a named pipe nobody writes to, so that a reader's blocking open() hangs on it, and frees
 * that reader after the given patience. A thread waits for either the timeout or the destructor,
 * with ending_ and released_ guarded by lock_.
 */
#include "test_support/unwritten_pipe.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace test_support {

unwritten_pipe::unwritten_pipe(std::string path, std::chrono::milliseconds patience)
    : path_(std::move(path)) {
    made_ = ::mkfifo(path_.c_str(), 0600) == 0;
    if (!made_)
        return;
    releaser_ = std::thread([this, patience] {
        std::unique_lock<std::mutex> hold(lock_);
        if (changed_.wait_for(hold, patience, [this] { return ending_; }))
            return;
        released_ = true;
        hold.unlock();
        // Read and write at once never waits; a reader held in its open() goes on.
        const int fd = ::open(path_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0)
            ::close(fd);
    });
}

// The thread uses members and the path, so it is joined before the pipe is unlinked.
unwritten_pipe::~unwritten_pipe() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        ending_ = true;
    }
    changed_.notify_all();
    if (releaser_.joinable())
        releaser_.join();
    if (made_)
        ::unlink(path_.c_str());
}

bool unwritten_pipe::released() const {
    std::lock_guard<std::mutex> hold(lock_);
    return released_;
}

} // namespace test_support
