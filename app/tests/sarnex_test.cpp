/*
 * Tests the control from outside, mostly through IDispatch::Invoke as a host would call it. A
 * recording proxy takes the place of the panels, so a call through the control ends as a text in
 * proxy_log, a message to the proxy window, a call on the recorded viewer or an event at two
 * sinks. Module values, web connection data and the proxy factory are shared by the process, so
 * the fixture sets them up before a test and resets them after it. Many results depend on whether
 * the control is started, which decides if a call is forwarded, just kept or dropped.
 */
#include "recording_proxy.h"

#include "module_values.h"
#include "sarnex.h"

#include "pelsar/ids.h"
#include "skin/splash_wnd.h"
#include "test_support/temp_folder.h"
#include "test_support/pump.h"
#include "test_support/sequence.h"
#include "test_support/build_paths.h"

#include "com/ole.h"
#include "com/testing/recording_sink.h"
#include "com/testing/test_site.h"
#include "ui/testing/driver.h"
#include "ui/tooltip.h"
#include "ui/window.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <filesystem>
#include <functional>

namespace {

using namespace app;
using app_test::proxy_log;
using app_test::recording_proxy;

LRESULT host_proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    return DefWindowProc(h, m, w, l);
}

// The window is visible because IsWindowVisible is true for the control only while its parents are
// visible too. Returns null if the class could not be registered.
HWND make_host() {
    // Runs once per process, since registering the same class name again would fail.
    static const bool registered = [] {
        WNDCLASS wc{};
        wc.lpfnWndProc = host_proc;
        wc.lpszClassName = u"sarnex_test_host";
        return RegisterClass(&wc) != 0;
    }();
    if (!registered)
        return nullptr;
    return CreateWindowEx(0, u"sarnex_test_host", u"host", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                          nullptr, nullptr, nullptr);
}

// The variant holds the caller's pointer, so the result is written straight into the caller's
// variable, and VariantClear frees nothing behind it. The target may be null, which some tests
// pass on purpose.
VARIANT by_ref_long(LONG* target) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BYREF | VT_I4;
    v.plVal = target;
    return v;
}

// Works like by_ref_long, but a VARIANT_BOOL is 16 bits wide and its true is -1, so the two are
// not interchangeable.
VARIANT by_ref_bool(VARIANT_BOOL* target) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BYREF | VT_BOOL;
    v.pboolVal = target;
    return v;
}

// A control with a host window, a recording proxy factory and two sinks on its events.
class control_test : public ::testing::Test {
protected:
    // The factory is set first, so that a start gets the recording proxy. The host window has to
    // exist before the control's window, which is made inside it, and both sinks are connected
    // before a test can cause an event.
    void SetUp() override {
        set_values(module_values{});
        web_connection_data() = web_connection{};
        set_panel_proxy_factory([this] { return std::make_unique<recording_proxy>(log_); });
        ASSERT_EQ(sarnex::create(IID_IDispatch, reinterpret_cast<void**>(&dispatch_)), S_OK);
        // The cast relies on the IDispatch handed out being the one inside Isarnex. control_ holds
        // no reference of its own, so it is valid only as long as dispatch_ is.
        control_ = static_cast<sarnex*>(static_cast<Isarnex*>(dispatch_));
        host_ = make_host();
        ASSERT_NE(host_, nullptr);
        ASSERT_NE(control_->create_window(host_, 400, 300), nullptr);
        recording_proxy::host = host_;
        recording_proxy::control = control_->window();
        IConnectionPointContainer* container = nullptr;
        ASSERT_EQ(
            dispatch_->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)),
            S_OK);
        ASSERT_EQ(container->FindConnectionPoint(DIID__IsarnexEvents, &point_), S_OK);
        container->Release();
        ASSERT_EQ(point_->Advise(&first_, &cookies_[0]), S_OK);
        ASSERT_EQ(point_->Advise(&second_, &cookies_[1]), S_OK);
    }
    // Also runs after a SetUp that stopped early, hence the null checks. The sinks are members of
    // this fixture and have to be disconnected before they are destroyed. The factory captures
    // this fixture, so it must not stay set.
    void TearDown() override {
        if (point_) {
            point_->Unadvise(cookies_[0]);
            point_->Unadvise(cookies_[1]);
            point_->Release();
        }
        if (dispatch_)
            dispatch_->Release();
        if (host_)
            DestroyWindow(host_);
        set_panel_proxy_factory({});
        set_values(module_values{});
        web_connection_data() = web_connection{};
    }

    // Arguments go in last first, as IDispatch::Invoke expects. They are cleared after the call,
    // so the caller hands over its BSTRs and must not use or free them again. A property put needs
    // named_put, which marks the value with DISPID_PROPERTYPUT; another id in named lets a test
    // send a named argument that is not the put's.
    HRESULT invoke(DISPID id, WORD flags, std::vector<VARIANT> args, VARIANT* result = nullptr,
                   UINT* arg_err = nullptr, bool named_put = false, DISPID named = DISPID_PROPERTYPUT) {
        DISPPARAMS params{args.data(), named_put ? &named : nullptr, static_cast<UINT>(args.size()),
                          named_put ? 1u : 0u};
        const HRESULT hr =
            dispatch_->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result, nullptr, arg_err);
        for (VARIANT& v : args)
            VariantClear(&v);
        return hr;
    }
    // S_OK from Invoke says that the call was carried out. Whether the start worked is in the
    // returned code.
    LONG start() {
        LONG code = 0;
        EXPECT_EQ(invoke(dispid_dvrStart, DISPATCH_METHOD, {by_ref_long(&code)}), S_OK);
        return code;
    }
    std::vector<DISPID> events(const recording_sink& sink) const {
        std::vector<DISPID> ids;
        for (const auto& c : sink.calls)
            ids.push_back(c.id);
        return ids;
    }
    std::u16string skin_path() {
        com::variant v;
        EXPECT_EQ(invoke(dispid_dvrApplySuit, DISPATCH_PROPERTYGET, {}, &v), S_OK);
        // Copies the text, so it does not depend on v, which ends with this method.
        return std::u16string(com::bstr_view(v.bstrVal));
    }

    proxy_log log_;
    IDispatch* dispatch_ = nullptr;
    sarnex* control_ = nullptr;
    HWND host_ = nullptr;
    IConnectionPoint* point_ = nullptr;
    recording_sink first_, second_;
    DWORD cookies_[2] = {};
};

