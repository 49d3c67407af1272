#include "dialogs_firmware/fw_image.h"

#include "test_support/build_paths.h"
#include "test_support/temp_folder.h"
#include "test_support/unwritten_pipe.h"
#include "win/trace.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The fixtures are written once per run by the Python generator beside the tests.
class FirmwareImage : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new test_support::temp_folder("fw_image");
        const std::string command =
            std::string("python3 '") + FW_FIXTURE_SCRIPT + "' '" + folder_->path() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }
    static std::string path(const std::string& name) { return (*folder_) / name; }
    static std::vector<std::uint8_t> bytes(const std::string& name) {
        std::ifstream in(path(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static test_support::temp_folder* folder_;
};
test_support::temp_folder* FirmwareImage::folder_ = nullptr;

std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

TEST_F(FirmwareImage, ReadsTheVersionOrRefusesTheImage) {
    struct row {
        const char* file;
        int flag;
        std::int32_t expected;
    };
    const row rows[] = {
        {"good.img", 1, 0x020A0300},
        {"alternate.img", 0, 0x020A0300},
        {"good.img", 0, fw_invalid}, // the other layout finds no member there
        {"fname.img", 1, 0x020A0300},
        {"fextra.img", 1, 0x020A0300},
        {"fcomment.img", 1, 0x020A0300},
        {"fhcrc.img", 1, fw_invalid}, // a member with a header CRC is refused, right or wrong
        {"bad_hcrc.img", 1, fw_invalid},
        {"bad_magic.img", 1, fw_invalid},
        {"bad_method.img", 1, fw_invalid},
        {"bad_crc.img", 1, fw_invalid},
        {"bad_length.img", 1, fw_invalid},
        {"no_text.img", 1, fw_invalid},
        {"two_numbers.img", 1, fw_invalid},
        {"no_space.img", 1, fw_invalid},
        {"no_space_then_good.img", 1, 0x01020300},
        {"over_255.img", 1, fw_invalid},
        {"negative.img", 1, fw_invalid},
        {"first_counts.img", 1, 0x04050600},
        {"max.img", 1, static_cast<std::int32_t>(0xFFFFFF00u)},
        {"v3.img", 1, 0x03020100},
        {"stored.img", 1, 0x020A0300},
        {"trailing.img", 1, 0x020A0300},
        {"four_mb.img", 1, 0x01000700},
        {"over_four_mb.img", 1, fw_invalid},
        {"length_past_end.img", 1, fw_invalid},
        {"short_header.img", 1, fw_invalid},
        {"missing.img", 1, fw_unreadable},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.file);
        EXPECT_EQ(fw_read_image_version(path(r.file).c_str(), r.flag), r.expected);
    }
    EXPECT_EQ(fw_read_image_version(static_cast<const char*>(nullptr), 1), fw_unreadable);
}

// What a path chosen as an image is: only a regular file whose length fits the transfer's 32-bit word
// is read. A folder, a named pipe or a device is never opened (a pipe nobody writes to would hold its
// reader), and a file of 4 GiB is too large; the path reader refuses them as unreadable, at once.
TEST_F(FirmwareImage, OnlyARegularFileWhoseLengthFitsATransferIsRead) {
    const std::string folder = path("folder.img");
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    const test_support::unwritten_pipe pipe(path("pipe.img"));
    ASSERT_TRUE(pipe.made());
    // Good images going on with a hole, so they take no room: the largest a transfer carries, and one
    // byte more.
    const std::string largest = path("largest.img"), too_large = path("too_large.img");
    for (const std::string& f : {largest, too_large})
        std::filesystem::copy_file(path("good.img"), f);
    ASSERT_EQ(::truncate(largest.c_str(), static_cast<off_t>(fw_image_size_limit)), 0);
    ASSERT_EQ(::truncate(too_large.c_str(), static_cast<off_t>(fw_image_size_limit + 1)), 0);
    struct row {
        std::string file;
        fw_image_file kind;
        std::uint64_t size; // told for regular files
    };
    const row rows[] = {
        {path("good.img"), fw_image_file::regular, std::filesystem::file_size(path("good.img"))},
        {largest, fw_image_file::regular, fw_image_size_limit},
        {too_large, fw_image_file::too_large, fw_image_size_limit + 1},
        {folder, fw_image_file::folder, 0},
        {pipe.path(), fw_image_file::not_regular, 0},
        {"/dev/zero", fw_image_file::not_regular, 0},
        {path("missing.img"), fw_image_file::unreadable, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.file);
        std::uint64_t size = 0;
        EXPECT_EQ(fw_image_file_kind(r.file.c_str(), &size), r.kind);
        EXPECT_EQ(size, r.size);
    }
    EXPECT_EQ(fw_image_file_kind(nullptr), fw_image_file::unreadable);
    for (const std::string& f : {folder, pipe.path(), std::string("/dev/zero")}) {
        SCOPED_TRACE(f);
        EXPECT_EQ(fw_read_image_version(f.c_str(), 1), fw_unreadable);
    }
    EXPECT_FALSE(pipe.released()) << "the reader waited on the pipe";
}

// Every cut of an image, in its header, its member's header, deflate data or trailer, is refused
// without a read past the bytes there are (the sanitizers watch the reads).
TEST_F(FirmwareImage, CutImagesAreRefusedWithoutReadingPastTheirEnd) {
    const std::vector<std::uint8_t> good = bytes("fname.img");
    const std::size_t length = le32(good, fw_header_offset);
    ASSERT_EQ(good.size(), fw_member_offset + length);
    const std::size_t cuts[] = {0,
                                fw_header_offset,
                                fw_header_offset + 3,
                                fw_header_offset + fw_header_size - 1,
                                fw_member_offset,
                                fw_member_offset + 1,
                                fw_member_offset + 9,
                                fw_member_offset + 14, // inside the file name
                                fw_member_offset + length / 2,
                                fw_member_offset + length - 8,
                                fw_member_offset + length - 1};
    for (std::size_t cut : cuts) {
        SCOPED_TRACE(cut);
        // A copy of exactly the cut bytes, so that any read past them is out of bounds.
        std::vector<std::uint8_t> file(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_EQ(fw_read_image_version(file, 1), fw_invalid);
        if (cut >= fw_member_offset) {
            // The header announcing only what is left: the member itself is cut short.
            const auto left = static_cast<std::uint32_t>(cut - fw_member_offset);
            for (int i = 0; i < 4; ++i)
                file[fw_header_offset + static_cast<std::size_t>(i)] =
                    static_cast<std::uint8_t>(left >> (8 * i));
            EXPECT_EQ(fw_read_image_version(file, 1), fw_invalid);
        }
    }
    EXPECT_EQ(fw_read_image_version(good, 1), 0x020A0300);
}

TEST_F(FirmwareImage, DecoderStopsAtItsOutputAndReportsToTheTraceOnly) {
    std::vector<std::uint8_t> image = bytes("bad_crc.img");
    std::vector<std::uint8_t> member(image.begin() + fw_member_offset, image.end());
    std::vector<std::uint8_t> output(fw_output_limit);
    std::vector<std::string> traces;
    auto old = win::set_trace_hook([&](std::string_view t) { traces.emplace_back(t); });
    testing::internal::CaptureStdout();
    memory_stream in = memory_stream::over(member.data(), member.size());
    memory_stream out = memory_stream::over(output.data(), output.size());
    EXPECT_NE(gzip_memory_decoder(in, out), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    win::set_trace_hook(old);
    ASSERT_FALSE(traces.empty());
    EXPECT_NE(traces.back().find("crc error"), std::string::npos);

    // A good member into an output one byte too small fails and writes nothing past it.
    image = bytes("good.img");
    member.assign(image.begin() + fw_member_offset, image.end());
    in = memory_stream::over(member.data(), member.size());
    out = memory_stream::over(output.data(), output.size());
    ASSERT_EQ(gzip_memory_decoder(in, out), 0);
    const std::size_t produced = out.used();
    EXPECT_EQ(in.left(), 0u); // the trailer was consumed
    std::vector<std::uint8_t> small(produced - 1);
    in = memory_stream::over(member.data(), member.size());
    out = memory_stream::over(small.data(), small.size());
    EXPECT_NE(gzip_memory_decoder(in, out), 0);
    EXPECT_EQ(out.left(), 0u);
}

TEST(FirmwareVersionText, ParsesOnlyBoundedNumbersAfterTheExactTag) {
    struct row {
        const char* text;
        std::int32_t expected;
    };
    const row rows[] = {
        {"$version: 2.10.3 $", 0x020A0300},
        {"xx$version: 0.0.0 $", 0},
        {"$version: 2.10.3", 0x020A0300}, // the closing " $" is not needed
        {"$version: 1.2", fw_invalid},
        {"$version: 1.2.", fw_invalid},
        {"$version: 256.0.0 $", fw_invalid},
        {"$version: 99999999999999999999.1.1 $", fw_invalid},
        {"$version: +1.2.3 $", fw_invalid},
        {"$Version: 1.2.3 $", fw_invalid},
        {"$version:", fw_invalid},
        {"$", fw_invalid},
        {"", fw_invalid},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.text);
        const std::string s = r.text;
        EXPECT_EQ(fw_find_version({reinterpret_cast<const std::uint8_t*>(s.data()), s.size()}), r.expected);
    }
}

} // namespace
