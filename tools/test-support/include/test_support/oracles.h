#pragma once
// Independent oracles the tests check the suite's own code against, computed with OpenSSL.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace test_support {

using md5_words = std::array<std::uint32_t, 4>;
using md5_bytes = std::array<std::uint8_t, 16>;

// MD5 of `text`, as 32 lowercase hex digits.
std::string md5_hex(std::string_view text);

// MD5 started from chosen initial words. With `swapped`, the message is padded as MD5 pads it
// and every 4-byte word of the padded message is reversed before the block function sees it.
md5_bytes md5_from_words(std::vector<std::uint8_t> message, const md5_words& initial, bool swapped = false);

// The Digest authentication (RFC 2617, no qop) a client sends for a request.
struct digest_request {
    std::string user;
    std::string realm;
    std::string password;
    std::string nonce;
    std::string method;
    std::string uri;
};
// The response value: MD5(MD5(user:realm:password):nonce:MD5(method:uri)) in hex.
std::string digest_response(const digest_request& r);
// The whole header line, ending with CRLF.
std::string digest_authorization_line(const digest_request& r);

} // namespace test_support
