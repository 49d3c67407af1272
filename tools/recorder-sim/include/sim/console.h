#pragma once
// Commands that script the running simulator, one per line (the program reads them from its
// standard input with --console): notifications and events of the MPEG-4 recorder, the H.264
// recorder's live status, and both recorders going silent, coming back or dropping their clients.
//
//   notify CODE VALUE1 VALUE2      an MPEG-4 notification (101 closed, 104, 106, 107, 109, 110, 111, 112)
//   event CATEGORY SUB VALUE       an MPEG-4 event, followed by notification 102
//   live KEY=BITS ...              H.264 live status: motion, vloss, alarm, out (one digit per channel)
//   silent | resume                both recorders' streams stop / flow again (the connections stay)
//   drop                           both recorders close their stream connections
//   clock +S | -S | stand | run    the H.264 recorder's hostile personality (sim/hostile.h): its
//   trickle MS, keepopen on|off,   stream clock jumps or stands, HTTP replies trickle or come
//   foreign on|off, flood N [B],   without a length, '$' messages on foreign channels, key floods,
//   thin N                         only every Nth round of its looping clip sent

#include "sim/mpeg4_recorder.h"
#include "sim/recorder.h"

#include <string>

namespace sim {

class console {
public:
    console(recorder& h264, mpeg4_recorder& mpeg4) : h264_(h264), mpeg4_(mpeg4) {}
    // Carries out one line; false (nothing done) when it is not a command above.
    bool run(const std::string& line);

private:
    recorder& h264_;
    mpeg4_recorder& mpeg4_;
};

} // namespace sim
