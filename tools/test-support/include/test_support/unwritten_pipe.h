#pragma once
// A named pipe that nobody writes to, as a person may choose one where a file is asked for: opening it
// for reading waits until a writer comes. So that a test of code that wrongly waits there fails instead
// of hanging, a reader still held when the pipe's patience ends is let go (the pipe is opened for
// writing once, and at once closed: the reader then reads its end).

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace test_support {

class unwritten_pipe {
public:
    explicit unwritten_pipe(std::string path, std::chrono::milliseconds patience = std::chrono::seconds(5));
    ~unwritten_pipe();
    unwritten_pipe(const unwritten_pipe&) = delete;
    unwritten_pipe& operator=(const unwritten_pipe&) = delete;

    bool made() const { return made_; }
    const std::string& path() const { return path_; }
    // Whether the patience ran out (a reader may have been held until then).
    bool released() const;

private:
    std::string path_;
    bool made_ = false;
    mutable std::mutex lock_; // guards the two flags below
    std::condition_variable changed_;
    bool ending_ = false;
    bool released_ = false;
    std::thread releaser_;
};

} // namespace test_support
