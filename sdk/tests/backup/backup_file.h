#pragma once
// Reading back AVI backup files in tests: little-endian fields, the chunk list of movi and idx1,
// and the trailer digest recomputed with OpenSSL's MD5 from the backup words.

#include "md5/file_signature.h"

#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/md5.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace backup_test {

using bytes = std::vector<std::uint8_t>;

inline bytes read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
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
    const md5::words& w = md5::signature_words(company);
    MD5_CTX c;
    MD5_Init(&c);
    c.A = w[0];
    c.B = w[1];
    c.C = w[2];
    c.D = w[3];
    std::uint8_t d[16];
    if (!swapped) {
        MD5_Update(&c, msg.data(), msg.size());
        MD5_Final(d, &c);
    } else {
        std::uint64_t bits = static_cast<std::uint64_t>(msg.size()) * 8;
        msg.push_back(0x80);
        while (msg.size() % 64 != 56) {
            msg.push_back(0);
        }
        for (int i = 0; i < 8; ++i) {
            msg.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
        }
        for (std::size_t i = 0; i < msg.size(); i += 4) {
            std::swap(msg[i], msg[i + 3]);
            std::swap(msg[i + 1], msg[i + 2]);
        }
        for (std::size_t i = 0; i < msg.size(); i += 64) {
            MD5_Transform(&c, msg.data() + i);
        }
        std::uint32_t v[4] = {c.A, c.B, c.C, c.D};
        for (int i = 0; i < 16; ++i) {
            d[i] = static_cast<std::uint8_t>(v[i / 4] >> (8 * (i % 4)));
        }
    }
    const std::uint8_t* stored = f.data() + f.size() - trailer + (trailer == 64 ? 16 : 0);
    return std::memcmp(d, stored, 16) == 0;
}

} // namespace backup_test
