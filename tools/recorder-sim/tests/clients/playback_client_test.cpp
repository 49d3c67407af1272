// Both recorders' playbacks as the suite's own clients receive them (the fenrix stand-in for the MPEG-4
// recorder, libTIRVANLIB for the H.264 recorder): what was recorded plays from the asked time in the
// asked direction, on the channels that recorded then, with times that move with the pictures, and
// ends with the end of the recording. The pictures are the channel's own, its number in them.
#include "TIRVANLIB.h"
#include "fenrix.h"
#include "sim/mpeg4_recorder.h"
#include "sim/recorder.h"
#include "riff/avi_riff.h"
#include "sim/test_clip.h"
#include "test_support/av_decode.h"
#include "test_support/notify_window.h"
#include "test_support/temp_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using test_support::notify_window;

constexpr std::int64_t t0 = 1700000000; // a whole second, GMT
constexpr int zone = 13;

// The pictures of a channel's MPEG-4 clip decoded in order by libavcodec, as packed planes.
std::vector<std::vector<unsigned char>> clean_pictures(int channel) {
    std::vector<std::vector<unsigned char>> out;
    for (auto& p : av_test::decode_in_order("mpeg4", sim::mpeg4_test_clip(channel).frames))
        out.push_back(std::move(p.planes));
    return out;
}

struct received {
    int channel = 0;
    int kind = 0;
    int rate = 0; // the rate code of the frame's header
    std::int64_t ms = 0;
    std::vector<unsigned char> picture;
};

bool is_picture(const received& r) {
    return r.kind == 0 || r.kind == 1;
}

// What one channel received: its pictures' times, and its markers in order.
struct channel_story {
    std::vector<std::int64_t> picture_ms;
    std::vector<int> markers;
};

std::map<int, channel_story> stories(const std::vector<received>& all) {
    std::map<int, channel_story> out;
    for (const received& r : all) {
        if (r.kind == 8 || r.kind == 9)
            continue;
        if (is_picture(r))
            out[r.channel].picture_ms.push_back(r.ms - t0 * 1000);
        else
            out[r.channel].markers.push_back(r.kind);
    }
    return out;
}

std::vector<std::int64_t> steps_of(std::int64_t first, std::int64_t last, std::int64_t step) {
    std::vector<std::int64_t> out;
    for (std::int64_t ms = first; step > 0 ? ms <= last : ms >= last; ms += step)
        out.push_back(ms);
    return out;
}

class mpeg4_playback : public ::testing::Test {
protected:
    void SetUp() override {
        sim::mpeg4_state state = rec.state();
        state.timezone = zone;
        state.dst = 0;
        // Camera 1 recorded three seconds, camera 2 one second inside them; cameras 3 and 4 nothing.
        state.recordings = {{0, t0, t0 + 3, 1}, {1, t0 + 1, t0 + 2, 1}};
        rec.set_state(state);
        ASSERT_TRUE(rec.start());
        handle = dvrOpen("127.0.0.1", rec.port(), "admin", "1234", window.hwnd(), 3000);
        ASSERT_GE(handle, 0);
    }
    void TearDown() override { dvrClose(handle); }

    std::vector<received> play(std::int64_t from, std::int64_t to, int direction) {
        _sDVR_DTIME start{}, end{};
        zuXTime t(static_cast<std::int32_t>(from), zone, 0);
        t.toTime(static_cast<std::int32_t>(from), start, 0);
        t.toTime(static_cast<std::int32_t>(to), end, 0);
        EXPECT_EQ(dvrPlaySearchStream(handle, &start, &end, 0xF, direction, 1, 0), 0);
        std::vector<received> out;
        std::vector<unsigned char> picture(1920000);
        for (int round = 0; round < 3000; ++round) {
            dvr_frame_info info{};
            if (dvrGetFrame(handle, picture.data(), &info, FENRIX_COLOUR_YUV420, 1, 100) != 0)
                continue;
            received r;
            r.channel = info.channel;
            r.kind = info.kind;
            r.ms = static_cast<std::int64_t>(info.time_ms_low | static_cast<std::uint64_t>(info.time_ms_high)
                                                                    << 32);
            if (is_picture(r))
                r.picture.assign(picture.begin(), picture.begin() + info.size);
            out.push_back(std::move(r));
            if (info.kind == FENRIX_KIND_END)
                break;
        }
        return out;
    }

