/*
 * Carries out what a container asks of the viewer control, from property puts and method calls to
 * saving its state. Calls by name or id enter through Invoke, which looks them up in one static
 * table and lands in the same methods that direct callers use. Property values live in the
 * control, so they can be set before dvrStart, which creates the main dialog and replays most of
 * them into it. Operations need that dialog and otherwise report dvrERROR_NOT_STARTED. In the
 * other direction, the dialog, the wall and the host view reach the container through the fire
 * methods. dvrStop destroys the dialog but keeps the control's window and values for another
 * start.
 */
#include "zumain.h"

#include "win/trace.h"

#include "module.h"
#include "zumain_view.h"

#include "ui/afx/module_state.h"
#include "ui/window.h"
#include "viewer_settings/address_book.h"
#include "viewer_settings/module_settings.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace pelsar {

namespace {

using com::by_ref;
using com::vt_out_block;
using com::vt_out_long;

// Type of the trailing sErrMsg argument in the table: a by-reference VT_I4, which the handlers
// read as plVal. A type in an argument list and the union member its handler reads must always
// match.
const VARTYPE err = by_ref(VT_I4);
const VARTYPE pbool = by_ref(VT_BOOL);
const VARTYPE pshort = by_ref(VT_I2);

// Undoes the signed trip through VT_I2: port 40000 arrives as iVal -25536, and the cast gives
// 40000 again.
USHORT us(const VARIANT* v) {
    return static_cast<USHORT>(v->iVal);
}

// Builds a table entry from a getter and setter pair at compile time. The getter receives the
// address of the variant's union member and writes straight into it, so Type and Field must
// describe the same member, such as VT_I4 with lVal. The lambdas need no captures because the
// member pointers are template arguments.
template <auto Get, auto Put, VARTYPE Type, auto Field>
com::dispatch_member<zumain> prop(const char16_t* name, DISPID id) {
    return com::property<zumain>(
        name, id, Type, [](zumain& c, VARIANT& v) { return (c.*Get)(&(v.*Field)); },
        [](zumain& c, VARIANT& v) { return (c.*Put)(v.*Field); });
}

// Every member of Izumain once: properties, then methods in slot order, which is the order
// GetIDsOfNames searches.
const com::dispatch_table<zumain>& members() {
    using V = VARIANT*[];
    // Built on the first call and shared by every control from then on; the entries hold no
    // object, and each handler is given the control it works on.
    static const com::dispatch_table<zumain> table(
        {
            prop<&zumain::get_dvrSCREEN, &zumain::put_dvrSCREEN, VT_I4, &VARIANT::lVal>(u"dvrScreen",
                                                                                         dispid_dvrScreen),
            prop<&zumain::get_dvrSIZE, &zumain::put_dvrSIZE, VT_I4, &VARIANT::lVal>(u"dvrSize", dispid_dvrSize),
            prop<&zumain::get_dvrBkImage, &zumain::put_dvrBkImage, VT_BSTR, &VARIANT::bstrVal>(
                u"dvrBkImage", dispid_dvrBkImage),
            prop<&zumain::get_dvrCAMERA, &zumain::put_dvrCAMERA, VT_I4, &VARIANT::lVal>(u"dvrCamera",
                                                                                         dispid_dvrCamera),
            prop<&zumain::get_dvrSpeek, &zumain::put_dvrSpeek, VT_BOOL, &VARIANT::boolVal>(u"dvrSpeek",
                                                                                            dispid_dvrSpeek),
            prop<&zumain::get_dvrMike, &zumain::put_dvrMike, VT_BOOL, &VARIANT::boolVal>(u"dvrMike",
                                                                                          dispid_dvrMike),
            prop<&zumain::get_dvrConnected, &zumain::put_dvrConnected, VT_BOOL, &VARIANT::boolVal>(
                u"dvrConnected", dispid_dvrConnected),
            prop<&zumain::get_dvrSwitch, &zumain::put_dvrSwitch, VT_BOOL, &VARIANT::boolVal>(u"dvrSwitch",
                                                                                              dispid_dvrSwitch),
            prop<&zumain::get_dvrFull, &zumain::put_dvrFull, VT_BOOL, &VARIANT::boolVal>(u"dvrFull",
                                                                                          dispid_dvrFull),
            prop<&zumain::get_dvrFocus, &zumain::put_dvrFocus, VT_I2, &VARIANT::iVal>(u"dvrFocus", dispid_dvrFocus),
            prop<&zumain::get_dvrZoom, &zumain::put_dvrZoom, VT_I2, &VARIANT::iVal>(u"dvrZoom", dispid_dvrZoom),
            prop<&zumain::get_dvrSpeed, &zumain::put_dvrSpeed, VT_I2, &VARIANT::iVal>(u"dvrSpeed", dispid_dvrSpeed),
            prop<&zumain::get_dvrPLAYMODE, &zumain::put_dvrPLAYMODE, VT_I4, &VARIANT::lVal>(u"dvrPlayMode",
                                                                                             dispid_dvrPlayMode),
            prop<&zumain::get_dvrSEARCH, &zumain::put_dvrSEARCH, VT_I4, &VARIANT::lVal>(u"dvrSearch",
                                                                                         dispid_dvrSearch),
            prop<&zumain::get_dvrAlarm, &zumain::put_dvrAlarm, VT_BOOL, &VARIANT::boolVal>(u"dvrAlarm",
                                                                                            dispid_dvrAlarm),
            com::method<zumain>(u"dvrStart", dispid_dvrStart, {err},
                                [](zumain& c, V a, VARIANT*) { return c.dvrStart(a[0]->plVal); }),
            com::method<zumain>(u"dvrStop", dispid_dvrStop, {err},
                                [](zumain& c, V a, VARIANT*) { return c.dvrStop(a[0]->plVal); }),
            com::method<zumain>(u"dvrIsStart", dispid_dvrIsStart, {pbool, err}, [](zumain& c, V a, VARIANT*) {
                // The handlers index the arguments in Izumain's parameter order, a[0] being the
                // first, although DISPPARAMS itself carries the last parameter first.
                return c.dvrIsStart(a[0]->pboolVal, a[1]->plVal);
            }),
            com::method<zumain>(u"dvrPtzCtrl", dispid_dvrPtzCtrl, {VT_I4, VT_I4, VT_I4, err},
                                [](zumain& c, V a, VARIANT*) {
                                    // Automation passes the two parameters as signed VT_I4; the
                                    // casts keep the bits, so -1 reaches the dialog as 4294967295.
                                    return c.dvrPtzCtrl(a[0]->lVal, static_cast<ULONG>(a[1]->lVal),
                                                        static_cast<ULONG>(a[2]->lVal), a[3]->plVal);
                                }),
            com::method<zumain>(u"dvrSeek", dispid_dvrSeek, {VT_I2, VT_I2, VT_I2, VT_I2, VT_I2, VT_I2, err},
                                [](zumain& c, V a, VARIANT*) {
                                    return c.dvrSeek(a[0]->iVal, a[1]->iVal, a[2]->iVal, a[3]->iVal, a[4]->iVal,
                                                     a[5]->iVal, a[6]->plVal);
                                }),
            com::method<zumain>(u"dvrAddLocalSetup", dispid_dvrAddLocalSetup,
                                {VT_BSTR, VT_BSTR, VT_I2, VT_BSTR, VT_BSTR, VT_I2, err},
                                [](zumain& c, V a, VARIANT*) {
                                    // Arguments 2 and 5, the port and the channel count, are the
                                    // VT_I2 values that need us() to become unsigned again.
                                    return c.dvrAddLocalSetup(a[0]->bstrVal, a[1]->bstrVal, us(a[2]), a[3]->bstrVal,
                                                              a[4]->bstrVal, us(a[5]), a[6]->plVal);
                                }),
            com::method<zumain>(u"dvrExistLocalSetup", dispid_dvrExistLocalSetup, {VT_BSTR, pbool, err},
                                [](zumain& c, V a, VARIANT*) {
                                    return c.dvrExistLocalSetup(a[0]->bstrVal, a[1]->pboolVal, a[2]->plVal);
                                }),
            com::method<zumain>(u"dvrExistLocalSetups", dispid_dvrExistLocalSetups,
                                {VT_BSTR, VT_I2, VT_BSTR, VT_BSTR, VT_I2, pbool, err},
                                [](zumain& c, V a, VARIANT*) {
                                    return c.dvrExistLocalSetups(a[0]->bstrVal, us(a[1]), a[2]->bstrVal,
                                                                 a[3]->bstrVal, us(a[4]), a[5]->pboolVal,
                                                                 a[6]->plVal);
                                }),
            com::method<zumain>(u"dvrRemoveLocalSetup", dispid_dvrRemoveLocalSetup, {VT_BSTR, err},
                                [](zumain& c, V a, VARIANT*) {
                                    return c.dvrRemoveLocalSetup(a[0]->bstrVal, a[1]->plVal);
                                }),
            com::method<zumain>(u"dvrRemoveLocalSetups", dispid_dvrRemoveLocalSetups,
                                {VT_BSTR, VT_I2, VT_BSTR, VT_BSTR, VT_I2, err},
                                [](zumain& c, V a, VARIANT*) {
                                    return c.dvrRemoveLocalSetups(a[0]->bstrVal, us(a[1]), a[2]->bstrVal,
                                                                  a[3]->bstrVal, us(a[4]), a[5]->plVal);
                                }),
            com::method<zumain>(u"dvrRemoveAll", dispid_dvrRemoveAll, {err},
                                [](zumain& c, V a, VARIANT*) { return c.dvrRemoveAll(a[0]->plVal); }),
            com::method<zumain>(u"dvrGetIndex", dispid_dvrGetIndex, {VT_BSTR, pshort, err},
                                [](zumain& c, V a, VARIANT*) {
                                    // piVal points at the caller's own variable, whose old value
                                    // dvrGetIndex reads before writing it.
                                    return c.dvrGetIndex(a[0]->bstrVal, a[1]->piVal, a[2]->plVal);
                                }),
            com::method<zumain>(u"dvrGetIndexs", dispid_dvrGetIndexs,
                                {VT_BSTR, VT_I2, VT_BSTR, VT_BSTR, VT_I2, pshort, err},
                                [](zumain& c, V a, VARIANT*) {
                                    return c.dvrGetIndexs(a[0]->bstrVal, us(a[1]), a[2]->bstrVal, a[3]->bstrVal,
                                                          us(a[4]), a[5]->piVal, a[6]->plVal);
                                }),
            com::method<zumain>(u"dvrShowRemote", dispid_dvrShowRemote, {err},
                                [](zumain& c, V a, VARIANT*) { return c.dvrShowRemote(a[0]->plVal); }),
            com::method<zumain>(u"dvrShowClient", dispid_dvrShowClient, {err},
                                [](zumain& c, V a, VARIANT*) { return c.dvrShowClient(a[0]->plVal); }),
            com::method<zumain>(u"dvrShowEvent", dispid_dvrShowEvent, {err},
                                [](zumain& c, V a, VARIANT*) { return c.dvrShowEvent(a[0]->plVal); }),
            com::method<zumain>(u"dvrShowColor", dispid_dvrShowColor, {err},
                                [](zumain& c, V a, VARIANT*) { return c.dvrShowColor(a[0]->plVal); }),
            com::method<zumain>(u"dvrShowBackup", dispid_dvrShowBackup, {err},
                                [](zumain& c, V a, VARIANT*) { return c.dvrShowBackup(a[0]->plVal); }),
            com::method<zumain>(u"dvrShowLog", dispid_dvrShowLog, {err},
                                [](zumain& c, V a, VARIANT*) { return c.dvrShowLog(a[0]->plVal); }),
            com::method<zumain>(u"dvrShowRecord", dispid_dvrShowRecord, {err},
                                [](zumain& c, V a, VARIANT*) { return c.dvrShowRecord(a[0]->plVal); }),
            com::method<zumain>(u"dvrGetGroupSize", dispid_dvrGetGroupSize, {pshort, err},
                                [](zumain& c, V a, VARIANT*) {
                                    return c.dvrGetGroupSize(a[0]->piVal, a[1]->plVal);
                                }),
            com::method<zumain>(u"dvrGetGroupName", dispid_dvrGetGroupName, {VT_I2, by_ref(VT_BSTR), err},
                                [](zumain& c, V a, VARIANT*) {
                                    return c.dvrGetGroupName(a[0]->iVal, a[1]->pbstrVal, a[2]->plVal);
                                }),
            com::method<zumain>(u"dvrConnection", dispid_dvrConnection, {VT_I2, err},
                                [](zumain& c, V a, VARIANT*) { return c.dvrConnection(a[0]->iVal, a[1]->plVal); }),
            com::method<zumain>(u"dvrIsConnect", dispid_dvrIsConnect, {pbool, err}, [](zumain& c, V a, VARIANT*) {
                return c.dvrIsConnect(a[0]->pboolVal, a[1]->plVal);
            }),
            com::method<zumain>(u"dvrLiveStart", dispid_dvrLiveStart, {err},
                                [](zumain& c, V a, VARIANT*) { return c.dvrLiveStart(a[0]->plVal); }),
            com::method<zumain>(u"dvrLiveStop", dispid_dvrLiveStop, {err},
                                [](zumain& c, V a, VARIANT*) { return c.dvrLiveStop(a[0]->plVal); }),
            com::method<zumain>(u"dvrShowConnectionStatus", dispid_dvrShowConnectionStatus, {err},
                                [](zumain& c, V a, VARIANT*) { return c.dvrShowConnectionStatus(a[0]->plVal); }),
            com::method<zumain>(u"dvrSearchStart", dispid_dvrSearchStart, {err},
                                [](zumain& c, V a, VARIANT*) { return c.dvrSearchStart(a[0]->plVal); }),
            com::method<zumain>(u"dvrSearchStop", dispid_dvrSearchStop, {err},
                                [](zumain& c, V a, VARIANT*) { return c.dvrSearchStop(a[0]->plVal); }),
            com::method<zumain>(u"dvrShowPrint", dispid_dvrShowPrint, {err},
                                [](zumain& c, V a, VARIANT*) { return c.dvrShowPrint(a[0]->plVal); }),
            com::method<zumain>(u"dvrDisconnect", dispid_dvrDisconnect, {err},
                                [](zumain& c, V a, VARIANT*) { return c.dvrDisconnect(a[0]->plVal); }),
            com::method<zumain>(u"dvrShowSnapshot", dispid_dvrShowSnapshot, {err},
                                [](zumain& c, V a, VARIANT*) { return c.dvrShowSnapshot(a[0]->plVal); }),
            com::method<zumain>(u"dvrGetGroupNames", dispid_dvrGetGroupNames, {VT_I2, by_ref(VT_UI1), err},
                                [](zumain& c, V a, VARIANT*) {
                                    return c.dvrGetGroupNames(a[0]->iVal, a[1]->pbVal, a[2]->plVal);
                                }),
            com::method<zumain>(u"dvrContainerMoving", dispid_dvrContainerMoving, {},
                                [](zumain& c, V, VARIANT*) { return c.dvrContainerMoving(); }),
            com::method<zumain>(u"dvrGetRecInfo", dispid_dvrGetRecInfo, {vt_out_block, VT_I4, vt_out_long},
                                [](zumain& c, V a, VARIANT*) {
                                    // Two kinds of caller meet here. One that passes a VARIANT by
                                    // reference gets a byte array allocated for it; otherwise the
                                    // argument is a raw byte block, which must already be large
                                    // enough. The test on vt has to come first, since it decides
                                    // which union member is valid.
                                    if (a[0]->vt == by_ref(VT_VARIANT))
                                        return c.get_rec_info_array(a[0]->pvarVal, a[1]->lVal,
                                                                    com::out_long(a[2]));
                                    return c.dvrGetRecInfo(a[0]->pbVal, a[1]->lVal, com::out_long(a[2]));
                                }),
            com::method<zumain>(u"dvrScreenShift", dispid_dvrScreenShift, {err},
                                [](zumain& c, V a, VARIANT*) { return c.dvrScreenShift(a[0]->plVal); }),
            com::method<zumain>(u"dvrGetSelectDvrCurrentTime", dispid_dvrGetSelectDvrCurrentTime,
                                {vt_out_long, vt_out_long},
                                [](zumain& c, V a, VARIANT*) {
                                    // com::out_long yields a LONG pointer while the method wants
                                    // ULONG; the cast changes only the signedness of the same
                                    // storage.
                                    return c.dvrGetSelectDvrCurrentTime(
                                        reinterpret_cast<ULONG*>(com::out_long(a[0])), com::out_long(a[1]));
                                }),
            com::method<zumain>(u"dvrResize", dispid_dvrResize, {VT_I4, VT_I4, VT_I4, VT_I4},
                                [](zumain& c, V a, VARIANT*) {
                                    return c.dvrResize(a[0]->lVal, a[1]->lVal, a[2]->lVal, a[3]->lVal);
                                }),
            com::method<zumain>(u"dvrGetTimezone", dispid_dvrGetTimezone, {by_ref(VT_I4), by_ref(VT_I4), err},
                                [](zumain& c, V a, VARIANT*) {
                                    return c.dvrGetTimezone(a[0]->plVal, a[1]->plVal, a[2]->plVal);
                                }),
            com::method<zumain>(u"dvrGetRecInfoSize", dispid_dvrGetRecInfoSize,
                                {vt_out_long, vt_out_long, vt_out_long},
                                [](zumain& c, V a, VARIANT*) {
                                    // Arguments declared as vt_out_long are fetched through
                                    // com::out_long and not through plVal, so keep the two
                                    // together when adding such a method.
                                    return c.dvrGetRecInfoSize(com::out_long(a[0]), com::out_long(a[1]),
                                                               com::out_long(a[2]));
                                }),
            com::method<zumain>(u"dvrSetWebConnectInfo", dispid_dvrSetWebConnectInfo,
                                {VT_BSTR, VT_I2, VT_BSTR, VT_BSTR, VT_I2},
                                [](zumain& c, V a, VARIANT*) {
                                    return c.dvrSetWebConnectInfo(a[0]->bstrVal, us(a[1]), a[2]->bstrVal,
                                                                  a[3]->bstrVal, us(a[4]));
                                }),
            com::method<zumain>(u"dvrShowFWUpgrade", dispid_dvrShowFWUpgrade, {err},
                                [](zumain& c, V a, VARIANT*) { return c.dvrShowFWUpgrade(a[0]->plVal); }),
        },
        true);
    return table;
}

// Final step of the forwarding methods. It writes only if the caller gave a place and the dialog
// gave a code, so a caller that wants to notice a missing code can preset its variable, for
// example to 0.
void write(LONG* target, const dvr_result& result) {
    if (target && result)
        *target = *result;
}

// Gives a view that owns nothing: it is valid only as long as the caller's BSTR, so whatever must
// outlast the call has to be copied.
std::u16string_view text(BSTR b) {
    return com::bstr_view(b);
}

// Turns the stored 0 or 1 into the automation form, where true is -1.
VARIANT_BOOL to_bool(SHORT v) {
    return v ? VARIANT_TRUE : VARIANT_FALSE;
}

} // namespace

