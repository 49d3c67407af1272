#include "pelsar/ids.h"
#include "pelsar/izumain.h"
#include "pelsar/zumain_dialog.h"

#include "com/server.h"
#include "com/testing/recording_sink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

DURVEL_COM_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object);

namespace {

using namespace pelsar;

// The main dialog's double: records each call and answers from a script.
struct dialog_script {
    std::vector<std::string> calls;
    std::map<std::string, dvr_result> results; // by operation; absent = nothing written
    LONG play_mode = dvrPLAYMODE_SEARCH;
    bool login_passes = true;
    LONG channels = 4, time_slots = 96;
    LONG timezone_result = dvrERROR_NO;
    int created = 0, destroyed = 0;
    zumain_control* control = nullptr;
};

class fake_dialog final : public zumain_dialog {
public:
    explicit fake_dialog(dialog_script& s) : s_(s) { ++s_.created; }
    ~fake_dialog() override { ++s_.destroyed; }

    void set_web_connect_info(const web_connect_info& i) override {
        log("set_web_connect_info " + i.host + ":" + std::to_string(i.port) + " " + i.user + " " +
            std::to_string(i.channels));
    }
    void show() override { log("show"); }
    void set_control(zumain_control* control) override {
        s_.control = control;
        log("set_control");
    }
    void stop() override { log("stop"); }
    void set_screen_division(LONG v) override { log("set_screen_division", v); }
    void set_camera(LONG v) override { log("set_camera", v); }
    void set_speak(bool v) override { log("set_speak", v); }
    void set_mute(bool v) override { log("set_mute", v); }
    void set_connected(bool v) override { log("set_connected", v); }
    void set_auto_sequence(bool v) override { log("set_auto_sequence", v); }
    void set_full_screen(bool v, HWND) override { log("set_full_screen", v); }
    void set_focus_value(SHORT v) override { log("set_focus_value", v); }
    void set_zoom_value(SHORT v) override { log("set_zoom_value", v); }
    void set_speed(SHORT v) override { log("set_speed", v); }
    void set_play_mode(LONG v) override { log("set_play_mode", v); }
    void set_search_direction(LONG v) override { log("set_search_direction", v); }
    BYTE set_alarm_out(bool v) override {
        log("set_alarm_out", v);
        return 0; // the recorder refused
    }
    bool login() override {
        log("login");
        return s_.login_passes;
    }
    LONG get_play_mode() override { return s_.play_mode; }
    dvr_result ptz_control(LONG c, ULONG p1, ULONG p2) override {
        return answer("ptz_control " + std::to_string(c) + " " + std::to_string(p1) + " " +
                      std::to_string(p2));
    }
    dvr_result seek(SHORT y, SHORT mo, SHORT d, SHORT h, SHORT mi, SHORT s) override {
        return answer("seek " + std::to_string(y) + "-" + std::to_string(mo) + "-" + std::to_string(d) + " " +
                      std::to_string(h) + ":" + std::to_string(mi) + ":" + std::to_string(s));
    }
    dvr_result add_local_setup(std::u16string_view item, std::u16string_view host, USHORT port,
                               std::u16string_view id, std::u16string_view, USHORT channels) override {
        return answer("add_local_setup " + narrow(item) + " " + narrow(host) + ":" + std::to_string(port) +
                      " " + narrow(id) + " " + std::to_string(channels));
    }
    dvr_result exist_local_setup(std::u16string_view item, bool& exists) override {
        exists = item == u"known";
        return answer("exist_local_setup");
    }
    dvr_result exist_local_setups(std::u16string_view, USHORT, std::u16string_view, std::u16string_view,
                                  USHORT, bool& exists) override {
        exists = true;
        return answer("exist_local_setups");
    }
    dvr_result remove_local_setup(std::u16string_view) override { return answer("remove_local_setup"); }
    dvr_result remove_local_setups(std::u16string_view, USHORT, std::u16string_view, std::u16string_view,
                                   USHORT) override {
        return answer("remove_local_setups");
    }
    dvr_result remove_all() override { return answer("remove_all"); }
    dvr_result get_index(std::u16string_view, SHORT& index) override {
        index = 3;
        return answer("get_index");
    }
    dvr_result get_indexs(std::u16string_view, USHORT, std::u16string_view, std::u16string_view, USHORT,
                          SHORT& index) override {
        index = 4;
        return answer("get_indexs");
    }
    dvr_result show_remote_setup() override { return answer("show_remote_setup"); }
    dvr_result show_local_setup() override { return answer("show_local_setup"); }
    dvr_result show_event_viewer() override { return answer("show_event_viewer"); }
    dvr_result show_archive() override { return answer("show_archive"); }
    dvr_result show_log_search() override { return answer("show_log_search"); }
    dvr_result show_live_backup() override { return answer("show_live_backup"); }
    dvr_result get_group_count(SHORT& count) override {
        count = 2;
        return answer("get_group_count");
    }
    dvr_result get_group_name(SHORT index, std::u16string& name) override {
        name = u"Lobby";
        return answer("get_group_name " + std::to_string(index));
    }
    dvr_result connect_group(SHORT index) override {
        return answer("connect_group " + std::to_string(index));
    }
    dvr_result is_connect(bool& connected) override {
        connected = true;
        return answer("is_connect");
    }
    dvr_result live_start() override { return answer("live_start"); }
    dvr_result live_stop() override { return answer("live_stop"); }
    dvr_result show_connection_status() override { return answer("show_connection_status"); }
    dvr_result search_start() override { return answer("search_start"); }
    dvr_result search_stop() override { return answer("search_stop"); }
    dvr_result print() override { return answer("print"); }
    dvr_result disconnect() override { return answer("disconnect"); }
    dvr_result save_snapshot() override { return answer("save_snapshot"); }
    dvr_result get_rec_info(BYTE* buffer, std::size_t capacity, LONG day) override {
        // A map larger than the caller may hold: the capacity must bound the copy.
        for (std::size_t i = 0; i < capacity; ++i)
            buffer[i] = static_cast<BYTE>(i + 1);
        return answer("get_rec_info " + std::to_string(capacity) + " " + std::to_string(day));
    }
    dvr_result screen_shift() override { return answer("screen_shift"); }
    dvr_result get_selected_dvr_time(ULONG& time) override {
        time = 0x12345678;
        return answer("get_selected_dvr_time");
    }
    void resize(const RECT& r) override {
        log("resize " + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
            "," + std::to_string(r.bottom));
    }
    LONG get_timezone(LONG& timezone, LONG& dst) override {
        timezone = 9;
        dst = 1;
        log("get_timezone");
        return s_.timezone_result;
    }
    dvr_result get_rec_info_size(LONG& channels, LONG& time_slots) override {
        channels = s_.channels;
        time_slots = s_.time_slots;
        return answer("get_rec_info_size");
    }
    dvr_result show_firmware_upgrade() override { return answer("show_firmware_upgrade"); }

private:
    static std::string narrow(std::u16string_view t) { return std::string(t.begin(), t.end()); }
    void log(const std::string& call) { s_.calls.push_back(call); }
    void log(const std::string& call, long value) { s_.calls.push_back(call + " " + std::to_string(value)); }
    dvr_result answer(const std::string& call) {
        log(call);
        const auto space = call.find(' ');
        const auto it = s_.results.find(call.substr(0, space));
        return it == s_.results.end() ? dvr_result(dvrERROR_NO) : it->second;
    }
    dialog_script& s_;
};

class control_test : public ::testing::Test {
protected:
    void SetUp() override {
        factory_ = [this](const float*, HWND) { return std::make_unique<fake_dialog>(script); };
        pelsar_set_main_dialog_factory(&factory_);
        IClassFactory* cf = nullptr;
        ASSERT_EQ(DllGetClassObject(CLSID_zumain, IID_IClassFactory, reinterpret_cast<void**>(&cf)), S_OK);
        ASSERT_EQ(cf->CreateInstance(nullptr, IID_Izumain, reinterpret_cast<void**>(&control)), S_OK);
        cf->Release();
    }
    void TearDown() override {
        if (control)
            control->Release();
        pelsar_set_main_dialog_factory(nullptr);
    }

