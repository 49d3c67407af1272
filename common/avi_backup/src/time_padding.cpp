#include "avi_backup/time_padding.h"

namespace avi_backup {

void time_padding::start(int rate) {
    rate_ = rate > 0 ? static_cast<std::uint64_t>(rate) : 0;
    counting_ = false;
    samples_ = 0;
}

std::uint32_t time_padding::before_picture(std::uint64_t ms) {
    std::uint64_t pairs = 0;
    if (!counting_ || ms < last_ms_ || ms - last_ms_ > padded_gap_ms) {
        counting_ = true;
        base_ms_ = ms;
        base_sample_ = samples_;
    } else if (rate_ != 0) {
        // The sample the picture's time falls on, rounded to the nearest: rate / 100 a second.
        const std::uint64_t due = base_sample_ + ((ms - base_ms_) * rate_ + 50000) / 100000;
        pairs = due > samples_ ? due - samples_ : 0;
    }
    last_ms_ = ms;
    samples_ += pairs + 1;
    return static_cast<std::uint32_t>(pairs);
}

} // namespace avi_backup
