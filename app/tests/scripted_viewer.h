/*
 * Stands in for the viewer's dialog in tests, keeping its whole state in a struct that the test
 * owns and can read or change at any moment. Most overrides append one text line to the shared
 * log. Those that go through answer() then look up a result by the bare call name, while a few
 * queries reply straight from the script and leave no log entry. Connecting, disconnecting, adding
 * a setup and setting the play mode also change the script, so later queries reflect them.
 */
#pragma once
// For tests: the viewer's main dialog as a script. Every call the viewer control passes on is noted
// with its arguments; results, the connection state and the play mode come from the script, and the
// control it was given fires the viewer's events.

#include "pelsar/ids.h"
#include "pelsar/zumain_dialog.h"

#include <map>
#include <string>
#include <vector>

namespace app_test {

struct viewer_script {
    // One entry per logged call, in call order: the name alone, or the name, a space and the
    // arguments, as in "connect 1".
    std::vector<std::string> calls;
    // The key is the name without arguments: "connect" applies to every group index. Only names
    // passed to answer() are looked up, so an entry for "speak" or "login" has no effect.
    std::map<std::string, pelsar::dvr_result> results; // by call name; absent = success
    // Set by a successful connect_group and cleared by disconnect; a test may also set it directly
    // to start out connected.
    bool connected = false;
    bool login_passes = true;
    LONG play_mode = 0;
    std::vector<std::u16string> groups{u"Lobby", u"Yard"};
    SHORT found_index = -1; // what get_index and get_indexs answer
    // Not owned. Null before set_control and again after stop, so check it before firing an event
    // through it.
    pelsar::zumain_control* control = nullptr;

    // Compares whole entries, arguments included: after connect_group(1), count("connect") is 0
    // and count("connect 1") is 1.
    int count(const std::string& call) const {
        int n = 0;
        for (const auto& c : calls)
            n += c == call;
        return n;
    }
    // Where a call stands in the log; -1 when it was not made.
    int position(const std::string& call) const {
        for (std::size_t i = 0; i < calls.size(); ++i)
            if (calls[i] == call)
                return static_cast<int>(i);
        return -1;
    }
};

class scripted_viewer final : public pelsar::zumain_dialog {
public:
    // Keeps a reference, so the script must outlive this object; in return the log can still be
    // read once the dialog is destroyed.
    explicit scripted_viewer(viewer_script& s) : s_(s) {}

