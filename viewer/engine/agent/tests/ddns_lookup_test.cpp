/*
 * Checks how a device lookup request is built and how its answer is accepted or refused. The
 * request test deciphers what build_request produced, while the answer test enciphers a made-up
 * reply and hands it to parse_answer, so both directions go through the same cipher library. That
 * library takes its key in a separate call, so both tests set the key before they encipher or
 * decipher. A row table drives the answer cases, each row changing a good answer.
 */
#include "agent/ddns_lookup.h"
#include "cobrix.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

const std::string key = "lookup-test-key";

// ASSERT_EQ returns from this helper only, so a calling test still runs on after the failure is
// recorded.
void use_key() {
    ASSERT_EQ(setCryptKey(reinterpret_cast<const unsigned char*>(key.data()), static_cast<int>(key.size())),
              0);
}

unsigned be16(const std::string& s, std::size_t at) {
    // Plain char may be signed; without the casts a byte such as 0x80 would sign-extend and spoil
    // the upper bits of the sum.
    return (static_cast<unsigned char>(s[at]) << 8) | static_cast<unsigned char>(s[at + 1]);
}

TEST(ddns_lookup, hex_pairs_scan_from_their_last_digit) {
    // A bad digit ends the scan but keeps what was read: "G1" gives 1, while "1G" fails at once
    // and gives 0.
    struct row {
        const char* text;
        int expected;
    } rows[] = {{"1A", 26}, {"ff", 255}, {"00", 0}, {"1G", 0}, {"G1", 1}, {"9z", 0}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(ddns::hex_to_int(r.text, 2), r.expected);
    }
}

TEST(ddns_lookup, request_bytes) {
    use_key();
    const std::string req = ddns::build_request("001A2B3C4D5E");
    ASSERT_EQ(req.size(), 16u) << "7 header bytes, 7 enciphered bytes, the check word";
    // The length word counts the 7 enciphered bytes plus the 2-byte check word, not the header.
    EXPECT_EQ(be16(req, 0), 9u);
    EXPECT_EQ(req[2], 1);
    EXPECT_EQ(req[3], 0);
    EXPECT_EQ(req[4], 1);
    EXPECT_EQ(be16(req, 5), makeCRC16(reinterpret_cast<const unsigned char*>(req.data()), 5));
    // The second check word covers the enciphered bytes, not the plain ones, so it can be tested
    // before deciphering.
    EXPECT_EQ(be16(req, 14), makeCRC16(reinterpret_cast<const unsigned char*>(req.data() + 7), 7));
    unsigned char plain[1024] = {};
    int out_len = 1024, in_len = 7;
    ASSERT_EQ(decodeCrypt(plain, &out_len, reinterpret_cast<const unsigned char*>(req.data() + 7), &in_len),
              0);
    const unsigned char expected[] = {0x41, 0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
    EXPECT_EQ(std::memcmp(plain, expected, sizeof(expected)), 0);

    // A bad digit: in the second place the byte is 0, in the first it is the second digit.
    const std::string odd = ddns::build_request("0G1A2B3C4D5E");
    ASSERT_EQ(decodeCrypt(plain, &out_len, reinterpret_cast<const unsigned char*>(odd.data() + 7), &in_len),
              0);
    EXPECT_EQ(plain[1], 0x00);
    const std::string odd2 = ddns::build_request("G01A2B3C4D5E");
    ASSERT_EQ(decodeCrypt(plain, &out_len, reinterpret_cast<const unsigned char*>(odd2.data() + 7), &in_len),
              0);
    EXPECT_EQ(plain[1], 0x00);
    // "G0" yields zero whether the second digit is kept or dropped; "G7" tells the two apart.
    const std::string odd3 = ddns::build_request("G71A2B3C4D5E");
    ASSERT_EQ(decodeCrypt(plain, &out_len, reinterpret_cast<const unsigned char*>(odd3.data() + 7), &in_len),
              0);
    EXPECT_EQ(plain[1], 0x07);
}

struct answer_spec {
    const char* name;
    int length_delta = 0; // added to L
    std::size_t cut = 0;  // bytes dropped from the end
    std::size_t pad = 0;  // bytes added at the end
    unsigned char status = 0;
    unsigned char selector = 0;
    unsigned char first = 10;
    unsigned char last = 1;
    bool bad_check = false;
    std::size_t body = 80;
    const char* expected = nullptr; // nullptr: refused
};

std::string make_answer(const answer_spec& a) {
    unsigned char plain[1024] = {};
    plain[1] = a.status;
    plain[43] = a.selector;
    // The selector byte picks between two four-byte address slots, at 44 and at 48.
    const std::size_t at = a.selector == 0 ? 44 : 48;
    plain[at] = a.first;
    plain[at + 1] = 0;
    plain[at + 2] = 0;
    plain[at + 3] = a.last;
    unsigned char cipher[1024] = {};
    int cipher_len = 1024, plain_len = static_cast<int>(a.body);
    EXPECT_EQ(encodeCrypt(cipher, &cipher_len, plain, &plain_len), 0);
    std::string out(std::max<std::size_t>(89, 7 + a.body + 2), '\0');
    const unsigned length = static_cast<unsigned>(static_cast<int>(a.body) + 2 + a.length_delta);
    out[0] = static_cast<char>(length >> 8);
    out[1] = static_cast<char>(length & 0xFF);
    std::memcpy(out.data() + 7, cipher, a.body);
    // The XOR changes both bytes of the word, so a comparison of either half would notice.
    unsigned check = makeCRC16(cipher, static_cast<int>(a.body)) ^ (a.bad_check ? 0x1111u : 0u);
    out[87] = static_cast<char>(check >> 8);
    out[88] = static_cast<char>(check & 0xFF);
    out.resize(out.size() - a.cut);
    out.append(a.pad, '\0');
    return out;
}

TEST(ddns_lookup, answers_pass_only_every_check) {
    use_key();
    // A good length is 80 + 2 = 82, so -81 and -82 give 1 and 0. With -40 it is 42, leaving 40
    // payload bytes, which end before the address at 44. With +1000 it is 1082, and the padding
    // supplies enough bytes that the answer isn't merely short.
    const answer_spec rows[] = {
        {.name = "good", .expected = "10.0.0.1"},
        {.name = "second place", .selector = 1, .first = 192, .last = 7, .expected = "192.0.0.7"},
        {.name = "length 1", .length_delta = -81},
        {.name = "length 0", .length_delta = -82},
        {.name = "length past the bytes", .length_delta = 1},
        {.name = "length past 1024", .length_delta = 1000, .pad = 1100},
        {.name = "payload too short for the address", .length_delta = -40},
        {.name = "short read", .cut = 1},
        {.name = "status set", .status = 1},
        {.name = "check word wrong", .bad_check = true},
        {.name = "zero network", .first = 0},
        {.name = "multicast", .first = 224},
        {.name = "broadcast", .first = 255, .last = 255},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        auto got = ddns::parse_answer(make_answer(r));
        if (r.expected == nullptr) {
            EXPECT_FALSE(got.has_value());
        } else {
            ASSERT_TRUE(got.has_value());
            EXPECT_EQ(*got, r.expected);
        }
    }
}

} // namespace
