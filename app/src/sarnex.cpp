/*
 * Implements an ActiveX control that hosts and scripts drive through IDispatch, and that hands
 * their requests to a panel proxy and, through it, to a viewer object. A call enters at Invoke, is
 * looked up in one static table, reaches the typed member and from there proxy_, which is set by a
 * successful start and dropped by a stop. The panels are made on the control window, so that
 * window has to exist before any start can succeed. In the other direction, private messages to
 * the control window become events for the connected sinks.
 */
#include "sarnex.h"

#include "module_values.h"
#include "splash_call.h"

#include "pelsar/ids.h"

#include "com/invoke_helper.h"
#include "ui/afx/module_state.h"
#include "ui/gdi.h"
#include "ui/tooltip.h"
#include "ui/window.h"
#include "win/trace.h"

#include <QResizeEvent>

namespace app {

namespace {

using com::by_ref;

const VARTYPE err = by_ref(VT_I4);
const VARTYPE pbool = by_ref(VT_BOOL);
// The most arguments a member of the control takes.
constexpr UINT max_arguments = 6;

// Port and channel arguments are declared as signed VT_I2, so a port above 32767 arrives negative.
// The cast restores it: 40000 comes in as -25536 and goes out as 40000.
USHORT us(const VARIANT* v) {
    return static_cast<USHORT>(v->iVal);
}

// Member failures (not the dispatch checks) fill EXCEPINFO; the member wrappers note them here.
thread_local HRESULT t_member_failure = S_OK;
HRESULT noted(HRESULT hr) {
    if (FAILED(hr))
        t_member_failure = hr;
    return hr;
}

// Builds a property entry from two member functions and the VARIANT field they share: the getter
// is given the field's address to fill, the setter its value. Type and Field have to name the same
// kind, as VT_BOOL and boolVal do, because nothing here compares them.
template <auto Get, auto Put, VARTYPE Type, auto Field>
com::dispatch_member<sarnex> prop(const char16_t* name, DISPID id) {
    return com::property<sarnex>(
        name, id, Type, [](sarnex& c, VARIANT& v) { return noted((c.*Get)(&(v.*Field))); },
        [](sarnex& c, VARIANT& v) { return noted((c.*Put)(v.*Field)); });
}

// Every member once, in slot order, which is the order GetIDsOfNames searches; the properties also
// answer to their get_ and put_ names.
const com::dispatch_table<sarnex>& members() {
    using V = VARIANT*[];
    // Built on the first call and kept. The lambdas read a[0], a[1] and so on in the order of the
    // type list, so the list, the VARIANT fields and the member's signature have to change
    // together.
    static const com::
        dispatch_table<sarnex>
            table(
                {
                    prop<&sarnex::get_dvrDocking, &sarnex::put_dvrDocking, VT_BOOL, &VARIANT::boolVal>(
                        u"dvrDocking", dispid_dvrDocking),
                    prop<&sarnex::get_dvrApplySuit, &sarnex::put_dvrApplySuit, VT_BSTR, &VARIANT::bstrVal>(
                        u"dvrApplySuit", dispid_dvrApplySuit),
                    prop<&sarnex::get_dvrApplyOstrel, &sarnex::put_dvrApplyOstrel, VT_BSTR,
                         &VARIANT::bstrVal>(u"dvrApplyOstrel", dispid_dvrApplyOstrel),
                    com::method<sarnex>(
                        u"dvrStart", dispid_dvrStart, {err},
                        [](sarnex& c, V a, VARIANT*) { return noted(c.dvrStart(a[0]->plVal)); }),
                    com::method<sarnex>(
                        u"dvrStop", dispid_dvrStop, {err},
                        [](sarnex& c, V a, VARIANT*) { return noted(c.dvrStop(a[0]->plVal)); }),
                    com::method<sarnex>(u"dvrIsStart", dispid_dvrIsStart, {pbool, err},
                                        [](sarnex& c, V a, VARIANT*) {
                                            return noted(c.dvrIsStart(a[0]->pboolVal, a[1]->plVal));
                                        }),
                    com::method<sarnex>(u"dvrResize", dispid_dvrResize, {VT_I4, VT_I4, VT_I4, VT_I4},
                                        [](sarnex& c, V a, VARIANT*) {
                                            return noted(
                                                c.dvrResize(a[0]->lVal, a[1]->lVal, a[2]->lVal, a[3]->lVal));
                                        }),
                    com::method<sarnex>(u"dvrWebStart", dispid_dvrWebStart, {},
                                        [](sarnex& c, V, VARIANT*) { return noted(c.dvrWebStart()); }),
                    com::method<sarnex>(u"dvrWebStop", dispid_dvrWebStop, {},
                                        [](sarnex& c, V, VARIANT*) { return noted(c.dvrWebStop()); }),
                    com::method<sarnex>(u"dvrWebMove", dispid_dvrWebMove, {},
                                        [](sarnex& c, V, VARIANT*) { return noted(c.dvrWebMove()); }),
                    com::method<sarnex>(
                        u"dvrWebConnect", dispid_dvrWebConnect, {VT_BSTR, VT_I2, VT_BSTR, VT_BSTR, VT_I2},
                        [](sarnex& c, V a, VARIANT*) {
                            return noted(c.dvrWebConnect(a[0]->bstrVal, us(a[1]), a[2]->bstrVal,
                                                         a[3]->bstrVal, us(a[4])));
                        }),
                    com::method<sarnex>(u"dvrAddLocalSetup", dispid_dvrAddLocalSetup,
                                        {VT_BSTR, VT_BSTR, VT_I2, VT_BSTR, VT_BSTR, VT_I2},
                                        [](sarnex& c, V a, VARIANT*) {
                                            return noted(c.dvrAddLocalSetup(a[0]->bstrVal, a[1]->bstrVal,
                                                                            us(a[2]), a[3]->bstrVal,
                                                                            a[4]->bstrVal, us(a[5])));
                                        }),
                    com::
                        method<sarnex>(u"dvrExistLocalSetup", dispid_dvrExistLocalSetup, {VT_BSTR, pbool},
                                       [](sarnex& c, V a, VARIANT*) {
                                           return noted(c.dvrExistLocalSetup(a[0]->bstrVal, a[1]->pboolVal));
                                       }),
                    com::method<sarnex>(u"dvrExistLocalSetups", dispid_dvrExistLocalSetups,
                                        {VT_BSTR, VT_I2, VT_BSTR, VT_BSTR, VT_I2, pbool},
                                        [](sarnex& c, V a, VARIANT*) {
                                            return noted(c.dvrExistLocalSetups(a[0]->bstrVal, us(a[1]),
                                                                               a[2]->bstrVal, a[3]->bstrVal,
                                                                               us(a[4]), a[5]->pboolVal));
                                        }),
                    com::method<sarnex>(u"dvrRemoveLocalSetup", dispid_dvrRemoveLocalSetup, {VT_BSTR},
                                        [](sarnex& c, V a, VARIANT*) {
                                            return noted(c.dvrRemoveLocalSetup(a[0]->bstrVal));
                                        }),
                    com::method<sarnex>(u"dvrRemoveLocalSetups", dispid_dvrRemoveLocalSetups,
                                        {VT_BSTR, VT_I2, VT_BSTR, VT_BSTR, VT_I2},
                                        [](sarnex& c, V a, VARIANT*) {
                                            return noted(c.dvrRemoveLocalSetups(a[0]->bstrVal, us(a[1]),
                                                                                a[2]->bstrVal, a[3]->bstrVal,
                                                                                us(a[4])));
                                        }),
                    com::method<sarnex>(u"dvrRemoveAll", dispid_dvrRemoveAll, {},
                                        [](sarnex& c, V, VARIANT*) { return noted(c.dvrRemoveAll()); }),
                    com::method<sarnex>(
                        u"dvrConnect", dispid_dvrConnect, {VT_BSTR},
                        [](sarnex& c, V a, VARIANT*) { return noted(c.dvrConnect(a[0]->bstrVal)); }),
                    com::method<sarnex>(u"dvrConnects", dispid_dvrConnects,
                                        {VT_BSTR, VT_I2, VT_BSTR, VT_BSTR, VT_I2},
                                        [](sarnex& c, V a, VARIANT*) {
                                            return noted(c.dvrConnects(a[0]->bstrVal, us(a[1]), a[2]->bstrVal,
                                                                       a[3]->bstrVal, us(a[4])));
                                        }),
                    com::method<sarnex>(
                        u"get_dvrContainerPos", dispid_get_dvrContainerPos, {VT_I4, VT_I4, VT_I4, VT_I4},
                        [](sarnex& c, V a, VARIANT*) {
                            return noted(
                                c.get_dvrContainerPos(a[0]->lVal, a[1]->lVal, a[2]->lVal, a[3]->lVal));
                        }),
                },
                true);
    return table;
}

void write_ok(LONG* sErrMsg) {
    if (sErrMsg)
        *sErrMsg = dvrERROR_NO;
}

// A text property's get: a new BSTR the caller frees.
HRESULT copy_out(BSTR* target, const std::u16string& value) {
    if (!target)
        return E_POINTER;
    *target = SysAllocStringLen(value.data(), static_cast<UINT>(value.size()));
    // Even an empty value allocates a zero-length BSTR, so null here means the allocation failed
    // and not that the text is empty.
    return *target ? S_OK : E_OUTOFMEMORY;
}

// A view into the BSTR's own characters, valid only while the caller's string lives; assigning it
// to skin_path_ makes the lasting copy.
std::u16string_view text(BSTR b) {
    return com::bstr_view(b);
}

// Routes messages to the control kept in the window's user data. WM_CREATE stores it from the
// pointer create_window passed. Messages before that, or after the destructor has zeroed the slot,
// find no control and get the default handling.
LRESULT control_window_proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_CREATE) {
        const auto* cs = reinterpret_cast<const CREATESTRUCT*>(l);
        SetWindowLongPtr(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    }
    if (auto* control = reinterpret_cast<sarnex*>(GetWindowLongPtr(h, GWLP_USERDATA)))
        return control->on_message(m, w, l);
    return DefWindowProc(h, m, w, l);
}

constexpr const char16_t* control_class = u"sarnex_control";

bool register_control_class() {
    static const bool registered = [] {
        WNDCLASS wc{};
        wc.lpfnWndProc = control_window_proc;
        wc.lpszClassName = control_class;
        return RegisterClass(&wc) != 0;
    }();
    return registered;
}

// Keeps the control window as large as the host's place for it.
class sizing_view final : public QWidget {
public:
    sizing_view(QWidget* parent, sarnex& control) : QWidget(parent), control_(control) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void resizeEvent(QResizeEvent* e) override {
        // CreateControlWidget makes this view before the control window, so a resize may come
        // while there is nothing to move.
        if (control_.window())
            MoveWindow(control_.window(), 0, 0, e->size().width(), e->size().height(), TRUE);
    }

private:
    sarnex& control_;
};

} // namespace

