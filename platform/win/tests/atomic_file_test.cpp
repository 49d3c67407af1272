// Reading a whole file of a bounded size: a regular file is read, anything else (a FIFO, a folder, a
// file larger than the bound) is refused before a byte of it is read, and a FIFO never blocks.
#include "win/atomic_file.h"

#include "test_support/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

TEST(ReadRegularFile, ReadsOnlyRegularFilesWithinTheBound) {
    test_support::temp_folder folder{"win_bounded_read"};
    folder.put("ten", "0123456789");
    folder.put("empty", "");
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
    std::filesystem::create_directory(folder / "folder");
    struct read_case {
        const char* name;
        std::size_t limit;
        win::file_read result;
        std::string content; // what the content holds afterwards
    };
    const read_case cases[] = {
        {"ten", 10, win::file_read::ok, "0123456789"},
        {"ten", 100, win::file_read::ok, "0123456789"},
        {"empty", 10, win::file_read::ok, ""},
        {"ten", 9, win::file_read::too_large, "kept"},
        {"fifo", 100, win::file_read::not_regular, "kept"},
        {"folder", 100, win::file_read::not_regular, "kept"},
        {"missing", 100, win::file_read::cannot_open, "kept"},
    };
    for (const read_case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " within " << c.limit);
        std::string content = "kept";
        EXPECT_EQ(win::read_regular_file(folder / c.name, c.limit, content), c.result);
        EXPECT_EQ(content, c.content);
    }
}

} // namespace
