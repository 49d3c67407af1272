/*
 * Checks the H.264 byte and bit handling of the tirvan library against hand-written bytes and by
 * round trips. The first tests compare whole completed frames, the emulation prevention bytes and
 * the units that splitting finds. The bit coding tests write with a bit_writer and read back with
 * a bit_reader in the same order, since the coded bits carry no field markers. The last tests
 * build parameter sets and slice headers field by field and hand them to the parsers, both within
 * and beyond the accepted ranges.
 */
#include "tirvan/annexb.h"
#include "tirvan/h264_syntax.h"

#include <gtest/gtest.h>

#include <tuple>

namespace {

using bytes = std::vector<std::uint8_t>;
using namespace tirvan;

// Starts from an empty buffer, so an expected value in the tests is the complete output, start
// codes included.
bytes completed(int host, int index, bool with_sets, const bytes& payload) {
    bytes out;
    complete_frame(host, index, with_sets, payload, out);
    return out;
}

TEST(AnnexB, FirstKeyFrameGetsTheHostsParameterSets) {
    const bytes payload{0, 0, 0, 1, 0x65, 0x88, 0x84};
    struct row {
        int host;
        int index;
        bytes expected;
    };
    // Each expected value is a sequence parameter set, a picture parameter set and the payload, in
    // that order, each behind a four-byte start code. For host 4 the payload's own 0 0 0 1 counts
    // as data: after two zeros a 3 goes in, giving 0 0 3 0 1 behind the added start code.
    const row rows[] = {
        {0, 0, {0, 0, 0, 1,    0x67, 0x42, 0x80, 0x1e, 0xf4, 0x05, 0x81, 0xe8, 0x80, 0,
                0, 0, 1, 0x68, 0xde, 0x3c, 0x80, 0,    0,    0,    1,    0x65, 0x88, 0x84}},
        {2, 5, {0, 0, 0, 1,    0x67, 0x42, 0x00, 0x1e, 0x9a, 0x74, 0x0b, 0x04, 0xb2, 0,
                0, 0, 1, 0x68, 0xce, 0x32, 0x28, 0,    0,    0,    1,    0x65, 0x88, 0x84}},
        // Host 4 payloads are bare NAL units: start code, then emulation prevention.
        {4, 3, {0,    0,    0, 1, 0x67, 0x42, 0x00, 0x1e, 0xe3, 0x50, 0x16, 0x02,
                0x48, 0x80, 0, 0, 0,    1,    0x68, 0xce, 0x3c, 0x80, 0,    0,
                0,    1,    0, 0, 3,    0,    1,    0x65, 0x88, 0x84}},
    };
    for (const auto& r : rows)
        EXPECT_EQ(completed(r.host, r.index, true, payload), r.expected) << "host " << r.host;
}

TEST(AnnexB, LaterFramesAndSelfContainedHostsPassThePayload) {
    const bytes payload{0, 0, 0, 1, 0x41, 0x9a, 0x00};
    for (int host : {0, 2})
        EXPECT_EQ(completed(host, 1, false, payload), payload);
    for (int host : {1, 3})
        EXPECT_EQ(completed(host, 1, true, payload), payload) << "no parameter sets for host " << host;
    // Without parameter sets host 4 still gets a start code and protection: 0 0 1 0x65 turns into
    // 0 0 3 1 0x65 behind 0 0 0 1.
    EXPECT_EQ(completed(4, 0, false, {0, 0, 1, 0x65}), (bytes{0, 0, 0, 1, 0, 0, 3, 1, 0x65}));
}

TEST(AnnexB, EmulationPreventionInsertsBeforeBytesBelowFour) {
    // An inserted 3 restarts the count of zeros, so five zeros need two insertions: 0 0 3 0 0 3 0.
    // Two zeros at the end stay as they are, because no byte follows them.
    const std::pair<bytes, bytes> cases[] = {
        {{0, 0, 0}, {0, 0, 3, 0}},
        {{0, 0, 3}, {0, 0, 3, 3}},
        {{0, 0, 4}, {0, 0, 4}},
        {{0, 0, 0, 0, 0}, {0, 0, 3, 0, 0, 3, 0}},
        {{0, 1, 0, 0, 2, 0}, {0, 1, 0, 0, 3, 2, 0}},
        {{0, 0}, {0, 0}},
    };
    for (const auto& [in, expected] : cases) {
        bytes out;
        h264::append_emulation_prevention(in, out);
        EXPECT_EQ(out, expected);
        EXPECT_EQ(h264::remove_emulation_prevention(out), in);
    }
}

// Every table entry must describe the picture size it is used for.
TEST(AnnexB, TableParameterSetsDescribeTheirSizes) {
    for (int host : {0, 2, 4}) {
        // The parsers take the bytes after the NAL header, so five bytes are skipped: the four of
        // the start code and the header byte.
        const auto pps = h264::parse_pps(picture_parameter_set(host).subspan(5));
        ASSERT_TRUE(pps) << host;
        EXPECT_FALSE(pps->entropy_coding_mode);
        for (int i = 0; i < picture_size_count; ++i) {
            const auto set = sequence_parameter_set(host, i);
            // Stops the test before subspan(5), which is undefined on a span shorter than five
            // bytes.
            ASSERT_GT(set.size(), 5u);
            const auto sps = h264::parse_sps(set.subspan(5));
            ASSERT_TRUE(sps) << host << " " << i;
            EXPECT_EQ(static_cast<int>(sps->width_mbs * 16), picture_sizes[i].width) << host << " " << i;
            // Map units equal macroblock rows of 16 lines only in frame-only streams, so this
            // check relies on frame_mbs_only below.
            EXPECT_EQ(static_cast<int>(sps->height_map_units * 16), picture_sizes[i].height)
                << host << " " << i;
            EXPECT_TRUE(sps->frame_mbs_only);
        }
    }
    EXPECT_TRUE(sequence_parameter_set(1, 0).empty());
    EXPECT_TRUE(sequence_parameter_set(0, 6).empty());
    EXPECT_EQ(size_index(704, 576), 3);
    EXPECT_EQ(size_index(640, 480), -1);
}

TEST(BitCoding, ExpGolombRoundTrips) {
    h264::bit_writer w;
    // 0xFFFFFFFE is the largest value whose code number plus one, 0xFFFFFFFF, still fits 32 bits.
    const std::uint32_t unsigned_values[] = {0, 1, 2, 3, 7, 8, 255, 65535, 0xFFFFFFFEu};
    const std::int32_t signed_values[] = {0, 1, -1, 2, -2, 1000, -1000, 0x7FFFFFFF};
    for (auto v : unsigned_values)
        w.ue(v);
    for (auto v : signed_values)
        w.se(v);
    w.bits(5, 3);
    w.trailing_bits();
    h264::bit_reader r(w.bytes());
    for (auto v : unsigned_values)
        EXPECT_EQ(r.ue(), v);
    for (auto v : signed_values)
        EXPECT_EQ(r.se(), v);
    EXPECT_EQ(r.bits(3), 5u);
    EXPECT_FALSE(r.failed());
}

TEST(BitCoding, ReadingPastTheEndFails) {
    const bytes data{0x00, 0x00};
    h264::bit_reader r(data);
    r.ue(); // 16 leading zeros and no end
    EXPECT_TRUE(r.failed());
    // Both inputs end before the required fields do, and the parsers must return nothing instead
    // of a partly filled set.
    EXPECT_FALSE(h264::parse_sps(bytes{0x42, 0x00}));
    EXPECT_FALSE(h264::parse_pps(bytes{}));
}

// Payloads dense in zeros and in the bytes below four: protected and read back whole, no start code
// left in the protected bytes, and units joined by start codes split back where they were joined.
TEST(AnnexB, LongUnitsDenseInZerosRoundTripAndSplitBack) {
    const std::uint8_t alphabet[] = {0, 0, 0, 1, 2, 3, 4, 0x65, 0xFF};
    // The fixed seed makes every run produce the same bytes, so a failure can be repeated.
    std::uint32_t seed = 12345;
    const auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    bytes stream;
    std::vector<std::pair<std::size_t, std::size_t>> units;
    for (std::size_t length : {1u, 7u, 64u, 333u, 4096u}) {
        bytes in(length);
        // The draw uses bits from 16 up, because the low bits of such a generator repeat after few
        // steps.
        for (auto& b : in)
            b = alphabet[next() >> 16 & 7];
        in.back() = 0x80; // a unit never ends in a zero
        bytes out;
        h264::append_emulation_prevention(in, out);
        EXPECT_EQ(h264::remove_emulation_prevention(out), in) << length;
        // Written as i + 2 < size, since size - 2 would wrap around for an output of one byte.
        for (std::size_t i = 0; i + 2 < out.size(); ++i)
            ASSERT_FALSE(out[i] == 0 && out[i + 1] == 0 && out[i + 2] < 3) << length << " at " << i;
        stream.insert(stream.end(), {0, 0, 0, 1});
        // Recorded after the start code and before the unit is appended, so the offset is that of
        // the unit's first byte: 4 for the first one.
        units.emplace_back(stream.size(), out.size());
        stream.insert(stream.end(), out.begin(), out.end());
    }
    const auto nals = h264::split_annexb(stream);
    ASSERT_EQ(nals.size(), units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        EXPECT_EQ(nals[i].offset, units[i].first) << i;
        EXPECT_EQ(nals[i].size, units[i].second) << i;
    }
}

TEST(AnnexB, SplitFindsUnitsBehindThreeAndFourByteStartCodes) {
    // The units start at 4, 10 and 16. The extra zero of the last four-byte start code must not
    // count towards the second unit, which stays at two bytes, and the protected 0 0 3 1 must not
    // split the third.
    const bytes s{0, 0, 0, 1, 0x67, 1, 2, 0, 0, 1, 0x68, 3, 0, 0, 0, 1, 0x65, 0, 0, 3, 1};
    const auto nals = h264::split_annexb(s);
    ASSERT_EQ(nals.size(), 3u);
    EXPECT_EQ(nals[0].offset, 4u);
    EXPECT_EQ(nals[0].size, 3u);
    EXPECT_EQ(nals[1].size, 2u);
    EXPECT_EQ(nals[2].size, 5u);
}

} // namespace

