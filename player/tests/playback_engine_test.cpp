// The playback engine on generated backup files with a manual clock: what each picture's
// descriptor says, de-fielding, pacing (gaps, backward, steps, H.264 frame gaps), skipped
// samples, the audio ring, and stopping while the thread plays.
#include "engine_rig.h"
#include "test_support/av_decode.h"
#include "test_support/av_fixtures.h"
#include "video_types.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <numeric>

namespace {

using backup_gen::payload_kind;

// An MPEG-4 recording of 352 x 240 pictures, ten a second, without sound.
backup_gen::options mpeg4_options(int key_every, int seconds) {
    backup_gen::options o;
    o.video_type = 1;
    o.payload = payload_kind::mpeg4;
    o.fps = 10;
    o.key_every = key_every;
    o.seconds = seconds;
    o.audio = false;
    return o;
}

std::vector<DWORD> gaps_between(const std::vector<taken_picture>& p) {
    std::vector<DWORD> g;
    for (std::size_t i = 1; i < p.size(); ++i)
        g.push_back(p[i].at - p[i - 1].at);
    return g;
}

struct descriptor_case {
    const char* name;
    int video_type;
    payload_kind payload;
    int rate_x100; // of the frame numbers
};

void PrintTo(const descriptor_case& c, std::ostream* os) {
    *os << c.name;
}

class EngineDescriptor : public testing::TestWithParam<descriptor_case> {};

TEST_P(EngineDescriptor, every_field_of_every_picture) {
    const descriptor_case& c = GetParam();
    engine_rig rig;
    backup_gen::options o;
    o.video_type = c.video_type;
    o.payload = c.payload;
    o.channel = 3;
    o.rate_code = 7;
    const auto samples = rig.load(o);
    ASSERT_TRUE(rig.engine->start_from_time(static_cast<std::int32_t>(o.start), 1, 1));
    EXPECT_EQ(rig.engine->state, playback_engine::forward);
    const auto pictures = rig.take();
    // Every sample once, the last one too.
    ASSERT_EQ(pictures.size(), samples.size());
    zuXTime zone(0, o.zone, o.dst);
    const video_type_info t = video_type_lookup(c.video_type);
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        SCOPED_TRACE(i);
        const frame_descriptor& d = pictures[i].d;
        const _sZRV_FRAME_HEADER& h = samples[i].header;
        EXPECT_EQ(+d.channel, 3);
        EXPECT_EQ(+d.frame_kind, h.frame_kind);
        EXPECT_EQ(+d.rate_code, 7);
        EXPECT_EQ(+d.kind_four, 4);
        EXPECT_EQ(+d.width, t.shown_width);
        EXPECT_EQ(+d.height, t.shown_height);
        EXPECT_EQ(+d.picture_bytes, t.shown_width * t.shown_height * 3u / 2);
        _sDVR_DTIME expected{};
        zone.toDTimeWithFraction(static_cast<std::int32_t>(h.gmt_time), h.count_5ms, expected,
                                 zuXTime::TIME_EXACT);
        EXPECT_EQ(std::memcmp(&d.time, &expected, sizeof expected), 0);
        EXPECT_EQ(+d.time.subsecond, h.count_5ms);
        const double exact = h.gmt_time * (c.rate_x100 / 100.0) + h.count_5ms * (c.rate_x100 / 100.0) / 200.0;
        EXPECT_NEAR(static_cast<double>(d.frame_number), exact, 1.0);
        EXPECT_EQ(+d.kind_twelve, 12);
        EXPECT_EQ(+d.flags, h.flags & 3);
        EXPECT_EQ(+d.gmt_seconds, h.gmt_time);
        EXPECT_EQ(+d.subsecond, h.count_5ms);
        EXPECT_EQ(+d.stream_type, 0);
    }
    EXPECT_EQ(rig.ended_by_thread, 1);
}

