/*
 * Drives the simulated recorder over real loopback sockets, as a client would. The helpers dial a
 * port, send a hand-made HTTP request and read the reply to its end; the tests then check the
 * reply's text and what the recorder noted about its requests and connections. Faults, refusal and
 * new state are set on the running recorder between exchanges. The rights lists and form fields
 * are checked through their parsers, with no socket.
 */
#include "sim/recorder.h"
#include "test_support/wait.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace {

// A raw client: connects to the simulator and sends text; -1 with errno when refused.
int dial(std::uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) {
        // close may change errno, and the refusal test reads it after dial returns, so connect's
        // value is kept and put back.
        int e = errno;
        ::close(fd);
        errno = e;
        return -1;
    }
    return fd;
}

// Reads until the peer closes, so it returns only if the recorder ends the connection after its
// reply. A refused connection gives an empty string, which then fails the caller's comparison.
// MSG_NOSIGNAL turns a send on a closed connection into an error instead of a signal that would
// end the test program.
std::string exchange(std::uint16_t port, const std::string& request) {
    int fd = dial(port);
    if (fd < 0) {
        return {};
    }
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string reply;
    char buf[1024];
    ssize_t n;
    while ((n = ::recv(fd, buf, sizeof(buf), 0)) > 0) {
        reply.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return reply;
}

// The basic argument is the already encoded credential. Content-Length is counted from the body,
// so the two agree for whatever form a test passes.
std::string post(const std::string& body, const std::string& basic) {
    return "POST /cgi-bin/webdv_fcgi.fcgi HTTP/1.1\r\nHost: x\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\nAuthorization: Basic " + basic + "\r\n\r\n" + body;
}

} // namespace

TEST(RecorderSim, ChecksBasicCredentialsAndRecordsEveryRequest) {
    sim::recorder rec;
    ASSERT_TRUE(rec.start());
    std::string ok = exchange(rec.http_port(), post("api=get_setup.system.datetime&x=1", "YWRtaW46MTIzNA=="));
    // rfind from position 0 can match only at the very start, so this asks whether the reply
    // begins with the text.
    EXPECT_EQ(ok.rfind("HTTP/1.1 200 OK", 0), 0u);
    // The line breaks on both sides make it match a whole line, not part of a longer name or
    // value.
    EXPECT_NE(ok.find("\r\nreturn_code=0\r\n"), std::string::npos);
    EXPECT_NE(ok.find("\r\ntimezone=13\r\n"), std::string::npos);
    std::string denied = exchange(rec.http_port(), post("api=get_setup.system.datetime", "YWRtaW46eA=="));
    EXPECT_EQ(denied.rfind("HTTP/1.1 401", 0), 0u);
    std::string unknown = exchange(rec.http_port(), post("api=no.such", "YWRtaW46MTIzNA=="));
    // An unknown api under a good login is told apart by its return code, not by a refusal of the
    // login.
    EXPECT_NE(unknown.find("\r\nreturn_code=1\r\n"), std::string::npos);

    auto reqs = rec.requests();
    // The denied request and the unknown one are recorded too, in order of arrival; each exchange
    // opened its own connection, hence three of those as well.
    ASSERT_EQ(reqs.size(), 3u);
    EXPECT_EQ(reqs[0].api, "get_setup.system.datetime");
    EXPECT_EQ(reqs[0].body, "api=get_setup.system.datetime&x=1");
    EXPECT_TRUE(reqs[0].authorized);
    EXPECT_FALSE(reqs[1].authorized);
    EXPECT_EQ(rec.connections(), 3);
}

TEST(RecorderSim, RefusesWhileAskedAndListensAgainOnTheSamePort) {
    sim::recorder rec;
    ASSERT_TRUE(rec.start());
    std::uint16_t port = rec.http_port();
    rec.set_refusing(true);
    EXPECT_EQ(dial(port), -1);
    // Must follow the dial directly, since another call could overwrite errno.
    EXPECT_EQ(errno, ECONNREFUSED);
    rec.set_refusing(false);
    EXPECT_EQ(rec.http_port(), port);
    int fd = dial(port);
    EXPECT_GE(fd, 0);
    ::close(fd);
}

TEST(RecorderSim, StopEndsStalledConnectionsAndIsRepeatable) {
    sim::recorder rec;
    ASSERT_TRUE(rec.start());
    // Set before dialling, so that the connection below meets the fault.
    rec.set_standing_fault(sim::fault::stall);
    int fd = dial(rec.http_port());
    ASSERT_GE(fd, 0);
    std::string req = post("api=get_setup.system.datetime", "YWRtaW46MTIzNA==");
    ::send(fd, req.data(), req.size(), MSG_NOSIGNAL);
    // Stopping earlier could end a connection that had not yet stalled. It could also close the
    // socket with bytes unread, which resets the connection and makes the recv below return -1
    // instead of 0.
    ASSERT_TRUE(test_support::wait_until([&] { return !rec.requests().empty(); }));
    rec.stop(); // joins the stalled connection's thread
    char c;
    EXPECT_EQ(::recv(fd, &c, 1, 0), 0); // closed without a reply
    ::close(fd);
    rec.stop();
}

