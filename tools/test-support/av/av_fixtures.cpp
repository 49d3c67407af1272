/*
 * Makes repeatable test video: computed pictures, packets encoded from them by a named libavcodec
 * encoder, and the raw planes of a decoded packet for comparison. Pictures travel as one block of
 * bytes, full-size luma followed by two chroma planes of a quarter the size. Setup mistakes such
 * as an unknown encoder or option throw, while a packet that does not decode gives an empty
 * result.
 */
#include "test_support/av_fixtures.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <stdexcept>

namespace av_test {

// The same arguments give the same bytes. Luma is a pattern of 8x8 steps that moves two pixels
// left per index: with seed 0, the value 37 found at x 8 in picture 0 is at x 0 in picture 4.
// Values wrap at 256.
bytes test_picture(int width, int height, int index, unsigned seed) {
    bytes pic(static_cast<std::size_t>(width * height * 3 / 2));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pic[static_cast<std::size_t>(y * width + x)] = static_cast<std::uint8_t>(
                ((x + 2 * index) / 8 * 37 + (y + static_cast<int>(seed)) / 8 * 53) * (seed + 1));
    // Chroma changes every 64 bytes and rises by one per index, so successive pictures differ in
    // colour as well: at 64x64, seed 1 and index 2, it starts at 96 + 0 + 2 = 98.
    for (std::size_t i = static_cast<std::size_t>(width * height); i < pic.size(); ++i)
        pic[i] = static_cast<std::uint8_t>(64 + 32 * (seed % 4) + (i / 64) % 16 + index);
    return pic;
}

std::vector<bytes> encode(const std::string& encoder, int width, int height, int count, unsigned seed,
                          const std::string& pix_fmt, int gop, const std::string& options) {
    std::vector<bytes> pictures;
    for (int i = 0; i < count; ++i)
        pictures.push_back(test_picture(width, height, i, seed));
    return encode_pictures(encoder, width, height, pictures, pix_fmt, gop, options);
}

// The pictures are 4:2:0 blocks whatever pix_fmt says. Each must hold at least width * height * 3
// / 2 bytes, and further bytes are ignored.
std::vector<bytes> encode_pictures(const std::string& encoder, int width, int height,
                                   const std::vector<bytes>& pictures, const std::string& pix_fmt, int gop,
                                   const std::string& options) {
    const AVCodec* codec = avcodec_find_encoder_by_name(encoder.c_str());
    if (codec == nullptr)
        throw std::runtime_error("no encoder " + encoder);
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    ctx->width = width;
    ctx->height = height;
    ctx->time_base = AVRational{1, 25};
    ctx->pix_fmt = av_get_pix_fmt(pix_fmt.c_str());
    ctx->gop_size = gop;
    // Without B-frames the packets keep the order of the pictures.
    ctx->max_b_frames = 0;
    ctx->thread_count = 1;
    ctx->bit_rate = 2000000;
    // Lets the encoder accept unofficial settings that the default level refuses.
    ctx->strict_std_compliance = FF_COMPLIANCE_UNOFFICIAL;
    AVDictionary* settings = nullptr;
    if (!options.empty() && av_dict_parse_string(&settings, options.c_str(), "=", ":", 0) < 0)
        throw std::runtime_error("bad encoder options " + options);
    const int opened = avcodec_open2(ctx, codec, &settings);
    // avcodec_open2 takes the options it knows out of the dictionary and leaves the others, so the
    // count must be read after the open and before the dictionary is freed. A mistyped option then
    // throws instead of being ignored.
    const bool all_taken = av_dict_count(settings) == 0;
    av_dict_free(&settings);
    if (opened < 0)
        throw std::runtime_error("cannot open " + encoder);
    if (!all_taken)
        throw std::runtime_error(encoder + " does not know every option of " + options);
    AVFrame* frame = av_frame_alloc();
    frame->format = ctx->pix_fmt;
    frame->width = width;
    frame->height = height;
    // The buffer's size follows from the format, width and height, so these are set first.
    av_frame_get_buffer(frame, 0);
    AVPacket* packet = av_packet_alloc();
    std::vector<bytes> packets;
    const bool chroma_422 = ctx->pix_fmt == AV_PIX_FMT_YUVJ422P;
    // Takes the packets that are ready and stops when the encoder wants more input or has ended.
    // The bytes are copied out before the packet's own reference is dropped.
    auto drain = [&] {
        while (avcodec_receive_packet(ctx, packet) == 0) {
            packets.emplace_back(packet->data, packet->data + packet->size);
            av_packet_unref(packet);
        }
    };
    const std::size_t picture_bytes = static_cast<std::size_t>(width * height * 3 / 2);
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const bytes& pic = pictures[i];
        if (pic.size() < picture_bytes)
            throw std::runtime_error("a picture smaller than its size");
        // The encoder may still hold the buffer of the last picture. This gives the frame a buffer
        // of its own in that case, so that writing does not alter a picture being encoded.
        av_frame_make_writable(frame);
        const std::size_t luma = static_cast<std::size_t>(width * height);
        for (int y = 0; y < height; ++y)
            std::copy_n(&pic[static_cast<std::size_t>(y * width)], width,
                        frame->data[0] + y * frame->linesize[0]);
        const int chroma_rows = chroma_422 ? height : height / 2;
        for (int p = 1; p <= 2; ++p)
            for (int y = 0; y < chroma_rows; ++y) {
                // 4:2:2 has chroma rows at full height, so each source row is used twice: rows 0
                // and 1 take source row 0, rows 2 and 3 take row 1.
                const int src_row = chroma_422 ? y / 2 : y;
                // At 64x48 luma is 3072 bytes, so the first chroma plane starts at 3072 and the
                // second at 3072 + 768 = 3840.
                std::copy_n(&pic[luma + static_cast<std::size_t>((p - 1) * luma / 4 + src_row * (width / 2))],
                            width / 2, frame->data[p] + y * frame->linesize[p]);
            }
        frame->pts = static_cast<std::int64_t>(i);
        if (avcodec_send_frame(ctx, frame) < 0)
            throw std::runtime_error("encode failed");
        drain();
    }
    // A null frame tells the encoder that the input has ended. The drain after it fetches packets
    // still held back, which would otherwise be lost.
    avcodec_send_frame(ctx, nullptr);
    drain();
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&ctx);
    return packets;
}

