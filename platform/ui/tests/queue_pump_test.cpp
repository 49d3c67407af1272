// The UI thread's queue under Qt's loop while a timer's handler outlasts its period: Qt's own events
// and posted messages still run, in Qt's loop as in the modal loop of GetMessage.
#include "ui/window.h"

#include "test_support/wait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <ostream>
#include <thread>

namespace {

using steady = std::chrono::steady_clock;

constexpr UINT_PTR slow_timer = 5;
constexpr UINT period_ms = 25;
constexpr UINT WM_FROM_WORKER = WM_APP + 7;

// What the slow window saw. Its handler takes twice the period; once the give-up time passed it kills
// its timer, so a loop it starves ends and the test fails instead of hanging.
struct slow_window {
    std::atomic<int> ticks{0};
    steady::time_point give_up;
    bool gave_up = false;
    bool posted_ran = false;
    std::function<void()> changed; // a loop waiting on the outcome looks again
};

LRESULT slow_proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    auto* s = reinterpret_cast<slow_window*>(GetWindowLongPtr(h, GWLP_USERDATA));
    if (s && m == WM_TIMER && w == slow_timer) {
        if (steady::now() > s->give_up) {
            KillTimer(h, slow_timer);
            s->gave_up = true;
            s->changed();
            return 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2 * period_ms));
        ++s->ticks;
        return 0;
    }
    if (s && m == WM_FROM_WORKER) {
        s->posted_ran = true;
        s->changed();
        return 0;
    }
    return DefWindowProc(h, m, w, l);
}

HWND make_slow_window(slow_window* s) {
    static const bool reg = [] {
        WNDCLASS wc{};
        wc.lpfnWndProc = slow_proc;
        wc.lpszClassName = u"slow_timer_window";
        return RegisterClass(&wc) != 0;
    }();
    EXPECT_TRUE(reg);
    HWND h = CreateWindowEx(0, u"slow_timer_window", u"", WS_POPUP, 0, 0, 40, 30, nullptr, nullptr, nullptr,
                            nullptr);
    SetWindowLongPtr(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(s));
    return h;
}

// The loops that pump the UI thread's queue: Qt's own, and the modal loop of GetMessage.
struct loop_case {
    const char* name;
    std::function<void(std::function<bool()> done, std::function<void()>& changed)> run;
};

const loop_case loops[] = {
    {"qt_event_loop",
     [](std::function<bool()> done, std::function<void()>& changed) {
         QEventLoop loop;
         changed = [&] {
             if (done())
                 loop.quit();
         };
         if (!done())
             loop.exec();
         changed = [] {};
     }},
    {"get_message_loop",
     [](std::function<bool()> done, std::function<void()>& changed) {
         changed = [] {};
         ui::run_loop_until(done);
     }},
};

void PrintTo(const loop_case& c, std::ostream* os) {
    *os << c.name;
}

class UiQueueStarvation : public ::testing::TestWithParam<loop_case> {};

TEST_P(UiQueueStarvation, QtTimersAndPostedMessagesRunWhileATimerHandlerOverruns) {
    slow_window s;
    s.give_up = steady::now() + test_support::default_wait_limit;
    bool qt_ran = false;
    auto done = [&] { return (qt_ran && s.posted_ran) || s.gave_up; };
    HWND h = make_slow_window(&s);
    ASSERT_TRUE(h);
    std::function<void()> changed;
    s.changed = [&] { changed(); };
    ASSERT_EQ(SetTimer(h, slow_timer, period_ms, nullptr), slow_timer);

    // Both come once the slow timer runs back to back.
    QTimer qt_timer;
    qt_timer.setSingleShot(true);
    QObject::connect(&qt_timer, &QTimer::timeout, [&] {
        qt_ran = true;
        changed();
    });
    qt_timer.start(3 * static_cast<int>(period_ms));
    std::thread worker([&] {
        if (test_support::wait_until([&] { return s.ticks >= 2; }))
            PostMessage(h, WM_FROM_WORKER, 0, 0);
    });

    GetParam().run(done, changed);
    worker.join();
    KillTimer(h, slow_timer);
    DestroyWindow(h);

    EXPECT_GE(s.ticks, 2) << "the slow timer ran back to back";
    EXPECT_FALSE(s.gave_up) << "the slow timer ran until it was killed: Qt's timer "
                            << (qt_ran ? "ran" : "did not run") << ", the worker's message "
                            << (s.posted_ran ? "ran" : "did not run");
    EXPECT_TRUE(qt_ran);
    EXPECT_TRUE(s.posted_ran);
}

INSTANTIATE_TEST_SUITE_P(Loops, UiQueueStarvation, ::testing::ValuesIn(loops),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
