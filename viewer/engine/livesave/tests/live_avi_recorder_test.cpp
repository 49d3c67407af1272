// The live recorder against real files: the layout it shares with the network library's backup
// writer, the header fields it builds, the time padding, the watermark (the same bytes as the
// library's signer), ffprobe on its files; and its faults: a full disk, a killed writer.
#include "livesave/live_avi_recorder.h"
#include "livesave/live_save_names.h"
#include "livesave/unfinished_saves.h"

#include "md5/file_signature.h"
#include "test_support/cut_writer.h"
#include "test_support/backup_file.h"
#include "test_support/file_contents.h"
#include "test_support/killed_writer.h"
#include "test_support/live_frames.h"
#include "test_support/notify_window.h"
#include "test_support/recorder_zones.h"
#include "test_support/small_file_system.h"
#include "test_support/temp_folder.h"
#include "win/forced_end.h"
#include "win/strconv.h"
#include "xtime/zuXTime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fcntl.h>
#include <functional>
#include <map>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>
#include <unistd.h>

namespace {

using backup_test::bytes;

using namespace live_frames;

std::string fourcc_of(const bytes& f) {
    return backup_test::id(f, 172 + 8 + 16);
}

} // namespace

TEST(live_save_names, final_name_and_unsafe_names) {
    _sDVR_DTIME s{2009, 0, 3, 1, 10, 20, 0, 0, 30, {}};
    _sDVR_DTIME e{2009, 0, 3, 1, 10, 25, 0, 0, 0, {}};
    EXPECT_EQ(live_save::final_name(2, 5, s, e, "T"), "LV_D02_C05_090301102030_090301102500_(T).avi");
    EXPECT_EQ(live_save::final_name(2, 5, s, e, "T", true),
              "LV_D02_C05_090301102030_090301102500_(T)_incomplete.avi");
    EXPECT_EQ(live_save::final_name(2, 5, s, e, "../x"), "LV_D02_C05_090301102030_090301102500_(.__x).avi");
    for (const char* bad : {"", "a/b", "a\\b", "..", "x..y", "a\nb", "tab\there"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(live_save::name_is_safe(bad));
    }
    EXPECT_TRUE(live_save::name_is_safe("LIVEBACKUP_D00_C01.avi"));
}

// FourCC, picture size, rate and the header's resolution code by the SDK and the picture.
struct format_case {
    const char* name;
    int format, model, channel, width, height;
    const char* fourcc;
    int avi_w, avi_h, rate, code;
    const char* text_size;
};

class live_recorder_formats : public ::testing::TestWithParam<format_case> {};

TEST_P(live_recorder_formats, file_takes_the_key_frames_picture) {
    const format_case& p = GetParam();
    test_support::temp_folder dir("live_fmt");
    live_avi_recorder r;
    items_t req = request(dir.path(), {p.channel});
    ASSERT_EQ(r.start(7, req.item), 0);
    frame key = video(p.channel, 1, p.width, p.height, base_gmt, 0, 100);
    ASSERT_EQ(write(r, key, p.format, p.model), 0);
    ASSERT_EQ(r.request_stop(), 0);

    bytes f = backup_test::read_file(dir / req.item[p.channel].file_name);
    ASSERT_GT(f.size(), 2048u);
    EXPECT_EQ(fourcc_of(f), p.fourcc);
    EXPECT_EQ(backup_test::u32(f, 180 + 4), static_cast<std::uint32_t>(p.avi_w));
    EXPECT_EQ(backup_test::u32(f, 180 + 8), static_cast<std::uint32_t>(p.avi_h));
    EXPECT_EQ(backup_test::u32(f, 108 + 24), static_cast<std::uint32_t>(p.rate)); // video strh rate
    // The video format records the zone and DST mode the recorder reported (its frames carry them).
    EXPECT_EQ(backup_test::u32(f, 180 + 40), 13u);
    EXPECT_EQ(backup_test::u32(f, 180 + 44), 0u);
    std::size_t idx1 = 0;
    auto chunks = backup_test::movi_chunks(f, idx1);
    ASSERT_GE(chunks.size(), 2u);
    EXPECT_EQ(chunks[0].id, "00db");
    EXPECT_EQ(chunks[0].size, 128u); // 24 + 100 rounded up to 8
    EXPECT_EQ(f[chunks[0].data + 0], p.channel);
    EXPECT_EQ(f[chunks[0].data + 2], 2);       // the sample that opened the file
    EXPECT_EQ(f[chunks[0].data + 10], p.code); // resolution code
    EXPECT_EQ(backup_test::u32(f, chunks[0].data + 4), 100u);
    EXPECT_EQ(backup_test::u32(f, chunks[0].data + 12), base_gmt);
    EXPECT_EQ(backup_test::u32(f, chunks[0].data + 16), 0x01020304u);
    ASSERT_EQ(chunks[1].id, "02dc");
    const std::string text(reinterpret_cast<const char*>(&f[chunks[1].data]));
    EXPECT_NE(text.find(std::string("CH") + std::to_string(p.channel + 1) + ", " + p.text_size + ", "),
              std::string::npos)
        << text;
}

INSTANTIATE_TEST_SUITE_P(
    table, live_recorder_formats,
    ::testing::Values(
        format_case{"h264_ntsc", 1024, 143, 0, 704, 480, "IMM5", 704, 480, 2997, 4, "704x480"},
        format_case{"fenrix_ntsc", 8, 132, 0, 704, 480, "IMM4", 704, 480, 2997, 4, "704x480"},
        format_case{"h264_cif", 1024, 143, 3, 352, 240, "IMM5", 704, 480, 2997, 1, "352x240"},
        format_case{"h264_720", 1024, 143, 1, 720, 480, "IMM6", 720, 480, 2977, 134, "720x480"},
        format_case{"fenrix_720", 8, 132, 1, 720, 480, "IMM6", 720, 480, 2977, 134, "720x480"},
        format_case{"fenrix_pal_ch13", 8, 133, 13, 704, 576, "IMM4", 704, 576, 2500, 148, "704x576"},
        format_case{"fenrix_ntsc_ch12", 8, 133, 12, 704, 480, "IMM4", 704, 480, 2997, 132, "704x480"},
        format_case{"unknown_size", 1024, 143, 2, 500, 300, "IMM6", 0, 0, 0, 0, "0x0"}),
    [](const auto& info) { return std::string(info.param.name); });

// A recorder in any zone: its file records that zone and DST mode, every frame header holds the
// frame's GMT seconds, and the text of a key frame shows its local date and time there (the C
// library under the same zone says which), for frames of either SDK.
struct zone_format_case {
    test_support::recorder_zone_case zone;
    int format, model;
};
void PrintTo(const zone_format_case& c, std::ostream* os) {
    *os << c.zone.name << (c.format == 1024 ? " h264" : " mpeg4");
}

class live_recorder_zones : public ::testing::TestWithParam<zone_format_case> {};

TEST_P(live_recorder_zones, file_and_text_follow_the_recorders_zone) {
    const test_support::recorder_zone_case& z = GetParam().zone;
    const int format = GetParam().format, model = GetParam().model;
    const auto first = static_cast<std::uint32_t>(test_support::first_frame_gmt(z));
    test_support::temp_folder dir("live_zone");
    live_avi_recorder r;
    items_t req = request(dir.path(), {0});
    ASSERT_EQ(r.start(1, req.item), 0);
    ASSERT_EQ(write_recording(r, 0, first, 2, format, model, z.zone, z.dst), 0);
    ASSERT_EQ(r.request_stop(), 0);

    bytes f = backup_test::read_file(dir / req.item[0].file_name);
    EXPECT_EQ(test_support::zone_mismatch(f, z, "CH1, 704x480, "), "");
    const auto keys = backup_test::key_texts(f);
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].gmt, first);
    EXPECT_EQ(keys[1].gmt, first + 1);
    EXPECT_TRUE(backup_test::player_check(f));
}

