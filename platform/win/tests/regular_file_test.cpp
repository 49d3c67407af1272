// Files someone named: only a regular file is opened, anything else (a FIFO, a folder) is refused
// without waiting on it; the first bytes of a file read whatever its length; a rename never replaces a
// file that has the name.
#include "win/regular_file.h"

#include "test_support/file_contents.h"
#include "test_support/temp_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

namespace {

TEST(RegularFile, OpensOnlyRegularFilesAndReadsTheirFirstBytes) {
    test_support::temp_folder folder{"win_regular_file"};
    folder.put("ten", "0123456789");
    folder.put("empty", "");
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0); // no writer: an open would wait on it
    std::filesystem::create_directory(folder / "folder");
    struct open_case {
        const char* name;
        win::file_open opened;
        long head;         // read_file_head of 4 bytes
        std::string first; // those bytes
    };
    const open_case cases[] = {
        {"ten", win::file_open::ok, 4, "0123"},           {"empty", win::file_open::ok, 0, ""},
        {"fifo", win::file_open::not_regular, -1, ""},    {"folder", win::file_open::not_regular, -1, ""},
        {"missing", win::file_open::cannot_open, -1, ""},
    };
    for (const open_case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder / c.name;
        win::unique_fd fd;
        struct stat st {};
        EXPECT_EQ(win::open_regular_file(path.c_str(), O_RDONLY, fd, &st), c.opened);
        EXPECT_EQ(static_cast<bool>(fd), c.opened == win::file_open::ok);
        if (c.opened == win::file_open::ok) {
            EXPECT_TRUE(S_ISREG(st.st_mode));
        }
        char head[4] = {};
        EXPECT_EQ(win::read_file_head(path.c_str(), head, sizeof head), c.head);
        EXPECT_EQ(std::string(head, c.head > 0 ? static_cast<std::size_t>(c.head) : 0), c.first);
    }
    // The whole of a shorter file, and a read at an offset that runs past its end.
    char all[16] = {};
    EXPECT_EQ(win::read_file_head((folder / "ten").c_str(), all, sizeof all), 10);
    win::unique_fd fd;
    ASSERT_EQ(win::open_regular_file((folder / "ten").c_str(), O_RDONLY, fd), win::file_open::ok);
    char part[3] = {};
    EXPECT_TRUE(win::read_at(fd.get(), 7, part, 3));
    EXPECT_EQ(std::string(part, 3), "789");
    EXPECT_FALSE(win::read_at(fd.get(), 8, part, 3));
    EXPECT_EQ(win::open_regular_file(nullptr, O_RDONLY, fd), win::file_open::cannot_open);
    EXPECT_FALSE(fd);
}

TEST(RegularFile, ARenameNeverReplacesAFile) {
    test_support::temp_folder folder{"win_rename"};
    folder.put("new", "new saving");
    folder.put("old", "old saving");
    errno = 0;
    EXPECT_FALSE(win::rename_no_replace(folder / "new", folder / "old"));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(test_support::read_file(folder / "old"), "old saving");
    EXPECT_EQ(test_support::read_file(folder / "new"), "new saving");
    EXPECT_TRUE(win::rename_no_replace(folder / "new", folder / "free"));
    EXPECT_FALSE(std::filesystem::exists(folder / "new"));
    EXPECT_EQ(test_support::read_file(folder / "free"), "new saving");
    EXPECT_FALSE(win::rename_no_replace(folder / "missing", folder / "other"));
    EXPECT_TRUE(win::sync_folder_of(folder / "free"));
    EXPECT_FALSE(win::sync_folder_of("/no/such/folder/file"));
}

} // namespace
