#pragma once
// Just enough H.264 syntax to rewrite slice headers: the recorders' inter frames are turned into
// non-reference pictures so that every one of them predicts from the last key picture.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tirvan::h264 {

// Reads an RBSP (emulation prevention already removed) bit by bit. Reading past the end sets a
// sticky error instead of touching memory beyond the buffer.
class bit_reader {
public:
    explicit bit_reader(std::span<const std::uint8_t> data) : data_(data) {}
    std::uint32_t bits(int count);
    bool bit() { return bits(1) != 0; }
    std::uint32_t ue();
    std::int32_t se();
    std::size_t position() const { return pos_; }
    std::size_t size_bits() const { return data_.size() * 8; }
    bool failed() const { return failed_; }
    void fail() { failed_ = true; }

private:
    std::span<const std::uint8_t> data_;
    std::size_t pos_ = 0;
    bool failed_ = false;
};

class bit_writer {
public:
    void bits(std::uint32_t value, int count);
    void bit(bool value) { bits(value ? 1 : 0, 1); }
    void ue(std::uint32_t value);
    void se(std::int32_t value);
    bool aligned() const { return used_ == 0; }
    // rbsp_stop_one_bit and zero bits up to the next byte.
    void trailing_bits();
    // Appends the bits [from, to) of data.
    void copy_bits(std::span<const std::uint8_t> data, std::size_t from, std::size_t to);
    std::vector<std::uint8_t>& bytes() { return out_; }
    // Empty again, keeping the buffer for the next slice.
    void clear() {
        out_.clear();
        used_ = 0;
    }

private:
    std::vector<std::uint8_t> out_;
    int used_ = 0; // bits used in the last byte, 0 when aligned
};

struct sps {
    std::uint32_t id = 0;
    std::uint32_t profile_idc = 0;
    std::uint32_t chroma_format_idc = 1;
    bool separate_colour_plane = false;
    std::uint32_t log2_max_frame_num = 4;
    std::uint32_t poc_type = 0;
    std::uint32_t log2_max_poc_lsb = 4;
    bool delta_pic_order_always_zero = false;
    std::uint32_t max_num_ref_frames = 0;
    std::uint32_t width_mbs = 0;
    std::uint32_t height_map_units = 0;
    bool frame_mbs_only = true;
};

struct pps {
    std::uint32_t id = 0;
    std::uint32_t sps_id = 0;
    bool entropy_coding_mode = false;
    bool bottom_field_pic_order_present = false;
    std::uint32_t num_slice_groups = 1;
    std::uint32_t slice_group_map_type = 0;
    std::uint32_t slice_group_change_rate = 1;
    std::uint32_t num_ref_idx_l0_default = 1;
    std::uint32_t num_ref_idx_l1_default = 1;
    bool weighted_pred = false;
    std::uint32_t weighted_bipred_idc = 0;
    std::int32_t pic_init_qp = 26;
    std::int32_t pic_init_qs = 26;
    std::int32_t chroma_qp_index_offset = 0;
    bool deblocking_filter_control_present = false;
    bool constrained_intra_pred = false;
    bool redundant_pic_cnt_present = false;
};

// Parses the RBSP of a parameter set (the bytes after the NAL header).
std::optional<sps> parse_sps(std::span<const std::uint8_t> rbsp);
std::optional<pps> parse_pps(std::span<const std::uint8_t> rbsp);

struct ref_list_modification {
    std::uint32_t idc = 0;
    std::uint32_t value = 0;
};

struct weight_entry {
    bool luma_flag = false;
    std::int32_t luma_weight = 0, luma_offset = 0;
    bool chroma_flag = false;
    std::array<std::int32_t, 4> chroma{}; // weight, offset of Cb then Cr
};

struct mmco {
    std::uint32_t op = 0;
    std::uint32_t a = 0, b = 0;
};

struct slice_header {
    std::uint32_t nal_unit_type = 1;
    std::uint32_t nal_ref_idc = 0;
    std::uint32_t first_mb = 0;
    std::uint32_t slice_type = 0; // as coded (0..9)
    std::uint32_t pps_id = 0;
    std::uint32_t colour_plane_id = 0;
    std::uint32_t frame_num = 0;
    bool field_pic = false, bottom_field = false;
    std::uint32_t idr_pic_id = 0;
    std::uint32_t poc_lsb = 0;
    std::int32_t delta_poc_bottom = 0;
    std::array<std::int32_t, 2> delta_poc{};
    std::uint32_t redundant_pic_cnt = 0;
    bool direct_spatial_mv_pred = false;
    bool num_ref_idx_override = false;
    std::uint32_t num_ref_idx_l0 = 1, num_ref_idx_l1 = 1;
    std::array<bool, 2> ref_list_mod_flag{};
    std::array<std::vector<ref_list_modification>, 2> ref_list_mod;
    bool has_pred_weight = false;
    std::uint32_t luma_log2_weight_denom = 0, chroma_log2_weight_denom = 0;
    std::array<std::vector<weight_entry>, 2> weights;
    bool no_output_of_prior_pics = false, long_term_reference = false;
    bool adaptive_ref_pic_marking = false;
    std::vector<mmco> mmcos;
    std::uint32_t cabac_init_idc = 0;
    std::int32_t slice_qp_delta = 0;
    bool sp_for_switch = false;
    std::int32_t slice_qs_delta = 0;
    std::uint32_t disable_deblocking_filter_idc = 0;
    std::int32_t slice_alpha_c0_offset_div2 = 0, slice_beta_offset_div2 = 0;
    std::uint32_t slice_group_change_cycle = 0;

    int kind() const { return static_cast<int>(slice_type % 5); } // 0 P, 1 B, 2 I, 3 SP, 4 SI
};

// Parses the header of a coded slice (nal_unit_type 1 or 5); rbsp starts at the NAL header
// byte. On success the reader stands at the first bit after the header.
std::optional<slice_header> parse_slice_header(bit_reader& reader, std::span<const std::uint8_t> rbsp,
                                               const sps& seq, const pps& pic);

// Writes NAL header and slice header for the given parameter sets.
void write_slice_header(bit_writer& writer, const slice_header& header, const sps& seq, const pps& pic);

// Copies the slice data that follows a parsed header into the writer and ends the RBSP. With
// CABAC the data starts byte-aligned, so the alignment bits are redone.
bool copy_slice_data(bit_reader& reader, std::span<const std::uint8_t> rbsp, bit_writer& writer,
                     const pps& pic);

// NAL payload <-> RBSP. The second form writes into `out` (emptied first) so that its buffer is
// reused from one frame to the next.
std::vector<std::uint8_t> remove_emulation_prevention(std::span<const std::uint8_t> nal);
void remove_emulation_prevention(std::span<const std::uint8_t> nal, std::vector<std::uint8_t>& out);
void append_emulation_prevention(std::span<const std::uint8_t> rbsp, std::vector<std::uint8_t>& out);

// A NAL unit found in an Annex B stream: where its bytes (after the start code) lie.
struct nal_ref {
    std::size_t offset = 0;
    std::size_t size = 0;
};
std::vector<nal_ref> split_annexb(std::span<const std::uint8_t> stream);
void split_annexb(std::span<const std::uint8_t> stream, std::vector<nal_ref>& out);

} // namespace tirvan::h264
