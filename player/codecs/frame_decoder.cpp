#include "frame_decoder.h"

#include "h264/emulation_prevention.h"
#include "inhouse_codec.h"
#include "mpeg4_header.h"
#include "win/trace.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace codecs {

namespace {

// Bytes of zeros kept behind every payload handed to libavcodec: its decoders read ahead.
constexpr std::size_t read_ahead_padding = AV_INPUT_BUFFER_PADDING_SIZE;

void quiet_library_logs() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Damaged frames are skipped without a message; the libraries talk only when tracing.
        if (std::getenv("DURVEL_TRACE") == nullptr)
            av_log_set_level(AV_LOG_QUIET);
    });
}

struct decoding_size {
    int width;
    int height;
};

// The sizes at which a recorder codes its pictures; 0 x 0 means "as the stream says".
constexpr decoding_size decoding_sizes[] = {
    {0, 0},     {352, 240}, {704, 240}, {704, 480}, {352, 288}, {704, 288},
    {704, 576}, {640, 480}, {720, 480}, {720, 576}, {800, 600}, {1024, 768},
};

bool is_decoding_size(int width, int height) {
    for (const auto& s : decoding_sizes)
        if (s.width == width && s.height == height)
            return true;
    return false;
}

bool fits_buffer(int width, int height) {
    return width > 0 && height > 0 && (width % 2) == 0 && (height % 2) == 0 &&
           static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3 / 2 <= decoder_buffer_bytes;
}

// Parameter sets for bare slices, by picture size: Baseline, level 3.0, frame_num of 4 bits,
// 16-bit picture order count, one reference frame; then the shared PPS and the start code of the
// slice that follows.
struct slice_size {
    int width;
    int height;
    std::vector<std::uint8_t> key_header;
};

std::vector<std::uint8_t> key_header(std::initializer_list<std::uint8_t> size_bytes) {
    static constexpr std::uint8_t sps_start[] = {0x00, 0x00, 0x00, 0x01, 0x67, 0x42, 0x00, 0x1E, 0xE3, 0x50};
    static constexpr std::uint8_t pps_then_slice[] = {0x00, 0x00, 0x00, 0x01, 0x68, 0xCE,
                                                      0x3C, 0x80, 0x00, 0x00, 0x00, 0x01};
    std::vector<std::uint8_t> header;
    header.reserve(sizeof sps_start + size_bytes.size() + sizeof pps_then_slice);
    for (std::uint8_t b : sps_start)
        header.push_back(b);
    for (std::uint8_t b : size_bytes)
        header.push_back(b);
    for (std::uint8_t b : pps_then_slice)
        header.push_back(b);
    return header;
}

const std::vector<slice_size>& slice_sizes() {
    static const std::vector<slice_size> sizes{
        {704, 480, key_header({0x16, 0x07, 0xA2})}, {704, 240, key_header({0x16, 0x0F, 0x88})},
        {352, 240, key_header({0x2C, 0x3E, 0x20})}, {704, 576, key_header({0x16, 0x02, 0x48, 0x80})},
        {704, 288, key_header({0x16, 0x04, 0xA2})}, {352, 288, key_header({0x2C, 0x12, 0x88})},
    };
    return sizes;
}

int slice_size_index(int width, int height) {
    const auto& sizes = slice_sizes();
    for (std::size_t i = 0; i < sizes.size(); ++i)
        if (sizes[i].width == width && sizes[i].height == height)
            return static_cast<int>(i);
    return -1;
}

constexpr std::uint8_t start_code[4] = {0x00, 0x00, 0x00, 0x01};

void copy_plane(std::uint8_t* dst, int dst_width, const std::uint8_t* src, int src_stride, int width,
                int rows) {
    for (int r = 0; r < rows; ++r)
        std::memcpy(dst + static_cast<std::size_t>(r) * static_cast<std::size_t>(dst_width),
                    src + static_cast<std::ptrdiff_t>(r) * src_stride, static_cast<std::size_t>(width));
}

