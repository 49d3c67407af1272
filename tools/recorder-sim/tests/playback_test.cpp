// A playback of the recorded spans, frame by frame: where it starts, which way it goes, which channels
// it carries, what it does over a gap and at the end of the range, and how long its steps last.
#include "sim/mpeg4_recorder.h"
#include "sim/recordings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using frame = sim::playback_frame;

constexpr std::int64_t t0 = 1700000000; // a whole second, GMT

// A clip of 20 pictures at 10 a second with a key picture every second, as the MPEG-4 recorder's.
std::vector<bool> clip_keys() {
    std::vector<bool> key(20, false);
    key[0] = key[10] = true;
    return key;
}

std::vector<frame> play(const std::vector<sim::recorded_span>& spans, sim::playback_request asked) {
    sim::playback p(spans, asked, 10, clip_keys());
    std::vector<frame> out;
    for (int steps = 0; steps < 100000 && !p.ended(); ++steps) {
        for (const frame& f : p.step())
            out.push_back(f);
    }
    EXPECT_TRUE(p.ended()) << "the playback ends";
    EXPECT_TRUE(p.step().empty()) << "nothing after the end";
    return out;
}

std::vector<frame> of_channel(const std::vector<frame>& all, int channel) {
    std::vector<frame> out;
    for (const frame& f : all) {
        if (f.channel == channel && f.kind != frame::end && f.kind != frame::none)
            out.push_back(f);
    }
    return out;
}

bool picture(const frame& f) {
    return f.kind == frame::key || f.kind == frame::inter;
}

struct case_row {
    const char* name;
    std::vector<sim::recorded_span> spans;
    sim::playback_request asked;
    // Per channel: its pictures' first and last times (ms after t0), their count; -1 for none.
    struct channel_row {
        int channel;
        std::int64_t first_ms, last_ms;
        int pictures;
    };
    std::vector<channel_row> channels;
};

const case_row rows[] = {
    {"forward from inside a span to its end",
     {{0, t0 - 60, t0 + 3, 1}},
     {0x1, t0, t0 + 3600, true, 1},
     {{0, 0, 2900, 30}}},
    {"forward from before a span starts at the span",
     {{1, t0 + 5, t0 + 7, 1}},
     {0x2, t0, t0 + 3600, true, 1},
     {{1, 5000, 6900, 20}}},
    {"only the channels that recorded then",
     {{0, t0, t0 + 2, 1}, {2, t0, t0 + 1, 1}},
     {0xF, t0, t0 + 3600, true, 1},
     {{0, 0, 1900, 20}, {1, -1, -1, 0}, {2, 0, 900, 10}, {3, -1, -1, 0}}},
    {"a channel not asked for is not played",
     {{0, t0, t0 + 2, 1}, {1, t0, t0 + 2, 1}},
     {0x1, t0, t0 + 3600, true, 1},
     {{0, 0, 1900, 20}, {1, -1, -1, 0}}},
    {"the range's end cuts the span",
     {{0, t0 - 60, t0 + 60, 1}},
     {0x1, t0, t0 + 1, true, 1},
     {{0, 0, 1900, 20}}},
    {"over a gap to the next span",
     {{0, t0, t0 + 1, 1}, {0, t0 + 10, t0 + 11, 1}},
     {0x1, t0, t0 + 3600, true, 1},
     {{0, 0, 10900, 20}}},
    {"backward from the asked time: key pictures a second apart, down to the span's start",
     {{0, t0 - 3, t0 + 60, 1}},
     {0x1, t0 - 86400, t0, false, 1},
     {{0, 0, -3000, 4}}},
    {"backward from past the span's end starts at its last second",
     {{0, t0 - 3, t0, 1}},
     {0x1, t0 - 86400, t0 + 30, false, 1},
     {{0, -1000, -3000, 3}}},
    {"backward stops at the range's earlier end",
     {{0, t0 - 60, t0 + 60, 1}},
     {0x1, t0 - 2, t0, false, 1},
     {{0, 0, -2000, 3}}},
};

