/*
 * Checks the file digests against an independent MD5 and the trailer that signing appends. The
 * helpers build repeatable file contents and restate the block rule separately, so that an error
 * in the code under test is not repeated in the expected value. The tests cover lengths around the
 * block and trailer sizes, the choice of words by company code, the header test for swapped mode,
 * signing twice, and failures.
 */
#include "md5/file_signature.h"
#include "test_support/oracles.h"
#include "test_support/temp_folder.h"

#include <gtest/gtest.h>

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
        // i * 131 alone repeats every 256 bytes, which would make all 512-byte blocks equal. The i
        // >> 7 term shifts each block by 4 from the one before, so a skipped or reordered block
        // changes the digest.
        v[i] = static_cast<std::uint8_t>((i * 131 + seed * 17 + (i >> 7)) & 0xFF);
    }
    return v;
}

// The bytes the block rule digests: whole 512-byte blocks, a short last one minus the trailer.
std::vector<std::uint8_t> covered(const std::vector<std::uint8_t>& file, std::size_t trailer) {
    std::size_t tail = file.size() % 512;
    // A file of 600 bytes has a tail of 88 and keeps 512 + 24 = 536 with a 64-byte trailer. A file
    // of 10 bytes keeps none.
    std::size_t keep = file.size() - tail + (tail > trailer ? tail - trailer : 0);
    return {file.begin(), file.begin() + static_cast<std::ptrdiff_t>(keep)};
}

// The independent digest, from the test support's OpenSSL oracle.
md5::digest_bytes reference(const std::vector<std::uint8_t>& msg, const md5::words& w, bool swapped) {
    return test_support::md5_from_words(msg, w, swapped);
}

class FileSignature : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(temp.path().empty()); }
    // The temporary stream closes at the end of its statement, so the bytes are on disk before the
    // path is returned.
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
    // Declared before dir, which is initialised from it.
    test_support::temp_folder temp{"md5sig"};
    const fs::path dir = temp.fs_path();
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
        // The name holds both length and trailer size, so no two rows share a file.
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
    // 23 and 25 are the neighbours of the special code, which would expose a range test in place
    // of an equality test.
    for (int code : {0, 1, 23, 25, 71}) {
        EXPECT_EQ(md5::signature_words(code), md5::backup_words) << code;
        EXPECT_EQ(md5::trailer_size_for(code), 64u) << code;
    }
    // If the sets were equal, the comparisons above could not tell which one was returned.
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
        // The buffer holds 2048 bytes whatever size the row passes. The row with 519 therefore has
        // the right values in place and must be refused for its size alone.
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
    // Three whole blocks, so after signing the short last block consists of the trailer alone.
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

    // The file now has 1600 bytes, whose 64-byte tail is left out. The second digest again covers
    // the first 1536 bytes, and an identical trailer lands at offset 1600.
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
    // Set before the call, so the digest gives up after the first of the eight blocks.
    std::atomic<int> stop{1};
    EXPECT_FALSE(md5::file_digest(p.c_str(), md5::backup_words, false, 64, d, &stop));

    // A file size limit that leaves room for part of the trailer only: the short write fails.
    std::signal(SIGXFSZ, SIG_IGN);
    // With SIGXFSZ ignored, a write past the limit returns an error instead of ending the process.
    // The old limit is kept so it can be put back.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    // The file already has 4096 bytes, so 20 of the trailer's 64 fit. Only the soft limit is
    // lowered, which lets the process raise it again.
    small.rlim_cur = 4096 + 20;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is checked only after the limit is restored, so that a failed expectation does
    // not leave the remaining tests under the small limit.
    bool signed_ok = md5::sign_file(p.c_str());
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);
    EXPECT_FALSE(signed_ok);
}
