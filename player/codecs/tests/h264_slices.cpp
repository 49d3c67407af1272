/*
 * Writes H.264 slices bit by bit and works out the picture a decoder should show for them. A bit
 * writer collects the header fields and macroblocks; both slice builders walk the macroblocks in
 * raster order and share one routine for raw samples. The expected picture is built with the same
 * raster numbering and plane layout, so a change to either must be made in both. Pictures are
 * taken to be whole macroblocks in size, since the counts divide by 16 and drop any remainder.
 */
#include "h264_slices.h"

#include <random>

namespace h264_test {

namespace {

// Packs bits most significant first. A byte reaches bytes_ only when its eighth bit arrives, so
// the writer must be aligned before the bytes are taken.
class bit_writer {
public:
    void bit(unsigned b) {
        current_ = static_cast<std::uint8_t>((current_ << 1) | (b & 1));
        if (++count_ == 8) {
            bytes_.push_back(current_);
            current_ = 0;
            count_ = 0;
        }
    }
    void bits(std::uint32_t value, int n) {
        for (int i = n - 1; i >= 0; --i)
            bit((value >> i) & 1);
    }
    // Exp-Golomb code: value + 1 in binary, after one zero fewer than it has digits. For 7, v is 8
    // and len is 3, giving 000 1000; for 0 it is the single bit 1.
    void ue(std::uint32_t value) {
        const std::uint32_t v = value + 1;
        int len = 0;
        while ((v >> len) > 1)
            ++len;
        bits(0, len);
        bits(v, len + 1);
    }
    // Positive values take the odd codes and the rest the even ones: 0, 1, -1, 2 become 0, 1, 2,
    // 3.
    void se(int value) {
        ue(value <= 0 ? static_cast<std::uint32_t>(-2 * value) : static_cast<std::uint32_t>(2 * value - 1));
    }
    void align_zero() {
        while (count_ != 0)
            bit(0);
    }
    void byte(std::uint8_t b) { bits(b, 8); }
    // Ends the NAL unit with a stop bit and zero padding; if already aligned, this adds a whole
    // byte 0x80.
    std::vector<std::uint8_t> trailing() {
        bit(1);
        align_zero();
        return bytes_;
    }

private:
    std::vector<std::uint8_t> bytes_;
    std::uint8_t current_ = 0;
    int count_ = 0;
};

// Raw samples must start on a byte boundary, hence the zero bits first. Then come 256 luma and
// twice 64 chroma bytes, 384 in all.
void pcm_macroblock(bit_writer& w, const picture& pic, int mb_x, int mb_y) {
    w.align_zero();
    const int luma = pic.width * pic.height;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            w.byte(pic.planes[static_cast<std::size_t>((mb_y * 16 + y) * pic.width + mb_x * 16 + x)]);
    for (int plane = 0; plane < 2; ++plane)
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                w.byte(pic.planes[static_cast<std::size_t>(luma + plane * luma / 4 +
                                                           (mb_y * 8 + y) * (pic.width / 2) + mb_x * 8 + x)]);
}

} // namespace

picture make_picture(int width, int height, unsigned seed) {
    picture pic{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width * height * 3 / 2))};
    std::mt19937 rng(seed);
    for (std::size_t i = 0; i < pic.planes.size(); ++i) {
        // Stretches of 00 00 0x force emulation prevention inside the PCM samples.
        if ((i / 97) % 5 == 0)
            pic.planes[i] = static_cast<std::uint8_t>(i % 3 == 2 ? rng() % 4 : 0);
        else
            pic.planes[i] = static_cast<std::uint8_t>((i * (seed + 3) + rng() % 16) & 0xFF);
    }
    return pic;
}

std::vector<std::uint8_t> idr_slice(const picture& pic) {
    bit_writer w;
    w.byte(0x65); // nal_ref_idc 3, IDR
    w.ue(0);      // first_mb_in_slice
    w.ue(7);      // I slice
    w.ue(0);      // pic_parameter_set_id
    w.bits(0, 4); // frame_num
    w.ue(0);      // idr_pic_id
    // The width of this field and of frame_num is set by the parameter sets, so it must change
    // with them.
    w.bits(0, 16);
    w.bit(0); // no_output_of_prior_pics_flag
    w.bit(0); // long_term_reference_flag
    w.se(0);  // slice_qp_delta
    // With the loop filter off no macroblock edge is smoothed, so the expected picture stays a
    // plain copy of samples.
    w.ue(1);  // no deblocking
    const int cols = pic.width / 16;
    const int rows = pic.height / 16;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x) {
            w.ue(25); // I_PCM
            pcm_macroblock(w, pic, x, y);
        }
    return w.trailing();
}

// Needs one entry in coded for each macroblock, in raster order.
std::vector<std::uint8_t> non_reference_slice(const picture& pic, const std::vector<bool>& coded) {
    bit_writer w;
    w.byte(0x01); // nal_ref_idc 0, non-IDR slice
    w.ue(0);
    w.ue(5); // P slice
    w.ue(0);
    w.bits(1, 4); // frame_num
    w.bits(2, 16);
    w.bit(0); // num_ref_idx_active_override_flag
    w.bit(0); // ref_pic_list_modification_flag_l0
    w.se(0);
    w.ue(1);
    const int cols = pic.width / 16;
    const int count = cols * (pic.height / 16);
    std::uint32_t skipped = 0;
    for (int n = 0; n < count; ++n) {
        if (!coded[static_cast<std::size_t>(n)]) {
            ++skipped;
            continue;
        }
        // A skip run precedes each coded macroblock, even when it is 0: coded = 0 0 1 1 0 writes
        // run 2, samples, run 0, samples, run 1.
        w.ue(skipped);
        skipped = 0;
        // In a P slice the first five types are inter types, so intra types are shifted by 5.
        w.ue(5 + 25); // I_PCM in a P slice
        pcm_macroblock(w, pic, n % cols, n / cols);
    }
    if (skipped > 0)
        w.ue(skipped);
    return w.trailing();
}

picture apply_slice(const picture& reference, const picture& pic, const std::vector<bool>& coded) {
    // Starting from the reference makes skipped macroblocks right without further work, as no
    // motion is ever coded.
    picture out = reference;
    const int cols = pic.width / 16;
    const int luma = pic.width * pic.height;
    for (std::size_t n = 0; n < coded.size(); ++n) {
        if (!coded[n])
            continue;
        const int mx = static_cast<int>(n) % cols;
        const int my = static_cast<int>(n) / cols;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const std::size_t at = static_cast<std::size_t>((my * 16 + y) * pic.width + mx * 16 + x);
                out.planes[at] = pic.planes[at];
            }
        for (int plane = 0; plane < 2; ++plane)
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x) {
                    const std::size_t at = static_cast<std::size_t>(
                        luma + plane * luma / 4 + (my * 8 + y) * (pic.width / 2) + mx * 8 + x);
                    out.planes[at] = pic.planes[at];
                }
    }
    return out;
}

} // namespace h264_test
