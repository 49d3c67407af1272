/*
 * Checks the HTTP client layer from the wire up to the meaning of a reply. The request tests post
 * to a simulated recorder, or to a small socket peer, and look first at the transport code, where
 * 0 says only that a reply came back, and then at the reply text. The remaining tests open no
 * connection: they hand literal text to the functions that build a request, find where a reply
 * ends, shorten its lines and read key=value pairs. A caller needs both steps in that order,
 * because a refused login or a reply without a return code still arrives with transport code 0.
 * Faults and settings must be in place before the request they are meant for.
 */
#include "dvrsession.h"
#include "http_reply.h"
#include "sim_fixture.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <thread>

namespace {

const std::string cgi = DVR_CGI_PATH;

// Posts to the recorder's CGI path on loopback as admin and returns the transport code, leaving
// status line, headers and body together in `reply`. The password is a parameter so that a test
// can provoke a 401.
int post(std::uint16_t port, const std::string& body, std::string& reply,
         const std::string& password = "1234") {
    return dvrsession::httpRequest("127.0.0.1", port, "admin", password, cgi, dvrsession::HTTP_POST, body,
                                   reply);
}

} // namespace

using HttpApi = sim_fixture;

TEST_F(HttpApi, TransportCodesForRefusingSilentClosingAndUnresolvedPeers) {
    // The stalled request below ends only when a time-out runs out, so the limits are shortened
    // before anything is sent.
    short_http_timeouts();
    std::string reply;
    rec.set_refusing(true);
    EXPECT_EQ(post(rec.http_port(), "api=get_setup.network.ipsetup", reply), TIRVAN_ERR_HTTP_CONNECT);
    rec.set_refusing(false);

    // A pushed fault is spent on one request. The two faults here therefore hit one post each, and
    // the last post of the test is answered normally without any reset.
    rec.push_fault(sim::fault::stall);
    EXPECT_EQ(post(rec.http_port(), "api=get_setup.network.ipsetup", reply), TIRVAN_ERR_HTTP_NO_REPLY);
    rec.push_fault(sim::fault::close_early);
    EXPECT_EQ(post(rec.http_port(), "api=get_setup.network.ipsetup", reply), TIRVAN_ERR_HTTP_NO_REPLY);
    // Three posts were made but two are counted: the refused connection never became a request,
    // while the stalled one and the one closed early were both received before they failed.
    EXPECT_EQ(rec.requests().size(), 2u);

    // A name that does not resolve has its own code, -2, which connectReason later tells apart
    // from a failed connect.
    EXPECT_EQ(dvrsession::httpRequest("nowhere.test", rec.http_port(), "admin", "1234", cgi,
                                      dvrsession::HTTP_POST, "api=x", reply),
              -2);
    // The method argument is 2 here instead of one of the HTTP_ constants; the call answers 1 and
    // sends nothing.
    EXPECT_EQ(dvrsession::httpRequest("127.0.0.1", rec.http_port(), "admin", "1234", cgi, 2, "api=x", reply),
              1);
    EXPECT_EQ(rec.requests().size(), 2u); // neither of the last two reached the recorder

    EXPECT_EQ(post(rec.http_port(), "api=get_setup.network.ipsetup", reply), 0);
    EXPECT_TRUE(dvrsession::replyAccepted(reply));
}

TEST_F(HttpApi, ReplySplitAcrossSegmentsIsReadWhole) {
    // An undisturbed reply to the same query serves as the reference, so the split one is compared
    // byte for byte without spelling out the recorder's answer.
    std::string whole;
    ASSERT_EQ(post(rec.http_port(), "api=get_setup.network.ipsetup", whole), 0);
    rec.push_fault(sim::fault::split);
    std::string split;
    ASSERT_EQ(post(rec.http_port(), "api=get_setup.network.ipsetup", split), 0);
    EXPECT_EQ(split, whole);
    EXPECT_EQ(dvrsession::replyText(split, "maxtx="), "8192"); // the last line, in the last segment
}