TEST(RecorderSimPlayback, PlaysTheAskedChannelsFromTheAskedTimeInTheAskedDirection) {
    for (const case_row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<frame> all = play(row.spans, row.asked);
        ASSERT_FALSE(all.empty());
        EXPECT_EQ(all.back().kind, frame::end) << "the end comes last";
        for (const auto& c : row.channels) {
            SCOPED_TRACE(c.channel);
            const std::vector<frame> mine = of_channel(all, c.channel);
            std::vector<frame> pictures;
            for (const frame& f : mine) {
                if (picture(f))
                    pictures.push_back(f);
            }
            ASSERT_EQ(static_cast<int>(pictures.size()), c.pictures);
            if (c.pictures == 0) {
                EXPECT_TRUE(mine.empty()) << "no marker either";
                continue;
            }
            EXPECT_EQ(pictures.front().ms - t0 * 1000, c.first_ms);
            EXPECT_EQ(pictures.back().ms - t0 * 1000, c.last_ms);
            // The channel's data begins before its first picture and ends after its last.
            EXPECT_EQ(mine.front().kind, frame::begin);
            EXPECT_EQ(mine.front().ms, pictures.front().ms);
            EXPECT_EQ(mine.back().kind, frame::gone);
            EXPECT_EQ(pictures.front().kind, frame::key) << "a channel starts at a key picture";
            // Times move in the direction of play; each picture is the clip's picture of its time.
            for (std::size_t i = 0; i < pictures.size(); ++i) {
                SCOPED_TRACE(i);
                const std::int64_t frame_number = pictures[i].ms / 100;
                EXPECT_EQ(pictures[i].ms % 100, 0);
                EXPECT_EQ(pictures[i].picture, static_cast<std::size_t>(frame_number % 20));
                EXPECT_EQ(pictures[i].kind, frame_number % 10 == 0 ? frame::key : frame::inter);
                if (i > 0 && row.asked.forward) {
                    EXPECT_GT(pictures[i].ms, pictures[i - 1].ms);
                } else if (i > 0) {
                    EXPECT_EQ(pictures[i].ms, pictures[i - 1].ms - 1000);
                    EXPECT_EQ(pictures[i].kind, frame::key) << "backward: key pictures alone";
                }
            }
        }
    }
}

TEST(RecorderSimPlayback, AGapEndsTheChannelsDataAndTheNextSpanBeginsItAgain) {
    const std::vector<frame> all =
        play({{0, t0, t0 + 1, 1}, {0, t0 + 10, t0 + 11, 1}}, {0x1, t0, t0 + 3600, true, 1});
    std::vector<int> markers;
    for (const frame& f : all) {
        if (!picture(f))
            markers.push_back(f.kind);
    }
    EXPECT_EQ(markers, (std::vector<int>{frame::begin, frame::gone, frame::begin, frame::gone, frame::end}));
}

TEST(RecorderSimPlayback, NothingRecordedInTheRangeSaysSoAndEnds) {
    for (const bool forward : {true, false}) {
        SCOPED_TRACE(forward);
        const std::vector<frame> all =
            play({{0, t0 + 100, t0 + 200, 1}, {1, t0 - 5, t0 + 5, 1}}, {0x1, t0, t0 + 50, forward, 1});
        ASSERT_EQ(all.size(), 2u);
        EXPECT_EQ(all[0].kind, frame::none);
        EXPECT_EQ(all[1].kind, frame::end);
    }
}

TEST(RecorderSimPlayback, AStepLastsAPictureForwardAndASecondOfKeyPicturesBackwardOverTheSpeed) {
    const struct {
        bool forward;
        int speed;
        std::int64_t step_us;
    } steps[] = {{true, 1, 100000},  {true, 2, 50000},  {false, 1, 1000000},
                 {false, 4, 250000}, {true, 0, 100000}, {true, 1000, 100000 / 64}};
    for (const auto& s : steps) {
        SCOPED_TRACE(testing::Message() << s.forward << " x" << s.speed);
        sim::playback p({}, {0x1, t0, t0 + 10, s.forward, s.speed}, 10, clip_keys());
        EXPECT_EQ(p.step_us(100000), s.step_us);
    }
}

