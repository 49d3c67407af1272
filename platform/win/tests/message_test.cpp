/*
 * Runs the Win32-style message layer through queue order, sends between threads, timers, window
 * creation and destruction, and the hook that lets an outer loop do the waiting. The windows share
 * one class, whose procedure looks up a handler stored with the window and falls back to
 * DefWindowProc. The window keeps only a pointer, so a handler must outlive its window. A queue
 * belongs to a thread and carries over between tests, which is why tests consume or drain what
 * they post. Where threads meet, promises, latches, atomics and joins fix the order.
 */
#include "win/message.h"
#include "win/window.h"
#include "test_support/wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <future>
#include <latch>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using handler = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;

// Each test window carries its handler through lpCreateParams and GWLP_USERDATA.
LRESULT test_proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    // Storing the pointer before the lookup below lets the handler see WM_NCCREATE itself.
    if (m == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCT*>(l);
        SetWindowLongPtr(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    }
    // A null pointer and an empty std::function both lead to default handling, so
    // make_window(nullptr) gives a plain window.
    auto* fn = reinterpret_cast<handler*>(GetWindowLongPtr(h, GWLP_USERDATA));
    if (fn && *fn)
        return (*fn)(h, m, w, l);
    return DefWindowProc(h, m, w, l);
}

const WCHAR* test_class() {
    // Initialising a local static happens once even when threads race, so the class is registered
    // a single time although worker threads also create windows.
    static const bool registered = [] {
        WNDCLASS wc{};
        wc.lpfnWndProc = test_proc;
        // These extra bytes provide the DWLP_USER slot that the subclassing test writes to.
        wc.cbWndExtra = DLGWINDOWEXTRA;
        wc.lpszClassName = u"message_test";
        return RegisterClass(&wc) != 0;
    }();
    EXPECT_TRUE(registered);
    return u"message_test";
}

// The menu argument doubles as the control ID for a WS_CHILD window, hence the cast of id. The
// default parent HWND_MESSAGE makes a message-only window, and the text length test relies on the
// five letters of the title.
HWND make_window(handler* fn, HWND parent = HWND_MESSAGE, DWORD style = 0, int id = 0) {
    return CreateWindowEx(0, test_class(), u"title", style, 0, 0, 10, 10, parent,
                          reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, fn);
}

// Removes messages without dispatching them. PeekMessage returns nonzero for WM_QUIT too, so a
// pending quit is cleared along with the rest.
void drain_queue() {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
}

// --- Queue order -------------------------------------------------------------------------------

struct queue_op {
    // For quit the msg field is ignored, since PostQuitMessage takes only an exit code.
    enum kind { post, post_thread, quit } what;
    UINT msg;
};
struct order_case {
    const char* name;
    std::vector<queue_op> ops;
    // A range of 0 to 0 means no filter.
    UINT filter_min, filter_max;
    std::vector<UINT> expected;
};

