// The check of the builds for tests that a person's window never waits on a peer: a wait on a marked
// thread ends the program with what was asked; elsewhere, and once the mark is gone, it passes.
#include "win/wait_check.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(WaitCheckDeathTest, AWaitOnTheMarkedThreadEndsTheProgramSayingWhat) {
    if (!win::wait_check_built())
        GTEST_SKIP() << "the program as shipped is built without the check";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            const win::no_waits_here mark;
            win::expect_may_wait("a request to a recorder");
        },
        "a request to a recorder on the thread of a person's window");
}

TEST(WaitCheck, OtherThreadsAndTheThreadOnceUnmarkedMayWait) {
    {
        const win::no_waits_here mark;
        const win::no_waits_here nested;
        std::thread other([] { win::expect_may_wait("a worker's request"); });
        other.join();
    }
    // Reached only when nothing aborted.
    win::expect_may_wait("a request after the window went");
    SUCCEED();
}

} // namespace
