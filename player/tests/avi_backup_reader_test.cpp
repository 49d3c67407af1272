#include "ostrel/avi_backup_reader.h"
#include "backup_gen/backup_gen.h"
#include "backup_writer.h"
#include "test_support/file_contents.h"
#include "test_support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

using backup_test::backup_writer;
using backup_test::frame;

class temp_dir : public test_support::temp_folder {
public:
    temp_dir() : test_support::temp_folder("backup_reader") {}
    std::u16string write(const std::string& name, const std::vector<BYTE>& bytes) const {
        std::string p = *this / name;
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return std::u16string(p.begin(), p.end());
    }
};

constexpr std::uint32_t t0 = 1300000000; // 2011-03-13 07:06:40 UTC

// 18 pictures at 10 a second in groups of five (key frames 0, 5, 10, 15), two audio chunks of
// 1000 bytes per second of video; sample i is marked i.
backup_writer standard_file(int frames = 18) {
    backup_writer w;
    for (int i = 0; i < frames; ++i) {
        w.video({i % 5 == 0, t0 + static_cast<std::uint32_t>(i / 10), static_cast<BYTE>((i % 10) * 20),
                 static_cast<std::uint32_t>(100 + i), static_cast<BYTE>(i)});
        if (i % 5 == 4)
            w.audio(4000);
    }
    return w;
}

struct read_result {
    bool ok;
    LONG bytes;
    int mark;         // first payload byte, -1 without payload
    bool decode_only; // flag bit 0
};

class Reader : public testing::Test {
protected:
    bool open(const backup_writer& w, const std::string& name = "file.avi") {
        return reader.open_backup_avi(dir.write(name, w.finish()).c_str());
    }
    read_result next() {
        LONG bytes = -1;
        bool ok = reader.read_next(buf.data(), static_cast<LONG>(buf.size()), &bytes);
        read_result r{ok, bytes, -1, false};
        if (ok && bytes >= 25) {
            r.mark = buf[24];
            r.decode_only = (buf[2] & 1) != 0;
        }
        return r;
    }
    // Backward play as the engine reads it, a group at a time: each group's key frame and the
    // pictures it shows (the newest, then a step before it, down to the key frame), each sample's mark.
    struct backward_group_read {
        LONG key;
        std::vector<int> shown;
    };
    std::vector<backward_group_read> backward_groups() {
        std::vector<backward_group_read> groups;
        LONG key = 0, newest = 0;
        int step = 1;
        while (reader.backward_group(key, newest, step) && groups.size() < 40) {
            backward_group_read g{key, {}};
            for (LONG n = newest; n >= key; n -= step) {
                LONG bytes = 0;
                EXPECT_TRUE(reader.read_sample(n, buf.data(), static_cast<LONG>(buf.size()), &bytes));
                g.shown.push_back(bytes >= 25 ? buf[24] : -1);
                reader.shown_backward(n, bytes >= 24 ? buf.data() : nullptr);
            }
            groups.push_back(g);
        }
        return groups;
    }
    temp_dir dir;
    backup_file_reader reader;
    std::vector<BYTE> buf = std::vector<BYTE>(1216532);
};

// --- open ---------------------------------------------------------------------------------------

struct open_case {
    const char* name;
    const char* fourcc;
    std::uint32_t format_size;
    bool with_video;
    bool opens;
    std::int32_t zone, dst; // the reader's zone after a successful open
};

class OpenCases : public Reader, public testing::WithParamInterface<open_case> {};

