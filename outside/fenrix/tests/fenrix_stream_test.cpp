#include "fenrix.h"
#include "test_support/notify_window.h"
#include "sim/mpeg4_recorder.h"
#include "sim/test_clip.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <gtest/gtest.h>

#include "test_support/temp_folder.h"
#include "test_support/wait.h"

#include <cstdlib>
#include <fstream>
#include <type_traits>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using test_support::notify_window;

constexpr std::size_t picture_size = 1920000;

// An independent decoder: libavcodec straight on the frames as received.
class direct_decoder {
public:
    direct_decoder() {
        const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MPEG4);
        ctx_ = avcodec_alloc_context3(codec);
        ctx_->thread_count = 1;
        avcodec_open2(ctx_, codec, nullptr);
        frame_ = av_frame_alloc();
        packet_ = av_packet_alloc();
    }
    ~direct_decoder() {
        av_packet_free(&packet_);
        av_frame_free(&frame_);
        avcodec_free_context(&ctx_);
    }
    // The picture as tightly packed planes, empty when none came out.
    std::vector<unsigned char> decode(const unsigned char* data, std::size_t size) {
        av_new_packet(packet_, static_cast<int>(size));
        std::memcpy(packet_->data, data, size);
        avcodec_send_packet(ctx_, packet_);
        av_packet_unref(packet_);
        std::vector<unsigned char> out;
        if (avcodec_receive_frame(ctx_, frame_) == 0) {
            for (int p = 0; p < 3; ++p) {
                const int pw = p ? frame_->width / 2 : frame_->width;
                const int ph = p ? frame_->height / 2 : frame_->height;
                for (int y = 0; y < ph; ++y) {
                    const unsigned char* row =
                        frame_->data[p] + static_cast<std::ptrdiff_t>(y) * frame_->linesize[p];
                    out.insert(out.end(), row, row + pw);
                }
            }
        }
        return out;
    }

private:
    AVCodecContext* ctx_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
};

// BT.601 studio range: an oracle of the 24-bit form, within rounding of any conversion.
void expect_bgr_matches(const std::vector<unsigned char>& yuv, const unsigned char* bgr, int w, int h) {
    const unsigned char* yp = yuv.data();
    const unsigned char* up = yp + w * h;
    const unsigned char* vp = up + (w / 2) * (h / 2);
    int worst = 0;
    for (int y = 0; y < h; y += 7) {
        for (int x = 0; x < w; x += 5) {
            const double Y = 1.164 * (yp[y * w + x] - 16);
            const double U = up[(y / 2) * (w / 2) + x / 2] - 128;
            const double V = vp[(y / 2) * (w / 2) + x / 2] - 128;
            const double rgb[3] = {Y + 2.018 * U, Y - 0.391 * U - 0.813 * V, Y + 1.596 * V}; // b, g, r
            for (int c = 0; c < 3; ++c) {
                const int want = static_cast<int>(std::max(0.0, std::min(255.0, rgb[c])));
                worst = std::max(worst, std::abs(want - bgr[(y * w + x) * 3 + c]));
            }
        }
    }
    EXPECT_LE(worst, 6);
}

// The chunks of an AVI file the backup wrote: movi chunks in order and the idx1 entries.
struct avi_contents {
    bool valid = false;
    std::uint32_t frames = 0; // avih total frames
    std::uint32_t width = 0;
    std::vector<std::pair<std::string, std::string>> chunks; // id, payload
    std::vector<std::uint32_t> index_flags;
};

std::uint32_t le32(const std::string& b, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

avi_contents read_avi(const std::string& path) {
    avi_contents out;
    std::ifstream in(path, std::ios::binary);
    const std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (b.size() < 64 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "AVI ") != 0 ||
        le32(b, 4) != b.size() - 8) {
        return out;
    }
    // The header list's size leads to the movie list, as a reader walking the file's chunks finds it.
    const std::size_t avih = b.find("avih");
    const std::size_t hdrl_end = 20 + std::size_t{le32(b, 16)};
    if (avih == std::string::npos || b.compare(12, 4, "LIST") != 0 || b.compare(20, 4, "hdrl") != 0 ||
        hdrl_end + 12 > b.size() || b.compare(hdrl_end, 4, "LIST") != 0 ||
        b.compare(hdrl_end + 8, 4, "movi") != 0) {
        return out;
    }
    const std::size_t movi = hdrl_end + 8;
    out.frames = le32(b, avih + 8 + 16);
    out.width = le32(b, avih + 8 + 32);
    const std::size_t movi_end = movi + le32(b, movi - 4);
    std::size_t at = movi + 4;
    while (at + 8 <= movi_end && movi_end <= b.size()) {
        const std::uint32_t n = le32(b, at + 4);
        out.chunks.emplace_back(b.substr(at, 4), b.substr(at + 8, n));
        at += 8 + n + (n & 1);
    }
    if (at != movi_end || b.compare(at, 4, "idx1") != 0) {
        return out;
    }
    const std::uint32_t entries = le32(b, at + 4) / 16;
    for (std::uint32_t i = 0; i < entries; ++i) {
        out.index_flags.push_back(le32(b, at + 8 + 16 * i + 4));
    }
    out.valid = at + 8 + 16 * entries == b.size();
    return out;
}

