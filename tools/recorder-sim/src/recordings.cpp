#include "sim/recordings.h"

#include <algorithm>
#include <limits>

namespace sim {

bool recorded_at(const std::vector<recorded_span>& spans, int channel, std::int64_t ms) {
    return std::any_of(spans.begin(), spans.end(), [&](const recorded_span& s) {
        return s.channel == channel && s.from * 1000 <= ms && ms < s.to * 1000;
    });
}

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
                   std::vector<bool> key)
    : spans_(std::move(spans)), request_(request), rate_(std::max(1, rate)), key_(std::move(key)) {
    request_.speed = std::clamp(request_.speed, 1, 64);
    if (key_.empty())
        key_.push_back(true);
    std::erase_if(spans_, [&](const recorded_span& s) {
        return s.channel < 0 || s.channel > 31 || (request_.mask >> s.channel & 1) == 0 || s.to <= s.from;
    });
    // The first frame at or after the start forward, the last at or before it backward.
    if (request_.forward) {
        frame_ = (request_.from * 1000 * rate_ + 999) / 1000;
    } else {
        frame_ = ((request_.to * 1000 + 1) * rate_ + 999) / 1000 - 1;
    }
    to_key();
}

std::int64_t playback::ms_of(std::int64_t frame) const {
    return frame * 1000 / rate_;
}

bool playback::key_at(std::int64_t frame) const {
    const auto n = static_cast<std::int64_t>(key_.size());
    return key_[static_cast<std::size_t>((frame % n + n) % n)];
}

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
    for (std::size_t i = 0; i < key_.size() && !key_at(frame_); ++i)
        frame_ += request_.forward ? 1 : -1;
}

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
    const auto n = static_cast<std::int64_t>(key_.size());
    const auto picture = static_cast<std::size_t>((frame_ % n + n) % n);
    for (int channel = 0; channel < 32; ++channel) {
        if ((request_.mask >> channel & 1) == 0)
            continue;
        const std::uint32_t bit = 1u << channel;
        const bool recorded = recorded_at(spans_, channel, ms);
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
    if (!request_.forward)
        to_key();
    return out;
}

std::int64_t playback::step_us(std::int64_t picture_us) const {
    std::int64_t pictures = 1;
    if (!request_.forward) {
        const auto keys = std::count(key_.begin(), key_.end(), true);
        pictures = std::max<std::int64_t>(1, static_cast<std::int64_t>(key_.size()) /
                                                 std::max<std::int64_t>(1, keys));
    }
    return picture_us * pictures / request_.speed;
}

} // namespace sim
