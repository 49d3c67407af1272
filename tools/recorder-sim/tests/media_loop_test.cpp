// The looping clip of the H.264 recorder as a client receives it after PLAY: every channel's frame
// of each round, the clip in order and again from its start, a sequence number per channel and a
// stream clock that steps by the rate.
#include "sim/recorder.h"
#include "sim/test_clip.h"
#include "test_support/wait.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

namespace {

// One frame rebuilt from its packets, with the fields of its 24-byte header. Its time in
// milliseconds is gmt * 1000 + count_5ms * 5; kind is 1 for a key frame.
struct received_frame {
    int channel = 0;
    int kind = 0;
    std::uint32_t gmt = 0;
    int count_5ms = 0;
    std::uint32_t sequence = 0;
    std::string payload;
};

// Little-endian, taken from the highest byte down: 10 27 00 00 in hex gives 10000. Nothing checks
// the bounds, so the caller must have four bytes at that offset.
std::uint32_t le32(const std::string& s, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | static_cast<unsigned char>(s[at + static_cast<std::size_t>(i)]);
    return v;
}

// Reads interleaved RTP packets after the PLAY reply and rebuilds frames (the marker ends one).
class loop_client {
public:
    // query: the PLAY's parameters ("?Live_video_channel_mask=..."), none by default.
    explicit loop_client(std::uint16_t port, const std::string& query = {}) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(port);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        const std::string play = "PLAY rtsp://127.0.0.1/live" + query + " RTSP/1.0\r\nCSeq: 1\r\n\r\n";
        // After a failed connect the send is skipped, and a request sent only in part counts as
        // not connected.
        connected_ =
            connected_ && ::send(fd_, play.data(), play.size(), MSG_NOSIGNAL) == ssize_t(play.size());
    }
    ~loop_client() { ::close(fd_); }
    // The object owns its socket; a copy would close the same descriptor a second time.
    loop_client(const loop_client&) = delete;
    loop_client& operator=(const loop_client&) = delete;

    bool connected() const { return connected_; }

    // Reads what has arrived; frames completed so far are in frames().
    void read_some() {
        pollfd p{fd_, POLLIN, 0};
        // Waits 50 ms at most, so a caller's loop gets to check its condition again even when
        // nothing arrives.
        if (::poll(&p, 1, 50) <= 0)
            return;
        char buf[65536];
        const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
        if (n > 0)
            in_.append(buf, static_cast<std::size_t>(n));
        // The text reply comes before the packets, so nothing is parsed until its blank line is
        // in. Packet bytes that arrived in the same read stay in in_ for the loop below.
        if (!replied_) {
            const std::size_t end = in_.find("\r\n\r\n");
            if (end == std::string::npos)
                return;
            in_.erase(0, end + 4);
            replied_ = true;
        }
        while (in_.size() >= 4 && in_[0] == '$') {
            const std::size_t len =
                static_cast<unsigned char>(in_[2]) << 8 | static_cast<unsigned char>(in_[3]);
            // A read can end anywhere in a packet. With a length of 1000 the loop waits for 1004
            // bytes, and the incomplete start stays in in_ for the next call.
            if (in_.size() < 4 + len)
                break;
            const std::string rtp = in_.substr(4, len);
            in_.erase(0, 4 + len);
            // Drops the 12-byte RTP header; substr throws on a packet shorter than that. One
            // buffer serves all channels, so the sender must finish a frame before it starts
            // another channel's.
            partial_ += rtp.substr(12);
            if ((static_cast<unsigned char>(rtp[1]) & 0x80) != 0) {
                received_frame f;
                f.channel = static_cast<unsigned char>(partial_[0]);
                f.kind = static_cast<unsigned char>(partial_[8]);
                f.count_5ms = static_cast<unsigned char>(partial_[9]);
                f.gmt = le32(partial_, 12);
                f.sequence = le32(partial_, 20);
                // Offset 4 of the header holds the payload's length. If fewer bytes came, substr
                // returns a shorter payload, which the tests' comparison then catches.
                f.payload = partial_.substr(24, le32(partial_, 4));
                frames_.push_back(std::move(f));
                // The header offsets count from the start of partial_, so it must be empty before
                // the next frame.
                partial_.clear();
            }
        }
    }
    const std::vector<received_frame>& frames() const { return frames_; }

private:
    int fd_ = -1;
    bool connected_ = false;
    bool replied_ = false;
    std::string in_;
    std::string partial_;
    std::vector<received_frame> frames_;
};

