#include "sim/test_clip.h"

#include "sim/clip_file.h"
#include "sim/media.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace sim {

namespace {

// How a clip is encoded: the encoder, the picture size, the length and the key-frame interval.
struct clip_shape {
    const char* encoder; // libavcodec encoder name
    int width;
    int height;
    int frames;
    int gop;
    int rate;
};

constexpr clip_shape mpeg4_shape{"mpeg4", 352, 240, 20, 10, 10};
// One second of D1 at 30 pictures a second, one key frame at its start: looped, the stream stays
// decodable from the loop's first frame on.
constexpr clip_shape h264_shape{"libx264", 704, 480, 30, 30, 30};

// The digits of the channel number, 5 x 7 cells, a row a string.
constexpr const char* digit_rows[10][7] = {
    {"01110", "10001", "10011", "10101", "11001", "10001", "01110"},
    {"00100", "01100", "00100", "00100", "00100", "00100", "01110"},
    {"01110", "10001", "00001", "00010", "00100", "01000", "11111"},
    {"11110", "00001", "00001", "01110", "00001", "00001", "11110"},
    {"00010", "00110", "01010", "10010", "11111", "00010", "00010"},
    {"11111", "10000", "11110", "00001", "00001", "10001", "01110"},
    {"00110", "01000", "10000", "11110", "10001", "10001", "01110"},
    {"11111", "00001", "00010", "00100", "01000", "01000", "01000"},
    {"01110", "10001", "10001", "01110", "10001", "10001", "01110"},
    {"01110", "10001", "10001", "01111", "00001", "00010", "01100"},
};

// The number in white on a black plate in the middle of the picture, its digits a third of the
// picture high, so it reads on the smallest tile of a 16-tile wall.
void paint_number(AVFrame* f, int number, int width, int height) {
    const std::string text = std::to_string(number);
    const int cell = std::max(1, height / 21);
    const int digits = static_cast<int>(text.size());
    const int text_w = digits * 5 * cell + (digits - 1) * cell;
    const int text_h = 7 * cell;
    const int x0 = (width - text_w) / 2, y0 = (height - text_h) / 2;
    for (int y = y0 - cell; y < y0 + text_h + cell; ++y) {
        for (int x = x0 - cell; x < x0 + text_w + cell; ++x) {
            if (x < 0 || y < 0 || x >= width || y >= height)
                continue;
            bool lit = false;
            const int cx = (x - x0) / cell, cy = (y - y0) / cell;
            if (x >= x0 && y >= y0 && cy < 7 && cx % 6 < 5 && cx / 6 < digits)
                lit = digit_rows[text[static_cast<std::size_t>(cx / 6)] - '0'][cy][cx % 6] == '1';
            f->data[0][y * f->linesize[0] + x] = static_cast<std::uint8_t>(lit ? 235 : 16);
            f->data[1][(y / 2) * f->linesize[1] + x / 2] = 128;
            f->data[2][(y / 2) * f->linesize[2] + x / 2] = 128;
        }
    }
}

// A diagonal ramp that moves with the frame index, a bright box crossing the picture (behind the
// number), and the channel's number.
void paint(AVFrame* f, int index, int width, int height, int number) {
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            int v = (x + y + index * 6) & 0xFF;
            bool box = x >= index * 12 && x < index * 12 + 48 && y >= 80 && y < 140;
            f->data[0][y * f->linesize[0] + x] = static_cast<std::uint8_t>(box ? 235 : 16 + v * 200 / 255);
        }
    }
    for (int y = 0; y < height / 2; ++y) {
        for (int x = 0; x < width / 2; ++x) {
            f->data[1][y * f->linesize[1] + x] = static_cast<std::uint8_t>(128 + ((x + index) % 64) - 32);
            f->data[2][y * f->linesize[2] + x] = static_cast<std::uint8_t>(128 + ((y * 2) % 64) - 32);
        }
    }
    paint_number(f, number, width, height);
}