// Several bases derive from IUnknown, so each row names the base to cast through. IUnknown goes
// through Isarnex, which gives callers the single identity pointer COM requires. IProvideClassInfo
// and IPersist are answered by the interfaces derived from them.
const com::interface_entry<sarnex> sarnex::interfaces[12] = {
    {&IID_IUnknown, com::as<sarnex, Isarnex>},
    {&IID_IDispatch, com::as<sarnex, Isarnex>},
    {&IID_Isarnex, com::as<sarnex, Isarnex>},
    {&IID_IConnectionPointContainer, com::as<sarnex, IConnectionPointContainer>},
    {&IID_IProvideClassInfo, com::as<sarnex, IProvideClassInfo2>},
    {&IID_IProvideClassInfo2, com::as<sarnex, IProvideClassInfo2>},
    {&IID_IPersist, com::as<sarnex, IPersistStreamInit>},
    {&IID_IPersistStreamInit, com::as<sarnex, IPersistStreamInit>},
    {&IID_IControlWidget, com::as<sarnex, IControlWidget>},
    {&IID_IObjectSafety, com::as<sarnex, IObjectSafety>},
    {&IID_IObjectWithSite, com::as<sarnex, IObjectWithSite>},
    {&IID_IOleInPlaceActiveObject, com::as<sarnex, IOleInPlaceActiveObject>},
};

