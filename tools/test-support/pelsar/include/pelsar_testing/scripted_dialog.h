/*
 * Stands in for the viewer's main dialog in tests: the test owns a dialog_script, and a
 * scripted_dialog works on it through a reference. Members returning a dvr_result mostly fill
 * their output arguments from the script and then go through answer, which notes the call, runs
 * the test's hook and looks up the result; the other noted members use log alone. State runs both
 * ways, since setters and connection calls change script fields that getters read back, and the
 * test may change the same fields between calls. The script has to outlive the dialog, whose
 * destructor still writes to it.
 */
#pragma once
// For tests: the viewer's main dialog as a script, installed through the viewer module's main
// dialog factory. Every call the control passes on is noted by its member's name with its arguments
// (the ones asked all the time, is_connect, get_play_mode, get_selected_dvr_time and get_timezone,
// are answered without a note); results, the connection, groups, the record map and the other
// answers come from the script, and the control it was given fires the viewer's events.

#include "pelsar/ids.h"
#include "pelsar/zumain_dialog.h"
#include "win/strconv.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace pelsar_testing {

using pelsar::dvr_result;

struct dialog_script {
    // One text per noted call, oldest first: the member's name, then its arguments after a space,
    // such as "set_camera 2".
    std::vector<std::string> calls;
    // By member name; absent: success. A result without a value writes no code.
    std::map<std::string, dvr_result> results;
    // Called with every noted call, after it was noted.
    std::function<void(const std::string&)> on_call;
    // Borrowed, not owned: a test can fire events through it only between those two calls.
    pelsar::zumain_control* control = nullptr; // set by set_control, cleared by stop
    // Counted by the dialog's constructor and destructor, so created minus destroyed is the number
    // of dialogs alive on this script.
    int created = 0, destroyed = 0;

    bool connected = false; // connect_group connects, disconnect disconnects
    bool login_passes = true;
    LONG play_mode = 0;
    bool keeps_play_mode = true; // set_play_mode changes what get_play_mode answers
    LONG screen_division = 4;    // the wall's division; set_screen_division changes it
    LONG camera = 0;             // the wall's selected camera; set_camera changes it
    std::vector<std::u16string> groups{u"Lobby", u"Yard"};
    // Compared whole and character by character, so u"Known" is not found.
    std::u16string known_item = u"known"; // what exist_local_setup finds
    bool address_known = false;           // what exist_local_setups answers
    SHORT found_index = -1;               // what get_index answers
    SHORT found_address_index = -1;       // what get_indexs answers
    BYTE alarm_answer = 1;                // the recorder's answer to set_alarm_out
    ULONG now = 0;                        // the selected recorder's clock
    LONG zone = 29, dst = 0;
    // Returned by get_timezone as it stands; an entry for that member in results has no effect.
    LONG timezone_result = pelsar::dvrERROR_NO;
    // Not derived from map: a test that needs the reported size and the map to agree sets both.
    LONG channels = 4, slot_count = 96;
    std::vector<std::uint8_t> map; // the record map the recorder gives
    // The recorder gives a map larger than any buffer (bytes 1, 2, 3 ...) instead of `map`.
    bool map_fills_capacity = false;

    // Compares the whole text, arguments included: after "connect_group 1", asking for
    // "connect_group" counts 0.
    int count(const std::string& call) const {
        return static_cast<int>(std::count(calls.begin(), calls.end(), call));
    }
    // Where a call stands in the notes; -1 when it was not made.
    int position(const std::string& call) const {
        // Finds the first of several equal calls, so comparing two positions shows which call was
        // first made earlier.
        const auto it = std::find(calls.begin(), calls.end(), call);
        return it == calls.end() ? -1 : static_cast<int>(it - calls.begin());
    }
    // The calls whose text starts with one of the prefixes, in order.
    std::vector<std::string> only(std::initializer_list<const char*> prefixes) const {
        // A prefix may also match a longer name: "exist_local_setup" takes the exist_local_setups
        // calls too, while "exist_local_setup " with the space does not.
        std::vector<std::string> out;
        for (const std::string& c : calls)
            for (const char* p : prefixes)
                if (c.rfind(p, 0) == 0) {
                    out.push_back(c);
                    // One match is enough; without this a call that fits two prefixes would be
                    // listed twice.
                    break;
                }
        return out;
    }
};

class scripted_dialog final : public pelsar::zumain_dialog {
public:
    explicit scripted_dialog(dialog_script& s) : s_(s) { ++s_.created; }
    ~scripted_dialog() override { ++s_.destroyed; }
    scripted_dialog(const scripted_dialog&) = delete;
    scripted_dialog& operator=(const scripted_dialog&) = delete;

