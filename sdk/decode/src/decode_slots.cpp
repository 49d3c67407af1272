#include "tirvan/decode_slots.h"

#include "tirvan/annexb.h"
#include "win/trace.h"
#include "tirvan/h264_syntax.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/buffer.h>
#include <libavutil/cpu.h>
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

namespace tirvan {

namespace {

// A frame larger than the session's frame buffer cannot come from a recorder.
constexpr std::uint32_t max_payload_bytes = 1 << 20;

// The process-wide decode lock: guards what the decoders share, the slot table and the creation
// and release of decoder contexts. Decoding itself runs outside it, so slots decode in parallel.
std::mutex& decode_lock() {
    static std::mutex lock;
    return lock;
}

struct context_free {
    void operator()(AVCodecContext* c) const {
        std::lock_guard guard(decode_lock());
        avcodec_free_context(&c);
    }
};
struct frame_free {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct packet_free {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};

// The memory of the completed frame, handed to libavcodec as a reference-counted packet so that
// the decoder takes it without a copy. The slot reuses it for the next frame; should the decoder
// still hold the packet once its pictures are out, the memory is left to the decoder, which frees
// it with its last reference, and the slot starts a new one.
struct packet_memory {
    std::vector<std::uint8_t> bytes;
    bool left_to_decoder = false;
};
struct packet_memory_free {
    void operator()(packet_memory* m) const { delete m; }
};

void release_packet_memory(void* opaque, std::uint8_t*) {
    auto* m = static_cast<packet_memory*>(opaque);
    if (m->left_to_decoder)
        delete m;
}

// Where a picture's planes lie in its buffer: rows as tightly packed as the CPU's widest vector
// loads allow, so that at the common sizes (704 wide) a picture has the caller's layout (Y, then U,
// then V, rows of width and width / 2 bytes) and can be decoded straight into the caller's buffer.
struct picture_layout {
    int width = 0;
    int height = 0;
    std::array<int, 3> linesize{};
    std::array<std::size_t, 3> offset{};
    std::size_t picture_bytes = 0; // up to the end of the last plane

    bool operator==(const picture_layout&) const = default;

