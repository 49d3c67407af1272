/*
 * Checks opening, closing and connecting of sockets against real loopback ports, so no outside
 * network is needed. Names are answered in two ways: ResolverOverride swaps in a resolver function
 * for quick answers, while the slow-name test runs a test name service that delays its reply. The
 * connect functions return 1 for success and 0 for refusal, and the tests compare against those
 * numbers.
 */
#include "gthread/socket_helper.h"
#include "test_support/name_service.h"
#include "win/name_lookup.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <unistd.h>

namespace {

// A loopback socket on a port the system picks; listening or merely bound (connects refused).
struct loopback_port {
    explicit loopback_port(bool listening) {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        // The zeroed address asks for port 0, which lets the system choose; getsockname then tells
        // which port it was. On failure `port` stays 0, which the tests can assert on.
        if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
            getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
            port = ntohs(a.sin_port);
        // Without listen() the port stays taken but connects to it are refused, so no other
        // program can start listening there during the test.
        if (listening)
            ::listen(fd, 4);
    }
    ~loopback_port() { ::close(fd); }
    int fd = -1;
    int port = 0;
};

class ResolverOverride : public testing::Test {
protected:
    void SetUp() override {
        win::set_resolver([](const std::string& host) {
            return host == "recorder.test" ? std::vector<std::uint32_t>{htonl(INADDR_LOOPBACK)}
                                           : std::vector<std::uint32_t>{};
        });
    }
    // The resolver is set process-wide, so it is reset here to keep later tests from seeing the
    // override.
    void TearDown() override { win::set_resolver({}); }
};

} // namespace

TEST(SocketHelper, OpenAndCloseOwnTheSocket) {
    socket_helper s;
    EXPECT_FALSE(s.close());
    ASSERT_TRUE(s.open(1, false));
    SOCKET first = s.socket;
    EXPECT_NE(first, INVALID_SOCKET);
    // Opening again while a socket is held must work too, and a single close() afterwards leaves
    // the helper empty.
    ASSERT_TRUE(s.open(1, true));
    EXPECT_TRUE(s.close());
    EXPECT_EQ(s.socket, INVALID_SOCKET);
    EXPECT_FALSE(s.close());
}

TEST(SocketHelper, ConnectReportsSuccessPendingAndRefusal) {
    loopback_port listening(true), refusing(false);
    ASSERT_NE(listening.port, 0);
    // The non-blocking row expects 1 like the blocking one: a connect that is still pending does
    // not count as refused.
    struct {
        bool non_blocking;
        int port;
        int expected;
    } const cases[] = {{false, listening.port, 1}, {true, listening.port, 1}, {false, refusing.port, 0}};
    for (auto& c : cases) {
        socket_helper s;
        ASSERT_TRUE(s.open(1, c.non_blocking));
        EXPECT_EQ(connect_socket(s.socket, htonl(INADDR_LOOPBACK), c.port), c.expected) << c.port;
    }
    EXPECT_EQ(connect_socket(INVALID_SOCKET, htonl(INADDR_LOOPBACK), listening.port), 0);
}

TEST_F(ResolverOverride, ConnectByNameUsesDottedTextOrTheResolver) {
    loopback_port listening(true);
    // The override knows only recorder.test, so the dotted address connects only if it is parsed
    // without asking the resolver.
    struct {
        const char* host;
        int expected;
    } const cases[] = {{"127.0.0.1", 1}, {"recorder.test", 1}, {"unknown.test", 0}};
    for (auto& c : cases) {
        socket_helper s;
        ASSERT_TRUE(s.open(1, false));
        EXPECT_EQ(connect_socket_by_name(s.socket, c.host, listening.port, 5000), c.expected) << c.host;
    }
}

// A name the name service answers only after 8 s: the connect gives it up at its own time (or at once
// when its thread is told to stop) and refuses, rather than wait for the answer or connect elsewhere.
TEST(SocketHelper, ConnectByNameGivesASlowNameUpAtItsTimeOrItsThreadsStop) {
    using namespace std::chrono_literals;
    test_support::name_service names;
    names.add("slow.recorder.test", "127.0.0.1", 8s);
    loopback_port listening(true);
    ASSERT_NE(listening.port, 0);
    // In the second row the time limit is an hour, so only the stop flag, already set, can end the
    // lookup early.
    struct {
        const char* name;
        int lookup_ms;
        bool stopped;
    } const cases[] = {{"its time", 200, false}, {"its thread's stop", 3600 * 1000, true}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        socket_helper s;
        ASSERT_TRUE(s.open(1, false));
        const std::atomic<bool> stop{c.stopped};
        const win::lookup_stop stops(stop);
        const auto begun = std::chrono::steady_clock::now();
        // Cleared so that the value checked below must come from this connect.
        errno = 0;
        EXPECT_EQ(connect_socket_by_name(s.socket, "slow.recorder.test", listening.port, c.lookup_ms), 0);
        EXPECT_EQ(errno, EADDRNOTAVAIL);
        // Far below the name service's 8 s, with room for a loaded machine.
        EXPECT_LT(std::chrono::steady_clock::now() - begun, 3s) << "the connect waited for the name";
    }
}