sarnex::sarnex() : object(module_lock()) {
    // The newest control takes over as the current one. The destructor clears the setting only if
    // it still names this object, so destroying an older control doesn't unset a newer one.
    set_current_control(this);
    module_folder_ = values().module_folder;
    if (!module_folder_.empty())
        lang::load_language_table(module_folder_, values().language_code, module_language_table());
}

sarnex::~sarnex() {
    // The panels were created on window_, so they are closed while it still exists.
    if (proxy_) {
        proxy_->close_all();
        proxy_.reset();
    }
    wipe_web_credentials();
    if (current_control() == this)
        set_current_control(nullptr);
    if (site_)
        site_->Release();
    if (tooltip_ && IsWindow(tooltip_))
        DestroyWindow(tooltip_);
    // DestroyWindow sends messages to the window procedure. Zeroing the user data first keeps them
    // from calling on_message on a half-destroyed object. IsWindow covers a window that already
    // went away with its parent.
    if (window_ && IsWindow(window_)) {
        SetWindowLongPtr(window_, GWLP_USERDATA, 0);
        DestroyWindow(window_);
    }
    delete view_.data(); // ours even while a host holds it
}

void sarnex::final_release() {
    events_.disconnect_all();
}

HRESULT sarnex::create(REFIID riid, void** object) {
    return hand_out(new sarnex, riid, object);
}

