#include "test_support/av_fixtures.h"
#include "frame_decoder.h"
#include "mpeg4_header.h"

#include <gtest/gtest.h>

#include <xvid.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

using bytes = std::vector<std::uint8_t>;

class bit_sink {
public:
    void put(std::uint32_t value, int count) {
        for (int i = count - 1; i >= 0; --i) {
            if (used_ % 8 == 0)
                data_.push_back(0);
            if (((value >> i) & 1u) != 0)
                data_.back() = static_cast<std::uint8_t>(data_.back() | (0x80u >> (used_ % 8)));
            ++used_;
        }
    }
    bytes done() {
        while (used_ % 8 != 0)
            put(1, 1); // stuffing
        return data_;
    }

private:
    bytes data_;
    std::size_t used_ = 0;
};

struct layer_fields {
    int width = 352;
    int height = 240;
    bool identifier = false;
    bool extended_aspect = false;
    bool control_parameters = false;
    bool buffer_verifier = false;
    std::uint32_t resolution = 30000;
    bool fixed_rate = false;
    int sprite = 0; // 1 static, 2 global motion (layer version 2 only)
    bool not_8_bit = false;
    bool mpeg_quant = false;
};

// A video object sequence, object and layer header with the optional fields the layer header
// may carry, as a recorder's stream starts.
bytes layer_header(const layer_fields& f) {
    bytes out = {0x00, 0x00, 0x01, 0xB0, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x20};
    bit_sink s;
    s.put(0, 1); // random accessible
    s.put(1, 8); // simple object
    s.put(f.identifier ? 1 : 0, 1);
    if (f.identifier)
        s.put((2u << 3) | 1u, 7);
    s.put(f.extended_aspect ? 15 : 1, 4);
    if (f.extended_aspect)
        s.put(0x0B0A, 16);
    s.put(f.control_parameters ? 1 : 0, 1);
    if (f.control_parameters) {
        s.put(1, 2); // 4:2:0
        s.put(1, 1); // low delay
        s.put(f.buffer_verifier ? 1 : 0, 1);
        if (f.buffer_verifier)
            for (int bits : {15, 1, 15, 1, 15, 1, 3, 11, 1, 15, 1})
                s.put(bits == 1 ? 1u : 0x155u & ((1u << bits) - 1), bits);
    }
    s.put(0, 2); // rectangular
    s.put(1, 1);
    s.put(f.resolution, 16);
    s.put(1, 1);
    s.put(f.fixed_rate ? 1 : 0, 1);
    if (f.fixed_rate)
        s.put(1001, 15); // 15 bits for a resolution of 30000
    s.put(1, 1);
    s.put(static_cast<std::uint32_t>(f.width), 13);
    s.put(1, 1);
    s.put(static_cast<std::uint32_t>(f.height), 13);
    s.put(1, 1);
    s.put(0, 1); // progressive
    s.put(1, 1); // no overlapped block motion compensation
    s.put(static_cast<std::uint32_t>(f.sprite), f.identifier ? 2 : 1);
    if (f.sprite == 1)
        for (int i = 0; i < 4; ++i) {
            s.put(0x0AAA, 13); // sprite width, height, left, top
            s.put(1, 1);
        }
    if (f.sprite == 1 || f.sprite == 2) {
        s.put(3, 6); // warping points
        s.put(2, 2); // warping accuracy
        s.put(1, 1); // brightness change
        if (f.sprite == 1)
            s.put(1, 1); // low latency sprite
    }
    s.put(f.not_8_bit ? 1 : 0, 1);
    if (f.not_8_bit) {
        s.put(5, 4); // quantiser precision
        s.put(8, 4); // bits per pixel
    }
    s.put(f.mpeg_quant ? 1 : 0, 1);
    // The fields behind it start with the opposite bit, so that a reading one bit off shows.
    if (f.mpeg_quant) {
        s.put(0, 1); // no intra matrix
        s.put(0, 1); // no inter matrix
    }
    if (f.identifier)
        s.put(0, 1); // no quarter pixels
    s.put(1, 1);     // no complexity estimation
    s.put(1, 1);     // no resync markers
    s.put(0, 1);     // no data partitioning
    if (f.identifier)
        s.put(0, 2); // no new prediction, no reduced resolution
    s.put(0, 1);     // no scalability
    const bytes tail = s.done();
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
}

