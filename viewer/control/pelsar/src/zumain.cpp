#include "zumain.h"

#include "module.h"
#include "zumain_view.h"

#include "settings/module_settings.h"
#include "win/strconv.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace pelsar {

namespace {

constexpr UINT max_arguments = 7;

// Marks parameters that Invoke does not convert: out values written through a VARIANT reference
// or a reference of the expected type.
constexpr VARTYPE out_long = 0xFFF0;
constexpr VARTYPE out_block = 0xFFF1;

constexpr VARTYPE by_ref(VARTYPE vt) {
    return static_cast<VARTYPE>(VT_BYREF | vt);
}

struct property_entry {
    const char16_t* name;
    DISPID id;
    VARTYPE vt;
};

constexpr property_entry properties[] = {
    {u"dvrScreen", 1000, VT_I4},      {u"dvrSize", 1001, VT_I4},     {u"dvrBkImage", 1002, VT_BSTR},
    {u"dvrCamera", 1003, VT_I4},      {u"dvrSpeek", 1004, VT_BOOL},  {u"dvrMike", 1005, VT_BOOL},
    {u"dvrConnected", 1006, VT_BOOL}, {u"dvrSwitch", 1007, VT_BOOL}, {u"dvrFull", 1008, VT_BOOL},
    {u"dvrFocus", 1009, VT_I2},       {u"dvrZoom", 1010, VT_I2},     {u"dvrSpeed", 1011, VT_I2},
    {u"dvrPlayMode", 1012, VT_I4},    {u"dvrSearch", 1013, VT_I4},   {u"dvrAlarm", 1014, VT_BOOL},
};

struct method_entry {
    const char16_t* name;
    DISPID id;
    std::vector<VARTYPE> params;
};

const VARTYPE err = by_ref(VT_I4);
const VARTYPE pbool = by_ref(VT_BOOL);
const VARTYPE pshort = by_ref(VT_I2);

// In slot order, which is the order GetIDsOfNames searches.
const std::vector<method_entry>& methods() {
    static const std::vector<method_entry> table = {
        {u"dvrStart", 2000, {err}},
        {u"dvrStop", 2001, {err}},
        {u"dvrIsStart", 2002, {pbool, err}},
        {u"dvrPtzCtrl", 2003, {VT_I4, VT_I4, VT_I4, err}},
        {u"dvrSeek", 2004, {VT_I2, VT_I2, VT_I2, VT_I2, VT_I2, VT_I2, err}},
        {u"dvrAddLocalSetup", 2005, {VT_BSTR, VT_BSTR, VT_I2, VT_BSTR, VT_BSTR, VT_I2, err}},
        {u"dvrExistLocalSetup", 2006, {VT_BSTR, pbool, err}},
        {u"dvrExistLocalSetups", 2007, {VT_BSTR, VT_I2, VT_BSTR, VT_BSTR, VT_I2, pbool, err}},
        {u"dvrRemoveLocalSetup", 2008, {VT_BSTR, err}},
        {u"dvrRemoveLocalSetups", 2009, {VT_BSTR, VT_I2, VT_BSTR, VT_BSTR, VT_I2, err}},
        {u"dvrRemoveAll", 2010, {err}},
        {u"dvrGetIndex", 2011, {VT_BSTR, pshort, err}},
        {u"dvrGetIndexs", 2012, {VT_BSTR, VT_I2, VT_BSTR, VT_BSTR, VT_I2, pshort, err}},
        {u"dvrShowRemote", 2100, {err}},
        {u"dvrShowClient", 2104, {err}},
        {u"dvrShowEvent", 2101, {err}},
        {u"dvrShowColor", 2102, {err}},
        {u"dvrShowBackup", 2103, {err}},
        {u"dvrShowLog", 2105, {err}},
        {u"dvrShowRecord", 2106, {err}},
        {u"dvrGetGroupSize", 2107, {pshort, err}},
        {u"dvrGetGroupName", 2108, {VT_I2, by_ref(VT_BSTR), err}},
        {u"dvrConnection", 2109, {VT_I2, err}},
        {u"dvrIsConnect", 2110, {pbool, err}},
        {u"dvrLiveStart", 2111, {err}},
        {u"dvrLiveStop", 2112, {err}},
        {u"dvrShowConnectionStatus", 2113, {err}},
        {u"dvrSearchStart", 2114, {err}},
        {u"dvrSearchStop", 2115, {err}},
        {u"dvrShowPrint", 2116, {err}},
        {u"dvrDisconnect", 2117, {err}},
        {u"dvrShowSnapshot", 2118, {err}},
        {u"dvrGetGroupNames", 2119, {VT_I2, by_ref(VT_UI1), err}},
        {u"dvrContainerMoving", 2120, {}},
        {u"dvrGetRecInfo", 2121, {out_block, VT_I4, out_long}},
        {u"dvrScreenShift", 2122, {err}},
        {u"dvrGetSelectDvrCurrentTime", 2123, {out_long, out_long}},
        {u"dvrResize", 2124, {VT_I4, VT_I4, VT_I4, VT_I4}},
        {u"dvrGetTimezone", 2125, {by_ref(VT_I4), by_ref(VT_I4), err}},
        {u"dvrGetRecInfoSize", 2126, {out_long, out_long, out_long}},
        {u"dvrSetWebConnectInfo", 2127, {VT_BSTR, VT_I2, VT_BSTR, VT_BSTR, VT_I2}},
        {u"dvrShowFWUpgrade", 2128, {err}},
    };
    return table;
}

struct name_entry {
    std::u16string name;
    DISPID id;
};

const std::vector<name_entry>& names_table() {
    static const std::vector<name_entry> table = [] {
        std::vector<name_entry> t;
        for (const auto& p : properties) {
            t.push_back({p.name, p.id});
            t.push_back({std::u16string(u"get_") + p.name, p.id});
            t.push_back({std::u16string(u"put_") + p.name, p.id});
        }
        for (const auto& m : methods())
            t.push_back({m.name, m.id});
        return t;
    }();
    return table;
}

bool same_name(std::u16string_view a, const OLECHAR* b) {
    std::size_t i = 0;
    for (; i < a.size(); ++i) {
        char16_t x = a[i], y = b[i];
        if (y == 0)
            return false;
        if (x >= u'A' && x <= u'Z')
            x = static_cast<char16_t>(x - u'A' + u'a');
        if (y >= u'A' && y <= u'Z')
            y = static_cast<char16_t>(y - u'A' + u'a');
        if (x != y)
            return false;
    }
    return b[i] == 0;
}

void write(LONG* target, const dvr_result& result) {
    if (target && result)
        *target = *result;
}

std::u16string_view text(BSTR b) {
    return com::bstr_view(b);
}

VARIANT_BOOL to_bool(SHORT v) {
    return v ? VARIANT_TRUE : VARIANT_FALSE;
}

} // namespace

