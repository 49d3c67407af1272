#pragma once
// What a recorder in service logs besides its record events: restarts, logins and failed logins,
// clock and setup changes, alarm inputs and outputs, motion, video losses and disk events, one entry
// every ten minutes of a stretch of time, the cameras taken in turn. Each recorder logs them in its
// own codes, so the viewer's Log and Event Viewer find and name them.
#include "sim/mpeg4_recorder.h"
#include "sim/recorder_state.h"

#include <cstdint>
#include <vector>

namespace sim {

// The MPEG-4 recorder's entries of [from, to) (GMT seconds) for a recorder of `model` with `channels`
// cameras: the event codes of the families whose log is read in detail (VKA, VKD, QX), the system
// codes of the others. None shares the record events' category 16, from which the viewer reads the
// record map.
std::vector<mpeg4_log> mpeg4_service_log(int model, int channels, std::int64_t from, std::int64_t to);

// The H.264 recorder's entries of [from, to), each under the search category that finds it.
std::vector<log_entry> h264_service_log(int channels, std::int64_t from, std::int64_t to);

} // namespace sim
