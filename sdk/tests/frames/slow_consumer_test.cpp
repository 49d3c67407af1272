// A live caller far slower than its recorder: 16 channels of real H.264 at 30 pictures a second,
// queued as the receive thread queues them on a simulated clock, and a caller that spends a fixed
// time on each picture it is handed and pauses after each call that hands out nothing, as the
// viewer's live thread does. However far behind it falls, every channel keeps being handed pictures.
// Behind, only each channel's newest key frame is worth decoding (an older one is replaced before
// anyone sees it): the slowest callers (a fiftieth) are shown pictures only through the hand-out of
// the channels' newest key frames in turn. A caller that saves what comes asks also for the frames
// passed over: it is handed every frame sent, each channel's in order, and shown as many pictures.

#include "clip_rounds.h"
#include "frame_delivery.h"

#include "sim/recorder.h"
#include "tirvan_settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Packed fields are read by value, never bound to a reference.
template <class T> T copy(T value) {
    return value;
}

constexpr int channels = 16;
constexpr int rate = 30;                   // pictures a second of each channel
constexpr std::uint32_t run_ms = 40000;    // how long the caller takes frames
constexpr std::uint32_t settle_ms = 10000; // the live buffer filled and the caller first behind
constexpr std::uint32_t window_ms = 5000;  // the figures' windows
// The longest a channel may go without a picture once the caller is behind.
constexpr std::uint32_t longest_gap_ms = 5000;

// What the caller spends on each picture (a third, a sixth, a tenth and a fiftieth of what the
// recorder sends) and the pause after a call that handed out nothing: 1 ms on a quiet machine, as
// the viewer's live thread asks for it, longer on a busy one.
struct consumer_case {
    const char* name;
    std::uint32_t picture_ms;
    std::uint32_t pause_ms;
    // Audio blocks a second on channel 0 (G.711 at 8000 bytes a second), 0 for none; and how long the
    // caller takes frames.
    int audio_rate = 0;
    std::uint32_t run_ms = ::run_ms;
    // The caller saves what comes: it asks for the frames passed over too, each of which costs it
    // nothing to speak of.
    bool saving = false;
};

class SlowConsumer : public ::testing::TestWithParam<consumer_case> {
protected:
    void SetUp() override { tirvan::set_settings(tirvan::settings{}); }
    void TearDown() override { tirvan::set_settings(tirvan::settings{}); }

    // Every round of frames due by now goes into the queue, as the receive thread would have put it.
    void arrive() {
        while (static_cast<std::int32_t>(now - due()) >= 0) {
            clip_rounds::queue_round(d, clips, round, rate);
            ++round;
        }
        while (audio_rate > 0 && static_cast<std::int32_t>(now - audio_due()) >= 0) {
            const std::int64_t ms = static_cast<std::int64_t>(audio_round) * 1000 / audio_rate;
            const std::vector<BYTE> samples(8000 / audio_rate, 0x7F);
            _sZRV_FRAME_HEADER h{};
            h.channel = 0;
            h.stream_type = 1;
            h.frame_kind = 10;
            h.gmt_time = static_cast<DWORD>(1700000000 + ms / 1000);
            h.count_5ms = static_cast<BYTE>(ms % 1000 / 5);
            h.payload_size = static_cast<DWORD>(samples.size());
            d.queueFrame(h, samples.data(), 13, 0);
            ++audio_round;
        }
    }
    std::uint32_t audio_due() const {
        return start + static_cast<std::uint32_t>(audio_round * 1000LL / audio_rate);
    }
    std::uint32_t due() const { return start + static_cast<std::uint32_t>(round * 1000LL / rate); }

    // The handed pictures of each channel as a table: how many in each window.
    std::string figures() const {
        std::ostringstream text;
        text << "pictures handed out per " << window_ms / 1000 << " s window:";
        for (int ch = 0; ch < channels; ++ch) {
            text << "\n  channel " << ch << ":";
            for (std::uint32_t from = 0; from < run_for; from += window_ms) {
                text << ' ' << std::count_if(handed[ch].begin(), handed[ch].end(), [&](std::uint32_t t) {
                    return t - start >= from && t - start < from + window_ms;
                });
            }
        }
        return text.str();
    }

