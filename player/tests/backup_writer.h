/*
 * Collects AVI chunks in memory and lays them out as one complete file image. Adding a sample only
 * stores its bytes, id and index flags and raises the stream counters; finish() then writes the
 * headers from those counters and the public fields, copies the chunks in the order they were
 * added and builds the index alongside. The header area is filled by position inside a zeroed
 * block, while what comes after it is appended. finish() reads the fields only when called and
 * changes nothing, so they may be set at any time before it, and it can run again after more
 * samples.
 */
#pragma once
// Writes small AVI files in the backup layout for the reader's tests: three streams (video,
// mu-law audio, text), a 2048-byte header area, the movi chunks, idx1 and the closing padding.

#include "win/windef.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace backup_test {

struct frame {
    bool key;
    std::uint32_t seconds;
    BYTE subsecond;
    std::uint32_t payload; // bytes after the 24-byte header
    BYTE mark;             // first payload byte, to tell samples apart
};

class backup_writer {
public:
    std::string fourcc = "IMM4";
    std::int32_t zone = 29;
    std::int32_t dst = 0;
    std::uint32_t format_size = 48; // video format block length
    std::uint32_t rate = 1000;      // 1/100 frames per second
    // Turning this off drops only the video stream's header list and lowers the stream count;
    // video chunks are still written, and audio and text keep the ids 01 and 02.
    bool with_video = true;

    void video(const frame& f) {
        std::vector<BYTE> d(24 + f.payload);
        // Only the very first chunk of the file gets 2 here, so a video sample added after audio
        // or after an empty sample gets 0.
        d[2] = m_chunks.empty() ? 2 : 0;
        put32(d, 4, f.payload);
        d[8] = f.key ? 1 : 0;
        d[9] = f.subsecond;
        put32(d, 12, f.seconds);
        if (f.payload > 0)
            d[24] = f.mark;
        // Zero padding brings the sample to a multiple of 8: a 10-byte payload makes 34 bytes,
        // stored as 40. The length written at byte 4 stays 10, so the payload can still be told
        // from the padding.
        d.resize((d.size() + 7) / 8 * 8, 0);
        add(f.key ? "00db" : "00dc", std::move(d), f.key ? 0x10 : 0);
        // An empty text chunk goes with the sample, so the text stream's length rises with the
        // video's; raw_video() adds none.
        add("02dc", {}, 0);
        ++m_video;
        ++m_text;
    }
    // A sample of arbitrary bytes in the video stream.
    void raw_video(std::vector<BYTE> d, bool key) {
        add(key ? "00db" : "00dc", std::move(d), key ? 0x10 : 0);
        ++m_video;
    }
    void empty_video() {
        add("00dc", {}, 0);
        add("02dc", {}, 0);
        ++m_video;
        ++m_text;
    }
    // Audio bytes numbered by their position in the stream (modulo 251).
    void audio(std::uint32_t n) {
        std::vector<BYTE> d(n);
        // Numbering goes on across calls: after audio(200), audio(100) starts at 200, reaches 250
        // and wraps to 0.
        for (std::uint32_t i = 0; i < n; ++i)
            d[i] = static_cast<BYTE>((m_audio + i) % 251);
        m_audio += n;
        add("01wb", std::move(d), 0x10);
    }

