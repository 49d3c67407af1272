/*
 * Points the registry at a path under its own folder, then loads a module and has it register
 * there. Destruction clears that path before it unloads the module.
 */
#include "test_support/grid_registry.h"

#include "com/interfaces.h"
#include "com/registry.h"

#include <dlfcn.h>

namespace test_support {

grid_registry::grid_registry(const char* module) {
    com::set_registry_path(folder_ / "registry");
    module_ = ::dlopen(module, RTLD_NOW | RTLD_LOCAL);
    if (module_ == nullptr)
        return;
    auto register_server = reinterpret_cast<DllRegisterServer_fn>(::dlsym(module_, "DllRegisterServer"));
    registered_ = register_server != nullptr && register_server() == S_OK;
}

grid_registry::~grid_registry() {
    com::set_registry_path({});
    if (module_ != nullptr)
        ::dlclose(module_);
}

} // namespace test_support
