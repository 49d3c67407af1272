#pragma once
// Loopback ports for network tests: one nobody listens on, and a listener of the test's own, each of the
// system's choice.

#include <chrono>

namespace test_support {

// A loopback port that nothing listens on now (bound by the system's choice and closed again), so a
// connect to it is refused until someone takes it; 0 when the system gave none.
int free_port();

// A socket listening on a loopback port of the system's choice, closed with the object: a peer that
// takes connections and answers nothing unless the test does.
class loopback_listener {
public:
    loopback_listener();
    ~loopback_listener();
    loopback_listener(const loopback_listener&) = delete;
    loopback_listener& operator=(const loopback_listener&) = delete;

    // 0 when no socket could listen.
    int port() const { return port_; }
    // The next connection made to it, taken within `limit` (the caller closes it); -1 when none came.
    int accept_within(std::chrono::milliseconds limit);

private:
    int fd_ = -1;
    int port_ = 0;
};

} // namespace test_support
