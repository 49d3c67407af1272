// Registers or unregisters the COM classes of one of the suite's modules in the user's registry
// file (DURVEL_REGISTRY, else $XDG_CONFIG_HOME/durvel/registry):
//     durvel-regsvr [-u] MODULE.so
#include "com/interfaces.h"
#include "com/registry.h"

#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <string>

namespace {

int usage() {
    std::fprintf(stderr, "usage: durvel-regsvr [-u] MODULE.so\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    bool unregister = false;
    const char* module = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-u") == 0)
            unregister = true;
        else if (!module)
            module = argv[i];
        else
            return usage();
    }
    if (!module)
        return usage();
    // The registry keeps the module's full path: the module is loaded by it, so it knows that path.
    std::error_code error;
    const std::string path = std::filesystem::absolute(module, error).lexically_normal().string();
    if (error) {
        std::fprintf(stderr, "durvel-regsvr: no such module %s\n", module);
        return 1;
    }
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::fprintf(stderr, "durvel-regsvr: cannot load %s: %s\n", module, ::dlerror());
        return 1;
    }
    const char* entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    auto* call = reinterpret_cast<DllRegisterServer_fn>(::dlsym(handle, entry));
    if (!call) {
        std::fprintf(stderr, "durvel-regsvr: %s has no %s\n", module, entry);
        return 1;
    }
    // The module stays loaded until the process ends: some libraries it loads keep memory that
    // they free only then.
    const HRESULT hr = call();
    if (FAILED(hr)) {
        std::fprintf(stderr, "durvel-regsvr: %s of %s failed (0x%08X)\n", entry, module,
                     static_cast<unsigned>(hr));
        return 1;
    }
    std::printf("%s: %s in %s\n", module, unregister ? "unregistered" : "registered",
                com::registry_path().c_str());
    return 0;
}