// Full-range samples (JPEG pictures, H.264 streams that flag it): the display reads every picture
// as limited-range BT.601, so these are converted first.
bool full_range(const AVFrame* frame) {
    return frame->format == AV_PIX_FMT_YUVJ420P || frame->format == AV_PIX_FMT_YUVJ422P ||
           frame->format == AV_PIX_FMT_YUVJ444P || frame->color_range == AVCOL_RANGE_JPEG;
}

// Writes a decoded frame into `out` in the picture layout, converting it first when it is not
// limited-range planar 4:2:0. The frame must have exactly width x height.
bool copy_picture_planes(const AVFrame* frame, std::uint8_t* out, int width, int height) {
    if (frame->width != width || frame->height != height || !fits_buffer(width, height))
        return false;
    const std::size_t luma = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    const int cw = width / 2;
    const int ch = height / 2;
    const auto format = static_cast<AVPixelFormat>(frame->format);
    const bool full = full_range(frame);
    if (format == AV_PIX_FMT_YUV420P && !full) {
        copy_plane(out, width, frame->data[0], frame->linesize[0], width, height);
        copy_plane(out + luma, cw, frame->data[1], frame->linesize[1], cw, ch);
        copy_plane(out + luma + luma / 4, cw, frame->data[2], frame->linesize[2], cw, ch);
        return true;
    }
    SwsContext* sws = sws_getContext(width, height, format, width, height, AV_PIX_FMT_YUV420P, SWS_POINT,
                                     nullptr, nullptr, nullptr);
    if (sws == nullptr)
        return false;
    // The source range as the frame gives it, the display's limited range out; the matrix stays
    // BT.601 both sides.
    const int* bt601 = sws_getCoefficients(SWS_CS_ITU601);
    sws_setColorspaceDetails(sws, bt601, full ? 1 : 0, bt601, 0, 0, 1 << 16, 1 << 16);
    AVFrame* planar = av_frame_alloc();
    bool ok = false;
    if (planar != nullptr) {
        planar->format = AV_PIX_FMT_YUV420P;
        planar->width = width;
        planar->height = height;
        planar->color_range = AVCOL_RANGE_MPEG;
        if (av_frame_get_buffer(planar, 0) >= 0 &&
            sws_scale(sws, frame->data, frame->linesize, 0, height, planar->data, planar->linesize) == height)
            ok = copy_picture_planes(planar, out, width, height);
    }
    av_frame_free(&planar);
    sws_freeContext(sws);
    return ok;
}

} // namespace

struct av_decoder {
    AVCodecContext* ctx = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;

    ~av_decoder() {
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&ctx);
    }

    // `configure` sets what the decoder needs beyond the defaults, before it starts.
    static std::unique_ptr<av_decoder> open(const char* name, void (*configure)(AVCodecContext*) = nullptr) {
        const AVCodec* codec = avcodec_find_decoder_by_name(name);
        if (codec == nullptr) {
            win::trace("codecs: decoder %s not found", name);
            return nullptr;
        }
        auto d = std::make_unique<av_decoder>();
        d->ctx = avcodec_alloc_context3(codec);
        d->frame = av_frame_alloc();
        d->packet = av_packet_alloc();
        if (d->ctx == nullptr || d->frame == nullptr || d->packet == nullptr) {
            win::trace("codecs: decoder %s: no memory to start it", name);
            return nullptr;
        }
        // Every frame yields its picture at once: no frame threads, no reordering delay.
        d->ctx->thread_count = 1;
        d->ctx->flags |= AV_CODEC_FLAG_LOW_DELAY;
        // No picture larger than the channel buffers is ever shown; damaged headers claiming
        // huge sizes must not make the decoder allocate for them.
        d->ctx->max_pixels = static_cast<std::int64_t>(decoder_buffer_bytes * 2 / 3);
        if (configure != nullptr)
            configure(d->ctx);
        if (const int e = avcodec_open2(d->ctx, codec, nullptr); e < 0) {
            win::trace("codecs: decoder %s cannot be started: error %d", name, e);
            return nullptr;
        }
        return d;
    }

    // Decodes one packet; calls `picture` for each frame that comes out. False on a decoding error.
    template <typename Fn> bool decode(const std::uint8_t* data, std::size_t length, Fn&& picture) {
        packet->data = const_cast<std::uint8_t*>(data);
        packet->size = static_cast<int>(length);
        const int sent = avcodec_send_packet(ctx, packet);
        packet->data = nullptr;
        packet->size = 0;
        if (sent < 0)
            return false;
        for (;;) {
            const int got = avcodec_receive_frame(ctx, frame);
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
                return true;
            if (got < 0)
                return false;
            picture(frame);
            av_frame_unref(frame);
        }
    }
};

