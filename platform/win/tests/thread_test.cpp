/*
 * Checks threads started through CreateThread and _beginthreadex, along with thread ids, the
 * per-thread last error and thread-local slots. Both starters lead to the same body, which records
 * its id, blocks on an event and then returns or throws, so the test decides when the thread ends.
 * Arguments live on the test's stack and are shared by pointer, so a test has to see its thread
 * finish with them before it returns.
 */
#include "win/sync.h"
#include "win/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <thread>

namespace {

// The test fills in go, result and fail before the start. The thread writes id, which the test
// reads only after waiting for the thread to end.
struct thread_args {
    HANDLE go;
    DWORD id = 0;
    DWORD result = 0;
    bool fail = false;
};

DWORD body(thread_args* a) {
    a->id = GetCurrentThreadId();
    // Holding the thread here lets the test observe a running thread before it allows the end.
    WaitForSingleObject(a->go, INFINITE);
    if (a->fail)
        throw std::runtime_error("ends the thread");
    return a->result;
}

using starter = HANDLE (*)(thread_args*, DWORD* id);

HANDLE by_create_thread(thread_args* a, DWORD* id) {
    return CreateThread(
        nullptr, 0, [](LPVOID p) -> DWORD { return body(static_cast<thread_args*>(p)); }, a, 0, id);
}

// Adapts the integer handle and unsigned id of _beginthreadex to the starter signature, so one
// test can drive both.
HANDLE by_beginthreadex(thread_args* a, DWORD* id) {
    unsigned uid = 0;
    auto h = _beginthreadex(
        nullptr, 0, [](void* p) -> unsigned { return body(static_cast<thread_args*>(p)); }, a, 0, &uid);
    *id = uid;
    return reinterpret_cast<HANDLE>(h);
}

} // namespace

class ThreadStart : public testing::TestWithParam<starter> {};

// Both cases carry the result 42. The first returns it as the exit code; the second throws
// instead, and the exit code becomes ERROR_GEN_FAILURE.
TEST_P(ThreadStart, HandleIsSignalledWhenTheThreadEndsWithItsExitCode) {
    struct {
        bool fail;
        DWORD expected;
    } const cases[] = {{false, 42}, {true, ERROR_GEN_FAILURE}};
    for (auto& c : cases) {
        thread_args a{CreateEvent(nullptr, TRUE, FALSE, nullptr), 0, 42, c.fail};
        DWORD id = 0;
        HANDLE t = GetParam()(&a, &id);
        ASSERT_NE(t, nullptr);
        EXPECT_NE(id, 0u);
        EXPECT_NE(id, GetCurrentThreadId());
        DWORD code = 0;
        EXPECT_TRUE(GetExitCodeThread(t, &code));
        EXPECT_EQ(code, STILL_ACTIVE);
        EXPECT_EQ(WaitForSingleObject(t, 0), WAIT_TIMEOUT);
        SetEvent(a.go);
        EXPECT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
        EXPECT_EQ(a.id, id) << "the id the starter got is the thread's own";
        EXPECT_TRUE(GetExitCodeThread(t, &code));
        EXPECT_EQ(code, c.expected);
        EXPECT_TRUE(CloseHandle(t));
        // A closed handle can no longer be queried, so the exit code has to be fetched before the
        // close.
        EXPECT_FALSE(GetExitCodeThread(t, &code));
        CloseHandle(a.go);
    }
}

INSTANTIATE_TEST_SUITE_P(Starters, ThreadStart, testing::Values(&by_create_thread, &by_beginthreadex),
                         [](const auto& info) { return info.index == 0 ? "CreateThread" : "beginthreadex"; });