HRESULT sarnex::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
    return members().ids_of_names(names, count, ids);
}

// Separates two kinds of failure. Codes from the dispatch checks go back as they are; a code the
// member itself returned also fills EXCEPINFO, so the caller gets error details. Comparing the
// result with the note left by noted() tells them apart.
HRESULT sarnex::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                       EXCEPINFO* excep, UINT* arg_err) {
    // A call from the hosting module works with this module's windows and resources.
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    if (!params)
        return DISP_E_BADVARTYPE;
    // Six is what the longest members take, dvrAddLocalSetup and dvrExistLocalSetups, so a larger
    // count is refused before the table is searched.
    if (params->cArgs > max_arguments)
        return DISP_E_BADPARAMCOUNT;
    // Cleared so that an earlier failure on this thread can't pass for this call's. A sink calling
    // back into Invoke clears it too, but the outer member's note is written after that member
    // returns.
    t_member_failure = S_OK;
    const HRESULT hr = members().invoke(*this, id, flags, *params, result, arg_err);
    if (FAILED(hr) && hr == t_member_failure && excep)
        com::fill_excepinfo(excep, hr);
    return hr;
}

// --- properties ------------------------------------------------------------------------------------

HRESULT sarnex::get_dvrDocking(VARIANT_BOOL* value) {
    if (!value)
        return E_POINTER;
    *value = VARIANT_FALSE;
    return S_OK;
}

// Accepts and drops the value. It has to succeed because load_more puts the saved flag before the
// skin and stops at the first failure.
HRESULT sarnex::put_dvrDocking(VARIANT_BOOL) {
    return S_OK;
}

HRESULT sarnex::get_dvrApplySuit(BSTR* value) {
    return copy_out(value, skin_path_);
}

HRESULT sarnex::put_dvrApplySuit(BSTR value) {
    // The path is stored before the skin is tried, so get_dvrApplySuit and save_more use it even
    // when this call returns E_FAIL. With no panels running it is only remembered.
    skin_path_ = text(value);
    dirty_ = true;
    // A skin that cannot be read is the host's to report: the panels keep the skin they had.
    if (proxy_ && proxy_->load_skin(skin_path_) == 0)
        return E_FAIL;
    return S_OK;
}

HRESULT sarnex::get_dvrApplyOstrel(BSTR* value) {
    return copy_out(value, mpeg4_player_);
}

// The second player's name is fixed, whatever the host passes. The panels receive both names in
// dvrStart, so a change made while they run waits for the next dvrStart.
HRESULT sarnex::put_dvrApplyOstrel(BSTR value) {
    mpeg4_player_ = text(value);
    h264_player_ = u"OstrelH264.exe";
    return S_OK;
}

// --- starting and stopping -------------------------------------------------------------------------

HRESULT sarnex::dvrStart(LONG* sErrMsg) {
    if (!started_) {
        // The new proxy stays local until create succeeds, so a failure destroys it and leaves
        // proxy_ and started_ untouched. The caller learns of the failure from the number in
        // sErrMsg, as the call itself returns S_OK.
        std::unique_ptr<panel_proxy_interface> proxy = make_panel_proxy();
        if (!proxy || !window_ || !proxy->create(window_, true)) {
            win::trace("sarnex: dvrStart could not make the panels");
            if (sErrMsg)
                *sErrMsg = dvrERROR_NOT_STARTED;
            return S_OK;
        }
        proxy->attach_host(host_window_of(window_));
        proxy->set_player_paths(mpeg4_player_, h264_player_);
        proxy_ = std::move(proxy);
        started_ = 1;
        // Fired after proxy_ and started_ are set, so a handler that calls back into the control
        // finds it running. A dvrStart on a running control fires nothing.
        fire(dispid_dvrOnStart);
    }
    write_ok(sErrMsg);
    return S_OK;
}