// Encodes the pictures of the given indices with a fresh encoder of the clip's shape, each index's
// picture once, the first a key picture: the packets in order, their key flags beside them. Nothing
// when the encoder is missing or refuses.
void encode_pictures(const clip_shape& shape, int number, const std::vector<int>& indices,
                     std::vector<std::string>& packets, std::vector<bool>& key) {
    const AVCodec* codec = avcodec_find_encoder_by_name(shape.encoder);
    if (codec == nullptr) {
        return;
    }
    AVCodecContext* c = avcodec_alloc_context3(codec);
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    if (c == nullptr || frame == nullptr || packet == nullptr) {
        avcodec_free_context(&c);
        av_frame_free(&frame);
        av_packet_free(&packet);
        return;
    }
    c->width = shape.width;
    c->height = shape.height;
    c->time_base = AVRational{1, shape.rate};
    c->framerate = AVRational{shape.rate, 1};
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->gop_size = shape.gop;
    c->max_b_frames = 0;
    c->bit_rate = 400000;
    c->thread_count = 1;
    if (codec->id == AV_CODEC_ID_H264) {
        // What the recorders send: baseline, one reference, no B-frames, no frame threads.
        av_opt_set(c->priv_data, "profile", "baseline", 0);
        av_opt_set(c->priv_data, "preset", "veryfast", 0);
        av_opt_set(c->priv_data, "x264-params",
                   "ref=1:bframes=0:scenecut=0:sliced-threads=0:threads=1:log=-1", 0);
        c->bit_rate = 1000000;
    }
    if (avcodec_open2(c, codec, nullptr) == 0) {
        frame->format = AV_PIX_FMT_YUV420P;
        frame->width = shape.width;
        frame->height = shape.height;
        if (av_frame_get_buffer(frame, 0) == 0) {
            auto drain = [&] {
                while (avcodec_receive_packet(c, packet) == 0) {
                    packets.emplace_back(reinterpret_cast<const char*>(packet->data),
                                         static_cast<std::size_t>(packet->size));
                    key.push_back((packet->flags & AV_PKT_FLAG_KEY) != 0);
                    av_packet_unref(packet);
                }
            };
            for (std::size_t n = 0; n < indices.size(); ++n) {
                const int i = indices[n];
                av_frame_make_writable(frame);
                paint(frame, i, shape.width, shape.height, number);
                frame->pts = static_cast<std::int64_t>(n);
                frame->pict_type = i % shape.gop == 0 ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
                if (avcodec_send_frame(c, frame) == 0) {
                    drain();
                }
            }
            avcodec_send_frame(c, nullptr);
            drain();
        }
    }
    avcodec_free_context(&c);
    av_frame_free(&frame);
    av_packet_free(&packet);
}

// MPEG-4 pictures predict each from the one before. An H.264 recorder of the clip's stream type
// predicts every inter picture from its key picture (the viewer decodes them so): each is encoded
// right after that key picture by an encoder of its own, which makes the same key picture each time.
void encode_video(test_clip& clip, const clip_shape& shape, int number) {
    const bool from_key = std::string_view(shape.encoder) == "libx264";
    std::vector<int> all;
    for (int i = 0; i < shape.frames; ++i)
        all.push_back(i);
    if (!from_key) {
        encode_pictures(shape, number, all, clip.frames, clip.key);
    } else {
        for (int i = 0; i < shape.frames; ++i) {
            const int key = i - i % shape.gop;
            std::vector<std::string> packets;
            std::vector<bool> flags;
            const std::vector<int> indices = key == i ? std::vector<int>{i} : std::vector<int>{key, i};
            encode_pictures(shape, number, indices, packets, flags);
            if (packets.size() != indices.size()) {
                clip.frames.clear();
                clip.key.clear();
                break;
            }
            clip.frames.push_back(packets.back());
            clip.key.push_back(flags.back());
        }
    }
    clip.width = shape.width;
    clip.height = shape.height;
    clip.key_interval = shape.gop;
}

