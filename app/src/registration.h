#pragma once
// The module's keys in the class registry.

#include "com/registry.h"

#include <string>

namespace app {

// Writes the application id, the class with its ProgIDs and the type library for the module at
// `module_path`; the class key is made fresh. False when the path is empty.
bool register_module(com::registry& r, const std::string& module_path);
// Removes every key of the module; HKEY_CLASSES_ROOT\AppID itself stays.
bool unregister_module(com::registry& r);

} // namespace app
