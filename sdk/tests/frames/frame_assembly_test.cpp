// Frame assembly from a byte stream of interleaved packets: exact reassembly, and recovery after
// every kind of malformed input.

#include "frame_assembly.h"
#include "frame_queue.h"

#include "sim/hostile.h"
#include "sim/media.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Packed fields are read by value, never bound to a reference.
template <class T> T copy(T value) {
    return value;
}

std::string random_bytes(std::size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (auto& c : s) {
        c = static_cast<char>(gen() & 0xFF);
    }
    return s;
}

struct assembled {
    _sZRV_FRAME_HEADER header;
    std::string payload;
    bool single;
};

// Runs a byte stream through the splitter and the assembler.
std::vector<assembled> assemble(const std::string& stream, std::vector<std::string>* replies = nullptr) {
    std::size_t pos = 0;
    tirvan::stream_reader read = [&](int count, char* buffer) {
        if (stream.size() - pos < static_cast<std::size_t>(count)) {
            return -1;
        }
        std::memcpy(buffer, stream.data() + pos, static_cast<std::size_t>(count));
        pos += static_cast<std::size_t>(count);
        return count;
    };
    std::vector<BYTE> packet(tirvan::max_interleaved_length);
    std::string head;
    tirvan::frame_assembler assembler;
    std::vector<assembled> out;
    for (;;) {
        std::size_t length = 0;
        auto unit = tirvan::read_stream_unit(read, packet.data(), length, head);
        if (unit == tirvan::stream_unit::end || unit == tirvan::stream_unit::overlong) {
            break;
        }
        if (unit == tirvan::stream_unit::reply && replies != nullptr) {
            replies->push_back(head);
        }
        if (unit != tirvan::stream_unit::media) {
            continue;
        }
        if (assembler.feed(packet.data(), length) == tirvan::frame_assembler::result::frame) {
            out.push_back({assembler.header(),
                           std::string(reinterpret_cast<const char*>(assembler.payload()), assembler.size()),
                           assembler.singlePacket()});
        }
    }
    return out;
}

sim::media_frame frame(int channel, std::string payload, std::uint8_t kind = 1) {
    sim::media_frame f;
    f.channel = static_cast<std::uint8_t>(channel);
    f.kind = kind;
    f.stream_type = 4;
    f.gmt_time = 1700000000;
    f.sequence = 7;
    f.payload = std::move(payload);
    return f;
}

std::string packets(const sim::media_frame& f, std::size_t body = 1400) {
    std::uint16_t seq = 0;
    return sim::packetize(f, body, seq);
}

TEST(FrameAssembly, FramesSplitAcrossPacketsComeOutExactly) {
    const std::string big = random_bytes(300000, 1);
    const std::string largest = random_bytes(tirvan::max_frame_payload, 2);
    const std::string small = random_bytes(200, 3);
    const std::string stream = packets(frame(3, big)) + packets(frame(15, small, 10)) +
                               packets(frame(0, largest), 65000) + packets(frame(1, "", 8));
    auto out = assemble(stream);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0].payload, big);
    EXPECT_FALSE(out[0].single);
    EXPECT_EQ(copy(out[0].header.channel), 3);
    EXPECT_EQ(copy(out[0].header.sequence), 7u);
    EXPECT_EQ(out[1].payload, small);
    EXPECT_TRUE(out[1].single);
    EXPECT_EQ(copy(out[1].header.frame_kind), 10);
    EXPECT_EQ(out[2].payload, largest); // exactly the largest payload fits
    EXPECT_TRUE(out[3].single);
    EXPECT_EQ(out[3].payload.size(), 0u);
}

struct malformed_case {
    const char* name;
    std::string bytes;
};

// Each malformed input is followed by good frames, which must come out unharmed.
class MalformedInput : public ::testing::TestWithParam<malformed_case> {};

TEST_P(MalformedInput, IsDroppedAndTheStreamRecovers) {
    const std::string good_multi = random_bytes(5000, 10);
    const std::string good_single = random_bytes(100, 11);
    const std::string stream =
        GetParam().bytes + packets(frame(2, good_multi)) + packets(frame(5, good_single, 10));
    auto out = assemble(stream);
    ASSERT_EQ(out.size(), 2u) << GetParam().name;
    EXPECT_EQ(out[0].payload, good_multi);
    EXPECT_EQ(copy(out[0].header.channel), 2);
    EXPECT_EQ(out[1].payload, good_single);
}