struct channel_decoders {
    int inhouse_width = -1; // size of the in-house key picture in the channel's reference buffer
    int inhouse_height = -1;
    // MPEG-4 part 2, set for the quantisation the layer header gives (see decode_mpeg4).
    std::unique_ptr<av_decoder> mpeg4;
    bool mpeg4_mpeg_quant = false;
    // Bare slices: the decoder of the size of the channel's last key slice. A channel changes size
    // only at a key slice, so one decoder per channel is enough.
    std::unique_ptr<av_decoder> slices;
    int slice_size = -1;
};

namespace {

// Copies `length` bytes into `buffer` followed by zero padding; returns the start.
std::uint8_t* padded_copy(std::vector<std::uint8_t>& buffer, const std::uint8_t* data, std::size_t length) {
    // Only the padding needs its zeros: the payload overwrites the rest at once.
    buffer.resize(length + read_ahead_padding);
    std::memcpy(buffer.data(), data, length);
    std::memset(buffer.data() + length, 0, read_ahead_padding);
    return buffer.data();
}

} // namespace

frame_decoder_library::frame_decoder_library() {
    quiet_library_logs();
}

frame_decoder_library::~frame_decoder_library() = default;

int frame_decoder_library::decode(const std::uint8_t* payload, std::uint8_t* out, std::uint8_t* ref,
                                  std::uint16_t width, std::uint16_t height, int length, int channel) {
    if (payload == nullptr || out == nullptr || ref == nullptr || length <= 0 || channel < 0 ||
        channel >= decoder_channels)
        return -1;
    if (!is_decoding_size(width, height) ||
        std::size_t{width} * std::size_t{height} * 3 / 2 > decoder_buffer_bytes)
        return -1;
    const auto size = static_cast<std::size_t>(length);
    std::lock_guard guard(lock_);
    try {
        auto& ch = channels_[static_cast<std::size_t>(channel)];
        if (!ch)
            ch = std::make_unique<channel_decoders>();
        const bool inhouse_key = size >= 4 && std::memcmp(payload, inhouse_key_magic, 4) == 0;
        if (inhouse_key || (size >= 4 && std::memcmp(payload, inhouse_delta_magic, 4) == 0)) {
            // A delta frame predicts from the channel's key picture in `ref`: without a key frame
            // of its size there is nothing to predict from.
            if (!inhouse_key && (ch->inhouse_width != width || ch->inhouse_height != height))
                return -1;
            inhouse_frame_call call;
            call.payload = payload;
            call.length = size;
            call.out = out;
            call.ref = ref;
            call.width = width;
            call.height = height;
            call.flags = 0;
            call.buffer_bytes = decoder_buffer_bytes;
            const int result = decode_inhouse_frame(call);
            if (inhouse_key && result == 0) {
                ch->inhouse_width = width;
                ch->inhouse_height = height;
            }
            return result;
        }
        if (size >= 3 && payload[0] == 0x00 && payload[1] == 0x00 && payload[2] == 0x01)
            return decode_mpeg4(*ch, payload, size, out, width, height);
        return decode_libavcodec(*ch, payload, size, out, ref, width, height);
    } catch (const std::exception& e) {
        win::trace("codecs: decode failed: %s", e.what());
        return -1;
    }
}

namespace {

void xvid_transform(AVCodecContext* c) {
    c->idct_algo = FF_IDCT_XVID;
}

void xvid_transform_exact(AVCodecContext* c) {
    xvid_transform(c);
    c->flags |= AV_CODEC_FLAG_BITEXACT;
}

} // namespace

