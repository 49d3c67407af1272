#pragma once
// What a simulated recorder recorded, as spans per channel, and a playback of them as a recorder
// plays its disk: from the asked time in the asked direction, only the channels that recorded then,
// over what was not recorded to the next recording, until the asked range holds no more. Both
// recorders play from it; the time lines, the record log and the backups come from the same spans.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sim {

// A stretch of recording on one channel, [from, to) in GMT seconds.
struct recorded_span {
    int channel = 0;
    std::int64_t from = 0;
    std::int64_t to = 0;
    int type = 1; // 1..6 as the recorder reports it
};

// Whether `channel` recorded at `ms` (GMT milliseconds).
bool recorded_at(const std::vector<recorded_span>& spans, int channel, std::int64_t ms);

// The type of a span of `channel` that touches [from, to) (GMT seconds); 0 when none does: a time
// line's slot.
int recorded_type(const std::vector<recorded_span>& spans, int channel, std::int64_t from, std::int64_t to);

// Channels 0..channels-1 recorded the `hours` hours up to `now` (GMT seconds).
std::vector<recorded_span> last_hours(int hours, int channels, std::int64_t now);

struct playback_request {
    std::uint32_t mask = 0; // one bit per channel asked for
    std::int64_t from = 0;  // GMT seconds: the range's earlier end
    std::int64_t to = 0;    // its later end, the whole second included
    bool forward = true;    // forward from `from`, or backward from `to`
    int speed = 1;          // 1..64 times the recorded rate
};

// A frame of a playback: a marker or a picture of a channel, at its recorded time.
struct playback_frame {
    enum kinds { inter = 0, key = 1, begin = 3, gone = 4, end = 8, none = 9 };
    int kind = end;  // begin: the channel's data starts; gone: it ends; none: no channel has data
    int channel = 0; // of begin, gone and pictures
    std::int64_t ms = 0;
    std::size_t picture = 0; // a picture's place in the channel's clip
};

// One playback over a table of spans, of a recording of `rate` pictures a second (frame number = GMT
// milliseconds x rate / 1000). Its pictures are those of a clip of `clip_rate` pictures a second (the
// recording's own rate when 0) looping on the clock: a frame shows the clip's picture of its time
// (picture n at clip frame n modulo the clip's length), so a slower recording skips pictures of the
// clip; `key` says which of the clip's pictures are key pictures. A channel starts at a key picture;
// backward, a recorder sends key pictures alone.
class playback {
public:
    playback(std::vector<recorded_span> spans, playback_request request, int rate, std::vector<bool> key,
             int clip_rate = 0);

    // The frames of the next step; nothing once the end was given.
    std::vector<playback_frame> step();
    bool ended() const { return ended_; }
    // How long a step lasts when a picture of the clip lasts `picture_us` at speed 1.
    std::int64_t step_us(std::int64_t picture_us) const;

private:
    std::int64_t ms_of(std::int64_t frame) const;
    // The clip's picture a frame shows.
    std::size_t picture_at(std::int64_t frame) const;
    bool key_at(std::int64_t frame) const;
    bool in_range(std::int64_t frame) const;
    bool any_recorded(std::int64_t frame) const;
    // Moves to the next key picture in the direction of play (this one when it is one).
    void to_key();
    // Finds, from the current frame on, the next one some asked channel recorded; false at the end.
    bool seek(std::vector<playback_frame>& out);
    void end_channels(std::vector<playback_frame>& out, std::int64_t ms);

    std::vector<recorded_span> spans_;
    playback_request request_;
    int rate_;
    int clip_rate_;
    std::vector<bool> key_;
    std::int64_t frame_ = 0;
    bool played_ = false;
    bool ended_ = false;
    std::uint32_t active_ = 0; // channels whose data began and did not end
};

} // namespace sim
