/*
 * Tests the in-house frame decoder by round trip: a frame model, random or built by hand, is
 * encoded, decoded into an output and a reference buffer, and compared with the picture computed
 * from the model. A key frame fills both buffers, while a delta frame reads the reference and must
 * leave it alone, so delta tests first decode a key frame. Further tests cover part macroblocks,
 * refused headers and truncated payloads, where the buffers are checked for stray writes.
 */
#include "inhouse_codec.h"
#include "test_support/inhouse_encoder.h"
#include "inhouse_model.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using namespace inhouse_test;
using bytes = std::vector<std::uint8_t>;

// Luma plus two quarter-size chroma planes: 16 x 16 needs 384 bytes, 34 x 18 needs 918.
std::size_t picture_bytes(int w, int h) {
    return static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3 / 2;
}

// Runs the decoder on the caller's vectors and returns its result, 0 for success and -1 for
// refusal. The vectors are not resized, so the caller must size them for the picture first.
int decode(const bytes& payload, bytes& out, bytes& ref, int w, int h) {
    inhouse_frame_call call;
    call.payload = payload.data();
    call.length = payload.size();
    call.out = out.data();
    call.ref = ref.data();
    call.width = static_cast<std::uint16_t>(w);
    call.height = static_cast<std::uint16_t>(h);
    // One size stands for both buffers, so the smaller is passed.
    call.buffer_bytes = std::min(out.size(), ref.size());
    return decode_inhouse_frame(call);
}

// Rounds up so that part macroblocks count: 34 x 18 gives 3 * 2 = 6, and 800 x 600 gives 50 * 38 =
// 1900. Size zero gives none.
int macroblocks(int w, int h) {
    return ((w + 15) / 16) * ((h + 15) / 16);
}

// Makes one to four events. Each moves on by at most 9 places, 36 in all, so a random block cannot
// run past position 63; that case has its own test.
block_events random_events(std::mt19937& rng, int first) {
    block_events events;
    const int count = 1 + static_cast<int>(rng() % 4);
    int position = first - 1;
    for (int i = 0; i < count; ++i) {
        coef_event e;
        e.run = static_cast<int>(rng() % 9);
        position += e.run + 1;
        e.level = static_cast<int>(rng() % 24) - 12;
        // A zero level is left to the escape test, so it is replaced here.
        if (e.level == 0)
            e.level = 3;
        e.escape = rng() % 8 == 0;
        // The final event alone ends the block.
        e.last = i + 1 == count;
        events.push_back(e);
    }
    return events;
}

macroblock random_intra(std::mt19937& rng, int type) {
    macroblock mb;
    mb.kind = mb_kind::intra;
    mb.type = type;
    mb.flag = rng() % 2 == 0;
    // Blocks 0 to 3 are luma and 4 and 5 chroma. About half get no events, so flat blocks and
    // blocks with coefficients are mixed within a macroblock.
    for (int i = 0; i < 6; ++i) {
        mb.dc[static_cast<std::size_t>(i)] = static_cast<int>(rng() % 256);
        if (rng() % 2)
            mb.blocks[static_cast<std::size_t>(i)] = random_events(rng, 1);
    }
    return mb;
}

// The same arguments give the same frame, because all choices come from the seed. Key frames use
// types 3 and 4 here; types 1 and 2 are left to delta frames.
frame random_key(int w, int h, std::uint16_t v, std::uint16_t mode, unsigned seed) {
    std::mt19937 rng(seed);
    frame f;
    f.key = true;
    f.quant_value = v;
    f.quant_mode = mode;
    for (int n = 0; n < macroblocks(w, h); ++n)
        f.macroblocks.push_back(random_intra(rng, rng() % 5 == 0 ? 4 : 3));
    return f;
}

