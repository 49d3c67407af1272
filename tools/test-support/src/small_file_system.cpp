/*
 * Runs a program, or the current gtest test once more, in a mount namespace of its own, so that it
 * can meet a full or read-only disk while the machine's mounts stay as they are. The test helpers
 * are entered twice: the outer process finds the environment variable unset and starts its own
 * executable filtered to the same test; the inner one finds it set and runs the body. That
 * variable is what ends the recursion. A returned text is the reason no run was possible, while
 * failed checks become gtest failures in the outer process.
 */
#include "test_support/small_file_system.h"

#include "test_support/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace test_support {

namespace {

// The mount fails with this status, so a refused mount is told from the program's own failure.
constexpr int mount_refused = 97;

// Gives the front of a command line; callers append the program to run. Private propagation keeps
// mounts made inside from reaching the namespace it was started from, and they go when its last
// process ends.
std::vector<std::string> unshare_command() {
    // Root needs no user namespace; another user maps itself to root in one of its own.
    std::vector<std::string> c = {"unshare", "--mount", "--propagation", "private"};
    if (::geteuid() != 0)
        c.push_back("--map-root-user");
    return c;
}

} // namespace

std::string own_program() {
    char path[PATH_MAX] = {};
    // readlink writes no terminating zero, so the string is built from the returned length. A
    // failure gives an empty string.
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
}

// Answers nullopt when the trial mount is refused, with the reason in why if given; otherwise the
// exit status of argv run with the tmpfs over folder. Files written under folder go with the
// namespace, so results must be left elsewhere.
std::optional<int> run_on_small_file_system(const std::string& folder, std::size_t bytes,
                                            const std::vector<std::string>& argv,
                                            const child_options& options, std::string* why,
                                            std::chrono::milliseconds limit, bool read_only) {
    // The shell fills "$0" with the argument after the script, here the folder, so a path with
    // spaces needs no quoting. With 65536 bytes and read_only the options become size=65536,ro.
    const std::string mount =
        "mount -t tmpfs -o size=" + std::to_string(bytes) + (read_only ? ",ro" : "") + " tmpfs \"$0\"";
    // First whether a tmpfs can be mounted here at all.
    std::vector<std::string> probe = unshare_command();
    // The trial has its own namespace, so its tmpfs is gone before the real run mounts another.
    probe.insert(probe.end(), {"sh", "-c", mount, folder});
    int status = -1;
    run_program(probe, {}, &status, std::chrono::seconds(30));
    if (status != 0) {
        if (why)
            *why = "this machine lets no test mount a small tmpfs (unshare --mount or mount was refused)";
        return std::nullopt;
    }
    std::vector<std::string> command = unshare_command();
    // The folder is $0 and argv becomes "$@"; exec puts the program in the shell's place, so the
    // status is the program's own. A mount that fails here after the trial succeeded comes back as
    // status 97, not as nullopt.
    command.insert(
        command.end(),
        {"sh", "-c", mount + " || exit " + std::to_string(mount_refused) + "; exec \"$@\"", folder});
    command.insert(command.end(), argv.begin(), argv.end());
    const std::string said = run_program(command, options, &status, limit);
    if (options.out_file != "/dev/null")
        std::ofstream(options.out_file) << said;
    return status;
}

// Has a value in the inner process, nullopt in the outer one, where the variable is unset. A text
// without '|' counts as unset too.
std::optional<small_disk_folders> small_disk_run(const char* variable) {
    const char* both = std::getenv(variable);
    if (both == nullptr)
        return std::nullopt;
    const std::string text(both);
    // The first '|' divides the two, so the disk folder's path must not contain one:
    // "/t/disk|/t/out" gives "/t/disk" and "/t/out".
    const std::size_t cut = text.find('|');
    if (cut == std::string::npos)
        return std::nullopt;
    return small_disk_folders{text.substr(0, cut), text.substr(cut + 1)};
}

std::optional<int> rerun_on_small_disk(const char* variable, const std::string& filter,
                                       const std::string& folder, std::size_t bytes, std::string* why,
                                       bool read_only, std::chrono::milliseconds limit) {
    // Only disk is mounted over. out lies beside it on the ordinary file system, so what the run
    // leaves there can still be read afterwards.
    const small_disk_folders f{folder + "/disk", folder + "/out"};
    std::filesystem::create_directories(f.disk);
    std::filesystem::create_directories(f.out);
    // What the run says is kept beside what it leaves, for the test to show when its checks fail.
    child_options options =
        environment_options({std::string(variable) + "=" + f.disk + "|" + f.out}, {}, f.out + "/run.err");
    options.out_file = f.out + "/run.out";
    return run_on_small_file_system(f.disk, bytes, {own_program(), "--gtest_filter=" + filter}, options, why,
                                    limit, read_only);
}