TEST(RecorderSim, FormFieldsSplitOnAmpersands) {
    auto form = sim::recorder::parse_form("api=a.b&channel=3&on=&flag");
    EXPECT_EQ(form["api"], "a.b");
    EXPECT_EQ(form["channel"], "3");
    EXPECT_EQ(form["on"], "");
    // A name without an equals sign is still a field; count is used because operator[] would
    // insert the key and hide its absence.
    EXPECT_EQ(form.count("flag"), 1u);
}

// A recorder answers the live status and the user's authority for every login from the start, each
// from its own account: the administrator's group, the second account's group, and both groups'
// rights (managers everything, users live only, unless set otherwise); a wrong password is refused.
TEST(RecorderSim, AnswersTheLiveStatusAndAuthorityOfEachAccount) {
    sim::recorder rec;
    ASSERT_TRUE(rec.start());
    const struct {
        const char* name;
        const char* api;
        const char* basic;
        std::vector<std::string> lines;
    } rows[] = {
        {"administrator's live status",
         "get_live.live.status",
         "YWRtaW46MTIzNA==",
         {"return_code=0", "login_user=admin", "login_group=ADMIN", "act_motion=0000", "act_alarm_out=0000",
          "act_recording=RRRR", "disk_total=500", "archman=1", "setupman=1", "searchman=1", "remoteusr=1",
          "searchusr=0", "setupusr=0", "archusr=0", "ptzusr=0"}},
        {"user's authority",
         "get_setup.usr.usrauthority",
         "dXNlcjoxMTEx",
         {"return_code=0", "login_user=user", "login_group=USER", "remoteusr=1", "searchusr=0",
          "setupman=1"}},
        {"user's live status",
         "get_live.live.status",
         "dXNlcjoxMTEx",
         {"return_code=0", "login_group=USER", "act_vloss=0000"}},
    };
    // Only the listed lines are looked for, in any order, so a reply may carry more fields than a
    // row names.
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const std::string reply = exchange(rec.http_port(), post(std::string("api=") + r.api, r.basic));
        for (const std::string& line : r.lines)
            EXPECT_NE(reply.find("\r\n" + line + "\r\n"), std::string::npos) << line << " in " << reply;
    }
    EXPECT_EQ(
        exchange(rec.http_port(), post("api=get_live.live.status", "dXNlcjoxMjM0")).rfind("HTTP/1.1 401", 0),
        0u);

    // Another group's rights, as the program's --rights2 sets them.
    sim::recorder_state state = rec.state();
    // The list replaces the group's rights as a whole: live was on by default and is not named
    // here, so remoteusr drops to 0 while searchusr and ptzusr rise to 1. The optional can be read
    // unchecked because both names are valid.
    state.user_rights = *sim::parse_rights("search,ptz");
    // Takes effect on the running recorder: the next request is answered from the new state
    // without a restart.
    rec.set_state(state);
    const std::string reply =
        exchange(rec.http_port(), post("api=get_setup.usr.usrauthority", "dXNlcjoxMTEx"));
    for (const char* line : {"remoteusr=0", "searchusr=1", "ptzusr=1", "archusr=0", "setupusr=0"})
        EXPECT_NE(reply.find(std::string("\r\n") + line + "\r\n"), std::string::npos) << line;
}

TEST(RecorderSim, RightsListsNameTheRightsOrNone) {
    // The word none is a valid list with no rights, while an empty list is invalid. One bad item
    // spoils the whole list, be it an empty one after a trailing comma, an unknown word or a
    // capital letter; the order of the names does not matter.
    const struct {
        const char* list;
        bool valid, live, search, backup, setup, ptz;
    } rows[] = {
        {"none", true, false, false, false, false, false},
        {"live", true, true, false, false, false, false},
        {"ptz,live,setup", true, true, false, false, true, true},
        {"live,search,backup,setup,ptz", true, true, true, true, true, true},
        {"", false, false, false, false, false, false},
        {"live,", false, false, false, false, false, false},
        {"live,archive", false, false, false, false, false, false},
        {"Live", false, false, false, false, false, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.list);
        const auto rights = sim::parse_rights(r.list);
        ASSERT_EQ(rights.has_value(), r.valid);
        // An invalid list has no rights to compare; the flags in those rows are fillers and are
        // not read.
        if (!rights)
            continue;
        EXPECT_EQ(rights->live, r.live);
        EXPECT_EQ(rights->search, r.search);
        EXPECT_EQ(rights->backup, r.backup);
        EXPECT_EQ(rights->setup, r.setup);
        EXPECT_EQ(rights->ptz, r.ptz);
    }
}