    HRESULT call(DISPID id, std::vector<VARIANT> params, UINT* arg_err = nullptr,
                 WORD flags = DISPATCH_METHOD) {
        std::reverse(params.begin(), params.end());
        DISPPARAMS dp{params.data(), nullptr, static_cast<UINT>(params.size()), 0};
        com::variant result;
        const HRESULT hr = control->Invoke(id, IID_NULL, 0, flags, &dp, &result, nullptr, arg_err);
        for (auto& p : params)
            VariantClear(&p);
        return hr;
    }
    static VARIANT ref(LONG* p) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_BYREF | VT_I4;
        v.plVal = p;
        return v;
    }
    static VARIANT bref(VARIANT_BOOL* p) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_BYREF | VT_BOOL;
        v.pboolVal = p;
        return v;
    }
    static VARIANT sref(SHORT* p) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_BYREF | VT_I2;
        v.piVal = p;
        return v;
    }
    static VARIANT ref(VARIANT* p) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_BYREF | VT_VARIANT;
        v.pvarVal = p;
        return v;
    }
    LONG get_long(DISPID id) {
        com::variant v;
        EXPECT_EQ(com::get_property(control, id, &v), S_OK);
        com::variant l;
        VariantChangeType(&l, &v, 0, VT_I4);
        return l.lVal;
    }
    void start() {
        LONG code = 77;
        ASSERT_EQ(call(2000, {ref(&code)}), S_OK);
        EXPECT_EQ(code, 77) << "dvrStart leaves sErrMsg as the caller set it";
    }

    dialog_script script;
    main_dialog_factory factory_;
    Izumain* control = nullptr;
};

