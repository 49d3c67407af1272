// The RTSP handshake machine driven by reply transcripts: the recorder's replies as bytes, read
// through the same reader callback the session gives it, and the requests it sends collected.

#include "dvrsession.h"
#include "rtsp_handshake.h"
#include "sim_fixture.h"
#include "test_support/wait.h"
#include "win/trace.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using tirvan::rtsp_step;
using tirvan::rtsp_verdict;

// The replies of the simulated recorder to a live handshake, captured on its RTSP port.
std::string options_reply(int cseq, const std::string& status = "RTSP/1.0 200 OK") {
    return status + "\r\nCSeq: " + std::to_string(cseq) +
           "\r\nPublic: OPTIONS, DESCRIBE, SETUP, PLAY, PAUSE, TEARDOWN, GET_PARAMETER\r\n\r\n";
}
// Line order matters in these builders, because the parser picks out several fields by position.
// The realm and nonce here are the values that later tests expect the client to have learned.
std::string challenge_reply(int cseq) {
    return "RTSP/1.0 401 Unauthorized\r\nCSeq: " + std::to_string(cseq) +
           "\r\nWWW-Authenticate: Digest realm=\"Recorder\", nonce=\"5f2e8c1a9b7d4e6f\"\r\n\r\n";
}
// The video track's control line is the tenth line, which is where the client takes the track
// from, so trackID=1 is expected and the audio track's trackID=2 is not. The text is 225 bytes
// long, the figure that rows with a hand-written length use. Adding or removing a line above the
// tenth changes the expected track in many tests.
const std::string captured_sdp =
    "v=0\r\no=- 0 0 IN IP4 127.0.0.1\r\ns=Recorder\r\nc=IN IP4 0.0.0.0\r\nt=0 0\r\n"
    "a=range:npt=0-\r\nm=video 0 RTP/AVP 96\r\na=rtpmap:96 H264/90000\r\n"
    "a=fmtp:96 packetization-mode=1\r\na=control:trackID=1\r\n"
    "m=audio 0 RTP/AVP 0\r\na=control:trackID=2\r\n";
// The length is passed as text rather than a number so that a row can announce an empty, negative
// or non-numeric Content-Length, or one that disagrees with the body that follows.
std::string describe_head(int cseq, const std::string& length) {
    return "RTSP/1.0 200 OK\r\nCSeq: " + std::to_string(cseq) +
           "\r\nContent-Type: application/sdp\r\nContent-Base: rtsp://127.0.0.1/live/\r\nContent-Length: " +
           length + "\r\n\r\n";
}
std::string describe_reply(int cseq, const std::string& sdp = captured_sdp) {
    return describe_head(cseq, std::to_string(sdp.size())) + sdp;
}
// The DST flag has to be on the third line and the zone on the fourth, since both are read by
// position. This reply therefore yields dst 1 and zone 13.
std::string get_parameter_reply(int cseq) {
    return "RTSP/1.0 200 OK\r\nCSeq: " + std::to_string(cseq) + "\r\ndst_onoff: 1\r\ntime_zone: 13\r\n\r\n";
}
// The session stands on the fourth line, again the position the parser reads it from. PLAY
// requests are expected to repeat 31415926 as their Session header.
std::string setup_reply(int cseq) {
    return "RTSP/1.0 200 OK\r\nCSeq: " + std::to_string(cseq) +
           "\r\nTransport: RTP/AVP/TCP;unicast;interleaved=0-1\r\nSession: 31415926\r\n\r\n";
}
std::string play_reply(int cseq) {
    return "RTSP/1.0 200 OK\r\nCSeq: " + std::to_string(cseq) +
           "\r\nSession: 31415926\r\nRange: npt=0.000-\r\n\r\n";
}
std::string status_reply(const std::string& status, int cseq) {
    return status + "\r\nCSeq: " + std::to_string(cseq) + "\r\n\r\n";
}