// A request of 16 records with the chosen channels on.
template <class Record> std::vector<Record> backup_request(int mask, const std::string& folder) {
    std::vector<Record> r(16);
    for (int ch = 0; ch < 16; ++ch) {
        if (mask & (1 << ch)) {
            dvr_backup_item item{};
            item.video = 1;
            std::snprintf(item.folder, sizeof item.folder, "%s", folder.c_str());
            std::snprintf(item.name, sizeof item.name, "CH%02d.avi", ch);
            if constexpr (std::is_same_v<Record, dvr_backup_item>) {
                r[ch] = item;
            } else {
                r[ch].item = item;
            }
        }
    }
    return r;
}

class fenrix_stream : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(rec.start());
        handle = dvrOpen("127.0.0.1", rec.port(), "admin", "1234", window.hwnd(), 2000);
        ASSERT_GE(handle, 0);
        picture.assign(picture_size, 0);
        raw.assign(FENRIX_MAX_RAW, 0);
    }
    void TearDown() override { dvrClose(handle); }
    sim::mpeg4_recorder rec{[] {
        sim::mpeg4_options o;
        o.frame_interval_ms = 10;
        o.playback_frames = 12;
        return o;
    }()};
    notify_window window;
    int handle = -1;
    std::vector<unsigned char> picture, raw;
};

TEST_F(fenrix_stream, live_pictures_equal_a_direct_decode_in_both_colour_forms) {
    ASSERT_EQ(dvrPlayLiveStream(handle, 0x4, 1, 0), 0);
    direct_decoder direct;
    int pictures = 0, sounds = 0;
    for (int round = 0; round < 400 && pictures < 12; ++round) {
        dvr_frame_info info{}, raw_info{};
        const int colour = pictures % 2 ? FENRIX_COLOUR_RGB24 : FENRIX_COLOUR_YUV420;
        if (dvrGetFrameEx(handle, picture.data(), &info, raw.data(), &raw_info, colour, 0, 100) != 0) {
            continue;
        }
        if (info.kind == FENRIX_KIND_AUDIO) {
            ++sounds;
            EXPECT_EQ(info.size, sim::mpeg4_test_clip().audio.size());
            continue;
        }
        SCOPED_TRACE(pictures);
        ASSERT_EQ(info.channel, 2);
        ASSERT_EQ(raw_info.kind, info.kind);
        auto expected = direct.decode(raw.data(), raw_info.size);
        ASSERT_FALSE(expected.empty());
        ASSERT_EQ(info.width, 352);
        ASSERT_EQ(info.height, 240);
        EXPECT_EQ(info.bits_per_pixel, 24);
        if (colour == FENRIX_COLOUR_YUV420) {
            ASSERT_EQ(info.size, expected.size());
            EXPECT_EQ(std::memcmp(picture.data(), expected.data(), expected.size()), 0);
        } else {
            ASSERT_EQ(info.size, 352u * 240u * 3u);
            expect_bgr_matches(expected, picture.data(), 352, 240);
        }
        ++pictures;
    }
    EXPECT_EQ(pictures, 12);
    EXPECT_GT(sounds, 0);
    EXPECT_EQ(dvrStopStream(handle), 0);
}