std::vector<zone_format_case> zone_format_cases() {
    std::vector<zone_format_case> out;
    for (const auto& z : test_support::recorder_zone_cases()) {
        out.push_back({z, 1024, 143});
        out.push_back({z, 8, 132});
    }
    return out;
}

INSTANTIATE_TEST_SUITE_P(table, live_recorder_zones, ::testing::ValuesIn(zone_format_cases()),
                         [](const auto& info) {
                             return std::string(info.param.zone.name) +
                                    (info.param.format == 1024 ? "_h264" : "_mpeg4");
                         });

// Sample order: video, text, audio, the time padding, the first-sample flag, empty frames, and the
// frames that are ignored.
TEST(live_recorder, samples_padding_and_order) {
    test_support::temp_folder dir("live_order");
    live_avi_recorder r;
    items_t req = request(dir.path(), {0});
    ASSERT_EQ(r.start(1, req.item), 0);

    EXPECT_EQ(write(r, video(0, 0, 704, 480, base_gmt, 0, 40), 1024, 143), 1) << "no file before a key frame";
    EXPECT_EQ(write(r, audio(0, 30), 1024, 143), 1) << "nor audio";
    EXPECT_EQ(write(r, video(5, 1, 704, 480, base_gmt, 0, 40), 1024, 143), 1) << "channel not selected";
    EXPECT_EQ(write(r, video(16, 1, 704, 480, base_gmt, 0, 40), 1024, 143), 1) << "channel above 15";

    ASSERT_EQ(write(r, video(0, 1, 704, 480, base_gmt, 0, 40), 1024, 143), 0); // key, first: no padding
    ASSERT_EQ(write(r, video(0, 0, 704, 480, base_gmt, 6, 30), 1024, 143), 0); // 30 ms later: none
    ASSERT_EQ(write(r, audio(0, 30), 1024, 143), 0);
    ASSERT_EQ(write(r, video(0, 0, 704, 480, base_gmt, 20, 30), 1024, 143), 0); // 70 ms later: one pair
    ASSERT_EQ(write(r, video(0, 2, 704, 480, base_gmt, 20, 0), 1024, 143), 0);  // empty frame
    ASSERT_EQ(write(r, video(0, 0, 704, 480, base_gmt, 20, 0), 1024, 143), 0);  // no payload: nothing
    ASSERT_EQ(r.request_stop(), 0);

    bytes f = backup_test::read_file(dir / req.item[0].file_name);
    std::size_t idx1 = 0;
    auto chunks = backup_test::movi_chunks(f, idx1);
    std::vector<std::string> ids;
    for (const auto& c : chunks)
        ids.push_back(c.id + (c.size == 0 ? "-" : ""));
    // The pair that keeps the third picture at its time comes before it.
    const std::vector<std::string> expected = {"00db",  "02dc",  "00dc", "02dc-", "01wb",  "02dc-",
                                               "00dc-", "02dc-", "00dc", "02dc-", "00dc-", "02dc-"};
    EXPECT_EQ(ids, expected);
    // Only the opening sample carries the flag; audio is stored as received.
    EXPECT_EQ(f[chunks[0].data + 2], 2);
    EXPECT_EQ(f[chunks[2].data + 2], 0);
    EXPECT_EQ(f[chunks[8].data + 2], 0);
    ASSERT_EQ(chunks[4].size, 30u);
    EXPECT_EQ(f[chunks[4].data + 1], 7);
    // The index and the headers count every chunk.
    auto index = backup_test::index_entries(f, idx1);
    ASSERT_EQ(index.size(), chunks.size());
    EXPECT_EQ(backup_test::u32(f, 24 + 8 + 16), chunks.size()); // avih total frames
    EXPECT_EQ(index[0].flags, 0x10u);
    EXPECT_EQ(index[2].flags, 0u);
    EXPECT_EQ(index[4].flags, 0x10u);
    // Closed as a multiple of 512 and watermarked.
    EXPECT_EQ(f.size() % 512, 64u);
    EXPECT_TRUE(backup_test::player_check(f));
    EXPECT_EQ(r.last_outcome(0), live_avi_recorder::outcome::signed_file);
}

