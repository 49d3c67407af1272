#pragma once
// The real viewer control (libpelsar) hosted in a small dialog by its class id, as the screen panel
// hosts it, with a scripted main dialog behind it that records every call with its arguments.

#include "vkasvc.h"

#include "pelsar/ids.h"
#include "pelsar/zumain_dialog.h"

#include "com/host.h"
#include "com/registry.h"
#include "com/types.h"
#include "test_support/temp_folder.h"
#include "ui/dialog.h"
#include "win/window.h"

#include <dlfcn.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace viewer_test {

using pelsar::dvr_result;

// What the scripted main dialog answers, and what it was asked.
struct script {
    std::vector<std::string> calls;
    std::map<std::string, LONG> results; // by operation name; absent: 4096
    bool connected = false;              // a group connects, and disconnects, through the dialog
    ULONG now = 0;
    LONG zone = 29, dst = 0;
    LONG channels = 4, slot_count = 96;
    std::vector<std::uint8_t> map; // the record map the recorder gives
    std::vector<std::u16string> groups{u"Lobby", u"Yard"};
    LONG play_mode = 0;
    // Called with every recorded call, after it was recorded.
    std::function<void(const std::string&)> on_call;

    // The calls whose text starts with one of the prefixes, in order.
    std::vector<std::string> only(std::initializer_list<const char*> prefixes) const {
        std::vector<std::string> out;
        for (const std::string& c : calls)
            for (const char* p : prefixes)
                if (c.rfind(p, 0) == 0) {
                    out.push_back(c);
                    break;
                }
        return out;
    }
};

class scripted_dialog final : public pelsar::zumain_dialog {
public:
    explicit scripted_dialog(script& s) : s_(s) {}

    void set_web_connect_info(const pelsar::web_connect_info&) override { log("set_web_connect_info"); }
    void show() override {}
    void set_control(pelsar::zumain_control*) override {}
    void stop() override { log("stop"); }
    void set_screen_division(LONG v) override { log("screen", v); }
    void set_camera(LONG v) override { log("camera", v); }
    void set_speak(bool v) override { log("speak", v); }
    void set_mute(bool v) override { log("mike", v); }
    void set_connected(bool v) override { log("connected", v); }
    void set_auto_sequence(bool v) override { log("auto_sequence", v); }
    void set_full_screen(bool v, HWND) override { log("full", v); }
    void set_focus_value(SHORT v) override { log("focus", v); }
    void set_zoom_value(SHORT v) override { log("zoom", v); }
    void set_speed(SHORT v) override { log("speed", v); }
    void set_play_mode(LONG v) override { log("play_mode", v); }
    void set_search_direction(LONG v) override { log("search", v); }
    BYTE set_alarm_out(bool v) override {
        log("alarm", v);
        return 1;
    }
    bool login() override { return true; }
    LONG get_play_mode() override { return s_.play_mode; }
    dvr_result ptz_control(LONG c, ULONG p1, ULONG p2) override {
        return answer("ptz " + std::to_string(c) + " " + std::to_string(p1) + " " + std::to_string(p2));
    }
    dvr_result seek(SHORT y, SHORT mo, SHORT d, SHORT h, SHORT mi, SHORT s) override {
        char text[64];
        std::snprintf(text, sizeof text, "seek %04d-%02d-%02d %02d:%02d:%02d", y, mo, d, h, mi, s);
        return answer(text);
    }
    dvr_result add_local_setup(std::u16string_view, std::u16string_view, USHORT, std::u16string_view,
                               std::u16string_view, USHORT) override {
        return answer("add_local_setup");
    }
    dvr_result exist_local_setup(std::u16string_view, bool& exists) override {
        exists = false;
        return answer("exist_local_setup");
    }
    dvr_result exist_local_setups(std::u16string_view, USHORT, std::u16string_view, std::u16string_view,
                                  USHORT, bool& exists) override {
        exists = false;
        return answer("exist_local_setups");
    }
    dvr_result remove_local_setup(std::u16string_view) override { return answer("remove_local_setup"); }
    dvr_result remove_local_setups(std::u16string_view, USHORT, std::u16string_view, std::u16string_view,
                                   USHORT) override {
        return answer("remove_local_setups");
    }
    dvr_result remove_all() override { return answer("remove_all"); }
    dvr_result get_index(std::u16string_view, SHORT& index) override {
        index = 0;
        return answer("get_index");
    }
    dvr_result get_indexs(std::u16string_view, USHORT, std::u16string_view, std::u16string_view, USHORT,
                          SHORT& index) override {
        index = 0;
        return answer("get_indexs");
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
        if (index >= 0 && static_cast<std::size_t>(index) < s_.groups.size())
            name = s_.groups[static_cast<std::size_t>(index)];
        return answer("get_group_name " + std::to_string(index));
    }
    dvr_result connect_group(SHORT index) override {
        const dvr_result r = answer("connect_group " + std::to_string(index));
        s_.connected = s_.connected || r == pelsar::dvrERROR_NO;
        return r;
    }
    dvr_result is_connect(bool& connected) override {
        connected = s_.connected;
        return dvr_result(pelsar::dvrERROR_NO); // asked often; not recorded
    }
    dvr_result live_start() override { return answer("live_start"); }
    dvr_result live_stop() override { return answer("live_stop"); }
    dvr_result show_connection_status() override { return answer("show_connection_status"); }
    dvr_result search_start() override { return answer("search_start"); }
    dvr_result search_stop() override { return answer("search_stop"); }
    dvr_result print() override { return answer("print"); }
    dvr_result disconnect() override {
        s_.connected = false;
        return answer("disconnect");
    }
    dvr_result save_snapshot() override { return answer("save_snapshot"); }
    dvr_result get_rec_info(BYTE* buffer, std::size_t capacity, LONG day) override {
        std::copy_n(s_.map.begin(), std::min(capacity, s_.map.size()), buffer);
        return answer("get_rec_info " + std::to_string(capacity) + " " + std::to_string(day));
    }
    dvr_result screen_shift() override { return answer("screen_shift"); }
    dvr_result get_selected_dvr_time(ULONG& time) override {
        time = s_.now;
        return dvr_result(pelsar::dvrERROR_NO);
    }
    void resize(const RECT&) override {}
    LONG get_timezone(LONG& zone, LONG& dst) override {
        zone = s_.zone;
        dst = s_.dst;
        return pelsar::dvrERROR_NO;
    }
    dvr_result get_rec_info_size(LONG& channels, LONG& slot_total) override {
        channels = s_.channels;
        slot_total = s_.slot_count;
        return answer("get_rec_info_size");
    }
    dvr_result show_firmware_upgrade() override { return answer("show_firmware_upgrade"); }

private:
    void log(const std::string& call) { s_.calls.push_back(call); }
    void log(const std::string& call, long value) { log(call + " " + std::to_string(value)); }
    dvr_result answer(const std::string& call) {
        log(call);
        if (s_.on_call)
            s_.on_call(call);
        const auto it = s_.results.find(call.substr(0, call.find(' ')));
        return dvr_result(it == s_.results.end() ? LONG{pelsar::dvrERROR_NO} : it->second);
    }
    script& s_;
};

