/*
 * Signs a small file twice through file_watermark and compares the appended bytes with a digest
 * worked out separately by md5::file_digest. A path that does not exist must make the append
 * return false.
 */
#include "watermark/file_watermark.h"
#include "test_support/temp_folder.h"

#include "md5/file_signature.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::vector<char> read(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

} // namespace

// The appender signs like every other writer: the check over the result finds the digest at
// bytes 16 to 31 of the trailer, and a second append repeats it.
TEST(FileWatermark, AppendsACheckableTrailerAndRefusesMissingFiles) {
    test_support::temp_folder temp("watermark");
    const fs::path dir = temp.fs_path();
    fs::path p = dir / "live.avi";
    std::vector<char> body(1024);
    for (std::size_t i = 0; i < body.size(); ++i) {
        // 7 is odd, so the pattern takes all 256 byte values before it repeats.
        body[i] = static_cast<char>(i * 7);
    }
    // The stream is a temporary: it is flushed and closed at the end of this statement, before the
    // file is signed.
    std::ofstream(p, std::ios::binary).write(body.data(), static_cast<std::streamsize>(body.size()));

    file_watermark w;
    ASSERT_TRUE(w.append(p.c_str()));
    auto signed_file = read(p);
    // Asserted, not expected, because the comparisons below read at offsets up to the trailer's
    // end.
    ASSERT_EQ(signed_file.size(), 1024u + 64u);
    md5::digest_bytes check{};
    ASSERT_TRUE(md5::file_digest(p.c_str(), md5::backup_words, false, 64, check));
    EXPECT_EQ(0, std::memcmp(check.data(), signed_file.data() + 1024 + 16, 16));
    EXPECT_EQ(std::vector<char>(signed_file.begin() + 1024, signed_file.begin() + 1040),
              std::vector<char>(16, 0));

    ASSERT_TRUE(w.append(p.c_str()));
    auto twice = read(p);
    ASSERT_EQ(twice.size(), 1024u + 128u);
    EXPECT_EQ(0, std::memcmp(twice.data() + 1088, twice.data() + 1024, 64));

    EXPECT_FALSE(w.append((dir / "missing.avi").c_str()));
}