INSTANTIATE_TEST_SUITE_P(
    table, EngineDescriptor,
    testing::Values(descriptor_case{"ntsc_cif_inhouse", 1, payload_kind::inhouse, 2997},
                    descriptor_case{"pal_cif_jpeg", 17, payload_kind::jpeg, 2500},
                    descriptor_case{"largest_decoding_size", 137, payload_kind::inhouse, 2500}),
    [](const testing::TestParamInfo<descriptor_case>& i) { return std::string(i.param.name); });

// Exact frame numbers at both rates, one sample past a whole second.
TEST(EngineDescriptor, frame_numbers_are_truncated_products) {
    for (auto [type, sub, expected] :
         {std::tuple{1, 0, std::uint64_t{38148673010}}, std::tuple{1, 100, std::uint64_t{38148673025}},
          std::tuple{20, 100, std::uint64_t{31822383237}}}) {
        SCOPED_TRACE(type);
        engine_rig rig;
        backup_gen::options o;
        o.video_type = type;
        o.seconds = 1;
        auto samples = backup_gen::plan(o);
        samples.resize(1);
        samples[0].header.count_5ms = static_cast<BYTE>(sub);
        rig.load(o, samples);
        ASSERT_TRUE(rig.engine->start_from_time(static_cast<std::int32_t>(o.start), 1, 1));
        const auto p = rig.take(1);
        ASSERT_EQ(p.size(), 1u);
        EXPECT_EQ(+p[0].d.frame_number, expected);
    }
}

// A synthetic two-field picture: luma rows numbered, the chroma rows numbered from 100 and 200.
std::vector<BYTE> fields_picture(std::size_t w, std::size_t h) {
    std::vector<BYTE> p(w * h * 3 / 2);
    for (std::size_t y = 0; y < h; ++y)
        std::fill_n(p.begin() + static_cast<std::ptrdiff_t>(y * w), w, static_cast<BYTE>(y));
    for (std::size_t plane = 0; plane < 2; ++plane)
        for (std::size_t y = 0; y < h / 2; ++y)
            std::fill_n(p.begin() + static_cast<std::ptrdiff_t>(w * h + plane * w * h / 4 + y * w / 2), w / 2,
                        static_cast<BYTE>(100 * (plane + 1) + y));
    return p;
}

TEST(EngineCopy, weaves_or_doubles_only_types_4_and_20_and_always_weaves_chroma) {
    const std::size_t w = 16;
    const std::size_t h = 16;
    const std::vector<BYTE> src = fields_picture(w, h);
    for (int type : {4, 20, 148, 132, 1}) {
        for (int interlace : {1, 0, -1}) {
            SCOPED_TRACE(testing::Message() << "type " << type << " interlace " << interlace);
            std::vector<BYTE> out(src.size());
            playback_engine::copy_picture(out.data(), src.data(), w, h, type, interlace);
            if (type != 4 && type != 20) {
                EXPECT_EQ(out, src);
                continue;
            }
            for (std::size_t y = 0; y < h; ++y) {
                const std::size_t from = y % 2 == 0 ? y / 2 : (interlace == 1 ? h / 2 + y / 2 : y / 2);
                EXPECT_EQ(out[y * w], from) << "luma row " << y;
            }
            for (std::size_t plane = 0; plane < 2; ++plane)
                for (std::size_t y = 0; y < h / 2; ++y) {
                    const std::size_t from = y % 2 == 0 ? y / 2 : h / 4 + y / 2;
                    EXPECT_EQ(out[w * h + plane * w * h / 4 + y * w / 2], 100 * (plane + 1) + from)
                        << "chroma row " << y;
                }
        }
    }
}

