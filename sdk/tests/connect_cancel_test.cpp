// A connect to a recorder that takes the request and never answers is cut short from another thread,
// as a viewer that stops or disconnects does: the connect ends at once and fails.
#include "TIRVANLIB.h"
#include "sim_fixture.h"
#include "test_support/wait.h"

#include "win/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;

class ConnectCancel : public sim_fixture {
protected:
    void SetUp() override {
        sim_fixture::SetUp();
        // The designed reply time-out, far longer than the wait of this test.
        tirvan::settings s = tirvan::get_settings();
        s.http_reply_timeout_ms = 30000;
        tirvan::set_settings(s);
        ASSERT_EQ(tirvan_initialize(), 0);
    }
    void TearDown() override {
        tirvan_uninitialize();
        sim_fixture::TearDown();
    }
};

TEST_F(ConnectCancel, ASilentRecordersConnectEndsWhenCutShort) {
    rec.set_standing_fault(sim::fault::stall);
    std::atomic<DWORD> thread{0};
    std::atomic<int> result{0};
    std::atomic<bool> ended{false};
    std::thread connecting([&] {
        thread = GetCurrentThreadId();
        result = tirvan_deviceConnect(nullptr, "127.0.0.1", rec.http_port(), 1, "admin", "1234",
                                      static_cast<ZRV_PRODUCT_CODE>(171), 5000);
        ended = true;
    });
    // Once the recorder holds the request, the connect waits on it.
    ASSERT_TRUE(test_support::wait_until([&] { return !rec.requests().empty(); }));
    EXPECT_FALSE(ended);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(tirvan_cancelConnect(thread), 0);
    EXPECT_TRUE(test_support::wait_until([&] { return ended.load(); }, 5s)) << "the connect ended";
    connecting.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(rec.requests().size(), 1u) << "the cut connect tries nothing more";
    EXPECT_EQ(tirvan_cancelConnect(thread), 1) << "that thread connects no more";
    EXPECT_EQ(tirvan_cancelConnect(GetCurrentThreadId()), 1) << "this thread never connected";
}

} // namespace