    sim::mpeg4_recorder rec{[] {
        sim::mpeg4_options o;
        o.frame_interval_ms = 10;
        return o;
    }()};
    notify_window window;
    int handle = -1;
};

TEST_F(mpeg4_playback, ForwardPlaysEachCameraFromTheAskedTimeWhileItRecordedThenEnds) {
    // Asked from before the recording: it plays from where the recording starts.
    const std::vector<received> all = play(t0 - 30, t0 + 3600, 1);
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.back().kind, FENRIX_KIND_END);
    auto story = stories(all);
    EXPECT_EQ(story.size(), 2u) << "cameras 3 and 4 recorded nothing and get nothing";
    EXPECT_EQ(story[0].picture_ms, steps_of(0, 2900, 100)) << "ten pictures a second for three seconds";
    EXPECT_EQ(story[1].picture_ms, steps_of(1000, 1900, 100));
    for (int ch : {0, 1}) {
        SCOPED_TRACE(ch);
        EXPECT_EQ(story[ch].markers, (std::vector<int>{FENRIX_KIND_DATA_BEGIN, FENRIX_KIND_NO_DATA}));
        // Each picture is the camera's own clip at that time, decoded in order from a key picture.
        const auto clean = clean_pictures(ch);
        for (const received& r : all) {
            if (r.channel != ch || !is_picture(r))
                continue;
            const auto& want = clean[static_cast<std::size_t>(r.ms / 100 % 20)];
            ASSERT_EQ(r.picture.size(), want.size());
            EXPECT_EQ(r.picture, want) << "at " << r.ms - t0 * 1000 << " ms";
        }
    }
}

TEST_F(mpeg4_playback, BackwardPlaysKeyPicturesDownFromTheAskedTime) {
    // Back from 00:00:02 into the recording: the viewer asks from the day's start to that time.
    const std::vector<received> all = play(t0 - 86400, t0 + 2, 0);
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.back().kind, FENRIX_KIND_END);
    auto story = stories(all);
    EXPECT_EQ(story[0].picture_ms, steps_of(2000, 0, -1000));
    EXPECT_EQ(story[1].picture_ms, steps_of(1000, 1000, -1000));
    const auto clean = clean_pictures(0);
    for (const received& r : all) {
        if (r.channel == 0 && is_picture(r)) {
            EXPECT_EQ(r.kind, FENRIX_KIND_KEY);
            EXPECT_EQ(r.picture, clean[static_cast<std::size_t>(r.ms / 100 % 20)]);
        }
    }
}

TEST_F(mpeg4_playback, ARangeWithoutRecordingsEndsAtOnce) {
    const std::vector<received> all = play(t0 + 100, t0 + 200, 1);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].kind, FENRIX_KIND_RESET) << "no camera has data";
    EXPECT_EQ(all[1].kind, FENRIX_KIND_END);
}

// The pictures of an AVI backup as the player's reader finds them: the video stream's filled chunks
// without their 24-byte frame headers (the empty ones keep the streams in step); nullopt when there
// is no file.
std::optional<std::vector<std::string>> avi_pictures(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const media::memory_source source(bytes.data(), bytes.size());
    media::avi_contents avi;
    if (!media::parse_avi(source, avi) || avi.streams.empty())
        return std::vector<std::string>{};
    std::vector<std::string> out;
    constexpr std::size_t frame_header = 24;
    for (const media::avi_chunk& c : avi.streams[0].chunks)
        if (c.size > frame_header)
            out.push_back(
                bytes.substr(static_cast<std::size_t>(c.offset) + frame_header, c.size - frame_header));
    return out;
}

