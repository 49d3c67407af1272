#pragma once
// A file system small enough for a test to fill: a tmpfs of its own, mounted in a mount namespace of
// the process that uses it (as root, or in an unprivileged user namespace where the system allows
// one), so no other process sees it and it goes when that process ends. What the process leaves for
// the test it copies out of it before it ends.

#include "test_support/child_process.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace test_support {

// Runs `argv` with a tmpfs of `bytes` mounted at `folder` (which exists), read-only when asked (no
// process, root included, can then create a file in it). Its standard output is kept in
// `options.out_file`. Answers its exit status, or nullopt, with the reason in *why, when this machine
// lets no process mount one.
std::optional<int> run_on_small_file_system(const std::string& folder, std::size_t bytes,
                                            const std::vector<std::string>& argv,
                                            const child_options& options = {}, std::string* why = nullptr,
                                            std::chrono::milliseconds limit = std::chrono::minutes(3),
                                            bool read_only = false);

// The running test program's own path, to run one of its tests again in such a process.
std::string own_program();

// A test that runs again, as a process of its own, on a small file system: the folders of that run.
struct small_disk_folders {
    std::string disk; // the small file system
    std::string out;  // where the run leaves what the test checks (it outlives the run)
};
// In that run (`variable` is set): its folders.
std::optional<small_disk_folders> small_disk_run(const char* variable);
// Runs the tests `filter` of this program again with a tmpfs of `bytes` at `folder`/disk, telling them
// the folders through `variable`; what they leave is in `folder`/out. Their exit status, or nullopt
// (the reason in *why) when no tmpfs can be mounted here.
std::optional<int> rerun_on_small_disk(const char* variable, const std::string& filter,
                                       const std::string& folder, std::size_t bytes, std::string* why,
                                       bool read_only = false,
                                       std::chrono::milliseconds limit = std::chrono::minutes(3));

// The running test, done on a small file system of `bytes`: it runs again as a process of its own with
// the tmpfs, where `body` does the test's work with its folders and the run's checks decide its exit
// status, which this run expects to be 0. Answers the reason when no tmpfs can be mounted here (the test
// then skips), else nullopt. `read_only`: the small file system is mounted read-only, as a disk a user
// may read but not write (the folder's mode keeps no root out). `limit`: how long the run may take.
std::optional<std::string> test_on_small_disk(const char* variable, std::size_t bytes,
                                              const std::function<void(const small_disk_folders&)>& body,
                                              bool read_only = false,
                                              std::chrono::milliseconds limit = std::chrono::minutes(3));

// Another writer takes the rest of a small file system: the file at `path` grows until no more fits.
// False when it could not be made.
bool take_the_rest(const std::string& path);

// The running test, done again as a process of its own in a mount namespace of its own (as root, or in an
// unprivileged user namespace where the system allows one), where it may mount what it needs: the mounts go
// with that process and no other process sees them. `body` does the test's work there and the run's checks
// decide its exit status, which this run expects to be 0 (what the run printed is shown when it is not).
// Answers the reason when no such namespace can be had here (the test then skips), else nullopt.
std::optional<std::string> test_in_own_mounts(const char* variable, const std::function<void()>& body,
                                              std::chrono::milliseconds limit = std::chrono::minutes(5));

// A read-only file system of its own mounted over `folder` (which exists and is left empty to the
// programs), in a run of test_in_own_mounts; false with the reason in *why.
bool mount_read_only(const std::string& folder, std::string* why = nullptr);

} // namespace test_support