// Shared by dvrWebStart and dvrWebConnect; the flag chooses whether the panels attach to the
// control window or to the window that hosts it. Unlike dvrStart it fires no event and reports
// nothing. After a failure started_ is still 0, so the next call tries again.
void sarnex::web_start(bool hook_control_window) {
    std::unique_ptr<panel_proxy_interface> proxy = make_panel_proxy();
    if (!proxy || !window_ || !proxy->create(window_, false)) {
        win::trace("sarnex: the web start could not make the panels");
        return;
    }
    proxy->attach_host(hook_control_window ? window_ : host_window_of(window_));
    proxy_ = std::move(proxy);
    proxy_->load_skin(skin_path_);
    started_ = 1;
}

HRESULT sarnex::dvrWebStart() {
    if (started_)
        return S_OK;
    win::trace("[BEGIN] dvrWebStart");
    web_start(false);
    return S_OK;
}

HRESULT sarnex::dvrWebConnect(BSTR sDomainIP, USHORT nPort, BSTR sID, BSTR sPassword, USHORT nMaxChannel) {
    if (started_)
        return S_OK;
    // The connection data lives outside the control, so it is cleared and filled before web_start
    // makes the panels. A control that is already started has returned above, which leaves the
    // running connection's data alone.
    web_connection& web = web_connection_data();
    wipe_web_credentials();
    web.address = text(sDomainIP);
    web.user_id = text(sID);
    web.password = text(sPassword);
    web.port = nPort;
    web.channels = nMaxChannel;
    web.web = true;
    web_start(true);
    return S_OK;
}

HRESULT sarnex::dvrStop(LONG* sErrMsg) {
    win::trace("[BEGIN] dvrStop");
    // started_ drops before the panels close, so a control_finish message that arrives meanwhile
    // fires no event, and a nested dvrStop doesn't close them twice.
    if (started_ && proxy_) {
        started_ = 0;
        proxy_->close_all();
        proxy_.reset();
    }
    wipe_web_credentials();
    win::trace("[END] dvrStop");
    write_ok(sErrMsg);
    return S_OK;
}

HRESULT sarnex::dvrWebStop() {
    return dvrStop(nullptr);
}

HRESULT sarnex::dvrWebMove() {
    return S_OK;
}

HRESULT sarnex::dvrIsStart(VARIANT_BOOL* is_start, LONG*) {
    // A VARIANT_BOOL is 16 bits: the flag is written in that width.
    if (is_start)
        *is_start = started_ ? 1 : 0;
    return S_OK;
}

// The four numbers are ignored, as the window's size follows sizing_view. The call tells running
// panels to leave full screen, and SendMessage returns only when that message has been handled.
HRESULT sarnex::dvrResize(LONG, LONG, LONG, LONG) {
    if (started_ && proxy_ && proxy_->window())
        SendMessage(proxy_->window(), proxy_leave_full_screen, leave_full_screen_code, 0);
    return S_OK;
}

// --- members the viewer and the live panel carry out ------------------------------------------------

HRESULT sarnex::dvrAddLocalSetup(BSTR sItemID, BSTR sDomainIP, USHORT nPort, BSTR sID, BSTR sPassword,
                                 USHORT nMaxChannel) {
    // The type string describes the arguments after it one by one, seven marks for seven
    // arguments, so both have to change together. The last is a place for an error number, null
    // because this member has none to offer. Without a viewer the request is dropped, and the
    // result is S_OK either way.
    if (IDispatch* viewer = started_ && proxy_ ? proxy_->viewer() : nullptr)
        com::invoke_helper(viewer, pelsar::dispid_dvrAddLocalSetup, DISPATCH_METHOD, VT_EMPTY, nullptr,
                           VTS_BSTR VTS_BSTR VTS_I2 VTS_BSTR VTS_BSTR VTS_I2 VTS_PI4, sItemID, sDomainIP,
                           nPort, sID, sPassword, nMaxChannel, static_cast<LONG*>(nullptr));
    return S_OK;
}

HRESULT sarnex::dvrExistLocalSetup(BSTR sItemID, VARIANT_BOOL* pIsExist) {
    // The answer comes only from the viewer. If nothing is started, pIsExist keeps the value the
    // caller put there.
    if (IDispatch* viewer = started_ && proxy_ ? proxy_->viewer() : nullptr)
        com::invoke_helper(viewer, pelsar::dispid_dvrExistLocalSetup, DISPATCH_METHOD, VT_EMPTY, nullptr,
                           VTS_BSTR VTS_PBOOL VTS_PI4, sItemID, pIsExist, static_cast<LONG*>(nullptr));
    return S_OK;
}

