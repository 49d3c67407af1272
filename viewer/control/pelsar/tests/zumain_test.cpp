/*
 * Drives the control through its COM interfaces with a scripted dialog in place of the real one.
 * The fixture installs a dialog factory, creates the control from its class object and passes
 * calls through Invoke, as a script host would. The script holds the dialog's answers and records
 * what the control asks of it as text, so a test can compare exact calls and their order. It
 * outlives the dialogs, which lets a test stop and restart the control and still read the record.
 * The factory must be installed before a start.
 */
#include "module.h"
#include "pelsar/ids.h"
#include "pelsar/izumain.h"
#include "pelsar/zumain_dialog.h"
#include "pelsar_testing/scripted_dialog.h"

#include "com/server.h"
#include "com/testing/recording_sink.h"
#include "test_support/sequence.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace pelsar;

using pelsar_testing::dialog_script;
using pelsar_testing::scripted_dialog;

// What the script answers here: a connected search-mode dialog whose recorder refuses the alarm
// output, knows every address, and gives a map larger than any buffer.
dialog_script control_script() {
    dialog_script s;
    s.connected = true;
    s.play_mode = dvrPLAYMODE_SEARCH;
    // The dialog goes on reporting search mode after being told another, so a get that returned
    // the stored value would be noticed.
    s.keeps_play_mode = false;
    // The answer to an alarm put; since it differs from the true that is put, the test can see
    // which of the two is kept.
    s.alarm_answer = 0;
    s.address_known = true;
    s.found_index = 3;
    s.found_address_index = 4;
    // Four different bytes, so a truncated or reordered value does not pass.
    s.now = 0x12345678;
    s.zone = 9;
    s.dst = 1;
    s.map_fills_capacity = true;
    return s;
}

class control_test : public ::testing::Test {
protected:
    void SetUp() override {
        // Ignores the placement and the window. Each dialog it makes works on the same script.
        factory_ = [this](const float*, HWND) { return std::make_unique<scripted_dialog>(script); };
        // Hands over the address of the member, not a copy, so TearDown has to withdraw it before
        // the fixture goes away.
        set_main_dialog_factory(&factory_);
        IClassFactory* cf = nullptr;
        // Asks the module core directly, so no registry entry is needed.
        ASSERT_EQ(get_class_object(CLSID_zumain, IID_IClassFactory, reinterpret_cast<void**>(&cf)), S_OK);
        ASSERT_EQ(cf->CreateInstance(nullptr, IID_Izumain, reinterpret_cast<void**>(&control)), S_OK);
        cf->Release();
    }
    void TearDown() override {
        // Tests that release the control themselves set the pointer to null, which prevents a
        // second release here.
        if (control)
            control->Release();
        set_main_dialog_factory(nullptr);
    }

    // Takes the parameters in declared order and also takes them over: they are cleared after the
    // call, so a string passed in must not be used again. Clearing a by-reference argument leaves
    // the caller's variable alone.
    HRESULT call(DISPID id, std::vector<VARIANT> params, UINT* arg_err = nullptr,
                 WORD flags = DISPATCH_METHOD) {
        // Invoke expects the last argument first.
        std::reverse(params.begin(), params.end());
        DISPPARAMS dp{params.data(), nullptr, static_cast<UINT>(params.size()), 0};
        // Receives any return value and frees it on leaving.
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
    // Overloads the LONG form for untyped script variables; because of the pair, a null argument
    // needs a cast to choose one.
    static VARIANT ref(VARIANT* p) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_BYREF | VT_VARIANT;
        v.pvarVal = p;
        return v;
    }
    // Reads any numeric property as a LONG. A true VT_BOOL comes out as -1, not 1.
    LONG get_long(DISPID id) {
        com::variant v;
        EXPECT_EQ(com::get_property(control, id, &v), S_OK);
        com::variant l;
        VariantChangeType(&l, &v, 0, VT_I4);
        return l.lVal;
    }
    void start() {
        // A marker value: if the start wrote a code, the 77 would be gone.
        LONG code = 77;
        ASSERT_EQ(call(2000, {ref(&code)}), S_OK);
        EXPECT_EQ(code, 77) << "dvrStart leaves sErrMsg as the caller set it";
    }

