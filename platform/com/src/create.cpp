/*
 * Turns a class id into an object: find_server reads the server's path from the registry file,
 * load_module opens that library or reuses it, and the library's own DllGetClassObject supplies
 * the factory, which CoCreateInstance uses once and releases. Loaded modules are kept by path in
 * one table shared by all threads, until CoFreeUnusedLibraries finds that one agrees to go.
 */
#include "com/interfaces.h"

#include "win/trace.h"
#include "com/registry.h"
#include "com/server.h"

#include <dlfcn.h>
#include <map>
#include <mutex>
#include <string>

namespace {

struct loaded_module {
    void* handle = nullptr;
    DllGetClassObject_fn get_class_object = nullptr;
    DllCanUnloadNow_fn can_unload_now = nullptr;
};

std::mutex modules_mutex; // guards modules
std::map<std::string, loaded_module> modules;

// Loads the file afresh on each call, so a registration made meanwhile by another process is seen.
// A missing file is an empty tree and ends in REGDB_E_CLASSNOTREG, an unreadable one in
// REGDB_E_READREGDB.
HRESULT find_server(REFCLSID clsid, std::string& path) {
    com::registry tree;
    if (!tree.load(com::registry_path()))
        return REGDB_E_READREGDB;
    const std::string key =
        std::string(com::classes_root) + "\\CLSID\\" + com::guid_to_string(clsid) + "\\InprocServer32";
    const auto value = tree.value(key);
    if (!value || value->empty())
        return REGDB_E_CLASSNOTREG;
    path = *value;
    return S_OK;
}

HRESULT load_module(const std::string& path, loaded_module& out) {
    std::lock_guard guard(modules_mutex);
    if (const auto it = modules.find(path); it != modules.end()) {
        out = it->second;
        return S_OK;
    }
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        win::trace("CoCreateInstance: cannot load %s: %s", path.c_str(), ::dlerror());
        return CO_E_DLLNOTFOUND;
    }
    loaded_module m;
    m.handle = handle;
    m.get_class_object = reinterpret_cast<DllGetClassObject_fn>(::dlsym(handle, "DllGetClassObject"));
    m.can_unload_now = reinterpret_cast<DllCanUnloadNow_fn>(::dlsym(handle, "DllCanUnloadNow"));
    if (!m.get_class_object) {
        ::dlclose(handle);
        return CO_E_ERRORINDLL;
    }
    // Reached only once the library and its entry point are in hand; failures are not stored, so a
    // later call tries again.
    modules[path] = m;
    out = m;
    return S_OK;
}

} // namespace

HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void*, REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (!(context & CLSCTX_INPROC_SERVER))
        return REGDB_E_CLASSNOTREG;
    std::string path;
    HRESULT hr = find_server(clsid, path);
    if (FAILED(hr))
        return hr;
    loaded_module m;
    hr = load_module(path, m);
    if (FAILED(hr))
        return hr;
    return m.get_class_object(clsid, riid, object);
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    IClassFactory* factory = nullptr;
    HRESULT hr =
        CoGetClassObject(clsid, context, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (FAILED(hr))
        return hr;
    hr = factory->CreateInstance(outer, riid, object);
    factory->Release();
    return hr;
}

void CoFreeUnusedLibraries() {
    std::lock_guard guard(modules_mutex);
    for (auto it = modules.begin(); it != modules.end();) {
        // A module without DllCanUnloadNow is kept for good. The call runs under modules_mutex, so
        // a server must not create objects from inside it: that would lock the mutex twice on one
        // thread.
        if (it->second.can_unload_now && it->second.can_unload_now() == S_OK) {
            ::dlclose(it->second.handle);
            // erase answers the next entry, so only the other branch steps on.
            it = modules.erase(it);
        } else {
            ++it;
        }
    }
}
