#pragma once
// The folder of the module (shared library or program) that holds a given address: the suite finds
// config.ini, the language files, skins and setup.bin there.

#include <string>

namespace config {

// Folder of the module that contains `address_in_module`, ending with a path separator; empty when
// the address lies in no loaded module. Pass the address of a function with internal linkage of
// the calling module, so that no other module's copy of the symbol can stand in for it.
std::string module_folder_of(const void* address_in_module);

// Makes `folder` the process's current directory, so that relative paths resolve in it.
bool enter_folder(const std::string& folder);

} // namespace config
