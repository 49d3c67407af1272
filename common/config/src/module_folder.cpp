#include "config/module_folder.h"

#include "win/module.h"

#include <unistd.h>

namespace config {

std::string module_folder_of(const void* address_in_module) {
    // The loader's own path, not the name the program was started by: a relative name would be
    // resolved against whatever folder is current by then.
    std::string folder = win::module_folder(address_in_module);
    if (folder.empty())
        return {};
    if (folder.back() != '/')
        folder += '/';
    return folder;
}

bool enter_folder(const std::string& folder) {
    return !folder.empty() && ::chdir(folder.c_str()) == 0;
}

} // namespace config
