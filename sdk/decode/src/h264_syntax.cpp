/*
 * Reads and rewrites H.264 parameter sets and slice headers at bit level, so that a slice can be
 * given a new header while its coded data stays the same. A byte stream is first split into NAL
 * units, and emulation prevention is removed before any bit is parsed. The SPS and PPS must be
 * parsed before a slice header, because they decide which header fields exist and how wide they
 * are. The slice parser leaves its reader on the first bit of slice data, and the copy step
 * carries on from there after the new header has been written. Emulation prevention is added back
 * last, on the finished bytes.
 */
#include "tirvan/h264_syntax.h"

#include "h264/emulation_prevention.h"

#include <cstring>

namespace tirvan::h264 {

namespace {

// Bounds that keep a hostile header from making us loop or allocate without end; every
// conforming stream stays well inside them.
constexpr std::uint32_t max_ref_idx = 32;
constexpr std::size_t max_list_ops = 64;

// Profiles whose SPS carries the chroma format, bit depth and scaling matrix fields. A profile
// missing here would have those bits read as log2_max_frame_num and everything after it.
bool high_profile(std::uint32_t profile) {
    switch (profile) {
        case 100:
        case 110:
        case 122:
        case 244:
        case 44:
        case 83:
        case 86:
        case 118:
        case 128:
        case 138:
        case 139:
        case 134:
        case 135:
            return true;
        default:
            return false;
    }
}

// Walks over a scaling list just to move the reader past it; the values are dropped. Once next
// becomes 0 no further delta is coded, so the remaining entries use no bits. With a first delta of
// -8, next is (8 - 8 + 256) % 256 = 0 and the whole list takes a single code.
void skip_scaling_list(bit_reader& r, int size) {
    int last = 8, next = 8;
    for (int j = 0; j < size && !r.failed(); ++j) {
        if (next != 0) {
            const std::int32_t delta = r.se();
            if (delta < -128 || delta > 127) {
                r.fail();
                return;
            }
            // last stays between 1 and 255, so with delta at least -128 the sum is positive and
            // the remainder cannot be negative.
            next = (last + delta + 256) % 256;
        }
        last = next == 0 ? last : next;
    }
}

// Called with n - 1, this gives the bits needed to code n different values: 5 values give
// bit_length(4) = 3, and a single value gives 0 bits.
int bit_length(std::uint32_t v) {
    int n = 0;
    while (v != 0) {
        ++n;
        v >>= 1;
    }
    return n;
}

// H.264 numbers the slice types 0 P, 1 B, 2 I, 3 SP and 4 SI; the bare numbers compared with kind
// below follow that order.
bool is_p_or_sp(int kind) {
    return kind == 0 || kind == 3;
}

} // namespace

// Reads most significant bit first. Running out of data sets failed_ and returns 0 without the
// bits gathered so far, which lets parsers read many fields in a row and check failed() once,
// before the result is used. A count of 0 consumes nothing.
std::uint32_t bit_reader::bits(int count) {
    std::uint32_t v = 0;
    for (int i = 0; i < count; ++i) {
        if (pos_ >= data_.size() * 8) {
            failed_ = true;
            return 0;
        }
        const std::uint8_t byte = data_[pos_ / 8];
        v = (v << 1) | ((byte >> (7 - pos_ % 8)) & 1u);
        ++pos_;
    }
    return v;
}

// Decodes an unsigned Exp-Golomb code: n zeros, a one, then n more bits, giving 2^n - 1 plus those
// bits. For 00101, n is 2 and the suffix 01 is 1, so the value is 3 + 1 = 4.
std::uint32_t bit_reader::ue() {
    int zeros = 0;
    while (!failed_ && !bit()) {
        // With at most 31 zeros the largest value is 0xFFFFFFFE, so the ue() + 1 used by the
        // parsers cannot wrap to 0.
        if (++zeros > 31) {
            failed_ = true;
            return 0;
        }
    }
    if (failed_)
        return 0;
    const std::uint64_t value = (std::uint64_t{1} << zeros) - 1 + bits(zeros);
    if (value > 0xFFFFFFFEu) {
        failed_ = true;
        return 0;
    }
    return static_cast<std::uint32_t>(value);
}

// Maps the unsigned code to alternating signs: 1 is 1, 2 is -1, 3 is 2, 4 is -2. The 64-bit step
// keeps k + 1 from overflowing, and the largest magnitude, 2^31 - 1, fits the result.
std::int32_t bit_reader::se() {
    const std::uint32_t k = ue();
    const std::int64_t magnitude = (static_cast<std::int64_t>(k) + 1) / 2;
    return static_cast<std::int32_t>(k % 2 != 0 ? magnitude : -magnitude);
}

// Writes the low count bits of value, highest first; bits above count are dropped silently. used_
// counts the bits taken in the last byte, and 0 means that byte is full, so a new one is pushed
// just when a bit needs it.
void bit_writer::bits(std::uint32_t value, int count) {
    for (int i = count - 1; i >= 0; --i) {
        if (used_ == 0)
            out_.push_back(0);
        if ((value >> i) & 1u)
            out_.back() = static_cast<std::uint8_t>(out_.back() | (0x80u >> used_));
        used_ = (used_ + 1) % 8;
    }
}

void bit_writer::ue(std::uint32_t value) {
    // Widened so that adding 1 to the largest 32-bit value does not wrap. For value 4, v is 5 and
    // len is 2: two zeros, a one, then 5 & 3 = 1 in two bits, which is 00101.
    const std::uint64_t v = std::uint64_t{value} + 1;
    int len = 0;
    while ((v >> len) > 1)
        ++len;
    bits(0, len);
    bits(1, 1);
    bits(static_cast<std::uint32_t>(v & ((std::uint64_t{1} << len) - 1)), len);
}

// Inverse of bit_reader::se: 2 becomes code 3 and -2 becomes code 4. Doubling is done in 64 bits
// so it cannot overflow.
void bit_writer::se(std::int32_t value) {
    const std::int64_t v = value;
    ue(static_cast<std::uint32_t>(v > 0 ? 2 * v - 1 : -2 * v));
}

// Ends the RBSP with a one bit and zeros up to the byte boundary. On an aligned writer this still
// adds a full byte, 0x80.
void bit_writer::trailing_bits() {
    bit(true);
    while (used_ != 0)
        bit(false);
}

// Appends bits from up to, but not including, to. Single bits bring the source to a byte boundary,
// whole bytes follow, and the remaining tail of fewer than 8 bits goes bit by bit. data must not
// view the writer's own buffer, which may be reallocated while growing.
void bit_writer::copy_bits(std::span<const std::uint8_t> data, std::size_t from, std::size_t to) {
    auto bit_at = [&](std::size_t i) { return ((data[i / 8] >> (7 - i % 8)) & 1u) != 0; };
    for (; from < to && from % 8 != 0; ++from)
        bit(bit_at(from));
    // Whole bytes, shifted into the writer's bit position: the slice data of every inter frame
    // passes here, so the bytes are written in place rather than pushed one by one.
    const std::size_t whole = (to - from) / 8;
    if (whole > 0) {
        const std::uint8_t* in = data.data() + from / 8;
        if (used_ == 0) {
            out_.insert(out_.end(), in, in + whole);
        } else {
            // used_ is not 0 here, so a last byte exists to continue in. Whole bytes leave used_
            // unchanged, because the free bits at the end just move to a later byte.
            const std::size_t at = out_.size();
            out_.resize(at + whole);
            std::uint8_t* o = out_.data() + at - 1; // the partly used byte
            const int left = 8 - used_;
            std::size_t i = 0;
            // Eight bytes a step: each output byte takes the low bits of the byte before and the
            // high bits of its own.
            std::uint8_t carry = o[0];
            for (; i + 8 <= whole; i += 8) {
                std::uint64_t x = 0;
                std::memcpy(&x, in + i, 8);
                x = __builtin_bswap64(x);
                // The byte swaps make the first byte the most significant, so one shift moves bits
                // across all eight. With used_ = 3, the carry supplies the top 3 bits and the
                // first input byte gives its high 5 bits; the low 3 bits of the eighth byte become
                // the next carry.
                const std::uint64_t y = __builtin_bswap64(std::uint64_t{carry} << 56 | x >> used_);
                std::memcpy(o + i, &y, 8);
                carry = static_cast<std::uint8_t>(x << left);
            }
            // The pending high bits must be stored before the tail loop ORs into this byte. When
            // whole is a multiple of 8, this is already the final, partly used byte.
            o[i] = carry;
            for (; i < whole; ++i) {
                o[i] = static_cast<std::uint8_t>(o[i] | (in[i] >> used_));
                o[i + 1] = static_cast<std::uint8_t>(in[i] << left);
            }
        }
        from += whole * 8;
    }
    for (; from < to; ++from)
        bit(bit_at(from));
}

// Expects the bytes after the NAL header, starting at profile_idc. Fields that don't matter to
// slice headers are still read, since each code's length sets where the next begins. Parsing stops
// at frame_mbs_only; cropping and VUI are not looked at.
std::optional<sps> parse_sps(std::span<const std::uint8_t> rbsp) {
    bit_reader r(rbsp);
    sps s;
    s.profile_idc = r.bits(8);
    r.bits(16); // constraint flags, level
    s.id = r.ue();
    if (high_profile(s.profile_idc)) {
        s.chroma_format_idc = r.ue();
        if (s.chroma_format_idc > 3)
            return std::nullopt;
        if (s.chroma_format_idc == 3)
            s.separate_colour_plane = r.bit();
        r.ue(); // bit depths
        r.ue();
        r.bit();
        if (r.bit()) {
            // 4:4:4 has four more 8x8 lists. The first six lists are 4x4 with 16 entries and the
            // others have 64.
            const int lists = s.chroma_format_idc != 3 ? 8 : 12;
            for (int i = 0; i < lists && !r.failed(); ++i)
                if (r.bit())
                    skip_scaling_list(r, i < 6 ? 16 : 64);
        }
    }
    const std::uint32_t log2_max_frame_num_minus4 = r.ue();
    // Bounds the width of frame_num to 16 bits, as the same check below does for poc_lsb; both
    // later serve as bit counts for the reader and writer.
    if (log2_max_frame_num_minus4 > 12)
        return std::nullopt;
    s.log2_max_frame_num = log2_max_frame_num_minus4 + 4;
    s.poc_type = r.ue();
    if (s.poc_type == 0) {
        const std::uint32_t log2_max_poc_lsb_minus4 = r.ue();
        if (log2_max_poc_lsb_minus4 > 12)
            return std::nullopt;
        s.log2_max_poc_lsb = log2_max_poc_lsb_minus4 + 4;
    } else if (s.poc_type == 1) {
        // Kept because it decides whether slice headers carry delta_poc; the offsets after it are
        // just stepped over.
        s.delta_pic_order_always_zero = r.bit();
        r.se();
        r.se();
        const std::uint32_t cycle = r.ue();
        if (cycle > 255)
            return std::nullopt;
        for (std::uint32_t i = 0; i < cycle && !r.failed(); ++i)
            r.se();
    } else if (s.poc_type != 2) {
        return std::nullopt;
    }
    s.max_num_ref_frames = r.ue();
    r.bit();
    const std::uint32_t width_minus1 = r.ue();
    const std::uint32_t height_minus1 = r.ue();
    s.frame_mbs_only = r.bit();
    // Far beyond any picture a decoder accepts; keeps the size arithmetic small.
    if (r.failed() || s.id > 31 || width_minus1 >= 1024 || height_minus1 >= 1024)
        return std::nullopt;
    s.width_mbs = width_minus1 + 1;
    // Counts map units, not macroblock rows: when frame_mbs_only is false, one unit covers two
    // rows of the frame.
    s.height_map_units = height_minus1 + 1;
    return s;
}

// Like parse_sps, starts after the NAL header byte. It stops at redundant_pic_cnt_present, the
// last field a slice header depends on, so any 8x8 transform or scaling extension that follows is
// not read.
std::optional<pps> parse_pps(std::span<const std::uint8_t> rbsp) {
    bit_reader r(rbsp);
    pps p;
    p.id = r.ue();
    p.sps_id = r.ue();
    p.entropy_coding_mode = r.bit();
    p.bottom_field_pic_order_present = r.bit();
    p.num_slice_groups = r.ue() + 1;
    if (p.num_slice_groups > 8)
        return std::nullopt;
    if (p.num_slice_groups > 1) {
        p.slice_group_map_type = r.ue();
        if (p.slice_group_map_type == 0) {
            for (std::uint32_t i = 0; i < p.num_slice_groups; ++i)
                r.ue();
        } else if (p.slice_group_map_type == 2) {
            // Each group but the last has a rectangle given by two corners; the last group takes
            // what is left over. Map type 1 has no data of its own and so no branch here.
            for (std::uint32_t i = 0; i + 1 < p.num_slice_groups; ++i) {
                r.ue();
                r.ue();
            }
        } else if (p.slice_group_map_type >= 3 && p.slice_group_map_type <= 5) {
            r.bit();
            p.slice_group_change_rate = r.ue() + 1;
        } else if (p.slice_group_map_type == 6) {
            const std::uint32_t units = r.ue() + 1;
            if (units > 36864)
                return std::nullopt;
            // Each map unit holds a group number in just enough bits: 3 groups give bit_length(2)
            // = 2.
            const int width = bit_length(p.num_slice_groups - 1);
            for (std::uint32_t i = 0; i < units && !r.failed(); ++i)
                r.bits(width);
        } else if (p.slice_group_map_type > 6) {
            return std::nullopt;
        }
    }
    p.num_ref_idx_l0_default = r.ue() + 1;
    p.num_ref_idx_l1_default = r.ue() + 1;
    p.weighted_pred = r.bit();
    p.weighted_bipred_idc = r.bits(2);
    const std::int32_t qp_minus26 = r.se();
    const std::int32_t qs_minus26 = r.se();
    // Higher bit depths allow a QP below 0, so pic_init_qp may come out negative, down to 26 - 64
    // = -38, while pic_init_qs stays within 0 to 51.
    if (qp_minus26 < -64 || qp_minus26 > 25 || qs_minus26 < -26 || qs_minus26 > 25)
        return std::nullopt;
    p.pic_init_qp = 26 + qp_minus26;
    p.pic_init_qs = 26 + qs_minus26;
    p.chroma_qp_index_offset = r.se();
    p.deblocking_filter_control_present = r.bit();
    p.constrained_intra_pred = r.bit();
    p.redundant_pic_cnt_present = r.bit();
    if (r.failed() || p.id > 255 || p.sps_id > 31 || p.num_ref_idx_l0_default > max_ref_idx ||
        p.num_ref_idx_l1_default > max_ref_idx)
        return std::nullopt;
    return p;
}

// Unlike the parameter set parsers, this takes rbsp with its NAL header byte, and r must stand at
// the start of that same buffer. seq must be the SPS that pic refers to; the PPS id is the one
// compared here. On success r is at the first bit of slice data.
std::optional<slice_header> parse_slice_header(bit_reader& r, std::span<const std::uint8_t> rbsp,
                                               const sps& seq, const pps& pic) {
    if (rbsp.empty())
        return std::nullopt;
    slice_header h;
    h.nal_ref_idc = (rbsp[0] >> 5) & 3u;
    h.nal_unit_type = rbsp[0] & 0x1Fu;
    // Accepts non-IDR (1) and IDR (5) slices; data partitions and extension slices are refused.
    if (h.nal_unit_type != 1 && h.nal_unit_type != 5)
        return std::nullopt;
    r.bits(8);
    h.first_mb = r.ue();
    h.slice_type = r.ue();
    if (h.slice_type > 9)
        return std::nullopt;
    h.pps_id = r.ue();
    if (h.pps_id != pic.id)
        return std::nullopt;
    const int kind = h.kind();
    if (seq.separate_colour_plane)
        h.colour_plane_id = r.bits(2);
    h.frame_num = r.bits(static_cast<int>(seq.log2_max_frame_num));
    if (!seq.frame_mbs_only) {
        h.field_pic = r.bit();
        if (h.field_pic)
            h.bottom_field = r.bit();
    }
    if (h.nal_unit_type == 5)
        h.idr_pic_id = r.ue();
    if (seq.poc_type == 0) {
        h.poc_lsb = r.bits(static_cast<int>(seq.log2_max_poc_lsb));
        if (pic.bottom_field_pic_order_present && !h.field_pic)
            h.delta_poc_bottom = r.se();
    } else if (seq.poc_type == 1 && !seq.delta_pic_order_always_zero) {
        h.delta_poc[0] = r.se();
        if (pic.bottom_field_pic_order_present && !h.field_pic)
            h.delta_poc[1] = r.se();
    }
    if (pic.redundant_pic_cnt_present)
        h.redundant_pic_cnt = r.ue();
    if (kind == 1)
        h.direct_spatial_mv_pred = r.bit();
    h.num_ref_idx_l0 = pic.num_ref_idx_l0_default;
    h.num_ref_idx_l1 = pic.num_ref_idx_l1_default;
    if (is_p_or_sp(kind) || kind == 1) {
        h.num_ref_idx_override = r.bit();
        if (h.num_ref_idx_override) {
            h.num_ref_idx_l0 = r.ue() + 1;
            if (kind == 1)
                h.num_ref_idx_l1 = r.ue() + 1;
        }
    }
    // Covers the PPS defaults and the overrides alike, and bounds the weight table loops below.
    if (h.num_ref_idx_l0 > max_ref_idx || h.num_ref_idx_l1 > max_ref_idx)
        return std::nullopt;
    const int lists = kind == 1 ? 2 : (kind == 2 || kind == 4 ? 0 : 1);
    for (int l = 0; l < lists; ++l) {
        h.ref_list_mod_flag[l] = r.bit();
        if (!h.ref_list_mod_flag[l])
            continue;
        for (;;) {
            ref_list_modification m;
            m.idc = r.ue();
            if (m.idc > 3 || r.failed() || h.ref_list_mod[l].size() >= max_list_ops)
                return std::nullopt;
            if (m.idc != 3)
                m.value = r.ue();
            // The closing entry with idc 3 is stored too, so write_slice_header ends the list just
            // by writing every entry. It counts towards max_list_ops.
            h.ref_list_mod[l].push_back(m);
            if (m.idc == 3)
                break;
        }
    }
    // A B slice carries a table only for weighted_bipred_idc 1; with 2 the weights are derived
    // from picture distances and nothing is sent.
    h.has_pred_weight =
        (pic.weighted_pred && is_p_or_sp(kind)) || (pic.weighted_bipred_idc == 1 && kind == 1);
    if (h.has_pred_weight) {
        const bool chroma = !seq.separate_colour_plane && seq.chroma_format_idc != 0;
        h.luma_log2_weight_denom = r.ue();
        if (chroma)
            h.chroma_log2_weight_denom = r.ue();
        for (int l = 0; l < (kind == 1 ? 2 : 1); ++l) {
            const std::uint32_t count = l == 0 ? h.num_ref_idx_l0 : h.num_ref_idx_l1;
            for (std::uint32_t i = 0; i < count && !r.failed(); ++i) {
                weight_entry w;
                w.luma_flag = r.bit();
                if (w.luma_flag) {
                    w.luma_weight = r.se();
                    w.luma_offset = r.se();
                }
                if (chroma) {
                    w.chroma_flag = r.bit();
                    if (w.chroma_flag)
                        for (auto& c : w.chroma)
                            c = r.se();
                }
                // Stored even when both flags are off, so that the index in weights is the
                // reference index and the writer emits one entry per active reference.
                h.weights[l].push_back(w);
            }
        }
    }
    if (h.nal_ref_idc != 0) {
        if (h.nal_unit_type == 5) {
            h.no_output_of_prior_pics = r.bit();
            h.long_term_reference = r.bit();
        } else {
            h.adaptive_ref_pic_marking = r.bit();
            if (h.adaptive_ref_pic_marking) {
                for (;;) {
                    mmco m;
                    m.op = r.ue();
                    if (m.op > 6 || r.failed() || h.mmcos.size() >= max_list_ops)
                        return std::nullopt;
                    // Unlike the end of a reference list modification, this end marker is not
                    // stored; the writer adds it itself.
                    if (m.op == 0)
                        break;
                    // Operand a is always coded before b. Operation 3 has both, 6 has just b, 1, 2
                    // and 4 have just a, and 5 has none.
                    if (m.op == 1 || m.op == 3)
                        m.a = r.ue();
                    if (m.op == 2)
                        m.a = r.ue();
                    if (m.op == 3 || m.op == 6)
                        m.b = r.ue();
                    if (m.op == 4)
                        m.a = r.ue();
                    h.mmcos.push_back(m);
                }
            }
        }
    }
    if (pic.entropy_coding_mode && kind != 2 && kind != 4)
        h.cabac_init_idc = r.ue();
    h.slice_qp_delta = r.se();
    if (kind == 3 || kind == 4) {
        if (kind == 3)
            h.sp_for_switch = r.bit();
        h.slice_qs_delta = r.se();
    }
    if (pic.deblocking_filter_control_present) {
        h.disable_deblocking_filter_idc = r.ue();
        if (h.disable_deblocking_filter_idc > 2)
            return std::nullopt;
        // With 1 the filter is off for the slice and no offsets are coded.
        if (h.disable_deblocking_filter_idc != 1) {
            h.slice_alpha_c0_offset_div2 = r.se();
            h.slice_beta_offset_div2 = r.se();
        }
    }
    if (pic.num_slice_groups > 1 && pic.slice_group_map_type >= 3 && pic.slice_group_map_type <= 5) {
        const std::uint64_t units = std::uint64_t{seq.width_mbs} * seq.height_map_units;
        // The field's width depends on the picture size. For 99 units and a change rate of 10,
        // cycles is (99 + 9) / 10 + 1 = 11, and bit_length(10) gives 4 bits. parse_pps sets the
        // rate to at least 1 for these map types, so the division is defined.
        const std::uint64_t cycles =
            (units + pic.slice_group_change_rate - 1) / pic.slice_group_change_rate + 1;
        h.slice_group_change_cycle = r.bits(bit_length(static_cast<std::uint32_t>(cycles - 1)));
    }
    if (r.failed())
        return std::nullopt;
    return h;
}

// Mirrors parse_slice_header field by field; a change in one needs the same change in the other.
// Which fields appear and how wide they are comes from seq and pic, and the PPS id written is
// pic.id rather than h.pps_id. The output starts with the NAL header byte, without a start code or
// emulation prevention.
void write_slice_header(bit_writer& w, const slice_header& h, const sps& seq, const pps& pic) {
    const int kind = h.kind();
    w.bits(0, 1);
    w.bits(h.nal_ref_idc, 2);
    w.bits(h.nal_unit_type, 5);
    w.ue(h.first_mb);
    w.ue(h.slice_type);
    w.ue(pic.id);
    if (seq.separate_colour_plane)
        w.bits(h.colour_plane_id, 2);
    w.bits(h.frame_num, static_cast<int>(seq.log2_max_frame_num));
    if (!seq.frame_mbs_only) {
        w.bit(h.field_pic);
        if (h.field_pic)
            w.bit(h.bottom_field);
    }
    if (h.nal_unit_type == 5)
        w.ue(h.idr_pic_id);
    if (seq.poc_type == 0) {
        w.bits(h.poc_lsb, static_cast<int>(seq.log2_max_poc_lsb));
        if (pic.bottom_field_pic_order_present && !h.field_pic)
            w.se(h.delta_poc_bottom);
    } else if (seq.poc_type == 1 && !seq.delta_pic_order_always_zero) {
        w.se(h.delta_poc[0]);
        if (pic.bottom_field_pic_order_present && !h.field_pic)
            w.se(h.delta_poc[1]);
    }
    if (pic.redundant_pic_cnt_present)
        w.ue(h.redundant_pic_cnt);
    if (kind == 1)
        w.bit(h.direct_spatial_mv_pred);
    if (is_p_or_sp(kind) || kind == 1) {
        w.bit(h.num_ref_idx_override);
        if (h.num_ref_idx_override) {
            // The header struct holds counts while the stream holds count minus 1, so the count
            // must be at least 1 or this wraps.
            w.ue(h.num_ref_idx_l0 - 1);
            if (kind == 1)
                w.ue(h.num_ref_idx_l1 - 1);
        }
    }
    const int lists = kind == 1 ? 2 : (kind == 2 || kind == 4 ? 0 : 1);
    for (int l = 0; l < lists; ++l) {
        w.bit(h.ref_list_mod_flag[l]);
        if (!h.ref_list_mod_flag[l])
            continue;
        for (const auto& m : h.ref_list_mod[l]) {
            w.ue(m.idc);
            if (m.idc != 3)
                w.ue(m.value);
        }
    }
    if ((pic.weighted_pred && is_p_or_sp(kind)) || (pic.weighted_bipred_idc == 1 && kind == 1)) {
        const bool chroma = !seq.separate_colour_plane && seq.chroma_format_idc != 0;
        w.ue(h.luma_log2_weight_denom);
        if (chroma)
            w.ue(h.chroma_log2_weight_denom);
        for (int l = 0; l < (kind == 1 ? 2 : 1); ++l) {
            // Writes as many entries as are stored. A decoder expects one per active reference, so
            // anyone changing num_ref_idx_l0 or num_ref_idx_l1 must resize weights to match.
            for (const auto& e : h.weights[l]) {
                w.bit(e.luma_flag);
                if (e.luma_flag) {
                    w.se(e.luma_weight);
                    w.se(e.luma_offset);
                }
                if (chroma) {
                    w.bit(e.chroma_flag);
                    if (e.chroma_flag)
                        for (auto c : e.chroma)
                            w.se(c);
                }
            }
        }
    }
    if (h.nal_ref_idc != 0) {
        if (h.nal_unit_type == 5) {
            w.bit(h.no_output_of_prior_pics);
            w.bit(h.long_term_reference);
        } else {
            w.bit(h.adaptive_ref_pic_marking);
            if (h.adaptive_ref_pic_marking) {
                for (const auto& m : h.mmcos) {
                    w.ue(m.op);
                    if (m.op == 1 || m.op == 3 || m.op == 2 || m.op == 4)
                        w.ue(m.a);
                    if (m.op == 3 || m.op == 6)
                        w.ue(m.b);
                }
                // Operation 0 closes the list, even when mmcos is empty.
                w.ue(0);
            }
        }
    }
    if (pic.entropy_coding_mode && kind != 2 && kind != 4)
        w.ue(h.cabac_init_idc);
    w.se(h.slice_qp_delta);
    if (kind == 3 || kind == 4) {
        if (kind == 3)
            w.bit(h.sp_for_switch);
        w.se(h.slice_qs_delta);
    }
    if (pic.deblocking_filter_control_present) {
        w.ue(h.disable_deblocking_filter_idc);
        if (h.disable_deblocking_filter_idc != 1) {
            w.se(h.slice_alpha_c0_offset_div2);
            w.se(h.slice_beta_offset_div2);
        }
    }
    if (pic.num_slice_groups > 1 && pic.slice_group_map_type >= 3 && pic.slice_group_map_type <= 5) {
        const std::uint64_t units = std::uint64_t{seq.width_mbs} * seq.height_map_units;
        const std::uint64_t cycles =
            (units + pic.slice_group_change_rate - 1) / pic.slice_group_change_rate + 1;
        w.bits(h.slice_group_change_cycle, bit_length(static_cast<std::uint32_t>(cycles - 1)));
    }
}

// Copies everything after the slice header from r to w. r must read the same rbsp and stand just
// past the header, and w just past the new one. Returns false when rbsp is all zeros, when r is
// already beyond the stop bit, or when a CABAC alignment bit is not one.
bool copy_slice_data(bit_reader& r, std::span<const std::uint8_t> rbsp, bit_writer& w, const pps& pic) {
    // The RBSP ends with a stop bit followed by zero bits (and, with CABAC, possibly zero words).
    std::size_t last = rbsp.size();
    while (last > 0 && rbsp[last - 1] == 0)
        --last;
    if (last == 0)
        return false;
    const std::uint8_t final_byte = rbsp[last - 1];
    int trailing = 0;
    while (((final_byte >> trailing) & 1u) == 0)
        ++trailing;
    // The lowest set bit of the last nonzero byte is the stop bit. With 10 bytes ending in 0x58,
    // trailing is 3 and stop_bit is 80 - 1 - 3 = 76.
    const std::size_t stop_bit = last * 8 - 1 - static_cast<std::size_t>(trailing);
    if (r.position() > stop_bit)
        return false;
    if (pic.entropy_coding_mode) {
        // cabac_alignment_one_bit up to the byte boundary, then whole bytes.
        while (r.position() % 8 != 0)
            if (!r.bit())
                return false;
        // CABAC data starts on a byte boundary, and the new header may end at a different bit than
        // the old one, so the writer needs its own run of alignment ones.
        while (!w.aligned())
            w.bit(true);
        auto& out = w.bytes();
        // Runs to the end of rbsp, taking the stop bit and any trailing zero words along, so no
        // trailing_bits() follows.
        out.insert(out.end(), rbsp.begin() + static_cast<std::ptrdiff_t>(r.position() / 8), rbsp.end());
        return true;
    }
    // CAVLC data follows the header without alignment and is shifted to the writer's position. The
    // old stop bit is left out, since the padding after it depends on the new alignment.
    w.copy_bits(rbsp, r.position(), stop_bit);
    w.trailing_bits();
    return !r.failed();
}

// Drops the 03 from each 00 00 03, so 00 00 03 01 becomes 00 00 01. The result is never longer
// than the input, so out is sized to it first and trimmed at the end. nal must not view out, which
// is overwritten.
void remove_emulation_prevention(std::span<const std::uint8_t> nal, std::vector<std::uint8_t>& out) {
    out.resize(nal.size());
    const std::uint8_t* in = nal.data();
    const std::size_t length = nal.size();
    std::uint8_t* o = out.data();
    int zeros = 0;
    for (std::size_t i = 0; i < length;) {
        // Skipping ahead is right only outside a run of zeros; after one or more zeros the bytes
        // go singly so the count stays exact.
        if (zeros == 0) {
            // Only a 03 after two zeros goes: a run without zeros is copied whole.
            const auto* zero = static_cast<const std::uint8_t*>(std::memchr(in + i, 0, length - i));
            const std::size_t run = (zero != nullptr ? static_cast<std::size_t>(zero - in) : length) - i;
            std::memcpy(o, in + i, run);
            o += run;
            i += run;
            if (i == length) {
                break;
            }
        }
        const std::uint8_t b = in[i++];
        if (zeros >= 2 && b == 3) {
            // The count restarts after a removed byte, so in 00 00 03 00 00 03 both 03 bytes are
            // dropped.
            zeros = 0;
            continue;
        }
        *o++ = b;
        zeros = b == 0 ? zeros + 1 : 0;
    }
    out.resize(static_cast<std::size_t>(o - out.data()));
}

std::vector<std::uint8_t> remove_emulation_prevention(std::span<const std::uint8_t> nal) {
    std::vector<std::uint8_t> out;
    remove_emulation_prevention(nal, out);
    return out;
}

// Adds the escaped bytes after what out already holds, so a start code or earlier NAL units stay
// in place. The buffer grows to the worst case first and is then cut to the length written.
void append_emulation_prevention(std::span<const std::uint8_t> rbsp, std::vector<std::uint8_t>& out) {
    const std::size_t at = out.size();
    out.resize(at + ::h264::emulation_prevention_bound(rbsp.size()));
    const std::size_t written =
        ::h264::add_emulation_prevention(rbsp.data(), rbsp.size(), out.data() + at, out.size() - at);
    out.resize(at + written);
}

// Lists the NAL units as offset and length into s, with start codes left out and anything before
// the first start code ignored. For 00 00 00 01 67 42 00 00 01 68 the result is {4, 2} and {9, 1}.
void split_annexb(std::span<const std::uint8_t> s, std::vector<nal_ref>& nals) {
    nals.clear();
    std::size_t i = 0;
    std::size_t start = s.size(); // start of the current NAL, none yet
    while (i + 3 <= s.size()) {
        // A start code begins with a zero: the bytes up to the next zero are passed at once.
        const auto* zero = static_cast<const std::uint8_t*>(std::memchr(s.data() + i, 0, s.size() - 2 - i));
        if (zero == nullptr) {
            break;
        }
        i = static_cast<std::size_t>(zero - s.data());
        // The search ends two bytes before the end of s, so both lookahead reads stay inside it.
        if (s[i + 1] == 0 && s[i + 2] == 1) {
            if (start < s.size()) {
                // Zeros before a start code belong to its longer four-byte form or to padding, not
                // to the NAL. Two start codes in a row give an entry of length 0, which callers
                // must expect.
                std::size_t end = i;
                while (end > start && s[end - 1] == 0)
                    --end;
                nals.push_back({start, end - start});
            }
            i += 3;
            start = i;
        } else {
            ++i;
        }
    }
    // The last NAL runs to the end of s and keeps any zeros there. A start code with nothing after
    // it adds no entry.
    if (start < s.size())
        nals.push_back({start, s.size() - start});
}

std::vector<nal_ref> split_annexb(std::span<const std::uint8_t> s) {
    std::vector<nal_ref> nals;
    split_annexb(s, nals);
    return nals;
}

} // namespace tirvan::h264