// The table behind QueryInterface. IUnknown, IDispatch and Izumain go through the same base, so
// that asking for IUnknown gives one pointer each time, as COM's identity rule demands.
// IProvideClassInfo and IPersist are reached through the interfaces derived from them. The array
// size is fixed, so a new entry needs the 9 raised here and in the class.
const com::interface_entry<zumain> zumain::interfaces[9] = {
    {&IID_IUnknown, com::as<zumain, Izumain>},
    {&IID_IDispatch, com::as<zumain, Izumain>},
    {&IID_Izumain, com::as<zumain, Izumain>},
    {&IID_IConnectionPointContainer, com::as<zumain, IConnectionPointContainer>},
    {&IID_IProvideClassInfo, com::as<zumain, IProvideClassInfo2>},
    {&IID_IProvideClassInfo2, com::as<zumain, IProvideClassInfo2>},
    {&IID_IPersist, com::as<zumain, IPersistStreamInit>},
    {&IID_IPersistStreamInit, com::as<zumain, IPersistStreamInit>},
    {&IID_IControlWidget, com::as<zumain, IControlWidget>},
};

// Passes the module's lock to the base object, then loads the texts for the configured language
// from the module folder. The table filled is the module's, not one of this control's own.
zumain::zumain() : object(module_lock()) {
    folder_ = settings().module_folder;
    lang::load_language_table(folder_, settings().language_code, viewer::module_language_table());
}