    std::vector<BYTE> finish() const {
        std::vector<BYTE> f(2048, 0);
        std::uint32_t n = static_cast<std::uint32_t>(m_chunks.size());
        std::uint32_t data_total = 0;
        for (const chunk& c : m_chunks)
            data_total += static_cast<std::uint32_t>(c.data.size());
        std::size_t pos = 0;
        auto id = [&](const char* s) {
            std::memcpy(&f[pos], s, 4);
            pos += 4;
        };
        auto u32 = [&](std::uint32_t v) {
            put32(f, pos, v);
            pos += 4;
        };
        auto strh = [&](const char* type, const char* handler, std::uint32_t scale, std::uint32_t r,
                        std::uint32_t length, std::uint32_t buffer, std::uint32_t sample_size,
                        std::uint32_t w, std::uint32_t h) {
            strh_at(f, pos, type, handler, scale, r, length, buffer, sample_size, w, h);
        };
        id("RIFF");
        u32(0); // set below
        id("AVI ");
        id("LIST");
        // The size is the sum of the list's parts: 4 for its name, 64 for avih, 140 for video, 110
        // for audio and 96 for text. A block that changes length must be changed here and in the
        // size of its own list.
        u32(with_video ? 414 : 414 - 140);
        id("hdrl");
        id("avih");
        u32(56);
        // Microseconds per frame, rounded up: a rate of 1000 gives 100000 and 3000 gives 33334. A
        // zero rate is written as 0 instead of being divided by.
        u32(rate ? (rate + 99999999) / rate : 0);
        u32(262144);
        u32(0);
        u32(0x910);
        // This total counts the chunks of all streams; the video count goes into the video
        // stream's own header.
        u32(n);
        u32(0);
        u32(with_video ? 3 : 2);
        u32(0);
        u32(704);
        u32(480);
        pos += 16;
        if (with_video) {
            id("LIST");
            u32(132);
            id("strl");
            strh("vids", nullptr, 100, rate, m_video, 163224, 0, 704, 480);
            id("strf");
            u32(format_size);
            std::size_t fmt = pos;
            u32(48);
            u32(704);
            u32(480);
            f[pos] = 1;
            f[pos + 2] = 12;
            pos += 4;
            std::memcpy(&f[pos], fourcc.data(), 4);
            pos += 4;
            u32(704 * 480 * 2);
            pos += 16;
            // These two values follow the standard 40-byte bitmap header at offsets 40 and 44, so
            // a format_size of 40 cuts off both and 44 only dst.
            u32(static_cast<std::uint32_t>(zone));
            u32(static_cast<std::uint32_t>(dst));
            pos = fmt + 48;
            if (format_size < 48) // a shorter block: the rest of its space is padding
                std::memset(&f[fmt + format_size], 0, 48 - format_size);
        }
        id("LIST");
        u32(102);
        id("strl");
        strh("auds", nullptr, 1, 8000, m_audio, 8000, 1, 0, 0);
        id("strf");
        u32(18);
        f[pos] = 7;
        f[pos + 2] = 1;
        put32(f, pos + 4, 8000);
        put32(f, pos + 8, 8000);
        f[pos + 12] = 1;
        f[pos + 14] = 8;
        pos += 18;
        id("LIST");
        u32(88);
        id("strl");
        strh("txts", "DRAW", 100, rate, m_text, 512, 0, 0, 0);
        id("strf");
        u32(4);
        u32(4);
        id("JUNK");
        // pos is already past the JUNK id, so only the 4 size bytes still come off: with video it
        // is 438, giving 1594 bytes of filler. The movi list thus starts at byte 2036 with or
        // without video, which index_at() relies on.
        u32(static_cast<std::uint32_t>(2036 - pos - 4));
        pos = 2036;
        id("LIST");
        u32(4 + 8 * n + data_total);
        id("movi");

        std::vector<BYTE> index;
        // Index offsets count from the movi name, so the first chunk lies at 4. No pad byte
        // follows an odd-sized chunk; adding one would have to change both this running offset and
        // the list size above.
        std::uint32_t offset = 4;
        for (const chunk& c : m_chunks) {
            append_id(f, c.id);
            append32(f, static_cast<std::uint32_t>(c.data.size()));
            f.insert(f.end(), c.data.begin(), c.data.end());
            append_id(index, c.id);
            append32(index, c.flags);
            append32(index, offset);
            append32(index, static_cast<std::uint32_t>(c.data.size()));
            offset += 8 + static_cast<std::uint32_t>(c.data.size());
        }
        append_id(f, "idx1");
        append32(f, static_cast<std::uint32_t>(index.size()));
        f.insert(f.end(), index.begin(), index.end());
        std::uint32_t s = static_cast<std::uint32_t>(f.size());
        // The outer modulo turns 512 into 0 when the file already ends on a boundary. With no
        // chunks s is 2056, so pad is 496 and the file has 2560 bytes, while the RIFF size below
        // becomes 4096 - 8 = 4088.
        std::uint32_t pad = (512 - (s + 8) % 512) % 512;
        append_id(f, "JUNK");
        append32(f, pad);
        f.resize(f.size() + pad, 0);
        put32(f, 4, (s + 8 + 2047) / 2048 * 2048 - 8); // may exceed the file, as recorders write it
        return f;
    }

    std::uint32_t video_count() const { return m_video; }
    std::uint32_t audio_count() const { return m_audio; }

    static void put32(std::vector<BYTE>& b, std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<BYTE>(v >> (8 * i));
    }
    static std::uint32_t get32(const std::vector<BYTE>& b, std::size_t at) {
        // The top byte is cast before its shift because, promoted to int, a value of 0x80 or more
        // would run into the sign bit.
        return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
    }
    // Where the index chunk of a file in the backup layout starts: right after the movi list, whose
    // size sits at byte 2040 (the payloads may hold any bytes, so no search for its name).
    static std::size_t index_at(const std::vector<BYTE>& b) { return 2036 + 8 + std::size_t{get32(b, 2040)}; }

private:
    struct chunk {
        std::string id;
        std::vector<BYTE> data;
        std::uint32_t flags;
    };
    void add(const char* id, std::vector<BYTE> d, std::uint32_t flags) {
        m_chunks.push_back({id, std::move(d), flags});
    }
    static void append_id(std::vector<BYTE>& b, const std::string& id) {
        b.insert(b.end(), id.begin(), id.begin() + 4);
    }
    static void append32(std::vector<BYTE>& b, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<BYTE>(v >> (8 * i)));
    }
    // Writes a 64-byte stream header (rectangle of four 32-bit values) at the current position.
    void strh_at(std::vector<BYTE>& f, std::size_t& pos, const char* type, const char* handler,
                 std::uint32_t scale, std::uint32_t rate_, std::uint32_t length, std::uint32_t buffer,
                 std::uint32_t sample_size, std::uint32_t w, std::uint32_t h) const {
        std::memcpy(&f[pos], "strh", 4);
        put32(f, pos + 4, 64);
        std::size_t b = pos + 8;
        std::memcpy(&f[b], type, 4);
        if (handler != nullptr)
            std::memcpy(&f[b + 4], handler, 4);
        // Rate over scale is the stream's units per second: 1000 over 100 is 10 frames, 8000 over
        // 1 is 8000 audio bytes.
        put32(f, b + 20, scale);
        put32(f, b + 24, rate_);
        put32(f, b + 32, length);
        put32(f, b + 36, buffer);
        put32(f, b + 40, 10000);
        put32(f, b + 44, sample_size);
        put32(f, b + 56, w);
        put32(f, b + 60, h);
        pos += 72;
    }

    std::vector<chunk> m_chunks;
    std::uint32_t m_video = 0, m_audio = 0, m_text = 0;
};

} // namespace backup_test