// The watermark is the network library's signature of the same file, byte for byte; ffprobe reads
// the files (the player's reader reads them in the player's tests).
TEST(live_recorder, files_are_read_by_ffprobe_and_carry_the_sdk_signature) {
    test_support::temp_folder dir("live_read");
    live_avi_recorder r;
    items_t req = request(dir.path(), {0, 1});
    ASSERT_EQ(r.start(1, req.item), 0);
    for (int i = 0; i < 60; ++i) {
        const std::uint32_t gmt = base_gmt + static_cast<std::uint32_t>(i / 10);
        const BYTE units = static_cast<BYTE>((i % 10) * 20);
        ASSERT_EQ(write(r, video(0, i % 10 == 0 ? 1 : 0, 704, 480, gmt, units, 200 + i), 8, 132), 0);
        ASSERT_EQ(write(r, video(1, i % 10 == 0 ? 1 : 0, 720, 480, gmt, units, 300), 8, 132), 0);
        if (i % 5 == 0) {
            ASSERT_EQ(write(r, audio(0, 800), 8, 132), 0);
        }
    }
    ASSERT_EQ(r.request_stop(), 0);

    for (int c : {0, 1}) {
        SCOPED_TRACE(c);
        const std::string path = dir / req.item[c].file_name;
        bytes signed_file = backup_test::read_file(path);
        ASSERT_GT(signed_file.size(), 64u);

        // The library's signer over the same file without its trailer.
        const std::string copy = dir / "unsigned.avi";
        std::filesystem::copy_file(path, copy, std::filesystem::copy_options::overwrite_existing);
        std::filesystem::resize_file(copy, signed_file.size() - 64);
        ASSERT_TRUE(md5::sign_file(copy.c_str())); // what the network library signs its backups with
        bytes sdk_signed = backup_test::read_file(copy);
        ASSERT_EQ(sdk_signed.size(), signed_file.size());
        EXPECT_TRUE(std::equal(signed_file.end() - 48, signed_file.end() - 32, sdk_signed.end() - 48));

        const std::string cmd =
            "ffprobe -v error -show_entries stream=codec_type,codec_tag_string -of csv=p=0 '" + path +
            "' 2>&1";
        std::string out;
        if (FILE* p = ::popen(cmd.c_str(), "r")) {
            char buf[256];
            while (std::fgets(buf, sizeof buf, p))
                out += buf;
            EXPECT_EQ(::pclose(p), 0) << out;
        }
        EXPECT_NE(out.find(c == 0 ? "video,IMM4" : "video,IMM6"), std::string::npos) << out;
        EXPECT_NE(out.find("audio"), std::string::npos) << out;
    }
}

// Stopping closes a channel that has had no frame since, and stopping twice is harmless; a new
// start completes files of the previous request.
TEST(live_recorder, stop_closes_idle_channels_and_twice_is_harmless) {
    test_support::temp_folder dir("live_stop");
    live_avi_recorder r;
    items_t req = request(dir.path(), {2, 3});
    ASSERT_EQ(r.start(1, req.item), 0);
    ASSERT_EQ(write(r, video(2, 1, 704, 480, base_gmt, 0, 64), 1024, 143), 0);
    EXPECT_TRUE(r.is_open(2));
    EXPECT_FALSE(r.is_open(3)); // never had a key frame
    EXPECT_EQ(r.request_stop(), 0);
    EXPECT_FALSE(r.is_open(2));
    EXPECT_EQ(r.request_stop(), 0);
    EXPECT_TRUE(backup_test::player_check(backup_test::read_file(dir / req.item[2].file_name)));
    EXPECT_FALSE(std::filesystem::exists(dir / req.item[3].file_name));
    EXPECT_EQ(r.write_frame(video(2, 1, 704, 480, base_gmt, 0, 64).info, nullptr, 1024, 143), 1);
}

// Names that would leave the folder, and frames too large for the sample buffer, are refused.
TEST(live_recorder, refuses_unsafe_names_and_oversized_frames) {
    test_support::temp_folder dir("live_refuse");
    live_avi_recorder r;
    items_t req = request(dir.path(), {0, 1});
    std::snprintf(req.item[1].file_name, sizeof req.item[1].file_name, "../escape.avi");
    ASSERT_EQ(r.start(1, req.item), 0);
    EXPECT_EQ(r.file_path(1), "");
    EXPECT_EQ(write(r, video(1, 1, 704, 480, base_gmt, 0, 64), 1024, 143), 1);
    frame big = video(0, 1, 704, 480, base_gmt, 0, live_avi_recorder::sample_buffer_size() - 23);
    EXPECT_EQ(write(r, big, 1024, 143), 1);
    EXPECT_FALSE(r.is_open(0));
    frame fits = video(0, 1, 704, 480, base_gmt, 0, live_avi_recorder::sample_buffer_size() - 24);
    EXPECT_EQ(write(r, fits, 1024, 143), 0);
    EXPECT_EQ(r.request_stop(), 0);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(dir.path()).parent_path() / "escape.avi"));
}

// A recorder's clock set forward while saving (an NTP correction, a clock set by hand): the pictures
// after the jump are saved at once, and the time between is left a gap that their own times tell, not
// filled with empty samples (a day's jump wrote millions of them while the live pictures waited).
// Short gaps are still padded, an empty pair for each sample of the file's rate (29.97 a second) the
// time takes, and a clock set back pads nothing.
TEST(live_recorder, a_clock_set_forward_leaves_a_gap_not_padding) {
    struct jump_case {
        const char* name;
        std::int64_t ms;
        std::size_t pairs; // empty pairs between the picture before the jump and the one after
    };
    const jump_case cases[] = {
        {"70 ms", 70, 1},        {"5 s", 5000, 149},     {"10 s", 10000, 299},
        {"an hour", 3600000, 0}, {"a day", 86400000, 0}, {"back an hour", -3600000, 0},
    };
    for (const jump_case& c : cases) {
        SCOPED_TRACE(c.name);
        test_support::temp_folder dir("live_jump");
        live_avi_recorder r;
        items_t req = request(dir.path(), {0});
        ASSERT_EQ(r.start(1, req.item), 0);
        ASSERT_EQ(write(r, video(0, 1, 704, 480, base_gmt, 0, 100), 1024, 143), 0);
        const std::int64_t at = std::int64_t{base_gmt} * 1000 + c.ms;
        const auto jumped = static_cast<std::uint32_t>(at / 1000);
        // A second of pictures from the jumped clock on, ten a second.
        for (int i = 0; i < 10; ++i) {
            const std::int64_t t = at + i * 100;
            ASSERT_EQ(write(r,
                            video(0, i == 0 ? 1 : 0, 704, 480, static_cast<std::uint32_t>(t / 1000),
                                  static_cast<BYTE>(t % 1000 / 5), 100),
                            1024, 143),
                      0);
        }
        ASSERT_EQ(r.request_stop(), 0);

        const std::string path = dir / req.item[0].file_name;
        const bytes f = backup_test::read_file(path);
        std::size_t idx1 = 0;
        const auto chunks = backup_test::movi_chunks(f, idx1);
        std::vector<std::size_t> pictures; // chunk numbers of the pictures
        for (std::size_t n = 0; n < chunks.size(); ++n)
            if (chunks[n].id.substr(0, 2) == "00" && chunks[n].size > 0)
                pictures.push_back(n);
        ASSERT_EQ(pictures.size(), 11u) << "every picture before and after the jump is saved";
        // The padding for the time before a picture comes before it.
        std::size_t empty = 0;
        for (std::size_t n = pictures[0]; n < pictures[1]; ++n)
            empty += chunks[n].id == "00dc" && chunks[n].size == 0;
        EXPECT_EQ(empty, c.pairs);
        EXPECT_EQ(backup_test::u32(f, chunks[pictures[1]].data + 12), jumped) << "the picture's own time";
        EXPECT_LT(f.size(), 64u * 1024) << "no padding for the time the clock skipped";
        EXPECT_TRUE(backup_test::player_check(f));
    }
}

