#pragma once
// Reading back AVI backup files in tests: little-endian fields, the chunk list of movi and idx1,
// and the trailer digest recomputed by the test support's MD5 oracle from the backup words.

#include "md5/file_signature.h"
#include "test_support/file_contents.h"
#include "test_support/oracles.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace backup_test {

using bytes = std::vector<std::uint8_t>;

inline bytes read_file(const std::string& path) {
    const std::string all = test_support::read_file(path);
    return {all.begin(), all.end()};
}

inline std::uint32_t u32(const bytes& b, std::size_t at) {
    return static_cast<std::uint32_t>(b.at(at)) | static_cast<std::uint32_t>(b.at(at + 1)) << 8 |
           static_cast<std::uint32_t>(b.at(at + 2)) << 16 | static_cast<std::uint32_t>(b.at(at + 3)) << 24;
}
inline std::uint16_t u16(const bytes& b, std::size_t at) {
    return static_cast<std::uint16_t>(b.at(at) | b.at(at + 1) << 8);
}
inline std::string id(const bytes& b, std::size_t at) {
    return {reinterpret_cast<const char*>(&b.at(at)), 4};
}

struct chunk {
    std::string id;
    std::uint32_t size;
    std::size_t data; // file offset of its data
};
struct index_entry {
    std::string id;
    std::uint32_t flags, offset, size;
};

// The movi chunks (from offset 2048 up to idx1) and the index entries; `idx1_at` gets the
// offset of the idx1 chunk.
inline std::vector<chunk> movi_chunks(const bytes& f, std::size_t& idx1_at) {
    std::vector<chunk> out;
    std::size_t pos = 2048;
    while (pos + 8 <= f.size() && id(f, pos) != "idx1") {
        chunk c{id(f, pos), u32(f, pos + 4), pos + 8};
        out.push_back(c);
        pos += 8 + c.size;
    }
    idx1_at = pos;
    return out;
}
inline std::vector<index_entry> index_entries(const bytes& f, std::size_t idx1_at) {
    std::vector<index_entry> out;
    std::uint32_t n = u32(f, idx1_at + 4) / 16;
    for (std::uint32_t i = 0; i < n; ++i) {
        std::size_t at = idx1_at + 8 + 16 * i;
        out.push_back({id(f, at), u32(f, at + 4), u32(f, at + 8), u32(f, at + 12)});
    }
    return out;
}

// The first camera's pictures of a file (its "00dc" and "00db" samples that hold more than a frame
// header): each one's GMT seconds, from the frame header that begins it, in the file's order.
inline std::vector<std::uint32_t> picture_times(const bytes& f) {
    std::size_t idx1 = 0;
    std::vector<std::uint32_t> times;
    for (const chunk& c : movi_chunks(f, idx1))
        if ((c.id == "00dc" || c.id == "00db") && c.size > 24)
            times.push_back(u32(f, c.data + 12));
    return times;
}

// The key frames of a file: each picture of an "00db" sample with its frame header's GMT seconds and
// the text of the 512-byte "02dc" sample after it ("" when none follows).
struct key_text {
    std::uint32_t gmt;
    std::string text;
};
inline std::vector<key_text> key_texts(const bytes& f) {
    std::size_t idx1 = 0;
    const std::vector<chunk> chunks = movi_chunks(f, idx1);
    std::vector<key_text> out;
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        if (chunks[i].id != "00db" || chunks[i].size < 24)
            continue;
        key_text k{u32(f, chunks[i].data + 12), {}};
        if (i + 1 < chunks.size() && chunks[i + 1].id == "02dc" && chunks[i + 1].size == 512)
            k.text.assign(reinterpret_cast<const char*>(&f.at(chunks[i + 1].data)),
                          ::strnlen(reinterpret_cast<const char*>(&f.at(chunks[i + 1].data)), 512));
        out.push_back(std::move(k));
    }
    return out;
}

// How a file's video stream keeps time: what its headers say, against its pictures' own times.
struct video_timing {
    std::uint32_t header_frames = 0; // the video stream header's length: its samples, empty ones too
    std::uint32_t rate = 0;          // the video stream's rate, 1/100 frames a second
    std::uint32_t pictures = 0;      // video samples that hold a picture
    std::uint64_t first_ms = 0;      // GMT time of the first and the last picture
    std::uint64_t last_ms = 0;
    std::vector<std::uint32_t> empty_after; // empty video samples after each picture, before the next
    // The span a player that goes by the header's rate shows.
    double header_seconds() const { return rate == 0 ? 0.0 : header_frames * 100.0 / rate; }
    double picture_seconds() const { return static_cast<double>(last_ms - first_ms) / 1000.0; }
    std::uint32_t empty() const {
        std::uint32_t n = 0;
        for (std::uint32_t e : empty_after)
            n += e;
        return n;
    }
};
inline video_timing timing_of(const bytes& f) {
    video_timing t;
    if (f.size() < 2048)
        return t;
    t.rate = u32(f, 132);          // the video "strh" rate
    t.header_frames = u32(f, 140); // and length
    std::size_t idx1 = 0;
    for (const chunk& c : movi_chunks(f, idx1)) {
        if (c.id != "00db" && c.id != "00dc")
            continue;
        if (c.size == 0) {
            if (!t.empty_after.empty())
                ++t.empty_after.back();
            continue;
        }
        if (c.size < 24)
            continue;
        const std::uint64_t ms = std::uint64_t{u32(f, c.data + 12)} * 1000 + f.at(c.data + 9) * 5u;
        if (t.pictures++ == 0)
            t.first_ms = ms;
        t.last_ms = ms;
        t.empty_after.push_back(0);
    }
    return t;
}

// The duration ffprobe reads of a file (seconds); negative when it reads none.
inline double ffprobe_duration(const std::string& path) {
    const std::string cmd =
        "ffprobe -v error -show_entries format=duration -of csv=p=0 '" + path + "' 2>/dev/null";
    std::FILE* p = ::popen(cmd.c_str(), "r");
    if (p == nullptr)
        return -1.0;
    char line[128] = {};
    const bool read = std::fgets(line, sizeof line, p) != nullptr;
    ::pclose(p);
    char* end = nullptr;
    const double seconds = read ? std::strtod(line, &end) : -1.0;
    return read && end != line ? seconds : -1.0;
}

// The check the backup player runs on a file of company code `company`: the header decides the
// word order, full 512-byte blocks are digested whole and the short last block without the
// trailer; the result must equal the digest in the trailer. Computed here with OpenSSL.
inline bool player_check(const bytes& f, int company = 0) {
    const std::size_t trailer = company == 24 ? 16 : 64;
    if (f.size() < trailer) {
        return false;
    }
    bool swapped = md5::swapped_input(f.data(), std::min<std::size_t>(f.size(), 2048));
    std::size_t tail = f.size() % 512;
    std::size_t keep = f.size() - tail + (tail > trailer ? tail - trailer : 0);
    bytes msg(f.begin(), f.begin() + static_cast<std::ptrdiff_t>(keep));
    const md5::digest_bytes d =
        test_support::md5_from_words(std::move(msg), md5::signature_words(company), swapped);
    const std::uint8_t* stored = f.data() + f.size() - trailer + (trailer == 64 ? 16 : 0);
    return std::memcmp(d.data(), stored, 16) == 0;
}

} // namespace backup_test
