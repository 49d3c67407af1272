/*
 * Computes expected MD5 values with OpenSSL for comparison: hex digests, digests from chosen
 * starting words or with swapped byte order, and HTTP Digest responses and their header line.
 */
#include "test_support/oracles.h"

#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/evp.h>
#include <openssl/md5.h>

#include <cstdio>
#include <utility>

namespace test_support {

std::string md5_hex(std::string_view text) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(text.data(), text.size(), out, &n, EVP_md5(), nullptr);
    std::string hex;
    char two[3];
    for (unsigned int i = 0; i < n; ++i) {
        std::snprintf(two, sizeof two, "%02x", out[i]);
        hex += two;
    }
    return hex;
}

md5_bytes md5_from_words(std::vector<std::uint8_t> message, const md5_words& initial, bool swapped) {
    // The low-level interface is the one that lets the initial words be chosen.
    MD5_CTX c;
    MD5_Init(&c);
    c.A = initial[0];
    c.B = initial[1];
    c.C = initial[2];
    c.D = initial[3];
    md5_bytes out{};
    if (!swapped) {
        MD5_Update(&c, message.data(), message.size());
        MD5_Final(out.data(), &c);
        return out;
    }
    // Taken before padding, since the length field covers the message alone.
    const std::uint64_t bits = static_cast<std::uint64_t>(message.size()) * 8;
    message.push_back(0x80);
    // Pads to 8 short of a full block: 3 bytes and the marker make 4, 52 zeros make 56, and the
    // length makes 64.
    while (message.size() % 64 != 56)
        message.push_back(0);
    for (int i = 0; i < 8; ++i)
        message.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
    // Reverses each group of four, padding and length included, so that MD5's little-endian reads
    // see big-endian words.
    for (std::size_t i = 0; i < message.size(); i += 4) {
        std::swap(message[i], message[i + 3]);
        std::swap(message[i + 1], message[i + 2]);
    }
    for (std::size_t i = 0; i < message.size(); i += 64)
        MD5_Transform(&c, message.data() + i);
    const std::uint32_t words[4] = {c.A, c.B, c.C, c.D};
    // Low byte first: a word 0x01020304 comes out as 04 03 02 01.
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<std::uint8_t>(words[i / 4] >> (8 * (i % 4)));
    return out;
}

// The form without qop, so no client nonce or count enters the hash.
std::string digest_response(const digest_request& r) {
    return md5_hex(md5_hex(r.user + ":" + r.realm + ":" + r.password) + ":" + r.nonce + ":" +
                   md5_hex(r.method + ":" + r.uri));
}

std::string digest_authorization_line(const digest_request& r) {
    return "Authorization: Digest username=\"" + r.user + "\", realm=\"" + r.realm + "\", nonce=\"" +
           r.nonce + "\", uri=\"" + r.uri + "\", response=\"" + digest_response(r) + "\"\r\n";
}

} // namespace test_support
