// Delivery rules on a simulated clock: live hold-back, late drop, sequence checks, pacing at the
// playback speeds, control and audio frames.

#include "frame_delivery.h"

#include "tirvan_settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Packed fields are read by value, never bound to a reference.
template <class T> T copy(T value) {
    return value;
}

class Delivery : public ::testing::Test {
protected:
    void SetUp() override { tirvan::set_settings(tirvan::settings{}); }
    void TearDown() override { tirvan::set_settings(tirvan::settings{}); }

    // The simulated clock: a wait moves it on by one millisecond.
    std::uint32_t now = 5000;
    tirvan::frame_delivery d{tirvan::delivery_clock{[this] { return now; }, [this] { ++now; }}};

    std::vector<char> raw = std::vector<char>(TIRVAN_RAW_BUFFER_SIZE, 'r');
    std::vector<char> out = std::vector<char>(TIRVAN_PICTURE_BUFFER_SIZE, 'o');
    _sZRV_FRAME_INFO rawInfo{};
    _sZRV_FRAME_INFO info{};

    // Queues a frame at `ms` milliseconds of frame time whose payload is `size` bytes of `fill`.
    void queue(BYTE kind, std::int64_t ms, std::size_t size = 8, char fill = 'p', BYTE stream_type = 0,
               std::uint32_t sequence = 0, BYTE channel = 0) {
        _sZRV_FRAME_HEADER h{};
        h.channel = channel;
        h.stream_type = stream_type;
        h.frame_kind = kind;
        h.resolution = 1;
        h.gmt_time = static_cast<DWORD>(1700000000 + ms / 1000);
        h.count_5ms = static_cast<BYTE>(ms % 1000 / 5);
        h.sequence = sequence;
        h.payload_size = static_cast<DWORD>(size);
        std::vector<BYTE> payload(size, static_cast<BYTE>(fill));
        ASSERT_EQ(d.queueFrame(h, payload.data(), 13, 0), 1);
    }
    int get(bool live, bool forward = true, int speed = 1) {
        return d.getFrame(raw.data(), &rawInfo, out.data(), &info, live, forward, speed);
    }
    // The first payload byte of each frame `calls` live deliveries handed to the caller (whether
    // or not its decoding gave a picture).
    std::string handed_live(int calls) {
        std::string handed;
        for (int i = 0; i < calls; ++i) {
            raw[0] = '#';
            get(true);
            if (raw[0] != '#') {
                handed += raw[0];
            }
        }
        return handed;
    }
};

TEST_F(Delivery, LiveStreamWaitsForThreeSecondsOfFrames) {
    queue(4, 0, 8, 'a');
    queue(4, 2999, 8, 'b');
    EXPECT_EQ(get(true), -1);
    EXPECT_EQ(raw[0], 'r'); // nothing taken
    queue(4, 3000, 8, 'c');
    EXPECT_EQ(get(true), 0);
    EXPECT_EQ(raw[0], 'a');
    EXPECT_EQ(copy(info.frame_kind), 4);
    // The same stream played back is not held.
    EXPECT_EQ(get(false), 0);
    EXPECT_EQ(raw[0], 'b');
}

TEST_F(Delivery, HoldBackIsASetting) {
    tirvan::settings s;
    s.live_buffer_ms = 0;
    tirvan::set_settings(s);
    queue(9, 0);
    EXPECT_EQ(get(true), 0);
}

// Behind, one call drops the late inter frames before the channel's newest key frame and hands that
// out; audio is handed out as it came, and frames that are not late go on in order.
TEST_F(Delivery, ALongLiveQueueDropsInterFramesButKeepsKeyFramesAndAudio) {
    queue(0, 0, 8, 'i');
    queue(1, 100, 8, 'k');
    queue(10, 200, 8, 'a');
    queue(0, 4500, 8, 'j');
    queue(0, 4600, 8, 'l'); // the queue spans 4,600 ms
    get(true);              // the key frame (its payload is not H.264, so no picture)
    EXPECT_EQ(raw[0], 'k');
    EXPECT_EQ(copy(d.lastOption(0).frame_type), 1);
    EXPECT_EQ(d.queued(), 3u); // the inter frame before it went in the same call
    EXPECT_EQ(get(true), 8);   // audio is handed out as it came
    EXPECT_EQ(out[0], 'a');
    EXPECT_EQ(copy(info.frame_kind), 10);
    EXPECT_EQ(copy(info.payload_size), 8u);
    EXPECT_EQ(copy(rawInfo.frame_kind), 10);
    // What is left goes without waiting for the live buffer again (j, paced 4,400 ms after the key
    // frame; l has waited past the late bound by then), until the queue runs dry: from then on the
    // buffer holds frames back again.
    EXPECT_EQ(handed_live(3), "j");
    queue(0, 4700, 8, 'm');
    EXPECT_EQ(handed_live(1), "");
    EXPECT_EQ(d.queued(), 1u);
}