TEST(MessageQueue, RetrievesInWindowsOrder) {
    // X lies outside the range WM_USER to WM_USER + 10 used by the last case, while A, B and C lie
    // inside it.
    const UINT A = WM_USER + 1, B = WM_USER + 2, C = WM_USER + 3, X = WM_APP + 9;
    const order_case cases[] = {
        {"posted messages are first in first out",
         {{queue_op::post, A}, {queue_op::post, B}, {queue_op::post, C}},
         0,
         0,
         {A, B, C}},
        {"thread messages keep their place among window messages",
         {{queue_op::post, A}, {queue_op::post_thread, B}, {queue_op::post, C}},
         0,
         0,
         {A, B, C}},
        {"quit comes after every posted message",
         {{queue_op::post, A}, {queue_op::quit, 0}, {queue_op::post, B}},
         0,
         0,
         {A, B, WM_QUIT}},
        {"a range filter skips others but keeps their order",
         {{queue_op::post, A}, {queue_op::post, X}, {queue_op::post, C}},
         WM_USER,
         WM_USER + 10,
         {A, C}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HWND hwnd = make_window(nullptr);
        ASSERT_TRUE(hwnd);
        for (const auto& op : c.ops) {
            if (op.what == queue_op::post)
                ASSERT_TRUE(PostMessage(hwnd, op.msg, 0, 0));
            else if (op.what == queue_op::post_thread)
                ASSERT_TRUE(PostThreadMessage(win::message_thread_id(), op.msg, 0, 0));
            else
                PostQuitMessage(7);
        }
        std::vector<UINT> got;
        MSG m;
        // Peeking ends the loop when nothing matches, where GetMessage would block.
        while (PeekMessage(&m, nullptr, c.filter_min, c.filter_max, PM_REMOVE)) {
            got.push_back(m.message);
            // A quit message carries the exit code 7 in wParam. Otherwise the window handle must
            // match, except for a B sent by post_thread, which has no window. ops[1] is looked at
            // only for B, and each case has three operations.
            if (m.message == WM_QUIT)
                EXPECT_EQ(m.wParam, 7u);
            else if (m.message != B || c.ops[1].what != queue_op::post_thread)
                EXPECT_EQ(m.hwnd, hwnd);
            else
                EXPECT_EQ(m.hwnd, nullptr);
        }
        EXPECT_EQ(got, c.expected);
        // The filter case leaves X in the queue, so it is cleared before the next case starts.
        drain_queue();
        DestroyWindow(hwnd);
    }
}

TEST(MessageQueue, PeekWithoutRemoveAndWindowFilters) {
    HWND parent = make_window(nullptr);
    HWND child = make_window(nullptr, parent, WS_CHILD, 4);
    HWND other = make_window(nullptr);
    ASSERT_TRUE(parent && child && other);
    // The posting order is other, child, thread; the filtered reads below take them as 2, 3, 1,
    // which shows that a filter picks by target and leaves the rest queued.
    PostMessage(other, WM_USER, 1, 0);
    PostMessage(child, WM_USER, 2, 0);
    PostThreadMessage(win::message_thread_id(), WM_USER, 3, 0);

    MSG m;
    // PM_NOREMOVE leaves the message in place, so the next call finds the same wParam 2 and only
    // then takes it.
    ASSERT_TRUE(
        PeekMessage(&m, parent, 0, 0, PM_NOREMOVE)); // the child's message belongs to the parent's tree
    EXPECT_EQ(m.wParam, 2u);
    ASSERT_TRUE(PeekMessage(&m, parent, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.wParam, 2u);
    EXPECT_FALSE(PeekMessage(&m, parent, 0, 0, PM_REMOVE));
    ASSERT_TRUE(PeekMessage(&m, reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE)); // thread messages only
    EXPECT_EQ(m.wParam, 3u);
    // No filter is needed here, because the message for the other window is the only one left and
    // GetMessage does not block.
    ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
    EXPECT_EQ(m.wParam, 1u);
    EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE));
    // This destroys the child as well, so only two windows need an explicit call.
    DestroyWindow(parent);
    DestroyWindow(other);
}

TEST(MessageQueue, GetMessageReturnsZeroForQuitAndMinusOneForABadWindow) {
    MSG m;
    PostQuitMessage(3);
    EXPECT_EQ(GetMessage(&m, nullptr, 0, 0), FALSE);
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_EQ(m.wParam, 3u);
    // An error gives -1, which counts as true in a condition; that is why the loops in these tests
    // compare the result with > 0.
    EXPECT_EQ(GetMessage(&m, reinterpret_cast<HWND>(0x1234), 0, 0), -1);
    EXPECT_EQ(PostMessage(reinterpret_cast<HWND>(0x1234), WM_USER, 0, 0), FALSE);
    EXPECT_EQ(SendMessage(reinterpret_cast<HWND>(0x1234), WM_USER, 0, 0), 0);
}

TEST(MessageQueue, PostingFromEightThreadsLosesNothing) {
    constexpr int threads = 8;
    constexpr WPARAM per_thread = 20000;
    HWND hwnd = make_window(nullptr);
    ASSERT_TRUE(hwnd);
    DWORD me = win::message_thread_id();
    std::vector<std::thread> posters;
    for (int t = 0; t < threads; ++t) {
        // Capturing by value gives each thread its own t, which would otherwise change as the loop
        // goes on.
        posters.emplace_back([=] {
            for (WPARAM i = 0; i < per_thread; ++i) {
                // Half go to the window, half to the thread, so both paths are loaded.
                BOOL ok = (i % 2)
                              ? PostMessage(hwnd, WM_APP, static_cast<WPARAM>(t), static_cast<LPARAM>(i))
                              : PostThreadMessage(me, WM_APP, static_cast<WPARAM>(t), static_cast<LPARAM>(i));
                if (!ok)
                    ADD_FAILURE() << "post failed";
            }
        });
    }
    // Holds the sequence number expected next from each poster. Even numbers go to the thread and
    // odd ones to the window, so a check for 0, 1, 2 also proves that the two routes keep their
    // order relative to each other.
    std::vector<LPARAM> next(threads, 0);
    size_t total = 0;
    MSG m;
    // The count is tested first: after the last of the 160000 messages another GetMessage would
    // block for good.
    while (total < threads * per_thread && GetMessage(&m, nullptr, 0, 0) > 0) {
        ASSERT_EQ(m.message, WM_APP);
        ASSERT_LT(m.wParam, static_cast<WPARAM>(threads));
        // Each poster's messages arrive in the order it posted them.
        ASSERT_EQ(m.lParam, next[m.wParam]);
        ++next[m.wParam];
        ++total;
    }
    for (auto& p : posters)
        p.join();
    EXPECT_EQ(total, threads * per_thread);
    EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    DestroyWindow(hwnd);
}

