// The clips the build encodes once and every process reads: the file holds what was encoded, a
// damaged one is refused whole, and the clips the build kept are what the code encodes today.
#include "sim/clip_file.h"
#include "sim/test_clip.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

sim::test_clip small_clip() {
    sim::test_clip clip;
    clip.width = 352;
    clip.height = 240;
    clip.key_interval = 2;
    clip.frames = {std::string("\x00\x00\x01key", 6), "inter", std::string()};
    clip.key = {true, false, false};
    clip.audio = std::string(800, '\x7F');
    return clip;
}

void expect_same(const sim::test_clip& got, const sim::test_clip& want) {
    EXPECT_EQ(got.width, want.width);
    EXPECT_EQ(got.height, want.height);
    EXPECT_EQ(got.key_interval, want.key_interval);
    EXPECT_EQ(got.frames, want.frames);
    EXPECT_EQ(got.key, want.key);
    EXPECT_EQ(got.audio, want.audio);
}

TEST(ClipFile, HoldsWhatWasEncoded) {
    const std::optional<sim::test_clip> back = sim::read_clip_file(sim::clip_file_bytes(small_clip()));
    ASSERT_TRUE(back.has_value());
    expect_same(*back, small_clip());
}

TEST(ClipFile, ADamagedFileIsRefusedWhole) {
    const std::string whole = sim::clip_file_bytes(small_clip());
    for (std::size_t n = 0; n < whole.size(); ++n) {
        SCOPED_TRACE("cut to " + std::to_string(n) + " bytes");
        EXPECT_FALSE(sim::read_clip_file(std::string_view(whole).substr(0, n)).has_value());
    }
    // Offsets of the format: the magic, the picture count, the first picture's key flag and length.
    constexpr std::size_t count_at = 8 + 12, first_key_at = count_at + 4, first_length_at = first_key_at + 1;
    struct damage {
        const char* name;
        std::size_t at;
        char value;
    };
    const damage damages[] = {
        {"another magic", 7, '2'},
        {"a count far past the pictures", count_at + 3, '\x7F'},
        {"a key flag neither 0 nor 1", first_key_at, 2},
        {"a length past the end", first_length_at + 3, '\x40'},
    };
    for (const damage& d : damages) {
        SCOPED_TRACE(d.name);
        std::string bytes = whole;
        bytes[d.at] = d.value;
        EXPECT_FALSE(sim::read_clip_file(bytes).has_value());
    }
    EXPECT_FALSE(sim::read_clip_file(whole + '\0').has_value()) << "a byte after the sound";
}

// The processes of the build read its files: each is there, and is what the code encodes now (a file
// of older code would give every test another stream than the one it was written for).
TEST(ClipFile, TheBuildKeepsTheClipsTheCodeEncodes) {
    struct row {
        sim::clip_kind kind;
        int channel;
        const sim::test_clip& (*read)(int);
    };
    const row rows[] = {{sim::clip_kind::mpeg4, 0, &sim::mpeg4_test_clip},
                        {sim::clip_kind::mpeg4, 15, &sim::mpeg4_test_clip},
                        {sim::clip_kind::h264, 0, &sim::h264_test_clip}};
    for (const row& r : rows) {
        SCOPED_TRACE(sim::kept_clip_file(r.kind, r.channel));
        const sim::test_clip encoded = sim::encode_test_clip(r.kind, r.channel);
        if (encoded.frames.empty())
            GTEST_SKIP() << "no encoder";
        EXPECT_TRUE(std::filesystem::is_regular_file(sim::kept_clip_file(r.kind, r.channel)));
        expect_same(r.read(r.channel), encoded);
    }
}

} // namespace
