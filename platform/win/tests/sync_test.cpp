/*
 * Exercises Win32-style synchronization calls on a host with /proc: critical sections, events,
 * semaphores, mutexes, waits and interlocked arithmetic. The test binary is also its own helper:
 * probe_mutex starts /proc/self/exe again, and a static object in that child answers through the
 * exit status before main is reached. Ownership belongs to a thread, so cases that need a rival
 * run a lambda on another thread. Where one thread must reach a point before another goes on, an
 * event, a join or a polled counter marks that point. A wait with time-out 0 serves as a plain
 * query of an object's state.
 */
#include "win/process.h"
#include "win/sync.h"
#include "win/thread.h"
#include "test_support/wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Run as `<test binary> --durvel-mutex-probe NAME` the binary only reports, through its exit
// status, what CreateMutex says of NAME in a fresh process: 10 existed, 11 new, 12 failed.
struct mutex_probe {
    // Runs while statics are initialised, so a probe child never gets as far as gtest. In an
    // ordinary run the arguments do not match and the constructor returns without effect.
    mutex_probe() {
        std::ifstream in("/proc/self/cmdline", std::ios::binary);
        std::vector<std::string> args;
        // Each argument in cmdline ends with a NUL, so splitting there yields the program, the
        // switch and the name: exactly three entries for a probe. Names with spaces stay whole.
        for (std::string arg; std::getline(in, arg, '\0');)
            args.push_back(arg);
        if (args.size() != 3 || args[1] != "--durvel-mutex-probe")
            return;
        HANDLE m = CreateMutex(nullptr, TRUE, args[2].c_str());
        // The error is read before CloseHandle, which could replace it. The null test comes first,
        // so a failed creation gives 12 whatever the error is.
        int code = !m ? 12 : GetLastError() == ERROR_ALREADY_EXISTS ? 10 : 11;
        if (m)
            CloseHandle(m);
        // Ends the process at once, without running exit handlers or static destructors, as
        // start-up is not complete at this point.
        std::_Exit(code);
    }
} const probe;

// The process id keeps test binaries running side by side apart, and the counter keeps names
// within one process apart. In process 4321 the first call with "inproc" gives
// durvel-test-inproc-4321-0.
std::string unique_name(const char* what) {
    static std::atomic<int> n{0};
    return std::string("durvel-test-") + what + "-" + std::to_string(getpid()) + "-" + std::to_string(n++);
}

// Returns the child's exit status. A child that cannot be started gives 0, which is none of the
// probe's three codes, so the caller's comparison fails too.
DWORD probe_mutex(const std::string& name) {
    HANDLE p = win::create_process("/proc/self/exe", {"--durvel-mutex-probe", name});
    EXPECT_NE(p, nullptr);
    if (!p)
        return 0;
    // The exit code is final only once the process has ended, so the wait must come before the
    // query.
    EXPECT_EQ(WaitForSingleObject(p, INFINITE), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(p, &code));
    CloseHandle(p);
    return code;
}

// Runs fn on a thread of its own and waits for it.
template <class F> void on_other_thread(F fn) {
    std::thread(fn).join();
}

} // namespace

// Two entries need two leaves. After the first leave the owner still holds the section once, so
// the other thread's try fails; after the second it succeeds. The try has to come from another
// thread, because the owner's own would succeed by recursion.
TEST(CriticalSection, IsRecursiveForItsOwnerOnly) {
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    EnterCriticalSection(&cs);
    EXPECT_TRUE(TryEnterCriticalSection(&cs));
    LeaveCriticalSection(&cs);
    BOOL other = TRUE;
    on_other_thread([&] { other = TryEnterCriticalSection(&cs); });
    EXPECT_FALSE(other) << "still held once by the owner";
    LeaveCriticalSection(&cs);
    on_other_thread([&] {
        other = TryEnterCriticalSection(&cs);
        // Only the thread that entered may leave, so a successful try is undone inside the lambda,
        // and the section is free again before it is deleted.
        if (other)
            LeaveCriticalSection(&cs);
    });
    EXPECT_TRUE(other);
    DeleteCriticalSection(&cs);
}

struct wake_case {
    BOOL manual_reset;
    // How many of the test's three waiters a single SetEvent lets through: 1 for auto-reset, all 3
    // for manual-reset.
    int expected_woken;
};

class EventWake : public testing::TestWithParam<wake_case> {};