// The handle is closed while the thread still blocks on go. With no handle left to wait on, the
// thread reports its end through done, and setting it is its last use of the test's locals.
TEST(Thread, ClosingTheHandleEarlyLetsTheThreadFinish) {
    thread_args a{CreateEvent(nullptr, TRUE, FALSE, nullptr), 0, 0, false};
    HANDLE done = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    struct ctx {
        thread_args* a;
        HANDLE done;
    } c{&a, done};
    HANDLE t = CreateThread(
        nullptr, 0,
        [](LPVOID p) -> DWORD {
            auto* c = static_cast<ctx*>(p);
            body(c->a);
            SetEvent(c->done);
            return 0;
        },
        &c, 0, nullptr);
    ASSERT_TRUE(CloseHandle(t));
    SetEvent(a.go);
    EXPECT_EQ(WaitForSingleObject(done, INFINITE), WAIT_OBJECT_0);
    CloseHandle(done);
    CloseHandle(a.go);
}

// A missing start routine and a suspended start both yield a null handle, each with its own error.
TEST(Thread, RefusesWhatItCannotDo) {
    EXPECT_EQ(CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(CreateThread(
                  nullptr, 0, [](LPVOID) -> DWORD { return 0; }, nullptr, CREATE_SUSPENDED, nullptr),
              nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
}

TEST(ThreadId, IsNonZeroStableAndDistinctPerLivingThread) {
    DWORD mine = GetCurrentThreadId();
    EXPECT_NE(mine, 0u);
    EXPECT_EQ(GetCurrentThreadId(), mine);
    HANDLE both_seen = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    std::atomic<int> seen{0};
    DWORD a = 0, b = 0;
    auto body = [&](DWORD& id) {
        id = GetCurrentThreadId();
        // The atomic increment gives 2 to exactly one thread, which then releases both. Ids need
        // to differ only among living threads, so neither may end before the other has read its
        // own.
        if (++seen == 2)
            SetEvent(both_seen);
        WaitForSingleObject(both_seen, INFINITE); // both alive at once
    };
    std::thread ta(body, std::ref(a)), tb(body, std::ref(b));
    ta.join();
    tb.join();
    CloseHandle(both_seen);
    EXPECT_NE(a, 0u);
    EXPECT_NE(a, mine);
    EXPECT_NE(a, b);
}

// The new thread starts with ERROR_SUCCESS, not its creator's error, and the error it sets does
// not reach the creator. seen starts at 1 so that an unwritten value cannot pass.
TEST(LastError, IsPerThread) {
    SetLastError(ERROR_ACCESS_DENIED);
    DWORD seen = 1;
    std::thread([&] {
        seen = GetLastError();
        SetLastError(ERROR_FILE_NOT_FOUND);
    }).join();
    EXPECT_EQ(seen, ERROR_SUCCESS);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

// A null from TlsGetValue is ambiguous, so the last error tells the cases apart: ERROR_SUCCESS for
// an empty slot, ERROR_INVALID_PARAMETER for a freed one.
TEST(Tls, SlotsArePerThreadAndFreeingClearsThem) {
    DWORD slot = TlsAlloc();
    ASSERT_NE(slot, TLS_OUT_OF_INDEXES);
    int mine = 0, theirs = 0;
    EXPECT_EQ(TlsGetValue(slot), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_TRUE(TlsSetValue(slot, &mine));
    // Starts non-null, so the null found later must have come from the other thread's read.
    void* seen = &mine;
    std::thread([&] {
        seen = TlsGetValue(slot);
        TlsSetValue(slot, &theirs);
    }).join();
    EXPECT_EQ(seen, nullptr);
    EXPECT_EQ(TlsGetValue(slot), &mine);
    EXPECT_TRUE(TlsFree(slot));
    EXPECT_FALSE(TlsFree(slot));
    EXPECT_EQ(TlsGetValue(slot), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(TlsSetValue(slot, &mine));
    // The new slot may get the index just freed, and must not show the old &mine.
    DWORD again = TlsAlloc();
    EXPECT_EQ(TlsGetValue(again), nullptr) << "a new allocation starts empty in every thread";
    TlsFree(again);
    EXPECT_FALSE(TlsSetValue(TLS_OUT_OF_INDEXES, &mine));
}
