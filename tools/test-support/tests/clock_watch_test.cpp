// How long a watched clock stood still, told from its readings: the measure the real-desktop tests judge
// a window's freezes by.
#include "desktop_support/clock_watch.h"

#include "test_support/temp_folder.h"
#include "test_support/wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string_view>

namespace {

using namespace std::chrono_literals;
using desktop::clock_reading;
using desktop::watch_clock;

// Readings every 100 ms from t0, one look per character: a digit the time of day read, '.' nothing read.
std::vector<clock_reading> looks(watch_clock::time_point t0, std::string_view seen) {
    std::vector<clock_reading> r;
    for (std::size_t i = 0; i < seen.size(); ++i)
        r.push_back({t0 + std::chrono::milliseconds(100 * i),
                     seen[i] == '.' ? std::nullopt : std::optional<int>(seen[i] - '0')});
    return r;
}

TEST(ClockWatch, TheLongestStandIsFromATimesFirstLookToTheNextTimesFirstLook) {
    const watch_clock::time_point t0 = watch_clock::now();
    const struct {
        const char* name;
        const char* seen;
        int from, to; // the span, in looks from t0
        int longest_ms;
        std::optional<int> showing;
        int began; // the look the longest stand began at
        int unread;
    } cases[] = {
        {"a clock going on", "111111111122222222223", 0, 20, 1000, 1, 0, 0},
        {"a stand of three seconds", "5555555555555555555555555555556", 0, 30, 3000, 5, 0, 0},
        // A look that reads nothing neither ends nor starts a stand.
        {"unread looks inside a stand", "77.............78", 0, 16, 1600, 7, 0, 13},
        // A time the clock went back to is a change as any other.
        {"a clock set back", "999988889", 0, 8, 400, 9, 0, 0},
        // Still standing at the span's end: until the end.
        {"standing at the end", "1122222222222222", 0, 15, 1300, 2, 2, 0},
        // A stand that ended before the span began is not the span's.
        {"a stand before the span", "1111111111111111111111111222233334", 26, 33, 400, 2, 25, 0},
        // One that began before it and ends inside it counts whole: the clock stood that long.
        {"a stand across the span's start", "44444444444444444444556", 15, 22, 2000, 4, 0, 0},
        {"nothing read", "....", 0, 3, 0, std::nullopt, -1, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto look = [&](int n) { return t0 + std::chrono::milliseconds(100 * n); };
        const desktop::clock_stand s = desktop::longest_stand(looks(t0, c.seen), look(c.from), look(c.to));
        EXPECT_EQ(s.longest.count(), c.longest_ms);
        EXPECT_EQ(s.showing, c.showing);
        if (c.began >= 0) {
            EXPECT_EQ(s.began, look(c.began));
        }
        EXPECT_EQ(s.unread, c.unread);
        EXPECT_EQ(s.readings, c.to - c.from + 1);
    }
}

// The watch on a screen of its own: it grabs its area on its own thread through its own connection, a
// time the reader keeps answering stands until the reader answers another, and the watch's thread ends
// with it.
TEST(ClockWatch, WatchesTheScreenOnItsOwnThreadUntilItGoes) {
    test_support::temp_folder logs("clock_watch");
    const desktop::x_desktop x(false, logs.path());
    ASSERT_FALSE(x.display().empty()) << x.failure;
    const QRect area(10, 10, 40, 20);
    std::atomic<int> shown{-1};
    std::atomic<bool> whole_area{true};
    auto watch = std::make_unique<desktop::clock_watch>(x.display(), area, [&](const QImage& s) {
        whole_area = whole_area && s.size() == area.size();
        const int now = shown.load();
        return now < 0 ? std::nullopt : std::optional<int>(now);
    });
    ASSERT_TRUE(watch->watching());
    const watch_clock::time_point begun = watch_clock::now();
    ASSERT_TRUE(
        test_support::wait_until([&] { return watch->stand(begun, watch_clock::now()).unread >= 2; }));
    shown = 1;
    ASSERT_TRUE(
        test_support::wait_until([&] { return watch->stand(begun, watch_clock::now()).longest >= 500ms; }));
    shown = 2;
    ASSERT_TRUE(test_support::wait_until([&] { return watch->last() == 2; }));
    const desktop::clock_stand stood = watch->stand(begun, watch_clock::now());
    EXPECT_GE(stood.longest, 500ms);
    EXPECT_EQ(stood.showing, 1);
    EXPECT_GE(stood.unread, 2);
    EXPECT_TRUE(whole_area) << "a grab of another size than the watched area";
    watch.reset();
}

} // namespace