    void set_web_connect_info(const viewer::web_connect_info& i) override {
        // Host and user id are written as UTF-8 here, unlike the address book calls below, which
        // use narrow.
        log("set_web_connect_info " + win::u16_to_utf8(i.host) + ":" + std::to_string(i.port) + " " +
            win::u16_to_utf8(i.user_id) + " " + std::to_string(i.camera_count));
    }
    void show() override { log("show"); }
    void set_control(pelsar::zumain_control* control) override {
        s_.control = control;
        log("set_control");
    }
    void stop() override {
        log("stop");
        // Cleared after the note; an event fired later would otherwise go to a control that has
        // already stopped its dialog.
        s_.control = nullptr;
    }
    void set_screen_division(LONG v) override {
        log("set_screen_division", v);
        s_.screen_division = v;
    }
    void set_camera(LONG v) override {
        log("set_camera", v);
        s_.camera = v;
    }
    void set_speak(bool v) override { log("set_speak", v); }
    void set_mute(bool v) override { log("set_mute", v); }
    void set_connected(bool v) override { log("set_connected", v); }
    void set_auto_sequence(bool v) override { log("set_auto_sequence", v); }
    void set_full_screen(bool v, HWND) override { log("set_full_screen", v); }
    void set_focus_value(SHORT v) override { log("set_focus_value", v); }
    void set_zoom_value(SHORT v) override { log("set_zoom_value", v); }
    void set_speed(SHORT v) override { log("set_speed", v); }
    void set_play_mode(LONG v) override {
        log("set_play_mode", v);
        // With keeps_play_mode off the call is noted but get_play_mode goes on answering the
        // script's value, as if the mode had not been taken.
        if (s_.keeps_play_mode)
            s_.play_mode = v;
    }
    void set_search_direction(LONG v) override { log("set_search_direction", v); }
    BYTE set_alarm_out(bool v) override {
        // Noted through log, so neither on_call nor results plays a part; the answer is
        // alarm_answer alone.
        log("set_alarm_out", v);
        return s_.alarm_answer;
    }
    bool login() override {
        log("login");
        return s_.login_passes;
    }
    LONG get_play_mode() override { return s_.play_mode; }
    LONG get_screen_division() override { return s_.screen_division; }
    LONG get_camera() override { return s_.camera; }
    dvr_result ptz_control(LONG c, ULONG p1, ULONG p2) override {
        return answer("ptz_control " + std::to_string(c) + " " + std::to_string(p1) + " " +
                      std::to_string(p2));
    }
    dvr_result seek(SHORT y, SHORT mo, SHORT d, SHORT h, SHORT mi, SHORT s) override {
        // Six SHORT values take at most 6 characters each, so the longest text is 5 + 36 + 5 = 46
        // characters and its terminator.
        char text[64];
        std::snprintf(text, sizeof text, "seek %04d-%02d-%02d %02d:%02d:%02d", y, mo, d, h, mi, s);
        return answer(text);
    }
    // The unnamed argument is left out of the note, so a test cannot check it there.
    dvr_result add_local_setup(std::u16string_view item, std::u16string_view host, USHORT port,
                               std::u16string_view id, std::u16string_view, USHORT channels) override {
        // The group is named after the host, not the item, and is added before the answer: it
        // stays even when results holds an error for this call.
        s_.groups.push_back(std::u16string(host)); // the new group, as the address book adds it
        return answer("add_local_setup " + narrow(item) + " " + narrow(host) + ":" + std::to_string(port) +
                      " " + narrow(id) + " " + std::to_string(channels));
    }
    dvr_result exist_local_setup(std::u16string_view item, bool& exists) override {
        // Written whatever result is scripted, so a test can combine an error with either value.
        exists = item == s_.known_item;
        return answer("exist_local_setup " + narrow(item));
    }
    dvr_result exist_local_setups(std::u16string_view host, USHORT, std::u16string_view, std::u16string_view,
                                  USHORT, bool& exists) override {
        // Does not depend on the arguments: address_known answers for every address, and only the
        // host is noted.
        exists = s_.address_known;
        return answer("exist_local_setups " + narrow(host));
    }
    dvr_result remove_local_setup(std::u16string_view item) override {
        return answer("remove_local_setup " + narrow(item));
    }
    dvr_result remove_local_setups(std::u16string_view host, USHORT, std::u16string_view, std::u16string_view,
                                   USHORT) override {
        return answer("remove_local_setups " + narrow(host));
    }
    dvr_result remove_all() override { return answer("remove_all"); }
    dvr_result get_index(std::u16string_view item, SHORT& index) override {
        // Read before answer runs, so a hook that changes found_index affects the next call, not
        // this one.
        index = s_.found_index;
        return answer("get_index " + narrow(item));
    }
    dvr_result get_indexs(std::u16string_view host, USHORT, std::u16string_view, std::u16string_view, USHORT,
                          SHORT& index) override {
        index = s_.found_address_index;
        return answer("get_indexs " + narrow(host));
    }
    dvr_result show_remote_setup() override { return answer("show_remote_setup"); }
    dvr_result show_local_setup() override { return answer("show_local_setup"); }
    dvr_result show_event_viewer() override { return answer("show_event_viewer"); }
    dvr_result show_archive() override { return answer("show_archive"); }
    dvr_result show_log_search() override { return answer("show_log_search"); }
    dvr_result show_live_backup() override { return answer("show_live_backup"); }
    dvr_result get_group_count(SHORT& count) override {
        count = static_cast<SHORT>(s_.groups.size());
        return answer("get_group_count");
    }
    dvr_result get_group_name(SHORT index, std::u16string& name) override {
        // An index outside the groups leaves name as the caller passed it, yet the call is still
        // noted and succeeds unless results says otherwise. The sign is tested first because the
        // cast would turn -1 into a huge number.
        if (index >= 0 && static_cast<std::size_t>(index) < s_.groups.size())
            name = s_.groups[static_cast<std::size_t>(index)];
        return answer("get_group_name " + std::to_string(index));
    }
    dvr_result connect_group(SHORT index) override {
        // The index is not checked against groups; a test that wants a refusal scripts it in
        // results.
        const dvr_result r = answer("connect_group " + std::to_string(index));
        // Connects only on a result that has a value and is dvrERROR_NO. This comes after answer,
        // so on_call still sees the state from before the call.
        if (r && *r == pelsar::dvrERROR_NO)
            s_.connected = true;
        return r;
    }
    dvr_result is_connect(bool& connected) override {
        connected = s_.connected;
        return quiet_answer("is_connect");
    }
    dvr_result live_start() override { return answer("live_start"); }
    dvr_result live_stop() override { return answer("live_stop"); }
    dvr_result show_connection_status() override { return answer("show_connection_status"); }
    dvr_result search_start() override { return answer("search_start"); }
    dvr_result search_stop() override { return answer("search_stop"); }
    dvr_result print() override { return answer("print"); }
    dvr_result disconnect() override {
        // Set before answer, the other way round from connect_group: the hook already sees no
        // connection, and a scripted error does not keep it up.
        s_.connected = false;
        return answer("disconnect");
    }
    dvr_result save_snapshot() override { return answer("save_snapshot"); }
    dvr_result get_rec_info(BYTE* buffer, std::size_t capacity, LONG day) override {
        if (s_.map_fills_capacity) {
            // Fills the buffer to its last byte, so a caller that reads a shorter map shows it.
            // The values wrap: offset 254 holds 255 and offset 255 holds 0.
            for (std::size_t i = 0; i < capacity; ++i)
                buffer[i] = static_cast<BYTE>(i + 1);
        } else {
            // Copies no more than fits: a map of 6 bytes into a capacity of 4 gives the first 4.
            // With a shorter map the rest of the buffer stays as the caller left it.
            std::copy_n(s_.map.begin(), std::min(capacity, s_.map.size()), buffer);
        }
        return answer("get_rec_info " + std::to_string(capacity) + " " + std::to_string(day));
    }
    dvr_result screen_shift() override { return answer("screen_shift"); }
    dvr_result get_selected_dvr_time(ULONG& time) override {
        time = s_.now;
        return quiet_answer("get_selected_dvr_time");
    }
    void resize(const RECT& r) override {
        log("resize " + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
            "," + std::to_string(r.bottom));
    }
    LONG get_timezone(LONG& zone, LONG& dst) override {
        zone = s_.zone;
        dst = s_.dst;
        // Returned directly, without a note, a hook or a look into results.
        return s_.timezone_result;
    }
    dvr_result get_rec_info_size(LONG& channels, LONG& slot_count) override {
        channels = s_.channels;
        slot_count = s_.slot_count;
        return answer("get_rec_info_size");
    }
    dvr_result show_firmware_upgrade() override { return answer("show_firmware_upgrade"); }

private:
    // Cuts each UTF-16 unit to one char, so only ASCII texts keep their characters; scripts should
    // use such names.
    static std::string narrow(std::u16string_view t) { return std::string(t.begin(), t.end()); }
    void log(const std::string& call) { s_.calls.push_back(call); }
    // Numbers are written in decimal and a bool as 0 or 1: set_mute(true) is noted as "set_mute
    // 1".
    void log(const std::string& call, long value) { log(call + " " + std::to_string(value)); }
    // Looks up the result without a note or a hook, for members the control polls; their notes
    // would bury the calls a test looks for.
    dvr_result quiet_answer(const std::string& name) const {
        const auto it = s_.results.find(name);
        return it == s_.results.end() ? dvr_result(pelsar::dvrERROR_NO) : it->second;
    }
    // The order matters: the call is noted, then the hook runs, then the result is looked up, so a
    // hook can still change the result of the very call it is told about. Calls that only use log
    // do not reach the hook.
    dvr_result answer(const std::string& call) {
        log(call);
        if (s_.on_call)
            s_.on_call(call);
        // The key is the text up to the first space, "connect_group" for "connect_group 1"; a text
        // without a space is used whole. A scripted result therefore holds for the member whatever
        // its arguments.
        return quiet_answer(call.substr(0, call.find(' ')));
    }
    dialog_script& s_;
};

} // namespace pelsar_testing