// The replies of a handshake with a challenge, one per request.
std::vector<std::string> digest_replies() {
    // The client numbers its requests from 10. The challenge costs one extra DESCRIBE, so the six
    // replies carry 10 to 15, while a handshake without a challenge needs five, 10 to 14. A reply
    // put in place of one of these must carry the CSeq of its slot unless the mismatch is what is
    // being tested.
    return {options_reply(10),       challenge_reply(11), describe_reply(12),
            get_parameter_reply(13), setup_reply(14),     play_reply(15)};
}
std::vector<std::string> open_replies() {
    return {options_reply(10), describe_reply(11), get_parameter_reply(12), setup_reply(13), play_reply(14)};
}

// The replies are laid end to end with no separator, as on a TCP stream. The client has to find
// each boundary itself, from the empty line after a head and from Content-Length for the
// description. Reading one byte too many would spoil the next reply.
std::string joined(const std::vector<std::string>& replies) {
    std::string all;
    for (const auto& r : replies) {
        all += r;
    }
    return all;
}

// A recorder that answers from a transcript: reads fail once the bytes run out.
struct transcript_peer {
    explicit transcript_peer(std::string replies) : bytes(std::move(replies)) {}

    std::string bytes;
    std::size_t pos = 0;
    std::vector<std::string> sent;
    int fail_send_at = -1; // index of the request whose send fails

    // A read is all or nothing: either the full count is copied or it fails with -1. A request
    // beyond the end also moves the position to the end, so the leftover bytes cannot satisfy a
    // later, smaller read and a cut transcript behaves like a closed connection. A count of zero
    // succeeds without copying anything.
    int read(int count, char* buffer) {
        if (count < 0 || pos + static_cast<std::size_t>(count) > bytes.size()) {
            pos = bytes.size();
            return -1;
        }
        std::memcpy(buffer, bytes.data() + pos, static_cast<std::size_t>(count));
        pos += static_cast<std::size_t>(count);
        return count;
    }
    // The number of requests already recorded serves as the index of the current one, so
    // fail_send_at = 2 fails the third send. A failed request is not recorded, which leaves the
    // count unchanged, so a further attempt would fail as well. The default of -1 never matches.
    int send(const std::string& text) {
        if (static_cast<int>(sent.size()) == fail_send_at) {
            return -1;
        }
        sent.push_back(text);
        return static_cast<int>(text.size());
    }
    // Takes the text before the first space of each request, in sending order, so a test can
    // compare the sequence of methods without the headers.
    std::vector<std::string> methods() const {
        std::vector<std::string> out;
        for (const auto& s : sent) {
            out.push_back(s.substr(0, s.find(' ')));
        }
        return out;
    }
};

// The target is filled through a reference into the client before start() is called. A test may
// still change it afterwards, as the playback test does, because the PLAY text is expected to show
// the later values. The masks 0x3 and 0x1 appear in it as 0x00000003 and 0x00000001.
tirvan::rtsp_client live_client() {
    tirvan::rtsp_client c;
    tirvan::rtsp_target& t = c.target();
    t.address = "127.0.0.1";
    t.path = "/live";
    t.user = "admin";
    t.password = "1234";
    t.set_masks(0x3, 0x1);
    c.start();
    return c;
}

// Runs the whole handshake on the calling thread. The mutex is there because run_handshake takes
// one; it is local and nothing else contends for it. Client and peer are passed by reference so
// that the test can inspect the step, the CSeq, the sent requests and the read position
// afterwards.
rtsp_verdict run(tirvan::rtsp_client& client, transcript_peer& peer) {
    std::mutex lock;
    return tirvan::run_handshake(
        client, lock, [&](int n, char* b) { return peer.read(n, b); },
        [&](const std::string& t) { return peer.send(t); });
}

const std::vector<std::string> digest_methods = {"OPTIONS",       "DESCRIBE", "DESCRIBE",
                                                 "GET_PARAMETER", "SETUP",    "PLAY"};

} // namespace

