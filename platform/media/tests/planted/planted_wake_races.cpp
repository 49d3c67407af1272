// Races planted on purpose, for scripts/tsan to show that ThreadSanitizer sees what our code does
// inside the wake-up of a window's thread: a pump that counts its wake-ups in plain memory, which
// the window's thread reads unguarded, is woken once by another thread's PostMessage and once by a
// drawing thread's blit asking for a repaint. Only the ThreadSanitizer build has them, and they are
// disabled there too; scripts/tsan runs them on their own and fails unless both are reported with
// the suppressions in place.
#include "../video/ddraw_test_util.h"

#include "win/message.h"
#include "win/wake.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace ddraw_test;

// The planted fault: wake-ups counted without a lock, from whichever thread wakes the queue.
class planted_counting_pump final : public win::thread_pump {
public:
    [[gnu::noinline]] void wake() noexcept override {
        ++wakes;
        woken.store(true, std::memory_order_relaxed);
    }
    void wait(int) override {}
    void poll() override {}

    int wakes = 0;
    // A relaxed flag orders nothing for ThreadSanitizer: the window's thread only learns when to
    // read, so both accesses happen for certain and stay unordered. It lies apart from the count:
    // the sanitizer keeps a few accesses for each eight bytes, and the waiting thread's many loads
    // of a flag beside the count would push the write out before the read could meet it.
    alignas(64) std::atomic<bool> woken{false};
};

[[gnu::noinline]] int planted_window_thread_reads(const planted_counting_pump& pump) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!pump.woken.load(std::memory_order_relaxed) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    return pump.wakes;
}

[[gnu::noinline]] void planted_poster_posts(HWND hwnd) {
    PostMessage(hwnd, WM_APP, 0, 0);
}

TEST(PlantedRace, DISABLED_APostMessagesWakeUpTouchesOurDataUnguarded) {
    HWND hwnd = make_window(0, 0, 64, 48);
    ASSERT_NE(hwnd, nullptr);
    planted_counting_pump pump;
    win::set_thread_pump(&pump);
    std::thread poster([&] { planted_poster_posts(hwnd); });
    const int seen = planted_window_thread_reads(pump);
    poster.join();
    win::set_thread_pump(nullptr);
    DestroyWindow(hwnd);
    EXPECT_EQ(seen, 1);
}

[[gnu::noinline]] HRESULT planted_drawer_blits(IDirectDrawSurface7* primary, IDirectDrawSurface7* picture,
                                               RECT dest) {
    return primary->Blt(&dest, picture, nullptr, DDBLT_WAIT, nullptr);
}

TEST(PlantedRace, DISABLED_ARepaintRequestsWakeUpTouchesOurDataUnguarded) {
    ui::set_monitors({{RECT{0, 0, 1024, 768}, RECT{0, 0, 1024, 768}}});
    constexpr int w = 64;
    constexpr int h = 48;
    HWND hwnd = make_window(100, 50, w, h);
    ASSERT_NE(hwnd, nullptr);
    auto dd = make_device();
    ASSERT_EQ(dd->SetCooperativeLevel(hwnd, DDSCL_NORMAL), DD_OK);
    auto primary = make_primary(dd.get(), hwnd);
    auto picture = make_surface(dd.get(), w, h, nullptr);
    ASSERT_TRUE(primary && picture);
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    const RECT dest{origin.x, origin.y, origin.x + w, origin.y + h};
    // The first blit, on the window's thread, makes the window's screen.
    ASSERT_EQ(planted_drawer_blits(primary.get(), picture.get(), dest), DD_OK);
    planted_counting_pump pump;
    win::set_thread_pump(&pump);
    HRESULT drawn = E_FAIL;
    std::thread drawer([&] { drawn = planted_drawer_blits(primary.get(), picture.get(), dest); });
    const int seen = planted_window_thread_reads(pump);
    drawer.join();
    win::set_thread_pump(nullptr);
    primary.reset();
    DestroyWindow(hwnd);
    EXPECT_EQ(drawn, DD_OK);
    EXPECT_EQ(seen, 1);
}

} // namespace
