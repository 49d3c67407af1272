#pragma once
// Loopback ports for network tests: one nobody listens on, a listener of the test's own, each of the
// system's choice, and two servers whose ports belong together.

#include <chrono>
#include <functional>

namespace test_support {

// A loopback port of the system's choice that nothing listens on while the object lives: it is held
// (bound, never listened on), so a connect to it is refused and no other program takes it meanwhile.
class refusing_port {
public:
    refusing_port();
    ~refusing_port();
    refusing_port(const refusing_port&) = delete;
    refusing_port& operator=(const refusing_port&) = delete;

    // 0 when the system gave none.
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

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

// Starts a server on a port of the system's choice and a second one on the port the first one's names (a
// recorder and its firmware listener at the recorder's port + 2, say): `first()` starts the first and
// answers its port (0: it could not start), `second(port)` starts the second where the first's `port`
// puts it and answers whether it could, `undo()` ends the first. That second port is free of nobody's
// choosing: another program may hold it, or take it meanwhile; the pair is then made again on other
// ports. False when no try of `tries` gave both.
bool start_with_neighbour(const std::function<int()>& first, const std::function<bool(int port)>& second,
                          const std::function<void()>& undo, int tries = 32);

} // namespace test_support