// Starts three threads that wait on one event, sets it once and counts who got through. The
// auto-reset case then sets it again for each waiter left, while the manual-reset case goes
// straight to the final wait.
TEST_P(EventWake, OneSetWakesOneWaiterOrAll) {
    constexpr int waiters = 3;
    HANDLE ev = CreateEvent(nullptr, GetParam().manual_reset, FALSE, nullptr);
    std::atomic<int> woken{0};
    std::vector<HANDLE> threads;
    // The threads share this one local through a raw pointer, so it must stay alive until they
    // have all ended.
    struct ctx {
        HANDLE ev;
        std::atomic<int>* woken;
    } c{ev, &woken};
    for (int i = 0; i < waiters; ++i)
        threads.push_back(CreateThread(
            nullptr, 0,
            [](LPVOID p) -> DWORD {
                auto* c = static_cast<ctx*>(p);
                DWORD r = WaitForSingleObject(c->ev, INFINITE);
                ++*c->woken;
                return r;
            },
            &c, 0, nullptr));
    // The set may come before any thread has reached its wait. It is not lost, since an event
    // stays set until a wait takes it or it is reset.
    ASSERT_TRUE(SetEvent(ev));
    ASSERT_TRUE(test_support::wait_until([&] { return woken > 0; })) << "a waiter wakes";
    if (GetParam().expected_woken < waiters) {
        // The others stay asleep: not all threads have ended.
        EXPECT_EQ(WaitForMultipleObjects(waiters, threads.data(), TRUE, 0), WAIT_TIMEOUT);
        EXPECT_EQ(woken, GetParam().expected_woken);
        EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_TIMEOUT) << "the wake consumed the event";
        // One set per wake: each further set wakes the next waiter, and had any set woken two, the
        // last set would find no waiter and stay set.
        for (int i = GetParam().expected_woken; i < waiters; ++i) {
            SetEvent(ev);
            ASSERT_TRUE(test_support::wait_until([&] { return woken > i; })) << "set " << i << " wakes one";
        }
    }
    EXPECT_EQ(WaitForMultipleObjects(waiters, threads.data(), TRUE, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(woken, waiters);
    // A manual-reset event is still set here, so the check applies to the auto-reset case alone.
    if (!GetParam().manual_reset) {
        EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_TIMEOUT) << "every set was taken by exactly one waiter";
    }
    for (HANDLE t : threads) {
        // Starts at 1 so that a query which writes nothing cannot pass for WAIT_OBJECT_0, which is
        // 0.
        DWORD code = 1;
        GetExitCodeThread(t, &code);
        EXPECT_EQ(code, WAIT_OBJECT_0);
        CloseHandle(t);
    }
    CloseHandle(ev);
}

INSTANTIATE_TEST_SUITE_P(Kinds, EventWake, testing::Values(wake_case{FALSE, 1}, wake_case{TRUE, 3}),
                         [](const auto& info) {
                             return info.param.manual_reset ? "ManualReset" : "AutoReset";
                         });

// Both events are created set. The manual one satisfies two waits in a row and stops only after
// ResetEvent; the automatic one is used up by its first wait.
TEST(Event, ManualStaysSetUntilResetAutoResetsOnWait) {
    HANDLE manual = CreateEvent(nullptr, TRUE, TRUE, nullptr);
    HANDLE automatic = CreateEvent(nullptr, FALSE, TRUE, nullptr);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    ResetEvent(manual);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_TIMEOUT);
    CloseHandle(manual);
    CloseHandle(automatic);
}

// Each object is unsignalled for its own reason: an event not set, a semaphore with count 0, and a
// mutex owned by another thread. The owner cannot be the test's thread, as a mutex lets its owner
// in again.
TEST(Wait, TimesOutOnObjectsThatStayUnsignalled) {
    HANDLE ev = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    HANDLE set = CreateEvent(nullptr, FALSE, TRUE, nullptr);
    HANDLE sem = CreateSemaphore(nullptr, 0, 1, nullptr);
    HANDLE mutex = CreateMutex(nullptr, FALSE, nullptr);
    HANDLE held = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    // Another thread owns the mutex for the whole test.
    std::thread owner([&] {
        WaitForSingleObject(mutex, INFINITE);
        SetEvent(held);
        WaitForSingleObject(release, INFINITE);
        ReleaseMutex(mutex);
    });
    // Without this wait the first checks could run before the owner has the mutex, and would take
    // it themselves.
    WaitForSingleObject(held, INFINITE);
    // 0 covers the immediate query, 30 a wait that really has to expire.
    for (DWORD ms : {0u, 30u}) {
        SCOPED_TRACE(ms);
        EXPECT_EQ(WaitForSingleObject(ev, ms), WAIT_TIMEOUT);
        EXPECT_EQ(WaitForSingleObject(sem, ms), WAIT_TIMEOUT);
        EXPECT_EQ(WaitForSingleObject(mutex, ms), WAIT_TIMEOUT);
        HANDLE none[] = {ev, sem, mutex};
        EXPECT_EQ(WaitForMultipleObjects(3, none, FALSE, ms), WAIT_TIMEOUT);
        // One object is signalled and one is not, so a wait for all must time out and leave the
        // signalled one as it was. As set is auto-reset, the check after the loop would notice if
        // it had been taken.
        HANDLE some[] = {set, ev};
        EXPECT_EQ(WaitForMultipleObjects(2, some, TRUE, ms), WAIT_TIMEOUT);
    }
    EXPECT_EQ(WaitForSingleObject(set, 0), WAIT_OBJECT_0) << "a failed wait for all consumes nothing";
    // The owner blocks on this event, so the join would hang if it came first.
    SetEvent(release);
    owner.join();
    for (HANDLE h : {ev, set, sem, mutex, held, release})
        CloseHandle(h);
}