// Each row changes one reply of a good handshake and states how far the client must get. A refusal
// at the n-th reply means n requests were sent, since the next one goes out only after the
// previous reply was accepted.
TEST(RtspHandshake, TranscriptTable) {
    const std::string long_line = "X-Pad: " + std::string(3000, 'p') + "\r\n";
    // The vector is taken by value, so every row edits its own copy. The replies after the
    // replaced one stay in the transcript, so a client that wrongly went on would find answers and
    // show a different verdict or request count.
    auto replace = [](std::vector<std::string> r, std::size_t i, const std::string& with) {
        r[i] = with;
        return joined(r);
    };
    // Drops every reply after index i and keeps the first `keep` bytes of that one. With i = 0 and
    // keep = 20, the client gets the 17 bytes of the status line and then "CSe". The value of keep
    // must stay below the reply's size, because resize would otherwise pad it with zero bytes.
    auto cut = [](std::vector<std::string> r, std::size_t i, std::size_t keep) {
        r.resize(i + 1);
        r[i].resize(keep);
        return joined(r);
    };
    // The step is the one the client was left in, not the one it failed to reach. Sending a
    // request already moves the step on, which is why the row with a cut PLAY reply expects
    // streaming together with a refused verdict.
    const struct {
        const char* name;
        std::string transcript;
        rtsp_verdict verdict;
        std::size_t requests; // requests sent before the handshake ended
        rtsp_step step;       // where the client stopped
    } table[] = {
        // Each step's good reply.
        {"challenged handshake", joined(digest_replies()), rtsp_verdict::playing, 6, rtsp_step::streaming},
        {"open handshake", joined(open_replies()), rtsp_verdict::playing, 5, rtsp_step::streaming},
        {"status written /1.0", replace(digest_replies(), 0, options_reply(10, "/1.0 200 OK")),
         rtsp_verdict::playing, 6, rtsp_step::streaming},
        // A wrong CSeq refuses the steps that check it; GET_PARAMETER and PLAY replies are not checked.
        {"OPTIONS wrong CSeq", replace(digest_replies(), 0, options_reply(11)), rtsp_verdict::refused, 1,
         rtsp_step::await_options},
        {"challenge wrong CSeq", replace(digest_replies(), 1, challenge_reply(12)), rtsp_verdict::refused, 2,
         rtsp_step::await_describe},
        {"DESCRIBE wrong CSeq", replace(digest_replies(), 2, describe_reply(13)), rtsp_verdict::refused, 3,
         rtsp_step::await_describe},
        {"GET_PARAMETER wrong CSeq", replace(digest_replies(), 3, get_parameter_reply(99)),
         rtsp_verdict::playing, 6, rtsp_step::streaming},
        {"SETUP wrong CSeq", replace(digest_replies(), 4, setup_reply(15)), rtsp_verdict::refused, 5,
         rtsp_step::await_setup},
        {"PLAY wrong CSeq", replace(digest_replies(), 5, play_reply(99)), rtsp_verdict::playing, 6,
         rtsp_step::streaming},
        // A second challenge means the credentials are wrong.
        {"second challenge", replace(digest_replies(), 2, challenge_reply(12)), rtsp_verdict::refused, 3,
         rtsp_step::await_describe},
        {"challenge without nonce",
         replace(
             digest_replies(), 1,
             "RTSP/1.0 401 Unauthorized\r\nCSeq: 11\r\nWWW-Authenticate: Digest realm=\"Recorder\"\r\n\r\n"),
         rtsp_verdict::refused, 2, rtsp_step::await_describe},
        {"SETUP challenged", replace(digest_replies(), 4, status_reply("RTSP/1.0 401 Unauthorized", 14)),
         rtsp_verdict::refused, 5, rtsp_step::await_setup},
        // Refusals of DESCRIBE; the same status elsewhere is a plain failure.
        {"505", replace(open_replies(), 1, status_reply("RTSP/1.0 505 Not Play", 11)), rtsp_verdict::not_play,
         2, rtsp_step::await_describe},
        {"506", replace(open_replies(), 1, status_reply("RTSP/1.0 506 Maximum client", 11)),
         rtsp_verdict::max_client, 2, rtsp_step::await_describe},
        {"506 after the challenge",
         replace(digest_replies(), 2, status_reply("RTSP/1.0 506 Maximum client", 12)),
         rtsp_verdict::max_client, 3, rtsp_step::await_describe},
        {"505 to OPTIONS", replace(open_replies(), 0, status_reply("RTSP/1.0 505 Not Play", 10)),
         rtsp_verdict::refused, 1, rtsp_step::await_options},
        {"404 to DESCRIBE", replace(open_replies(), 1, status_reply("RTSP/1.0 404 Not Found", 11)),
         rtsp_verdict::refused, 2, rtsp_step::await_describe},
        // Cut heads: the recorder closed in the middle of a reply.
        {"OPTIONS cut", cut(digest_replies(), 0, 20), rtsp_verdict::refused, 1, rtsp_step::await_options},
        {"challenge cut", cut(digest_replies(), 1, 40), rtsp_verdict::refused, 2, rtsp_step::await_describe},
        {"DESCRIBE head cut", cut(digest_replies(), 2, 30), rtsp_verdict::refused, 3,
         rtsp_step::await_describe},
        {"description cut", cut(digest_replies(), 2, describe_head(12, "225").size() + 100),
         rtsp_verdict::refused, 3, rtsp_step::await_describe},
        {"GET_PARAMETER cut", cut(digest_replies(), 3, 25), rtsp_verdict::refused, 4,
         rtsp_step::await_get_parameter},
        {"SETUP cut", cut(digest_replies(), 4, 50), rtsp_verdict::refused, 5, rtsp_step::await_setup},
        {"PLAY cut", cut(digest_replies(), 5, 18), rtsp_verdict::refused, 6, rtsp_step::streaming},
        {"nothing at all", "", rtsp_verdict::refused, 1, rtsp_step::await_options},
        // Oversized heads: a head that does not end within 2047 bytes stops the handshake.
        {"OPTIONS oversized",
         replace(digest_replies(), 0, "RTSP/1.0 200 OK\r\nCSeq: 10\r\n" + long_line + "\r\n"),
         rtsp_verdict::refused, 1, rtsp_step::await_options},
        {"SETUP oversized",
         replace(digest_replies(), 4, "RTSP/1.0 200 OK\r\nCSeq: 14\r\n" + long_line + "\r\n"),
         rtsp_verdict::refused, 5, rtsp_step::await_setup},
        // Descriptions: a length that cannot be read, too few lines, or beyond what is accepted.
        {"no length", replace(open_replies(), 1, describe_head(11, "") + captured_sdp), rtsp_verdict::refused,
         2, rtsp_step::await_describe},
        {"length 0", replace(open_replies(), 1, describe_head(11, "0")), rtsp_verdict::refused, 2,
         rtsp_step::await_describe},
        {"length negative", replace(open_replies(), 1, describe_head(11, "-5")), rtsp_verdict::refused, 2,
         rtsp_step::await_describe},
        {"length not a number", replace(open_replies(), 1, describe_head(11, "many")), rtsp_verdict::refused,
         2, rtsp_step::await_describe},
        {"length above 64 KiB",
         replace(open_replies(), 1, describe_head(11, "65537") + std::string(65537, 'a')),
         rtsp_verdict::refused, 2, rtsp_step::await_describe},
        {"nine lines",
         replace(open_replies(), 1, describe_reply(11, "v=0\r\na\r\nb\r\nc\r\nd\r\ne\r\nf\r\ng\r\nh\r\n")),
         rtsp_verdict::refused, 2, rtsp_step::await_describe},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        // Step, CSeq and learned credentials live in the client, so each row needs a new one.
        tirvan::rtsp_client client = live_client();
        transcript_peer peer{row.transcript};
        EXPECT_EQ(run(client, peer), row.verdict);
        EXPECT_EQ(peer.sent.size(), row.requests);
        EXPECT_EQ(client.step(), row.step);
        // These checks are limited to successful rows because a refused handshake may rightly
        // leave later replies unread and has no session to compare.
        if (row.verdict == rtsp_verdict::playing) {
            // The whole transcript was taken, the description included, and nothing beyond it.
            EXPECT_EQ(peer.pos, peer.bytes.size());
            EXPECT_EQ(client.session_id(), "31415926");
            EXPECT_EQ(client.track(), "trackID=1");
            // The counter holds the next unused number: six requests use 10 to 15 and leave 16,
            // five leave 15.
            EXPECT_EQ(client.cseq(), 10 + static_cast<int>(row.requests));
        }
    }
}

