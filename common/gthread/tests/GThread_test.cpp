/*
 * Exercises the thread's life cycle with real threads: start, refusal of a second start,
 * cooperative stop, bounded join and restart. The callbacks report through a shared probe, and
 * each test waits for the probe's running event before it acts, so that the callback is known to
 * have got that far. The last tests put the thread into a slow name lookup and compare a stop,
 * which breaks the lookup off, with a plain join, which does not. A probe must outlive the
 * callback that uses it.
 */
#include "gthread/GThread.h"
#include "gthread/socket_helper.h"
#include "test_support/name_service.h"
#include "test_support/wait.h"

#include "win/clock.h"
#include "win/sync.h"
#include "win/thread.h"
#include "win/wait_check.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>

namespace {

// What a thread body saw and did; `unwound` is set by a local's destructor, so it shows that a
// cancelled callback's locals were cleaned up.
struct probe {
    // Both events are manual-reset: once set they stay set, so it does not matter whether the
    // waiter arrives before or after the signal.
    HANDLE go = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    HANDLE running = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    std::atomic<bool> unwound{false};
    std::atomic<bool> past_cancel{false};
    // Starts at -1, a value the test can tell from both a plain sleep's 0 and the expected
    // time-out result.
    std::atomic<int> sleep_result{-1};
    GThread* current = nullptr;
    GThread* given = nullptr;
    DWORD id_inside = 0;
    ~probe() {
        CloseHandle(go);
        CloseHandle(running);
    }
};

struct unwind_flag {
    std::atomic<bool>& flag;
    ~unwind_flag() { flag = true; }
};

// The plain fields are written before running is set, so a test that has waited for that event can
// read them without a race.
int wait_for_go(GThread* t, void* data) {
    auto* p = static_cast<probe*>(data);
    p->given = t;
    p->current = gthread_current();
    p->id_inside = GetCurrentThreadId();
    SetEvent(p->running);
    WaitForSingleObject(p->go, INFINITE);
    return 7;
}

int loop_with_check_cancel(GThread* t, void* data) {
    auto* p = static_cast<probe*>(data);
    unwind_flag guard{p->unwound};
    SetEvent(p->running);
    for (;;) {
        t->checkCancel();
        // A plain Sleep does not notice a stop, which leaves checkCancel as the only way out of
        // this loop.
        Sleep(1);
    }
}

int loop_with_sleep(GThread*, void* data) {
    auto* p = static_cast<probe*>(data);
    unwind_flag guard{p->unwound};
    // No stop is signalled during this first short sleep, so it runs out and its result is kept
    // before running is set. The minute-long sleeps after it can end soon only through the stop
    // event.
    p->sleep_result = gthread_sleep(1);
    SetEvent(p->running);
    for (;;)
        gthread_sleep(60000);
}

int stop_itself(GThread* t, void* data) {
    auto* p = static_cast<probe*>(data);
    unwind_flag guard{p->unwound};
    // On the own thread stop throws the cancellation, so the two lines below are reached only if
    // that fails.
    t->stop();
    p->past_cancel = true;
    return 1;
}

} // namespace

TEST(GThread, SecondStartIsRefusedWhileRunningAndRestartWorksAfter) {
    probe p;
    GThread t;
    ASSERT_TRUE(t.start(&wait_for_go, &p));
    EXPECT_NE(t.threadId(), 0u);
    // Copied now, because the thread sets its id back to 0 when it ends.
    DWORD id = t.threadId();
    EXPECT_FALSE(t.start(&wait_for_go, &p));
    EXPECT_EQ(t.threadId(), id) << "the refused start changes nothing";
    WaitForSingleObject(p.running, INFINITE);
    EXPECT_EQ(p.given, &t);
    EXPECT_EQ(p.current, &t);
    EXPECT_EQ(p.id_inside, id) << "the id is known from the callback's first instruction";
    SetEvent(p.go);
    ASSERT_TRUE(test_support::wait_until([&] { return t.threadId() == 0; })) << "the thread ends by itself";
    // The handle is still held at this point, but join goes by the id, which is 0. The next start
    // reaps the handle.
    EXPECT_FALSE(t.join()) << "a thread that ended by itself is no longer running";
    probe q;
    EXPECT_TRUE(t.start(&loop_with_sleep, &q)) << "an idle GThread starts again";
    WaitForSingleObject(q.running, INFINITE);
    EXPECT_TRUE(t.stop());
    EXPECT_TRUE(q.unwound);
    EXPECT_EQ(gthread_current(), nullptr);
}

