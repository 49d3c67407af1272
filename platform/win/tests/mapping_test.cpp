/*
 * Checks file mappings made with the Win32-style calls on a POSIX host. Files are filled with a
 * byte sequence computed from the offset, so a view can be checked without keeping a copy of the
 * contents. Offsets and sizes are built from the granularity reported at run time, and handles are
 * closed early on purpose to show which object keeps the mapping alive. Failing calls are followed
 * at once by GetLastError, before another call can replace the code.
 */
#include "win/error.h"
#include "win/file.h"
#include "win/mapping.h"
#include "test_support/temp_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <unistd.h>

namespace {

using test_support::temp_folder;

DWORD granularity() {
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    return info.dwAllocationGranularity;
}

// The factor 7 is odd, so 256 consecutive offsets give 256 different bytes before the sequence
// repeats; offset 1 gives 10 and offset 100 gives 703 & 0xFF = 191.
BYTE pattern(std::size_t i) {
    return static_cast<BYTE>((i * 7 + 3) & 0xFF);
}

// The stream is closed when the function returns, so the buffered bytes are in the file before a
// caller opens the path.
std::string make_file(const temp_folder& dir, std::size_t size) {
    std::string path = dir / "mapped.bin";
    std::ofstream out(path, std::ios::binary);
    for (std::size_t i = 0; i < size; ++i)
        out.put(static_cast<char>(pattern(i)));
    return path;
}

} // namespace

TEST(SystemInfo, GranularityIsThePageSize) {
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    EXPECT_EQ(info.dwAllocationGranularity, static_cast<DWORD>(sysconf(_SC_PAGESIZE)));
    EXPECT_EQ(info.dwPageSize, info.dwAllocationGranularity);
    EXPECT_GE(info.dwNumberOfProcessors, 1u);
}

TEST(Mapping, ViewsAtGranularOffsetsSeeTheFile) {
    temp_folder dir;
    const DWORD g = granularity();
    // Three whole granules and a 100-byte tail let one view start on a boundary and end inside a
    // partly filled granule.
    std::string path = make_file(dir, 3 * g + 100);
    HANDLE file = CreateFile(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    HANDLE map = CreateFileMapping(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    ASSERT_NE(map, nullptr);
    // The views below are taken after this close, so the mapping must not depend on the file
    // handle.
    CloseHandle(file);
    // A byte count of 0 asks for everything from the offset to the end: at 3 * g that leaves 100
    // bytes.
    struct {
        DWORD offset;
        SIZE_T bytes;
        SIZE_T expected_length;
    } const cases[] = {{0, 0, 3 * g + 100}, {g, 100, 100}, {3 * g, 0, 100}};
    for (auto& c : cases) {
        auto* view = static_cast<const BYTE*>(MapViewOfFile(map, FILE_MAP_READ, 0, c.offset, c.bytes));
        ASSERT_NE(view, nullptr) << c.offset;
        EXPECT_EQ(view[0], pattern(c.offset));
        EXPECT_EQ(view[c.expected_length - 1], pattern(c.offset + c.expected_length - 1));
        EXPECT_TRUE(UnmapViewOfFile(view));
        // The first unmap ended the view, so the same address is no longer accepted.
        EXPECT_FALSE(UnmapViewOfFile(view));
    }
    // In order: an offset off the boundary, an offset past the end, a range that starts inside but
    // ends at 4 * g, beyond 3 * g + 100, and write access to a read-only mapping.
    struct {
        DWORD access, offset;
        SIZE_T bytes;
        DWORD error;
    } const refused[] = {
        {FILE_MAP_READ, g / 2, 10, ERROR_MAPPED_ALIGNMENT},
        {FILE_MAP_READ, 4 * g, 0, ERROR_ACCESS_DENIED},
        {FILE_MAP_READ, g, 3 * g, ERROR_ACCESS_DENIED},
        {FILE_MAP_WRITE, 0, 0, ERROR_ACCESS_DENIED},
    };
    for (auto& r : refused) {
        EXPECT_EQ(MapViewOfFile(map, r.access, 0, r.offset, r.bytes), nullptr);
        EXPECT_EQ(GetLastError(), r.error) << r.offset;
    }
    CloseHandle(map);
}

TEST(Mapping, ReadWriteMappingGrowsTheFileAndOutlivesItsHandles) {
    temp_folder dir;
    const DWORD g = granularity();
    std::string path = dir / "grown.bin";
    HANDLE file = CreateFile(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    EXPECT_EQ(CreateFileMapping(file, nullptr, PAGE_READONLY, 0, 0, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_INVALID) << "an empty file has nothing to map";
    // The requested size exceeds the empty file, so creating the mapping extends the file to 2 * g
    // bytes.
    HANDLE map = CreateFileMapping(file, nullptr, PAGE_READWRITE, 0, 2 * g, nullptr);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(GetFileSize(file, nullptr), 2 * g);
    // Offset g with length 0 covers the second half, so valid indexes run from 0 to g - 1.
    auto* view = static_cast<BYTE*>(MapViewOfFile(map, FILE_MAP_ALL_ACCESS, 0, g, 0));
    ASSERT_NE(view, nullptr);
    CloseHandle(map);
    CloseHandle(file);
    view[0] = 0xAB;
    view[g - 1] = 0xCD;
    EXPECT_TRUE(UnmapViewOfFile(view));
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    ASSERT_EQ(bytes.size(), 2 * g);
    EXPECT_EQ(static_cast<BYTE>(bytes[g]), 0xAB);
    EXPECT_EQ(static_cast<BYTE>(bytes[2 * g - 1]), 0xCD);
}

TEST(Mapping, FileHandleFromADescriptorKeepsItsAccess) {
    temp_folder dir;
    std::string path = make_file(dir, 10);
    int fd = ::open(path.c_str(), O_RDONLY);
    // The descriptor is closed straight after this, so the handle has to work without it.
    HANDLE file = win::handle_from_fd(fd);
    ::close(fd);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(GetFileSize(file, nullptr), 10u);
    // The descriptor was opened with O_RDONLY, and that mode limits the handle: a writable mapping
    // is refused, a read-only one is granted.
    EXPECT_EQ(CreateFileMapping(file, nullptr, PAGE_READWRITE, 0, 0, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    HANDLE map = CreateFileMapping(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    EXPECT_NE(map, nullptr);
    CloseHandle(map);
    CloseHandle(file);
}