    static std::size_t alignment() { return std::max<std::size_t>(16, av_cpu_max_align()); }
    static picture_layout of(int width, int height) {
        const std::size_t a = alignment();
        auto aligned = [a](std::size_t n) { return (n + a - 1) / a * a; };
        picture_layout l;
        l.width = width;
        l.height = height;
        const std::size_t w = static_cast<std::size_t>(width), h = static_cast<std::size_t>(height);
        const std::size_t luma = aligned(w), chroma = aligned((w + 1) / 2), chroma_rows = (h + 1) / 2;
        l.linesize = {static_cast<int>(luma), static_cast<int>(chroma), static_cast<int>(chroma)};
        l.offset = {0, luma * h, luma * h + chroma * chroma_rows};
        l.picture_bytes = l.offset[2] + chroma * chroma_rows;
        return l;
    }
    // The caller's layout: rows of exactly width and width / 2 bytes.
    bool packed() const {
        return linesize[0] == width && linesize[1] == width / 2 && width % 2 == 0 && height % 2 == 0;
    }
    // Buffer bytes: the decoder's chroma motion compensation may read a row past a reference
    // picture's last plane, and its vector loads a little further.
    std::size_t buffer_bytes() const { return picture_bytes + 2 * static_cast<std::size_t>(linesize[0]) + 64; }
};

struct pool_free {
    void operator()(AVBufferPool* p) const { av_buffer_pool_uninit(&p); }
};
struct buffer_free {
    void operator()(AVBufferRef* b) const { av_buffer_unref(&b); }
};

// The caller's picture buffer is only lent to the decoder: nothing to free.
void keep_caller_memory(void*, std::uint8_t*) {}

// One libavcodec decoder for one picture size, with what its last key frame told us about the
// stream so that inter frames can be made non-reference pictures.
struct sub_decoder {
    bool parameter_sets_sent = false;
    // The decoder's own picture buffers (declared before the context: freed after it).
    std::unique_ptr<AVBufferPool, pool_free> pool;
    picture_layout pool_layout;
    std::unique_ptr<AVCodecContext, context_free> context;
    std::unique_ptr<AVFrame, frame_free> picture;
    std::unique_ptr<AVFrame, frame_free> received;
    std::unique_ptr<AVPacket, packet_free> packet;
    std::vector<h264::sps> sps; // by id, at most a few per stream
    std::vector<h264::pps> pps;
    std::optional<std::uint32_t> key_frame_num;
    bool rewrite_failure_traced = false;
    // Working buffers of the inter-frame rewriting, kept from one frame to the next.
    std::vector<h264::nal_ref> nals;
    std::vector<std::uint8_t> rbsp;
    h264::bit_writer writer;
    std::vector<std::uint8_t> rewritten;
    // During a decode: the caller's buffer offered for the frame's picture, and once the decoder
    // took it, our reference to it (to tell whether the decoder still holds it afterwards).
    unsigned char* lend = nullptr;
    std::size_t lend_bytes = 0;
    picture_layout lend_layout;
    std::unique_ptr<AVBufferRef, buffer_free> lent;
    long long pictures_in_place = 0;
};

// libavcodec's picture allocation for the slots' decoders. Every 8-bit 4:2:0 picture of a decoder
// gets the same layout for its size (motion compensation steps through a reference picture with the
// stride of the picture being decoded); a picture the caller's buffer was offered for is decoded
// there, the others come from the decoder's pool.
int get_picture_buffer(AVCodecContext* c, AVFrame* f, int flags) {
    auto* d = static_cast<sub_decoder*>(c->opaque);
    if (d == nullptr || (f->format != AV_PIX_FMT_YUV420P && f->format != AV_PIX_FMT_YUVJ420P) || f->width <= 0 ||
        f->height <= 0)
        return avcodec_default_get_buffer2(c, f, flags);
    const picture_layout layout = picture_layout::of(f->width, f->height);
    AVBufferRef* buffer = nullptr;
    if (d->lend != nullptr && layout == d->lend_layout) {
        // Offered once: a second picture of the same packet goes to the pool.
        buffer = av_buffer_create(d->lend, d->lend_bytes, keep_caller_memory, nullptr, 0);
        d->lend = nullptr;
        if (buffer != nullptr) {
            d->lent.reset(av_buffer_ref(buffer));
            if (!d->lent) {
                av_buffer_unref(&buffer);
                return AVERROR(ENOMEM);
            }
        }
    } else {
        if (!d->pool || !(d->pool_layout == layout)) {
            d->pool.reset(av_buffer_pool_init(layout.buffer_bytes(), av_buffer_allocz));
            d->pool_layout = layout;
        }
        buffer = d->pool ? av_buffer_pool_get(d->pool.get()) : nullptr;
    }
    if (buffer == nullptr)
        return AVERROR(ENOMEM);
    f->buf[0] = buffer;
    for (int plane = 0; plane < 3; ++plane) {
        f->data[plane] = buffer->data + layout.offset[plane];
        f->linesize[plane] = layout.linesize[plane];
    }
    f->extended_data = f->data;
    return 0;
}

struct norvane_decode_slot {
    std::mutex lock; // one decode at a time on a slot; different slots decode in parallel
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint8_t host_type = 0;
    std::uint8_t codec_type = 0;
    bool initialised = false;
    std::array<sub_decoder, picture_size_count> decoders;
    std::unique_ptr<packet_memory, packet_memory_free> stream; // the completed frame, reused between calls
};

struct slot_table {
    std::mutex& lock = decode_lock(); // created first, so it outlives the table
    std::array<std::shared_ptr<norvane_decode_slot>, decode_slot_count> slots;
    std::array<decode_owner, decode_slot_count> owners{};
    int in_use = 0;
};

slot_table& table() {
    static slot_table t;
    return t;
}

std::shared_ptr<norvane_decode_slot> find_slot(decode_owner owner, int slot) {
    if (slot < 0 || slot >= decode_slot_count)
        return nullptr;
    auto& t = table();
    std::lock_guard guard(t.lock);
    if (!t.slots[slot] || t.owners[slot] != owner)
        return nullptr;
    return t.slots[slot];
}

std::int64_t largest_picture_pixels() {
    std::int64_t largest = 0;
    for (const auto& size : picture_sizes)
        largest = std::max<std::int64_t>(largest, std::int64_t{size.width} * size.height);
    return largest;
}

bool open_decoder(sub_decoder& d) {
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    if (codec == nullptr) {
        win::trace("[rovan] codec not found 1\n");
        return false;
    }
    std::unique_ptr<AVFrame, frame_free> picture(av_frame_alloc());
    std::unique_ptr<AVFrame, frame_free> received(av_frame_alloc());
    std::unique_ptr<AVPacket, packet_free> packet(av_packet_alloc());
    std::unique_ptr<AVCodecContext, context_free> context;
    {
        std::unique_lock guard(decode_lock());
        context.reset(avcodec_alloc_context3(codec));
        if (!context || !picture || !received || !packet) {
            guard.unlock();
            win::trace("[rovan] vxf_pFrame[h_codec_i] == NULL error\n");
            return false;
        }
        // One frame in, its picture out: no reordering delay and no frame threads.
        context->flags |= AV_CODEC_FLAG_LOW_DELAY;
        context->thread_count = 1;
        context->thread_type = 0;
        // A stream's own parameter sets may claim any size: the decoder refuses pictures larger
        // than the largest resolution code before it allocates for them.
        context->max_pixels = largest_picture_pixels();
        if ((codec->capabilities & AV_CODEC_CAP_DR1) != 0) {
            context->opaque = &d;
            context->get_buffer2 = get_picture_buffer;
        }
        if (avcodec_open2(context.get(), codec, nullptr) < 0) {
            guard.unlock();
            win::trace("[rovan] could not open codec 2\n");
            return false; // the context is freed (under the lock) on the way out
        }
    }
    d.context = std::move(context);
    d.picture = std::move(picture);
    d.received = std::move(received);
    d.packet = std::move(packet);
    return true;
}

template <typename T> void remember(std::vector<T>& sets, const T& set) {
    for (auto& s : sets)
        if (s.id == set.id) {
            s = set;
            return;
        }
    sets.push_back(set);
}

template <typename T> const T* find_set(const std::vector<T>& sets, std::uint32_t id) {
    for (const auto& s : sets)
        if (s.id == id)
            return &s;
    return nullptr;
}

std::optional<std::uint32_t> peek_pps_id(std::span<const std::uint8_t> rbsp) {
    h264::bit_reader r(rbsp);
    r.bits(8);
    r.ue();
    r.ue();
    const std::uint32_t id = r.ue();
    if (r.failed() || id > 255)
        return std::nullopt;
    return id;
}

// Remembers the parameter sets and the key picture's frame number that a key frame carries.
void learn_key_frame(sub_decoder& d, std::span<const std::uint8_t> stream) {
    d.key_frame_num.reset();
    h264::split_annexb(stream, d.nals);
    for (const auto& nal : d.nals) {
        if (nal.size == 0)
            continue;
        h264::remove_emulation_prevention(stream.subspan(nal.offset, nal.size), d.rbsp);
        const std::span<const std::uint8_t> rbsp = d.rbsp;
        if (rbsp.empty())
            continue;
        const int type = rbsp[0] & 0x1F;
        const std::span<const std::uint8_t> body(rbsp.data() + 1, rbsp.size() - 1);
        if (type == 7) {
            if (auto s = h264::parse_sps(body))
                remember(d.sps, *s);
        } else if (type == 8) {
            if (auto p = h264::parse_pps(body))
                remember(d.pps, *p);
        } else if ((type == 1 || type == 5) && !d.key_frame_num) {
            const auto id = peek_pps_id(rbsp);
            const h264::pps* pic = id ? find_set(d.pps, *id) : nullptr;
            const h264::sps* seq = pic ? find_set(d.sps, pic->sps_id) : nullptr;
            if (seq == nullptr)
                continue;
            h264::bit_reader r(rbsp);
            if (auto h = h264::parse_slice_header(r, rbsp, *seq, *pic))
                if (h->nal_ref_idc != 0)
                    d.key_frame_num = h->frame_num;
        }
    }
}

// Rewrites a reference slice as a non-reference picture that follows the key picture, so the
// decoder keeps predicting from the key picture alone. `frame_slice`: the slice codes a whole frame,
// not a field.
bool make_non_reference(sub_decoder& d, std::span<const std::uint8_t> nal, std::vector<std::uint8_t>& out,
                        bool& frame_slice) {
    h264::remove_emulation_prevention(nal, d.rbsp);
    const std::span<const std::uint8_t> rbsp = d.rbsp;
    const auto id = peek_pps_id(rbsp);
    const h264::pps* found_pic = id ? find_set(d.pps, *id) : nullptr;
    const h264::sps* found_seq = found_pic ? find_set(d.sps, found_pic->sps_id) : nullptr;
    if (found_seq == nullptr || !d.key_frame_num)
        return false;
    const auto& pic = *found_pic;
    const auto& seq = *found_seq;
    h264::bit_reader r(rbsp);
    auto header = h264::parse_slice_header(r, rbsp, seq, pic);
    if (!header || header->nal_unit_type != 1)
        return false;
    frame_slice = !header->field_pic;
    header->nal_ref_idc = 0;
    header->frame_num = (*d.key_frame_num + 1) % (1u << seq.log2_max_frame_num);
    h264::bit_writer& w = d.writer;
    w.clear();
    h264::write_slice_header(w, *header, seq, pic);
    if (!h264::copy_slice_data(r, rbsp, w, pic))
        return false;
    static constexpr std::uint8_t start_code[] = {0, 0, 0, 1};
    out.insert(out.end(), std::begin(start_code), std::end(start_code));
    h264::append_emulation_prevention(w.bytes(), out);
    return true;
}

// Host types 0, 1 and 4 predict every inter frame from the last key picture. True when the frame
// became one non-reference frame picture that nothing later reads: every slice rewritten, no
// field, no other unit that codes or sets up a picture.
bool rewrite_inter_frame(sub_decoder& d, std::vector<std::uint8_t>& stream) {
    std::vector<std::uint8_t>& out = d.rewritten;
    out.clear();
    out.reserve(stream.size() + 64);
    h264::split_annexb(stream, d.nals);
    bool alone = true;
    bool slices = false;
    for (const auto& nal : d.nals) {
        const std::span<const std::uint8_t> bytes(stream.data() + nal.offset, nal.size);
        if (nal.size == 0)
            continue;
        const int type = bytes[0] & 0x1F;
        const bool reference = ((bytes[0] >> 5) & 3) != 0;
        bool frame_slice = false;
        if (type == 1 && reference && make_non_reference(d, bytes, out, frame_slice)) {
            slices = true;
            alone = alone && frame_slice;
            continue;
        }
        // Supplemental information, access unit delimiters and filler data set nothing up.
        alone = alone && (type == 6 || type == 9 || type == 12);
        if (type == 1 && reference && !d.rewrite_failure_traced) {
            win::trace("[norvane_decode_process] inter frame left as reference picture\n");
            d.rewrite_failure_traced = true;
        }
        static constexpr std::uint8_t start_code[] = {0, 0, 0, 1};
        out.insert(out.end(), std::begin(start_code), std::end(start_code));
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    stream.swap(out);
    return alone && slices;
}

bool write_picture(const AVFrame& f, const decode_option& option, unsigned char* out, std::size_t out_size) {
    const std::size_t w = option.width, h = option.height;
    if (w * h * 3 / 2 > out_size)
        return false;
    if ((f.format != AV_PIX_FMT_YUV420P && f.format != AV_PIX_FMT_YUVJ420P) ||
        f.width < static_cast<int>(w) || f.height < static_cast<int>(h))
        return false;
    unsigned char* dst = out;
    for (std::size_t y = 0; y < h; ++y, dst += w)
        std::memcpy(dst, f.data[0] + y * static_cast<std::size_t>(f.linesize[0]), w);
    for (int plane = 1; plane <= 2; ++plane)
        for (std::size_t y = 0; y < h / 2; ++y, dst += w / 2)
            std::memcpy(dst, f.data[plane] + y * static_cast<std::size_t>(f.linesize[plane]), w / 2);
    return true;
}

int process(norvane_decode_slot& slot, const decode_option& option, const unsigned char* in,
            unsigned char* out, std::size_t out_size) {
    if (option.host_type > 4)
        return decode_no_picture;
    const int index = size_index(option.width, option.height);
    if (index < 0) {
        win::trace("[rovan] [vxcodec_decode_ffmpeg] undefined size!!\n");
        return decode_unknown_size;
    }
    if (index == 5)
        win::trace(option.frame_type == 1 ? "[rovan] [vxcodec_decode_ffmpeg] KKKsize!!\n"
                                          : "[rovan] Does process I frame 6\n");
    if (!slot.initialised) {
        slot.initialised = true;
    } else {
        if (slot.width != option.width || slot.height != option.height)
            win::trace("[norvane_decode_process] Does not match previous width,height\n");
        if (slot.host_type != option.host_type || slot.codec_type != option.codec_type)
            win::trace("[norvane_decode_process] Does not match previous host_type,codec_type\n");
    }
    slot.width = option.width;
    slot.height = option.height;
    slot.host_type = option.host_type;
    slot.codec_type = option.codec_type;
    if (option.frame_type > 1) {
        win::trace("[rovan] VXF Undefined data header. 3\n");
        return decode_no_picture;
    }
    if (option.size == 0 || option.size > max_payload_bytes || in == nullptr || out == nullptr)
        return decode_no_picture;

    sub_decoder& d = slot.decoders[index];
    const bool key = option.frame_type == 1;
    bool in_place = false;
    const std::span<const std::uint8_t> payload(in, option.size);
    if (!slot.stream)
        slot.stream.reset(new packet_memory);
    auto& stream = slot.stream->bytes;
    stream.clear();
    if (key) {
        const bool with_parameter_sets = !d.parameter_sets_sent || !d.context;
        if (with_parameter_sets) {
            d.parameter_sets_sent = true;
            if (!d.context && !open_decoder(d))
                return decode_no_picture;
        }
        complete_frame(option.host_type, index, with_parameter_sets, payload, stream);
        if (option.host_type == 0 || option.host_type == 1 || option.host_type == 4)
            learn_key_frame(d, stream);
    } else {
        if (!d.parameter_sets_sent) {
            win::trace("[rovan] Does not process I frame %d\n", index + 1);
            return decode_no_picture;
        }
        if (!d.context) {
            win::trace("[rovan] Does not match previous Codec content. 1\n");
            return decode_no_picture;
        }
        complete_frame(option.host_type, index, false, payload, stream);
        if (option.host_type == 0 || option.host_type == 1 || option.host_type == 4)
            in_place = rewrite_inter_frame(d, stream);
    }
    const std::size_t length = stream.size();
    stream.resize(length + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    AVBufferRef* memory =
        av_buffer_create(stream.data(), stream.size(), release_packet_memory, slot.stream.get(), 0);
    if (memory == nullptr)
        return decode_no_picture;
    AVPacket& packet = *d.packet;
    packet.buf = memory;
    packet.data = stream.data();
    packet.size = static_cast<int>(length);
    // A picture nothing will predict from, shown at once, is decoded straight into the caller's
    // buffer when that has the decoder's layout: no copy. The decoder keeps the buffer among its
    // pictures until its next frame but never reads a picture that is neither a reference nor
    // waiting to be shown (the tests revoke access to each such buffer after the call).
    const picture_layout layout = picture_layout::of(option.width, option.height);
    if (in_place && d.context->has_b_frames == 0 && layout.packed() && out_size >= layout.picture_bytes &&
        reinterpret_cast<std::uintptr_t>(out) % picture_layout::alignment() == 0) {
        d.lend = out;
        d.lend_bytes = layout.picture_bytes;
        d.lend_layout = layout;
    }
    const int sent = avcodec_send_packet(d.context.get(), &packet);
    d.lend = nullptr;
    packet.buf = nullptr;
    packet.data = nullptr;
    packet.size = 0;
    bool have_picture = false;
    if (sent >= 0 || sent == AVERROR(EAGAIN)) {
        // Keep only the newest picture should the decoder hand out more than one.
        bool received = false;
        while (avcodec_receive_frame(d.context.get(), d.received.get()) >= 0) {
            av_frame_unref(d.picture.get());
            av_frame_move_ref(d.picture.get(), d.received.get());
            received = true;
        }
        if (received) {
            const AVFrame& f = *d.picture;
            const bool in_caller_buffer = d.lent && f.buf[0] != nullptr && f.buf[0]->buffer == d.lent->buffer;
            if (!in_caller_buffer) {
                have_picture = write_picture(f, option, out, out_size);
            } else {
                // Already in place: only a picture of exactly the caller's layout counts.
                have_picture = f.data[0] == out && f.width == option.width && f.height == option.height &&
                               f.linesize[0] == layout.linesize[0] && f.linesize[1] == layout.linesize[1] &&
                               f.data[1] == out + layout.offset[1] && f.data[2] == out + layout.offset[2];
                d.lent.reset();
                d.pictures_in_place += have_picture ? 1 : 0;
            }
            av_frame_unref(d.picture.get());
        }
    }
    if (d.lent) {
        // The caller's buffer went to a picture that was not handed back (a gap the decoder filled,
        // a picture held back, a failed frame): the decoder lets go of every picture rather than
        // keep memory the caller may reuse or free, and waits for a key frame, as a new slot would.
        if (av_buffer_get_ref_count(d.lent.get()) > 1) {
            avcodec_flush_buffers(d.context.get());
            d.parameter_sets_sent = false;
        }
        d.lent.reset();
    }
    if (av_buffer_get_ref_count(memory) > 1) {
        slot.stream->left_to_decoder = true;
        static_cast<void>(slot.stream.release());
    }
    av_buffer_unref(&memory);
    if (sent < 0 && sent != AVERROR(EAGAIN)) {
        win::trace("[rovan] Error while decoding frame \n");
        return decode_no_picture;
    }
    return have_picture ? decode_picture : decode_no_picture;
}

} // namespace

decode_option read_decode_option(const _norvane_decode_option_str* raw) {
    const auto* b = reinterpret_cast<const unsigned char*>(raw);
    decode_option o;
    o.width = static_cast<std::uint16_t>(b[0] | b[1] << 8);
    o.height = static_cast<std::uint16_t>(b[2] | b[3] << 8);
    o.size = static_cast<std::uint32_t>(b[4]) | static_cast<std::uint32_t>(b[5]) << 8 |
             static_cast<std::uint32_t>(b[6]) << 16 | static_cast<std::uint32_t>(b[7]) << 24;
    o.frame_type = b[12];
    o.host_type = b[13];
    o.codec_type = b[14];
    return o;
}

std::array<unsigned char, decode_option_bytes> encode_decode_option(const decode_option& o) {
    std::array<unsigned char, decode_option_bytes> b{};
    b[0] = static_cast<unsigned char>(o.width);
    b[1] = static_cast<unsigned char>(o.width >> 8);
    b[2] = static_cast<unsigned char>(o.height);
    b[3] = static_cast<unsigned char>(o.height >> 8);
    for (int i = 0; i < 4; ++i)
        b[4 + i] = static_cast<unsigned char>(o.size >> (8 * i));
    b[12] = o.frame_type;
    b[13] = o.host_type;
    b[14] = o.codec_type;
    return b;
}

std::uint8_t host_type_from_stream_type(int stream_type) {
    switch (stream_type) {
        case 1:
            return 2;
        case 4:
            return 1;
        case 6:
            return 3;
        default:
            return 0;
    }
}

decode_owner device_decode_owner(int device_id) {
    return static_cast<std::uint32_t>(device_id);
}

decode_owner new_decode_owner() {
    static std::atomic<decode_owner> next{decode_owner{1} << 32};
    return next++;
}

void norvane_decode_init() {
    table();
}

int norvane_decode_create(decode_owner owner) {
    auto& t = table();
    std::lock_guard guard(t.lock);
    for (int i = 0; i < decode_slot_count; ++i) {
        if (t.slots[i])
            continue;
        try {
            t.slots[i] = std::make_shared<norvane_decode_slot>();
        } catch (const std::bad_alloc&) {
            return -1;
        }
        t.owners[i] = owner;
        ++t.in_use;
        return i;
    }
    return -1;
}

int norvane_decode_delete(decode_owner owner, int slot) {
    std::shared_ptr<norvane_decode_slot> released; // freed after the table lock is let go
    auto& t = table();
    std::lock_guard guard(t.lock);
    if (slot < 0 || slot >= decode_slot_count || !t.slots[slot] || t.owners[slot] != owner || t.in_use == 0) {
        win::trace("[norvane_decode_delete] delete fail 2\n");
        return -1;
    }
    released.swap(t.slots[slot]);
    t.owners[slot] = 0;
    --t.in_use;
    return 0;
}

void norvane_decode_release(decode_owner owner) {
    std::vector<std::shared_ptr<norvane_decode_slot>> released;
    auto& t = table();
    std::lock_guard guard(t.lock);
    for (int i = 0; i < decode_slot_count; ++i) {
        if (t.slots[i] && t.owners[i] == owner) {
            released.push_back(std::move(t.slots[i]));
            t.slots[i].reset();
            t.owners[i] = 0;
            --t.in_use;
        }
    }
}

long long norvane_decode_in_place(decode_owner owner, int slot) {
    const auto s = find_slot(owner, slot);
    if (!s)
        return 0;
    std::lock_guard guard(s->lock);
    long long n = 0;
    for (const auto& d : s->decoders)
        n += d.pictures_in_place;
    return n;
}

int norvane_decode_in_use() {
    auto& t = table();
    std::lock_guard guard(t.lock);
    return t.in_use;
}

int norvane_decode_process(decode_owner owner, int slot, const decode_option& option, const unsigned char* in,
                           unsigned char* out, std::size_t out_size) {
    // The slot stays alive while it decodes even if its owner deletes it meanwhile.
    const auto s = find_slot(owner, slot);
    if (!s)
        return decode_no_picture;
    std::lock_guard guard(s->lock);
    try {
        return process(*s, option, in, out, out_size);
    } catch (const std::exception&) {
        win::trace("[rovan] Error while decoding frame \n");
        return decode_no_picture;
    }
}

session_decoders::session_decoders() : owner_(new_decode_owner()) {
    slots_.fill(-1);
}

session_decoders::~session_decoders() {
    norvane_decode_release(owner_);
}

void session_decoders::allocDecoderSlots() {
    int missing = 0;
    for (auto& s : slots_) {
        if (s >= 0)
            norvane_decode_delete(owner_, s);
        s = norvane_decode_create(owner_);
        missing += s < 0 ? 1 : 0;
    }
    // Those channels show nothing until a slot frees up.
    if (missing > 0)
        win::trace("[norvane_decode_create] no free slot: %d of %d channels have no decoder\n", missing,
                   channel_count);
}

int session_decoders::decode(int channel, const decode_option& option, const unsigned char* frame,
                             unsigned char* out, std::size_t out_size) {
    if (channel < 0 || channel >= channel_count)
        return decode_no_picture;
    int& s = slots_[channel];
    const int result = norvane_decode_process(owner_, s, option, frame, out, out_size);
    if (result == decode_no_picture) {
        if (s >= 0)
            norvane_decode_delete(owner_, s);
        s = norvane_decode_create(owner_);
    }
    return result;
}

int session_decoders::slot(int channel) const {
    return channel >= 0 && channel < channel_count ? slots_[channel] : -1;
}

int decode_create(int id) {
    return norvane_decode_create(device_decode_owner(id));
}

int decode(int id, int slot, _norvane_decode_option_str* option, unsigned char* in, unsigned char* out) {
    if (option == nullptr)
        return decode_no_picture;
    return norvane_decode_process(device_decode_owner(id), slot, read_decode_option(option), in, out,
                                  max_picture_bytes);
}

int decode_delete(int id, int slot) {
    return norvane_decode_delete(device_decode_owner(id), slot) == 0 ? 1 : 0;
}

} // namespace tirvan