// A minute of live pictures at the rates recorders send: each file's header spans the pictures' own
// times (a player that goes by the header's rate shows them at their pace), every picture is kept, and
// pictures at the file's own rate get no empty sample, so the header counts just them. After a slower
// picture come the empty samples its rate needs, one more where the 5 ms units of the times round so.
TEST(live_recorder, the_header_spans_the_pictures_times_at_every_rate) {
    const struct {
        int pictures_a_second;
        int format, model;        // an H.264 recorder's or an MPEG-4 recorder's
        std::uint32_t most_empty; // after a picture
    } rows[] = {
        {30, 1024, 143, 0}, {15, 1024, 143, 2}, {10, 8, 132, 3}, {7, 1024, 143, 4}, {1, 1024, 143, 30}};
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.pictures_a_second << " a second");
        test_support::temp_folder dir("live_rates");
        live_avi_recorder r;
        items_t req = request(dir.path(), {0});
        ASSERT_EQ(r.start(1, req.item), 0);
        const int pictures = 60 * row.pictures_a_second;
        for (int i = 0; i < pictures; ++i) {
            const std::uint64_t ms =
                std::uint64_t{base_gmt} * 1000 + std::uint64_t(i) * 1000 / row.pictures_a_second;
            const BYTE kind = i % row.pictures_a_second == 0 ? 1 : 0;
            ASSERT_EQ(write(r,
                            video(0, kind, 704, 480, static_cast<std::uint32_t>(ms / 1000),
                                  static_cast<BYTE>(ms % 1000 / 5), 64),
                            row.format, row.model),
                      0);
        }
        ASSERT_EQ(r.request_stop(), 0);
        const bytes f = backup_test::read_file(dir / req.item[0].file_name);
        const backup_test::video_timing timing = backup_test::timing_of(f);
        EXPECT_EQ(timing.pictures, static_cast<std::uint32_t>(pictures));
        EXPECT_NEAR(timing.header_seconds(), timing.picture_seconds(), 0.2)
            << timing.header_frames << " samples in the header for " << timing.pictures << " pictures";
        ASSERT_FALSE(timing.empty_after.empty());
        EXPECT_LE(*std::max_element(timing.empty_after.begin(), timing.empty_after.end()), row.most_empty);
        if (row.most_empty == 0) {
            EXPECT_EQ(timing.header_frames, timing.pictures) << "the file's own rate is not padded";
        }
        EXPECT_TRUE(backup_test::player_check(f));
    }
}

// The recorder tells since when a channel's pictures come with pictures missing
// between them (more than two seconds apart: a live stream that delivers key frames only), and that they
// come whole again. A clock set back is no gap.
TEST(live_recorder, tells_when_pictures_are_missing) {
    struct picture_case {
        const char* name;
        std::vector<std::int64_t> ms; // each picture's time, from base_gmt
        bool missing;                 // pictures missing at the end
    };
    const picture_case cases[] = {
        {"thirty a second", {0, 33, 66, 100, 133, 166, 200}, false},
        {"key frames five seconds apart", {0, 33, 5000, 10000, 15000}, true},
        {"a gap, then whole again", {0, 33, 5000, 5033, 5066}, false},
        {"a clock set back an hour", {3600000, 3600033, 0, 33}, false},
        {"one a second", {0, 1000, 2000, 3000}, false},
    };
    for (const picture_case& c : cases) {
        SCOPED_TRACE(c.name);
        test_support::temp_folder dir("live_pictures");
        live_avi_recorder r;
        items_t req = request(dir.path(), {0, 1});
        ASSERT_EQ(r.start(1, req.item), 0);
        const std::int64_t before = std::time(nullptr);
        for (std::size_t i = 0; i < c.ms.size(); ++i) {
            const std::int64_t t = std::int64_t{base_gmt} * 1000 + c.ms[i];
            ASSERT_EQ(write(r,
                            video(0, i == 0 ? 1 : 0, 704, 480, static_cast<std::uint32_t>(t / 1000),
                                  static_cast<BYTE>(t % 1000 / 5), 100),
                            1024, 143),
                      0);
            // Sound and the other channel's pictures tell nothing of this channel's.
            ASSERT_EQ(write(r, audio(0, 80), 1024, 143), 0);
        }
        ASSERT_EQ(write(r, video(1, 1, 704, 480, base_gmt, 0, 100), 1024, 143), 0);
        const std::int64_t missing = r.missing_since();
        if (c.missing) {
            EXPECT_GE(missing, before);
            EXPECT_LE(missing, static_cast<std::int64_t>(std::time(nullptr)));
        } else {
            EXPECT_EQ(missing, 0);
        }
        ASSERT_EQ(r.request_stop(), 0);
        EXPECT_EQ(r.missing_since(), 0) << "nothing is saved after the stop";
    }
}

