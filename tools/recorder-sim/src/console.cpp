/*
 * Reads one line of text as a command and applies it to the two servers held in h264_ and mpeg4_.
 * The line is first offered whole to the hostile modes, then matched by its first word. A true
 * result means it was understood and carried out; a false one leaves both servers as they were,
 * since arguments are checked before anything is set.
 */
#include "sim/console.h"

#include <sstream>
#include <vector>

namespace sim {

namespace {

bool digits_only(const std::string& bits) {
    return !bits.empty() && bits.size() <= 16 && bits.find_first_not_of("01") == std::string::npos;
}

} // namespace

bool console::run(const std::string& line) {
    std::istringstream in(line);
    std::string word;
    if (!(in >> word)) {
        return false;
    }
    // The parser gets a copy of the modes, so a line it refuses changes nothing and goes on to the
    // commands below.
    if (hostile_modes modes = h264_.hostile(); hostile_command(line, modes)) {
        h264_.set_hostile(modes);
        return true;
    }
    if (word == "notify") {
        int code = 0, v1 = 0, v2 = 0;
        if (!(in >> code >> v1 >> v2)) {
            return false;
        }
        mpeg4_.push_notify(code, v1, v2);
        return true;
    }
    if (word == "event") {
        int category = 0, sub = 0, value = 0;
        // These bounds keep the casts to 16 bits lossless; 65536 would otherwise turn into 0.
        if (!(in >> category >> sub >> value) || category < 0 || category > 0xFFFF || sub < 0 ||
            sub > 0xFFFF) {
            return false;
        }
        mpeg4_log e;
        // Stamped with the recorder's own clock, as a recorder stamps what happens.
        e.gmt = recorder_clock(mpeg4_.state());
        e.category = static_cast<std::uint16_t>(category);
        e.sub_category = static_cast<std::uint16_t>(sub);
        e.value = value;
        mpeg4_.push_event(e);
        return true;
    }
    if (word == "live") {
        // Pairs are gathered in a copy of the state, so one bad pair drops the whole line: "live
        // motion=01 vloss=2" sets nothing.
        recorder_state state = h264_.state();
        std::string pair;
        bool any = false;
        while (in >> pair) {
            const auto eq = pair.find('=');
            if (eq == std::string::npos || !digits_only(pair.substr(eq + 1))) {
                return false;
            }
            const std::string key = pair.substr(0, eq), bits = pair.substr(eq + 1);
            if (key == "motion") {
                state.live.motion = bits;
            } else if (key == "vloss") {
                state.live.vloss = bits;
            } else if (key == "alarm") {
                state.live.alarm = bits;
            } else if (key == "out") {
                state.live.alarm_out = bits;
            } else {
                return false;
            }
            any = true;
        }
        if (!any) {
            return false;
        }
        h264_.set_state(state);
        return true;
    }
    // The commands from here on take no argument, so "drop now" is refused.
    std::string rest;
    if (in >> rest) {
        return false;
    }
    if (word == "silent" || word == "resume") {
        const bool on = word == "resume";
        h264_.set_streaming(on);
        mpeg4_.set_stream_fault(on ? stream_fault::none : stream_fault::stall);
        return true;
    }
    if (word == "drop") {
        h264_.close_rtsp_connections();
        mpeg4_.set_stream_fault(stream_fault::close);
        return true;
    }
    return false;
}

} // namespace sim