    // Shared by the test's dialogs, so calls pile up across restarts until a test clears them.
    dialog_script script = control_script();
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
        // Compared only for names that resolve; what a failed lookup leaves here is not part of
        // the check.
        DISPID id = 0;
        // The name's length marks the case in the message, since an ordinary stream cannot print
        // char16_t text.
        EXPECT_EQ(com::id_of_name(control, c.name, &id), c.hr) << std::u16string(c.name).size();
        if (c.hr == S_OK) {
            EXPECT_EQ(id, c.id);
        }
    }
    // Names before an unknown one are resolved, those after it are not.
    std::u16string a = u"dvrSpeed", b = u"nothing", c = u"dvrStop";
    // The interface wants writable character pointers, hence the std::u16string copies.
    LPOLESTR names[] = {a.data(), b.data(), c.data()};
    // -5 marks entries that the lookup never wrote.
    DISPID ids[3] = {-5, -5, -5};
    EXPECT_EQ(control->GetIDsOfNames(IID_NULL, names, 3, 0, ids), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(ids[0], 1011);
    // The third name is valid on its own, so the untouched marker shows that the lookup stopped at
    // the unknown one.
    EXPECT_EQ(ids[2], -5);
}

TEST_F(control_test, InvokeChecksArgumentsAndConvertsThem) {
    // Started first, so that a wrongly accepted call would reach the dialog and appear in the
    // record.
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
        // Expected index in the reversed array, or 99 when it must stay untouched. The text year
        // is the first of seven arguments, so its index is 6; a bad last argument gives 0.
        UINT arg_err;
    };
    // The strings made here are freed by the first call that uses them, so each case can run only
    // once.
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
        // A refused call must leave this count unchanged, which shows that arguments are checked
        // before any member runs.
        const std::size_t calls_before = script.calls.size();
        UINT arg_err = 99;
        EXPECT_EQ(call(c.id, c.params, &arg_err, c.flags), c.hr);
        EXPECT_EQ(arg_err, c.arg_err);
        EXPECT_EQ(script.calls.size(), calls_before) << "no member is called";
    }

    DISPPARAMS none{nullptr, nullptr, 0, 0};
    EXPECT_EQ(control->Invoke(2000, IID_NULL, 0, DISPATCH_METHOD, nullptr, nullptr, nullptr, nullptr),
              DISP_E_BADVARTYPE);
    // An ordinary id, not DISPID_PROPERTYPUT, the name Automation gives to the value of a put.
    DISPID named = 5;
    VARIANT arg = com::make_i4(1);
    DISPPARAMS with_name{&arg, &named, 1, 1};
    EXPECT_EQ(control->Invoke(1000, IID_NULL, 0, DISPATCH_PROPERTYPUT, &with_name, nullptr, nullptr, nullptr),
              DISP_E_NONAMEDARGS);
    com::variant result;
    result.vt = VT_I4;
    // Some callers set both flags when their syntax does not tell a get from a call. As a plain
    // method this id gives DISP_E_MEMBERNOTFOUND, as the table above shows, so the order of the
    // two tests matters.
    EXPECT_EQ(control->Invoke(1000, IID_NULL, 0, DISPATCH_PROPERTYGET | DISPATCH_METHOD, &none, &result,
                              nullptr, nullptr),
              S_OK)
        << "the get is tested first";
    EXPECT_EQ(result.vt, VT_I4);
}

TEST_F(control_test, PropertiesAreStoredBeforeStartAndAppliedAtStart) {
    // Each case puts one type and expects the property's own type back: the text "2" returns as
    // VT_I4 2, and the integer 1 put to a boolean returns as VT_BOOL -1.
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
        // A shallow copy, needed because the case is const; clearing it frees the string that the
        // case still points to.
        VARIANT copy = c.value;
        VariantClear(&copy);
    }
    EXPECT_TRUE(script.calls.empty()) << "nothing reaches a dialog before dvrStart";

    script.calls.clear();
    start();
    // The order is part of the check: stored values are applied before the dialog is shown, and
    // the control is attached last. Camera 5, focus 3 and speed 4 come from the puts above, zoom 0
    // from the initial value. set_speak is 0 although property 1004 was stored as true.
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
    // On a started control a put is forwarded at once, in the order of the puts.
    ASSERT_EQ(com::put_property(control, 1000, com::make_i4(dvrSCREEN_9)), S_OK);
    ASSERT_EQ(com::put_property(control, 1014, com::make_bool(true)), S_OK);
    EXPECT_EQ(script.calls, (std::vector<std::string>{"set_screen_division 3", "set_alarm_out 1"}));
    EXPECT_EQ(get_long(1014), 0) << "the dialog's answer replaces the stored alarm value";
    EXPECT_EQ(get_long(1012), dvrPLAYMODE_SEARCH);
    ASSERT_EQ(com::put_property(control, 1012, com::make_i4(dvrPLAYMODE_LIVE)), S_OK);
    EXPECT_EQ(get_long(1012), dvrPLAYMODE_SEARCH) << "the dialog's mode, not the stored value";
    // Property 1010 was never put, yet it reads 1 here and 0 once login_passes is false: this get
    // follows the dialog, not the stored value.
    EXPECT_EQ(get_long(1010), 1);
    script.login_passes = false;
    EXPECT_EQ(get_long(1010), 0);
}