// A Stop of a large saving: the files are closed and watermarked on the recorder's own thread while
// the stopping thread goes on handling its messages, and hears of the end by the message the recorder
// posts; the files are whole and signed by then.
TEST(live_recorder, a_stop_closes_the_files_while_the_caller_goes_on) {
    test_support::temp_folder dir("live_stop_thread");
    live_avi_recorder r;
    items_t req = request(dir.path(), {0, 1, 2, 3});
    ASSERT_EQ(r.start(1, req.item), 0);
    for (int c = 0; c < 4; ++c)
        ASSERT_EQ(write_recording(r, c, base_gmt, 20, 1024, 143), 0);

    constexpr UINT handle_this = WM_USER + 1, files_closed = WM_USER + 2;
    test_support::notify_window window;
    bool handled_while_closing = false;
    std::atomic<bool> handled{false};
    window.on_received = [&](const MSG& m) {
        if (m.message == handle_this) {
            handled_while_closing = r.closing();
            handled = true;
        }
    };
    // The close waits until this thread handled a message it posted after the stop began.
    live_avi_recorder::set_closing_hook(
        [&] { test_support::wait_until([&] { return handled.load(); }, std::chrono::seconds(20)); });
    const HWND w = window.hwnd();
    r.begin_stop([w] { PostMessage(w, files_closed, 0, 0); });
    EXPECT_TRUE(r.closing());
    PostMessage(w, handle_this, 0, 0);
    EXPECT_TRUE(window.wait_for(files_closed, std::chrono::seconds(60)));
    live_avi_recorder::set_closing_hook(nullptr);
    EXPECT_TRUE(handled_while_closing) << "the stopping thread handles its messages while the files close";
    EXPECT_FALSE(r.closing());
    for (int c = 0; c < 4; ++c) {
        SCOPED_TRACE(c);
        EXPECT_FALSE(r.is_open(c));
        EXPECT_EQ(r.last_outcome(c), live_avi_recorder::outcome::signed_file);
        EXPECT_TRUE(backup_test::player_check(backup_test::read_file(dir / req.item[c].file_name)));
    }
    EXPECT_EQ(write(r, video(0, 1, 704, 480, base_gmt + 30, 0, 64), 1024, 143), 1) << "saving has ended";
    EXPECT_EQ(r.request_stop(), 0);
}