// Every kind of delta macroblock: skipped, residual, and intra of each type.
frame random_delta(int w, int h, std::uint16_t v, std::uint16_t mode, unsigned seed) {
    std::mt19937 rng(seed);
    frame f;
    f.key = false;
    f.quant_value = v;
    f.quant_mode = mode;
    for (int n = 0; n < macroblocks(w, h); ++n) {
        const int pick = static_cast<int>(rng() % 8);
        // Of eight picks, three are skips, three residual macroblocks and two intra.
        if (pick < 3) {
            macroblock mb;
            mb.kind = mb_kind::skip;
            f.macroblocks.push_back(mb);
        } else if (pick < 6) {
            macroblock mb;
            mb.kind = mb_kind::inter;
            mb.flag = rng() % 2 == 0;
            for (int i = 0; i < 6; ++i)
                if (rng() % 2)
                    mb.blocks[static_cast<std::size_t>(i)] = random_events(rng, 0);
            f.macroblocks.push_back(mb);
        } else {
            static const int intra_types[] = {3, 1, 2, 4};
            f.macroblocks.push_back(random_intra(rng, intra_types[rng() % 4]));
        }
    }
    return f;
}

// A channel's key picture, decoded and checked, as the reference of delta tests.
bytes decoded_key(int w, int h, unsigned seed) {
    const frame key = random_key(w, h, 3, 1, seed);
    bytes out(picture_bytes(w, h)), ref(picture_bytes(w, h));
    // These checks are EXPECT because GoogleTest's ASSERT macros can only be used in functions
    // that return void.
    EXPECT_EQ(decode(encode(key), out, ref, w, h), 0);
    EXPECT_EQ(out, expected_picture(key, ref, w, h));
    // Hands back what the decoder itself stored as reference, not the output picture.
    return ref;
}

TEST(inhouse_codec, key_frame_without_coefficients_gives_flat_blocks_and_becomes_the_reference) {
    const int w = 32, h = 16;
    frame f;
    for (int n = 0; n < 2; ++n) {
        macroblock mb;
        // Each block gets its own level, so a swapped block shows: macroblock 0 has 20, 50, 80,
        // 110, 140, 170 and macroblock 1 has one more in each.
        for (int i = 0; i < 6; ++i)
            mb.dc[static_cast<std::size_t>(i)] = 20 + 30 * i + n;
        f.macroblocks.push_back(mb);
    }
    // The two fills differ, so a byte the decoder leaves unwritten makes a comparison below fail.
    bytes out(picture_bytes(w, h), 0xAA), ref(picture_bytes(w, h), 0x55);
    ASSERT_EQ(decode(encode(f), out, ref, w, h), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Block number within the macroblock, left to right and then down. For x = 24, y = 9
            // it is 3, in macroblock 1, so the sample must be 20 + 90 + 1 = 111.
            const int block = (y / 8) * 2 + (x % 16) / 8;
            EXPECT_EQ(out[static_cast<std::size_t>(y * w + x)], 20 + 30 * block + x / 16) << x << "," << y;
        }
    // Each macroblock has one 8 x 8 block per chroma plane, so x / 8 is the macroblock number
    // here.
    for (int plane = 0; plane < 2; ++plane)
        for (int y = 0; y < h / 2; ++y)
            for (int x = 0; x < w / 2; ++x)
                EXPECT_EQ(out[static_cast<std::size_t>(w * h + plane * (w * h / 4) + y * (w / 2) + x)],
                          20 + 30 * (4 + plane) + x / 8);
    EXPECT_EQ(ref, out);
}

TEST(inhouse_codec, dc_255_stands_for_128) {
    const int w = 16, h = 16;
    frame a, b;
    a.macroblocks.resize(1);
    b.macroblocks.resize(1);
    a.macroblocks[0].dc = {255, 255, 255, 255, 255, 255};
    b.macroblocks[0].dc = {128, 128, 128, 128, 128, 128};
    bytes out_a(picture_bytes(w, h)), out_b(picture_bytes(w, h)), ref(picture_bytes(w, h));
    ASSERT_EQ(decode(encode(a), out_a, ref, w, h), 0);
    ASSERT_EQ(decode(encode(b), out_b, ref, w, h), 0);
    EXPECT_EQ(out_a, out_b);
    // Two equal pictures could both be wrong, so the value itself is checked as well.
    EXPECT_EQ(out_a[0], 128);
}

