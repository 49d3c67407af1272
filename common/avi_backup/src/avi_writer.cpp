#include "avi_backup/avi_writer.h"

#include "win/strconv.h"
#include "win/trace.h"
#include "xtime/zuXTime.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr DWORD index_keyframe = 0x10;
// Main header flags: has index, interleaved, trust chunk types.
constexpr DWORD avi_flags = 0x910;
constexpr DWORD max_bytes_per_sec = 262144;
constexpr DWORD video_buffer_size = 163224;
constexpr DWORD quality = 10000;
constexpr char builder_name[] = "DVR system AVI builder on DSP.";

// Offsets of the fixed header area.
constexpr std::size_t hdrl_at = 12;
constexpr std::size_t avih_at = 24;
constexpr std::size_t video_strl_at = 88;
constexpr std::size_t video_strf_at = 172;
constexpr std::size_t audio_strl_at = 228;
constexpr std::size_t audio_strf_at = 312;
constexpr std::size_t text_strl_at = 338;
constexpr std::size_t text_strf_at = 422;
constexpr std::size_t junk_at = 434;
constexpr std::size_t movi_at = 2036;

void put32(BYTE* p, std::size_t at, DWORD v) {
    for (int i = 0; i < 4; ++i) {
        p[at + static_cast<std::size_t>(i)] = static_cast<BYTE>(v >> (8 * i));
    }
}
void put16(BYTE* p, std::size_t at, WORD v) {
    p[at] = static_cast<BYTE>(v);
    p[at + 1] = static_cast<BYTE>(v >> 8);
}
void put_id(BYTE* p, std::size_t at, const char* id) {
    std::memcpy(p + at, id, 4);
}

// "LIST" with its size and list type.
void put_list(BYTE* p, std::size_t at, DWORD size, const char* type) {
    put_id(p, at, "LIST");
    put32(p, at + 4, size);
    put_id(p, at + 8, type);
}

struct stream_header {
    const char* type;
    const char* handler; // or null
    DWORD scale, rate, length, buffer, sample_size;
    std::int32_t right, bottom;
};

// "strh" with its 64-byte header; the frame rectangle is four 32-bit values.
void put_strh(BYTE* p, std::size_t at, const stream_header& h) {
    put_id(p, at, "strh");
    put32(p, at + 4, 64);
    std::size_t b = at + 8;
    put_id(p, b, h.type);
    if (h.handler != nullptr) {
        put_id(p, b + 4, h.handler);
    }
    put32(p, b + 20, h.scale);
    put32(p, b + 24, h.rate);
    put32(p, b + 32, h.length);
    put32(p, b + 36, h.buffer);
    put32(p, b + 40, quality);
    put32(p, b + 44, h.sample_size);
    put32(p, b + 56, static_cast<DWORD>(h.right));
    put32(p, b + 60, static_cast<DWORD>(h.bottom));
}

bool write_all(std::FILE* f, const void* data, std::size_t n) {
    return n == 0 || std::fwrite(data, 1, n, f) == n;
}

} // namespace

aviBuilder::~aviBuilder() {
    release();
}

void aviBuilder::release() {
    if (avi_ != nullptr) {
        std::fclose(avi_);
        avi_ = nullptr;
    }
    if (index_ != nullptr) {
        std::fclose(index_);
        index_ = nullptr;
    }
}

bool aviBuilder::open(const char* path, const backup_video_format& video, const backup_audio_format& audio,
                      std::int32_t zone, std::int32_t dst) {
    release();
    failed_ = true;
    if (path == nullptr || std::strlen(path) > max_path) {
        return false;
    }
    path_ = path;
    video_ = video;
    audio_ = audio;
    zone_ = zone;
    dst_ = dst;
    video_chunks_ = audio_chunks_ = text_chunks_ = 0;
    data_total_ = audio_total_ = 0;
    movi_offset_ = 4;
    full_ = false;

    avi_ = std::fopen(path, "wb");
    if (avi_ == nullptr) {
        win::trace("backup: cannot create %s (%d)\n", path, errno);
        return false;
    }
    // The side index is unlinked at once, so it disappears when closed, whatever happens.
    std::string index_path = path_ + ".idx";
    int fd = ::open(index_path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::unlink(index_path.c_str());
        index_ = ::fdopen(fd, "w+b");
        if (index_ == nullptr) {
            ::close(fd);
        }
    }
    if (index_ == nullptr) {
        win::trace("backup: cannot create the index of %s (%d)\n", path, errno);
        release();
        return false;
    }
    BYTE zeros[header_size] = {};
    if (!write_all(avi_, zeros, sizeof zeros)) {
        win::trace("backup: cannot write %s\n", path);
        release();
        return false;
    }
    failed_ = false;
    return true;
}