// The size the MPEG-4 decoder itself reads from a header.
std::pair<int, int> decoder_reading(const bytes& header) {
    xvid_gbl_init_t init;
    std::memset(&init, 0, sizeof init);
    init.version = XVID_VERSION;
    xvid_global(nullptr, XVID_GBL_INIT, &init, nullptr);
    xvid_dec_create_t create;
    std::memset(&create, 0, sizeof create);
    create.version = XVID_VERSION;
    create.num_threads = 1;
    if (xvid_decore(nullptr, XVID_DEC_CREATE, &create, nullptr) < 0)
        return {-1, -1};
    bytes padded = header;
    padded.resize(header.size() + 64, 0);
    xvid_dec_frame_t frame;
    std::memset(&frame, 0, sizeof frame);
    frame.version = XVID_VERSION;
    frame.bitstream = padded.data();
    frame.length = static_cast<int>(header.size());
    frame.output.csp = XVID_CSP_NULL;
    xvid_dec_stats_t stats;
    std::memset(&stats, 0, sizeof stats);
    stats.version = XVID_VERSION;
    xvid_decore(create.handle, XVID_DEC_DECODE, &frame, &stats);
    xvid_decore(create.handle, XVID_DEC_DESTROY, nullptr, nullptr);
    if (stats.type != XVID_TYPE_VOL)
        return {-1, -1};
    return {stats.data.vol.width, stats.data.vol.height};
}

// Every optional field of the layer header moves the size bits; the reading matches the
// decoder's own for each combination.
TEST(mpeg4_header, claimed_size_is_read_where_the_decoder_reads_it) {
    for (int mask = 0; mask < 32; ++mask) {
        layer_fields f;
        f.width = 176 + 2 * mask;
        f.height = 144 + 2 * mask;
        f.identifier = (mask & 1) != 0;
        f.extended_aspect = (mask & 2) != 0;
        f.control_parameters = (mask & 4) != 0;
        f.buffer_verifier = (mask & 12) == 12;
        f.fixed_rate = (mask & 16) != 0;
        SCOPED_TRACE(mask);
        const bytes header = layer_header(f);
        const auto sizes = codecs::mpeg4_claimed_sizes(header.data(), header.size());
        ASSERT_EQ(sizes.size(), 1u);
        EXPECT_EQ(sizes[0].width, f.width);
        EXPECT_EQ(sizes[0].height, f.height);
        EXPECT_EQ(decoder_reading(header), std::make_pair(f.width, f.height));
    }
    // libavcodec's encoder writes the header of a real stream.
    const bytes real = av_test::encode("mpeg4", 704, 576, 1, 1, "yuv420p", 12).at(0);
    const auto sizes = codecs::mpeg4_claimed_sizes(real.data(), real.size());
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(sizes[0].width, 704);
    EXPECT_EQ(sizes[0].height, 576);
}

// Behind the size the layer header tells its quantisation, after the fields that may come before
// it: sprites of either kind, a sample depth other than 8 bits. Real encoders' headers say the
// quantisation they were asked for.
TEST(mpeg4_header, quantisation_is_read_behind_the_optional_fields) {
    struct row {
        bool identifier;
        int sprite;
        bool not_8_bit;
        bool mpeg_quant;
    };
    const row rows[] = {
        {false, 0, false, false}, {false, 0, false, true},  {true, 0, false, true},  {true, 0, false, false},
        {false, 1, false, true},  {false, 1, false, false}, {true, 1, true, true},   {true, 2, false, true},
        {true, 2, false, false},  {false, 0, true, true},   {false, 0, true, false}, {true, 2, true, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << "version " << (r.identifier ? 2 : 1) << " sprite " << r.sprite
                                        << (r.not_8_bit ? " not 8 bits" : "") << " mpeg " << r.mpeg_quant);
        layer_fields f;
        f.identifier = r.identifier;
        f.sprite = r.sprite;
        f.not_8_bit = r.not_8_bit;
        f.mpeg_quant = r.mpeg_quant;
        const bytes header = layer_header(f);
        const auto sizes = codecs::mpeg4_claimed_sizes(header.data(), header.size());
        ASSERT_EQ(sizes.size(), 1u);
        EXPECT_EQ(sizes[0].width, f.width);
        EXPECT_EQ(sizes[0].mpeg_quant, r.mpeg_quant);
    }
    for (const char* encoder : {"mpeg4", "libxvid"})
        for (const bool mpeg : {false, true}) {
            SCOPED_TRACE(testing::Message() << encoder << " mpeg " << mpeg);
            const bytes real =
                av_test::encode(encoder, 352, 288, 1, 1, "yuv420p", 12, mpeg ? "mpeg_quant=1" : "").at(0);
            const auto sizes = codecs::mpeg4_claimed_sizes(real.data(), real.size());
            ASSERT_EQ(sizes.size(), 1u);
            EXPECT_EQ(sizes[0].mpeg_quant, mpeg);
        }
}