    void set_web_connect_info(const pelsar::web_connect_info& i) override {
        log("web " + i.host + ":" + std::to_string(i.port) + " " + i.user + " " + std::to_string(i.channels));
    }
    void show() override { log("show"); }
    void set_control(pelsar::zumain_control* control) override { s_.control = control; }
    void stop() override {
        log("stop");
        s_.control = nullptr;
    }
    void set_screen_division(LONG v) override { log("screen", v); }
    void set_camera(LONG v) override { log("camera", v); }
    // Flags are logged as numbers: true gives "speak 1", false gives "speak 0".
    void set_speak(bool v) override { log("speak", v); }
    void set_mute(bool v) override { log("mute", v); }
    void set_connected(bool) override {}
    // Some log names differ from the method names, here "switch"; tests must use the logged name,
    // for results as well.
    void set_auto_sequence(bool v) override { log("switch", v); }
    void set_full_screen(bool v, HWND) override { log("full", v); }
    void set_focus_value(SHORT) override {}
    void set_zoom_value(SHORT) override {}
    void set_speed(SHORT v) override { log("speed", v); }
    void set_play_mode(LONG v) override {
        log("play_mode", v);
        s_.play_mode = v;
    }
    void set_search_direction(LONG v) override { log("search", v); }
    BYTE set_alarm_out(bool v) override {
        log("alarm", v);
        return 1;
    }
    // Passing leaves the connected flag alone; only connect_group raises it.
    bool login() override {
        log("login");
        return s_.login_passes;
    }
    LONG get_play_mode() override { return s_.play_mode; }
    pelsar::dvr_result ptz_control(LONG c, ULONG p1, ULONG p2) override {
        return answer("ptz", std::to_string(c) + " " + std::to_string(p1) + " " + std::to_string(p2));
    }
    // The six values are dropped, so the entry is just "seek".
    pelsar::dvr_result seek(SHORT, SHORT, SHORT, SHORT, SHORT, SHORT) override { return answer("seek"); }
    pelsar::dvr_result add_local_setup(std::u16string_view, std::u16string_view host, USHORT port,
                                       std::u16string_view, std::u16string_view, USHORT channels) override {
        // The new group takes the host as its name and is added whatever result is scripted for
        // "add". With the two default groups it gets index 2, and the remove calls do not take it
        // out again.
        s_.groups.push_back(std::u16string(host));
        return answer("add", narrow(host) + ":" + std::to_string(port) + " " + std::to_string(channels));
    }
    pelsar::dvr_result exist_local_setup(std::u16string_view, bool& e) override {
        // The flag is false even when the scripted result for "exist" is a success.
        e = false;
        return answer("exist");
    }
    pelsar::dvr_result exist_local_setups(std::u16string_view, USHORT, std::u16string_view,
                                          std::u16string_view, USHORT, bool& e) override {
        e = false;
        return answer("exists");
    }
    pelsar::dvr_result remove_local_setup(std::u16string_view) override { return answer("remove"); }
    pelsar::dvr_result remove_local_setups(std::u16string_view, USHORT, std::u16string_view,
                                           std::u16string_view, USHORT) override {
        return answer("removes");
    }
    pelsar::dvr_result remove_all() override { return answer("remove_all"); }
    pelsar::dvr_result get_index(std::u16string_view item, SHORT& index) override {
        // Written before the result is looked up, so a scripted error still comes with an index.
        index = s_.found_index;
        return answer("get_index", narrow(item));
    }
    pelsar::dvr_result get_indexs(std::u16string_view host, USHORT, std::u16string_view, std::u16string_view,
                                  USHORT, SHORT& index) override {
        index = s_.found_index;
        return answer("get_indexs", narrow(host));
    }
    pelsar::dvr_result show_remote_setup() override { return answer("show_remote"); }
    pelsar::dvr_result show_local_setup() override { return answer("show_client"); }
    pelsar::dvr_result show_event_viewer() override { return answer("show_event"); }
    pelsar::dvr_result show_archive() override { return answer("show_backup"); }
    pelsar::dvr_result show_log_search() override { return answer("show_log"); }
    pelsar::dvr_result show_live_backup() override { return answer("show_record"); }
    pelsar::dvr_result get_group_count(SHORT& count) override {
        count = static_cast<SHORT>(s_.groups.size());
        return pelsar::dvr_result(pelsar::dvrERROR_NO);
    }
    pelsar::dvr_result get_group_name(SHORT index, std::u16string& name) override {
        // An index out of range leaves the name as the caller had it and still reports success.
        if (index >= 0 && static_cast<std::size_t>(index) < s_.groups.size())
            name = s_.groups[static_cast<std::size_t>(index)];
        return pelsar::dvr_result(pelsar::dvrERROR_NO);
    }
    pelsar::dvr_result connect_group(SHORT index) override {
        const pelsar::dvr_result r = answer("connect", std::to_string(index));
        // The result must hold a value before it is dereferenced. With an error scripted for
        // "connect", the call is logged but the connected flag stays as it was.
        if (r && *r == pelsar::dvrERROR_NO)
            s_.connected = true;
        return r;
    }
    pelsar::dvr_result is_connect(bool& connected) override {
        connected = s_.connected;
        return pelsar::dvr_result(pelsar::dvrERROR_NO);
    }
    pelsar::dvr_result live_start() override { return answer("live_start"); }
    pelsar::dvr_result live_stop() override { return answer("live_stop"); }
    pelsar::dvr_result show_connection_status() override { return answer("show_status"); }
    pelsar::dvr_result search_start() override { return answer("search_start"); }
    pelsar::dvr_result search_stop() override { return answer("search_stop"); }
    pelsar::dvr_result print() override { return answer("print"); }
    pelsar::dvr_result disconnect() override {
        // Cleared whatever result is scripted for "disconnect", unlike connect_group, which
        // depends on its result.
        s_.connected = false;
        return answer("disconnect");
    }
    pelsar::dvr_result save_snapshot() override { return answer("snapshot"); }
    // The buffer is not written, so the caller reads back whatever it held before.
    pelsar::dvr_result get_rec_info(BYTE*, std::size_t, LONG) override { return answer("rec_info"); }
    pelsar::dvr_result screen_shift() override { return answer("screen_shift"); }
    pelsar::dvr_result get_selected_dvr_time(ULONG& t) override {
        t = 0;
        return answer("dvr_time");
    }
    void resize(const RECT& r) override {
        // Logs the size and not the position: left 10, top 20, right 330, bottom 260 gives "resize
        // 320x240".
        log("resize " + std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top));
    }
    LONG get_timezone(LONG& tz, LONG& dst) override {
        tz = 0;
        dst = 0;
        return pelsar::dvrERROR_NO;
    }
    pelsar::dvr_result get_rec_info_size(LONG& c, LONG& t) override {
        c = 16;
        t = 288;
        return pelsar::dvr_result(pelsar::dvrERROR_NO);
    }
    pelsar::dvr_result show_firmware_upgrade() override { return answer("show_fw"); }

private:
    // Converts each UTF-16 unit to one char, so only ASCII text comes through unchanged; keep
    // hosts and item names in tests to ASCII.
    static std::string narrow(std::u16string_view t) { return std::string(t.begin(), t.end()); }
    void log(const std::string& call) { s_.calls.push_back(call); }
    void log(const std::string& call, long v) { s_.calls.push_back(call + " " + std::to_string(v)); }
    // Logs first, so a call with a scripted failure still shows in the log. The lookup uses the
    // name alone: answer("ptz", "1 2 3") logs "ptz 1 2 3" but searches for "ptz".
    pelsar::dvr_result answer(const std::string& name, const std::string& args = {}) {
        log(args.empty() ? name : name + " " + args);
        const auto it = s_.results.find(name);
        return it == s_.results.end() ? pelsar::dvr_result(pelsar::dvrERROR_NO) : it->second;
    }
    viewer_script& s_;
};

} // namespace app_test