// A property answers to its bare name and to its get_ and put_ forms, a method to its own name.
// get_dvrContainerPos is itself a method name, so dvrContainerPos is unknown, and so is
// get_dvrStart. Asking for a parameter name as well fails the lookup.
TEST_F(control_test, NamesResolveIgnoringCaseAndOnlyFromTheTable) {
    struct row {
        std::vector<std::u16string> names;
        HRESULT hr;
        DISPID id;
    };
    const row rows[] = {
        {{u"DVRSTART"}, S_OK, dispid_dvrStart},
        {{u"dvrApplySuit"}, S_OK, dispid_dvrApplySuit},
        {{u"get_dvrApplySuit"}, S_OK, dispid_dvrApplySuit},
        {{u"PUT_DVRDOCKING"}, S_OK, dispid_dvrDocking},
        {{u"put_dvrApplyOstrel"}, S_OK, dispid_dvrApplyOstrel},
        {{u"get_dvrContainerPos"}, S_OK, dispid_get_dvrContainerPos},
        {{u"dvrContainerPos"}, DISP_E_UNKNOWNNAME, 0},
        {{u"get_dvrStart"}, DISP_E_UNKNOWNNAME, 0},
        {{u"dvrStart", u"sErrMsg"}, DISP_E_UNKNOWNNAME, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(win::u16_to_utf8(r.names[0]));
        // GetIDsOfNames takes writable strings, so the const row is copied. The pointers collected
        // below lead into this copy, which has to live until the call is done.
        std::vector<std::u16string> texts = r.names;
        std::vector<LPOLESTR> names;
        for (auto& t : texts)
            names.push_back(t.data());
        std::vector<DISPID> ids(names.size(), -1);
        EXPECT_EQ(dispatch_->GetIDsOfNames(IID_NULL, names.data(), static_cast<UINT>(names.size()),
                                           LOCALE_USER_DEFAULT, ids.data()),
                  r.hr);
        // The id in a failing row is a filler and is not compared.
        if (r.hr == S_OK) {
            EXPECT_EQ(ids[0], r.id);
        }
    }
}

// Most rows break one rule, and some show which rule is checked first: member 9999 does not exist,
// but its seven arguments are refused before the member is looked up.
TEST_F(control_test, InvokeFollowsItsCheckingOrder) {
    LONG code = 0;
    struct row {
        const char* what;
        DISPID id;
        WORD flags;
        // A function and not a list, because invoke clears the arguments it gets, so they are made
        // at the moment of the call.
        std::function<std::vector<VARIANT>()> args;
        bool named; // one named argument, not the put's
        HRESULT hr;
        UINT arg_err; // checked when not ~0
    };
    // Argument errors count in the reversed array. x is the first parameter of dvrResize and so
    // the last of four, which makes its error index 3. The text "12" converts to a number and
    // passes, "abc" does not.
    const row rows[] = {
        {"seven arguments before any member check", 9999, DISPATCH_METHOD,
         [] { return std::vector<VARIANT>(7, com::make_i4(1)); }, false, DISP_E_BADPARAMCOUNT, ~0u},
        {"a named argument other than the put's", dispid_dvrStart, DISPATCH_METHOD,
         [&] { return std::vector<VARIANT>{by_ref_long(&code)}; }, true, DISP_E_NONAMEDARGS, ~0u},
        {"an unknown member", 1500, DISPATCH_METHOD, [] { return std::vector<VARIANT>{}; }, false,
         DISP_E_MEMBERNOTFOUND, ~0u},
        {"dvrStart with a long, not its pointer", dispid_dvrStart, DISPATCH_METHOD,
         [] { return std::vector<VARIANT>{com::make_i4(0)}; }, false, DISP_E_TYPEMISMATCH, 0},
        {"dvrStart with two arguments", dispid_dvrStart, DISPATCH_METHOD,
         [&] {
             return std::vector<VARIANT>{by_ref_long(&code), by_ref_long(&code)};
         },
         false, DISP_E_BADPARAMCOUNT, ~0u},
        {"dvrResize with a numeric text for x", dispid_dvrResize, DISPATCH_METHOD,
         [] {
             return std::vector<VARIANT>{com::make_i4(4), com::make_i4(3), com::make_i4(2),
                                         com::make_bstr(u"12")};
         },
         false, S_OK, ~0u},
        {"dvrResize with a word for x", dispid_dvrResize, DISPATCH_METHOD,
         [] {
             return std::vector<VARIANT>{com::make_i4(4), com::make_i4(3), com::make_i4(2),
                                         com::make_bstr(u"abc")};
         },
         false, DISP_E_TYPEMISMATCH, 3},
        {"a property get with an argument", dispid_dvrApplySuit, DISPATCH_PROPERTYGET,
         [] { return std::vector<VARIANT>{com::make_i4(1)}; }, false, DISP_E_BADPARAMCOUNT, ~0u},
        {"a property with neither get nor put", dispid_dvrDocking, DISPATCH_METHOD,
         [] { return std::vector<VARIANT>{}; }, false, DISP_E_MEMBERNOTFOUND, ~0u},
        {"a put with two values", dispid_dvrApplyOstrel, DISPATCH_PROPERTYPUT,
         [] {
             return std::vector<VARIANT>{com::make_bstr(u"a"), com::make_bstr(u"b")};
         },
         false, DISP_E_BADPARAMCOUNT, ~0u},
        {"get_dvrContainerPos is a method", dispid_get_dvrContainerPos, DISPATCH_METHOD,
         [] {
             return std::vector<VARIANT>{com::make_i4(1), com::make_i4(2), com::make_i4(3), com::make_i4(4)};
         },
         false, S_OK, ~0u},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // 77 is neither 0 nor 3, the indices expected in the rows, so an index that was not
        // written is noticed.
        UINT arg_err = 77;
        EXPECT_EQ(invoke(r.id, r.flags, r.args(), nullptr, &arg_err, r.named, 5), r.hr);
        if (r.arg_err != ~0u) {
            EXPECT_EQ(arg_err, r.arg_err);
        }
    }
    // Calls Invoke directly, because the helper passes a DISPPARAMS every time and this check
    // needs a null one.
    EXPECT_EQ(
        dispatch_->Invoke(dispid_dvrStart, IID_NULL, 0, DISPATCH_METHOD, nullptr, nullptr, nullptr, nullptr),
        DISP_E_BADVARTYPE);
    com::variant docking;
    docking.vt = VT_I4; // a result is reset before the call
    EXPECT_EQ(invoke(dispid_dvrDocking, DISPATCH_PROPERTYGET, {}, &docking), S_OK);
    EXPECT_EQ(docking.vt, VT_BOOL);
    EXPECT_EQ(docking.boolVal, VARIANT_FALSE);
    EXPECT_TRUE(log_.calls.empty()) << "nothing above started the control";
}

// The three starts must leave one start event per sink and one set of proxy calls. The list is
// compared whole, so a second create would fail it.
TEST_F(control_test, StartsOnceFiringOneStartAndStopsOnlyWhatItStarted) {
    EXPECT_EQ(start(), dvrERROR_NO);
    EXPECT_EQ(start(), dvrERROR_NO) << "a second start reports success and does nothing more";
    EXPECT_EQ(invoke(dispid_dvrStart, DISPATCH_METHOD, {by_ref_long(nullptr)}), S_OK) << "a null sErrMsg";
    for (const recording_sink* s : {&first_, &second_})
        EXPECT_EQ(events(*s), std::vector<DISPID>{dispid_dvrOnStart});
    // The player paths still contain their %s when the proxy gets them, so the control does not
    // fill it in.
    EXPECT_EQ(log_.calls, (std::vector<std::string>{"create 1", "attach host",
                                                    "players %s\\Ostrel.exe %s\\OstrelH264.exe"}));
    ASSERT_NE(control_->proxy(), nullptr);
    // The panels' window is a child of the control's window, although it is the host's window that
    // was attached.
    EXPECT_EQ(GetParent(control_->proxy()->window()), control_->window());

    // 5 is neither answer, so the flag must have been written by the call. Started is reported as
    // 1 and not as VARIANT_TRUE, which is -1.
    VARIANT_BOOL started = 5;
    LONG untouched = 77;
    EXPECT_EQ(invoke(dispid_dvrIsStart, DISPATCH_METHOD, {by_ref_long(&untouched), by_ref_bool(&started)}),
              S_OK);
    EXPECT_EQ(started, 1);
    EXPECT_EQ(untouched, 77) << "dvrIsStart leaves sErrMsg alone";

    LONG code = 0;
    EXPECT_EQ(invoke(dispid_dvrStop, DISPATCH_METHOD, {by_ref_long(&code)}), S_OK);
    EXPECT_EQ(code, dvrERROR_NO);
    EXPECT_EQ(log_.calls.back(), "close_all");
    EXPECT_EQ(control_->proxy(), nullptr);
    EXPECT_EQ(invoke(dispid_dvrIsStart, DISPATCH_METHOD, {by_ref_long(&untouched), by_ref_bool(&started)}),
              S_OK);
    EXPECT_EQ(started, 0);
    // Counted after the first stop, so a second close_all would show as one entry more.
    const std::size_t calls = log_.calls.size();
    EXPECT_EQ(invoke(dispid_dvrStop, DISPATCH_METHOD, {by_ref_long(nullptr)}), S_OK);
    EXPECT_EQ(log_.calls.size(), calls) << "a stop while stopped does nothing";
    EXPECT_EQ(events(first_), std::vector<DISPID>{dispid_dvrOnStart}) << "dvrOnStop is never fired";
}

// The proxy refuses its create, and the control must end up as if no start had been tried: no
// proxy is kept and no start event is fired. The failure is in the code, while Invoke still
// returns S_OK.
TEST_F(control_test, AStartWithoutPanelsReportsNotStarted) {
    log_.fail_create = true;
    EXPECT_EQ(start(), dvrERROR_NOT_STARTED);
    EXPECT_FALSE(control_->started());
    EXPECT_EQ(control_->proxy(), nullptr);
    EXPECT_TRUE(first_.calls.empty());
}

// Mode and mouse messages become events even before a start, but finish does so only after one. In
// the expected order the start event therefore stands between the mouse event and the single
// finish.
TEST_F(control_test, PrivateMessagesBecomeEventsForEverySink) {
    HWND w = control_->window();
    SendMessage(w, control_finish, 0, 0);
    EXPECT_TRUE(first_.calls.empty()) << "quit while not started fires nothing";
    SendMessage(w, control_change_mode, 2, 1);
    SendMessage(w, control_mouse, 0x0201, 0x00050007);
    ASSERT_EQ(start(), dvrERROR_NO);
    SendMessage(w, control_finish, 0, 0);
    for (const recording_sink* s : {&first_, &second_}) {
        // The events carry a leading number, 1025 or 1040, and then both message parameters as
        // they were sent. 0x00050007 arrives as one number and is not split into halves.
        EXPECT_TRUE(test_support::same_steps(test_support::call_steps(s->calls),
                                             {{dispid_dvrOnChangeMode, {1025, 2, 1}, {VT_I4, VT_I4, VT_I4}},
                                              {dispid_dvrOnMouseEvent, {1040, 0x0201, 0x00050007}},
                                              {dispid_dvrOnStart},
                                              {dispid_dvrOnFinish, {}}}));
    }

    log_.calls.clear();
    // The message carries a plain number, the proxy gets a ShowWindow command: 1 arrives as 5,
    // which is SW_SHOW, while 0 and 7 arrive as 0, which is SW_HIDE.
    SendMessage(w, control_show, 0, 0);
    EXPECT_FALSE(IsWindowVisible(w));
    SendMessage(w, control_show, 1, 0);
    EXPECT_TRUE(IsWindowVisible(w));
    SendMessage(w, control_show, 7, 0);
    EXPECT_FALSE(IsWindowVisible(w)) << "any value but 1 hides";
    EXPECT_EQ(log_.calls, (std::vector<std::string>{"show 0", "show 5", "show 0"}));
}

TEST_F(control_test, SkinAndPlayerPathsReachThePanelsAsTheyShould) {
    // invoke clears this text, so path must not be used after the call.
    VARIANT path = com::make_bstr(u".\\other.skn");
    EXPECT_EQ(invoke(dispid_dvrApplySuit, DISPATCH_PROPERTYPUT, {path}, nullptr, nullptr, true), S_OK);
    EXPECT_EQ(skin_path(), u".\\other.skn");
    EXPECT_TRUE(log_.calls.empty()) << "before the start the path is only kept";
    ASSERT_EQ(start(), dvrERROR_NO);
    // A null BSTR counts as an empty text in COM, so this put empties the path instead of failing.
    // The logged entry then ends right after its space. Unlike the put before the start, this one
    // reaches the panels at once.
    VARIANT null_text;
    VariantInit(&null_text);
    null_text.vt = VT_BSTR;
    null_text.bstrVal = nullptr;
    EXPECT_EQ(invoke(dispid_dvrApplySuit, DISPATCH_PROPERTYPUT, {null_text}, nullptr, nullptr, true), S_OK);
    EXPECT_EQ(skin_path(), u"");
    EXPECT_EQ(log_.calls.back(), "load_skin ");

    // Once started, a new player path is kept and can be read back, but the proxy is not told. The
    // one "players" entry counted below is the one from the start.
    EXPECT_EQ(invoke(dispid_dvrApplyOstrel, DISPATCH_PROPERTYPUT, {com::make_bstr(u"Player.exe")}, nullptr,
                     nullptr, true),
              S_OK);
    com::variant ostrel;
    EXPECT_EQ(invoke(dispid_dvrApplyOstrel, DISPATCH_PROPERTYGET, {}, &ostrel), S_OK);
    EXPECT_EQ(com::bstr_view(ostrel.bstrVal), u"Player.exe");
    EXPECT_EQ(std::count_if(log_.calls.begin(), log_.calls.end(),
                            [](const std::string& c) { return c.rfind("players", 0) == 0; }),
              1)
        << "a started proxy keeps the command lines it was given";
}

TEST_F(control_test, ForwardsTheAddressBookMembersToTheViewerOnlyWhileStarted) {
    // While stopped the call still returns S_OK, although nothing reaches the viewer.
    EXPECT_EQ(invoke(dispid_dvrRemoveAll, DISPATCH_METHOD, {}), S_OK);
    EXPECT_TRUE(log_.viewer.calls.empty());
    ASSERT_EQ(start(), dvrERROR_NO);
    // Drops the entries of the start, so the refill checked below is the whole list.
    log_.calls.clear();
    // Arguments last first, as Invoke takes them.
    EXPECT_EQ(invoke(dispid_dvrAddLocalSetup, DISPATCH_METHOD,
                     {com::make_i2(16), com::make_bstr(u"pw"), com::make_bstr(u"admin"), com::make_i2(9000),
                      com::make_bstr(u"10.0.0.5"), com::make_bstr(u"Site")}),
              S_OK);
    VARIANT_BOOL exists = 0;
    EXPECT_EQ(
        invoke(dispid_dvrExistLocalSetup, DISPATCH_METHOD, {by_ref_bool(&exists), com::make_bstr(u"Site")}),
        S_OK);
    EXPECT_EQ(invoke(dispid_dvrRemoveLocalSetup, DISPATCH_METHOD, {com::make_bstr(u"Site")}), S_OK);
    EXPECT_EQ(invoke(dispid_dvrRemoveAll, DISPATCH_METHOD, {}), S_OK);
    const auto& calls = log_.viewer.calls;
    // An ASSERT, because the lines below index the list and would run past a shorter one.
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].id, pelsar::dispid_dvrAddLocalSetup);
    // The viewer sees the arguments in parameter order, so the port 9000 is value 2 and the 16 is
    // value 5. Six arguments were passed and seven arrive: the control adds the pointer to a long
    // at the end.
    EXPECT_EQ(calls[0].types, (std::vector<VARTYPE>{VT_BSTR, VT_BSTR, VT_I2, VT_BSTR, VT_BSTR, VT_I2,
                                                    static_cast<VARTYPE>(VT_BYREF | VT_I4)}));
    EXPECT_EQ(calls[0].values[2], 9000);
    EXPECT_EQ(calls[0].values[5], 16);
    EXPECT_EQ(calls[1].id, pelsar::dispid_dvrExistLocalSetup);
    // Here too a pointer to a long is added after the two arguments that were passed.
    EXPECT_EQ(calls[1].types, (std::vector<VARTYPE>{VT_BSTR, static_cast<VARTYPE>(VT_BYREF | VT_BOOL),
                                                    static_cast<VARTYPE>(VT_BYREF | VT_I4)}));
    EXPECT_EQ(calls[2].id, pelsar::dispid_dvrRemoveLocalSetup);
    EXPECT_EQ(calls[3].id, pelsar::dispid_dvrRemoveAll);
    EXPECT_EQ(log_.calls, std::vector<std::string>{"refill"})
        << "only a removal by name refills the group list";

    // This call goes to the proxy and not to the viewer. The text "pw" does not appear in the
    // note, because the proxy leaves that parameter out.
    EXPECT_EQ(invoke(dispid_dvrConnects, DISPATCH_METHOD,
                     {com::make_i2(8), com::make_bstr(u"pw"), com::make_bstr(u"admin"), com::make_i2(9000),
                      com::make_bstr(u"10.0.0.5")}),
              S_OK);
    EXPECT_EQ(log_.calls.back(), "connect_recorder 10.0.0.5:9000 admin 8");
}