TEST_F(control_test, MethodsNeedAStartedControlAndWriteOnlyWhatTheCallerGave) {
    LONG code = 0;
    // The call itself succeeds; that the control is not started is told in sErrMsg alone.
    ASSERT_EQ(call(2111, {ref(&code)}), S_OK);
    EXPECT_EQ(code, dvrERROR_NOT_STARTED);
    // 5 is neither answer, so the 0 below must have been written by the call.
    VARIANT_BOOL is_start = 5;
    code = 0;
    ASSERT_EQ(call(2002, {bref(&is_start), ref(&code)}), S_OK);
    EXPECT_EQ(is_start, 0);
    EXPECT_EQ(code, dvrERROR_NO);
    code = 1;
    // This method has no sErrMsg, so a call before the start is silent: S_OK, and nothing is
    // recorded.
    ASSERT_EQ(call(2124, {com::make_i4(0), com::make_i4(0), com::make_i4(10), com::make_i4(10)}), S_OK);
    EXPECT_TRUE(script.calls.empty());

    // A null sErrMsg is never written.
    ASSERT_EQ(call(2111, {ref(static_cast<LONG*>(nullptr))}), S_OK);

    start();
    ASSERT_EQ(call(2002, {bref(&is_start), ref(&code)}), S_OK);
    EXPECT_EQ(is_start, 1) << "1, not -1";

    // 55 marks a code that the next two calls must not overwrite.
    code = 55;
    ASSERT_EQ(call(2102, {ref(&code)}), S_OK);
    BYTE group_name[8] = {};
    VARIANT name_buffer;
    VariantInit(&name_buffer);
    // A byte reference carries no length; the callee has to know how much it may write.
    name_buffer.vt = VT_BYREF | VT_UI1;
    name_buffer.pbVal = group_name;
    ASSERT_EQ(call(2119, {com::make_i2(0), name_buffer, ref(&code)}), S_OK);
    EXPECT_EQ(code, 55) << "dvrShowColor and dvrGetGroupNames leave sErrMsg alone";

    // Sets the code the dialog returns for this one call, which must reach sErrMsg unchanged.
    script.results["live_start"] = dvrERROR_NOT_CONNECTED;
    ASSERT_EQ(call(2111, {ref(&code)}), S_OK);
    EXPECT_EQ(code, dvrERROR_NOT_CONNECTED);
    // No value stands for a call that yields no code; sErrMsg then keeps its 55.
    script.results["add_local_setup"] = std::nullopt;
    code = 55;
    ASSERT_EQ(
        call(2005, {com::make_bstr(u"id1"), com::make_bstr(u"10.1.2.3"), com::make_i4(5000),
                    com::make_bstr(u"admin"), com::make_bstr(u"pw"), com::make_bstr(u"16"), ref(&code)}),
        S_OK);
    // The channel count was passed as text and arrives as 16. The password is not part of the
    // record.
    EXPECT_EQ(script.calls.back(), "add_local_setup id1 10.1.2.3:5000 admin 16");
    EXPECT_EQ(code, 55);

    ASSERT_EQ(call(2003, {com::make_i4(3), com::make_i4(7), com::make_i4(-1), ref(&code)}), S_OK);
    // The last -1 becomes the largest unsigned 32-bit value.
    EXPECT_EQ(script.calls.back(), "ptz_control 3 7 4294967295");
    // Seven arguments is the longest list accepted. The six date parts differ from each other, so
    // a swapped pair would show in the record.
    ASSERT_EQ(call(2004, {com::make_i2(2024), com::make_i2(5), com::make_i2(6), com::make_i2(7),
                          com::make_i2(8), com::make_i2(9), ref(&code)}),
              S_OK);
    EXPECT_EQ(script.calls.back(), "seek 2024-05-06 07:08:09");

    VARIANT_BOOL exists = 0;
    ASSERT_EQ(call(2006, {com::make_bstr(u"known"), bref(&exists), ref(&code)}), S_OK);
    // 1 rather than -1, as with dvrIsStart.
    EXPECT_EQ(exists, 1);
    SHORT index = 0;
    ASSERT_EQ(call(2011, {com::make_bstr(u"x"), sref(&index), ref(&code)}), S_OK);
    // The scripted found_index, returned through a VT_I2 reference.
    EXPECT_EQ(index, 3);
    SHORT groups = 0;
    ASSERT_EQ(call(2107, {sref(&groups), ref(&code)}), S_OK);
    EXPECT_EQ(groups, 3) << "the two groups and the one just added";

    VARIANT name;
    VariantInit(&name);
    BSTR text = nullptr;
    name.vt = VT_BYREF | VT_BSTR;
    name.pbstrVal = &text;
    ASSERT_EQ(call(2108, {com::make_i2(1), name, ref(&code)}), S_OK);
    // The string was allocated for the caller, who frees it; clearing the by-reference argument in
    // call does not.
    EXPECT_EQ(com::bstr_view(text), u"Yard");
    SysFreeString(text);

    // The time zone: a failure gives -1 in both outputs and the code; success leaves sErrMsg.
    LONG tz = 0, dst = 0;
    code = 55;
    // The scripted zone 9 and dst 1 come back.
    ASSERT_EQ(call(2125, {ref(&tz), ref(&dst), ref(&code)}), S_OK);
    EXPECT_EQ(tz, 9);
    EXPECT_EQ(dst, 1);
    EXPECT_EQ(code, 55);
    script.timezone_result = dvrERROR_NOT_CONNECTED;
    // The second output is null and is skipped, while the first still gets its -1. The cast
    // selects the LONG overload of ref.
    ASSERT_EQ(call(2125, {ref(&tz), ref(static_cast<LONG*>(nullptr)), ref(&code)}), S_OK);
    EXPECT_EQ(tz, -1);
    EXPECT_EQ(code, dvrERROR_NOT_CONNECTED);

    ASSERT_EQ(call(2124, {com::make_i4(5), com::make_i4(6), com::make_i4(640), com::make_i4(480)}), S_OK);
    // The position 5,6 is dropped: the dialog fills the control's own window and so starts at its
    // origin.
    EXPECT_EQ(script.calls.back(), "resize 0,0,640,480");
}