TEST_F(HttpApi, ReplyLongerThanTheBufferIsCutAndKept) {
    tirvan::settings s = tirvan::get_settings();
    // The size includes one byte that is not available for text: 64 leaves 63 characters. Running
    // out of room is not a transport failure, so the call still returns 0 and the start of the
    // reply is kept.
    s.http_reply_size = 64;
    tirvan::set_settings(s);
    std::string reply;
    ASSERT_EQ(post(rec.http_port(), "api=get_setup.network.ipsetup", reply), 0);
    EXPECT_EQ(reply.size(), 63u);
    EXPECT_EQ(reply.rfind("HTTP/1.1 200 OK", 0), 0u);
}

TEST_F(HttpApi, StatusOtherThan2xxOrMissingReturnCodeIsNotAnAnswer) {
    std::string reply;
    // The transport code stays 0 with a wrong password, since a complete reply was received. The
    // refusal shows only in the status line, which is why callers must also ask replyAccepted.
    ASSERT_EQ(post(rec.http_port(), "api=get_setup.network.ipsetup", reply, "wrong"), 0);
    EXPECT_EQ(reply.rfind("HTTP/1.1 401", 0), 0u);
    EXPECT_FALSE(dvrsession::replyAccepted(reply));
    rec.push_fault(sim::fault::no_return_code);
    ASSERT_EQ(post(rec.http_port(), "api=get_setup.network.ipsetup", reply), 0);
    EXPECT_FALSE(dvrsession::replyAccepted(reply));
    // Reading a value does not depend on acceptance: the port is still found in a reply that
    // replyAccepted turns down.
    EXPECT_EQ(dvrsession::replyInt(reply, "rtspport="), rec.rtsp_port());
}

TEST(HttpRequestText, PostAndGetCarryExactlyTheirHeaders) {
    std::string post =
        dvrsession::buildRequest("cam.example:8080", "admin", "p%w:d!", "/cgi-bin/webdv_fcgi.fcgi",
                                 dvrsession::HTTP_POST, "api=a&b=1");
    // The port is left out of the Host line, and Content-Length is the byte count of the body:
    // "api=a&b=1" has 9. The credentials are the Base64 form of "admin:p%w:d!", with the percent
    // sign and the second colon passed through unescaped.
    EXPECT_EQ(post, "POST /cgi-bin/webdv_fcgi.fcgi HTTP/1.1\r\n"
                    "Host: cam.example\r\n"
                    "Content-type: application/x-www-form-urlencoded\r\n"
                    "Cache-Control: no-cache\r\n"
                    "Content-Length: 9\r\n"
                    "Authorization: Basic YWRtaW46cCV3OmQh\r\n"
                    "\r\n"
                    "api=a&b=1");
    // A GET drops the body argument together with the three headers that only the POST carries. An
    // empty password keeps its colon, so "u:" is encoded, giving "dTo=".
    std::string get = dvrsession::buildRequest("10.1.2.3", "u", "", "/cgi-bin/webdv_fcgi.fcgi",
                                               dvrsession::HTTP_GET, "ignored");
    EXPECT_EQ(get,
              "GET /cgi-bin/webdv_fcgi.fcgi HTTP/1.1\r\nHost: 10.1.2.3\r\nAuthorization: Basic dTo=\r\n\r\n");
}