TEST_F(control_test, ResizeLeavesFullScreenAndTheContainerPositionMovesPtzOnlyFor46) {
    // Before the start there is no proxy window to tell. The call succeeds, and the one message
    // expected below comes from the second resize.
    EXPECT_EQ(invoke(dispid_dvrResize, DISPATCH_METHOD,
                     {com::make_i4(0), com::make_i4(0), com::make_i4(0), com::make_i4(0)}),
              S_OK);
    ASSERT_EQ(start(), dvrERROR_NO);
    EXPECT_EQ(invoke(dispid_dvrResize, DISPATCH_METHOD,
                     {com::make_i4(1), com::make_i4(2), com::make_i4(3), com::make_i4(4)}),
              S_OK);
    EXPECT_TRUE(test_support::same_steps(test_support::message_steps(log_.messages),
                                         {{proxy_leave_full_screen, {2, 0}}}));

    // The company code changes while the control is running, and the next call already follows it.
    // The code is therefore looked up at the call and not kept from the start.
    for (WORD company : {WORD{0}, WORD{46}}) {
        SCOPED_TRACE(company);
        module_values v;
        v.company_code = company;
        set_values(v);
        log_.calls.clear();
        // left, right, top, bottom in parameter order.
        EXPECT_EQ(invoke(dispid_get_dvrContainerPos, DISPATCH_METHOD,
                         {com::make_i4(40), com::make_i4(30), com::make_i4(20), com::make_i4(10)}),
                  S_OK);
        // The arguments were passed last first, so 10 is left, 20 right, 30 top and 40 bottom. For
        // company 0 the call succeeds but places nothing.
        EXPECT_EQ(log_.calls, company == 46 ? std::vector<std::string>{"place_ptz 10,20,30,40"}
                                            : std::vector<std::string>{});
    }
}

