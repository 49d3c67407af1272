#include "zuplayer.h"

#include "module.h"

namespace pelsar {

zuplayer::zuplayer() {
    module_lock().lock();
}

zuplayer::~zuplayer() {
    module_lock().unlock();
}

HRESULT zuplayer::create(REFIID riid, void** object) {
    auto* control = new zuplayer;
    const HRESULT hr = control->QueryInterface(riid, object);
    control->Release();
    return hr;
}

HRESULT zuplayer::QueryInterface(REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_Izuplayer)
        *object = static_cast<IDispatch*>(this);
    else if (riid == IID_IConnectionPointContainer)
        *object = static_cast<IConnectionPointContainer*>(this);
    else if (riid == IID_IProvideClassInfo || riid == IID_IProvideClassInfo2)
        *object = static_cast<IProvideClassInfo2*>(this);
    else if (riid == IID_IPersist || riid == IID_IPersistStreamInit)
        *object = static_cast<IPersistStreamInit*>(this);
    else
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

ULONG zuplayer::Release() {
    const ULONG left = --refs_;
    if (left == 0)
        delete this; // the last reference ends the object, as COM hands it out
    return left;
}

HRESULT zuplayer::GetTypeInfoCount(UINT* count) {
    if (!count)
        return E_POINTER;
    *count = 0;
    return S_OK;
}

HRESULT zuplayer::GetTypeInfo(UINT index, LCID, ITypeInfo** info) {
    if (info)
        *info = nullptr;
    return index == 0 ? E_NOTIMPL : DISP_E_BADINDEX;
}

HRESULT zuplayer::GetIDsOfNames(REFIID, LPOLESTR*, UINT count, LCID, DISPID*) {
    return count ? DISP_E_UNKNOWNNAME : S_OK;
}

HRESULT zuplayer::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* result, EXCEPINFO*, UINT*) {
    if (result)
        VariantInit(result);
    return DISP_E_MEMBERNOTFOUND;
}

HRESULT zuplayer::EnumConnectionPoints(void** enumerator) {
    if (enumerator)
        *enumerator = nullptr;
    return E_NOTIMPL;
}

HRESULT zuplayer::FindConnectionPoint(REFIID riid, IConnectionPoint** point) {
    return events_.find(riid, point);
}

HRESULT zuplayer::GetClassInfo(ITypeInfo** info) {
    if (info)
        *info = nullptr;
    return E_NOTIMPL;
}

HRESULT zuplayer::GetGUID(DWORD kind, GUID* guid) {
    return com::default_source_guid(kind, DIID__IzuplayerEvents, guid);
}

HRESULT zuplayer::GetClassID(CLSID* clsid) {
    if (!clsid)
        return E_POINTER;
    *clsid = CLSID_zuplayer;
    return S_OK;
}

HRESULT zuplayer::Load(IStream* stream) {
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
    return S_OK;
}

HRESULT zuplayer::Save(IStream* stream, BOOL) {
    if (!stream)
        return E_POINTER;
    HRESULT hr = com::write_bytes(stream, &extent_cx_, 4);
    if (SUCCEEDED(hr))
        hr = com::write_bytes(stream, &extent_cy_, 4);
    return hr;
}

HRESULT zuplayer::GetSizeMax(ULONGLONG* size) {
    if (!size)
        return E_POINTER;
    *size = 8;
    return S_OK;
}

} // namespace pelsar