TEST_F(control_test, NamesResolveCaseInsensitivelyToTheirIds) {
    struct name_case {
        const char16_t* name;
        HRESULT hr;
        DISPID id;
    };
    const name_case cases[] = {
        {u"DVRSCREEN", S_OK, 1000},
        {u"get_dvrScreen", S_OK, 1000},
        {u"put_dvrscreen", S_OK, 1000},
        {u"dvrAlarm", S_OK, 1014},
        {u"put_DvrAlarm", S_OK, 1014},
        {u"dvrStart", S_OK, 2000},
        {u"dvrshowclient", S_OK, 2104},
        {u"dvrShowFWUpgrade", S_OK, 2128},
        {u"dvrContainerMoving", S_OK, 2120},
        {u"sErrMsg", DISP_E_UNKNOWNNAME, 0},
        {u"dvrScreen2", DISP_E_UNKNOWNNAME, 0},
        {u"", DISP_E_UNKNOWNNAME, 0},
    };
    for (const auto& c : cases) {
        DISPID id = 0;
        EXPECT_EQ(com::id_of_name(control, c.name, &id), c.hr) << std::u16string(c.name).size();
        if (c.hr == S_OK) {
            EXPECT_EQ(id, c.id);
        }
    }
    // Names before an unknown one are resolved, those after it are not.
    std::u16string a = u"dvrSpeed", b = u"nothing", c = u"dvrStop";
    LPOLESTR names[] = {a.data(), b.data(), c.data()};
    DISPID ids[3] = {-5, -5, -5};
    EXPECT_EQ(control->GetIDsOfNames(IID_NULL, names, 3, 0, ids), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(ids[0], 1011);
    EXPECT_EQ(ids[2], -5);
}

TEST_F(control_test, InvokeChecksArgumentsAndConvertsThem) {
    start();
    LONG code = 0;
    // The group index as text "2" is taken as 2.
    ASSERT_EQ(call(2109, {com::make_bstr(u"2"), ref(&code)}), S_OK);
    EXPECT_EQ(script.calls.back(), "connect_group 2");
    EXPECT_EQ(code, dvrERROR_NO);

    struct failure_case {
        const char* what;
        DISPID id;
        std::vector<VARIANT> params;
        WORD flags;
        HRESULT hr;
        UINT arg_err;
    };
    const std::vector<failure_case> cases = {
        {"text that is no number",
         2109,
         {com::make_bstr(u"two"), ref(&code)},
         DISPATCH_METHOD,
         DISP_E_TYPEMISMATCH,
         1},
        {"too many arguments for dvrStart",
         2000,
         {ref(&code), ref(&code)},
         DISPATCH_METHOD,
         DISP_E_BADPARAMCOUNT,
         99},
        {"too few arguments", 2003, {com::make_i4(1), ref(&code)}, DISPATCH_METHOD, DISP_E_BADPARAMCOUNT, 99},
        {"more than seven arguments",
         2004,
         {com::make_i2(1), com::make_i2(1), com::make_i2(1), com::make_i2(1), com::make_i2(1),
          com::make_i2(1), com::make_i2(1), ref(&code)},
         DISPATCH_METHOD,
         DISP_E_BADPARAMCOUNT,
         99},
        {"unknown member", 2200, {}, DISPATCH_METHOD, DISP_E_MEMBERNOTFOUND, 99},
        {"property as a method", 1000, {}, DISPATCH_METHOD, DISP_E_MEMBERNOTFOUND, 99},
        {"property get with an argument",
         1000,
         {com::make_i4(1)},
         DISPATCH_PROPERTYGET,
         DISP_E_BADPARAMCOUNT,
         99},
        {"property put without one", 1000, {}, DISPATCH_PROPERTYPUT, DISP_E_BADPARAMCOUNT, 99},
        {"sErrMsg passed by value", 2111, {com::make_i4(0)}, DISPATCH_METHOD, DISP_E_TYPEMISMATCH, 0},
        {"seek with a text year",
         2004,
         {com::make_bstr(u"year"), com::make_i2(1), com::make_i2(1), com::make_i2(1), com::make_i2(1),
          com::make_i2(1), ref(&code)},
         DISPATCH_METHOD,
         DISP_E_TYPEMISMATCH,
         6},
        {"out value of the wrong kind",
         2126,
         {com::make_i4(0), ref(&code), ref(&code)},
         DISPATCH_METHOD,
         DISP_E_TYPEMISMATCH,
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t calls_before = script.calls.size();
        UINT arg_err = 99;
        EXPECT_EQ(call(c.id, c.params, &arg_err, c.flags), c.hr);
        EXPECT_EQ(arg_err, c.arg_err);
        EXPECT_EQ(script.calls.size(), calls_before) << "no member is called";
    }

    DISPPARAMS none{nullptr, nullptr, 0, 0};
    EXPECT_EQ(control->Invoke(2000, IID_NULL, 0, DISPATCH_METHOD, nullptr, nullptr, nullptr, nullptr),
              DISP_E_BADVARTYPE);
    DISPID named = 5;
    VARIANT arg = com::make_i4(1);
    DISPPARAMS with_name{&arg, &named, 1, 1};
    EXPECT_EQ(control->Invoke(1000, IID_NULL, 0, DISPATCH_PROPERTYPUT, &with_name, nullptr, nullptr, nullptr),
              DISP_E_NONAMEDARGS);
    com::variant result;
    result.vt = VT_I4;
    EXPECT_EQ(control->Invoke(1000, IID_NULL, 0, DISPATCH_PROPERTYGET | DISPATCH_METHOD, &none, &result,
                              nullptr, nullptr),
              S_OK)
        << "the get is tested first";
    EXPECT_EQ(result.vt, VT_I4);
}

TEST_F(control_test, PropertiesAreStoredBeforeStartAndAppliedAtStart) {
    struct put_case {
        DISPID id;
        VARIANT value;
        VARTYPE vt;
        LONG back;
    };
    const put_case cases[] = {
        {1000, com::make_bstr(u"2"), VT_I4, 2},    {1003, com::make_i2(5), VT_I4, 5},
        {1004, com::make_bool(true), VT_BOOL, -1}, {1005, com::make_i4(1), VT_BOOL, -1},
        {1009, com::make_i4(3), VT_I2, 3},         {1011, com::make_i4(4), VT_I2, 4},
        {1012, com::make_i4(1), VT_I4, 1},         {1013, com::make_i4(0), VT_I4, 0},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(com::put_property(control, c.id, c.value), S_OK) << c.id;
        com::variant v;
        ASSERT_EQ(com::get_property(control, c.id, &v), S_OK);
        EXPECT_EQ(v.vt, c.vt) << c.id;
        EXPECT_EQ(get_long(c.id), c.back) << c.id;
        VARIANT copy = c.value;
        VariantClear(&copy);
    }
    EXPECT_TRUE(script.calls.empty()) << "nothing reaches a dialog before dvrStart";

    script.calls.clear();
    start();
    const std::vector<std::string> expected = {"set_screen_division 2",
                                               "set_camera 5",
                                               "set_speak 0",
                                               "set_mute 1",
                                               "set_auto_sequence 0",
                                               "set_focus_value 3",
                                               "set_zoom_value 0",
                                               "set_speed 4",
                                               "set_play_mode 1",
                                               "set_search_direction 0",
                                               "show",
                                               "set_control"};
    EXPECT_EQ(script.calls, expected);
    EXPECT_EQ(get_long(1004), 0) << "talk is off after dvrStart";

    // Started: puts reach the dialog; some gets ask it.
    script.calls.clear();
    ASSERT_EQ(com::put_property(control, 1000, com::make_i4(dvrSCREEN_9)), S_OK);
    ASSERT_EQ(com::put_property(control, 1014, com::make_bool(true)), S_OK);
    EXPECT_EQ(script.calls, (std::vector<std::string>{"set_screen_division 3", "set_alarm_out 1"}));
    EXPECT_EQ(get_long(1014), 0) << "the dialog's answer replaces the stored alarm value";
    EXPECT_EQ(get_long(1012), dvrPLAYMODE_SEARCH);
    ASSERT_EQ(com::put_property(control, 1012, com::make_i4(dvrPLAYMODE_LIVE)), S_OK);
    EXPECT_EQ(get_long(1012), dvrPLAYMODE_SEARCH) << "the dialog's mode, not the stored value";
    EXPECT_EQ(get_long(1010), 1);
    script.login_passes = false;
    EXPECT_EQ(get_long(1010), 0);
}

TEST_F(control_test, MethodsNeedAStartedControlAndWriteOnlyWhatTheCallerGave) {
    LONG code = 0;
    ASSERT_EQ(call(2111, {ref(&code)}), S_OK);
    EXPECT_EQ(code, dvrERROR_NOT_STARTED);
    VARIANT_BOOL is_start = 5;
    code = 0;
    ASSERT_EQ(call(2002, {bref(&is_start), ref(&code)}), S_OK);
    EXPECT_EQ(is_start, 0);
    EXPECT_EQ(code, dvrERROR_NO);
    code = 1;
    ASSERT_EQ(call(2124, {com::make_i4(0), com::make_i4(0), com::make_i4(10), com::make_i4(10)}), S_OK);
    EXPECT_TRUE(script.calls.empty());

    // A null sErrMsg is never written.
    ASSERT_EQ(call(2111, {ref(static_cast<LONG*>(nullptr))}), S_OK);

    start();
    ASSERT_EQ(call(2002, {bref(&is_start), ref(&code)}), S_OK);
    EXPECT_EQ(is_start, 1) << "1, not -1";

    code = 55;
    ASSERT_EQ(call(2102, {ref(&code)}), S_OK);
    BYTE group_name[8] = {};
    VARIANT name_buffer;
    VariantInit(&name_buffer);
    name_buffer.vt = VT_BYREF | VT_UI1;
    name_buffer.pbVal = group_name;
    ASSERT_EQ(call(2119, {com::make_i2(0), name_buffer, ref(&code)}), S_OK);
    EXPECT_EQ(code, 55) << "dvrShowColor and dvrGetGroupNames leave sErrMsg alone";

    script.results["live_start"] = dvrERROR_NOT_CONNECTED;
    ASSERT_EQ(call(2111, {ref(&code)}), S_OK);
    EXPECT_EQ(code, dvrERROR_NOT_CONNECTED);
    script.results["add_local_setup"] = std::nullopt;
    code = 55;
    ASSERT_EQ(
        call(2005, {com::make_bstr(u"id1"), com::make_bstr(u"10.1.2.3"), com::make_i4(5000),
                    com::make_bstr(u"admin"), com::make_bstr(u"pw"), com::make_bstr(u"16"), ref(&code)}),
        S_OK);
    EXPECT_EQ(script.calls.back(), "add_local_setup id1 10.1.2.3:5000 admin 16");
    EXPECT_EQ(code, 55);

    ASSERT_EQ(call(2003, {com::make_i4(3), com::make_i4(7), com::make_i4(-1), ref(&code)}), S_OK);
    EXPECT_EQ(script.calls.back(), "ptz_control 3 7 4294967295");
    ASSERT_EQ(call(2004, {com::make_i2(2024), com::make_i2(5), com::make_i2(6), com::make_i2(7),
                          com::make_i2(8), com::make_i2(9), ref(&code)}),
              S_OK);
    EXPECT_EQ(script.calls.back(), "seek 2024-5-6 7:8:9");

    VARIANT_BOOL exists = 0;
    ASSERT_EQ(call(2006, {com::make_bstr(u"known"), bref(&exists), ref(&code)}), S_OK);
    EXPECT_EQ(exists, 1);
    SHORT index = 0;
    ASSERT_EQ(call(2011, {com::make_bstr(u"x"), sref(&index), ref(&code)}), S_OK);
    EXPECT_EQ(index, 3);
    SHORT groups = 0;
    ASSERT_EQ(call(2107, {sref(&groups), ref(&code)}), S_OK);
    EXPECT_EQ(groups, 2);

    VARIANT name;
    VariantInit(&name);
    BSTR text = nullptr;
    name.vt = VT_BYREF | VT_BSTR;
    name.pbstrVal = &text;
    ASSERT_EQ(call(2108, {com::make_i2(1), name, ref(&code)}), S_OK);
    EXPECT_EQ(com::bstr_view(text), u"Lobby");
    SysFreeString(text);

    // The time zone: a failure gives -1 in both outputs and the code; success leaves sErrMsg.
    LONG tz = 0, dst = 0;
    code = 55;
    ASSERT_EQ(call(2125, {ref(&tz), ref(&dst), ref(&code)}), S_OK);
    EXPECT_EQ(tz, 9);
    EXPECT_EQ(dst, 1);
    EXPECT_EQ(code, 55);
    script.timezone_result = dvrERROR_NOT_CONNECTED;
    ASSERT_EQ(call(2125, {ref(&tz), ref(static_cast<LONG*>(nullptr)), ref(&code)}), S_OK);
    EXPECT_EQ(tz, -1);
    EXPECT_EQ(code, dvrERROR_NOT_CONNECTED);

    ASSERT_EQ(call(2124, {com::make_i4(5), com::make_i4(6), com::make_i4(640), com::make_i4(480)}), S_OK);
    EXPECT_EQ(script.calls.back(), "resize 0,0,640,480");
}

TEST_F(control_test, RecordMapsNeverExceedTheReportedSize) {
    start();
    // The out values in VARIANT references come back typed.
    VARIANT channels, time_slots, code_v;
    VariantInit(&channels);
    VariantInit(&time_slots);
    VariantInit(&code_v);
    ASSERT_EQ(call(2126, {ref(&channels), ref(&time_slots), ref(&code_v)}), S_OK);
    EXPECT_EQ(channels.vt, VT_I4);
    EXPECT_EQ(channels.lVal, 4);
    EXPECT_EQ(time_slots.lVal, 96);
    EXPECT_EQ(code_v.lVal, dvrERROR_NO);

    // The pointer form: a buffer of exactly the size with a guard after it.
    std::vector<BYTE> buffer(4 * 96 + 8, 0xEE);
    VARIANT block;
    VariantInit(&block);
    block.vt = VT_BYREF | VT_UI1;
    block.pbVal = buffer.data();
    LONG code = 0;
    ASSERT_EQ(call(2121, {block, com::make_i4(3), ref(&code)}), S_OK);
    EXPECT_EQ(script.calls.back(), "get_rec_info 384 3");
    EXPECT_EQ(buffer[383], static_cast<BYTE>(384));
    EXPECT_EQ(buffer[384], 0xEE);

    // The VARIANT form: a byte array of exactly that size.
    script.channels = 8;
    VARIANT out;
    VariantInit(&out);
    ASSERT_EQ(call(2121, {ref(&out), com::make_i4(1), ref(&code)}), S_OK);
    ASSERT_EQ(out.vt, VT_ARRAY | VT_UI1);
    LONG upper = 0;
    ASSERT_EQ(SafeArrayGetUBound(out.parray, 1, &upper), S_OK);
    EXPECT_EQ(upper, 8 * 96 - 1);
    VariantClear(&out);

    VARIANT time;
    VariantInit(&time);
    ASSERT_EQ(call(2123, {ref(&time), ref(&code)}), S_OK);
    EXPECT_EQ(time.vt, VT_I4);
    EXPECT_EQ(static_cast<ULONG>(time.lVal), 0x12345678u);
}

TEST_F(control_test, EventsReachEverySinkWithTheirTypes) {
    IConnectionPointContainer* container = nullptr;
    ASSERT_EQ(control->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)),
              S_OK);
    IConnectionPoint* point = nullptr;
    ASSERT_EQ(container->FindConnectionPoint(DIID__IzumainEvents, &point), S_OK);
    IProvideClassInfo2* info = nullptr;
    ASSERT_EQ(control->QueryInterface(IID_IProvideClassInfo2, reinterpret_cast<void**>(&info)), S_OK);
    GUID source{};
    ASSERT_EQ(info->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &source), S_OK);
    EXPECT_EQ(source, DIID__IzumainEvents);
    info->Release();

    recording_sink first, second;
    DWORD c1 = 0, c2 = 0;
    ASSERT_EQ(point->Advise(&first, &c1), S_OK);
    ASSERT_EQ(point->Advise(&second, &c2), S_OK);

    start();
    ASSERT_NE(script.control, nullptr);
    zumain_control& fire = *script.control;
    fire.fire_dvrOnMouse(0x201, 1, 0x00100020);
    fire.fire_dvrOnBackwardEnable(1);
    fire.fire_dvrOnAutoSequenceStop(0x101, 2, 3);
    fire.fire_dvrOnHddSizeEvent(0xFFFFFFFF, 10);
    fire.fire_dvrOnTimezoneChanged();
    fire.onTileSelected(-1);
    fire.fire_dvrOnSearchStop();

    const std::vector<recorded_call> expected = {
        {3000, DISPATCH_METHOD, {}, {}},
        {3003, DISPATCH_METHOD, {VT_I4, VT_I4, VT_I4}, {0x201, 1, 0x00100020}},
        {3011, DISPATCH_METHOD, {VT_UI1}, {1}},
        {3016, DISPATCH_METHOD, {VT_UI1, VT_I4, VT_I4}, {1, 2, 3}},
        {3010, DISPATCH_METHOD, {VT_I4, VT_I4}, {-1, 10}},
        {3012, DISPATCH_METHOD, {VT_I4, VT_I4}, {0, 0}},
        {3006, DISPATCH_METHOD, {VT_I4}, {-1}},
        {3009, DISPATCH_METHOD, {}, {}},
    };
    for (recording_sink* sink : {&first, &second}) {
        ASSERT_EQ(sink->calls.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE(expected[i].id);
            EXPECT_EQ(sink->calls[i].id, expected[i].id);
            EXPECT_EQ(sink->calls[i].types, expected[i].types);
            EXPECT_EQ(sink->calls[i].values, expected[i].values);
        }
    }
    EXPECT_EQ(get_long(1003), -1) << "the selected position is the camera";

    // A second start does nothing; a stop fires once; a second stop nothing.
    start();
    EXPECT_EQ(script.created, 1);
    LONG code = 0;
    ASSERT_EQ(call(2001, {ref(&code)}), S_OK);
    ASSERT_EQ(call(2001, {ref(&code)}), S_OK);
    EXPECT_EQ(script.destroyed, 1);
    EXPECT_EQ(first.calls.back().id, 3001);
    EXPECT_EQ(first.calls.size(), expected.size() + 1);

    ASSERT_EQ(point->Unadvise(c1), S_OK);
    start();
    EXPECT_EQ(first.calls.size(), expected.size() + 1);
    EXPECT_EQ(second.calls.back().id, 3000);
    point->Release();
    container->Release();

    // Releasing a started control stops it: dvrOnStop once.
    const std::size_t before = second.calls.size();
    control->Release();
    control = nullptr;
    ASSERT_EQ(second.calls.size(), before + 1);
    EXPECT_EQ(second.calls.back().id, 3001);
    EXPECT_EQ(second.refs, 1u) << "the sink is released with the control";
}

