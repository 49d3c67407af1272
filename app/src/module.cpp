// The module's exports: the class object, the unload rule and registration.
#include "module_values.h"
#include "registration.h"
#include "sarnex.h"

#include "com/registry.h"
#include "win/module.h"

namespace {

// The library's start, when it is loaded: its folder becomes the current one and config.ini is read.
const bool module_started = [] {
    app::start_module(reinterpret_cast<const void*>(&app::start_module));
    return true;
}();

com::class_factory sarnex_factory(&app::sarnex::create, app::module_lock());

std::string module_file() {
    return win::module_path(reinterpret_cast<const void*>(&module_file));
}

} // namespace

DURVEL_COM_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (clsid == app::CLSID_sarnex)
        return sarnex_factory.QueryInterface(riid, object);
    return CLASS_E_CLASSNOTAVAILABLE;
}

DURVEL_COM_EXPORT HRESULT DllCanUnloadNow() {
    return app::module_lock().count() == 0 ? S_OK : S_FALSE;
}

DURVEL_COM_EXPORT HRESULT DllRegisterServer() {
    return com::guarded([] {
        const std::string path = module_file();
        return com::update_registry([&](com::registry& r) { return app::register_module(r, path); })
                   ? S_OK
                   : REGDB_E_WRITEREGDB;
    });
}

DURVEL_COM_EXPORT HRESULT DllUnregisterServer() {
    return com::guarded(
        [] { return com::update_registry(app::unregister_module) ? S_OK : REGDB_E_WRITEREGDB; });
}
