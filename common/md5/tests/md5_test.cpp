#include "md5/md5.h"

#include <gtest/gtest.h>

#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/md5.h>

#include <string>

namespace {

// OpenSSL's MD5 with chosen initial words: an independent implementation to check against.
md5::digest_bytes openssl_md5(const std::string& text, const md5::words& initial) {
    MD5_CTX c;
    MD5_Init(&c);
    c.A = initial[0];
    c.B = initial[1];
    c.C = initial[2];
    c.D = initial[3];
    MD5_Update(&c, text.data(), text.size());
    md5::digest_bytes out{};
    MD5_Final(out.data(), &c);
    return out;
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
    c.update(text.substr(0, 1));
    c.update(text.substr(1, 100));
    c.update(text.substr(101));
    EXPECT_EQ(c.finish(), md5::digest(text));
}
