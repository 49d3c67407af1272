#pragma once
// A writer killed in the middle of its work, for real: the writing runs in a process of its own, which
// tells the test each piece it wrote, and is killed with SIGKILL once it told enough of them, so what
// it leaves is what a crash or a kill leaves.

#include <cstddef>
#include <functional>

namespace test_support {

struct killed_writer {
    std::size_t told = 0; // pieces the writer said it wrote, those told up to the kill included
    bool killed = false;  // it was ended by the kill (not by itself before)
};

// Runs `write` in a child process; it calls `told()` after each piece it wrote, and when it returns
// the child waits to be killed. The child is killed once it told `before_kill` pieces, or when it
// ends its telling early.
killed_writer write_until_killed(std::size_t before_kill,
                                 const std::function<void(const std::function<void()>& told)>& write);

} // namespace test_support