// --- Sending across threads ----------------------------------------------------------------------

// A thread that owns one window and pumps its queue until the window is destroyed.
struct window_thread {
    handler fn;
    std::thread thread;
    HWND hwnd = nullptr;
    DWORD tid = 0;

    // Returns only once the worker has set hwnd and tid, so callers can read them without a lock.
    // The promise is a local captured by reference, which is another reason to wait here.
    explicit window_thread(handler h) : fn(std::move(h)) {
        std::promise<void> ready;
        auto f = ready.get_future();
        thread = std::thread([this, &ready] {
            // The wrapper lives on the worker's stack for as long as the loop runs, which covers
            // the life of the window that points to it.
            handler wrapped = [this](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                // PostQuitMessage acts on the calling thread, so it has to be called here on the
                // worker; it makes GetMessage return 0 and ends the loop.
                if (m == WM_DESTROY)
                    PostQuitMessage(0);
                return fn ? fn(h, m, w, l) : DefWindowProc(h, m, w, l);
            };
            hwnd = make_window(&wrapped);
            tid = win::message_thread_id();
            ready.set_value();
            MSG m;
            while (GetMessage(&m, nullptr, 0, 0) > 0)
                DispatchMessage(&m);
        });
        f.wait();
    }
    ~window_thread() {
        // Only the owning thread may destroy a window, so the close is posted. Default handling
        // then destroys it and the loop ends. A handler that kept WM_CLOSE from DefWindowProc
        // would leave the join waiting forever.
        PostMessage(hwnd, WM_CLOSE, 0, 0);
        thread.join();
    }
};

// The handler sets entered and then holds; the releaser sees it, checks that the sender has not
// returned, and sets released; only then does the handler answer 20 + 22 = 42.
TEST(SendMessage, CrossThreadBlocksAndReturnsTheHandlersResult) {
    std::atomic<bool> handled{false};
    std::atomic<DWORD> handler_thread{0};
    std::atomic<bool> entered{false};
    std::atomic<bool> released{false};
    std::atomic<bool> returned{false};
    window_thread worker([&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_USER + 1) {
            handler_thread = win::message_thread_id();
            entered = true;
            // The handler runs on until a third thread has seen the sender still waiting.
            EXPECT_TRUE(test_support::wait_until([&] { return released.load(); }));
            handled = true;
            return static_cast<LRESULT>(w) + l;
        }
        return DefWindowProc(h, m, w, l);
    });
    ASSERT_TRUE(worker.hwnd);
    bool waiting_while_handled = false;
    std::thread releaser([&] {
        // The check of returned comes before released is set, while the handler is still holding
        // the sender. The plain bool is read only after the join.
        waiting_while_handled = test_support::wait_until([&] { return entered.load(); }) && !returned;
        released = true;
    });
    EXPECT_EQ(SendMessage(worker.hwnd, WM_USER + 1, 20, 22), 42);
    returned = true;
    releaser.join();
    EXPECT_TRUE(waiting_while_handled) << "the sender waits while the handler runs";
    EXPECT_TRUE(handled.load()); // the sender waited for the handler to finish
    EXPECT_EQ(handler_thread.load(), worker.tid);
    EXPECT_NE(worker.tid, win::message_thread_id());
}

TEST(SendMessage, SenderAnswersSendsWhileItWaits) {
    // The worker's handler sends back to a window of the blocked sender: Windows answers that
    // inside the waiting SendMessage instead of deadlocking.
    std::atomic<DWORD> back_thread{0};
    // Runs on the test thread, although that thread is blocked in SendMessage at the time;
    // back_thread records this.
    handler mine = [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_USER + 2) {
            back_thread = win::message_thread_id();
            return 100;
        }
        return DefWindowProc(h, m, w, l);
    };
    HWND local = make_window(&mine);
    ASSERT_TRUE(local);
    window_thread worker([&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_USER + 1)
            return SendMessage(local, WM_USER + 2, 0, 0) + 1;
        return DefWindowProc(h, m, w, l);
    });
    // The worker adds 1 to the 100 it got from the nested send, so 101 proves that both answers
    // travelled back.
    EXPECT_EQ(SendMessage(worker.hwnd, WM_USER + 1, 0, 0), 101);
    EXPECT_EQ(back_thread.load(), win::message_thread_id());
    DestroyWindow(local);
}

