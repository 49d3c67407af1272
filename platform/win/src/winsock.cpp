/*
 * Winsock calls implemented on POSIX sockets, with a pluggable host name lookup beside them. Most
 * socket calls here check their arguments, convert them where the two systems differ, call the
 * POSIX function of the same purpose and turn any failure into SOCKET_ERROR. The reason for a
 * failure stays in errno, which WSAGetLastError translates through win::wsa_error_from_errno, so
 * it has to be read before another call on the same thread changes errno. The startup count and
 * the custom resolver are shared by all threads, each behind its own mutex; the socket calls don't
 * consult the count.
 */
#include "win/winsock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <netdb.h>
#include <unistd.h>

namespace {

std::mutex startup_lock; // guards startup_count
int startup_count = 0;

std::mutex resolver_lock; // guards custom_resolver
win::resolver_fn custom_resolver;

// If the flags can't be read the answer is false, so timeout_errno then reports no time-out.
bool is_blocking(SOCKET s) {
    int flags = ::fcntl(s, F_GETFL);
    return flags >= 0 && (flags & O_NONBLOCK) == 0;
}

// A blocking socket whose SO_RCVTIMEO/SO_SNDTIMEO ran out reports EAGAIN here; Winsock says
// WSAETIMEDOUT for the same event, and callers tell a time-out from "would block" by it.
void timeout_errno(SOCKET s) {
    if ((errno == EAGAIN || errno == EWOULDBLOCK) && is_blocking(s)) {
        errno = ETIMEDOUT;
    }
}

std::vector<std::uint32_t> getaddrinfo_ipv4(const std::string& host) {
    std::vector<std::uint32_t> out;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // Without a socket type, getaddrinfo may list the same address once for stream, once for
    // datagram and once for raw sockets.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &res) != 0 || res == nullptr) {
        return out;
    }
    for (addrinfo* p = res; p != nullptr; p = p->ai_next) {
        if (p->ai_family == AF_INET && p->ai_addr != nullptr && p->ai_addrlen >= sizeof(sockaddr_in)) {
            // Copying into a real sockaddr_in avoids reading ai_addr through a pointer of another
            // type. The address stays in network byte order.
            sockaddr_in sin;
            std::memcpy(&sin, p->ai_addr, sizeof(sin));
            out.push_back(sin.sin_addr.s_addr);
        }
    }
    ::freeaddrinfo(res);
    return out;
}

} // namespace

// Errors are returned directly rather than left in errno, and a refused call doesn't raise the
// count. The low byte of the version is the major number and the high byte the minor: a request
// for 1.1 is granted as 1.1, while 2.3 or 3.0 is answered with 2.2.
int WSAStartup(WORD wVersionRequested, LPWSADATA lpWSAData) {
    if (lpWSAData == nullptr) {
        return WSAEFAULT;
    }
    if (LOBYTE(wVersionRequested) < 1) {
        return WSAVERNOTSUPPORTED;
    }
    std::memset(lpWSAData, 0, sizeof(*lpWSAData));
    WORD highest = MAKEWORD(2, 2);
    bool above =
        LOBYTE(wVersionRequested) > 2 || (LOBYTE(wVersionRequested) == 2 && HIBYTE(wVersionRequested) > 2);
    lpWSAData->wVersion = above ? highest : wVersionRequested;
    lpWSAData->wHighVersion = highest;
    // The memset above zeroed the struct, so copying at most size - 1 bytes leaves both texts
    // terminated.
    std::strncpy(lpWSAData->szDescription, "POSIX sockets", sizeof(lpWSAData->szDescription) - 1);
    std::strncpy(lpWSAData->szSystemStatus, "Running", sizeof(lpWSAData->szSystemStatus) - 1);
    std::lock_guard<std::mutex> guard(startup_lock);
    ++startup_count;
    return 0;
}

// Undoes one successful WSAStartup. With the count at zero it fails and leaves the count alone, so
// it can't go negative.
int WSACleanup() {
    std::lock_guard<std::mutex> guard(startup_lock);
    if (startup_count <= 0) {
        WSASetLastError(WSANOTINITIALISED);
        return SOCKET_ERROR;
    }
    --startup_count;
    return 0;
}

int WSAGetLastError() {
    return win::wsa_error_from_errno(errno);
}

// errno is a plain per-thread int, so a Winsock code can be kept in it as it is.
void WSASetLastError(int iError) {
    errno = iError;
}

int closesocket(SOCKET s) {
    // close would report a negative descriptor as EBADF; this gives WSAENOTSOCK instead.
    if (s < 0) {
        errno = ENOTSOCK;
        return SOCKET_ERROR;
    }
    return ::close(s) == 0 ? 0 : SOCKET_ERROR;
}

