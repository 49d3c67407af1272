/*
 * Copies one live_status into the values that two of the recorder's API answers report, so both
 * show the same login.
 */
#include "sim/live_status_state.h"

namespace sim {

void set_live_status(recorder& r, const live_status& status) {
    const char* const live = "get_live.live.status";
    const char* const authority = "get_setup.usr.usrauthority";
    r.set_value(live, "act_alarm", status.alarm);
    r.set_value(live, "act_motion", status.motion);
    r.set_value(live, "act_vloss", status.vloss);
    r.set_value(live, "act_alarm_out", status.alarm_out);
    r.set_value(live, "act_recording", status.recording);
    // The free-form values go in last, after the fixed keys, and into both answers.
    for (const char* api : {live, authority}) {
        r.set_value(api, "login_user", status.login_user);
        r.set_value(api, "login_group", status.login_group);
        for (const auto& [key, value] : status.values) {
            r.set_value(api, key, value);
        }
    }
}

} // namespace sim
