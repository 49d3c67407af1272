#pragma once
// A live status and user rights that tests script over what the simulated recorder answers from its
// accounts and state, for every login alike.

#include "sim/recorder.h"

#include <map>
#include <string>

namespace sim {

struct live_status {
    // One character per channel, "1" active; the channel count is the length of `motion`.
    std::string alarm = "0000";
    std::string motion = "0000";
    std::string vloss = "0000";
    std::string alarm_out = "0000";
    std::string recording = "RRRR"; // sent as it stands, so it may carry %XX escapes
    std::string login_user = "admin";
    std::string login_group = "ADMIN";
    // The rights (archman, ptzusr, ...) and any disk, system or setting value, sent as they stand.
    std::map<std::string, std::string> values = {
        {"archman", "1"},   {"archusr", "0"},  {"ptzman", "1"},   {"ptzusr", "0"},    {"remoteman", "1"},
        {"remoteusr", "1"}, {"setupman", "0"}, {"setupusr", "0"}, {"searchman", "1"}, {"searchusr", "1"}};
};

// Answers the live-status and user-authority queries with `status` in place of what the recorder
// would answer, whoever logged in. Keys set by an earlier call and absent now keep their old values.
void set_live_status(recorder& r, const live_status& status);

} // namespace sim