TEST(EngineCopy, type_20_file_doubles_lines_without_the_interlace_choice) {
    for (int interlace : {0, 1}) {
        SCOPED_TRACE(interlace);
        engine_rig rig;
        rig.engine->set_interlace(interlace);
        backup_gen::options o;
        o.video_type = 20;
        o.payload = payload_kind::jpeg;
        o.seconds = 1;
        rig.load(o);
        ASSERT_TRUE(rig.engine->start_from_time(static_cast<std::int32_t>(o.start), 1, 1));
        const auto p = rig.take(1);
        ASSERT_EQ(p.size(), 1u);
        ASSERT_EQ(p[0].picture.size(), 704u * 576 * 3 / 2);
        int equal_pairs = 0;
        for (std::size_t y = 0; y < 576; y += 2)
            equal_pairs += std::equal(p[0].picture.begin() + static_cast<std::ptrdiff_t>(y * 704),
                                      p[0].picture.begin() + static_cast<std::ptrdiff_t>((y + 1) * 704),
                                      p[0].picture.begin() + static_cast<std::ptrdiff_t>((y + 1) * 704));
        if (interlace == 1)
            EXPECT_LT(equal_pairs, 288);
        else
            EXPECT_EQ(equal_pairs, 288);
    }
}

TEST(EnginePacing, a_one_hour_gap_plays_in_one_frame_interval) {
    engine_rig rig;
    backup_gen::options o;
    o.video_type = 17; // 25 a second: 40 ms
    o.seconds = 2;
    o.gaps = {{1, 3600}};
    const auto samples = rig.load(o);
    ASSERT_TRUE(rig.engine->start_from_time(static_cast<std::int32_t>(o.start), 1, 1));
    const auto p = rig.take(samples.size());
    ASSERT_EQ(p.size(), samples.size());
    ASSERT_EQ(+p[25].d.gmt_seconds, o.start + 3601);
    const auto g = gaps_between(p);
    // The first picture goes at once; from then on one interval apart, the gap too (25 follows it),
    // and a new group's decode-only key frame costs nothing.
    EXPECT_EQ(g[0], 0u);
    for (std::size_t i = 1; i < g.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(g[i], 40u);
    }
}

// Recordings at the video type's own rate go at their own times backward as forward: 40 ms apart
// at 25 a second, 30 or 35 ms at 29.97 (times in 5 ms units), whatever the group boundaries.
TEST(EnginePacing, backward_goes_at_the_recordings_own_rate) {
    for (int type : {1, 17}) {
        SCOPED_TRACE(type);
        engine_rig rig;
        backup_gen::options o;
        o.video_type = type;
        o.seconds = 3;
        rig.load(o);
        // A whole-second seek lands on the key frame before the second: the start of second 1.
        ASSERT_TRUE(rig.engine->start_from_time(static_cast<std::int32_t>(o.start + 2), 0, 1));
        EXPECT_EQ(rig.engine->state, playback_engine::backward);
        const auto p = rig.take(25);
        ASSERT_EQ(p.size(), 25u);
        const auto g = gaps_between(p);
        for (std::size_t i = 1; i < g.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_LT(p[i].media_ms(), p[i - 1].media_ms());
            EXPECT_EQ(static_cast<std::int64_t>(g[i]), p[i - 1].media_ms() - p[i].media_ms());
        }
    }
}

TEST(EnginePacing, step_n_shows_every_nth_picture_at_the_frame_rate) {
    engine_rig rig;
    backup_gen::options o;
    o.video_type = 17;
    o.seconds = 2;
    const auto samples = rig.load(o);
    ASSERT_TRUE(rig.engine->start_from_time(static_cast<std::int32_t>(o.start), 1, 4));
    const auto p = rig.take(8);
    ASSERT_EQ(p.size(), 8u);
    for (std::size_t i = 0; i < p.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& h = samples[4 * i].header;
        EXPECT_EQ(+p[i].d.gmt_seconds, h.gmt_time);
        EXPECT_EQ(+p[i].d.subsecond, h.count_5ms);
        // 160 ms of recording at four times the speed; entering the second group (7) too.
        if (i > 1) {
            EXPECT_EQ(p[i].at - p[i - 1].at, 40u);
        }
    }
}

// The speed steps of the speed slider.
constexpr int speed_steps[] = {1, 2, 3, 5, 10, 15, 30, 60};