TEST_F(fenrix_stream, playback_brings_markers_pictures_and_the_end) {
    _sDVR_DTIME start{}, end{};
    zuXTime t(1700000000, 13, 0);
    t.toTime(1700000000, start, 0);
    t.toTime(1700003600, end, 0);
    start.timezone = -1; // taken from the end
    ASSERT_EQ(dvrPlaySearchStream(handle, &start, &end, 0x3, 1, 1, 0), 0);
    EXPECT_EQ(start.timezone, 13);
    direct_decoder direct[2];
    std::size_t played[2] = {0, 0};
    std::vector<int> kinds;
    std::uint64_t last_ms = 0;
    for (int round = 0; round < 600; ++round) {
        dvr_frame_info info{};
        if (dvrGetFrame(handle, picture.data(), &info, FENRIX_COLOUR_YUV420, 1, 100) != 0) {
            continue;
        }
        kinds.push_back(info.kind);
        if (info.kind == FENRIX_KIND_END) {
            break;
        }
        if (info.kind == FENRIX_KIND_KEY || info.kind == FENRIX_KIND_INTER) {
            // Each channel plays its clip from its start: compare with the clip decoded directly.
            ASSERT_LT(info.channel, 2);
            const auto& clip = sim::mpeg4_test_clip(info.channel);
            const std::string& sent = clip.frames[played[info.channel]++ % clip.frames.size()];
            auto expected =
                direct[info.channel].decode(reinterpret_cast<const unsigned char*>(sent.data()), sent.size());
            ASSERT_EQ(info.size, expected.size());
            EXPECT_EQ(std::memcmp(picture.data(), expected.data(), expected.size()), 0);
            const std::uint64_t ms = info.time_ms_low | (static_cast<std::uint64_t>(info.time_ms_high) << 32);
            EXPECT_GE(ms, last_ms);
            last_ms = ms;
            EXPECT_EQ(info.gmt, ms / 1000);
        }
    }
    ASSERT_GE(kinds.size(), 3u);
    EXPECT_EQ(kinds[0], FENRIX_KIND_DATA_BEGIN);
    EXPECT_EQ(kinds[1], FENRIX_KIND_DATA_BEGIN);
    EXPECT_EQ(kinds.back(), FENRIX_KIND_END);
    EXPECT_EQ(kinds.size(), 2u + 2u * 12u + 1u) << "two markers, 12 pictures per channel, the end";
}

// A reader that falls behind the recorder: the queue drops its oldest frames, and a channel that
// lost one shows nothing until its next key picture, so no picture is decoded against a missing one.
TEST(fenrix_full_queue, a_channel_that_lost_a_picture_waits_for_its_next_key_picture) {
    constexpr int per_channel = 600, channels = 2; // far more than the queue holds
    sim::mpeg4_recorder rec{[] {
        sim::mpeg4_options o;
        o.frame_interval_ms = 2;
        o.playback_frames = per_channel;
        return o;
    }()};
    ASSERT_TRUE(rec.start());
    notify_window window;
    const int handle = dvrOpen("127.0.0.1", rec.port(), "admin", "1234", window.hwnd(), 2000);
    ASSERT_GE(handle, 0);

    // Each channel's clip decoded in order from its first key picture: what every picture must show.
    std::vector<std::vector<unsigned char>> clean[channels];
    for (int ch = 0; ch < channels; ++ch) {
        direct_decoder direct;
        for (const std::string& f : sim::mpeg4_test_clip(ch).frames)
            clean[ch].push_back(direct.decode(reinterpret_cast<const unsigned char*>(f.data()), f.size()));
    }
    const std::size_t clip_frames = sim::mpeg4_test_clip().frames.size();

    _sDVR_DTIME start{}, end{};
    constexpr std::int32_t from = 1700000000;
    zuXTime t(from, 13, 0);
    t.toTime(from, start, 0);
    t.toTime(from + 3600, end, 0);
    ASSERT_EQ(dvrPlaySearchStream(handle, &start, &end, 0x3, 1, 1, 0), 0);

    struct seen {
        std::size_t sent;
        int kind;
    };
    std::vector<seen> shown[channels];
    std::vector<unsigned char> picture(picture_size);
    bool ended = false;
    // Reads one frame; a picture is checked against the clean decode of the clip frame it carries.
    const auto read_one = [&] {
        dvr_frame_info info{};
        if (dvrGetFrame(handle, picture.data(), &info, FENRIX_COLOUR_YUV420, 1, 100) != 0)
            return;
        ended = ended || info.kind == FENRIX_KIND_END;
        if (info.kind != FENRIX_KIND_KEY && info.kind != FENRIX_KIND_INTER)
            return;
        ASSERT_LT(info.channel, channels);
        const std::uint64_t ms = info.time_ms_low | (static_cast<std::uint64_t>(info.time_ms_high) << 32);
        const std::size_t sent = static_cast<std::size_t>((ms - from * 1000ULL) / 100); // 10 a second
        SCOPED_TRACE(sent);
        const std::vector<unsigned char>& want = clean[info.channel][sent % clip_frames];
        ASSERT_EQ(info.size, want.size());
        EXPECT_EQ(std::memcmp(picture.data(), want.data(), want.size()), 0)
            << "channel " << int{info.channel};
        shown[info.channel].push_back({sent, info.kind});
    };
    // The reader keeps up at first, so both decoders have pictures to predict from...
    for (int round = 0; round < 100 && (shown[0].size() < 3 || shown[1].size() < 3); ++round)
        read_one();
    // ...then falls behind while the rest is sent.
    ASSERT_TRUE(test_support::wait_until([&] { return rec.frames_sent() >= per_channel + 2; }));
    for (int round = 0; round < 4 * per_channel && !ended; ++round)
        read_one();
    EXPECT_TRUE(ended);

    for (int ch = 0; ch < channels; ++ch) {
        SCOPED_TRACE(ch);
        ASSERT_GE(shown[ch].size(), 4u);
        EXPECT_EQ(shown[ch].front().kind, FENRIX_KIND_KEY);
        int gaps = 0;
        for (std::size_t i = 1; i < shown[ch].size(); ++i) {
            if (shown[ch][i].sent == shown[ch][i - 1].sent + 1)
                continue;
            ++gaps;
            EXPECT_EQ(shown[ch][i].kind, FENRIX_KIND_KEY) << "after the gap at " << shown[ch][i - 1].sent;
        }
        EXPECT_GE(gaps, 1) << "the queue dropped pictures";
    }
    EXPECT_EQ(dvrClose(handle), 0);
}

