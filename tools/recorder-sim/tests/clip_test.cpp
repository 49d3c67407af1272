// Each channel's clip carries the channel's number, large and steady, over the moving test picture:
// decoded directly with libavcodec, the pixels that stay the same in every picture of the clip are the
// number, a good part of the picture high, and no two channels show the same one.
#include "sim/test_clip.h"
#include "test_support/av_decode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// Bright pixels that every picture of the clip shows bright: the number's strokes. The moving
// picture around them changes from one picture to the next everywhere.
struct steady_mark {
    std::vector<std::uint8_t> lit;
    int top = -1, bottom = -1, count = 0;
};

steady_mark steady_bright(const std::vector<av_test::decoded_picture>& pictures) {
    steady_mark m;
    if (pictures.empty())
        return m;
    const auto n = static_cast<std::size_t>(pictures.front().width * pictures.front().height);
    m.lit.assign(n, 1);
    for (const av_test::decoded_picture& p : pictures)
        for (std::size_t i = 0; i < n && i < p.planes.size(); ++i)
            m.lit[i] &= static_cast<std::uint8_t>(p.planes[i] > 200);
    const int w = pictures.front().width;
    for (std::size_t i = 0; i < n; ++i) {
        if (!m.lit[i])
            continue;
        const int row = static_cast<int>(i) / w;
        m.top = m.top < 0 ? row : std::min(m.top, row);
        m.bottom = std::max(m.bottom, row);
        ++m.count;
    }
    return m;
}

struct shape_row {
    const char* name;
    const sim::test_clip& (*clip)(int);
    const char* decoder;
    bool from_key; // every inter picture predicts from the key picture
    std::vector<int> channels;
};

TEST(RecorderSimClip, EveryChannelShowsItsOwnNumberLargeAndSteady) {
    const shape_row shapes[] = {
        {"MPEG-4",
         &sim::mpeg4_test_clip,
         "mpeg4",
         false,
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
        {"H.264", &sim::h264_test_clip, "h264", true, {0, 6, 9, 15}},
    };
    for (const shape_row& s : shapes) {
        SCOPED_TRACE(s.name);
        std::vector<steady_mark> marks;
        for (int ch : s.channels) {
            SCOPED_TRACE(ch);
            const sim::test_clip& clip = s.clip(ch);
            ASSERT_FALSE(clip.frames.empty()) << "no encoder";
            const auto pictures = s.from_key ? av_test::decode_from_key(s.decoder, clip.frames, clip.key)
                                             : av_test::decode_in_order(s.decoder, clip.frames);
            ASSERT_EQ(pictures.size(), clip.frames.size());
            for (const auto& p : pictures)
                ASSERT_EQ(p.width, clip.width) << "every packet a picture";
            marks.push_back(steady_bright(pictures));
            const steady_mark& m = marks.back();
            // On a 16-tile wall a tile shows a quarter of the picture's height: the number stands a
            // quarter of the picture high at least, so it is as high as a line of text there.
            ASSERT_GT(m.count, 0);
            EXPECT_GE(m.bottom - m.top + 1, clip.height / 4);
            EXPECT_GT(m.count, clip.width * clip.height / 100) << "strokes, not a speck";
        }
        for (std::size_t a = 0; a < marks.size(); ++a)
            for (std::size_t b = a + 1; b < marks.size(); ++b) {
                SCOPED_TRACE(testing::Message() << "channels " << s.channels[a] << " and " << s.channels[b]);
                int differing = 0;
                for (std::size_t i = 0; i < marks[a].lit.size(); ++i)
                    differing += marks[a].lit[i] != marks[b].lit[i];
                EXPECT_GT(differing, marks[a].count / 5) << "two channels show one number";
            }
    }
}

} // namespace

// The H.264 clip decoded as the viewer decodes its stream type (every inter picture from the key
// picture) shows what the camera saw, within the codec's own loss, in every block of every picture.
TEST(RecorderSimClip, TheH264ClipDecodedFromItsKeyPictureIsTheCamerasPicture) {
    for (int ch : {0, 3}) {
        SCOPED_TRACE(ch);
        const sim::test_clip& clip = sim::h264_test_clip(ch);
        ASSERT_FALSE(clip.frames.empty()) << "no encoder";
        const auto pictures = av_test::decode_from_key("h264", clip.frames, clip.key);
        ASSERT_EQ(pictures.size(), clip.frames.size());
        for (std::size_t i = 0; i < pictures.size(); ++i) {
            SCOPED_TRACE(i);
            const std::vector<std::uint8_t> camera = sim::h264_test_picture(ch, static_cast<int>(i));
            const std::vector<std::uint8_t>& got = pictures[i].planes;
            ASSERT_EQ(got.size(), camera.size());
            const int worst = av_test::worst_block_error(got.data(), camera.data(), clip.width, clip.height);
            EXPECT_LE(worst, sim::h264_clip_block_loss) << "the mean luma error of the worst 16 x 16 block";
        }
    }
}