int frame_decoder_library::decode_mpeg4(channel_decoders& ch, const std::uint8_t* payload, std::size_t length,
                                        std::uint8_t* out, int width, int height) {
    // A layer header claiming a picture no buffer holds is refused before the decoder sizes
    // itself for it; the next header that fits starts a new decoder.
    const auto layers = mpeg4_claimed_sizes(payload, length);
    for (const auto& claimed : layers)
        if (!fits_buffer(claimed.width, claimed.height)) {
            ch.mpeg4.reset();
            return -1;
        }
    // With XviD's inverse transform libavcodec decodes the pictures XviD decodes, bit for bit, and
    // with exact rounding it keeps to its plain paths; for the MPEG quantisation, though, exact
    // rounding also turns on a mismatch control XviD leaves out, so such a stream goes without it.
    if (!layers.empty() && layers.back().mpeg_quant != ch.mpeg4_mpeg_quant) {
        ch.mpeg4.reset();
        ch.mpeg4_mpeg_quant = layers.back().mpeg_quant;
    }
    if (!ch.mpeg4)
        ch.mpeg4 = av_decoder::open("mpeg4", ch.mpeg4_mpeg_quant ? xvid_transform : xvid_transform_exact);
    if (!ch.mpeg4)
        return -1;
    padded_copy(packet_, payload, length);
    bool written = false;
    const bool ok = ch.mpeg4->decode(packet_.data(), length, [&](const AVFrame* frame) {
        // Written only at the caller's size (the stream's own when the caller gives none); a
        // picture of another size only keeps the decoder's references.
        const int w = width != 0 ? width : frame->width;
        const int h = height != 0 ? height : frame->height;
        written = copy_picture_planes(frame, out, w, h) || written;
    });
    return ok && written ? 0 : -1;
}

int frame_decoder_library::decode_libavcodec(channel_decoders& ch, const std::uint8_t* payload,
                                             std::size_t length, std::uint8_t* out, std::uint8_t* ref,
                                             int width, int height) {
    if (length >= 2 && payload[0] == 0xFF && payload[1] == 0xD8) {
        if (!jpeg_)
            jpeg_ = av_decoder::open("mjpeg");
        if (!jpeg_)
            return -1;
        padded_copy(packet_, payload, length);
        return run_decoder(*jpeg_, length, out, nullptr, width, height);
    }
    const bool key = payload[0] == 0x65;
    if (!key && payload[0] != 0x01)
        return -1;
    const int index = slice_size_index(width, height);
    if (index < 0)
        return -1;
    if (key && (!ch.slices || ch.slice_size != index)) {
        ch.slices.reset();
        ch.slices = av_decoder::open("h264");
        ch.slice_size = ch.slices ? index : -1;
    }
    if (!ch.slices || ch.slice_size != index)
        return -1; // a delta slice needs a key slice of its size first
    auto& decoder = ch.slices;

    // The slice gets its parameter sets (key) or a start code (delta), and the emulation
    // prevention bytes the recorder leaves out.
    const std::uint8_t* header = start_code;
    std::size_t header_length = sizeof start_code;
    if (key) {
        const auto& k = slice_sizes()[static_cast<std::size_t>(index)].key_header;
        header = k.data();
        header_length = k.size();
    }
    const std::size_t capacity = header_length + h264::emulation_prevention_bound(length);
    packet_.assign(capacity + read_ahead_padding, 0);
    std::memcpy(packet_.data(), header, header_length);
    const std::size_t body = h264::add_emulation_prevention(payload, length, packet_.data() + header_length,
                                                            capacity - header_length);
    if (body == 0)
        return -1;
    return run_decoder(*decoder, header_length + body, out, key ? ref : nullptr, width, height);
}

int frame_decoder_library::run_decoder(av_decoder& dec, std::size_t length, std::uint8_t* out,
                                       std::uint8_t* ref, int width, int height) {
    bool written = false;
    bool refused = false;
    const bool ok = dec.decode(packet_.data(), length, [&](const AVFrame* frame) {
        if (!copy_picture_planes(frame, out, width, height)) {
            win::trace("codecs: picture %dx%d refused for %dx%d", frame->width, frame->height, width, height);
            refused = true;
            return;
        }
        written = true;
    });
    if (!ok || !written || refused)
        return -1;
    if (ref != nullptr)
        std::memcpy(ref, out, static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3 / 2);
    return 0;
}

