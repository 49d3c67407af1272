// The simulator's console: which lines are commands, and the live status a command sets as the
// H.264 recorder answers it.
#include "sim/console.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The live status as a login sees it (Basic credentials, the administrator's by default).
std::string ask_live_status(std::uint16_t port, const std::string& basic = "YWRtaW46MTIzNA==") {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        // An empty reply fails every find() in the tests below, so a refused connection shows up
        // as failed expectations.
        return {};
    }
    // The body is built before the headers because its size goes into Content-Length, 24 for this
    // text.
    const std::string body = "api=get_live.live.status";
    const std::string request = "POST /cgi-bin/webdv_fcgi.fcgi HTTP/1.1\r\nHost: x\r\nContent-Length: " +
                                std::to_string(body.size()) + "\r\nAuthorization: Basic " + basic +
                                "\r\n\r\n" + body;
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string reply;
    char buf[1024];
    // The reply's own length is not parsed: reading goes on until the recorder closes the
    // connection or an error occurs. The socket has no timeout, so a connection left open would
    // block here.
    for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;)
        reply.append(buf, static_cast<std::size_t>(n));
    ::close(fd);
    return reply;
}

class RecorderSimConsole : public ::testing::Test {
protected:
    // A failed ASSERT here skips the test body, but TearDown still runs, so stop() must also cope
    // with a recorder that never started.
    void SetUp() override {
        ASSERT_TRUE(h264.start());
        ASSERT_TRUE(mpeg4.start());
    }
    void TearDown() override {
        mpeg4.stop();
        h264.stop();
    }
    sim::recorder h264;
    sim::mpeg4_recorder mpeg4;
    // Declared after both recorders because members are built in the order of declaration and this
    // one is built from them.
    sim::console console{h264, mpeg4};
};

} // namespace

TEST_F(RecorderSimConsole, AcceptsTheCommandsAndRefusesEverythingElse) {
    const struct {
        const char* line;
        bool accepted;
    } rows[] = {
        {"notify 106 0 0", true},
        {"notify 110 20 1", true},
        {"notify 106", false},
        {"event 4 4 1", true},
        {"event -1 0 0", false},
        {"event 4 x 1", false},
        {"live motion=0101", true},
        {"live motion=01x1", false},
        {"live colour=1", false},
        {"live", false},
        {"silent", true},
        {"resume", true},
        {"silent now", false},
        {"drop", true},
        {"", false},
        {"reboot", false},
    };
    // The rows run in order on one console, so "resume" comes after a "silent" that was accepted.
    for (const auto& r : rows) {
        SCOPED_TRACE(r.line);
        EXPECT_EQ(console.run(r.line), r.accepted);
    }
}

TEST_F(RecorderSimConsole, LiveStatusCommandsAccumulateInTheRecordersAnswer) {
    ASSERT_TRUE(console.run("live motion=0010 out=1000"));
    // This names vloss alone, so the motion and out values expected below must survive from the
    // command before it.
    ASSERT_TRUE(console.run("live vloss=0001"));
    const std::string reply = ask_live_status(h264.http_port());
    // The line ends on both sides make the match a whole line; a longer value such as 00100 would
    // not pass.
    EXPECT_NE(reply.find("\r\nact_motion=0010\r\n"), std::string::npos) << reply;
    EXPECT_NE(reply.find("\r\nact_alarm_out=1000\r\n"), std::string::npos) << reply;
    EXPECT_NE(reply.find("\r\nact_vloss=0001\r\n"), std::string::npos) << reply;
}

// A live command changes what every login is told of the channels, not who it is told it is.
TEST_F(RecorderSimConsole, LiveCommandsLeaveEachLoginItsOwnGroup) {
    ASSERT_TRUE(console.run("live motion=0100"));
    const std::string reply = ask_live_status(h264.http_port(), "dXNlcjoxMTEx"); // user:1111
    // The motion bits prove that the command reached this login's answer; the two lines after it
    // prove that the answer is still made out for the user.
    EXPECT_NE(reply.find("\r\nact_motion=0100\r\n"), std::string::npos) << reply;
    EXPECT_NE(reply.find("\r\nlogin_group=USER\r\n"), std::string::npos) << reply;
    EXPECT_NE(reply.find("\r\nsearchusr=0\r\n"), std::string::npos) << reply;
}