// The final name of a file is never another saving's: two savings whose times could not be told apart
// get one name, and the second takes the first free one beside it.
TEST(live_save_names, a_final_name_never_replaces_a_file) {
    test_support::temp_folder dir("live_names");
    const std::string folder = dir.path() + "/";
    const std::string name = "LV_D00_C00_000000000000_000000000000_().avi";
    std::vector<std::string> now;
    for (int saving = 0; saving < 3; ++saving) {
        const std::string working = folder + "LIVEBACKUP_D00_C00.avi";
        std::FILE* f = std::fopen(working.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fprintf(f, "saving %d", saving);
        std::fclose(f);
        now.push_back(live_save::rename_to_free_name(working, folder, name));
    }
    const std::vector<std::string> expected = {folder + name,
                                               folder + "LV_D00_C00_000000000000_000000000000_()_2.avi",
                                               folder + "LV_D00_C00_000000000000_000000000000_()_3.avi"};
    EXPECT_EQ(now, expected);
    for (int saving = 0; saving < 3; ++saving)
        EXPECT_EQ(test_support::read_file(expected[static_cast<std::size_t>(saving)]),
                  "saving " + std::to_string(saving));
    EXPECT_FALSE(std::filesystem::exists(folder + "LIVEBACKUP_D00_C00.avi"));
}

// --- Faults: a full disk, a killed writer -------------------------------------------------------

// What a saved file holds: its whole chunks (a chunk cut short at the end is none), the pictures among
// them and the index entries.
struct held {
    std::size_t chunks = 0, pictures = 0, index = 0;
};
held held_in(const bytes& f) {
    held h;
    std::size_t idx1 = 0;
    for (const auto& c : backup_test::movi_chunks(f, idx1)) {
        if (c.data + c.size > f.size())
            break;
        ++h.chunks;
        h.pictures += (c.id == "00db" || c.id == "00dc") && c.size > 0;
    }
    if (idx1 + 8 <= f.size() && backup_test::id(f, idx1) == "idx1")
        h.index = backup_test::index_entries(f, idx1).size();
    return h;
}

constexpr char full_disk_variable[] = "DURVEL_LIVE_FULL_DISK";
constexpr std::size_t full_disk_bytes = 1 << 20;

// In the child, on the small file system: two channels save until a write finds the disk full. What
// each channel's writes took before it is counted; the files are copied out with the counts.
void save_until_the_disk_is_full(const std::string& disk, const std::string& out) {
    items_t req = request(disk, {0, 1});
    live_avi_recorder r;
    bool told = false;
    r.set_on_ended([&told](bool full) { told = full; });
    int full_told[2] = {};
    r.set_on_failed([&full_told](int c, live_save::trouble what, int error) {
        if (c < 2 && what == live_save::trouble::disk_full && (error == ENOSPC || error == EDQUOT))
            ++full_told[c];
    });
    ASSERT_EQ(r.start(1, req.item), 0);
    int written[2] = {0, 0};
    for (int i = 0; i < 4000 && !r.disk_full(); ++i) {
        const int c = i % 2;
        const auto gmt = base_gmt + static_cast<std::uint32_t>(i / 20);
        const auto units = static_cast<BYTE>((i / 2 % 10) * 20);
        const int took = write(r, video(c, i / 2 % 10 == 0 ? 1 : 0, 704, 480, gmt, units, 3000), 1024, 143);
        if (took == 0 && !r.disk_full())
            ++written[c];
    }
    ASSERT_TRUE(r.disk_full()) << "the small disk never filled";
    EXPECT_TRUE(told) << "the owner is told the disk was full";
    EXPECT_EQ(full_told[0], 1) << "channel 1's file is told ended by the full disk, once";
    EXPECT_EQ(full_told[1], 1) << "channel 2's file is told ended by the full disk, once";
    EXPECT_EQ(r.write_frame(video(0, 1, 704, 480, base_gmt + 500, 0, 100).info, nullptr, 1024, 143), 1)
        << "saving has ended";
    EXPECT_EQ(r.request_stop(), -1) << "the stop says the files are incomplete";
    for (int c : {0, 1}) {
        EXPECT_EQ(r.last_outcome(c), live_avi_recorder::outcome::incomplete);
        std::filesystem::copy_file(disk + "/" + req.item[c].file_name, out + "/" + req.item[c].file_name);
    }
    std::FILE* counts = std::fopen((out + "/written").c_str(), "w");
    ASSERT_NE(counts, nullptr);
    std::fprintf(counts, "%d %d\n", written[0], written[1]);
    std::fclose(counts);
}

// A full disk: two channels save into a small file system of their own. Saving stops at the write that
// found it full, the owner is told, and each file is completed with what was written before: whole,
// signed, its header saying it ended early, every picture handed to it before the full disk kept.
TEST(live_recorder_faults, a_full_disk_stops_saving_and_leaves_whole_signed_files) {
    if (const auto run = test_support::small_disk_run(full_disk_variable)) {
        save_until_the_disk_is_full(run->disk, run->out);
        return;
    }
    test_support::temp_folder dir("live_full");
    const std::string out = dir / "out";
    std::string why;
    const auto status = test_support::rerun_on_small_disk(full_disk_variable,
                                                          "live_recorder_faults.a_full_disk_stops_saving_*",
                                                          dir.path(), full_disk_bytes, &why);
    if (!status)
        GTEST_SKIP() << why;
    ASSERT_EQ(*status, 0) << "the saving on the small disk failed its checks";
    int written[2] = {};
    std::FILE* counts = std::fopen((out + "/written").c_str(), "r");
    ASSERT_NE(counts, nullptr);
    ASSERT_EQ(std::fscanf(counts, "%d %d", &written[0], &written[1]), 2);
    std::fclose(counts);
    for (int c : {0, 1}) {
        SCOPED_TRACE(c);
        char name[64];
        std::snprintf(name, sizeof name, "LIVEBACKUP_D00_C%02d.avi", c);
        const std::string path = out + "/" + name;
        const bytes f = backup_test::read_file(path);
        ASSERT_GT(f.size(), 2048u);
        EXPECT_EQ(avi_backup::read_state(path.c_str()), avi_backup::file_state::ended_early);
        EXPECT_TRUE(backup_test::player_check(f)) << "signed by its writer";
        EXPECT_EQ(f.size() % 512, 64u) << "closed as a multiple of 512, then the trailer";
        const held h = held_in(f);
        EXPECT_EQ(h.index, h.chunks) << "the index counts every chunk";
        EXPECT_EQ(backup_test::u32(f, 24 + 8 + 16), h.chunks) << "and so does the header";
        // Every picture the recorder took before the full disk is there, but those whose room the
        // close gave to the index: the index of every chunk written, the closing padding, the trailer
        // and a page of the file system, taken from the last pictures (each frees at least its chunk
        // and its index entry). The picture whose write found the disk full may be there too.
        ASSERT_GT(h.pictures, 0u);
        const std::size_t picture_bytes = 8 + 3024 + 16;
        const std::size_t chunks_written = h.chunks * static_cast<std::size_t>(written[c]) / h.pictures + 1;
        const std::size_t index_room = 8 + 16 * chunks_written + 8 + 512 + 64 + 4096;
        const std::size_t index_pictures = (index_room + picture_bytes - 1) / picture_bytes + 1;
        EXPECT_GE(h.pictures + index_pictures, static_cast<std::size_t>(written[c]))
            << "only the index's room may cost pictures: at most " << index_pictures;
        EXPECT_LE(h.pictures, static_cast<std::size_t>(written[c]) + 1);
        std::printf("channel %d: %zu of the %d pictures written before the disk was full are kept\n", c,
                    h.pictures, written[c]);
    }
}

constexpr char first_picture_full_variable[] = "DURVEL_LIVE_FIRST_PICTURE_FULL";

// In the child, on the small file system: channel 1 saves a few pictures; another writer takes the
// disk but a page; channel 2's first picture then finds the disk full just after its file was begun.
void first_picture_on_a_full_disk(const std::string& disk) {
    items_t req = request(disk, {1, 2});
    live_avi_recorder r;
    ASSERT_EQ(r.start(1, req.item), 0);
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(write(r, video(1, i == 0 ? 1 : 0, 704, 480, base_gmt, static_cast<BYTE>(i * 20), 2000),
                        1024, 143),
                  0);
    const std::string filler = disk + "/filler";
    std::FILE* f = std::fopen(filler.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    static const char block[4096] = {};
    while (std::fwrite(block, 1, sizeof block, f) == sizeof block && std::fflush(f) == 0) {
    }
    std::fclose(f);
    std::filesystem::resize_file(filler, std::filesystem::file_size(filler) - 2 * sizeof block);

    EXPECT_EQ(write(r, video(2, 1, 704, 480, base_gmt, 0, 20000), 1024, 143), 0);
    ASSERT_TRUE(r.disk_full()) << "the first picture of channel 2 found the disk full";
    EXPECT_EQ(r.request_stop(), -1) << "the saving is incomplete";
    EXPECT_EQ(r.last_outcome(1), live_avi_recorder::outcome::incomplete);
    const std::string kept = disk + "/" + req.item[1].file_name;
    EXPECT_EQ(avi_backup::read_state(kept.c_str()), avi_backup::file_state::ended_early);
    EXPECT_GT(avi_backup::summarize(kept.c_str()).pictures, 0u);
    // Nothing of channel 2 can be shown: no file is left to be listed as saved.
    EXPECT_EQ(r.last_outcome(2), live_avi_recorder::outcome::none);
    EXPECT_FALSE(std::filesystem::exists(disk + "/" + req.item[2].file_name));
}

// A channel whose first picture finds the disk full leaves no file that holds no picture: its saving
// is told incomplete, but no empty file is left to be listed among the saved ones.
TEST(live_recorder_faults, a_first_picture_on_a_full_disk_leaves_no_empty_file) {
    if (const auto why =
            test_support::test_on_small_disk(first_picture_full_variable, full_disk_bytes,
                                             [](const auto& f) { first_picture_on_a_full_disk(f.disk); }))
        GTEST_SKIP() << *why;
}

// A writer killed while saving: every picture it had handed to the file is on disk, the header is a
// valid AVI header from the start, and the suite completes the file later: the index rebuilt from the
// data, the header saying recovered, no signature (nothing vouches for it), and at the next start a
// name that says it is incomplete.
TEST(live_recorder_faults, a_killed_writer_leaves_every_picture_it_wrote) {
    test_support::temp_folder dir("live_kill");
    items_t req = request(dir.path(), {0});
    const std::string path = dir / req.item[0].file_name;
    const test_support::killed_writer writer =
        test_support::write_until_killed(80, [&](const std::function<void()>& told) {
            live_avi_recorder r;
            r.start(1, req.item);
            for (int i = 0; i < 100000; ++i) {
                const auto gmt = base_gmt + static_cast<std::uint32_t>(i / 10);
                if (write(r,
                          video(0, i % 10 == 0 ? 1 : 0, 704, 480, gmt, static_cast<BYTE>(i % 10 * 20), 2000),
                          1024, 143) == 0)
                    told();
                ::usleep(2000);
            }
        });
    ASSERT_GE(writer.told, 80u) << "the writer ended before it was killed";
    ASSERT_TRUE(writer.killed);
    const std::size_t reported = writer.told;

    // As the kill left it: a valid header, every picture handed to the writer already in the file.
    const bytes left = backup_test::read_file(path);
    ASSERT_GT(left.size(), 2048u);
    EXPECT_EQ(backup_test::id(left, 0), "RIFF");
    EXPECT_EQ(backup_test::id(left, 8), "AVI ");
    EXPECT_EQ(avi_backup::read_state(path.c_str()), avi_backup::file_state::writing);
    EXPECT_GE(held_in(left).pictures, reported);

    // The next start finds it in the save folder: completed, named incomplete.
    const std::string copy = dir / "kept";
    std::filesystem::create_directories(copy);
    std::filesystem::copy_file(path, copy + "/" + req.item[0].file_name);
    const std::vector<std::string> completed = live_save::complete_unfinished_files(copy);
    ASSERT_EQ(completed.size(), 1u);
    EXPECT_NE(completed[0].find("/LV_D00_C00_"), std::string::npos) << completed[0];
    EXPECT_NE(completed[0].find("_incomplete.avi"), std::string::npos) << completed[0];
    EXPECT_TRUE(live_save::complete_unfinished_files(copy).empty()) << "once";

    // Completing it in place: the index rebuilt from the data; every picture written is kept.
    EXPECT_EQ(aviBuilder::recover(path.c_str()), avi_backup::recovery::completed);
    EXPECT_EQ(aviBuilder::recover(path.c_str()), avi_backup::recovery::not_needed) << "once";
    EXPECT_EQ(avi_backup::read_state(path.c_str()), avi_backup::file_state::recovered);
    const bytes f = backup_test::read_file(path);
    const held h = held_in(f);
    EXPECT_EQ(h.index, h.chunks);
    EXPECT_EQ(backup_test::u32(f, 24 + 8 + 16), h.chunks);
    EXPECT_EQ(f.size() % 512, 0u);
    EXPECT_GE(h.pictures, reported);
    EXPECT_FALSE(backup_test::player_check(f)) << "no writer signed it";
    EXPECT_EQ(backup_test::read_file(completed[0]), f) << "both completions give the same bytes";
    std::printf("killed writer: %zu pictures kept, %zu reported written before the kill\n", h.pictures,
                reported);
}

// A file its writer still has open is left alone by the completion, and a second writer of the same
// path is refused, so neither spoils the other's file.
TEST(live_recorder_faults, a_file_being_written_is_left_to_its_writer) {
    test_support::temp_folder dir("live_busy");
    live_avi_recorder r;
    items_t req = request(dir.path(), {0});
    ASSERT_EQ(r.start(1, req.item), 0);
    ASSERT_EQ(write(r, video(0, 1, 704, 480, base_gmt, 0, 500), 1024, 143), 0);
    const std::string path = dir / req.item[0].file_name;
    EXPECT_EQ(aviBuilder::recover(path.c_str()), avi_backup::recovery::in_use);
    EXPECT_TRUE(live_save::complete_unfinished_files(dir.path()).empty());
    aviBuilder second;
    EXPECT_FALSE(second.open(path.c_str(), backup_video_format{}, backup_audio_format{}, 0, 0));
    EXPECT_EQ(r.request_stop(), 0);
    EXPECT_TRUE(backup_test::player_check(backup_test::read_file(path)));
    EXPECT_EQ(avi_backup::read_state(path.c_str()), avi_backup::file_state::complete);
}

// How a file reads to the player's watermark check: whole and unchanged, unfinished (its writer never
// completed it: nothing vouches for it), or changed after it was written.
enum class checked { intact, unfinished, changed };
void PrintTo(checked c, std::ostream* os) {
    *os << (c == checked::intact ? "intact" : c == checked::unfinished ? "unfinished" : "changed");
}
checked player_reads(const std::string& path) {
    const avi_backup::file_state state = avi_backup::read_state(path.c_str());
    if (state == avi_backup::file_state::writing || state == avi_backup::file_state::recovered)
        return checked::unfinished;
    return backup_test::player_check(backup_test::read_file(path)) ? checked::intact : checked::changed;
}

// A stop cut off at every step of its close, for real: the process killed just before each change it
// makes to its files (index, padding, header, signed trailer, syncs), one run per step. Every file is
// then either whole and signed, or unfinished and completed by the next start; never whole without its
// watermark, which the player calls changed after it was written.
TEST(live_recorder_faults, a_stop_cut_at_any_step_leaves_no_file_the_player_calls_changed) {
    constexpr int channels[] = {0, 1};
    for (std::size_t step = 1;; ++step) {
        SCOPED_TRACE("killed before change " + std::to_string(step) + " of the stop");
        test_support::temp_folder dir("live_cut");
        items_t req = request(dir.path(), {0, 1});
        const test_support::cut_writer cut =
            test_support::cut_before_change(step, [&](const std::function<void()>& begin) {
                live_avi_recorder r;
                r.start(1, req.item);
                for (int c : channels)
                    write_recording(r, c, base_gmt, 3, 1024, 143);
                begin();
                r.request_stop();
            });
        ASSERT_EQ(cut.failure, "");
        std::map<int, checked> read;
        for (int c : channels) {
            const std::string path = dir / req.item[c].file_name;
            read[c] = player_reads(path);
            EXPECT_NE(read[c], checked::changed) << path << " is whole but unsigned";
        }
        if (!cut.cut) {
            for (int c : channels)
                EXPECT_EQ(read[c], checked::intact) << "an uncut stop signs every file";
            std::printf("a stop makes %zu changes to its files; cut before each, none was left changed\n",
                        step - 1);
            break;
        }
        // The next start completes the unfinished ones: each then reads as unfinished, none as changed.
        live_save::complete_unfinished_files(dir.path());
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
            SCOPED_TRACE(entry.path().string());
            const avi_backup::file_state state = avi_backup::read_state(entry.path().c_str());
            EXPECT_NE(state, avi_backup::file_state::writing) << "left unfinished by the next start";
            EXPECT_NE(player_reads(entry.path()), checked::changed);
        }
        ASSERT_LT(step, 500u) << "the stop never ended";
    }
}

// A saving whose owner never stops it (its thread held), or whose stop is still closing its files, when
// the program's end is forced: the forced end completes and signs every file, says so of each, and the
// owner's later stop finds nothing left to do.
TEST(live_recorder_faults, a_forced_end_completes_and_signs_every_open_file) {
    for (const bool stop_begun : {false, true}) {
        SCOPED_TRACE(stop_begun ? "a stop is closing the files" : "no stop begun");
        test_support::temp_folder dir("live_forced");
        live_avi_recorder r;
        items_t req = request(dir.path(), {0, 1, 2});
        ASSERT_EQ(r.start(1, req.item), 0);
        for (int c : {0, 1, 2})
            ASSERT_EQ(write_recording(r, c, base_gmt, 5, 1024, 143), 0);
        // The stop's close waits until the forced end began.
        std::atomic<bool> forced{false};
        live_avi_recorder::set_closing_hook(
            [&] { test_support::wait_until([&] { return forced.load(); }, std::chrono::seconds(20)); });
        if (stop_begun)
            r.begin_stop();
        std::vector<std::string> told;
        std::thread end([&] {
            forced = true;
            told = win::complete_forced_end_work();
        });
        end.join();
        live_avi_recorder::set_closing_hook(nullptr);
        ASSERT_EQ(told.size(), 3u);
        for (int c : {0, 1, 2}) {
            SCOPED_TRACE(c);
            const std::string path = dir / req.item[c].file_name;
            EXPECT_EQ(avi_backup::read_state(path.c_str()), avi_backup::file_state::complete);
            EXPECT_TRUE(backup_test::player_check(backup_test::read_file(path)));
            EXPECT_EQ(told[static_cast<std::size_t>(c)],
                      "the live-saved file " + path + " is complete and signed");
        }
        EXPECT_EQ(write(r, video(0, 1, 704, 480, base_gmt + 30, 0, 64), 1024, 143), 1) << "saving has ended";
        EXPECT_EQ(r.request_stop(), 0);
        EXPECT_TRUE(win::complete_forced_end_work().empty()) << "nothing is told twice";
    }
}

// The process ends by exit() while it saves, from under the recorder's owner (as the window system's
// library ends a program whose display went away at a logout): the files are completed and signed
// first, and each is told on standard error.
TEST(live_recorder_faults, exit_while_saving_completes_and_signs_the_files) {
    test_support::temp_folder dir("live_exit");
    items_t req = request(dir.path(), {0, 3});
    const std::string err = dir / "stderr";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, STDERR_FILENO);
        static live_avi_recorder* const r = new live_avi_recorder; // its owner never ends it
        r->start(1, req.item);
        for (int c : {0, 3})
            write_recording(*r, c, base_gmt, 4, 1024, 143);
        std::exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    const std::string said = test_support::read_file(err);
    for (int c : {0, 3}) {
        SCOPED_TRACE(c);
        const std::string path = dir / req.item[c].file_name;
        EXPECT_EQ(player_reads(path), checked::intact);
        EXPECT_EQ(avi_backup::read_state(path.c_str()), avi_backup::file_state::complete);
        EXPECT_NE(said.find("the live-saved file " + path + " is complete and signed\n"), std::string::npos)
            << said;
    }
}