TEST(RecorderSimLoop, SendsEveryChannelTheClipInTurnWithItsOwnClockAndSequence) {
    sim::recorder rec;
    ASSERT_TRUE(rec.start());
    sim::media_loop loop;
    loop.channels = 3;
    loop.rate = 50;
    for (int i = 0; i < 4; ++i) {
        sim::media_frame f;
        f.kind = i == 0 ? 1 : 0;
        f.stream_type = 6;
        f.resolution = 4;
        // Each payload has its own letter and length, from 2000 of 'a' to 2003 of 'd', so a
        // comparison tells a wrong picture from the right one and also notices a lost byte.
        f.payload = std::string(static_cast<std::size_t>(2000 + i), static_cast<char>('a' + i));
        loop.clip.push_back(f);
    }
    rec.set_media_loop(loop);

    loop_client client(rec.rtsp_port());
    ASSERT_TRUE(client.connected());
    constexpr std::size_t rounds = 10;
    ASSERT_TRUE(test_support::wait_until([&] {
        client.read_some();
        return client.frames().size() >= rounds * 3;
    }));
    const auto& got = client.frames();
    std::map<int, std::uint32_t> last_sequence;
    long long first_ms = -1;
    for (std::size_t i = 0; i < rounds * 3; ++i) {
        SCOPED_TRACE(i);
        const received_frame& f = got[i];
        // A round is one frame for each of the three channels. Frame 13, for instance, is round 4,
        // channel 1, and carries the clip's first payload again.
        const std::size_t round = i / 3;
        EXPECT_EQ(f.channel, static_cast<int>(i % 3));
        EXPECT_EQ(f.payload, loop.clip[round % 4].payload) << "the clip in order, then from its start";
        EXPECT_EQ(f.kind, round % 4 == 0 ? 1 : 0);
        // The map gives 0 for a channel not seen before, so each channel's sequence must start at
        // 1.
        EXPECT_EQ(f.sequence, last_sequence[f.channel] + 1);
        last_sequence[f.channel] = f.sequence;
        const long long ms = static_cast<long long>(f.gmt) * 1000 + f.count_5ms * 5;
        if (first_ms < 0)
            first_ms = ms;
        // 50 a second: 20 ms a round, to the clock's 5 ms steps.
        EXPECT_EQ(ms - first_ms, static_cast<long long>(round) * 20);
    }
    // The recorder goes on sending while the client reads, so its count may be ahead of the frames
    // checked here.
    EXPECT_GE(rec.loop_frames_sent(), static_cast<long long>(rounds * 3));
    rec.stop();
}

// A PLAY that names its channels gets those alone, and only they count as sent.
TEST(RecorderSimLoop, SendsOnlyTheChannelsThePlayAsksFor) {
    sim::recorder rec;
    ASSERT_TRUE(rec.start());
    sim::media_loop loop;
    loop.channels = 4;
    loop.rate = 50;
    sim::media_frame f;
    f.kind = 1;
    f.stream_type = 4;
    f.payload = std::string(100, 'k');
    loop.clip.push_back(f);
    rec.set_media_loop(loop);
    // The video mask 0x5 has bits 0 and 2 set, which asks for channels 0 and 2.
    loop_client client(rec.rtsp_port(),
                       "?Live_video_channel_mask=0x00000005&Live_audio_channel_mask=0x00000000");
    ASSERT_TRUE(client.connected());
    ASSERT_TRUE(test_support::wait_until([&] {
        client.read_some();
        return client.frames().size() >= 20;
    }));
    // Stopping first makes the recorder's count final, so that it can be compared exactly with
    // what the client has received.
    rec.stop();
    // What was sent before the stop, read to its end.
    for (std::size_t before = 0; before != client.frames().size();) {
        // The loop ends after the first read that completes no frame.
        before = client.frames().size();
        client.read_some();
    }
    std::map<int, int> by_channel;
    for (const received_frame& r : client.frames())
        ++by_channel[r.channel];
    // Checked before the lookups below, because operator[] would add a missing channel and hide
    // its absence.
    EXPECT_EQ(by_channel.size(), 2u);
    // Twenty frames shared in turn make ten for each channel; nine leaves room for an unfinished
    // round.
    EXPECT_GE(by_channel[0], 9);
    EXPECT_GE(by_channel[2], 9);
    EXPECT_EQ(rec.loop_frames_sent(), static_cast<long long>(client.frames().size()));
}

TEST(RecorderSimLoop, TheH264ClipStartsWithAKeyFrameAndHasNoOther) {
    const sim::test_clip& clip = sim::h264_test_clip();
    ASSERT_EQ(clip.frames.size(), 30u);
    EXPECT_EQ(clip.width, 704);
    EXPECT_EQ(clip.height, 480);
    ASSERT_EQ(clip.key.size(), 30u);
    EXPECT_TRUE(clip.key[0]);
    for (std::size_t i = 1; i < clip.key.size(); ++i)
        EXPECT_FALSE(clip.key[i]) << i;
    // Annex B with its parameter sets in front of the key picture.
    EXPECT_EQ(clip.frames[0].substr(0, 4), std::string("\0\0\0\1", 4));
    // The low five bits of the byte after the start code are the NAL unit type, and 7 is a
    // sequence parameter set.
    EXPECT_EQ(clip.frames[0][4] & 0x1F, 7);
}

} // namespace
