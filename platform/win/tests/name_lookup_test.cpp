// Name lookups with a deadline and a stop, against a resolver that holds every lookup until the test lets
// it answer: the caller is back by its deadline or at its stop while the resolver still works, a second
// caller of the same name joins the lookup under way, and dotted text needs no resolver at all.
#include "win/name_lookup.h"

#include "test_support/wait.h"
#include "win/winsock.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;

// The longest a caller may take past its deadline or its stop on a loaded machine; the resolver holds
// far longer.
constexpr auto back_within = 2s;

// Answers "held.test" and "late.held.test" with 127.0.0.2 once released, every other name at once with
// nothing.
class held_resolver : public ::testing::Test {
protected:
    void SetUp() override {
        win::set_resolver([this](const std::string& host) -> std::vector<std::uint32_t> {
            std::unique_lock<std::mutex> hold(lock_);
            ++asked_;
            if (host != "held.test" && host != "late.held.test")
                return {};
            released_.wait(hold, [this] { return open_; });
            return {htonl(0x7F000002)};
        });
    }
    void TearDown() override {
        release();
        win::set_resolver({});
    }
    void release() {
        {
            const std::lock_guard<std::mutex> hold(lock_);
            open_ = true;
        }
        released_.notify_all();
    }
    int asked() {
        const std::lock_guard<std::mutex> hold(lock_);
        return asked_;
    }

    std::mutex lock_; // guards asked_ and open_
    std::condition_variable released_;
    int asked_ = 0;
    bool open_ = false;
};

TEST_F(held_resolver, a_caller_is_back_by_its_deadline_or_its_stop_while_the_resolver_still_works) {
    struct row {
        const char* name;
        // Starts the lookup on the calling thread with its deadline, stopping it as the row says.
        std::function<std::optional<std::vector<std::uint32_t>>()> look;
    };
    const row rows[] = {
        {"the deadline",
         [] { return win::lookup_ipv4("held.test", std::chrono::steady_clock::now() + 100ms); }},
        {"its own stop",
         [] {
             std::atomic<bool> stop{false};
             std::thread stopper([&stop] {
                 std::this_thread::sleep_for(100ms);
                 stop = true;
             });
             auto found = win::lookup_ipv4("held.test", std::chrono::steady_clock::now() + 1h, &stop);
             stopper.join();
             return found;
         }},
        {"the stop of its thread",
         [] {
             std::atomic<bool> stop{false};
             const win::lookup_stop scope(stop);
             std::thread stopper([&stop] {
                 std::this_thread::sleep_for(100ms);
                 stop = true;
             });
             auto found = win::lookup_ipv4("held.test", std::chrono::steady_clock::now() + 1h);
             stopper.join();
             return found;
         }},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        const auto begun = std::chrono::steady_clock::now();
        EXPECT_FALSE(r.look().has_value());
        EXPECT_LT(std::chrono::steady_clock::now() - begun, back_within);
    }
    ASSERT_TRUE(test_support::wait_until([&] { return asked() > 0; }));
    EXPECT_EQ(asked(), 1) << "each caller joined the lookup still under way";
    release();
    const std::vector<std::uint32_t> found = win::lookup_ipv4_within("held.test", 60000);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], htonl(0x7F000002));
}

TEST_F(held_resolver, a_stop_set_before_the_lookup_asks_nothing_and_dotted_text_needs_no_resolver) {
    std::atomic<bool> stop{true};
    EXPECT_FALSE(win::lookup_ipv4("held.test", std::chrono::steady_clock::now() + 1h, &stop).has_value());
    const auto dotted = win::lookup_ipv4("10.1.2.3", std::chrono::steady_clock::now(), &stop);
    ASSERT_TRUE(dotted.has_value());
    EXPECT_EQ(*dotted, std::vector<std::uint32_t>{htonl(0x0A010203)});
    EXPECT_TRUE(win::lookup_ipv4_within("unknown.test", 60000).empty());
    EXPECT_EQ(asked(), 1) << "only the unknown name reached the resolver";
}

// A name service slower than every caller's deadline: its answer, come after the caller gave up, is the
// next caller's at once, without asking again (else each attempt gives up anew, for ever), and only his.
TEST_F(held_resolver, an_answer_that_comes_after_its_caller_gave_up_is_the_next_callers) {
    EXPECT_FALSE(win::lookup_ipv4("late.held.test", std::chrono::steady_clock::now() + 100ms).has_value());
    release();
    std::optional<std::vector<std::uint32_t>> found;
    // Each call's deadline is already over: only an answer kept from the lookup under way can come.
    EXPECT_TRUE(test_support::wait_until([&] {
        found = win::lookup_ipv4("late.held.test", std::chrono::steady_clock::now());
        return found.has_value();
    }));
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(*found, std::vector<std::uint32_t>{htonl(0x7F000002)});
    EXPECT_EQ(asked(), 1) << "the name was asked again";
    // Taken once, the answer is gone: the caller after asks the name service again.
    EXPECT_EQ(win::lookup_ipv4_within("late.held.test", 60000), std::vector<std::uint32_t>{htonl(0x7F000002)});
    EXPECT_EQ(asked(), 2) << "a kept answer served a second caller";
}

} // namespace
