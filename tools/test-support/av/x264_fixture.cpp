/*
 * Produces H.264 streams from generated pictures and reshapes them into payloads for different
 * host types. encode feeds test_picture output to libx264 and collects one Annex B unit per
 * packet; slice_nal takes the slice out of a unit, and rewrite_for_host gives a slice a new header
 * that fits the host's own parameter sets. recorder_payload then applies the framing for that
 * host. reference_decode goes the other way, turning units into packed pictures with the same
 * plane layout as test_picture.
 */
#include "test_support/x264_fixture.h"

#include "tirvan/annexb.h"
#include "tirvan/h264_syntax.h"

#include <cstring>
#include <memory>
#include <stdexcept>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
}

namespace fixture {

namespace {

using namespace tirvan::h264;

struct ctx_free {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct frame_free {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct packet_free {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};

bytes rbsp_of(const bytes& annexb, const nal_ref& n) {
    return remove_emulation_prevention(std::span(annexb.data() + n.offset, n.size));
}

// Rows are copied singly because linesize can be larger than the visible width, and the padding
// must not reach the output. Chroma is read as 4:2:0, half the width and half the height.
bytes packed_picture(const AVFrame& f) {
    bytes out;
    const int w = f.width, h = f.height;
    for (int y = 0; y < h; ++y)
        out.insert(out.end(), f.data[0] + y * f.linesize[0], f.data[0] + y * f.linesize[0] + w);
    for (int p = 1; p <= 2; ++p)
        for (int y = 0; y < h / 2; ++y)
            out.insert(out.end(), f.data[p] + y * f.linesize[p], f.data[p] + y * f.linesize[p] + w / 2);
    return out;
}

} // namespace

bytes test_picture(int width, int height, int index) {
    bytes p(static_cast<std::size_t>(width * height * 3 / 2));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Each index step moves the luma pattern 3 pixels left and 2 up, so successive
            // pictures contain real motion. For an index of 0 or more the values stay between 10
            // and 229, so the cast loses nothing.
            const int xs = x + 3 * index, ys = y + 2 * index;
            p[static_cast<std::size_t>(y * width + x)] =
                static_cast<std::uint8_t>(((xs / 16 + ys / 16) % 2) * 120 + (xs * 7 + ys * 3) % 100 + 10);
        }
    std::uint8_t* u = p.data() + width * height;
    for (int i = 0; i < width * height / 4; ++i) {
        u[i] = static_cast<std::uint8_t>(128 + ((i / 7 + index * 5) % 60) - 30);
        u[i + width * height / 4] = static_cast<std::uint8_t>(128 + ((i / 11 + index * 3) % 50) - 25);
    }
    return p;
}

std::vector<coded_frame> encode(int width, int height, const std::vector<int>& pictures,
                                const std::string& extra_params) {
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (codec == nullptr)
        throw std::runtime_error("libx264 missing");
    std::unique_ptr<AVCodecContext, ctx_free> c(avcodec_alloc_context3(codec));
    c->width = width;
    c->height = height;
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->time_base = AVRational{1, 25};
    c->gop_size = 250;
    c->max_b_frames = 0;
    c->thread_count = 1;
    av_opt_set(c->priv_data, "profile", "baseline", 0);
    av_opt_set(c->priv_data, "preset", "veryfast", 0);
    std::string params =
        "ref=1:bframes=0:scenecut=0:qp=30:psy=0:sliced-threads=0:threads=1:keyint=250:log=-1";
    if (!extra_params.empty())
        params += ":" + extra_params;
    // Private options take effect when the codec opens, so they must be set before avcodec_open2.
    av_opt_set(c->priv_data, "x264-params", params.c_str(), 0);
    if (avcodec_open2(c.get(), codec, nullptr) < 0)
        throw std::runtime_error("libx264 does not open");

    std::vector<coded_frame> out;
    std::unique_ptr<AVPacket, packet_free> pkt(av_packet_alloc());
    auto drain = [&] {
        while (avcodec_receive_packet(c.get(), pkt.get()) == 0) {
            coded_frame f;
            f.key = (pkt->flags & AV_PKT_FLAG_KEY) != 0;
            f.annexb.assign(pkt->data, pkt->data + pkt->size);
            out.push_back(std::move(f));
            av_packet_unref(pkt.get());
        }
    };
    int pts = 0;
    for (int index : pictures) {
        std::unique_ptr<AVFrame, frame_free> frame(av_frame_alloc());
        frame->format = AV_PIX_FMT_YUV420P;
        frame->width = width;
        frame->height = height;
        av_frame_get_buffer(frame.get(), 0);
        const bytes src = test_picture(width, height, index);
        for (int y = 0; y < height; ++y)
            std::memcpy(frame->data[0] + y * frame->linesize[0], src.data() + y * width, width);
        for (int p = 1; p <= 2; ++p)
            for (int y = 0; y < height / 2; ++y)
                std::memcpy(frame->data[p] + y * frame->linesize[p],
                            src.data() + width * height + (p - 1) * width * height / 4 + y * width / 2,
                            width / 2);
        // Counts submissions, not picture indexes, so timestamps keep rising even when pictures
        // repeats an index.
        frame->pts = pts++;
        avcodec_send_frame(c.get(), frame.get());
        drain();
    }
    // A null frame starts the flush; the encoder takes no more pictures after it, and the last
    // drain collects what it held back.
    avcodec_send_frame(c.get(), nullptr);
    drain();
    return out;
}

std::vector<bytes> reference_decode(const std::vector<bytes>& units) {
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    std::unique_ptr<AVCodecContext, ctx_free> c(avcodec_alloc_context3(codec));
    c->thread_count = 1;
    if (avcodec_open2(c.get(), codec, nullptr) < 0)
        throw std::runtime_error("no H.264 decoder");
    std::unique_ptr<AVPacket, packet_free> pkt(av_packet_alloc());
    std::unique_ptr<AVFrame, frame_free> frame(av_frame_alloc());
    std::vector<bytes> pictures;
    auto drain = [&] {
        while (avcodec_receive_frame(c.get(), frame.get()) == 0) {
            pictures.push_back(packed_picture(*frame));
            av_frame_unref(frame.get());
        }
    };
    for (const auto& u : units) {
        bytes padded = u;
        // The decoder may read past the end of the data, so FFmpeg wants zeroed padding there;
        // pkt->size leaves it out. The packet only borrows this buffer, which must live through
        // the send.
        padded.resize(u.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
        pkt->data = padded.data();
        pkt->size = static_cast<int>(u.size());
        avcodec_send_packet(c.get(), pkt.get());
        drain();
    }
    avcodec_send_packet(c.get(), nullptr);
    drain();
    return pictures;
}

// Returns the first slice NAL, type 1 (non-IDR) or 5 (IDR), without its start code but with
// emulation prevention bytes still in place.
bytes slice_nal(const bytes& annexb) {
    for (const auto& n : split_annexb(annexb)) {
        const int type = annexb[n.offset] & 0x1F;
        if (type == 1 || type == 5)
            return bytes(annexb.begin() + static_cast<std::ptrdiff_t>(n.offset),
                         annexb.begin() + static_cast<std::ptrdiff_t>(n.offset + n.size));
    }
    throw std::runtime_error("no slice");
}

bytes rewrite_for_host(const bytes& key_unit, const bytes& x264_slice, int host_type, int size_index,
                       int frame_index) {
    std::optional<sps> src_sps;
    std::optional<pps> src_pps;
    for (const auto& n : split_annexb(key_unit)) {
        const bytes rbsp = rbsp_of(key_unit, n);
        const std::span<const std::uint8_t> body(rbsp.data() + 1, rbsp.size() - 1);
        if ((rbsp[0] & 0x1F) == 7)
            src_sps = parse_sps(body);
        if ((rbsp[0] & 0x1F) == 8)
            src_pps = parse_pps(body);
    }
    const auto table_sps_bytes = tirvan::sequence_parameter_set(host_type, size_index);
    const auto table_pps_bytes = tirvan::picture_parameter_set(host_type);
    const auto dst_sps = parse_sps(table_sps_bytes.subspan(5));
    const auto dst_pps = parse_pps(table_pps_bytes.subspan(5));
    if (!src_sps || !src_pps || !dst_sps || !dst_pps)
        throw std::runtime_error("parameter sets do not parse");
    // A slice header has no field to make up for a difference in the first two settings, and CABAC
    // source data is refused as well.
    if (src_pps->chroma_qp_index_offset != dst_pps->chroma_qp_index_offset ||
        src_pps->constrained_intra_pred != dst_pps->constrained_intra_pred || src_pps->entropy_coding_mode)
        throw std::runtime_error("x264 was set up for other picture parameters");

    const bytes rbsp = remove_emulation_prevention(x264_slice);
    bit_reader r(rbsp);
    // Parsed with the source sets, since they define the field widths; r then stands at the slice
    // data, where copy_slice_data goes on.
    auto h = parse_slice_header(r, rbsp, *src_sps, *src_pps);
    if (!h)
        throw std::runtime_error("slice header does not parse");
    h->frame_num = static_cast<std::uint32_t>(frame_index) % (1u << dst_sps->log2_max_frame_num);
    // The picture order count rises by 2 per frame and wraps at the field's size: with 4 bits,
    // frame 9 gives 18 % 16 = 2.
    h->poc_lsb = static_cast<std::uint32_t>(2 * frame_index) % (1u << dst_sps->log2_max_poc_lsb);
    h->delta_poc_bottom = 0;
    // Keeps the slice QP the same against the new base: source base 30, target base 26 and delta 0
    // give delta 4.
    h->slice_qp_delta += src_pps->pic_init_qp - dst_pps->pic_init_qp;
    h->num_ref_idx_override = h->kind() == 0 && h->num_ref_idx_l0 != dst_pps->num_ref_idx_l0_default;
    // Without that flag the header cannot carry the deblocking fields and a decoder takes them as
    // zero, so other values cannot be kept.
    if (!dst_pps->deblocking_filter_control_present &&
        (h->disable_deblocking_filter_idc != 0 || h->slice_alpha_c0_offset_div2 != 0 ||
         h->slice_beta_offset_div2 != 0))
        throw std::runtime_error("deblocking cannot be expressed");
    bit_writer w;
    write_slice_header(w, *h, *dst_sps, *dst_pps);
    if (!copy_slice_data(r, rbsp, w, *dst_pps))
        throw std::runtime_error("slice data");
    return w.bytes();
}

bytes with_start_code(const bytes& rbsp_nal) {
    bytes out{0, 0, 0, 1};
    // Inside the NAL, 00 00 01 becomes 00 00 03 01, so a reader does not take it for a start code.
    append_emulation_prevention(rbsp_nal, out);
    return out;
}

bytes recorder_payload(int host_type, const bytes& data) {
    // Host 4 sends the bare NAL unit; hosts 0 and 2 an Annex B slice; hosts 1 and 3 x264's unit.
    if (host_type == 4)
        return data;
    // Input for these two must be the NAL without start code or emulation prevention, since
    // with_start_code adds both.
    if (host_type == 0 || host_type == 2)
        return with_start_code(data);
    return data;
}

} // namespace fixture
