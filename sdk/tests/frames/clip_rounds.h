#pragma once
// A round of the simulated recorder's looping clips, one frame a channel, queued for delivery as the
// receive thread would queue it, stamped with the round's own time at `rate` rounds a second.

#include "frame_delivery.h"

#include "sim/recorder.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace clip_rounds {

inline void queue_round(tirvan::frame_delivery& d, const std::vector<std::vector<sim::media_frame>>& clips,
                        long round, int rate) {
    const std::int64_t ms = static_cast<std::int64_t>(round) * 1000 / rate;
    for (std::size_t ch = 0; ch < clips.size(); ++ch) {
        const sim::media_frame& f = clips[ch][static_cast<std::size_t>(round) % clips[ch].size()];
        _sZRV_FRAME_HEADER h{};
        h.channel = static_cast<BYTE>(ch);
        h.stream_type = f.stream_type;
        h.frame_kind = f.kind;
        h.resolution = f.resolution;
        h.rate = f.rate;
        h.gmt_time = static_cast<DWORD>(1700000000 + ms / 1000);
        h.count_5ms = static_cast<BYTE>(ms % 1000 / 5);
        h.sequence = static_cast<DWORD>(round + 1);
        h.payload_size = static_cast<DWORD>(f.payload.size());
        d.queueFrame(h, reinterpret_cast<const BYTE*>(f.payload.data()), 13, 0);
    }
}

} // namespace clip_rounds