TEST_F(control_test, RecordMapsNeverExceedTheReportedSize) {
    start();
    // The out values in VARIANT references come back typed.
    VARIANT channels, time_slots, code_v;
    // Left empty, as a script's fresh variables are, so the types seen after the call were set by
    // it.
    VariantInit(&channels);
    VariantInit(&time_slots);
    VariantInit(&code_v);
    ASSERT_EQ(call(2126, {ref(&channels), ref(&time_slots), ref(&code_v)}), S_OK);
    EXPECT_EQ(channels.vt, VT_I4);
    // 4 channels of 96 slots make a map of 384 bytes, the size used below.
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
    // The dialog is told the capacity, 384, and then the date, 3.
    EXPECT_EQ(script.calls.back(), "get_rec_info 384 3");
    // The script fills the whole capacity; 384 cut to a byte is 0x80, which differs from the 0xEE
    // filling, so the last byte was really written.
    EXPECT_EQ(buffer[383], static_cast<BYTE>(384));
    // The first guard byte, just past the reported size, is unchanged.
    EXPECT_EQ(buffer[384], 0xEE);

    // The VARIANT form: a byte array of exactly that size.
    script.channels = 8;
    VARIANT out;
    VariantInit(&out);
    // The same id as the pointer form; the type of the first argument decides which one runs. The
    // size is worked out afresh, so the raised channel count takes effect.
    ASSERT_EQ(call(2121, {ref(&out), com::make_i4(1), ref(&code)}), S_OK);
    ASSERT_EQ(out.vt, VT_ARRAY | VT_UI1);
    LONG upper = 0;
    ASSERT_EQ(SafeArrayGetUBound(out.parray, 1, &upper), S_OK);
    // The upper bound is inclusive: 8 * 96 = 768 bytes end at index 767.
    EXPECT_EQ(upper, 8 * 96 - 1);
    // The array belongs to the caller.
    VariantClear(&out);

    VARIANT time;
    VariantInit(&time);
    ASSERT_EQ(call(2123, {ref(&time), ref(&code)}), S_OK);
    EXPECT_EQ(time.vt, VT_I4);
    // The unsigned time travels as VT_I4 and is cast back for the comparison.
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
    // Hosts use this to learn which interface their sink must offer before they connect.
    ASSERT_EQ(info->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &source), S_OK);
    EXPECT_EQ(source, DIID__IzumainEvents);
    info->Release();

    recording_sink first, second;
    DWORD c1 = 0, c2 = 0;
    // Connected before the start, so that the start event is caught as well.
    ASSERT_EQ(point->Advise(&first, &c1), S_OK);
    ASSERT_EQ(point->Advise(&second, &c2), S_OK);

    start();
    // Set when dvrStart attaches the control to the dialog; the test now raises events the way a
    // dialog would.
    ASSERT_NE(script.control, nullptr);
    zumain_control& fire = *script.control;
    fire.fire_dvrOnMouse(0x201, 1, 0x00100020);
    fire.fire_dvrOnBackwardEnable(1);
    // The first argument is narrowed to a byte, so 0x101 is expected as 1 below.
    fire.fire_dvrOnAutoSequenceStop(0x101, 2, 3);
    // Sent as a signed VT_I4, so the largest unsigned size is expected as -1.
    fire.fire_dvrOnHddSizeEvent(0xFFFFFFFF, 10);
    // Takes no arguments, yet the event carries two zeros.
    fire.fire_dvrOnTimezoneChanged();
    fire.onTileSelected(-1);
    fire.fire_dvrOnSearchStop();

    // Each event: its DISPID, its arguments and their types.
    const std::vector<test_support::step> expected = {
        {3000, {}, {}},
        {3003, {0x201, 1, 0x00100020}, {VT_I4, VT_I4, VT_I4}},
        {3011, {1}, {VT_UI1}},
        {3016, {1, 2, 3}, {VT_UI1, VT_I4, VT_I4}},
        {3010, {-1, 10}, {VT_I4, VT_I4}},
        {3012, {0, 0}, {VT_I4, VT_I4}},
        {3006, {-1}, {VT_I4}},
        {3009, {}, {}},
    };
    // Each sink must see the complete sequence, not a share of it.
    for (recording_sink* sink : {&first, &second}) {
        EXPECT_TRUE(test_support::same_steps(test_support::call_steps(sink->calls), expected));
        for (const recorded_call& c : sink->calls)
            EXPECT_EQ(c.flags, DISPATCH_METHOD) << c.id;
    }
    // The camera is the wall's own selection, whatever was told or put before: a connect lays the wall
    // out afresh.
    script.camera = 5;
    EXPECT_EQ(get_long(1003), 5) << "the wall's selected position is the camera";

    // A second start does nothing; a stop fires once; a second stop nothing.
    start();
    // The start on a running control built no second dialog.
    EXPECT_EQ(script.created, 1);
    LONG code = 0;
    ASSERT_EQ(call(2001, {ref(&code)}), S_OK);
    ASSERT_EQ(call(2001, {ref(&code)}), S_OK);
    // Two stops, one destruction.
    EXPECT_EQ(script.destroyed, 1);
    EXPECT_EQ(first.calls.back().id, 3001);
    // Just the one stop event was added to the sequence above.
    EXPECT_EQ(first.calls.size(), expected.size() + 1);

    ASSERT_EQ(point->Unadvise(c1), S_OK);
    start();
    // The disconnected sink hears nothing of this start, while the other one does.
    EXPECT_EQ(first.calls.size(), expected.size() + 1);
    EXPECT_EQ(second.calls.back().id, 3000);
    point->Release();
    // Obtained by QueryInterface, this pointer holds a reference to the control. It has to go
    // first, or the release below would not be the last.
    container->Release();

    // Releasing a started control stops it: dvrOnStop once.
    const std::size_t before = second.calls.size();
    control->Release();
    // Keeps TearDown from releasing it again.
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
    // Lives on the stack, so its record can still be read after the control is gone.
    recording_sink sink;
    DWORD cookie = 0;
    ASSERT_EQ(point->Advise(&sink, &cookie), S_OK);
    point->Release();
    container->Release();
    // The last reference goes with no dialog ever made, so there is nothing to stop and no stop
    // event is due.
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
    // rfind from position 0 matches only at the beginning, so this counts calls that start with
    // the prefix. The running dialog must have received none.
    EXPECT_EQ(std::count_if(script.calls.begin(), script.calls.end(),
                            [](const std::string& c) { return c.rfind("set_web", 0) == 0; }),
              0);
    LONG code = 0;
    // Needed because a start on a running control does nothing.
    ASSERT_EQ(call(2001, {ref(&code)}), S_OK);
    script.calls.clear();
    start();
    // Looks for the one call among the others that a start makes; its place in the order is not
    // checked here.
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
    // Moving by 0 from the current position reports how many bytes Save wrote.
    ASSERT_EQ(stream->Seek(0, STREAM_SEEK_CUR, &fresh_size), S_OK);
    ASSERT_EQ(stream->Seek(0, STREAM_SEEK_SET, nullptr), S_OK);
    LONG extent[2];
    // The extent's two LONGs come ahead of the properties.
    ASSERT_EQ(com::read_bytes(stream, extent, 8), S_OK);
    // This order and these types are the stream's layout. A property inserted in the middle or
    // stored as another type would make existing streams load wrongly, even if save and load still
    // agree with each other.
    const std::vector<std::pair<VARTYPE, LONG>> initial = {
        {VT_I4, 4},   {VT_I4, 5},   {VT_BSTR, 0}, {VT_I4, 0}, {VT_BOOL, 0}, {VT_BOOL, 0}, {VT_BOOL, 0},
        {VT_BOOL, 0}, {VT_BOOL, 0}, {VT_I2, 0},   {VT_I2, 0}, {VT_I2, 1},   {VT_I4, 0},   {VT_I4, 1}};
    for (const auto& [vt, value] : initial) {
        com::variant v;
        ASSERT_EQ(com::read_variant(stream, &v), S_OK);
        EXPECT_EQ(v.vt, vt);
        // A string has no number to compare, so for it the type alone is checked.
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
    // One boolean is set to true to see that -1 survives the round trip.
    ASSERT_EQ(com::put_property(control, 1007, com::make_bool(true)), S_OK);
    ASSERT_EQ(com::put_property(control, 1011, com::make_i2(3)), S_OK);
    ASSERT_EQ(com::put_property(control, 1014, com::make_bool(true)), S_OK);
    // IsDirty answers S_OK for changed and S_FALSE for unchanged; both count as success, so FAILED
    // cannot tell them apart.
    EXPECT_EQ(persist->IsDirty(), S_OK);
    // Emptied first, so that no bytes of the earlier save can remain behind the new ones.
    ASSERT_EQ(stream->SetSize(0), S_OK);
    ASSERT_EQ(stream->Seek(0, STREAM_SEEK_SET, nullptr), S_OK);
    // TRUE asks Save to clear the dirty flag, which the next check confirms.
    ASSERT_EQ(persist->Save(stream, TRUE), S_OK);
    EXPECT_EQ(persist->IsDirty(), S_FALSE);
    persist->Release();

    // A second control loads it before its start.
    IClassFactory* cf = nullptr;
    ASSERT_EQ(get_class_object(CLSID_zumain, IID_IClassFactory, reinterpret_cast<void**>(&cf)), S_OK);
    IPersistStreamInit* other = nullptr;
    // Requested by its persistence interface, as a host does when it restores a control before
    // using it.
    ASSERT_EQ(cf->CreateInstance(nullptr, IID_IPersistStreamInit, reinterpret_cast<void**>(&other)), S_OK);
    cf->Release();
    ASSERT_EQ(stream->Seek(0, STREAM_SEEK_SET, nullptr), S_OK);
    ASSERT_EQ(other->Load(stream), S_OK);
    IDispatch* loaded = nullptr;
    ASSERT_EQ(other->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&loaded)), S_OK);
    // The alarm was put as true on the first control but reads 0 here.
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
    // Any failure code will do.
    EXPECT_TRUE(FAILED(other->Load(stream)));
    loaded->Release();
    other->Release();
    stream->Release();
    // More than the 8 bytes of the extent: even an untouched control saves its properties.
    EXPECT_GT(fresh_size, 8u);
}

} // namespace
