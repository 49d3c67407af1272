#pragma once
// What a control asks of its container and says about itself beyond dispatch: object safety, the
// thread's error information (and EXCEPINFO filled from it), the client site with its container
// and service provider, and the hosting browser's Quit.

#include "com/interfaces.h"
#include "win/message.h"

#include <string>

// The layer is one shared library; what this header declares is its exported interface.
#pragma GCC visibility push(default)

DURVEL_DECLARE_IID(IID_IObjectSafety);
DURVEL_DECLARE_IID(IID_IErrorInfo);
DURVEL_DECLARE_IID(IID_ISupportErrorInfo);
DURVEL_DECLARE_IID(IID_IOleClientSite);
DURVEL_DECLARE_IID(IID_IOleContainer);
DURVEL_DECLARE_IID(IID_IServiceProvider);
DURVEL_DECLARE_IID(IID_IObjectWithSite);
DURVEL_DECLARE_IID(IID_IOleInPlaceActiveObject);
DURVEL_DECLARE_IID(IID_IWebBrowserApp);
DURVEL_DECLARE_IID(IID_IWebBrowser2);
// The service under which a browser hands out itself.
DURVEL_DECLARE_IID(SID_SWebBrowserApp);

constexpr DWORD INTERFACESAFE_FOR_UNTRUSTED_CALLER = 0x1;
constexpr DWORD INTERFACESAFE_FOR_UNTRUSTED_DATA = 0x2;

struct IObjectSafety : IUnknown {
    virtual HRESULT GetInterfaceSafetyOptions(REFIID riid, DWORD* supported, DWORD* enabled) = 0;
    virtual HRESULT SetInterfaceSafetyOptions(REFIID riid, DWORD mask, DWORD enabled) = 0;

protected:
    ~IObjectSafety() = default;
};

struct IErrorInfo : IUnknown {
    virtual HRESULT GetGUID(GUID* guid) = 0;
    virtual HRESULT GetSource(BSTR* source) = 0;
    virtual HRESULT GetDescription(BSTR* description) = 0;
    virtual HRESULT GetHelpFile(BSTR* help_file) = 0;
    virtual HRESULT GetHelpContext(DWORD* help_context) = 0;

protected:
    ~IErrorInfo() = default;
};

struct ISupportErrorInfo : IUnknown {
    virtual HRESULT InterfaceSupportsErrorInfo(REFIID riid) = 0;

protected:
    ~ISupportErrorInfo() = default;
};

// Monikers and enumerators are not provided: those parameters stay untyped and are answered
// with E_NOTIMPL.
struct IOleContainer : IUnknown {
    virtual HRESULT ParseDisplayName(void* bind_context, LPOLESTR name, ULONG* eaten, void** moniker) = 0;
    virtual HRESULT EnumObjects(DWORD flags, void** enumerator) = 0;
    virtual HRESULT LockContainer(BOOL lock) = 0;

protected:
    ~IOleContainer() = default;
};

struct IOleClientSite : IUnknown {
    virtual HRESULT SaveObject() = 0;
    virtual HRESULT GetMoniker(DWORD assign, DWORD which, void** moniker) = 0;
    virtual HRESULT GetContainer(IOleContainer** container) = 0;
    virtual HRESULT ShowObject() = 0;
    virtual HRESULT OnShowWindow(BOOL show) = 0;
    virtual HRESULT RequestNewObjectLayout() = 0;

protected:
    ~IOleClientSite() = default;
};

struct IServiceProvider : IUnknown {
    virtual HRESULT QueryService(REFGUID service, REFIID riid, void** object) = 0;

protected:
    ~IServiceProvider() = default;
};

// How a host hands a control its client site.
struct IObjectWithSite : IUnknown {
    virtual HRESULT SetSite(IUnknown* site) = 0;
    virtual HRESULT GetSite(REFIID riid, void** site) = 0;

protected:
    ~IObjectWithSite() = default;
};

// An active control's share of its host's message loop: a message the control takes (S_OK) goes
// no further. Of the in-place object only this member is called; the declaration stops there.
struct IOleInPlaceActiveObject : IUnknown {
    virtual HRESULT TranslateAccelerator(MSG* msg) = 0;

protected:
    ~IOleInPlaceActiveObject() = default;
};

// Of the hosting browser only Quit is called; the declaration stops there.
struct IWebBrowser2 : IDispatch {
    virtual HRESULT Quit() = 0;

protected:
    ~IWebBrowser2() = default;
};

// The error information of the calling thread: a member that fails sets it, a caller takes it
// (taking clears it). Null clears.
HRESULT SetErrorInfo(DWORD reserved, IErrorInfo* info);
// S_FALSE and null when there is none.
HRESULT GetErrorInfo(DWORD reserved, IErrorInfo** info);

namespace com {

// A new error record (one reference, the caller's).
IErrorInfo* make_error_info(const GUID& interface_id, std::u16string_view source,
                            std::u16string_view description, std::u16string_view help_file = {},
                            DWORD help_context = 0);

// Invoke's EXCEPINFO after a member failed with `failure`: source, description, help file and
// context from the thread's error information (taken, so it is not reported twice), scode the
// failure. Nothing of the thread's record is left behind; a null EXCEPINFO is ignored.
void fill_excepinfo(EXCEPINFO* excep, HRESULT failure);
// Frees the texts of an EXCEPINFO and zeroes it.
void clear_excepinfo(EXCEPINFO* excep);

// The service of a control's client site: site -> container -> service provider -> service.
// E_NOINTERFACE (and null) where a step is missing.
HRESULT query_site_service(IOleClientSite* site, REFGUID service, REFIID riid, void** object);

} // namespace com

#pragma GCC visibility pop
