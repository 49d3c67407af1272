// Two stream threads draw pictures and texts while the wall window's timer presents the wall on
// the user-interface thread, as live video does; run under ThreadSanitizer too.
#include "test_support/wall_test_util.h"

#include "wall/zuDisplayEx.h"

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using namespace nZuLib::nZuDraw;
using wall_test::kind;
using wall_test::rgb;

class WallThreads : public ::testing::TestWithParam<kind> {
protected:
    // The wall window as the main dialog makes it (control 234 in a host), its back end and timers.
    void open(int w, int h, int division) {
        host = wall_test::make_host(w + 12, h + 8);
        s = CreateWindowEx(0, WC_STATIC, u"", WS_CHILD | WS_VISIBLE | SS_BLACKRECT | SS_NOTIFY, 6, 4, w, h,
                           host, reinterpret_cast<HMENU>(static_cast<INT_PTR>(234)), nullptr, nullptr);
        ASSERT_TRUE(window.SubclassWindow(s));
        wall = wall_test::make_wall(GetParam(), s, division);
        window.setDraw(wall.get());
        window.startTimers(GetParam() == kind::overlay);
    }
    void TearDown() override {
        window.setDraw(nullptr);
        wall.reset();
        window.UnsubclassWindow();
        DestroyWindow(host);
    }

    HWND host = nullptr;
    HWND s = nullptr;
    zuDisplayEx window;
    std::unique_ptr<zuDrawCore> wall;
};

TEST_P(WallThreads, TwoDrawingThreadsWithThePresentTimer) {
    const kind k = GetParam();
    open(400, 400, div_16);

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
}

// Eight stream threads, as the agents of four recorders feed a 64-tile wall, two of them sharing
// their positions, while the user-interface thread presents, lays the wall out again and captures
// it: every picture lands whole in its own position (the back ends draw side by side), and the
// last picture of each position is the one shown.
TEST_P(WallThreads, EightStreamsBesideLayoutChangesAndCaptures) {
    const kind k = GetParam();
    open(480, 400, div_64);

    constexpr int streams = 8;
    std::vector<std::vector<BYTE>> pictures;
    std::vector<rgb> colours;
    for (int t = 0; t < streams; ++t) {
        colours.push_back(rgb{static_cast<BYTE>(30 + 25 * t), static_cast<BYTE>(220 - 20 * t),
                              static_cast<BYTE>(t % 2 ? 200 : 40)});
        pictures.push_back(wall_test::picture(k, 176, 144, colours.back()));
    }
    // Streams 0 and 1 both draw positions 0..7; stream t > 1 draws positions 8t..8t+7.
    const auto position_of = [](int t, int i) { return (t < 2 ? 0 : t * 8) + i % 8; };
    std::atomic<int> finished{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < streams; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 120; ++i)
                wall->drawPicture(position_of(t, i), 176, 144, pictures[static_cast<size_t>(t)].data(), 24);
            finished.fetch_add(1);
            PostMessage(s, WM_NULL, 0, 0);
        });
    }
    std::vector<BYTE> header(64), pixels(704u * 576u * 4u);
    ui::run_loop_until([&] {
        // Layout work beside the drawing: the division laid out again and cleared, and captures.
        wall->setDivision(div_64, 0, 0, 1);
        wall->captureTile(-1, header.data(), pixels.data());
        return finished.load() == streams;
    });
    for (auto& th : threads)
        th.join();
    // The last round, one stream after the other: stream 1's pictures are the last of 0..7.
    for (int t = 0; t < streams; ++t)
        for (int i = 0; i < 8; ++i)
            wall->drawPicture(position_of(t, i), 176, 144, pictures[static_cast<size_t>(t)].data(), 24);
    window.stopTimers();
    wall_test::show(*wall);
    EXPECT_EQ(wall->getLastError(), 0);
    for (int t = 1; t < streams; ++t)
        for (int i = 0; i < 8; ++i) {
            const int p = position_of(t, i);
            SCOPED_TRACE(p);
            RECT r{};
            wall->getTileRect(&r, p);
            EXPECT_TRUE(wall_test::near(wall_test::shown(s, (r.left + r.right) / 2, (r.top + r.bottom) / 2),
                                        colours[static_cast<size_t>(t)]));
        }
}

INSTANTIATE_TEST_SUITE_P(EveryBackEnd, WallThreads, wall_test::all_back_ends,
                         [](const auto& info) { return std::string(wall_test::name_of(info.param)); });