std::vector<malformed_case> malformed_cases() {
    std::vector<malformed_case> cases;
    cases.push_back({"packet shorter than its RTP header", sim::interleaved(0, "abcde")});
    cases.push_back({"first packet shorter than the frame header",
                     sim::interleaved(0, sim::rtp_packet(true, 0, std::string(20, 'x')))});
    {
        auto f = frame(1, random_bytes(3000, 4));
        f.declared_size = static_cast<std::uint32_t>(tirvan::max_frame_payload + 1);
        cases.push_back({"frame larger than the assembly buffer", packets(f)});
    }
    {
        auto f = frame(1, random_bytes(3000, 5));
        f.declared_size = 5000;
        cases.push_back({"payload shorter than its header says", packets(f)});
    }
    {
        auto f = frame(1, random_bytes(3000, 6));
        f.declared_size = 1000;
        cases.push_back({"payload longer than its header says", packets(f)});
    }
    cases.push_back({"channel 200", packets(frame(200, random_bytes(3000, 7)))});
    cases.push_back({"channel 200 in one packet", packets(frame(200, "abc"))});
    cases.push_back({"garbage between packets", std::string("\x01\x02garbage\xff\x00\x7f", 13)});
    cases.push_back({"unknown interleaved channel", std::string("$\x07\x00\x04", 4) + "abcd"});
    // A recorder's messages on channels nobody set up, framed by their length like any other:
    // payloads that look like a reply head or further messages are not read as either.
    cases.push_back({"messages on channels above 3 holding R, / and $", sim::foreign_messages()});
    cases.push_back({"reply-like payload on channel 255",
                     sim::interleaved(255, "RTSP/1.0 200 OK\r\n" + std::string(3000, 'R'))});
    cases.push_back({"media of channels 1 to 3",
                     sim::interleaved(1, std::string(40, 'a')) + sim::interleaved(3, std::string(10, 'b'))});
    {
        // A frame whose middle packet is cut short: the rest of it is skipped.
        std::string whole = packets(frame(4, random_bytes(5000, 8)));
        std::string first = whole.substr(0, 4 + 1400 + 12);
        cases.push_back({"open frame interrupted by a short packet",
                         first + sim::interleaved(0, "xyz") + whole.substr(first.size())});
    }
    {
        auto f = frame(1, random_bytes(3000, 9));
        f.declared_size = 0xFFFFFFFF;
        cases.push_back({"payload size at its maximum", packets(f)});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Table, MalformedInput, ::testing::ValuesIn(malformed_cases()), [](const auto& info) {
    std::string n;
    for (char c : std::string(info.param.name)) {
        n += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    return n;
});

TEST(FrameAssembly, RepliesBetweenPacketsAreHandedOnWhole) {
    const std::string reply = "RTSP/1.0 200 OK\r\nCSeq: 17\r\n\r\n";
    std::vector<std::string> replies;
    auto out = assemble(packets(frame(0, "one")) + reply + packets(frame(1, "two")), &replies);
    ASSERT_EQ(out.size(), 2u);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0], reply);
}

// A reply that carries a body (a recorder answering GET_PARAMETER or PLAY with a Range line): the
// body, framed by its Content-Length, is read past; it is never taken for the start of another reply.
TEST(FrameAssembly, AReplysBodyIsReadPastByItsLength) {
    const std::string body = "Range: npt=0.000-\r\n";
    const std::string head =
        "RTSP/1.0 200 OK\r\nCSeq: 9\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    std::vector<std::string> replies;
    auto out = assemble(packets(frame(0, "one")) + head + body + packets(frame(1, "two")), &replies);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1].payload, "two");
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0], head);
}

// Queue records: kind and frame time are all the queue reads.
std::vector<BYTE> block(BYTE kind, std::uint32_t seconds, BYTE count_5ms, std::size_t payload = 0) {
    _sZRV_FRAME_INFO info{};
    info.frame_kind = kind;
    info.gmt_time = seconds;
    info.count_5ms = count_5ms;
    info.payload_size = static_cast<DWORD>(payload);
    std::vector<BYTE> b(sizeof(info) + payload, 0);
    std::memcpy(b.data(), &info, sizeof(info));
    return b;
}

std::vector<std::int64_t> drain(dvrFrameQueue& q) {
    std::vector<std::int64_t> times;
    std::vector<BYTE> b;
    while (q.pop(b) == 1) {
        times.push_back(tirvan::frame_time_ms(b.data()) * (b[1] == 10 ? -1 : 1));
    }
    return times;
}

TEST(FrameQueue, AudioGoesBeforeTheFirstLaterFrameButNeverFirst) {
    dvrFrameQueue q;
    for (std::uint32_t s : {10u, 11u, 12u}) {
        auto b = block(1, s, 0);
        ASSERT_EQ(q.push(b.data(), b.size()), 1);
    }
    auto early = block(10, 5, 0);     // before every frame: appended
    auto middle = block(10, 11, 100); // between 11.0 and 12.0: before 12.0
    auto equal = block(10, 11, 0);    // at 11.0: before 11.0
    q.push(early.data(), early.size());
    q.push(middle.data(), middle.size());
    q.push(equal.data(), equal.size());
    EXPECT_EQ(drain(q), (std::vector<std::int64_t>{10000, -11000, 11000, -11500, 12000, -5000}));
    EXPECT_EQ(q.span(), 0);
}

