#include "md5/file_signature.h"

#include <gtest/gtest.h>

#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/md5.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> pattern(std::size_t n, unsigned seed) {
    std::vector<std::uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i) {
        v[i] = static_cast<std::uint8_t>((i * 131 + seed * 17 + (i >> 7)) & 0xFF);
    }
    return v;
}

// The bytes the block rule digests: whole 512-byte blocks, a short last one minus the trailer.
std::vector<std::uint8_t> covered(const std::vector<std::uint8_t>& file, std::size_t trailer) {
    std::size_t tail = file.size() % 512;
    std::size_t keep = file.size() - tail + (tail > trailer ? tail - trailer : 0);
    return {file.begin(), file.begin() + static_cast<std::ptrdiff_t>(keep)};
}

// OpenSSL's MD5 started from chosen words; in the swapped mode the padded message has every
// 4-byte word reversed before OpenSSL's block function sees it.
md5::digest_bytes reference(std::vector<std::uint8_t> msg, const md5::words& w, bool swapped) {
    MD5_CTX c;
    MD5_Init(&c);
    c.A = w[0];
    c.B = w[1];
    c.C = w[2];
    c.D = w[3];
    md5::digest_bytes out{};
    if (!swapped) {
        MD5_Update(&c, msg.data(), msg.size());
        MD5_Final(out.data(), &c);
        return out;
    }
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
    for (int i = 0; i < 4; ++i) {
        std::uint32_t v = i == 0 ? c.A : i == 1 ? c.B : i == 2 ? c.C : c.D;
        for (int j = 0; j < 4; ++j) {
            out[static_cast<std::size_t>(i * 4 + j)] = static_cast<std::uint8_t>(v >> (8 * j));
        }
    }
    return out;
}

class FileSignature : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("md5sig_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        std::string p = (dir / name).string();
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return p;
    }
    static std::vector<std::uint8_t> read(const std::string& p) {
        std::ifstream f(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    }
    fs::path dir;
};

} // namespace

TEST_F(FileSignature, BlockRuleMatchesOpensslForEveryModeAndLength) {
    struct row {
        std::size_t length;
        std::size_t trailer;
    };
    // Multiples of 512, short tails above, at and below the trailer length, and tails that are
    // not whole words.
    const row rows[] = {{0, 64},        {10, 64},       {64, 64},   {65, 64},   {512, 64},
                        {576, 64},      {600, 64},      {1023, 64}, {2048, 64}, {2048 + 63, 64},
                        {512 + 16, 16}, {512 + 17, 16}, {1000, 16}};
    for (const row& r : rows) {
        auto bytes = pattern(r.length, static_cast<unsigned>(r.length));
        std::string p = write("f" + std::to_string(r.length) + "_" + std::to_string(r.trailer), bytes);
        for (bool swapped : {false, true}) {
            for (const md5::words* w : {&md5::backup_words, &md5::company24_words}) {
                md5::digest_bytes d{};
                ASSERT_TRUE(md5::file_digest(p.c_str(), *w, swapped, r.trailer, d));
                EXPECT_EQ(d, reference(covered(bytes, r.trailer), *w, swapped))
                    << r.length << " trailer " << r.trailer << " swapped " << swapped;
            }
        }
    }
}

TEST_F(FileSignature, WordSetsAndTrailerLengthsFollowTheCompanyCode) {
    EXPECT_EQ(md5::signature_words(24), md5::company24_words);
    EXPECT_EQ(md5::trailer_size_for(24), 16u);
    for (int code : {0, 1, 23, 25, 71}) {
        EXPECT_EQ(md5::signature_words(code), md5::backup_words) << code;
        EXPECT_EQ(md5::trailer_size_for(code), 64u) << code;
    }
    EXPECT_NE(md5::company24_words, md5::backup_words);
    EXPECT_NE(md5::backup_words, md5::standard_words);
}

TEST_F(FileSignature, SwappedInputNeedsKindAndOneInTheHeader) {
    struct row {
        std::size_t size;
        std::uint32_t kind;
        std::uint32_t one;
        bool swapped;
    };
    const row rows[] = {{2048, 20, 1, true},  {2048, 21, 1, true},  {520, 21, 1, true},
                        {519, 21, 1, false},  {2048, 21, 2, false}, {2048, 22, 1, false},
                        {2048, 19, 1, false}, {2048, 0, 0, false}};
    for (const row& r : rows) {
        std::vector<std::uint8_t> head(2048, 0);
        for (int i = 0; i < 4; ++i) {
            head[512 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(r.kind >> (8 * i));
            head[516 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(r.one >> (8 * i));
        }
        EXPECT_EQ(md5::swapped_input(head.data(), r.size), r.swapped)
            << r.size << " " << r.kind << " " << r.one;
    }
    EXPECT_FALSE(md5::swapped_input(nullptr, 2048));
}

TEST_F(FileSignature, SignAppendsTheTrailerAndASecondSignatureRepeatsTheDigest) {
    auto bytes = pattern(1536, 3);
    std::string p = write("a.avi", bytes);
    ASSERT_TRUE(md5::sign_file(p.c_str()));
    auto once = read(p);
    ASSERT_EQ(once.size(), 1536u + 64u);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), once.begin()));
    md5::digest_bytes expected = reference(bytes, md5::backup_words, false);
    for (std::size_t i = 0; i < 64; ++i) {
        std::uint8_t want = i >= 16 && i < 32 ? expected[i - 16] : 0;
        EXPECT_EQ(once[1536 + i], want) << i;
    }
    // The check over the signed file leaves the trailer out and finds the same digest.
    md5::digest_bytes check{};
    ASSERT_TRUE(md5::file_digest(p.c_str(), md5::backup_words, false, 64, check));
    EXPECT_EQ(check, expected);

    ASSERT_TRUE(md5::sign_file(p.c_str()));
    auto twice = read(p);
    ASSERT_EQ(twice.size(), 1536u + 128u);
    EXPECT_TRUE(std::equal(once.begin() + 1536, once.end(), twice.begin() + 1600));
}

TEST_F(FileSignature, FailuresAreReportedNotSigned) {
    EXPECT_FALSE(md5::sign_file((dir / "missing.avi").c_str()));
    EXPECT_FALSE(md5::sign_file(nullptr));
    md5::digest_bytes d{};
    EXPECT_FALSE(md5::file_digest((dir / "missing.avi").c_str(), md5::backup_words, false, 64, d));

    std::string p = write("big.avi", pattern(4096, 1));
    std::atomic<int> stop{1};
    EXPECT_FALSE(md5::file_digest(p.c_str(), md5::backup_words, false, 64, d, &stop));

    // A file size limit that leaves room for part of the trailer only: the short write fails.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = 4096 + 20;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool signed_ok = md5::sign_file(p.c_str());
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);
    EXPECT_FALSE(signed_ok);
}