HRESULT sarnex::dvrExistLocalSetups(BSTR sDomainIP, USHORT nPort, BSTR sID, BSTR sPassword,
                                    USHORT nMaxChannel, VARIANT_BOOL* pIsExist) {
    if (IDispatch* viewer = started_ && proxy_ ? proxy_->viewer() : nullptr)
        com::invoke_helper(viewer, pelsar::dispid_dvrExistLocalSetups, DISPATCH_METHOD, VT_EMPTY, nullptr,
                           VTS_BSTR VTS_I2 VTS_BSTR VTS_BSTR VTS_I2 VTS_PBOOL VTS_PI4, sDomainIP, nPort, sID,
                           sPassword, nMaxChannel, pIsExist, static_cast<LONG*>(nullptr));
    return S_OK;
}

HRESULT sarnex::dvrRemoveLocalSetup(BSTR sItemID) {
    if (!started_ || !proxy_)
        return S_OK;
    if (IDispatch* viewer = proxy_->viewer())
        com::invoke_helper(viewer, pelsar::dispid_dvrRemoveLocalSetup, DISPATCH_METHOD, VT_EMPTY, nullptr,
                           VTS_BSTR VTS_PI4, sItemID, static_cast<LONG*>(nullptr));
    // Comes after the removal, so that the list is rebuilt without the entry.
    proxy_->refill_group_list();
    return S_OK;
}

HRESULT sarnex::dvrRemoveLocalSetups(BSTR sDomainIP, USHORT nPort, BSTR sID, BSTR sPassword,
                                     USHORT nMaxChannel) {
    if (!started_ || !proxy_)
        return S_OK;
    if (IDispatch* viewer = proxy_->viewer())
        com::invoke_helper(viewer, pelsar::dispid_dvrRemoveLocalSetups, DISPATCH_METHOD, VT_EMPTY, nullptr,
                           VTS_BSTR VTS_I2 VTS_BSTR VTS_BSTR VTS_I2 VTS_PI4, sDomainIP, nPort, sID, sPassword,
                           nMaxChannel, static_cast<LONG*>(nullptr));
    proxy_->refill_group_list();
    return S_OK;
}

HRESULT sarnex::dvrRemoveAll() {
    if (IDispatch* viewer = started_ && proxy_ ? proxy_->viewer() : nullptr)
        com::invoke_helper(viewer, pelsar::dispid_dvrRemoveAll, DISPATCH_METHOD, VT_EMPTY, nullptr, VTS_PI4,
                           static_cast<LONG*>(nullptr));
    return S_OK;
}

HRESULT sarnex::dvrConnect(BSTR sItemID) {
    if (started_ && proxy_)
        proxy_->connect_group(text(sItemID));
    return S_OK;
}

HRESULT sarnex::dvrConnects(BSTR sDomainIP, USHORT nPort, BSTR sID, BSTR sPassword, USHORT nMaxChannel) {
    if (started_ && proxy_)
        proxy_->connect_recorder(text(sDomainIP), nPort, text(sID), text(sPassword), nMaxChannel);
    return S_OK;
}

// Takes left, right, top, bottom, not RECT's order of left, top, right, bottom. It acts only with
// company code 46, and it asks for a proxy but not for started_.
HRESULT sarnex::get_dvrContainerPos(INT left, INT right, INT top, INT bottom) {
    if (proxy_ && values().company_code == 46)
        proxy_->place_ptz(left, right, top, bottom);
    return S_OK;
}

// --- safety and site -------------------------------------------------------------------------------

HRESULT sarnex::GetInterfaceSafetyOptions(REFIID, DWORD* supported, DWORD* enabled) {
    if (!supported || !enabled)
        return E_POINTER;
    *supported = 0;
    *enabled = 0;
    return S_OK;
}

HRESULT sarnex::SetInterfaceSafetyOptions(REFIID, DWORD mask, DWORD enabled) {
    // Nothing can be made safe; asking for no option at all is no change.
    (void)enabled;
    return mask == 0 ? S_OK : E_FAIL;
}

HRESULT sarnex::SetSite(IUnknown* site) {
    if (site_) {
        site_->Release();
        site_ = nullptr;
    }
    // Keeps the site only if it offers IOleClientSite; QueryInterface then adds the reference that
    // the next SetSite or the destructor releases. Otherwise site_ stays null and GetSite fails,
    // though SetSite still returns S_OK.
    if (site)
        site->QueryInterface(IID_IOleClientSite, reinterpret_cast<void**>(&site_));
    return S_OK;
}

