/*
 * Watches a clock on the screen from a thread of its own and works out how long it stood still.
 * The thread grabs the area, has the caller's reader turn the picture into seconds and appends the
 * result to a list. stand() and last() go through that list while the thread keeps adding to it,
 * so one lock guards both the list and the stop flag.
 */
#include "desktop_support/clock_watch.h"

#include <algorithm>

namespace desktop {

clock_stand longest_stand(const std::vector<clock_reading>& readings, watch_clock::time_point from,
                          watch_clock::time_point to) {
    clock_stand found;
    std::optional<int> showing;
    watch_clock::time_point since{};
    const auto close_run = [&](watch_clock::time_point end) {
        // Only a stand that reaches into the span counts.
        if (!showing || end <= from)
            return;
        // Measured from the run's own beginning, which may lie before the span, so a stand can be
        // longer than the span itself.
        const auto stood = std::chrono::duration_cast<std::chrono::milliseconds>(end - since);
        if (stood > found.longest) {
            found.longest = stood;
            found.showing = showing;
            found.began = since;
        }
    };
    for (const clock_reading& r : readings) {
        if (r.at > to)
            break;
        if (r.at >= from) {
            ++found.readings;
            found.unread += !r.seconds;
        }
        // An unread picture neither ends a run nor starts one: 5, unread, 5, 6 read a second apart
        // make one stand of 5 lasting 3 s.
        if (!r.seconds || r.seconds == showing)
            continue;
        close_run(r.at);
        showing = r.seconds;
        since = r.at;
    }
    // No later reading ended the last run, so it is taken to last to the span's end.
    close_run(to);
    return found;
}

clock_watch::clock_watch(const std::string& display, const QRect& area, reader read,
                         std::chrono::milliseconds every)
    : screen_(display), area_(area), read_(std::move(read)), every_(every) {
    // Without a display no thread starts, and the list stays empty.
    if (screen_.open())
        thread_ = std::thread([this] { run(); });
}

clock_watch::~clock_watch() {
    {
        const std::lock_guard hold(lock_);
        stop_ = true;
    }
    stopped_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void clock_watch::run() {
    std::unique_lock hold(lock_);
    while (!stop_) {
        // The slow grab and read run without the lock, so stand() and last() need not wait for
        // them.
        hold.unlock();
        const watch_clock::time_point at = watch_clock::now();
        const QImage picture = screen_.grab(area_);
        const std::optional<int> seconds = picture.isNull() ? std::nullopt : read_(picture);
        hold.lock();
        readings_.push_back({at, seconds});
        // Counted from the start of the grab, so reading time does not lengthen the period; the
        // destructor's notify cuts the wait short.
        stopped_.wait_until(hold, at + every_, [this] { return stop_; });
    }
}

clock_stand clock_watch::stand(watch_clock::time_point from, watch_clock::time_point to) const {
    const std::lock_guard hold(lock_);
    return longest_stand(readings_, from, to);
}

std::optional<int> clock_watch::last() const {
    const std::lock_guard hold(lock_);
    const auto read = std::find_if(readings_.rbegin(), readings_.rend(),
                                   [](const clock_reading& r) { return r.seconds.has_value(); });
    return read == readings_.rend() ? std::nullopt : read->seconds;
}

} // namespace desktop