TEST_F(control_test, ReleasedWithoutStartFiresNothing) {
    IConnectionPointContainer* container = nullptr;
    ASSERT_EQ(control->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)),
              S_OK);
    IConnectionPoint* point = nullptr;
    ASSERT_EQ(container->FindConnectionPoint(DIID__IzumainEvents, &point), S_OK);
    recording_sink sink;
    DWORD cookie = 0;
    ASSERT_EQ(point->Advise(&sink, &cookie), S_OK);
    point->Release();
    container->Release();
    control->Release();
    control = nullptr;
    EXPECT_TRUE(sink.calls.empty());
    EXPECT_EQ(script.created, 0);
}

TEST_F(control_test, WebConnectInfoTakesEffectAtTheNextStart) {
    start();
    ASSERT_EQ(call(2127, {com::make_bstr(u"cam.example"), com::make_i4(8080), com::make_bstr(u"admin"),
                          com::make_bstr(u"pw"), com::make_i4(16)}),
              S_OK);
    EXPECT_EQ(std::count_if(script.calls.begin(), script.calls.end(),
                            [](const std::string& c) { return c.rfind("set_web", 0) == 0; }),
              0);
    LONG code = 0;
    ASSERT_EQ(call(2001, {ref(&code)}), S_OK);
    script.calls.clear();
    start();
    EXPECT_NE(
        std::find(script.calls.begin(), script.calls.end(), "set_web_connect_info cam.example:8080 admin 16"),
        script.calls.end());
}