// The window goes before the view, because inside a host the window's widget is a child of that
// view. IsWindow guards against a handle whose window has already been destroyed.
zumain::~zumain() {
    if (window_ && IsWindow(window_))
        DestroyWindow(window_);
    delete view_.data(); // the view is ours even while a host holds it
}

namespace {

// Window procedure of the control's own window. Answering 1 to WM_ERASEBKGND says that the
// background is dealt with, which avoids a flash of background before the dialog paints; other
// messages take the default path.
LRESULT control_window_proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_ERASEBKGND)
        return 1; // the main dialog covers it
    return DefWindowProc(h, m, w, l);
}

} // namespace

// Returns the control's window and creates it on first need, or again if it was destroyed. The
// answer is null if the window class cannot be registered or the window cannot be created, so
// callers must allow for that.
HWND zumain::getWindow() {
    if (window_ && IsWindow(window_))
        return window_;
    // The static initialiser runs once per process, since a second RegisterClass with the same
    // name would fail. Its result is kept, so a failed registration is not tried again.
    static const bool registered = [] {
        WNDCLASS wc{};
        wc.lpfnWndProc = control_window_proc;
        wc.lpszClassName = u"zumain_control";
        return RegisterClass(&wc) != 0;
    }();
    if (!registered)
        return nullptr;
    // placement_ holds x, y, width and height. A width or height of zero or less, such as {0, 0,
    // 0, 480}, replaces the whole placement, so the window and a dialog made from it start at 800
    // by 600.
    if (placement_[2] <= 0 || placement_[3] <= 0) {
        // Never sized by a host: the container's usual size.
        placement_[0] = placement_[1] = 0;
        placement_[2] = 800;
        placement_[3] = 600;
    }
    const int w = static_cast<int>(placement_[2]);
    const int h = static_cast<int>(placement_[3]);
    // Inside a host the window is a child of the host's window, so that its place on the screen, the
    // keys pressed in it (which pass the host's windows first) and the dialogs it owns follow the
    // host; on its own it is a pop-up.
    HWND host = view_ ? ui::window_of(view_) : nullptr;
    // Created at 0, 0 whatever placement_ holds; dvrResize moves it later. The style must agree
    // with the parent: WS_CHILD needs one, so without a host the window is a WS_POPUP.
    window_ = CreateWindowEx(0, u"zumain_control", u"", host ? WS_CHILD : WS_POPUP, 0, 0, w, h, host, nullptr,
                             nullptr, nullptr);
    if (!window_)
        return nullptr;
    if (view_) {
        // Inside a host the window's view lives in the control's view and fills it.
        if (QWidget* v = ui::view_of(window_)) {
            // Qt::Widget drops any top-level window flags, so the widget is embedded in the view
            // and does not float as a window of its own.
            v->setParent(view_, Qt::Widget);
            v->setGeometry(view_->rect());
        }
    }
    // Has to follow the reparenting, because Qt hides a widget when its parent changes.
    ShowWindow(window_, SW_SHOW);
    return window_;
}

