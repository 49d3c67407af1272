/*
 * Keeps one error record per thread and carries it between the error-info calls and the EXCEPINFO
 * of a dispatch call, and looks up services through a control's site. A failing member sets a
 * record made by make_error_info; fill_excepinfo later takes it out of the thread's slot and
 * copies its texts, which clear_excepinfo frees. The slot owns one reference to what it holds, and
 * reading the record hands that reference over.
 */
#include "com/ole.h"

#include "com/object.h"

#include <string>

const IID IID_IObjectSafety = {0xCB5BDC81, 0x93C1, 0x11CF, {0x8F, 0x20, 0x00, 0x80, 0x5F, 0x2C, 0xD0, 0x64}};
const IID IID_IErrorInfo = {0x1CF2B120, 0x547D, 0x101B, {0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19}};
const IID IID_ISupportErrorInfo = {
    0xDF0B3D60, 0x548F, 0x101B, {0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19}};
const IID IID_IOleClientSite = {0x00000118, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IOleContainer = {0x0000011B, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IServiceProvider = {
    0x6D5140C1, 0x7436, 0x11CE, {0x80, 0x34, 0x00, 0xAA, 0x00, 0x60, 0x09, 0xFA}};
const IID IID_IObjectWithSite = {
    0xFC4801A3, 0x2BA9, 0x11CF, {0xA2, 0x29, 0x00, 0xAA, 0x00, 0x3D, 0x73, 0x52}};
const IID IID_IOleInPlaceActiveObject = {0x00000117, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IWebBrowserApp = {0x0002DF05, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IWebBrowser2 = {0xD30C1661, 0xCDAF, 0x11D0, {0x8A, 0x3E, 0x00, 0xC0, 0x4F, 0xC9, 0xE2, 0x6E}};
const IID SID_SWebBrowserApp = IID_IWebBrowserApp;

namespace {

com::module_lock layer_lock; // error records are the layer's own objects

// An error description fixed at construction. It keeps its own copies of the texts, so the views
// passed in need not outlive the constructor.
class error_record final : public com::object<error_record, IErrorInfo> {
public:
    static const com::interface_entry<error_record> interfaces[2];
    error_record(const GUID& iid, std::u16string_view source, std::u16string_view description,
                 std::u16string_view help_file, DWORD context)
        : object(layer_lock), iid_(iid), source_(source), description_(description), help_file_(help_file),
          context_(context) {}

    HRESULT GetGUID(GUID* guid) override { return out(guid, iid_); }
    HRESULT GetSource(BSTR* text) override { return out_text(text, source_); }
    HRESULT GetDescription(BSTR* text) override { return out_text(text, description_); }
    HRESULT GetHelpFile(BSTR* text) override { return out_text(text, help_file_); }
    HRESULT GetHelpContext(DWORD* context) override { return out(context, context_); }

private:
    template <class T> static HRESULT out(T* target, const T& value) {
        if (!target)
            return E_POINTER;
        *target = value;
        return S_OK;
    }
    // Gives the caller a new BSTR to free. The length is passed along, so zeros inside the text
    // are kept.
    static HRESULT out_text(BSTR* target, const std::u16string& value) {
        if (!target)
            return E_POINTER;
        *target = SysAllocStringLen(value.data(), static_cast<UINT>(value.size()));
        return *target ? S_OK : E_OUTOFMEMORY;
    }

    GUID iid_;
    std::u16string source_, description_, help_file_;
    DWORD context_;
};

// Both identifiers lead to the same IErrorInfo pointer, so a query for IUnknown gives one identity
// whichever interface it starts from.
const com::interface_entry<error_record> error_record::interfaces[2] = {
    {&IID_IUnknown, com::as<error_record, IErrorInfo>},
    {&IID_IErrorInfo, com::as<error_record, IErrorInfo>},
};

// The calling thread's record; released when the thread ends.
struct thread_error {
    IErrorInfo* info = nullptr;
    ~thread_error() {
        if (info)
            info->Release();
    }
};
thread_local thread_error t_error;

} // namespace

// Replaces the thread's record; null just empties the slot.
HRESULT SetErrorInfo(DWORD, IErrorInfo* info) {
    // The new record is referenced before the old one is released: if both are the same object,
    // releasing first could destroy it.
    if (info)
        info->AddRef();
    if (t_error.info)
        t_error.info->Release();
    t_error.info = info;
    return S_OK;
}

// Moves the record out of the slot. The slot's reference becomes the caller's, so there is no
// AddRef, and a second call in a row gives S_FALSE and null.
HRESULT GetErrorInfo(DWORD, IErrorInfo** info) {
    if (!info)
        return E_POINTER;
    *info = t_error.info;
    t_error.info = nullptr;
    return *info ? S_OK : S_FALSE;
}

namespace com {

IErrorInfo* make_error_info(const GUID& interface_id, std::u16string_view source,
                            std::u16string_view description, std::u16string_view help_file,
                            DWORD help_context) {
    return new error_record(interface_id, source, description, help_file, help_context);
}

// Overwrites excep without freeing strings it may hold, so pass one that is new or cleared. The
// strings stored here belong to the receiver.
void fill_excepinfo(EXCEPINFO* excep, HRESULT failure) {
    IErrorInfo* info = nullptr;
    // Taken even when excep is null, so that this record does not stay behind and get reported
    // with a later, unrelated failure.
    GetErrorInfo(0, &info);
    if (!excep) {
        if (info)
            info->Release();
        return;
    }
    *excep = EXCEPINFO{};
    if (info) {
        info->GetSource(&excep->bstrSource);
        info->GetDescription(&excep->bstrDescription);
        info->GetHelpFile(&excep->bstrHelpFile);
        info->GetHelpContext(&excep->dwHelpContext);
        info->Release();
    }
    // Set with or without a record, so the failure code gets through even when there are no texts.
    excep->scode = failure;
}

// SysFreeString accepts null, so unfilled fields do no harm, and the reset makes a second call
// harmless too.
void clear_excepinfo(EXCEPINFO* excep) {
    if (!excep)
        return;
    SysFreeString(excep->bstrSource);
    SysFreeString(excep->bstrDescription);
    SysFreeString(excep->bstrHelpFile);
    *excep = EXCEPINFO{};
}

// Goes from the site to its container, from there to the container's IServiceProvider, and asks
// that for the service. On success the caller owns the reference in object.
HRESULT query_site_service(IOleClientSite* site, REFGUID service, REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (!site)
        return E_NOINTERFACE;
    IOleContainer* container = nullptr;
    HRESULT hr = site->GetContainer(&container);
    // A success code with no container counts as "not available", so callers need not test for
    // null themselves.
    if (FAILED(hr) || !container)
        return FAILED(hr) ? hr : E_NOINTERFACE;
    IServiceProvider* provider = nullptr;
    hr = container->QueryInterface(IID_IServiceProvider, reinterpret_cast<void**>(&provider));
    // The provider pointer carries its own reference, so the container can be let go before the
    // provider is used.
    container->Release();
    if (FAILED(hr) || !provider)
        return FAILED(hr) ? hr : E_NOINTERFACE;
    hr = provider->QueryService(service, riid, object);
    provider->Release();
    // Keeps the promise that success comes with a usable pointer.
    if (SUCCEEDED(hr) && !*object)
        hr = E_NOINTERFACE;
    return hr;
}

} // namespace com