namespace {

TEST(BitCoding, CopiedBitsLandAtAnyWriterOffset) {
    // Long enough for the copy's whole words, short ends and partial bytes at every offset.
    std::vector<std::uint8_t> data{0xA5, 0x3C, 0xFF, 0x01, 0x80, 0x7E};
    // Brings the data to 29 bytes, or 232 bits.
    for (int i = 0; i < 23; ++i)
        data.push_back(static_cast<std::uint8_t>(i * 97 + 13));
    for (int lead = 0; lead < 8; ++lead)
        for (std::size_t from = 0; from < 12; from += 3)
            for (std::size_t to = from; to <= data.size() * 8; to += 7) {
                tirvan::h264::bit_writer w;
                // Moves the writer 0 to 7 bits off a byte boundary before the copy.
                w.bits(0, lead);
                // The range is half open: bit from is copied and bit to is not. The first round of
                // each inner loop has both equal and must copy nothing.
                w.copy_bits(data, from, to);
                w.trailing_bits();
                tirvan::h264::bit_reader r(w.bytes());
                r.bits(lead);
                tirvan::h264::bit_reader source(data);
                source.bits(static_cast<int>(from));
                for (std::size_t i = from; i < to; ++i)
                    ASSERT_EQ(r.bit(), source.bit()) << lead << " " << from << " " << to << " " << i;
                // The stop bit directly behind the copied bits shows that the copy wrote no bit
                // too many.
                EXPECT_TRUE(r.bit()) << "stop bit";
            }
}

} // namespace