// Gives a host the widget in which the control appears. The output is nulled before the second
// check, so a refused call leaves no stale pointer behind. One control has one view at a time: a
// call while it exists answers E_UNEXPECTED.
HRESULT zumain::CreateControlWidget(void* parent_widget, void** widget) {
    if (!widget)
        return E_POINTER;
    *widget = nullptr;
    if (view_)
        return E_UNEXPECTED;
    return com::guarded([&] {
        // Both callbacks capture this control, so the view must not outlive it; the destructor
        // deletes the view for that reason.
        auto* view = new zumain_view( // owned by its Qt parent, or by the control
            static_cast<QWidget*>(parent_widget),
            [this](unsigned message, unsigned long wparam, long lparam) {
                // Mouse input on the bare view becomes the same event as input on the wall, which
                // arrives through onDisplayMouse. The values are cast to LONG because the event
                // carries VT_I4.
                fire_dvrOnMouse(static_cast<LONG>(message), static_cast<LONG>(wparam),
                                static_cast<LONG>(lparam));
            },
            [this](int width, int height) {
                // Records the host's size for a window or dialog made later: a view of 640 by 480
                // leaves {0, 0, 640, 480}. A window that already exists is not moved from here.
                placement_[0] = 0;
                placement_[1] = 0;
                placement_[2] = static_cast<float>(width);
                placement_[3] = static_cast<float>(height);
            });
        // Stored only once construction has succeeded, so an exception in the constructor leaves
        // the control without a view and a later call may try again.
        view_ = view;
        *widget = view;
        return S_OK;
    });
}

HRESULT zumain::create(REFIID riid, void** object) {
    return hand_out(new zumain, riid, object);
}

// Winds the control down in an order that matters: stop and fire dvrOnStop, drop the dialog, and
// only then disconnect the sinks. Disconnecting earlier would lose the stop event. The reset also
// covers a dvrStop that ended early by an exception.
void zumain::final_release() {
    // A started control is stopped first: its sinks still hear dvrOnStop.
    com::guarded([&] { return dvrStop(nullptr); });
    dialog_.reset();
    events_.disconnect_all();
}

// Names are looked up in the same table that Invoke uses, so an id obtained here is one that
// Invoke can serve. The interface id and the locale play no part.
HRESULT zumain::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
    return members().ids_of_names(names, count, ids);
}

HRESULT zumain::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                       UINT* arg_err) {
    // A call from the hosting module works with this module's windows and resources.
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    // Rejected before the table call, which dereferences params. Saving and loading come through
    // here too, with a null arg_err.
    if (!params)
        return DISP_E_BADVARTYPE;
    return members().invoke(*this, id, flags, *params, result, arg_err);
}

// Properties: a put stores first, then tells the dialog while started.

HRESULT zumain::get_dvrSCREEN(LONG* value) {
    // After a put of 4 on a started control, this can still answer 6 if the wall has since changed
    // its layout. Saving reads through this getter, so it stores the wall's value.
    if (!value)
        return E_POINTER;
    // While started, the wall's own division: a panel lights the division the operator sees.
    if (auto* d = getMainDialog())
        *value = d->get_screen_division();
    else
        *value = screen_;
    return S_OK;
}
// The pattern of the other puts: keep the value, mark the control as changed for persistence, and
// pass it on if there is a dialog. No range is checked here, and on a stopped control the value
// waits for dvrStart.
HRESULT zumain::put_dvrSCREEN(LONG value) {
    screen_ = value;
    dirty_ = true;
    if (auto* d = getMainDialog())
        d->set_screen_division(value);
    return S_OK;
}
HRESULT zumain::get_dvrSIZE(LONG* value) {
    if (!value)
        return E_POINTER;
    *value = size_;
    return S_OK;
}
HRESULT zumain::put_dvrSIZE(LONG value) {
    // Kept and persisted for the container only; the dialog is not told of it.
    size_ = value;
    dirty_ = true;
    return S_OK;
}
// Hands the caller a new BSTR to free. The length is passed explicitly, so the copy does not
// depend on a terminator, and a null result is reported as E_OUTOFMEMORY.
HRESULT zumain::get_dvrBkImage(BSTR* value) {
    if (!value)
        return E_POINTER;
    *value = SysAllocStringLen(background_image_.data(), static_cast<UINT>(background_image_.size()));
    return *value ? S_OK : E_OUTOFMEMORY;
}
HRESULT zumain::put_dvrBkImage(BSTR value) {
    // Copied into a string of the control's own, because text() only borrows the caller's BSTR.
    background_image_ = std::u16string(text(value));
    dirty_ = true;
    // Tests window_ directly instead of calling getWindow, which would create a window just
    // because a property was set. The host's view is repainted separately below.
    if (window_ && IsWindow(window_))
        RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    if (view_)
        view_->update();
    return S_OK;
}
// camera_ is the fallback for a stopped control. onTileSelected updates it too, so after a stop it
// still gives the last tile selected on the wall.
HRESULT zumain::get_dvrCAMERA(LONG* value) {
    if (!value)
        return E_POINTER;
    // While started, the wall's own selection, as for the division.
    if (auto* d = getMainDialog())
        *value = d->get_camera();
    else
        *value = camera_;
    return S_OK;
}
HRESULT zumain::put_dvrCAMERA(LONG value) {
    camera_ = value;
    dirty_ = true;
    if (auto* d = getMainDialog())
        d->set_camera(value);
    return S_OK;
}