TEST_F(Delivery, SequenceChecksOfStreamTypesOneAndSix) {
    struct step {
        BYTE stream_type;
        std::uint32_t sequence;
        bool accepted;
        BYTE kind;
    };
    // A first inter frame with 7 is dropped; 4 after 2 is a gap; 0 always restarts; a key frame
    // restarts after a gap too; type 0 is unchecked.
    const step steps[] = {
        {1, 7, false, 0},      {1, 0, true, 0},       {1, 1, true, 0},      {1, 2, true, 0},
        {1, 4, false, 0},      {1, 5, false, 0},      {6, 0x100, true, 0},  {6, 0x301, true, 0},
        {0, 9, true, 0},       {1, 0xFF, false, 0},   {1, 0x40, true, 1},   {1, 0x41, true, 0},
        {6, 0x1043, false, 0}, {6, 0x1044, false, 0}, {6, 0x2045, true, 1}, {6, 0x2046, true, 0}};
    std::size_t size = 10;
    for (const step& s : steps) {
        ++size;
        queue(s.kind, static_cast<std::int64_t>(size), size, 'x', s.stream_type, s.sequence);
        get(false);
        EXPECT_EQ(copy(d.lastOption(0).size) == size, s.accepted) << "sequence " << s.sequence;
    }
}

TEST_F(Delivery, AudioRecordsCarryTheStreamTypeAndKeepBytes49To57) {
    tirvan::settings s;
    s.live_buffer_ms = 0;
    tirvan::set_settings(s);
    queue(10, 0, 8, 'a', 6);
    std::memset(&info, 0xEE, sizeof(info));
    std::memset(&rawInfo, 0xEE, sizeof(rawInfo));
    ASSERT_EQ(get(true), 8);
    for (const _sZRV_FRAME_INFO* record : {&info, &rawInfo}) {
        const auto* bytes = reinterpret_cast<const BYTE*>(record);
        EXPECT_EQ(copy(record->stream_type), 6);
        EXPECT_EQ(bytes[58], 6); // the viewer's agents read the stream type here
        for (std::size_t i = 49; i <= 57; ++i) {
            EXPECT_EQ(bytes[i], 0xEE) << "byte " << i;
        }
    }
}

TEST_F(Delivery, EmptyFramesAreNotDecoded) {
    queue(1, 0, 40, 'k');
    get(false);
    ASSERT_EQ(copy(d.lastOption(0).size), 40u);
    queue(2, 10, 12, 'e');
    EXPECT_EQ(get(false), -1);
    EXPECT_EQ(copy(d.lastOption(0).size), 40u);
}

TEST_F(Delivery, ControlFramesAreReturnedWithTheirRecord) {
    queue(8, 0, 0);
    _sZRV_FRAME_INFO before{};
    EXPECT_EQ(get(false), 0);
    EXPECT_EQ(copy(info.frame_kind), 8);
    EXPECT_EQ(copy(info.gmt_time), 1700000000u);
    EXPECT_EQ(copy(info.stream_type_again), 0);
    EXPECT_EQ(std::memcmp(&rawInfo, &before, sizeof(before)), 0); // the raw record is left alone

    // Kind 3 starts the channel's pacing again: the next frame is due at once.
    ASSERT_TRUE(d.paceFrame(0, 1000, true, 1));
    ASSERT_FALSE(d.paceFrame(0, 4000, true, 1));
    queue(3, 0, 0);
    EXPECT_EQ(get(false), 0);
    EXPECT_TRUE(d.paceFrame(0, 4000, true, 1));
}