h264_pool::h264_pool() {
    quiet_library_logs();
    if (avcodec_find_decoder_by_name("h264") == nullptr) {
        win::trace("codecs: decoder h264 not found: no picture can be decoded");
        return;
    }
    slots_.resize(decoder_pool_slots);
    usable_ = true;
}

h264_pool::~h264_pool() = default;

int h264_pool::open() {
    std::lock_guard guard(lock_);
    if (!usable_)
        return -1;
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        if (slots_[i])
            continue;
        slots_[i] = av_decoder::open("h264");
        if (!slots_[i])
            return -1; // traced by the decoder's start
        return static_cast<int>(i);
    }
    return -1;
}

int h264_pool::close(int slot) {
    std::lock_guard guard(lock_);
    if (slot >= 0 && static_cast<std::size_t>(slot) < slots_.size())
        slots_[static_cast<std::size_t>(slot)].reset();
    return 1;
}

int h264_pool::decode_planes(int slot, const std::uint8_t* data, std::uint8_t* out, int length) {
    std::lock_guard guard(lock_);
    if (slot < 0 || static_cast<std::size_t>(slot) >= slots_.size() ||
        !slots_[static_cast<std::size_t>(slot)] || data == nullptr || out == nullptr || length <= 0)
        return 0;
    std::uint8_t* packet = padded_copy(packet_, data, static_cast<std::size_t>(length));
    std::size_t total = 0;
    const bool ok = slots_[static_cast<std::size_t>(slot)]->decode(
        packet, static_cast<std::size_t>(length), [&](const AVFrame* frame) {
            // Pictures come out at the stream's own size; one that no longer fits is dropped.
            const std::size_t bytes =
                static_cast<std::size_t>(frame->width) * static_cast<std::size_t>(frame->height) * 3 / 2;
            if (!fits_buffer(frame->width, frame->height) || total + bytes > decoder_buffer_bytes)
                return;
            if (copy_picture_planes(frame, out + total, frame->width, frame->height))
                total += bytes;
        });
    if (!ok)
        return 0;
    return static_cast<int>(total);
}

} // namespace codecs

namespace {

codecs::frame_decoder_library* front_end() {
    static codecs::frame_decoder_library library;
    return &library;
}

std::mutex pool_lock; // guards `pool_instance` creation
std::unique_ptr<codecs::h264_pool> pool_instance;

codecs::h264_pool* pool() {
    std::lock_guard guard(pool_lock);
    return pool_instance && pool_instance->usable() ? pool_instance.get() : nullptr;
}

} // namespace

int decoder_library_init() {
    try {
        front_end();
    } catch (...) {
        win::trace("codecs: decoder library init failed");
    }
    return 0;
}

int decode_frame(const std::uint8_t* payload, std::uint8_t* out, std::uint8_t* ref, std::uint16_t width,
                 std::uint16_t height, int length, int slot) {
    try {
        return front_end()->decode(payload, out, ref, width, height, length, slot);
    } catch (...) {
        return -1;
    }
}

void libavcodec_pool_init() {
    try {
        std::lock_guard guard(pool_lock);
        if (!pool_instance)
            pool_instance = std::make_unique<codecs::h264_pool>();
    } catch (...) {
        win::trace("codecs: pool init failed");
    }
}

int libavcodec_pool_open() {
    try {
        auto* p = pool();
        return p != nullptr ? p->open() : -1;
    } catch (...) {
        return -1;
    }
}

int libavcodec_pool_close(int slot) {
    try {
        if (auto* p = pool())
            p->close(slot);
    } catch (...) {
    }
    return 1;
}

int libavcodec_decode_planes(int slot, const std::uint8_t* data, std::uint8_t* out, int length) {
    try {
        auto* p = pool();
        return p != nullptr ? p->decode_planes(slot, data, out, length) : 0;
    } catch (...) {
        return 0;
    }
}
