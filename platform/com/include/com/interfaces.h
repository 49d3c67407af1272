#pragma once
// The object interfaces the suite's modules call each other through. Slot order follows the
// binary interface, so a table of functions laid out by another module matches.

#include "com/types.h"

// The layer is one shared library; what this header declares is its exported interface.
#pragma GCC visibility push(default)

#define DURVEL_DECLARE_IID(name) extern const IID name

DURVEL_DECLARE_IID(IID_IUnknown);
DURVEL_DECLARE_IID(IID_IClassFactory);
DURVEL_DECLARE_IID(IID_IDispatch);
DURVEL_DECLARE_IID(IID_IConnectionPoint);
DURVEL_DECLARE_IID(IID_IConnectionPointContainer);
DURVEL_DECLARE_IID(IID_IProvideClassInfo);
DURVEL_DECLARE_IID(IID_IProvideClassInfo2);
DURVEL_DECLARE_IID(IID_IPersist);
DURVEL_DECLARE_IID(IID_IPersistStreamInit);
DURVEL_DECLARE_IID(IID_ISequentialStream);
DURVEL_DECLARE_IID(IID_IStream);
DURVEL_DECLARE_IID(IID_IControlWidget);

struct ITypeInfo; // not provided: the suite's controls answer without type information

struct IUnknown {
    virtual HRESULT QueryInterface(REFIID riid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;
};

struct IClassFactory : IUnknown {
    virtual HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) = 0;
    virtual HRESULT LockServer(BOOL lock) = 0;

protected:
    ~IClassFactory() = default;
};

struct IDispatch : IUnknown {
    virtual HRESULT GetTypeInfoCount(UINT* count) = 0;
    virtual HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) = 0;
    virtual HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) = 0;
    virtual HRESULT Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                           EXCEPINFO* excep, UINT* arg_err) = 0;

protected:
    ~IDispatch() = default;
};

struct IConnectionPointContainer;

struct CONNECTDATA {
    IUnknown* pUnk;
    DWORD dwCookie;
};

struct IConnectionPoint : IUnknown {
    virtual HRESULT GetConnectionInterface(IID* iid) = 0;
    virtual HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) = 0;
    virtual HRESULT Advise(IUnknown* sink, DWORD* cookie) = 0;
    virtual HRESULT Unadvise(DWORD cookie) = 0;
    // Enumerators are not provided; answers E_NOTIMPL.
    virtual HRESULT EnumConnections(void** enumerator) = 0;

protected:
    ~IConnectionPoint() = default;
};

struct IConnectionPointContainer : IUnknown {
    // Enumerators are not provided; answers E_NOTIMPL.
    virtual HRESULT EnumConnectionPoints(void** enumerator) = 0;
    virtual HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** point) = 0;

protected:
    ~IConnectionPointContainer() = default;
};

constexpr DWORD GUIDKIND_DEFAULT_SOURCE_DISP_IID = 1;

struct IProvideClassInfo : IUnknown {
    virtual HRESULT GetClassInfo(ITypeInfo** info) = 0;

protected:
    ~IProvideClassInfo() = default;
};

struct IProvideClassInfo2 : IProvideClassInfo {
    virtual HRESULT GetGUID(DWORD kind, GUID* guid) = 0;

protected:
    ~IProvideClassInfo2() = default;
};

struct ISequentialStream : IUnknown {
    virtual HRESULT Read(void* data, ULONG size, ULONG* read) = 0;
    virtual HRESULT Write(const void* data, ULONG size, ULONG* written) = 0;

protected:
    ~ISequentialStream() = default;
};

constexpr DWORD STREAM_SEEK_SET = 0;
constexpr DWORD STREAM_SEEK_CUR = 1;
constexpr DWORD STREAM_SEEK_END = 2;

struct IStream : ISequentialStream {
    virtual HRESULT Seek(LONGLONG move, DWORD origin, ULONGLONG* position) = 0;
    virtual HRESULT SetSize(ULONGLONG size) = 0;

protected:
    ~IStream() = default;
};

struct IPersist : IUnknown {
    virtual HRESULT GetClassID(CLSID* clsid) = 0;

protected:
    ~IPersist() = default;
};

struct IPersistStreamInit : IPersist {
    virtual HRESULT IsDirty() = 0;
    virtual HRESULT Load(IStream* stream) = 0;
    virtual HRESULT Save(IStream* stream, BOOL clear_dirty) = 0;
    virtual HRESULT GetSizeMax(ULONGLONG* size) = 0;
    virtual HRESULT InitNew() = 0;

protected:
    ~IPersistStreamInit() = default;
};

// Our own small site contract in place of the in-place activation interfaces: a control that
// shows itself makes its view as a child of the host's Qt widget (passed as void*, so that this
// layer needs no Qt) and hands the view back; the host places and sizes that child.
struct IControlWidget : IUnknown {
    virtual HRESULT CreateControlWidget(void* parent_widget, void** widget) = 0;

protected:
    ~IControlWidget() = default;
};

constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr DWORD CLSCTX_ALL = 0x17;

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, void** object);
HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void* reserved, REFIID riid, void** object);
// Unloads every loaded server module whose DllCanUnloadNow answers S_OK.
void CoFreeUnusedLibraries();

// The exports every in-process server module has.
using DllGetClassObject_fn = HRESULT (*)(REFCLSID clsid, REFIID riid, void** object);
using DllCanUnloadNow_fn = HRESULT (*)();
using DllRegisterServer_fn = HRESULT (*)();
using DllUnregisterServer_fn = HRESULT (*)();

#define DURVEL_COM_EXPORT extern "C" __attribute__((visibility("default")))

#pragma GCC visibility pop
