/*
 * Checks the steps between a received frame and the picture drawn: the choice of whether and how
 * to draw it, the conversion of the SDK's frame record, and the change from YUV to RGB. It also
 * checks that a play time and an agent and channel pair survive being packed into integers. The
 * tests share no state and can run in any order. Expected pixels are computed here in floating
 * point, independently of the converter's tables.
 */
#include "agent/agent_owner.h"
#include "agent/frame_path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

using agent_frames::frame_facts;

TEST(frame_path, plans_by_recorder_size_and_output) {
    // No row expects weave and field together: for 704-wide interlaced pictures, output 2 takes
    // one field where outputs 0 and 1 weave. Live H.264 is also dropped at widths 640 and 1280,
    // yet playback at 1280 is drawn.
    struct row {
        const char* name;
        frame_facts facts;
        bool draw, weave, field;
    };
    // h264, live, output, model, resolution, width, height
    const row rows[] = {
        {"H.264 704x576 code 148 not woven", {true, true, 1, 150, 148, 704, 576}, true, false, false},
        {"H.264 704x576 code 20 woven (DirectDraw)", {true, true, 1, 150, 20, 704, 576}, true, true, false},
        {"H.264 704x576 code 20 one field (GDI)", {true, true, 2, 150, 20, 704, 576}, true, false, true},
        {"H.264 model 162 whole", {true, true, 2, 162, 20, 704, 480}, true, false, false},
        {"H.264 playback ignores code 132", {true, false, 0, 150, 132, 704, 480}, true, true, false},
        {"H.264 live 1280 wide dropped", {true, true, 1, 150, 20, 1280, 720}, false, false, false},
        {"H.264 live 640 wide dropped", {true, true, 1, 150, 20, 640, 480}, false, false, false},
        {"H.264 live 352 drawn", {true, true, 1, 150, 20, 352, 240}, true, false, false},
        {"H.264 playback any width", {true, false, 1, 150, 20, 1280, 720}, true, false, false},
        {"MPEG-4 704x480 woven", {false, true, 0, 5, 148, 704, 480}, true, true, false},
        {"MPEG-4 704x480 GDI field", {false, false, 2, 5, 0, 704, 480}, true, false, true},
        {"MPEG-4 other size as it is", {false, true, 1, 5, 0, 640, 480}, true, false, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        const auto p = agent_frames::plan_frame(r.facts);
        EXPECT_EQ(p.draw, r.draw);
        EXPECT_EQ(p.weave, r.weave);
        EXPECT_EQ(p.field, r.field);
    }
    // Output 2 is the one whose colour code is shown to depend on the flag; an unknown output such
    // as 7 gives -1.
    EXPECT_EQ(agent_frames::colour_for_output(0, true), 4);
    EXPECT_EQ(agent_frames::colour_for_output(1, false), 4);
    EXPECT_EQ(agent_frames::colour_for_output(2, true), 2);
    EXPECT_EQ(agent_frames::colour_for_output(2, false), 0);
    EXPECT_EQ(agent_frames::colour_for_output(7, true), -1);
}

TEST(frame_path, frame_record_from_the_network_sdk) {
    std::uint8_t sdk[59];
    // Counting values make a byte copied from the wrong offset show up, since byte i holds i + 1.
    for (int i = 0; i < 59; ++i) {
        sdk[i] = static_cast<std::uint8_t>(i + 1);
    }
    sdk[1] = 1; // a key frame
    _sZRV_FRAME_INFO in;
    std::memcpy(&in, sdk, sizeof in);
    for (bool video : {true, false}) {
        SCOPED_TRACE(video ? "video record" : "raw record");
        const dvr_frame_info out = agent_frames::frame_info_from(in, video);
        const auto* o = reinterpret_cast<const std::uint8_t*>(&out);
        for (int i = 0; i < 49; ++i) {
            // Byte 40 is skipped because a video record overwrites it with 24; a raw record keeps
            // the source value, 41.
            if (i != 40) {
                EXPECT_EQ(o[i], sdk[i]) << "byte " << i;
            }
        }
        EXPECT_EQ(o[40], video ? 24 : sdk[40]);
        // Source bytes 49 to 56 have no place in the shorter record, so 57 and 58 move down to 49
        // and 50.
        EXPECT_EQ(o[49], sdk[57]);
        EXPECT_EQ(o[50], sdk[58]);
    }
}

// The studio-range formula the tables hold, truncated after clamping.
int oracle(double v) {
    return static_cast<int>(std::clamp(v, 0.0, 255.0));
}

TEST(frame_path, yuv_to_rgb_follows_the_tables_and_converts_one_field) {
    constexpr int w = 4, h = 4;
    std::vector<std::uint8_t> yuv(w * h * 3 / 2);
    for (int i = 0; i < w * h; ++i) {
        // Luma climbs from 16 to 226, so each pixel has its own value and none wraps past a byte.
        yuv[i] = static_cast<std::uint8_t>(16 + i * 14);
    }
    const std::uint8_t chroma[8] = {16, 128, 240, 90, 200, 60, 128, 10}; // U then V
    std::memcpy(&yuv[w * h], chroma, 8);
    std::vector<std::uint8_t> rgb(w * h * 3, 0xEE);
    agent_frames::yuv420_to_rgb24(yuv.data(), rgb.data(), w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            const double Y = 1.164 * (yuv[y * w + x] - 16);
            const double U = yuv[w * h + (y / 2) * 2 + x / 2] - 128;
            const double V = yuv[w * h + 4 + (y / 2) * 2 + x / 2] - 128;
            // Bytes run blue, green, red. At pixel 0,0 luma is 16, U is 16 - 128 = -112 and V is
            // 200 - 128 = 72, so blue and green clamp to 0 and red is 114.912, cut to 114.
            const std::uint8_t* px = &rgb[(y * w + x) * 3];
            EXPECT_EQ(px[0], oracle(Y + 2.018 * U));
            EXPECT_EQ(px[1], oracle(Y - 0.391 * U - 0.813 * V));
            EXPECT_EQ(px[2], oracle(Y + 1.596 * V));
        }
    }
    // One field of a stacked picture: its upper half, with the upper half of the chroma.
    std::vector<std::uint8_t> field(w * h * 3, 0xEE);
    // The full height is still passed, since it locates the chroma planes; only the number of rows
    // written is halved. Those two rows must match the whole picture's first two.
    agent_frames::yuv420_to_rgb24(yuv.data(), field.data(), w, h, true);
    EXPECT_TRUE(std::equal(field.begin(), field.begin() + 2 * w * 3, rgb.begin()));
    EXPECT_EQ(field[2 * w * 3], 0xEE) << "nothing past half the height";
    // Too small or odd: untouched.
    std::vector<std::uint8_t> untouched(12, 0xEE);
    // The 12-byte buffer fits 4 by 1 exactly, but 3 by 2 would need 18, so the converter has to
    // refuse before writing.
    agent_frames::yuv420_to_rgb24(yuv.data(), untouched.data(), 4, 1);
    agent_frames::yuv420_to_rgb24(yuv.data(), untouched.data(), 3, 2);
    EXPECT_EQ(untouched, std::vector<std::uint8_t>(12, 0xEE));
}

