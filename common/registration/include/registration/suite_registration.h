#pragma once
// Registering the suite's control modules in the user's registry file, as an installer does: each
// module's own DllRegisterServer (or DllUnregisterServer) writes or removes its classes.

#include <string>
#include <vector>

namespace registration {

// The modules whose controls the suite's windows host: the viewer and application controls, and the
// grid the setup dialogs show.
inline constexpr const char* suite_modules[] = {"libpelsar.so", "libsarnex.so", "libspread_grid.so"};

struct module_outcome {
    std::string module; // the full path
    bool ok = false;
    std::string error; // why not, when !ok
};

// Loads the module and calls its registration entry. The module stays loaded until the process ends:
// some libraries it loads keep memory that they free only then.
module_outcome register_module(const std::string& module, bool unregister);

// Every suite module of `folder` (made absolute first: a module's registration may enter its own
// folder), in the order of suite_modules.
std::vector<module_outcome> register_suite(const std::string& folder, bool unregister);

// The suite modules of `folder` that exist there while the registry file names no existing module
// file of that name as a class's server: a first start of the program, or a registry whose entries
// point to a removed build.
std::vector<std::string> unregistered_suite_modules(const std::string& folder);

} // namespace registration