TEST(RtspHandshake, ChallengedHandshakeLearnsWhatTheRequestsCarry) {
    tirvan::rtsp_client client = live_client();
    transcript_peer peer{joined(digest_replies())};
    ASSERT_EQ(run(client, peer), rtsp_verdict::playing);
    EXPECT_EQ(peer.methods(), digest_methods);
    EXPECT_TRUE(client.auth_needed());
    EXPECT_EQ(client.realm(), "Recorder");
    EXPECT_EQ(client.nonce(), "5f2e8c1a9b7d4e6f");
    EXPECT_EQ(client.uri(), "rtsp://127.0.0.1/live");
    ASSERT_TRUE(client.learned_zone().has_value());
    EXPECT_EQ(client.learned_zone()->zone, 13);
    EXPECT_EQ(client.learned_zone()->dst, 1);
    // The Digest header goes with the second DESCRIBE and with SETUP only.
    for (std::size_t i = 0; i < peer.sent.size(); ++i) {
        const bool digest = peer.sent[i].find("Authorization: Digest") != std::string::npos;
        // Index 2 is the repeated DESCRIBE and index 4 is SETUP; the first DESCRIBE goes out
        // before any nonce is known.
        EXPECT_EQ(digest, i == 2 || i == 4) << i;
    }
    EXPECT_EQ(peer.sent[5],
              "PLAY rtsp://127.0.0.1/live?Live_video_channel_mask=0x00000003"
              "&Live_audio_channel_mask=0x00000001/ RTSP/1.0\r\nCSeq: 15\r\nSession: 31415926\r\n"
              "Range: npt=0.000-\r\nUser-Agent: Norvane Security \r\n\r\n");
}

