/*
 * Registers or unregisters the suite's modules by loading each one and calling its own entry
 * point, and finds those the registry does not yet serve. Failures travel as text in a
 * module_outcome, so one module that fails does not keep register_suite from trying the next. The
 * check for unregistered modules loads none of them: it compares file names in the registry with
 * files on disk.
 */
#include "registration/suite_registration.h"

#include "com/interfaces.h"
#include "com/registry.h"

#include <cstdio>
#include <dlfcn.h>
#include <filesystem>
#include <set>

namespace registration {

module_outcome register_module(const std::string& module, bool unregister) {
    module_outcome out;
    // The registry keeps the module's full path: the module is loaded by it, so it knows that path.
    std::error_code error;
    out.module = std::filesystem::absolute(module, error).lexically_normal().string();
    if (error) {
        out.module = module;
        out.error = "no such module " + module;
        return out;
    }
    // RTLD_NOW makes an unresolved function fail here, with a reason from dlerror, and not in the
    // middle of a registration.
    void* handle = ::dlopen(out.module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = ::dlerror();
        out.error = "cannot load " + module + ": " + (why ? why : "unknown error");
        return out;
    }
    const char* entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    auto* call = reinterpret_cast<DllRegisterServer_fn>(::dlsym(handle, entry));
    if (!call) {
        out.error = module + " has no " + entry;
        return out;
    }
    const HRESULT hr = call();
    if (FAILED(hr)) {
        char code[16];
        // The unsigned cast prints the usual form of an HRESULT: E_FAIL gives 0x80004005, ten
        // characters that fit the buffer with their terminator.
        std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(hr));
        out.error = std::string(entry) + " of " + module + " failed (" + code + ")";
        return out;
    }
    out.ok = true;
    return out;
}

std::vector<module_outcome> register_suite(const std::string& folder, bool unregister) {
    std::vector<module_outcome> out;
    std::error_code error;
    const std::filesystem::path from = std::filesystem::absolute(folder, error);
    if (error) {
        out.push_back({folder, false, "no such folder " + folder});
        return out;
    }
    for (const char* module : suite_modules)
        out.push_back(register_module((from / module).string(), unregister));
    return out;
}

std::vector<std::string> unregistered_suite_modules(const std::string& folder) {
    // The file names of every existing module the registry names as a class's server.
    std::set<std::string> served;
    com::registry tree;
    // When the file does not load, served stays empty and each suite module present in the folder
    // is reported.
    if (tree.load(com::registry_path())) {
        const std::string classes = std::string(com::classes_root) + "\\CLSID";
        for (const std::string& clsid : tree.subkeys(classes)) {
            const auto server = tree.value(classes + "\\" + clsid + "\\InprocServer32");
            std::error_code error;
            // Just the file name is kept, so a module registered from another folder counts as
            // served as long as that file exists.
            if (server && std::filesystem::is_regular_file(*server, error))
                served.insert(std::filesystem::path(*server).filename().string());
        }
    }
    std::vector<std::string> missing;
    for (const char* module : suite_modules) {
        std::error_code error;
        if (!served.count(module) && std::filesystem::is_regular_file(std::filesystem::path(folder) / module, error))
            missing.push_back(module);
    }
    return missing;
}

} // namespace registration
