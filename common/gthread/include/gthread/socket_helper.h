#pragma once
// IPv4 socket helpers for short outside connections (the address lookup of the DDNS service).

#include "win/windef.h"
#include "win/winsock.h"

class socket_helper {
public:
    socket_helper() = default;
    ~socket_helper() { close(); }
    socket_helper(const socket_helper&) = delete;
    socket_helper& operator=(const socket_helper&) = delete;

    // Replaces a held socket with a new IPv4 one of the type (1 = stream); with nonBlocking the
    // result says whether the switch to non-blocking mode worked.
    bool open(int type, bool nonBlocking);
    // False when no socket is held or closing fails.
    bool close();

    SOCKET socket = INVALID_SOCKET;
};

// Connects to an IPv4 address (network byte order) and port (host order). 1 when connected, or
// when a non-blocking connect is under way; 0 on failure or for INVALID_SOCKET.
int connect_socket(SOCKET socket, DWORD address, int port);
// As connect_socket, with dotted text used directly and other names looked up within lookup_ms
// (win::lookup_ipv4, first address; a stop of the calling thread ends the lookup). 0 for a name that
// does not resolve in time.
int connect_socket_by_name(SOCKET socket, const char* host, int port, int lookup_ms);