TEST_P(OpenCases, AcceptsOnlyBackupVideo) {
    const open_case& c = GetParam();
    backup_writer w = standard_file();
    w.fourcc = c.fourcc;
    w.format_size = c.format_size;
    w.with_video = c.with_video;
    w.zone = 7;
    w.dst = 1;
    EXPECT_EQ(open(w), c.opens);
    EXPECT_EQ(reader.is_open(), c.opens);
    EXPECT_EQ(reader.index_count(), c.opens ? 1 : 0);
    if (c.opens) {
        _sDVR_TIMEZONE tz{};
        reader.timezone(tz);
        EXPECT_EQ(tz.timezone, c.zone);
        EXPECT_EQ(tz.dst, c.dst);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, OpenCases,
                         testing::Values(open_case{"imm4", "IMM4", 48, true, true, 7, 1},
                                         open_case{"imm6", "IMM6", 48, true, true, 7, 1},
                                         open_case{"imm5", "IMM5", 48, true, false, 0, 0},
                                         open_case{"unknown", "XVID", 48, true, false, 0, 0},
                                         open_case{"no_video", "IMM4", 48, false, false, 0, 0},
                                         open_case{"format_44", "IMM4", 44, true, true, -1, -1},
                                         open_case{"format_40", "IMM4", 40, true, true, -1, -1},
                                         open_case{"format_39", "IMM4", 39, true, false, 0, 0},
                                         open_case{"format_0", "IMM4", 0, true, false, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Reader, RefusesWhatIsNotAnAviFile) {
    EXPECT_FALSE(reader.open_backup_avi(dir.write("text.avi", {'R', 'I', 'F', 'F'}).c_str()));
    EXPECT_FALSE(reader.open_backup_avi(u"/nonexistent/file.avi"));
    EXPECT_FALSE(reader.go_first());
    EXPECT_FALSE(reader.seek_to_time(t0));
}

TEST_F(Reader, IndexStartsAtTheFirstKeyFrameWithAPicture) {
    backup_writer w;
    w.video({true, t0 - 5, 0, 0, 0}); // key frames without payload
    w.video({true, t0 - 4, 0, 0, 0});
    for (int i = 0; i < 10; ++i)
        w.video({i % 5 == 0, t0 + static_cast<std::uint32_t>(i), 0, 50, static_cast<BYTE>(i)});
    w.empty_video(); // padding at the end has no time
    w.empty_video();
    ASSERT_TRUE(open(w));
    index_segment seg{};
    ASSERT_TRUE(reader.index_entry(0, seg));
    EXPECT_FALSE(reader.index_entry(1, seg));
    EXPECT_EQ(seg.first_second, t0);
    EXPECT_EQ(seg.first_sample, 2u);
    EXPECT_EQ(seg.last_second, t0 + 9);
    EXPECT_EQ(seg.last_sample, 13u);
}

TEST_F(Reader, NoKeyFrameWithAPictureIsRefused) {
    backup_writer w;
    w.video({true, t0, 0, 0, 0});
    w.video({false, t0, 0, 10, 0});
    EXPECT_FALSE(open(w));
}

// --- forward and backward -------------------------------------------------------------------------

TEST_F(Reader, ForwardEntersEachGroupThroughItsKeyFrame) {
    ASSERT_TRUE(open(standard_file()));
    ASSERT_TRUE(reader.go_first());
    EXPECT_EQ(reader.current_seconds(), static_cast<std::int32_t>(t0));
    std::vector<std::pair<int, bool>> got;
    for (;;) {
        read_result r = next();
        if (!r.ok)
            break;
        got.push_back({r.mark, r.decode_only});
        ASSERT_LT(got.size(), 40u);
    }
    std::vector<std::pair<int, bool>> want;
    for (int i = 0; i < 18; ++i) {
        if (i % 5 == 0 && i > 0)
            want.push_back({i, true}); // decode only, then the same sample for showing
        want.push_back({i, false});
    }
    // Every sample once: the last one, already shown, is not read a second time.
    EXPECT_EQ(got, want);
    EXPECT_EQ(reader.current_seconds(), static_cast<std::int32_t>(t0 + 1));
    _sDVR_DTIME d{};
    reader.current_dtime(d);
    EXPECT_EQ(d.subsecond, 140);
    EXPECT_EQ(d.timezone, 29);
}

TEST_F(Reader, StepFiveFromTheThirdLastSample) {
    ASSERT_TRUE(open(standard_file()));
    _sDVR_DTIME target{};
    zuXTime(0, 29, 0).toDTimeWithFraction(t0 + 1, 100, target, zuXTime::TIME_EXACT); // sample 15
    ASSERT_TRUE(reader.seek_to_datetime(target));
    ASSERT_EQ(reader.current_video_sample(), 15);
    reader.set_step(5);
    read_result r = next();
    EXPECT_TRUE(r.ok && r.mark == 15 && r.decode_only);
    r = next();
    EXPECT_TRUE(r.ok && r.mark == 15 && !r.decode_only);
    // The last sample is decoded onto the picture before it, which the step passes over.
    r = next();
    EXPECT_TRUE(r.ok && r.mark == 16 && r.decode_only) << r.mark;
    r = next();
    EXPECT_TRUE(r.ok && r.mark == 17 && !r.decode_only) << r.mark; // the last sample
    EXPECT_FALSE(next().ok);                                       // end of file
    EXPECT_EQ(reader.current_video_sample(), 17);
}

// Whatever the step, reading to either end shows every sample it lands on once and the end sample
// once: a step over the end still shows it, the step after the end sample reads nothing more.
TEST_F(Reader, EachEndSampleComesOnceAtEveryStep) {
    ASSERT_TRUE(open(standard_file()));
    struct end_case {
        int direction;
        int step;
        std::vector<int> shown;
    };
    const end_case cases[] = {
        {1, 1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}},
        {1, 2, {0, 2, 4, 6, 8, 10, 12, 14, 16, 17}},
        {1, 5, {0, 5, 10, 15, 17}},
        {1, 17, {0, 17}},
        {1, 20, {0, 17}},
        {0, 1, {17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}},
        {0, 5, {17, 12, 7, 2, 0}},
        {0, 17, {17, 0}},
    };
    for (const end_case& c : cases) {
        SCOPED_TRACE(testing::Message() << "direction " << c.direction << " step " << c.step);
        reader.set_direction(c.direction);
        reader.set_step(c.step);
        ASSERT_TRUE(c.direction == 1 ? reader.go_first() : reader.go_last());
        std::vector<int> shown;
        if (c.direction == 0) {
            for (const backward_group_read& g : backward_groups())
                shown.insert(shown.end(), g.shown.begin(), g.shown.end());
        }
        for (read_result r = next(); r.ok; r = next()) {
            if (!r.decode_only)
                shown.push_back(r.mark);
            ASSERT_LT(shown.size(), 40u);
        }
        EXPECT_EQ(shown, c.shown);
    }
}

// Forward at a step, every picture the step passes over in the group of the one it shows comes
// decode-only first, so that each delta frame is decoded onto the picture before it: from the key
// frame when the step enters a group, else from the picture after the last one handed out.
TEST_F(Reader, ForwardAtAStepDecodesThePicturesItPassesOver) {
    ASSERT_TRUE(open(standard_file()));
    struct step_case {
        int step;
        std::vector<std::pair<int, bool>> got; // (mark, decode-only)
    };
    const step_case cases[] = {
        {3,
         {{0, false},
          {1, true},
          {2, true},
          {3, false},
          {5, true},
          {6, false},
          {7, true},
          {8, true},
          {9, false},
          {10, true},
          {11, true},
          {12, false},
          {15, true},
          {15, false},
          {16, true},
          {17, false}}},
        // Samples of a group the step leaves before its next key frame are not needed. (The first
        // group is entered again, through its key frame.)
        {7,
         {{0, true},
          {0, false},
          {5, true},
          {6, true},
          {7, false},
          {10, true},
          {11, true},
          {12, true},
          {13, true},
          {14, false},
          {15, true},
          {16, true},
          {17, false}}},
    };
    for (const step_case& c : cases) {
        SCOPED_TRACE(testing::Message() << "step " << c.step);
        reader.set_step(c.step);
        ASSERT_TRUE(reader.go_first());
        std::vector<std::pair<int, bool>> got;
        for (read_result r = next(); r.ok; r = next()) {
            got.push_back({r.mark, r.decode_only});
            ASSERT_LT(got.size(), 60u);
        }
        EXPECT_EQ(got, c.got);
    }
}

// Backward, a group at a time: its key frame, then its pictures from the newest one down; the sound
// stays where it was.
TEST_F(Reader, BackwardGoesByGroupsWithoutAudio) {
    ASSERT_TRUE(open(standard_file()));
    ASSERT_TRUE(reader.go_last());
    reader.set_direction(0);
    LONG audio_before = reader.current_audio_sample(), bytes = -1;
    EXPECT_FALSE(next().ok) << "backward play does not read sample by sample";
    const std::vector<backward_group_read> groups = backward_groups();
    ASSERT_EQ(groups.size(), 4u);
    const LONG keys[] = {15, 10, 5, 0};
    const std::vector<int> shown[] = {{17, 16, 15}, {14, 13, 12, 11, 10}, {9, 8, 7, 6, 5}, {4, 3, 2, 1, 0}};
    for (std::size_t g = 0; g < groups.size(); ++g) {
        EXPECT_EQ(groups[g].key, keys[g]);
        EXPECT_EQ(groups[g].shown, shown[g]);
    }
    EXPECT_EQ(reader.current_seconds(), static_cast<std::int32_t>(t0));

    EXPECT_TRUE(reader.read_audio(buf.data(), 8000, &bytes));
    EXPECT_EQ(bytes, 0);
    EXPECT_EQ(reader.current_audio_sample(), audio_before);
}

// Key frames above a mebibyte but within the largest sample the playback thread reads: the
// file opens, plays them and seeks onto them; one byte more is too large for every reader.
TEST_F(Reader, KeyFramesUpToTheLargestSampleIndexPlayAndSeek) {
    const auto largest = static_cast<std::uint32_t>(backup_file_reader::largest_sample - 24);
    backup_writer w;
    for (int i = 0; i < 6; ++i)
        w.video({i % 3 == 0, t0 + static_cast<std::uint32_t>(i), 0, i % 3 == 0 ? largest - 4 : 40,
                 static_cast<BYTE>(i)});
    ASSERT_TRUE(open(w));
    index_segment seg{};
    ASSERT_TRUE(reader.index_entry(0, seg));
    EXPECT_EQ(seg.first_sample, 0u);
    EXPECT_EQ(seg.last_second, t0 + 5);
    ASSERT_TRUE(reader.go_first());
    read_result r = next();
    EXPECT_TRUE(r.ok && r.mark == 0);
    EXPECT_EQ(r.bytes, static_cast<LONG>(24 + largest - 4)); // the chunk, padded to 8 bytes
    ASSERT_TRUE(reader.seek_to_time(static_cast<std::int32_t>(t0 + 4)));
    EXPECT_EQ(reader.current_video_sample(), 3);

    backup_writer too_large;
    too_large.video({true, t0, 0, largest + 1, 0});
    too_large.video({false, t0 + 1, 0, 40, 1});
    EXPECT_FALSE(open(too_large, "too_large.avi"));
}

TEST_F(Reader, SampleLargerThanTheBufferEndsReading) {
    ASSERT_TRUE(open(standard_file()));
    ASSERT_TRUE(reader.go_first());
    LONG bytes = 0;
    EXPECT_FALSE(reader.read_next(buf.data(), 64, &bytes));
}

// --- audio ---------------------------------------------------------------------------------------

TEST_F(Reader, AudioSecondsFollowTheVideo) {
    ASSERT_TRUE(open(standard_file(20)));
    ASSERT_TRUE(reader.go_first());
    EXPECT_EQ(reader.current_audio_sample(), 0);
    LONG bytes = 0;
    ASSERT_TRUE(reader.read_audio(buf.data(), 8000, &bytes));
    EXPECT_EQ(bytes, 8000);
    for (int i = 0; i < 8000; ++i)
        ASSERT_EQ(buf[static_cast<std::size_t>(i)], i % 251) << i;
    ASSERT_TRUE(reader.read_audio(buf.data(), 8000, &bytes));
    EXPECT_EQ(bytes, 8000);
    EXPECT_EQ(buf[0], 8000 % 251);
    EXPECT_EQ(reader.current_audio_sample(), 16000);

    // One second of video (10 pictures) is 8000 audio samples.
    _sDVR_DTIME target{};
    zuXTime(0, 29, 0).toDTimeWithFraction(t0 + 1, 0, target, zuXTime::TIME_EXACT);
    ASSERT_TRUE(reader.seek_to_datetime(target));
    EXPECT_EQ(reader.current_video_sample(), 10);
    EXPECT_EQ(reader.current_audio_sample(), 8000);
    ASSERT_TRUE(reader.read_audio(buf.data(), 8000, &bytes));
    EXPECT_EQ(bytes, 8000);
    EXPECT_EQ(buf[0], 8000 % 251);
    // Past the end of the sound: the last byte once, then failure.
    ASSERT_TRUE(reader.read_audio(buf.data(), 8000, &bytes));
    EXPECT_EQ(bytes, 1);
    EXPECT_FALSE(reader.read_audio(buf.data(), 8000, &bytes));
}

TEST_F(Reader, WithoutAudio) {
    backup_writer w;
    for (int i = 0; i < 10; ++i)
        w.video({i % 5 == 0, t0 + static_cast<std::uint32_t>(i), 0, 50, static_cast<BYTE>(i)});
    ASSERT_TRUE(open(w));
    LONG bytes = 0;
    // The file still has an audio stream, with no samples.
    EXPECT_FALSE(reader.read_audio(buf.data(), 8000, &bytes));
}

// --- seeking -------------------------------------------------------------------------------------

// A file whose key frames sit at uneven times, so the estimate and the walks can be told apart.
backup_writer uneven_file() {
    backup_writer w;
    // samples 0..29, one per second from t0, key frames every 6 samples
    for (int i = 0; i < 30; ++i)
        w.video({i % 6 == 0, t0 + static_cast<std::uint32_t>(i), 0, 40, static_cast<BYTE>(i)});
    return w;
}

struct seek_case {
    std::int64_t offset; // seconds after t0
    bool ok;
    LONG sample; // where the position lands (-1: unchanged)
};

class SeekCases : public Reader, public testing::WithParamInterface<seek_case> {};

TEST_P(SeekCases, BySeconds) {
    ASSERT_TRUE(open(uneven_file()));
    ASSERT_TRUE(reader.go_first());
    const seek_case& c = GetParam();
    EXPECT_EQ(reader.seek_to_time(static_cast<std::int32_t>(t0 + c.offset)), c.ok);
    EXPECT_EQ(reader.current_video_sample(), c.ok ? c.sample : 0);
    if (c.ok) {
        EXPECT_EQ(reader.current_seconds(), static_cast<std::int32_t>(t0 + c.sample));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Times, SeekCases,
    testing::Values(
        // the estimate is the sample itself (seconds not before t): back to the key frame before
        seek_case{14, true, 12}, seek_case{13, true, 12},
        // on a key frame's own second the walk goes on to the one before it
        seek_case{12, true, 6},
        // the first second: no key frame before it, so the first key frame
        seek_case{0, true, 0},
        // outside the file
        seek_case{-1, false, -1}, seek_case{30, false, -1}));

TEST_F(Reader, SeekForwardWhenTheEstimateIsEarly) {
    // Seconds crowd at the end, so the linear estimate falls on an earlier time.
    backup_writer w;
    for (int i = 0; i < 20; ++i)
        w.video({i % 4 == 0, t0 + static_cast<std::uint32_t>(i < 10 ? 0 : (i - 9) * 10), 0, 40,
                 static_cast<BYTE>(i)});
    ASSERT_TRUE(open(w));
    // t0+45 is estimated at sample 8 (seconds t0): forward to the first key frame after it, 16.
    ASSERT_TRUE(reader.seek_to_time(static_cast<std::int32_t>(t0 + 45)));
    EXPECT_EQ(reader.current_video_sample(), 16);
    // The last second: no key frame after it, so the last key frame.
    ASSERT_TRUE(reader.seek_to_time(static_cast<std::int32_t>(t0 + 100)));
    EXPECT_EQ(reader.current_video_sample(), 16);
}

TEST_F(Reader, SeekByDateTimeUsesSubSeconds) {
    ASSERT_TRUE(open(standard_file()));
    zuXTime z(0, 29, 0);
    _sDVR_DTIME target{};
    // Estimated at sample 17, so the walk goes back: key frame 15 (t0+1, 100) is later than the
    // target, key frame 10 (t0+1, 0) is not.
    z.toDTimeWithFraction(t0 + 1, 50, target, zuXTime::TIME_EXACT);
    ASSERT_TRUE(reader.seek_to_datetime(target));
    EXPECT_EQ(reader.current_video_sample(), 10);
    // By whole seconds the walk stops only at a key frame of an earlier second.
    ASSERT_TRUE(reader.seek_to_time(static_cast<std::int32_t>(t0 + 1)));
    EXPECT_EQ(reader.current_video_sample(), 5);
    z.toDTimeWithFraction(t0 + 1, 100, target, zuXTime::TIME_EXACT);
    ASSERT_TRUE(reader.seek_to_datetime(target));
    EXPECT_EQ(reader.current_video_sample(), 15);
    _sDVR_DTIME d{};
    reader.current_dtime(d);
    EXPECT_EQ(d.subsecond, 100);
    EXPECT_EQ(reader.current_seconds(), static_cast<std::int32_t>(t0 + 1));

    // After a jump into another group, the first read gives its key frame for decoding only.
    ASSERT_TRUE(reader.go_first());
    read_result r = next();
    EXPECT_TRUE(r.ok && r.mark == 0 && !r.decode_only);
    z.toDTimeWithFraction(t0 + 1, 50, target, zuXTime::TIME_EXACT);
    ASSERT_TRUE(reader.seek_to_datetime(target));
    r = next();
    EXPECT_TRUE(r.ok && r.mark == 10 && r.decode_only);
    r = next();
    EXPECT_TRUE(r.ok && r.mark == 10 && !r.decode_only);
}

// --- damaged files -------------------------------------------------------------------------------

struct damage {
    const char* name;
    void (*apply)(std::vector<BYTE>&);
    bool opens;
};

std::size_t find(const std::vector<BYTE>& b, const char* id, std::size_t from = 0) {
    for (std::size_t i = from; i + 4 <= b.size(); ++i)
        if (std::memcmp(&b[i], id, 4) == 0)
            return i;
    return b.size();
}

class Damaged : public Reader, public testing::WithParamInterface<damage> {};

TEST_P(Damaged, OpensOrRefusesCleanly) {
    std::vector<BYTE> bytes = standard_file().finish();
    GetParam().apply(bytes);
    bool opened = reader.open_backup_avi(dir.write("damaged.avi", bytes).c_str());
    EXPECT_EQ(opened, GetParam().opens);
    if (!opened)
        return;
    ASSERT_TRUE(reader.go_first());
    for (int i = 0; i < 60; ++i) {
        read_result r = next();
        if (!r.ok)
            break;
        if (r.bytes >= 24) {
            std::uint32_t payload =
                buf[4] | (buf[5] << 8) | (buf[6] << 16) | (static_cast<std::uint32_t>(buf[7]) << 24);
            EXPECT_LE(payload + 24, static_cast<std::uint32_t>(r.bytes)); // never claims more than there is
        }
    }
    LONG n = 0;
    while (reader.read_audio(buf.data(), 8000, &n) && n > 0) {
    }
    reader.seek_to_time(static_cast<std::int32_t>(t0 + 1));
}

INSTANTIATE_TEST_SUITE_P(
    Files, Damaged,
    testing::Values(
        damage{"cut_in_header", [](std::vector<BYTE>& b) { b.resize(1000); }, false},
        damage{"cut_in_movi", [](std::vector<BYTE>& b) { b.resize(2048 + 700); }, true},
        damage{"cut_before_idx1", [](std::vector<BYTE>& b) { b.resize(find(b, "idx1")); }, true},
        damage{"riff_size_huge", [](std::vector<BYTE>& b) { backup_writer::put32(b, 4, 0xFFFFFFF0u); }, true},
        damage{"payload_size_huge",
               [](std::vector<BYTE>& b) { backup_writer::put32(b, find(b, "00db") + 8 + 4, 0x7FFFFFFFu); },
               true},
        damage{"index_past_end",
               [](std::vector<BYTE>& b) { backup_writer::put32(b, find(b, "idx1") + 8 + 8, 0xFFFFFF00u); },
               true},
        // the first key frame's entry is wrong: its chunk is taken from the file as it is
        damage{"key_index_size_wrong",
               [](std::vector<BYTE>& b) { backup_writer::put32(b, find(b, "idx1") + 8 + 12, 3); }, true},
        // a later entry is wrong: the same for that sample
        damage{"index_size_wrong",
               [](std::vector<BYTE>& b) { backup_writer::put32(b, find(b, "idx1") + 8 + 16 * 4 + 12, 3); },
               true},
        damage{"short_sample",
               [](std::vector<BYTE>& b) {
                   // the second picture's chunk shrinks to 8 bytes; the rest of its room becomes junk
                   std::size_t at = find(b, "00dc", 2048);
                   std::uint32_t old = b[at + 4] | (b[at + 5] << 8);
                   backup_writer::put32(b, at + 4, 8);
                   std::memcpy(&b[at + 16], "JUNK", 4);
                   backup_writer::put32(b, at + 20, old - 16);
                   std::size_t idx = find(b, "idx1");
                   for (std::size_t e = idx + 8; e + 16 <= b.size(); e += 16)
                       if (std::memcmp(&b[e], "00dc", 4) == 0) {
                           backup_writer::put32(b, e + 12, 8);
                           break;
                       }
               },
               true},
        damage{"strf_size_huge",
               [](std::vector<BYTE>& b) { backup_writer::put32(b, find(b, "strf") + 4, 0xFFFFFFF0u); }, true},
        damage{"no_video_strl", [](std::vector<BYTE>& b) { std::memcpy(&b[find(b, "strl")], "xxxx", 4); },
               false}),
    [](const auto& info) { return std::string(info.param.name); });

// --- files whose index is cut or damaged -------------------------------------------------------------

// The suite's own writer makes the file: pictures of the in-house codec, a key frame a second, and after
// each picture its share of the sound, in chunks of odd and even length as the writer leaves them
// (unpadded). Then its index is cut or damaged. Every whole picture still plays, once and in order,
// the whole time span shows, all of the sound is there, and play and seeks start only from key frames.
struct index_damage {
    const char* name;
    // The file's bytes, the index chunk's offset in them and its number of entries.
    void (*apply)(std::vector<BYTE>& b, std::size_t idx, std::size_t entries);
};

constexpr std::size_t entry_size = 16;

// Offset of entry n's field (0 id, 4 flags, 8 offset, 12 size).
std::size_t entry_field(std::size_t idx, std::size_t n, std::size_t field) {
    return idx + 8 + n * entry_size + field;
}

void cut_index(std::vector<BYTE>& b, std::size_t idx, std::size_t keep_bytes) {
    b.resize(idx + 8 + keep_bytes);
}

class IndexDamage : public Reader, public testing::WithParamInterface<index_damage> {
protected:
    static constexpr int seconds = 4;
    static void SetUpTestSuite() {
        backup_gen::options o;
        o.seconds = seconds;
        samples = new std::vector<backup_gen::sample>(backup_gen::plan(o));
        test_support::temp_folder made("backup_reader_made");
        std::string error;
        ASSERT_TRUE(backup_gen::write(made / "made.avi", o, *samples, error)) << error;
        const std::string bytes = test_support::read_file(made / "made.avi");
        written = new std::vector<BYTE>(bytes.begin(), bytes.end());
    }
    static void TearDownTestSuite() {
        delete samples;
        delete written;
    }
    // The frame kind and the sequence number of the picture in the buffer.
    std::pair<int, std::uint32_t> picture() const { return {buf[8], backup_writer::get32(buf, 20)}; }
    static std::vector<backup_gen::sample>* samples;
    static std::vector<BYTE>* written;
};

std::vector<backup_gen::sample>* IndexDamage::samples = nullptr;
std::vector<BYTE>* IndexDamage::written = nullptr;

TEST_P(IndexDamage, EveryWholePictureStillPlays) {
    std::vector<BYTE> bytes = *written;
    const std::size_t idx = backup_writer::index_at(bytes);
    ASSERT_EQ(std::memcmp(&bytes[idx], "idx1", 4), 0);
    GetParam().apply(bytes, idx, backup_writer::get32(bytes, idx + 4) / entry_size);
    ASSERT_TRUE(reader.open_backup_avi(dir.write("damaged.avi", bytes).c_str()));

    const std::uint32_t count = static_cast<std::uint32_t>(samples->size());
    const std::uint32_t first = samples->front().header.gmt_time, last = samples->back().header.gmt_time;
    const int per_second = static_cast<int>(count) / seconds;
    index_segment seg{};
    ASSERT_TRUE(reader.index_entry(0, seg));
    EXPECT_EQ(seg.first_second, first);
    EXPECT_EQ(seg.last_second, last) << "the time span the window shows";
    EXPECT_EQ(seg.first_sample, 0u);
    EXPECT_EQ(seg.last_sample, count - 1);

    // Forward at step 1: each picture once, in order; only key frames are read to start decoding.
    ASSERT_TRUE(reader.go_first());
    std::vector<std::uint32_t> shown;
    std::vector<std::uint32_t> started_at_other_than_key;
    for (read_result r = next(); r.ok; r = next()) {
        ASSERT_GE(r.bytes, 24);
        const auto [kind, sequence] = picture();
        if (r.decode_only && kind != 1)
            started_at_other_than_key.push_back(sequence);
        if (!r.decode_only)
            shown.push_back(sequence);
        ASSERT_LE(shown.size(), count);
    }
    std::vector<std::uint32_t> all(count);
    for (std::uint32_t i = 0; i < count; ++i)
        all[i] = i;
    EXPECT_EQ(shown, all);
    EXPECT_EQ(started_at_other_than_key, std::vector<std::uint32_t>{});
    EXPECT_EQ(reader.current_seconds(), static_cast<std::int32_t>(last));

    // All of the sound, a second at a time.
    ASSERT_TRUE(reader.go_first());
    LONG got = 0;
    int whole_seconds = 0;
    while (reader.read_audio(buf.data(), 8000, &got) && got == 8000 && whole_seconds <= seconds)
        ++whole_seconds;
    EXPECT_EQ(whole_seconds, seconds);

    // A seek to each second lands on that second's key frame (the first second has none before it).
    for (int s = 1; s < seconds; ++s) {
        SCOPED_TRACE(s);
        ASSERT_TRUE(reader.seek_to_datetime([&] {
            _sDVR_DTIME d{};
            zuXTime(0, 29, 0).toDTimeWithFraction(first + static_cast<std::uint32_t>(s), 0, d,
                                                  zuXTime::TIME_EXACT);
            return d;
        }()));
        EXPECT_EQ(reader.current_video_sample(), s * per_second);
    }
    // Backward from the end, a group at a time, each from its key frame.
    ASSERT_TRUE(reader.go_last());
    reader.set_direction(0);
    const std::vector<backward_group_read> groups = backward_groups();
    ASSERT_EQ(groups.size(), static_cast<std::size_t>(seconds));
    for (std::size_t g = 0; g < groups.size(); ++g)
        EXPECT_EQ(groups[g].key, static_cast<LONG>((seconds - 1 - g) * per_second));
}

INSTANTIATE_TEST_SUITE_P(
    Files, IndexDamage,
    testing::Values(index_damage{"intact", [](std::vector<BYTE>&, std::size_t, std::size_t) {}},
                    index_damage{"index_cut_after_its_header", [](std::vector<BYTE>& b, std::size_t idx,
                                                                  std::size_t) { cut_index(b, idx, 0); }},
                    index_damage{"index_cut_after_one_entry",
                                 [](std::vector<BYTE>& b, std::size_t idx, std::size_t) {
                                     cut_index(b, idx, entry_size);
                                 }},
                    index_damage{"index_cut_a_third_in",
                                 [](std::vector<BYTE>& b, std::size_t idx, std::size_t n) {
                                     cut_index(b, idx, n / 3 * entry_size);
                                 }},
                    index_damage{"index_cut_inside_an_entry_two_thirds_in",
                                 [](std::vector<BYTE>& b, std::size_t idx, std::size_t n) {
                                     cut_index(b, idx, n * 2 / 3 * entry_size + 7);
                                 }},
                    index_damage{"index_cut_before_its_last_entry",
                                 [](std::vector<BYTE>& b, std::size_t idx, std::size_t n) {
                                     cut_index(b, idx, (n - 1) * entry_size);
                                 }},
                    index_damage{"cut_before_the_index",
                                 [](std::vector<BYTE>& b, std::size_t idx, std::size_t) { b.resize(idx); }},
                    index_damage{"index_renamed", [](std::vector<BYTE>& b, std::size_t idx,
                                                     std::size_t) { std::memcpy(&b[idx], "JUNK", 4); }},
                    index_damage{"index_size_huge",
                                 [](std::vector<BYTE>& b, std::size_t idx, std::size_t) {
                                     backup_writer::put32(b, idx + 4, 0xFFFFFFF0u);
                                 }},
                    index_damage{"index_size_zero", [](std::vector<BYTE>& b, std::size_t idx,
                                                       std::size_t) { backup_writer::put32(b, idx + 4, 0); }},
                    index_damage{"an_entry_points_past_the_end",
                                 [](std::vector<BYTE>& b, std::size_t idx, std::size_t n) {
                                     backup_writer::put32(b, entry_field(idx, n / 2, 8), 0xFFFFFF00u);
                                 }},
                    index_damage{"entries_from_a_third_on_point_past_the_end",
                                 [](std::vector<BYTE>& b, std::size_t idx, std::size_t n) {
                                     for (std::size_t e = n / 3; e < n; ++e)
                                         backup_writer::put32(b, entry_field(idx, e, 8),
                                                              0x7FFFFFF0u + static_cast<std::uint32_t>(e));
                                 }},
                    index_damage{"the_first_key_frame_entry_has_a_wrong_size",
                                 [](std::vector<BYTE>& b, std::size_t idx, std::size_t) {
                                     backup_writer::put32(b, entry_field(idx, 0, 12), 3);
                                 }},
                    index_damage{"an_entry_has_a_wrong_size",
                                 [](std::vector<BYTE>& b, std::size_t idx, std::size_t n) {
                                     backup_writer::put32(b, entry_field(idx, n / 2, 12), 0x7FFFFFFFu);
                                 }},
                    index_damage{"an_entry_names_no_stream",
                                 [](std::vector<BYTE>& b, std::size_t idx, std::size_t n) {
                                     std::memcpy(&b[entry_field(idx, n / 2, 0)], "\x01\x02\x03\x04", 4);
                                 }},
                    index_damage{"a_run_of_entries_zeroed",
                                 [](std::vector<BYTE>& b, std::size_t idx, std::size_t n) {
                                     std::memset(&b[entry_field(idx, n / 4, 0)], 0, 40 * entry_size);
                                 }},
                    index_damage{"an_entry_names_the_next_chunk",
                                 [](std::vector<BYTE>& b, std::size_t idx, std::size_t n) {
                                     backup_writer::put32(
                                         b, entry_field(idx, n / 2, 8),
                                         backup_writer::get32(b, entry_field(idx, n / 2 + 1, 8)));
                                 }},
                    index_damage{"entries_in_reverse_order",
                                 [](std::vector<BYTE>& b, std::size_t idx, std::size_t n) {
                                     for (std::size_t e = 0; e < n / 2; ++e)
                                         std::swap_ranges(
                                             b.begin() + static_cast<std::ptrdiff_t>(entry_field(idx, e, 0)),
                                             b.begin() +
                                                 static_cast<std::ptrdiff_t>(entry_field(idx, e + 1, 0)),
                                             b.begin() +
                                                 static_cast<std::ptrdiff_t>(entry_field(idx, n - 1 - e, 0)));
                                 }},
                    index_damage{"no_entry_marks_a_key_frame",
                                 [](std::vector<BYTE>& b, std::size_t idx, std::size_t n) {
                                     for (std::size_t e = 0; e < n; ++e)
                                         backup_writer::put32(b, entry_field(idx, e, 4), 0);
                                 }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Reader, ShortSampleIsSkipped) {
    backup_writer w;
    for (int i = 0; i < 6; ++i) {
        if (i == 2)
            w.raw_video({1, 2, 3, 4, 5, 6, 7, 8}, false);
        else
            w.video({i % 5 == 0, t0 + static_cast<std::uint32_t>(i), 0, 40, static_cast<BYTE>(i)});
    }
    ASSERT_TRUE(open(w));
    ASSERT_TRUE(reader.go_first());
    EXPECT_EQ(next().mark, 0);
    EXPECT_EQ(next().mark, 1);
    read_result r = next();
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.bytes, 0);
    EXPECT_EQ(reader.current_seconds(), static_cast<std::int32_t>(t0 + 1));
    EXPECT_EQ(next().mark, 3);
}

} // namespace