// The result is the length of the value, so 0 means present but empty and -1 means not found.
// "title1=" occurs only inside "cam_title1=" and is not found, the first of two "name=" lines
// wins, and "tail=" gives -1 because its line has no end yet.
TEST(ReplyValues, KeysAreFoundAtLineStartsOnly) {
    const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 70\r\n\r\n"
                              "return_code=0\r\ncam_title11=eleven\r\ncam_title1=one\r\n"
                              "empty=\r\nname=first\r\nname=second\r\ntail=no end";
    const struct {
        const char* key;
        int result;
        const char* value;
    } table[] = {
        {"cam_title1=", 3, "one"}, {"title1=", -1, ""},     {"name=", 5, "first"},
        {"empty=", 0, ""},         {"tail=", -1, ""},       {"missing=", -1, ""},
        {"return_code=", 1, "0"},  {"return_code", -1, ""}, // a key is given with its "="
    };
    for (const auto& row : table) {
        char dest[32];
        // Filling the buffer with 'x' makes a missing terminator show up as trailing characters in
        // the string comparison.
        std::memset(dest, 'x', sizeof(dest));
        int length = -7;
        int r = dvrsession::getReplyValue(reply, row.key, dest, sizeof(dest), &length);
        EXPECT_EQ(r, row.result) << row.key;
        if (row.result >= 0) {
            EXPECT_STREQ(dest, row.value) << row.key;
            EXPECT_EQ(length, row.result) << row.key;
        }
    }
    // Four bytes hold three characters and the terminator, so "eleven" becomes "ele" and the
    // result is the copied length 3, not the full 6. The length pointer may be null.
    char small[4];
    EXPECT_EQ(dvrsession::getReplyValue(reply, "cam_title11=", small, sizeof(small), nullptr), 3);
    EXPECT_STREQ(small, "ele");
    EXPECT_EQ(dvrsession::getReplyValue("", "a=", small, sizeof(small), nullptr), -1);
}

TEST(ReplyValues, NumbersOutOfRangeOrMalformedReadAsZeroOrClamped) {
    // Digits are read up to the first other character, so "12abc" gives 12. A number too large for
    // an int gives 0, the same as text without digits or a missing key, so a caller cannot tell
    // these cases apart by the value.
    const std::string reply = "a=12abc\r\nb=99999999999999999999\r\nc=-5\r\nd=x\r\n";
    EXPECT_EQ(dvrsession::replyInt(reply, "a="), 12);
    EXPECT_EQ(dvrsession::replyInt(reply, "b="), 0);
    EXPECT_EQ(dvrsession::replyInt(reply, "c="), -5);
    EXPECT_EQ(dvrsession::replyInt(reply, "d="), 0);
    EXPECT_EQ(dvrsession::replyInt(reply, "e="), 0);
}

TEST(ReplyValues, AcceptedNeedsA2xxStatusAndReturnCodeZero) {
    // The return code has to be exactly "0": an empty value and "0x" are both rejected, although a
    // lenient number reading would make them zero. A good return code does not rescue a 401 or 500
    // status.
    const struct {
        const char* reply;
        bool accepted;
    } table[] = {
        {"HTTP/1.1 200 OK\r\n\r\nreturn_code=0\r\n", true},
        {"HTTP/1.0 204 No Content\r\n\r\nreturn_code=0\r\n", true},
        {"HTTP/1.1 200 OK\r\n\r\nreturn_code=1\r\n", false},
        {"HTTP/1.1 200 OK\r\n\r\nreturn_code=\r\n", false},
        {"HTTP/1.1 200 OK\r\n\r\nreturn_code=0x\r\n", false},
        {"HTTP/1.1 200 OK\r\n\r\nrtspport=554\r\n", false},
        {"HTTP/1.1 401 Unauthorized\r\n\r\nreturn_code=0\r\n", false},
        {"HTTP/1.1 500 Error\r\n\r\nreturn_code=0\r\n", false},
        {"garbage", false},
    };
    for (const auto& row : table) {
        EXPECT_EQ(dvrsession::replyAccepted(row.reply), row.accepted) << row.reply;
    }
}

TEST(ReplyValues, NetworkSetupNeedsBothPorts) {
    _sNETWORK_SETUP block;
    EXPECT_TRUE(dvrsession::parseNetworkSetup(
        "rtspport=554\r\nnetserviceport=80\r\ngateway=10.0.0.1234567890123\r\ndhcp=1\r\n", block));
    EXPECT_EQ(int{block.rtspport}, 554);
    EXPECT_EQ(int{block.netserviceport}, 80);
    EXPECT_STREQ(block.gateway, "10.0.0.123456789"); // 16 characters at most
    EXPECT_EQ(int{block.dhcp}, 1);
    // Both ports must lie within 1 to 65535. A port of 0, a missing port line and 70000 each make
    // the whole block unusable.
    EXPECT_FALSE(dvrsession::parseNetworkSetup("rtspport=0\r\nnetserviceport=80\r\n", block));
    EXPECT_FALSE(dvrsession::parseNetworkSetup("rtspport=554\r\n", block));
    EXPECT_FALSE(dvrsession::parseNetworkSetup("rtspport=554\r\nnetserviceport=70000\r\n", block));
}

