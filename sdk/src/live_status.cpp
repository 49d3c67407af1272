// The live side of the recorder's HTTP API: live status, the user's rights, alarm inputs and
// outputs, PTZ commands and the address of the recorder's setup page.
#include "dvrsession.h"
#include "win/name_lookup.h"
#include "tirvan_settings.h"

#include "win/trace.h"

#include "win/winsock.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

constexpr int max_channels = 16;
constexpr std::size_t max_recording_text = 1023;

// The value of a per-channel state text, one character per channel, at most 16.
std::string channel_text(std::string_view reply, std::string_view key) {
    char value[max_channels + 1];
    if (dvrsession::getReplyValue(reply, key, value, sizeof(value), nullptr) < 0) {
        // Callers read a missing text as "off" for each channel.
        return {};
    }
    return value;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    // The cast to unsigned char keeps std::tolower defined for bytes above 127.
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    // Lets decodeRecording tell a stray '%' from an escape.
    return -1;
}

// Sixteen "1"/"0" characters of the low 16 bits, channel 16 first or channel 1 first.
std::string mask_text(unsigned mask, bool channel16_first) {
    std::string text(max_channels, '0');
    for (int bit = 0; bit < max_channels; ++bit) {
        if ((mask >> bit) & 1u) {
            // Mask 5 gives "0000000000000101" with channel 16 first and "1010000000000000" with
            // channel 1 first.
            text[static_cast<std::size_t>(channel16_first ? max_channels - 1 - bit : bit)] = '1';
        }
    }
    return text;
}

// The rights in the order both records keep them.
constexpr const char* right_keys[] = {"archman=",   "archusr=",  "ptzman=",   "ptzusr=",    "remoteman=",
                                      "remoteusr=", "setupman=", "setupusr=", "searchman=", "searchusr="};

// Reads the ten rights into the fields given in that order.
void read_rights(std::string_view reply, std::int32_t* const (&fields)[std::size(right_keys)]) {
    // The parameter is a reference to an array with as many fields as there are keys, so a list of
    // another length does not compile. The order is not checked: a caller that swaps two fields
    // swaps two rights.
    for (std::size_t n = 0; n < std::size(right_keys); ++n) {
        *fields[n] = dvrsession::replyInt(reply, right_keys[n]);
    }
}

} // namespace

// Compares the exact text, case included, so "admin" gives 0. Of the numeric forms "2" alone is
// known; "1" and "3" give 0 as well.
std::int32_t dvrsession::loginGroup(std::string_view text) {
    if (text == "ADMIN") {
        return 1;
    }
    if (text == "MANAGER" || text == "2") {
        return 2;
    }
    if (text == "USER") {
        return 3;
    }
    return 0; // unknown: no rights
}

