#pragma once
// The empty samples that keep a backup file's time. A player that goes by the video stream header's
// rate shows one video sample a period; pictures that come slower than that rate are kept at their own
// times by empty sample pairs written before them. The pairs are counted from the file's first picture,
// so no rounding adds up over a long file, and never more than a picture's own time asks for. No picture
// is dropped: one that comes early (a stream faster than the file's rate) is written at once, and the
// pairs of the pictures after it make up for it.

#include <cstdint>

namespace avi_backup {

class time_padding {
public:
    // Up to this gap between two pictures: a longer one (a recorder's clock set forward, a stream that
    // stood still) is left a gap, told by the pictures' own times, which the suite's player goes by;
    // filling a day's jump took a hundred megabytes of empty samples. A time that goes back (a clock
    // set back) pads nothing either. The count starts again at the picture after it.
    static constexpr std::uint64_t padded_gap_ms = 10000;

    // A new file of this video rate (1/100 frames a second; 0, an unknown rate, pads nothing).
    void start(int rate);
    // The empty pairs to write before a picture of this time (GMT milliseconds); the pairs and the
    // picture are counted as written.
    std::uint32_t before_picture(std::uint64_t ms);
    // An empty pair written for its own sake (a recorder's empty frame): a sample of the file's time.
    void empty_pair() { ++samples_; }

private:
    std::uint64_t rate_ = 0;
    bool counting_ = false;
    std::uint64_t base_ms_ = 0;     // the picture the count starts at
    std::uint64_t base_sample_ = 0; // and its video sample
    std::uint64_t last_ms_ = 0;     // the last picture's time
    std::uint64_t samples_ = 0;     // video samples written: pictures and empty ones
};

} // namespace avi_backup