HRESULT sarnex::GetSite(REFIID riid, void** site) {
    if (!site)
        return E_POINTER;
    *site = nullptr;
    return site_ ? site_->QueryInterface(riid, site) : E_FAIL;
}

void sarnex::quit_hosting_browser() {
    IWebBrowser2* browser = nullptr;
    if (FAILED(com::query_site_service(site_, SID_SWebBrowserApp, IID_IWebBrowser2,
                                       reinterpret_cast<void**>(&browser))) ||
        !browser) {
        win::trace("sarnex: no hosting browser to quit");
        return;
    }
    browser->Quit();
    browser->Release();
}

// --- events and the control window -----------------------------------------------------------------

HRESULT sarnex::fire(DISPID id, std::initializer_list<LONG> args) {
    VARIANT block[3];
    const UINT count = static_cast<UINT>(std::min<std::size_t>(args.size(), 3));
    UINT i = count;
    for (LONG value : args) {
        if (i == 0)
            break;
        block[--i] = com::make_i4(value); // the last argument goes first
    }
    AddRef(); // a sink may release the control while it is told
    const HRESULT hr = events_.fire(id, block, count);
    Release();
    return hr;
}

// A second call returns the existing window. Without a parent the window is a pop-up, since a
// child window needs one. The last argument, this, is what control_window_proc stores on
// WM_CREATE.
HWND sarnex::create_window(HWND parent, int width, int height) {
    if (window_)
        return window_;
    if (!register_control_class())
        return nullptr;
    window_ = CreateWindowEx(0, control_class, u"", (parent ? WS_CHILD : WS_POPUP) | WS_VISIBLE, 0, 0, width,
                             height, parent, nullptr, nullptr, this);
    return window_;
}

HRESULT sarnex::CreateControlWidget(void* parent_widget, void** widget) {
    if (!widget)
        return E_POINTER;
    *widget = nullptr;
    if (view_)
        return E_UNEXPECTED;
    return com::guarded([&] {
        auto* parent = static_cast<QWidget*>(parent_widget);
        auto* view = new sizing_view(parent, *this); // owned by the control
        view_ = view;
        const QSize size = parent ? parent->size() : QSize(0, 0);
        // The view is handed out only once the window exists, so a failed call leaves the caller's
        // pointer null.
        if (!create_window(parent ? ui::window_of(parent) : nullptr, size.width(), size.height()))
            return E_FAIL;
        create_tooltip(); // the control is active in its host from here on
        *widget = view;
        return S_OK;
    });
}

void sarnex::create_tooltip() {
    if (tooltip_ || !window_)
        return;
    tooltip_ =
        CreateWindowEx(0, TOOLTIPS_CLASS, u"", WS_POPUP, 0, 0, 0, 0, window_, nullptr, nullptr, nullptr);
    if (tooltip_)
        SendMessage(tooltip_, TTM_ACTIVATE, TRUE, 0);
}

void sarnex::relay_to_tooltip(UINT message, WPARAM wparam, LPARAM lparam) {
    if (!tooltip_)
        return;
    if (message == WM_MOUSEMOVE) {
        // Tool 1 covers the pixel under the cursor, so its tip follows the pointer.
        TOOLINFO ti{};
        ti.cbSize = sizeof ti;
        ti.hwnd = window_;
        ti.uId = 1;
        // The cast to short keeps the sign: a low word of 0xFFFB is -5, left of the window, and
        // not 65531.
        const int x = static_cast<short>(LOWORD(lparam));
        const int y = static_cast<short>(HIWORD(lparam));
        // Right and bottom are exclusive, so (10, 20) gives {10, 20, 11, 21}, exactly one pixel.
        ti.rect = RECT{x, y, x + 1, y + 1};
        SendMessage(tooltip_, TTM_NEWTOOLRECT, 0, reinterpret_cast<LPARAM>(&ti));
    }
    // The rectangle has to move before the message is relayed, or the tooltip would test the
    // pointer against its old place.
    MSG msg{window_, message, wparam, lparam, 0, {0, 0}};
    SendMessage(tooltip_, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&msg));
}

