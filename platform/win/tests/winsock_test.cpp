/*
 * Runs the Winsock-style calls against real TCP sockets on the loopback address. A listener gets a
 * port, connect_to reaches it, and connection joins both into a client and a server end that are
 * closed on destruction. Failures are read through WSAGetLastError, which translates errno, so
 * helpers must not disturb errno between a failure and the check. The start-up count and the
 * resolver are shared by the whole process, so tests compare against the starting count and take
 * their resolver out at the end.
 */
#include "win/winsock.h"
#include "test_support/wait.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <unistd.h>

namespace {

// A listening socket on 127.0.0.1 with a port the OS picked.
struct listener {
    SOCKET fd = INVALID_SOCKET;
    std::uint16_t port = 0;
    // The port is left at 0 for bind, so getsockname is needed to learn which one was assigned.
    explicit listener(bool listening = true) {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
        socklen_t len = sizeof(a);
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
        if (listening) {
            ::listen(fd, 4);
        }
    }
    ~listener() { closesocket(fd); }
};

SOCKET connect_to(std::uint16_t port) {
    SOCKET s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) {
        // closesocket may change errno, so the connect error is saved across it for the caller to
        // read.
        int e = errno;
        closesocket(s);
        errno = e;
        return INVALID_SOCKET;
    }
    return s;
}

// A connected pair: the client end and the accepted end.
struct connection {
    // The order of these three fields matters, as they are initialised from top to bottom: listen,
    // connect, accept. One thread is enough, because the kernel completes the connect from the
    // listen backlog before accept is called.
    listener l;
    SOCKET client = connect_to(l.port);
    SOCKET server = ::accept(l.fd, nullptr, nullptr);
    // An end set to INVALID_SOCKET is skipped, so a test may close one early.
    ~connection() {
        if (client != INVALID_SOCKET) {
            closesocket(client);
        }
        if (server != INVALID_SOCKET) {
            closesocket(server);
        }
    }
};

} // namespace

TEST(Winsock, StartupIsCountedAndCleanupWithoutStartupFails) {
    // Other code in the process may already hold start-ups, so the checks are relative to this
    // count. The cleanup that must fail can only be tried when it is 0.
    int before = win::wsa_startup_count();
    WSADATA data;
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
    EXPECT_EQ(data.wVersion, MAKEWORD(2, 2));
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
    EXPECT_EQ(win::wsa_startup_count(), before + 2);
    EXPECT_EQ(WSACleanup(), 0);
    EXPECT_EQ(WSACleanup(), 0);
    EXPECT_EQ(win::wsa_startup_count(), before);
    if (before == 0) {
        EXPECT_EQ(WSACleanup(), SOCKET_ERROR);
        EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
    }
    // A start-up that fails for want of a data pointer must not be counted.
    EXPECT_EQ(WSAStartup(MAKEWORD(2, 2), nullptr), WSAEFAULT);
    EXPECT_EQ(win::wsa_startup_count(), before);
}

// Several errno values share one code: EAGAIN and EINPROGRESS both become WSAEWOULDBLOCK, and
// EPIPE becomes WSAECONNRESET. A value that is already a Winsock code, such as WSANOTINITIALISED,
// passes through unchanged.
TEST(Winsock, ErrnoMapsToWinsockCodes) {
    const struct {
        int err;
        int wsa;
    } table[] = {
        {0, 0},
        {ECONNREFUSED, WSAECONNREFUSED},
        {ETIMEDOUT, WSAETIMEDOUT},
        {EWOULDBLOCK, WSAEWOULDBLOCK},
        {EAGAIN, WSAEWOULDBLOCK},
        {EINPROGRESS, WSAEWOULDBLOCK},
        {ECONNRESET, WSAECONNRESET},
        {EPIPE, WSAECONNRESET},
        {ENOTCONN, WSAENOTCONN},
        {EHOSTUNREACH, WSAEHOSTUNREACH},
        {EADDRINUSE, WSAEADDRINUSE},
        {EBADF, WSAEBADF},
        {EINVAL, WSAEINVAL},
        {WSANOTINITIALISED, WSANOTINITIALISED},
    };
    for (const auto& row : table) {
        EXPECT_EQ(win::wsa_error_from_errno(row.err), row.wsa) << "errno " << row.err;
        errno = row.err;
        EXPECT_EQ(WSAGetLastError(), row.wsa) << "errno " << row.err;
    }
    WSASetLastError(WSAEHOSTDOWN);
    EXPECT_EQ(WSAGetLastError(), WSAEHOSTDOWN);
}