// Generates the getter and setter of a boolean property. The field is normalised to 0 or 1 and the
// getter widens it again: putting -1 stores 1 and reads back VARIANT_TRUE. The call argument is
// expanded inside the setter, where it may use d and value, and it is evaluated only if a dialog
// exists.
#define PELSAR_BOOL_PROPERTY(name, field, call)                                                              \
    HRESULT zumain::get_##name(VARIANT_BOOL* value) {                                                        \
        if (!value)                                                                                          \
            return E_POINTER;                                                                                \
        *value = to_bool(field);                                                                             \
        return S_OK;                                                                                         \
    }                                                                                                        \
    HRESULT zumain::put_##name(VARIANT_BOOL value) {                                                         \
        field = value ? 1 : 0;                                                                               \
        dirty_ = true;                                                                                       \
        if (auto* d = getMainDialog())                                                                       \
            call;                                                                                            \
        return S_OK;                                                                                         \
    }

// dvrMike passes its value to set_mute with the same sense, so true calls set_mute(true). dvrFull
// also passes getWindow(), which creates the control's window if it is gone.
PELSAR_BOOL_PROPERTY(dvrSpeek, speak_, d->set_speak(value != 0))
PELSAR_BOOL_PROPERTY(dvrMike, mike_, d->set_mute(value != 0))
PELSAR_BOOL_PROPERTY(dvrConnected, connected_, d->set_connected(value != 0))
PELSAR_BOOL_PROPERTY(dvrSwitch, switch_, d->set_auto_sequence(value != 0))
PELSAR_BOOL_PROPERTY(dvrFull, full_, d->set_full_screen(value != 0, getWindow()))
#undef PELSAR_BOOL_PROPERTY

HRESULT zumain::get_dvrFocus(SHORT* value) {
    if (!value)
        return E_POINTER;
    *value = focus_;
    return S_OK;
}
// The getter returns this stored value whether or not the control is started, so it reflects the
// last put and not the state of the dialog.
HRESULT zumain::put_dvrFocus(SHORT value) {
    focus_ = value;
    dirty_ = true;
    if (auto* d = getMainDialog())
        d->set_focus_value(value);
    return S_OK;
}
HRESULT zumain::get_dvrZoom(SHORT* value) {
    if (!value)
        return E_POINTER;
    // With zoom_ at 7, a stopped control answers 7, while a started one answers 1 or 0 for the
    // login, so a poll of this property can bring up the login.
    if (auto* d = getMainDialog())
        *value = d->login() ? 1 : 0; // the container asks for the Local Setup login this way
    else
        *value = zoom_;
    return S_OK;
}
HRESULT zumain::put_dvrZoom(SHORT value) {
    zoom_ = value;
    dirty_ = true;
    if (auto* d = getMainDialog())
        d->set_zoom_value(value);
    return S_OK;
}
HRESULT zumain::get_dvrSpeed(SHORT* value) {
    if (!value)
        return E_POINTER;
    *value = speed_;
    return S_OK;
}
// Also part of zumain_control, so the dialog can call it to change the speed. Such a call comes
// back to the dialog through set_speed, which must therefore not answer each call with another
// put.
HRESULT zumain::put_dvrSpeed(SHORT value) {
    speed_ = value;
    dirty_ = true;
    if (auto* d = getMainDialog())
        d->set_speed(value);
    return S_OK;
}
HRESULT zumain::get_dvrPLAYMODE(LONG* value) {
    if (!value)
        return E_POINTER;
    // The dialog is asked because its mode may have changed since the last put; play_mode_ keeps
    // the container's value and is what dvrStart replays.
    if (auto* d = getMainDialog())
        *value = d->get_play_mode();
    else
        *value = play_mode_;
    return S_OK;
}
HRESULT zumain::put_dvrPLAYMODE(LONG value) {
    play_mode_ = value;
    dirty_ = true;
    if (auto* d = getMainDialog())
        d->set_play_mode(value);
    return S_OK;
}
HRESULT zumain::get_dvrSEARCH(LONG* value) {
    if (!value)
        return E_POINTER;
    *value = search_;
    return S_OK;
}
// The direction is stored as given and replayed by dvrStart after the play mode. The getter
// returns the stored value in either state.
HRESULT zumain::put_dvrSEARCH(LONG value) {
    search_ = value;
    dirty_ = true;
    if (auto* d = getMainDialog())
        d->set_search_direction(value);
    return S_OK;
}
HRESULT zumain::get_dvrAlarm(VARIANT_BOOL* value) {
    if (!value)
        return E_POINTER;
    *value = to_bool(alarm_);
    return S_OK;
}
HRESULT zumain::put_dvrAlarm(VARIANT_BOOL value) {
    // This is provisional on a started control: set_alarm_out answers the state that is then kept,
    // so the getter may differ from what was put. dirty_ stays as it is because dvrAlarm is not in
    // the saved range.
    alarm_ = value ? 1 : 0;
    if (auto* d = getMainDialog())
        alarm_ = d->set_alarm_out(value != 0);
    return S_OK;
}

// Start and stop.

HRESULT zumain::dvrStart(LONG*) {
    // A second start does nothing: no new dialog, no replay and no further dvrOnStart.
    if (started_)
        return S_OK;
    const auto& factory = dialog_factory();
    // Calling an empty std::function would throw, so a missing factory is traced and the control
    // simply stays stopped.
    if (!factory) {
        win::trace("pelsar: dvrStart without a main dialog factory");
        return S_OK;
    }
    // getWindow may replace an unset placement_ by the default size. The factory still sees the
    // result, because it is given a pointer to the array and not a copy. If it answers null,
    // started_ stays 0.
    dialog_ = factory(placement_, getWindow());
    if (!dialog_)
        return S_OK;
    // Set as soon as the dialog exists, which gives the forwarding methods their rule: started_
    // nonzero means that dialog_ may be dereferenced.
    started_ = 1;
    zumain_dialog& d = *dialog_;
    // Values put before the start reach the dialog from here on. dvrConnected, dvrFull and
    // dvrAlarm are not replayed; a container has to put those after the start.
    d.set_screen_division(screen_);
    d.set_camera(camera_);
    // The stored flag is cleared as well as the dialog's, so get_dvrSpeek reads false after a
    // start even if true was put or loaded before.
    speak_ = 0; // talk never starts by itself
    d.set_speak(false);
    d.set_mute(mike_ != 0);
    d.set_auto_sequence(switch_ != 0);
    d.set_focus_value(focus_);
    d.set_zoom_value(zoom_);
    d.set_speed(speed_);
    d.set_play_mode(play_mode_);
    d.set_search_direction(search_);
    // Sent only if dvrSetWebConnectInfo was ever called, and before show, so the dialog has the
    // data when it appears.
    if (web_info_set_)
        d.set_web_connect_info(web_);
    d.show();
    // The dialog receives the control only after show, so during the replay it has not been given
    // anything to fire events through.
    d.set_control(this);
    // Fired last, with started_ set and the dialog complete, so a handler may call the control's
    // methods at once.
    fire(dispid_dvrOnStart, {});
    return S_OK;
}

