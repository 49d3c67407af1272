#pragma once
// A clock a program draws on the screen, watched from a thread of the test's own while the person acts:
// its area grabbed every ~100 ms through a connection of its own and read as a time of day, so the test
// tells afterwards how long the clock stood still (the program's window painted nothing meanwhile).

#include "desktop_support/x_desktop.h"

#include <QImage>
#include <QRect>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace desktop {

using watch_clock = std::chrono::steady_clock;

// One look at the clock: when, and the time of day read (none when it could not be read).
struct clock_reading {
    watch_clock::time_point at;
    std::optional<int> seconds;
};

// The longest the clock stood still between two instants.
struct clock_stand {
    std::chrono::milliseconds longest{0};
    std::optional<int> showing;      // the time it stood at
    watch_clock::time_point began{}; // when it was first read
    int readings = 0;                // the looks between the instants
    int unread = 0;                  // of them, those that read no time
};

// How long a clock stood, from its readings in time order: a time stands from the first look that read
// it until the first look that read another (the last one read until `to`). Looks that read nothing
// stand for nothing, so a clock covered meanwhile counts as standing: a watch that cannot see it does
// not vouch for it.
clock_stand longest_stand(const std::vector<clock_reading>& readings, watch_clock::time_point from,
                          watch_clock::time_point to);

class clock_watch {
public:
    using reader = std::function<std::optional<int>(const QImage&)>;

    // Starts watching `area` of the screen of `display`; `read` gets each grab of the area (on the
    // watch's thread) and answers the time of day it shows.
    clock_watch(const std::string& display, const QRect& area, reader read,
                std::chrono::milliseconds every = std::chrono::milliseconds(100));
    ~clock_watch();
    clock_watch(const clock_watch&) = delete;
    clock_watch& operator=(const clock_watch&) = delete;

    // False when the screen could not be reached.
    bool watching() const { return screen_.open(); }
    clock_stand stand(watch_clock::time_point from, watch_clock::time_point to) const;
    // The last time of day read, if any.
    std::optional<int> last() const;

private:
    void run();

    screen_reader screen_;
    const QRect area_;
    const reader read_;
    const std::chrono::milliseconds every_;
    mutable std::mutex lock_; // guards readings_ and stop_
    std::condition_variable stopped_;
    std::vector<clock_reading> readings_;
    bool stop_ = false;
    std::thread thread_;
};

} // namespace desktop