zumain::zumain() {
    folder_ = settings().module_folder;
    lang::load_language_table(folder_, settings().language_code, viewer::module_language_table());
    module_lock().lock();
}

zumain::~zumain() {
    delete view_.data(); // the view is ours even while a host holds it
    module_lock().unlock();
}

HRESULT zumain::CreateControlWidget(void* parent_widget, void** widget) {
    if (!widget)
        return E_POINTER;
    *widget = nullptr;
    if (view_)
        return E_UNEXPECTED;
    return com::guarded([&] {
        auto* view = new zumain_view( // owned by its Qt parent, or by the control
            static_cast<QWidget*>(parent_widget),
            [this](unsigned message, unsigned long wparam, long lparam) {
                fire_dvrOnMouse(static_cast<LONG>(message), static_cast<LONG>(wparam),
                                static_cast<LONG>(lparam));
            },
            [this](int width, int height) {
                placement_[0] = 0;
                placement_[1] = 0;
                placement_[2] = static_cast<float>(width);
                placement_[3] = static_cast<float>(height);
            });
        view_ = view;
        *widget = view;
        return S_OK;
    });
}

HRESULT zumain::create(REFIID riid, void** object) {
    auto* control = new zumain;
    const HRESULT hr = control->QueryInterface(riid, object);
    control->Release();
    return hr;
}