// Ten pictures a second, without sound, in a video type whose rate is 29.97.
backup_gen::options ten_a_second(int seconds) {
    backup_gen::options o;
    o.video_type = 1;
    o.fps = 10;
    o.seconds = seconds;
    o.audio = false;
    return o;
}

// Where a file of `o` starts playing: its first second forward, its last backward.
std::int32_t start_of(const backup_gen::options& o, int direction) {
    return static_cast<std::int32_t>(o.start + (direction ? 0 : o.seconds - 1));
}

// Ten pictures a second in a recording whose video type runs at 29.97: every picture goes at its own
// time on a clock that runs at the speed step, forward and backward. Between two pictures the clock
// moves by their distance in the recording divided by the step: 100 ms at every step here.
TEST(EnginePacing, pictures_follow_their_own_times_at_every_speed_step) {
    for (const int step : speed_steps)
        for (const int direction : {1, 0}) {
            SCOPED_TRACE(testing::Message() << "step " << step << (direction ? " forward" : " backward"));
            engine_rig rig;
            const backup_gen::options o = ten_a_second(30);
            rig.load(o);
            ASSERT_TRUE(rig.engine->start_from_time(start_of(o, direction), direction, step));
            const auto p = rig.take(5);
            ASSERT_EQ(p.size(), 5u);
            // The first picture goes at once; each next one when the last is due.
            const auto g = gaps_between(p);
            EXPECT_EQ(g[0], 0u);
            for (std::size_t i = 1; i < g.size(); ++i) {
                SCOPED_TRACE(i);
                const std::int64_t distance = std::llabs(p[i].media_ms() - p[i - 1].media_ms());
                EXPECT_EQ(distance, 100 * step);
                EXPECT_NEAR(static_cast<double>(g[i]), static_cast<double>(distance) / step, 1.0);
            }
        }
}

// The same on the system's clock, judged by the engine's own readings of it (which a loaded machine
// can make late, never early), at every step forward and backward. From the first picture (whose
// time the clock starts at) on, no picture goes before the clock reached its time at the step; none
// is held once the engine read that it was due (that reading releases it, or the next does when the
// engine looked at the sound in between); and the engine reads its clock a few times a picture, not
// over and over while it waits.
TEST(EnginePacing, on_the_system_clock_no_picture_goes_before_its_time_or_stays_once_due) {
    constexpr std::size_t pictures = 20;
    for (const int step : speed_steps) {
        // Room for the pictures at the step, and to spare.
        const backup_gen::options o = ten_a_second(step * static_cast<int>(pictures + 1) / 10 + 2);
        const auto samples = backup_gen::plan(o);
        for (const int direction : {1, 0}) {
            SCOPED_TRACE(testing::Message() << "step " << step << (direction ? " forward" : " backward"));
            engine_rig rig(true);
            rig.load(o, samples);
            ASSERT_TRUE(rig.engine->start_from_time(start_of(o, direction), direction, step));
            const auto p = rig.take(pictures + 1);
            ASSERT_EQ(p.size(), pictures + 1);
            rig.engine->stop();
            // The readings of picture k (1 on) are those taken while it was the last put out; the
            // last of them released it. The last picture's are left out: its wait was cut short.
            const auto readings = rig.readings.readings();
            std::map<int, std::vector<DWORD>> of;
            for (const auto& r : readings)
                of[r.pictures].push_back(r.tick);
            ASSERT_EQ(of[1].size(), 1u) << "the first picture goes at once";
            const DWORD start = of[1].front();
            std::size_t count = 0;
            for (std::size_t k = 2; k <= pictures; ++k) {
                SCOPED_TRACE(k);
                const std::vector<DWORD>& ticks = of[static_cast<int>(k)];
                ASSERT_FALSE(ticks.empty());
                count += ticks.size();
                const std::int64_t distance = std::llabs(p[k - 1].media_ms() - p[0].media_ms());
                const auto due = [&](DWORD t) {
                    return static_cast<std::int64_t>(t - start) * step >= distance;
                };
                EXPECT_TRUE(due(ticks.back())) << "released at " << ticks.back() - start << " ms, "
                                               << distance << " ms of recording on at step " << step;
                EXPECT_LE(std::count_if(ticks.begin(), ticks.end(), due), 2) << "held once due";
            }
            EXPECT_LE(count, 6 * (pictures - 1)) << "readings while waiting";
        }
    }
}

