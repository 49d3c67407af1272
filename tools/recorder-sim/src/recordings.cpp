/*
 * Decides what a set of recorded time spans holds and plays them back one step at a time. A
 * playback counts frames at the recording's rate: the constructor turns the requested seconds into
 * a first frame, and each step() lets seek() jump over gaps, then lists what the wanted channels
 * show at that frame and moves on. Pictures come from a looping clip, so frames are mapped to clip
 * pictures, and a channel may begin only on a key picture. The caller waits step_us() between
 * steps until ended.
 */
#include "sim/recordings.h"

#include <algorithm>
#include <limits>

namespace sim {

// Spans are in seconds and exclude their end: one from 10 to 20 holds 10000 ms but not 20000.
bool recorded_at(const std::vector<recorded_span>& spans, int channel, std::int64_t ms) {
    return std::any_of(spans.begin(), spans.end(), [&](const recorded_span& s) {
        return s.channel == channel && s.from * 1000 <= ms && ms < s.to * 1000;
    });
}

// The first overlapping span in list order decides, and spans that only touch the range do not
// count. 0 means nothing is recorded there.
int recorded_type(const std::vector<recorded_span>& spans, int channel, std::int64_t from, std::int64_t to) {
    for (const recorded_span& s : spans) {
        if (s.channel == channel && s.from < to && s.to > from)
            return s.type;
    }
    return 0;
}

std::vector<recorded_span> last_hours(int hours, int channels, std::int64_t now) {
    std::vector<recorded_span> out;
    for (int channel = 0; channel < channels; ++channel)
        out.push_back({channel, now - hours * 3600LL, now, 1});
    return out;
}

playback::playback(std::vector<recorded_span> spans, playback_request request, int rate,
                   std::vector<bool> key, int clip_rate)
    : spans_(std::move(spans)), request_(request), rate_(std::max(1, rate)),
      clip_rate_(clip_rate > 0 ? clip_rate : rate_), key_(std::move(key)) {
    // A missing speed arrives as 0; step_us() divides by this, so it must be at least 1.
    request_.speed = std::clamp(request_.speed, 1, 64);
    if (key_.empty())
        key_.push_back(true);
    // The channel bounds are tested before the shift, which would be undefined for a channel
    // outside 0 to 31.
    std::erase_if(spans_, [&](const recorded_span& s) {
        return s.channel < 0 || s.channel > 31 || (request_.mask >> s.channel & 1) == 0 || s.to <= s.from;
    });
    // The first frame at or after the start forward, the last at or before it backward.
    if (request_.forward) {
        frame_ = (request_.from * 1000 * rate_ + 999) / 1000;
    } else {
        // With an end of 2 s at 30 frames a second this gives (60030 + 999) / 1000 - 1 = 60, the
        // frame at exactly 2000 ms.
        frame_ = ((request_.to * 1000 + 1) * rate_ + 999) / 1000 - 1;
    }
    to_key();
}

std::int64_t playback::ms_of(std::int64_t frame) const {
    return frame * 1000 / rate_;
}

// Scales the frame to the clip's rate and wraps it into the loop: at 15 frames a second with a 30
// a second clip, frame 5 shows picture 10. Negative frames round down, so they wrap to the clip's
// end.
std::size_t playback::picture_at(std::int64_t frame) const {
    const auto n = static_cast<std::int64_t>(key_.size());
    std::int64_t clip_frame = frame * clip_rate_;
    clip_frame = clip_frame >= 0 ? clip_frame / rate_ : -((-clip_frame + rate_ - 1) / rate_);
    return static_cast<std::size_t>((clip_frame % n + n) % n);
}

bool playback::key_at(std::int64_t frame) const {
    return key_[picture_at(frame)];
}

// The end second counts in full, hence the + 1.
bool playback::in_range(std::int64_t frame) const {
    const std::int64_t ms = ms_of(frame);
    return ms >= request_.from * 1000 && ms < (request_.to + 1) * 1000;
}

bool playback::any_recorded(std::int64_t frame) const {
    const std::int64_t ms = ms_of(frame);
    return std::any_of(spans_.begin(), spans_.end(),
                       [&](const recorded_span& s) { return s.from * 1000 <= ms && ms < s.to * 1000; });
}

void playback::to_key() {
    // A loop of the clip holds a key picture, and lasts this many frames of the recording at most.
    const std::int64_t loop = static_cast<std::int64_t>(key_.size()) * rate_ / clip_rate_ + 1;
    for (std::int64_t i = 0; i < loop && !key_at(frame_); ++i)
        frame_ += request_.forward ? 1 : -1;
}

// Clearing active_ makes each channel begin again, on a key picture, after the gap.
void playback::end_channels(std::vector<playback_frame>& out, std::int64_t ms) {
    for (int channel = 0; channel < 32; ++channel) {
        if (active_ >> channel & 1)
            out.push_back({playback_frame::gone, channel, ms, 0});
    }
    active_ = 0;
}

bool playback::seek(std::vector<playback_frame>& out) {
    // Every jump lands past a span boundary it has not passed before, so the spans bound the loop.
    for (std::size_t jumps = 0; jumps <= 2 * spans_.size() + 1; ++jumps) {
        if (!in_range(frame_))
            return false;
        if (any_recorded(frame_))
            return true;
        const std::int64_t ms = ms_of(frame_);
        if (request_.forward) {
            std::int64_t next = std::numeric_limits<std::int64_t>::max();
            for (const recorded_span& s : spans_) {
                if (s.from * 1000 > ms)
                    next = std::min(next, s.from * 1000);
            }
            if (next == std::numeric_limits<std::int64_t>::max())
                return false;
            end_channels(out, ms);
            // Rounded up, so the frame does not fall before the span's start.
            frame_ = (next * rate_ + 999) / 1000;
        } else {
            std::int64_t next = std::numeric_limits<std::int64_t>::min();
            for (const recorded_span& s : spans_) {
                if (s.to * 1000 <= ms)
                    next = std::max(next, s.to * 1000 - 1);
            }
            if (next == std::numeric_limits<std::int64_t>::min())
                return false;
            end_channels(out, ms);
            frame_ = ((next + 1) * rate_ + 999) / 1000 - 1;
        }
        // This may walk out of the span just reached, which is why the loop checks the frame
        // again.
        to_key();
    }
    return false;
}

std::vector<playback_frame> playback::step() {
    std::vector<playback_frame> out;
    if (ended_)
        return out;
    if (!seek(out)) {
        const std::int64_t ms = ms_of(frame_);
        end_channels(out, ms);
        if (!played_)
            out.push_back({playback_frame::none, 0, ms, 0});
        out.push_back({playback_frame::end, 0, ms, 0});
        ended_ = true;
        return out;
    }
    const std::int64_t ms = ms_of(frame_);
    const bool key = key_at(frame_);
    const std::size_t picture = picture_at(frame_);
    for (int channel = 0; channel < 32; ++channel) {
        if ((request_.mask >> channel & 1) == 0)
            continue;
        const std::uint32_t bit = 1u << channel;
        const bool recorded = recorded_at(spans_, channel, ms);
        // A channel whose recording starts between two key pictures stays silent until the next
        // one.
        if (recorded && (active_ & bit) == 0 && key) {
            out.push_back({playback_frame::begin, channel, ms, 0});
            active_ |= bit;
        }
        if (recorded && (active_ & bit) != 0) {
            out.push_back({key ? playback_frame::key : playback_frame::inter, channel, ms, picture});
        } else if (!recorded && (active_ & bit) != 0) {
            out.push_back({playback_frame::gone, channel, ms, 0});
            active_ &= ~bit;
        }
    }
    played_ = true;
    frame_ += request_.forward ? 1 : -1;
    // Backward play goes from key picture to key picture, since the ones between need their
    // predecessors to decode.
    if (!request_.forward)
        to_key();
    return out;
}

// A backward step spans several frames, so it lasts longer. With 60 clip pictures, 2 of them key,
// a clip rate of 30 and a recording rate of 15, it covers 60 * 15 / (2 * 30) = 15 pictures.
std::int64_t playback::step_us(std::int64_t picture_us) const {
    std::int64_t pictures = 1;
    if (!request_.forward) {
        // The frames of the recording from one key picture to the next.
        const auto keys = std::count(key_.begin(), key_.end(), true);
        pictures = std::max<std::int64_t>(1, static_cast<std::int64_t>(key_.size()) * rate_ /
                                                 (std::max<std::int64_t>(1, keys) * clip_rate_));
    }
    return picture_us * pictures / request_.speed;
}

} // namespace sim
