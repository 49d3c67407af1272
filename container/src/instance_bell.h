#pragma once
// The running instance's doorbell: the instance that holds the single-instance lock listens on a socket
// in the user's private folder of named objects, and a second start rings it, so that the window the
// person already has comes back (restored and raised) instead of nothing happening.

#include <chrono>
#include <functional>
#include <memory>
#include <string>

class instance_bell {
public:
    // Listens while it lives; `ring` runs on the UI thread at each ring. Nothing when the socket cannot
    // be made (the second start is then told that the window could not be reached).
    instance_bell(const std::string& name, std::function<void()> ring);
    ~instance_bell();
    instance_bell(const instance_bell&) = delete;
    instance_bell& operator=(const instance_bell&) = delete;

    bool listening() const { return fd_ >= 0; }

    // Rings the instance listening under `name`: true once it answered that it brought its window back.
    // An instance that does not listen yet (it is starting) or whose window does not take the ring is
    // waited for, within `wait`.
    static bool ring_running(const std::string& name, std::chrono::milliseconds wait);

private:
    void answer();

    std::string path_;
    int fd_ = -1;
    std::function<void()> ring_;
    struct watcher;
    std::unique_ptr<watcher> watch_;
};