TEST_F(mpeg4_playback, ABackupOfARangeHoldsWhatEachCameraRecordedInIt) {
    test_support::temp_folder folder("sim_backup");
    std::vector<dvr_backup_entry> request(16);
    zuXTime t(static_cast<std::int32_t>(t0), zone, 0);
    for (int ch = 0; ch < 3; ++ch) {
        dvr_backup_item& item = request[static_cast<std::size_t>(ch)].item;
        item.video = 1;
        std::snprintf(item.folder, sizeof item.folder, "%s", folder.path().c_str());
        std::snprintf(item.name, sizeof item.name, "CH%02d.avi", ch);
    }
    // The range's ends are those of the last chosen entry: a minute before the recording to an hour on.
    t.toTime(static_cast<std::int32_t>(t0 - 60), request[2].start, 0);
    t.toTime(static_cast<std::int32_t>(t0 + 3600), request[2].end, 0);
    ASSERT_EQ(dvrStartSearchBackup(handle, request.data()), 0);
    for (int n = 0; n < 3; ++n) {
        ASSERT_TRUE(window.wait_for(FENRIX_WM_DVR_NOTIFY));
        EXPECT_EQ(window.received.back().wParam, FENRIX_NOTIFY_BACKUP_DONE);
    }
    EXPECT_EQ(dvrStopSearchBackup(handle), 0);
    // Camera 1: its three seconds, ten pictures a second from the clip's start; camera 2: its one
    // second, the second half of its clip; camera 3 recorded nothing and has no file.
    const struct {
        int channel;
        std::size_t first, count;
    } files[] = {{0, 0, 30}, {1, 10, 10}};
    for (const auto& f : files) {
        SCOPED_TRACE(f.channel);
        const auto pictures = avi_pictures(folder / ("CH0" + std::to_string(f.channel) + ".avi"));
        ASSERT_TRUE(pictures.has_value());
        ASSERT_EQ(pictures->size(), f.count);
        const sim::test_clip& clip = sim::mpeg4_test_clip(f.channel);
        for (std::size_t i = 0; i < f.count; ++i) {
            // The writer pads a picture with zeros to its sample's alignment.
            const std::string& want = clip.frames[(f.first + i) % clip.frames.size()];
            const std::string& got = (*pictures)[i];
            ASSERT_GE(got.size(), want.size()) << "picture " << i;
            EXPECT_EQ(got.substr(0, want.size()), want) << "picture " << i;
            EXPECT_EQ(got.find_first_not_of('\0', want.size()), std::string::npos) << "picture " << i;
        }
    }
    EXPECT_FALSE(avi_pictures(folder / "CH02.avi").has_value());
}

TEST_F(mpeg4_playback, CameraTitlesReachTheClient) {
    sim::mpeg4_state state = rec.state();
    state.camera_titles = sim::camera_titles("Gate");
    rec.set_state(state);
    void* block = nullptr;
    ASSERT_EQ(dvrGetCameraInfo(handle, &block), 0);
    ASSERT_NE(block, nullptr);
    dvr_camera_info info{};
    std::memcpy(&info, block, sizeof info);
    dvrFreeMemory(block);
    EXPECT_STREQ(info.camera[0].title, "Gate");
    EXPECT_STREQ(info.camera[1].title, "CAM 2");
    EXPECT_STREQ(info.camera[15].title, "CAM 16");
}

