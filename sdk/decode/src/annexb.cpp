/*
 * Turns a recorder's raw payload into an H.264 byte stream the decoder can take. The caller first
 * maps the picture size to an index, which picks the column of the SPS table, while the host type
 * picks the row. On request the matching SPS and PPS go in front of the payload, so that the
 * decoder knows them before the first slice. The tables are constant, so the returned spans stay
 * valid while the program runs.
 */
#include "tirvan/annexb.h"

#include "tirvan/h264_syntax.h"

namespace tirvan {

namespace {

using bytes = std::vector<std::uint8_t>;

// Parameter sets of the recorders that leave them out of their key frames, per host type (0, 2,
// 4) and picture size.
const bytes sps_table[3][picture_size_count] = {
    {
        {0, 0, 0, 1, 0x67, 0x42, 0x80, 0x1e, 0xf4, 0x05, 0x81, 0xe8, 0x80},
        {0, 0, 0, 1, 0x67, 0x42, 0x80, 0x1e, 0xf4, 0x05, 0x83, 0xe2},
        {0, 0, 0, 1, 0x67, 0x42, 0x80, 0x1e, 0xf4, 0x0b, 0x0f, 0x88},
        {0, 0, 0, 1, 0x67, 0x42, 0x80, 0x1e, 0xf4, 0x05, 0x80, 0x92, 0x20},
        {0, 0, 0, 1, 0x67, 0x42, 0x80, 0x1e, 0xf4, 0x05, 0x81, 0x28, 0x80},
        {0, 0, 0, 1, 0x67, 0x42, 0x80, 0x1e, 0xf4, 0x0b, 0x04, 0xa2},
    },
    {
        {0, 0, 0, 1, 0x67, 0x42, 0x00, 0x1e, 0x9a, 0x74, 0x05, 0x81, 0xec, 0x80},
        {0, 0, 0, 1, 0x67, 0x42, 0x00, 0x1e, 0x9a, 0x74, 0x05, 0x83, 0xf2},
        {0, 0, 0, 1, 0x67, 0x42, 0x00, 0x1e, 0x9a, 0x74, 0x0b, 0x0f, 0xc8},
        {0, 0, 0, 1, 0x67, 0x42, 0x00, 0x1e, 0x9a, 0x74, 0x05, 0x80, 0x93, 0x20},
        {0, 0, 0, 1, 0x67, 0x42, 0x00, 0x1e, 0x9a, 0x74, 0x05, 0x81, 0x2c, 0x80},
        {0, 0, 0, 1, 0x67, 0x42, 0x00, 0x1e, 0x9a, 0x74, 0x0b, 0x04, 0xb2},
    },
    {
        {0, 0, 0, 1, 0x67, 0x42, 0x00, 0x1e, 0xe3, 0x50, 0x16, 0x07, 0xa2},
        {0, 0, 0, 1, 0x67, 0x42, 0x00, 0x1e, 0xe3, 0x50, 0x16, 0x0f, 0x88},
        {0, 0, 0, 1, 0x67, 0x42, 0x00, 0x1e, 0xe3, 0x50, 0x2c, 0x3e, 0x20},
        {0, 0, 0, 1, 0x67, 0x42, 0x00, 0x1e, 0xe3, 0x50, 0x16, 0x02, 0x48, 0x80},
        {0, 0, 0, 1, 0x67, 0x42, 0x00, 0x1e, 0xe3, 0x50, 0x16, 0x04, 0xa2},
        {0, 0, 0, 1, 0x67, 0x42, 0x00, 0x1e, 0xe3, 0x50, 0x2c, 0x12, 0x88},
    },
};

// One PPS serves every picture size of a host type, as a PPS carries no dimensions.
const bytes pps_table[3] = {
    {0, 0, 0, 1, 0x68, 0xde, 0x3c, 0x80},
    {0, 0, 0, 1, 0x68, 0xce, 0x32, 0x28},
    {0, 0, 0, 1, 0x68, 0xce, 0x3c, 0x80},
};

// Host types 1 and 3 have no row: the lookups then return empty spans and nothing is put before
// the payload.
int table_row(int host_type) {
    switch (host_type) {
        case 0:
            return 0;
        case 2:
            return 1;
        case 4:
            return 2;
        default:
            return -1;
    }
}

} // namespace

// Only an exact match counts; 704 x 480 and 480 x 704 are different sizes. The decode slots also
// choose their decoder by this index.
int size_index(int width, int height) {
    for (int i = 0; i < picture_size_count; ++i)
        if (picture_sizes[i].width == width && picture_sizes[i].height == height)
            return i;
    return -1;
}

std::span<const std::uint8_t> sequence_parameter_set(int host_type, int index) {
    const int row = table_row(host_type);
    if (row < 0 || index < 0 || index >= picture_size_count)
        return {};
    return sps_table[row][index];
}

std::span<const std::uint8_t> picture_parameter_set(int host_type) {
    const int row = table_row(host_type);
    if (row < 0)
        return {};
    return pps_table[row];
}

// Appends to out without clearing it, so the caller empties the buffer between frames.
void complete_frame(int host_type, int index, bool with_parameter_sets, std::span<const std::uint8_t> payload,
                    std::vector<std::uint8_t>& out) {
    if (with_parameter_sets) {
        const auto sps = sequence_parameter_set(host_type, index);
        const auto pps = picture_parameter_set(host_type);
        out.insert(out.end(), sps.begin(), sps.end());
        out.insert(out.end(), pps.begin(), pps.end());
    }
    if (host_type == 4) {
        static constexpr std::uint8_t start_code[] = {0, 0, 0, 1};
        out.insert(out.end(), std::begin(start_code), std::end(start_code));
        // This payload is a bare NAL unit, so bytes that would imitate a start code are escaped: 0
        // 0 1 becomes 0 0 3 1.
        h264::append_emulation_prevention(payload, out);
    } else {
        out.insert(out.end(), payload.begin(), payload.end());
    }
}

} // namespace tirvan