void encode_audio(test_clip& clip) {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_PCM_MULAW);
    if (codec == nullptr) {
        return;
    }
    AVCodecContext* c = avcodec_alloc_context3(codec);
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    if (c != nullptr && frame != nullptr && packet != nullptr) {
        c->sample_rate = 8000;
        c->sample_fmt = AV_SAMPLE_FMT_S16;
        av_channel_layout_default(&c->ch_layout, 1);
        if (avcodec_open2(c, codec, nullptr) == 0) {
            frame->format = AV_SAMPLE_FMT_S16;
            frame->nb_samples = 800;
            frame->sample_rate = 8000;
            av_channel_layout_copy(&frame->ch_layout, &c->ch_layout);
            if (av_frame_get_buffer(frame, 0) == 0) {
                auto* samples = reinterpret_cast<std::int16_t*>(frame->data[0]);
                for (int i = 0; i < 800; ++i) {
                    samples[i] = static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * 440 * i / 8000.0));
                }
                if (avcodec_send_frame(c, frame) == 0 && avcodec_receive_packet(c, packet) == 0) {
                    clip.audio.assign(reinterpret_cast<const char*>(packet->data),
                                      static_cast<std::size_t>(packet->size));
                    av_packet_unref(packet);
                }
            }
        }
    }
    avcodec_free_context(&c);
    av_frame_free(&frame);
    av_packet_free(&packet);
}

const char* kind_name(clip_kind kind) {
    return kind == clip_kind::h264 ? "h264" : "mpeg4";
}
const clip_shape& shape_of(clip_kind kind) {
    return kind == clip_kind::h264 ? h264_shape : mpeg4_shape;
}

std::string clip_file_in(const std::string& folder, clip_kind kind, int channel) {
    return folder + "/" + kind_name(kind) + "-" + std::to_string(channel) + ".clip";
}

// A clip file is a few hundred kilobytes; anything far larger is not one.
constexpr std::streamoff most_clip_file_bytes = 64 << 20;

// The channel's clip as the build kept it, when its file is whole and of the shape this code
// encodes; otherwise false, and the caller encodes it.
bool read_kept(clip_kind kind, int channel, test_clip& clip) {
    const std::string path = kept_clip_file(kind, channel);
    if (path.empty())
        return false;
    // Read whole in one call: a byte at a time costs seconds under the sanitizers.
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    const std::streamoff size = file ? static_cast<std::streamoff>(file.tellg()) : 0;
    if (size <= 0 || size > most_clip_file_bytes)
        return false;
    std::string bytes(static_cast<std::size_t>(size), '\0');
    file.seekg(0);
    if (!file.read(bytes.data(), size))
        return false;
    std::optional<test_clip> kept = read_clip_file(bytes);
    const clip_shape& shape = shape_of(kind);
    if (!kept || kept->width != shape.width || kept->height != shape.height ||
        kept->key_interval != shape.gop || kept->frames.size() != static_cast<std::size_t>(shape.frames))
        return false;
    clip = std::move(*kept);
    return true;
}

// The clip of each channel of a kind, read from the build's file or encoded at its first use; later
// uses return the same clip.
const test_clip& clip_of(clip_kind kind, int channel) {
    static test_clip clips[2][max_clip_channels];
    static std::once_flag once[2][max_clip_channels];
    const int c = std::clamp(channel, 0, max_clip_channels - 1);
    test_clip& clip = clips[static_cast<int>(kind)][c];
    std::call_once(once[static_cast<int>(kind)][c], [&] {
        if (!read_kept(kind, c, clip))
            clip = encode_test_clip(kind, c);
    });
    return clip;
}

} // namespace

test_clip encode_test_clip(clip_kind kind, int channel) {
    test_clip clip;
    encode_video(clip, shape_of(kind), std::clamp(channel, 0, max_clip_channels - 1) + 1);
    if (kind == clip_kind::mpeg4)
        encode_audio(clip);
    return clip;
}

std::string kept_clip_file(clip_kind kind, int channel) {
#ifdef DURVEL_SIM_CLIP_DIR
    return clip_file_in(DURVEL_SIM_CLIP_DIR, kind, std::clamp(channel, 0, max_clip_channels - 1));
#else
    (void)kind;
    (void)channel;
    return {};
#endif
}

