#include "config/module_folder.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>

namespace config {

std::string module_folder_of(const void* address_in_module) {
    Dl_info info{};
    if (address_in_module == nullptr || dladdr(address_in_module, &info) == 0 || info.dli_fname == nullptr)
        return {};
    std::string path = info.dli_fname;
    // The main program may be reported by the name it was started with; resolve it.
    if (char* real = realpath(path.c_str(), nullptr)) {
        path = real;
        std::free(real);
    }
    auto const slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return "./";
    return path.substr(0, slash + 1);
}

bool enter_folder(const std::string& folder) {
    return !folder.empty() && ::chdir(folder.c_str()) == 0;
}

} // namespace config