bool aviBuilder::open(std::u16string_view path, const backup_video_format& video,
                      const backup_audio_format& audio, std::int32_t zone, std::int32_t dst) {
    const std::string narrow = win::u16_to_utf8(path);
    return open(narrow.c_str(), video, audio, zone, dst);
}

bool aviBuilder::writeChunk(const char* id, DWORD flags, const BYTE* data, std::size_t length,
                            std::size_t size) {
    if (avi_ == nullptr || failed_) {
        return false;
    }
    // Every size field of the file is 32 bits: the file ends before its RIFF size would overflow.
    std::uint64_t n = chunks() + 1ull;
    std::uint64_t closed = header_size + data_total_ + size + 24 * n + 8 + close_align + riff_align;
    if (full_ || closed > 0xFFFFFFFFull) {
        if (!full_) {
            win::trace("backup: %s is full, later samples are left out\n", path_.c_str());
        }
        full_ = true;
        return false;
    }
    BYTE head[8];
    std::memcpy(head, id, 4);
    put32(head, 4, static_cast<DWORD>(size));
    BYTE entry[16];
    std::memcpy(entry, id, 4);
    put32(entry, 4, flags);
    put32(entry, 8, static_cast<DWORD>(movi_offset_));
    put32(entry, 12, static_cast<DWORD>(size));
    static const BYTE zeros[8] = {};
    if (!write_all(avi_, head, sizeof head) || !write_all(avi_, data, length) ||
        !write_all(avi_, zeros, size - length) || !write_all(index_, entry, sizeof entry)) {
        win::trace("backup: write to %s failed (%d)\n", path_.c_str(), errno);
        failed_ = true;
        return false;
    }
    data_total_ += size;
    movi_offset_ += 8 + size;
    return true;
}

bool aviBuilder::writeVideo(const BYTE* data, std::size_t length, bool key) {
    if (length == 0 || data == nullptr) {
        if (!writeChunk("00dc", 0, nullptr, 0, 0)) {
            return false;
        }
        ++video_chunks_;
        return true;
    }
    std::size_t size = (length + 7) / 8 * 8;
    if (!writeChunk(key ? "00db" : "00dc", key ? index_keyframe : 0, data, length, size)) {
        return false;
    }
    ++video_chunks_;
    return true;
}

bool aviBuilder::writeAudio(const BYTE* data, std::size_t length) {
    if (length == 0 || data == nullptr) {
        return avi_ != nullptr && !failed_;
    }
    if (!writeChunk("01wb", index_keyframe, data, length, length)) {
        return false;
    }
    ++audio_chunks_;
    audio_total_ += length;
    return true;
}

bool aviBuilder::writeText(const char* text, std::size_t length) {
    if (length >= text_sample_size) {
        return false;
    }
    bool ok;
    if (length == 0 || text == nullptr) {
        ok = writeChunk("02dc", 0, nullptr, 0, 0);
    } else {
        BYTE sample[text_sample_size] = {};
        std::memcpy(sample, text, length);
        ok = writeChunk("02dc", index_keyframe, sample, sizeof sample, sizeof sample);
    }
    if (ok) {
        ++text_chunks_;
    }
    return ok;
}

