// Two stream threads draw pictures and texts while the wall window's timer presents the wall on
// the user-interface thread, as live video does; run under ThreadSanitizer too.
#include "test_support/wall_test_util.h"

#include "wall/zuDisplayEx.h"

#include <atomic>
#include <thread>

using namespace nZuLib::nZuDraw;
using wall_test::kind;
using wall_test::rgb;

class WallThreads : public ::testing::TestWithParam<kind> {};

TEST_P(WallThreads, TwoDrawingThreadsWithThePresentTimer) {
    const kind k = GetParam();
    HWND host = wall_test::make_host(412, 408);
    HWND s = CreateWindowEx(0, WC_STATIC, u"", WS_CHILD | WS_VISIBLE | SS_BLACKRECT | SS_NOTIFY, 6, 4, 400,
                            400, host, reinterpret_cast<HMENU>(static_cast<INT_PTR>(234)), nullptr, nullptr);
    zuDisplayEx window;
    ASSERT_TRUE(window.SubclassWindow(s));
    auto wall = wall_test::make_wall(k, s, div_16);
    window.setDraw(wall.get());
    window.startTimers(k == kind::overlay);

    const rgb colours[2] = {{200, 40, 40}, {40, 40, 200}};
    std::atomic<int> finished{0};
    auto stream = [&](int index) {
        const auto pic = wall_test::picture(k, 176, 144, colours[index]);
        for (int i = 0; i < 400; ++i) {
            const int position = index * 8 + i % 8;
            wall->setText(position, 1, index ? u"2026-12-13 21:00:01" : u"2026-12-13 21:00:00", 0xFFFFFF);
            wall->drawPicture(position, 176, 144, pic.data(), 24);
        }
        finished.fetch_add(1);
        PostMessage(s, WM_NULL, 0, 0); // wakes the loop
    };
    std::thread a(stream, 0);
    std::thread b(stream, 1);
    // The user-interface thread runs its loop, and so the present timer, until both are done.
    ui::run_loop_until([&] { return finished.load() == 2; });
    a.join();
    b.join();
    window.stopTimers();
    wall_test::show(*wall);
    for (int p = 0; p < 16; ++p) {
        SCOPED_TRACE(p);
        RECT r{};
        wall->getTileRect(&r, p);
        EXPECT_TRUE(wall_test::near(wall_test::shown(s, (r.left + r.right) / 2, (r.top + r.bottom) / 2),
                                    colours[p / 8]));
        EXPECT_EQ(wall->tileText(p, 1), p < 8 ? u"2026-12-13 21:00:00" : u"2026-12-13 21:00:01");
    }
    window.setDraw(nullptr);
    wall.reset();
    window.UnsubclassWindow();
    DestroyWindow(host);
}

INSTANTIATE_TEST_SUITE_P(EveryBackEnd, WallThreads, wall_test::all_back_ends,
                         [](const auto& info) { return std::string(wall_test::name_of(info.param)); });