TEST(frame_path, play_time_survives_the_message) {
    // The last case isn't a real time: it fills each field to its limit, such as 15 for a 4-bit
    // month and 63 for a 6-bit minute, so a field packed too narrow or overlapping its neighbour
    // would come back changed.
    const agent_play_time cases[] = {
        {7, 2026, 12, 31, 23, 59, 59}, {0, 1970, 1, 1, 0, 0, 0}, {255, 65535, 15, 31, 31, 63, 63}};
    for (const auto& t : cases) {
        const agent_play_time back = unpack_play_time(pack_play_time(t));
        EXPECT_EQ(back.agent, t.agent);
        EXPECT_EQ(back.year, t.year);
        EXPECT_EQ(back.month, t.month);
        EXPECT_EQ(back.day, t.day);
        EXPECT_EQ(back.hour, t.hour);
        EXPECT_EQ(back.minute, t.minute);
        EXPECT_EQ(back.second, t.second);
    }
    // The first number sits above the low byte: 2 * 256 + 5 = 0x205. A negative value on either
    // side gives -1 instead of being mixed into the bits.
    EXPECT_EQ(agent_source(2, 5), 0x205);
    EXPECT_EQ(agent_source(-1, 5), -1);
    EXPECT_EQ(agent_source(2, -1), -1);
}

} // namespace