// One stretch measured on the wall clock, as a person sees it, at x 1 forward: the pictures' times
// never run ahead of the time since play started (a picture goes out once the one before it was
// due), and over three seconds they advance by at least half of it (a machine too loaded to decode
// five pictures a second could fail that, no lesser load).
TEST(EnginePacing, the_pictures_times_advance_with_the_wall_clock) {
    engine_rig rig(true);
    const backup_gen::options o = ten_a_second(8);
    rig.load(o);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(rig.engine->start_from_time(start_of(o, 1), 1, 1));
    const auto first = rig.take(1);
    ASSERT_EQ(first.size(), 1u);
    std::int64_t before = first[0].media_ms(); // the time of the picture before the last taken
    taken_picture last = first[0];
    while (last.taken - start < std::chrono::seconds(3)) {
        auto next = rig.take(1);
        ASSERT_EQ(next.size(), 1u) << "the file ran out";
        const double wall = std::chrono::duration<double, std::milli>(next[0].taken - start).count();
        EXPECT_LE(static_cast<double>(before - first[0].media_ms()), wall + 2.0)
            << "ahead of the wall clock at picture " << next[0].media_ms() - first[0].media_ms() << " ms";
        before = next[0].media_ms();
        last = std::move(next[0]);
    }
    const double wall = std::chrono::duration<double, std::milli>(last.taken - start).count();
    EXPECT_GE(static_cast<double>(last.media_ms() - first[0].media_ms()), wall / 2)
        << "ms of recording in " << wall << " ms";
}

TEST(EnginePacing, h264_frames_go_at_their_own_times_and_channels) {
    engine_rig rig;
    backup_gen::options o;
    o.stream_type = 8;
    o.payload = payload_kind::h264;
    o.channel = 1; // written as 16
    o.seconds = 1;
    o.key_every = 100;
    auto samples = backup_gen::plan(o);
    samples.resize(6);
    const std::uint32_t s0 = o.start;
    // Media times in ms from the start: 0, 40, 340, 380, 420 (channel 3, dropped), 460.
    const int at[] = {0, 40, 340, 380, 420, 460};
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i].header.gmt_time = s0 + static_cast<std::uint32_t>(at[i] / 1000);
        samples[i].header.count_5ms = static_cast<BYTE>(at[i] % 1000 / 5);
    }
    samples[4].header.channel = 3;
    rig.load(o, samples);
    ASSERT_TRUE(rig.engine->start_from_time(static_cast<std::int32_t>(o.start), 1, 1));
    const auto p = rig.take(5);
    ASSERT_EQ(p.size(), 5u);
    for (const auto& t : p) {
        EXPECT_EQ(+t.d.channel, 1);
        EXPECT_EQ(+t.d.stream_type, 8);
    }
    EXPECT_EQ(+p[4].d.subsecond, 460 / 5) << "channel 3 wraps above 15 and is dropped";
    // Each picture is put out when the one before it is due: at once, 40, 300 and 40 ms on; the
    // dropped sample costs its 1 ms before the last one is put out.
    EXPECT_EQ(gaps_between(p), (std::vector<DWORD>{0, 40, 300, 41}));
}