// The process's peak resident memory in kB, from its status file; `reset` starts a new peak.
long peak_resident_kb(bool reset) {
    if (reset)
        std::ofstream("/proc/self/clear_refs") << "5";
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

// A header claiming a picture larger than the channel buffers is refused before the decoder is
// handed the payload: the decoder never allocates and clears memory for the claimed size (an
// 8190 x 8190 claim made it touch hundreds of megabytes).
TEST(mpeg4_header, front_end_refuses_claimed_sizes_above_the_buffers) {
    struct claim {
        int width;
        int height;
    };
    codecs::frame_decoder_library lib;
    bytes out(decoder_buffer_bytes, 0);
    bytes ref(decoder_buffer_bytes, 0);
    {
        layer_fields f;
        f.width = 8190;
        f.height = 8190;
        const bytes header = layer_header(f);
        const long before = peak_resident_kb(true);
        ASSERT_GT(before, 0);
        EXPECT_EQ(lib.decode(header.data(), out.data(), ref.data(), 0, 0, static_cast<int>(header.size()), 0),
                  -1);
        EXPECT_LT(peak_resident_kb(false) - before, 64 * 1024) << "kB touched for a refused picture";
    }
    for (const claim c : {claim{1024, 768}, claim{1026, 768}, claim{1024, 770}, claim{8190, 8190}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        layer_fields f;
        f.width = c.width;
        f.height = c.height;
        const bytes header = layer_header(f);
        const auto sizes = codecs::mpeg4_claimed_sizes(header.data(), header.size());
        ASSERT_EQ(sizes.size(), 1u);
        EXPECT_EQ(sizes[0].width, c.width);
        EXPECT_EQ(sizes[0].height, c.height);
        // A header alone writes no picture either way.
        EXPECT_EQ(lib.decode(header.data(), out.data(), ref.data(), 0, 0, static_cast<int>(header.size()), 0),
                  -1);
    }
    // Truncated headers read the missing bits as zeros, as the decoder does: three bytes short ends
    // within the height.
    layer_fields f;
    f.width = 8190;
    const bytes header = layer_header(f);
    const auto cut = codecs::mpeg4_claimed_sizes(header.data(), header.size() - 3);
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_EQ(cut[0].width, 8190);
    EXPECT_EQ(cut[0].height, 0);
}

// Layer headers are found wherever their start code lies: at the payload's first byte, after
// other start codes and picture data, twice in one payload, and with the start code's last byte
// as the payload's last; near misses (one zero short, a code outside 20..2F) are no headers.
TEST(mpeg4_header, layer_start_codes_are_found_anywhere_in_the_payload) {
    layer_fields small;
    small.width = 176;
    small.height = 144;
    layer_fields large;
    large.width = 704;
    large.height = 576;
    const bytes a = layer_header(small);
    const bytes b = layer_header(large);
    const bytes layer_a(a.begin() + 9, a.end()); // 00 00 01 20 and the layer's fields
    const auto join = [](std::initializer_list<bytes> parts) {
        bytes out;
        for (const auto& p : parts)
            out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    const bytes noise = {0x00, 0x01, 0x20, 0x00, 0x00, 0x01, 0x30, 0x00, 0x00, 0x00, 0x01, 0xB6, 0x55, 0x00};
    struct row {
        const char* name;
        bytes payload;
        std::vector<int> widths;
    };
    const row rows[] = {
        {"layer at the first byte", layer_a, {176}},
        {"after sequence and object codes", a, {176}},
        {"two layers among near misses", join({noise, a, noise, b, noise}), {176, 704}},
        {"start code ending the payload", join({noise, {0x00, 0x00, 0x01, 0x2F}}), {0}},
        {"near misses only", noise, {}},
        {"three bytes", {0x00, 0x00, 0x01}, {}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const auto sizes = codecs::mpeg4_claimed_sizes(r.payload.data(), r.payload.size());
        ASSERT_EQ(sizes.size(), r.widths.size());
        for (std::size_t i = 0; i < sizes.size(); ++i)
            EXPECT_EQ(sizes[i].width, r.widths[i]);
    }
}

} // namespace