void aviBuilder::buildHeader(BYTE* h) const {
    const DWORD n = chunks();
    const std::uint64_t s = header_size + data_total_ + 8ull * n + 8 + 16ull * n;
    const DWORD riff = static_cast<DWORD>((s + 8 + riff_align - 1) / riff_align * riff_align - 8);
    const DWORD rate = video_.rate;
    const std::int32_t w = video_.width, ht = video_.height;

    std::memset(h, 0, header_size);
    put_id(h, 0, "RIFF");
    put32(h, 4, riff);
    put_id(h, 8, "AVI ");
    put_list(h, hdrl_at, 414, "hdrl");

    put_id(h, avih_at, "avih");
    put32(h, avih_at + 4, 56);
    std::size_t m = avih_at + 8;
    // A picture size the writer does not know has no rate: its frame period stays 0.
    put32(h, m, rate != 0 ? (rate + 99999999u) / rate : 0);
    put32(h, m + 4, max_bytes_per_sec);
    put32(h, m + 12, avi_flags);
    put32(h, m + 16, n);
    put32(h, m + 24, 3);
    put32(h, m + 32, static_cast<DWORD>(w));
    put32(h, m + 36, static_cast<DWORD>(ht));

    put_list(h, video_strl_at, 132, "strl");
    put_strh(h, video_strl_at + 12, {"vids", nullptr, 100, rate, video_chunks_, video_buffer_size, 0, w, ht});
    put_id(h, video_strf_at, "strf");
    put32(h, video_strf_at + 4, 48);
    std::size_t v = video_strf_at + 8;
    put32(h, v, 48);
    put32(h, v + 4, static_cast<DWORD>(w));
    put32(h, v + 8, static_cast<DWORD>(ht));
    put16(h, v + 12, 1);
    put16(h, v + 14, video_.bit_count);
    put32(h, v + 16, video_.fourcc);
    put32(h, v + 20, video_.image_size);
    put32(h, v + 40, static_cast<DWORD>(zone_));
    put32(h, v + 44, static_cast<DWORD>(dst_));

    put_list(h, audio_strl_at, 102, "strl");
    put_strh(h, audio_strl_at + 12,
             {"auds", nullptr, 1, audio_.samples_per_sec, static_cast<DWORD>(audio_total_), 8000, 1, 0, 0});
    put_id(h, audio_strf_at, "strf");
    put32(h, audio_strf_at + 4, 18);
    std::size_t a = audio_strf_at + 8;
    put16(h, a, audio_.format_tag);
    put16(h, a + 2, audio_.channels);
    put32(h, a + 4, audio_.samples_per_sec);
    put32(h, a + 8, audio_.bytes_per_sec);
    put16(h, a + 12, 1);
    put16(h, a + 14, audio_.bits_per_sample);

    put_list(h, text_strl_at, 88, "strl");
    put_strh(h, text_strl_at + 12, {"txts", "DRAW", 100, rate, text_chunks_, 512, 0, 0, 0});
    put_id(h, text_strf_at, "strf");
    put32(h, text_strf_at + 4, 4);
    put32(h, text_strf_at + 8, 4);

    put_id(h, junk_at, "JUNK");
    put32(h, junk_at + 4, static_cast<DWORD>(movi_at - junk_at - 8));
    std::memcpy(h + junk_at + 8, builder_name, sizeof builder_name);

    put_list(h, movi_at, static_cast<DWORD>(4 + 8ull * n + data_total_), "movi");
}

bool aviBuilder::close() {
    if (avi_ == nullptr) {
        return false;
    }
    bool ok = !failed_;
    const DWORD n = chunks();
    if (ok) {
        BYTE head[8];
        std::memcpy(head, "idx1", 4);
        put32(head, 4, 16 * n);
        ok = write_all(avi_, head, sizeof head) && std::fseek(index_, 0, SEEK_SET) == 0;
        BYTE copy[16 * 1024];
        std::uint64_t left = 16ull * n;
        while (ok && left > 0) {
            std::size_t take = left < sizeof copy ? static_cast<std::size_t>(left) : sizeof copy;
            ok = std::fread(copy, 1, take, index_) == take && write_all(avi_, copy, take);
            left -= take;
        }
    }
    if (ok) {
        std::uint64_t s = header_size + data_total_ + 8ull * n + 8 + 16ull * n;
        std::size_t pad = static_cast<std::size_t>((close_align - (s + 8) % close_align) % close_align);
        BYTE junk[8 + close_align] = {};
        std::memcpy(junk, "JUNK", 4);
        put32(junk, 4, static_cast<DWORD>(pad));
        BYTE header[header_size];
        buildHeader(header);
        ok = write_all(avi_, junk, 8 + pad) && std::fseek(avi_, 0, SEEK_SET) == 0 &&
             write_all(avi_, header, sizeof header);
    }
    // The data counts as written only once the stream has flushed it.
    ok = std::fclose(avi_) == 0 && ok;
    avi_ = nullptr;
    release();
    if (!ok) {
        win::trace("backup: closing %s failed, the file is incomplete\n", path_.c_str());
        failed_ = true;
    }
    return ok;
}