// Turns percent escapes into bytes: "%41" becomes 4 * 16 + 1 = 65, 'A'. A '%' without two hex
// digits behind it is kept as it stands, so the characters after it keep their order. The result
// may hold zero bytes and has to be read by its size.
std::string dvrsession::decodeRecording(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both digits must lie inside the text: in "ab%4" the '%' is at 2, and 2 + 2 is no longer
        // below the size of 4.
        if (text[i] == '%' && i + 2 < text.size()) {
            int high = hex_digit(text[i + 1]);
            int low = hex_digit(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out += static_cast<char>(high * 16 + low);
                // Together with the loop's own step this passes the '%' and both digits.
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// Writes over the record without clearing it first. Array entries at or above the channel count
// keep what the caller had in them.
void dvrsession::parseLiveStatus(std::string_view reply, _sLIVESTATUS& status) {
    const std::string alarm = channel_text(reply, "act_alarm=");
    const std::string motion = channel_text(reply, "act_motion=");
    const std::string vloss = channel_text(reply, "act_vloss=");
    const std::string alarm_out = channel_text(reply, "act_alarm_out=");
    // The motion text alone sets the number of channels: "0100" means four. Without that text the
    // count is 0 and no per-channel state is written.
    const int channels = static_cast<int>(motion.size());
    status.channel_count = channels;

    status.login_group = loginGroup(replyText(reply, "login_group="));
    // The n-th field belongs to the n-th key of number_keys. The static_assert compares the
    // counts, not the order, so a new value has to go to the same place in both lists.
    std::int32_t* const numbers[] = {&status.record_fps,   &status.net_client,   &status.disk_used,
                                     &status.disk_total,   &status.disk_full,    &status.disk_smart,
                                     &status.fs_online,    &status.dvr_status,   &status.sysdb_cam_title,
                                     &status.sysdb_covert, &status.sysdb_ptz,    &status.sysdb_tformat,
                                     &status.sysdb_tzone,  &status.curr_gmttime, &status.login_user};
    static constexpr const char* number_keys[] = {
        "record_fps=", "net_client=",    "disk_used=",   "disk_total=",      "disk_full=",
        "disk_smart=", "fs_online=",     "dvr_status=",  "sysdb_cam_title=", "sysdb_covert=",
        "sysdb_ptz=",  "sysdb_tformat=", "sysdb_tzone=", "curr_gmttime=",    "login_user="};
    static_assert(std::size(number_keys) == std::size(numbers));
    for (std::size_t n = 0; n < std::size(numbers); ++n) {
        *numbers[n] = replyInt(reply, number_keys[n]);
    }
    std::int32_t* const rights[] = {&status.archman,   &status.archusr,   &status.ptzman,   &status.ptzusr,
                                    &status.remoteman, &status.remoteusr, &status.setupman, &status.setupusr,
                                    &status.searchman, &status.searchusr};
    read_rights(reply, rights);

    // The text is still escaped here and may take three characters for one channel, so it needs
    // far more room than the other state texts.
    char recording_text[max_recording_text + 1];
    std::string recording;
    int recording_length =
        getReplyValue(reply, "act_recording=", recording_text, sizeof(recording_text), nullptr);
    if (recording_length >= 0) {
        recording =
            decodeRecording(std::string_view(recording_text, static_cast<std::size_t>(recording_length)));
    }

    // A text shorter than the motion text reads as off for the channels it lacks.
    auto on = [](const std::string& text, int i) {
        return static_cast<std::size_t>(i) < text.size() && text[static_cast<std::size_t>(i)] == '1';
    };
    for (int i = 0; i < channels; ++i) {
        // One bit for each state: alarm and vloss together give 8 + 2 = 10.
        status.status[i] = (on(alarm, i) ? 8 : 0) | (on(motion, i) ? 4 : 0) | (on(vloss, i) ? 2 : 0) |
                           (on(alarm_out, i) ? 1 : 0);
        // A channel beyond the end of the recording text keeps its former value.
        if (static_cast<std::size_t>(i) < recording.size()) {
            status.recording[i] = recording[static_cast<std::size_t>(i)];
        }
    }
}

void dvrsession::parseUserAuthority(std::string_view reply, _sUSER_AUTHORITY& authority) {
    // Cleared first, so nothing of an earlier user's rights stays in the record.
    authority = _sUSER_AUTHORITY{};
    getReplyValue(reply, "login_user=", authority.login_user, sizeof(authority.login_user), nullptr);
    authority.login_group = loginGroup(replyText(reply, "login_group="));
    std::int32_t* const rights[] = {&authority.archman,  &authority.archusr,   &authority.ptzman,
                                    &authority.ptzusr,   &authority.remoteman, &authority.remoteusr,
                                    &authority.setupman, &authority.setupusr,  &authority.searchman,
                                    &authority.searchusr};
    read_rights(reply, rights);
}

// Gives request's own code when that is not 0, and 1 for a null pointer or a reply that
// replyAccepted turns down. The record is touched on success alone.
int dvrsession::queryLiveStatus(_sLIVESTATUS* status) {
    if (status == nullptr) {
        return 1;
    }
    std::string reply;
    int rc = request("api=get_live.live.status", reply);
    if (rc != 0) {
        return rc;
    }
    if (!replyAccepted(reply)) {
        return 1;
    }
    parseLiveStatus(reply, *status);
    return 0;
}

// Same results as queryLiveStatus. parseUserAuthority clears the record, but runs after the
// checks, so a failed query leaves the caller's copy as it was.
int dvrsession::queryUserAuthority(_sUSER_AUTHORITY* authority) {
    if (authority == nullptr) {
        return 1;
    }
    std::string reply;
    int rc = request("api=get_setup.usr.usrauthority", reply);
    if (rc != 0) {
        return rc;
    }
    if (!replyAccepted(reply)) {
        return 1;
    }
    parseUserAuthority(reply, *authority);
    return 0;
}

// The digit order is the difference from alarmOutMaskBody, which sends the same command: bit 0 is
// the last digit here and the first one there.
std::string dvrsession::alarmInputMaskBody(int mask, bool on) {
    return "api=set_live.live.alarm_mask&channel_mask=" + mask_text(static_cast<unsigned>(mask), true) +
           "&on=" + (on ? "1" : "0");
}

// Puts `on` into the text as given; setAlarmOutMask lets 0 and 1 through.
std::string dvrsession::alarmOutMaskBody(unsigned long mask, int on) {
    return "api=set_live.live.alarm_mask&channel_mask=" + mask_text(static_cast<unsigned>(mask), false) +
           "&on=" + std::to_string(on);
}

// The alarm and PTZ requests take any reply as done: the recorder's return code is not read.
int dvrsession::dvrAlramInput(int channel, bool on) {
    // An int takes at most 11 characters, so the text stays well within the 96 bytes.
    char body[96];
    std::snprintf(body, sizeof(body), "api=set_live.live.alarm&channel=%d&on=%d", channel, on ? 1 : 0);
    win::trace("[TIRVAN] dvrAlramInput Query : %s\n", body);
    std::string reply;
    // Hands back request's own code, where setAlarmOut turns each failure into 1.
    return request(body, reply);
}

int dvrsession::_dvrAlramInputChannelMask(int mask, bool on) {
    const std::string body = alarmInputMaskBody(mask, on);
    win::trace("[TIRVAN] _dvrAlramInputChannelMask Query : %s\n", body.c_str());
    std::string reply;
    return request(body, reply);
}

int dvrsession::setAlarmOutMask(long mask, int on) {
    // The casts make one test serve both bounds: a negative value becomes a very large one and
    // fails too. 65535 is all sixteen channel bits set. A result of -1 means that nothing was
    // sent, 1 that the request failed.
    if (static_cast<unsigned long>(mask) > 65535 || static_cast<unsigned>(on) > 1) {
        return -1;
    }
    std::string reply;
    return request(alarmOutMaskBody(static_cast<unsigned long>(mask), on), reply) != 0 ? 1 : 0;
}

int dvrsession::setAlarmOut(int channel, int on) {
    // Channels count from 0 to 15 here; a negative one fails through the cast.
    if (static_cast<unsigned>(channel) > 15 || static_cast<unsigned>(on) > 1) {
        return -1;
    }
    char body[96];
    std::snprintf(body, sizeof(body), "api=set_live.live.alarm&channel=%d&on=%d", channel, on);
    std::string reply;
    return request(body, reply) != 0 ? 1 : 0;
}

int dvrsession::sendPtz(int channel, int cmd, int param1, int param2) {
    char body[160];
    // The command and its parameters go out unchecked. Four ints of at most 11 characters each fit
    // the 160 bytes with the fixed text.
    std::snprintf(body, sizeof(body), "api=set_live.live.ptz&channel=%d&cmd=%d&param1=%d&param2=%d", channel,
                  cmd, param1, param2);
    std::string reply;
    return request(body, reply) != 0 ? 1 : 0;
}

int dvrsession::makeSetupUrl(const std::string& host, char* text) const {
    if (text == nullptr || host.empty() || host.size() > TIRVAN_MAX_HOST) {
        return 1;
    }
    // The name is looked up within a request's deadline, as the page's own requests look it up.
    if (win::lookup_ipv4_within(host, tirvan::get_settings().http_request_ms).empty()) {
        return 1;
    }
    // The caller's buffer must hold TIRVAN_SETUP_URL_SIZE bytes, as that is the bound given to
    // snprintf. It is first written here, after all the tests.
    std::snprintf(text, TIRVAN_SETUP_URL_SIZE, "http://%s:%d/html/setup_cam_cam.htm?no_frame", host.c_str(),
                  httpPort());
    return 1;
}
