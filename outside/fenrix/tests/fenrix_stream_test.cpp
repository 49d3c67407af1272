/*
 * Runs the library's public calls against a simulated recorder on the local machine and checks
 * what comes out: decoded pictures, stream markers, window notices and backup files. Live and
 * playback pictures are compared byte for byte with a second decode by libavcodec, so both
 * decoders must be fed the same frames in the same order. Most tests share a fixture that starts
 * the recorder, opens one handle and holds the picture buffers; the full-queue test builds its own
 * recorder because it needs a much longer and faster playback. Backup files are split into chunks,
 * turned into samples and matched to the clip the recorder sends.
 */
#include "fenrix.h"
#include "test_support/notify_window.h"
#include "sim/mpeg4_recorder.h"
#include "sim/test_clip.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <gtest/gtest.h>

#include "test_support/backup_file.h"
#include "test_support/recorder_zones.h"
#include "test_support/temp_folder.h"
#include "test_support/wait.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <type_traits>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using test_support::notify_window;

// Room for one decoded picture in either colour form. The 352x240 pictures here need 126720 bytes
// as YUV420 and 253440 as 24-bit, so both fit.
constexpr std::size_t picture_size = 1920000;
// How long the library waits for the recorder's answers: a bound for a broken build only. The
// recorder here answers at once, but a loaded machine can hold its thread for seconds, and a tighter
// bound turns that into a failed request.
constexpr int answer_limit_ms =
    static_cast<int>(std::chrono::milliseconds(test_support::default_wait_limit).count());