TEST(FrameQueue, HoldsAtMostOneOverItsLimitAndMeasuresItsSpan) {
    dvrFrameQueue q;
    int stored = 0;
    for (int i = 0; i < 2900; ++i) {
        auto b = block(0, 100, static_cast<BYTE>(i % 200));
        stored += q.push(b.data(), b.size());
    }
    EXPECT_EQ(stored, 2881);
    EXPECT_EQ(q.size(), 2881u);
    q.clear();
    auto later = block(0, 100, 0);
    auto earlier = block(0, 95, 100);
    q.push(later.data(), later.size());
    EXPECT_EQ(q.span(), 0);
    q.push(earlier.data(), earlier.size());
    EXPECT_EQ(q.span(), -4500); // backward playback
    BYTE shortBlock[10] = {};
    EXPECT_EQ(q.push(shortBlock, sizeof(shortBlock)), 0);
}

// The newest key frame of the first channel in turn that has one leaves with the older video of its
// channel and all older audio (late sound); the other channels' frames, later audio and control frames
// keep their places.
TEST(FrameQueue, TakingAChannelsNewestKeyFrameDropsOnlyItsOlderVideoAndAudio) {
    dvrFrameQueue q;
    const auto push = [&q](BYTE channel, BYTE kind, std::uint32_t seconds, BYTE count_5ms = 0) {
        auto b = block(kind, seconds, count_5ms);
        b[0] = channel;
        ASSERT_EQ(q.push(b.data(), b.size()), 1);
    };
    push(0, 1, 10);
    push(1, 1, 10);
    push(0, 0, 11);
    push(0, 4, 11);
    push(0, 1, 12);
    push(1, 0, 12);
    push(0, 0, 13);
    push(0, 10, 11, 100); // audio at 11.5 s: before the key frame at 12 s
    push(3, 10, 13, 100); // audio at 13.5 s: after it
    std::vector<BYTE> b;
    std::uint32_t arrival = 1;
    EXPECT_EQ(q.takeNewestKey(0, b, &arrival), 0);
    EXPECT_EQ(tirvan::frame_time_ms(b.data()), 12000);
    EXPECT_EQ(arrival, 0u);
    EXPECT_EQ(q.keyFrames(0), 0);
    EXPECT_EQ(q.takeNewestKey(15, b), 1); // in turn from channel 15 on: channel 0 has none left
    EXPECT_EQ(tirvan::frame_time_ms(b.data()), 10000);
    EXPECT_EQ(q.takeNewestKey(0, b), -1);
    EXPECT_EQ(q.size(), 4u);
    EXPECT_EQ(q.bytes(), 4 * sizeof(_sZRV_FRAME_INFO));
    EXPECT_EQ(drain(q), (std::vector<std::int64_t>{11000, 12000, 13000, -13500}));
}

// Blocks built in spare buffers come out whole and in order; the buffers popped ones leave behind
// are handed back as spares (a few, none of a very large block), and a refused block stays with
// the caller.
TEST(FrameQueue, SpareBuffersAreReusedWithoutMixingBlocks) {
    dvrFrameQueue q(3);
    EXPECT_EQ(q.spare().capacity(), 0u); // nothing delivered yet
    std::vector<BYTE> out;
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        const std::size_t payload = 100 + static_cast<std::size_t>(round) * 37;
        std::vector<BYTE> b = q.spare();
        EXPECT_EQ(b.size(), 0u);
        if (round >= 2) {
            EXPECT_GT(b.capacity(), 0u); // the buffer of an earlier block
        }
        const auto fresh = block(1, 100, static_cast<BYTE>(round), payload);
        b.assign(fresh.begin(), fresh.end());
        b.back() = static_cast<BYTE>(round);
        ASSERT_EQ(q.push(std::move(b)), 1);
        ASSERT_EQ(q.pop(out), 1);
        ASSERT_EQ(out.size(), fresh.size());
        EXPECT_EQ(out.back(), static_cast<BYTE>(round));
        EXPECT_EQ(tirvan::frame_time_ms(out.data()), tirvan::frame_time_ms(fresh.data()));
    }
    // A block far larger than any frame's buffer is not kept once delivered.
    auto huge = block(1, 100, 0, 300 * 1024);
    ASSERT_EQ(q.push(std::move(huge)), 1);
    ASSERT_EQ(q.pop(out), 1); // the buffer before goes to the spares
    ASSERT_EQ(q.pop(out), 0);
    auto small = block(1, 100, 1);
    ASSERT_EQ(q.push(small.data(), small.size()), 1);
    ASSERT_EQ(q.pop(out), 1); // the huge one is let go here
    std::size_t largest = 0;
    for (int i = 0; i < 8; ++i)
        largest = std::max(largest, q.spare().capacity());
    EXPECT_LT(largest, 300u * 1024u);
    // Over the limit: refused, and the caller keeps its block.
    for (int i = 0; i < 4; ++i) {
        auto b = block(1, 100, static_cast<BYTE>(i));
        ASSERT_EQ(q.push(std::move(b)), 1);
    }
    auto refused = block(1, 101, 0, 5);
    EXPECT_EQ(q.push(std::move(refused)), 0);
    EXPECT_EQ(refused.size(), sizeof(_sZRV_FRAME_INFO) + 5);
}

} // namespace
