#include "dvrsession.h"
#include "sim_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

const std::string cgi = DVR_CGI_PATH;

int post(std::uint16_t port, const std::string& body, std::string& reply,
         const std::string& password = "1234") {
    return dvrsession::httpRequest("127.0.0.1", port, "admin", password, cgi, dvrsession::HTTP_POST, body,
                                   reply);
}

} // namespace

using HttpApi = sim_fixture;

TEST_F(HttpApi, TransportCodesForRefusingSilentClosingAndUnresolvedPeers) {
    short_http_timeouts();
    std::string reply;
    rec.set_refusing(true);
    EXPECT_EQ(post(rec.http_port(), "api=get_setup.network.ipsetup", reply), TIRVAN_ERR_HTTP_CONNECT);
    rec.set_refusing(false);

    rec.push_fault(sim::fault::stall);
    EXPECT_EQ(post(rec.http_port(), "api=get_setup.network.ipsetup", reply), TIRVAN_ERR_HTTP_NO_REPLY);
    rec.push_fault(sim::fault::close_early);
    EXPECT_EQ(post(rec.http_port(), "api=get_setup.network.ipsetup", reply), TIRVAN_ERR_HTTP_NO_REPLY);
    EXPECT_EQ(rec.requests().size(), 2u);

    EXPECT_EQ(dvrsession::httpRequest("nowhere.test", rec.http_port(), "admin", "1234", cgi,
                                      dvrsession::HTTP_POST, "api=x", reply),
              -2);
    EXPECT_EQ(dvrsession::httpRequest("127.0.0.1", rec.http_port(), "admin", "1234", cgi, 2, "api=x", reply),
              1);
    EXPECT_EQ(rec.requests().size(), 2u); // neither of the last two reached the recorder

    EXPECT_EQ(post(rec.http_port(), "api=get_setup.network.ipsetup", reply), 0);
    EXPECT_TRUE(dvrsession::replyAccepted(reply));
}

TEST_F(HttpApi, ReplySplitAcrossSegmentsIsReadWhole) {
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
    s.http_reply_size = 64;
    tirvan::set_settings(s);
    std::string reply;
    ASSERT_EQ(post(rec.http_port(), "api=get_setup.network.ipsetup", reply), 0);
    EXPECT_EQ(reply.size(), 63u);
    EXPECT_EQ(reply.rfind("HTTP/1.1 200 OK", 0), 0u);
}

TEST_F(HttpApi, StatusOtherThan2xxOrMissingReturnCodeIsNotAnAnswer) {
    std::string reply;
    ASSERT_EQ(post(rec.http_port(), "api=get_setup.network.ipsetup", reply, "wrong"), 0);
    EXPECT_EQ(reply.rfind("HTTP/1.1 401", 0), 0u);
    EXPECT_FALSE(dvrsession::replyAccepted(reply));
    rec.push_fault(sim::fault::no_return_code);
    ASSERT_EQ(post(rec.http_port(), "api=get_setup.network.ipsetup", reply), 0);
    EXPECT_FALSE(dvrsession::replyAccepted(reply));
    EXPECT_EQ(dvrsession::replyInt(reply, "rtspport="), rec.rtsp_port());
}

TEST(HttpRequestText, PostAndGetCarryExactlyTheirHeaders) {
    std::string post =
        dvrsession::buildRequest("cam.example:8080", "admin", "p%w:d!", "/cgi-bin/webdv_fcgi.fcgi",
                                 dvrsession::HTTP_POST, "api=a&b=1");
    EXPECT_EQ(post, "POST /cgi-bin/webdv_fcgi.fcgi HTTP/1.1\r\n"
                    "Host: cam.example\r\n"
                    "Content-type: application/x-www-form-urlencoded\r\n"
                    "Cache-Control: no-cache\r\n"
                    "Content-Length: 9\r\n"
                    "Authorization: Basic YWRtaW46cCV3OmQh\r\n"
                    "\r\n"
                    "api=a&b=1");
    std::string get = dvrsession::buildRequest("10.1.2.3", "u", "", "/cgi-bin/webdv_fcgi.fcgi",
                                               dvrsession::HTTP_GET, "ignored");
    EXPECT_EQ(get,
              "GET /cgi-bin/webdv_fcgi.fcgi HTTP/1.1\r\nHost: 10.1.2.3\r\nAuthorization: Basic dTo=\r\n\r\n");
}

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
        std::memset(dest, 'x', sizeof(dest));
        int length = -7;
        int r = dvrsession::getReplyValue(reply, row.key, dest, sizeof(dest), &length);
        EXPECT_EQ(r, row.result) << row.key;
        if (row.result >= 0) {
            EXPECT_STREQ(dest, row.value) << row.key;
            EXPECT_EQ(length, row.result) << row.key;
        }
    }
    char small[4];
    EXPECT_EQ(dvrsession::getReplyValue(reply, "cam_title11=", small, sizeof(small), nullptr), 3);
    EXPECT_STREQ(small, "ele");
    EXPECT_EQ(dvrsession::getReplyValue("", "a=", small, sizeof(small), nullptr), -1);
}

TEST(ReplyValues, NumbersOutOfRangeOrMalformedReadAsZeroOrClamped) {
    const std::string reply = "a=12abc\r\nb=99999999999999999999\r\nc=-5\r\nd=x\r\n";
    EXPECT_EQ(dvrsession::replyInt(reply, "a="), 12);
    EXPECT_EQ(dvrsession::replyInt(reply, "b="), 0);
    EXPECT_EQ(dvrsession::replyInt(reply, "c="), -5);
    EXPECT_EQ(dvrsession::replyInt(reply, "d="), 0);
    EXPECT_EQ(dvrsession::replyInt(reply, "e="), 0);
}

TEST(ReplyValues, AcceptedNeedsA2xxStatusAndReturnCodeZero) {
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
    EXPECT_FALSE(dvrsession::parseNetworkSetup("rtspport=0\r\nnetserviceport=80\r\n", block));
    EXPECT_FALSE(dvrsession::parseNetworkSetup("rtspport=554\r\n", block));
    EXPECT_FALSE(dvrsession::parseNetworkSetup("rtspport=554\r\nnetserviceport=70000\r\n", block));
}