// An independent decoder: libavcodec straight on the frames as received.
class direct_decoder {
public:
    // One decoder serves one channel from its first key picture on. It keeps the reference
    // pictures between calls, so mixing channels or skipping a picture would spoil each later
    // inter picture.
    direct_decoder() {
        const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MPEG4);
        ctx_ = avcodec_alloc_context3(codec);
        // Set before avcodec_open2, which fixes the threading. With frame threads the decoder
        // would hold pictures back, and decode() expects the picture of a packet right after
        // sending it.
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
        // The packet gets its own buffer with the padding libavcodec requires after the data, so
        // callers can pass plain strings or the raw buffer.
        av_new_packet(packet_, static_cast<int>(size));
        std::memcpy(packet_->data, data, size);
        avcodec_send_packet(ctx_, packet_);
        av_packet_unref(packet_);
        std::vector<unsigned char> out;
        // Any other result, such as a decoder that wants more input, leaves the vector empty,
        // which the live test treats as a failure.
        if (avcodec_receive_frame(ctx_, frame_) == 0) {
            // Plane 0 is luma at full size, planes 1 and 2 are chroma at half width and half
            // height. For 352x240 that appends 84480 + 21120 + 21120 = 126720 bytes.
            for (int p = 0; p < 3; ++p) {
                const int pw = p ? frame_->width / 2 : frame_->width;
                const int ph = p ? frame_->height / 2 : frame_->height;
                for (int y = 0; y < ph; ++y) {
                    // linesize can be larger than the visible width, so rows are copied one at a
                    // time; copying a plane in one piece would bring the row padding into the
                    // comparison.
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
    // The planes lie back to back, as direct_decoder::decode packs them: for 352x240, U starts at
    // 84480 and V at 105600. Width and height must be even for these offsets to hold.
    const unsigned char* yp = yuv.data();
    const unsigned char* up = yp + w * h;
    const unsigned char* vp = up + (w / 2) * (h / 2);
    int worst = 0;
    // Checks a grid instead of every pixel: 35 rows by 71 columns at 352x240. Both steps are odd,
    // so even and odd positions are visited and a chroma sample applied to the wrong pixel of its
    // 2x2 block can show.
    for (int y = 0; y < h; y += 7) {
        for (int x = 0; x < w; x += 5) {
            const double Y = 1.164 * (yp[y * w + x] - 16);
            const double U = up[(y / 2) * (w / 2) + x / 2] - 128;
            const double V = vp[(y / 2) * (w / 2) + x / 2] - 128;
            const double rgb[3] = {Y + 2.018 * U, Y - 0.391 * U - 0.813 * V, Y + 1.596 * V}; // b, g, r
            for (int c = 0; c < 3; ++c) {
                // Strong colours leave the byte range and must be clamped as a converter does: Y
                // 235 with V 240 gives red 254.9 + 178.8 = 433.7, which becomes 255.
                const int want = static_cast<int>(std::max(0.0, std::min(255.0, rgb[c])));
                worst = std::max(worst, std::abs(want - bgr[(y * w + x) * 3 + c]));
            }
        }
    }
    // Only the largest difference is judged, so a wrong conversion gives one failure and not
    // thousands. The margin covers rounding and truncation.
    EXPECT_LE(worst, 6);
}

// A request of 16 records with the chosen channels on.
template <class Record> std::vector<Record> backup_request(int mask, const std::string& folder) {
    // The index is the channel, so the array has sixteen entries even when few are chosen. Mask
    // 0x5 fills entries 0 and 2, named CH00.avi and CH02.avi; the others stay value-initialised.
    std::vector<Record> r(16);
    for (int ch = 0; ch < 16; ++ch) {
        if (mask & (1 << ch)) {
            dvr_backup_item item{};
            item.video = 1;
            std::snprintf(item.folder, sizeof item.folder, "%s", folder.c_str());
            std::snprintf(item.name, sizeof item.name, "CH%02d.avi", ch);
            // A live backup takes bare items, a search backup takes entries that wrap an item with
            // a start and an end. The branch not chosen is discarded at compile time, so it need
            // not fit the other type. The times are left for the caller to fill.
            if constexpr (std::is_same_v<Record, dvr_backup_item>) {
                r[ch] = item;
            } else {
                r[ch].item = item;
            }
        }
    }
    return r;
}

// The recorder and the window are members, so they outlive TearDown: the handle is closed while
// both still exist.
class fenrix_stream : public ::testing::Test {
protected:
    // The recorder must be started before dvrOpen, which needs its port. If an assertion fails
    // here, the test body is skipped but TearDown still runs, with handle possibly still -1.
    void SetUp() override {
        ASSERT_TRUE(rec.start());
        handle = dvrOpen("127.0.0.1", rec.port(), "admin", "1234", window.hwnd(), answer_limit_ms);
        ASSERT_GE(handle, 0);
        picture.assign(picture_size, 0);
        raw.assign(FENRIX_MAX_RAW, 0);
    }
    void TearDown() override { dvrClose(handle); }
    // The options are built in a lambda because the recorder takes them at construction. The
    // playback test counts on the 12 frames per channel set here.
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

// Each received picture is decoded twice, by the library into picture and by direct_decoder from
// the raw bytes of the same call, so no knowledge of the clip is needed for the comparison.
TEST_F(fenrix_stream, live_pictures_equal_a_direct_decode_in_both_colour_forms) {
    // The channel mask has only bit 2 set, which is why every picture below must report channel 2.
    ASSERT_EQ(dvrPlayLiveStream(handle, 0x4, 1, 0), 0);
    direct_decoder direct;
    int pictures = 0, sounds = 0;
    // A round may time out or bring sound, so rounds and pictures are counted apart. The 400
    // rounds of up to 100 ms bound the wait at about 40 seconds.
    for (int round = 0; round < 400 && pictures < 12; ++round) {
        dvr_frame_info info{}, raw_info{};
        // Alternates on the picture count, not the round, so timeouts and sounds don't upset the
        // balance: of 12 pictures, six come in each form.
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
        // Must run for every picture, including those checked as 24-bit, because the next inter
        // picture is predicted from this one.
        auto expected = direct.decode(raw.data(), raw_info.size);
        ASSERT_FALSE(expected.empty());
        ASSERT_EQ(info.width, 352);
        ASSERT_EQ(info.height, 240);
        // Expected to be 24 in both forms, so it can't be used to work out the size of a YUV420
        // picture; info.size tells that.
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
        // Recorded before the end check, so the end marker itself is the last entry of kinds.
        kinds.push_back(info.kind);
        if (info.kind == FENRIX_KIND_END) {
            break;
        }
        if (info.kind == FENRIX_KIND_KEY || info.kind == FENRIX_KIND_INTER) {
            // Each channel plays its clip from its start: compare with the clip decoded directly.
            ASSERT_LT(info.channel, 2);
            const auto& clip = sim::mpeg4_test_clip(info.channel);
            // Counts pictures per channel, since the two channels arrive interleaved, and wraps to
            // the start of the clip when playback outlasts it.
            const std::string& sent = clip.frames[played[info.channel]++ % clip.frames.size()];
            auto expected =
                direct[info.channel].decode(reinterpret_cast<const unsigned char*>(sent.data()), sent.size());
            ASSERT_EQ(info.size, expected.size());
            EXPECT_EQ(std::memcmp(picture.data(), expected.data(), expected.size()), 0);
            // The time in milliseconds is split over two 32-bit fields. 1700000000000 ms arrives
            // as high 395 and low 3487918080; dropping the high half would lose most of the value.
            const std::uint64_t ms = info.time_ms_low | (static_cast<std::uint64_t>(info.time_ms_high) << 32);
            // Checked across both channels together: pictures of two channels may share a time,
            // but none may go back.
            EXPECT_GE(ms, last_ms);
            last_ms = ms;
            EXPECT_EQ(info.gmt, ms / 1000);
        }
    }
    ASSERT_GE(kinds.size(), 3u);
    EXPECT_EQ(kinds[0], FENRIX_KIND_DATA_BEGIN);
    EXPECT_EQ(kinds[1], FENRIX_KIND_DATA_BEGIN);
    EXPECT_EQ(kinds.back(), FENRIX_KIND_END);
    // 27 frames in all. The exact count also fails on a lost or repeated picture and on a sound
    // among the frames.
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
    const int handle = dvrOpen("127.0.0.1", rec.port(), "admin", "1234", window.hwnd(), answer_limit_ms);
    ASSERT_GE(handle, 0);

    // Each channel's clip decoded in order from its first key picture: what every picture must show.
    std::vector<std::vector<unsigned char>> clean[channels];
    for (int ch = 0; ch < channels; ++ch) {
        direct_decoder direct;
        for (const std::string& f : sim::mpeg4_test_clip(ch).frames)
            clean[ch].push_back(direct.decode(reinterpret_cast<const unsigned char*>(f.data()), f.size()));
    }
    // Taken from the default clip but used for both channels, so their clips must have the same
    // length; a shorter one would put sent % clip_frames past the end of clean[ch].
    const std::size_t clip_frames = sim::mpeg4_test_clip().frames.size();

    _sDVR_DTIME start{}, end{};
    constexpr std::int32_t from = 1700000000;
    zuXTime t(from, 13, 0);
    t.toTime(from, start, 0);
    t.toTime(from + 3600, end, 0);
    ASSERT_EQ(dvrPlaySearchStream(handle, &start, &end, 0x3, 1, 1, 0), 0);

    // sent is the picture's place in the channel's playback, worked out from its time and not
    // counted on arrival, so that dropped pictures show up as jumps in the numbers.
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
        // A fatal assertion inside the lambda leaves only the lambda; the reading loops go on with
        // the next frame.
        ASSERT_LT(info.channel, channels);
        const std::uint64_t ms = info.time_ms_low | (static_cast<std::uint64_t>(info.time_ms_high) << 32);
        // A picture stamped 1.5 seconds after from is number 15. The ULL factor makes the product
        // 64-bit; from * 1000 in 32 bits would overflow.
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
    // 2400 rounds are more than the 1200 pictures and the markers together, so the loop normally
    // stops at the end marker and the bound only matters if that never comes.
    for (int round = 0; round < 4 * per_channel && !ended; ++round)
        read_one();
    EXPECT_TRUE(ended);

    for (int ch = 0; ch < channels; ++ch) {
        SCOPED_TRACE(ch);
        ASSERT_GE(shown[ch].size(), 4u);
        EXPECT_EQ(shown[ch].front().kind, FENRIX_KIND_KEY);
        int gaps = 0;
        for (std::size_t i = 1; i < shown[ch].size(); ++i) {
            // Neighbouring numbers mean nothing was lost between two pictures. After 7, 8, 40 the
            // step to 40 is a gap, and picture 40 must be a key picture.
            if (shown[ch][i].sent == shown[ch][i - 1].sent + 1)
                continue;
            ++gaps;
            EXPECT_EQ(shown[ch][i].kind, FENRIX_KIND_KEY) << "after the gap at " << shown[ch][i - 1].sent;
        }
        // Without a gap the key-picture check above would never have run and the test would pass
        // while proving nothing.
        EXPECT_GE(gaps, 1) << "the queue dropped pictures";
    }
    EXPECT_EQ(dvrClose(handle), 0);
}

TEST_F(fenrix_stream, a_recorder_that_closes_or_stalls_gives_one_loss_notice) {
    for (auto fault : {sim::stream_fault::close, sim::stream_fault::stall}) {
        SCOPED_TRACE(fault == sim::stream_fault::close ? "close" : "stall");
        // The first round uses the fixture's connection. The stall round opens its own with a 500
        // ms limit, because a stalled connection stays open and only the silence can give it away.
        if (handle < 0) {
            handle = dvrOpen("127.0.0.1", rec.port(), "admin", "1234", window.hwnd(), 500);
            ASSERT_GE(handle, 0);
        }
        // Set before the stream starts, so the fault's frame count covers this stream from its
        // first frames.
        rec.set_stream_fault(fault, 4);
        ASSERT_EQ(dvrPlayLiveStream(handle, 0x1, 0, 0), 0);
        ASSERT_TRUE(window.wait_for(FENRIX_WM_DVR_LINKLOST));
        EXPECT_EQ(LOWORD(static_cast<DWORD_PTR>(window.received.back().lParam)), handle);
        dvr_frame_info info{};
        // After the loss both calls must report the link error, not an ordinary timeout or a fresh
        // stream.
        EXPECT_EQ(dvrGetFrame(handle, picture.data(), &info, 4, 1, 0), FENRIX_ERR_LINK);
        EXPECT_EQ(dvrPlayLiveStream(handle, 0x1, 0, 0), FENRIX_ERR_LINK);
        EXPECT_EQ(dvrClose(handle), 0); // joins the receive thread: nothing can follow
        // Makes the next round open a new connection and keeps TearDown from closing the old
        // handle a second time.
        handle = -1;
        window.drain();
        EXPECT_EQ(window.count(FENRIX_WM_DVR_LINKLOST), 1);
        // The count of loss notices is per round, so the notice of this one must not remain for
        // the next.
        window.received.clear();
        rec.set_stream_fault(sim::stream_fault::none);
    }
}

// The video samples of a backup file in the layout the backup player reads: each "00db" / "00dc"
// with a picture holds the 24-byte frame header and the payload, and is followed by its text sample
// (512 bytes after a key frame, empty otherwise).
struct backup_sample {
    // The first line's values come from the picture's frame header, apart from id, which is the
    // chunk's own; index_flags comes from the file's index, so header and index can be checked
    // against each other.
    std::string id;
    int channel = 0, flags = 0, kind = 0, units = 0;
    std::uint32_t gmt = 0;
    std::string payload;
    std::string text;
    std::uint32_t index_flags = 0;
};

std::vector<backup_sample> backup_samples(const backup_test::bytes& f) {
    std::vector<backup_sample> out;
    std::size_t idx1 = 0;
    const auto chunks = backup_test::movi_chunks(f, idx1);
    const auto index = backup_test::index_entries(f, idx1);
    // Chunks and index entries are paired by position, so equal counts are needed for the pairing
    // to mean anything. The check is non-fatal because a gtest ASSERT can't be used in a function
    // that returns a value.
    EXPECT_EQ(index.size(), chunks.size());
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        const backup_test::chunk& c = chunks[i];
        if ((c.id != "00db" && c.id != "00dc") || c.size == 0)
            continue;
        backup_sample s;
        s.id = c.id;
        s.channel = f.at(c.data);
        s.flags = f.at(c.data + 2);
        const std::uint32_t size = backup_test::u32(f, c.data + 4);
        s.kind = f.at(c.data + 8);
        s.units = f.at(c.data + 9);
        s.gmt = backup_test::u32(f, c.data + 12);
        // The payload must lie inside its chunk, after the 24-byte header. The chunk may be larger
        // than both together.
        EXPECT_LE(24u + size, c.size);
        s.payload.assign(reinterpret_cast<const char*>(&f.at(c.data + 24)), size);
        // A picture without an index entry gets a value that matches neither the key flag 0x10 nor
        // 0, so the caller's comparison fails instead of reading past the index.
        s.index_flags = i < index.size() ? index[i].flags : 0xFFFFFFFFu;
        // Only a full 512-byte text chunk directly after the picture counts as its text, read up
        // to its first zero byte. An empty one leaves text empty.
        if (i + 1 < chunks.size() && chunks[i + 1].id == "02dc" && chunks[i + 1].size == 512)
            s.text = reinterpret_cast<const char*>(&f.at(chunks[i + 1].data));
        out.push_back(std::move(s));
    }
    return out;
}

// Checks a channel's backup file against the clip the simulated recorder sends on that channel: signed,
// "IMM4" with the recorder's zone, every picture with its frame header, the first a key frame that opened the
// file, each key frame's text at the recorder's local time.
void expect_backup_file(const std::string& path, int channel, const test_support::recorder_zone_case& z,
                        std::int64_t from, std::int64_t to) {
    SCOPED_TRACE(path);
    const backup_test::bytes f = backup_test::read_file(path);
    // Fatal, because the fixed header offsets read below need a file at least this long.
    ASSERT_GT(f.size(), 2048u);
    EXPECT_EQ(backup_test::id(f, 0), "RIFF");
    // The format chunk starts at 172; 8 bytes of id and size follow, then the bitmap header, whose
    // compression field is 16 bytes in. The zone and DST words sit right after that 40-byte
    // header, at 220 and 224.
    EXPECT_EQ(backup_test::id(f, 172 + 8 + 16), "IMM4") << "the video format's FourCC";
    EXPECT_EQ(static_cast<std::int32_t>(backup_test::u32(f, 180 + 40)), z.zone);
    EXPECT_EQ(static_cast<std::int32_t>(backup_test::u32(f, 180 + 44)), z.dst);
    // The length is a whole number of 512-byte blocks plus 64 bytes: 51264, which is 100 * 512 +
    // 64, would pass.
    EXPECT_EQ(f.size() % 512, 64u);
    EXPECT_TRUE(backup_test::player_check(f)) << "the trailer signs the file";
    const auto samples = backup_samples(f);
    ASSERT_FALSE(samples.empty());
    const auto& clip = sim::mpeg4_test_clip(channel);
    std::uint32_t last = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const backup_sample& s = samples[i];
        SCOPED_TRACE(i);
        // Looks the payload up by content, not by position, because a live backup can begin
        // anywhere in the clip. The place found also tells whether the picture is a key picture.
        const auto frame = std::find(clip.frames.begin(), clip.frames.end(), s.payload);
        ASSERT_NE(frame, clip.frames.end()) << "a picture the recorder sent, whole";
        const bool key = clip.key[static_cast<std::size_t>(frame - clip.frames.begin())];
        EXPECT_EQ(s.id, key ? "00db" : "00dc");
        EXPECT_EQ(s.kind, key ? 1 : 0);
        // 0x10 is the AVI index flag for a key frame; a player seeks by it, so it must agree with
        // the chunk id and the header's kind.
        EXPECT_EQ(s.index_flags, key ? 0x10u : 0u);
        EXPECT_EQ(s.channel, channel);
        EXPECT_EQ(s.flags, i == 0 ? 2 : 0);
        EXPECT_LE(s.units, 199);
        EXPECT_GE(s.gmt, from);
        EXPECT_LE(s.gmt, to);
        EXPECT_GE(s.gmt, last);
        last = s.gmt;
        if (key) {
            // The text counts channels from 1: channel 0 is written as CH1.
            EXPECT_EQ(s.text, "CH" + std::to_string(channel + 1) + ", 352x240, " +
                                  test_support::local_text(z, s.gmt));
        }
    }
    EXPECT_EQ(samples[0].kind, 1) << "a file starts at a key frame";
}

TEST_F(fenrix_stream, search_backup_writes_one_file_per_channel_and_tells_each_end) {
    // A recorder east of GMT: its zone goes into the files and their texts.
    const test_support::recorder_zone_case& z = test_support::recorder_zone_cases().at(1);
    // Guards the pick by position from the shared table: if the cases were reordered, the test
    // would stop here and not check another zone unnoticed.
    ASSERT_EQ(z.zone, 28);
    const std::int64_t from = test_support::first_frame_gmt(z);
    sim::mpeg4_state st = rec.state();
    st.timezone = z.zone;
    st.dst = z.dst;
    // Recordings exist on channels 0 and 2 alone, the same ones as mask 0x5 asks for, and reach
    // ten minutes past either side of from, so the requested minute is fully covered.
    st.recordings = {{0, from - 600, from + 600, 1}, {2, from - 600, from + 600, 1}};
    rec.set_state(st);
    test_support::temp_folder folder("fenrix_backup");
    auto request = backup_request<dvr_backup_entry>(0x5, folder.path());
    zuXTime t(static_cast<std::int32_t>(from), z.zone, z.dst);
    // Fills all sixteen entries, chosen or not; the item inside decides which channels are backed
    // up.
    for (auto& e : request) {
        t.toTime(static_cast<std::int32_t>(from), e.start, 0);
        t.toTime(static_cast<std::int32_t>(from + 60), e.end, 0);
    }
    // The viewer's own live stream goes on meanwhile.
    ASSERT_EQ(dvrPlayLiveStream(handle, 0x1, 0, 0), 0);
    ASSERT_EQ(dvrStartSearchBackup(handle, request.data()), 0);
    // The channels are expected to finish in ascending order, each with its own notice: the handle
    // in the low word of lParam, the channel in the high word.
    for (int ch : {0, 2}) {
        ASSERT_TRUE(window.wait_for(FENRIX_WM_DVR_NOTIFY));
        const MSG& m = window.received.back();
        EXPECT_EQ(m.wParam, FENRIX_NOTIFY_BACKUP_DONE);
        EXPECT_EQ(LOWORD(static_cast<DWORD_PTR>(m.lParam)), handle);
        EXPECT_EQ(HIWORD(static_cast<DWORD_PTR>(m.lParam)), ch);
        // The end is told once the channel's file is complete and signed.
        expect_backup_file(folder / ("CH0" + std::to_string(ch) + ".avi"), ch, z, from, from + 60);
    }
    // Shows that the live stream on the same handle still delivers after the backup has run beside
    // it.
    dvr_frame_info info{};
    EXPECT_EQ(dvrGetFrame(handle, picture.data(), &info, FENRIX_COLOUR_YUV420, 1, 2000), 0);
    EXPECT_EQ(dvrStopSearchBackup(handle), 0);
    EXPECT_FALSE(std::ifstream(folder / "CH01.avi").good());
}

TEST_F(fenrix_stream, live_backup_runs_until_stopped_and_refuses_a_second_start) {
    const test_support::recorder_zone_case& z = test_support::recorder_zone_cases().at(4); // west, DST on
    sim::mpeg4_state st = rec.state();
    st.timezone = z.zone;
    st.dst = z.dst;
    rec.set_state(st);
    test_support::temp_folder folder("fenrix_live");
    auto items = backup_request<dvr_backup_item>(0x2, folder.path());
    // Taken before the start, so it is a lower bound for the picture times. The check at the end
    // widens the range by a second on both sides, as these are whole seconds.
    const std::int64_t from = std::time(nullptr);
    ASSERT_EQ(dvrStartLiveBackup(handle, items.data()), 0);
    EXPECT_EQ(dvrStartLiveBackup(handle, items.data()), FENRIX_ERR_BUSY);
    // The wait below counts from here, so frames the recorder sent earlier are not taken for the
    // backup's.
    const int sent = rec.frames_sent();
    ASSERT_TRUE(test_support::wait_until([&] { return rec.frames_sent() >= sent + 30; }));
    EXPECT_EQ(dvrStopLiveBackup(handle), 0);
    // The first stop ended the backup, so a second one finds none and says so with a code of its
    // own, different from the plain failure.
    EXPECT_EQ(dvrStopLiveBackup(handle), FENRIX_ERR_NO_DATA);
    expect_backup_file(folder / "CH01.avi", 1, z, from - 1, std::time(nullptr) + 1);
}

TEST_F(fenrix_stream, backup_requests_that_cannot_run) {
    auto none = backup_request<dvr_backup_item>(0, "/tmp");
    EXPECT_EQ(dvrStartLiveBackup(handle, none.data()), FENRIX_ERR_FAILED) << "no channel chosen";
    EXPECT_EQ(dvrStartLiveBackup(handle, nullptr), FENRIX_ERR_FAILED);
    EXPECT_EQ(dvrStartSearchBackup(handle + 1, none.data()), FENRIX_ERR_FAILED) << "unknown handle";
    EXPECT_EQ(dvrStopSearchBackup(handle + 1), FENRIX_ERR_FAILED);
    // A folder that does not exist: the channel's file fails at its first picture.
    auto missing = backup_request<dvr_backup_item>(0x1, "/nonexistent/folder");
    // The start succeeds all the same: the folder isn't tried until a picture has to be written,
    // so the failure reaches the caller as a notice and not as a return code.
    ASSERT_EQ(dvrStartLiveBackup(handle, missing.data()), 0);
    ASSERT_TRUE(window.wait_for(FENRIX_WM_DVR_NOTIFY));
    EXPECT_EQ(window.received.back().wParam, FENRIX_NOTIFY_BACKUP_FAILED);
    EXPECT_EQ(HIWORD(static_cast<DWORD_PTR>(window.received.back().lParam)), 0);
    // The failed backup still has to be stopped, and that stop succeeds; the failure alone does
    // not turn it into the no-data answer.
    EXPECT_EQ(dvrStopLiveBackup(handle), 0);
}

} // namespace
