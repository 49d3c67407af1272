/*
 * Computes MD5 incrementally from chosen starting words. update gathers input in a 64-byte buffer
 * and passes each full one to block, which mixes it into state_; finish sends the padding and the
 * length through the same path and then writes state_ out as bytes. The free functions wrap one
 * context for text that is already in memory.
 */
#include "md5/md5.h"

#include <cstring>

namespace md5 {

namespace {

constexpr std::uint32_t sines[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

constexpr int shifts[64] = {
    7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 5,  9,  14, 20, 5,  9,
    14, 20, 5,  9,  14, 20, 5,  9,  14, 20, 4,  11, 16, 23, 4,  11, 16, 23, 4,  11, 16, 23,
    4,  11, 16, 23, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21,
};

// n must lie between 1 and 31, because a shift by 32 would be undefined. The shifts table stays
// within 4 to 23.
constexpr std::uint32_t rotl(std::uint32_t x, int n) {
    return (x << n) | (x >> (32 - n));
}

} // namespace

context::context(const words& initial, bool swapped) : state_(initial), swapped_(swapped) {}

void context::block(const std::uint8_t* p) {
    std::uint32_t m[16];
    // Each word reversed where it lands in the block: the same as reading it big-endian.
    const int b0 = swapped_ ? 3 : 0, step = swapped_ ? -1 : 1;
    for (int i = 0; i < 16; ++i) {
        // The bytes 01 02 03 04 give 0x04030201 in plain mode. In swapped mode w starts at the
        // fourth byte and steps back, giving 0x01020304.
        const std::uint8_t* w = p + i * 4 + b0;
        m[i] = static_cast<std::uint32_t>(w[0]) | static_cast<std::uint32_t>(w[step]) << 8 |
               static_cast<std::uint32_t>(w[2 * step]) << 16 | static_cast<std::uint32_t>(w[3 * step]) << 24;
    }
    std::uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
    for (int i = 0; i < 64; ++i) {
        std::uint32_t f;
        int g;
        if (i < 16) {
            f = (b & c) | (~b & d);
            g = i;
        } else if (i < 32) {
            f = (d & b) | (~d & c);
            // The multipliers 5, 3 and 7 are odd, so each round of 16 steps uses every message
            // word once, in a different order. This one starts with words 1, 6 and 11.
            g = (5 * i + 1) % 16;
        } else if (i < 48) {
            f = b ^ c ^ d;
            g = (3 * i + 5) % 16;
        } else {
            f = c ^ (b | ~d);
            g = (7 * i) % 16;
        }
        // The old d is saved because the next line overwrites it. The order of these moves
        // matters: c must take b before b changes.
        std::uint32_t t = d;
        d = c;
        c = b;
        b = b + rotl(a + f + sines[i] + m[g], shifts[i]);
        a = t;
    }
    state_[0] += a;
    state_[1] += b;
    state_[2] += c;
    state_[3] += d;
}

void context::update(const void* data, std::size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    length_ += size;
    while (size > 0) {
        // Input may arrive in pieces of any size with the same result. 100 bytes into an empty
        // buffer make one block and leave 36 waiting; fewer than 64 bytes are held between calls.
        std::size_t take = std::min<std::size_t>(64 - buffered_, size);
        std::memcpy(buffer_ + buffered_, p, take);
        buffered_ += take;
        p += take;
        size -= take;
        if (buffered_ == 64) {
            block(buffer_);
            buffered_ = 0;
        }
    }
}

digest_bytes context::finish() {
    // Must be taken before the padding goes in, since update also adds the padding to length_.
    std::uint64_t bits = length_ * 8;
    std::uint8_t pad[72] = {0x80};
    // Fills up to 8 bytes short of a block boundary. With 3 bytes waiting it adds 53; with 60
    // there is no room left for the length, so it adds 60 and a further block is used. At least
    // one byte is added, the 0x80.
    std::size_t pad_len = buffered_ < 56 ? 56 - buffered_ : 120 - buffered_;
    update(pad, pad_len);
    std::uint8_t len[8];
    for (int i = 0; i < 8; ++i) {
        len[i] = static_cast<std::uint8_t>(bits >> (8 * i));
    }
    update(len, 8);
    digest_bytes out{};
    // The digest bytes are little-endian in both modes; swapping affects only the words that block
    // reads.
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            out[static_cast<std::size_t>(i * 4 + j)] =
                static_cast<std::uint8_t>(state_[static_cast<std::size_t>(i)] >> (8 * j));
        }
    }
    return out;
}

digest_bytes digest(std::string_view text, const words& initial) {
    context c(initial);
    c.update(text);
    return c.finish();
}

std::string hex(const digest_bytes& d) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(32);
    for (std::uint8_t b : d) {
        out += digits[b >> 4];
        out += digits[b & 0xF];
    }
    return out;
}

std::string hex_digest(std::string_view text) {
    return hex(digest(text));
}

} // namespace md5
