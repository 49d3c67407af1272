/*
 * Feeds encoded frames to the frame decoder and to a pool of H.264 decoders, and compares return
 * codes and planar 4:2:0 pictures with what the encoders, XviD or a direct decode give. Small
 * builders make the payloads, decode() passes them on with the buffers of one channel, and the
 * tests look at the result code before the picture. A decoder object remembers key frames by
 * channel, so most tests build a fresh one, and the order of calls inside a test is part of what
 * it checks. The pool test at the end works on slots and start-coded streams instead.
 */
#include "test_support/av_fixtures.h"
#include "frame_decoder.h"
#include "h264/emulation_prevention.h"
#include "h264_slices.h"
#include "inhouse_codec.h"
#include "test_support/inhouse_encoder.h"
#include "inhouse_model.h"

#include <gtest/gtest.h>

#include <xvid.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>

namespace {

using bytes = std::vector<std::uint8_t>;

// What a caller keeps for one channel: the picture shown and the last key picture. The same pair
// has to be passed for all frames of a channel, because delta frames are built on the contents of
// `ref`.
struct channel_buffers {
    bytes out = bytes(decoder_buffer_bytes, 0);
    bytes ref = bytes(decoder_buffer_bytes, 0);

    // Copies the used front of `out`, since the buffer has room for larger pictures. At 352 x 240
    // that is 84480 bytes of luma and 42240 of chroma, 126720 together.
    bytes picture(int w, int h) const {
        return bytes(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(w * h * 3 / 2));
    }
};

// Width and height are narrowed to 16 bits and the length goes in as a signed int, as the
// library's interface takes them. Tests for a null payload or a bad length call the library
// directly.
int decode(codecs::frame_decoder_library& lib, const bytes& payload, channel_buffers& ch, int w, int h,
           int channel = 0) {
    return lib.decode(payload.data(), ch.out.data(), ch.ref.data(), static_cast<std::uint16_t>(w),
                      static_cast<std::uint16_t>(h), static_cast<int>(payload.size()), channel);
}

// Sizes are rounded up to whole macroblocks: 800 x 600 gives 50 columns and (600 + 15) / 16 = 38
// rows, 1900 in all. The first DC value follows the macroblock index, so a macroblock put in the
// wrong place changes the picture; the modulo keeps it within 0 to 249.
bytes inhouse_key(int w, int h, std::uint16_t mode = 1) {
    inhouse_test::frame f;
    f.quant_value = 3;
    f.quant_mode = mode;
    f.macroblocks.resize(static_cast<std::size_t>(((w + 15) / 16) * ((h + 15) / 16)));
    for (std::size_t n = 0; n < f.macroblocks.size(); ++n)
        f.macroblocks[n].dc = {static_cast<int>(n % 250), 40, 80, 120, 160, 200};
    return inhouse_test::encode(f);
}

bytes prefixed(std::initializer_list<std::uint8_t> prefix, const bytes& rest) {
    bytes p(prefix);
    p.insert(p.end(), rest.begin(), rest.end());
    return p;
}

bytes first_mpeg4_packet() {
    return av_test::encode("mpeg4", 352, 240, 1, 1, "yuv420p", 12).at(0);
}

bytes jpeg_packet(int w, int h, const char* fmt = "yuvj420p") {
    return av_test::encode("mjpeg", w, h, 1, 3, fmt, 1).at(0);
}

bytes idr_352x240() {
    return h264_test::idr_slice(h264_test::make_picture(352, 240, 1));
}

// 22 x 15 macroblocks cover 352 x 240. As all of them are skipped, a correct decode repeats the
// key picture exactly, which lets a test see where the picture came from.
bytes inhouse_skip_delta() {
    inhouse_test::frame f;
    f.key = false;
    f.macroblocks.resize(22 * 15);
    for (auto& mb : f.macroblocks)
        mb.kind = inhouse_test::mb_kind::skip;
    return inhouse_test::encode(f);
}

// Byte 6 lies inside the eight-byte header but behind the four magic bytes. The payload is
// therefore still recognised as an in-house key frame, and the refusal has to come from the check
// of the rest of the header.
bytes bad_mode_inhouse() {
    bytes p = inhouse_key(352, 240);
    p[6] = 3;
    return p;
}

// The payload is a function and not a buffer, so encoding runs inside the test that needs it and
// not while the table is being registered.
struct dispatch_case {
    const char* name;
    std::function<bytes()> payload;
    int width;
    int height;
    int result;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// dispatch_case. Without it a failing case would be shown as a dump of the object's bytes.
void PrintTo(const dispatch_case& c, std::ostream* os) {
    *os << c.name;
}

class dispatch : public testing::TestWithParam<dispatch_case> {};

// The library and buffers are new for each case, so no key frame from an earlier case can serve a
// delta frame of a later one.
TEST_P(dispatch, first_bytes_choose_the_decoder) {
    codecs::frame_decoder_library lib;
    channel_buffers ch;
    const auto& c = GetParam();
    EXPECT_EQ(decode(lib, c.payload(), ch, c.width, c.height), c.result);
}

// A size of 0 x 0 asks for the stream's own size; any other size has to agree with the stream,
// which is why the same MPEG-4 packet passes at 0 x 0 and 352 x 240 and fails at 704 x 480. The
// names become part of the test names and may hold letters, digits and underscores, without
// duplicates.
INSTANTIATE_TEST_SUITE_P(
    table, dispatch,
    testing::Values(
        dispatch_case{"inhouse_key", [] { return inhouse_key(352, 240); }, 352, 240, 0},
        dispatch_case{"inhouse_delta_before_a_key", inhouse_skip_delta, 352, 240, -1},
        dispatch_case{"inhouse_bad_mode_is_not_passed_on", bad_mode_inhouse, 352, 240, -1},
        dispatch_case{"inhouse_720x576", [] { return inhouse_key(720, 576); }, 720, 576, 0},
        dispatch_case{"inhouse_800x600", [] { return inhouse_key(800, 600); }, 800, 600, 0},
        dispatch_case{"inhouse_largest_decoding_size", [] { return inhouse_key(1024, 768); }, 1024, 768, 0},
        dispatch_case{"inhouse_size_outside_the_table", [] { return inhouse_key(96, 96); }, 96, 96, -1},
        dispatch_case{"mpeg4", first_mpeg4_packet, 352, 240, 0},
        dispatch_case{"mpeg4_at_stream_size", first_mpeg4_packet, 0, 0, 0},
        dispatch_case{"mpeg4_at_another_size", first_mpeg4_packet, 704, 480, -1},
        dispatch_case{"mpeg4_stream_too_large_for_the_buffers",
                      [] { return av_test::encode("mpeg4", 1280, 1024, 1, 1, "yuv420p", 12).at(0); }, 0, 0,
                      -1},
        dispatch_case{"mpeg4_largest_decoding_size",
                      [] { return av_test::encode("mpeg4", 1024, 768, 1, 1, "yuv420p", 12).at(0); }, 1024,
                      768, 0},
        dispatch_case{"jpeg", [] { return jpeg_packet(352, 240); }, 352, 240, 0},
        dispatch_case{"jpeg_422_converted", [] { return jpeg_packet(352, 240, "yuvj422p"); }, 352, 240, 0},
        dispatch_case{"jpeg_at_another_size", [] { return jpeg_packet(352, 240); }, 704, 480, -1},
        dispatch_case{"h264_key_slice", idr_352x240, 352, 240, 0},
        dispatch_case{"h264_key_slice_size_not_in_table",
                      [] { return h264_test::idr_slice(h264_test::make_picture(720, 576, 1)); }, 720, 576,
                      -1},
        dispatch_case{"h264_with_four_byte_start_code",
                      [] {
                          // The start code makes the first byte 0 instead of the slice's own
                          // header byte, so this entry point refuses it. Streams with start codes
                          // are what the pool functions take, as the last test shows.
                          return prefixed({0, 0, 0, 1}, idr_352x240());
                      },
                      352, 240, -1},
        dispatch_case{"h264_reference_p_slice", [] { return prefixed({0x41}, bytes(64, 0x55)); }, 352, 240,
                      -1},
        dispatch_case{"unknown_first_byte", [] { return bytes(64, 0x02); }, 352, 240, -1}),
    [](const testing::TestParamInfo<dispatch_case>& info) { return std::string(info.param.name); });

TEST(frame_decoder, inhouse_pictures_match_the_codec) {
    codecs::frame_decoder_library lib;
    channel_buffers ch;
    const bytes payload = inhouse_key(352, 240);
    ASSERT_EQ(decode(lib, payload, ch, 352, 240), 0);
    // The same frame through the codec alone.
    bytes out(352 * 240 * 3 / 2), ref(out.size());
    // The codec gets buffers of exactly 126720 bytes, the least that holds this picture, and
    // `buffer_bytes` gives the size of each one and not their sum.
    inhouse_frame_call call;
    call.payload = payload.data();
    call.length = payload.size();
    call.out = out.data();
    call.ref = ref.data();
    call.width = 352;
    call.height = 240;
    call.buffer_bytes = out.size();
    ASSERT_EQ(decode_inhouse_frame(call), 0);
    EXPECT_EQ(ch.picture(352, 240), out);
}

// The steps build on each other: no key yet, a failed key, a good key, then deltas that do not
// belong to it, and last one that does. That the last one decodes also shows that a refused delta
// leaves the stored key usable.
TEST(frame_decoder, inhouse_delta_needs_a_key_frame_of_its_channel_and_size) {
    codecs::frame_decoder_library lib;
    channel_buffers a, b;
    const bytes delta = inhouse_skip_delta();
    EXPECT_EQ(decode(lib, delta, a, 352, 240, 0), -1);
    // 64 bytes keep the whole header but leave 56 bytes for 330 macroblocks, so decoding starts
    // and then runs out of data.
    bytes truncated = inhouse_key(352, 240);
    truncated.resize(64);
    EXPECT_EQ(decode(lib, truncated, a, 352, 240, 0), -1);
    EXPECT_EQ(decode(lib, delta, a, 352, 240, 0), -1) << "a failed key frame is no reference";
    ASSERT_EQ(decode(lib, inhouse_key(352, 240), a, 352, 240, 0), 0);
    EXPECT_EQ(decode(lib, delta, b, 352, 240, 1), -1) << "another channel";
    EXPECT_EQ(decode(lib, delta, a, 352, 288, 0), -1) << "another size";
    const bytes key_picture = a.picture(352, 240);
    // Clearing the output makes sure the comparison below sees a picture rebuilt from `ref` and
    // not the key picture left over in `out`.
    std::fill(a.out.begin(), a.out.end(), 0);
    ASSERT_EQ(decode(lib, delta, a, 352, 240, 0), 0);
    EXPECT_EQ(a.picture(352, 240), key_picture);
}

// Channels run from 0 to 15: 16 and -1 are refused and 15 is accepted at the end. The free
// functions work on a shared library that decoder_library_init() sets up, so the good call comes
// after it.
TEST(frame_decoder, refuses_bad_arguments) {
    codecs::frame_decoder_library lib;
    channel_buffers ch;
    const bytes payload = inhouse_key(352, 240);
    EXPECT_EQ(decode(lib, payload, ch, 352, 240, 16), -1);
    EXPECT_EQ(decode(lib, payload, ch, 352, 240, -1), -1);
    EXPECT_EQ(lib.decode(payload.data(), ch.out.data(), ch.ref.data(), 352, 240, 0, 0), -1);
    EXPECT_EQ(lib.decode(nullptr, ch.out.data(), ch.ref.data(), 352, 240, 10, 0), -1);
    EXPECT_EQ(decode_frame(payload.data(), ch.out.data(), ch.ref.data(), 352, 240, -5, 0), -1);
    EXPECT_EQ(decoder_library_init(), 0);
    EXPECT_EQ(decode_frame(payload.data(), ch.out.data(), ch.ref.data(), 352, 240,
                           static_cast<int>(payload.size()), 15),
              0);
}

// Mean absolute difference over the first `n` bytes. Both buffers must hold at least `n` bytes,
// and `n` must not be 0, or the division gives NaN.
double mean_difference(const bytes& a, const bytes& b, std::size_t n) {
    double sum = 0;
    for (std::size_t i = 0; i < n; ++i)
        sum += std::abs(int{a[i]} - int{b[i]});
    return sum / static_cast<double>(n);
}

// Each stream is first decoded by a library of its own, and those pictures are the reference for
// the second pass, where one library gets the frames of both in turn. Delta frames depend on
// earlier ones, so any decoder state shared by the channels would show up as a difference.
TEST(frame_decoder, mpeg4_channels_interleaved_decode_as_each_alone) {
    const int w = 352, h = 240;
    const std::size_t size = static_cast<std::size_t>(w * h * 3 / 2);
    const std::vector<bytes> streams[2] = {av_test::encode("mpeg4", w, h, 8, 1, "yuv420p", 4),
                                           av_test::encode("mpeg4", w, h, 8, 2, "yuv420p", 4)};
    std::vector<bytes> alone[2];
    for (int s = 0; s < 2; ++s) {
        codecs::frame_decoder_library lib;
        channel_buffers ch;
        for (std::size_t i = 0; i < streams[s].size(); ++i) {
            ASSERT_EQ(decode(lib, streams[s][i], ch, w, h), 0) << "stream " << s << " frame " << i;
            alone[s].push_back(ch.picture(w, h));
            // A real decode: close to what was encoded.
            EXPECT_LT(mean_difference(alone[s].back(),
                                      av_test::test_picture(w, h, static_cast<int>(i), 1u + s), size),
                      6.0);
        }
    }
    // If both streams gave the same picture, channels mixed up in the second pass would go
    // unnoticed.
    ASSERT_NE(alone[0][5], alone[1][5]);
    codecs::frame_decoder_library lib;
    channel_buffers ch[2];
    for (std::size_t i = 0; i < streams[0].size(); ++i)
        for (int s = 0; s < 2; ++s) {
            ASSERT_EQ(decode(lib, streams[s][i], ch[s], w, h, s), 0);
            EXPECT_EQ(ch[s].picture(w, h), alone[s][i]) << "channel " << s << " frame " << i;
        }
}

// XviD's own pictures of an MPEG-4 stream, frame by frame, at the stream's size.
std::vector<bytes> xvid_pictures(const std::vector<bytes>& packets, int w, int h) {
    // XviD checks the version field of the structures it is given and refuses a call where it is
    // not set, hence the assignment after each zero initialisation.
    xvid_gbl_init_t init{};
    init.version = XVID_VERSION;
    xvid_global(nullptr, XVID_GBL_INIT, &init, nullptr);
    xvid_dec_create_t create{};
    create.version = XVID_VERSION;
    create.num_threads = 1;
    // An empty result makes the caller's comparison of picture and packet counts fail, so a
    // decoder that could not be created does not pass as a match.
    if (xvid_decore(nullptr, XVID_DEC_CREATE, &create, nullptr) < 0)
        return {};
    std::vector<bytes> pictures;
    for (const bytes& packet : packets) {
        bytes padded = packet;
        // The zeros give XviD's bit reader something to read ahead into past the packet. `left`
        // counts the real bytes alone, so the padding is not decoded as data.
        padded.resize(packet.size() + 64, 0);
        std::uint8_t* data = padded.data();
        int left = static_cast<int>(packet.size());
        // One call may use up just the layer headers and give no picture, so the rest of the
        // packet is offered again until nothing is left.
        while (left > 0) {
            bytes out(static_cast<std::size_t>(w * h * 3 / 2));
            xvid_dec_frame_t frame{};
            frame.version = XVID_VERSION;
            frame.general = XVID_LOWDELAY;
            frame.bitstream = data;
            frame.length = left;
            frame.output.csp = XVID_CSP_PLANAR;
            frame.output.plane[0] = out.data();
            frame.output.plane[1] = out.data() + w * h;
            // Cr starts after the luma and a quarter of its size for Cb: at 352 x 240 the planes
            // start at 0, 84480 and 105600, the same layout the frame decoder writes.
            frame.output.plane[2] = out.data() + w * h * 5 / 4;
            frame.output.stride[0] = w;
            frame.output.stride[1] = w / 2;
            frame.output.stride[2] = w / 2;
            xvid_dec_stats_t stats{};
            stats.version = XVID_VERSION;
            const int used = xvid_decore(create.handle, XVID_DEC_DECODE, &frame, &stats);
            // Without this exit an error or a call that uses no bytes would repeat forever. The
            // picture it leaves out shows in the caller's count.
            if (used <= 0)
                break;
            // Positive types are coded pictures; layer headers are reported as a negative type and
            // no output as 0. The buffer can be moved away because each pass makes a new one.
            if (stats.type > 0)
                pictures.push_back(std::move(out));
            data += used;
            left -= used;
        }
    }
    xvid_decore(create.handle, XVID_DEC_DESTROY, nullptr, nullptr);
    return pictures;
}

// The same picture for the same stream as XviD's: MPEG-4 streams from libavcodec's encoder and from
// XviD's, with the coding tools a recorder's encoder may use and either quantisation, decode frame
// by frame to exactly the pictures XviD decodes, also when one channel gets one stream after the
// other (a recorder set to another size or quality starts a new stream).
TEST(frame_decoder, mpeg4_pictures_are_those_xvid_decodes) {
    struct stream {
        const char* name;
        const char* encoder;
        int width;
        int height;
        const char* options;
    };
    // The order matters, as one channel decodes them one after the other. The last entry is set up
    // like the first but follows a stream with MPEG quantisation, so a quantisation method kept
    // from the stream before would change its pictures.
    const stream streams[] = {
        {"libavcodec", "mpeg4", 352, 240, ""},
        {"libavcodec D1", "mpeg4", 704, 576, ""},
        {"libavcodec quarter pixels, four vectors", "mpeg4", 704, 480, "flags=+qpel+mv4"},
        {"libavcodec interlaced", "mpeg4", 704, 480, "flags=+ildct+ilme"},
        {"libavcodec MPEG quantisation", "mpeg4", 704, 480, "mpeg_quant=1"},
        {"XviD", "libxvid", 352, 288, ""},
        {"XviD quarter pixels", "libxvid", 704, 576, "flags=+qpel"},
        {"XviD global motion", "libxvid", 704, 576, "gmc=1"},
        {"XviD MPEG quantisation", "libxvid", 704, 576, "mpeg_quant=1"},
        {"XviD MPEG quantisation, quarter pixels, global motion", "libxvid", 704, 576,
         "mpeg_quant=1:flags=+qpel:gmc=1"},
        {"XviD MPEG quantisation, quarter pixels, interlaced", "libxvid", 704, 576, "mpeg_quant=1:flags=+qpel+ildct"},
        {"libavcodec MPEG quantisation, four vectors, interlaced", "mpeg4", 704, 480,
         "mpeg_quant=1:flags=+mv4+ildct+ilme"},
        {"libavcodec after MPEG quantisation", "mpeg4", 352, 240, ""},
    };
    codecs::frame_decoder_library lib;
    channel_buffers ch;
    for (const stream& st : streams) {
        SCOPED_TRACE(st.name);
        // One key frame, then delta frames on each other: a rounding apart would grow frame by frame.
        const auto packets =
            av_test::encode(st.encoder, st.width, st.height, 30, 3, "yuv420p", 30, st.options);
        const auto want = xvid_pictures(packets, st.width, st.height);
        // One picture for each packet is what lets the loop below use the same index for both; it
        // also keeps want[i] within range.
        ASSERT_EQ(want.size(), packets.size());
        for (std::size_t i = 0; i < packets.size(); ++i) {
            ASSERT_EQ(decode(lib, packets[i], ch, st.width, st.height), 0) << "frame " << i;
            ASSERT_TRUE(ch.picture(st.width, st.height) == want[i]) << "frame " << i;
        }
    }
}

// The size is passed as 0 x 0, so the refusal comes from the picture's own size and not from a
// mismatch with the caller's. The large stream is sent again after a good one to show that a
// working decoder on the channel refuses it too.
TEST(frame_decoder, mpeg4_channel_recovers_after_a_stream_too_large_to_show) {
    codecs::frame_decoder_library lib;
    channel_buffers ch;
    const bytes large = av_test::encode("mpeg4", 1280, 1024, 1, 1, "yuv420p", 12).at(0);
    EXPECT_EQ(decode(lib, large, ch, 0, 0), -1);
    EXPECT_EQ(decode(lib, first_mpeg4_packet(), ch, 0, 0), 0);
    EXPECT_EQ(decode(lib, large, ch, 0, 0), -1);
}

// JPEG samples are full range; pictures leave the decoder in the limited range every other
// decoder gives, so the planes are those of a direct decode scaled into 16..235 and 16..240.
TEST(frame_decoder, jpeg_decodes_to_the_planes_of_a_direct_decode_in_limited_range) {
    for (auto [w, h] : {std::pair{352, 240}, std::pair{704, 576}}) {
        SCOPED_TRACE(w);
        const bytes packet = jpeg_packet(w, h);
        const bytes direct = av_test::decode_direct("mjpeg", packet);
        ASSERT_EQ(direct.size(), static_cast<std::size_t>(w * h * 3 / 2));
        codecs::frame_decoder_library lib;
        channel_buffers ch;
        ASSERT_EQ(decode(lib, packet, ch, w, h), 0);
        const bytes got = ch.picture(w, h);
        const std::size_t luma = static_cast<std::size_t>(w * h);
        int worst = 0;
        for (std::size_t i = 0; i < direct.size(); ++i) {
            // Luma 255 becomes 16 + 219 = 235. Chroma is scaled around its middle value, so 128
            // stays 128, 0 becomes about 15.6 and 255 about 239.6.
            const double want =
                i < luma ? 16 + direct[i] * 219.0 / 255.0 : 128 + (direct[i] - 128) * 224.0 / 255.0;
            // The distance is rounded before it is compared, so a sample may be just under 1.5
            // levels from the exact value.
            worst = std::max(worst, static_cast<int>(std::lround(std::abs(got[i] - want))));
        }
        EXPECT_LE(worst, 1);
    }
}

// One channel's test material: a key picture, the picture its delta slice takes macroblocks from,
// and one flag for each macroblock telling whether the slice codes it.
struct h264_channel {
    h264_test::picture key;
    h264_test::picture delta;
    std::vector<bool> coded;
};

// One macroblock in five is coded, and the seed shifts which: seed 1 picks 2, 7, 12 and so on,
// seed 2 picks 4, 9, 14. Width and height must be multiples of 16, or the count would miss the
// partial macroblocks.
h264_channel make_h264_channel(int w, int h, unsigned seed) {
    h264_channel c{h264_test::make_picture(w, h, seed), h264_test::make_picture(w, h, seed + 50), {}};
    const int count = (w / 16) * (h / 16);
    for (int n = 0; n < count; ++n)
        c.coded.push_back((n * 7 + static_cast<int>(seed)) % 5 == 0);
    return c;
}

TEST(frame_decoder, h264_key_and_delta_slices_of_interleaved_channels_keep_their_own_pictures) {
    for (auto [w, h] : {std::pair{352, 240}, std::pair{704, 576}}) {
        codecs::frame_decoder_library lib;
        channel_buffers ch[2];
        const h264_channel c[2] = {make_h264_channel(w, h, 1), make_h264_channel(w, h, 2)};
        for (int s = 0; s < 2; ++s) {
            ASSERT_EQ(decode(lib, h264_test::idr_slice(c[s].key), ch[s], w, h, s), 0) << w;
            EXPECT_EQ(ch[s].picture(w, h), c[s].key.planes);
            EXPECT_TRUE(std::equal(c[s].key.planes.begin(), c[s].key.planes.end(), ch[s].ref.begin()));
        }
        // The same delta slice is sent twice and must give the same picture, because it is applied
        // to the key picture and is not itself a reference for the next slice.
        for (int round = 0; round < 2; ++round)
            for (int s = 0; s < 2; ++s) {
                ASSERT_EQ(decode(lib, h264_test::non_reference_slice(c[s].delta, c[s].coded), ch[s], w, h, s),
                          0);
                EXPECT_EQ(ch[s].picture(w, h),
                          h264_test::apply_slice(c[s].key, c[s].delta, c[s].coded).planes)
                    << "channel " << s << " round " << round;
            }
    }
}

TEST(frame_decoder, h264_delta_before_a_key_of_its_channel_and_size_fails) {
    codecs::frame_decoder_library lib;
    channel_buffers a, b;
    const h264_channel c = make_h264_channel(352, 240, 3);
    const bytes delta = h264_test::non_reference_slice(c.delta, c.coded);
    EXPECT_EQ(decode(lib, delta, a, 352, 240, 0), -1);
    ASSERT_EQ(decode(lib, h264_test::idr_slice(c.key), a, 352, 240, 0), 0);
    EXPECT_EQ(decode(lib, delta, b, 352, 240, 1), -1) << "another channel";
    // The refusal must leave the stored key alone, since the next line decodes the same delta at
    // the right size.
    EXPECT_EQ(decode(lib, delta, a, 352, 288, 0), -1) << "another size";
    EXPECT_EQ(decode(lib, delta, a, 352, 240, 0), 0);

    // After a key slice of another size the channel's old size needs a new key slice.
    const h264_channel other = make_h264_channel(352, 288, 4);
    // A channel keeps one key picture, so this one takes the place of the 352 x 240 one. The
    // refused delta after it must not disturb the new key either.
    ASSERT_EQ(decode(lib, h264_test::idr_slice(other.key), a, 352, 288, 0), 0);
    EXPECT_EQ(decode(lib, delta, a, 352, 240, 0), -1);
    EXPECT_EQ(decode(lib, h264_test::non_reference_slice(other.delta, other.coded), a, 352, 288, 0), 0);
    EXPECT_EQ(a.picture(352, 288), h264_test::apply_slice(other.key, other.delta, other.coded).planes);
}

// Units go in without start codes and without escape bytes. Emulation prevention turns 00 00 01
// inside a unit into 00 00 03 01, so that it cannot be taken for a start code; a unit already
// escaped would be escaped twice.
bytes annex_b(const std::vector<bytes>& units) {
    bytes stream;
    for (const auto& unit : units) {
        for (std::uint8_t b : {0, 0, 0, 1})
            stream.push_back(b);
        // The body is made large enough for the worst case first, then cut to the length the
        // function returns.
        bytes body(h264::emulation_prevention_bound(unit.size()));
        body.resize(h264::add_emulation_prevention(unit.data(), unit.size(), body.data(), body.size()));
        stream.insert(stream.end(), body.begin(), body.end());
    }
    return stream;
}

// The pool is initialised twice on purpose: the second call must do no harm. No size or reference
// buffer is passed when decoding, so the size comes from the parameter sets and the slot itself
// keeps the key picture for the delta. The return value is the picture's size in bytes, or 0 when
// there is none.
TEST(h264_pool, decodes_whole_frames_at_their_own_size) {
    libavcodec_pool_init();
    libavcodec_pool_init();
    const int slot = libavcodec_pool_open();
    ASSERT_GE(slot, 0);
    const h264_channel c = make_h264_channel(352, 240, 4);
    // 352 x 240 Baseline parameter sets, as a recorder sends them with its key frames.
    const bytes sps{0x67, 0x42, 0x00, 0x1E, 0xE3, 0x50, 0x2C, 0x3E, 0x20};
    const bytes pps{0x68, 0xCE, 0x3C, 0x80};
    const bytes key = annex_b({sps, pps, h264_test::idr_slice(c.key)});
    const bytes delta = annex_b({h264_test::non_reference_slice(c.delta, c.coded)});
    bytes out(decoder_buffer_bytes);
    const int picture = 352 * 240 * 3 / 2;
    ASSERT_EQ(libavcodec_decode_planes(slot, key.data(), out.data(), static_cast<int>(key.size())), picture);
    EXPECT_TRUE(std::equal(c.key.planes.begin(), c.key.planes.end(), out.begin()));
    ASSERT_EQ(libavcodec_decode_planes(slot, delta.data(), out.data(), static_cast<int>(delta.size())),
              picture);
    const auto expected = h264_test::apply_slice(c.key, c.delta, c.coded).planes;
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), out.begin()));

    // Data without a start code gives 0 and not an error code, as do the closed slot and the slot
    // number -1 below.
    EXPECT_EQ(libavcodec_decode_planes(slot, bytes(16, 0xFF).data(), out.data(), 16), 0);
    EXPECT_EQ(libavcodec_pool_close(slot), 1);
    EXPECT_EQ(libavcodec_decode_planes(slot, key.data(), out.data(), static_cast<int>(key.size())), 0);
    EXPECT_EQ(libavcodec_pool_open(), slot) << "a closed slot is handed out again";
    EXPECT_EQ(libavcodec_pool_close(slot), 1);
    EXPECT_EQ(libavcodec_decode_planes(-1, key.data(), out.data(), static_cast<int>(key.size())), 0);
}

} // namespace