int ioctlsocket(SOCKET s, long cmd, u_long* argp) {
    if (argp == nullptr) {
        errno = EFAULT;
        return SOCKET_ERROR;
    }
    if (cmd == static_cast<long>(FIONBIO)) {
        int flags = ::fcntl(s, F_GETFL);
        if (flags < 0) {
            return SOCKET_ERROR;
        }
        // Only O_NONBLOCK changes and the other status flags are written back as they were.
        // is_blocking later reads this same flag to tell a time-out from "would block".
        flags = *argp != 0 ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
        return ::fcntl(s, F_SETFL, flags) == 0 ? 0 : SOCKET_ERROR;
    }
    if (cmd == static_cast<long>(FIONREAD)) {
        // The kernel stores an int for FIONREAD, and u_long may be wider, so the count goes
        // through a local int instead of straight into argp.
        int avail = 0;
        if (::ioctl(s, FIONREAD, &avail) != 0) {
            return SOCKET_ERROR;
        }
        *argp = static_cast<u_long>(avail < 0 ? 0 : avail);
        return 0;
    }
    errno = EINVAL;
    return SOCKET_ERROR;
}

int setsockopt(SOCKET s, int level, int optname, const char* optval, int optlen) {
    if (optlen < 0 || (optval == nullptr && optlen > 0)) {
        errno = EFAULT;
        return SOCKET_ERROR;
    }
    // Winsock passes these time-outs as a DWORD of milliseconds, while POSIX expects a timeval.
    // For example, 1500 becomes 1 second and 500000 microseconds. Zero stays zero, which means no
    // time-out in both.
    if (level == SOL_SOCKET && (optname == SO_RCVTIMEO || optname == SO_SNDTIMEO)) {
        if (optlen < static_cast<int>(sizeof(DWORD))) {
            errno = EFAULT;
            return SOCKET_ERROR;
        }
        DWORD ms = 0;
        std::memcpy(&ms, optval, sizeof(ms));
        timeval tv{};
        tv.tv_sec = static_cast<time_t>(ms / 1000);
        tv.tv_usec = static_cast<suseconds_t>((ms % 1000) * 1000);
        return ::setsockopt(s, level, optname, static_cast<const void*>(&tv),
                            static_cast<socklen_t>(sizeof(tv))) == 0
                   ? 0
                   : SOCKET_ERROR;
    }
    return ::setsockopt(s, level, optname, static_cast<const void*>(optval),
                        static_cast<socklen_t>(optlen)) == 0
               ? 0
               : SOCKET_ERROR;
}

int send(SOCKET s, const char* buf, int len, int flags) {
    if (len < 0 || (buf == nullptr && len > 0)) {
        errno = EFAULT;
        return SOCKET_ERROR;
    }
    // MSG_NOSIGNAL makes a write to a closed connection fail with EPIPE; otherwise SIGPIPE would
    // end the process by default.
    ssize_t n = ::send(s, static_cast<const void*>(buf), static_cast<size_t>(len), flags | MSG_NOSIGNAL);
    if (n < 0) {
        if (errno == EPIPE) {
            errno = ECONNRESET;
        }
        timeout_errno(s);
        return SOCKET_ERROR;
    }
    return static_cast<int>(n);
}

int recv(SOCKET s, char* buf, int len, int flags) {
    if (len < 0 || (buf == nullptr && len > 0)) {
        errno = EFAULT;
        return SOCKET_ERROR;
    }
    // A result of 0 for a non-empty buffer on a stream socket means the peer has shut down its
    // side; it is passed on as a success.
    ssize_t n = ::recv(s, static_cast<void*>(buf), static_cast<size_t>(len), flags);
    if (n < 0) {
        timeout_errno(s);
        return SOCKET_ERROR;
    }
    return static_cast<int>(n);
}

// The first argument is ignored, as in Winsock, and the bound POSIX needs is worked out from the
// sets. With 3 and 7 in readfds and 12 in writefds, highest goes from 7 to 12 and select gets 13.
// With no descriptors it gets 0 and just waits for the timeout.
int select(int /*nfds*/, fd_set* readfds, fd_set* writefds, fd_set* exceptfds, const timeval* timeout) {
    int highest = -1;
    for (fd_set* set : {readfds, writefds, exceptfds}) {
        if (set == nullptr) {
            continue;
        }
        // Scanning down to the highest found so far is enough, since a lower descriptor can't
        // change the bound.
        for (int fd = FD_SETSIZE - 1; fd > highest; --fd) {
            if (FD_ISSET(fd, set)) {
                highest = fd;
                break;
            }
        }
    }
    // Linux select writes the remaining time into its timeval, so it works on a copy and the
    // caller's const value stays intact. A null timeout stays null and waits without limit.
    timeval copy{};
    timeval* t = nullptr;
    if (timeout != nullptr) {
        copy = *timeout;
        t = &copy;
    }
    int r = ::select(highest + 1, readfds, writefds, exceptfds, t);
    return r < 0 ? SOCKET_ERROR : r;
}