// With b and c set, the first wait for any gives index 1 and resets b, so the second gives index
// 2. Once all three are set again, the wait for all succeeds and resets every one, which leaves
// nothing for the last wait.
TEST(Wait, AnyReportsTheFirstSignalledIndexAllTakesEveryObject) {
    HANDLE a = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    HANDLE b = CreateEvent(nullptr, FALSE, TRUE, nullptr);
    HANDLE c = CreateEvent(nullptr, FALSE, TRUE, nullptr);
    HANDLE abc[] = {a, b, c};
    EXPECT_EQ(WaitForMultipleObjects(3, abc, FALSE, 0), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(WaitForMultipleObjects(3, abc, FALSE, 0), WAIT_OBJECT_0 + 2);
    SetEvent(a);
    SetEvent(b);
    SetEvent(c);
    EXPECT_EQ(WaitForMultipleObjects(3, abc, TRUE, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForMultipleObjects(3, abc, FALSE, 0), WAIT_TIMEOUT);
    for (HANDLE h : abc)
        CloseHandle(h);
}

TEST(Wait, FailsOnBadHandlesAndArguments) {
    HANDLE ev = CreateEvent(nullptr, TRUE, TRUE, nullptr);
    HANDLE closed = CreateEvent(nullptr, TRUE, TRUE, nullptr);
    ASSERT_TRUE(CloseHandle(closed));
    EXPECT_FALSE(CloseHandle(closed));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    // ev is set throughout, so a wait that skipped its argument checks would succeed instead of
    // failing. That shows in the third case, where the bad handle sits behind a signalled one. The
    // same handle twice is refused in a wait for all, as are an empty list and 65 handles, one
    // more than the Win32 limit of 64.
    struct {
        std::vector<HANDLE> handles;
        BOOL all;
        DWORD error;
    } const cases[] = {
        {{closed}, FALSE, ERROR_INVALID_HANDLE},
        {{nullptr}, FALSE, ERROR_INVALID_HANDLE},
        {{ev, INVALID_HANDLE_VALUE}, FALSE, ERROR_INVALID_HANDLE},
        {{ev, ev}, TRUE, ERROR_INVALID_PARAMETER},
        {{}, FALSE, ERROR_INVALID_PARAMETER},
        {std::vector<HANDLE>(65, ev), FALSE, ERROR_INVALID_PARAMETER},
    };
    for (auto& c : cases) {
        // Clears the previous case's error, which could otherwise satisfy this case's check.
        SetLastError(0);
        EXPECT_EQ(WaitForMultipleObjects(static_cast<DWORD>(c.handles.size()), c.handles.data(), c.all, 0),
                  WAIT_FAILED);
        EXPECT_EQ(GetLastError(), c.error);
    }
    EXPECT_FALSE(SetEvent(closed));
    EXPECT_FALSE(ReleaseMutex(ev)) << "an event is not a mutex";
    CloseHandle(ev);
}

// The count goes from 2 to 0 in two waits and the third times out. Releasing 3 reports the
// previous count 0 and fills it to the maximum of 3, so one more post is refused.
TEST(Semaphore, CountsDownAndRefusesPostsBeyondItsMaximum) {
    HANDLE sem = CreateSemaphore(nullptr, 2, 3, nullptr);
    EXPECT_EQ(WaitForSingleObject(sem, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(sem, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(sem, 0), WAIT_TIMEOUT);
    LONG previous = -1;
    EXPECT_TRUE(ReleaseSemaphore(sem, 3, &previous));
    EXPECT_EQ(previous, 0);
    EXPECT_FALSE(ReleaseSemaphore(sem, 1, &previous));
    EXPECT_EQ(GetLastError(), ERROR_TOO_MANY_POSTS);
    // A release of zero is refused, and so is an initial count of 4 above a maximum of 3.
    EXPECT_FALSE(ReleaseSemaphore(sem, 0, nullptr));
    EXPECT_EQ(CreateSemaphore(nullptr, 4, 3, nullptr), nullptr);
    CloseHandle(sem);
}

// Creation with ownership plus one wait makes two entries, so the mutex is free only after two
// releases. The other thread can neither take nor release it meanwhile, and a third release fails
// because nobody owns it.
TEST(Mutex, IsRecursiveAndOnlyItsOwnerReleasesIt) {
    HANDLE m = CreateMutex(nullptr, TRUE, nullptr);
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
    DWORD other = 0;
    BOOL released = TRUE;
    on_other_thread([&] {
        other = WaitForSingleObject(m, 0);
        released = ReleaseMutex(m);
    });
    EXPECT_EQ(other, WAIT_TIMEOUT);
    EXPECT_FALSE(released);
    EXPECT_TRUE(ReleaseMutex(m));
    on_other_thread([&] { other = WaitForSingleObject(m, 0); });
    EXPECT_EQ(other, WAIT_TIMEOUT) << "entered twice, released once";
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_FALSE(ReleaseMutex(m));
    EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
    CloseHandle(m);
}

// The helper thread has been joined, so it ended while owning the mutex. WAIT_ABANDONED still
// hands over ownership, which makes the second wait a recursive entry and calls for two releases.
TEST(Mutex, OwnerThatEndsAbandonsIt) {
    HANDLE m = CreateMutex(nullptr, FALSE, nullptr);
    on_other_thread([&] { WaitForSingleObject(m, INFINITE); });
    EXPECT_EQ(WaitForSingleObject(m, INFINITE), WAIT_ABANDONED);
    EXPECT_EQ(WaitForSingleObject(m, INFINITE), WAIT_OBJECT_0) << "abandonment is reported once";
    ReleaseMutex(m);
    ReleaseMutex(m);
    CloseHandle(m);
}

// The request for initial ownership has no effect when the name already exists, so the second
// creator gets a handle but not the mutex. It runs on another thread because the first owner's
// wait would succeed by recursion.
TEST(NamedMutex, SecondCreationInTheProcessOpensTheSameMutex) {
    std::string name = unique_name("inproc");
    HANDLE first = CreateMutex(nullptr, TRUE, name.c_str());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    HANDLE second = nullptr;
    DWORD error = 0, wait = 0;
    on_other_thread([&] {
        second = CreateMutex(nullptr, TRUE, name.c_str());
        // The last error is kept per thread, so it has to be read inside the lambda, straight
        // after the creation.
        error = GetLastError();
        wait = WaitForSingleObject(second, 0);
    });
    EXPECT_NE(second, first);
    EXPECT_EQ(error, ERROR_ALREADY_EXISTS);
    EXPECT_EQ(wait, WAIT_TIMEOUT) << "owned through the first handle";
    HANDLE ev = CreateEvent(nullptr, TRUE, FALSE, unique_name("event").c_str());
    ReleaseMutex(first);
    CloseHandle(first);
    CloseHandle(second);
    CloseHandle(ev);
}

TEST(NamedMutex, IsSeenFromASecondProcessWhileOpen) {
    // The name holds a backslash, a slash and a space, so it must work without being usable as a
    // plain file name.
    std::string name = unique_name("xproc") + "\\Global/odd name";
    EXPECT_EQ(probe_mutex(name), 11u) << "nobody holds the name yet";
    HANDLE m = CreateMutex(nullptr, TRUE, name.c_str());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_EQ(probe_mutex(name), 10u);
    CloseHandle(m);
    EXPECT_EQ(probe_mutex(name), 11u) << "closing the last handle frees the name";
}

// Increment and decrement return the new value, exchange and compare-exchange the old one. With v
// at 9, comparand 8 returns 9 and stores nothing, while comparand 9 returns 9 and stores 1.
TEST(Interlocked, OperationsReturnTheDocumentedValues) {
    LONG volatile v = 5;
    EXPECT_EQ(InterlockedIncrement(&v), 6);
    EXPECT_EQ(InterlockedDecrement(&v), 5);
    EXPECT_EQ(InterlockedExchange(&v, 9), 5);
    EXPECT_EQ(InterlockedCompareExchange(&v, 1, 8), 9);
    EXPECT_EQ(v, 9) << "comparand differs: unchanged";
    EXPECT_EQ(InterlockedCompareExchange(&v, 1, 9), 9);
    EXPECT_EQ(v, 1);

    // Eight threads add 10000 each, and a single lost update would leave the sum below 80000.
    LONG volatile counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i)
                InterlockedIncrement(&counter);
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(counter, 80000);
}
