// The grid module's exports: one class object for each of the two grid classes.
#include "grid_control.h"

#include "com/registry.h"
#include "win/module.h"

namespace grid {

// Built on first call, so it is ready when the factory below is initialised, and it is destroyed
// after that factory.
com::module_lock& module_lock() {
    static com::module_lock lock;
    return lock;
}

namespace {

// Both classes share the one factory, so a request for either makes its object under CLSID_grid.
HRESULT create_grid(REFIID riid, void** object) {
    return grid_control::create(CLSID_grid, riid, object);
}

com::class_factory factory(&create_grid, module_lock());

// Registering and unregistering both walk this list; DllGetClassObject tests the two ids itself,
// so a new class must be added there too.
const CLSID* const classes[] = {&CLSID_grid, &CLSID_grid2};

std::string class_key(const CLSID& clsid) {
    return std::string(com::classes_root) + "\\CLSID\\" + com::guid_to_string(clsid);
}

} // namespace

} // namespace grid

DURVEL_COM_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (clsid != grid::CLSID_grid && clsid != grid::CLSID_grid2)
        return CLASS_E_CLASSNOTAVAILABLE;
    return grid::factory.QueryInterface(riid, object);
}

DURVEL_COM_EXPORT HRESULT DllCanUnloadNow() {
    // S_OK lets COM unload the module, so it is given only when the lock count is zero.
    return grid::module_lock().count() == 0 ? S_OK : S_FALSE;
}

DURVEL_COM_EXPORT HRESULT DllRegisterServer() {
    return com::guarded([] {
        const std::string path = win::module_path(reinterpret_cast<const void*>(&DllRegisterServer));
        // An empty path stops here before the registry is touched, and the call reports
        // REGDB_E_WRITEREGDB.
        const bool ok = !path.empty() && com::update_registry([&](com::registry& r) {
            for (const CLSID* clsid : grid::classes) {
                r.set_value(grid::class_key(*clsid), "", "Spreadsheet grid");
                r.set_value(grid::class_key(*clsid) + "\\InprocServer32", "", path);
                // Lets COM create the grid directly in a caller's single-threaded apartment, with
                // calls arriving on that thread.
                r.set_value(grid::class_key(*clsid) + "\\InprocServer32", "ThreadingModel", "apartment");
                r.create_key(grid::class_key(*clsid) + "\\Control");
            }
            return true;
        });
        return ok ? S_OK : REGDB_E_WRITEREGDB;
    });
}

DURVEL_COM_EXPORT HRESULT DllUnregisterServer() {
    return com::guarded([] {
        const bool ok = com::update_registry([](com::registry& r) {
            for (const CLSID* clsid : grid::classes)
                r.delete_tree(grid::class_key(*clsid));
            return true;
        });
        return ok ? S_OK : REGDB_E_WRITEREGDB;
    });
}
