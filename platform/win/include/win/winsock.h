#pragma once
// Winsock names over POSIX sockets. A SOCKET is the descriptor itself; the calls with Windows
// semantics that differ from POSIX (millisecond time-outs, select ignoring nfds, sends that never
// raise SIGPIPE, error codes) are wrappers with the Windows parameter types, so a call written for
// Winsock picks them by overload resolution.

#include "win/windef.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using SOCKET = int;
constexpr SOCKET INVALID_SOCKET = -1;
constexpr int SOCKET_ERROR = -1;

using SOCKADDR = sockaddr;
using SOCKADDR_IN = sockaddr_in;

// Error codes WSAGetLastError reports (the documented Winsock values).
constexpr int WSAEINTR = 10004;
constexpr int WSAEBADF = 10009;
constexpr int WSAEACCES = 10013;
constexpr int WSAEFAULT = 10014;
constexpr int WSAEINVAL = 10022;
constexpr int WSAEMFILE = 10024;
constexpr int WSAEWOULDBLOCK = 10035;
constexpr int WSAEINPROGRESS = 10036;
constexpr int WSAEALREADY = 10037;
constexpr int WSAENOTSOCK = 10038;
constexpr int WSAEDESTADDRREQ = 10039;
constexpr int WSAEMSGSIZE = 10040;
constexpr int WSAEPROTOTYPE = 10041;
constexpr int WSAENOPROTOOPT = 10042;
constexpr int WSAEPROTONOSUPPORT = 10043;
constexpr int WSAESOCKTNOSUPPORT = 10044;
constexpr int WSAEOPNOTSUPP = 10045;
constexpr int WSAEPFNOSUPPORT = 10046;
constexpr int WSAEAFNOSUPPORT = 10047;
constexpr int WSAEADDRINUSE = 10048;
constexpr int WSAEADDRNOTAVAIL = 10049;
constexpr int WSAENETDOWN = 10050;
constexpr int WSAENETUNREACH = 10051;
constexpr int WSAENETRESET = 10052;
constexpr int WSAECONNABORTED = 10053;
constexpr int WSAECONNRESET = 10054;
constexpr int WSAENOBUFS = 10055;
constexpr int WSAEISCONN = 10056;
constexpr int WSAENOTCONN = 10057;
constexpr int WSAESHUTDOWN = 10058;
constexpr int WSAETOOMANYREFS = 10059;
constexpr int WSAETIMEDOUT = 10060;
constexpr int WSAECONNREFUSED = 10061;
constexpr int WSAELOOP = 10062;
constexpr int WSAENAMETOOLONG = 10063;
constexpr int WSAEHOSTDOWN = 10064;
constexpr int WSAEHOSTUNREACH = 10065;
constexpr int WSAVERNOTSUPPORTED = 10092;
constexpr int WSANOTINITIALISED = 10093;
constexpr int WSAHOST_NOT_FOUND = 11001;

struct WSADATA {
    WORD wVersion;
    WORD wHighVersion;
    char szDescription[257];
    char szSystemStatus[129];
};
using LPWSADATA = WSADATA*;

// Counted: every successful WSAStartup needs its WSACleanup.
int WSAStartup(WORD wVersionRequested, LPWSADATA lpWSAData);
int WSACleanup();

// The calling thread's last socket error as a WSAE* code, mapped from errno (a refused
// non-blocking connect in progress reads as WSAEWOULDBLOCK, as Winsock reports it).
int WSAGetLastError();
void WSASetLastError(int iError);

int closesocket(SOCKET s);

// FIONBIO switches non-blocking mode (*argp non-zero: on); FIONREAD gives the bytes readable.
int ioctlsocket(SOCKET s, long cmd, u_long* argp);

// SO_RCVTIMEO and SO_SNDTIMEO take a DWORD of milliseconds (0 = no time-out); every other
// option passes through. A receive or send that times out on a blocking socket reports
// WSAETIMEDOUT.
int setsockopt(SOCKET s, int level, int optname, const char* optval, int optlen);

// Never raises SIGPIPE: a send on a connection the peer closed fails with WSAECONNRESET.
int send(SOCKET s, const char* buf, int len, int flags);
int recv(SOCKET s, char* buf, int len, int flags);

// As Winsock: nfds is ignored (the highest descriptor in the sets is used) and the time-out
// is not modified. Pass the time-out as a const timeval* to get this form.
int select(int nfds, fd_set* readfds, fd_set* writefds, fd_set* exceptfds, const timeval* timeout);

namespace win {

// Maps an errno value to its WSAE* code; values that already are Winsock codes pass unchanged,
// and errno values without a Winsock counterpart are returned as they are.
int wsa_error_from_errno(int err);

// How many WSAStartup calls are not yet matched by WSACleanup.
int wsa_startup_count();

// IPv4 addresses of a host in network byte order. Dotted text is parsed directly; other names
// go through the resolver (getaddrinfo unless replaced), which waits as long as the name service
// does. Empty when the name does not resolve. The suite looks names up through win::lookup_ipv4
// (win/name_lookup.h), which calls this on a thread of its own.
std::vector<std::uint32_t> resolve_ipv4(const std::string& host);

using resolver_fn = std::function<std::vector<std::uint32_t>(const std::string& host)>;
// Replaces the resolver for the whole process (tests use it so no name is ever looked up in
// DNS); an empty function restores getaddrinfo.
void set_resolver(resolver_fn fn);

} // namespace win
