/*
 * Tests of the Win32 file calls, run on real files in a temp_folder that each test creates for
 * itself. The put and get helpers reach the same files through C++ streams, so what the API wrote
 * or left alone is checked without relying on the API. Steps within a test build on each other,
 * through the file pointer or the files left by earlier steps, so their order matters. Error codes
 * are read right after the call that failed, before another call can replace them.
 */
#include "win/error.h"
#include "win/file.h"
#include "test_support/temp_folder.h"

#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

using test_support::temp_folder;

// The temporary stream closes at the end of the statement, so the text is in the file before the
// next call looks at it.
void put(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// A file that can't be opened gives an empty string, the same as an empty file.
std::string get(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Makes a single read from the current file pointer and moves it on. One call returns at most 64
// bytes, which is enough for the short texts used here.
std::string read_all(HANDLE h) {
    char buffer[64];
    DWORD n = 0;
    EXPECT_TRUE(ReadFile(h, buffer, sizeof buffer, &n, nullptr));
    return std::string(buffer, n);
}

} // namespace

TEST(File, RoundTripWithPointerSizeAndEnd) {
    temp_folder dir;
    std::string path = dir / "data.bin";
    HANDLE h = CreateFile(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    EXPECT_TRUE(WriteFile(h, "hello world", 11, &n, nullptr));
    EXPECT_EQ(n, 11u);
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_BEGIN), 0u);
    EXPECT_EQ(read_all(h), "hello world");
    EXPECT_EQ(read_all(h), "") << "end of file reads 0 bytes and succeeds";
    EXPECT_EQ(GetFileSize(h, nullptr), 11u);
    // Cuts the file at the pointer: seeking to 5 in "hello world" and setting the end there leaves
    // "hello".
    EXPECT_EQ(SetFilePointer(h, 5, nullptr, FILE_BEGIN), 5u);
    EXPECT_TRUE(SetEndOfFile(h));
    LARGE_INTEGER pos{}, back{};
    back.QuadPart = -2;
    // Two bytes before the end of a 5-byte file is position 3, so the next read returns "lo" and
    // leaves the pointer at 5. One step back from there gives 4.
    EXPECT_TRUE(SetFilePointerEx(h, back, &pos, FILE_END));
    EXPECT_EQ(pos.QuadPart, 3);
    EXPECT_EQ(read_all(h), "lo");
    EXPECT_EQ(SetFilePointer(h, -1, nullptr, FILE_CURRENT), 4u);
    // 4 - 10 would lie before the start of the file, so the seek is refused.
    EXPECT_EQ(SetFilePointer(h, -10, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
    EXPECT_TRUE(FlushFileBuffers(h));
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_EQ(get(path), "hello");

    // Positions past 4 GiB need the high part.
    h = CreateFile(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    // The high part counts units of 4 GiB, so the position is 4294967296 + 7. SetFilePointer
    // returns the low half and writes the high half back through the pointer; GetFileSize splits
    // the size in the same way.
    LONG high = 1;
    EXPECT_EQ(SetFilePointer(h, 7, &high, FILE_BEGIN), 7u);
    EXPECT_EQ(high, 1);
    EXPECT_TRUE(SetEndOfFile(h));
    DWORD size_high = 0;
    EXPECT_EQ(GetFileSize(h, &size_high), 7u);
    EXPECT_EQ(size_high, 1u);
    // With a null high pointer there is nowhere to return the upper half, so the call has to fail
    // rather than give a truncated position.
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_END), INVALID_SET_FILE_POINTER) << "does not fit 32 bits";
    char c;
    EXPECT_FALSE(ReadFile(h, &c, 1, &n, nullptr)) << "opened for writing only";
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    CloseHandle(h);
}

// One row of the table below. The error is compared after successful opens too; the size is
// compared only if the file opens.
struct disposition_case {
    const char* name;
    DWORD disposition;
    bool exists;
    bool opens;
    DWORD error;
    DWORD size;
};

class Disposition : public testing::TestWithParam<disposition_case> {};

TEST_P(Disposition, CreatesOpensOrTruncatesAsDocumented) {
    const auto& c = GetParam();
    temp_folder dir;
    std::string path = dir / "f";
    if (c.exists)
        put(path, "four");
    // A marker no row expects. Rows with ERROR_SUCCESS pass only if CreateFile resets the last
    // error itself instead of leaving the old value.
    SetLastError(12345);
    HANDLE h = CreateFile(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, c.disposition,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
    // Checked first, because GetFileSize and CloseHandle may change the last error.
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.opens);
    if (h != INVALID_HANDLE_VALUE) {
        EXPECT_EQ(GetFileSize(h, nullptr), c.size);
        CloseHandle(h);
    }
}

// CREATE_ALWAYS and OPEN_ALWAYS on a present file succeed and still set ERROR_ALREADY_EXISTS,
// which is how a caller learns that the file was there. The size tells the two apart: the 4 bytes
// of "four" become 0 with the first and stay 4 with the second. Row names become part of the test
// names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    All, Disposition,
    testing::Values(
        disposition_case{"CreateNewAbsent", CREATE_NEW, false, true, ERROR_SUCCESS, 0},
        disposition_case{"CreateNewPresent", CREATE_NEW, true, false, ERROR_FILE_EXISTS, 0},
        disposition_case{"CreateAlwaysAbsent", CREATE_ALWAYS, false, true, ERROR_SUCCESS, 0},
        disposition_case{"CreateAlwaysPresent", CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, 0},
        disposition_case{"OpenExistingAbsent", OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, 0},
        disposition_case{"OpenExistingPresent", OPEN_EXISTING, true, true, ERROR_SUCCESS, 4},
        disposition_case{"OpenAlwaysAbsent", OPEN_ALWAYS, false, true, ERROR_SUCCESS, 0},
        disposition_case{"OpenAlwaysPresent", OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, 4},
        disposition_case{"TruncateAbsent", TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, 0},
        disposition_case{"TruncatePresent", TRUNCATE_EXISTING, true, true, ERROR_SUCCESS, 0},
        disposition_case{"Invalid", 9, true, false, ERROR_INVALID_PARAMETER, 0}),
    [](const auto& info) { return info.param.name; });

