/*
 * Builds an encrypted request from a MAC address and extracts an IPv4 address, as dotted text,
 * from the encrypted answer. Neither function sends or receives anything; the caller carries the
 * bytes. Both messages have a 7-byte header that starts with a big-endian length, followed by the
 * encrypted payload. Failure comes back as an empty string or an empty optional.
 */
#include "agent/ddns_lookup.h"

#include "cobrix.h"

#include <cstdio>
#include <cstring>

namespace ddns {

namespace {

constexpr std::size_t header_size = 7;
constexpr std::size_t check_offset = 87; // the answer's check word stands here whatever its length
constexpr std::size_t address_bytes_end = 52;

unsigned be16(const unsigned char* p) {
    return (static_cast<unsigned>(p[0]) << 8) | p[1];
}

void put_be16(std::string& s, std::size_t at, unsigned v) {
    s[at] = static_cast<char>((v >> 8) & 0xFF);
    s[at + 1] = static_cast<char>(v & 0xFF);
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

} // namespace

// Reads from the last character back and stops at the first that is no hex digit: "1A" gives 10 +
// 1 * 16 = 26, "G1" gives 1, but "1G" gives 0.
int hex_to_int(const char* text, int count) {
    int value = 0;
    int weight = 1;
    for (int i = count - 1; i >= 0; --i) {
        const int v = hex_value(text[i]);
        if (v < 0) {
            break;
        }
        value += v * weight;
        weight *= 16;
    }
    return value;
}

// Expects twelve hex digits without separators, since each pair is taken by position.
std::string build_request(std::string_view mac_text) {
    char mac[12] = {}; // a shorter text reads as zero bytes where it ends
    std::memcpy(mac, mac_text.data(), std::min(mac_text.size(), sizeof(mac)));
    unsigned char plain[7] = {0x41};
    for (int i = 0; i < 6; ++i) {
        plain[1 + i] = static_cast<unsigned char>(hex_to_int(mac + 2 * i, 2));
    }
    unsigned char cipher[max_answer] = {};
    int cipher_len = sizeof(cipher);
    int plain_len = sizeof(plain);
    if (encodeCrypt(cipher, &cipher_len, plain, &plain_len) != 0) {
        return {};
    }
    const std::size_t n = static_cast<std::size_t>(cipher_len);
    std::string out(header_size + n + 2, '\0');
    // The length counts the ciphertext and its CRC but not the header: 16 encrypted bytes give 18
    // in a message of 25.
    put_be16(out, 0, static_cast<unsigned>(n + 2));
    out[2] = 1;
    out[3] = 0;
    out[4] = 1;
    // Covers the five bytes before it, so they must be set first.
    put_be16(out, 5, makeCRC16(reinterpret_cast<const unsigned char*>(out.data()), 5));
    std::memcpy(out.data() + header_size, cipher, n);
    put_be16(out, header_size + n, makeCRC16(cipher, cipher_len));
    return out;
}

std::optional<std::string> parse_answer(std::string_view received) {
    const auto* data = reinterpret_cast<const unsigned char*>(received.data());
    // The lower bound, 89 bytes, makes the check word readable; the upper one keeps the payload
    // within the size of the plain buffer.
    if (received.size() < check_offset + 2 || received.size() > max_answer) {
        return std::nullopt;
    }
    const std::size_t length = be16(data);
    // The payload is length - 2 bytes at offset 7; it must have been received whole and be long
    // enough to hold the address fields.
    if (length < 2 || header_size + length > received.size() || length - 2 < address_bytes_end) {
        return std::nullopt;
    }
    const int payload = static_cast<int>(length - 2);
    unsigned char plain[max_answer] = {};
    int plain_len = sizeof(plain);
    int in_len = payload;
    if (decodeCrypt(plain, &plain_len, data + header_size, &in_len) != 0) {
        return std::nullopt;
    }
    if (plain[1] != 0 || plain[2] != 0) {
        return std::nullopt;
    }
    if (makeCRC16(data + header_size, payload) != be16(data + check_offset)) {
        return std::nullopt;
    }
    // Byte 43 selects the address at 44 to 47 when zero, else at 48 to 51, hence the minimum
    // payload of 52.
    const unsigned char* a = plain + (plain[43] == 0 ? 44 : 48);
    // Only a unicast address may replace the host.
    if (a[0] == 0 || a[0] >= 224) {
        return std::nullopt;
    }
    char text[32];
    std::snprintf(text, sizeof(text), "%d.%d.%d.%d", a[0], a[1], a[2], a[3]);
    return std::string(text);
}

} // namespace ddns