const test_clip& mpeg4_test_clip(int channel) {
    return clip_of(clip_kind::mpeg4, channel);
}

const test_clip& h264_test_clip(int channel) {
    return clip_of(clip_kind::h264, channel);
}

bool write_test_clips(const std::string& folder) {
    struct job {
        clip_kind kind;
        int channel;
    };
    std::vector<job> jobs;
    for (clip_kind kind : {clip_kind::h264, clip_kind::mpeg4})
        for (int ch = 0; ch < max_clip_channels; ++ch)
            jobs.push_back({kind, ch});
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    // Each clip is encoded fresh, never read from the folder, so a clip of older code is replaced.
    const auto work = [&] {
        for (std::size_t i = next++; i < jobs.size(); i = next++) {
            const test_clip clip = encode_test_clip(jobs[i].kind, jobs[i].channel);
            const std::string path = clip_file_in(folder, jobs[i].kind, jobs[i].channel);
            std::remove(path.c_str());
            // Without the encoder there is no clip to keep: the processes find none and say so.
            if (clip.frames.empty())
                continue;
            const std::string bytes = clip_file_bytes(clip);
            std::ofstream out(path + ".part", std::ios::binary | std::ios::trunc);
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            out.close();
            if (!out || std::rename((path + ".part").c_str(), path.c_str()) != 0)
                failed = true;
        }
    };
    std::vector<std::thread> workers;
    const unsigned n = std::clamp(std::thread::hardware_concurrency(), 1u, 16u);
    for (unsigned i = 0; i < n; ++i)
        workers.emplace_back(work);
    for (std::thread& t : workers)
        t.join();
    return !failed;
}

void encode_h264_clips(int channels) {
    std::vector<std::thread> encoders;
    for (int ch = 0; ch < channels && ch < max_clip_channels; ++ch)
        encoders.emplace_back([ch] { h264_test_clip(ch); });
    for (std::thread& t : encoders)
        t.join();
}

std::vector<std::uint8_t> h264_test_picture(int channel, int index) {
    std::vector<std::uint8_t> out;
    AVFrame* f = av_frame_alloc();
    if (f != nullptr) {
        f->format = AV_PIX_FMT_YUV420P;
        f->width = h264_shape.width;
        f->height = h264_shape.height;
        if (av_frame_get_buffer(f, 0) == 0) {
            paint(f, index, f->width, f->height, std::clamp(channel, 0, max_clip_channels - 1) + 1);
            for (int plane = 0; plane < 3; ++plane) {
                const int w = plane == 0 ? f->width : f->width / 2;
                const int h = plane == 0 ? f->height : f->height / 2;
                for (int y = 0; y < h; ++y) {
                    const std::uint8_t* row = f->data[plane] + y * f->linesize[plane];
                    out.insert(out.end(), row, row + w);
                }
            }
        }
    }
    av_frame_free(&f);
    return out;
}

std::string h264_playback_script(std::uint32_t first_gmt) {
    const test_clip& clip = h264_test_clip();
    if (clip.frames.empty())
        return {};
    std::string script;
    std::uint16_t seq = 0;
    for (std::size_t i = 0; i < clip.frames.size(); ++i) {
        media_frame f;
        f.channel = 0;
        f.stream_type = 4; // whole Annex B access units
        f.kind = clip.key[i] ? 1 : 0;
        f.resolution = 4; // 704 x 480
        f.rate = 3;
        f.gmt_time = first_gmt + static_cast<std::uint32_t>(i / 10);
        f.count_5ms = static_cast<std::uint8_t>(i % 10 * 20);
        f.sequence = static_cast<std::uint32_t>(i);
        f.payload = clip.frames[i];
        script += packetize(f, 1400, seq);
    }
    media_frame end;
    end.kind = 8;
    end.gmt_time = first_gmt + 4;
    script += packetize(end, 1400, seq);
    return script;
}

} // namespace sim