HRESULT zumain::dvrStop(LONG*) {
    if (!started_)
        return S_OK;
    // Cleared before the dialog is stopped, so a dvrStop that comes in again during the shutdown
    // returns at the first test, and methods called meanwhile report that the control is not
    // started.
    started_ = 0;
    if (dialog_) {
        // stop() ends the dialog's agents while the object is still whole; destruction follows as
        // a separate step.
        dialog_->stop();
        dialog_.reset();
    }
    // Handlers run after the dialog is gone and the control counts as stopped. The address book is
    // released only after they return.
    fire(dispid_dvrOnStop, {});
    address_book::release();
    return S_OK;
}

// Works in either state and reports dvrERROR_NO in both; the flag alone tells whether the control
// is started.
HRESULT zumain::dvrIsStart(VARIANT_BOOL* is_start, LONG* sErrMsg) {
    if (is_start)
        *is_start = started_ ? 1 : 0; // 1, not VARIANT_TRUE: containers compare with 1
    if (sErrMsg)
        *sErrMsg = dvrERROR_NO;
    return S_OK;
}

// Guard of the methods that need the dialog. It answers true on a stopped control and leaves 4099
// in the caller's code. The caller then returns S_OK, so dvrLiveStart on a stopped control
// succeeds as a call and tells its story through sErrMsg only.
bool zumain::not_started(LONG* sErrMsg) const {
    if (started_)
        return false;
    if (sErrMsg)
        *sErrMsg = dvrERROR_NOT_STARTED;
    return true;
}

// Forwarders to the main dialog.

#define PELSAR_FORWARD(member, call)                                                                         \
    HRESULT zumain::member(LONG* sErrMsg) {                                                                  \
        if (not_started(sErrMsg))                                                                            \
            return S_OK;                                                                                     \
        write(sErrMsg, dialog_->call());                                                                     \
        return S_OK;                                                                                         \
    }

// The names on the two sides do not always agree: dvrShowBackup opens show_archive, while
// dvrShowRecord opens show_live_backup. Check the pair here before wiring a button to either.
PELSAR_FORWARD(dvrRemoveAll, remove_all)
PELSAR_FORWARD(dvrShowRemote, show_remote_setup)
PELSAR_FORWARD(dvrShowClient, show_local_setup)
PELSAR_FORWARD(dvrShowEvent, show_event_viewer)
PELSAR_FORWARD(dvrShowBackup, show_archive)
PELSAR_FORWARD(dvrShowLog, show_log_search)
PELSAR_FORWARD(dvrShowRecord, show_live_backup)
PELSAR_FORWARD(dvrLiveStart, live_start)
PELSAR_FORWARD(dvrLiveStop, live_stop)
PELSAR_FORWARD(dvrShowConnectionStatus, show_connection_status)
PELSAR_FORWARD(dvrSearchStart, search_start)
PELSAR_FORWARD(dvrSearchStop, search_stop)
PELSAR_FORWARD(dvrShowPrint, print)
PELSAR_FORWARD(dvrDisconnect, disconnect)
PELSAR_FORWARD(dvrShowSnapshot, save_snapshot)
PELSAR_FORWARD(dvrScreenShift, screen_shift)
PELSAR_FORWARD(dvrShowFWUpgrade, show_firmware_upgrade)
#undef PELSAR_FORWARD

HRESULT zumain::dvrShowColor(LONG* sErrMsg) {
    not_started(sErrMsg);
    return S_OK;
}

HRESULT zumain::dvrPtzCtrl(LONG Command, ULONG dwParam1, ULONG dwParam2, LONG* sErrMsg) {
    if (not_started(sErrMsg))
        return S_OK;
    // The command and both parameters go through uninterpreted; what they mean and which are valid
    // is the dialog's business.
    write(sErrMsg, dialog_->ptz_control(Command, dwParam1, dwParam2));
    return S_OK;
}

HRESULT zumain::dvrSeek(SHORT year, SHORT month, SHORT day, SHORT hour, SHORT minute, SHORT second,
                        LONG* sErrMsg) {
    if (not_started(sErrMsg))
        return S_OK;
    // The date parts are passed on unchecked, so judging an impossible date is left to the dialog.
    write(sErrMsg, dialog_->seek(year, month, day, hour, minute, second));
    return S_OK;
}

HRESULT zumain::dvrAddLocalSetup(BSTR sItemID, BSTR sDomainIP, USHORT nPort, BSTR sID, BSTR sPassword,
                                 USHORT nMaxChannel, LONG* sErrMsg) {
    if (not_started(sErrMsg))
        return S_OK;
    // The texts are views into the caller's strings, so the dialog must copy whatever it keeps in
    // the address book.
    write(sErrMsg, dialog_->add_local_setup(text(sItemID), text(sDomainIP), nPort, text(sID), text(sPassword),
                                            nMaxChannel));
    return S_OK;
}

HRESULT zumain::dvrExistLocalSetup(BSTR sItemID, VARIANT_BOOL* pIsExist, LONG* sErrMsg) {
    if (not_started(sErrMsg))
        return S_OK;
    // Starts as false, so the caller reads 0 if the dialog leaves it unset. On a stopped control
    // pIsExist is not written at all, which makes sErrMsg the thing to check first.
    bool exists = false;
    write(sErrMsg, dialog_->exist_local_setup(text(sItemID), exists));
    if (pIsExist)
        *pIsExist = exists ? 1 : 0;
    return S_OK;
}

HRESULT zumain::dvrExistLocalSetups(BSTR sDomainIP, USHORT nPort, BSTR sID, BSTR sPassword,
                                    USHORT nMaxChannel, VARIANT_BOOL* pIsExist, LONG* sErrMsg) {
    if (not_started(sErrMsg))
        return S_OK;
    // The same question as dvrExistLocalSetup, asked by connection data instead of item id; the
    // answer is again 1 or 0.
    bool exists = false;
    write(sErrMsg, dialog_->exist_local_setups(text(sDomainIP), nPort, text(sID), text(sPassword),
                                               nMaxChannel, exists));
    if (pIsExist)
        *pIsExist = exists ? 1 : 0;
    return S_OK;
}

HRESULT zumain::dvrRemoveLocalSetup(BSTR sItemID, LONG* sErrMsg) {
    if (not_started(sErrMsg))
        return S_OK;
    // Removes by item id; dvrRemoveLocalSetups takes the connection data instead.
    write(sErrMsg, dialog_->remove_local_setup(text(sItemID)));
    return S_OK;
}

HRESULT zumain::dvrRemoveLocalSetups(BSTR sDomainIP, USHORT nPort, BSTR sID, BSTR sPassword,
                                     USHORT nMaxChannel, LONG* sErrMsg) {
    if (not_started(sErrMsg))
        return S_OK;
    write(sErrMsg,
          dialog_->remove_local_setups(text(sDomainIP), nPort, text(sID), text(sPassword), nMaxChannel));
    return S_OK;
}

HRESULT zumain::dvrGetIndex(BSTR sItemID, SHORT* nindex, LONG* sErrMsg) {
    if (not_started(sErrMsg))
        return S_OK;
    // Seeded with the caller's number: if it holds -1 and the dialog leaves the index alone, -1 is
    // written back. Without a pointer a local 0 stands in, and the code is still reported.
    SHORT index = nindex ? *nindex : 0;
    write(sErrMsg, dialog_->get_index(text(sItemID), index));
    if (nindex)
        *nindex = index;
    return S_OK;
}

