/*
 * Finds the file behind the running program or a loaded library, from an address inside it or from
 * a module handle. Library paths come from the dynamic loader's own entries, the program's from
 * /proc/self/exe. GetModuleFileName puts these lookups behind the Windows buffer and error rules.
 */
#include "win/module.h"

#include "win/error.h"

#include <climits>
#include <cstdlib>
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

namespace win {
namespace {

// The path of a loader entry; the program's own entry has no name of its own.
std::string path_of(const link_map* entry) {
    if (!entry->l_name || !*entry->l_name)
        return program_path();
    char resolved[PATH_MAX];
    if (::realpath(entry->l_name, resolved))
        return resolved;
    // When the name can't be resolved, for example because the file is gone, the loader's own
    // spelling is returned.
    return entry->l_name;
}

// A handle from dlopen is the library's entry in the loader's list.
const link_map* loaded_entry(const void* handle) {
    // The handle is only compared, never dereferenced, so a value that is no loader entry just
    // yields null.
    for (const link_map* entry = _r_debug.r_map; entry; entry = entry->l_next)
        if (entry == handle)
            return entry;
    return nullptr;
}

} // namespace

std::string program_path() {
    char path[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return {};
    // readlink writes no terminator, so the length it returns bounds the string.
    return std::string(path, static_cast<std::size_t>(n));
}

HMODULE module_handle(const void* address_in_module) {
    Dl_info info{};
    if (!address_in_module || ::dladdr(address_in_module, &info) == 0)
        return nullptr;
    return static_cast<HMODULE>(info.dli_fbase);
}

std::string module_path(const void* address_in_module) {
    Dl_info info{};
    link_map* entry = nullptr;
    if (!address_in_module ||
        ::dladdr1(address_in_module, &info, reinterpret_cast<void**>(&entry), RTLD_DL_LINKMAP) == 0 || !entry)
        return {};
    return path_of(entry);
}

std::string module_folder(const void* address_in_module) {
    std::string path = module_path(address_in_module);
    auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return {};
    // The root keeps its slash: "/a.so" gives "/", while "/opt/x/a.so" gives "/opt/x".
    return path.substr(0, slash == 0 ? 1 : slash);
}

} // namespace win

// A module may be a dlopen handle or the base address module_handle returns; the latter is no
// loader entry and is looked up as an address.
DWORD GetModuleFileName(HMODULE module, LPSTR file_name, DWORD size) {
    std::string path;
    if (!module)
        path = win::program_path();
    else if (const link_map* entry = win::loaded_entry(module))
        path = win::path_of(entry);
    else
        path = win::module_path(module);
    if (path.empty()) {
        SetLastError(module ? ERROR_INVALID_HANDLE : ERROR_FILE_NOT_FOUND);
        return 0;
    }
    if (!file_name || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // The terminator needs a place too: a path of 10 characters with size 10 is cut to 9 and
    // returns 10, while size 11 fits it whole.
    if (path.size() >= size) {
        path.copy(file_name, size - 1);
        file_name[size - 1] = '\0';
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    path.copy(file_name, path.size());
    file_name[path.size()] = '\0';
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(path.size());
}