TEST(SendMessage, ToAWindowWhoseThreadEndedReturnsZero) {
    HWND gone = nullptr;
    std::latch created(1);
    std::latch sender_ready(1);
    // Starting at -1 keeps a missing result apart from the expected 0.
    std::atomic<LRESULT> result{-1};
    std::thread owner([&] {
        gone = make_window(nullptr);
        // The latch orders the handle's write before the other threads read it.
        created.count_down();
        sender_ready.wait();
        // Ends without pumping: a send waiting for this thread must be released.
    });
    created.wait();
    std::thread sender([&] {
        // Counting down just before the send lets the owner end either before or during it. Both
        // timings must give 0.
        sender_ready.count_down();
        result = SendMessage(gone, WM_USER, 0, 0);
    });
    sender.join();
    owner.join();
    EXPECT_EQ(result.load(), 0);
    // The window goes with the thread that created it, without a DestroyWindow call.
    EXPECT_FALSE(IsWindow(gone));
    EXPECT_FALSE(PostMessage(gone, WM_USER, 0, 0));
}

// --- Timers --------------------------------------------------------------------------------------

TEST(Timers, ArriveThroughTheQueueInDueOrder) {
    HWND hwnd = make_window(nullptr);
    ASSERT_TRUE(hwnd);
    // The timers are set in the order 3, 1, 2, so arriving as 1, 2, 3 reflects their due times and
    // not the order of creation.
    ASSERT_EQ(SetTimer(hwnd, 3, 300, nullptr), 3u);
    ASSERT_EQ(SetTimer(hwnd, 1, 100, nullptr), 1u);
    ASSERT_EQ(SetTimer(hwnd, 2, 200, nullptr), 2u);
    std::vector<UINT_PTR> first_seen;
    MSG m;
    while (first_seen.size() < 3 && GetMessage(&m, nullptr, 0, 0) > 0) {
        ASSERT_EQ(m.message, WM_TIMER);
        ASSERT_EQ(m.hwnd, hwnd);
        // Timers repeat: the 100 ms one is due again before the 300 ms one fires for the first
        // time, so only first arrivals are recorded.
        if (std::find(first_seen.begin(), first_seen.end(), m.wParam) == first_seen.end())
            first_seen.push_back(m.wParam);
    }
    EXPECT_EQ(first_seen, (std::vector<UINT_PTR>{1, 2, 3}));
    DestroyWindow(hwnd);
    EXPECT_FALSE(KillTimer(hwnd, 1)); // destroying the window ended its timers
}

TEST(Timers, PostedMessagesComeBeforeADueTimer) {
    HWND hwnd = make_window(nullptr);
    ASSERT_TRUE(hwnd);
    SetTimer(hwnd, 9, USER_TIMER_MINIMUM, nullptr);
    // Waiting until the timer is due before posting makes the test meaningful: the posted message
    // is newer and must still be returned first.
    ASSERT_TRUE(test_support::wait_until([] { return win::milliseconds_to_next_timer() == 0; }))
        << "timer due";
    PostMessage(hwnd, WM_USER, 0, 0);
    MSG m;
    ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, WM_USER);
    ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, WM_TIMER);
    EXPECT_EQ(m.wParam, 9u);
    // Pending timer messages are not queued up: one due timer gives one WM_TIMER.
    EXPECT_FALSE(PeekMessage(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
    EXPECT_TRUE(KillTimer(hwnd, 9));
    DestroyWindow(hwnd);
}

TEST(Timers, AHandlerThatOverrunsGetsOneLateTimerNotOneForEachPeriodMissed) {
    using steady = std::chrono::steady_clock;
    constexpr UINT period_ms = 20;
    HWND hwnd = make_window(nullptr);
    ASSERT_TRUE(hwnd);
    SetTimer(hwnd, 4, period_ms, nullptr);
    MSG m;
    ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
    ASSERT_EQ(m.message, WM_TIMER);
    // The sleep lasts 5 * 20 = 100 ms, so several due times pass without a read of the queue; they
    // must collapse into a single WM_TIMER.
    std::this_thread::sleep_for(std::chrono::milliseconds(5 * period_ms)); // a handler missing four periods
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) << "the late one is there at once";
    EXPECT_EQ(m.message, WM_TIMER);
    const auto late_taken_before = steady::now();
    EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) << "and it was the only one";
    ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, WM_TIMER);
    EXPECT_GE(steady::now() - late_taken_before, std::chrono::milliseconds(period_ms))
        << "the next comes a whole period after the late one";
    KillTimer(hwnd, 4);
    DestroyWindow(hwnd);
}

