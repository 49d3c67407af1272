// Files from the generator read back through the player's reader: every sample's header and
// payload, the decoders accept the payloads, the audio, the gaps in the index, the signature.
#include "ostrel/avi_backup_reader.h"
#include "backup_gen/backup_gen.h"
#include "frame_decoder.h"
#include "md5/file_signature.h"
#include "test_support/temp_folder.h"
#include "video_types.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace {

using backup_gen::payload_kind;

// One row of the parameter table. The stream type also selects the decoder used to check the
// pictures.
struct gen_case {
    const char* name;
    const char* fourcc;
    int video_type;
    payload_kind payload;
    int stream_type;
    int channel;
    int seconds;
};

// GoogleTest finds this by its name and prints the case's name instead of the raw bytes of the
// struct.
void PrintTo(const gen_case& c, std::ostream* os) {
    *os << c.name;
}

// Widens byte by byte without decoding, which is right for ASCII paths only.
std::u16string wide(const std::string& s) {
    return {s.begin(), s.end()};
}

class BackupGen : public testing::TestWithParam<gen_case> {};

// Writes one file per case, then compares what the reader returns with the plan held in memory,
// first the pictures, then the sound, then the signature.
TEST_P(BackupGen, reads_back_and_decodes) {
    const gen_case& c = GetParam();
    test_support::temp_folder dir("backup_gen");
    backup_gen::options o;
    o.fourcc = c.fourcc;
    o.video_type = c.video_type;
    o.payload = c.payload;
    o.stream_type = c.stream_type;
    o.channel = c.channel;
    o.seconds = c.seconds;
    const auto samples = backup_gen::plan(o);
    const std::string path = dir / "b.avi";
    std::string error;
    ASSERT_TRUE(backup_gen::write(path, o, samples, error)) << error;

    backup_file_reader reader;
    const std::u16string w = wide(path);
    ASSERT_TRUE(reader.open_backup_avi(reinterpret_cast<LPCWSTR>(w.c_str())));
    _sDVR_TIMEZONE tz{};
    reader.timezone(tz);
    EXPECT_EQ(tz.timezone, 29);

    decoder_library_init();
    libavcodec_pool_init();
    const int pool = libavcodec_pool_open();
    std::vector<std::uint8_t> buffer(1216532);
    std::vector<std::uint8_t> out(decoder_buffer_bytes);
    // Both picture buffers outlive the loop, so what one decode leaves in them is there for the
    // next.
    std::vector<std::uint8_t> ref(decoder_buffer_bytes);
    const video_type_info t = video_type_lookup(c.video_type);
    // Must round as the generator does, because the loop uses it to find the first sample of each
    // one-second group.
    const int fps = (t.rate_x100 + 50) / 100;
    int decoded = 0;
    int keys = 0;
    std::size_t i = 0;
    LONG got = 0;
    // Only ordinary pictures advance i; the extra decode-only ones are counted in keys. A failed
    // read also ends the loop, which the check of i afterwards reveals.
    while (i < samples.size() && reader.read_forward(buffer.data(), static_cast<LONG>(buffer.size()), &got)) {
        SCOPED_TRACE(i);
        _sZRV_FRAME_HEADER h;
        std::memcpy(&h, buffer.data(), sizeof h);
        // Entering a group, the reader hands out its key frame first, marked decode-only.
        const auto& s = samples[(h.flags & 1) != 0 ? i / static_cast<std::size_t>(fps) * fps : i];
        // The builder pads every chunk to a multiple of 8 bytes.
        ASSERT_EQ(static_cast<std::size_t>(got), (24 + s.payload.size() + 7) / 8 * 8);
        EXPECT_EQ(h.channel, c.stream_type == 8 ? c.channel + 15 : c.channel);
        EXPECT_EQ(h.stream_type, c.stream_type);
        EXPECT_EQ(h.resolution, c.video_type);
        // The header holds the exact payload size, without the padding counted in got. A payload
        // of 101 bytes makes 125 with its header and is read as 128.
        EXPECT_EQ(h.payload_size, s.payload.size());
        EXPECT_EQ(h.gmt_time, s.header.gmt_time);
        EXPECT_EQ(h.count_5ms, s.header.count_5ms);
        EXPECT_EQ(std::memcmp(buffer.data() + 24, s.payload.data(), s.payload.size()), 0);
        // The two decoders report success differently: the libavcodec one returns the byte count
        // of a 4:2:0 picture, the other returns 0. Each comparison adds 1 or 0 to the total.
        if (c.stream_type == 8) {
            decoded += libavcodec_decode_planes(pool, buffer.data() + 24, out.data(),
                                                static_cast<int>(h.payload_size)) ==
                       t.decode_width * t.decode_height * 3 / 2;
        } else {
            decoded += decode_frame(buffer.data() + 24, out.data(), ref.data(), t.decode_width,
                                    t.decode_height, static_cast<int>(h.payload_size), c.channel) == 0;
        }
        if ((h.flags & 1) == 0)
            ++i;
        else
            ++keys;
    }
    EXPECT_EQ(i, samples.size());
    // The first group comes without an extra key frame, so a two-second file gives one and a
    // one-second file none.
    EXPECT_EQ(keys, c.seconds - 1);
    // Every picture read must decode, the repeated key frames included: 60 samples and one repeat
    // make 61.
    EXPECT_EQ(decoded, static_cast<int>(samples.size()) + keys);
    libavcodec_pool_close(pool);

    // One second of tone per recorded second (the reader repeats the last byte at the end).
    reader.go_first();
    std::vector<std::uint8_t> audio;
    std::vector<std::uint8_t> second(8000);
    while (reader.read_audio(second.data(), 8000, &got) && got > 0)
        audio.insert(audio.end(), second.begin(), second.begin() + got);
    const std::size_t expected = static_cast<std::size_t>(8000 * c.seconds);
    // The reader may return more than was recorded, so only the expected length is compared.
    ASSERT_GE(audio.size(), expected);
    // Comparing with a single unbroken tone also shows that the shares written after each picture
    // join without loss or overlap.
    EXPECT_EQ(std::memcmp(audio.data(), backup_gen::tone(0, expected).data(), expected), 0);
    // The trailer holds the digest of everything before it.
    std::ifstream f(path, std::ios::binary);
    const std::vector<char> file((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // Keeps the pointer arithmetic on the trailer below inside the file's bytes.
    ASSERT_GT(file.size(), md5::trailer_size);
    md5::digest_bytes d{};
    // Leaves the trailer itself out of the digest, as it is where the stored digest lies.
    ASSERT_TRUE(md5::file_digest(path.c_str(), md5::backup_words, false, md5::trailer_size, d));
    EXPECT_EQ(std::memcmp(file.data() + file.size() - md5::trailer_size + md5::trailer_digest_offset,
                          d.data(), d.size()),
              0);
}

// Names become part of the test names, so they must be unique and use only letters, digits and
// underscores. The rows cover each payload kind except none, and both decoders.
INSTANTIATE_TEST_SUITE_P(
    kinds, BackupGen,
    testing::Values(gen_case{"inhouse_cif", "IMM4", 1, payload_kind::inhouse, 0, 0, 2},
                    gen_case{"inhouse_d1_channel_5", "IMM6", 20, payload_kind::inhouse, 0, 5, 1},
                    gen_case{"mpeg4_4cif", "IMM4", 4, payload_kind::mpeg4, 0, 2, 2},
                    gen_case{"jpeg_pal_cif", "IMM6", 17, payload_kind::jpeg, 0, 0, 1},
                    gen_case{"h264_stream_type_8", "IMM4", 1, payload_kind::h264, 8, 1, 2}),
    [](const testing::TestParamInfo<gen_case>& i) { return std::string(i.param.name); });

TEST(BackupGenGaps, a_gap_shifts_the_later_times) {
    test_support::temp_folder dir("backup_gen");
    backup_gen::options o;
    o.seconds = 4;
    o.gaps = {{2, 3600}};
    const auto samples = backup_gen::plan(o);
    // At 30 fps sample 59 is the last of second 1, before the gap. Sample 60 opens second 2 and
    // gets 2 + 3600.
    EXPECT_EQ(samples[59].header.gmt_time, o.start + 1);
    EXPECT_EQ(samples[60].header.gmt_time, o.start + 3602);
    const std::string path = dir / "gap.avi";
    std::string error;
    ASSERT_TRUE(backup_gen::write(path, o, samples, error)) << error;
    backup_file_reader reader;
    const std::u16string w = wide(path);
    ASSERT_TRUE(reader.open_backup_avi(reinterpret_cast<LPCWSTR>(w.c_str())));
    // The gap does not split the index: one entry spans it. Its last sample is 4 * 30 - 1 = 119,
    // in recorded second 3, hence 3 + 3600.
    ASSERT_EQ(reader.index_count(), 1);
    index_segment seg{};
    ASSERT_TRUE(reader.index_entry(0, seg));
    EXPECT_EQ(seg.first_second, o.start);
    EXPECT_EQ(seg.last_second, o.start + 3603);
    EXPECT_EQ(seg.last_sample, 119u);
}

TEST(BackupGenErrors, refuses_a_bad_fourcc_and_an_unwritable_path) {
    backup_gen::options o;
    o.seconds = 1;
    // One plan serves both attempts, because the FourCC is read only by write.
    const auto samples = backup_gen::plan(o);
    std::string error;
    o.fourcc = "IMM";
    EXPECT_FALSE(backup_gen::write("/tmp/never.avi", o, samples, error));
    o.fourcc = "IMM4";
    EXPECT_FALSE(backup_gen::write("/nonexistent-folder/x.avi", o, samples, error));
    EXPECT_FALSE(error.empty());
}

} // namespace