class h264_playback : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(sim::h264_test_clip(1).frames.empty()) << "no H.264 encoder";
        sim::recorder_state state = rec.state();
        state.channels = 4;
        state.recordings = {{1, t0 - 2, t0 + 1, 1}};
        rec.set_state(state);
        ASSERT_TRUE(rec.start());
        ASSERT_EQ(tirvan_initialize(), 0);
        id = tirvan_deviceConnect(window.hwnd(), "127.0.0.1", rec.http_port(), 1, "admin", "1234",
                                  static_cast<ZRV_PRODUCT_CODE>(173), 0);
        ASSERT_GE(id, 0);
    }
    void TearDown() override {
        tirvan_deviceDisconnect(id);
        tirvan_uninitialize();
        rec.stop();
    }

    std::vector<received> play(long from, long to, int direction) {
        EXPECT_EQ(tirvan_playSearchStream(id, 0x3, 0x3, from, to, direction, 8), 0);
        std::vector<received> out;
        std::vector<char> raw(TIRVAN_RAW_BUFFER_SIZE), picture(TIRVAN_PICTURE_BUFFER_SIZE);
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < limit) {
            _sZRV_FRAME_INFO raw_info{}, info{};
            if (tirvan_getFrame(id, &raw_info, raw.data(), &info, picture.data(), 0) != 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            received r;
            r.channel = info.channel;
            r.kind = info.frame_kind;
            r.rate = info.rate;
            r.ms = static_cast<std::int64_t>(info.gmt_time) * 1000 + info.count_5ms * 5;
            out.push_back(r);
            if (r.kind == 8)
                break;
        }
        return out;
    }

    sim::recorder rec;
    notify_window window;
    int id = -1;
};

TEST_F(h264_playback, ForwardPlaysTheRecordedCameraThirtyPicturesASecondUntilItsRecordingEnds) {
    const std::vector<received> all = play(static_cast<long>(t0), static_cast<long>(t0 + 3600), 1);
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.back().kind, 8);
    auto story = stories(all);
    EXPECT_EQ(story.size(), 1u) << "camera 1 recorded nothing then";
    ASSERT_EQ(story[1].picture_ms.size(), 30u);
    for (std::size_t i = 0; i < 30; ++i)
        EXPECT_EQ(story[1].picture_ms[i], static_cast<std::int64_t>(i) * 1000 / 30 / 5 * 5) << i;
    EXPECT_EQ(story[1].markers, (std::vector<int>{3, 4}));
}

TEST_F(h264_playback, BackwardPlaysASecondsKeyPictureAtATimeDownToTheRecordingsStart) {
    const std::vector<received> all = play(static_cast<long>(t0 - 60), static_cast<long>(t0), 0);
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.back().kind, 8);
    auto story = stories(all);
    EXPECT_EQ(story[1].picture_ms, steps_of(0, -2000, -1000));
}

// A recorder that recorded at a rate code plays what a recorder of that code records: the pictures a
// second the code gives, each frame header carrying the code.
TEST_F(h264_playback, TheRecordersRateCodeGivesThePicturesASecondItSends) {
    const struct {
        std::uint8_t code;
        int pictures_a_second;
    } rows[] = {{1, 30}, {2, 15}, {30, 1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << "rate code " << int{row.code});
        sim::recorder_state state = rec.state();
        state.record_rate_code = row.code;
        rec.set_state(state);
        const std::vector<received> all = play(static_cast<long>(t0 - 2), static_cast<long>(t0 + 3600), 1);
        ASSERT_FALSE(all.empty());
        EXPECT_EQ(all.back().kind, 8);
        std::vector<std::int64_t> expected;
        for (int i = 0; i < 3 * row.pictures_a_second; ++i)
            expected.push_back(-2000 + i * 1000 / row.pictures_a_second / 5 * 5);
        EXPECT_EQ(stories(all)[1].picture_ms, expected);
        for (const received& r : all) {
            if (is_picture(r)) {
                ASSERT_EQ(r.rate, row.code);
            }
        }
    }
}

TEST_F(h264_playback, CameraTitlesReachTheClientWithTheirSpaces) {
    sim::recorder_state state = rec.state();
    const auto titles = sim::camera_titles("Front Door");
    for (std::size_t n = 0; n < state.cameras.size(); ++n)
        state.cameras[n].title = sim::camera_title(titles[n]);
    rec.set_state(state);
    _sZRV_CAMERA_INFO info{};
    ASSERT_EQ(tirvan_getCameraInfo(id, &info), 0);
    EXPECT_STREQ(info.camera[0].title, "Front%20Door") << "as the recorder sends it: the viewer unescapes";
    EXPECT_STREQ(info.camera[1].title, "CAM%202");
}

} // namespace