// Frames that came in at their own rate but were first delivered late (a slow start) are behind:
// they go at once, and the channel then keeps the pace of its arrivals instead of that delay.
TEST_F(Delivery, ALateFirstDeliveryIsNotKeptAsDelay) {
    for (int i = 0; i < 10; ++i) {
        queue(i == 0 ? 1 : 0, i * 100, 8, static_cast<char>('a' + i));
        now += 100;
    }
    now += 900; // the first frame is taken 900 ms after it came in
    const std::uint32_t start = now;
    for (int i = 0; i < 10; ++i) {
        get(false);
        EXPECT_EQ(raw[0], 'a' + i);
    }
    EXPECT_EQ(now, start); // the backlog did not wait
    // Late frames go at once; a frame ahead of the arrival clock still waits for its time.
    queue(0, 1000, 8, 'k');
    get(false);
    EXPECT_EQ(raw[0], 'k');
    EXPECT_EQ(now, start);
    queue(0, 2500, 8, 'l');
    get(false);
    EXPECT_EQ(raw[0], 'l');
    EXPECT_EQ(now - start, 600u); // due 2,500 ms after the first frame came in
}

// Frames 100 ms apart, released at each speed once the stream is ahead of its clock.
struct pace_case {
    int speed;
    bool forward;
    std::uint32_t gap;
};
class Pacing : public Delivery, public ::testing::WithParamInterface<pace_case> {};