HRESULT zumain::QueryInterface(REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_Izumain)
        *object = static_cast<Izumain*>(this);
    else if (riid == IID_IConnectionPointContainer)
        *object = static_cast<IConnectionPointContainer*>(this);
    else if (riid == IID_IProvideClassInfo || riid == IID_IProvideClassInfo2)
        *object = static_cast<IProvideClassInfo2*>(this);
    else if (riid == IID_IPersist || riid == IID_IPersistStreamInit)
        *object = static_cast<IPersistStreamInit*>(this);
    else if (riid == IID_IControlWidget)
        *object = static_cast<IControlWidget*>(this);
    else
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

ULONG zumain::AddRef() {
    return ++refs_;
}

ULONG zumain::Release() {
    if (refs_ == 1) {
        // Final release: a started control is stopped first (its sinks still hear dvrOnStop);
        // the count stays up meanwhile so that a sink's own AddRef/Release cannot end us twice.
        ++refs_;
        com::guarded([&] { return dvrStop(nullptr); });
        dialog_.reset();
        events_.disconnect_all();
        delete this; // the last reference ends the object, as COM hands it out
        return 0;
    }
    return --refs_;
}

HRESULT zumain::GetTypeInfoCount(UINT* count) {
    if (!count)
        return E_POINTER;
    *count = 0; // no type library is shipped: callers go by name and DISPID
    return S_OK;
}

HRESULT zumain::GetTypeInfo(UINT index, LCID, ITypeInfo** info) {
    if (info)
        *info = nullptr;
    return index == 0 ? E_NOTIMPL : DISP_E_BADINDEX;
}

HRESULT zumain::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
    if (count && (!names || !ids))
        return E_POINTER;
    for (UINT i = 0; i < count; ++i) {
        if (!names[i])
            return DISP_E_UNKNOWNNAME;
        const auto& table = names_table();
        const auto it = std::find_if(table.begin(), table.end(),
                                     [&](const name_entry& e) { return same_name(e.name, names[i]); });
        if (it == table.end())
            return DISP_E_UNKNOWNNAME;
        ids[i] = it->id;
    }
    return S_OK;
}

HRESULT zumain::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                       UINT* arg_err) {
    if (!params)
        return DISP_E_BADVARTYPE;
    if (params->cArgs > max_arguments)
        return DISP_E_BADPARAMCOUNT;
    if (params->cArgs && !params->rgvarg)
        return E_INVALIDARG;
    if (result)
        VariantInit(result);
    if (params->cNamedArgs > 1 ||
        (params->cNamedArgs == 1 &&
         (!params->rgdispidNamedArgs || params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT)))
        return DISP_E_NONAMEDARGS;
    return com::guarded([&] {
        com::dispatch_args args(*params);
        if (id >= 1000 && id <= 1014)
            return invoke_property(id, flags, args, result, arg_err);
        return invoke_method(id, args, arg_err);
    });
}