TEST_F(fenrix_stream, a_recorder_that_closes_or_stalls_gives_one_loss_notice) {
    for (auto fault : {sim::stream_fault::close, sim::stream_fault::stall}) {
        SCOPED_TRACE(fault == sim::stream_fault::close ? "close" : "stall");
        if (handle < 0) {
            handle = dvrOpen("127.0.0.1", rec.port(), "admin", "1234", window.hwnd(), 500);
            ASSERT_GE(handle, 0);
        }
        rec.set_stream_fault(fault, 4);
        ASSERT_EQ(dvrPlayLiveStream(handle, 0x1, 0, 0), 0);
        ASSERT_TRUE(window.wait_for(FENRIX_WM_DVR_LINKLOST));
        EXPECT_EQ(LOWORD(static_cast<DWORD_PTR>(window.received.back().lParam)), handle);
        dvr_frame_info info{};
        EXPECT_EQ(dvrGetFrame(handle, picture.data(), &info, 4, 1, 0), FENRIX_ERR_LINK);
        EXPECT_EQ(dvrPlayLiveStream(handle, 0x1, 0, 0), FENRIX_ERR_LINK);
        EXPECT_EQ(dvrClose(handle), 0); // joins the receive thread: nothing can follow
        handle = -1;
        window.drain();
        EXPECT_EQ(window.count(FENRIX_WM_DVR_LINKLOST), 1);
        window.received.clear();
        rec.set_stream_fault(sim::stream_fault::none);
    }
}

