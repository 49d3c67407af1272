/*
 * Builds synthetic backup AVI files in two stages: plan lays out every picture with its header,
 * payload and audio share in memory, and write turns that list into a file. The same options
 * should go to both, since write reads its stream format, zone, padding and signing from them.
 * Sizes and rates come from the video type table, with fallbacks for types that lack them. The
 * audio is a computed tone, so a reader can recompute the bytes it expects.
 */
#include "backup_gen/backup_gen.h"

#include "test_support/av_fixtures.h"
#include "avi_backup/avi_writer.h"
#include "test_support/inhouse_encoder.h"
#include "md5/file_signature.h"
#include "media/g711.h"
#include "video_types.h"

#include <cmath>
#include <cstring>
#include <numbers>
#include <stdexcept>

namespace backup_gen {

namespace {

constexpr int audio_rate = 8000;
constexpr int units_per_second = 200; // sub-second units of 5 ms

// Pictures of types without a decoding size still carry a payload of the smallest size.
constexpr picture_size fallback_size{352, 240};

// An explicit fps wins. Otherwise the table's rate, in hundredths, is rounded to a whole number:
// 2997 gives (2997 + 50) / 100 = 30.
int pictures_per_second(const options& o) {
    if (o.fps > 0)
        return o.fps;
    const int rate = video_type_lookup(o.video_type).rate_x100;
    return rate > 0 ? (rate + 50) / 100 : 30;
}

// For a non-negative sum the result lies between 48 and 186. Block (1, 2) of picture 3 with seed 0
// gives 32 % 24 = 8, so 48 + 8 * 6 = 96.
std::uint8_t dc_at(int mbx, int mby, int index, unsigned seed) {
    return static_cast<std::uint8_t>(48 + ((mbx * 7 + mby * 11 + index + static_cast<int>(seed)) % 24) * 6);
}

// A key picture of gently varying blocks; a delta picture that moves one bright column of
// blocks across the previous picture.
bytes inhouse_picture(int width, int height, int index, bool key, unsigned seed) {
    inhouse_test::frame f;
    f.key = key;
    const int mbw = width / 16;
    const int mbh = height / 16;
    // The column wraps at the right edge: a width of 352 has 22 columns, so picture 23 uses column
    // 1. A width below 16 would make this a division by zero.
    const int column = index % mbw;
    for (int y = 0; y < mbh; ++y) {
        for (int x = 0; x < mbw; ++x) {
            inhouse_test::macroblock mb;
            if (key || x == column) {
                mb.kind = inhouse_test::mb_kind::intra;
                // 220 lies above the 186 that dc_at can reach, so the column stands out from any
                // key picture.
                const std::uint8_t v = key ? dc_at(x, y, index, seed) : 220;
                mb.dc = {v, v, v, v, 128, static_cast<int>(96 + (x * 4) % 64)};
            } else {
                mb.kind = inhouse_test::mb_kind::skip;
            }
            f.macroblocks.push_back(mb);
        }
    }
    return inhouse_test::encode(f);
}

// Gives one payload per picture. The gop is the one plan uses to mark its key samples, so both
// must count from picture 0; JPEG takes 1 because each picture stands alone.
std::vector<bytes> encoded_payloads(const options& o, picture_size size, int count, int gop) {
    switch (o.payload) {
        case payload_kind::mpeg4:
            return av_test::encode("mpeg4", size.width, size.height, count, o.seed, "yuv420p", gop);
        case payload_kind::jpeg:
            return av_test::encode("mjpeg", size.width, size.height, count, o.seed, "yuvj420p", 1);
        case payload_kind::h264:
            return av_test::encode("libx264", size.width, size.height, count, o.seed, "yuv420p", gop);
        case payload_kind::inhouse: {
            std::vector<bytes> out;
            for (int i = 0; i < count; ++i)
                out.push_back(inhouse_picture(size.width, size.height, i, i % gop == 0, o.seed));
            return out;
        }
        case payload_kind::none:
            break;
    }
    // Without a payload kind, every picture still gets an entry, an empty one.
    return std::vector<bytes>(static_cast<std::size_t>(count));
}

// Packs the first character into the lowest byte, so "IMM4" becomes 0x344D4D49. Zero means the
// length was wrong.
DWORD fourcc_of(const std::string& s) {
    if (s.size() != 4)
        return 0;
    return static_cast<DWORD>(static_cast<BYTE>(s[0])) | static_cast<DWORD>(static_cast<BYTE>(s[1])) << 8 |
           static_cast<DWORD>(static_cast<BYTE>(s[2])) << 16 |
           static_cast<DWORD>(static_cast<BYTE>(s[3])) << 24;
}

} // namespace

picture_size encoded_size(int video_type) {
    const video_type_info t = video_type_lookup(video_type);
    return {t.decode_width, t.decode_height};
}

// The phase follows from the absolute sample number, so pieces join without a break: tone(0, 200)
// then tone(200, 200) equals tone(0, 400).
bytes tone(std::size_t first, std::size_t count) {
    bytes out(count);
    for (std::size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(first + i) / audio_rate;
        out[i] =
            media::linear_to_ulaw(static_cast<int>(8000.0 * std::sin(2.0 * std::numbers::pi * 440.0 * t)));
    }
    return out;
}

std::vector<sample> plan(const options& o) {
    const int fps = pictures_per_second(o);
    const int count = o.seconds * fps;
    const int gop = o.key_every > 0 ? o.key_every : fps;
    picture_size size = encoded_size(o.video_type);
    if (size.width == 0)
        size = fallback_size;
    std::vector<bytes> payloads = encoded_payloads(o, size, count, gop);
    // The loop below indexes payloads up to count - 1; surplus pictures would simply be ignored.
    if (static_cast<int>(payloads.size()) < count)
        throw std::runtime_error("the encoder gave fewer pictures than asked");

    std::vector<sample> out;
    out.reserve(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k) {
        const int second = k / fps;
        const int within = k % fps;
        std::uint32_t skipped = 0;
        // Gaps add up, and each is compared with the recorded second before any shift, so their
        // order in the list does not matter.
        for (const gap& g : o.gaps)
            if (second >= g.after_second)
                skipped += static_cast<std::uint32_t>(g.seconds);
        sample s;
        _sZRV_FRAME_HEADER& h = s.header;
        // H.264 streams number their channels from 16.
        h.channel = static_cast<BYTE>(o.stream_type == 8 ? o.channel + 15 : o.channel);
        h.stream_type = static_cast<BYTE>(o.stream_type);
        h.flags = k == 0 ? 2 : 0;
        s.key = k % gop == 0;
        h.frame_kind = s.key ? 1 : 0;
        // As within is less than fps, the value stays below 200 and fits a byte. At 30 fps,
        // picture 29 gets 193.
        h.count_5ms = static_cast<BYTE>(within * units_per_second / fps);
        h.resolution = static_cast<BYTE>(o.video_type);
        h.rate = o.rate_code;
        h.gmt_time = o.start + static_cast<std::uint32_t>(second) + skipped;
        h.sequence = static_cast<DWORD>(k);
        s.payload = std::move(payloads[static_cast<std::size_t>(k)]);
        // Subtracting rounded running totals keeps each second at exactly 8000 samples. At 30 fps
        // the shares run 266, 267, 267, which make 800 for three pictures.
        if (o.audio)
            s.audio_after =
                static_cast<std::size_t>(audio_rate * (within + 1) / fps - audio_rate * within / fps);
        out.push_back(std::move(s));
    }
    return out;
}

bool write(const std::string& path, const options& o, const std::vector<sample>& samples,
           std::string& error) {
    backup_video_format video;
    video.fourcc = fourcc_of(o.fourcc);
    // Checked before the file is opened, so a bad code creates nothing.
    if (video.fourcc == 0) {
        error = "a FourCC has four characters";
        return false;
    }
    const video_type_info t = video_type_lookup(o.video_type);
    video.rate = static_cast<WORD>(t.rate_x100 > 0 ? t.rate_x100 : pictures_per_second(o) * 100);
    video.width = t.shown_width;
    video.height = t.shown_height;
    // Bytes of a 4:2:0 picture, one and a half per pixel.
    video.image_size = static_cast<DWORD>(t.shown_width * t.shown_height * 3 / 2);
    backup_audio_format audio;

    aviBuilder builder;
    if (!builder.open(path.c_str(), video, audio, o.zone, o.dst)) {
        error = "cannot create " + path;
        return false;
    }
    bytes chunk;
    std::size_t audio_written = 0;
    for (const sample& s : samples) {
        // The samples are const, so the payload size, which plan leaves unset, goes into a copy.
        _sZRV_FRAME_HEADER h = s.header;
        h.payload_size = static_cast<DWORD>(s.payload.size());
        chunk.resize(sizeof h + s.payload.size());
        std::memcpy(chunk.data(), &h, sizeof h);
        if (!s.payload.empty())
            std::memcpy(chunk.data() + sizeof h, s.payload.data(), s.payload.size());
        if (!builder.writeVideo(chunk.data(), chunk.size(), s.key)) {
            error = "cannot write a video sample";
            return false;
        }
        for (int n = 0; n < o.padding; ++n) {
            if (!builder.writeVideo(nullptr, 0, false)) {
                error = "cannot write an empty sample";
                return false;
            }
        }
        if (s.audio_after > 0) {
            const bytes a = tone(audio_written, s.audio_after);
            // The running total tells the next call to tone where to continue.
            audio_written += a.size();
            if (!builder.writeAudio(a.data(), a.size())) {
                error = "cannot write audio";
                return false;
            }
        }
    }
    if (builder.close() != aviBuilder::closed::complete) {
        error = "cannot complete " + path;
        return false;
    }
    // Signing works on the finished file by its path, so it must follow close.
    if (o.sign && !md5::sign_file(path.c_str())) {
        error = "cannot sign " + path;
        return false;
    }
    return true;
}

} // namespace backup_gen
