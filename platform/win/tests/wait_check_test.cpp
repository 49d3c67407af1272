// The check of the builds for tests that a person's window never waits on a peer: a wait on a marked
// thread ends the program with what was asked, as does a join of a worker that goes on waiting on a peer;
// elsewhere, and once the mark is gone, it passes.
#include "win/wait_check.h"

#include "win/name_lookup.h"
#include "win/thread.h"
#include "win/winsock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace {

// A worker that waits on a peer until it is let go: its wait is the kind a join must not meet.
class waiting_worker {
public:
    waiting_worker() {
        thread_ = std::thread([this] {
            id_ = GetCurrentThreadId();
            const win::peer_wait waiting("a request to a recorder");
            std::unique_lock<std::mutex> hold(lock_);
            in_wait_ = true;
            changed_.notify_all();
            changed_.wait(hold, [this] { return let_go_; });
        });
        std::unique_lock<std::mutex> hold(lock_);
        changed_.wait(hold, [this] { return in_wait_; });
    }
    ~waiting_worker() {
        let_go();
        thread_.join();
    }
    DWORD id() const { return id_; }
    void let_go() {
        {
            const std::lock_guard<std::mutex> hold(lock_);
            let_go_ = true;
        }
        changed_.notify_all();
    }

private:
    std::mutex lock_; // guards in_wait_ and let_go_
    std::condition_variable changed_;
    bool in_wait_ = false;
    bool let_go_ = false;
    std::atomic<DWORD> id_{0};
    std::thread thread_;
};

TEST(WaitCheckDeathTest, AWaitOnTheMarkedThreadEndsTheProgramSayingWhat) {
    if (!win::wait_check_built())
        GTEST_SKIP() << "the program as shipped is built without the check";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct row {
        const char* name;
        std::function<void()> wait;
        const char* told;
    };
    const row rows[] = {
        {"a request", [] { win::expect_may_wait("a request to a recorder"); },
         "a request to a recorder on the thread of a person's window"},
        {"a name lookup",
         [] {
             win::set_resolver(
                 [](const std::string&) { return std::vector<std::uint32_t>{htonl(0x7F000001)}; });
             (void)win::lookup_ipv4_within("recorder.test", 60000);
         },
         "a name lookup on the thread of a person's window"},
        {"a join of a worker that waits on a peer",
         [] {
             waiting_worker worker;
             win::expect_may_join(worker.id(), "a join of a worker");
         },
         "a join of a worker while that worker is in a request to a recorder, on the thread of a person's "
         "window"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_DEATH(
            {
                const win::no_waits_here mark;
                r.wait();
            },
            r.told);
    }
}

TEST(WaitCheck, OtherThreadsAndTheThreadOnceUnmarkedMayWait) {
    {
        const win::no_waits_here mark;
        const win::no_waits_here nested;
        std::thread other([] { win::expect_may_wait("a worker's request"); });
        other.join();
        // Dotted text is no lookup: nothing is waited for.
        EXPECT_EQ(win::lookup_ipv4_within("127.0.0.1", 0).size(), 1u);
    }
    // Reached only when nothing aborted.
    win::expect_may_wait("a request after the window went");
    SUCCEED();
}

// A join finds the worker's wait cut (its peer answered, or was let go) within a moment: it passes, as does
// a join of a worker that waits on nothing.
TEST(WaitCheck, AJoinOfAWorkerWhoseWaitEndsAtOncePasses) {
    const win::no_waits_here mark;
    waiting_worker cut;
    std::thread cutter([&cut] { cut.let_go(); });
    win::expect_may_join(cut.id(), "a join of a worker");
    cutter.join();
    std::atomic<DWORD> idle_id{0};
    std::thread idle([&idle_id] { idle_id = GetCurrentThreadId(); });
    idle.join();
    win::expect_may_join(idle_id, "a join of a worker");
    SUCCEED();
}

} // namespace
