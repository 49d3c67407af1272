#pragma once
// A writer killed at a chosen step of its work, for real: the work runs in a child process that the
// test traces (ptrace, every thread of it). From the moment the work calls `begin()`, each system call of
// any of its threads that changes a file (its bytes, its size, its room, its name, or forces it to the
// disk) counts, and the child is killed (SIGKILL) just before its n-th one runs. Run with n = 1, 2, ...
// until the work ends first, a test meets the work's every step, whatever order its code chose.

#include <cstddef>
#include <functional>
#include <string>

namespace test_support {

struct cut_writer {
    bool cut = false;        // killed before its n-th change; false: the work ended before it made one
    std::size_t changes = 0; // changes counted from begin() on, the one it was killed before included
    std::string failure;     // why the child could not be run or traced (the test cannot tell anything)
};

// `work` must not use the test's assertions: it runs in the child, which ends when it returns.
cut_writer cut_before_change(std::size_t n,
                             const std::function<void(const std::function<void()>& begin)>& work);

} // namespace test_support