// Must be called from a running test, since the filter is made from the current test's suite and
// name. The body runs in the inner process, so variables it changes are not seen by the outer one.
std::optional<std::string> test_on_small_disk(const char* variable, std::size_t bytes,
                                              const std::function<void(const small_disk_folders&)>& body,
                                              bool read_only, std::chrono::milliseconds limit) {
    if (const auto run = small_disk_run(variable)) {
        body(*run);
        return std::nullopt;
    }
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string(test->test_suite_name()) + "." + test->name();
    // The folder is removed on return, so the run's output has to be read before that.
    const temp_folder dir("small_disk");
    std::string why;
    const auto status = rerun_on_small_disk(variable, filter, dir.path(), bytes, &why, read_only, limit);
    if (!status)
        return why;
    if (*status != 0) {
        std::ifstream said(dir.path() + "/out/run.out");
        const std::string text{std::istreambuf_iterator<char>(said), std::istreambuf_iterator<char>()};
        // Shows the last 8000 characters at most: a text of 10000 is cut from position 2000.
        ADD_FAILURE() << "the test's run on the small disk failed its checks (status " << *status << "):\n"
                      << text.substr(text.size() > 8000 ? text.size() - 8000 : 0);
    }
    return std::nullopt;
}

// As test_on_small_disk, but nothing is mounted beforehand: the body makes its own mounts, as with
// mount_read_only. A failed run is reported through EXPECT_EQ and still returns nullopt, because
// the test did run.
std::optional<std::string> test_in_own_mounts(const char* variable, const std::function<void()>& body,
                                              std::chrono::milliseconds limit) {
    if (const char* set = std::getenv(variable); set != nullptr && *set == '1') {
        body();
        return std::nullopt;
    }
    std::vector<std::string> probe = unshare_command();
    // Running "true" tries the namespace alone, so a refusal is told from a failing test.
    probe.push_back("true");
    int status = -1;
    run_program(probe, {}, &status, std::chrono::seconds(30));
    if (status != 0)
        return "this machine lets no test have a mount namespace of its own (unshare --mount was refused)";
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const temp_folder dir("own_mounts");
    child_options options = environment_options({std::string(variable) + "=1"});
    options.err_file = dir.path() + "/err";
    std::vector<std::string> command = unshare_command();
    command.insert(command.end(), {own_program(), "--gtest_filter=" + std::string(test->test_suite_name()) +
                                                      "." + test->name()});
    // What it printed, its errors after.
    std::string said = run_program(command, options, &status, limit);
    if (std::FILE* f = std::fopen(options.err_file.c_str(), "rb")) {
        char block[4096];
        for (std::size_t n; (n = std::fread(block, 1, sizeof block, f)) > 0;)
            said.append(block, n);
        std::fclose(f);
    }
    EXPECT_EQ(status, 0) << "the test's run in its own mount namespace failed its checks:\n" << said;
    return std::nullopt;
}

// Hides what folder held for as long as the mount stands. It needs the right to mount, which the
// namespaces made here give, and outside one the mount would land on the machine itself.
bool mount_read_only(const std::string& folder, std::string* why) {
    // As roomy as a real disk (its size is only a bound: nothing can take room on it), so that what stops
    // a saving there is the disk being read-only and nothing else.
    if (::mount("tmpfs", folder.c_str(), "tmpfs", MS_RDONLY | MS_NOSUID | MS_NODEV, "size=8g") == 0)
        return true;
    if (why)
        *why = "no read-only file system could be mounted over " + folder + ": " + std::strerror(errno);
    return false;
}

// Writes zeros until the disk takes no more. The file stays, since removing it would give the room
// back; false means it could not be opened, not that the disk was full.
bool take_the_rest(const std::string& path) {
    std::FILE* filler = std::fopen(path.c_str(), "wb");
    if (filler == nullptr)
        return false;
    static const char block[65536] = {};
    // Flushing after each block brings a full disk to light at once instead of leaving it hidden
    // in the stream's buffer.
    while (std::fwrite(block, 1, sizeof block, filler) == sizeof block && std::fflush(filler) == 0) {
    }
    std::fclose(filler);
    return true;
}

} // namespace test_support