TEST(Winsock, RefusedConnectReportsConnRefused) {
    listener bound_only(false); // holds the port without listening, so a connect is refused
    EXPECT_EQ(connect_to(bound_only.port), INVALID_SOCKET);
    EXPECT_EQ(WSAGetLastError(), WSAECONNREFUSED);
}

TEST(Winsock, NonBlockingReceiveWouldBlockAndFionreadCounts) {
    connection c;
    ASSERT_NE(c.client, INVALID_SOCKET);
    ASSERT_NE(c.server, INVALID_SOCKET);
    u_long on = 1;
    ASSERT_EQ(ioctlsocket(c.client, FIONBIO, &on), 0);
    char buf[16];
    EXPECT_EQ(recv(c.client, buf, static_cast<int>(sizeof(buf)), 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);

    ASSERT_EQ(send(c.server, "hello", 5, 0), 5);
    const timeval wait{5, 0};
    fd_set rd;
    FD_ZERO(&rd);
    FD_SET(c.client, &rd);
    // Waits up to five seconds for the bytes to arrive, as asking for the available count straight
    // after the send could still give 0.
    ASSERT_EQ(select(0, &rd, nullptr, nullptr, &wait), 1);
    u_long avail = 0;
    ASSERT_EQ(ioctlsocket(c.client, FIONREAD, &avail), 0);
    EXPECT_EQ(avail, 5u);
    EXPECT_EQ(recv(c.client, buf, static_cast<int>(sizeof(buf)), 0), 5);

    u_long off = 0;
    ASSERT_EQ(ioctlsocket(c.client, FIONBIO, &off), 0);
    EXPECT_EQ(ioctlsocket(c.client, 0x1234, &off), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
}

// nfds is passed as 0, although a POSIX select needs the highest descriptor plus one. The time-out
// is const and must still read 5 seconds afterwards, whereas the Linux call writes back the time
// left.
TEST(Winsock, SelectIgnoresNfdsAndKeepsTheTimeout) {
    connection c;
    const timeval zero{0, 0};
    fd_set rd;
    FD_ZERO(&rd);
    FD_SET(c.client, &rd);
    EXPECT_EQ(select(0, &rd, nullptr, nullptr, &zero), 0);
    EXPECT_FALSE(FD_ISSET(c.client, &rd));

    ASSERT_EQ(send(c.server, "x", 1, 0), 1);
    const timeval wait{5, 0};
    // The select that timed out cleared the set, so the socket must be added again.
    FD_ZERO(&rd);
    FD_SET(c.client, &rd);
    EXPECT_EQ(select(0, &rd, nullptr, nullptr, &wait), 1);
    EXPECT_TRUE(FD_ISSET(c.client, &rd));
    EXPECT_EQ(wait.tv_sec, 5);
}

TEST(Winsock, ReceiveTimeoutIsMillisecondsAndReportsTimedOut) {
    connection c;
    DWORD ms = 1500;
    ASSERT_EQ(setsockopt(c.client, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&ms), sizeof(ms)),
              0);
    // Reads the option back in its native form: 1500 milliseconds must have become 1 second and
    // 500000 microseconds.
    timeval tv{};
    socklen_t len = sizeof(tv);
    ASSERT_EQ(::getsockopt(c.client, SOL_SOCKET, SO_RCVTIMEO, &tv, &len), 0);
    EXPECT_EQ(tv.tv_sec, 1);
    EXPECT_EQ(tv.tv_usec, 500000);

    ms = 50;
    ASSERT_EQ(setsockopt(c.client, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&ms), sizeof(ms)),
              0);
    char buf[4];
    EXPECT_EQ(recv(c.client, buf, static_cast<int>(sizeof(buf)), 0), SOCKET_ERROR);
    // Linux reports an expired receive time-out as EAGAIN, the same errno as for a non-blocking
    // socket, yet here the code must be WSAETIMEDOUT and not WSAEWOULDBLOCK.
    EXPECT_EQ(WSAGetLastError(), WSAETIMEDOUT);

    // Other options pass through with their own value types.
    int yes = 1;
    ASSERT_EQ(
        setsockopt(c.client, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&yes), sizeof(yes)), 0);
    int got = 0;
    len = sizeof(got);
    ASSERT_EQ(::getsockopt(c.client, IPPROTO_TCP, TCP_NODELAY, &got, &len), 0);
    EXPECT_NE(got, 0);
    // A time-out shorter than a DWORD is refused, not read past its end.
    WORD small = 5;
    EXPECT_EQ(
        setsockopt(c.client, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&small), sizeof(small)),
        SOCKET_ERROR);
}