HRESULT zumain::dvrGetIndexs(BSTR sDomainIP, USHORT nPort, BSTR sID, BSTR sPassword, USHORT nMaxChannel,
                             SHORT* nindex, LONG* sErrMsg) {
    if (not_started(sErrMsg))
        return S_OK;
    // Seeded and written back as in dvrGetIndex, with the entry described by its connection data.
    SHORT index = nindex ? *nindex : 0;
    write(sErrMsg,
          dialog_->get_indexs(text(sDomainIP), nPort, text(sID), text(sPassword), nMaxChannel, index));
    if (nindex)
        *nindex = index;
    return S_OK;
}

HRESULT zumain::dvrGetGroupSize(SHORT* size, LONG* sErrMsg) {
    if (not_started(sErrMsg))
        return S_OK;
    // Starts from the caller's value, so a dialog that reports an error without setting the count
    // leaves the caller's number unchanged.
    SHORT count = size ? *size : 0;
    write(sErrMsg, dialog_->get_group_count(count));
    if (size)
        *size = count;
    return S_OK;
}

HRESULT zumain::dvrGetGroupName(SHORT index, BSTR* pName, LONG* sErrMsg) {
    if (not_started(sErrMsg))
        return S_OK;
    std::u16string name;
    const dvr_result r = dialog_->get_group_name(index, name);
    write(sErrMsg, r);
    // Both tests on the result are needed: it may be empty, and it may be an error. In either case
    // pName is not touched and no string is allocated.
    if (pName && r && *r == dvrERROR_NO) {
        // An out text: the caller passes an empty place and frees what it gets.
        *pName = SysAllocStringLen(name.data(), static_cast<UINT>(name.size()));
    }
    return S_OK;
}

HRESULT zumain::dvrConnection(SHORT index, LONG* sErrMsg) {
    if (not_started(sErrMsg))
        return S_OK;
    // The index is not checked here; the dialog's code tells whether it names a group.
    write(sErrMsg, dialog_->connect_group(index));
    return S_OK;
}

HRESULT zumain::dvrIsConnect(VARIANT_BOOL* is_connect, LONG* sErrMsg) {
    if (not_started(sErrMsg))
        return S_OK;
    // Set to false first, so an answer without a connection reads as 0. True is written as 1, the
    // form dvrIsStart uses too.
    bool connected = false;
    write(sErrMsg, dialog_->is_connect(connected));
    if (is_connect)
        *is_connect = connected ? 1 : 0;
    return S_OK;
}

HRESULT zumain::dvrGetGroupNames(SHORT, BYTE*, LONG*) {
    return S_OK;
}

HRESULT zumain::dvrContainerMoving() {
    return S_OK;
}

// Fills a block owned by the caller, who passes no length. The block must therefore have room for
// the channels times slots that dvrGetRecInfoSize reports.
HRESULT zumain::dvrGetRecInfo(BYTE* pRecInfo, LONG date, LONG* sErrMsg) {
    if (not_started(sErrMsg))
        return S_OK;
    LONG channels = 0, time_slots = 0;
    dialog_->get_rec_info_size(channels, time_slots);
    // With 16 channels and 1440 slots the limit is 23040 bytes. The factors are widened before
    // multiplying, so the product is not formed in LONG, and a zero or negative factor gives 0. A
    // null block also gets a capacity of 0, while the dialog's code still comes back.
    const std::size_t capacity = channels > 0 && time_slots > 0 ? static_cast<std::size_t>(channels) *
                                                                      static_cast<std::size_t>(time_slots)
                                                                : 0;
    write(sErrMsg, dialog_->get_rec_info(pRecInfo, pRecInfo ? capacity : 0, date));
    return S_OK;
}

// The variant of dvrGetRecInfo for callers that cannot supply raw memory: it allocates a byte
// array of the right size and passes it to them in the VARIANT.
HRESULT zumain::get_rec_info_array(VARIANT* out, LONG date, LONG* sErrMsg) {
    if (not_started(sErrMsg))
        return S_OK;
    LONG channels = 0, time_slots = 0;
    dialog_->get_rec_info_size(channels, time_slots);
    const ULONG capacity =
        channels > 0 && time_slots > 0 ? static_cast<ULONG>(channels) * static_cast<ULONG>(time_slots) : 0;
    // A capacity of 0 asks for an empty array, so the caller still gets an array when there is
    // nothing to report.
    SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, capacity);
    if (!array)
        return E_OUTOFMEMORY;
    // The array is still private to this function, so its data is filled directly without locking.
    write(sErrMsg, dialog_->get_rec_info(static_cast<BYTE*>(array->pvData), capacity, date));
    if (out) {
        // Frees whatever the caller's variant held before it is overwritten. From here the variant
        // owns the array and the caller releases it, even if the code reports an error; without a
        // variant the array is destroyed below.
        VariantClear(out);
        out->vt = VT_ARRAY | VT_UI1;
        out->parray = array;
    } else {
        SafeArrayDestroy(array);
    }
    return S_OK;
}

HRESULT zumain::dvrGetSelectDvrCurrentTime(ULONG* dwCurTime, LONG* sErrMsg) {
    if (not_started(sErrMsg))
        return S_OK;
    ULONG time = 0;
    const dvr_result r = dialog_->get_selected_dvr_time(time);
    write(sErrMsg, r);
    // The time is copied out only with dvrERROR_NO, so an error or an empty result never hands the
    // caller the placeholder 0.
    if (dwCurTime && r && *r == dvrERROR_NO)
        *dwCurTime = time;
    return S_OK;
}

HRESULT zumain::dvrResize(LONG x, LONG y, LONG width, LONG height) {
    if (!started_)
        return S_OK;
    // Updated before getWindow, so a window that has to be made anew already has the new size. The
    // position is not kept: x and y are used only for the move below.
    placement_[0] = 0;
    placement_[1] = 0;
    placement_[2] = static_cast<float>(width);
    placement_[3] = static_cast<float>(height);
    // Serves as the dialog's size if there is no window; otherwise GetClientRect replaces it with
    // the area really available.
    RECT client{0, 0, width, height};
    if (HWND window = getWindow()) {
        MoveWindow(window, x, y, width, height, TRUE);
        RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
        GetClientRect(window, &client);
    }
    // The dialog fills the control's window, so its rectangle starts at 0, 0: a resize to 640 by
    // 480 at 10, 20 moves the window there and gives the dialog {0, 0, 640, 480}.
    dialog_->resize(RECT{0, 0, client.right - client.left, client.bottom - client.top});
    return S_OK;
}

HRESULT zumain::dvrGetTimezone(LONG* dwTimezone, LONG* dwDst, LONG* sErrMsg) {
    if (not_started(sErrMsg))
        return S_OK;
    LONG timezone = 0, dst = 0;
    const LONG result = dialog_->get_timezone(timezone, dst);
    // get_timezone answers a plain code, not an optional one, so it is handled here instead of by
    // write(). A failure marks both values with -1.
    if (result != dvrERROR_NO) {
        if (dwTimezone)
            *dwTimezone = -1;
        if (dwDst)
            *dwDst = -1;
        if (sErrMsg)
            *sErrMsg = result;
        return S_OK;
    }
    if (dwTimezone)
        *dwTimezone = timezone;
    if (dwDst)
        *dwDst = dst;
    return S_OK;
}