HRESULT sarnex::TranslateAccelerator(MSG* msg) {
    if (!msg)
        return E_POINTER;
    if ((msg->message == WM_MOUSEMOVE || msg->message == 0x020D) && proxy_)
        proxy_->relay_tooltip(*msg);
    // The host's loop goes on with the message.
    return S_FALSE;
}

// BeginPaint and EndPaint have to run even for a trivial picture: they validate the window, and
// without that WM_PAINT would keep coming. In a 200 by 100 window the caption is centred on x 100
// with its baseline at y 50.
void sarnex::paint() {
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(window_, &ps);
    RECT r{};
    GetClientRect(window_, &r);
    Rectangle(dc, r.left, r.top, r.right, r.bottom);
    const std::u16string caption = u"< sarnex64 Module ActiveX Control >";
    SetTextAlign(dc, TA_CENTER | TA_BASELINE);
    TextOut(dc, (r.left + r.right) / 2, (r.top + r.bottom) / 2, caption.c_str(),
            static_cast<int>(caption.size()));
    EndPaint(window_, &ps);
}

LRESULT sarnex::on_message(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_CREATE:
            if (values().splash_enabled)
                show_splash(window_);
            return 0;
        case WM_PAINT:
            paint();
            return 0;
        case WM_MOUSEMOVE:
            relay_to_tooltip(message, wparam, lparam);
            return 0;
        case WM_LBUTTONDOWN:
            relay_to_tooltip(message, wparam, lparam);
            return DefWindowProc(window_, message, wparam, lparam);
        case WM_SIZE:
        case WM_SETFOCUS:
        case WM_MOVE:
            return 0;
        case control_change_mode:
            // The first event argument is a constant that names the kind of message; both message
            // parameters follow, narrowed to LONG.
            fire(dispid_dvrOnChangeMode,
                 {change_mode_message, static_cast<LONG>(wparam), static_cast<LONG>(lparam)});
            return 0;
        case control_finish:
            // A finish that arrives after dvrStop is ignored. The event goes out before the
            // browser is told to quit, so the host's handler runs first. Quitting is limited to
            // two company codes and to the web flag that dvrWebConnect sets.
            if (started_) {
                fire(dispid_dvrOnFinish);
                const WORD company = values().company_code;
                if ((company == 33 || company == 233) && web_connection_data().web)
                    quit_hosting_browser();
            }
            return 0;
        case control_mouse:
            fire(dispid_dvrOnMouseEvent,
                 {mouse_message, static_cast<LONG>(wparam), static_cast<LONG>(lparam)});
            return 0;
        case control_show: {
            // Only 1 means show; any other value hides. The panels follow the control window.
            const int command = wparam == 1 ? SW_SHOW : SW_HIDE;
            ShowWindow(window_, command);
            if (proxy_)
                proxy_->show(command);
            return 0;
        }
        default:
            return DefWindowProc(window_, message, wparam, lparam);
    }
}

// --- persistence -----------------------------------------------------------------------------------

HRESULT sarnex::load_more(IStream* stream) {
    // Reads the values in the order save_more writes them. Both are read before either is put, so
    // a stream that ends early leaves the properties as they were.
    com::variant docking, skin;
    HRESULT hr = com::read_variant(stream, &docking);
    if (SUCCEEDED(hr))
        hr = com::read_variant(stream, &skin);
    if (FAILED(hr))
        return hr;
    // Through the dispatch interface, as a host would put them.
    hr = com::put_property(this, dispid_dvrDocking, docking);
    if (SUCCEEDED(hr))
        hr = com::put_property(this, dispid_dvrApplySuit, skin);
    return hr;
}

HRESULT sarnex::save_more(IStream* stream) {
    // A constant, because put_dvrDocking keeps nothing. It still takes its place in the stream so
    // that load_more finds the skin after it.
    VARIANT docking = com::make_bool(false);
    HRESULT hr = com::write_variant(stream, docking);
    if (SUCCEEDED(hr)) {
        com::variant skin;
        static_cast<VARIANT&>(skin) = com::make_bstr(skin_path_);
        hr = com::write_variant(stream, skin);
    }
    return hr;
}

// Has to agree with what save_more writes. An empty path takes 2 + 2 + 2 + 4 + 2 = 12 bytes; a
// path of ten UTF-16 units takes 10 + 22 = 32.
ULONGLONG sarnex::more_size() {
    // Type and value of the flag, then type, length, units and terminator of the path.
    return 2 + 2 + 2 + 4 + (skin_path_.size() + 1) * sizeof(char16_t);
}

} // namespace app