namespace win {

int wsa_error_from_errno(int err) {
    // Codes from 10000 up are Winsock codes that WSASetLastError stored in errno, so they pass
    // through untranslated.
    if (err >= 10000) {
        return err;
    }
    switch (err) {
        case 0:
            return 0;
        case EINTR:
            return WSAEINTR;
        case EBADF:
            return WSAEBADF;
        case EACCES:
            return WSAEACCES;
        case EFAULT:
            return WSAEFAULT;
        case EINVAL:
            return WSAEINVAL;
        case EMFILE:
            return WSAEMFILE;
        case EWOULDBLOCK:
            return WSAEWOULDBLOCK;
#if EAGAIN != EWOULDBLOCK
        // Two equal case labels don't compile, so this one exists only where the values differ.
        case EAGAIN:
            return WSAEWOULDBLOCK;
#endif
        // A non-blocking connect still in progress: Winsock reports it as "would block".
        case EINPROGRESS:
            return WSAEWOULDBLOCK;
        case EALREADY:
            return WSAEALREADY;
        case ENOTSOCK:
            return WSAENOTSOCK;
        case EDESTADDRREQ:
            return WSAEDESTADDRREQ;
        case EMSGSIZE:
            return WSAEMSGSIZE;
        case EPROTOTYPE:
            return WSAEPROTOTYPE;
        case ENOPROTOOPT:
            return WSAENOPROTOOPT;
        case EPROTONOSUPPORT:
            return WSAEPROTONOSUPPORT;
        case ESOCKTNOSUPPORT:
            return WSAESOCKTNOSUPPORT;
        case EOPNOTSUPP:
            return WSAEOPNOTSUPP;
        case EPFNOSUPPORT:
            return WSAEPFNOSUPPORT;
        case EAFNOSUPPORT:
            return WSAEAFNOSUPPORT;
        case EADDRINUSE:
            return WSAEADDRINUSE;
        case EADDRNOTAVAIL:
            return WSAEADDRNOTAVAIL;
        case ENETDOWN:
            return WSAENETDOWN;
        case ENETUNREACH:
            return WSAENETUNREACH;
        case ENETRESET:
            return WSAENETRESET;
        case ECONNABORTED:
            return WSAECONNABORTED;
        case ECONNRESET:
            return WSAECONNRESET;
        case EPIPE:
            return WSAECONNRESET;
        case ENOBUFS:
            return WSAENOBUFS;
        case EISCONN:
            return WSAEISCONN;
        case ENOTCONN:
            return WSAENOTCONN;
        case ESHUTDOWN:
            return WSAESHUTDOWN;
        case ETOOMANYREFS:
            return WSAETOOMANYREFS;
        case ETIMEDOUT:
            return WSAETIMEDOUT;
        case ECONNREFUSED:
            return WSAECONNREFUSED;
        case ELOOP:
            return WSAELOOP;
        case ENAMETOOLONG:
            return WSAENAMETOOLONG;
        case EHOSTDOWN:
            return WSAEHOSTDOWN;
        case EHOSTUNREACH:
            return WSAEHOSTUNREACH;
        default:
            // An errno without a mapping is returned unchanged rather than hidden behind a general
            // code.
            return err;
    }
}

int wsa_startup_count() {
    std::lock_guard<std::mutex> guard(startup_lock);
    return startup_count;
}

// Returns addresses in network byte order, or an empty list on failure. Numeric addresses are
// answered first, so a custom resolver isn't asked about them. When one is set its answer is
// final: an empty list or an exception doesn't fall back to getaddrinfo.
std::vector<std::uint32_t> resolve_ipv4(const std::string& host) {
    // c_str() would end at an embedded NUL, so a different, shorter name would be looked up.
    if (host.empty() || host.find('\0') != std::string::npos) {
        return {};
    }
    in_addr addr{};
    if (::inet_pton(AF_INET, host.c_str(), &addr) == 1) {
        return {addr.s_addr};
    }
    resolver_fn fn;
    {
        // Only the copy is made under the lock. The lookup itself may be slow or may call
        // set_resolver, which would deadlock if the mutex were still held.
        std::lock_guard<std::mutex> guard(resolver_lock);
        fn = custom_resolver;
    }
    if (fn) {
        try {
            return fn(host);
        } catch (...) {
            return {};
        }
    }
    return getaddrinfo_ipv4(host);
}

// An empty function brings back the getaddrinfo lookup. A lookup already running finishes with the
// copy it took.
void set_resolver(resolver_fn fn) {
    std::lock_guard<std::mutex> guard(resolver_lock);
    custom_resolver = std::move(fn);
}

} // namespace win