TEST(GThread, StopAndJoinOnAnIdleThreadReturnFalse) {
    GThread t;
    EXPECT_FALSE(t.stop());
    EXPECT_FALSE(t.join());
    // With no thread there is no event to set, yet the result is true. The stop flag this leaves
    // behind is cleared by the next thread as it starts.
    EXPECT_TRUE(t.signalStop());
    EXPECT_FALSE(t.start(nullptr, nullptr));
}

struct cancel_case {
    const char* name;
    gthread_callback loop;
};

class GThreadCancel : public testing::TestWithParam<cancel_case> {};

TEST_P(GThreadCancel, StopEndsTheLoopUnwindingItsLocals) {
    GThread t;
    {
        // The probe may go out of scope here because stop has joined the thread that used it.
        probe p;
        ASSERT_TRUE(t.start(GetParam().loop, &p));
        WaitForSingleObject(p.running, INFINITE);
        EXPECT_TRUE(t.stop()) << "signalled and joined";
        EXPECT_TRUE(p.unwound);
        EXPECT_EQ(t.threadId(), 0u);
    }
    // The same object runs a second time. Each thread makes its own stop event and clears the
    // flag, so the stop of the first round does not end this one early.
    probe p;
    ASSERT_TRUE(t.start(GetParam().loop, &p));
    WaitForSingleObject(p.running, INFINITE);
    EXPECT_TRUE(t.signalStop());
    EXPECT_NO_THROW(t.checkCancel()) << "from another thread it never ends that thread";
    // The id turns 0 only after the callback has unwound, so the flag can be read then. It also
    // makes it fit to destroy the probe, which goes before t does.
    ASSERT_TRUE(test_support::wait_until([&] { return t.threadId() == 0; })) << "the signalled thread ends";
    EXPECT_TRUE(p.unwound);
}

INSTANTIATE_TEST_SUITE_P(Loops, GThreadCancel,
                         testing::Values(cancel_case{"CheckCancel", &loop_with_check_cancel},
                                         cancel_case{"Sleep", &loop_with_sleep}),
                         [](const auto& info) { return info.param.name; });

TEST(GThread, SleepTimesOutWithANonZeroResultAndSleepsPlainlyElsewhere) {
    // Declared outside the block so that it outlives the thread, which the destructor of t joins
    // at the block's end.
    probe p;
    {
        GThread t;
        ASSERT_TRUE(t.start(&loop_with_sleep, &p));
        WaitForSingleObject(p.running, INFINITE);
        // The destructor stops and joins the sleeping thread.
    }
    EXPECT_EQ(p.sleep_result, static_cast<int>(WAIT_TIMEOUT));
    EXPECT_TRUE(p.unwound);
    EXPECT_EQ(gthread_sleep(1), 0);
    int elsewhere = -1;
    std::thread([&] { elsewhere = gthread_sleep(0); }).join();
    EXPECT_EQ(elsewhere, 0);
}

TEST(GThread, StopOnItsOwnThreadEndsIt) {
    probe p;
    GThread t;
    ASSERT_TRUE(t.start(&stop_itself, &p));
    ASSERT_TRUE(test_support::wait_until([&] { return t.threadId() == 0; })) << "the thread stops itself";
    EXPECT_TRUE(p.unwound);
    EXPECT_FALSE(p.past_cancel);
}

