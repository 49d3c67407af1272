#pragma once
// The agents' stream operations as the main dialog calls them. The stream threads land in the agent
// separately; until an agent offers an operation, the call reports that nothing was started.

#include "agent/zuDVRAgent.h"

namespace maindlg::streams {

template <class A> int play_live(A& a, int mask, int audio) {
    if constexpr (requires { a.playLiveStream(mask, audio, 0); })
        return a.playLiveStream(mask, audio, 0);
    else
        return -1;
}

template <class A>
int play_search(A& a, _sDVR_DTIME& from, _sDVR_DTIME& to, int mask, int forward, int speed) {
    if constexpr (requires { a.playSearchStream(&from, &to, mask, 0xFFFF, forward, speed, 0); })
        return a.playSearchStream(&from, &to, mask, 0xFFFF, forward, speed, 0);
    else if constexpr (requires { a.playSearchStream(from, to, mask, 0xFFFF, forward, speed, 0); })
        return a.playSearchStream(from, to, mask, 0xFFFF, forward, speed, 0);
    else
        return -1;
}

template <class A> void stop_live(A& a) {
    if constexpr (requires { a.stopLiveStream(); })
        a.stopLiveStream();
}

template <class A> void stop_search(A& a) {
    if constexpr (requires { a.stopSearchStream(); })
        a.stopSearchStream();
}

template <class A> void update_camera_info(A& a) {
    if constexpr (requires { a.updateCameraInfo(); })
        a.updateCameraInfo();
}

} // namespace maindlg::streams