// The viewer control in a hidden host dialog, started, with `viewer` wrapping it.
class viewer_host {
public:
    static constexpr UINT IDD_HOST = 9801;
    static constexpr int IDC_VIEWER = 9802;

    explicit viewer_host(script& s) : script_(s) {
        com::set_registry_path(folder_.path() + "/registry");
        module_ = ::dlopen(PELSAR_MODULE, RTLD_NOW | RTLD_LOCAL);
        if (!module_) {
            failure = ::dlerror();
            return;
        }
        auto register_server = reinterpret_cast<DllRegisterServer_fn>(::dlsym(module_, "DllRegisterServer"));
        auto set_factory = reinterpret_cast<void (*)(pelsar::main_dialog_factory*)>(
            ::dlsym(module_, "pelsar_set_main_dialog_factory"));
        if (!register_server || !set_factory || register_server() != S_OK) {
            failure = "the viewer module does not register";
            return;
        }
        set_factory_ = set_factory;
        factory_ = [this](const float*, HWND) { return std::make_unique<scripted_dialog>(script_); };
        set_factory_(&factory_);
        com::register_control_class(pelsar::CLSID_zumain);
        const std::string clsid = com::guid_to_string(pelsar::CLSID_zumain);
        class_name_.assign(clsid.begin(), clsid.end());
        ui::register_dialog_template(
            {IDD_HOST,
             WS_POPUP,
             0,
             0,
             0,
             200,
             150,
             u"Host",
             u"MS Shell Dlg",
             8,
             {{IDC_VIEWER, class_name_.c_str(), WS_VISIBLE, 0, u"", 0, 0, 200, 150}}});
        host_ = CreateDialogParam(nullptr, MAKEINTRESOURCE(IDD_HOST), nullptr, host_proc, 0);
        if (!host_) {
            failure = "no host dialog";
            return;
        }
        viewer.SubclassDlgItem(IDC_VIEWER, CWnd::FromHandle(host_));
        viewer.dvrStart(nullptr);
        VARIANT_BOOL started = VARIANT_FALSE;
        viewer.dvrIsStart(&started, nullptr);
        started_ = started != VARIANT_FALSE;
        if (!started_)
            failure = viewer.exists() ? "the viewer did not start" : "no viewer control";
    }
    ~viewer_host() {
        if (viewer.m_hWnd)
            viewer.UnsubclassWindow();
        if (host_)
            ::DestroyWindow(host_);
        if (set_factory_)
            set_factory_(nullptr);
        if (module_)
            ::dlclose(module_);
        com::set_registry_path({});
    }
    viewer_host(const viewer_host&) = delete;
    viewer_host& operator=(const viewer_host&) = delete;

    bool started() const { return started_; }
    std::string failure;
    app::vkasvc viewer;

private:
    static INT_PTR host_proc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG ? TRUE : FALSE; }

    script& script_;
    test_support::temp_folder folder_{"viewer_host"};
    void* module_ = nullptr;
    void (*set_factory_)(pelsar::main_dialog_factory*) = nullptr;
    pelsar::main_dialog_factory factory_;
    std::u16string class_name_;
    HWND host_ = nullptr;
    bool started_ = false;
};

} // namespace viewer_test