// The tick is the performance counter in milliseconds, read between two readings of the counter.
TEST(GThread, TickIsThePerformanceCounterInMilliseconds) {
    LARGE_INTEGER f{};
    LARGE_INTEGER before{};
    LARGE_INTEGER after{};
    ASSERT_TRUE(QueryPerformanceFrequency(&f));
    QueryPerformanceCounter(&before);
    const DWORD tick = gthread_tick();
    QueryPerformanceCounter(&after);
    // Multiplies before dividing, where gthread_tick splits the count; both truncate to the same
    // value. At 10,000,000 counts a second, 25,000,000 gives 2500 here, and 2 * 1000 + 500 there.
    const auto ms = [&](const LARGE_INTEGER& c) {
        return static_cast<DWORD>(static_cast<std::uint64_t>(c.QuadPart) * 1000 /
                                  static_cast<std::uint64_t>(f.QuadPart));
    };
    EXPECT_GE(tick, ms(before));
    EXPECT_LE(tick, ms(after));
}

// A stopper that must wake what the thread waits on looks between bounded waits: the wait ends
// with the time while the thread runs, and at once when it has ended or never ran.
TEST(GThread, JoinForWaitsAtMostItsTimeAndIsTrueOnceTheThreadEnded) {
    GThread idle;
    EXPECT_TRUE(idle.joinFor(0)) << "nothing runs";
    probe p;
    GThread t;
    ASSERT_TRUE(t.start(&wait_for_go, &p));
    WaitForSingleObject(p.running, INFINITE);
    const DWORD before = gthread_tick();
    EXPECT_FALSE(t.joinFor(50)) << "the thread still waits for its go";
    // The unsigned difference stays right across a wrap of the tick: from 0xFFFFFFF0 to 0x22 is
    // 50. The bound lies below the 50 ms asked for, which leaves room for coarse timers.
    EXPECT_GE(static_cast<DWORD>(gthread_tick() - before), 40u);
    EXPECT_NE(t.threadId(), 0u);
    SetEvent(p.go);
    // The wait is on the thread's handle, which stays signalled after the end until it is reaped,
    // so the later joinFor(0) is true as well.
    EXPECT_TRUE(t.joinFor(20000));
    EXPECT_TRUE(test_support::wait_until([&] { return t.threadId() == 0; }));
    EXPECT_TRUE(t.joinFor(0));
}

namespace {

// A worker that looks a name up, as the connect thread of the address service's edition does, while the
// name service takes long to answer it.
constexpr auto slow_answer = std::chrono::seconds(8);
constexpr const char* slow_name = "lookup.address-service.test";

int look_up_slow_name(GThread*, void*) {
    socket_helper s;
    // The lookup may take an hour, so its own time limit cannot be what ends it.
    if (s.open(1, true))
        connect_socket_by_name(s.socket, slow_name, 9000, 3600 * 1000);
    return 0;
}

// Its stop gives the lookup up at once: a stop from the window's thread waits for nothing.
TEST(GThread, AStopGivesUpTheNameItsThreadLooksUp) {
    test_support::name_service names;
    names.add(slow_name, "127.0.0.1", slow_answer);
    GThread worker;
    ASSERT_TRUE(worker.start(&look_up_slow_name, nullptr));
    // Once the question has arrived the worker is inside the lookup, which is the moment the stop
    // has to cope with.
    ASSERT_TRUE(test_support::wait_until([&] { return names.questions(slow_name) == 1; }));
    const win::no_waits_here window;
    const auto begun = std::chrono::steady_clock::now();
    EXPECT_TRUE(worker.stop());
    EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(2))
        << "the stop waited for the name";
}

// A join without a stop would wait for the name service: the builds for tests end the program there.
TEST(GThreadDeathTest, AJoinOnTheWindowsThreadOfAWorkerLookingANameUpEndsTheProgram) {
    if (!win::wait_check_built())
        GTEST_SKIP() << "the program as shipped is built without the check";
    // In this style the child process runs the test binary afresh up to the death statement
    // instead of going on from a bare fork, which suits a test that uses threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The name service and the worker are created inside the statement because it runs in the
    // child, where threads of the parent do not exist.
    EXPECT_DEATH(
        {
            test_support::name_service names;
            names.add(slow_name, "127.0.0.1", slow_answer);
            GThread worker;
            worker.start(&look_up_slow_name, nullptr);
            test_support::wait_until([&] { return names.questions(slow_name) == 1; });
            const win::no_waits_here window;
            worker.join();
        },
        "a join of a worker while that worker is in a name lookup, on the thread of a person's window");
}

} // namespace
