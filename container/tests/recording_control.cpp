// For tests: a control registered under the application control's CLSID that notes every call
// the container makes and fires the events a test asks for.
#include "sarnex/ids.h"

#include "com/object.h"

#include <string>
#include <vector>

namespace {

// Shared by the control and its class factory; DllCanUnloadNow answers from its count.
com::module_lock g_lock;

class recording_control;
// Does not own the control: the constructor sets it and the destructor clears it.
recording_control* g_last = nullptr;
// Outlives the controls, so calls can still be read after a control is gone; nothing here empties
// it.
std::vector<std::string> g_log;

// Turns one argument into log text: a string is quoted with units from 0x80 up shown as '?', and a
// pointer to long shows only whether it is null.
std::string describe(const VARIANT& v) {
    switch (v.vt) {
        case VT_BSTR: {
            std::string text;
            for (char16_t c : com::bstr_view(v.bstrVal))
                text += c < 0x80 ? static_cast<char>(c) : '?';
            return "'" + text + "'";
        }
        case VT_BYREF | VT_I4:
            return v.plVal ? "&long" : "null";
        default: {
            // Converts into a separate variant, so the caller's argument keeps its type; what
            // cannot become a long is logged as "?".
            com::variant n;
            return SUCCEEDED(VariantChangeType(&n, &v, 0, VT_I4)) ? std::to_string(n.lVal) : "?";
        }
    }
}

class recording_control final
    : public com::object<recording_control, com::no_type_info<IDispatch>,
                         com::event_source<app::DIID__IsarnexEvents>,
                         com::class_info<app::DIID__IsarnexEvents>, com::persist_extent<app::CLSID_sarnex>> {
public:
    static const com::interface_entry<recording_control> interfaces[7];
    recording_control() : object(g_lock) { g_last = this; }
    ~recording_control() override {
        // A newer control may have taken the place: with A made before B, destroying A leaves
        // g_last at B.
        if (g_last == this)
            g_last = nullptr;
    }
    static HRESULT create(REFIID riid, void** out) { return hand_out(new recording_control, riid, out); }

    // No name resolves, so a container has to call by numeric id.
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                   UINT*) override {
        // Every call without the put flag is logged as "call", property reads included.
        std::string line = (flags & DISPATCH_PROPERTYPUT) ? "put " : "call ";
        line += std::to_string(id);
        // DISPPARAMS holds arguments last first, so counting down logs them in calling order; null
        // params log none.
        for (UINT i = params ? params->cArgs : 0; i-- > 0;)
            line += " " + describe(params->rgvarg[i]);
        g_log.push_back(line);
        return S_OK;
    }
    void fire(DISPID id, const std::vector<LONG>& args) {
        std::vector<VARIANT> block;
        // Reversed for the same reason: args {1, 2} become the block {2, 1}.
        for (auto it = args.rbegin(); it != args.rend(); ++it)
            block.push_back(com::make_i4(*it));
        events_.fire(id, block.data(), static_cast<UINT>(block.size()));
    }

private:
    void final_release() override { events_.disconnect_all(); }
    // The dialog's stream: the extent, then docking and the skin path, put as a host would.
    HRESULT load_more(IStream* stream) override {
        g_log.push_back("extent " + std::to_string(extent_cx_) + "x" + std::to_string(extent_cy_));
        // The order is that of the stream; if the second read fails, the put of 1000 is already in
        // the log.
        for (DISPID id : {1000, 1001}) {
            com::variant value;
            if (FAILED(com::read_variant(stream, &value)))
                return E_FAIL;
            // IDispatch expects the new value of a property put as a named argument with this id.
            DISPID put = DISPID_PROPERTYPUT;
            DISPPARAMS params{&value, &put, 1, 1};
            // Going through Invoke gives stream values the same log form as a put by the
            // container.
            Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr);
        }
        return S_OK;
    }
};

// IUnknown and IDispatch use the same cast, giving one pointer for both; base interfaces such as
// IPersist are reached through the derived one the class implements.
const com::interface_entry<recording_control> recording_control::interfaces[7] = {
    {&IID_IUnknown, com::as<recording_control, IDispatch>},
    {&IID_IDispatch, com::as<recording_control, IDispatch>},
    {&IID_IConnectionPointContainer, com::as<recording_control, IConnectionPointContainer>},
    {&IID_IProvideClassInfo, com::as<recording_control, IProvideClassInfo2>},
    {&IID_IProvideClassInfo2, com::as<recording_control, IProvideClassInfo2>},
    {&IID_IPersist, com::as<recording_control, IPersistStreamInit>},
    {&IID_IPersistStreamInit, com::as<recording_control, IPersistStreamInit>},
};

com::class_factory g_factory(&recording_control::create, g_lock);

} // namespace

DURVEL_COM_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object) {
    // The result is nulled before the class id is compared, so a refused class leaves a null
    // pointer.
    if (!object)
        return E_POINTER;
    *object = nullptr;
    return clsid == app::CLSID_sarnex ? g_factory.QueryInterface(riid, object) : CLASS_E_CLASSNOTAVAILABLE;
}

DURVEL_COM_EXPORT HRESULT DllCanUnloadNow() {
    return g_lock.count() == 0 ? S_OK : S_FALSE;
}

// The calls so far, one line each ("put 1001 'path'", "call 2000 null").
extern "C" __attribute__((visibility("default"))) std::vector<std::string>* recording_control_log() {
    // This is the live log, not a copy, so later calls show up in it and a test can clear it.
    return &g_log;
}

// Fires an event of the control made last; false when there is none.
extern "C" __attribute__((visibility("default"))) bool recording_control_fire(DISPID id,
                                                                              const std::vector<LONG>* args) {
    if (!g_last)
        return false;
    g_last->fire(id, *args);
    return true;
}
