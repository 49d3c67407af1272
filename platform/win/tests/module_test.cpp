/*
 * Checks that an address or module handle leads back to the path of the ELF file holding it, for
 * the running program and for libc, and that the file name call cuts long paths to the buffer.
 * Expected values come from /proc/self/exe and the dynamic loader.
 */
#include "win/error.h"
#include "win/module.h"

#include <gtest/gtest.h>

#include <climits>
#include <dlfcn.h>
#include <unistd.h>

namespace {
int a_function_of_this_program() {
    return 1;
}

// readlink writes no terminator, so the string is built from the returned length; a failed call
// gives an empty string.
std::string exe() {
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path);
    return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
}
} // namespace

TEST(Module, ProgramAndLibraryPaths) {
    const void* here = reinterpret_cast<const void*>(&a_function_of_this_program);
    EXPECT_EQ(win::module_path(here), exe());
    EXPECT_EQ(win::program_path(), exe());
    EXPECT_EQ(win::module_folder(here), exe().substr(0, exe().rfind('/')));

    void* in_libc = dlsym(RTLD_DEFAULT, "gnu_get_libc_version");
    ASSERT_NE(in_libc, nullptr);
    std::string libc = win::module_path(in_libc);
    EXPECT_NE(libc.find("libc.so"), std::string::npos) << libc;
    EXPECT_EQ(libc.front(), '/');

    char buffer[PATH_MAX];
    EXPECT_EQ(GetModuleFileName(nullptr, buffer, sizeof buffer), exe().size());
    EXPECT_EQ(buffer, exe());
    HMODULE lib = win::module_handle(in_libc);
    ASSERT_NE(lib, nullptr);
    EXPECT_EQ(GetModuleFileName(lib, buffer, sizeof buffer), libc.size());
    EXPECT_EQ(buffer, libc);
    // RTLD_NOLOAD returns a handle only if libc is already loaded, yet still takes a reference,
    // which dlclose gives back.
    void* opened = dlopen("libc.so.6", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(GetModuleFileName(reinterpret_cast<HMODULE>(opened), buffer, sizeof buffer), libc.size())
        << "a dlopen handle names its library";
    EXPECT_EQ(buffer, libc);
    dlclose(opened);
    EXPECT_EQ(win::module_path(nullptr), "");
}

TEST(Module, FileNameIsTruncatedToTheBuffer) {
    const std::string path = exe();
    const DWORD len = static_cast<DWORD>(path.size());
    struct {
        DWORD size;
        DWORD result;
        DWORD error;
        std::string text;
    } const cases[] = {
        {1, 1, ERROR_INSUFFICIENT_BUFFER, ""},
        {5, 5, ERROR_INSUFFICIENT_BUFFER, path.substr(0, 4)},
        {len, len, ERROR_INSUFFICIENT_BUFFER, path.substr(0, len - 1)},
        {len + 1, len, ERROR_SUCCESS, path},
    };
    for (auto& c : cases) {
        // The four extra bytes hold 'x', so buffer[c.size] exposes a write past the stated size.
        // With size 5, four characters and a terminator fit and the result is 5; the full path
        // needs len + 1.
        std::string buffer(c.size + 4, 'x');
        EXPECT_EQ(GetModuleFileName(nullptr, buffer.data(), c.size), c.result) << c.size;
        EXPECT_EQ(GetLastError(), c.error) << c.size;
        EXPECT_EQ(std::string(buffer.c_str()), c.text) << c.size;
        EXPECT_EQ(buffer[c.size], 'x') << "nothing written past the buffer";
    }
}
