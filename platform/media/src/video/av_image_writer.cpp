/*
 * Encodes one still picture as GIF or TIFF with libavcodec and writes the resulting packet to a
 * file. The image is turned into RGB888, copied into an encoder frame row by row, sent, and taken
 * back as a packet. The file is opened only after encoding succeeded, so a failure before that
 * leaves an existing file as it was.
 */
#include "av_image_writer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

#include <cstdio>
#include <memory>

namespace media {

namespace {

// libavcodec's free functions take the address of the pointer and null it, so each deleter passes
// its own copy.
struct codec_context_free {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct frame_free {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct packet_free {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};

} // namespace

bool write_with_libavcodec(const std::string& path, const char* format, const QImage& image) {
    // Any name other than gif means TIFF.
    const bool gif = std::string(format) == "gif";
    const AVCodec* codec = avcodec_find_encoder(gif ? AV_CODEC_ID_GIF : AV_CODEC_ID_TIFF);
    if (codec == nullptr || image.isNull())
        return false;
    std::unique_ptr<AVCodecContext, codec_context_free> ctx(avcodec_alloc_context3(codec));
    std::unique_ptr<AVFrame, frame_free> frame(av_frame_alloc());
    std::unique_ptr<AVPacket, packet_free> packet(av_packet_alloc());
    if (!ctx || !frame || !packet)
        return false;
    ctx->width = image.width();
    ctx->height = image.height();
    ctx->time_base = AVRational{1, 25};
    ctx->pix_fmt = gif ? AV_PIX_FMT_RGB8 : AV_PIX_FMT_RGB24;
    if (avcodec_open2(ctx.get(), codec, nullptr) < 0)
        return false;
    frame->format = ctx->pix_fmt;
    frame->width = ctx->width;
    frame->height = ctx->height;
    if (av_frame_get_buffer(frame.get(), 0) < 0)
        return false;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    for (int y = 0; y < rgb.height(); ++y) {
        const uchar* src = rgb.constScanLine(y);
        // linesize may be wider than the pixels, as rows can be padded for alignment.
        uint8_t* dst = frame->data[0] + static_cast<std::ptrdiff_t>(y) * frame->linesize[0];
        for (int x = 0; x < rgb.width(); ++x) {
            const uchar r = src[3 * x];
            const uchar g = src[3 * x + 1];
            const uchar b = src[3 * x + 2];
            if (gif) {
                // Red 200, green 100 and blue 50 give 192 + 12 + 0 = 204.
                dst[x] = static_cast<uint8_t>((r & 0xE0) | ((g >> 5) << 2) | (b >> 6)); // 3-3-2
            } else {
                dst[3 * x] = r;
                dst[3 * x + 1] = g;
                dst[3 * x + 2] = b;
            }
        }
    }
    // The null frame ends the input, so the encoder gives out what it holds.
    if (avcodec_send_frame(ctx.get(), frame.get()) < 0 || avcodec_send_frame(ctx.get(), nullptr) < 0)
        return false;
    // Each encoder gives the whole file in one packet.
    if (avcodec_receive_packet(ctx.get(), packet.get()) < 0)
        return false;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    const bool written = std::fwrite(packet->data, 1, static_cast<std::size_t>(packet->size), f) ==
                         static_cast<std::size_t>(packet->size);
    // fclose writes out the last buffered bytes, so its failure counts as well.
    return std::fclose(f) == 0 && written;
}

} // namespace media
