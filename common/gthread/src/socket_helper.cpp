/*
 * Opens, closes and connects IPv4 sockets, reporting failure by return value. Connecting by name
 * resolves the host first and then takes the same path as connecting by address, so both treat a
 * pending connect alike.
 */
#include "gthread/socket_helper.h"

#include "win/name_lookup.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

bool socket_helper::open(int type, bool nonBlocking) {
    close();
    socket = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
    if (socket == INVALID_SOCKET)
        return false;
    if (!nonBlocking)
        return true;
    u_long on = 1;
    // When the switch fails the socket stays held, still blocking, until the next open, close or
    // the destructor.
    return ioctlsocket(socket, FIONBIO, &on) == 0;
}

bool socket_helper::close() {
    if (socket == INVALID_SOCKET)
        return false;
    int r = closesocket(socket);
    // The descriptor is released even when close reports an error.
    socket = INVALID_SOCKET;
    return r == 0;
}

int connect_socket(SOCKET socket, DWORD address, int port) {
    if (socket == INVALID_SOCKET || port < 0 || port > 0xFFFF)
        return 0;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = address;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    int r;
    do {
        r = ::connect(socket, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    } while (r != 0 && errno == EINTR);
    if (r == 0)
        return 1;
    // A result of 1 may thus mean only that the connect has begun; the caller of a non-blocking
    // socket learns the outcome later, from the socket itself.
    return errno == EINPROGRESS || errno == EWOULDBLOCK ? 1 : 0;
}

int connect_socket_by_name(SOCKET socket, const char* host, int port, int lookup_ms) {
    if (socket == INVALID_SOCKET || !host)
        return 0;
    const std::vector<std::uint32_t> addresses = win::lookup_ipv4_within(host, lookup_ms);
    // An unresolved name would connect to 0.0.0.0, which here means this machine: refuse.
    if (addresses.empty()) {
        errno = EADDRNOTAVAIL;
        return 0;
    }
    return connect_socket(socket, addresses.front(), port);
}