TEST_F(fenrix_stream, search_backup_writes_one_file_per_channel_and_tells_each_end) {
    test_support::temp_folder folder("fenrix_backup");
    auto request = backup_request<dvr_backup_entry>(0x5, folder.path());
    zuXTime t(1700000000, 13, 0);
    for (auto& e : request) {
        t.toTime(1700000000, e.start, 0);
        t.toTime(1700003600, e.end, 0);
    }
    // The viewer's own live stream goes on meanwhile.
    ASSERT_EQ(dvrPlayLiveStream(handle, 0x1, 0, 0), 0);
    ASSERT_EQ(dvrStartSearchBackup(handle, request.data()), 0);
    for (int ch : {0, 2}) {
        ASSERT_TRUE(window.wait_for(FENRIX_WM_DVR_NOTIFY));
        const MSG& m = window.received.back();
        EXPECT_EQ(m.wParam, FENRIX_NOTIFY_BACKUP_DONE);
        EXPECT_EQ(LOWORD(static_cast<DWORD_PTR>(m.lParam)), handle);
        EXPECT_EQ(HIWORD(static_cast<DWORD_PTR>(m.lParam)), ch);
    }
    dvr_frame_info info{};
    EXPECT_EQ(dvrGetFrame(handle, picture.data(), &info, FENRIX_COLOUR_YUV420, 1, 2000), 0);
    EXPECT_EQ(dvrStopSearchBackup(handle), 0);
    for (int ch : {0, 2}) {
        SCOPED_TRACE(ch);
        const auto& clip = sim::mpeg4_test_clip(ch);
        const avi_contents avi = read_avi(folder / ("CH0" + std::to_string(ch) + ".avi"));
        ASSERT_TRUE(avi.valid);
        EXPECT_EQ(avi.frames, 12u);
        EXPECT_EQ(avi.width, 352u);
        ASSERT_EQ(avi.chunks.size(), 12u);
        for (std::size_t i = 0; i < avi.chunks.size(); ++i) {
            EXPECT_EQ(avi.chunks[i].first, "00dc");
            EXPECT_EQ(avi.chunks[i].second, clip.frames[i]) << "picture " << i;
            EXPECT_EQ(avi.index_flags[i], clip.key[i] ? 0x10u : 0u);
        }
    }
    EXPECT_FALSE(std::ifstream(folder / "CH01.avi").good());
}

TEST_F(fenrix_stream, live_backup_runs_until_stopped_and_refuses_a_second_start) {
    test_support::temp_folder folder("fenrix_live");
    auto items = backup_request<dvr_backup_item>(0x2, folder.path());
    ASSERT_EQ(dvrStartLiveBackup(handle, items.data()), 0);
    EXPECT_EQ(dvrStartLiveBackup(handle, items.data()), FENRIX_ERR_BUSY);
    const int from = rec.frames_sent();
    ASSERT_TRUE(test_support::wait_until([&] { return rec.frames_sent() >= from + 30; }));
    EXPECT_EQ(dvrStopLiveBackup(handle), 0);
    EXPECT_EQ(dvrStopLiveBackup(handle), FENRIX_ERR_NO_DATA);
    const avi_contents avi = read_avi(folder / "CH01.avi");
    ASSERT_TRUE(avi.valid);
    ASSERT_FALSE(avi.chunks.empty());
    EXPECT_EQ(avi.frames, avi.chunks.size());
    // The file starts at a key picture and holds the channel's clip's pictures in order from there.
    const auto& clip = sim::mpeg4_test_clip(1);
    std::size_t at = 0;
    while (at < clip.frames.size() && clip.frames[at] != avi.chunks[0].second) {
        ++at;
    }
    ASSERT_LT(at, clip.frames.size());
    EXPECT_TRUE(clip.key[at]);
    for (std::size_t i = 0; i < avi.chunks.size(); ++i) {
        EXPECT_EQ(avi.chunks[i].second, clip.frames[(at + i) % clip.frames.size()]) << i;
    }
}

TEST_F(fenrix_stream, backup_requests_that_cannot_run) {
    auto none = backup_request<dvr_backup_item>(0, "/tmp");
    EXPECT_EQ(dvrStartLiveBackup(handle, none.data()), FENRIX_ERR_FAILED) << "no channel chosen";
    EXPECT_EQ(dvrStartLiveBackup(handle, nullptr), FENRIX_ERR_FAILED);
    EXPECT_EQ(dvrStartSearchBackup(handle + 1, none.data()), FENRIX_ERR_FAILED) << "unknown handle";
    EXPECT_EQ(dvrStopSearchBackup(handle + 1), FENRIX_ERR_FAILED);
    // A folder that does not exist: the channel's file fails at its first picture.
    auto missing = backup_request<dvr_backup_item>(0x1, "/nonexistent/folder");
    ASSERT_EQ(dvrStartLiveBackup(handle, missing.data()), 0);
    ASSERT_TRUE(window.wait_for(FENRIX_WM_DVR_NOTIFY));
    EXPECT_EQ(window.received.back().wParam, FENRIX_NOTIFY_BACKUP_FAILED);
    EXPECT_EQ(HIWORD(static_cast<DWORD_PTR>(window.received.back().lParam)), 0);
    EXPECT_EQ(dvrStopLiveBackup(handle), 0);
}

} // namespace
