/*
 * Gives a control a chain to walk to its hosting browser: GetContainer leads from the client site
 * to the container, QueryInterface to the service provider, QueryService to the browser, and Quit
 * there raises a counter. The three flags of test_site each break the chain at one link. Both
 * classes answer fixed reference counts and delete nothing, so the test must keep the site alive
 * while a control holds it.
 */
#pragma once
// For tests: a control's client site whose container serves a browser that counts its Quit
// calls. Each part can be left out: the container, its service provider, the browser service.
#include "com/ole.h"

class test_browser final : public IWebBrowser2 {
public:
    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_IWebBrowser2) {
            *object = static_cast<IWebBrowser2*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }
    HRESULT Quit() override {
        ++quits;
        return S_OK;
    }
    int quits = 0;
};

class test_site final : public IOleClientSite, public IOleContainer, public IServiceProvider {
public:
    // Each base has its own vtable pointer, so each interface needs its own cast. IUnknown goes
    // through IOleClientSite whichever base was asked, which keeps the object's COM identity to
    // one pointer. Clearing container has no effect here; only provider does.
    HRESULT QueryInterface(REFIID riid, void** object) override {
        *object = nullptr;
        if (riid == IID_IUnknown || riid == IID_IOleClientSite)
            *object = static_cast<IOleClientSite*>(this);
        else if (riid == IID_IOleContainer)
            *object = static_cast<IOleContainer*>(this);
        else if (riid == IID_IServiceProvider && provider)
            *object = static_cast<IServiceProvider*>(this);
        else
            return E_NOINTERFACE;
        return S_OK;
    }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT SaveObject() override { return E_NOTIMPL; }
    HRESULT GetMoniker(DWORD, DWORD, void**) override { return E_NOTIMPL; }
    HRESULT GetContainer(IOleContainer** c) override {
        *c = container ? static_cast<IOleContainer*>(this) : nullptr;
        return container ? S_OK : E_NOINTERFACE;
    }
    HRESULT ShowObject() override { return S_OK; }
    HRESULT OnShowWindow(BOOL) override { return S_OK; }
    HRESULT RequestNewObjectLayout() override { return E_NOTIMPL; }
    HRESULT ParseDisplayName(void*, LPOLESTR, ULONG*, void**) override { return E_NOTIMPL; }
    HRESULT EnumObjects(DWORD, void**) override { return E_NOTIMPL; }
    HRESULT LockContainer(BOOL) override { return S_OK; }
    // The service id must match and serves must be set; the browser then judges riid itself, so an
    // interface it lacks also ends in E_NOINTERFACE.
    HRESULT QueryService(REFGUID service, REFIID riid, void** object) override {
        if (service == SID_SWebBrowserApp && serves)
            return browser.QueryInterface(riid, object);
        *object = nullptr;
        return E_NOINTERFACE;
    }

    test_browser browser;
    bool container = true, provider = true, serves = true;
};
