#pragma once
// The live status and user rights a simulated recorder reports, as tests script them, and the
// live commands (alarm inputs and outputs, PTZ) it accepts.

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
    // Disk, system and setting values and the rights (archman, ptzusr, ...), sent as they stand.
    std::map<std::string, std::string> values = {
        {"record_fps", "30"}, {"net_client", "1"}, {"disk_used", "120"}, {"disk_total", "500"},
        {"disk_full", "0"},   {"disk_smart", "0"}, {"fs_online", "1"},   {"dvr_status", "0"},
        {"archman", "1"},     {"archusr", "0"},    {"ptzman", "1"},      {"ptzusr", "0"},
        {"remoteman", "1"},   {"remoteusr", "1"},  {"setupman", "0"},    {"setupusr", "0"},
        {"searchman", "1"},   {"searchusr", "1"}};
};

// Answers the live-status and user-authority queries from `status` and accepts the live commands.
// Keys set by an earlier call and absent now keep their old values.
void set_live_status(recorder& r, const live_status& status);

} // namespace sim