// The browser quits when three things come together: the company is 33 or 233, the page used
// dvrWebConnect and not just dvrWebStart, and the site hands out the browser. The last three rows
// each take one of these away. The finish event is expected in all five.
TEST_F(control_test, QuitInAWebPageClosesTheBrowserFor33And233) {
    struct row {
        WORD company;
        bool web_connect;
        bool serves;
        int quits;
    };
    const row rows[] = {{33, true, true, 1},
                        {233, true, true, 1},
                        {46, true, true, 0},
                        {33, false, true, 0},
                        {233, true, false, 0}};
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.company << " web " << r.web_connect << " serves " << r.serves);
        module_values v;
        v.company_code = r.company;
        set_values(v);
        // Each row starts from blank data, so nothing from the row before can decide its result.
        web_connection_data() = web_connection{};
        test_site site;
        site.provider = r.serves;
        IObjectWithSite* with_site = nullptr;
        ASSERT_EQ(dispatch_->QueryInterface(IID_IObjectWithSite, reinterpret_cast<void**>(&with_site)), S_OK);
        // The site is a local object of this row, so the SetSite(nullptr) further down has to come
        // before the row ends.
        ASSERT_EQ(with_site->SetSite(static_cast<IOleClientSite*>(&site)), S_OK);
        first_.calls.clear();
        if (r.web_connect) {
            EXPECT_EQ(invoke(dispid_dvrWebConnect, DISPATCH_METHOD,
                             {com::make_i2(16), com::make_bstr(u"비밀번호"), com::make_bstr(u"관리자"),
                              com::make_i2(80), com::make_bstr(u"dvr.example")}),
                      S_OK);
            EXPECT_EQ(log_.calls.back(), "load_skin .\\durv.skn") << "a web connect loads the skin";
            EXPECT_EQ(web_connection_data().password, u"비밀번호") << "texts stay UTF-16";
            EXPECT_EQ(web_connection_data().port, 80);
        } else {
            EXPECT_EQ(invoke(dispid_dvrWebStart, DISPATCH_METHOD, {}), S_OK);
        }
        EXPECT_TRUE(first_.calls.empty()) << "web starts fire no start event";
        SendMessage(control_->window(), control_finish, 0, 0);
        // An ASSERT, because the next line reads the first entry.
        ASSERT_EQ(first_.calls.size(), 1u);
        EXPECT_EQ(first_.calls[0].id, dispid_dvrOnFinish);
        EXPECT_EQ(site.browser.quits, r.quits);
        // Stopping lets the next row start the control again. A connect while it is still started
        // would store nothing.
        EXPECT_EQ(invoke(dispid_dvrWebStop, DISPATCH_METHOD, {}), S_OK);
        EXPECT_TRUE(web_connection_data().password.empty()) << "a stop wipes the credentials";
        EXPECT_TRUE(web_connection_data().user_id.empty());
        with_site->SetSite(nullptr);
        with_site->Release();
    }
}