TEST(File, PathErrorsAndLiteralBackslashes) {
    temp_folder dir;
    struct {
        std::string path;
        DWORD error;
    } const cases[] = {
        {dir / "missing/f", ERROR_PATH_NOT_FOUND},
        {dir.path(), ERROR_ACCESS_DENIED},
        {"", ERROR_PATH_NOT_FOUND},
    };
    for (auto& c : cases) {
        // OPEN_ALWAYS would create a file that is merely absent, so each failure comes from the
        // path itself: a missing parent, a folder, or no name at all.
        EXPECT_EQ(CreateFile(c.path.c_str(), GENERIC_READ, 0, nullptr, OPEN_ALWAYS, 0, nullptr),
                  INVALID_HANDLE_VALUE)
            << c.path;
        EXPECT_EQ(GetLastError(), c.error) << c.path;
    }
    // The backslash is an ordinary character of the file name and not a separator, so no entry
    // called "old" appears.
    std::string odd = dir / "old\\name.ini";
    HANDLE h = CreateFile(odd.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    EXPECT_EQ(GetFileAttributes(odd.c_str()), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(GetFileAttributes((dir / "old").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(File, FolderOperations) {
    temp_folder dir;
    std::string sub = dir / "sub", a = dir / "a", b = dir / "b", c = dir / "sub/c";
    EXPECT_TRUE(CreateDirectory(sub.c_str(), nullptr));
    EXPECT_FALSE(CreateDirectory(sub.c_str(), nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_FALSE(CreateDirectory((dir / "x/y").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(GetFileAttributes(sub.c_str()), FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(GetFileAttributes(c.c_str()), INVALID_FILE_ATTRIBUTES);
    // The parent folder exists and only the last part is missing, which gives the file error; a
    // missing parent, as with x/y above, gives the path error.
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

    put(a, "alpha");
    put(b, "beta");
    // POSIX rename would silently replace b. MoveFile must refuse, and b must keep its text.
    EXPECT_FALSE(MoveFile(a.c_str(), b.c_str()));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(get(b), "beta");
    EXPECT_TRUE(MoveFile(a.c_str(), c.c_str()));
    EXPECT_EQ(GetFileAttributes(a.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(get(c), "alpha");

    // The last argument forbids overwriting: TRUE fails on the existing b, FALSE replaces its
    // content.
    EXPECT_FALSE(CopyFile(c.c_str(), b.c_str(), TRUE));
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
    EXPECT_TRUE(CopyFile(c.c_str(), b.c_str(), FALSE));
    EXPECT_EQ(get(b), "alpha");
    // Truncating the target before reading the source would empty the file here, since both are
    // the same one.
    EXPECT_FALSE(CopyFile(b.c_str(), b.c_str(), FALSE));
    EXPECT_EQ(get(b), "alpha") << "copying onto itself keeps the file";
    EXPECT_FALSE(CopyFile((dir / "none").c_str(), a.c_str(), FALSE));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

    EXPECT_TRUE(DeleteFile(b.c_str()));
    EXPECT_FALSE(DeleteFile(b.c_str()));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // DeleteFile removes files only, so a folder is refused.
    EXPECT_FALSE(DeleteFile(sub.c_str()));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST(File, DiskFreeSpaceIsConsistent) {
    temp_folder dir;
    ULARGE_INTEGER caller{}, total{}, free{};
    ASSERT_TRUE(GetDiskFreeSpaceEx(dir.path().c_str(), &caller, &total, &free));
    EXPECT_GT(total.QuadPart, 0u);
    EXPECT_LE(free.QuadPart, total.QuadPart);
    // The space open to the caller can be less than the free space, because file systems may
    // reserve blocks or apply quotas.
    EXPECT_LE(caller.QuadPart, free.QuadPart);
    EXPECT_FALSE(GetDiskFreeSpaceEx((dir / "missing").c_str(), &caller, nullptr, nullptr));
}

TEST(File, CurrentDirectory) {
    temp_folder dir;
    char saved[PATH_MAX];
    // The current directory belongs to the whole process, so it is saved here and restored at the
    // end, before the temp folder goes out of scope.
    ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
    ASSERT_TRUE(SetCurrentDirectory(dir.path().c_str()));
    char resolved[PATH_MAX];
    // The system reports the current directory with symbolic links resolved, so the temp path is
    // resolved before it is compared.
    ASSERT_NE(realpath(dir.path().c_str(), resolved), nullptr);
    std::string expected = resolved;
    char buffer[PATH_MAX];
    EXPECT_EQ(GetCurrentDirectory(sizeof buffer, buffer), expected.size());
    EXPECT_EQ(std::string(buffer), expected);
    // The return value has two meanings: the length without the terminator on success, or the
    // buffer size needed, terminator included, when the buffer is too small. A 20-character path
    // returns 20 if it fits, but 21 for a buffer of 20.
    EXPECT_EQ(GetCurrentDirectory(static_cast<DWORD>(expected.size()), buffer), expected.size() + 1)
        << "too small: the size needed with the terminator";
    EXPECT_EQ(GetCurrentDirectory(0, nullptr), expected.size() + 1);
    EXPECT_FALSE(SetCurrentDirectory((dir / "missing").c_str()));
    ASSERT_TRUE(SetCurrentDirectory(saved));
}
