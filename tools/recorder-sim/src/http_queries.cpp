/*
 * Answers the recorder's HTTP queries out of its state and turns option texts into parts of that
 * state. A query is chosen by its api name and fills a map of text values, with the time taken
 * from one clock function shared by the answers that report it. Alarm output commands are the one
 * thing here that changes the state. No lock is taken, so the caller has to keep the state from
 * changing during a call.
 */
#include "sim/recorder_state.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>

namespace sim {

namespace {

// A missing or empty field gives the fallback. Text that is there is read up to its first
// non-digit, so "12x" is 12 and "x" is 0, not the fallback.
long long number(const std::map<std::string, std::string>& form, const std::string& key,
                 long long fallback = 0) {
    auto it = form.find(key);
    if (it == form.end() || it->second.empty()) {
        return fallback;
    }
    return std::strtoll(it->second.c_str(), nullptr, 10);
}

void time_line(const recorder_state& state, const std::map<std::string, std::string>& form,
               std::map<std::string, std::string>& values) {
    long long start = number(form, "start_time");
    // A resolution of at least 1 keeps a slot from having no width, and the cap on the count
    // limits the answer to 160000 digits for 16 channels.
    long long resolution = std::max(1LL, number(form, "resolution", 1));
    long long count = std::clamp(number(form, "count"), 0LL, 10000LL);
    int channels = std::clamp(state.channels, 0, 16);
    std::string slots;
    // One digit per slot, with the slots of a channel side by side: for 2 channels of 3 slots,
    // slot 1 of channel 1 is at index 4. From start 100 at resolution 60, slot 2 covers 220 to
    // 280. The clamp keeps a type to a single digit.
    for (int channel = 0; channel < channels; ++channel) {
        for (long long s = 0; s < count; ++s) {
            long long from = start + s * resolution;
            long long to = from + resolution;
            slots +=
                static_cast<char>('0' + std::clamp(recorded_type(state.recordings, channel, from, to), 0, 9));
        }
    }
    // Counts the digits of all channels together, so 2 channels of 3 slots report 6.
    values["tl_count"] = std::to_string(slots.size());
    values["RTRes"] = slots;
}

void event_log(const recorder_state& state, const std::map<std::string, std::string>& form,
               std::map<std::string, std::string>& values) {
    // The numeric value of a log entry's category picks its form key from this list, so the order
    // must follow that enumeration and the spellings must match the request.
    static const char* const flags[] = {"systemevent", "smartevent",  "alarmvent", "vlossevent",
                                        "recordevent", "motionevent", "setupevent"};
    long long from = number(form, "start_time") * 1000 + number(form, "start_time_msec");
    // The end takes in its whole second: an end_time of 20 reaches 20999 ms.
    long long to = number(form, "end_time") * 1000 + 999;
    std::vector<const log_entry*> found;
    for (const auto& e : state.logs) {
        long long at = e.gmt * 1000 + e.msec;
        // A category counts when its flag is in the form and not zero, so a request without flags
        // finds nothing.
        if (at >= from && at <= to && number(form, flags[static_cast<int>(e.category)]) != 0) {
            found.push_back(&e);
        }
    }
    // logsort=1: newest first.
    bool newest_first = number(form, "logsort") == 1;
    // The stable sort keeps entries of the same millisecond in their logged order, whichever way
    // the list runs.
    std::stable_sort(found.begin(), found.end(), [newest_first](const log_entry* a, const log_entry* b) {
        long long ta = a->gmt * 1000 + a->msec;
        long long tb = b->gmt * 1000 + b->msec;
        return newest_first ? ta > tb : ta < tb;
    });
    values["result_count"] = std::to_string(found.size());
    for (std::size_t n = 0; n < found.size(); ++n) {
        const log_entry& e = *found[n];
        // The free text goes last, so dots inside it do not shift the three numbers before it.
        values["log" + std::to_string(n)] = std::to_string(e.type) + "." + std::to_string(e.value) + "." +
                                            std::to_string(e.sub_value) + "." + e.text;
        values["date" + std::to_string(n)] = std::to_string(e.gmt) + "." + std::to_string(e.msec);
    }
}

// Both groups' rights under the keys the recorder reports them with: the manager group's end in
// "man", the user group's in "usr".
void rights(const recorder_state& state, std::map<std::string, std::string>& values) {
    // Each row ties a reported key to the right behind it, and the loop reads that right from both
    // groups; a new right needs one row. Note that backup is reported as "arch" and live as
    // "remote".
    const struct {
        const char* key;
        bool group_rights::*right;
    } keys[] = {{"arch", &group_rights::backup},
                {"ptz", &group_rights::ptz},
                {"remote", &group_rights::live},
                {"setup", &group_rights::setup},
                {"search", &group_rights::search}};
    for (const auto& k : keys) {
        values[std::string(k.key) + "man"] = state.manager_rights.*k.right ? "1" : "0";
        values[std::string(k.key) + "usr"] = state.user_rights.*k.right ? "1" : "0";
    }
}

void live_status(const recorder_state& state, std::map<std::string, std::string>& values) {
    const auto channels = static_cast<std::size_t>(std::clamp(state.channels, 1, 16));
    const live_state& live = state.live;
    // An empty text stands for a zero on each channel; a text that was set goes out as it is, at
    // its own length.
    const auto bits = [&](const std::string& text) {
        return text.empty() ? std::string(channels, '0') : text;
    };
    values["act_alarm"] = bits(live.alarm);
    values["act_motion"] = bits(live.motion);
    values["act_vloss"] = bits(live.vloss);
    values["act_alarm_out"] = bits(live.alarm_out);
    values["act_recording"] = live.recording.empty() ? std::string(channels, 'R') : live.recording;
    // Coming after the fields above, these values can replace them, but not the time set below.
    for (const auto& [key, value] : live.values)
        values[key] = value;
    values["curr_gmttime"] = std::to_string(recorder_clock(state));
}

} // namespace

// A set clock is a fixed time and ignores the offset; otherwise the host's time runs on, moved by
// the offset in seconds.
std::int64_t recorder_clock(const recorder_state& state) {
    return state.clock ? *state.clock : static_cast<std::int64_t>(std::time(nullptr)) + state.clock_offset;
}

bool apply_command(recorder_state& state, const std::string& api,
                   const std::map<std::string, std::string>& form) {
    const auto channels = static_cast<std::size_t>(std::clamp(state.channels, 1, 16));
    // The fallback of -1 makes a missing "on" fail the check below instead of passing for "off".
    const long long on = number(form, "on", -1);
    if ((api != "set_live.live.alarm" && api != "set_live.live.alarm_mask") || (on != 0 && on != 1))
        return false;
    // Works on a copy, so a refused command leaves the outputs alone. The resize brings it to one
    // digit per channel, filling with zeros, which lets it be indexed by channel below.
    std::string outputs = state.live.alarm_out;
    outputs.resize(channels, '0');
    if (api == "set_live.live.alarm") {
        const long long channel = number(form, "channel", -1);
        if (channel < 0 || channel >= static_cast<long long>(channels))
            return false;
        outputs[static_cast<std::size_t>(channel)] = on != 0 ? '1' : '0';
    } else {
        // One digit a channel, channel 1 first; every output marked takes the state asked for.
        const auto mask = form.find("channel_mask");
        if (mask == form.end() || mask->second.find_first_not_of("01") != std::string::npos)
            return false;
        // Unmarked outputs keep their state: with 0110 on, the mask 0100 and on=0 leave 0010. A
        // short mask leaves the remaining channels alone, and digits past the last channel are
        // ignored.
        for (std::size_t n = 0; n < channels && n < mask->second.size(); ++n)
            if (mask->second[n] == '1')
                outputs[n] = on != 0 ? '1' : '0';
    }
    state.live.alarm_out = outputs;
    return true;
}

// "none" stands by itself; inside a list it is an unknown word and refuses the whole, as does an
// empty word. An empty list is therefore refused and does not mean "no rights".
std::optional<group_rights> parse_rights(const std::string& list) {
    group_rights out{false, false, false, false, false};
    if (list == "none")
        return out;
    std::size_t at = 0;
    while (at <= list.size()) {
        const std::size_t comma = std::min(list.find(',', at), list.size());
        const std::string word = list.substr(at, comma - at);
        if (word == "live")
            out.live = true;
        else if (word == "search")
            out.search = true;
        else if (word == "backup")
            out.backup = true;
        else if (word == "setup")
            out.setup = true;
        else if (word == "ptz")
            out.ptz = true;
        else
            return std::nullopt;
        at = comma + 1;
    }
    return out;
}

// Encodes spaces and nothing else; other characters pass through unchanged.
std::string camera_title(const std::string& text) {
    std::string out;
    for (char c : text)
        out += c == ' ' ? std::string("%20") : std::string(1, c);
    return out;
}

// Returns sixteen names whatever the list holds: "Door,,Yard" gives Door, CAM 2, Yard, CAM 4 and
// so on, and names past the sixteenth are dropped.
std::vector<std::string> camera_titles(const std::string& list) {
    std::vector<std::string> out;
    std::size_t at = 0;
    for (int n = 1; n <= 16; ++n) {
        std::string name;
        if (at <= list.size() && !list.empty()) {
            const std::size_t comma = std::min(list.find(',', at), list.size());
            name = list.substr(at, comma - at);
            at = comma + 1;
        }
        out.push_back(name.empty() ? "CAM " + std::to_string(n) : name);
    }
    return out;
}

// False means the api is not answered here, and values is then untouched. The live status and the
// user's rights need a login; with a null one they count as unknown.
bool answer_query(const recorder_state& state, const std::string& api,
                  const std::map<std::string, std::string>& form, std::map<std::string, std::string>& values,
                  const account* login) {
    if (api == "get_setup.system.datetime") {
        const std::int64_t now = recorder_clock(state);
        values["dataformat"] = std::to_string(state.date_format);
        values["timeformat"] = std::to_string(state.time_format);
        values["timezone"] = std::to_string(state.timezone);
        values["dst"] = std::to_string(state.dst);
        values["curr_gmttime"] = std::to_string(now);
    } else if (api == "get_setup.system.manage") {
        values["hwver"] = state.hwver;
        values["swver"] = state.swver;
        values["vstype"] = state.vstype;
    } else if (api == "get_setup.camera.camera") {
        for (std::size_t n = 0; n < state.cameras.size() && n < 16; ++n) {
            values["cam_title" + std::to_string(n)] = state.cameras[n].title;
            values["covert" + std::to_string(n)] = state.cameras[n].covert;
        }
    } else if (api == "search.timeline") {
        time_line(state, form, values);
    } else if (api == "search.eventlog") {
        event_log(state, form, values);
    } else if ((api == "get_live.live.status" || api == "get_setup.usr.usrauthority") && login != nullptr) {
        // Both queries report the login and the rights; the live flags come with the status alone.
        if (api == "get_live.live.status")
            live_status(state, values);
        values["login_user"] = login->user;
        values["login_group"] = login->group;
        rights(state, values);
    } else if (api == "set_live.live.ptz") {
        // Taken as done; the viewer reads no answer of it.
    } else {
        return false;
    }
    return true;
}

} // namespace sim
