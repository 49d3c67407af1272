/*
 * Lays the recorded spans end to end, without the gaps between them, and converts between that
 * scale and GMT seconds. Spans must be added in time order, because the front one gives the first
 * second and the back one the last.
 */
#include "time_segment_list.h"

void time_segment_list::clear() {
    segments_.clear();
    total_ = 0;
    maximum_ = 0;
}

void time_segment_list::add(const index_segment& segment) {
    segments_.push_back(segment);
    total_ += length_of(segment);
    maximum_ = total_;
}

std::uint32_t time_segment_list::first_start() const {
    return segments_.empty() ? 0 : segments_.front().first_second;
}

std::uint32_t time_segment_list::last_end() const {
    return segments_.empty() ? 0 : segments_.back().last_second;
}

std::uint32_t time_segment_list::position_to_time(std::int64_t position) const {
    if (segments_.empty() || position < minimum_ || position > maximum_)
        return 0;
    const std::int64_t span = maximum_ - minimum_;
    if (span <= 0)
        return first_start(); // nothing to divide by: the one recorded second
    // With spans 100..110 and 200..220 the total is 30: position 15 passes the first length of 10,
    // leaves 5 and gives 205. Position 10 gives 110, not 200, since a border belongs to the
    // earlier span. The minimum stays 0, so this scaling is one to one.
    std::int64_t r = position * total_ / span;
    for (const index_segment& s : segments_) {
        const std::int64_t length = length_of(s);
        if (length >= r)
            return static_cast<std::uint32_t>(s.first_second + r);
        r -= length;
    }
    return 0;
}

std::int64_t time_segment_list::time_to_position(std::int64_t seconds) const {
    if (segments_.empty() || seconds < 0 || seconds < static_cast<std::int64_t>(first_start()) ||
        seconds > static_cast<std::int64_t>(last_end()))
        return -1;
    std::int64_t passed = 0;
    for (const index_segment& s : segments_) {
        if (seconds >= static_cast<std::int64_t>(s.first_second) &&
            seconds <= static_cast<std::int64_t>(s.last_second)) {
            if (total_ == 0)
                return 0;
            return (seconds + passed - s.first_second) * (maximum_ - minimum_) / total_;
        }
        passed += length_of(s);
    }
    return maximum_;
}