// An outer loop's passes: each takes what was posted when it began, then one WM_TIMER a due timer,
// so the loop gets the thread back however long the handlers take.
TEST(MessagePass, TakesItsPostsThenOneTimerEachAndLeavesTheRestToTheNextPass) {
    constexpr UINT period_ms = 10;
    struct taken {
        UINT msg;
        WPARAM wp;
        bool operator==(const taken&) const = default;
    };
    // Declared before the handler, which captures it by reference; it gets its value when
    // make_window returns, before WM_APP + 1 is posted.
    HWND first = nullptr;
    handler proc = [&](HWND h, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
        if (msg == WM_APP + 1)
            PostMessage(first, WM_APP + 3, 0, 0); // during the pass: the next one takes it
        if (msg == WM_TIMER && w == 1)
            std::this_thread::sleep_for(std::chrono::milliseconds(3 * period_ms)); // due again after it
        return DefWindowProc(h, msg, w, l);
    };
    first = make_window(&proc);
    HWND second = make_window(&proc);
    ASSERT_TRUE(first && second);
    SetTimer(first, 1, period_ms, nullptr);
    SetTimer(second, 2, period_ms, nullptr);
    // Peeking with PM_NOREMOVE leaves the timers pending, so both are due when the first pass
    // begins.
    ASSERT_TRUE(test_support::wait_until([&] {
        MSG m;
        return PeekMessage(&m, second, WM_TIMER, WM_TIMER, PM_NOREMOVE) != FALSE; // and the first before it
    }));
    PostMessage(first, WM_APP + 1, 0, 0);
    PostMessage(first, WM_APP + 2, 0, 0);

    // The pass object is created before the first read, and what counts as already posted is fixed
    // from there. Only timers keep their wParam in the record, so a quit appears as {WM_QUIT, 0}
    // whatever its exit code.
    auto run_pass = [](bool& more) {
        std::vector<taken> seen;
        win::message_pass pass;
        MSG m;
        while (pass.next(m)) {
            seen.push_back({m.message, m.message == WM_TIMER ? m.wParam : 0});
            DispatchMessage(&m);
        }
        more = pass.more_waiting();
        return seen;
    };
    bool more = false;
    // Both timers are due, yet the pass stops after two messages: WM_APP + 3, posted while it ran,
    // is waiting for the next pass.
    EXPECT_EQ(run_pass(more), (std::vector<taken>{{WM_APP + 1, 0}, {WM_APP + 2, 0}}));
    EXPECT_TRUE(more);
    // Handling timer 1 sleeps 30 ms, three of its periods, so it is due again before the pass
    // ends. It still appears once, and timer 2 gets its turn.
    EXPECT_EQ(run_pass(more), (std::vector<taken>{{WM_APP + 3, 0}, {WM_TIMER, 1}, {WM_TIMER, 2}}));
    EXPECT_TRUE(more) << "timer 1 is due again";
    PostQuitMessage(3);
    const auto third = run_pass(more);
    ASSERT_FALSE(third.empty());
    // With no posted messages left, the quit comes out ahead of the due timers.
    EXPECT_EQ(third.front(), (taken{WM_QUIT, 0}));
    EXPECT_EQ(third.at(1), (taken{WM_TIMER, 1}));
    DestroyWindow(first);
    DestroyWindow(second);
    drain_queue();
}

// A timer callback is a plain function pointer and cannot capture, so the recorded IDs live in a
// global that the test clears first.
std::vector<UINT_PTR> g_callback_ids;
void record_timer(HWND hwnd, UINT msg, UINT_PTR id, DWORD) {
    EXPECT_EQ(hwnd, nullptr);
    EXPECT_EQ(msg, WM_TIMER);
    g_callback_ids.push_back(id);
}