// dvrStart logs "create 1" and "attach host". A web connect passes 0 to create instead and
// attaches the control's own window.
TEST_F(control_test, AWebConnectHooksTheControlWindowItself) {
    EXPECT_EQ(invoke(dispid_dvrWebConnect, DISPATCH_METHOD,
                     {com::make_i2(4), com::make_bstr(u"p"), com::make_bstr(u"u"), com::make_i2(80),
                      com::make_bstr(u"h")}),
              S_OK);
    EXPECT_EQ(log_.calls[0], "create 0") << "web-mode panels";
    EXPECT_EQ(log_.calls[1], "attach control");
    log_.calls.clear();
    // Differs from the first connect in every argument, so a value taken over while the control is
    // running could be told from the old one. The address is the one checked.
    EXPECT_EQ(invoke(dispid_dvrWebConnect, DISPATCH_METHOD,
                     {com::make_i2(8), com::make_bstr(u"q"), com::make_bstr(u"v"), com::make_i2(81),
                      com::make_bstr(u"other")}),
              S_OK);
    EXPECT_TRUE(log_.calls.empty());
    EXPECT_EQ(web_connection_data().address, u"h") << "a connect while started stores nothing";
}

TEST_F(control_test, IsNotSafeForScriptingOrData) {
    IObjectSafety* safety = nullptr;
    ASSERT_EQ(dispatch_->QueryInterface(IID_IObjectSafety, reinterpret_cast<void**>(&safety)), S_OK);
    // Both start at 9, so the zeros must have been written by the call.
    DWORD supported = 9, enabled = 9;
    EXPECT_EQ(safety->GetInterfaceSafetyOptions(IID_IDispatch, &supported, &enabled), S_OK);
    EXPECT_EQ(supported, 0u);
    EXPECT_EQ(enabled, 0u);
    // No option is supported, so a request that names one fails whether it turns the option on or
    // off. The empty mask further down names none and succeeds.
    for (DWORD option : {INTERFACESAFE_FOR_UNTRUSTED_CALLER, INTERFACESAFE_FOR_UNTRUSTED_DATA,
                         INTERFACESAFE_FOR_UNTRUSTED_CALLER | INTERFACESAFE_FOR_UNTRUSTED_DATA}) {
        SCOPED_TRACE(option);
        EXPECT_EQ(safety->SetInterfaceSafetyOptions(IID_IDispatch, option, option), E_FAIL);
        EXPECT_EQ(safety->SetInterfaceSafetyOptions(IID_IDispatch, option, 0), E_FAIL);
    }
    EXPECT_EQ(safety->SetInterfaceSafetyOptions(IID_IDispatch, 0, 0), S_OK);
    safety->Release();
}