// A saving completed and signed, but the program ended before it gave the files their final names (its
// end was forced, or it was killed in between): the next start names them by their pictures' times, as
// whole files, before a new saving could write over them; an unfinished one (its writer was killed while
// it wrote) is completed, named incomplete by its pictures' times and told.
TEST(live_save_names, the_next_start_names_whole_files_left_under_their_working_names) {
    test_support::temp_folder dir("live_unnamed");
    items_t req = request(dir.path(), {0, 1, 2});
    {
        live_avi_recorder r;
        ASSERT_EQ(r.start(2, req.item), 0);
        ASSERT_EQ(write_recording(r, 0, base_gmt, 3, 1024, 143), 0);
        ASSERT_EQ(write_recording(r, 1, base_gmt, 3, 1024, 143), 0);
        ASSERT_EQ(r.request_stop(), 0);
    }
    // Channel 2's writer is killed while it writes: its file is left unfinished.
    items_t third = request(dir.path(), {2});
    const test_support::killed_writer writer =
        test_support::write_until_killed(30, [&](const std::function<void()>& told) {
            live_avi_recorder r;
            r.start(2, third.item);
            for (int i = 0; i < 100000; ++i) {
                const auto gmt = base_gmt + 60 + static_cast<std::uint32_t>(i / 10);
                if (write(r,
                          video(2, i % 10 == 0 ? 1 : 0, 704, 480, gmt, static_cast<BYTE>(i % 10 * 20), 200),
                          1024, 143) == 0)
                    told();
                ::usleep(2000);
            }
        });
    ASSERT_TRUE(writer.killed);
    const std::string unfinished = dir / req.item[2].file_name;
    ASSERT_EQ(avi_backup::read_state(unfinished.c_str()), avi_backup::file_state::writing);

    const bytes whole = backup_test::read_file(dir / req.item[0].file_name);
    const std::vector<std::string> told = live_save::complete_unfinished_files(dir.path());
    ASSERT_EQ(told.size(), 1u) << "only the unfinished file is told";
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        names.push_back(entry.path().filename());
        SCOPED_TRACE(names.back());
        if (names.back().rfind("LV_D00_C02_", 0) == 0) {
            EXPECT_EQ(told[0], entry.path().string());
            EXPECT_EQ(player_reads(entry.path()), checked::unfinished) << "nothing vouches for it";
            EXPECT_EQ(avi_backup::read_state(entry.path().c_str()), avi_backup::file_state::recovered);
            continue;
        }
        EXPECT_EQ(player_reads(entry.path()), checked::intact);
        if (names.back().rfind("LV_D00_C00_", 0) == 0) {
            EXPECT_EQ(backup_test::read_file(entry.path()), whole) << "named, not changed";
        }
    }
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names.size(), 3u);
    for (int c : {0, 1, 2}) {
        const std::string& name = names[static_cast<std::size_t>(c)];
        EXPECT_EQ(name.rfind("LV_D00_C0" + std::to_string(c) + "_", 0), 0u) << name;
        EXPECT_EQ(name.find("_incomplete") != std::string::npos, c == 2) << name;
    }
    // The unfinished file is named by its own first and last picture, as completed.
    const avi_backup::file_summary left = avi_backup::summarize(told[0].c_str());
    ASSERT_GT(left.pictures, 0u);
    EXPECT_EQ(left.earliest_ms / 1000, base_gmt + 60);
    zuXTime clock(static_cast<std::int32_t>(left.earliest_ms / 1000), left.zone, left.dst);
    _sDVR_DTIME first{}, last{};
    clock.toTime(static_cast<std::int32_t>(left.earliest_ms / 1000), first, 0);
    clock.toTime(static_cast<std::int32_t>(left.latest_ms / 1000), last, 0);
    const WCHAR* zone = clock.getTimezoneString();
    EXPECT_EQ(names[2],
              live_save::final_name(0, 2, first, last,
                                    zone != nullptr ? win::u16_to_utf8(zone) : std::string(), true));
}