// Decodes the one packet with a new decoder, so it has to stand alone. Returns nothing when the
// decoder does not open or gives no picture.
bytes decode_direct(const std::string& decoder, const bytes& packet) {
    const AVCodec* codec = avcodec_find_decoder_by_name(decoder.c_str());
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    ctx->thread_count = 1;
    bytes planes;
    if (avcodec_open2(ctx, codec, nullptr) == 0) {
        AVPacket* pkt = av_packet_alloc();
        av_new_packet(pkt, static_cast<int>(packet.size()));
        std::copy(packet.begin(), packet.end(), pkt->data);
        AVFrame* frame = av_frame_alloc();
        if (avcodec_send_packet(ctx, pkt) == 0 && avcodec_receive_frame(ctx, frame) == 0) {
            const auto format = static_cast<AVPixelFormat>(frame->format);
            const auto* desc = av_pix_fmt_desc_get(format);
            // Planar formats give their planes one after the other, packed ones their one plane.
            for (int p = 0; p < av_pix_fmt_count_planes(format); ++p) {
                // The bytes a row really uses in this plane, without the padding that the frame's
                // own linesize includes.
                const int w = av_image_get_linesize(format, frame->width, p);
                // Chroma heights round up: 45 rows in 4:2:0 have 23 chroma rows.
                const int h =
                    p == 1 || p == 2 ? AV_CEIL_RSHIFT(frame->height, desc->log2_chroma_h) : frame->height;
                for (int y = 0; y < h; ++y)
                    planes.insert(planes.end(), frame->data[p] + y * frame->linesize[p],
                                  frame->data[p] + y * frame->linesize[p] + w);
            }
        }
        av_frame_free(&frame);
        av_packet_free(&pkt);
    }
    avcodec_free_context(&ctx);
    return planes;
}

} // namespace av_test