TEST(RtspHandshake, HeadsAreTakenUpTo2047Bytes) {
    // The OPTIONS reply padded to an exact head size.
    auto padded = [](std::size_t size) {
        // The fixed start takes 34 bytes and the closing pair of line ends 4, so a size of 2047
        // gets 2009 padding characters. The subtraction is unsigned: a size below 38 would wrap
        // round to a huge count.
        std::string head = "RTSP/1.0 200 OK\r\nCSeq: 10\r\nX-Pad: ";
        head += std::string(size - head.size() - 4, 'p');
        return head + "\r\n\r\n";
    };
    for (std::size_t size : {std::size_t{2047}, std::size_t{2048}}) {
        SCOPED_TRACE(size);
        std::vector<std::string> replies = open_replies();
        replies[0] = padded(size);
        // Checks the helper itself, since a head that is off by one would test the wrong side of
        // the limit.
        ASSERT_EQ(replies[0].size(), size);
        tirvan::rtsp_client client = live_client();
        transcript_peer peer{joined(replies)};
        EXPECT_EQ(run(client, peer),
                  size <= tirvan::max_reply_head ? rtsp_verdict::playing : rtsp_verdict::refused);
    }
}

TEST(RtspHandshake, LongDescriptionKeepsItsTenthLineAndIsReadWhole) {
    std::string sdp = captured_sdp;
    // Each pass adds 70 bytes, so the 225-byte description grows to 5055 after 69 passes. The
    // padding goes after the tenth line and so must not affect the track.
    while (sdp.size() < 5000) {
        sdp += "a=x-pad:" + std::string(60, 'p') + "\r\n";
    }
    // The tenth line's value up to a further colon is the track; texts are cut to 63 characters.
    std::string long_track = captured_sdp;
    // The first match is the video track's line, the tenth. It becomes 80 letters followed by
    // ":rest", so both rules apply: the value ends at the colon and is then cut to 63 letters.
    long_track.replace(long_track.find("trackID=1"), 9, std::string(80, 't') + ":rest");
    const struct {
        std::string sdp;
        std::string track;
    } table[] = {{sdp, "trackID=1"}, {long_track, std::string(63, 't')}};
    for (const auto& row : table) {
        std::vector<std::string> replies = open_replies();
        replies[1] = describe_reply(11, row.sdp);
        tirvan::rtsp_client client = live_client();
        transcript_peer peer{joined(replies)};
        ASSERT_EQ(run(client, peer), rtsp_verdict::playing);
        EXPECT_EQ(client.track(), row.track);
        EXPECT_EQ(peer.sent[3].substr(0, peer.sent[3].find(" RTSP/1.0")),
                  "SETUP rtsp://127.0.0.1/live/" + row.track);
    }
}