HRESULT zumain::invoke_property(DISPID id, WORD flags, com::dispatch_args& args, VARIANT* result,
                                UINT* arg_err) {
    const property_entry& p = properties[id - 1000];
    if (flags & DISPATCH_PROPERTYGET) {
        if (args.count() != 0)
            return DISP_E_BADPARAMCOUNT;
        VARIANT v;
        VariantInit(&v);
        v.vt = p.vt;
        HRESULT hr = S_OK;
        switch (id) {
            case 1000:
                hr = get_dvrSCREEN(&v.lVal);
                break;
            case 1001:
                hr = get_dvrSIZE(&v.lVal);
                break;
            case 1002:
                hr = get_dvrBkImage(&v.bstrVal);
                break;
            case 1003:
                hr = get_dvrCAMERA(&v.lVal);
                break;
            case 1004:
                hr = get_dvrSpeek(&v.boolVal);
                break;
            case 1005:
                hr = get_dvrMike(&v.boolVal);
                break;
            case 1006:
                hr = get_dvrConnected(&v.boolVal);
                break;
            case 1007:
                hr = get_dvrSwitch(&v.boolVal);
                break;
            case 1008:
                hr = get_dvrFull(&v.boolVal);
                break;
            case 1009:
                hr = get_dvrFocus(&v.iVal);
                break;
            case 1010:
                hr = get_dvrZoom(&v.iVal);
                break;
            case 1011:
                hr = get_dvrSpeed(&v.iVal);
                break;
            case 1012:
                hr = get_dvrPLAYMODE(&v.lVal);
                break;
            case 1013:
                hr = get_dvrSEARCH(&v.lVal);
                break;
            case 1014:
                hr = get_dvrAlarm(&v.boolVal);
                break;
        }
        if (result)
            *result = v;
        else
            VariantClear(&v);
        return hr;
    }
    if (!(flags & DISPATCH_PROPERTYPUT))
        return DISP_E_MEMBERNOTFOUND;
    if (args.count() != 1)
        return DISP_E_BADPARAMCOUNT;
    VARIANT* a = nullptr;
    const HRESULT hr = args.get(0, p.vt, &a, arg_err);
    if (FAILED(hr))
        return hr;
    switch (id) {
        case 1000:
            return put_dvrSCREEN(a->lVal);
        case 1001:
            return put_dvrSIZE(a->lVal);
        case 1002:
            return put_dvrBkImage(a->bstrVal);
        case 1003:
            return put_dvrCAMERA(a->lVal);
        case 1004:
            return put_dvrSpeek(a->boolVal);
        case 1005:
            return put_dvrMike(a->boolVal);
        case 1006:
            return put_dvrConnected(a->boolVal);
        case 1007:
            return put_dvrSwitch(a->boolVal);
        case 1008:
            return put_dvrFull(a->boolVal);
        case 1009:
            return put_dvrFocus(a->iVal);
        case 1010:
            return put_dvrZoom(a->iVal);
        case 1011:
            return put_dvrSpeed(a->iVal);
        case 1012:
            return put_dvrPLAYMODE(a->lVal);
        case 1013:
            return put_dvrSEARCH(a->lVal);
        default:
            return put_dvrAlarm(a->boolVal);
    }
}

