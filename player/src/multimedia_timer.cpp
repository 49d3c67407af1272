#include "multimedia_timer.h"

int multimedia_timer::start(UINT delay, UINT resolution, LPTIMECALLBACK callback, DWORD_PTR user) {
    m_id = static_cast<int>(timeSetEvent(delay, resolution, callback, user, TIME_PERIODIC));
    return m_id;
}

MMRESULT multimedia_timer::stop(int id) {
    const int which = id == -1 ? m_id : id;
    if (which == m_id)
        m_id = -1;
    return timeKillEvent(static_cast<UINT>(which));
}