TEST(RtspHandshake, FailedSendPutsStepAndCSeqBack) {
    tirvan::rtsp_client client = live_client();
    transcript_peer peer{joined(digest_replies())};
    peer.fail_send_at = 2; // the DESCRIBE with the Digest answer
    EXPECT_EQ(run(client, peer), rtsp_verdict::refused);
    // CSeq 10 and 11 were used by the first two requests. The failed one would have carried 12, so
    // after the roll-back the client again stands before that DESCRIBE with 12 still free.
    EXPECT_EQ(client.step(), rtsp_step::describe_digest);
    EXPECT_EQ(client.cseq(), 12);
}

TEST(RtspHandshake, AfterTheHandshakeEachRequestTakesItsOwnCSeq) {
    tirvan::rtsp_client client = live_client();
    transcript_peer peer{joined(digest_replies())};
    ASSERT_EQ(run(client, peer), rtsp_verdict::playing);
    client.end_handshake();

    client.set_step(rtsp_step::pause);
    auto pause = client.take_request();
    ASSERT_TRUE(pause.has_value());
    EXPECT_EQ(pause->step, rtsp_step::pause);
    EXPECT_EQ(pause->text, "PAUSE rtsp://127.0.0.1/live RTSP/1.0\r\nCSeq: 16\r\nSession: 31415926\r\n"
                           "User-Agent: Norvane Security \r\n\r\n");
    // Taking the request is enough to reach paused; no reply has been handed in yet.
    EXPECT_EQ(client.step(), rtsp_step::paused);
    EXPECT_FALSE(client.take_request().has_value()); // paused: nothing to send

    client.set_step(rtsp_step::play);
    // The masks are set before the request is taken because its text is built from the target at
    // that moment. 0x12345 has five digits, so with the four fixed zeros nine digits are expected.
    client.target().set_masks(0x12345, 0);
    auto play = client.take_request();
    ASSERT_TRUE(play.has_value());
    // A mask above 0xFFFF prints more than four digits after the fixed zeros.
    EXPECT_NE(play->text.find("?Live_video_channel_mask=0x000012345&Live_audio_channel_mask=0x00000000/ "
                              "RTSP/1.0\r\nCSeq: 17\r\n"),
              std::string::npos);
    EXPECT_EQ(client.cseq(), 18);

    // The late PLAY reply is taken; only the PAUSE's own CSeq answers the PAUSE.
    const struct {
        // Both replies have the same form, so the CSeq alone tells them apart: 17 belongs to the
        // PLAY and 16 to the earlier PAUSE, whose answer is still recognised although a newer
        // request has gone out since.
        std::string reply;
        rtsp_verdict verdict;
    } replies[] = {{play_reply(17), rtsp_verdict::accepted}, {play_reply(16), rtsp_verdict::paused}};
    for (const auto& r : replies) {
        EXPECT_EQ(client.on_reply(tirvan::parse_rtsp_reply(r.reply)), r.verdict);
    }
    client.set_step(rtsp_step::teardown);
    auto teardown = client.take_request();
    ASSERT_TRUE(teardown.has_value());
    EXPECT_TRUE(teardown->text.starts_with("TEARDOWN rtsp://127.0.0.1/live RTSP/1.0\r\nCSeq: 18\r\n"));
    // Once the teardown has been taken, even a reply with its own CSeq changes nothing.
    EXPECT_EQ(client.on_reply(tirvan::parse_rtsp_reply(play_reply(18))), rtsp_verdict::ignored);
}

