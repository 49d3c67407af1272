#pragma once
// MD5 (RFC 1321) whose four initial chaining words can be chosen: the standard words give the
// standard digest (Digest authentication); other words give the keyed variant file signatures use.
// In the swapped mode every 4-byte word of the message, padding and length is taken big-endian,
// as some backup files were signed.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace md5 {

using words = std::array<std::uint32_t, 4>;
using digest_bytes = std::array<std::uint8_t, 16>;

inline constexpr words standard_words = {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u};

class context {
public:
    explicit context(const words& initial = standard_words, bool swapped = false);
    void update(const void* data, std::size_t size);
    void update(std::string_view text) { update(text.data(), text.size()); }
    // Pads, ends the digest and returns it; the context must not be updated afterwards.
    digest_bytes finish();

private:
    void block(const std::uint8_t* p);

    words state_;
    std::uint64_t length_ = 0; // bytes hashed so far
    std::uint8_t buffer_[64] = {};
    std::size_t buffered_ = 0;
    bool swapped_ = false;
};

digest_bytes digest(std::string_view text, const words& initial = standard_words);
// 32 lower-case hex digits.
std::string hex(const digest_bytes& d);
std::string hex_digest(std::string_view text);

} // namespace md5