    std::vector<std::vector<sim::media_frame>> clips;
    std::uint32_t start = 100000;
    std::uint32_t now = start;
    long round = 0;
    int audio_rate = 0;
    long audio_round = 0;
    std::uint32_t run_for = run_ms;
    // The simulated clock: a pacing wait moves it on, and frames keep coming in meanwhile.
    tirvan::frame_delivery d{tirvan::delivery_clock{[this] { return now; },
                                                    [this] {
                                                        ++now;
                                                        arrive();
                                                    }}};
    std::array<std::vector<std::uint32_t>, channels> handed;
};

TEST_P(SlowConsumer, EveryChannelIsHandedPicturesEveryFewSeconds) {
    const consumer_case c = GetParam();
    sim::media_loop loop = sim::h264_channel_loop(channels);
    if (loop.channel_clips.size() != channels) {
        GTEST_SKIP() << "no H.264 encoder";
    }
    clips = loop.channel_clips;
    audio_rate = c.audio_rate;
    run_for = c.run_ms;
    d.allocDecoderSlots();
    d.handOutUnseen(c.saving);
    std::vector<char> raw(TIRVAN_RAW_BUFFER_SIZE);
    std::vector<char> out(TIRVAN_PICTURE_BUFFER_SIZE);
    long calls = 0;
    // Each channel's video frames handed out, with a picture or without: their frame times in order.
    std::array<std::vector<std::int64_t>, channels> frames;
    while (now - start < run_for) {
        arrive();
        _sZRV_FRAME_INFO rawInfo{};
        _sZRV_FRAME_INFO info{};
        ++calls;
        const int result = d.getFrame(raw.data(), &rawInfo, out.data(), &info, true, true, 1);
        if (result >= 0 && copy(rawInfo.frame_kind) <= 1 && copy(rawInfo.channel) < channels) {
            frames[copy(rawInfo.channel)].push_back(tirvan::frame_time_ms(rawInfo));
        }
        if (result > 0 && copy(info.frame_kind) <= 1) {
            ASSERT_LT(copy(info.channel), channels);
            handed[copy(info.channel)].push_back(now);
            now += c.picture_ms;
        } else if (result < 0) {
            now += c.pause_ms;
        }
    }
    const std::string table = figures();
    for (int ch = 0; ch < channels; ++ch) {
        SCOPED_TRACE("channel " + std::to_string(ch));
        // From the end of the settling on, pictures of the channel come at least this often.
        std::uint32_t last = start + settle_ms;
        std::uint32_t longest = 0;
        for (std::uint32_t t : handed[ch]) {
            if (t - start >= settle_ms) {
                longest = std::max(longest, t - last);
                last = t;
            }
        }
        longest = std::max(longest, now - last);
        EXPECT_LE(longest, longest_gap_ms) << "ms without a picture\n" << table;
    }
    // The caller fell behind as far as the case says: far fewer pictures than were sent.
    long total = 0;
    for (const auto& h : handed) {
        total += static_cast<long>(h.size());
    }
    EXPECT_LT(total, round * channels * 3 / 4) << calls << " calls";
    if (!c.saving) {
        return;
    }
    for (int ch = 0; ch < channels; ++ch) {
        SCOPED_TRACE("channel " + std::to_string(ch));
        const auto& times = frames[static_cast<std::size_t>(ch)];
        // From the first frame to what the live buffer still holds at the end, none missing.
        ASSERT_FALSE(times.empty());
        EXPECT_EQ(times.front(), 1700000000000LL);
        EXPECT_GE(static_cast<long>(times.size()), round - rate * 5) << "of " << round << " sent";
        for (std::size_t i = 1; i < times.size(); ++i) {
            ASSERT_GT(times[i], times[i - 1]) << "frame " << i;
            ASSERT_LT(times[i] - times[i - 1], 2000 / rate) << "frames lost after frame " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, SlowConsumer,
    ::testing::Values(consumer_case{"a_third", 6, 1}, consumer_case{"a_sixth", 12, 1},
                      consumer_case{"a_tenth", 20, 1}, consumer_case{"a_tenth_on_a_busy_machine", 20, 4},
                      consumer_case{"a_fiftieth_on_a_busy_machine", 100, 4},
                      // Sound keeps coming in 20-ms packets while the caller is
                      // behind, for minutes: it must not crowd pictures out.
                      consumer_case{"a_fiftieth_with_audio", 100, 4, 50, 240000},
                      consumer_case{"a_tenth_saving", 20, 1, 0, run_ms, true},
                      consumer_case{"a_fiftieth_saving_with_audio", 100, 4, 50, run_ms, true}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