TEST(Timers, CallbackFormIsCalledByDispatchAndKillStopsIt) {
    g_callback_ids.clear();
    // Without a window the requested ID 0 is not used; the call returns the ID it chose, which
    // later identifies the timer.
    UINT_PTR id = SetTimer(nullptr, 0, USER_TIMER_MINIMUM, record_timer);
    ASSERT_NE(id, 0u);
    MSG m;
    ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
    ASSERT_EQ(m.message, WM_TIMER);
    EXPECT_EQ(m.wParam, id);
    // Fetching the message does not run the callback; dispatching it does.
    DispatchMessage(&m);
    EXPECT_EQ(g_callback_ids, std::vector<UINT_PTR>{id});
    EXPECT_TRUE(KillTimer(nullptr, id));
    // A witness timer of the same period, set later: were the killed one still there, it would be
    // due first and come first.
    const UINT_PTR witness = SetTimer(nullptr, 0, USER_TIMER_MINIMUM, nullptr);
    ASSERT_NE(witness, 0u);
    ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, WM_TIMER);
    EXPECT_EQ(m.wParam, witness);
    EXPECT_TRUE(KillTimer(nullptr, witness));
    EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    // A forged WM_TIMER carrying a callback no timer has is not called.
    MSG forged{nullptr, WM_TIMER, 77, reinterpret_cast<LPARAM>(&record_timer), 0, {0, 0}};
    // The count stays at 1, from the single real dispatch; the witness has no callback and is not
    // dispatched.
    DispatchMessage(&forged);
    EXPECT_EQ(g_callback_ids.size(), 1u);
}

// --- Window life cycle ---------------------------------------------------------------------------

struct logged {
    HWND hwnd;
    UINT msg;
    bool operator==(const logged&) const = default;
};

TEST(Windows, CreateAndDestroySendTheirMessagesInOrder) {
    std::vector<logged> log;
    handler rec = [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        // Other messages are left out of the log. The entry uses h because top, child and grand
        // are not assigned until their creation returns.
        if (m == WM_NCCREATE || m == WM_CREATE || m == WM_DESTROY || m == WM_NCDESTROY)
            log.push_back({h, m});
        return DefWindowProc(h, m, w, l);
    };
    HWND top = make_window(&rec, nullptr, WS_POPUP);
    HWND child = make_window(&rec, top, WS_CHILD, 5);
    HWND grand = make_window(&rec, child, WS_CHILD, 6);
    ASSERT_TRUE(top && child && grand);
    EXPECT_EQ(log, (std::vector<logged>{{top, WM_NCCREATE},
                                        {top, WM_CREATE},
                                        {child, WM_NCCREATE},
                                        {child, WM_CREATE},
                                        {grand, WM_NCCREATE},
                                        {grand, WM_CREATE}}));
    EXPECT_EQ(GetDlgItem(top, 5), child);
    EXPECT_EQ(GetDlgCtrlID(grand), 6);
    EXPECT_EQ(GetParent(grand), child);
    EXPECT_TRUE(IsChild(top, grand));
    EXPECT_EQ(GetWindow(top, GW_CHILD), child);
    SetTimer(child, 1, 1000, nullptr);
    PostMessage(top, WM_USER, 0, 0);

    // Drops the creation entries, so the next comparison covers destruction alone.
    log.clear();
    EXPECT_TRUE(DestroyWindow(top));
    // WM_DESTROY goes from parent to child while the whole tree still exists, and WM_NCDESTROY
    // comes back from the innermost window outwards.
    EXPECT_EQ(log, (std::vector<logged>{{top, WM_DESTROY},
                                        {child, WM_DESTROY},
                                        {grand, WM_DESTROY},
                                        {grand, WM_NCDESTROY},
                                        {child, WM_NCDESTROY},
                                        {top, WM_NCDESTROY}}));
    for (HWND h : {top, child, grand})
        EXPECT_FALSE(IsWindow(h));
    MSG m;
    EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)); // its posted message went with it
    EXPECT_FALSE(DestroyWindow(top));
}

TEST(Windows, CreateFailsWhenWmCreateAnswersMinusOne) {
    std::vector<UINT> log;
    handler refuse = [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        // Logging without a filter means the comparison below also rules out additional messages
        // during a failed creation.
        log.push_back(m);
        if (m == WM_CREATE)
            return -1;
        return DefWindowProc(h, m, w, l);
    };
    EXPECT_EQ(make_window(&refuse), nullptr);
    // A refused window still gets both destroy messages, so cleanup tied to them runs even though
    // the caller receives null.
    EXPECT_EQ(log, (std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_DESTROY, WM_NCDESTROY}));
}

