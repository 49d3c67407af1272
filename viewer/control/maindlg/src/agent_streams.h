#pragma once
// The agents' stream operations as the main dialog calls them. Until the agents' stream threads are
// part of the build, a start reports that nothing was started and a stop has nothing to stop.

#include "agent/zuDVRAgent.h"

namespace maindlg::streams {

inline int play_live(zuDVRAgent& a, int mask, int audio) {
#ifdef MAINDLG_AGENT_STREAMS
    return a.playLiveStream(mask, audio, 0);
#else
    (void)a, (void)mask, (void)audio;
    return -1;
#endif
}

inline int play_search(zuDVRAgent& a, const _sDVR_DTIME& from, const _sDVR_DTIME& to, int mask, int forward,
                       int speed) {
#ifdef MAINDLG_AGENT_STREAMS
    return a.playSearchStream(from, to, mask, 0xFFFF, forward, speed, 0);
#else
    (void)a, (void)from, (void)to, (void)mask, (void)forward, (void)speed;
    return -1;
#endif
}

inline void stop_live(zuDVRAgent& a) {
#ifdef MAINDLG_AGENT_STREAMS
    a.stopLiveStream();
#else
    (void)a;
#endif
}

inline void stop_search(zuDVRAgent& a) {
#ifdef MAINDLG_AGENT_STREAMS
    a.stopSearchStream();
#else
    (void)a;
#endif
}

// The camera titles and covert flags are read again by the agent when its streams start.
inline void update_camera_info(zuDVRAgent&) {}

} // namespace maindlg::streams