// On POSIX a send on a broken connection raises SIGPIPE, which ends the process by default, so
// reaching the checks after the loop is itself part of the result.
TEST(Winsock, SendToClosedPeerFailsWithoutSigpipe) {
    connection c;
    closesocket(c.server);
    // Keeps the destructor from closing the same descriptor a second time.
    c.server = INVALID_SOCKET;
    const char block[1024] = {};
    int result = 0;
    // The first sends may still be accepted; once the peer's reset arrives the send fails.
    EXPECT_TRUE(test_support::wait_until([&] {
        result = send(c.client, block, static_cast<int>(sizeof(block)), 0);
        return result == SOCKET_ERROR;
    })) << "the peer's reset arrives";
    ASSERT_EQ(result, SOCKET_ERROR);
    // The failing send may see ECONNRESET or EPIPE, and both map to this code.
    EXPECT_EQ(WSAGetLastError(), WSAECONNRESET);
    EXPECT_EQ(send(c.client, block, -1, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEFAULT);
}

// The resolver records each host it is asked for, which shows what bypasses it: dotted addresses
// are parsed directly, and an empty name gives no result without a call.
TEST(Winsock, ResolverParsesDottedTextAndIsReplaceable) {
    auto dotted = win::resolve_ipv4("127.0.0.1");
    ASSERT_EQ(dotted.size(), 1u);
    EXPECT_EQ(dotted[0], htonl(INADDR_LOOPBACK));

    std::vector<std::string> asked;
    win::set_resolver([&asked](const std::string& host) {
        asked.push_back(host);
        if (host == "recorder.test") {
            return std::vector<std::uint32_t>{htonl(0x7F000002)};
        }
        return std::vector<std::uint32_t>{};
    });
    auto named = win::resolve_ipv4("recorder.test");
    ASSERT_EQ(named.size(), 1u);
    EXPECT_EQ(named[0], htonl(0x7F000002));
    EXPECT_TRUE(win::resolve_ipv4("1.2.3.256").empty());     // not dotted: handed to the resolver
    EXPECT_TRUE(win::resolve_ipv4("10.0.0.1").size() == 1u); // dotted: never handed over
    EXPECT_TRUE(win::resolve_ipv4("").empty());
    EXPECT_EQ(asked, (std::vector<std::string>{"recorder.test", "1.2.3.256"}));

    // An exception from the resolver must not reach the caller, who gets an empty list instead.
    win::set_resolver(
        [](const std::string&) -> std::vector<std::uint32_t> { throw std::runtime_error("x"); });
    EXPECT_TRUE(win::resolve_ipv4("boom.test").empty());
    win::set_resolver({});
}
