// A server with one class: a dispatch object with one integer property (DISPID 1, "Value").
#include "com/registry.h"
#include "com/server.h"
#include "win/module.h"

namespace {

constexpr CLSID clsid_counter = {
    0x3C1F2A10, 0x5B6D, 0x4E7F, {0x81, 0x92, 0xA3, 0xB4, 0xC5, 0xD6, 0xE7, 0xF8}};

// Counts the living counters, and is shared with the factory; DllCanUnloadNow reads it. It stands
// before the factory so that it is constructed first.
com::module_lock module_lock;

// Each object holds the module lock from constructor to destructor, so the library reports itself
// busy while a counter exists.
class counter final : public IDispatch {
public:
    counter() { module_lock.lock(); }
    ~counter() { module_lock.unlock(); }
    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IDispatch) {
            *object = static_cast<IDispatch*>(this);
            // The pointer handed out carries a reference that the caller must release.
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        // The count is kept in a local because refs_ no longer exists after the delete.
        const ULONG left = --refs_;
        if (!left)
            delete this;
        return left;
    }
    HRESULT GetTypeInfoCount(UINT* count) override {
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    // The one known name maps to DISPID 1, and the first unknown name ends the call.
    HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
        for (UINT i = 0; i < count; ++i) {
            if (com::bstr_view(names[i]) != u"Value" && std::u16string_view(names[i]) != u"Value")
                return DISP_E_UNKNOWNNAME;
            ids[i] = 1;
        }
        return S_OK;
    }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                   UINT* arg_err) override {
        if (id != 1)
            return DISP_E_MEMBERNOTFOUND;
        // The flag is tested as a bit, so a call that combines a get with a method call reads the
        // value too. Calls without the bit go on to set it.
        if (flags & DISPATCH_PROPERTYGET) {
            if (result)
                *result = com::make_i4(value_);
            return S_OK;
        }
        com::dispatch_args args(*params);
        if (args.count() != 1)
            return DISP_E_BADPARAMCOUNT;
        VARIANT* v = nullptr;
        // An argument of another type is converted, so the text "12" would store 12. The converted
        // value may live inside args, so v is read while args is still in scope.
        const HRESULT hr = args.get(0, VT_I4, &v, arg_err);
        if (FAILED(hr))
            return hr;
        value_ = v->lVal;
        return S_OK;
    }

private:
    // Starts at one: the reference of whoever created the object.
    ULONG refs_ = 1;
    LONG value_ = 7;
};

// The new object has one reference and a successful QueryInterface adds a second. Dropping the
// creator's leaves one for the caller, or none after a refusal, which deletes the object.
HRESULT create_counter(REFIID riid, void** object) {
    auto* c = new counter;
    const HRESULT hr = c->QueryInterface(riid, object);
    c->Release();
    return hr;
}

com::class_factory factory(create_counter, module_lock);

} // namespace

DURVEL_COM_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    // The out pointer is already null here, so an unknown class leaves nothing to release.
    if (clsid != clsid_counter)
        return CLASS_E_CLASSNOTAVAILABLE;
    return factory.QueryInterface(riid, object);
}

DURVEL_COM_EXPORT HRESULT DllCanUnloadNow() {
    return module_lock.count() == 0 ? S_OK : S_FALSE;
}

DURVEL_COM_EXPORT HRESULT DllRegisterServer() {
    // The address of a function in this library finds the library's own path and not that of the
    // program that loaded it.
    const std::string path = win::module_path(reinterpret_cast<const void*>(&DllRegisterServer));
    // The library's path becomes the default value of the class's InprocServer32 key.
    const bool ok = com::update_registry([&](com::registry& r) {
        r.set_value("HKEY_CLASSES_ROOT\\CLSID\\" + com::guid_to_string(clsid_counter) + "\\InprocServer32",
                    "", path);
        return true;
    });
    return ok ? S_OK : REGDB_E_WRITEREGDB;
}

DURVEL_COM_EXPORT HRESULT DllUnregisterServer() {
    const bool ok = com::update_registry([](com::registry& r) {
        // Removes the class key with all that lies below it; the CLSID parent stays.
        r.delete_tree("HKEY_CLASSES_ROOT\\CLSID\\" + com::guid_to_string(clsid_counter));
        return true;
    });
    return ok ? S_OK : REGDB_E_WRITEREGDB;
}