TEST(EngineSamples, decode_only_keys_and_undecodable_types_are_never_shown) {
    engine_rig rig;
    backup_gen::options o;
    o.video_type = 17;
    o.seconds = 3;
    const auto samples = rig.load(o);
    // Entering each later group the reader hands out its key frame decode-only first: decoded,
    // not shown, so every picture comes once.
    ASSERT_TRUE(rig.engine->start_from_time(static_cast<std::int32_t>(o.start), 1, 1));
    const auto p = rig.take();
    ASSERT_EQ(p.size(), samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(+p[i].d.flags & 1, 0);
        EXPECT_EQ(+p[i].d.gmt_seconds, samples[i].header.gmt_time);
        EXPECT_EQ(+p[i].d.subsecond, samples[i].header.count_5ms);
    }

    // Types without a decoding size (146: a size the suite's writer knows, the player's table not) are
    // skipped whichever way they play, at every step.
    for (int type : {138, 139, 99, 146}) {
        SCOPED_TRACE(type);
        engine_rig other;
        backup_gen::options u;
        u.video_type = type;
        u.seconds = 2;
        other.load(u);
        _sDVR_DTIME last{};
        zuXTime(0, u.zone, u.dst)
            .toDTimeWithFraction(static_cast<std::int32_t>(u.start + 1), 100, last, zuXTime::TIME_EXACT);
        for (auto [direction, step] : {std::pair{1, 1}, std::pair{0, 1}, std::pair{0, 5}}) {
            SCOPED_TRACE(testing::Message() << "direction " << direction << " step " << step);
            const int ends = other.ended_by_thread;
            ASSERT_TRUE(direction == 1
                            ? other.engine->start_from_time(static_cast<std::int32_t>(u.start), 1, step)
                            : other.engine->start_from_dtime(last, 0, step));
            EXPECT_TRUE(other.take().empty());
            EXPECT_EQ(other.ended_by_thread, ends + 1);
            other.engine->stop();
        }
        EXPECT_FALSE(other.engine->put_still()) << "no still picture either";
    }
}

// Forward play at a speed step shows every step-th sample, each decoded onto the pictures before it
// (which are decoded, not shown): every picture shown is the picture of its frame as a decoder of its
// own gives it from the file's start, within what two MPEG-4 decoders differ by, never a delta frame
// decoded onto a picture further back. Live-saved files pad the time between pictures with empty
// samples, which the step counts too.
TEST(EngineSamples, forward_pictures_at_a_speed_step_are_the_pictures_of_their_frames) {
    constexpr int width = 352;
    constexpr int height = 240;
    // The most a picture of the player differs from the direct decode, on its worst 16 x 16 block;
    // a picture decoded onto another reference is far off (above 30 in these pictures).
    constexpr int codec_loss = 4;
    for (int padding : {0, 2}) {
        SCOPED_TRACE(testing::Message() << "padding " << padding);
        engine_rig rig;
        backup_gen::options o = mpeg4_options(20, 8);
        o.padding = padding;
        const auto samples = rig.load(o);
        std::vector<std::string> packets;
        std::map<std::int64_t, std::size_t> frame_at; // media ms -> frame
        for (const auto& s : samples) {
            frame_at[std::int64_t{s.header.gmt_time} * 1000 + s.header.count_5ms * 5] = packets.size();
            packets.emplace_back(s.payload.begin(), s.payload.end());
        }
        const std::vector<av_test::decoded_picture> direct = av_test::decode_in_order("mpeg4", packets);
        ASSERT_EQ(direct.size(), samples.size());
        for (int step : {5, 30}) {
            SCOPED_TRACE(testing::Message() << "step " << step);
            ASSERT_TRUE(rig.engine->start_from_time(static_cast<std::int32_t>(o.start), 1, step));
            const auto shown = rig.take();
            rig.engine->stop();
            // Every step-th sample of the file, the last one too, shows when it holds a picture.
            const std::size_t sample_count = samples.size() * static_cast<std::size_t>(1 + padding);
            std::size_t expected = 1; // the last sample (a picture only without padding)
            for (std::size_t n = 0; n + 1 < sample_count; n += static_cast<std::size_t>(step))
                expected += n % static_cast<std::size_t>(1 + padding) == 0 ? 1 : 0;
            if (padding > 0)
                expected -= 1;
            EXPECT_EQ(shown.size(), expected);
            for (const taken_picture& t : shown) {
                const auto frame = frame_at.find(t.media_ms());
                ASSERT_NE(frame, frame_at.end());
                SCOPED_TRACE(testing::Message() << "frame " << frame->second);
                const av_test::decoded_picture& d = direct[frame->second];
                ASSERT_EQ(d.width, width);
                ASSERT_EQ(t.picture.size(), d.planes.size());
                EXPECT_LE(av_test::worst_block_error(t.picture.data(), d.planes.data(), width, height),
                          codec_loss);
            }
        }
    }
}