TEST_F(control_test, PersistedPropertiesRoundTrip) {
    EXPECT_EQ(invoke(dispid_dvrApplySuit, DISPATCH_PROPERTYPUT, {com::make_bstr(u"skins\\night.skn")},
                     nullptr, nullptr, true),
              S_OK);
    IPersistStreamInit* persist = nullptr;
    ASSERT_EQ(dispatch_->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(&persist)), S_OK);
    IStream* stream = nullptr;
    ASSERT_EQ(com::create_memory_stream(&stream), S_OK);
    // For IsDirty, S_OK means that there are unsaved changes, here the skin path that was just
    // put.
    EXPECT_EQ(persist->IsDirty(), S_OK);
    ASSERT_EQ(persist->Save(stream, TRUE), S_OK);
    ULONGLONG size = 0, end = 0;
    ASSERT_EQ(persist->GetSizeMax(&size), S_OK);
    // The stream was empty before Save, so its position is now the number of bytes written.
    // GetSizeMax has to give exactly that number and not just an upper bound.
    ASSERT_EQ(stream->Seek(0, STREAM_SEEK_CUR, &end), S_OK);
    EXPECT_EQ(size, end);
    persist->Release();

    // Loading into a second control shows that the path comes from the stream and not from the
    // control that saved it.
    IDispatch* other = nullptr;
    ASSERT_EQ(sarnex::create(IID_IDispatch, reinterpret_cast<void**>(&other)), S_OK);
    IPersistStreamInit* loader = nullptr;
    ASSERT_EQ(other->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(&loader)), S_OK);
    // Save left the position at the end, and a load reads from where the stream stands.
    ASSERT_EQ(stream->Seek(0, STREAM_SEEK_SET, nullptr), S_OK);
    ASSERT_EQ(loader->Load(stream), S_OK);
    com::variant skin;
    ASSERT_EQ(com::get_property(other, dispid_dvrApplySuit, &skin), S_OK);
    EXPECT_EQ(com::bstr_view(skin.bstrVal), u"skins\\night.skn");
    // A cut stream is refused.
    ASSERT_EQ(stream->SetSize(end - 3), S_OK);
    ASSERT_EQ(stream->Seek(0, STREAM_SEEK_SET, nullptr), S_OK);
    // The stream is now three bytes short, and Load has to report an error instead of accepting
    // the part it could read.
    EXPECT_TRUE(FAILED(loader->Load(stream)));
    loader->Release();
    stream->Release();
    // The pointer names the control made last. When that one goes, the pointer becomes null and
    // does not fall back to the fixture's control, which is still alive.
    EXPECT_EQ(current_control(), static_cast<sarnex*>(static_cast<Isarnex*>(other)));
    other->Release();
    EXPECT_EQ(current_control(), nullptr) << "the last control made clears the pointer when it goes";
}

