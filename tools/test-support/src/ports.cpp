/*
 * Provides loopback TCP ports chosen by the system: one that refuses connections, one that
 * listens, and a retry loop for servers that need two related ports.
 */
#include "test_support/ports.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace test_support {

namespace {

// A TCP socket bound to a loopback port of the system's choice, and that port; -1 and 0 when none.
int bound_socket(int& port) {
    port = 0;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size) != 0) {
        ::close(fd);
        return -1;
    }
    port = ntohs(a.sin_port);
    return fd;
}

} // namespace

// Bound but not listening, so connections are refused, while holding the socket keeps the port
// from being given to others.
refusing_port::refusing_port() : fd_(bound_socket(port_)) {}

refusing_port::~refusing_port() {
    if (fd_ >= 0)
        ::close(fd_);
}

loopback_listener::loopback_listener() {
    fd_ = bound_socket(port_);
    if (fd_ >= 0 && ::listen(fd_, 8) != 0) {
        ::close(fd_);
        fd_ = -1;
        port_ = 0;
    }
}

loopback_listener::~loopback_listener() {
    if (fd_ >= 0)
        ::close(fd_);
}

int loopback_listener::accept_within(std::chrono::milliseconds limit) {
    pollfd waiting{fd_, POLLIN, 0};
    // A timeout and a failed poll both give -1. An accepted socket belongs to the caller, who must
    // close it.
    if (fd_ < 0 || ::poll(&waiting, 1, static_cast<int>(limit.count())) != 1)
        return -1;
    return ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
}

// Tries a fresh port each round. undo runs after each failed round, even when first gave no port,
// so it must cope with nothing started.
bool start_with_neighbour(const std::function<int()>& first, const std::function<bool(int port)>& second,
                          const std::function<void()>& undo, int tries) {
    for (int t = 0; t < tries; ++t) {
        const int port = first();
        if (port > 0 && second(port))
            return true;
        undo();
    }
    return false;
}

} // namespace test_support