HRESULT zumain::invoke_method(DISPID id, com::dispatch_args& args, UINT* arg_err) {
    const auto& table = methods();
    const auto it =
        std::find_if(table.begin(), table.end(), [&](const method_entry& m) { return m.id == id; });
    if (it == table.end())
        return DISP_E_MEMBERNOTFOUND;
    if (args.count() != it->params.size())
        return DISP_E_BADPARAMCOUNT;

    VARIANT* a[max_arguments] = {};
    for (UINT i = 0; i < args.count(); ++i) {
        const VARTYPE vt = it->params[i];
        if (vt == out_long || vt == out_block) {
            // Out values are not converted: a VARIANT reference is typed and written, a reference of
            // the expected type is written through. Anything else cannot be written safely.
            VARIANT& raw = args.raw(i);
            const bool fits = raw.vt == by_ref(VT_VARIANT) ||
                              (vt == out_long && (raw.vt == by_ref(VT_I4) || raw.vt == by_ref(VT_UI4))) ||
                              (vt == out_block && raw.vt == by_ref(VT_UI1));
            if (!fits) {
                if (arg_err)
                    *arg_err = args.array_index(i);
                return DISP_E_TYPEMISMATCH;
            }
            a[i] = &raw;
            continue;
        }
        const HRESULT hr = args.get(i, vt, &a[i], arg_err);
        if (FAILED(hr))
            return hr;
    }
    // An out long: typed VT_I4 inside a VARIANT reference, else the caller's own long.
    auto out_l = [](VARIANT* v) -> LONG* {
        if (v->vt == by_ref(VT_VARIANT)) {
            if (!v->pvarVal)
                return nullptr;
            VariantClear(v->pvarVal);
            v->pvarVal->vt = VT_I4;
            return &v->pvarVal->lVal;
        }
        return v->plVal;
    };
    auto us = [](VARIANT* v) { return static_cast<USHORT>(v->iVal); };

    switch (id) {
        case 2000:
            return dvrStart(a[0]->plVal);
        case 2001:
            return dvrStop(a[0]->plVal);
        case 2002:
            return dvrIsStart(a[0]->pboolVal, a[1]->plVal);
        case 2003:
            return dvrPtzCtrl(a[0]->lVal, static_cast<ULONG>(a[1]->lVal), static_cast<ULONG>(a[2]->lVal),
                              a[3]->plVal);
        case 2004:
            return dvrSeek(a[0]->iVal, a[1]->iVal, a[2]->iVal, a[3]->iVal, a[4]->iVal, a[5]->iVal,
                           a[6]->plVal);
        case 2005:
            return dvrAddLocalSetup(a[0]->bstrVal, a[1]->bstrVal, us(a[2]), a[3]->bstrVal, a[4]->bstrVal,
                                    us(a[5]), a[6]->plVal);
        case 2006:
            return dvrExistLocalSetup(a[0]->bstrVal, a[1]->pboolVal, a[2]->plVal);
        case 2007:
            return dvrExistLocalSetups(a[0]->bstrVal, us(a[1]), a[2]->bstrVal, a[3]->bstrVal, us(a[4]),
                                       a[5]->pboolVal, a[6]->plVal);
        case 2008:
            return dvrRemoveLocalSetup(a[0]->bstrVal, a[1]->plVal);
        case 2009:
            return dvrRemoveLocalSetups(a[0]->bstrVal, us(a[1]), a[2]->bstrVal, a[3]->bstrVal, us(a[4]),
                                        a[5]->plVal);
        case 2010:
            return dvrRemoveAll(a[0]->plVal);
        case 2011:
            return dvrGetIndex(a[0]->bstrVal, a[1]->piVal, a[2]->plVal);
        case 2012:
            return dvrGetIndexs(a[0]->bstrVal, us(a[1]), a[2]->bstrVal, a[3]->bstrVal, us(a[4]), a[5]->piVal,
                                a[6]->plVal);
        case 2100:
            return dvrShowRemote(a[0]->plVal);
        case 2104:
            return dvrShowClient(a[0]->plVal);
        case 2101:
            return dvrShowEvent(a[0]->plVal);
        case 2102:
            return dvrShowColor(a[0]->plVal);
        case 2103:
            return dvrShowBackup(a[0]->plVal);
        case 2105:
            return dvrShowLog(a[0]->plVal);
        case 2106:
            return dvrShowRecord(a[0]->plVal);
        case 2107:
            return dvrGetGroupSize(a[0]->piVal, a[1]->plVal);
        case 2108:
            return dvrGetGroupName(a[0]->iVal, a[1]->pbstrVal, a[2]->plVal);
        case 2109:
            return dvrConnection(a[0]->iVal, a[1]->plVal);
        case 2110:
            return dvrIsConnect(a[0]->pboolVal, a[1]->plVal);
        case 2111:
            return dvrLiveStart(a[0]->plVal);
        case 2112:
            return dvrLiveStop(a[0]->plVal);
        case 2113:
            return dvrShowConnectionStatus(a[0]->plVal);
        case 2114:
            return dvrSearchStart(a[0]->plVal);
        case 2115:
            return dvrSearchStop(a[0]->plVal);
        case 2116:
            return dvrShowPrint(a[0]->plVal);
        case 2117:
            return dvrDisconnect(a[0]->plVal);
        case 2118:
            return dvrShowSnapshot(a[0]->plVal);
        case 2119:
            return dvrGetGroupNames(a[0]->iVal, a[1]->pbVal, a[2]->plVal);
        case 2120:
            return dvrContainerMoving();
        case 2121:
            if (a[0]->vt == by_ref(VT_VARIANT))
                return get_rec_info_array(a[0]->pvarVal, a[1]->lVal, out_l(a[2]));
            return dvrGetRecInfo(a[0]->pbVal, a[1]->lVal, out_l(a[2]));
        case 2122:
            return dvrScreenShift(a[0]->plVal);
        case 2123:
            return dvrGetSelectDvrCurrentTime(reinterpret_cast<ULONG*>(out_l(a[0])), out_l(a[1]));
        case 2124:
            return dvrResize(a[0]->lVal, a[1]->lVal, a[2]->lVal, a[3]->lVal);
        case 2125:
            return dvrGetTimezone(a[0]->plVal, a[1]->plVal, a[2]->plVal);
        case 2126:
            return dvrGetRecInfoSize(out_l(a[0]), out_l(a[1]), out_l(a[2]));
        case 2127:
            return dvrSetWebConnectInfo(a[0]->bstrVal, us(a[1]), a[2]->bstrVal, a[3]->bstrVal, us(a[4]));
        case 2128:
            return dvrShowFWUpgrade(a[0]->plVal);
        default:
            return DISP_E_MEMBERNOTFOUND;
    }
}

