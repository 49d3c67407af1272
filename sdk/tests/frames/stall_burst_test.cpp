// A live recorder that stalls and then sends what it owes: four channels of real H.264 at 30 pictures a
// second, queued as the receive thread queues them on a simulated clock; the recorder stops for longer
// than the late bound and then sends the stall's frames, with their own times, in a burst far faster
// than their rate (as a recorder's buffer or a TCP connection's does), and goes on at its rate. The
// caller spends a little time on each picture it is handed and pauses after each call that hands out
// nothing, as the viewer's live thread does. Once the backlog is passed over, pictures come at their
// rate again; and a caller that asked for the frames passed over is handed every frame the recorder
// sent, each channel's in order.

#include "clip_rounds.h"
#include "frame_delivery.h"

#include "sim/recorder.h"
#include "tirvan_settings.h"

#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Packed fields are read by value, never bound to a reference.
template <class T> T copy(T value) {
    return value;
}

constexpr int channels = 4;
constexpr int rate = 30;                   // pictures a second of each channel
constexpr std::uint32_t before_ms = 10000; // the live buffer filled, then the stream steady
constexpr std::uint32_t stall_ms = 20000;  // beyond the late bound and the pacing's jump step
constexpr std::uint32_t after_ms = 24000;
constexpr std::uint32_t settle_ms = 8000; // after the stall: the backlog passed and the buffer filled again
constexpr std::uint32_t window_ms = 4000; // the figures' windows

struct burst_case {
    const char* name;
    std::uint32_t burst_ms;   // the stall's frames come in over this
    std::uint32_t picture_ms; // what the caller spends on a picture
    bool hand_out_unseen;     // the caller asked for the frames passed over
};

void PrintTo(const burst_case& c, std::ostream* out) {
    *out << c.name;
}

class StallBurst : public ::testing::TestWithParam<burst_case> {
protected:
    void SetUp() override { tirvan::set_settings(tirvan::settings{}); }
    void TearDown() override { tirvan::set_settings(tirvan::settings{}); }

    // Rounds of frames the recorder has sent by the clock `t`.
    long sent_by(std::uint32_t t) const {
        const auto rounds = [](std::uint32_t ms) { return static_cast<long>(ms) * rate / 1000 + 1; };
        const std::uint32_t since = t - start;
        if (since < before_ms)
            return rounds(since);
        const long at_stall = rounds(before_ms);
        if (since < before_ms + stall_ms)
            return at_stall;
        const std::uint32_t resumed = since - before_ms - stall_ms;
        if (resumed < GetParam().burst_ms)
            return at_stall + (rounds(since) - at_stall) * static_cast<long>(resumed) /
                                  static_cast<long>(GetParam().burst_ms);
        return rounds(since);
    }

    // Every round sent by now goes into the queue, stamped with its own time.
    void arrive() {
        for (const long to = sent_by(now); round < to; ++round) {
            clip_rounds::queue_round(d, clips, round, rate);
        }
    }

    std::string figures() const {
        std::ostringstream text;
        text << "pictures a second of all channels, by " << window_ms / 1000 << " s windows from the start:";
        for (std::uint32_t from = 0; from < before_ms + stall_ms + after_ms; from += window_ms)
            text << ' ' << pictures_in(from, from + window_ms) * 1000 / window_ms;
        return text.str();
    }
    long pictures_in(std::uint32_t from, std::uint32_t to) const {
        long n = 0;
        for (std::uint32_t t : pictures)
            n += t - start >= from && t - start < to ? 1 : 0;
        return n;
    }

    std::vector<std::vector<sim::media_frame>> clips;
    const std::uint32_t start = 100000;
    std::uint32_t now = start;
    long round = 0;
    // The simulated clock: a pacing wait moves it on, and frames keep coming in meanwhile.
    tirvan::frame_delivery d{tirvan::delivery_clock{[this] { return now; },
                                                    [this] {
                                                        ++now;
                                                        arrive();
                                                    }}};
    std::vector<std::uint32_t> pictures; // when each picture was handed out
    // Each channel's frames handed out (with or without a picture): their frame times in the order given.
    std::array<std::vector<std::int64_t>, channels> handed;
};

TEST_P(StallBurst, PicturesComeAtTheirRateOnceTheBacklogIsPassed) {
    const burst_case c = GetParam();
    // One clip serves every channel: what a channel shows does not matter here.
    const sim::media_loop loop = sim::h264_channel_loop(1);
    if (loop.channel_clips.empty()) {
        GTEST_SKIP() << "no H.264 encoder";
    }
    clips.assign(channels, loop.channel_clips.front());
    d.allocDecoderSlots();
    d.handOutUnseen(c.hand_out_unseen);
    std::vector<char> raw(TIRVAN_RAW_BUFFER_SIZE);
    std::vector<char> out(TIRVAN_PICTURE_BUFFER_SIZE);
    while (now - start < before_ms + stall_ms + after_ms) {
        arrive();
        _sZRV_FRAME_INFO rawInfo{};
        _sZRV_FRAME_INFO info{};
        rawInfo.payload_size = 0xFFFFFFFF;
        const int result = d.getFrame(raw.data(), &rawInfo, out.data(), &info, true, true, 1);
        if (result >= 0 && copy(rawInfo.payload_size) != 0xFFFFFFFF && copy(rawInfo.channel) < channels) {
            handed[copy(rawInfo.channel)].push_back(tirvan::frame_time_ms(rawInfo));
        }
        if (result > 0 && copy(info.frame_kind) <= 1) {
            pictures.push_back(now);
            now += c.picture_ms;
        } else if (result < 0) {
            now += 1;
        }
    }
    const std::string table = figures();
    const long steady = pictures_in(before_ms - window_ms, before_ms);
    ASSERT_GE(steady * 10, static_cast<long>(channels * rate * window_ms / 1000) * 9) << table;
    for (std::uint32_t from = before_ms + stall_ms + settle_ms;
         from + window_ms <= before_ms + stall_ms + after_ms; from += window_ms) {
        SCOPED_TRACE("window from " + std::to_string(from) + " ms");
        EXPECT_GE(pictures_in(from, from + window_ms) * 3, steady) << table;
    }
    if (!c.hand_out_unseen) {
        return;
    }
    // Every frame sent reached the caller once, each channel's in the order of its times.
    for (int ch = 0; ch < channels; ++ch) {
        SCOPED_TRACE("channel " + std::to_string(ch));
        const auto& times = handed[static_cast<std::size_t>(ch)];
        // From the first frame on, all but the last seconds that the live buffer still holds.
        ASSERT_FALSE(times.empty());
        EXPECT_EQ(times.front(), 1700000000000LL);
        EXPECT_GE(static_cast<long>(times.size()), round - rate * 5) << "of " << round << " sent";
        for (std::size_t i = 1; i < times.size(); ++i) {
            ASSERT_LT(times[i - 1], times[i]) << "frame " << i;
            ASSERT_LT(times[i] - times[i - 1], 2000 / rate) << "frames lost after frame " << i;
        }
    }
}

// Bursts of every shape give other interleavings of the recorder's frames with the caller's calls.
INSTANTIATE_TEST_SUITE_P(Table, StallBurst,
                         ::testing::Values(burst_case{"in_10_ms", 10, 2, false},
                                           burst_case{"in_20_ms", 20, 2, false},
                                           burst_case{"in_30_ms_slower_caller", 30, 3, false},
                                           burst_case{"in_50_ms_slowest_caller", 50, 4, false},
                                           burst_case{"in_20_ms_unseen_handed_out", 20, 2, true},
                                           burst_case{"in_200_ms_unseen_handed_out", 200, 2, true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