TEST(Windows, OwnedPopupsGoWithTheirOwnerAndOnlyTheOwnerThreadDestroys) {
    HWND owner = make_window(nullptr, nullptr, WS_POPUP);
    // For a WS_POPUP window the parent argument names an owner, and GetParent reports that owner.
    HWND popup = make_window(nullptr, owner, WS_POPUP);
    ASSERT_TRUE(owner && popup);
    EXPECT_EQ(GetWindow(popup, GW_OWNER), owner);
    EXPECT_EQ(GetParent(popup), owner);
    // Starts as TRUE so that the check can pass only if the call on the other thread returned
    // FALSE; joining at once makes the plain variable readable.
    BOOL from_other = TRUE;
    std::thread([&] { from_other = DestroyWindow(owner); }).join();
    EXPECT_FALSE(from_other);
    EXPECT_TRUE(IsWindow(owner));
    DestroyWindow(owner);
    EXPECT_FALSE(IsWindow(popup));
}

TEST(Windows, MessageOnlyWindowReceivesPostsButHasNoParent) {
    std::vector<UINT> got;
    handler rec = [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        // Keeps the creation and destruction messages, which lie below WM_USER, out of the list.
        if (m >= WM_USER)
            got.push_back(m);
        return DefWindowProc(h, m, w, l);
    };
    HWND hwnd = make_window(&rec, HWND_MESSAGE);
    ASSERT_TRUE(hwnd);
    EXPECT_TRUE(win::is_message_only(hwnd));
    EXPECT_EQ(GetParent(hwnd), nullptr);
    PostMessage(hwnd, WM_USER + 7, 0, 0);
    MSG m;
    ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
    DispatchMessage(&m);
    EXPECT_EQ(got, std::vector<UINT>{WM_USER + 7});
    // WM_CLOSE by default destroys the window.
    SendMessage(hwnd, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(hwnd));
}

// Answers one message itself and hands the rest to the procedure saved in DWLP_USER.
LRESULT subclass_proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_USER + 5)
        return 77;
    auto old = reinterpret_cast<WNDPROC>(GetWindowLongPtr(h, DWLP_USER));
    return CallWindowProc(old, h, m, w, l);
}

TEST(Windows, WindowValuesAndSubclassing) {
    handler base = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_USER + 5 || m == WM_USER + 6)
            return 5;
        return DefWindowProc(h, m, w, l);
    };
    HWND hwnd = make_window(&base, nullptr, WS_POPUP | WS_CAPTION);
    ASSERT_TRUE(hwnd);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)), WS_POPUP | WS_CAPTION);
    auto old = SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(subclass_proc));
    EXPECT_EQ(old, reinterpret_cast<LONG_PTR>(test_proc));
    // The old procedure must be stored before the window receives a message that the subclass
    // passes on, since subclass_proc reads it from this slot.
    SetWindowLongPtr(hwnd, DWLP_USER, old);
    EXPECT_EQ(GetWindowLongPtr(hwnd, DWLP_USER), old);
    EXPECT_EQ(SendMessage(hwnd, WM_USER + 5, 0, 0), 77); // the subclass answers
    EXPECT_EQ(SendMessage(hwnd, WM_USER + 6, 0, 0), 5);  // and passes the rest on
    // Indexes past the window's extra bytes read and write nothing.
    EXPECT_EQ(SetWindowLongPtr(hwnd, DLGWINDOWEXTRA, 1), 0);
    EXPECT_EQ(GetWindowLongPtr(hwnd, DLGWINDOWEXTRA), 0);

    WCHAR buf[4];
    EXPECT_EQ(GetWindowTextLength(hwnd), 5);
    // Four characters of buffer hold three letters and the terminator, and the return value does
    // not count the terminator.
    EXPECT_EQ(GetWindowText(hwnd, buf, 4), 3); // truncated to the buffer with its terminator
    EXPECT_EQ(std::u16string(buf), u"tit");
    EXPECT_TRUE(SetWindowText(hwnd, u"new name"));
    EXPECT_EQ(win::window_text(hwnd), u"new name");
    WCHAR cls[32];
    // The name has 12 letters; the terminator is again left out of the count.
    EXPECT_EQ(GetClassName(hwnd, cls, 32), 12);
    EXPECT_EQ(std::u16string(cls), u"message_test");
    DestroyWindow(hwnd);
}

// --- The pump hook an outer loop installs ------------------------------------------------------