TEST_F(control_test, TheControlWindowDrawsItsNameWhereNoPanelCoversIt) {
    // Paints pending areas at once, before the picture is taken. The test checks that the picture
    // file exists, not what it shows.
    UpdateWindow(control_->window());
    const auto file = ui::testing::driver::grab(control_->window(), "sarnex");
    EXPECT_TRUE(std::filesystem::exists(file));
}

TEST_F(control_test, ActivationMakesATooltipWhoseFirstToolFollowsThePointer) {
    IDispatch* other = nullptr;
    ASSERT_EQ(sarnex::create(IID_IDispatch, reinterpret_cast<void**>(&other)), S_OK);
    auto* control = static_cast<sarnex*>(static_cast<Isarnex*>(other));
    IControlWidget* source = nullptr;
    ASSERT_EQ(other->QueryInterface(IID_IControlWidget, reinterpret_cast<void**>(&source)), S_OK);
    void* view = nullptr;
    // Makes the window from a host widget, without a call to create_window. The tooltip has to
    // exist as soon as this returns.
    ASSERT_EQ(source->CreateControlWidget(ui::view_of(host_), &view), S_OK);
    source->Release();
    HWND tip = control->tooltip();
    ASSERT_NE(tip, nullptr);
    // Windows destroys an owned window together with its owner, so the tooltip cannot outlast the
    // control's window.
    EXPECT_EQ(GetWindow(tip, GW_OWNER), control->window());
    // A host-side tool 1 with no area: only the control's move puts it under the pointer.
    TOOLINFO ti{};
    // The tooltip tells versions of TOOLINFO apart by their size, so cbSize has to be set before
    // the structure is sent.
    ti.cbSize = sizeof ti;
    ti.hwnd = control->window();
    ti.uId = 1;
    ti.lpszText = const_cast<LPWSTR>(u"tip");
    SendMessage(tip, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&ti));
    SendMessage(control->window(), WM_MOUSEMOVE, 0, MAKELPARAM(30, 40));
    TOOLINFO current{};
    current.cbSize = sizeof current;
    ASSERT_TRUE(SendMessage(tip, TTM_GETCURRENTTOOL, 0, reinterpret_cast<LPARAM>(&current)));
    EXPECT_EQ(current.uId, 1u);
    // The move to (30, 40) puts the tool's area under the pointer. The bottom of a RECT is
    // exclusive, so 41 still covers row 40.
    EXPECT_EQ(current.rect.left, 30);
    EXPECT_EQ(current.rect.bottom, 41);
    other->Release();
}

