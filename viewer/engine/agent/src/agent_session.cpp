// The clock of one session of an agent.
#include "agent/agent_session.h"

#include <ctime>

std::optional<std::int32_t> agent_session::recorderNow() const {
    const std::int64_t offset = m_clockOffset.load();
    if (offset == unread) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(static_cast<std::int64_t>(std::time(nullptr)) + offset);
}

// Keeps the difference rather than the time itself: a recorder at 1000 read when this machine
// shows 940 stores 60, which recorderNow adds to local time.
void agent_session::clockRead(std::int32_t recorderSeconds) {
    m_clockOffset =
        static_cast<std::int64_t>(recorderSeconds) - static_cast<std::int64_t>(std::time(nullptr));
}
