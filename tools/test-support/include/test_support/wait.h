#pragma once
// The bounded wait: tests wait for what other threads or processes do by checking a condition
// until a deadline, never by sleeping a guessed time. The deadline is a bound for broken builds
// only; a working one meets the condition long before it.

#include <chrono>
#include <thread>

namespace test_support {

constexpr std::chrono::milliseconds default_wait_limit = std::chrono::seconds(20);

// Checks `done` until it holds, calling `between` (a message pump, say) before each check and
// pausing a millisecond after each failed one. Answers whether `done` held before `limit` passed.
template <class Done, class Between>
bool wait_until(Done done, std::chrono::milliseconds limit, Between between) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        between();
        if (done())
            return true;
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

template <class Done> bool wait_until(Done done, std::chrono::milliseconds limit = default_wait_limit) {
    return wait_until(done, limit, [] {});
}

} // namespace test_support