TEST(RtspHandshake, PlaybackPlayCarriesTheRange) {
    tirvan::rtsp_client client = live_client();
    tirvan::rtsp_target& t = client.target();
    t.path = "/playback";
    t.set_masks(0x1, 0x0);
    t.direction = "Backward";
    t.start = 0;
    // This lies above 2147483647, the largest signed 32-bit value, so the expected text also shows
    // that the end time is not printed as a negative number.
    t.end = 4000000000u;
    t.speed = 8;
    std::vector<std::string> replies = open_replies();
    transcript_peer peer{joined(replies)};
    ASSERT_EQ(run(client, peer), rtsp_verdict::playing);
    EXPECT_EQ(peer.sent[4],
              "PLAY rtsp://127.0.0.1/playback?Pb_video_channel_mask=0x00000001"
              "&Pb_audio_channel_mask=0x00000000&Pb_start_time=0&Pb_end_time=4000000000"
              "&Pb_direction=Backward&Pb_speed=8&Pb_is_start_end=0/ RTSP/1.0\r\nCSeq: 14\r\n"
              "Session: 31415926\r\nRange: npt=0.000-\r\nUser-Agent: Norvane Security \r\n\r\n");
}

// Positions decide the fields, whatever the header names say. The description row therefore yields
// its Content-Base URL as session, because that is the fourth line, and the zone row yields "13".
// Numbers that cannot be read come back as nullopt for the CSeq, while dst and zone are clamped to
// the 16-bit range: -99999 becomes -32768 and 70000 becomes 32767.
TEST(RtspReplyParse, FieldsByPosition) {
    const struct {
        const char* name;
        std::string head;
        tirvan::rtsp_status status;
        std::optional<long long> cseq;
        std::optional<std::string> realm;
        std::optional<long long> length;
        std::string session;
        int dst;
        int zone;
    } table[] = {
        {"challenge", challenge_reply(11), tirvan::rtsp_status::unauthorized, 11, "Recorder", std::nullopt,
         "", 0, 0},
        {"description", describe_head(12, "225"), tirvan::rtsp_status::ok, 12, std::nullopt, 225,
         "rtsp://127.0.0.1/live/", 0, 0},
        {"zone", get_parameter_reply(13), tirvan::rtsp_status::ok, 13, std::nullopt, std::nullopt, "13", 1,
         13},
        // The session line is line 4 of a SETUP reply: read as a zone it is clamped.
        {"setup", setup_reply(14), tirvan::rtsp_status::ok, 14, std::nullopt, std::nullopt, "31415926", 0,
         32767},
        {"empty lines skipped", "\r\n\r\nRTSP/1.0 506 Maximum client\r\n\r\nCSeq: 7\r\n\r\n",
         tirvan::rtsp_status::max_client, 7, std::nullopt, std::nullopt, "", 0, 0},
        {"zone out of range", "RTSP/1.0 200 OK\r\nCSeq: x\r\ndst: -99999\r\ntime_zone:  70000\r\n\r\n",
         tirvan::rtsp_status::ok, std::nullopt, std::nullopt, std::nullopt, "70000", -32768, 32767},
        {"status with trailing text", "RTSP/1.0 200 OK \r\nCSeq: 1\r\n\r\n", tirvan::rtsp_status::other, 1,
         std::nullopt, std::nullopt, "", 0, 0},
        {"no head", "", tirvan::rtsp_status::other, std::nullopt, std::nullopt, std::nullopt, "", 0, 0},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        const tirvan::rtsp_reply r = tirvan::parse_rtsp_reply(row.head);
        EXPECT_EQ(r.status, row.status);
        EXPECT_EQ(r.cseq, row.cseq);
        EXPECT_EQ(r.realm, row.realm);
        EXPECT_EQ(r.content_length, row.length);
        EXPECT_EQ(r.session, row.session);
        EXPECT_EQ(r.dst, row.dst);
        EXPECT_EQ(r.zone, row.zone);
        // The length counts the raw bytes of the head, including empty lines skipped before the
        // status line.
        EXPECT_EQ(r.length, row.head.size());
    }
    const tirvan::rtsp_reply c = tirvan::parse_rtsp_reply(challenge_reply(11));
    EXPECT_EQ(c.nonce, "5f2e8c1a9b7d4e6f");
    // Realm and nonce are cut to 64 characters; a head is taken to 2048 bytes.
    const std::string long_realm(100, 'r');
    const tirvan::rtsp_reply l = tirvan::parse_rtsp_reply(
        "RTSP/1.0 401 Unauthorized\r\nCSeq: 1\r\nDigest realm=\"" + long_realm + "\", nonce=\"n\"\r\n\r\n");
    EXPECT_EQ(l.realm, std::string(64, 'r'));
    // With no end of head in 5000 bytes, the length stops one past the limit, which lets a caller
    // tell an overlong head from one of exactly the permitted size.
    EXPECT_EQ(tirvan::parse_rtsp_reply(std::string(5000, 'a')).length, tirvan::max_reply_head + 1);
}

