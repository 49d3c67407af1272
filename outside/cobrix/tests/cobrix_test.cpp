/*
 * Checks the check value against known results and the cipher by round trips, key changes and
 * refused calls. The cipher tests share a fixture whose helpers wrap the C calls in vectors. The
 * library keeps one key for the whole process, so the fixture sets it before each test, and a test
 * that changes it affects the calls that follow.
 */
#include "cobrix.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

struct crc_case {
    const char* name;
    // A std::string carries its own length, so the row with a single zero byte is not cut to
    // nothing.
    std::string bytes;
    unsigned short expected;
};

// Reference values of CRC-16/CCITT-FALSE (the catalogue's check value is the first row).
TEST(cobrix, crc16_matches_reference_values) {
    const crc_case cases[] = {
        {"check string", "123456789", 0x29B1},
        {"empty", "", 0xFFFF},
        {"single A", "A", 0xB915},
        {"zero byte", std::string(1, '\0'), 0xE1F0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(makeCRC16(reinterpret_cast<const unsigned char*>(c.bytes.data()),
                            static_cast<int>(c.bytes.size())),
                  c.expected);
    }
}

class cobrix_cipher : public ::testing::Test {
protected:
    // Needed before each test because refuses_bad_arguments leaves the key empty.
    void SetUp() override { set_key("lookup-key"); }
    static void set_key(const std::string& k) {
        ASSERT_EQ(setCryptKey(reinterpret_cast<const unsigned char*>(k.data()), static_cast<int>(k.size())),
                  0);
    }
    static std::vector<unsigned char> encode(const std::vector<unsigned char>& plain) {
        std::vector<unsigned char> out(1024);
        // Goes in as the room in the buffer and comes back as the cipher length, to which the
        // vector is then cut.
        int out_len = 1024;
        int in_len = static_cast<int>(plain.size());
        EXPECT_EQ(encodeCrypt(out.data(), &out_len, plain.data(), &in_len), 0);
        out.resize(static_cast<std::size_t>(out_len));
        return out;
    }
    static std::vector<unsigned char> decode(const std::vector<unsigned char>& cipher) {
        std::vector<unsigned char> out(1024);
        int out_len = 1024;
        int in_len = static_cast<int>(cipher.size());
        EXPECT_EQ(decodeCrypt(out.data(), &out_len, cipher.data(), &in_len), 0);
        out.resize(static_cast<std::size_t>(out_len));
        return out;
    }
};

TEST_F(cobrix_cipher, round_trips_and_hides_the_plain_bytes) {
    const std::vector<unsigned char> plain = {0x41, 0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
    auto cipher = encode(plain);
    ASSERT_EQ(cipher.size(), plain.size());
    EXPECT_NE(cipher, plain);
    EXPECT_EQ(decode(cipher), plain);

    // A run of equal bytes does not give a run of equal cipher bytes.
    auto zeros = encode(std::vector<unsigned char>(64, 0));
    int equal_neighbours = 0;
    // Counts equal pairs among the 63 neighbours; a few may match by chance, so the limit is 8
    // rather than none.
    for (std::size_t i = 1; i < zeros.size(); ++i) {
        equal_neighbours += zeros[i] == zeros[i - 1];
    }
    EXPECT_LT(equal_neighbours, 8);
}

TEST_F(cobrix_cipher, another_key_does_not_decode) {
    const std::vector<unsigned char> plain(80, 0x5A);
    auto cipher = encode(plain);
    set_key("another-key");
    // The call itself succeeds, as the cipher has no check of its own; a wrong key shows only in
    // the bytes.
    EXPECT_NE(decode(cipher), plain);
    // Setting the first key again brings the text back, so decoding depends on the key and not on
    // earlier calls.
    set_key("lookup-key");
    EXPECT_EQ(decode(cipher), plain);
}

TEST_F(cobrix_cipher, refuses_bad_arguments) {
    unsigned char in[8] = {};
    unsigned char out[8] = {};
    int small = 4;
    int eight = 8;
    int negative = -1;
    EXPECT_EQ(encodeCrypt(out, &small, in, &eight), 1) << "output too small";
    // A refused call leaves the length as it was, which also lets eight be used again below.
    EXPECT_EQ(small, 4);
    EXPECT_EQ(encodeCrypt(out, &eight, in, &negative), 1);
    EXPECT_EQ(decodeCrypt(nullptr, &eight, in, &eight), 1);
    EXPECT_EQ(decodeCrypt(out, &eight, nullptr, &eight), 1);
    // An empty key is accepted and clears the old one, so the next call, with otherwise valid
    // arguments, fails for lack of a key.
    ASSERT_EQ(setCryptKey(nullptr, 0), 0);
    EXPECT_EQ(encodeCrypt(out, &eight, in, &eight), 1) << "no key";
    EXPECT_EQ(setCryptKey(nullptr, 3), 1);
}

} // namespace
