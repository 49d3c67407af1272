#pragma once
// The empty player control: no members, no events; it persists only its extent.

#include "pelsar/ids.h"

#include "com/server.h"

namespace pelsar {

class zuplayer final : public IDispatch,
                       public IConnectionPointContainer,
                       public IProvideClassInfo2,
                       public IPersistStreamInit {
public:
    static HRESULT create(REFIID riid, void** object);

    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override;

    HRESULT GetTypeInfoCount(UINT* count) override;
    HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override;
    HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
    HRESULT Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* excep, UINT* arg_err) override;

    HRESULT EnumConnectionPoints(void** enumerator) override;
    HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** point) override;

    HRESULT GetClassInfo(ITypeInfo** info) override;
    HRESULT GetGUID(DWORD kind, GUID* guid) override;

    HRESULT GetClassID(CLSID* clsid) override;
    HRESULT IsDirty() override { return S_FALSE; }
    HRESULT Load(IStream* stream) override;
    HRESULT Save(IStream* stream, BOOL clear_dirty) override;
    HRESULT GetSizeMax(ULONGLONG* size) override;
    HRESULT InitNew() override { return S_OK; }

private:
    zuplayer();
    ~zuplayer();

    ULONG refs_ = 1;
    com::connection_point events_{static_cast<IDispatch&>(*this),
                                  static_cast<IConnectionPointContainer&>(*this), DIID__IzuplayerEvents};
    LONG extent_cx_ = 5080, extent_cy_ = 5080;
};

} // namespace pelsar