TEST(RtspReplyParse, DescriptionTrack) {
    const struct {
        const char* name;
        std::string body;
        // Usable means that a tenth line exists within the examined bytes, not that a track was
        // found: a tenth line without a colon is usable with an empty track.
        bool usable;
        std::string track;
    } table[] = {
        {"captured", captured_sdp, true, "trackID=1"},
        {"no colon on line ten", "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\ncontrol\r\n", true, ""},
        {"URL value", "1\n2\n3\n4\n5\n6\n7\n8\n9\na=control:rtsp://host/x\n", true, "rtsp"},
        {"nine lines", "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n", false, ""},
        {"empty", "", false, ""},
        // Only the first 1024 bytes count: a tenth line beyond them is not there.
        {"tenth line too far", std::string(1100, 'x') + "\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\na:b\r\n",
         false, ""},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        const tirvan::rtsp_description d = tirvan::parse_description(row.body);
        EXPECT_EQ(d.usable, row.usable);
        EXPECT_EQ(d.track, row.track);
    }
}

namespace {

// A session whose frame hook fails: the receive thread meets an exception.
class throwing_session : public dvrsession {
public:
    // The text of this exception is expected word for word at the end of the trace line.
    int onFrame(const BYTE*, int) override { throw std::runtime_error("frame hook failed"); }
};

} // namespace

class RtspReceive : public sim_fixture {};

TEST_F(RtspReceive, ExceptionEndingTheReceiveThreadIsTraced) {
    tirvan::settings s = tirvan::get_settings();
    s.rtsp_reply_timeout_ms = 2000;
    tirvan::set_settings(s);
    throwing_session session;
    session.setId(1000);
    session.setRecordHook(true);
    ASSERT_EQ(session.queryNetworkSetup("127.0.0.1", rec.http_port(), "admin", "1234"), 0);
    // The trace hook sees every trace, whether or not DURVEL_TRACE was set at the first one.
    std::string trace;
    // The hook is called on the receive thread too, so appending to the string needs a lock.
    std::mutex trace_lock;
    // Puts the previous hook back on every way out, including the early return of a failed ASSERT.
    // It is declared after the string and the mutex, so it is destroyed before them and the
    // installed hook can no longer reach them once they are gone.
    struct restore_hook {
        win::trace_hook previous;
        ~restore_hook() { win::set_trace_hook(previous); }
    } restore{win::set_trace_hook([&](std::string_view text) {
        std::lock_guard guard(trace_lock);
        trace.append(text);
    })};
    // The hook must already be installed here, because the receive thread can fail on its first
    // frame at once.
    ASSERT_EQ(session.connectLive("127.0.0.1", rec.rtsp_port(), 1, 0x1, 0x0), 0);
    // The first frame reaches the hook and ends the thread.
    const bool ended = test_support::wait_until([&] { return !session.isRunning(); });
    // Teardown comes before the check of `ended`, so the session is closed even if the wait ran
    // out. The trace is read below without the lock, so the receive thread must be finished by
    // then.
    session.teardown();
    EXPECT_TRUE(ended) << "the receive thread still ran at the end of the wait";
    EXPECT_NE(trace.find("receive thread of device 1000 ended by an exception: frame hook failed"),
              std::string::npos)
        << trace;
}