// Properties: a put stores first, then tells the dialog while started.

HRESULT zumain::get_dvrSCREEN(LONG* value) {
    if (!value)
        return E_POINTER;
    *value = screen_;
    return S_OK;
}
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
    size_ = value;
    dirty_ = true;
    return S_OK;
}
HRESULT zumain::get_dvrBkImage(BSTR* value) {
    if (!value)
        return E_POINTER;
    *value = SysAllocStringLen(background_image_.data(), static_cast<UINT>(background_image_.size()));
    return *value ? S_OK : E_OUTOFMEMORY;
}
HRESULT zumain::put_dvrBkImage(BSTR value) {
    background_image_ = std::u16string(text(value));
    dirty_ = true;
    return S_OK;
}
HRESULT zumain::get_dvrCAMERA(LONG* value) {
    if (!value)
        return E_POINTER;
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
    alarm_ = value ? 1 : 0;
    if (auto* d = getMainDialog())
        alarm_ = d->set_alarm_out(value != 0);
    return S_OK;
}

// Start and stop.

HRESULT zumain::dvrStart(LONG*) {
    if (started_)
        return S_OK;
    const auto& factory = dialog_factory();
    if (!factory) {
        com::trace("pelsar: dvrStart without a main dialog factory");
        return S_OK;
    }
    dialog_ = factory(placement_, getWindow());
    if (!dialog_)
        return S_OK;
    started_ = 1;
    zumain_dialog& d = *dialog_;
    d.set_screen_division(screen_);
    d.set_camera(camera_);
    speak_ = 0; // talk never starts by itself
    d.set_speak(false);
    d.set_mute(mike_ != 0);
    d.set_auto_sequence(switch_ != 0);
    d.set_focus_value(focus_);
    d.set_zoom_value(zoom_);
    d.set_speed(speed_);
    d.set_play_mode(play_mode_);
    d.set_search_direction(search_);
    if (web_info_set_)
        d.set_web_connect_info(web_);
    d.show();
    d.set_control(this);
    fire(dispid_dvrOnStart, {});
    return S_OK;
}

HRESULT zumain::dvrStop(LONG*) {
    if (!started_)
        return S_OK;
    started_ = 0;
    if (dialog_) {
        dialog_->stop();
        dialog_.reset();
    }
    fire(dispid_dvrOnStop, {});
    return S_OK;
}

HRESULT zumain::dvrIsStart(VARIANT_BOOL* is_start, LONG* sErrMsg) {
    if (is_start)
        *is_start = started_ ? 1 : 0; // 1, not VARIANT_TRUE: containers compare with 1
    if (sErrMsg)
        *sErrMsg = dvrERROR_NO;
    return S_OK;
}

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
    write(sErrMsg, dialog_->ptz_control(Command, dwParam1, dwParam2));
    return S_OK;
}

HRESULT zumain::dvrSeek(SHORT year, SHORT month, SHORT day, SHORT hour, SHORT minute, SHORT second,
                        LONG* sErrMsg) {
    if (not_started(sErrMsg))
        return S_OK;
    write(sErrMsg, dialog_->seek(year, month, day, hour, minute, second));
    return S_OK;
}

HRESULT zumain::dvrAddLocalSetup(BSTR sItemID, BSTR sDomainIP, USHORT nPort, BSTR sID, BSTR sPassword,
                                 USHORT nMaxChannel, LONG* sErrMsg) {
    if (not_started(sErrMsg))
        return S_OK;
    write(sErrMsg, dialog_->add_local_setup(text(sItemID), text(sDomainIP), nPort, text(sID), text(sPassword),
                                            nMaxChannel));
    return S_OK;
}