struct fake_pump : win::thread_pump {
    // Guards the state shared between the thread that waits and the threads that post.
    std::mutex m;
    std::condition_variable cv;
    // Stays set until a wait consumes it, so a wake that comes before the wait is not lost.
    bool woken = false;
    int wakes = 0;
    std::vector<int> timeouts;
    std::promise<void> entered_wait;
    // A promise can be fulfilled only once and a second set_value throws, so this flag limits it
    // to the first wait.
    bool signalled = false;
    bool waiting_flag_seen = false;

    void wake() noexcept override {
        std::lock_guard lk(m);
        woken = true;
        ++wakes;
        cv.notify_all();
    }
    // The timeout is recorded but not obeyed: only wake() ends the wait, so a test that relied on
    // the time running out would hang.
    void wait(int timeout_ms) override {
        std::unique_lock lk(m);
        timeouts.push_back(timeout_ms);
        waiting_flag_seen = win::thread_waits_for_message();
        if (!signalled) {
            signalled = true;
            entered_wait.set_value();
        }
        cv.wait(lk, [&] { return woken; });
        woken = false;
    }
    // The outer loop's own input, handled before a timer: here it posts to the queue.
    std::function<void()> on_poll;
    int polls = 0;
    void poll() override {
        ++polls;
        waiting_flag_seen = win::thread_waits_for_message();
        if (on_poll)
            on_poll();
    }
};

TEST(ThreadPump, PostsWakeTheOuterLoopAndGetMessageWaitsThroughIt) {
    fake_pump pump;
    auto in_wait = pump.entered_wait.get_future();
    // Hands the window handle to the test thread before the UI thread blocks in GetMessage.
    std::promise<HWND> made;
    auto made_f = made.get_future();
    MSG got{};
    int next_timer = 0;
    std::thread ui([&] {
        win::set_thread_pump(&pump);
        // With no timer set there is no next due time, reported as -1; the same value later
        // appears as the timeout passed to wait().
        EXPECT_EQ(win::milliseconds_to_next_timer(), -1);
        HWND hwnd = make_window(nullptr);
        made.set_value(hwnd);
        GetMessage(&got, nullptr, 0, 0);
        SetTimer(hwnd, 1, 5000, nullptr);
        next_timer = win::milliseconds_to_next_timer();
        // The pump is a local of the test, so the thread lets go of it before it ends.
        win::set_thread_pump(nullptr);
        DestroyWindow(hwnd);
    });
    HWND hwnd = made_f.get();
    in_wait.wait(); // the UI thread found nothing and is inside the outer loop
    // The post calls wake() from this thread, which releases wait() and lets GetMessage on the UI
    // thread find the message.
    PostMessage(hwnd, WM_APP + 1, 0, 0);
    ui.join();
    // The join makes it possible to read got, next_timer and the pump's fields without the lock.
    EXPECT_EQ(got.message, WM_APP + 1);
    EXPECT_EQ(pump.timeouts.front(), -1);
    EXPECT_TRUE(pump.waiting_flag_seen);
    EXPECT_GE(pump.wakes, 2); // the post, and the timer that changed when the next wake-up is due
    EXPECT_GT(next_timer, 0);
    // One millisecond above the 5000 ms period leaves room for rounding up.
    EXPECT_LE(next_timer, 5001);
}

TEST(ThreadPump, GetMessageLetsTheOuterLoopRunBeforeATimerAndWhatItPostedComesFirst) {
    fake_pump pump;
    win::set_thread_pump(&pump);
    HWND hwnd = make_window(nullptr);
    ASSERT_TRUE(hwnd);
    // The counter goes up before this runs, so it is 1 on the first poll; later polls post nothing
    // and let the timer through.
    pump.on_poll = [&] {
        if (pump.polls == 1)
            PostMessage(hwnd, WM_APP + 5, 0, 0);
    };
    SetTimer(hwnd, 1, USER_TIMER_MINIMUM, nullptr);
    // The timer must already be due, because the poll under test happens when GetMessage is about
    // to return a timer.
    ASSERT_TRUE(test_support::wait_until([] { return win::milliseconds_to_next_timer() == 0; }));
    MSG m;
    ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, WM_APP + 5);
    EXPECT_EQ(pump.polls, 1);
    EXPECT_TRUE(pump.waiting_flag_seen) << "the outer loop leaves the queue to GetMessage meanwhile";
    ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, WM_TIMER);
    // The second GetMessage polled again before giving out the timer.
    EXPECT_EQ(pump.polls, 2);
    // The pump is on this stack frame and the test thread lives on, so it is removed before the
    // frame ends.
    win::set_thread_pump(nullptr);
    DestroyWindow(hwnd);
    drain_queue();
}

} // namespace