// Pins the quantiser functions directly, with no frame involved. In mode 0 the values 2 and 3 give
// the same step, 12 or 15 depending on the first argument; the test of shared steps repeats this
// on whole frames.
TEST(inhouse_codec, quantiser_rules_match_the_worked_examples) {
    EXPECT_EQ(dequantise(quant_rule_for(false, 4, 1), -2), -19);
    EXPECT_EQ(quant_rule_for(true, 3, 0).step, 12);
    EXPECT_EQ(quant_rule_for(false, 3, 0).step, 15);
    EXPECT_EQ(quant_rule_for(true, 2, 0).step, 12);
    EXPECT_EQ(quant_rule_for(false, 2, 0).step, 15);
    EXPECT_EQ(dequantise(quant_rule_for(true, 5, 2), 0), 5); // a zero level still gets the offset
}

struct quant_case {
    const char* name;
    std::uint16_t value;
    std::uint16_t mode;
};

// Lets GoogleTest show the case name in place of the struct's raw bytes.
void PrintTo(const quant_case& c, std::ostream* os) {
    *os << c.name;
}

class inhouse_quantiser : public testing::TestWithParam<quant_case> {};

TEST_P(inhouse_quantiser, key_and_delta_frames_decode_to_the_expected_pictures) {
    const int w = 48, h = 32;
    const auto& c = GetParam();
    // Three seeds vary the mix of macroblock types, levels and empty blocks under one quantiser
    // setting.
    for (unsigned seed = 1; seed <= 3; ++seed) {
        const frame key = random_key(w, h, c.value, c.mode, seed);
        bytes out(picture_bytes(w, h)), ref(picture_bytes(w, h));
        ASSERT_EQ(decode(encode(key), out, ref, w, h), 0);
        // A wrong key picture ends the case here, since the delta below builds on it.
        ASSERT_EQ(out, expected_picture(key, ref, w, h)) << "key, seed " << seed;
        ASSERT_EQ(ref, out);

        // The shifted seed gives the delta a random stream of its own.
        const frame delta = random_delta(w, h, c.value, c.mode, seed + 100);
        // Kept so that the last check can show that the delta left the reference as it was.
        const bytes key_picture = ref;
        ASSERT_EQ(decode(encode(delta), out, ref, w, h), 0);
        EXPECT_EQ(out, expected_picture(delta, ref, w, h)) << "delta, seed " << seed;
        EXPECT_EQ(ref, key_picture);
    }
}

INSTANTIATE_TEST_SUITE_P(modes, inhouse_quantiser,
                         testing::Values(quant_case{"mode0_v0", 0, 0}, quant_case{"mode0_v1", 1, 0},
                                         quant_case{"mode0_v2", 2, 0}, quant_case{"mode0_v7", 7, 0},
                                         quant_case{"mode1_odd", 5, 1}, quant_case{"mode1_even", 4, 1},
                                         quant_case{"mode1_zero", 0, 1}, quant_case{"mode2_odd", 3, 2},
                                         quant_case{"mode2_even", 8, 2},
                                         quant_case{"mode0_step_wraps", 20000, 0}),
                         [](const testing::TestParamInfo<quant_case>& info) {
                             return std::string(info.param.name);
                         });

TEST(inhouse_codec, mode_0_values_2_and_3_share_their_steps) {
    const int w = 32, h = 32;
    for (bool key : {true, false}) {
        frame f2 = key ? random_key(w, h, 2, 0, 7) : random_delta(w, h, 2, 0, 7);
        // A copy, so the two frames differ in the quantiser value and nothing else.
        frame f3 = f2;
        f3.quant_value = 3;
        // Both decodes start from the same reference, but each has its own copy because a key
        // frame overwrites it.
        bytes ref2 = decoded_key(w, h, 9), ref3 = ref2;
        bytes out2(picture_bytes(w, h)), out3(picture_bytes(w, h));
        ASSERT_EQ(decode(encode(f2), out2, ref2, w, h), 0);
        ASSERT_EQ(decode(encode(f3), out3, ref3, w, h), 0);
        EXPECT_EQ(out2, out3) << (key ? "key" : "delta");
    }
}

