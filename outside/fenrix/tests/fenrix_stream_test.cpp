#include "fenrix.h"
#include "notify_window.h"
#include "sim/mpeg4_recorder.h"
#include "sim/test_clip.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using fenrix_test::notify_window;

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
            // Each channel plays the clip from its start: compare with the clip decoded directly.
            ASSERT_LT(info.channel, 2);
            const auto& clip = sim::mpeg4_test_clip();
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
        EXPECT_EQ(LOWORD(static_cast<DWORD_PTR>(window.seen.back().lParam)), handle);
        dvr_frame_info info{};
        EXPECT_EQ(dvrGetFrame(handle, picture.data(), &info, 4, 1, 0), FENRIX_ERR_LINK);
        EXPECT_EQ(dvrPlayLiveStream(handle, 0x1, 0, 0), FENRIX_ERR_LINK);
        EXPECT_EQ(dvrClose(handle), 0); // joins the receive thread: nothing can follow
        handle = -1;
        window.drain();
        EXPECT_EQ(window.count(FENRIX_WM_DVR_LINKLOST), 1);
        window.seen.clear();
        rec.set_stream_fault(sim::stream_fault::none);
    }
}

} // namespace
