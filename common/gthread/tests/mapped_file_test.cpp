/*
 * Checks the mapping against a real file whose bytes follow a known pattern, so that a pointer to
 * the wrong place shows up as a wrong value. The fixture writes the file anew for each test and
 * derives its size from the system's allocation granularity, which lets the cases fall just
 * before, on and after a view boundary. Failures are judged by the object's fields as well as by
 * the null result.
 */
#include "gthread/mapped_file.h"
#include "test_support/temp_folder.h"
#include "test_support/unwritten_pipe.h"

#include "win/mapping.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

// Neighbouring bytes differ: indexes 0, 1 and 20 give 5, 18 and 9. The values repeat after 256
// bytes.
BYTE pattern(std::uint64_t i) {
    return static_cast<BYTE>((i * 13 + 5) & 0xFF);
}

class MappedFile : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(dir.empty());
        SYSTEM_INFO info{};
        GetSystemInfo(&info);
        g = info.dwAllocationGranularity;
        // The extra 50 bytes make the file end inside a granule; with a granularity of 65536 it is
        // 196658 bytes long.
        size = 3 * g + 50;
        path = dir + "/image.bin";
        std::ofstream out(path, std::ios::binary);
        for (std::uint64_t i = 0; i < size; ++i)
            out.put(static_cast<char>(pattern(i)));
    }
    // Must stay above dir, whose initialiser asks it for the path.
    test_support::temp_folder temp{"durvel-gthread"};
    std::string dir = temp.path(), path;
    std::uint64_t g = 0, size = 0;
};

} // namespace

TEST_F(MappedFile, AnyOffsetReturnsTheRequestedByte) {
    // A length of 0 stands for the rest of the file. The case at g - 1 straddles a boundary: its
    // view starts at 0 and covers g + 1 bytes to deliver two.
    struct {
        std::uint64_t offset;
        std::size_t length;
        std::uint64_t expected_length;
    } const cases[] = {
        {0, 0, size}, {0, 10, 10}, {5, 0, size - 5}, {g + 13, 20, 20}, {g - 1, 2, 2}, {size - 1, 1, 1},
    };
    mapped_file f;
    for (auto& c : cases) {
        // The object is reused without a close in between, so each round also relies on open
        // dropping the previous view.
        auto* p = static_cast<const BYTE*>(f.open(path.c_str(), c.offset, c.length, true, nullptr));
        ASSERT_NE(p, nullptr) << c.offset;
        EXPECT_EQ(f.length, c.expected_length);
        EXPECT_EQ(p[0], pattern(c.offset)) << c.offset;
        EXPECT_EQ(p[c.expected_length - 1], pattern(c.offset + c.expected_length - 1));
        // The pattern alone would not notice a shift by a multiple of 256 bytes, so the pointer is
        // compared too.
        EXPECT_EQ(static_cast<const BYTE*>(f.view) + c.offset % g, p) << "the view starts at the granularity";
        EXPECT_EQ(f.size(), size);
    }
    f.close();
    EXPECT_EQ(f.view, nullptr);
    EXPECT_EQ(f.mapping, nullptr);
    EXPECT_EQ(f.fd, -1);
    EXPECT_EQ(f.length, 0u);
    EXPECT_EQ(f.size(), 0u);
}

TEST_F(MappedFile, FailuresLeaveTheObjectClosed) {
    // The first case fails at opening the file, the next two because nothing is left at or after
    // the end, and the last because a read-only mapping cannot reach past the end.
    struct {
        std::string file;
        std::uint64_t offset;
        std::size_t length;
    } const cases[] = {
        {dir + "/missing", 0, 0},
        {path, size, 0},
        {path, size + g, 0},
        {path, g + 1, size},
    };
    for (auto& c : cases) {
        mapped_file f;
        EXPECT_EQ(f.open(c.file.c_str(), c.offset, c.length, true, nullptr), nullptr) << c.offset;
        EXPECT_EQ(f.fd, -1);
        EXPECT_EQ(f.view, nullptr);
        EXPECT_EQ(f.length, 0u);
    }
}

TEST_F(MappedFile, ReadWriteViewWritesThrough) {
    {
        // The inner block destroys the mapping before the file is read back. At 65536 bytes of
        // granularity the write lands at 131079, 7 bytes into its view, and replaces 0x60.
        mapped_file f;
        auto* p = static_cast<BYTE*>(f.open(path.c_str(), 2 * g + 7, 3, false, "ignored"));
        ASSERT_NE(p, nullptr);
        p[0] = 0xEE;
    }
    std::ifstream in(path, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(2 * g + 7));
    EXPECT_EQ(static_cast<BYTE>(in.get()), 0xEE);
}

// Nothing but a regular file is mapped, and the open never waits: a named pipe nobody writes to, a
// folder and a device are refused at once, read-only and read-write.
TEST_F(MappedFile, OnlyRegularFilesAreMappedAndNothingWaits) {
    const test_support::unwritten_pipe fifo(dir + "/image.img", std::chrono::seconds(3));
    ASSERT_TRUE(fifo.made());
    for (const std::string& file : {fifo.path(), dir, std::string("/dev/null")}) {
        for (const bool read_only : {true, false}) {
            SCOPED_TRACE(file + (read_only ? " read-only" : " read-write"));
            const auto begun = std::chrono::steady_clock::now();
            mapped_file f;
            // A folder is turned away at different points: read-only it can be opened and fails
            // the file type check, read-write the open itself fails.
            EXPECT_EQ(f.open(file.c_str(), 0, 0, read_only, nullptr), nullptr);
            EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(1)) << "the open waited";
            EXPECT_EQ(f.fd, -1);
        }
    }
}
