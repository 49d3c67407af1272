// Registers or unregisters the COM classes of the suite's modules in the user's registry file
// (DURVEL_REGISTRY, else $XDG_CONFIG_HOME/durvel/registry):
//     durvel-regsvr [-u] MODULE.so
//     durvel-regsvr [-u] --suite [FOLDER]
// --suite takes every control module the suite hosts, from FOLDER (by default this program's own
// folder, where the build and the installation put them).
#include "com/interfaces.h"
#include "com/registry.h"

#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <string>

namespace {

// The modules whose controls the suite's windows host: the viewer and application controls, and the
// grid the setup dialogs show.
constexpr const char* suite_modules[] = {"libpelsar.so", "libsarnex.so", "libspread_grid.so"};

int usage() {
    std::fprintf(stderr, "usage: durvel-regsvr [-u] MODULE.so\n       durvel-regsvr [-u] --suite [FOLDER]\n");
    return 2;
}

int register_module(const char* module, bool unregister) {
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

int register_suite(const char* folder, bool unregister) {
    std::error_code error;
    const std::filesystem::path from =
        folder ? std::filesystem::path(folder)
               : std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
    if (error) {
        std::fprintf(stderr, "durvel-regsvr: cannot find this program's folder\n");
        return 1;
    }
    // Made absolute first: a module's registration may enter its own folder.
    const std::filesystem::path folder_path = std::filesystem::absolute(from, error);
    if (error) {
        std::fprintf(stderr, "durvel-regsvr: no such folder %s\n", from.c_str());
        return 1;
    }
    int result = 0;
    for (const char* module : suite_modules)
        if (register_module((folder_path / module).c_str(), unregister) != 0)
            result = 1;
    return result;
}

} // namespace

int main(int argc, char** argv) {
    bool unregister = false;
    bool suite = false;
    const char* name = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-u") == 0)
            unregister = true;
        else if (std::strcmp(argv[i], "--suite") == 0)
            suite = true;
        else if (!name)
            name = argv[i];
        else
            return usage();
    }
    if (suite)
        return register_suite(name, unregister);
    if (!name)
        return usage();
    return register_module(name, unregister);
}
