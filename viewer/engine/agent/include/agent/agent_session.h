#pragma once
// What an agent learned in one session with a recorder. Each connect makes a new record, so nothing
// an earlier recorder or login said (its clock, its rights and live status, its model, what was last
// asked of it) can be read in a later session; the record stays the agent's current one after its
// close, until the next connect.
//
// Threads: the connect thread fills the facts before the agent says connected; from then on they
// are read only. The clock and the quality mask are written from any of the agent's threads; the
// live-status memory, the alarm outputs and the record map belong to the thread of the main dialog
// that asks.

#include "TIRVANLIB.h"

#include <atomic>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

struct agent_session {
    // 16 channels x 96 quarter hours.
    static constexpr int record_map_size = 16 * 96;

    explicit agent_session(unsigned number) : serial(number) {}
    agent_session(const agent_session&) = delete;
    agent_session& operator=(const agent_session&) = delete;

    // Which of the agent's sessions this is: a keep-alive failure names it, so that one of an
    // earlier session is not taken for the loss of this one (H.264 ids are handed out again).
    const unsigned serial;

    // Read at the connect.
    int model = 0;
    int version = 0;
    std::string userId; // the entry's user id as 8-bit text
    _sZRV_SYSTEM_INFO systemInfo{};
    _sLIVESTATUS liveStatus{}; // the login's group and rights as the session began

    // The recorder's clock (GMT seconds) as it was read last in this session, carried on by this
    // machine's; nothing before a first read.
    std::optional<std::int32_t> recorderNow() const;
    void clockRead(std::int32_t recorderSeconds);

    // The live status bits last told, per kind (alarm output, video loss, motion, alarm input) and
    // channel: only a change becomes an event.
    int liveMemory[4][16] = {};
    int alarmOutputs = 0;
    unsigned char recordMap[record_map_size] = {};
    // The picture-quality mask last sent to this session's recorder (-1: none yet).
    std::atomic<int> qualityMask{-1};

private:
    static constexpr std::int64_t unread = std::numeric_limits<std::int64_t>::min();
    // The recorder's clock less this machine's, in seconds.
    std::atomic<std::int64_t> m_clockOffset{unread};
};