TEST(inhouse_codec, delta_of_only_skips_reproduces_the_reference) {
    const int w = 48, h = 32;
    bytes ref = decoded_key(w, h, 3);
    frame f;
    f.key = false;
    f.macroblocks.resize(static_cast<std::size_t>(macroblocks(w, h)));
    for (auto& mb : f.macroblocks)
        mb.kind = mb_kind::skip;
    // Starts as zeros, so a skip that merely left the output untouched would not match the
    // reference.
    bytes out(picture_bytes(w, h), 0);
    ASSERT_EQ(decode(encode(f), out, ref, w, h), 0);
    EXPECT_EQ(out, ref);
}

TEST(inhouse_codec, delta_decoded_twice_gives_the_same_picture) {
    const int w = 48, h = 32;
    bytes ref = decoded_key(w, h, 4);
    const bytes key_picture = ref;
    const bytes payload = encode(random_delta(w, h, 6, 2, 44));
    // The buffers start with different contents, so equal results show that nothing of the old
    // output comes through.
    bytes first(picture_bytes(w, h)), second(picture_bytes(w, h), 0x11);
    ASSERT_EQ(decode(payload, first, ref, w, h), 0);
    ASSERT_EQ(decode(payload, second, ref, w, h), 0);
    EXPECT_EQ(first, second);
    EXPECT_EQ(ref, key_picture);
}

// Types 1, 2 and 4 carry no flag of their own: they double with the last flag that was read.
TEST(inhouse_codec, intra_types_without_a_flag_inherit_the_last_one) {
    const int w = 48, h = 16;
    bytes ref = decoded_key(w, h, 5);
    std::mt19937 rng(77);
    frame f;
    f.key = false;
    f.quant_value = 6;
    f.quant_mode = 2;
    macroblock flagged = random_intra(rng, 3);
    // Type 3 writes its flag, so this is the value the next macroblock takes over.
    flagged.flag = true;
    macroblock inheriting = random_intra(rng, 2);
    inheriting.flag = false; // not written; the decoder must use the previous flag
    // Fixed coefficients in all six blocks give the doubling something to act on; in an empty
    // block the flag could not show.
    for (auto& b : inheriting.blocks)
        b = events_for({{1, 9}, {8, -7}, {16, 5}}, 1);
    f.macroblocks = {flagged, inheriting, random_intra(rng, 4)};
    bytes out(picture_bytes(w, h));
    ASSERT_EQ(decode(encode(f), out, ref, w, h), 0);
    EXPECT_EQ(out, expected_picture(f, ref, w, h));

    // Without the earlier flag the same macroblock decodes differently.
    f.macroblocks[0].flag = false;
    // The reference can be used again, since decoding a delta does not change it.
    bytes unflagged(picture_bytes(w, h));
    ASSERT_EQ(decode(encode(f), unflagged, ref, w, h), 0);
    // Compares columns 16 to 31 of the top row, which belong to the second macroblock. A
    // comparison of whole pictures would also pick up the change in the first one, whose own flag
    // was altered.
    EXPECT_NE(std::vector<std::uint8_t>(out.begin() + 16, out.begin() + 32),
              std::vector<std::uint8_t>(unflagged.begin() + 16, unflagged.begin() + 32));
}

TEST(inhouse_codec, escapes_carry_signed_levels_and_zero) {
    const int w = 16, h = 16;
    struct variant {
        int level;
        bool escape;
    };
    // An escaped -1 (level field FF) must decode as the table's -1.
    frame table_coded, escaped;
    // Both frames share one quantiser setting, so the way the levels are coded is the only
    // difference between them.
    table_coded.quant_mode = escaped.quant_mode = 1;
    table_coded.quant_value = escaped.quant_value = 5;
    table_coded.macroblocks.resize(1);
    escaped.macroblocks.resize(1);
    table_coded.macroblocks[0].blocks[0] = events_for({{1, -1}, {9, 2}}, 1);
    escaped.macroblocks[0].blocks[0] = table_coded.macroblocks[0].blocks[0];
    // Changes the coding of the same positions and levels, which must not change the picture.
    for (auto& e : escaped.macroblocks[0].blocks[0])
        e.escape = true;
    bytes a(picture_bytes(w, h)), b(picture_bytes(w, h)), ref(picture_bytes(w, h));
    ASSERT_EQ(decode(encode(table_coded), a, ref, w, h), 0);
    ASSERT_EQ(decode(encode(escaped), b, ref, w, h), 0);
    EXPECT_EQ(a, b);

    // Levels only an escape can carry: 0, the 8-bit extremes, long runs.
    for (const auto& v : {variant{0, true}, variant{127, true}, variant{-128, true}, variant{-40, false}}) {
        frame f = escaped;
        // The tested level sits at position 1 and the second event 41 places further, at 42, still
        // inside the block. The second event also shows that decoding goes on correctly after the
        // tested level.
        f.macroblocks[0].blocks[0] = {coef_event{false, 0, v.level, v.escape}, coef_event{true, 40, 3, true}};
        bytes out(picture_bytes(w, h));
        ASSERT_EQ(decode(encode(f), out, ref, w, h), 0);
        EXPECT_EQ(out, expected_picture(f, ref, w, h)) << "level " << v.level;
    }
}

