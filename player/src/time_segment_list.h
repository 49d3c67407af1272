#pragma once
// The recorded time of the open backup file as a list of spans, and the mapping between GMT
// seconds and positions of the position slider (0 .. the total recorded seconds).
#include "ostrel/avi_backup_reader.h"

#include <cstdint>
#include <vector>

class time_segment_list {
public:
    void clear();
    void add(const index_segment& segment);
    std::uint32_t first_start() const;
    std::uint32_t last_end() const;
    // GMT seconds of a slider position; 0 for an empty list or a position outside the range. With a
    // total of 0 every position in range is the first recorded second.
    std::uint32_t position_to_time(std::int64_t position) const;
    // The slider position of a time; -1 for an empty list or a time outside the recorded span; a time
    // in a gap between spans gives the maximum.
    std::int64_t time_to_position(std::int64_t seconds) const;

    std::int64_t total() const { return total_; }
    std::int64_t minimum() const { return minimum_; }
    std::int64_t maximum() const { return maximum_; }
    const std::vector<index_segment>& segments() const { return segments_; }

private:
    static std::int64_t length_of(const index_segment& s) {
        return static_cast<std::int64_t>(s.last_second) - static_cast<std::int64_t>(s.first_second);
    }
    std::vector<index_segment> segments_;
    std::int64_t total_ = 0;
    std::int64_t minimum_ = 0;
    std::int64_t maximum_ = 0;
};
