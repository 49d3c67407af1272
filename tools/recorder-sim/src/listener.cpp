/*
 * Opens TCP sockets and waits for clients on them. Both functions report failure as -1, and a
 * successful call hands the caller a descriptor it must close. The accept wait ends early once the
 * wake descriptor becomes readable.
 */
#include "sim/listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace sim {

int listen_tcp(const std::string& address, std::uint16_t& port, bool listening) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    if (::inet_pton(AF_INET, address.c_str(), &a.sin_addr) != 1) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0 || (listening && ::listen(fd, 64) != 0)) {
        // close() may overwrite errno, so the bind or listen error is kept across it.
        const int failure = errno; // for the caller's message
        ::close(fd);
        errno = failure;
        return -1;
    }
    socklen_t len = sizeof(a);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    // Asking for port 0 lets the system choose; the caller gets the real number back here.
    port = ntohs(a.sin_port);
    return fd;
}

int accept_client(int listen_fd, int wake_fd) {
    while (true) {
        pollfd p[2] = {{listen_fd, POLLIN, 0}, {wake_fd, POLLIN, 0}};
        if (::poll(p, 2, -1) < 0 && errno != EINTR) {
            return -1;
        }
        // Checked before the listener, so a stop wins over a waiting client.
        if (p[1].revents) {
            return -1;
        }
        if (!(p[0].revents & POLLIN)) {
            continue;
        }
        int fd = ::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) {
            return fd;
        }
    }
}

} // namespace sim