TEST(inhouse_codec, codes_running_past_63_keep_the_coefficients_before) {
    const int w = 16, h = 16;
    for (bool key : {true, false}) {
        bytes ref = decoded_key(w, h, 6);
        frame full;
        full.key = key;
        full.macroblocks.resize(1);
        auto& mb = full.macroblocks[0];
        mb.kind = key ? mb_kind::intra : mb_kind::inter;
        // Intra blocks start at position 1 because their DC is carried separately; inter blocks
        // start at 0.
        const int first = key ? 1 : 0;
        mb.blocks[2] = events_for({{first + 3, 5}, {40, -6}}, first);
        // The end mark is cleared before the copy is made, so that the copy's block goes on to one
        // more event. The original gets its mark back afterwards, which no longer touches the
        // copy.
        mb.blocks[2].back().last = false;
        frame overflowing = full;
        // Position 41 + 30 lies beyond the block: that code is dropped and the block ends.
        overflowing.macroblocks[0].blocks[2].push_back(coef_event{false, 30, 9, false});
        mb.blocks[2].back().last = true;
        bytes a(picture_bytes(w, h)), b(picture_bytes(w, h));
        // Separate copies, because a key frame overwrites its reference; ref itself stays as it
        // was for the expected picture below.
        bytes ref_a = ref, ref_b = ref;
        ASSERT_EQ(decode(encode(full), a, ref_a, w, h), 0);
        ASSERT_EQ(decode(encode(overflowing), b, ref_b, w, h), 0);
        EXPECT_EQ(a, b) << (key ? "key" : "delta");
        EXPECT_EQ(b, expected_picture(overflowing, ref, w, h));
    }
}

// Sizes that are not multiples of 16 end in part macroblocks (800 x 600: half a row; 34 x 18:
// whole blocks outside on the right): they are decoded, but only what lies inside is stored, and
// both chroma planes sit where the layout puts them.
TEST(inhouse_codec, part_macroblocks_keep_the_chroma_and_stay_inside_the_buffers) {
    for (auto [w, h] : {std::pair{800, 600}, std::pair{34, 18}}) {
        const frame key = random_key(w, h, 4, 1, 21);
        // The buffers are exactly as large as the picture, so storing a part macroblock in full
        // would run past their end.
        bytes out(picture_bytes(w, h)), ref(picture_bytes(w, h));
        ASSERT_EQ(decode(encode(key), out, ref, w, h), 0);
        const bytes want = expected_picture(key, ref, w, h);
        const auto luma = static_cast<std::ptrdiff_t>(w * h);
        // Luma and chroma are compared apart, so a misplaced chroma plane is reported as such.
        // Wrapping the comparison in a bool also keeps a failure from printing the picture, 720000
        // bytes at 800 x 600.
        EXPECT_TRUE(std::equal(out.begin(), out.begin() + luma, want.begin())) << w;
        EXPECT_TRUE(std::equal(out.begin() + luma, out.end(), want.begin() + luma)) << "chroma " << w;
        const frame delta = random_delta(w, h, 4, 1, 22);
        ASSERT_EQ(decode(encode(delta), out, ref, w, h), 0);
        EXPECT_EQ(out, expected_picture(delta, ref, w, h)) << w;
    }
}

