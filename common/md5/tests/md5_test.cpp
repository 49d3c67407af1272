/*
 * Checks the MD5 code three ways: against fixed digests, against OpenSSL for standard and
 * caller-chosen starting words, and against itself when the same text arrives in pieces.
 */
#include "md5/md5.h"
#include "test_support/oracles.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// An independent implementation to check against: the test support's OpenSSL oracle.
md5::digest_bytes openssl_md5(const std::string& text, const md5::words& initial) {
    return test_support::md5_from_words({text.begin(), text.end()}, initial);
}

} // namespace

TEST(Md5, KnownVectors) {
    EXPECT_EQ(md5::hex_digest(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(md5::hex_digest("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(md5::hex_digest("The quick brown fox jumps over the lazy dog"),
              "9e107d9d372bb6826bd81d3542a419d6");
}

TEST(Md5, MatchesOpensslAtEveryPaddingBoundaryWithStandardAndChosenWords) {
    const md5::words chosen = {0x01234567u, 0x89abcdefu, 0xfedcba98u, 0x76543210u};
    // Padding adds a 0x80 byte and an 8-byte length: 55 bytes still fit one 64-byte block (55 + 1
    // + 8 = 64), 56 need a second, and 119 and 120 repeat that one block later.
    for (std::size_t n : {0u, 1u, 55u, 56u, 57u, 63u, 64u, 65u, 119u, 120u, 128u, 1000u}) {
        std::string text;
        for (std::size_t i = 0; i < n; ++i) {
            text += static_cast<char>((i * 7 + 3) & 0xFF);
        }
        EXPECT_EQ(md5::digest(text), openssl_md5(text, md5::standard_words)) << n;
        EXPECT_EQ(md5::digest(text, chosen), openssl_md5(text, chosen)) << n;
        EXPECT_NE(md5::digest(text, chosen), md5::digest(text)) << n;
    }
}

TEST(Md5, PiecewiseUpdatesEqualOneUpdate) {
    std::string text(300, 'x');
    md5::context c;
    // The pieces are 1, 100 and 199 bytes, so the second and third start inside a block.
    c.update(text.substr(0, 1));
    c.update(text.substr(1, 100));
    c.update(text.substr(101));
    EXPECT_EQ(c.finish(), md5::digest(text));
}
