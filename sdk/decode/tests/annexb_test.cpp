#include "tirvan/annexb.h"
#include "tirvan/h264_syntax.h"

#include <gtest/gtest.h>

#include <tuple>

namespace {

using bytes = std::vector<std::uint8_t>;
using namespace tirvan;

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
    EXPECT_EQ(completed(4, 0, false, {0, 0, 1, 0x65}), (bytes{0, 0, 0, 1, 0, 0, 3, 1, 0x65}));
}

TEST(AnnexB, EmulationPreventionInsertsBeforeBytesBelowFour) {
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
        const auto pps = h264::parse_pps(picture_parameter_set(host).subspan(5));
        ASSERT_TRUE(pps) << host;
        EXPECT_FALSE(pps->entropy_coding_mode);
        for (int i = 0; i < picture_size_count; ++i) {
            const auto set = sequence_parameter_set(host, i);
            ASSERT_GT(set.size(), 5u);
            const auto sps = h264::parse_sps(set.subspan(5));
            ASSERT_TRUE(sps) << host << " " << i;
            EXPECT_EQ(static_cast<int>(sps->width_mbs * 16), picture_sizes[i].width) << host << " " << i;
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
    EXPECT_FALSE(h264::parse_sps(bytes{0x42, 0x00}));
    EXPECT_FALSE(h264::parse_pps(bytes{}));
}

TEST(AnnexB, SplitFindsUnitsBehindThreeAndFourByteStartCodes) {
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
    const std::vector<std::uint8_t> data{0xA5, 0x3C, 0xFF, 0x01, 0x80, 0x7E};
    for (int lead = 0; lead < 8; ++lead)
        for (std::size_t from = 0; from < 12; from += 3)
            for (std::size_t to = from; to <= data.size() * 8; to += 7) {
                tirvan::h264::bit_writer w;
                w.bits(0, lead);
                w.copy_bits(data, from, to);
                w.trailing_bits();
                tirvan::h264::bit_reader r(w.bytes());
                r.bits(lead);
                tirvan::h264::bit_reader source(data);
                source.bits(static_cast<int>(from));
                for (std::size_t i = from; i < to; ++i)
                    ASSERT_EQ(r.bit(), source.bit()) << lead << " " << from << " " << to << " " << i;
                EXPECT_TRUE(r.bit()) << "stop bit";
            }
}

} // namespace