TEST_F(control_test, TheHostLoopsMouseMovesReachThePanelsTooltipsAndNothingIsTaken) {
    // Starts the control first, because there is no proxy to relay to before that.
    start();
    IOleInPlaceActiveObject* active = nullptr;
    ASSERT_EQ(dispatch_->QueryInterface(IID_IOleInPlaceActiveObject, reinterpret_cast<void**>(&active)),
              S_OK);
    const struct {
        UINT message;
        bool relayed;
    } table[] = {{WM_MOUSEMOVE, true}, {0x020D, true}, {WM_LBUTTONDOWN, false}, {WM_KEYDOWN, false}};
    for (const auto& row : table) {
        SCOPED_TRACE(row.message);
        // Cleared for each row, or a relay from the row before would count.
        log_.calls.clear();
        MSG m{control_->window(), row.message, 0, 0, 0, {0, 0}};
        // S_FALSE tells the host that the message was not handled, so the host goes on to dispatch
        // it. This holds for relayed messages too.
        EXPECT_EQ(active->TranslateAccelerator(&m), S_FALSE);
        EXPECT_EQ(!log_.calls.empty() && log_.calls.back() == "relay", row.relayed);
    }
    active->Release();
}

TEST_F(control_test, MakingTheWindowShowsTheSplashOnlyWhenTheModuleEnablesIt) {
    // A short time keeps the wait below brief. The time and the picture path are static settings
    // that outlast this test, so both are set again at its end.
    CSplashWnd::set_display_time(30);
    // The module's folder is the program's current folder, where ".\splash.JPG" is found.
    const std::string splash_picture =
        (std::filesystem::path(SARNEX_MODULE).parent_path() / "splash.JPG").string();
    CSplashWnd::set_picture_path(splash_picture);
    for (const bool enabled : {false, true}) {
        SCOPED_TRACE(enabled);
        module_values v;
        v.splash_enabled = enabled;
        // Has to come before create_window, since making the window is what shows the splash.
        set_values(v);
        IDispatch* other = nullptr;
        ASSERT_EQ(sarnex::create(IID_IDispatch, reinterpret_cast<void**>(&other)), S_OK);
        auto* control = static_cast<sarnex*>(static_cast<Isarnex*>(other));
        ASSERT_NE(control->create_window(host_, 200, 100), nullptr);
        EXPECT_EQ(CSplashWnd::current() != nullptr, enabled);
        // The EXPECT above does not stop the test, so the pointer is checked again before it is
        // used.
        if (enabled && CSplashWnd::current()) {
            // The picture the build puts beside the module, as a person sees it at start.
            const QImage shot(QString::fromStdString(
                ui::testing::driver::grab(CSplashWnd::current()->m_hWnd, "CSplashWnd_build").string()));
            const QImage picture(QString::fromStdString(splash_picture));
            // An image that could not be loaded is null, and there would be no size or pixel to
            // compare with.
            ASSERT_FALSE(picture.isNull());
            EXPECT_EQ(shot.size(), picture.size());
            const QPoint middle(picture.width() / 2, picture.height() / 2);
            EXPECT_EQ(QColor(shot.pixel(middle)), QColor(picture.pixel(middle)));
        }
        // The splash needs its messages handled to go away by itself, so the wait pumps them. In
        // the row without a splash the condition already holds.
        test_support::wait_pumping([] { return CSplashWnd::current() == nullptr; });
        EXPECT_EQ(CSplashWnd::current(), nullptr) << "the splash goes after its time";
        other->Release();
    }
    CSplashWnd::set_display_time(2000);
    CSplashWnd::set_picture_path("./splash.JPG");
}

// An absent file or key and a value that is not a number all give 0. SPLASH_ENABLE does not work
// as zero or non-zero: 1 turns the splash on, 2 leaves it off.
TEST(module_settings, ReadsItsThreeKeysWithTheirDefaults) {
    struct row {
        const char* config; // nullptr: no file
        WORD company;
        WORD language;
        bool splash;
    };
    const row rows[] = {
        {nullptr, 0, 0, false},
        {"[OPTION]\nCOMPANY_CODE=46\nLANGUAGE_CODE=3\n", 46, 3, false},
        {"[OPTION]\nCOMPANY_CODE=abc\n", 0, 0, false},
        {"[SPLASH]\nSPLASH_ENABLE=1\n", 0, 0, true},
        {"[SPLASH]\nSPLASH_ENABLE=2\n", 0, 0, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.config ? r.config : "(no file)");
        test_support::temp_folder folder("sarnex_cfg");
        // Without a config text the folder stays empty, which is the case of no file at all.
        if (r.config)
            folder.put("config.ini", r.config);
        // The folder goes in with its closing slash and has to come back unchanged in
        // module_folder.
        const module_values v = read_module_values(folder.path() + "/");
        EXPECT_EQ(v.company_code, r.company);
        EXPECT_EQ(v.language_code, r.language);
        EXPECT_EQ(v.splash_enabled, r.splash);
        EXPECT_EQ(v.module_folder, folder.path() + "/");
    }
}

} // namespace