TEST_P(Pacing, ReleasesFramesAtTheirIntervalOverTheSpeed) {
    const pace_case c = GetParam();
    std::vector<std::uint32_t> released;
    for (int i = 0; i < 40; ++i) {
        const std::int64_t ts = 1000000 + (c.forward ? i : -i) * 100;
        int waited = 0;
        while (!d.paceFrame(2, ts, c.forward, c.speed) && waited < 100000) {
            ++now;
            ++waited;
        }
        released.push_back(now);
    }
    for (std::size_t i = 30; i < released.size(); ++i) {
        EXPECT_EQ(released[i] - released[i - 1], c.gap) << "frame " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Speeds, Pacing,
                         ::testing::Values(pace_case{1, true, 100}, pace_case{4, true, 25},
                                           pace_case{64, true, 1}, pace_case{1, false, 100},
                                           pace_case{4, false, 25}, pace_case{64, false, 1}));

// A recorder whose clock jumps, forward or back: the frame after the jump is due at once, and the
// frames after it keep their own pace from there; no wait lasts the jump.
struct jump_case {
    const char* name;
    std::int64_t jump_ms;
    bool forward;
};
class ClockJump : public Delivery, public ::testing::WithParamInterface<jump_case> {};

TEST_P(ClockJump, StartsANewTimeBaseInsteadOfWaitingTheJumpOut) {
    const jump_case c = GetParam();
    const int dir = c.forward ? 1 : -1;
    std::int64_t ts = 5000000;
    const auto release = [&] {
        const std::uint32_t start = now;
        while (!d.paceFrame(1, ts, c.forward, 1) && now - start < 4000000u) {
            ++now;
        }
        return now - start;
    };
    for (int i = 0; i < 10; ++i, ts += dir * 100) {
        release();
    }
    ts += dir * c.jump_ms;
    EXPECT_EQ(release(), 0u) << "the frame after the jump";
    for (int i = 0; i < 5; ++i) {
        ts += dir * 100;
        EXPECT_EQ(release(), 100u) << "frame " << i << " after the jump";
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ClockJump,
                         ::testing::Values(jump_case{"ahead_60_s", 60000, true},
                                           jump_case{"ahead_1_h", 3600000, true},
                                           jump_case{"back_1_h", -3600000, true},
                                           jump_case{"backward_play_ahead_1_h", 3600000, false},
                                           jump_case{"backward_play_back_1_h", -3600000, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Live frames whose times never make the buffer's span (a clock that stands, that runs back, or
// that went back) are handed out once they waited the buffer's length, in the order they came.
struct hold_case {
    const char* name;
    std::int64_t (*time)(int i); // the time of the i-th frame
};
class LiveHold : public Delivery, public ::testing::WithParamInterface<hold_case> {};

TEST_P(LiveHold, EndsWhenTheOldestFrameWaitedTheBuffer) {
    for (int i = 0; i < 40; ++i) {
        queue(4, GetParam().time(i), 8, static_cast<char>('!' + i));
        now += 100; // frames come in ten a second
    }
    // The first came 4,000 ms ago: every frame that waited 3,000 ms goes, the rest wait their turn.
    int handed = 0;
    while (get(true) != -1) {
        EXPECT_EQ(raw[0], '!' + handed);
        ++handed;
    }
    EXPECT_EQ(handed, 11);
    now += 1000;
    while (get(true) != -1) {
        ++handed;
    }
    EXPECT_EQ(handed, 21);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LiveHold,
    ::testing::Values(hold_case{"clock_stands", [](int) -> std::int64_t { return 1000; }},
                      hold_case{"clock_runs_back", [](int i) -> std::int64_t { return 3600000 - i * 50; }},
                      hold_case{
                          "clock_went_back",
                          [](int i) -> std::int64_t { return i < 5 ? 3600000 + i * 100 : (i - 5) * 100; }}),
    [](const auto& info) { return std::string(info.param.name); });

// A live queue whose times jump ahead measures itself by arrival: the jump makes neither a full
// buffer nor a backlog, so no inter frame is dropped as late.
TEST_F(Delivery, AJumpAheadInTheQueueIsMeasuredByArrival) {
    tirvan::settings s;
    s.live_buffer_ms = 300;
    tirvan::set_settings(s);
    for (int i = 0; i < 20; ++i) {
        queue(0, (i < 10 ? 1000 : 60000) + i * 100, 8, static_cast<char>('a' + i));
        now += 100;
    }
    // 2,000 ms of arrivals: every frame that waited 300 ms goes, each to the caller.
    EXPECT_EQ(handed_live(30), "abcdefghijklmnopqr");
}

// A burst of large frames cannot take more than the queue's byte bound, and a full queue hands its
// frames out without waiting for the live buffer.
TEST_F(Delivery, TheQueueIsBoundedInBytes) {
    tirvan::settings s;
    s.frame_queue_bytes = 4u << 20;
    tirvan::set_settings(s);
    constexpr std::size_t size = 400000;
    _sZRV_FRAME_HEADER h{};
    h.frame_kind = 1;
    h.resolution = 1;
    h.gmt_time = 1700000000;
    h.payload_size = static_cast<DWORD>(size);
    std::vector<BYTE> payload(size, 'f');
    int stored = 0;
    for (int i = 0; i < 100; ++i) {
        stored += d.queueFrame(h, payload.data(), 13, 0);
    }
    EXPECT_EQ(stored, static_cast<int>(s.frame_queue_bytes / (size + sizeof(_sZRV_FRAME_INFO))));
    EXPECT_LE(d.queued() * (size + sizeof(_sZRV_FRAME_INFO)), s.frame_queue_bytes);
    EXPECT_LE(d.peakBytes(), s.frame_queue_bytes);
    // Full, so behind: the newest of the channel's key frames is taken though the span is 0 and
    // nothing waited the buffer, and the older ones nobody will see go with it.
    get(true);
    EXPECT_EQ(copy(d.lastOption(0).size), size);
    EXPECT_EQ(d.queued(), 0u);
}

// A busy recorder's steady stream, on time: 16 channels at 25 pictures a second, a key frame each
// second, at about 0.4 and 3.2 Mbit/s a channel (three seconds of the faster one hold some 19 MB,
// under the queue's bound). Nothing is late, so after the first seconds every inter frame is handed
// out; none is dropped as if the queue were overflowing.
TEST_F(Delivery, ABusySteadyStreamLosesNoInterFrame) {
    const struct { std::size_t key, inter; } rates[] = {{8000, 2000}, {60000, 14000}};
    for (const auto& rate : rates) {
        SCOPED_TRACE(rate.key);
        tirvan::frame_delivery delivery{tirvan::delivery_clock{[this] { return now; }, [this] { ++now; }}};
        const std::uint32_t start = now;
        std::uint32_t next = now;
        long pushed = 0, handed = 0;
        for (int frame = 0; now - start < 12000;) {
            if (now >= next) {
                for (BYTE ch = 0; ch < 16; ++ch) {
                    _sZRV_FRAME_HEADER h{};
                    h.channel = ch;
                    h.frame_kind = frame % 25 == 0 ? 1 : 0;
                    h.resolution = 1;
                    const std::int64_t ms = frame * 40LL;
                    h.gmt_time = static_cast<DWORD>(1700000000 + ms / 1000);
                    h.count_5ms = static_cast<BYTE>(ms % 1000 / 5);
                    const std::vector<BYTE> payload(h.frame_kind == 1 ? rate.key : rate.inter,
                                                    h.frame_kind == 1 ? 'k' : 'i');
                    h.payload_size = static_cast<DWORD>(payload.size());
                    ASSERT_EQ(delivery.queueFrame(h, payload.data(), 13, 0), 1);
                    pushed += h.frame_kind == 0 && now - start > 4000 ? 1 : 0;
                }
                ++frame;
                next += 40;
            }
            raw[0] = '#';
            const std::uint32_t before = now;
            delivery.getFrame(raw.data(), &rawInfo, out.data(), &info, true, true, 1);
            handed += raw[0] == 'i' && now - start > 4000 ? 1 : 0;
            if (raw[0] == '#' && now == before) {
                ++now;
            }
        }
        EXPECT_GE(handed, pushed * 9 / 10) << "of " << pushed << " inter frames";
    }
}

// Behind by more than the late bound, a live channel's key frames that a later queued key frame
// replaces are not decoded, nor are the frames that depend on them: only the newest is, and the
// frames that came after it.
TEST_F(Delivery, ABacklogOfKeyFramesIsSkippedToTheNewest) {
    tirvan::settings s;
    s.live_buffer_ms = 0;
    tirvan::set_settings(s);
    for (int i = 0; i < 20; ++i) {
        queue(1, 1000, 8, static_cast<char>('a' + i)); // a burst with one time
        queue(0, 1000, 8, '-');
    }
    queue(1, 1000, 8, 'z');
    now += 5000; // the caller took nothing for five seconds
    queue(0, 1000, 8, 'y');
    queue(0, 1000, 8, 'x');
    EXPECT_EQ(handed_live(60), "zyx");
}

// Behind, the channels' newest key frames go in turn: a round of key frames that comes in meanwhile
// does not hand the first channel its next one before the others have had theirs.
TEST_F(Delivery, BehindEachChannelInTurnIsHandedItsNewestKeyFrame) {
    tirvan::settings s;
    s.live_buffer_ms = 0;
    tirvan::set_settings(s);
    const auto round = [&](std::int64_t ms, char first) {
        for (BYTE ch = 0; ch < 3; ++ch) {
            queue(1, ms, 8, static_cast<char>(first + ch), 0, 0, ch);
            queue(0, ms + 40, 8, '-', 0, 0, ch);
        }
    };
    round(1000, 'A');
    now += 5000; // the caller took nothing for five seconds
    EXPECT_EQ(handed_live(1), "A");
    round(2000, 'D');
    EXPECT_EQ(handed_live(3), "EFD");
    EXPECT_EQ(d.queued(), 3u); // what came after the newest key frames
}

// A recorder that stalled sends what it owes in a burst that the receive thread takes in a few
// milliseconds at a time. Behind, each part's newest key frame is handed out at once, and its channel is
// timed from it: timed from the key frame of the part before, which came only milliseconds earlier, it
// would wait out the seconds between the two, holding every channel, and the stream would be as far
// behind again when the wait ended.
TEST_F(Delivery, BehindANewerKeyFrameOfTheSameBurstIsHandedOutAtOnce) {
    tirvan::settings s;
    s.live_buffer_ms = 0;
    tirvan::set_settings(s);
    queue(1, 0, 8, 'a');
    EXPECT_EQ(handed_live(1), "a");
    now += 17600; // the recorder stalled
    const auto part = [&](std::int64_t from, std::int64_t to) {
        for (std::int64_t ms = from; ms <= to; ms += 40) {
            const bool key = ms % 1000 == 0;
            queue(key ? 1 : 0, ms, 8, key ? static_cast<char>('A' + ms / 1000) : '-');
        }
    };
    part(8040, 12600);
    std::uint32_t before = now;
    EXPECT_EQ(handed_live(1), "M"); // the key frame at 12 s
    EXPECT_EQ(now, before);
    now += 5;
    part(12640, 17600);
    before = now;
    EXPECT_EQ(handed_live(1), "R"); // the key frame at 17 s
    EXPECT_EQ(now - before, 0u) << "ms waited";
}

// Asked for, the live frames passed over without a picture are handed out too, each once and in the order
// they came, with a picture size of 0: behind, the key frames a newer one replaces and the late inter
// frames; frames after a break in their channel's sequence; frames the decoder gives no picture for
// (these payloads are not H.264); and the backlog's sound, too late to be played (its size 0 in the
// playing record, its payload in both buffers). Reference frames stay the decoder's and empty frames are
// dropped, as ever; a playback is not affected.
TEST_F(Delivery, FramesPassedOverAreHandedOutWithoutAPictureWhenAsked) {
    tirvan::settings s;
    s.live_buffer_ms = 0;
    tirvan::set_settings(s);
    d.handOutUnseen(true);
    // The first payload byte of each frame taken to the caller's buffer; live, each is handed out
    // (a playback's are not, as the decoder gives no picture of them), none with a picture.
    const auto handed = [&](bool live) {
        std::string text;
        for (int i = 0; i < 40; ++i) {
            raw[0] = '#';
            info.payload_size = 99;
            const int result = get(live);
            if (raw[0] == '#' || !live) {
                text += raw[0] == '#' ? "" : std::string(1, raw[0]);
                continue;
            }
            text += raw[0];
            const int kind = raw[0] == 'a' ? 10 : raw[0] == 'k' || raw[0] == 'K' || raw[0] == '0' ? 1 : 0;
            EXPECT_EQ(result, 0) << raw[0];
            EXPECT_EQ(copy(info.payload_size), 0u) << raw[0];
            EXPECT_EQ(copy(rawInfo.payload_size), 8u) << raw[0];
            EXPECT_EQ(copy(rawInfo.frame_kind), kind) << raw[0];
            if (kind == 10) {
                EXPECT_EQ(out[0], 'a');
            }
        }
        return text;
    };
    queue(1, 0, 8, 'k');
    queue(0, 40, 8, 'i');
    queue(2, 80, 8, 'e');
    queue(5, 120, 8, 'r');
    queue(10, 200, 8, 'a');
    queue(1, 1000, 8, 'K');
    queue(0, 4500, 8, 'j');
    queue(0, 4600, 8, 'l'); // 4.6 s queued: behind
    EXPECT_EQ(handed(true), "kiaKjl");
    for (bool live : {true, false}) {
        SCOPED_TRACE(live ? "live" : "playback");
        d.reset();
        for (std::uint32_t sequence : {0u, 1u, 2u, 4u}) {
            queue(sequence == 0 ? 1 : 0, sequence * 40, 8, static_cast<char>('0' + sequence), 1, sequence);
        }
        EXPECT_EQ(handed(live), live ? "0124" : "012");
    }
}

// Key frames of one channel with one time that came in one burst replace each other before anyone
// sees them: only the last is decoded. The same frames coming in at a frame rate (a clock that
// stands) are each handed out.
TEST_F(Delivery, KeyFramesOfOneTimeInABurstAreSkippedToTheNewest) {
    tirvan::settings s;
    s.live_buffer_ms = 0;
    tirvan::set_settings(s);
    const struct {
        const char* name;
        std::uint32_t apart_ms;
        const char* handed;
    } table[] = {{"burst", 0, "e"}, {"a picture each 40 ms", 40, "abcde"}};
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        d.reset();
        for (int i = 0; i < 5; ++i) {
            queue(1, 1000, 8, static_cast<char>('a' + i));
            now += row.apart_ms;
        }
        EXPECT_EQ(handed_live(10), row.handed);
    }
}

TEST_F(Delivery, GetFrameWaitsOnTheClockForTheNextFrame) {
    queue(9, 0); // control frames are not paced
    queue(1, 0, 8);
    queue(1, 400, 8);
    EXPECT_EQ(get(false), 0);
    const std::uint32_t start = now;
    get(false);
    EXPECT_EQ(now, start);
    get(false, true, 4);
    EXPECT_EQ(now - start, 100u); // 400 ms at speed 4
}

} // namespace