namespace avi_backup {

picture picture_of(int resolution, int shown_width, int shown_height) {
    switch (resolution) {
        case 1:
            return {704, 480, 352, 240, 2997};
        case 2:
            return {704, 480, 704, 240, 2997};
        case 4:
        case 132:
            return {704, 480, 704, 480, 2997};
        case 17:
            return {704, 576, 352, 288, 2500};
        case 18:
            return {704, 576, 704, 288, 2500};
        case 20:
        case 148:
            return {704, 576, 704, 576, 2500};
        case 133:
            return {640, 480, 640, 240, 2977};
        case 134:
            return {720, 480, 720, 240, 2977};
        case 135:
            return {720, 576, 720, 288, 2977};
        case 136:
            return {800, 600, 800, 300, 2977};
        case 137:
            return {1024, 768, 1024, 768, 2977};
        case 138:
            return {1280, 1024, 1280, 1024, 2977};
        case 139:
            return {1600, 1200, 1600, 1200, 2977};
        case 145:
            return {320, 240, 320, 240, 2977};
        case 146:
            return {1280, 720, 1280, 720, 2977};
        case 147:
            return {1920, 1080, 1920, 1080, 2977};
        default:
            return {0, 0, shown_width, shown_height, 0};
    }
}

backup_video_format video_format(DWORD fourcc, const picture& p) {
    backup_video_format v;
    v.fourcc = fourcc;
    v.rate = static_cast<WORD>(p.rate);
    v.width = static_cast<WORD>(p.width);
    v.height = static_cast<WORD>(p.height);
    v.bit_count = 12;
    v.image_size = static_cast<DWORD>(p.width * p.height * 2);
    return v;
}

std::size_t overlay_text(char (&text)[aviBuilder::text_sample_size], int channel, int shown_width,
                         int shown_height, std::int32_t gmt, const _sDVR_TIMEZONE& zone) {
    zuXTime clock(gmt, zone.timezone, zone.dst);
    _sDVR_DTIME local{};
    clock.toTime(gmt, local, zuXTime::TIME_EXACT);
    const int n = std::snprintf(text, sizeof text, "CH%d, %dx%d, %04d-%02d-%02d %02d:%02d:%02d", channel,
                                shown_width, shown_height, local.year, local.month, local.day, local.hour,
                                local.minute, local.second);
    return n > 0 ? std::min(static_cast<std::size_t>(n), sizeof text - 1) : 0;
}

void write_samples(aviBuilder& avi, BYTE kind, const BYTE* sample, std::size_t length, const char* text,
                   std::size_t text_length, int padding) {
    auto pad = [&avi](int pairs) {
        for (int i = pairs; i > 0; --i) {
            avi.writeVideo(nullptr, 0, false);
            avi.writeText(nullptr, 0);
        }
    };
    switch (kind) {
        case kind_audio:
            avi.writeAudio(sample, length);
            avi.writeText(nullptr, 0);
            break;
        case kind_key:
            avi.writeVideo(sample, length, true);
            avi.writeText(text, text_length);
            pad(padding);
            break;
        case kind_inter:
            avi.writeVideo(sample, length, false);
            avi.writeText(nullptr, 0);
            pad(padding);
            break;
        case kind_empty:
            pad(1);
            break;
        default:
            break;
    }
}

} // namespace avi_backup