// Backward play and steps (and backward at a speed step) show the pictures forward play shows for
// the same frames: each one decoded from its group's key frame on, never a delta frame decoded onto
// a later picture. A group is decoded once, its pictures shown from the decoded set; a set bounded
// below the group's pictures goes in stretches, each decoded from the key frame again.
TEST(EngineSamples, backward_pictures_are_the_forward_pictures_of_the_same_frames) {
    engine_rig rig;
    const backup_gen::options o = mpeg4_options(10, 3);
    const auto samples = rig.load(o);
    ASSERT_TRUE(rig.engine->start_from_time(static_cast<std::int32_t>(o.start), 1, 1));
    const auto forward = rig.take();
    ASSERT_EQ(forward.size(), samples.size());
    std::map<std::int64_t, const taken_picture*> by_time;
    for (std::size_t i = 0; i < forward.size(); ++i) {
        // Forward pictures are real decodes: close to the pictures encoded.
        const auto encoded = av_test::test_picture(352, 240, static_cast<int>(i), o.seed);
        double sum = 0;
        for (std::size_t b = 0; b < encoded.size(); ++b)
            sum += std::abs(int{forward[i].picture[b]} - int{encoded[b]});
        EXPECT_LT(sum / static_cast<double>(encoded.size()), 6.0) << "forward picture " << i;
        by_time[forward[i].media_ms()] = &forward[i];
    }
    rig.engine->stop();
    const std::size_t picture_bytes = forward.front().d.picture_bytes;
    // From the last key frame (sample 20) back to the first sample; groups 0-9, 10-19 and 20.
    const struct {
        int step;
        std::size_t set_pictures; // 0: the engine's own bound
        std::size_t shown;
        std::uint64_t decodes;
    } cases[] = {
        // Each sample once.
        {1, 0, 21, 21},
        // 20; 10-17 for 17, 14, 11; 0-8 for 8, 5, 2; 0 again for the first sample.
        {3, 0, 8, 19},
        // Stretches of two: 20; 10-19, 10-17, ..., 10-11; the same in the first group.
        {1, 2, 21, 1 + 2 * (10 + 8 + 6 + 4 + 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "step " << c.step << ", set of " << c.set_pictures);
        rig.engine->set_backward_set_bytes(c.set_pictures == 0 ? playback_engine::backward_set_bytes
                                                               : c.set_pictures * picture_bytes);
        _sDVR_DTIME last{};
        zuXTime(0, o.zone, o.dst)
            .toDTimeWithFraction(static_cast<std::int32_t>(samples.back().header.gmt_time),
                                 samples.back().header.count_5ms, last, zuXTime::TIME_EXACT);
        const std::uint64_t decodes_before = rig.engine->decodes();
        ASSERT_TRUE(rig.engine->start_from_dtime(last, 0, c.step));
        const auto backward = rig.take();
        EXPECT_EQ(backward.size(), c.shown);
        EXPECT_EQ(rig.engine->decodes() - decodes_before, c.decodes);
        for (const taken_picture& b : backward) {
            SCOPED_TRACE(b.media_ms() - forward.front().media_ms());
            const auto f = by_time.find(b.media_ms());
            ASSERT_NE(f, by_time.end());
            EXPECT_TRUE(b.picture == f->second->picture) << "not the picture forward play showed";
        }
        rig.engine->stop();
    }
}

TEST(EngineSamples, short_samples_are_skipped_and_an_oversize_one_ends_playback) {
    engine_rig rig;
    backup_gen::options o;
    o.video_type = 1;
    o.seconds = 1;
    auto samples = backup_gen::plan(o);
    samples.resize(6);
    samples[2].header.payload_size = 0;
    samples[2].payload.clear(); // a bare header: keeps the last picture
    samples[4].payload.assign(playback_engine::sample_buffer_bytes, 0x55);
    rig.load(o, samples);
    ASSERT_TRUE(rig.engine->start_from_time(static_cast<std::int32_t>(o.start), 1, 1));
    const auto p = rig.take();
    ASSERT_EQ(p.size(), 4u);
    EXPECT_EQ(p[2].picture, p[1].picture) << "an empty payload shows the last picture again";
    EXPECT_EQ(rig.ended_by_thread, 1);
}

TEST(EngineAudio, a_short_second_is_padded_with_mulaw_silence) {
    engine_rig rig;
    backup_gen::options o;
    o.seconds = 1;
    auto samples = backup_gen::plan(o);
    for (auto& s : samples)
        s.audio_after = 0;
    samples[0].audio_after = 5000;
    rig.load(o, samples);
    ASSERT_TRUE(rig.engine->start_from_time(static_cast<std::int32_t>(o.start), 1, 1));
    rig.take();
    mutex_holder& ring = rig.engine->audio_ring();
    ring_lock lock(ring);
    ASSERT_GE(ring_buffer_count(ring.ring), 1u);
    const BYTE* item = ring.ring->at(ring.ring->read);
    const auto tone = backup_gen::tone(0, 5000);
    EXPECT_EQ(std::memcmp(item, tone.data(), tone.size()), 0);
    EXPECT_TRUE(std::all_of(item + 5000, item + 8000, [](BYTE b) { return b == 0x7F; }));
}

// Seeks from the test's thread while the playback thread reads, and many ends of the file each
// followed by a stop: every reader call is serialised and every stop is clean.
TEST(EngineThreads, seeks_during_playback_and_repeated_ends) {
    engine_rig rig;
    backup_gen::options o;
    o.video_type = 1;
    o.seconds = 2;
    rig.load(o);
    ASSERT_TRUE(rig.engine->start_from_time(static_cast<std::int32_t>(o.start), 1, 1));
    for (int i = 0; i < 50; ++i) {
        rig.engine->seek_seconds(static_cast<std::int32_t>(o.start + (i % 2)));
        rig.take(1);
    }
    EXPECT_TRUE(rig.engine->stop());
    EXPECT_EQ(rig.engine->state, playback_engine::stopped);
    EXPECT_EQ(rig.stopped_by_call, 1);
    EXPECT_EQ(rig.ended_by_thread, 0);

    auto samples = backup_gen::plan(o);
    samples.resize(3);
    rig.load(o, samples);
    for (int i = 0; i < 200; ++i) {
        ASSERT_TRUE(rig.engine->start_from_time(static_cast<std::int32_t>(o.start), 1, 1));
        EXPECT_EQ(rig.take().size(), 3u);
        EXPECT_EQ(rig.ended_by_thread, i + 1);
        // The thread ended on its own: the state stays until this stop or the next start.
        EXPECT_EQ(rig.engine->state, playback_engine::forward);
        rig.engine->stop();
    }
    EXPECT_FALSE(rig.engine->is_playing());
}

} // namespace

namespace {

// Without sound the audio clock stands still while the pictures' times run on: forward play
// notices the drift (in the first 10 ms of each audio second); backward play never looks.
TEST(EngineDrift, a_standing_audio_clock_is_noticed_forward_only) {
    for (int direction : {1, 0}) {
        SCOPED_TRACE(direction);
        engine_rig rig;
        backup_gen::options o;
        o.video_type = 17;
        o.seconds = 3;
        rig.load(o);
        ASSERT_TRUE(rig.engine->start_from_time(static_cast<std::int32_t>(o.start + (direction == 1 ? 0 : 2)),
                                                direction, 1));
        rig.take(40);
        if (direction == 1)
            EXPECT_GT(rig.engine->drift_notices(), 0);
        else
            EXPECT_EQ(rig.engine->drift_notices(), 0);
    }
}

} // namespace