// A recording slower than the clip shows the clip's picture of each frame's time, so its key pictures
// come at the clip's key times; a step lasts one of its own pictures forward, and backward a key
// picture's worth of them.
TEST(RecorderSimPlayback, ASlowerRecordingShowsTheClipsPictureOfItsTime) {
    std::vector<bool> clip(30, false); // a second at 30 a second, one key picture
    clip[0] = true;
    const struct {
        int rate;
        std::vector<std::size_t> pictures; // of the first frames
    } rows[] = {{30, {0, 1, 2, 3}}, {15, {0, 2, 4, 6}}, {7, {0, 4, 8, 12}}, {1, {0, 0, 0, 0}}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.rate);
        sim::playback p({{0, t0, t0 + 10, 1}}, {0x1, t0, t0 + 10, true, 1}, row.rate, clip, 30);
        std::vector<std::size_t> pictures;
        std::vector<std::int64_t> keys_ms;
        while (!p.ended()) {
            for (const frame& f : p.step()) {
                if (!picture(f))
                    continue;
                if (pictures.size() < row.pictures.size())
                    pictures.push_back(f.picture);
                EXPECT_EQ(f.kind == frame::key, f.picture == 0);
                if (f.kind == frame::key)
                    keys_ms.push_back(f.ms - t0 * 1000);
            }
        }
        EXPECT_EQ(pictures, row.pictures);
        EXPECT_EQ(keys_ms,
                  (std::vector<std::int64_t>{0, 1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000}))
            << "a key picture each second";
        const std::int64_t picture_us = 1000000 / row.rate;
        EXPECT_EQ(p.step_us(picture_us), picture_us);
        sim::playback back({}, {0x1, t0, t0 + 10, false, 1}, row.rate, clip, 30);
        EXPECT_EQ(back.step_us(picture_us), picture_us * row.rate) << "a second of pictures a step";
    }
}

TEST(RecorderSimPlayback, SpansGiveTheTimeLineTypeAndTheRecentHours) {
    const std::vector<sim::recorded_span> spans = {{0, 1000, 1100, 2}, {1, 1899, 1900, 5}};
    EXPECT_EQ(sim::recorded_type(spans, 0, 900, 1000), 0);
    EXPECT_EQ(sim::recorded_type(spans, 0, 1099, 1200), 2);
    EXPECT_EQ(sim::recorded_type(spans, 1, 1900, 2200), 0);
    EXPECT_EQ(sim::recorded_type(spans, 1, 1800, 1900), 5);
    EXPECT_TRUE(sim::recorded_at(spans, 0, 1000000));
    EXPECT_FALSE(sim::recorded_at(spans, 0, 1100000));
    const auto recent = sim::last_hours(3, 4, t0);
    ASSERT_EQ(recent.size(), 4u);
    for (int ch = 0; ch < 4; ++ch) {
        EXPECT_EQ(recent[static_cast<std::size_t>(ch)].channel, ch);
        EXPECT_EQ(recent[static_cast<std::size_t>(ch)].from, t0 - 3 * 3600);
        EXPECT_EQ(recent[static_cast<std::size_t>(ch)].to, t0);
    }
}

} // namespace

namespace {

// The record events a recorder logs for its spans: one each quarter hour a span touches, at the span's
// start or the quarter hour's, with the channel in the value; the viewer's record map reads them.
TEST(RecorderSimRecordLog, OneRecordEventEachQuarterHourASpanTouches) {
    constexpr std::int64_t day = 1700006400; // a whole quarter hour
    const auto log =
        sim::record_log({{2, day + 900 * 4 + 100, day + 900 * 6, 1}, {0, day + 10, day + 20, 1}});
    ASSERT_EQ(log.size(), 3u);
    const std::int64_t times[] = {day + 10, day + 900 * 4 + 100, day + 900 * 5};
    const int channels[] = {0, 2, 2};
    for (std::size_t i = 0; i < log.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(log[i].gmt, times[i]) << "oldest first";
        EXPECT_EQ(log[i].category, 16) << "a record event";
        EXPECT_EQ(log[i].value, channels[i]);
    }
}

} // namespace