HRESULT zumain::dvrExistLocalSetup(BSTR sItemID, VARIANT_BOOL* pIsExist, LONG* sErrMsg) {
    if (not_started(sErrMsg))
        return S_OK;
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
    if (pName && r && *r == dvrERROR_NO) {
        // An out text: the caller passes an empty place and frees what it gets.
        *pName = SysAllocStringLen(name.data(), static_cast<UINT>(name.size()));
    }
    return S_OK;
}

HRESULT zumain::dvrConnection(SHORT index, LONG* sErrMsg) {
    if (not_started(sErrMsg))
        return S_OK;
    write(sErrMsg, dialog_->connect_group(index));
    return S_OK;
}

HRESULT zumain::dvrIsConnect(VARIANT_BOOL* is_connect, LONG* sErrMsg) {
    if (not_started(sErrMsg))
        return S_OK;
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

HRESULT zumain::dvrGetRecInfo(BYTE* pRecInfo, LONG date, LONG* sErrMsg) {
    if (not_started(sErrMsg))
        return S_OK;
    LONG channels = 0, time_slots = 0;
    dialog_->get_rec_info_size(channels, time_slots);
    const std::size_t capacity = channels > 0 && time_slots > 0 ? static_cast<std::size_t>(channels) *
                                                                      static_cast<std::size_t>(time_slots)
                                                                : 0;
    write(sErrMsg, dialog_->get_rec_info(pRecInfo, pRecInfo ? capacity : 0, date));
    return S_OK;
}

HRESULT zumain::get_rec_info_array(VARIANT* out, LONG date, LONG* sErrMsg) {
    if (not_started(sErrMsg))
        return S_OK;
    LONG channels = 0, time_slots = 0;
    dialog_->get_rec_info_size(channels, time_slots);
    const ULONG capacity =
        channels > 0 && time_slots > 0 ? static_cast<ULONG>(channels) * static_cast<ULONG>(time_slots) : 0;
    SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, capacity);
    if (!array)
        return E_OUTOFMEMORY;
    write(sErrMsg, dialog_->get_rec_info(static_cast<BYTE*>(array->pvData), capacity, date));
    if (out) {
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
    if (dwCurTime && r && *r == dvrERROR_NO)
        *dwCurTime = time;
    return S_OK;
}

HRESULT zumain::dvrResize(LONG, LONG, LONG width, LONG height) {
    if (!started_)
        return S_OK;
    placement_[0] = 0;
    placement_[1] = 0;
    placement_[2] = static_cast<float>(width);
    placement_[3] = static_cast<float>(height);
    dialog_->resize(RECT{0, 0, width, height});
    return S_OK;
}

HRESULT zumain::dvrGetTimezone(LONG* dwTimezone, LONG* dwDst, LONG* sErrMsg) {
    if (not_started(sErrMsg))
        return S_OK;
    LONG timezone = 0, dst = 0;
    const LONG result = dialog_->get_timezone(timezone, dst);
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
    write(sErrMsg, dialog_->get_rec_info_size(channels, time_slots));
    if (recived_channel)
        *recived_channel = channels;
    if (recived_time)
        *recived_time = time_slots;
    return S_OK;
}

HRESULT zumain::dvrSetWebConnectInfo(BSTR ipdomain, USHORT port, BSTR id, BSTR pw, USHORT maxch) {
    web_.host = win::u16_to_utf8(text(ipdomain));
    web_.user = win::u16_to_utf8(text(id));
    web_.password = win::u16_to_utf8(text(pw));
    web_.port = port;
    web_.channels = maxch;
    web_info_set_ = 1;
    return S_OK;
}

// Events.

HRESULT zumain::fire(DISPID id, std::initializer_list<VARIANT> args_in_order) {
    // The platform's order: the last parameter first.
    std::vector<VARIANT> args(args_in_order.begin(), args_in_order.end());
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
    return fire(dispid_dvrOnGroupDisconnect, {make_i4(static_cast<LONG>(group))});
}
HRESULT zumain::fire_dvrOnSearchStop() {
    return fire(dispid_dvrOnSearchStop, {});
}
HRESULT zumain::fire_dvrOnHddSizeEvent(ULONG use_size, ULONG total_size) {
    return fire(dispid_dvrOnHddSizeEvent,
                {make_i4(static_cast<LONG>(use_size)), make_i4(static_cast<LONG>(total_size))});
}
HRESULT zumain::fire_dvrOnBackwardEnable(BYTE enable) {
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
    return fire(dispid_dvrOnAutoSequenceStop,
                {make_ui1(static_cast<BYTE>(enable)), make_i4(l1), make_i4(l2)});
}
void zumain::onDisplayMouse(UINT message, WPARAM wparam, LPARAM lparam) {
    fire_dvrOnMouse(static_cast<LONG>(message), static_cast<LONG>(wparam), static_cast<LONG>(lparam));
}
void zumain::onTileSelected(LONG position) {
    camera_ = position;
    fire(dispid_dvrOnScreenSelect, {make_i4(position)});
}

// Connection points and class information.

HRESULT zumain::EnumConnectionPoints(void** enumerator) {
    if (enumerator)
        *enumerator = nullptr;
    return E_NOTIMPL;
}

HRESULT zumain::FindConnectionPoint(REFIID riid, IConnectionPoint** point) {
    return events_.find(riid, point);
}

HRESULT zumain::GetClassInfo(ITypeInfo** info) {
    if (info)
        *info = nullptr;
    return E_NOTIMPL;
}

HRESULT zumain::GetGUID(DWORD kind, GUID* guid) {
    return com::default_source_guid(kind, DIID__IzumainEvents, guid);
}

// Persistence: the extent, then the stored properties 1000 to 1013 through the control's own
// Invoke, so a load goes through the same conversions as a container's put.

HRESULT zumain::GetClassID(CLSID* clsid) {
    if (!clsid)
        return E_POINTER;
    *clsid = CLSID_zumain;
    return S_OK;
}

HRESULT zumain::IsDirty() {
    return dirty_ ? S_OK : S_FALSE;
}

HRESULT zumain::InitNew() {
    return S_OK;
}

HRESULT zumain::GetSizeMax(ULONGLONG* size) {
    if (!size)
        return E_POINTER;
    *size = 8 + 13 * 6 + 6 + background_image_.size() * 2 + 2;
    return S_OK;
}

HRESULT zumain::Save(IStream* stream, BOOL clear_dirty) {
    if (!stream)
        return E_POINTER;
    HRESULT hr = com::write_bytes(stream, &extent_cx_, 4);
    if (SUCCEEDED(hr))
        hr = com::write_bytes(stream, &extent_cy_, 4);
    for (DISPID id = 1000; SUCCEEDED(hr) && id <= 1013; ++id) {
        com::variant value;
        DISPPARAMS none{nullptr, nullptr, 0, 0};
        hr = Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, &value, nullptr, nullptr);
        if (SUCCEEDED(hr))
            hr = com::write_variant(stream, value);
    }
    if (SUCCEEDED(hr) && clear_dirty)
        dirty_ = false;
    return hr;
}

HRESULT zumain::Load(IStream* stream) {
    if (!stream)
        return E_POINTER;
    LONG cx = 0, cy = 0;
    HRESULT hr = com::read_bytes(stream, &cx, 4);
    if (SUCCEEDED(hr))
        hr = com::read_bytes(stream, &cy, 4);
    if (FAILED(hr))
        return hr;
    extent_cx_ = cx;
    extent_cy_ = cy;
    for (DISPID id = 1000; id <= 1013; ++id) {
        com::variant value;
        hr = com::read_variant(stream, &value);
        if (FAILED(hr))
            return hr;
        DISPID named = DISPID_PROPERTYPUT;
        DISPPARAMS put{&value, &named, 1, 1};
        hr = Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT, &put, nullptr, nullptr, nullptr);
        if (FAILED(hr))
            return hr;
    }
    dirty_ = false;
    return S_OK;
}

} // namespace pelsar