HRESULT zumain::dvrGetRecInfoSize(LONG* recived_channel, LONG* recived_time, LONG* sErrMsg) {
    if (not_started(sErrMsg))
        return S_OK;
    LONG channels = 0, time_slots = 0;
    // Both sizes are copied out whatever the code says and read 0 if the dialog does not set them,
    // so zeros mean that there is no record map to fetch.
    write(sErrMsg, dialog_->get_rec_info_size(channels, time_slots));
    if (recived_channel)
        *recived_channel = channels;
    if (recived_time)
        *recived_time = time_slots;
    return S_OK;
}

HRESULT zumain::dvrSetWebConnectInfo(BSTR ipdomain, USHORT port, BSTR id, BSTR pw, USHORT maxch) {
    web_.host = text(ipdomain);
    web_.user_id = text(id);
    web_.password = text(pw);
    web_.port = port;
    web_.camera_count = maxch;
    // Lets dvrStart tell given data from an untouched structure. There is no started check: a call
    // during a run changes only the stored data, which the next start hands over.
    web_info_set_ = 1;
    return S_OK;
}

// Events.

HRESULT zumain::fire(DISPID id, std::initializer_list<VARIANT> args_in_order) {
    // The platform's order: the last parameter first.
    std::vector<VARIANT> args(args_in_order.begin(), args_in_order.end());
    // The callers list arguments as the event declares them; IDispatch wants them backwards.
    // fire_dvrOnMoveTlCursor(3, 7) thus sends the array {7, 3}. The events fired here carry plain
    // integers, so the copied variants need no clearing.
    std::reverse(args.begin(), args.end());
    return events_.fire(id, args.data(), static_cast<UINT>(args.size()));
}

using com::make_i4;
using com::make_ui1;

HRESULT zumain::fire_dvrOnMouse(LONG msg, LONG wparam, LONG lparam) {
    return fire(dispid_dvrOnMouse, {make_i4(msg), make_i4(wparam), make_i4(lparam)});
}
HRESULT zumain::fire_dvrOnMoveTlCursor(LONG wparam, LONG lparam) {
    return fire(dispid_dvrOnMoveTlCursor, {make_i4(wparam), make_i4(lparam)});
}
HRESULT zumain::fire_dvrOnPlayTime(LONG wparam, LONG lparam) {
    return fire(dispid_dvrOnPlayTime, {make_i4(wparam), make_i4(lparam)});
}
HRESULT zumain::fire_dvrOnGroupDisconnect(ULONG group) {
    // The group number is sent as signed VT_I4, so a value above 2147483647 arrives negative and
    // the sink has to cast it back.
    return fire(dispid_dvrOnGroupDisconnect, {make_i4(static_cast<LONG>(group))});
}
HRESULT zumain::fire_dvrOnSearchStop() {
    return fire(dispid_dvrOnSearchStop, {});
}
HRESULT zumain::fire_dvrOnHddSizeEvent(ULONG use_size, ULONG total_size) {
    // The sizes also lose their unsigned type: 3000000000 arrives as -1294967296.
    return fire(dispid_dvrOnHddSizeEvent,
                {make_i4(static_cast<LONG>(use_size)), make_i4(static_cast<LONG>(total_size))});
}
HRESULT zumain::fire_dvrOnBackwardEnable(BYTE enable) {
    // Sent as VT_UI1, not as VT_I4 or a boolean; a sink that checks the variant's type relies on
    // that.
    return fire(dispid_dvrOnBackwardEnable, {make_ui1(enable)});
}
HRESULT zumain::fire_dvrOnTimezoneChanged() {
    return fire(dispid_dvrOnTimezoneChanged, {make_i4(0), make_i4(0)});
}
HRESULT zumain::fire_dvrOnAlarmPopup() {
    return fire(dispid_dvrOnAlarmPopup, {});
}
HRESULT zumain::fire_dvrOnEvent(LONG msg, LONG wparam, LONG lparam) {
    return fire(dispid_dvrOnEvent, {make_i4(msg), make_i4(wparam), make_i4(lparam)});
}
HRESULT zumain::fire_dvrOnLogViewerEnable(LONG enable, LONG l1, LONG l2) {
    return fire(dispid_dvrOnLogViewerEnable, {make_i4(enable), make_i4(l1), make_i4(l2)});
}
HRESULT zumain::fire_dvrOnAutoSequenceStop(LONG enable, LONG l1, LONG l2) {
    // The first argument is narrowed to a byte and sent as VT_UI1, while the other two stay VT_I4.
    // Only the low 8 bits of enable survive, so 256 would arrive as 0.
    return fire(dispid_dvrOnAutoSequenceStop,
                {make_ui1(static_cast<BYTE>(enable)), make_i4(l1), make_i4(l2)});
}
void zumain::onDisplayMouse(UINT message, WPARAM wparam, LPARAM lparam) {
    fire_dvrOnMouse(static_cast<LONG>(message), static_cast<LONG>(wparam), static_cast<LONG>(lparam));
}
// Stores the selection and reports it, but does not call set_camera, since the change came from
// the wall itself. dirty_ is left alone, so selecting a tile does not mark the control as changed.
void zumain::onTileSelected(LONG position) {
    camera_ = position;
    fire(dispid_dvrOnScreenSelect, {make_i4(position)});
}

// Persistence after the extent: the stored properties dvrScreen to dvrSearch through the
// control's own Invoke, so a load goes through the same conversions as a container's put.

ULONGLONG zumain::more_size() {
    // Allows 6 bytes for each of the 13 saved properties other than dvrBkImage, then 6 more, two
    // bytes per character and 2 at the end for the image text. A text of 4 characters gives 78 + 6
    // + 8 + 2 = 94. Adding a saved property means raising the 13.
    return 13 * 6 + 6 + background_image_.size() * 2 + 2;
}

HRESULT zumain::save_more(IStream* stream) {
    HRESULT hr = S_OK;
    // Writes the values in id order with no id beside them, so their position is all that
    // load_more has to go by. The first failure ends the loop and is returned.
    for (DISPID id = dispid_dvrScreen; SUCCEEDED(hr) && id <= dispid_dvrSearch; ++id) {
        com::variant value;
        DISPPARAMS none{nullptr, nullptr, 0, 0};
        // A property get through the table, so the getters decide what is saved: on a started
        // control the division, camera and play mode are the dialog's current ones.
        hr = Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, &value, nullptr, nullptr);
        if (SUCCEEDED(hr))
            hr = com::write_variant(stream, value);
    }
    return hr;
}

HRESULT zumain::load_more(IStream* stream) {
    for (DISPID id = dispid_dvrScreen; id <= dispid_dvrSearch; ++id) {
        com::variant value;
        // Read in the order save_more wrote them. A failure returns at once, and the properties
        // already put keep their loaded values.
        HRESULT hr = com::read_variant(stream, &value);
        if (FAILED(hr))
            return hr;
        // IDispatch requires the new value of a property put to be passed as a named argument with
        // this id, hence one argument and one name.
        DISPID named = DISPID_PROPERTYPUT;
        DISPPARAMS put{&value, &named, 1, 1};
        // The put runs the ordinary setter, so it marks the control as changed and, on a started
        // control, reaches the dialog immediately.
        hr = Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT, &put, nullptr, nullptr, nullptr);
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

} // namespace pelsar