// Where a reply read so far stands: whole by its length, its last chunk or, without either, by
// whole key=value lines holding return_code (or any status but 2xx) once nothing more comes; never
// whole while a line or a chunk is cut.
TEST(ReplyEnd, LengthChunksOrWholeApiLinesMarkTheEnd) {
    using tirvan::reply_end;
    // The body "return_code=0" with its CR LF is 15 bytes, so a length of 15 is met and 16 still
    // waits for one byte; chunk size "f" is the same 15 in hex. Header names and the word chunked
    // match in any case. `unusable` is for framing that further bytes cannot repair, such as a
    // size that is not hex, one of nine hex digits, or data running past its chunk's size.
    const struct {
        const char* name;
        std::string seen;
        reply_end end;
    } table[] = {
        {"head cut", "HTTP/1.1 200 OK\r\nContent-Le", reply_end::more},
        {"length met", "HTTP/1.1 200 OK\r\nContent-Length: 15\r\n\r\nreturn_code=0\r\n", reply_end::complete},
        {"length not met", "HTTP/1.1 200 OK\r\ncontent-length:16\r\n\r\nreturn_code=0\r\n", reply_end::more},
        {"length wins over whole lines", "HTTP/1.1 200 OK\r\nContent-Length: 30\r\n\r\nreturn_code=0\r\n",
         reply_end::more},
        {"no length, whole lines", "HTTP/1.1 200 OK\r\n\r\nreturn_code=0\r\nmaxtx=8192\r\n",
         reply_end::quiet_enough},
        {"no length, a line cut", "HTTP/1.1 200 OK\r\n\r\nreturn_code=0\r\nmaxtx=81", reply_end::more},
        {"no length, no return_code", "HTTP/1.1 200 OK\r\n\r\nmaxtx=8192\r\n", reply_end::more},
        {"no length, return_code inside a value", "HTTP/1.1 200 OK\r\n\r\nx=return_code=0\r\n",
         reply_end::more},
        {"no length, nothing yet", "HTTP/1.1 200 OK\r\n\r\n", reply_end::more},
        {"no length, refused", "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic\r\n\r\n",
         reply_end::quiet_enough},
        {"no body", "HTTP/1.1 204 No Content\r\n\r\n", reply_end::complete},
        {"chunked whole",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nf\r\nreturn_code=0\r\n\r\n0\r\n\r\n",
         reply_end::complete},
        {"chunked with extension and trailer",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, Chunked\r\n\r\n5;x=y\r\nab=1\n\r\n0\r\nT: 1\r\n\r\n",
         reply_end::complete},
        {"chunked, last chunk missing",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nf\r\nreturn_code=0\r\n\r\n", reply_end::more},
        {"chunked, a chunk cut", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nf\r\nreturn_co",
         reply_end::more},
        {"chunked, trailer cut", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n0\r\nT: 1\r\n",
         reply_end::more},
        {"chunked, size not hex", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nab\r\n",
         reply_end::unusable},
        {"chunked, size too large", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n123456789\r\n",
         reply_end::unusable},
        {"chunked, data longer than its size",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nabc\r\n", reply_end::unusable},
    };
    for (const auto& row : table) {
        EXPECT_EQ(tirvan::reply_progress(row.seen), row.end) << row.name;
    }
    // Chunk borders may fall anywhere, here between "maxtx=" and its value, so chunks are joined
    // before keys are looked up. The sizes and the last chunk disappear while the head stays as
    // received; a reply that is not chunked comes back unchanged.
    EXPECT_EQ(tirvan::reply_text("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                                 "f\r\nreturn_code=0\r\n\r\n6\r\nmaxtx=\r\n6\r\n8192\r\n\r\n0\r\n\r\n"),
              "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nreturn_code=0\r\nmaxtx=8192\r\n");
    const std::string plain = "HTTP/1.1 200 OK\r\n\r\nreturn_code=0\r\n";
    EXPECT_EQ(tirvan::reply_text(plain), plain);
}

// Closed by the recorder: a reply is whole when its length was met, its last chunk came, or it
// announced neither; a close before the announced end cuts it.
TEST(ReplyEnd, AReplyCutByACloseIsNotWhole) {
    // The close itself marks the end when neither a length nor chunks were announced. The row with
    // "maxtx=81" therefore counts as whole here, while reply_progress asks for more on the same
    // text because the connection is still open there.
    const struct {
        const char* name;
        std::string seen;
        bool whole;
    } table[] = {
        {"length met", "HTTP/1.1 200 OK\r\nContent-Length: 15\r\n\r\nreturn_code=0\r\n", true},
        {"length not met", "HTTP/1.1 200 OK\r\nContent-Length: 400\r\n\r\nreturn_code=0\r\ncam=A", false},
        {"no length, a line cut", "HTTP/1.1 200 OK\r\n\r\nreturn_code=0\r\nmaxtx=81", true},
        {"no length, nothing", "HTTP/1.1 200 OK\r\n\r\n", true},
        {"head cut", "HTTP/1.1 200 OK\r\nContent-Le", false},
        {"chunked, last chunk missing",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nf\r\nreturn_code=0\r\n\r\n", false},
        {"chunked, size not hex", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nab\r\n", false},
    };
    for (const auto& row : table) {
        EXPECT_EQ(tirvan::whole_at_close(row.seen), row.whole) << row.name;
    }
}

// The lines of a body are cut to their length as the reply comes, however it is split: the rest of a
// line is dropped (a CR there kept only when LF follows), its end and the lines after it stay, and the
// dropped bytes still count towards the announced length. A chunked body and the head are left whole.
TEST(ReplyLines, AnOverlongLineIsCutAloneWhereverTheReplyIsSplit) {
    // The reply of `body` as it is sent, and as it is kept with the body cut to `cut`.
    const auto sent = [](const std::string& body, const std::string& cut = {}) {
        // The length is taken from the full body even when the shortened one is returned, because
        // cutting lines leaves the head untouched. The kept text then announces more bytes than it
        // holds.
        return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
               (cut.empty() ? body : cut);
    };
    // Hex 17 is 23 bytes: the 21 characters of the line and its CR LF. The line is over the limit
    // of 14 used below, yet it must survive, since shortening it would no longer match the chunk
    // size.
    const std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                                "17\r\ncam_title0=EEEEEEEEEE\r\n\r\n0\r\n\r\n";
    // With a limit of 14, "cam_title0=EEE" is what fits, so 7 of the 10 letters are dropped. In
    // the second row the lone CR and the two letters after it make 3. The line end does not count:
    // "b=123456789012" has exactly 14 characters and stays whole.
    const struct {
        const char* name;
        std::string reply;
        std::string kept;
        std::size_t dropped;
    } table[] = {
        {"one line too long", sent("return_code=0\r\ncam_title0=EEEEEEEEEE\r\ncovert0=1\r\n"),
         sent("return_code=0\r\ncam_title0=EEEEEEEEEE\r\ncovert0=1\r\n",
              "return_code=0\r\ncam_title0=EEE\r\ncovert0=1\r\n"),
         7},
        {"a CR past the cut without LF", sent("a=xxxxxxxxxxxx\rxx\r\nb=1\r\n"),
         sent("a=xxxxxxxxxxxx\rxx\r\nb=1\r\n", "a=xxxxxxxxxxxx\r\nb=1\r\n"), 3},
        {"a line just fitting", sent("return_code=0\r\nb=123456789012\r\n"),
         sent("return_code=0\r\nb=123456789012\r\n"), 0},
        {"chunked", chunked, chunked, 0},
    };
    for (const auto& row : table) {
        // Pieces of one byte separate every CR from its LF and every line from its cut, so the
        // cutter has to remember its place between calls; the last size delivers the reply in one
        // go.
        for (const std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{7}, row.reply.size()}) {
            SCOPED_TRACE(std::string(row.name) + ", pieces of " + std::to_string(piece));
            // The object carries its position in the reply and its dropped count from call to
            // call, so each run needs a fresh one.
            tirvan::body_lines lines(14);
            std::string seen;
            std::size_t kept = 0;
            for (std::size_t at = 0; at < row.reply.size(); at += piece) {
                // Works like a receive buffer: the text is trimmed to what was kept, the next
                // piece is appended behind it, and take() is told where the new bytes start and
                // answers how many bytes to keep in total.
                seen.resize(kept);
                seen += row.reply.substr(at, piece);
                kept = lines.take(seen.data(), kept, seen.size());
            }
            seen.resize(kept);
            EXPECT_EQ(seen, row.kept);
            EXPECT_EQ(lines.dropped(), row.dropped);
            // The dropped count has to be passed along for the announced length to be met. In the
            // first row 49 body bytes are announced and 42 are kept, so only the 7 dropped ones
            // complete it.
            EXPECT_EQ(tirvan::reply_progress(seen, lines.dropped()), tirvan::reply_end::complete);
        }
    }
}

// A peer that announces 400 bytes, sends 67 and closes: the request fails as one without a whole
// reply, instead of handing the queries a cut one whose missing keys read as empty.
TEST(HttpRequest, AReplyCutShortByACloseFails) {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // The port was left at zero, so the system picks a free one, and getsockname reads it back for
    // the client.
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size), 0);
    // Listening starts before the thread does, so the client's connect is queued even if accept
    // has not been reached yet.
    ASSERT_EQ(::listen(listener, 1), 0);
    std::thread peer([listener] {
        const int c = ::accept(listener, nullptr, nullptr);
        char request[4096];
        // The request is read before answering because closing a socket with unread input can
        // reset the connection, and the client might then lose the partial reply this test is
        // about.
        [[maybe_unused]] const auto r = ::read(c, request, sizeof request);
        // Of the 67 bytes 40 are the head, so 27 of the 400 announced body bytes arrive.
        const std::string cut = "HTTP/1.1 200 OK\r\nContent-Length: 400\r\n\r\nreturn_code=0\r\ncam_title1=A";
        [[maybe_unused]] const auto w = ::write(c, cut.data(), cut.size());
        ::close(c);
    });
    std::string reply;
    EXPECT_EQ(post(ntohs(address.sin_port), "api=get_setup.camera.title", reply), TIRVAN_ERR_HTTP_NO_REPLY);
    // The thread must be joined before its object goes out of scope, and before the listener it
    // accepts on is closed.
    peer.join();
    ::close(listener);
}

// Why a connect's network-setup query failed, from its transport result and the reply.
TEST(ReplyValues, ConnectReasonsFromTransportAndStatus) {
    // A transport code other than 0 decides alone; the reply matters only when the transport
    // worked. There 401 means the password and 403 a refusal, while everything else in the table
    // is a protocol error, including an accepted reply whose rtspport is 0 and a peer that does
    // not speak HTTP at all.
    const struct {
        int transport;
        const char* reply;
        int reason;
    } table[] = {
        {-2, "", TIRVAN_ERR_NOT_RESOLVED},
        {TIRVAN_ERR_HTTP_CONNECT, "", TIRVAN_ERR_UNREACHABLE},
        {TIRVAN_ERR_HTTP_NO_REPLY, "", TIRVAN_ERR_UNREACHABLE},
        {1, "", TIRVAN_ERR_UNREACHABLE},
        {0, "HTTP/1.1 401 Unauthorized\r\n\r\n", TIRVAN_ERR_PASSWORD},
        {0, "HTTP/1.1 403 Forbidden\r\n\r\n", TIRVAN_ERR_REFUSED},
        {0, "HTTP/1.1 200 OK\r\n\r\nreturn_code=0\r\nrtspport=0\r\n", TIRVAN_ERR_PROTOCOL},
        {0, "HTTP/1.1 404 Not Found\r\n\r\n", TIRVAN_ERR_PROTOCOL},
        {0, "SSH-2.0-OpenSSH\r\n", TIRVAN_ERR_PROTOCOL},
    };
    for (const auto& row : table) {
        EXPECT_EQ(dvrsession::connectReason(row.transport, row.reply), row.reason)
            << row.transport << " " << row.reply;
    }
}