// No macroblocks is a success, not a refusal: the result is 0 although the payload holds a whole
// 16 x 16 frame, and neither buffer is touched.
TEST(inhouse_codec, size_zero_decodes_nothing) {
    bytes out(16, 0x42), ref(16, 0x42);
    EXPECT_EQ(decode(encode(random_key(16, 16, 2, 0, 1)), out, ref, 0, 0), 0);
    EXPECT_EQ(out, bytes(16, 0x42));
    EXPECT_EQ(ref, bytes(16, 0x42));
}

struct refusal {
    const char* name;
    bytes payload;
    int width;
    int height;
    // Size of the output and of the reference alike; 384 is exactly enough for 16 x 16.
    std::size_t buffer;
};

void PrintTo(const refusal& c, std::ostream* os) {
    *os << c.name;
}

class inhouse_refusal : public testing::TestWithParam<refusal> {};

TEST_P(inhouse_refusal, returns_minus_one_and_writes_nothing) {
    const auto& c = GetParam();
    // The known fill makes a stray write visible in either buffer.
    bytes out(c.buffer, 0x42), ref(c.buffer, 0x42);
    EXPECT_EQ(decode(c.payload, out, ref, c.width, c.height), -1);
    EXPECT_EQ(out, bytes(c.buffer, 0x42));
    EXPECT_EQ(ref, bytes(c.buffer, 0x42));
}

// Takes a valid 16 x 16 key frame and replaces the magic in bytes 0 to 3 and the mode in bytes 6
// and 7, low byte first. The rest stays intact, so a refusal can come only from those fields.
bytes with_header(std::uint8_t m0, std::uint8_t m1, std::uint8_t m2, std::uint8_t m3, std::uint16_t mode) {
    bytes p = encode(random_key(16, 16, 2, 0, 1));
    p[0] = m0;
    p[1] = m1;
    p[2] = m2;
    p[3] = m3;
    p[6] = static_cast<std::uint8_t>(mode);
    p[7] = static_cast<std::uint8_t>(mode >> 8);
    return p;
}

// Mode 256 is stored as bytes 0 and 1, so a decoder that looked at the low byte alone would take
// it for mode 0. The cut header has seven bytes and so lacks the mode's high byte, and 383 is one
// byte short of the picture.
INSTANTIATE_TEST_SUITE_P(
    all, inhouse_refusal,
    testing::Values(refusal{"wrong_magic", with_header(0x77, 0x19, 0x78, 0x18, 0), 16, 16, 384},
                    refusal{"mode_3", with_header(0x77, 0x19, 0x78, 0x19, 3), 16, 16, 384},
                    refusal{"mode_256", with_header(0x26, 0x09, 0x25, 0x12, 256), 16, 16, 384},
                    refusal{"header_cut", bytes{0x77, 0x19, 0x78, 0x19, 2, 0, 0}, 16, 16, 384},
                    refusal{"odd_width", encode(random_key(16, 16, 2, 0, 1)), 15, 16, 384},
                    refusal{"picture_larger_than_buffer", encode(random_key(16, 16, 2, 0, 1)), 16, 16, 383}),
    [](const testing::TestParamInfo<refusal>& info) { return std::string(info.param.name); });

// Every cut of a frame fails cleanly, and no read goes past the cut (the sanitizer sees that).
TEST(inhouse_codec, truncated_frames_fail_without_reading_past_the_payload) {
    const int w = 32, h = 32;
    for (bool key : {true, false}) {
        const bytes whole = encode(key ? random_key(w, h, 3, 1, 8) : random_delta(w, h, 3, 1, 8));
        // Runs from an empty payload to one byte short of the whole; the full length is left out
        // because it would decode.
        for (std::size_t cut = 0; cut < whole.size(); ++cut) {
            // A new vector of exactly the cut length, so that a read past it leaves the allocation
            // and the sanitizer can notice.
            const bytes part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
            bytes out(picture_bytes(w, h)), ref(picture_bytes(w, h), 0x10);
            const bytes ref_before = ref;
            EXPECT_EQ(decode(part, out, ref, w, h), -1) << (key ? "key" : "delta") << " cut at " << cut;
            // Holds for key frames too: a frame that fails must not replace the reference that
            // later deltas build on. The output picture is not checked here.
            EXPECT_EQ(ref, ref_before);
        }
    }
}

} // namespace