TEST_F(control_test, PersistenceRoundTripsTheStoredProperties) {
    IPersistStreamInit* persist = nullptr;
    ASSERT_EQ(control->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(&persist)), S_OK);
    IStream* stream = nullptr;
    ASSERT_EQ(com::create_memory_stream(&stream), S_OK);

    // A control never touched saves its initial values.
    ASSERT_EQ(persist->Save(stream, TRUE), S_OK);
    ULONGLONG fresh_size = 0;
    ASSERT_EQ(stream->Seek(0, STREAM_SEEK_CUR, &fresh_size), S_OK);
    ASSERT_EQ(stream->Seek(0, STREAM_SEEK_SET, nullptr), S_OK);
    LONG extent[2];
    ASSERT_EQ(com::read_bytes(stream, extent, 8), S_OK);
    const std::vector<std::pair<VARTYPE, LONG>> initial = {
        {VT_I4, 4},   {VT_I4, 5},   {VT_BSTR, 0}, {VT_I4, 0}, {VT_BOOL, 0}, {VT_BOOL, 0}, {VT_BOOL, 0},
        {VT_BOOL, 0}, {VT_BOOL, 0}, {VT_I2, 0},   {VT_I2, 0}, {VT_I2, 1},   {VT_I4, 0},   {VT_I4, 1}};
    for (const auto& [vt, value] : initial) {
        com::variant v;
        ASSERT_EQ(com::read_variant(stream, &v), S_OK);
        EXPECT_EQ(v.vt, vt);
        if (vt != VT_BSTR) {
            com::variant l;
            VariantChangeType(&l, &v, 0, VT_I4);
            EXPECT_EQ(l.lVal, value);
        }
    }

    ASSERT_EQ(com::put_property(control, 1000, com::make_i4(dvrSCREEN_1)), S_OK);
    VARIANT image_name = com::make_bstr(u"wall.bmp");
    ASSERT_EQ(com::put_property(control, 1002, image_name), S_OK);
    VariantClear(&image_name);
    ASSERT_EQ(com::put_property(control, 1007, com::make_bool(true)), S_OK);
    ASSERT_EQ(com::put_property(control, 1011, com::make_i2(3)), S_OK);
    ASSERT_EQ(com::put_property(control, 1014, com::make_bool(true)), S_OK);
    EXPECT_EQ(persist->IsDirty(), S_OK);
    ASSERT_EQ(stream->SetSize(0), S_OK);
    ASSERT_EQ(stream->Seek(0, STREAM_SEEK_SET, nullptr), S_OK);
    ASSERT_EQ(persist->Save(stream, TRUE), S_OK);
    EXPECT_EQ(persist->IsDirty(), S_FALSE);
    persist->Release();

    // A second control loads it before its start.
    IClassFactory* cf = nullptr;
    ASSERT_EQ(DllGetClassObject(CLSID_zumain, IID_IClassFactory, reinterpret_cast<void**>(&cf)), S_OK);
    IPersistStreamInit* other = nullptr;
    ASSERT_EQ(cf->CreateInstance(nullptr, IID_IPersistStreamInit, reinterpret_cast<void**>(&other)), S_OK);
    cf->Release();
    ASSERT_EQ(stream->Seek(0, STREAM_SEEK_SET, nullptr), S_OK);
    ASSERT_EQ(other->Load(stream), S_OK);
    IDispatch* loaded = nullptr;
    ASSERT_EQ(other->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&loaded)), S_OK);
    for (auto [id, value] :
         std::vector<std::pair<DISPID, LONG>>{{1000, 1}, {1007, -1}, {1011, 3}, {1014, 0}}) {
        com::variant v;
        ASSERT_EQ(com::get_property(loaded, id, &v), S_OK);
        com::variant l;
        VariantChangeType(&l, &v, 0, VT_I4);
        EXPECT_EQ(l.lVal, value) << id << (id == 1014 ? ": the alarm is not persisted" : "");
    }
    com::variant image;
    ASSERT_EQ(com::get_property(loaded, 1002, &image), S_OK);
    EXPECT_EQ(com::bstr_view(image.bstrVal), u"wall.bmp");

    // A stream cut short is refused.
    ASSERT_EQ(stream->SetSize(20), S_OK);
    ASSERT_EQ(stream->Seek(0, STREAM_SEEK_SET, nullptr), S_OK);
    EXPECT_TRUE(FAILED(other->Load(stream)));
    loaded->Release();
    other->Release();
    stream->Release();
    EXPECT_GT(fresh_size, 8u);
}

} // namespace
