/*
 * Turns the MPEG-4 payloads of one channel into pictures in the caller's buffer. The constructor
 * opens one libavcodec context, decode() feeds it a payload and keeps the newest picture in
 * frame_, and convert() writes that kept picture out as planar 4:2:0 or BGR. Inter frames build on
 * earlier ones, so one object must see one channel's frames in order. Nothing here locks, so calls
 * on one object must not overlap.
 */
#include "decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <cstring>

namespace fenrix {

mpeg4_decoder::mpeg4_decoder() {
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MPEG4);
    if (codec == nullptr) {
        return;
    }
    context_ = avcodec_alloc_context3(codec);
    frame_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    if (context_ == nullptr || frame_ == nullptr || packet_ == nullptr) {
        return;
    }
    // One thread: each packet gives its picture at once, no frame delay.
    context_->thread_count = 1;
    if (avcodec_open2(context_, codec, nullptr) < 0) {
        // Freeing also sets context_ to null, the state decode() tests, so a codec that does not
        // open makes each decode return false.
        avcodec_free_context(&context_);
    }
}

mpeg4_decoder::~mpeg4_decoder() {
    sws_freeContext(scaler_);
    av_packet_free(&packet_);
    av_frame_free(&frame_);
    avcodec_free_context(&context_);
}

bool mpeg4_decoder::decode(std::string_view payload, int& width, int& height) {
    if (context_ == nullptr || payload.empty()) {
        return false;
    }
    if (av_new_packet(packet_, static_cast<int>(payload.size())) < 0) {
        return false;
    }
    // av_new_packet has added the zeroed padding libavcodec may read past the data; the payload
    // itself promises none.
    std::memcpy(packet_->data, payload.data(), payload.size());
    int sent = avcodec_send_packet(context_, packet_);
    av_packet_unref(packet_);
    if (sent < 0) {
        return false;
    }
    // A failed receive empties its frame, so each picture is received apart and kept.
    AVFrame* next = av_frame_alloc();
    bool got = false;
    while (next != nullptr && avcodec_receive_frame(context_, next) == 0) {
        // Emptied first, as av_frame_move_ref would overwrite the old references and leak them.
        av_frame_unref(frame_);
        av_frame_move_ref(frame_, next);
        got = true;
    }
    av_frame_free(&next);
    if (!got || frame_->format != AV_PIX_FMT_YUV420P || frame_->width <= 0 || frame_->height <= 0) {
        return false;
    }
    have_picture_ = true;
    width = frame_->width;
    height = frame_->height;
    return true;
}

std::size_t mpeg4_decoder::convert(int colour, unsigned char* out, std::size_t capacity) {
    if (!have_picture_ || out == nullptr) {
        return 0;
    }
    const int w = frame_->width;
    const int h = frame_->height;
    if (colour == 4) {
        // Odd sizes round the chroma up: 5 by 3 needs 15 luma bytes and twice 3 * 2 chroma bytes,
        // 27 in all.
        const std::size_t need =
            static_cast<std::size_t>(w) * h + 2 * (static_cast<std::size_t>((w + 1) / 2) * ((h + 1) / 2));
        if (need > capacity) {
            return 0;
        }
        unsigned char* p = out;
        for (int plane = 0; plane < 3; ++plane) {
            const int pw = plane == 0 ? w : (w + 1) / 2;
            const int ph = plane == 0 ? h : (h + 1) / 2;
            for (int y = 0; y < ph; ++y) {
                // Copied row by row because linesize may be wider than the picture, while the
                // output has no gaps.
                std::memcpy(p, frame_->data[plane] + static_cast<std::ptrdiff_t>(y) * frame_->linesize[plane],
                            static_cast<std::size_t>(pw));
                p += pw;
            }
        }
        return need;
    }
    const std::size_t need = static_cast<std::size_t>(w) * h * 3;
    if (need > capacity) {
        return 0;
    }
    // Reuses the scaler while the size stays the same and replaces it when the picture size
    // changes.
    scaler_ = sws_getCachedContext(scaler_, w, h, AV_PIX_FMT_YUV420P, w, h, AV_PIX_FMT_BGR24, SWS_POINT,
                                   nullptr, nullptr, nullptr);
    if (scaler_ == nullptr) {
        return 0;
    }
    std::uint8_t* dst[4] = {out, nullptr, nullptr, nullptr};
    int dst_stride[4] = {w * 3, 0, 0, 0};
    sws_scale(scaler_, frame_->data, frame_->linesize, 0, h, dst, dst_stride);
    return need;
}

} // namespace fenrix