namespace {

using namespace tirvan::h264;

// Builds the bytes parse_sps expects, without start code or NAL header. The order of the writes is
// the syntax itself, so a field moved or left out shifts the meaning of all that follow. Sizes are
// coded minus one: a width of 43 means 44 macroblocks, or 704 pixels.
std::vector<std::uint8_t> sps_rbsp(std::uint32_t log2_frame_minus4, std::uint32_t poc_type,
                                   std::uint32_t width_minus1) {
    bit_writer w;
    w.bits(66, 8);
    w.bits(0, 8);
    w.bits(30, 8);
    w.ue(0);
    w.ue(log2_frame_minus4);
    w.ue(poc_type);
    // Order count type 0 has one more field here and type 2 has none. Type 1 would need further
    // fields that this helper does not write.
    if (poc_type == 0)
        w.ue(0);
    w.ue(1);
    w.bit(false);
    w.ue(width_minus1);
    w.ue(14);
    w.bit(true);
    w.bit(false);
    w.bit(false);
    w.bit(false);
    w.trailing_bits();
    return w.bytes();
}

TEST(ParameterSets, OutOfRangeFieldsAreRefused) {
    EXPECT_TRUE(parse_sps(sps_rbsp(0, 0, 43)));
    EXPECT_TRUE(parse_sps(sps_rbsp(12, 2, 43)));
    // The refused values lie just past the limits: 12 gives a 16-bit frame number and passes, 13
    // does not, and order count types end at 2.
    EXPECT_FALSE(parse_sps(sps_rbsp(13, 0, 43)));
    EXPECT_FALSE(parse_sps(sps_rbsp(0, 3, 43)));
    EXPECT_FALSE(parse_sps(sps_rbsp(0, 0, 5000)));

    auto pps_rbsp = [](std::int32_t qp_minus26) {
        bit_writer w;
        w.ue(0);
        w.ue(0);
        w.bits(0, 2);
        w.ue(0);
        w.ue(0);
        w.ue(0);
        w.bits(0, 3);
        w.se(qp_minus26);
        w.se(0);
        w.se(0);
        // Three flags in one write: 4 is binary 100, so the first is set and the other two are
        // clear.
        w.bits(4, 3);
        w.trailing_bits();
        return w.bytes();
    };
    EXPECT_TRUE(parse_pps(pps_rbsp(0)));
    // Adding 26 to this value would overflow 32 bits, so it tests more than the plain limit. The
    // next case gives 26 + 26 = 52, one above the highest QP of 51.
    EXPECT_FALSE(parse_pps(pps_rbsp(0x7FFFFFFF)));
    EXPECT_FALSE(parse_pps(pps_rbsp(26)));
}

// Fields the recorders' encoders may use beyond what x264 writes survive a parse of a written
// header: list modifications, weights and memory management operations.
TEST(SliceHeader, WrittenHeadersParseBack) {
    sps seq;
    // These widths bound the values below: 5 bits hold a frame_num up to 31, so 19 fits, and 6
    // bits hold a poc_lsb up to 63, so 38 fits.
    seq.log2_max_frame_num = 5;
    seq.poc_type = 0;
    seq.log2_max_poc_lsb = 6;
    seq.width_mbs = 22;
    seq.height_map_units = 18;
    pps pic;
    // Each flag switches on optional slice header fields, so writer and parser must be given the
    // same sets.
    pic.weighted_pred = true;
    pic.deblocking_filter_control_present = true;
    pic.bottom_field_pic_order_present = true;
    pic.redundant_pic_cnt_present = true;

    slice_header h;
    h.nal_unit_type = 1;
    h.nal_ref_idc = 2;
    h.first_mb = 17;
    h.slice_type = 5;
    h.frame_num = 19;
    h.poc_lsb = 38;
    h.delta_poc_bottom = -3;
    h.redundant_pic_cnt = 1;
    h.num_ref_idx_override = true;
    h.num_ref_idx_l0 = 2;
    h.ref_list_mod_flag[0] = true;
    // The closing entry with idc 3 is part of the list, which is why three entries are expected
    // back.
    h.ref_list_mod[0] = {{0, 4}, {2, 1}, {3, 0}};
    h.has_pred_weight = true;
    h.luma_log2_weight_denom = 5;
    h.chroma_log2_weight_denom = 3;
    weight_entry e;
    e.luma_flag = true;
    e.luma_weight = 33;
    e.luma_offset = -4;
    e.chroma_flag = true;
    e.chroma = {7, -1, 9, 2};
    // One entry for each of the two references in num_ref_idx_l0; the second keeps its defaults.
    h.weights[0] = {e, weight_entry{}};
    h.adaptive_ref_pic_marking = true;
    // Operation 3 uses both operands, while 6 uses the second, so its 4 is checked in b.
    h.mmcos = {{1, 3, 0}, {3, 2, 1}, {6, 0, 4}};
    h.slice_qp_delta = -7;
    h.disable_deblocking_filter_idc = 2;
    h.slice_alpha_c0_offset_div2 = -2;
    h.slice_beta_offset_div2 = 3;

    bit_writer w;
    write_slice_header(w, h, seq, pic);
    // Read back after the header, this pattern shows that the parser stopped exactly at the first
    // bit of slice data.
    w.bits(0x2A5, 10); // some slice data
    w.trailing_bits();
    bit_reader r(w.bytes());
    const auto back = parse_slice_header(r, w.bytes(), seq, pic);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->first_mb, 17u);
    EXPECT_EQ(back->frame_num, 19u);
    EXPECT_EQ(back->poc_lsb, 38u);
    EXPECT_EQ(back->delta_poc_bottom, -3);
    EXPECT_EQ(back->num_ref_idx_l0, 2u);
    ASSERT_EQ(back->ref_list_mod[0].size(), 3u);
    EXPECT_EQ(back->ref_list_mod[0][1].idc, 2u);
    EXPECT_EQ(back->ref_list_mod[0][1].value, 1u);
    ASSERT_EQ(back->weights[0].size(), 2u);
    EXPECT_EQ(back->weights[0][0].chroma, e.chroma);
    EXPECT_EQ(back->weights[0][0].luma_offset, -4);
    ASSERT_EQ(back->mmcos.size(), 3u);
    EXPECT_EQ(back->mmcos[1].a, 2u);
    EXPECT_EQ(back->mmcos[1].b, 1u);
    EXPECT_EQ(back->mmcos[2].b, 4u);
    EXPECT_EQ(back->slice_qp_delta, -7);
    EXPECT_EQ(back->slice_beta_offset_div2, 3);
    EXPECT_EQ(r.bits(10), 0x2A5u);

    // As a non-reference picture the marking is left out and the slice data follows at once.
    h.nal_ref_idc = 0;
    bit_writer w2;
    // The header still holds its three marking operations, so the writer has to drop them on
    // account of nal_ref_idc alone. If it wrote them, the parser would take their bits for the
    // fields that follow.
    write_slice_header(w2, h, seq, pic);
    w2.bits(0x2A5, 10);
    w2.trailing_bits();
    bit_reader r2(w2.bytes());
    const auto non_ref = parse_slice_header(r2, w2.bytes(), seq, pic);
    ASSERT_TRUE(non_ref);
    EXPECT_TRUE(non_ref->mmcos.empty());
    EXPECT_EQ(r2.bits(10), 0x2A5u);
}

} // namespace
